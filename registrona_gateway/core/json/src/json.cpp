#include "rg/json.hpp"

#include <limits>
#include <unordered_map>
#include <vector>

#include "rg/json_read.hpp"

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

// One pass over the bytes, without building anything: the first place where the text nests
// deeper, puts more members in one object, or holds more tokens than `bounds` allow.
struct BoundHit {
    std::size_t offset;
    JsonBound bound;
};

std::optional<BoundHit> first_past_bounds(std::string_view text, const JsonBounds& bounds) {
    // Per open bracket: whether it is an object, and its members so far.
    std::vector<std::pair<bool, std::size_t>> open;
    std::size_t tokens = 0;
    bool in_string = false;
    bool in_scalar = false;
    auto count_token = [&](std::size_t at) -> std::optional<BoundHit> {
        if (++tokens > bounds.max_tokens) return BoundHit{at, JsonBound::tokens};
        return std::nullopt;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        const bool scalar_char = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                 (c >= 'A' && c <= 'Z') || c == '-' || c == '+' || c == '.';
        if (scalar_char) {
            if (!in_scalar) {
                in_scalar = true;
                if (auto hit = count_token(i)) return hit;
            }
            continue;
        }
        in_scalar = false;
        if (c == '"') {
            in_string = true;
            if (auto hit = count_token(i)) return hit;
        } else if (c == '[' || c == '{') {
            if (open.size() >= bounds.max_depth) return BoundHit{i, JsonBound::depth};
            if (auto hit = count_token(i)) return hit;
            open.emplace_back(c == '{', 0);
        } else if (c == ':') {
            if (!open.empty() && open.back().first && ++open.back().second > bounds.max_members)
                return BoundHit{i, JsonBound::members};
        } else if ((c == ']' || c == '}') && !open.empty()) {
            open.pop_back();
        }
    }
    return std::nullopt;
}

// Builds the value as the library's own DOM builder would, except that a member is placed by a
// look-up that does not walk the object (the ordered object's own insert compares every name
// before it, which makes an object of n members cost n² comparisons), and that a failure is
// kept with where it happened instead of thrown.
// The member at `i` (the ordered object's own [] takes a name).
std::pair<const std::string, Json>& member_at(Json::object_t& members, std::size_t i) {
    return *(members.begin() + static_cast<std::ptrdiff_t>(i));
}

class Builder {
  public:
    Builder(Json& root, const std::function<bool()>* abandon) : root_(root), abandon_(abandon) {}

