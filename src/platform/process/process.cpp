#include "orv/platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace orv::platform {
namespace {

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe() {
    int fds[2];
    // Close-on-exec so a child spawned concurrently by another thread cannot hold our ends open
    // (which would keep our readers from ever seeing the end of the stream).
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw SpawnError(std::string("pipe: ") + std::strerror(errno));
    }
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

bool is_executable_file(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::filesystem::path resolve_program(const std::filesystem::path& program) {
    if (program.empty()) {
        throw SpawnError("program name is empty");
    }
    if (program.native().find('/') != std::string::npos) {
        if (!is_executable_file(program)) {
            int err = ::access(program.c_str(), F_OK) == 0 ? EACCES : ENOENT;
            throw SpawnError(program.string() + ": " + std::strerror(err));
        }
        return program;
    }
    auto found = find_on_path(program.string());
    if (!found) {
        throw SpawnError(program.string() + ": " + std::strerror(ENOENT));
    }
    return *found;
}

std::vector<std::string> build_environment(const std::map<std::string, std::string>& env_set) {
    std::vector<std::string> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        auto eq = entry.find('=');
        std::string key(entry.substr(0, eq));
        if (!env_set.contains(key)) {
            out.emplace_back(entry);
        }
    }
    for (const auto& [k, v] : env_set) {
        out.push_back(k + "=" + v);
    }
    return out;
}

std::vector<char*> as_argv(std::vector<std::string>& items) {
    std::vector<char*> v;
    v.reserve(items.size() + 1);
    for (auto& s : items) {
        v.push_back(s.data());
    }
    v.push_back(nullptr);
    return v;
}

ExitStatus decode_status(int status) {
    ExitStatus s;
    if (WIFEXITED(status)) {
        s.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        s.signal = WTERMSIG(status);
    }
    return s;
}

ExitStatus decode_siginfo(const siginfo_t& info) {
    ExitStatus s;
    if (info.si_code == CLD_EXITED) {
        s.code = info.si_status;
    } else {
        s.signal = info.si_status;
    }
    return s;
}

struct Spawned {
    pid_t pid = -1;
    Fd out;
    Fd err;
};

// Starts the child in a new process group of its own, stdin on /dev/null, stdout and stderr on
// fresh pipes.
Spawned spawn_piped(const ProcessSpec& spec) {
    std::filesystem::path program = resolve_program(spec.program);
    if (spec.cwd) {
        struct stat st {};
        if (::stat(spec.cwd->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            throw SpawnError(spec.cwd->string() + ": " + std::strerror(errno ? errno : ENOTDIR));
        }
    }
    Pipe out = make_pipe();
    Pipe err = make_pipe();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    if (spec.cwd) {
        posix_spawn_file_actions_addchdir_np(&actions, spec.cwd->c_str());
    }

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &no_mask);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv_items;
    argv_items.push_back(spec.program.string());
    argv_items.insert(argv_items.end(), spec.args.begin(), spec.args.end());
    std::vector<std::string> env_items = build_environment(spec.env_set);
    auto argv = as_argv(argv_items);
    auto envp = as_argv(env_items);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        throw SpawnError(program.string() + ": " + std::strerror(rc));
    }
    return Spawned{pid, std::move(out.read), std::move(err.read)};
}

// Splits a byte stream into lines: LF ends a line, one CR right before it goes with it.
class LineSplitter {
  public:
    template <typename Fn>
    void feed(const char* data, size_t n, Fn&& on_line) {
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (data[i] == '\n') {
                pending_.append(data + start, i - start);
                emit(on_line);
                start = i + 1;
            }
        }
        pending_.append(data + start, n - start);
    }
    template <typename Fn>
    void finish(Fn&& on_line) {
        if (!pending_.empty()) {
            std::string last = std::move(pending_);
            pending_.clear();
            on_line(std::move(last));
        }
    }

  private:
    template <typename Fn>
    void emit(Fn&& on_line) {
        if (!pending_.empty() && pending_.back() == '\r') {
            pending_.pop_back();
        }
        std::string line = std::move(pending_);
        pending_.clear();
        on_line(std::move(line));
    }
    std::string pending_;
};

