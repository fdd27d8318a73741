/*
 * Builds one text line from a logger name, a message and optional extras, then sends it to
 * spdlog's default logger at the matching level, as in `api: stored [job_id=a1 n=3]`.
 */
#include "rg/api/log_bridge.hpp"

#include <spdlog/spdlog.h>

namespace rg::api {

void log_event(const std::string& logger, LogLevel level, const std::string& message,
               const Json& extras) {
    std::string line = logger + ": " + message;
    if (extras.is_object() && !extras.empty()) {
        line += " [";
        bool first = true;
        for (auto it = extras.begin(); it != extras.end(); ++it) {
            if (!first) line += ' ';
            first = false;
            line += it.key() + "=" + (it->is_string() ? it->get<std::string>() : it->dump());
        }
        line += "]";
    }
    switch (level) {
        case LogLevel::Debug:
            // The line goes in as an argument, not as the format string, so braces in JSON extras
            // stay plain text.
            spdlog::debug("{}", line);
            break;
        case LogLevel::Info:
            spdlog::info("{}", line);
            break;
        case LogLevel::Warning:
            spdlog::warn("{}", line);
            break;
        case LogLevel::Error:
            spdlog::error("{}", line);
            break;
    }
}

}  // namespace rg::api
