#include "orv/platform/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

extern char** environ;

namespace orv::platform {
namespace {

// The groups of the children alive now, in fixed slots so that a signal handler can walk them.
// More children than slots at once is not a station's load; one beyond them is still ended by
// its parent-death signal.
constexpr std::size_t kChildSlots = 1024;
std::atomic<pid_t> child_groups[kChildSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free);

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

// What the program holds of a watcher: its end of the socket and the status pipe's read end.
struct Watch {
    Fd control;
    Fd status;
    explicit operator bool() const { return status.get() >= 0; }
};

struct Spawned {
    pid_t pid = -1;
    Fd in;  // the write end of the child's standard input, when it was given input
    Fd out;
    Fd err;
    Watch watch;  // set for a child started through a watcher
};

// Signals whose disposition a child must not inherit from us: the program of the child decides.
constexpr int kDefaultedSignals[] = {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD};

// What both ways of starting a child need, prepared before the child exists.
struct Prepared {
    std::filesystem::path program;
    std::vector<std::string> argv_items;
    std::vector<std::string> env_items;
};

Prepared prepare(const ProcessSpec& spec) {
    // The system takes each of these up to its first NUL: what follows would be lost unseen.
    const auto has_nul = [](std::string_view text) {
        return text.find('\0') != std::string_view::npos;
    };
    bool nul = has_nul(spec.program.native()) || (spec.cwd && has_nul(spec.cwd->native()));
    for (const auto& a : spec.args) {
        nul = nul || has_nul(a);
    }
    for (const auto& [k, v] : spec.env_set) {
        nul = nul || has_nul(k) || has_nul(v);
    }
    if (nul) {
        throw SpawnError("an argument contains a NUL character");
    }
    Prepared p;
    p.program = resolve_program(spec.program);
    if (spec.cwd) {
        struct stat st {};
        if (::stat(spec.cwd->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            throw SpawnError(spec.cwd->string() + ": " + std::strerror(errno ? errno : ENOTDIR));
        }
    }
    p.argv_items.push_back(spec.program.string());
    p.argv_items.insert(p.argv_items.end(), spec.args.begin(), spec.args.end());
    p.env_items = build_environment(spec.env_set);
    return p;
}

Spawned spawn_posix(const ProcessSpec& spec, Prepared& p, Pipe* in, Pipe& out, Pipe& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, in->read.get(), 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    if (spec.cwd) {
        posix_spawn_file_actions_addchdir_np(&actions, spec.cwd->c_str());
    }

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : kDefaultedSignals) {
        sigaddset(&defaults, sig);
    }
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &no_mask);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    auto argv = as_argv(p.argv_items);
    auto envp = as_argv(p.env_items);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, p.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        throw SpawnError(p.program.string() + ": " + std::strerror(rc));
    }
    return Spawned{pid, in != nullptr ? std::move(in->write) : Fd(), std::move(out.read),
                   std::move(err.read)};
}

// The kernel sends the parent-death signal when the *thread* that forked the child ends, not
// when the process does. The runtime's workers come and go, so children with that signal are
// forked by one thread that lives as long as the process.
class ForkingThread {
  public:
    static ForkingThread& instance() {
        // Never destroyed: it must outlive every caller, up to the process's very end. A process
        // forked from this one (without exec) has no copy of the thread and makes its own.
        static std::mutex mu;
        static ForkingThread* thread = nullptr;
        std::lock_guard lock(mu);
        if (thread == nullptr || thread->owner_ != ::getpid()) {
            thread = new ForkingThread();
        }
        return *thread;
    }

    template <typename Fn>
    auto run(Fn&& fn) -> decltype(fn()) {
        std::packaged_task<decltype(fn())()> task(std::forward<Fn>(fn));
        auto result = task.get_future();
        {
            std::lock_guard lock(mu_);
            queue_.emplace_back([&task] { task(); });
        }
        cv_.notify_one();
        return result.get();
    }

  private:
    ForkingThread() : owner_(::getpid()) {
        std::thread([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(mu_);
                    cv_.wait(lock, [&] { return !queue_.empty(); });
                    job = std::move(queue_.front());
                    queue_.pop_front();
                }
                job();
            }
        }).detach();
    }
    const pid_t owner_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

