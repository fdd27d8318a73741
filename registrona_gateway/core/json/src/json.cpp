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

namespace {

// The first opening bracket deeper than `max_depth`, found without reading the values.
std::optional<std::size_t> first_too_deep(std::string_view text, std::size_t max_depth) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// The DOM builder of the library, except that a failure is kept (with where it happened)
// instead of thrown: a number overflow otherwise escapes as an error without a position.
class UntrustedSax {
  public:
    explicit UntrustedSax(Json& out) : dom_(out, false) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return dom_.number_float(v, s);
    }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return dom_.start_object(n); }
    bool key(Json::string_t& v) { return dom_.key(v); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t n) { return dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& ex) {
        failed_ = true;
        position_ = position;
        what_ = ex.what();
        return dom_.parse_error(position, token, ex);
    }
    bool failed() const { return failed_; }
    std::size_t position() const { return position_; }
    const std::string& what() const { return what_; }

  private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    bool failed_ = false;
    std::size_t position_ = 0;
    std::string what_;
};

}  // namespace

std::optional<Json> read_untrusted(std::string_view text, std::size_t max_depth,
                                   JsonReadError& error) {
    if (auto at = first_too_deep(text, max_depth)) {
        error =
            JsonReadError{*at, "nested deeper than " + std::to_string(max_depth) + " levels", true};
        return std::nullopt;
    }
    Json out;
    UntrustedSax sax(out);
    const bool ok = Json::sax_parse(text, &sax, Json::input_format_t::json, true, false);
    if (ok && !sax.failed()) return out;
    std::string reason = sax.failed() ? sax.what() : std::string("unreadable JSON");
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while
    // parsing value - invalid literal; last read: '{x'" becomes "invalid literal", and
    // "[json.exception.out_of_range.406] number overflow parsing '1e400'" loses its number.
    if (reason.starts_with("[json.exception.out_of_range.")) {
        if (auto c = reason.find("] "); c != std::string::npos) reason = reason.substr(c + 2);
    }
    if (auto c = reason.find("; last read"); c != std::string::npos) reason.resize(c);
    if (auto c = reason.find("syntax error while parsing value - "); c != std::string::npos)
        reason = reason.substr(c + 35);
    error = JsonReadError{sax.position() > 0 ? sax.position() - 1 : 0, reason, false};
    return std::nullopt;
}

}  // namespace rg
