#include "orv/payment_gateway/gateway.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <regex>
#include <system_error>
#include <thread>

#include "orv/platform/process.hpp"

namespace orv::payment_gateway {

namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

void FifoMutex::lock() {
    std::unique_lock lk(m_);
    const auto ticket = next_ticket_++;
    cv_.wait(lk, [&] { return serving_ == ticket; });
}

void FifoMutex::unlock() {
    {
        std::lock_guard lk(m_);
        ++serving_;
    }
    cv_.notify_all();
}

void GatewayLogBuffer::append_locked(std::string entry) {
    if (lines_.size() >= kGatewayLogCapacity) lines_.pop_front();
    lines_.push_back(std::move(entry));
}

namespace {

// Validates UTF-8 the strict way (no overlong forms, no surrogates, nothing above U+10FFFF).
// Answers the length of the valid sequence at `i`, or 0 when the bytes there are invalid.
std::size_t utf8_sequence(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return len;
}

bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Each maximal prefix of a broken sequence becomes one U+FFFD, as the usual lossy decoders do.
std::string utf8_lossy(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    for (std::size_t i = 0; i < s.size();) {
        if (const auto n = utf8_sequence(s, i); n != 0) {
            out.append(s, i, n);
            i += n;
            continue;
        }
        out += "\xEF\xBF\xBD";
        const unsigned char c = byte(i);
        const std::size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                                : c >= 0xE0 && c <= 0xEF ? 3
                                : c >= 0xF0 && c <= 0xF4 ? 4
                                                         : 1;
        const unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        std::size_t k = 1;
        if (len > 1 && i + 1 < s.size() && byte(i + 1) >= lo && byte(i + 1) <= hi) {
            k = 2;
            while (k < len && i + k < s.size() && byte(i + k) >= 0x80 && byte(i + k) <= 0xBF) ++k;
        }
        i += k;
    }
    return out;
}

std::string os_error_text(int err) { return std::system_category().message(err); }

// Only an established connection counts as a taken port; every failure means free.
bool port_taken(std::uint16_t port, std::chrono::milliseconds limit) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool established = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        established = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            established = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    ::close(fd);
    return established;
}

std::string base64url(const unsigned char* data, std::size_t n) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < n; i += 3) {
        const std::uint32_t b0 = data[i];
        const std::uint32_t b1 = i + 1 < n ? data[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < n ? data[i + 2] : 0;
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        if (i + 1 < n) out += kAlphabet[(v >> 6) & 63];
        if (i + 2 < n) out += kAlphabet[v & 63];
    }
    return out;
}

// On a fresh install the gateway would otherwise invent a new token at every start, which no
// client could know. So the first start leaves a `.env` in the gateway's working folder with
// a random token and the port we probe; the gateway reads it there, and the gateway's REST
// client on this station takes the token from the same file. An existing file is never touched, so
// a token set by an operator stays. The file appears whole or not at all.
std::optional<std::string> ensure_gateway_env(const fs::path& work_dir, std::uint16_t port) {
    const fs::path target = work_dir / ".env";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) return std::nullopt;

    unsigned char raw[32];
    for (std::size_t got = 0; got < sizeof raw;) {
        const auto n = ::getrandom(raw + got, sizeof raw - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error_text(errno);
        }
        got += static_cast<std::size_t>(n);
    }
    std::string content = "GATEWAY_AUTH_TOKEN=" + base64url(raw, sizeof raw) +
                          "\nGATEWAY_PORT=" + std::to_string(port) + "\n";
    ::explicit_bzero(raw, sizeof raw);

    const fs::path temp = work_dir / (".env.tmp-" + std::to_string(::getpid()));
    ::unlink(temp.c_str());  // left over from a start that was cut short
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return os_error_text(errno);
    int err = 0;
    std::size_t done = 0;
    while (done < content.size() && err == 0) {
        const auto n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    // link() refuses an existing name, so a file made meanwhile by someone else wins.
    if (err == 0 && ::link(temp.c_str(), target.c_str()) != 0 && errno != EEXIST) err = errno;
    ::unlink(temp.c_str());
    ::explicit_bzero(content.data(), content.size());
    if (err != 0) return os_error_text(err);
    return std::nullopt;
}

