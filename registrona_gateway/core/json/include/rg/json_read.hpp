#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rg/json.hpp"

namespace rg {

// How much of a text from outside is read at all. A text past a bound is refused by one scan
// over its bytes, before any value is built: nesting (copying, shaping and writing recurse once
// per level), members of one object, and tokens of the whole text (each value, member name and
// opening bracket).
struct JsonBounds {
    std::size_t max_depth = 64;
    std::size_t max_members = 1000;
    std::size_t max_tokens = 120'000;
};

enum class JsonBound { none, depth, members, tokens, abandoned };

struct BoundedReadError {
    std::size_t offset = 0;  // byte offset where reading stopped (or the bound was passed)
    std::string reason;      // the reader's words, without its error number
    JsonBound bound = JsonBound::none;
};

// Reads JSON that comes from outside within `bounds`. `abandon`, when given, is asked now and
// then while values are built; once it answers true the reading stops (the client went away)
// with JsonBound::abandoned. Never throws for bad input.
std::optional<Json> read_bounded(std::string_view text, const JsonBounds& bounds,
                                 BoundedReadError& error,
                                 const std::function<bool()>& abandon = {});

// Reads JSON the gateway wrote itself (journal lines, stored columns); nullopt when the text is
// not JSON. Like read_bounded, an object of n members is built in time linear in n, its members
// in the order of their first appearance, a repeated name keeping its last value.
std::optional<Json> read_json(std::string_view text);

}  // namespace rg
