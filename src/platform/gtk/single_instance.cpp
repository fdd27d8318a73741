#include "orv/platform/single_instance.hpp"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orv::platform {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A hand-over is one line of JSON; the running instance answers it with this line.
constexpr std::string_view kConfirmation = "started\n";
// Beyond this a record is not a hand-over.
constexpr std::size_t kRecordLimit = 64 * 1024;
// How long a connected peer may take to send its record.
constexpr auto kPeerLimit = std::chrono::seconds(2);
// Peers served at once; more wait in the listen queue.
constexpr std::size_t kPeerSlots = 16;
// How often a start asks a busy instance again.
constexpr auto kBusyRetry = std::chrono::milliseconds(20);
// How often the running instance looks whether its socket is still where later starts look.
constexpr auto kSocketCheck = std::chrono::milliseconds(500);

std::runtime_error failure(const std::string& what, int err) {
    return std::runtime_error("single-instance lock: " + what + ": " + std::strerror(err));
}

// The folder exists, is a folder (not a link to one), is the user's own and nobody else's.
void make_private_folder(const fs::path& dir) {
    if (!fs::exists(dir.parent_path())) {
        std::error_code ec;
        fs::create_directories(dir.parent_path(), ec);
        if (ec) {
            throw failure("cannot make " + dir.parent_path().string(), ec.value());
        }
        ::chmod(dir.parent_path().c_str(), 0700);
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw failure("cannot make " + dir.string(), errno);
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        throw failure(dir.string(), errno);
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        throw std::runtime_error("single-instance lock: " + dir.string() +
                                 " is not a folder of this user's own");
    }
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        throw failure("cannot make " + dir.string() + " private", errno);
    }
}

// The socket's address. A socket's path has room for little over 100 bytes, less than a deep
// home folder may need: a longer one is reached through the open folder (`folder_fd`), by the
// folder's name in /proc/self/fd.
sockaddr_un address_of(const fs::path& path, int folder_fd) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string name = path.native();
    if (name.size() >= sizeof(addr.sun_path)) {
        name = "/proc/self/fd/" + std::to_string(folder_fd) + "/" + path.filename().string();
    }
    if (name.size() >= sizeof(addr.sun_path)) {
        throw std::runtime_error("single-instance lock: the path " + path.string() +
                                 " is too long for a socket");
    }
    std::memcpy(addr.sun_path, name.c_str(), name.size());
    return addr;
}

std::optional<ucred> peer_of(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return std::nullopt;
    }
    return cred;
}

// Waits until fd is ready for `events` or the moment passes.
bool ready(int fd, short events, Clock::time_point until) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        return rc > 0;
    }
}

enum class HandOver { confirmed, stale, foreign, silent, busy };

struct HandOverResult {
    HandOver outcome;
    pid_t pid = 0;
    uid_t uid = 0;
};

HandOverResult hand_over(const sockaddr_un& addr, const SecondStart& mine,
                         std::chrono::milliseconds limit) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        throw failure("socket", errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // Nobody listens there any more (ECONNREFUSED); or somebody does, with a queue full of
        // peers not yet taken (EAGAIN): alive, only busy.
        return {errno == EAGAIN ? HandOver::busy : HandOver::stale};
    }
    const auto cred = peer_of(fd);
    if (!cred || cred->uid != ::getuid()) {
        return {HandOver::foreign, 0, cred ? cred->uid : static_cast<uid_t>(-1)};
    }
    const auto until = Clock::now() + limit;
    const std::string record = nlohmann::json{{"args", mine.args}, {"cwd", mine.cwd}}.dump(
                                   -1, ' ', false, nlohmann::json::error_handler_t::replace) +
                               "\n";
    std::size_t sent = 0;
    while (sent < record.size()) {
        const ssize_t n = ::send(fd, record.data() + sent, record.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN && ready(fd, POLLOUT, until)) {
            continue;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return {HandOver::silent, cred->pid};
        }
    }
    std::string answer;
    char buf[64];
    while (answer.size() < kConfirmation.size() && ready(fd, POLLIN, until)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            break;
        }
        answer.append(buf, static_cast<std::size_t>(n));
    }
    return {answer.starts_with(kConfirmation) ? HandOver::confirmed : HandOver::silent, cred->pid};
}