// The copy is made at every start. A process that still runs from the old copy keeps it busy;
// the processes of a tree just killed may take a moment to let go of it, so a busy copy is
// retried briefly before its error counts.
std::optional<std::string> copy_gateway(const fs::path& source, const fs::path& target) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        std::error_code ec;
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        if (!ec) return std::nullopt;
        if (ec != std::errc::text_file_busy || std::chrono::steady_clock::now() >= give_up) {
            return ec.message();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct HealthResult {
    bool healthy = false;
    OrderedJson health;  // null unless healthy
    std::optional<std::string> error;
};

std::string reason_phrase(unsigned code) {
    const auto status = http::int_to_status(code);
    // Beast also knows a few codes that no standard names; those have no phrase here.
    if (status == http::status::unknown || code == 444 || code == 499 || code == 599) {
        return "<unknown status code>";
    }
    return std::string(http::obsolete_reason(status));
}

// nlohmann words its faults "... parse error at line L, column C: what"; we put the place last.
std::string describe_parse_error(const OrderedJson::parse_error& e) {
    static const std::regex kShape(R"(parse error at line (\d+), column (\d+): (.*))");
    std::cmatch m;
    const char* text = e.what();
    if (std::regex_search(text, m, kShape)) {
        return m[3].str() + " at line " + m[1].str() + " column " + m[2].str();
    }
    return std::string(text) + " at line 1 column " + std::to_string(e.byte);
}

HealthResult check_health(std::uint16_t port, std::chrono::milliseconds limit) {
    HealthResult result;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/v1/health";
    const auto send_error = [&](const beast::error_code& ec) {
        result.error = "error sending request for url (" + url + "): " + ec.message();
    };
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    beast::flat_buffer buffer;
    http::request<http::empty_body> request{http::verb::get, "/v1/health", 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    request.set(http::field::accept, "*/*");
    http::response_parser<http::string_body> parser;
    parser.body_limit(8 * 1024 * 1024);
    beast::error_code failure;
    bool in_body = false;

    // One deadline for the whole exchange: connect, request, head and body.
    stream.expires_after(limit);
    const tcp::endpoint endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), port);
    stream.async_connect(endpoint, [&](beast::error_code ec) {
        if (ec) return void(failure = ec);
        http::async_write(stream, request, [&](beast::error_code ec, std::size_t) {
            if (ec) return void(failure = ec);
            http::async_read_header(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
                if (ec) return void(failure = ec);
                in_body = true;
                http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
                    if (ec) failure = ec;
                });
            });
        });
    });
    io.run();
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);

    if (failure) {
        if (in_body) {
            result.error = "error decoding response body: " + failure.message();
        } else {
            send_error(failure);
        }
        return result;
    }
    const auto& response = parser.get();
    const unsigned code = response.result_int();
    const std::string body = utf8_lossy(response.body());
    if (code >= 200 && code <= 299) {
        try {
            result.health = sort_json_keys(OrderedJson::parse(body));
            result.healthy = true;
        } catch (const OrderedJson::parse_error& e) {
            result.error = "Érvénytelen health JSON: " + describe_parse_error(e);
        }
        return result;
    }
    result.error =
        "Health check HTTP " + std::to_string(code) + " " + reason_phrase(code) + ": " + body;
    return result;
}

void log_error(const std::string& text) {
    if (auto logger = spdlog::get("orvanta_lib")) logger->error("{}", text);
}

