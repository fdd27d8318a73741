#pragma once

// Log calls of the API layer, with structured extras, through the process's one log handler.

#include <string>

#include "rg/json.hpp"

namespace rg::api {

enum class LogLevel { Debug, Info, Warning, Error };

void log_event(const std::string& logger, LogLevel level, const std::string& message,
               const Json& extras = Json::object());

}  // namespace rg::api
