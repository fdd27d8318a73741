/*
 * Runs fiscal operations on a Datecs register by sending one frame and reading answer lines until
 * a final one arrives. execute() first turns the payload into a body or a refusal, and only then
 * takes a sequence number, builds the frame and hands it to exchange(). exchange() matches answers
 * by that number and maps them to an outcome. Once sending has begun, silence or a broken
 * connection is never reported as a plain failure, because the register may already have printed.
 * health() draws on the same atomic sequence counter.
 */
#include "rg/datecs_driver.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "rg/channel_outcome.hpp"
#include "rg/datecs_frame.hpp"
#include "rg/logging.hpp"

namespace rg {
namespace {

// The function-local static is built on first use, which avoids depending on the initialization
// order of other static objects.
const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.drivers.datecs");
    return logger;
}

// Takes the place of the register's own message in pending results, where no final answer has been
// received.
constexpr const char* kKeepIn = "kezelői megerősítéssel zárva";
constexpr const char* kPrintedBox = "☐ A bizonylat kinyomtatódott (jóváhagyás)";

double number_option(const Json& o, const char* key, double def) {
    return regbody::number_option(o, key, def, "Datecs");
}

// Accepts numbers as well as strings, so an operator given as 12 becomes "12". Missing and null
// give the default; a boolean, array or object throws.
std::string text_option(const Json& o, const char* key, const std::string& def) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return def;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    throw std::invalid_argument(std::string("Datecs: option ") + key);
}

using namespace regbody;

// A field separator or a line break inside a value would shift the fields after it or end the
// frame early; the register has no escape for either.
std::optional<std::string> plain_text(const std::string& s) {
    if (s.find_first_of("|\r\n") != std::string::npos) return std::nullopt;
    return s;
}

// Supplies the shared sale builder with what is specific to this register: the SLD command with
// its blank fields, the text check and the VAT group mapping. Fields are positional, so the number
// of blanks must not change.
datecs::Body receipt_body(const Json& p) {
    return body_of(regbody::sale_fields(
        p, {{"SLD", "", "", "", "", "", ""}, plain_text, regbody::vat_group_number}));
}

// Builds the body that reverses an earlier receipt. The register needs the concrete Z number of
// the original, so an empty one or "0" is refused before anything is sent.
datecs::Body storno_body(const Json& p) {
    // A missing original becomes an empty object, so it runs into the same z_no check as an
    // original without the number.
    const Json original = has_value(p, "original") ? p["original"] : Json::object();
    std::string z = text_of(original, "z_no");
    if (z.empty() || z == "0") {
        return refused(missing_field("original.z_no (a Datecs-hez a konkrét Z-szám kötelező)"));
    }
    auto f = regbody::storno_fields(p, z, plain_text);
    // A bad key already decides the result; body_of gets the list as it is, and the note and
    // padding are not added.
    if (f.bad_key) return body_of(f);
    auto note = plain_text(text_of(p, "note"));
    if (!note) return refused(missing_field("note"));
    f.fields.push_back(*note);
    // Appends four empty fields after the note. They carry no data but keep the field count of the
    // command.
    f.fields.resize(f.fields.size() + 4);
    return body_of(f);
}

datecs::Body cash_body(const Json& p, const DatecsOptions& o) {
    // The presence check must come before p["amount"] below: operator[] on a const Json requires
    // the key to exist.
    if (!has_value(p, "amount")) return refused(missing_field("amount"));
    auto c = regbody::cash_command(text_of(p, "direction"), text_of(p, "reason_code"));
    return body_of({{c.command, c.reason, "", "", "0", o.operator_code, number_text(p["amount"])}});
}

}  // namespace