// The tree watcher. A child with a parent-death signal is not started by the program itself but
// by a watcher of its own, a forked copy of the program that stays out of its way: the watcher
// adopts every orphan of the child's tree (a child subreaper), so a process started in the
// background, even in a session of its own, stays in view. It tells the program the child's pid
// and, later, how the child ended, and keeps the ended child unreaped (its group id taken) until
// the program lets it go. When the program ends, however it ends (SIGKILL included), its end of
// the watcher's socket closes: the watcher then sends the child the parent-death signal, and
// after a grace time (none for SIGKILL) ends the whole tree. A tree the program let go is looked
// after until its last process ends. Between fork and its end the watcher calls only
// async-signal-safe functions (its own forks are _Fork, which runs no fork handlers).

// Bytes the program sends its watcher.
constexpr char kLetGo = 'r';    // the child's end was read: reap it, watch what remains
constexpr char kEndTree = 'k';  // end the whole tree now
// How long a child that asked for a gentler parent-death signal gets before its tree is killed.
constexpr int kGraceSeconds = 5;

struct WatchSetup {
    int control = -1;  // the watcher's end of the socket to the program
    int status = -1;   // write end: the child's pid, then how it ended
    int in = -1;       // the child's standard input; -1: empty
    int out = -1;
    int err = -1;
    int exec_error = -1;
    const char* program = nullptr;
    char** argv = nullptr;
    char** envp = nullptr;
    const char* cwd = nullptr;
    int death_signal = SIGKILL;
};

// In a forked child: tells the parent why the program could not be started, and ends.
[[noreturn]] void report_exec_failure(int fd, int code) {
    (void)!::write(fd, &code, sizeof code);
    ::_exit(127);
}

long monotonic_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec;
}

// Reads /proc/<pid>/stat into its state letter and parent; false when it is gone.
bool read_stat(pid_t pid, char& state, pid_t& parent) {
    char path[32] = "/proc/";
    char digits[16];
    int n = 0;
    for (unsigned v = static_cast<unsigned>(pid); v != 0 || n == 0; v /= 10) {
        digits[n++] = static_cast<char>('0' + v % 10);
    }
    int at = 6;
    while (n > 0) {
        path[at++] = digits[--n];
    }
    for (const char c : std::string_view("/stat")) {
        path[at++] = c;
    }
    path[at] = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buf[512];
    const ssize_t len = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (len <= 0) {
        return false;
    }
    // "pid (name) S ppid ...": the name may hold anything, the last ')' ends it.
    ssize_t close_paren = len - 1;
    while (close_paren >= 0 && buf[close_paren] != ')') {
        --close_paren;
    }
    if (close_paren < 0 || close_paren + 4 >= len) {
        return false;
    }
    state = buf[close_paren + 2];
    pid_t value = 0;
    for (ssize_t i = close_paren + 4; i < len && buf[i] >= '0' && buf[i] <= '9'; ++i) {
        value = value * 10 + (buf[i] - '0');
    }
    parent = value;
    return true;
}

// One look at the watcher's children: ended ones are reaped (the held child only when it may
// be), live ones killed when asked. Answers how many remain (the held child counted).
int look_after_children(pid_t self, pid_t held, bool may_reap_held, bool kill_them) {
    const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return 1;  // nothing can be seen: assume somebody still runs
    }
    int remaining = 0;
    alignas(dirent64) char buf[4096];
    for (;;) {
        const ssize_t n = ::getdents64(dir, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        for (ssize_t off = 0; off < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buf + off);
            off += entry->d_reclen;
            pid_t pid = 0;
            const char* c = entry->d_name;
            for (; *c >= '0' && *c <= '9'; ++c) {
                pid = pid * 10 + (*c - '0');
            }
            char state = 0;
            pid_t parent = 0;
            if (*c != '\0' || pid <= 0 || !read_stat(pid, state, parent) || parent != self) {
                continue;
            }
            if (state == 'Z' || state == 'X') {
                if (pid != held || may_reap_held) {
                    ::waitpid(pid, nullptr, WNOHANG);
                } else {
                    ++remaining;
                }
                continue;
            }
            ++remaining;
            if (kill_them) {
                ::kill(pid, SIGKILL);
            }
        }
    }
    ::close(dir);
    return remaining;
}

