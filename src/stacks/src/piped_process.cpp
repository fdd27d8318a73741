// The one tool run that hands a secret over its standard input instead of its command line. It
// starts as every other child does (watched, ended with the program however the program ends).

#include "internal.hpp"
#include "orv/platform/process.hpp"

namespace orv::stacks::detail {

std::optional<PipedResult> run_with_input(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          const std::string& input, std::chrono::milliseconds limit,
                                          std::size_t keep) {
    platform::ProcessSpec spec;
    spec.program = program;
    spec.args = args;
    spec.input = input;
    platform::RunResult r;
    try {
        r = platform::run(spec, limit, keep);
    } catch (const platform::SpawnError&) {
        return std::nullopt;
    }
    if (r.timed_out) throw TimedOut{};
    PipedResult result;
    result.exited = !r.status.signal;
    result.exit_code = result.exited ? r.status.code : -1;
    result.out = std::move(r.out);
    result.err = std::move(r.err);
    result.out_dropped = r.out_dropped;
    result.err_dropped = r.err_dropped;
    return result;
}

}  // namespace orv::stacks::detail
