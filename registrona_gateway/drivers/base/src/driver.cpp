/*
 * Converts the driver contract's enums and records to Json or text and back, and supplies outcome
 * builders and fallback answers for drivers. Each enum has a name table indexed by its numeric
 * value: printing indexes the table, parsing searches it, so table order must match the enum's
 * declaration order. Records are written key by key in a fixed order. Reading them back is strict
 * about enum values, which must be present where required and known, and lenient about the
 * optional fields around them.
 */
#include "rg/driver.hpp"

#include <stdexcept>

namespace rg {

namespace {

// A new operation needs its name at the same position here as in the enum. The explicit size
// rejects surplus names at compile time, but a name left out would only leave an empty string at
// the end.
constexpr std::array<std::string_view, 7> OP_NAMES = {
    "day_open", "day_close", "receipt", "storno", "refund", "cash_movement", "plu_sync"};

constexpr std::array<std::string_view, 14> ERROR_NAMES = {
    "DAY_NOT_OPEN",
    "DAY_ALREADY_OPEN",
    "DAY_CLOSE_REQUIRED",
    "OPERATOR_NOT_LOGGED_IN",
    "PLU_SYNC_NEEDS_CLOSED_DAY",
    "DEVICE_OFFLINE",
    "INPUT_REJECTED",
    "LIMIT_EXCEEDED",
    "VAT_PROFILE_VIOLATION",
    "UNSUPPORTED_CAPABILITY",
    "OPERATOR_REPORTED_FAILURE",
    "TIMEOUT",
    "INTERNAL",
    "REF_CONFLICT",
};

constexpr std::array<std::string_view, 8> ACTION_NAMES = {
    "OPEN_DAY_ON_DEVICE", "CLOSE_DAY_ON_DEVICE", "PRESS_KEY_TO_CONTINUE", "CLOSE_RECEIPT_ON_DEVICE",
    "LOGIN_CASHIER",      "CONFIRM_PRINTED",     "CHECK_DEVICE",          "RESOLVE_UNKNOWN",
};

// Exact, case-sensitive linear search whose index becomes the enum value: "storno" is found at
// index 3 and returned as the Op with value 3. An unknown text gives nullopt, so each caller
// decides whether that is an error.
template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

// Strict counterpart of find_name for Json input. A value that is not a string and a string that
// is not in the table both end in std::invalid_argument, whose message carries `what` and the
// offending value.
template <class E, std::size_t N>
E parse_enum(const std::array<std::string_view, N>& names, const Json& j, const char* what) {
    std::optional<E> parsed;
    // The type check has to come first, because get_ref throws the Json library's own exception
    // when the value is not a string.
    if (j.is_string()) parsed = find_name<E>(names, j.get_ref<const std::string&>());
    if (!parsed) throw std::invalid_argument(std::string("unknown ") + what + ": " + j.dump());
    return *parsed;
}

Json optional_int(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

// An absent key and an explicit null both give nullopt, so the nulls that to_json writes for unset
// fields read back as unset. A value of another type makes get throw.
std::optional<std::string> optional_text(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string_view to_string(Op op) { return OP_NAMES[static_cast<std::size_t>(op)]; }
std::optional<Op> op_from_string(std::string_view text) { return find_name<Op>(OP_NAMES, text); }

// Names the capability flag that an operation depends on; the result is meant to be passed to
// Capabilities::flag. Only cash movements look at the payload, since paying in and paying out are
// separate flags.
std::string_view required_capability(Op op, const Json& payload) {
    if (op == Op::CASH_MOVEMENT) {
        if (payload.is_object()) {
            auto it = payload.find("direction");
            if (it != payload.end() && it->is_string() && *it == "in") return "can_cash_in";
        }
        // Anything other than the exact text "in" lands here: a missing direction, a value that is
        // not a string, or a payload that is not an object.
        return "can_cash_out";
    }
    for (const auto& row : OP_REQUIRED_CAPABILITY) {
        if (row.op == op) return row.flag;
    }
    return "can_sell";
}

std::string_view to_string(ErrorCode code) { return ERROR_NAMES[static_cast<std::size_t>(code)]; }
std::optional<ErrorCode> error_code_from_string(std::string_view text) {
    return find_name<ErrorCode>(ERROR_NAMES, text);
}

std::string_view to_string(OperatorActionCode code) {
    return ACTION_NAMES[static_cast<std::size_t>(code)];
}
std::optional<OperatorActionCode> operator_action_from_string(std::string_view text) {
    return find_name<OperatorActionCode>(ACTION_NAMES, text);
}

// The Json library finds these pairs by argument-dependent lookup, so they must stay in the
// namespace of the enums. Without them it would store enums as plain numbers, and Json(op) or
// get<Op>() would no longer use the names.
void to_json(Json& j, Op v) { j = std::string(to_string(v)); }
void from_json(const Json& j, Op& v) { v = parse_enum<Op>(OP_NAMES, j, "operation"); }
void to_json(Json& j, ErrorCode v) { j = std::string(to_string(v)); }
void from_json(const Json& j, ErrorCode& v) {
    v = parse_enum<ErrorCode>(ERROR_NAMES, j, "error code");
}
void to_json(Json& j, OperatorActionCode v) { j = std::string(to_string(v)); }
void from_json(const Json& j, OperatorActionCode& v) {
    v = parse_enum<OperatorActionCode>(ACTION_NAMES, j, "operator action");
}

// Unlike the enum overloads, the record versions take one argument and return the object, so they
// have to be called by name. The order of the assignments is the key order in the serialized text,
// which the contract test compares literally. Unset limits are written as null, not left out.
Json to_json(const Limits& limits) {
    Json j = Json::object();
    j["max_item_name_len"] = optional_int(limits.max_item_name_len);
    j["charset"] = limits.charset;
    j["max_item_amount"] = optional_int(limits.max_item_amount);
    j["prints_item_names"] = limits.prints_item_names;
    j["max_items_per_receipt"] = optional_int(limits.max_items_per_receipt);
    return j;
}

// Looks up a boolean capability by its Json key. A new boolean member needs a line here as well as
// in to_json, otherwise asking for it by name always gives false.
bool Capabilities::flag(std::string_view name) const {
    if (name == "can_day_open") return can_day_open;
    if (name == "can_day_close") return can_day_close;
    if (name == "can_sell") return can_sell;
    if (name == "can_refund") return can_refund;
    if (name == "can_storno") return can_storno;
    if (name == "can_cash_in") return can_cash_in;
    if (name == "can_cash_out") return can_cash_out;
    if (name == "can_query_daily") return can_query_daily;
    if (name == "can_plu_sync") return can_plu_sync;
    if (name == "records_payment_method") return records_payment_method;
    if (name == "needs_operator_login") return needs_operator_login;
    if (name == "long_receipt_keypress") return long_receipt_keypress;
    if (name == "prints_ref") return prints_ref;
    // Unknown names count as unsupported. The text members confirm_mode, storno_ref and
    // plu_sync_window also end up here, as they are not flags.
    return false;
}

Json to_json(const Capabilities& c) {
    Json j = Json::object();
    j["can_day_open"] = c.can_day_open;
    j["can_day_close"] = c.can_day_close;
    j["can_sell"] = c.can_sell;
    j["can_refund"] = c.can_refund;
    j["can_storno"] = c.can_storno;
    j["can_cash_in"] = c.can_cash_in;
    j["can_cash_out"] = c.can_cash_out;
    j["can_query_daily"] = c.can_query_daily;
    j["can_plu_sync"] = c.can_plu_sync;
    j["confirm_mode"] = c.confirm_mode;
    j["records_payment_method"] = c.records_payment_method;
    j["needs_operator_login"] = c.needs_operator_login;
    j["storno_ref"] = c.storno_ref;
    j["plu_sync_window"] = c.plu_sync_window;
    j["long_receipt_keypress"] = c.long_receipt_keypress;
    j["prints_ref"] = c.prints_ref;
    return j;
}

Json to_json(const OperatorAction& action) {
    Json j = Json::object();
    j["action"] = action.action;
    j["instructions_hu"] = action.instructions_hu;
    j["confirm_options"] = action.confirm_options;
    return j;
}

// Only "action" is required: a missing key or an unknown code throws.
OperatorAction operator_action_from_json(const Json& j) {
    OperatorAction a;
    a.action = j.at("action").get<OperatorActionCode>();
    a.instructions_hu = j.value("instructions_hu", std::string());
    // If the key is absent or not an array, the options that OperatorAction sets by default stay
    // in place.
    if (auto it = j.find("confirm_options"); it != j.end() && it->is_array()) {
        a.confirm_options = it->get<std::vector<std::string>>();
    }
    return a;
}

Json to_json(const ErrorInfo& e) {
    Json j = Json::object();
    j["error"] = e.error;
    j["message_hu"] = e.message_hu;
    j["raw_code"] = e.raw_code ? Json(*e.raw_code) : Json(nullptr);
    j["operator_action"] = e.operator_action ? Json(*e.operator_action) : Json(nullptr);
    return j;
}

// Inverse of to_json for ErrorInfo. "error" must be present and known, and a non-null
// operator_action must be a known code, otherwise this throws.
ErrorInfo error_info_from_json(const Json& j) {
    ErrorInfo e;
    e.error = j.at("error").get<ErrorCode>();
    e.message_hu = j.value("message_hu", std::string());
    e.raw_code = optional_text(j, "raw_code");
    if (auto it = j.find("operator_action"); it != j.end() && !it->is_null()) {
        e.operator_action = it->get<OperatorActionCode>();
    }
    return e;
}

DriverOutcome DriverOutcome::done(Json result) {
    DriverOutcome o;
    o.status = outcome_status::DONE;
    o.result = std::move(result);
    return o;
}

DriverOutcome DriverOutcome::failed(ErrorInfo error) {
    DriverOutcome o;
    o.status = outcome_status::FAILED;
    o.error = std::move(error);
    return o;
}

DriverOutcome DriverOutcome::failed(ErrorCode code, std::string message_hu,
                                    std::optional<std::string> raw_code,
                                    std::optional<OperatorActionCode> action) {
    return failed(ErrorInfo{code, std::move(message_hu), std::move(raw_code), action});
}

// Has the same shape as awaiting_operator and differs only in status. Both carry the operator's
// instructions together with a pending result instead of a final one.
DriverOutcome DriverOutcome::sent_unconfirmed(OperatorAction action, Json pending_result) {
    DriverOutcome o;
    o.status = outcome_status::SENT_UNCONFIRMED;
    o.action = std::move(action);
    o.pending_result = std::move(pending_result);
    return o;
}

DriverOutcome DriverOutcome::awaiting_operator(OperatorAction action, Json pending_result) {
    DriverOutcome o;
    o.status = outcome_status::AWAITING_OPERATOR;
    o.action = std::move(action);
    o.pending_result = std::move(pending_result);
    return o;
}

// Reads the connection settings on each call, so a later change to them is seen at once. Settings
// that are not an object, or a "transport" that is not a string, fall back to serial.
std::string DeviceDescriptor::transport() const {
    if (connection.is_object()) {
        auto it = connection.find("transport");
        if (it != connection.end() && it->is_string()) return it->get<std::string>();
    }
    return "serial";
}

std::string DeviceDescriptor::contact_state() const {
    if (connection.is_object()) {
        auto it = connection.find("state");
        if (it != connection.end() && it->is_string()) return it->get<std::string>();
    }
    return "unknown";
}

// Fallback for drivers that have no way to probe their device.
Json Driver::health() { return Json{{"state", "unknown"}}; }

}  // namespace rg
