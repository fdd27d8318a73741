#include "orv/platform/process.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>
#include <vector>

using namespace orv::platform;
using namespace std::chrono_literals;

namespace {

ProcessSpec sh(const std::string& line) { return shell_command(line); }

bool group_alive(pid_t pgid) { return ::killpg(pgid, 0) == 0; }

// A killed group's members can linger for a moment on a busy machine (a zombie until whoever
// adopted it reaps it), so its end is awaited with room to spare.
bool group_ends(pid_t pgid) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (group_alive(pgid) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
    }
    return !group_alive(pgid);
}

}  // namespace

TEST(Run, CapturesBothStreamsAndExitCode) {
    struct Case {
        std::string line;
        std::string out;
        std::string err;
        int code;
    };
    const Case cases[] = {
        {"printf 'a\\nb'", "a\nb", "", 0},
        {"printf x >&2; exit 3", "", "x", 3},
        {"printf 'r\\r\\n'; printf 'e\\n' >&2", "r\r\n", "e\n", 0},
        {"exit 0", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RunResult r = run(sh(c.line));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status.code, c.code);
        EXPECT_FALSE(r.status.signal);
        EXPECT_EQ(r.status.success(), c.code == 0);
        EXPECT_FALSE(r.timed_out);
    }
}

TEST(Run, StdinIsEmptyNotInherited) {
    RunResult r = run(sh("if read x; then echo got; else echo eof; fi"));
    EXPECT_EQ(r.out, "eof\n");
}

// Input reaches the child whole however large it is, beside output the child writes meanwhile;
// a child that reads none of it ends as it likes and nobody is stopped by a closed pipe.
TEST(Run, InputIsWrittenToTheChildAndClosed) {
    const std::string big(3 << 20, 'x');
    for (const auto& [line, input, out] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"wc -c", big, std::to_string(big.size()) + "\n"},
             {"cat", "s3cret \n", "s3cret \n"},
             {"echo early; exec 0<&-; sleep 0.2", big, "early\n"},
             {"cat", "", ""},
         }) {
        SCOPED_TRACE(line);
        for (const bool watched : {true, false}) {
            ProcessSpec spec = sh(line);
            spec.input = input;
            if (!watched) {
                spec.parent_death_signal.reset();
            }
            const RunResult r = run(spec, 20s);
            EXPECT_TRUE(r.status.success()) << r.err;
            EXPECT_EQ(r.out, out);
        }
    }
    ProcessSpec streamed = sh("cat");
    streamed.input = "x";
    EXPECT_THROW(Child::spawn(streamed), SpawnError);
}

TEST(Run, ArgumentsAreNeverResplit) {
    ProcessSpec spec;
    spec.program = "printf";
    spec.args = {"[%s]", "a b", "$HOME", "'q'"};
    EXPECT_EQ(run(spec).out, "[a b][$HOME]['q']");
}

TEST(Run, CwdAndEnvironment) {
    auto dir = std::filesystem::temp_directory_path();
    ProcessSpec spec = sh("pwd; printf '%s' \"$ORV_TEST_VAR\"");
    spec.cwd = dir;
    spec.env_set["ORV_TEST_VAR"] = "v=1";
    RunResult r = run(spec);
    EXPECT_EQ(r.out, std::filesystem::canonical(dir).string() + "\nv=1");
}

TEST(Run, SignalIsReported) {
    RunResult r = run(sh("kill -9 $$"));
    ASSERT_TRUE(r.status.signal);
    EXPECT_EQ(*r.status.signal, SIGKILL);
    EXPECT_FALSE(r.status.success());
}

