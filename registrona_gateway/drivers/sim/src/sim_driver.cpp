/*
 * Simulates a cash register as a small state machine: an open-day flag, a Z number and a receipt
 * number, changed under one mutex. The constructor turns the device options into fixed settings
 * that `capabilities` and `limits` report and that partly steer `execute`. An operation first
 * meets the fault queue, then the check of the day state, and only then changes the counters.
 * Progress, the print delay and the operator's instructions follow after the lock is released.
 */
#include "rg/sim_driver.hpp"

#include <cmath>
#include <stdexcept>
#include <thread>

namespace rg {

namespace {

constexpr const char* kConfirmText =
    "Ellenőrizd: a pénztárgép kinyomtatta a bizonylatot?\n"
    "— Ha igen: jóváhagyás (Kinyomtatódott).\n"
    "— Ha nem: jelöld sikertelennek — a művelet újraküldhető.";

// Python-like truth of an option value.
bool truthy(const Json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    // Only the empty string is false, so the texts `0` and `false` both count as true.
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return !v.empty();
    return true;
}

// Takes a number, or a string that is a finite number up to its last character: "0.5" gives 0.5,
// while "0.5s" is refused because parsing stops after 3 of 4 characters.
double as_real(const Json& v, const char* name) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        try {
            std::size_t used = 0;
            double d = std::stod(v.get<std::string>(), &used);
            // `stod` also accepts `inf` and `nan`, hence the finite check.
            if (used == v.get_ref<const std::string&>().size() && std::isfinite(d)) return d;
        } catch (...) {
        }
    }
    // Parse exceptions are swallowed above, so a bad string ends here too and the caller sees one
    // exception type that names the option.
    throw std::invalid_argument(std::string("sim opció nem szám: ") + name);
}

// A float loses its fraction toward zero (12.9 gives 12, -12.9 gives -12), but the string "12.9"
// is refused because `stoll` stops at the dot.
std::int64_t as_whole(const Json& v, const char* name) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) return static_cast<std::int64_t>(std::trunc(v.get<double>()));
    if (v.is_string()) {
        try {
            std::size_t used = 0;
            long long n = std::stoll(v.get<std::string>(), &used);
            if (used == v.get_ref<const std::string&>().size()) return n;
        } catch (...) {
        }
    }
    throw std::invalid_argument(std::string("sim opció nem egész szám: ") + name);
}

// A missing `_computed` object or key gives JSON null instead of an exception, so a receipt
// without totals is still accepted.
Json computed_value(const Json& payload, const char* key) {
    auto c = payload.find("_computed");
    if (c == payload.end() || !c->is_object()) return nullptr;
    auto it = c->find(key);
    return it == c->end() ? Json(nullptr) : *it;
}

Json payload_value(const Json& payload, const char* key) {
    auto it = payload.find(key);
    return it == payload.end() ? Json(nullptr) : *it;
}

}  // namespace

std::string sim_error_message(ErrorCode code) {
    switch (code) {
        case ErrorCode::DAY_NOT_OPEN:
            return "A pénztárgépen nincs megnyitva a nap.";
        case ErrorCode::DAY_ALREADY_OPEN:
            return "A pénztárgépen már nyitva van a nap.";
        case ErrorCode::DAY_CLOSE_REQUIRED:
            return "A nap több mint 24 órája nyitva van — Z-zárás szükséges.";
        case ErrorCode::OPERATOR_NOT_LOGGED_IN:
            return "Nincs bejelentkezett kezelő a pénztárgépen.";
        case ErrorCode::PLU_SYNC_NEEDS_CLOSED_DAY:
            return "A PLU-szinkronhoz zárt nap kell (előbb Z-zárás).";
        case ErrorCode::DEVICE_OFFLINE:
            return "A pénztárgép nem elérhető (szimulált kapcsolat-hiba).";
        case ErrorCode::INPUT_REJECTED:
            return "A pénztárgép elutasította a beküldött adatot.";
        case ErrorCode::LIMIT_EXCEEDED:
            return "A művelet meghaladja a pénztárgép limitjét.";
        case ErrorCode::TIMEOUT:
            return "A pénztárgép nem válaszolt időben (szimulált timeout).";
        case ErrorCode::INTERNAL:
            return "Belső szimulátor-hiba.";
        // Codes without their own text fall back to the code name, so a new code still gets a
        // message.
        default:
            return "Szimulált hiba: " + std::string(to_string(code));
    }
}