// Starts from the struct's defaults and overrides what the Json provides. Input that is not an
// object is treated as empty, so it yields the defaults instead of an error.
DatecsOptions DatecsOptions::from_json(const Json& o) {
    DatecsOptions d;
    const Json opts = o.is_object() ? o : Json::object();
    d.operator_code = text_option(opts, "operator", d.operator_code);
    d.crc_mode = text_option(opts, "crc_mode", d.crc_mode);
    d.read_timeout_s = number_option(opts, "read_timeout_s", d.read_timeout_s);
    d.window_s = number_option(opts, "window_s", d.window_s);
    d.stall_operator_s = number_option(opts, "stall_operator_s", d.stall_operator_s);
    // Stays unset unless given, because its default depends on stall_operator_s and is worked out
    // in exchange().
    if (has_value(opts, "stall_zaras_s")) d.stall_zaras_s = number_option(opts, "stall_zaras_s", 0);
    // Takes either a list or ready-made text: [0, 0, 1, 1] gives the same parameters as "0|0|1|1".
    if (has_value(opts, "dc_params") && opts["dc_params"].is_array()) {
        std::vector<std::string> parts;
        for (const auto& v : opts["dc_params"]) parts.push_back(number_text(v));
        d.dc_params = regbody::join_fields(parts);
    } else {
        d.dc_params = text_option(opts, "dc_params", d.dc_params);
    }
    if (has_value(opts, "sn_base")) {
        d.sn_base = static_cast<long long>(number_option(opts, "sn_base", 0));
    } else {
        // Without a configured base, numbering starts from the clock, in the range 0 to 89999. At
        // time 1700000000 the remainder is 80000, so the first frame carries 80001. The value
        // repeats after 90000 seconds, which is 25 hours.
        d.sn_base = static_cast<long long>(std::time(nullptr)) % 90000;
    }
    d.max_item_name_len = static_cast<std::int64_t>(number_option(opts, "max_item_name_len", 32));
    return d;
}

namespace datecs {

// Chooses the body for an operation and has no side effects. Refusals travel in the returned Body,
// so execute() can stop before it uses a sequence number or opens a connection.
Body build_body(Op op, const Json& payload, const DatecsOptions& options) {
    switch (op) {
        case Op::DAY_OPEN:
            if (!has_value(payload, "float_amount")) return refused(missing_field("float_amount"));
            return body_of(
                {{"OP", options.operator_code, "", number_text(payload["float_amount"])}});
        case Op::DAY_CLOSE:
            // With the default parameters this gives "DC|0|0|1|1".
            return {"DC|" + options.dc_params};
        case Op::RECEIPT:
            return receipt_body(payload);
        case Op::STORNO:
            return storno_body(payload);
        case Op::CASH_MOVEMENT:
            return cash_body(payload, options);
        case Op::PLU_SYNC:
            return refused(
                missing_field("PLU-szinkron: tételenkénti STP-t az engine ütemezve küld (F3)"));
        case Op::REFUND:
            // Leaves the switch for the refusal below, which names the operation as unsupported.
            break;
    }
    return refused(missing_field("Nem támogatott művelet: " + std::string(to_string(op))));
}

}  // namespace datecs

// The device is moved into the base class first, so the options are read through this->device()
// and not from the moved-from parameter. sn_ needs options_ to be ready, which holds because
// options_ is declared before it. An empty factory selects the default one.
DatecsDriver::DatecsDriver(DeviceDescriptor device, TransportFactory factory)
    : Driver(std::move(device)),
      options_(DatecsOptions::from_json(this->device().options)),
      factory_(factory ? std::move(factory) : default_transport_factory()),
      sn_(options_.sn_base) {}

// Adjusts the shared command set where this driver differs. Each value mirrors behavior here:
// exchange() waits for acknowledgements, storno_body() insists on a Z number, and
// keypress_outcome() handles a printout that stops.
Capabilities DatecsDriver::capabilities() const {
    Capabilities c = regbody::command_set_capabilities();
    c.confirm_mode = "ack";
    c.storno_ref = "z_number_required";
    c.long_receipt_keypress = true;
    return c;
}

Limits DatecsDriver::limits() const {
    return {.max_item_name_len = options_.max_item_name_len, .charset = "utf8"};
}

// Makes a new transport for each call, so no connection is kept between operations. The baud rate
// is only the default handed to the factory.
std::unique_ptr<Transport> DatecsDriver::transport() const {
    return factory_(device().connection, TransportOptions{.default_baud = 9600});
}