TEST(Run, LimitKillsWholeGroup) {
    auto start = std::chrono::steady_clock::now();
    // The grandchild holds the pipes open; killing only the shell would leave run() waiting.
    RunResult r = run(sh("sleep 30 & sleep 30; echo never"), 200ms);
    EXPECT_TRUE(r.timed_out);
    EXPECT_TRUE(r.status.signal);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(Spawn, MissingProgramThrows) {
    ProcessSpec spec;
    spec.program = "orv-no-such-program-xyz";
    EXPECT_THROW(run(spec), SpawnError);
    EXPECT_THROW(Child::spawn(spec), SpawnError);
    spec.program = "/nonexistent/prog";
    EXPECT_THROW(run(spec), SpawnError);
    ProcessSpec bad_cwd = sh("true");
    bad_cwd.cwd = "/nonexistent/dir";
    EXPECT_THROW(run(bad_cwd), SpawnError);
}

TEST(Child, StreamsLinesWithoutLineEnds) {
    auto child = Child::spawn(sh("printf 'one\\r\\ntwo\\n\\nlast'; printf 'e1\\n' >&2; exit 4"));
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::thread t([&] { child->read_stderr_lines([&](std::string&& l) { err.push_back(l); }); });
    child->read_stdout_lines([&](std::string&& l) { out.push_back(l); });
    t.join();
    EXPECT_EQ(out, (std::vector<std::string>{"one", "two", "", "last"}));
    EXPECT_EQ(err, (std::vector<std::string>{"e1"}));
    EXPECT_EQ(child->wait().code, 4);
    EXPECT_EQ(child->try_wait()->code, 4);
}

TEST(Child, OwnProcessGroupAndKillTree) {
    auto child = Child::spawn(sh("sleep 30 & sleep 30"));
    pid_t pid = child->pid();
    EXPECT_EQ(::getpgid(pid), pid);
    EXPECT_NE(::getpgid(pid), ::getpgrp());
    EXPECT_FALSE(child->try_wait());
    child->kill_tree();
    ExitStatus s = child->wait();
    EXPECT_EQ(s.signal, SIGKILL);
    // The background sleep was in the same group and is gone too (it may take a moment for the
    // kernel to finish it; its pipe end closing tells us).
    child->read_stdout_lines([](std::string&&) {});
    child.reset();
    EXPECT_TRUE(group_ends(pid));
}

TEST(Child, DestructorKillsRunningChild) {
    pid_t pid;
    {
        // Outlives the wait below by far, so only the kill can end it in time.
        auto child = Child::spawn(sh("sleep 600"));
        pid = child->pid();
    }
    EXPECT_TRUE(group_ends(pid));
}

// A child with a parent-death signal is started another way (fork and exec); it must behave as
// the others do in every other respect.
TEST(Child, WithParentDeathSignalStartsAsTheOthers) {
    auto dir = std::filesystem::temp_directory_path();
    ProcessSpec spec = sh("pwd; printf \"$ORV_T\\n\" >&2; read x || echo eof; exit 5");
    spec.cwd = dir;
    spec.env_set["ORV_T"] = "vált";
    spec.parent_death_signal = SIGTERM;
    auto child = Child::spawn(spec);
    EXPECT_EQ(::getpgid(child->pid()), child->pid());
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::thread t([&] { child->read_stderr_lines([&](std::string&& l) { err.push_back(l); }); });
    child->read_stdout_lines([&](std::string&& l) { out.push_back(l); });
    t.join();
    EXPECT_EQ(out, (std::vector<std::string>{std::filesystem::canonical(dir).string(), "eof"}));
    EXPECT_EQ(err, (std::vector<std::string>{"vált"}));
    EXPECT_EQ(child->wait().code, 5);

    for (const char* program : {"orv-no-such-program-xyz", "/nonexistent/prog"}) {
        ProcessSpec missing;
        missing.program = program;
        missing.parent_death_signal = SIGTERM;
        EXPECT_THROW(Child::spawn(missing), SpawnError) << program;
    }
    ProcessSpec bad_cwd = sh("true");
    bad_cwd.cwd = "/nonexistent/dir";
    bad_cwd.parent_death_signal = SIGTERM;
    EXPECT_THROW(Child::spawn(bad_cwd), SpawnError);
}

// The signal comes when the program that started the child ends, even by SIGKILL, and not when
// the (short-lived) thread that happened to start it ends.
TEST(Child, ParentDeathSignalComesWhenTheProgramEnds) {
    const auto said =
        std::filesystem::temp_directory_path() / ("orv-pdeath-" + std::to_string(::getpid()));
    std::filesystem::remove(said);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(report[0]);
        pid_t child_pid = -1;
        std::thread([&] {
            // The shell says which signal reached it (a gentle one lets it say so at all).
            ProcessSpec spec = sh("trap 'echo TERM > \"$ORV_SAID\"; exit 0' TERM; sleep 60 & wait");
            spec.env_set["ORV_SAID"] = said.string();
            spec.parent_death_signal = SIGTERM;
            child_pid = Child::spawn(spec).release()->pid();  // kept running, never reaped here
        }).join();
        (void)!::write(report[1], &child_pid, sizeof child_pid);
        for (;;) {
            ::pause();
        }
    }
    ::close(report[1]);
    pid_t child = -1;
    ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(report[0]);
    // The starting thread has ended: the child runs on while its program lives.
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string line;
    ASSERT_TRUE(std::getline(stat, line));
    EXPECT_NE(line[line.rfind(')') + 2], 'Z') << line;

    int status = 0;
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    std::string word;
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!(std::ifstream(said) >> word) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(word, "TERM");
    const auto gone = [&] {
        std::ifstream st("/proc/" + std::to_string(child) + "/stat");
        std::string l;
        return !std::getline(st, l) || l[l.rfind(')') + 2] == 'Z';
    };
    while (!gone() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone()) << "the child outlived its program";
    if (!gone()) {
        ::kill(child, SIGKILL);
    }
    std::filesystem::remove(said);
}

