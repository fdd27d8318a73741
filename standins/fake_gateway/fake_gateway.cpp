// A scripted stand-in for the cash-register gateway, for the supervisor's tests.
//
// Like the real gateway it takes the argument `serve`, reads GATEWAY_PORT from its environment
// or from `.env` in its working folder (the environment wins), and answers GET /v1/health on
// 127.0.0.1. What else it does is read from `fake-gateway.conf` in its working folder, one
// `key=value` a line:
//   stdout_lines=N  stderr_lines=N  crlf=1  last_line_unterminated=1  stderr_invalid_utf8=1
//   spawn_child=1 (a child of its own that sleeps; its pid goes to `child.pid`)
//   listen=0  listen_delay_ms=N  ignore_sigterm=1  exit_after_ms=N  exit_code=N
//   health_status=N  health_body=TEXT  health_delay_ms=N  health_location=URL
// The health keys are read again at every request; `\xNN` in health_body stands for a byte.
// Each start appends one line to `fake-gateway.log`: pid, program path and arguments, and
// whether a token was configured (never the token itself).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Splits at the first '=', so "health_body=a=b" gives the value "a=b". Nothing is trimmed but a
// trailing carriage return, the last of several equal keys wins, and a missing file gives an empty
// map.
std::map<std::string, std::string> read_pairs(const char* file) {
    std::map<std::string, std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Guards conf, which connection threads replace while others read it.
std::mutex conf_mutex;
std::map<std::string, std::string> conf;

// Answers a copy, because a reference could dangle once another thread reloads the map. The mutex
// is not recursive, so do not call this, or num, while holding it.
std::string opt(const std::string& key, const std::string& fallback = "") {
    std::lock_guard lock(conf_mutex);
    const auto it = conf.find(key);
    return it == conf.end() ? fallback : it->second;
}

// The health keys are read again for every request, so a test can change them while we run.
void reload_conf() {
    // The file is read before the lock is taken, so readers wait just for the swap.
    auto fresh = read_pairs("fake-gateway.conf");
    std::lock_guard lock(conf_mutex);
    conf = std::move(fresh);
}

// A key with an empty value counts as absent; text that is not a number gives 0, not the fallback.
long num(const std::string& key, long fallback) {
    const auto v = opt(key);
    return v.empty() ? fallback : std::strtol(v.c_str(), nullptr, 10);
}

void sleep_ms(long ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Turns "a\x41b" into "aAb": at the backslash the two digits "41" become one byte, and the index
// moves past them. An escape cut short at the end of the text is copied as it stands.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// send may take just a part, so it goes on from where it stopped. On an error the rest is dropped,
// as the client can no longer be answered.
void write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const auto n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

const char* reason(long status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Whatever";
    }
}

void serve_connection(int fd) {
    std::string request;
    char buf[4096];
    // Searches the whole text gathered so far, since the blank line may be split between two
    // reads. A client that closes before sending it gets no answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        request.append(buf, static_cast<std::size_t>(n));
    }
    // Must come before the health keys are looked up, so that an edit made before the request
    // already counts for it.
    reload_conf();
    // The space after the path makes the match exact: "/v1/healthz" or a query string gets the
    // 404.
    const bool health = request.rfind("GET /v1/health ", 0) == 0;
    long status = health ? num("health_status", 200) : 404;
    std::string body =
        health
            ? opt("health_body",
                  R"({"status":"ok","version":"fake","devices":{"sim-b":"ready","sim-a":"unknown"}})")
            : R"({"detail":"Not Found"})";
    // Decoded before Content-Length is worked out, which must count the bytes really sent.
    if (health) body = unescape(body);
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    if (health && !opt("health_location").empty())
        head += "Location: " + opt("health_location") + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    // Waits before the first byte goes out, so the client sees no header in the meantime.
    if (health) sleep_ms(num("health_delay_ms", 0));
    write_all(fd, head + body);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    if (argc != 2 || std::strcmp(argv[1], "serve") != 0) {
        std::fprintf(stderr, "usage: %s serve\n", argv[0]);
        return 2;
    }
    reload_conf();
    const auto dotenv = read_pairs(".env");
    auto setting = [&](const char* name) -> std::string {
        // A variable that is set but empty still wins over .env, and an empty port then means the
        // default below.
        if (const char* v = std::getenv(name)) return v;
        const auto it = dotenv.find(name);
        return it == dotenv.end() ? "" : it->second;
    };
    const std::string port_text = setting("GATEWAY_PORT");
    const int port = port_text.empty() ? 8780 : std::atoi(port_text.c_str());

    {
        // readlink does not end the text with a zero, so one byte of the buffer is kept back for
        // it.
        char exe[4096] = {};
        const auto n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) exe[n] = '\0';
        std::ofstream log("fake-gateway.log", std::ios::app);
        log << "pid=" << ::getpid() << " exe=" << exe << " args=";
        for (int i = 1; i < argc; ++i) log << (i > 1 ? " " : "") << argv[i];
        log << " token=" << (setting("GATEWAY_AUTH_TOKEN").empty() ? "unset" : "set") << "\n";
    }

    // Set before the fork, so the child inherits it and ignores SIGTERM as well.
    if (num("ignore_sigterm", 0)) ::signal(SIGTERM, SIG_IGN);
    // Forked before any thread starts, any line is printed or the socket is opened, so the child
    // holds neither buffered output nor the port. It does not end with its parent.
    if (num("spawn_child", 0)) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;) ::pause();
        }
        std::ofstream("child.pid") << child << "\n";
    }

    const std::string eol = num("crlf", 0) ? "\r\n" : "\n";
    if (num("stderr_invalid_utf8", 0)) {
        std::fputs("stderr before\n", stderr);
        std::fputs("bad \xff\xfe byte\n", stderr);
        std::fputs("stderr after\n", stderr);
    }
    const long out_lines = num("stdout_lines", 0);
    for (long i = 1; i <= out_lines; ++i) {
        const bool last = i == out_lines && num("last_line_unterminated", 0);
        std::printf("out line %ld%s", i, last ? "" : eol.c_str());
    }
    // Output to a pipe is buffered in blocks, so without the flush a supervisor could wait for
    // these lines in vain.
    std::fflush(stdout);
    for (long i = 1, n = num("stderr_lines", 0); i <= n; ++i) {
        std::fprintf(stderr, "err line %ld%s", i, eol.c_str());
    }
    std::fflush(stderr);

    // The fallback of -1 tells an absent key from 0, which means exit at once. The timer has its
    // own thread, so it also fires during the listen delay or while serving. _Exit runs no
    // destructors that other threads could trip over, but it may not flush either, hence the
    // fflush.
    if (const long after = num("exit_after_ms", -1); after >= 0) {
        const int code = static_cast<int>(num("exit_code", 0));
        std::thread([after, code] {
            sleep_ms(after);
            std::fflush(nullptr);
            std::_Exit(code);
        }).detach();
    }

    // With listen=0 the process goes straight to the endless wait at the end: alive, but with no
    // port open.
    if (num("listen", 1)) {
        sleep_ms(num("listen_delay_ms", 0));
        const int srv = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(srv, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(srv, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(srv, 16) != 0) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
            return 1;
        }
        // Printed once listen has succeeded, so whoever sees the line can connect.
        std::printf("listening on 127.0.0.1:%d%s", port, eol.c_str());
        std::fflush(stdout);
        for (;;) {
            const int fd = ::accept(srv, nullptr, nullptr);
            if (fd < 0) continue;
            // One thread a connection, so a delayed health answer does not hold up the next
            // request.
            std::thread(serve_connection, fd).detach();
        }
    }
    for (;;) ::pause();
}
