#pragma once

// Child processes for the desktop program. Every child starts in a process group of its own
// (so a whole tree can be killed at once) and never inherits our standard input: the
// barcode listener owns it.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform {

struct ProcessSpec {
    std::filesystem::path program;  // absolute, or a bare name looked up on PATH
    std::vector<std::string> args;  // argv[1..], each one argument, never re-split
    std::optional<std::filesystem::path> cwd;
    std::map<std::string, std::string> env_set;  // added to / overriding the inherited environment
    // Sent to the child when this program ends, however it ends (a crash, SIGKILL): no child
    // outlives the program. A child that must shut down in order (the gateway) asks for a
    // gentler signal, and gets a few seconds before the rest of its tree is killed. Such a child
    // is started by a watcher process of its own that adopts whatever the child leaves running
    // (in the background, in a session of its own) and ends all of it once the program is gone.
    std::optional<int> parent_death_signal = SIGKILL;
    // For `run` only: written to the child's standard input, which then closes (a secret handed
    // over a pipe rather than on the command line). Without it the standard input is empty.
    std::optional<std::string> input;
};

struct ExitStatus {
    int code = -1;              // exit code when exited normally
    std::optional<int> signal;  // set when the child was ended by a signal
    bool success() const { return !signal && code == 0; }
};

struct RunResult {
    ExitStatus status;
    std::string out;
    std::string err;
    // Bytes of each stream beyond the kept part that were read and let go.
    std::size_t out_dropped = 0;
    std::size_t err_dropped = 0;
    bool timed_out = false;  // the limit passed and the child's group was killed
};

// The longest line the line readers hand on: a longer one keeps its beginning (up to here, and
// whole UTF-8 sequences), the rest of it is read and let go, and the line ends with the notice.
inline constexpr std::size_t kOutputLineLimit = 16 * 1024;

// The words that stand where output was left out: "[… további N bájt kihagyva]".
std::string omitted_notice(std::size_t bytes);

// The length of the text without a UTF-8 sequence that a cut left unfinished at its end.
std::size_t whole_utf8_prefix(std::string_view text);

// Thrown when the program cannot be started at all (not found, not executable).
class SpawnError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs to completion with stdin empty (or fed its `input`), capturing both streams. With a
// limit, the child's whole process group is killed when it passes and timed_out is set. With
// `keep`, each stream keeps at most that many bytes (cut where no UTF-8 sequence is split); the
// rest is still read, so the child never waits on a full pipe, and only counted.
RunResult run(const ProcessSpec& spec,
              std::optional<std::chrono::milliseconds> limit = std::nullopt,
              std::optional<std::size_t> keep = std::nullopt);

// A running child with piped stdout and stderr; its standard input is empty (a spec with
// `input` is refused with SpawnError).
class Child {
  public:
    static std::unique_ptr<Child> spawn(const ProcessSpec& spec);
    ~Child();  // kills the group if still running and reaps it

    pid_t pid() const;
    // Reads the stream line by line on the calling thread until EOF; each line without its
    // LF or CR LF. Bytes are delivered as read (not validated as UTF-8).
    void read_stdout_lines(const std::function<void(std::string&&)>& on_line);
    void read_stderr_lines(const std::function<void(std::string&&)>& on_line);
    std::optional<ExitStatus> try_wait();
    ExitStatus wait();
    // SIGKILL to the child's process group and, for a watched child, to every process of its
    // tree.
    void kill_tree();

    struct Impl;

  private:
    explicit Child(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// PATH look-up; nullopt when not found or not executable.
std::optional<std::filesystem::path> find_on_path(const std::string& name);

// SIGKILL to the process group led by pid (the form of `taskkill /PID n /T /F` here).
// Returns false when no such group exists.
bool kill_process_tree(pid_t pid);

// Every process group this program started and has not reaped yet (each child leads one).
// note_child_group is for code that starts a child by other means than the functions above;
// it keeps the group until forget_child_group, called once the child is reaped. Both are
// async-signal-safe.
void note_child_group(pid_t pgid);
void forget_child_group(pid_t pgid);
// SIGKILL to every such group: what the program runs at its exit (and on a crash), so that no
// command, tool run or install it started lives on after it. Async-signal-safe.
void end_all_children();
// On a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) the groups are ended before the
// program dies of the signal. Call once at start-up.
void end_children_on_crash();

// `cmd /C <line>` on Windows is `/bin/sh -c <line>` here.
ProcessSpec shell_command(const std::string& command_line);

}  // namespace orv::platform
