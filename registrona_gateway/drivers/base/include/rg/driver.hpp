#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rg/json.hpp"

namespace rg {

// ---- Operations -----------------------------------------------------------------------------

enum class Op { DAY_OPEN, DAY_CLOSE, RECEIPT, STORNO, REFUND, CASH_MOVEMENT, PLU_SYNC };

inline constexpr std::array<Op, 7> ALL_OPS = {Op::DAY_OPEN, Op::DAY_CLOSE, Op::RECEIPT,
                                              Op::STORNO,   Op::REFUND,    Op::CASH_MOVEMENT,
                                              Op::PLU_SYNC};

// `day_open`, `day_close`, `receipt`, `storno`, `refund`, `cash_movement`, `plu_sync`.
std::string_view to_string(Op op);
std::optional<Op> op_from_string(std::string_view text);

struct OpCapability {
    Op op;
    std::string_view flag;
};
// The capability flag a device must have before a job of the operation is accepted.
// `cash_movement` names `can_cash_out`; see required_capability for the direction rule.
inline constexpr std::array<OpCapability, 7> OP_REQUIRED_CAPABILITY = {{
    {Op::DAY_OPEN, "can_day_open"},
    {Op::DAY_CLOSE, "can_day_close"},
    {Op::RECEIPT, "can_sell"},
    {Op::STORNO, "can_storno"},
    {Op::REFUND, "can_refund"},
    {Op::CASH_MOVEMENT, "can_cash_out"},
    {Op::PLU_SYNC, "can_plu_sync"},
}};

// The flag to check for a request: the table's, except `can_cash_in` for a cash movement whose
// payload's `direction` is `in`.
std::string_view required_capability(Op op, const Json& payload);

// ---- Normalised codes -----------------------------------------------------------------------

enum class ErrorCode {
    DAY_NOT_OPEN,
    DAY_ALREADY_OPEN,
    DAY_CLOSE_REQUIRED,
    OPERATOR_NOT_LOGGED_IN,
    PLU_SYNC_NEEDS_CLOSED_DAY,
    DEVICE_OFFLINE,
    INPUT_REJECTED,
    LIMIT_EXCEEDED,
    VAT_PROFILE_VIOLATION,
    UNSUPPORTED_CAPABILITY,
    OPERATOR_REPORTED_FAILURE,
    TIMEOUT,
    INTERNAL,
    // A refusal, never a job's error: the `ref` belongs to a job of another device or
    // operation, so the request names another document than the one the gateway has.
    REF_CONFLICT,
};

// The codes a job's error and a driver's outcome carry.
inline constexpr std::array<ErrorCode, 13> ALL_ERROR_CODES = {
    ErrorCode::DAY_NOT_OPEN,
    ErrorCode::DAY_ALREADY_OPEN,
    ErrorCode::DAY_CLOSE_REQUIRED,
    ErrorCode::OPERATOR_NOT_LOGGED_IN,
    ErrorCode::PLU_SYNC_NEEDS_CLOSED_DAY,
    ErrorCode::DEVICE_OFFLINE,
    ErrorCode::INPUT_REJECTED,
    ErrorCode::LIMIT_EXCEEDED,
    ErrorCode::VAT_PROFILE_VIOLATION,
    ErrorCode::UNSUPPORTED_CAPABILITY,
    ErrorCode::OPERATOR_REPORTED_FAILURE,
    ErrorCode::TIMEOUT,
    ErrorCode::INTERNAL,
};

// The codes a refusal of the job engine carries: a job's codes and REF_CONFLICT.
inline constexpr std::array<ErrorCode, 14> ALL_REFUSAL_CODES = [] {
    std::array<ErrorCode, 14> codes{};
    for (std::size_t i = 0; i < ALL_ERROR_CODES.size(); ++i) codes[i] = ALL_ERROR_CODES[i];
    codes[13] = ErrorCode::REF_CONFLICT;
    return codes;
}();

std::string_view to_string(ErrorCode code);
std::optional<ErrorCode> error_code_from_string(std::string_view text);

enum class OperatorActionCode {
    OPEN_DAY_ON_DEVICE,
    CLOSE_DAY_ON_DEVICE,
    PRESS_KEY_TO_CONTINUE,
    CLOSE_RECEIPT_ON_DEVICE,
    LOGIN_CASHIER,
    CONFIRM_PRINTED,
    CHECK_DEVICE,
    RESOLVE_UNKNOWN,
};

inline constexpr std::array<OperatorActionCode, 8> ALL_OPERATOR_ACTION_CODES = {
    OperatorActionCode::OPEN_DAY_ON_DEVICE,    OperatorActionCode::CLOSE_DAY_ON_DEVICE,
    OperatorActionCode::PRESS_KEY_TO_CONTINUE, OperatorActionCode::CLOSE_RECEIPT_ON_DEVICE,
    OperatorActionCode::LOGIN_CASHIER,         OperatorActionCode::CONFIRM_PRINTED,
    OperatorActionCode::CHECK_DEVICE,          OperatorActionCode::RESOLVE_UNKNOWN,
};

std::string_view to_string(OperatorActionCode code);
std::optional<OperatorActionCode> operator_action_from_string(std::string_view text);

// Enumerations travel as their texts; reading an unknown text throws std::invalid_argument.
void to_json(Json& j, Op v);
void from_json(const Json& j, Op& v);
void to_json(Json& j, ErrorCode v);
void from_json(const Json& j, ErrorCode& v);
void to_json(Json& j, OperatorActionCode v);
void from_json(const Json& j, OperatorActionCode& v);

// ---- What a device publishes ----------------------------------------------------------------

struct Limits {
    std::optional<std::int64_t> max_item_name_len;
    std::string charset = "utf8";  // `utf8` or `win1250`
    std::optional<std::int64_t> max_item_amount;
    bool prints_item_names = true;
    std::optional<std::int64_t> max_items_per_receipt;
};
// All five keys in field order, absent limits as null.
Json to_json(const Limits& limits);

struct Capabilities {
    bool can_day_open = false;
    bool can_day_close = false;
    bool can_sell = true;
    bool can_refund = false;
    bool can_storno = false;
    bool can_cash_in = false;
    bool can_cash_out = false;
    bool can_query_daily = false;
    bool can_plu_sync = false;
    std::string confirm_mode = "ack";  // `ack`, `blind`, or a driver's own text
    bool records_payment_method = true;
    bool needs_operator_login = false;
    std::string storno_ref = "unsupported";  // unsupported, z_number_required, current_day_ok,
                                             // original_receipt_ref
    std::string plu_sync_window = "any";     // any, closed_day_only
    bool long_receipt_keypress = false;
    bool prints_ref = false;