namespace {

Json success_result(const std::string& message, const Json& payload) {
    return regbody::with_totals(Json{{"gep_uzenet", message}}, payload);
}

// Used when the register has acknowledged the command but then sends no final line. The receipt
// may be partly or fully printed, so the outcome waits for the operator and does not report
// failure.
DriverOutcome keypress_outcome(const Json& payload) {
    OperatorAction a;
    a.action = OperatorActionCode::PRESS_KEY_TO_CONTINUE;
    a.instructions_hu =
        std::string("A nyomtatás megállt — hosszú bizonylatnál a gép gombnyomásra vár.\n") +
        "Nyomj meg egy gombot a pénztárgépen, és várd meg a bizonylat teljes kinyomtatását.\n" +
        kPrintedBox;
    return DriverOutcome::awaiting_operator(a, success_result(kKeepIn, payload));
}

// Lower case for ASCII and the Hungarian accented capitals, which is all the register writes.
std::string hu_lower(const std::string& in) {
    std::string s = in;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            s[i] = static_cast<char>(std::tolower(c));
        } else if (i + 1 < s.size()) {
            auto n = static_cast<unsigned char>(s[i + 1]);
            // Capitals after lead byte C3 lie 0x20 below their small forms: Á is C3 81 and á is C3
            // A1. C3 97 is the multiplication sign, which has no small form.
            if (c == 0xC3 && n >= 0x80 && n <= 0x9E && n != 0x97) {
                s[i + 1] = static_cast<char>(n + 0x20);
            } else if (c == 0xC5 && (n == 0x90 || n == 0xB0)) {
                s[i + 1] = static_cast<char>(n + 1);
            }
            // Steps over the second byte, so it is not taken for the start of another character.
            ++i;
        }
    }
    return s;
}

// Derives the error code from the register's wording. The text is lowered first, so the phrases
// below must be written in lower case: "NAPNYITÁS SZÜKSÉGES" matches and gives DAY_NOT_OPEN with
// OPEN_DAY_ON_DEVICE. Wording that matches none of them stays INPUT_REJECTED, and the original
// message is kept in the text shown to the operator.
DriverOutcome failure_from_message(const std::string& message) {
    const std::string low = hu_lower(message);
    auto contains = [&](const char* s) { return low.find(s) != std::string::npos; };
    ErrorCode code = ErrorCode::INPUT_REJECTED;
    std::optional<OperatorActionCode> action;
    if (contains("napizárás szükséges")) {
        code = ErrorCode::DAY_CLOSE_REQUIRED;
    } else if (contains("napnyitás szükséges") || contains("nap nincs megnyitva")) {
        code = ErrorCode::DAY_NOT_OPEN;
        action = OperatorActionCode::OPEN_DAY_ON_DEVICE;
    } else if (contains("nap már meg van nyitva") || contains("már nyitva")) {
        code = ErrorCode::DAY_ALREADY_OPEN;
    }
    return DriverOutcome::failed(
        code,
        message +
            " — Ha a pénztárgép kijelzőjén HIBA-üzenet látható, nyomd meg a C (törlés) "
            "gombot a nyugtázáshoz!",
        "ack=-1", action);
}