// Whether the process runs (stopped counts: it may go on any moment) and is not only a zombie.
bool process_alive(pid_t pid) {
    if (pid <= 0) {
        return false;
    }
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (f == nullptr) {
        return ::kill(pid, 0) == 0 || errno == EPERM;
    }
    char buf[512];
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const std::string_view stat(buf, n);
    const auto paren = stat.rfind(')');
    if (paren == std::string_view::npos || paren + 2 >= stat.size()) {
        return true;  // unreadable: taken as alive, so nothing is taken from it
    }
    const char state = stat[paren + 2];
    return state != 'Z' && state != 'X';
}

SecondStart parse_record(const std::string& line) {
    SecondStart s;
    try {
        auto j = nlohmann::json::parse(line);
        s.args = j.value("args", std::vector<std::string>{});
        s.cwd = j.value("cwd", std::string());
    } catch (const std::exception&) {
        // A malformed hand-over of this user still counts as a second start.
    }
    return s;
}

}  // namespace

fs::path instance_lock_folder(const std::string& identifier) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        return fs::path(runtime) / identifier;
    }
    // Not the shared temporary folder, where any user could make the folder first: the user's
    // own cache folder, where only the user can.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return fs::path(cache) / identifier;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return fs::path(home) / ".cache" / identifier;
    }
    throw std::runtime_error(
        "single-instance lock: neither XDG_RUNTIME_DIR, XDG_CACHE_HOME nor HOME names a folder "
        "of this user's");
}

// A new listening socket at the address; -1 with errno when the place is taken.
int bind_listening(const sockaddr_un& addr) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw failure("socket", errno);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 8) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Whether something accepts connections at the address (a full queue counts: it is alive).
bool someone_listens(const sockaddr_un& addr) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return true;
    }
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int err = errno;
    ::close(fd);
    return rc == 0 || err == EAGAIN || err == EINPROGRESS;
}