    // The boolean flag of that name; false for a name that is not a boolean flag.
    bool flag(std::string_view name) const;
};
// All sixteen keys in field order.
Json to_json(const Capabilities& caps);

// ---- Operator steps, errors, outcomes -------------------------------------------------------

struct OperatorAction {
    OperatorActionCode action = OperatorActionCode::CONFIRM_PRINTED;
    std::string instructions_hu;
    std::vector<std::string> confirm_options = {"done", "failed"};
};
// {"action", "instructions_hu", "confirm_options"}
Json to_json(const OperatorAction& action);
OperatorAction operator_action_from_json(const Json& j);

struct ErrorInfo {
    ErrorCode error = ErrorCode::INTERNAL;
    std::string message_hu;
    std::optional<std::string> raw_code;
    std::optional<OperatorActionCode> operator_action;
};
// {"error", "message_hu", "raw_code", "operator_action"}, absent values as null.
Json to_json(const ErrorInfo& error);
ErrorInfo error_info_from_json(const Json& j);

namespace outcome_status {
inline constexpr std::string_view DONE = "done";
inline constexpr std::string_view SENT_UNCONFIRMED = "sent_unconfirmed";
inline constexpr std::string_view AWAITING_OPERATOR = "awaiting_operator";
inline constexpr std::string_view FAILED = "failed";
}  // namespace outcome_status

// The result of one execution. `status` is a text so that the engine can refuse a status it
// does not know as an internal fault instead of it being unrepresentable.
struct DriverOutcome {
    std::string status;
    std::optional<Json> result;
    std::optional<ErrorInfo> error;
    std::optional<OperatorAction> action;
    std::optional<Json> pending_result;

    static DriverOutcome done(Json result);
    static DriverOutcome failed(ErrorInfo error);
    static DriverOutcome failed(ErrorCode code, std::string message_hu,
                                std::optional<std::string> raw_code = std::nullopt,
                                std::optional<OperatorActionCode> action = std::nullopt);
    // Use only when the register may have acted but no acknowledgement can prove it.
    static DriverOutcome sent_unconfirmed(OperatorAction action, Json pending_result);
    static DriverOutcome awaiting_operator(OperatorAction action, Json pending_result);
};

// ---- Devices --------------------------------------------------------------------------------

// One configured device. `connection` and `options` are JSON objects; the engine writes the
// contact status (`state`, `last_seen`) into `connection` on the event loop while no job of
// the device is running.
struct DeviceDescriptor {
    std::string id;
    std::string kind = "cash_register";
    std::string brand;
    std::string model;
    std::optional<std::string> ap_number;
    Json connection = Json::object();
    Json options = Json::object();

    // `transport` of the connection; `serial` when absent.
    std::string transport() const;
    // `state` of the connection; `unknown` when absent.
    std::string contact_state() const;
};

// The persistent per-device counters (the job store implements it). Safe to call from any
// thread. A read followed by a write is not atomic; callers rely on one device running one
// job at a time.
class CounterStore {
  public:
    virtual ~CounterStore() = default;
    virtual std::int64_t counter_get(const std::string& device_id, const std::string& key,
                                     std::int64_t default_value = 1) = 0;
    virtual void counter_set(const std::string& device_id, const std::string& key,
                             std::int64_t value) = 0;
};

// A state name reported by a driver while it executes; the engine acts on `PRINTING` alone.
// The engine's callback may be called from any thread: it hands the report to the event loop
// and returns at once, and a report made before `execute` returns is applied before the
// outcome.
using ProgressCallback = std::function<void(const std::string& state)>;

// The abstract driver. The engine calls `execute` and `health` on a worker thread, never two
// calls at once for one device, so a driver may block on its device I/O there. `capabilities`
// and `limits` are read on the event loop at any time and must not block.
class Driver {
  public:
    explicit Driver(DeviceDescriptor device) : device_(std::move(device)) {}
    virtual ~Driver() = default;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    DeviceDescriptor& device() { return device_; }
    const DeviceDescriptor& device() const { return device_; }

    // Absent (nullptr) until the assembly sets the job store; a driver then counts in memory.
    CounterStore* counters() const { return counters_; }
    void set_counters(CounterStore* counters) { counters_ = counters; }

    virtual Capabilities capabilities() const = 0;
    virtual Limits limits() const = 0;

    // Never throws for an operating failure (refusal, timeout, broken channel, missing field):
    // those are `failed` outcomes. Once the register may have acted, the outcome must be one an
    // operator confirms, never `failed`.
    virtual DriverOutcome execute(Op op, const Json& payload, const ProgressCallback& progress) = 0;

    // At least the key `state`; the base has no active probe and answers `unknown`.
    virtual Json health();

  private:
    DeviceDescriptor device_;
    CounterStore* counters_ = nullptr;
};

}  // namespace rg