// The readers hold the child and the buffer themselves, so they outlive a replaced process.
void start_log_reader(std::shared_ptr<platform::Child> child, std::shared_ptr<GatewayLogBuffer> log,
                      bool is_stderr) {
    std::thread([child = std::move(child), log = std::move(log), is_stderr] {
        const std::string prefix = is_stderr ? "[stderr] " : "[stdout] ";
        bool broken = false;
        // After the first line that is not UTF-8 nothing more is kept, but the pipe is still
        // drained: closing it would kill the gateway with SIGPIPE at its next write here.
        const auto on_line = [&](std::string&& line) {
            if (broken) return;
            if (!valid_utf8(line)) {
                broken = true;
                return;
            }
            std::lock_guard lock(log->lock);
            log->append_locked(prefix + line);
        };
        try {
            if (is_stderr) {
                child->read_stderr_lines(on_line);
            } else {
                child->read_stdout_lines(on_line);
            }
        } catch (const std::exception&) {
            // A read error ends this stream's reader quietly; the other one goes on.
        }
    }).detach();
}

}  // namespace

std::string describe_exit(int code, std::optional<int> signal) {
    if (signal) {
        std::string text = "signal: " + std::to_string(*signal);
        if (const char* abbrev = ::sigabbrev_np(*signal))
            text += std::string(" (SIG") + abbrev + ")";
        return text;
    }
    const auto bits = static_cast<std::uint32_t>(code);
    if (bits & 0x80000000u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", bits);
        return std::string("exit code: ") + hex;
    }
    return "exit code: " + std::to_string(code);
}

OrderedJson sort_json_keys(const OrderedJson& value) {
    if (value.is_array()) {
        OrderedJson out = OrderedJson::array();
        for (const auto& item : value) out.push_back(sort_json_keys(item));
        return out;
    }
    if (!value.is_object()) return value;
    std::vector<std::string> keys;
    for (const auto& item : value.items()) keys.push_back(item.key());
    std::sort(keys.begin(), keys.end());  // std::string compares bytes as unsigned
    OrderedJson out = OrderedJson::object();
    for (const auto& key : keys) out[key] = sort_json_keys(value.at(key));
    return out;
}