void read_lines_from(int fd, const std::function<void(std::string&&)>& on_line) {
    LineSplitter splitter;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (n == 0) {
            break;
        }
        splitter.feed(buf, static_cast<size_t>(n), on_line);
    }
    splitter.finish(on_line);
}

}  // namespace

struct Child::Impl {
    pid_t pid = -1;
    Fd out;
    Fd err;
    std::mutex mu;
    // The child stays a zombie until the destructor reaps it: that keeps its pid (and so the id
    // of its process group) from being reused while we may still signal the group.
    std::optional<ExitStatus> exited;
    bool reaped = false;

    std::optional<ExitStatus> poll_exit(bool block) {
        {
            std::lock_guard lock(mu);
            if (exited) {
                return exited;
            }
        }
        for (;;) {
            siginfo_t info{};
            int flags = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
            int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, flags);
            if (rc != 0) {
                if (errno == EINTR) {
                    continue;
                }
                // Someone else reaped it (should not happen); report what we can.
                std::lock_guard lock(mu);
                exited = ExitStatus{};
                return exited;
            }
            if (info.si_pid == 0) {
                return std::nullopt;
            }
            std::lock_guard lock(mu);
            exited = decode_siginfo(info);
            return exited;
        }
    }
};

Child::Child(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Child> Child::spawn(const ProcessSpec& spec) {
    Spawned s = spawn_piped(spec);
    auto impl = std::make_unique<Impl>();
    impl->pid = s.pid;
    impl->out = std::move(s.out);
    impl->err = std::move(s.err);
    return std::unique_ptr<Child>(new Child(std::move(impl)));
}

Child::~Child() {
    if (!impl_) {
        return;
    }
    if (!impl_->poll_exit(false)) {
        ::killpg(impl_->pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
    }
}

pid_t Child::pid() const { return impl_->pid; }

void Child::read_stdout_lines(const std::function<void(std::string&&)>& on_line) {
    read_lines_from(impl_->out.get(), on_line);
}

void Child::read_stderr_lines(const std::function<void(std::string&&)>& on_line) {
    read_lines_from(impl_->err.get(), on_line);
}

std::optional<ExitStatus> Child::try_wait() { return impl_->poll_exit(false); }

ExitStatus Child::wait() { return *impl_->poll_exit(true); }

void Child::kill_tree() { ::killpg(impl_->pid, SIGKILL); }

RunResult run(const ProcessSpec& spec, std::optional<std::chrono::milliseconds> limit) {
    Spawned s = spawn_piped(spec);
    RunResult result;
    using Clock = std::chrono::steady_clock;
    auto deadline = limit ? std::optional(Clock::now() + *limit) : std::nullopt;

    pollfd fds[2] = {{s.out.get(), POLLIN, 0}, {s.err.get(), POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    bool killed = false;
    char buf[8192];
    while (open_count > 0) {
        int timeout_ms = -1;
        if (deadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int rc = ::poll(fds, 2, timeout_ms);
        if (rc < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (rc == 0) {
            if (killed) {
                // A process that left our group still holds a pipe: stop reading.
                break;
            }
            // The limit passed: end the whole group; its members' pipe ends close as they die.
            ::killpg(s.pid, SIGKILL);
            killed = true;
            result.timed_out = true;
            deadline = Clock::now() + std::chrono::seconds(2);
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    while (::waitpid(s.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return result;
        }
    }
    result.status = decode_status(status);
    return result;
}

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.find('/') != std::string::npos) {
        return is_executable_file(name) ? std::optional<std::filesystem::path>(name) : std::nullopt;
    }
    const char* path_env = std::getenv("PATH");
    std::string_view path = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view dir = path.substr(start, end - start);
        std::filesystem::path candidate =
            std::filesystem::path(dir.empty() ? "." : std::string(dir)) / name;
        if (is_executable_file(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

bool kill_process_tree(pid_t pid) {
    if (pid <= 0) {
        return false;
    }
    return ::killpg(pid, SIGKILL) == 0;
}

ProcessSpec shell_command(const std::string& command_line) {
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.args = {"-c", command_line};
    return spec;
}

}  // namespace orv::platform