// Whether anything is still the watcher's child, a zombie included. A look through /proc sees
// each process at another moment, so it can meet an orphan while the orphan's parent still
// lives and that parent only once it is a zombie: the orphan has then come to the watcher
// unseen. The kernel answers this at one moment instead: an orphan is the watcher's before its
// dying parent turns zombie, and the zombie is the watcher's until it is reaped, so no child
// at all means nothing of the tree is left.
bool has_children() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) == 0 || errno != ECHILD;
}

void on_child_ended(int) {}

// Closes every descriptor but standard input, output and error and the given ones.
void close_all_but(int* keep, int count) {
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && keep[j - 1] > keep[j]; --j) {
            std::swap(keep[j - 1], keep[j]);
        }
    }
    unsigned next = 3;
    for (int i = 0; i < count; ++i) {
        if (keep[i] < 0 || static_cast<unsigned>(keep[i]) < next) {
            continue;
        }
        if (static_cast<unsigned>(keep[i]) > next) {
            ::close_range(next, static_cast<unsigned>(keep[i]) - 1, 0);
        }
        next = static_cast<unsigned>(keep[i]) + 1;
    }
    ::close_range(next, ~0U, 0);
}

// The child itself, in the watcher's fork: the program it runs decides its signals.
[[noreturn]] void start_child(const WatchSetup& w, pid_t watcher) {
    const int report = w.exec_error;
    ::setpgid(0, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : kDefaultedSignals) {
        ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, w.death_signal) != 0) {
        report_exec_failure(report, errno);
    }
    // The watcher may have ended between fork and prctl, and then no signal will ever come.
    if (::getppid() != watcher) {
        ::_exit(127);
    }
    const int in_fd = w.in >= 0 ? w.in : ::open("/dev/null", O_RDONLY);
    if (in_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(w.out, 1) < 0 || ::dup2(w.err, 2) < 0) {
        report_exec_failure(report, errno);
    }
    if (w.cwd != nullptr && ::chdir(w.cwd) != 0) {
        report_exec_failure(report, errno);
    }
    ::execve(w.program, w.argv, w.envp);
    report_exec_failure(report, errno);
}

[[noreturn]] void watch_tree(const WatchSetup& w) {
    const pid_t self = ::getpid();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int keep[] = {w.control, w.status, w.in, w.out, w.err, w.exec_error};
    close_all_but(keep, 6);
    // The program's standard streams are not the watcher's to hold open.
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        if (null_fd > 2) {
            ::close(null_fd);
        }
    }
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction dfl {};
        dfl.sa_handler = sig == SIGPIPE ? SIG_IGN : SIG_DFL;
        ::sigaction(sig, &dfl, nullptr);
    }
    // SIGCHLD wakes the watcher only while it waits, so none is missed between its looks.
    struct sigaction chld {};
    chld.sa_handler = on_child_ended;
    sigemptyset(&chld.sa_mask);
    ::sigaction(SIGCHLD, &chld, nullptr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGCHLD);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    sigset_t waiting;
    sigemptyset(&waiting);

    const pid_t child = ::_Fork();
    if (child < 0) {
        report_exec_failure(w.exec_error, errno);
    }
    if (child == 0) {
        start_child(w, self);
    }
    (void)!::write(w.status, &child, sizeof child);
    if (w.in >= 0) {
        ::close(w.in);
    }
    ::close(w.out);
    ::close(w.err);
    ::close(w.exec_error);

    bool reported = false;
    bool let_go = false;
    bool program_gone = false;
    bool ending = false;  // the tree is being killed
    long kill_at = 0;
    for (;;) {
        if (!reported) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) ==
                    0 &&
                info.si_pid == child) {
                const int ended[2] = {info.si_code, info.si_status};
                (void)!::write(w.status, ended, sizeof ended);
                reported = true;
            }
        }
        if (program_gone && !ending && (reported || monotonic_seconds() >= kill_at)) {
            ending = true;
        }
        if (ending) {
            ::kill(-child, SIGKILL);
        }
        if (look_after_children(self, child, let_go, ending) == 0 && (let_go || ending) &&
            !has_children()) {
            ::_exit(0);
        }
        pollfd p{w.control, POLLIN, 0};
        const timespec tick{0, 20'000'000};
        // While the tree is being ended, the next look comes soon: an orphan that reached the
        // watcher unseen sends no signal until it ends by itself.
        const bool timed = program_gone || ending;
        const int rc = ::ppoll(&p, program_gone ? 0 : 1, timed ? &tick : nullptr, &waiting);
        if (rc <= 0 || program_gone) {
            continue;
        }
        char what = 0;
        const ssize_t n = ::recv(w.control, &what, 1, 0);
        if (n == 1 && what == kLetGo) {
            let_go = true;
        } else if (n == 1 && what == kEndTree) {
            ending = true;
        } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            // The program has ended: nobody will read how the child ended any more.
            program_gone = true;
            let_go = true;
            if (!reported) {
                ::kill(child, w.death_signal);
            }
            kill_at = monotonic_seconds() + (w.death_signal == SIGKILL ? 0 : kGraceSeconds);
        }
    }
}