namespace {

// Notices a held gateway that has ended and forgets it; the caller holds the state lock.
void reap_gateway_child(GatewayState& state) {
    if (!state.child) return;
    try {
        const auto status = state.child->try_wait();
        if (!status) return;
        state.last_error =
            "A NAV kassza folyamat leállt: " + describe_exit(status->code, status->signal);
        state.child.reset();
    } catch (const std::exception& e) {
        state.last_error = e.what();
    }
}

// Ends the held gateway with every process it started and waits for it.
std::optional<std::string> kill_gateway_child(platform::Child& child) {
    try {
        errno = 0;
        if (!platform::kill_process_tree(child.pid())) {
            const int err = errno;
            if (!child.try_wait()) return os_error_text(err != 0 ? err : ESRCH);
        }
        child.wait();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace

Gateway::Gateway(const platform::AppPaths& paths, GatewaySettings settings)
    : paths_(paths), settings_(std::move(settings)), log_(std::make_shared<GatewayLogBuffer>()) {}

Gateway::~Gateway() {
    if (state_.child) {
        kill_gateway_child(*state_.child);
    }
}

std::optional<std::string> Gateway::start(bool replace) {
    std::lock_guard state_lock(state_lock_);
    reap_gateway_child(state_);
    const auto fail = [&](std::string text) {
        state_.last_error = text;
        return std::optional<std::string>(std::move(text));
    };

    if (state_.child) {
        if (!replace) return std::nullopt;
        if (auto err = kill_gateway_child(*state_.child)) return fail(*err);
        state_.child.reset();
    }
    // A start that was still on its way when the program began to exit must not leave a gateway
    // behind the exit-time stop.
    if (exiting_) return fail("A program kilépés közben nem indítja a NAV kasszát.");

    if (port_taken(settings_.port, settings_.port_probe_timeout)) {
        return fail("A " + std::to_string(settings_.port) +
                    "-as portot másik folyamat használja. Állítsd le a külön futó szolgáltatást, "
                    "majd indítsd újra innen.");
    }

    if (paths_.resource_dir.empty()) return fail("resource folder not available");
    const fs::path source = paths_.resource_dir / "payment-gateway" / settings_.executable_name;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        return fail("Hiányzó NAV kassza bináris: " + source.string());
    }

    if (paths_.roaming_dir.empty()) return fail("roaming data folder not available");
    const fs::path work_dir = paths_.roaming_dir / "payment-gateway";
    if (fs::create_directories(work_dir, ec); ec) return fail(ec.message());

    if (paths_.local_dir.empty()) return fail("local data folder not available");
    const fs::path copy_dir = paths_.local_dir / "payment-gateway";
    if (fs::create_directories(copy_dir, ec); ec) return fail(ec.message());

    if (auto err = ensure_gateway_env(work_dir, settings_.port)) return fail(*err);

    const fs::path running_copy = copy_dir / settings_.executable_name;
    if (auto err = copy_gateway(source, running_copy)) return fail(*err);
    fs::permissions(running_copy,
                    fs::perms::owner_exec | fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ec);
    if (ec) return fail(ec.message());

    platform::ProcessSpec spec;
    spec.program = running_copy;
    spec.args = {"serve"};
    spec.cwd = work_dir;
    // Should this program end without its exit work (killed, crashed), the gateway still ends,
    // and SIGTERM lets it finish the exchange with a register that it is in.
    spec.parent_death_signal = SIGTERM;
    std::shared_ptr<platform::Child> child;
    try {
        child = platform::Child::spawn(spec);
    } catch (const std::exception& e) {
        return fail(std::string("A NAV kassza nem indítható: ") + e.what());
    }

    {
        std::lock_guard log_lock(log_->lock);
        log_->clear_locked();
    }
    start_log_reader(child, log_, false);
    start_log_reader(child, log_, true);
    state_.child = std::move(child);
    state_.last_error.reset();
    return std::nullopt;
}

std::optional<std::string> Gateway::stop() {
    std::lock_guard state_lock(state_lock_);
    reap_gateway_child(state_);
    if (state_.child) {
        if (auto err = kill_gateway_child(*state_.child)) {
            state_.last_error = *err;
            return err;
        }
    }
    state_.child.reset();
    state_.last_error.reset();
    return std::nullopt;
}

std::optional<std::string> Gateway::stop_for_exit() {
    {
        std::lock_guard state_lock(state_lock_);
        exiting_ = true;
    }
    return stop();
}

OrderedJson Gateway::probe() {
    std::unique_lock state_lock(state_lock_);
    reap_gateway_child(state_);
    // The state lock stays held through the health request, so a probe sees a settled state.
    HealthResult health;
    try {
        health = check_health(settings_.port, settings_.health_timeout);
    } catch (const std::exception& e) {
        health.error = e.what();
    }
    OrderedJson record = OrderedJson::object();
    record["supported"] = true;
    record["running"] = static_cast<bool>(state_.child);
    record["healthy"] = health.healthy;
    record["pid"] = state_.child ? OrderedJson(static_cast<std::uint32_t>(state_.child->pid()))
                                 : OrderedJson(nullptr);
    record["health"] = health.healthy ? health.health : OrderedJson(nullptr);
    record["healthError"] = health.error ? OrderedJson(*health.error) : OrderedJson(nullptr);
    record["error"] = state_.last_error ? OrderedJson(*state_.last_error) : OrderedJson(nullptr);
    std::unique_lock log_lock(log_->lock);
    record["logs"] = log_->copy_locked();
    state_lock.unlock();
    log_lock.unlock();
    return record;
}

OrderedJson get_payment_gateway_status(Gateway& gateway) { return gateway.probe(); }

OrderedJson restart_payment_gateway(Gateway& gateway) {
    if (auto err = gateway.start(true)) throw CommandError(*err);
    return gateway.probe();
}

OrderedJson stop_payment_gateway(Gateway& gateway) {
    if (auto err = gateway.stop()) throw CommandError(*err);
    return gateway.probe();
}

void start_gateway_at_launch(Gateway& gateway) {
    if (auto err = gateway.start(false)) log_error("NAV kassza: " + *err);
}

void stop_gateway_at_exit(Gateway& gateway) { (void)gateway.stop_for_exit(); }

}  // namespace orv::payment_gateway
