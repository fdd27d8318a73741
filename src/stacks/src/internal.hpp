#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::stacks::detail {

struct PipedResult {
    int exit_code = -1;
    bool exited = false;  // false: ended by a signal
    std::string out;
    std::string err;
};

enum class SpawnOutcome { started, not_started };

// Starts program with args in a process group of its own, writes input to its standard input
// and closes it, and collects both outputs. nullopt when the program cannot be started.
// Throws std::system_error when collecting fails and TimedOut when the limit passes (the
// group is killed first).
struct TimedOut {};
std::optional<PipedResult> run_with_input(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          const std::string& input,
                                          std::chrono::milliseconds limit);

// Whether a TCP connection to host:port can be opened within the limit (every resolved
// address tried in turn).
bool tcp_reachable(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit);

std::string describe_limit(std::chrono::milliseconds limit);

}  // namespace orv::stacks::detail