SimDriver::SimDriver(DeviceDescriptor device, Sleep sleep)
    : Driver(std::move(device)), sleep_(std::move(sleep)) {
    // The parameter `device` has been moved into the base class and hides the accessor of the same
    // name; `this->` reaches the stored descriptor.
    const Json& o = this->device().options;
    if (!o.is_object()) {
        // Null options mean all defaults, as an empty object does.
        if (!o.is_null()) throw std::invalid_argument("sim opciók: objektum kell");
    } else {
        if (auto it = o.find("confirm_mode"); it != o.end() && !it->is_null()) {
            // A value that is not a string is kept as its JSON text: `true` becomes the mode
            // "true", which is not "ack" and so selects the blind profile.
            confirm_mode_ = it->is_string() ? it->get<std::string>() : it->dump();
        }
        if (auto it = o.find("can_day_open_close"); it != o.end()) {
            // An explicit null is read as false here, whereas a null `confirm_mode` or
            // `print_delay_s` keeps its default.
            can_day_open_close_ = truthy(*it);
        }
        if (auto it = o.find("print_delay_s"); it != o.end() && !it->is_null()) {
            print_delay_s_ = as_real(*it, "print_delay_s");
        }
        if (auto it = o.find("records_payment_method"); it != o.end()) {
            records_payment_method_ = truthy(*it);
        }
        if (auto it = o.find("max_item_amount"); it != o.end() && !it->is_null()) {
            max_item_amount_ = as_whole(*it, "max_item_amount");
        }
        if (auto it = o.find("prints_item_names"); it != o.end()) prints_item_names_ = truthy(*it);
        if (auto it = o.find("max_item_name_len"); it != o.end() && !it->is_null()) {
            max_item_name_len_ = as_whole(*it, "max_item_name_len");
        }
    }
    // Must come after the options are read. The match is exact, so "ACK" is blind.
    ack_ = confirm_mode_ == "ack";
    if (!sleep_) {
        sleep_ = [](std::chrono::duration<double> d) { std::this_thread::sleep_for(d); };
    }
}

Capabilities SimDriver::capabilities() const {
    Capabilities c;
    c.can_day_open = can_day_open_close_;
    c.can_day_close = can_day_open_close_;
    c.can_sell = c.can_refund = c.can_storno = c.can_cash_in = c.can_cash_out = true;
    c.can_query_daily = c.can_plu_sync = true;
    // Reports the configured text, not the profile it leads to: "manual" behaves as blind but is
    // shown as "manual".
    c.confirm_mode = confirm_mode_;
    c.records_payment_method = records_payment_method_;
    c.needs_operator_login = c.long_receipt_keypress = c.prints_ref = false;
    c.storno_ref = "unsupported";
    c.plu_sync_window = "any";
    return c;
}

// Needs no lock, because these settings change only in the constructor.
Limits SimDriver::limits() const {
    Limits l;
    l.max_item_name_len = max_item_name_len_;
    l.max_item_amount = max_item_amount_;
    l.prints_item_names = prints_item_names_;
    l.charset = "utf8";
    return l;
}

// Touches neither the state nor the mutex, so `execute` can call it while holding the lock.
DriverOutcome SimDriver::fail(ErrorCode code, std::optional<std::string> message,
                              std::optional<OperatorActionCode> action) const {
    return DriverOutcome::failed(code, message ? *message : sim_error_message(code), "SIM", action);
}