// How the child ended, as its watcher told; nullopt while it runs (and `block` is false).
std::optional<ExitStatus> watched_status(int fd, bool block) {
    for (;;) {
        int ended[2] = {0, 0};
        const ssize_t n = ::read(fd, ended, sizeof ended);
        if (n == static_cast<ssize_t>(sizeof ended)) {
            siginfo_t info{};
            info.si_code = ended[0];
            info.si_status = ended[1];
            return decode_siginfo(info);
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            if (!block) {
                return std::nullopt;
            }
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        return ExitStatus{};  // the watcher is gone without a word: nothing is known
    }
}

// Watchers of trees whose child was read and let go; each is dropped once it has ended (its
// status pipe then hangs up).
class LetGoWatchers {
  public:
    static void add(Watch watch) {
        // Never destroyed: a detached reader may let its child go while the program's exit
        // handlers run, after a static of this scope would already be gone.
        static auto* watchers = new LetGoWatchers();
        std::lock_guard lock(watchers->mu_);
        auto& list = watchers->list_;
        std::vector<pollfd> fds;
        for (const auto& w : list) {
            fds.push_back({w.status.get(), 0, 0});
        }
        if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) > 0) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if ((fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
                    list[kept++] = std::move(list[i]);
                }
            }
            list.resize(kept);
        }
        list.push_back(std::move(watch));
    }

  private:
    std::mutex mu_;
    std::vector<Watch> list_;
};

void let_go(Watch& watch) {
    (void)::send(watch.control.get(), &kLetGo, 1, MSG_NOSIGNAL);
    LetGoWatchers::add(std::move(watch));
}