std::string trim(const std::string& s) {
    // Once a first non-blank character is found, a last one must exist, so the subtraction is
    // valid. For "  ok\r\n" the positions are 2 and 3, giving length 2.
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Undecodable bytes become U+FFFD.
std::string utf8_clean(const std::string& in) {
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // The lead byte decides the expected length; 0 marks a byte that cannot start a character.
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
        // The length test comes first, so the loop below never reads past the end when a sequence
        // is cut off.
        bool ok = len > 0 && i + len <= in.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (static_cast<unsigned char>(in[i + k]) >> 6) == 2;
        }
        if (ok) {
            out.append(in, i, len);
            i += len;
        } else {
            // Replaces one byte and resumes at the next, so readable text after a bad byte
            // survives: "A", E9, "B" becomes "A", U+FFFD, "B".
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

DriverOutcome DatecsDriver::execute(Op op, const Json& payload, const ProgressCallback& progress) {
    auto b = datecs::build_body(op, payload, options_);
    if (b.refusal) return *b.refusal;
    // Taken only after the refusal check, so a refused operation leaves no gap in the numbering.
    // The atomic increment gives concurrent calls different numbers.
    long long sn = ++sn_;
    std::string frame = datecs::build_frame(sn, *b.text, options_.crc_mode != "empty");
    return exchange(op, frame, std::to_string(sn), payload, progress);
}

// Sends the frame and reads lines until a final answer, a long stall or the end of the window. Two
// flags steer the result: `sent` separates a command that never left from one that may have been
// carried out, and `in_progress` records that the register has accepted the job.
DriverOutcome DatecsDriver::exchange(Op op, const std::string& frame,
                                     const std::string& expected_sn, const Json& payload,
                                     const ProgressCallback& progress) {
    using clock = std::chrono::steady_clock;
    auto secs = [](double s) {
        return std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(s));
    };
    double window = options_.window_s;
    double stall = options_.stall_operator_s;
    // Closing the day gets more time. With the defaults the window grows from 30 to 180 seconds
    // and the stall limit from 15 to 90. An explicit stall_zaras_s is used as given, even when it
    // is shorter.
    if (op == Op::DAY_CLOSE) {
        window = std::max(window, 180.0);
        stall = options_.stall_zaras_s.value_or(std::max(options_.stall_operator_s, 90.0));
    }
    auto t = transport();
    bool sent = false;
    bool in_progress = false;
    try {
        TransportScope scope(*t);
        // Set before send(), not after: if send() throws partway, some bytes may have reached the
        // register, so the result must count as unconfirmed.
        sent = true;
        t->send(frame);
        const auto deadline = clock::now() + secs(window);
        auto last_line = clock::now();
        while (clock::now() < deadline) {
            auto raw = t->readline(datecs::EOL, options_.read_timeout_s);
            if (!raw) {
                // Silence counts as a stall only after an in-progress line. Before that, the loop
                // keeps waiting until the window ends.
                if (in_progress && clock::now() - last_line > secs(stall)) {
                    return keypress_outcome(payload);
                }
                continue;
            }
            std::string line = trim(utf8_clean(*raw));
            if (line.empty()) continue;
            auto a = datecs::parse_answer(line);
            log().info("datecs.rx", Json{{"device_id", device().id},
                                         {"sn", a.sn},
                                         {"ack", a.ack},
                                         {"gep_uzenet", a.message}});
            // Any non-empty line restarts the stall clock, including one that is skipped below as
            // stray.
            last_line = clock::now();
            // A late answer to an earlier frame must not settle this operation. Lines that cannot
            // be parsed carry "?" as their number and are dropped here too.
            if (a.sn != expected_sn) {
                log().warning("datecs.stray_response", Json{{"device_id", device().id},
                                                            {"sn", a.sn},
                                                            {"expected_sn", expected_sn},
                                                            {"gep_uzenet", a.message}});
                continue;
            }
            if (a.ack == "0") {
                // Progress is reported once, on the first in-progress line, and only if a callback
                // was supplied.
                if (!in_progress && progress) progress("PRINTING");
                in_progress = true;
                continue;
            }
            if (a.ack == "1") return DriverOutcome::done(success_result(a.message, payload));
            return failure_from_message(a.message);
        }
        // The window has run out. A register that had started is treated like a stalled printout;
        // one that never answered leaves the outcome unconfirmed, with a hint about port, baud
        // rate and mode.
        if (in_progress) return keypress_outcome(payload);
        return unconfirmed_outcome("A gép nem válaszolt " +
                                       std::to_string(static_cast<long long>(window)) +
                                       " mp alatt — rossz port/baud, vagy a gép nincs "
                                       "számítógép+ACK módban?",
                                   false, success_result(kKeepIn, payload));
    } catch (const TransportError& e) {
        // Nothing was transmitted, so this can be reported as a channel failure. After the send
        // has begun, the outcome remains open instead.
        if (!sent) return channel_failure(e);
        return unconfirmed_outcome(
            std::string("A kapcsolat megszakadt a parancs elküldése után: ") + e.what(),
            in_progress, success_result(kKeepIn, payload));
    }
}

// Sends the unknown command NOP, which the register answers with an error line and no fiscal
// action. That makes ack "-1" the expected sign of life, so it counts as online just like "1".
// Each probe uses up a sequence number. Silence, an unreadable answer and a transport error give
// the separate states no_response, unknown and offline.
Json DatecsDriver::health() {
    long long sn = ++sn_;
    std::string frame = datecs::build_frame(sn, "NOP", options_.crc_mode != "empty");
    try {
        auto t = transport();
        TransportScope scope(*t);
        t->send(frame);
        auto raw = t->readline(datecs::EOL, options_.read_timeout_s);
        if (!raw) return Json{{"state", "no_response"}};
        auto a = datecs::parse_answer(trim(utf8_clean(*raw)));
        if (a.ack == "-1" || a.ack == "1") return Json{{"state", "online"}};
        return Json{{"state", "unknown"}};
    } catch (const TransportError& e) {
        return Json{{"state", "offline"}, {"detail", e.what()}};
    }
}

}  // namespace rg
