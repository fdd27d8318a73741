#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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

// Why a text from outside could not be taken as JSON.
struct JsonReadError {
    std::size_t offset = 0;  // byte offset where reading stopped
    std::string reason;      // the reader's words, without its error number
    bool too_deep = false;   // nested deeper than allowed
};

// Reads JSON that comes from outside. Copying, shaping and writing a value recurse once per
// level, so a text nested deeper than `max_depth` is refused before it is read; a number too
// large for a double is refused like any other unreadable text. Never throws for bad input.
std::optional<Json> read_untrusted(std::string_view text, std::size_t max_depth,
                                   JsonReadError& error);

}  // namespace rg