// A refusal returns from inside the locked block, before the `ref` is counted and before any
// progress call, so a failed operation leaves the day, the counters and the prints as they were.
DriverOutcome SimDriver::execute(Op op, const Json& payload, const ProgressCallback& progress) {
    Json result = Json::object();
    {
        std::lock_guard lock(mutex_);
        // Faults come before the day check and hit whatever operation is next: a queued
        // `DAY_NOT_OPEN` is returned even while the day is open.
        if (!faults_.empty()) {
            ErrorCode code = faults_.front();
            faults_.pop_front();
            std::optional<OperatorActionCode> action;
            if (code == ErrorCode::DAY_NOT_OPEN) action = OperatorActionCode::OPEN_DAY_ON_DEVICE;
            return fail(code, std::nullopt, action);
        }
        const auto open_day = OperatorActionCode::OPEN_DAY_ON_DEVICE;
        switch (op) {
            case Op::DAY_OPEN:
                if (day_open_) return fail(ErrorCode::DAY_ALREADY_OPEN);
                day_open_ = true;
                result["day"] = "open";
                result["float_amount"] = payload_value(payload, "float_amount");
                break;
            case Op::DAY_CLOSE:
                if (!day_open_) return fail(ErrorCode::DAY_NOT_OPEN, std::nullopt, open_day);
                // Reports the number of the day being closed, then advances: the first close
                // returns 1 and leaves 2 for the next day, whose receipts start at 1 again.
                result["z_no"] = z_no_;
                ++z_no_;
                receipt_no_ = 1;
                day_open_ = false;
                break;
            case Op::RECEIPT:
                if (!day_open_) {
                    // If the gateway cannot open the day, the operator is sent to the device with
                    // an action; otherwise the message asks for a `day_open` operation and no
                    // action is attached.
                    if (!can_day_open_close_) {
                        return fail(ErrorCode::DAY_NOT_OPEN,
                                    "A pénztárgépen nincs megnyitva a nap. Nyisd meg a napot a "
                                    "pénztárgépen kézzel.",
                                    open_day);
                    }
                    return fail(ErrorCode::DAY_NOT_OPEN,
                                "A pénztárgépen nincs megnyitva a nap — küldj előbb napnyitás "
                                "(day_open) műveletet.");
                }
                result["z_no"] = z_no_;
                result["receipt_no"] = receipt_no_;
                result["total"] = computed_value(payload, "total");
                result["rounding"] = computed_value(payload, "rounding");
                ++receipt_no_;
                break;
            // Both draw from the same sequence as receipts: receipt 1, storno 2, next receipt 3.
            case Op::STORNO:
            case Op::REFUND:
                if (!day_open_) return fail(ErrorCode::DAY_NOT_OPEN, std::nullopt, open_day);
                result["z_no"] = z_no_;
                result["receipt_no"] = receipt_no_;
                ++receipt_no_;
                break;
            // Needs an open day but uses up no receipt number.
            case Op::CASH_MOVEMENT:
                if (!day_open_) return fail(ErrorCode::DAY_NOT_OPEN, std::nullopt, open_day);
                result["z_no"] = z_no_;
                result["direction"] = payload_value(payload, "direction");
                result["amount"] = payload_value(payload, "amount");
                break;
            // Has no day check, so it is accepted with the day open or closed.
            case Op::PLU_SYNC: {
                result["synced"] = true;
                auto items = payload.find("items");
                // Missing `items`, or a value that is not an array, counts as 0.
                result["item_count"] =
                    items != payload.end() && items->is_array() ? items->size() : 0;
                break;
            }
        }
        // Only accepted operations get here. A repeated `ref` is not refused, it just raises its
        // count.
        if (auto ref = payload.find("ref"); ref != payload.end() && ref->is_string()) {
            ++prints_[ref->get<std::string>()];
        }
    }

    // The lock is free from here on, so the callback and the delay do not hold up `health` or
    // `inject_fault`. Other threads can already see the new state during the delay.
    if (ack_) {
        if (progress) progress("PRINTING");
        if (print_delay_s_ > 0) sleep_(std::chrono::duration<double>(print_delay_s_));
        return DriverOutcome::done(std::move(result));
    }
    // The blind profile reports no progress and does not wait; the state has already moved on
    // before the operator answers.
    OperatorAction action;
    action.action = OperatorActionCode::CONFIRM_PRINTED;
    action.instructions_hu = kConfirmText;
    if (op == Op::DAY_OPEN) {
        action.instructions_hu =
            std::string("Napnyitás elküldve a pénztárgépnek (vak csatorna).\n") + kConfirmText;
    } else if (op == Op::DAY_CLOSE) {
        action.instructions_hu =
            std::string("Z-zárás elküldve a pénztárgépnek (vak csatorna).\n") + kConfirmText;
    }
    // Only a receipt carries this flag, added after its other keys.
    if (op == Op::RECEIPT) result["confirmed"] = false;
    return DriverOutcome::sent_unconfirmed(std::move(action), std::move(result));
}

// The state is "ok" even while faults are queued.
Json SimDriver::health() {
    std::lock_guard lock(mutex_);
    return Json{{"state", "ok"}, {"day_open", day_open_}};
}

// New faults go behind those already waiting; a count of zero or less adds nothing.
void SimDriver::inject_fault(ErrorCode error, int count) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) faults_.push_back(error);
}

// Each getter locks on its own, so two values read one after the other may have an operation
// between them.
bool SimDriver::day_open() const {
    std::lock_guard lock(mutex_);
    return day_open_;
}
std::int64_t SimDriver::z_no() const {
    std::lock_guard lock(mutex_);
    return z_no_;
}
std::int64_t SimDriver::receipt_no() const {
    std::lock_guard lock(mutex_);
    return receipt_no_;
}
std::size_t SimDriver::queued_faults() const {
    std::lock_guard lock(mutex_);
    return faults_.size();
}
int SimDriver::prints_of(const std::string& ref) const {
    std::lock_guard lock(mutex_);
    // `find` keeps a query for an unknown `ref` from adding an entry.
    auto it = prints_.find(ref);
    return it == prints_.end() ? 0 : it->second;
}

}  // namespace rg
