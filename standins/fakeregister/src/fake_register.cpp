/*
 * One background thread polls a wake pipe, the listening socket and the current line, cuts
 * incoming bytes into requests at the device's terminator, and carries out the steps that a
 * scripted rule or the device gives for each. Rules, queued bytes and records are shared with the
 * test's threads under a mutex. The line is opened before the thread starts and is afterwards
 * replaced or dropped on that thread. Queuing bytes or stopping also writes to the wake pipe,
 * since the poll has no time limit.
 */
#include "fakereg/fake_register.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace fakereg {
namespace {

// Reports errno, so it has to be called straight after the failing call.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("fake register: ") + what + ": " + std::strerror(errno));
}

// The -1 makes a second call harmless and is how the rest of the code sees that a descriptor is
// gone.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

FakeRegister::FakeRegister(LineKind kind, std::shared_ptr<Device> device)
    : kind_(kind), device_(std::move(device)) {
    // Non-blocking, because the loops that drain the pipe read until nothing is left and would
    // otherwise hang the thread.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe");
    if (kind_ == LineKind::Tcp) {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listen_fd_ < 0) fail("socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
        addr.sin_port = 0;
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fail("bind");
        if (::listen(listen_fd_, 8) != 0) fail("listen");
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        tcp_port_ = ntohs(addr.sin_port);
    } else {
        char name[256] = {};
        // The slave end is kept open here as well, so the station closing its side is no hang-up
        // for the master. It also lets the register ask how many bytes are still unread.
        if (::openpty(&master_fd_, &slave_keep_fd_, name, nullptr, nullptr) != 0) fail("openpty");
        // Raw on both ends: no echo, no line editing, no CR/LF translation.
        termios tio{};
        ::tcgetattr(slave_keep_fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_keep_fd_, TCSANOW, &tio);
        ::fcntl(master_fd_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_keep_fd_, F_SETFD, FD_CLOEXEC);
        pty_path_ = name;
    }
    // Started last, as run() uses the descriptors set up above.
    thread_ = std::thread([this] { run(); });
}

