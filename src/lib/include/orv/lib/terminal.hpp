#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "orv/command_error.hpp"
#include "orv/platform/host.hpp"

namespace orv::lib {

class Runtime;

inline constexpr std::size_t kOutputChannelCapacity = 100;
// The output goes to the page in batches: what arrives within a short window after a line, up to
// this many lines, and a batch only once the page has taken the one before.
inline constexpr std::size_t kOutputBatchLimit = 1000;
inline constexpr std::chrono::milliseconds kOutputBatchWindow{20};
// A batch also ends once its lines hold this many bytes, so no emit holds the window thread long.
inline constexpr std::size_t kOutputBatchBytes = 256 * 1024;
// What a synchronous command keeps of each stream; the rest is read, counted and named in a
// last line of the answer.
inline constexpr std::size_t kSyncOutputLimit = 1024 * 1024;

// Runs the command line through the shell and emits each output line to window `main` as
// `command-output` ("stdout: <line>" / "stderr: <line>"), every line of both streams in order per
// stream, with invalid UTF-8 replaced. A failed command adds one last "stderr: " line naming
// its exit status. Answers null once every line was emitted and the process ended.
OrderedJson open_terminal_with_command(platform::DesktopHost& host, Runtime& runtime,
                                       const std::string& command);

// Runs the command line through the shell with empty input and answers its standard output;
// its standard error text as the rejection when it failed.
OrderedJson open_terminal_with_command_sync(const std::string& command);

// Text of the last line for a process that did not succeed.
std::string describe_failed_exit(int code, bool signalled, int signal);

}  // namespace orv::lib