TEST(Processes, KillProcessTreeAndPathLookup) {
    EXPECT_FALSE(kill_process_tree(0));
    auto child = Child::spawn(sh("sleep 30"));
    EXPECT_TRUE(kill_process_tree(child->pid()));
    EXPECT_EQ(child->wait().signal, SIGKILL);
    auto sh_path = find_on_path("sh");
    ASSERT_TRUE(sh_path);
    EXPECT_TRUE(sh_path->is_absolute());
    EXPECT_FALSE(find_on_path("orv-no-such-program-xyz"));
    EXPECT_EQ(shell_command("x y").args, (std::vector<std::string>{"-c", "x y"}));
}

namespace {

// Whether the process runs (a zombie has ended; it only waits for its reaper).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    return line[line.rfind(')') + 2] != 'Z';
}

template <class Pred>
bool eventually(Pred pred, std::chrono::seconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A command whose shell starts a grandchild in the background, writes its pid to a file of
// its own and waits.
struct WithGrandchild {
    explicit WithGrandchild(const std::string& name)
        : file(std::filesystem::temp_directory_path() /
               ("orv-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove(file);
        spec =
            sh("sleep 60 & echo $! > \"$ORV_PID_FILE.tmp\"; mv \"$ORV_PID_FILE.tmp\" "
               "\"$ORV_PID_FILE\"; wait");
        spec.env_set["ORV_PID_FILE"] = file.string();
    }
    ~WithGrandchild() { std::filesystem::remove(file); }
    // The grandchild's pid, once the shell wrote it.
    pid_t grandchild() const {
        pid_t pid = -1;
        eventually([&] {
            std::ifstream in(file);
            return static_cast<bool>(in >> pid);
        });
        return pid;
    }
    std::filesystem::path file;
    ProcessSpec spec;
};

// Waits (reaping what came to this process) until the process has ended.
bool ends(pid_t pid) {
    const bool ended = eventually([&] {
        ::waitpid(pid, nullptr, WNOHANG);
        return !running(pid);
    });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return ended;
}

}  // namespace

// The program's exit ends every child it still runs, with the children those started: a piped
// child and a run waiting for its tool, each with a grandchild of its own.
TEST(Children, ExitEndsEveryGroupTheProgramStarted) {
    // Orphaned grandchildren come to this process, so the test can reap them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const WithGrandchild piped("piped");
    const WithGrandchild ran("ran");
    auto child = Child::spawn(piped.spec);
    RunResult result;
    std::thread runner([&] { result = run(ran.spec); });
    const pid_t piped_grandchild = piped.grandchild();
    const pid_t ran_grandchild = ran.grandchild();
    ASSERT_TRUE(piped_grandchild > 0 && running(piped_grandchild));
    ASSERT_TRUE(ran_grandchild > 0 && running(ran_grandchild));

    end_all_children();
    runner.join();
    EXPECT_EQ(result.status.signal, SIGKILL);
    EXPECT_EQ(child->wait().signal, SIGKILL);
    EXPECT_TRUE(ends(piped_grandchild));
    EXPECT_TRUE(ends(ran_grandchild));
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A crash of the program takes its children along, the children they started included; a
// program killed outright still takes its direct children.
TEST(Children, ACrashOrAKillEndsTheChildrenTheProgramStarted) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const int end_by : {SIGABRT, SIGKILL}) {
        SCOPED_TRACE(sigabbrev_np(end_by));
        const WithGrandchild started("crash");
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            ::close(report[0]);
            end_children_on_crash();
            const pid_t child = Child::spawn(started.spec).release()->pid();
            (void)!::write(report[1], &child, sizeof child);
            // Once the grandchild runs, the program dies.
            started.grandchild();
            ::raise(end_by);
            ::_exit(0);
        }
        ::close(report[1]);
        pid_t child = -1;
        ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
        ::close(report[0]);
        const pid_t grandchild = started.grandchild();
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_TRUE(ends(child));
        // Nothing of the program runs after SIGKILL: the child's watcher ends the tree.
        EXPECT_TRUE(ends(grandchild));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Processes a command left running in the background, in its group (nohup) or in a session of
// its own (setsid), end with the program too, whether it quits (ending its children as at its
// exit) or is killed outright; the command itself has long ended by then.
TEST(Children, NoBackgroundProcessOutlivesTheProgram) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "quit");
        const auto file = std::filesystem::temp_directory_path() /
                          ("orv-bg-" + std::to_string(::getpid()) + (killed ? "k" : "q"));
        std::filesystem::remove(file);
        ProcessSpec spec =
            sh("setsid sleep 60 >/dev/null 2>&1 & echo $! > \"$F.tmp\"; nohup sleep 60 >/dev/null "
               "2>&1 & "
               "echo $! >> \"$F.tmp\"; mv \"$F.tmp\" \"$F\"");
        spec.env_set["F"] = file.string();
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            // The command ends at once and is let go; its background processes run on.
            EXPECT_EQ(run(spec).status.code, 0);
            if (killed) {
                ::raise(SIGKILL);
            }
            end_all_children();
            ::_exit(0);
        }
        std::vector<pid_t> left;
        ASSERT_TRUE(eventually([&] {
            std::ifstream in(file);
            left.clear();
            for (pid_t pid = 0; in >> pid;) {
                left.push_back(pid);
            }
            return left.size() == 2;
        }));
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_EQ(WIFSIGNALED(status), killed);
        for (const pid_t pid : left) {
            EXPECT_TRUE(eventually([&] { return !running(pid); }, 60s)) << pid << " runs on";
            ::kill(pid, SIGKILL);
        }
        std::filesystem::remove(file);
    }
}