ino_t inode_of(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct SingleInstance::Impl {
    fs::path path;
    sockaddr_un addr{};
    ino_t inode = 0;
    bool given_up = false;  // another live socket holds the path
    int folder_fd = -1;     // the lock's folder, open: the address may lead through it
    int listen_fd = -1;
    int stop_pipe[2] = {-1, -1};
    std::thread listener;

    // What reaches the window thread; shared with the deliveries still on their way.
    struct Target {
        std::mutex mu;
        std::function<void(const SecondStart&)> on_second;
    };
    std::shared_ptr<Target> target = std::make_shared<Target>();

    struct Peer {
        std::string buffer;
        Clock::time_point until;
    };

    void deliver(SecondStart start) {
        struct Delivery {
            std::shared_ptr<Target> target;
            SecondStart start;
        };
        g_main_context_invoke(
            nullptr,
            [](gpointer data) -> gboolean {
                std::unique_ptr<Delivery> d(static_cast<Delivery*>(data));
                std::function<void(const SecondStart&)> fn;
                {
                    std::lock_guard lock(d->target->mu);
                    fn = d->target->on_second;
                }
                if (fn) {
                    fn(d->start);
                }
                return G_SOURCE_REMOVE;
            },
            new Delivery{target, std::move(start)});
    }

    // Takes the hand-overs: each peer of this user gets a short while to send its one line and
    // is confirmed once it has; a peer of another user is refused at once.
    void listen_loop() {
        std::map<int, Peer> peers;
        auto next_check = Clock::now() + kSocketCheck;
        for (;;) {
            std::vector<pollfd> fds{{stop_pipe[0], POLLIN, 0}};
            if (peers.size() < kPeerSlots) {
                fds.push_back({listen_fd, POLLIN, 0});
            }
            auto next = Clock::now() + kSocketCheck;
            for (const auto& [fd, peer] : peers) {
                fds.push_back({fd, POLLIN, 0});
                next = std::min(next, peer.until);
            }
            const auto wait_ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            const int rc = ::poll(fds.data(), fds.size(),
                                  static_cast<int>(std::max<long long>(wait_ms, 0) + 1));
            if (rc < 0 && errno != EINTR) {
                spdlog::error("single-instance lock: {}", std::strerror(errno));
                return;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                break;
            }
            for (const auto& p : fds) {
                if (p.fd == listen_fd && (p.revents & POLLIN) != 0) {
                    accept_peer(peers);
                } else if (p.fd != stop_pipe[0] && p.fd != listen_fd && p.revents != 0) {
                    read_peer(peers, p.fd);
                }
            }
            const auto now = Clock::now();
            if (now >= next_check) {
                keep_socket();
                next_check = now + kSocketCheck;
            }
            for (auto it = peers.begin(); it != peers.end();) {
                if (it->second.until <= now) {
                    spdlog::warn("single-instance lock: a peer said nothing in time; dropped");
                    ::close(it->first);
                    it = peers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto& [fd, peer] : peers) {
            ::close(fd);
        }
    }

    // Later starts find the instance only at its socket's path: when the socket there was
    // removed, or replaced by something that does not listen, this instance binds anew. A live
    // socket of somebody else's is left alone.
    void keep_socket() {
        if (given_up || (inode != 0 && inode_of(path) == inode)) {
            return;
        }
        try {
            make_private_folder(path.parent_path());
            int fd = bind_listening(addr);
            if (fd < 0 && errno == EADDRINUSE && !someone_listens(addr)) {
                ::unlink(path.c_str());
                fd = bind_listening(addr);
            }
            if (fd < 0) {
                const int err = errno;
                spdlog::warn("single-instance lock: {} is held by another socket now: {}",
                             path.string(), std::strerror(err));
                inode = 0;  // not ours: it is never unlinked at the end
                given_up = err == EADDRINUSE;
                return;
            }
            ::close(listen_fd);
            listen_fd = fd;
            inode = inode_of(path);
            spdlog::warn("single-instance lock: {} had gone; this instance listens there again",
                         path.string());
        } catch (const std::exception& e) {
            spdlog::warn("{}", e.what());
        }
    }

    void accept_peer(std::map<int, Peer>& peers) {
        const int c = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            return;
        }
        const auto cred = peer_of(c);
        if (!cred || cred->uid != ::getuid()) {
            spdlog::warn("single-instance lock: refused a process of another user (uid {})",
                         cred ? static_cast<long>(cred->uid) : -1L);
            ::close(c);
            return;
        }
        peers[c] = Peer{{}, Clock::now() + kPeerLimit};
    }

    void read_peer(std::map<int, Peer>& peers, int fd) {
        auto& peer = peers[fd];
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return;
        }
        if (n > 0) {
            peer.buffer.append(buf, static_cast<std::size_t>(n));
        }
        const auto end = peer.buffer.find('\n');
        if (end != std::string::npos) {
            (void)::send(fd, kConfirmation.data(), kConfirmation.size(), MSG_NOSIGNAL);
            SecondStart start = parse_record(peer.buffer.substr(0, end));
            ::close(fd);
            peers.erase(fd);
            spdlog::info("single-instance lock: another start of the program handed over");
            deliver(std::move(start));
        } else if (n <= 0 || peer.buffer.size() > kRecordLimit) {
            ::close(fd);
            peers.erase(fd);
        }
    }

    ~Impl() {
        if (listener.joinable()) {
            (void)!::write(stop_pipe[1], "x", 1);
            listener.join();
        }
        for (const int fd : stop_pipe) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (folder_fd >= 0) {
            ::close(folder_fd);
        }
        if (listen_fd >= 0) {
            // Only our own socket goes: a later owner's stays.
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && st.st_ino == inode) {
                ::unlink(path.c_str());
            }
            ::close(listen_fd);
        }
    }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SingleInstance::~SingleInstance() = default;

const fs::path& SingleInstance::path() const { return impl_->path; }

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::string& identifier,
                                                        const std::string& data_dir,
                                                        const SecondStart& mine,
                                                        std::chrono::milliseconds answer_limit) {
    const fs::path folder = instance_lock_folder(identifier);
    make_private_folder(folder);
    std::ostringstream name;
    name << "instance-" << std::hex << std::hash<std::string>{}(data_dir) << ".sock";
    const fs::path path = folder / name.str();
    // Open as long as the lock is held: a long path is reached through it.
    const int folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) {
        throw failure(folder.string(), errno);
    }
    struct FolderCloser {
        int fd;
        bool kept = false;
        ~FolderCloser() {
            if (!kept) {
                ::close(fd);
            }
        }
    } folder_closer{folder_fd};
    const sockaddr_un addr = address_of(path, folder_fd);

    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            throw failure("socket", errno);
        }
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            auto impl = std::make_unique<Impl>();
            impl->path = path;
            impl->addr = addr;
            impl->folder_fd = folder_fd;
            folder_closer.kept = true;
            impl->listen_fd = fd;
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0) {
                impl->inode = st.st_ino;
            }
            if (::listen(fd, 8) != 0 || ::pipe2(impl->stop_pipe, O_CLOEXEC) != 0) {
                throw failure(path.string(), errno);
            }
            Impl* raw = impl.get();
            impl->listener = std::thread([raw] { raw->listen_loop(); });
            return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl)));
        }
        const int err = errno;
        ::close(fd);
        if (err != EADDRINUSE) {
            throw failure(path.string(), err);
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
            spdlog::warn("single-instance lock: {} is no lock of ours; removed", path.string());
            ::unlink(path.c_str());
            continue;
        }
        auto r = hand_over(addr, mine, answer_limit);
        // A busy instance is still the instance: its socket is never taken from it.
        const auto busy_until = Clock::now() + answer_limit;
        while (r.outcome == HandOver::busy && Clock::now() < busy_until) {
            std::this_thread::sleep_for(kBusyRetry);
            r = hand_over(addr, mine, answer_limit);
        }
        // A holder that did not answer in time but lives is the running instance too, only
        // held up (stopped, in a debugger, swapping): taking its place would leave two running,
        // and the later one without the lock's owner's gateway.
        if (r.outcome == HandOver::silent && process_alive(r.pid)) {
            throw std::runtime_error(
                "single-instance lock: the program already runs for this user (process " +
                std::to_string(r.pid) + ") and is too busy to take this start (" + path.string() +
                "); nothing was taken from it, start it again later");
        }
        switch (r.outcome) {
            case HandOver::busy:
                throw std::runtime_error(
                    "single-instance lock: the program already runs for this user and is too "
                    "busy to take this start (" +
                    path.string() + "); nothing was taken from it, start it again later");
            case HandOver::confirmed:
                spdlog::warn(
                    "the program already runs for this user (process {}): the start was handed "
                    "over to it and its window comes forward; this start ends",
                    r.pid);
                return nullptr;
            case HandOver::stale:
                spdlog::info("single-instance lock: {} was left by an instance that has ended",
                             path.string());
                break;
            case HandOver::foreign:
                spdlog::warn(
                    "single-instance lock: {} is held by a process of another user (uid {}); "
                    "nothing handed over, this start takes the lock",
                    path.string(), static_cast<long>(r.uid));
                break;
            case HandOver::silent:
                spdlog::warn(
                    "single-instance lock: the process that listened at {} (pid {}) has ended; "
                    "this start takes the lock",
                    path.string(), r.pid);
                break;
        }
        ::unlink(path.c_str());
    }
    throw std::runtime_error("single-instance lock: " + path.string() + " could not be taken");
}

void SingleInstance::watch(std::function<void(const SecondStart&)> on_second) {
    std::lock_guard lock(impl_->target->mu);
    impl_->target->on_second = std::move(on_second);
}

}  // namespace orv::platform
