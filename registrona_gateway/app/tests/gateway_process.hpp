/*
 * Launches the gateway executable on a loopback port, waits until that port accepts a connection,
 * and sends it blocking HTTP requests. Constructing a Gateway starts the child, with its settings
 * passed through the environment and its output appended to a log in the data directory. stop()
 * ends and reaps the child, after which start() may run again on the same directory; the
 * destructor kills a child that is still running. The request helpers take the port from the
 * Gateway and open a new connection per request.
 */
#pragma once

// The real `registrona-gateway serve` as a child process on a free loopback port, and a plain
// HTTP client for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rg/json.hpp"

namespace gwtest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using rg::Json;

inline const std::string kToken = "black-box-token";

// Binding to port 0 makes the kernel pick an unused port; the acceptor closes on return, which
// leaves that port for the child to bind.
inline unsigned short free_port() {
    asio::io_context io;
    tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

struct Gateway {
    std::filesystem::path dir;
    unsigned short port = 0;
    pid_t pid = -1;

    // Starts with the mock devices unless `extra` says otherwise; `open_files` (when not 0)
    // is the child's open-file limit, soft and hard.
    explicit Gateway(std::filesystem::path data, std::map<std::string, std::string> extra = {},
                     rlim_t open_files = 0)
        : dir(std::move(data)), open_files_(open_files) {
        start(extra);
    }
    ~Gateway() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // A void function because FAIL() expands to a return statement that a constructor could not
    // hold. A failed start is therefore recorded as a test failure, and the object still exists
    // afterwards.
    void start(const std::map<std::string, std::string>& extra) {
        port = free_port();
        std::map<std::string, std::string> env{{"GATEWAY_MOCK", "1"},
                                               {"GATEWAY_AUTH_TOKEN", kToken},
                                               {"GATEWAY_PORT", std::to_string(port)},
                                               {"GATEWAY_DATA_DIR", dir.string()},
                                               {"GATEWAY_VERSION", "bb-1"},
                                               {"PATH", "/usr/bin:/bin"}};
        // Entries in `extra` replace the defaults, so GATEWAY_MOCK=0 switches the mock devices
        // off. The map is the child's whole environment; nothing is inherited from the test
        // process.
        for (const auto& [k, v] : extra) env[k] = v;
        std::vector<std::string> env_text;
        for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
        std::vector<char*> envp;
        // The pointers are taken only once env_text is complete, since a later push_back could
        // move the strings and leave them dangling. execve needs the closing null.
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        // Everything the child needs is made before the fork: a test process may run threads
        // (register emulators), and the child must not allocate before it execs.
        const std::string log = (dir / "gateway.log").string();
        const std::string work = dir.string();
        char arg0[] = RG_GATEWAY_EXE;
        char arg1[] = "serve";
        char* argv[] = {arg0, arg1, nullptr};
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            if (::chdir(work.c_str()) != 0) ::_exit(126);
            if (open_files_ != 0) {
                const rlimit lim{open_files_, open_files_};
                if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::_exit(125);
            }
            ::execve(RG_GATEWAY_EXE, argv, envp.data());
            ::_exit(127);
        }
        // The port opens only after the start-up sequence, which the sanitized gateway takes
        // long over on a loaded two-core machine.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < give_up) {
            asio::io_context io;
            tcp::socket s(io);
            beast::error_code ec;
            s.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
            if (!ec) return;
            int status = 0;
            // WNOHANG returns 0 while the child still runs. Once it has been reaped here, pid
            // becomes -1 so that the destructor does not signal a process id that is no longer
            // ours.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                FAIL() << "gateway exited: " << log_text();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "gateway did not open its port: " << log_text();
    }
    // Blocks until the child has ended and returns the raw wait status, to be read with WIFEXITED,
    // WTERMSIG and the like. Needs a running child.
    int stop(int sig) {
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    std::string log_text() const {
        std::ifstream in(dir / "gateway.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

  private:
    rlim_t open_files_ = 0;
};

struct Reply {
    unsigned status = 0;
    std::string body;
    http::response<http::string_body> raw;
    Json json() const { return Json::parse(body); }
};

// The default headers carry the bearer token; passing {} sends the request without it. Connection,
// write and read errors throw, as no error code is passed.
inline Reply call(unsigned short port, http::verb method, const std::string& target,
                  const std::string& body = "",
                  std::map<std::string, std::string> headers = {
                      {"Authorization", "Bearer " + kToken}}) {
    asio::io_context io;
    beast::tcp_stream s(io);
    s.connect(tcp::endpoint{asio::ip::make_address("127.0.0.1"), port});
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    for (const auto& [k, v] : headers) req.set(k, v);
    if (!body.empty()) {
        if (!headers.contains("Content-Type"))
            req.set(http::field::content_type, "application/json");
        req.body() = body;
    }
    // Must follow the body assignment, because it derives Content-Length from the body.
    req.prepare_payload();
    http::write(s, req);
    beast::flat_buffer b;
    Reply r;
    http::read(s, b, r.raw);
    r.status = r.raw.result_int();
    r.body = r.raw.body();
    return r;
}

inline Reply get(unsigned short port, const std::string& target) {
    return call(port, http::verb::get, target);
}
inline Reply post(unsigned short port, const std::string& target, const std::string& body) {
    return call(port, http::verb::post, target, body);
}

}  // namespace gwtest