namespace {

// The processes of this pid namespace but its first, not ended yet.
std::vector<pid_t> others_in_namespace() {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || name == "1") {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (running(pid)) {
            found.push_back(pid);
        }
    }
    return found;
}

bool write_text(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// A pid namespace of its own, with its own /proc: the first process forked after this is its
// first process, which every orphan whose subreaper is gone comes to. False when the system
// allows none (then nothing was changed).
bool own_pid_namespace() {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) == 0) {
        return true;
    }
    const std::string uid = std::to_string(::getuid());
    const std::string gid = std::to_string(::getgid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) == 0 &&
           write_text("/proc/self/setgroups", "deny") &&
           write_text("/proc/self/uid_map", "0 " + uid + " 1") &&
           write_text("/proc/self/gid_map", "0 " + gid + " 1");
}

// In the namespace's first process: the program starts the commands, and once each has its
// grandchild running it is killed outright. Answers 0 when nothing of theirs is left after,
// 1 when something is.
[[noreturn]] void kill_the_program_and_count_what_is_left(int commands) {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", 0, nullptr) != 0) {
        ::_exit(77);
    }
    // Processes that stand between the grandchildren's numbers and their parents': a look
    // through /proc meets the grandchildren first and their parents only a while later. The
    // low numbers are held until then, and freed for the grandchildren.
    const auto idle = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) {
                ::pause();
            }
        }
        return pid;
    };
    std::vector<pid_t> low;
    std::vector<pid_t> between;
    for (int i = 0; i < 2 * commands; ++i) {
        low.push_back(idle());
    }
    for (int i = 0; i < 40; ++i) {
        between.push_back(idle());
    }
    for (const pid_t pid : low) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    const auto others = [&] {
        auto found = others_in_namespace();
        std::erase_if(found, [&](pid_t pid) { return std::ranges::count(between, pid) > 0; });
        return found;
    };
    const pid_t program = ::fork();
    if (program == 0) {
        // Each grandchild gets a lower number than the shell that starts it, as happens on every
        // machine once the numbers wrap around: a look through /proc meets it first.
        ProcessSpec spec =
            sh("trap '' TERM HUP INT; echo 1 > /proc/sys/kernel/ns_last_pid; "
               "setsid sh -c 'sleep 600' & wait");
        std::vector<std::unique_ptr<Child>> children;
        for (int i = 0; i < commands; ++i) {
            children.push_back(Child::spawn(spec));
        }
        ::pause();
        ::_exit(0);
    }
    const auto sleepers = [&] {
        int n = 0;
        for (const pid_t pid : others()) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            n += (comm >> name) && name == "sleep" ? 1 : 0;
        }
        return n;
    };
    const bool started = eventually([&] { return sleepers() == commands; }, 60s);
    ::kill(program, SIGKILL);
    // The namespace's first process adopts every orphan: reaped here as they end.
    const bool gone = eventually(
        [&] {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            return others().empty();
        },
        30s);
    // Ending this process ends everything still in the namespace.
    ::_exit(!started ? 2 : gone ? 0 : 1);
}

}  // namespace

// A command that ignores the gentle signals and leaves grandchildren in sessions of their own
// loses all of them with the program when the program is killed outright: its watcher stays
// until nothing of its tree is left, whatever the order in which its look meets the dying
// processes and their orphans.
TEST(Children, NothingOfAStubbornTreeOutlivesAKilledProgram) {
    constexpr int kRuns = 20;
    constexpr int kCommands = 5;
    for (int run_no = 0; run_no < kRuns; ++run_no) {
        SCOPED_TRACE("run " + std::to_string(run_no));
        const pid_t box = ::fork();
        ASSERT_GE(box, 0);
        if (box == 0) {
            if (!own_pid_namespace()) {
                ::_exit(77);
            }
            const pid_t first = ::fork();
            if (first == 0) {
                kill_the_program_and_count_what_is_left(kCommands);
            }
            int status = 0;
            ::waitpid(first, &status, 0);
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(box, &status, 0), box);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << "no pid namespace of its own here";
        }
        ASSERT_NE(WEXITSTATUS(status), 2) << "the commands did not start";
        ASSERT_EQ(WEXITSTATUS(status), 0) << "processes of the commands outlived the program";
    }
}