FakeRegister::~FakeRegister() {
    {
        // The flag is set before the wake byte is written, so a thread woken by that byte is sure
        // to see it. If the thread is not polling yet, the byte waits in the pipe and ends its
        // next poll at once.
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    char c = 's';
    [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    // The thread uses the descriptors until it ends, so they are closed only after the join.
    if (thread_.joinable()) thread_.join();
    close_fd(client_fd_);
    close_fd(listen_fd_);
    close_fd(master_fd_);
    close_fd(slave_keep_fd_);
    close_fd(wake_[0]);
    close_fd(wake_[1]);
}

nlohmann::ordered_json FakeRegister::connection(int baud) const {
    if (kind_ == LineKind::Tcp) {
        return {{"transport", "tcp"}, {"host", "127.0.0.1"}, {"port", tcp_port_}};
    }
    return {{"transport", "serial"}, {"port", pty_path_}, {"baud", baud}};
}

void FakeRegister::on(Matcher match, Actions actions, int times) {
    std::lock_guard lock(mu_);
    // Rules are tried in the order they were added, so of two that fit, the earlier one is used up
    // first.
    rules_.push_back({std::move(match), std::move(actions), times});
}

void FakeRegister::on_contains(std::string needle, Actions actions, int times) {
    // An empty needle is found in any request, which makes the rule fit whatever comes next.
    on([needle = std::move(needle)](const Bytes& r) { return r.find(needle) != Bytes::npos; },
       std::move(actions), times);
}

void FakeRegister::go_silent(bool silent) {
    std::lock_guard lock(mu_);
    silent_ = silent;
}

void FakeRegister::push(Bytes bytes) {
    {
        std::lock_guard lock(mu_);
        // Queued before the wake byte is written, so the thread finds the bytes when it wakes. On
        // a TCP line with no client they stay queued.
        pushes_.push_back(std::move(bytes));
    }
    char c = 'p';
    [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
}

std::vector<Bytes> FakeRegister::requests() const {
    std::lock_guard lock(mu_);
    return requests_;
}

Bytes FakeRegister::received() const {
    std::lock_guard lock(mu_);
    return received_;
}

int FakeRegister::connections() const {
    std::lock_guard lock(mu_);
    return connections_;
}

bool FakeRegister::wait_requests(std::size_t n, Millis limit) const {
    std::unique_lock lock(mu_);
    // Counts the requests on record, so clear_records() starts the count again. A request is
    // recorded before it is answered, so true does not mean that the answer has been sent.
    return cv_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

bool FakeRegister::wait_line_holds(std::size_t n, Millis limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int waiting = 0;
        // FIONREAD counts the unread bytes without taking them. Nothing signals their arrival,
        // hence the short sleeps. On a TCP line there is no slave descriptor, and the call runs to
        // its limit and gives false.
        if (slave_keep_fd_ >= 0 && ::ioctl(slave_keep_fd_, FIONREAD, &waiting) == 0 &&
            static_cast<std::size_t>(waiting) >= n) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(Millis(2));
    }
}

void FakeRegister::clear_records() {
    std::lock_guard lock(mu_);
    // Rules, the connection count and a half-received request are left as they are.
    requests_.clear();
    received_.clear();
}

// Waits up to `timeout_ms` for the wake pipe; true when the register is stopping.
bool FakeRegister::wait_wake(int timeout_ms) {
    pollfd p{wake_[0], POLLIN, 0};
    auto until = std::chrono::steady_clock::now() + Millis(timeout_ms);
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (stopping_) return true;
        }
        // A push also wakes the poll, so the time left is worked out anew: woken 3 ms into a 10 ms
        // pause, it waits 7 more. The pushed bytes themselves go out from run(), after the current
        // steps are finished.
        auto left =
            std::chrono::duration_cast<Millis>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        if (::poll(&p, 1, static_cast<int>(left)) > 0) {
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
    }
}

// The client descriptor stays -1 on a pseudo-terminal and the master stays -1 on TCP, so a
// negative result means there is no line.
int FakeRegister::line_fd() const { return client_fd_ >= 0 ? client_fd_ : master_fd_; }

bool FakeRegister::write_all(const Bytes& bytes) {
    int fd = line_fd();
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. A pseudo-terminal is not a socket, so send fails with
        // ENOTSOCK and plain write takes over.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        // A call may take only part of the bytes; the next round goes on from there.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void FakeRegister::drop_line() {
    if (kind_ == LineKind::Tcp) {
        close_fd(client_fd_);
    } else {
        // A hang-up discards what the slave has not read yet; let the reader take the bytes
        // sent before the drop first, as a real line would have delivered them.
        // The pty moves written bytes to the slave's queue asynchronously; give it a moment.
        wait_wake(20);
        // At most 100 rounds of 5 ms, about half a second, so a station that never reads cannot
        // hold the line open for good. Stopping the register ends the wait early.
        for (int i = 0; i < 100; ++i) {
            int waiting = 0;
            if (::ioctl(slave_keep_fd_, FIONREAD, &waiting) != 0 || waiting == 0) break;
            if (wait_wake(5)) break;
        }
        close_fd(master_fd_);
        close_fd(slave_keep_fd_);
    }
    std::lock_guard lock(mu_);
    // The start of an unfinished request must not be joined to the first bytes of the next
    // connection.
    pending_.clear();
}

void FakeRegister::perform(const Actions& actions, const Bytes& request) {
    for (const auto& a : actions) {
        switch (a.kind) {
            case Action::Kind::Send:
                write_all(a.bytes);
                break;
            case Action::Kind::Pause:
                // True means the register is stopping, so the remaining steps are given up.
                if (wait_wake(static_cast<int>(a.pause.count()))) return;
                break;
            case Action::Kind::Drop:
                drop_line();
                return;
            case Action::Kind::Device:
                // The device's own steps run in place of this one, so a pause followed by a device
                // step delays the real answer. A drop among them ends only the inner list.
                perform(device_->answer(request), request);
                break;
            case Action::Kind::DeviceMuted:
                // The steps are thrown away, but what the device changed in its state stays.
                device_->answer(request);
                break;
        }
    }
}

void FakeRegister::handle_bytes(const char* data, std::size_t n) {
    const std::string term = device_->terminator();
    for (;;) {
        Bytes request;
        Actions actions;
        bool scripted = false;
        {
            std::lock_guard lock(mu_);
            if (n > 0) {
                received_.append(data, n);
                pending_.append(data, n);
                // The new bytes are added once; later rounds only look for further requests in
                // what is pending.
                n = 0;
            }
            auto pos = pending_.find(term);
            // An empty terminator would be found at position 0 each time and the loop would not
            // end, so no request is cut then.
            if (term.empty() || pos == Bytes::npos) return;
            // With CR LF as terminator, "AB\r\nCD" gives the request "AB" and leaves "CD" until
            // its end arrives, even if that end is split over two reads.
            request = pending_.substr(0, pos);
            pending_.erase(0, pos + term.size());
            requests_.push_back(request);
            cv_.notify_all();
            for (auto it = rules_.begin(); it != rules_.end(); ++it) {
                // The matcher runs with the mutex held, so it must not call back into a member
                // that locks it.
                if (it->match(request)) {
                    actions = it->actions;
                    // Counted down after use, so a rule added with 0 times still serves one
                    // request. The loop is left right after the erase, which has made the iterator
                    // invalid.
                    if (--it->times <= 0) rules_.erase(it);
                    scripted = true;
                    break;
                }
            }
            // Checked after the rules, so a scripted reaction still happens during silence.
            // Otherwise the step list stays empty and the device is not asked, which leaves its
            // state untouched.
            if (!scripted && silent_) scripted = true;
        }
        // The mutex is free again here: the steps may pause for long, and pausing or dropping the
        // line locks it themselves.
        if (!scripted) actions = device_->answer(request);
        perform(actions, request);
        // After a drop there is no line left to serve.
        if (line_fd() < 0) return;
    }
}

void FakeRegister::run() {
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (stopping_) return;
        }
        // Built anew each round, because a client may have come or gone; the wake pipe is always
        // entry 0.
        pollfd fds[3];
        int count = 0;
        fds[count++] = {wake_[0], POLLIN, 0};
        int listen_at = -1, line_at = -1;
        if (listen_fd_ >= 0) {
            listen_at = count;
            fds[count++] = {listen_fd_, POLLIN, 0};
        }
        int line = line_fd();
        if (line >= 0) {
            line_at = count;
            fds[count++] = {line, POLLIN, 0};
        }
        if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            // Drained before the queue is emptied. A push arriving in between leaves its byte in
            // the pipe and causes another round, so none is overlooked.
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        // Unasked bytes go out on the current line; without one they wait for the next.
        if (line_fd() >= 0) {
            std::deque<Bytes> out;
            {
                std::lock_guard lock(mu_);
                // Taken over under the mutex but written without it, so a slow line does not block
                // the test's calls.
                out.swap(pushes_);
            }
            for (auto& b : out) write_all(b);
        }
        if (listen_at >= 0 && (fds[listen_at].revents & POLLIN)) {
            int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // A bridge serves one peer: a new connection replaces the old one.
                close_fd(client_fd_);
                client_fd_ = fd;
                std::lock_guard lock(mu_);
                ++connections_;
                pending_.clear();
            }
            // The line polled in this round may be the connection just closed, so its result must
            // not be used; the next round polls the new one.
            continue;
        }
        // Hang-up and error are reported even though only input was asked for; the read then tells
        // them apart from data.
        if (line_at >= 0 && fds[line_at].revents) {
            char buf[1024];
            ssize_t n = ::read(fds[line_at].fd, buf, sizeof buf);
            if (n > 0) {
                handle_bytes(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                if (kind_ == LineKind::Tcp) {
                    // Only the client goes; the listening socket stays, so the station can connect
                    // again.
                    close_fd(client_fd_);
                    std::lock_guard lock(mu_);
                    pending_.clear();
                } else {
                    // The pty master reports a hang-up only when no slave is open; ours stays
                    // open, so this is a real failure: stop watching the line.
                    close_fd(master_fd_);
                }
            }
        }
    }
}

std::vector<std::string> split_fields(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto pos = text.find(separator, start);
        // "a||b" gives "a", "" and "b", and an empty text gives one empty field, so the result has
        // at least one element.
        out.push_back(text.substr(start, pos == std::string::npos ? pos : pos - start));
        if (pos == std::string::npos) return out;
        start = pos + 1;
    }
}

// Binds to a port of the kernel's choosing, notes its number and closes the socket without ever
// listening. Connecting there is refused as long as nothing else takes the port.
int closed_tcp_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace fakereg
