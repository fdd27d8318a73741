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
    // Bytes beyond `keep` that were read and let go.
    std::size_t out_dropped = 0;
    std::size_t err_dropped = 0;
};

enum class SpawnOutcome { started, not_started };

// Starts program with args as every child starts (a process group of its own, ended with the
// program), writes input to its standard input and closes it, and collects both outputs, each up
// to `keep` bytes (cut where no UTF-8 sequence is split; the rest is read and counted). nullopt
// when the program cannot be started. Throws TimedOut when the limit passes (its whole tree is
// killed first).
struct TimedOut {};
std::optional<PipedResult> run_with_input(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          const std::string& input, std::chrono::milliseconds limit,
                                          std::size_t keep);

// Whether a TCP connection to host:port can be opened within the limit (every resolved
// address tried in turn).
bool tcp_reachable(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit);

std::string describe_limit(std::chrono::milliseconds limit);
std::string describe_size(std::size_t bytes);

}  // namespace orv::stacks::detail
