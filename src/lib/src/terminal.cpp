#include "orv/lib/terminal.hpp"

#include <atomic>
#include <memory>
#include <vector>

#include "orv/lib/channel.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/lib/utf8.hpp"
#include "orv/lib/windows.hpp"
#include "orv/platform/process.hpp"

namespace orv::lib {
namespace {

constexpr const char* kOutputEvent = "command-output";
// The shell would see the command only up to its first NUL: refused instead of run cut short.
constexpr const char* kNulInCommand = "the command contains a NUL character";

struct OutputLine {
    bool is_stderr = false;
    std::string text;
};

using Channel = BoundedChannel<OutputLine>;

// The output pump: two readers, one per stream, both feeding the channel. The one that finishes
// last waits for the process, adds the exit line when it failed, and closes the channel.
struct Pump {
    std::shared_ptr<platform::Child> child;
    std::shared_ptr<Channel> channel;
    std::atomic<int> readers_left{2};

    void read(bool is_stderr) {
        bool receiver_alive = true;
        auto on_line = [&](std::string&& line) {
            // After the receiver is gone the stream is still drained, so the process is never
            // blocked on a full pipe.
            if (receiver_alive) {
                receiver_alive = channel->send({is_stderr, utf8_lossy(line)});
            }
        };
        if (is_stderr) {
            child->read_stderr_lines(on_line);
        } else {
            child->read_stdout_lines(on_line);
        }
        if (readers_left.fetch_sub(1) == 1) {
            finish();
        }
    }

    void finish() {
        platform::ExitStatus status = child->wait();
        if (!status.success()) {
            channel->send({true, describe_failed_exit(status.code, status.signal.has_value(),
                                                      status.signal.value_or(0))});
        }
        channel->close();
    }
};

}  // namespace

std::string describe_failed_exit(int code, bool signalled, int signal) {
    if (signalled) {
        return "Command ended by signal " + std::to_string(signal);
    }
    return "Command exited with code " + std::to_string(code);
}

OrderedJson open_terminal_with_command(platform::DesktopHost& host, Runtime& runtime,
                                       const std::string& command) {
    if (!host.window_exists(kMainLabel)) {
        throw CommandError("Failed to get main window");
    }
    if (command.find('\0') != std::string::npos) {
        throw CommandError(std::string("Failed to start command: ") + kNulInCommand);
    }
    auto pump = std::make_shared<Pump>();
    pump->channel = std::make_shared<Channel>(kOutputChannelCapacity);
    try {
        pump->child = platform::Child::spawn(platform::shell_command(command));
    } catch (const std::exception& e) {
        throw CommandError(std::string("Failed to start command: ") + e.what());
    }
    runtime.spawn([pump] { pump->read(false); });
    runtime.spawn([pump] { pump->read(true); });

    // The lines go to the page in batches, each only once the page has taken the one before:
    // the channel then stays full, the pump waits, and a chatty process waits on its pipe, so
    // neither memory nor the window thread's work grows with its output. A batch takes what
    // comes within a short window, so one line alone is not held back for long.
    const auto payload = [](const OutputLine& line) {
        return Json((line.is_stderr ? "stderr: " : "stdout: ") + line.text);
    };
    std::vector<Json> batch;
    while (auto first = pump->channel->receive()) {
        batch.clear();
        std::size_t bytes = first->text.size();
        batch.push_back(payload(*first));
        const auto window_ends = std::chrono::steady_clock::now() + kOutputBatchWindow;
        while (batch.size() < kOutputBatchLimit && bytes < kOutputBatchBytes) {
            auto next = pump->channel->receive_until(window_ends);
            if (!next) {
                break;
            }
            bytes += next->text.size();
            batch.push_back(payload(*next));
        }
        try {
            host.emit_and_wait(std::string(kMainLabel), kOutputEvent, batch);
        } catch (const std::exception& e) {
            pump->channel->drop_receiver();
            throw CommandError(e.what());
        }
    }
    return nullptr;
}

OrderedJson open_terminal_with_command_sync(const std::string& command) {
    if (command.find('\0') != std::string::npos) {
        throw CommandError(std::string("Failed to execute command: ") + kNulInCommand);
    }
    platform::RunResult r;
    try {
        r = platform::run(platform::shell_command(command), std::nullopt, kSyncOutputLimit);
    } catch (const std::exception& e) {
        throw CommandError(std::string("Failed to execute command: ") + e.what());
    }
    if (auto err = utf8_error(r.out)) {
        throw CommandError("Invalid UTF-8 output: " + *err);
    }
    if (auto err = utf8_error(r.err)) {
        throw CommandError("Invalid UTF-8 error output: " + *err);
    }
    // What was cut says so after the part that was kept.
    const auto with_notice = [](std::string& text, std::size_t dropped) {
        if (dropped > 0) {
            text += (text.empty() || text.back() == '\n' ? "" : "\n") +
                    platform::omitted_notice(dropped) + "\n";
        }
    };
    with_notice(r.out, r.out_dropped);
    with_notice(r.err, r.err_dropped);
    if (r.status.signal) {
        // Ended by a signal, the process may have said nothing: the answer says what ended it.
        const std::string ended = describe_failed_exit(0, true, *r.status.signal);
        throw CommandError(r.err.empty() || r.err.back() == '\n' ? r.err + ended
                                                                 : r.err + "\n" + ended);
    }
    if (!r.status.success()) {
        throw CommandError(r.err);
    }
    return r.out;
}

}  // namespace orv::lib
