// A child with a standard input of its own, for the one tool run that must hand a secret over
// a pipe instead of its command line.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "internal.hpp"
#include "orv/platform/process.hpp"

extern char** environ;

namespace orv::stacks::detail {
namespace {

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

void make_pipe(Fd& r, Fd& w) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
    r.fd = p[0];
    w.fd = p[1];
}

// Writes without letting a closed pipe raise SIGPIPE in this process.
ssize_t write_quiet(int fd, const char* data, std::size_t len) {
    sigset_t pipe_set, old;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
    const ssize_t n = ::write(fd, data, len);
    const int saved = errno;
    if (n < 0 && saved == EPIPE) {
        const timespec zero{0, 0};
        sigtimedwait(&pipe_set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return n;
}

}  // namespace

std::optional<PipedResult> run_with_input(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          const std::string& input, std::chrono::milliseconds limit,
                                          std::size_t keep) {
    Fd in_r, in_w, out_r, out_w, err_r, err_w;
    make_pipe(in_r, in_w);
    make_pipe(out_r, out_w);
    make_pipe(err_r, err_w);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_r.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, out_w.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    const std::string prog = program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(prog.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const bool bare = prog.find('/') == std::string::npos;
    const int rc = bare ? posix_spawnp(&pid, prog.c_str(), &actions, &attr, argv.data(), environ)
                        : posix_spawn(&pid, prog.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::nullopt;
    // Ended with the program, like every child of ours.
    platform::note_child_group(pid);
    struct Forget {
        pid_t pid;
        ~Forget() { platform::forget_child_group(pid); }
    } forget{pid};
    in_r.reset();
    out_w.reset();
    err_w.reset();

    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto kill_and_reap = [&] {
        ::kill(-pid, SIGKILL);
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    };

    fcntl(in_w.fd, F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    if (input.empty()) in_w.reset();
    PipedResult result;
    char buf[8192];
    while (out_r.fd >= 0 || err_r.fd >= 0 || in_w.fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill_and_reap();
            throw TimedOut{};
        }
        pollfd fds[3];
        nfds_t n = 0;
        if (in_w.fd >= 0) fds[n++] = {in_w.fd, POLLOUT, 0};
        if (out_r.fd >= 0) fds[n++] = {out_r.fd, POLLIN, 0};
        if (err_r.fd >= 0) fds[n++] = {err_r.fd, POLLIN, 0};
        const int pr = ::poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (pr < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            kill_and_reap();
            throw std::system_error(e, std::generic_category());
        }
        for (nfds_t k = 0; k < n; ++k) {
            if (fds[k].revents == 0) continue;
            if (fds[k].fd == in_w.fd) {
                const ssize_t w =
                    write_quiet(in_w.fd, input.data() + written, input.size() - written);
                // A failed write (the tool closed its input) is not an error: its exit decides.
                if (w < 0 && errno != EAGAIN && errno != EINTR) {
                    in_w.reset();
                } else if (w > 0) {
                    written += static_cast<std::size_t>(w);
                    if (written == input.size()) in_w.reset();
                }
                continue;
            }
            Fd& src = fds[k].fd == out_r.fd ? out_r : err_r;
            std::string& sink = fds[k].fd == out_r.fd ? result.out : result.err;
            std::size_t& dropped = fds[k].fd == out_r.fd ? result.out_dropped : result.err_dropped;
            const ssize_t r = ::read(src.fd, buf, sizeof buf);
            if (r > 0) {
                const auto room = keep - std::min(keep, sink.size());
                const auto kept = std::min(room, static_cast<std::size_t>(r));
                sink.append(buf, kept);
                dropped += static_cast<std::size_t>(r) - kept;
            } else if (r == 0) {
                src.reset();
            } else if (errno != EINTR && errno != EAGAIN) {
                const int e = errno;
                kill_and_reap();
                throw std::system_error(e, std::generic_category());
            }
        }
    }
    for (auto [sink, dropped] : {std::pair{&result.out, &result.out_dropped},
                                 std::pair{&result.err, &result.err_dropped}}) {
        if (*dropped == 0) continue;
        const auto whole = platform::whole_utf8_prefix(*sink);
        *dropped += sink->size() - whole;
        sink->resize(whole);
    }
    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
        if (std::chrono::steady_clock::now() >= deadline) {
            kill_and_reap();
            throw TimedOut{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exited = WIFEXITED(status);
    result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace orv::stacks::detail