// Through a watcher, for what posix_spawn cannot do: the parent-death signal is set in the
// child itself, and the whole tree is looked after.
Spawned spawn_forked(const ProcessSpec& spec, Prepared& p, Pipe* in, Pipe& out, Pipe& err) {
    Pipe exec_error = make_pipe();  // close-on-exec: it reads end of file once exec succeeded
    Pipe status = make_pipe();
    int control[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
        throw SpawnError(std::string("socketpair: ") + std::strerror(errno));
    }
    Fd ours(control[0]);
    Fd theirs(control[1]);
    auto argv = as_argv(p.argv_items);
    auto envp = as_argv(p.env_items);
    WatchSetup setup;
    setup.control = theirs.get();
    setup.status = status.write.get();
    setup.in = in != nullptr ? in->read.get() : -1;
    setup.out = out.write.get();
    setup.err = err.write.get();
    setup.exec_error = exec_error.write.get();
    setup.program = p.program.c_str();
    setup.argv = argv.data();
    setup.envp = envp.data();
    setup.cwd = spec.cwd ? spec.cwd->c_str() : nullptr;
    setup.death_signal = *spec.parent_death_signal;

    return ForkingThread::instance().run([&]() -> Spawned {
        const pid_t starter = ::fork();
        if (starter < 0) {
            throw SpawnError(p.program.string() + ": " + std::strerror(errno));
        }
        if (starter == 0) {
            // The watcher leaves the program's session, so that what is sent to the program's
            // terminal or group does not end it, and is nobody's child but the system's.
            ::setsid();
            const pid_t watcher = ::_Fork();
            if (watcher != 0) {
                ::_exit(watcher < 0 ? 1 : 0);
            }
            watch_tree(setup);
        }
        while (::waitpid(starter, nullptr, 0) < 0 && errno == EINTR) {
        }
        theirs.reset();
        status.write.reset();
        exec_error.write.reset();
        pid_t pid = -1;
        ssize_t n = 0;
        while ((n = ::read(status.read.get(), &pid, sizeof pid)) < 0 && errno == EINTR) {
        }
        // Noted before the child can start anything of its own: the program's end finds it.
        const bool started = n == static_cast<ssize_t>(sizeof pid);
        if (started) {
            note_child_group(pid);
        }
        int code = 0;
        ssize_t failed = 0;
        while ((failed = ::read(exec_error.read.get(), &code, sizeof code)) < 0 && errno == EINTR) {
        }
        if (!started || failed > 0) {
            if (started) {
                forget_child_group(pid);
            }
            // The watcher ends the failed child's tree once our end of its socket closes.
            throw SpawnError(p.program.string() + ": " + std::strerror(failed > 0 ? code : ECHILD));
        }
        ::fcntl(status.read.get(), F_SETFL, O_NONBLOCK);
        return Spawned{pid, in != nullptr ? std::move(in->write) : Fd(), std::move(out.read),
                       std::move(err.read), Watch{std::move(ours), std::move(status.read)}};
    });
}

// Starts the child in a new process group of its own, stdout and stderr on fresh pipes, stdin
// on /dev/null or, for a spec with input, on a pipe whose write end the caller gets.
Spawned spawn_piped(const ProcessSpec& spec) {
    Prepared p = prepare(spec);
    std::optional<Pipe> in;
    if (spec.input) {
        in = make_pipe();
    }
    Pipe* in_pipe = in ? &*in : nullptr;
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    if (spec.parent_death_signal) {
        return spawn_forked(spec, p, in_pipe, out, err);
    }
    Spawned s = spawn_posix(spec, p, in_pipe, out, err);
    note_child_group(s.pid);
    return s;
}

// Reaps the child and lets its group go: from here on its id may name another process.
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    forget_child_group(pid);
    return status;
}

// Waits until a started child has ended, then lets it go: reaped, or (through a watcher) left
// to the watcher, which reaps it and looks after what of its tree remains. Its group is
// forgotten either way. `known` is how it ended when that was read already.
ExitStatus finish(Spawned& s, std::optional<ExitStatus> known = std::nullopt) {
    if (!s.watch) {
        const int status = reap(s.pid);
        return known ? *known : status == -1 ? ExitStatus{} : decode_status(status);
    }
    const ExitStatus ended = known ? *known : *watched_status(s.watch.status.get(), true);
    forget_child_group(s.pid);
    let_go(s.watch);
    return ended;
}

// SIGKILL to the child's group, and through its watcher to every process of its tree.
void kill_started(const Spawned& s) {
    ::killpg(s.pid, SIGKILL);
    if (s.watch) {
        (void)::send(s.watch.control.get(), &kEndTree, 1, MSG_NOSIGNAL);
    }
}

