/*
 * Turns one register operation into a single FISCAT frame, sends it over a line without replies,
 * and reports it as sent but unconfirmed. The constructor reads the options, and execute asks the
 * protocol code for the body, wraps it and hands it to a transport made anew for each attempt. A
 * failed open is tried again; a failed write is not, because the frame may have arrived. Since
 * nothing comes back, receipt and closing numbers are estimated from counters, kept in the
 * attached store or else in the driver's memory.
 */
#include "rg/fiscat_driver.hpp"

#include <stdexcept>

#include "rg/logging.hpp"
#include "rg/register_body.hpp"

namespace rg {
namespace {

const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.drivers.fiscat");
    return logger;
}

double number_option(const Json& o, const char* key, double def) {
    return regbody::number_option(o, key, def, "FISCAT");
}

// Takes a text or a number, so an operator given as 5 becomes "5". Absent or null keeps the
// default, and another type throws, as number_option does.
std::string text_option(const Json& o, const char* key, const std::string& def) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return def;
    if (it->is_string() || it->is_number()) return regbody::number_text(*it);
    throw std::invalid_argument(std::string("FISCAT: option ") + key);
}

constexpr const char* kCheckLines =
    "Ellenőrizd: a bizonylat KINYOMTATÓDOTT?\n"
    "Ha a gép kijelzőjén „elutasítva” üzenet van, a művelet NEM történt meg — jelöld "
    "sikertelennek.\n"
    "☐ A bizonylat kinyomtatódott (jóváhagyás)";

// The caller's line says what happened to the send; the fixed lines below it tell the operator how
// to decide between done and failed.
OperatorAction confirm_action(const std::string& first_line) {
    OperatorAction a;
    a.action = OperatorActionCode::CONFIRM_PRINTED;
    a.instructions_hu = first_line + "\n" + kCheckLines;
    return a;
}

}  // namespace

// Options that are no object count as empty, so each field keeps the default of a fresh
// FiscatOptions. The integer options are read as double and then cut to whole numbers: 2.0 becomes
// 2.
FiscatOptions FiscatOptions::from_json(const Json& o) {
    FiscatOptions f;
    const Json opts = o.is_object() ? o : Json::object();
    f.operator_code = text_option(opts, "operator", f.operator_code);
    f.open_retries = static_cast<int>(number_option(opts, "open_retries", f.open_retries));
    f.open_retry_sleep_s = number_option(opts, "open_retry_sleep_s", f.open_retry_sleep_s);
    f.post_send_grace_s = number_option(opts, "post_send_grace_s", f.post_send_grace_s);
    f.post_open_sleep_s = number_option(opts, "post_open_sleep_s", f.post_open_sleep_s);
    f.max_item_name_len = static_cast<std::int64_t>(
        number_option(opts, "max_item_name_len", static_cast<double>(f.max_item_name_len)));
    return f;
}

// The parameter has already been moved into the base when the options are read, so they come from
// this->device(). An option of the wrong type throws here, before the driver exists. An empty
// factory or sleeper is replaced by the real one.
FiscatDriver::FiscatDriver(DeviceDescriptor device, TransportFactory factory, Sleeper sleeper)
    : Driver(std::move(device)),
      options_(FiscatOptions::from_json(this->device().options)),
      factory_(factory ? std::move(factory) : default_transport_factory()),
      sleeper_(sleeper ? std::move(sleeper) : real_sleeper()) {}

Capabilities FiscatDriver::capabilities() const {
    Capabilities c = regbody::command_set_capabilities();
    c.confirm_mode = "blind";
    c.storno_ref = "current_day_ok";
    c.long_receipt_keypress = false;
    return c;
}

Limits FiscatDriver::limits() const {
    return {.max_item_name_len = options_.max_item_name_len, .charset = "utf8"};
}

// Gives the number the next document is expected to get, 1 when none is stored yet. The store is
// keyed by device id; the lock guards the map used without a store.
std::int64_t FiscatDriver::counter(const std::string& key) {
    if (auto* store = counters()) return store->counter_get(device().id, key, 1);
    std::lock_guard lock(mu_);
    auto it = memory_counters_.find(key);
    return it == memory_counters_.end() ? 1 : it->second;
}

void FiscatDriver::set_counter(const std::string& key, std::int64_t value) {
    if (auto* store = counters()) {
        store->counter_set(device().id, key, value);
        return;
    }
    std::lock_guard lock(mu_);
    memory_counters_[key] = value;
}

// Taken once the frame has left: an operator's later "failed" does not give the number back,
// because the register may have used it all the same.
Json FiscatDriver::pending_result(Op op, const Json& payload) {
    Json pending = regbody::with_totals(Json{{"confirmed", false}}, payload);
    if (op == Op::RECEIPT) {
        auto no = counter("receipt_no");
        pending["receipt_no_estimated"] = no;
        set_counter("receipt_no", no + 1);
    } else if (op == Op::DAY_CLOSE) {
        auto z = counter("z_no");
        pending["z_no_estimated"] = z;
        set_counter("z_no", z + 1);
        set_counter("receipt_no", 1);
    }
    return pending;
}

// A refused body returns before a transport is made, so bad input costs no pause and no counter.
// The progress callback is not used.
DriverOutcome FiscatDriver::execute(Op op, const Json& payload, const ProgressCallback&) {
    auto b = fiscat::build_body(op, payload, fiscat::BodyOptions{options_.operator_code});
    if (b.refusal) return *b.refusal;
    const std::string frame = fiscat::build_frame(*b.text);

    TransportOptions topts;
    topts.default_baud = 115200;
    topts.post_open_pause_s = options_.post_open_sleep_s;
    // The driver repeats whole sends itself, and only while nothing has been written.
    topts.open_attempts = 1;
    topts.sleeper = sleeper_;

    const int attempts = clamp_attempts(options_.open_retries);
    std::string last_error;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        auto t = factory_(device().connection, topts);
        try {
            TransportScope scope(*t);
            // The inner try separates the two failures: an error while opening goes to the outer
            // handler and is retried, an error from send returns at once.
            try {
                t->send(frame);
            } catch (const TransportError& e) {
                // Part of the frame may have reached the register, which acts on a frame as
                // soon as its line ends: sending it again could print the document twice.
                log().warning("fiscat.write_broken",
                              Json{{"device_id", device().id}, {"hiba", e.what()}});
                return DriverOutcome::sent_unconfirmed(
                    confirm_action(
                        std::string("A kapcsolat megszakadt a parancs küldése közben (") +
                        e.what() +
                        ") — a gép megkaphatta a parancsot, ezért a gateway nem "
                        "küldte újra."),
                    pending_result(op, payload));
            }
            // Waits while the scope still holds the line, so it is not closed right behind the
            // frame.
            sleeper_(options_.post_send_grace_s);
        } catch (const TransportError& e) {
            last_error = e.what();
            log().warning(
                "fiscat.open_retry",
                Json{{"device_id", device().id}, {"attempt", attempt}, {"hiba", last_error}});
            sleeper_(options_.open_retry_sleep_s);
            continue;
        }
        // Reached only after a complete send; a failed open has gone on to the next attempt.
        return DriverOutcome::sent_unconfirmed(
            confirm_action("A parancs elment a pénztárgépre (a csatorna egyirányú — a gép nem "
                           "igazol vissza)."),
            pending_result(op, payload));
    }
    return DriverOutcome::failed(
        ErrorCode::DEVICE_OFFLINE,
        "A pénztárgép nem elérhető (" + std::to_string(attempts) + " próba után): " + last_error,
        std::nullopt, OperatorActionCode::CHECK_DEVICE);
}

}  // namespace rg
