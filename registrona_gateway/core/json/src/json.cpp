#include "rg/json.hpp"

namespace rg {

namespace {

std::string scalar(const Json& value) {
    // Invalid UTF-8 in a text must never make a journal or log write fail.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void write_spaced(const Json& value, std::string& out) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            out += scalar(Json(it.key()));
            out += ": ";
            write_spaced(it.value(), out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ", ";
            first = false;
            write_spaced(item, out);
        }
        out += ']';
    } else {
        out += scalar(value);
    }
}

}  // namespace

std::string dump_spaced(const Json& value) {
    std::string out;
    write_spaced(value, out);
    return out;
}

std::string dump_compact(const Json& value) { return scalar(value); }

Json object_or_empty(const Json& value) { return value.is_object() ? value : Json::object(); }

}  // namespace rg
