#include "orv/platform/single_instance.hpp"

#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

namespace orv::platform {

namespace {

sockaddr_un address_for(const std::string& identifier, const std::string& data_dir,
                        socklen_t& len) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Abstract names vanish with the process, so a crash never leaves a stale lock behind.
    const std::size_t h = std::hash<std::string>{}(data_dir);
    const std::string name = identifier + "-" + std::to_string(getuid()) + "-" + std::to_string(h);
    const std::size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
    std::memcpy(addr.sun_path + 1, name.data(), n);
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return addr;
}

bool hand_over(const sockaddr_un& addr, socklen_t len, const SecondStart& mine) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    if (ok) {
        const std::string msg = nlohmann::json{{"args", mine.args}, {"cwd", mine.cwd}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::size_t off = 0;
        while (off < msg.size()) {
            const ssize_t w = ::write(fd, msg.data() + off, msg.size() - off);
            if (w <= 0) {
                break;
            }
            off += static_cast<std::size_t>(w);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

SingleInstance::SingleInstance(int fd) : fd_(fd) {}

SingleInstance::~SingleInstance() {
    if (watch_id_ != 0) {
        g_source_remove(watch_id_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::string& identifier,
                                                        const std::string& data_dir,
                                                        const SecondStart& mine) {
    socklen_t len = 0;
    const sockaddr_un addr = address_for(identifier, data_dir, len);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            throw std::runtime_error(std::string("single-instance socket: ") +
                                     std::strerror(errno));
        }
        if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0 && listen(fd, 8) == 0) {
            return std::unique_ptr<SingleInstance>(new SingleInstance(fd));
        }
        const int err = errno;
        ::close(fd);
        if (err != EADDRINUSE) {
            throw std::runtime_error(std::string("single-instance socket: ") + std::strerror(err));
        }
        if (hand_over(addr, len, mine)) {
            return nullptr;
        }
        // The owner is just going away; try to become the owner again.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("single-instance lock is held but its owner does not answer");
}

void SingleInstance::watch(std::function<void(const SecondStart&)> on_second) {
    on_second_ = std::move(on_second);
    GIOChannel* ch = g_io_channel_unix_new(fd_);
    watch_id_ = g_io_add_watch(
        ch, G_IO_IN,
        [](GIOChannel*, GIOCondition, gpointer data) -> gboolean {
            auto* self = static_cast<SingleInstance*>(data);
            const int c = accept4(self->fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                return G_SOURCE_CONTINUE;
            }
            // The peer writes one small record and closes; a short wait bounds a stuck peer.
            timeval tv{1, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            std::string buf;
            char chunk[4096];
            while (buf.size() < 1 << 20) {
                const ssize_t r = ::read(c, chunk, sizeof chunk);
                if (r <= 0) {
                    break;
                }
                buf.append(chunk, static_cast<std::size_t>(r));
            }
            ::close(c);
            SecondStart s;
            try {
                auto j = nlohmann::json::parse(buf);
                s.args = j.value("args", std::vector<std::string>{});
                s.cwd = j.value("cwd", std::string());
            } catch (const std::exception&) {
                // A malformed hand-over still counts as a second start.
            }
            if (self->on_second_) {
                self->on_second_(s);
            }
            return G_SOURCE_CONTINUE;
        },
        this);
    g_io_channel_unref(ch);
}

}  // namespace orv::platform
