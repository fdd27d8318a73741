#pragma once

// The rejection texts of a page call whose argument object lacks a key or holds a value of the
// wrong type; desktop commands and framework operations word them alike.

#include <cstdint>
#include <string>
#include <string_view>

#include "orv/command_error.hpp"

namespace orv {

// "invalid type: integer `5`, expected a string" and its kin.
inline std::string describe_type_mismatch(const Json& value, std::string_view expected) {
    std::string found;
    switch (value.type()) {
        case Json::value_t::null:
            found = "null";
            break;
        case Json::value_t::boolean:
            found = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
            break;
        case Json::value_t::number_integer:
            found = "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
            break;
        case Json::value_t::number_unsigned:
            found = "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
            break;
        case Json::value_t::number_float:
            found = "floating point `" + value.dump() + "`";
            break;
        case Json::value_t::string:
            found = "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
            break;
        case Json::value_t::array:
            found = "sequence";
            break;
        case Json::value_t::object:
            found = "map";
            break;
        default:
            found = "value";
            break;
    }
    return "invalid type: " + found + ", expected " + std::string(expected);
}

inline std::string invalid_args_text(std::string_view command, std::string_view key,
                                     const std::string& detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + detail;
}

inline std::string missing_key_detail(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

}  // namespace orv