// Splits a byte stream into lines: LF ends a line, one CR right before it goes with it. A line
// longer than the limit keeps its beginning; the rest is counted, not held, and the line says
// so at its end.
class LineSplitter {
  public:
    template <typename Fn>
    void feed(const char* data, size_t n, Fn&& on_line) {
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (data[i] == '\n') {
                take(data + start, i - start);
                emit(on_line);
                start = i + 1;
            }
        }
        take(data + start, n - start);
    }
    template <typename Fn>
    void finish(Fn&& on_line) {
        if (!pending_.empty() || dropped_ > 0) {
            ends_in_cr_ = false;  // no line end follows: the CR is part of the text
            emit(on_line);
        }
    }

  private:
    void take(const char* data, size_t n) {
        if (n == 0) {
            return;
        }
        const size_t room = kOutputLineLimit - std::min(kOutputLineLimit, pending_.size());
        const size_t kept = dropped_ > 0 ? 0 : std::min(room, n);
        pending_.append(data, kept);
        dropped_ += n - kept;
        ends_in_cr_ = data[n - 1] == '\r';
    }
    template <typename Fn>
    void emit(Fn&& on_line) {
        std::string line = std::move(pending_);
        pending_.clear();
        std::size_t dropped = dropped_;
        dropped_ = 0;
        if (ends_in_cr_) {
            if (dropped > 0) {
                --dropped;
            } else {
                line.pop_back();
            }
        }
        ends_in_cr_ = false;
        if (dropped > 0) {
            const std::size_t cut = whole_utf8_prefix(line);
            dropped += line.size() - cut;
            line.resize(cut);
            line += ' ';
            line += omitted_notice(dropped);
        }
        on_line(std::move(line));
    }
    std::string pending_;
    std::size_t dropped_ = 0;
    bool ends_in_cr_ = false;
};

// A write to a pipe whose reader is gone fails with EPIPE here instead of raising SIGPIPE in
// the program, whatever the program does with that signal.
ssize_t write_without_sigpipe(int fd, std::string_view data) {
    sigset_t pipe_set;
    sigset_t old;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
    const ssize_t n = ::write(fd, data.data(), data.size());
    const int saved = errno;
    if (n < 0 && saved == EPIPE && !sigismember(&old, SIGPIPE)) {
        // The signal this write raised is pending on this thread: taken before it is unblocked.
        const timespec none{0, 0};
        ::sigtimedwait(&pipe_set, nullptr, &none);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return n;
}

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
    Spawned started;
    std::mutex mu;
    // The child stays a zombie until the destructor lets it go: that keeps its pid (and so the
    // id of its process group) from being reused while we may still signal the group.
    std::optional<ExitStatus> exited;

    std::optional<ExitStatus> poll_exit(bool block) {
        for (;;) {
            {
                std::lock_guard lock(mu);
                if (exited) {
                    return exited;
                }
                if (started.watch) {
                    exited = watched_status(started.watch.status.get(), false);
                } else {
                    exited = waited_status();
                }
                if (exited || !block) {
                    return exited;
                }
            }
            if (started.watch) {
                pollfd p{started.watch.status.get(), POLLIN, 0};
                ::poll(&p, 1, -1);
            } else {
                siginfo_t info{};
                ::waitid(P_PID, static_cast<id_t>(started.pid), &info, WEXITED | WNOWAIT);
            }
        }
    }

  private:
    std::optional<ExitStatus> waited_status() {
        for (;;) {
            siginfo_t info{};
            const int rc =
                ::waitid(P_PID, static_cast<id_t>(started.pid), &info, WEXITED | WNOWAIT | WNOHANG);
            if (rc != 0) {
                if (errno == EINTR) {
                    continue;
                }
                // Someone else reaped it (should not happen); report what we can.
                return ExitStatus{};
            }
            if (info.si_pid == 0) {
                return std::nullopt;
            }
            return decode_siginfo(info);
        }
    }
};