    bool null() { return put(Json(nullptr)) != nullptr; }
    bool boolean(bool v) { return put(Json(v)) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)) != nullptr; }
    bool number_float(Json::number_float_t v, const Json::string_t&) {
        return put(Json(v)) != nullptr;
    }
    bool string(Json::string_t& v) { return put(Json(std::move(v))) != nullptr; }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))) != nullptr; }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name) {
        Frame& f = frames_.back();
        auto& members = f.value->get_ref<Json::object_t&>();
        // Small objects are searched; from a few members on, names are found by hash.
        constexpr std::size_t kSearched = 16;
        if (members.size() < kSearched) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (member_at(members, i).first == name) {
                    f.slot = i;
                    return tick();
                }
            }
        } else {
            if (f.index.empty()) {
                f.index.reserve(members.size() * 2);
                for (std::size_t i = 0; i < members.size(); ++i)
                    f.index.emplace(member_at(members, i).first, i);
            }
            if (auto it = f.index.find(name); it != f.index.end()) {
                f.slot = it->second;
                return tick();
            }
            f.index.emplace(name, members.size());
        }
        f.slot = members.size();
        members.emplace_back(std::move(name), nullptr);
        return tick();
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) {
        failed_ = true;
        position_ = position;
        what_ = ex.what();
        return false;
    }

    bool failed() const { return failed_; }
    bool abandoned() const { return abandoned_; }
    std::size_t position() const { return position_; }
    const std::string& what() const { return what_; }

  private:
    struct Frame {
        Json* value;
        std::size_t slot = 0;  // the member the next value goes to
        std::unordered_map<std::string, std::size_t> index;
    };

    // Where the next value goes; nullptr once the reading is to stop.
    Json* put(Json&& v) {
        if (!tick()) return nullptr;
        if (frames_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = frames_.back();
        if (f.value->is_array()) {
            auto& items = f.value->get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        auto& members = f.value->get_ref<Json::object_t&>();
        auto& member = member_at(members, f.slot);
        member.second = std::move(v);
        return &member.second;
    }
    bool open(Json&& empty) {
        Json* at = put(std::move(empty));
        if (at == nullptr) return false;
        frames_.push_back(Frame{at});
        return true;
    }
    bool close() {
        frames_.pop_back();
        return tick();
    }
    // Asks whether the client is still there every few thousand events.
    bool tick() {
        if (abandon_ == nullptr || !*abandon_ || ++events_ % 4096 != 0) return true;
        if ((*abandon_)()) {
            abandoned_ = true;
            return false;
        }
        return true;
    }

    Json& root_;
    const std::function<bool()>* abandon_;
    std::vector<Frame> frames_;
    std::size_t events_ = 0;
    bool failed_ = false;
    bool abandoned_ = false;
    std::size_t position_ = 0;
    std::string what_;
};

// "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while
// parsing value - invalid literal; last read: '{x'" becomes "invalid literal", and
// "[json.exception.out_of_range.406] number overflow parsing '1e400'" loses its number.
std::string reader_words(std::string reason) {
    if (reason.starts_with("[json.exception.out_of_range.")) {
        if (auto c = reason.find("] "); c != std::string::npos) reason = reason.substr(c + 2);
    }
    if (auto c = reason.find("; last read"); c != std::string::npos) reason.resize(c);
    if (auto c = reason.find("syntax error while parsing value - "); c != std::string::npos)
        reason = reason.substr(c + 35);
    return reason;
}

std::optional<Json> build(std::string_view text, const std::function<bool()>* abandon,
                          BoundedReadError& error) {
    Json out;
    Builder builder(out, abandon);
    const bool ok = Json::sax_parse(text, &builder, Json::input_format_t::json, true, false);
    if (ok && !builder.failed() && !builder.abandoned()) return out;
    if (builder.abandoned()) {
        error = BoundedReadError{0, "the client went away", JsonBound::abandoned};
        return std::nullopt;
    }
    const std::string reason =
        builder.failed() ? reader_words(builder.what()) : std::string("unreadable JSON");
    error = BoundedReadError{builder.position() > 0 ? builder.position() - 1 : 0, reason,
                             JsonBound::none};
    return std::nullopt;
}

}  // namespace

std::optional<Json> read_bounded(std::string_view text, const JsonBounds& bounds,
                                 BoundedReadError& error, const std::function<bool()>& abandon) {
    if (auto hit = first_past_bounds(text, bounds)) {
        std::string reason;
        switch (hit->bound) {
            case JsonBound::depth:
                reason = "nested deeper than " + std::to_string(bounds.max_depth) + " levels";
                break;
            case JsonBound::members:
                reason =
                    "more than " + std::to_string(bounds.max_members) + " members in one object";
                break;
            default:
                reason = "more than " + std::to_string(bounds.max_tokens) + " tokens";
                break;
        }
        error = BoundedReadError{hit->offset, reason, hit->bound};
        return std::nullopt;
    }
    return build(text, abandon ? &abandon : nullptr, error);
}

std::optional<Json> read_json(std::string_view text) {
    BoundedReadError ignored;
    return build(text, nullptr, ignored);
}

std::optional<Json> read_untrusted(std::string_view text, std::size_t max_depth,
                                   JsonReadError& error) {
    JsonBounds bounds;
    bounds.max_depth = max_depth;
    bounds.max_members = std::numeric_limits<std::size_t>::max();
    bounds.max_tokens = std::numeric_limits<std::size_t>::max();
    BoundedReadError e;
    auto value = read_bounded(text, bounds, e);
    if (!value) error = JsonReadError{e.offset, e.reason, e.bound == JsonBound::depth};
    return value;
}

}  // namespace rg
