#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace rg {

// Every record of the gateway keeps its members in insertion order: REST answers, events,
// journal lines and stored JSON columns are compared by people and tools byte for byte.
using Json = nlohmann::ordered_json;

// One line with members separated by ", " and names from values by ": ", characters outside
// ASCII written as they are. Used for journal lines, JSON log lines and stored columns.
std::string dump_spaced(const Json& value);

// The compact form (no blanks) used for HTTP and WebSocket bodies.
std::string dump_compact(const Json& value);

// A JSON object from `value` when it is one, otherwise an empty object.
Json object_or_empty(const Json& value);

}  // namespace rg