Child::Child(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Child> Child::spawn(const ProcessSpec& spec) {
    if (spec.input) {
        throw SpawnError(spec.program.string() + ": a streamed child takes no input");
    }
    auto impl = std::make_unique<Impl>();
    impl->started = spawn_piped(spec);
    return std::unique_ptr<Child>(new Child(std::move(impl)));
}

Child::~Child() {
    if (!impl_) {
        return;
    }
    if (!impl_->poll_exit(false)) {
        ::killpg(impl_->started.pid, SIGKILL);
    }
    finish(impl_->started, impl_->poll_exit(true));
}

pid_t Child::pid() const { return impl_->started.pid; }

void Child::read_stdout_lines(const std::function<void(std::string&&)>& on_line) {
    read_lines_from(impl_->started.out.get(), on_line);
}

void Child::read_stderr_lines(const std::function<void(std::string&&)>& on_line) {
    read_lines_from(impl_->started.err.get(), on_line);
}

std::optional<ExitStatus> Child::try_wait() { return impl_->poll_exit(false); }

ExitStatus Child::wait() { return *impl_->poll_exit(true); }

void Child::kill_tree() { kill_started(impl_->started); }

std::size_t whole_utf8_prefix(std::string_view text) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, text.size()); ++back) {
        const auto lead = static_cast<unsigned char>(text[text.size() - back]);
        if ((lead & 0xC0) == 0x80) {
            continue;
        }
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

std::string omitted_notice(std::size_t bytes) {
    return "[… további " + std::to_string(bytes) + " bájt kihagyva]";
}

RunResult run(const ProcessSpec& spec, std::optional<std::chrono::milliseconds> limit,
              std::optional<std::size_t> keep) {
    Spawned s = spawn_piped(spec);
    RunResult result;
    using Clock = std::chrono::steady_clock;
    auto deadline = limit ? std::optional(Clock::now() + *limit) : std::nullopt;

    // The input goes in as the child takes it, beside the reading: a child that answers before
    // it has read all of it never waits on us, nor we on it.
    std::string_view input = spec.input ? std::string_view(*spec.input) : std::string_view();
    if (s.in.get() >= 0) {
        if (input.empty()) {
            s.in.reset();
        } else {
            ::fcntl(s.in.get(), F_SETFL, O_NONBLOCK);
        }
    }
    pollfd fds[3] = {{s.out.get(), POLLIN, 0}, {s.err.get(), POLLIN, 0}, {s.in.get(), POLLOUT, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    std::size_t* dropped[2] = {&result.out_dropped, &result.err_dropped};
    const std::size_t kept_limit = keep.value_or(std::string().max_size());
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
        fds[2].fd = s.in.get();
        int rc = ::poll(fds, 3, timeout_ms);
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
            // The limit passed: end the whole tree; its members' pipe ends close as they die.
            kill_started(s);
            killed = true;
            result.timed_out = true;
            deadline = Clock::now() + std::chrono::seconds(2);
            continue;
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = write_without_sigpipe(s.in.get(), input);
            if (n > 0) {
                input.remove_prefix(static_cast<std::size_t>(n));
            }
            // Closed by the child (it reads no more) or all written: its exit tells the rest.
            if (input.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                s.in.reset();
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                const auto room = kept_limit - std::min(kept_limit, sinks[i]->size());
                const auto kept = std::min(room, static_cast<size_t>(n));
                sinks[i]->append(buf, kept);
                *dropped[i] += static_cast<size_t>(n) - kept;
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (*dropped[i] > 0) {
            const auto whole = whole_utf8_prefix(*sinks[i]);
            *dropped[i] += sinks[i]->size() - whole;
            sinks[i]->resize(whole);
        }
    }
    s.in.reset();
    result.status = finish(s);
    return result;
}

void note_child_group(pid_t pgid) {
    for (auto& slot : child_groups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pgid)) {
            return;
        }
    }
}

void forget_child_group(pid_t pgid) {
    for (auto& slot : child_groups) {
        pid_t expected = pgid;
        if (slot.compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

void end_all_children() {
    // The slots stay filled: the group ids stay ours until their owners reap them.
    for (auto& slot : child_groups) {
        const pid_t pgid = slot.load();
        if (pgid > 0) {
            ::killpg(pgid, SIGKILL);
        }
    }
}

namespace {
void end_children_and_die(int sig) {
    end_all_children();
    // The handler was reset on entry: the signal now ends the program as it would have.
    ::raise(sig);
}
}  // namespace

void end_children_on_crash() {
    for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        struct sigaction sa {};
        sa.sa_handler = end_children_and_die;
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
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
