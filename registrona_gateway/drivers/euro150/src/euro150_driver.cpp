/*
 * Drives a cash register over a line protocol of tab-separated fields. execute checks the
 * request's texts, connects, opens a receipt, sends the items, discounts and reference, then the
 * payments, and at last asks for the fiscal numbers. A refused or unanswered command surfaces as
 * RegisterError and a broken line as TransportError. The flag payment_sent then separates a plain
 * failure from an unconfirmed outcome, in which the operator has to look at the register. health
 * and read_fcuinfo run short sessions of their own on the same Euro150Session class.
 */
#include "rg/euro150_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "rg/channel_outcome.hpp"
#include "rg/logging.hpp"
#include "rg/register_body.hpp"

namespace rg {
namespace euro150 {

// The base class is initialised first, so the message is built from the intact arguments before
// they are moved into the members.
RegisterError::RegisterError(std::string command, std::string code, bool well_formed)
    : std::runtime_error(command + ": rc=" + code),
      command_(std::move(command)),
      code_(std::move(code)),
      well_formed_(well_formed) {}

}  // namespace euro150

namespace {

using euro150::RegisterError;

const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.drivers.euro150");
    return logger;
}

using regbody::has_value;

// Six significant digits without trailing zeros: 2.0 is sent as "2" and 0.25 as "0.25".
std::string general6(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    return buf;
}

// Gives a field as protocol text. A key without a value becomes an empty string, which keeps its
// place in the parameter list. Integers are written in full, other numbers go through general6,
// and any other type is sent as its JSON text.
std::string text_of(const Json& obj, const char* key) {
    if (!has_value(obj, key)) return "";
    const Json& v = obj[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return general6(v.get<double>());
    return v.dump();
}

double number_option(const Json& o, const char* key, double def) {
    return regbody::number_option(o, key, def, "Euro-150");
}

// Empty fields are kept, and a text without a tab gives one field, so the result always has at
// least one element.
std::vector<std::string> split_tabs(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto pos = s.find('\t', start);
        out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) return out;
        start = pos + 1;
    }
}

// VOUCHER_1 to VOUCHER_8 become E1 to E8. Any other unknown method has no code here, and execute
// then sends the method's own name.
std::optional<std::string> tender(const std::string& method) {
    if (method == "CASH") return "C";
    if (method == "CARD") return "R";
    if (method.size() == 9 && method.rfind("VOUCHER_", 0) == 0 && method[8] >= '1' &&
        method[8] <= '8') {
        return std::string("E") + method[8];
    }
    return std::nullopt;
}

// Digits that already fill the width stay whole: "12" at width 4 becomes "0012", while "12345" is
// unchanged.
std::string padded(const std::string& digits, std::size_t width) {
    return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

// The first code points of a UTF-8 text.
std::string cut_chars(const std::string& s, std::size_t n) {
    // Each round takes one lead byte and then its continuation bytes, so a multi-byte character is
    // not split. With n = 2, "őab" keeps three bytes.
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) >> 6) == 2) ++i;
        ++count;
    }
    return s.substr(0, i);
}

DriverOutcome rejected(std::string message) {
    return DriverOutcome::failed(ErrorCode::INPUT_REJECTED, std::move(message));
}

}  // namespace

// One CONNECT ... DISCONECT session on an open transport.
class Euro150Session {
  public:
    Euro150Session(Euro150Driver& driver, Transport& t) : d_(driver), t_(t) {}

    // Sends one request and waits for its answer. It returns the fields after the return code; a
    // refusal, a timeout or a broken answer is thrown as RegisterError.
    std::vector<std::string> command(const std::string& name,
                                     const std::vector<std::string>& params = {}) {
        std::string line = name + "\tREQ";
        for (const auto& p : params) line += "\t" + p;
        t_.send(euro150::encode_cp1250(line) + "\n");
        using clock = std::chrono::steady_clock;
        // The deadline is fixed once for the whole command, so stray lines that are skipped below
        // do not prolong the wait.
        const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                                 std::chrono::duration<double>(timeout()));
        for (;;) {
            double left = std::chrono::duration<double>(deadline - clock::now()).count();
            auto raw = left > 0 ? t_.readline("\n", left) : std::nullopt;
            if (!raw) throw RegisterError(name, "TIMEOUT", false);
            std::string text = euro150::decode_cp1250(*raw);
            while (!text.empty() && text.back() == '\r') text.pop_back();
            auto fields = split_tabs(text);
            // An answer names its command: a late answer to an earlier one is not this one's.
            if (fields.size() >= 2 && (fields[0] != name || fields[1] != "RSP")) {
                // Such a line is logged and the loop reads on with the time that is left.
                log().warning(
                    "euro150.stray_response",
                    Json{{"device_id", d_.device().id}, {"expected", name}, {"sor", text}});
                continue;
            }
            // Only lines of two or more fields are compared with the command above. A line without
            // a tab therefore arrives here, as does an answer without a code. Both get "?", which
            // is thrown as a RegisterError that is not well formed.
            std::string rc = fields.size() >= 3 ? fields[2] : "?";
            log().info("euro150.rx",
                       Json{{"device_id", d_.device().id}, {"op_name", name}, {"rc", rc}});
            if (rc != "0") throw RegisterError(name, euro150::normalise_rc(rc), fields.size() >= 3);
            // The offset is valid because rc can equal "0" only when a third field exists.
            return std::vector<std::string>(fields.begin() + 3, fields.end());
        }
    }

    // CONNECT (twice at most) and the clean-up of a receipt left open. Throws the second
    // CONNECT's error.
    void begin() {
        try {
            command("CONNECT");
        } catch (const RegisterError&) {
            command("CONNECT");
        }
        // A refusal or timeout of either command is ignored, so after a successful CONNECT only a
        // broken line can make begin() fail.
        try {
            auto info = command("GETFISCALINFO");
            // "O" in the first field marks a receipt still open from earlier. It is voided so that
            // the new one does not start inside it.
            if (!info.empty() && info[0] == "O") {
                log().warning("euro150.orphan_receipt_voided", Json{{"device_id", d_.device().id}});
                command("VOIDRECEIPT");
            }
        } catch (const RegisterError&) {
        }
    }

    // DISCONECT, then DISCONNECT when refused. The operation's outcome is decided already, so
    // a line that breaks here changes nothing.
    void end() {
        // The second command is sent from the inner handler, so its own refusal can only be caught
        // by the outer try. Neither RegisterError nor TransportError leaves this method.
        try {
            try {
                command("DISCONECT");
            } catch (const RegisterError&) {
                command("DISCONNECT");
            }
        } catch (const RegisterError&) {
        } catch (const TransportError& e) {
            log().warning("euro150.disconnect_failed",
                          Json{{"device_id", d_.device().id}, {"hiba", e.what()}});
        }
    }

    double timeout() const { return d_.options().read_timeout_s; }

  private:
    // Both are borrowed: the driver and the transport have to outlive the session.
    Euro150Driver& d_;
    Transport& t_;
};

namespace {

// Turns a refusal into an outcome by its code. Codes that are not listed, including the "?" of a
// broken answer, end as INPUT_REJECTED with the code attached.
DriverOutcome failure_of(const RegisterError& e, double read_timeout_s) {
    const std::string& code = e.code();
    if (code == "TIMEOUT") {
        return DriverOutcome::failed(ErrorCode::TIMEOUT,
                                     "A gép nem válaszolt (" + e.command() + ") " +
                                         std::to_string(static_cast<long long>(read_timeout_s)) +
                                         " mp alatt.");
    }
    // These literals match because command() normalises the codes first; they have to stay in
    // upper-case hex with eight digits.
    if (code == "0x810100E0" || code == "0x80050018") {
        return DriverOutcome::failed(
            ErrorCode::DAY_NOT_OPEN,
            "A pénztárgépen nincs megnyitva a nap — a napnyitás CSAK a gépen, kézzel végezhető.",
            code, OperatorActionCode::OPEN_DAY_ON_DEVICE);
    }
    // A register that answers -2147024885 reaches this branch, since that number normalises to
    // 0x8007000B.
    if (code == "0x8007000B") {
        return DriverOutcome::failed(
            ErrorCode::OPERATOR_NOT_LOGGED_IN,
            "A pénztárgépen nincs bejelentkezett pénztáros — jelentkezz be a gépen.", code,
            OperatorActionCode::LOGIN_CASHIER);
    }
    return DriverOutcome::failed(ErrorCode::INPUT_REJECTED,
                                 "A gép elutasította a műveletet (" + e.command() + ").", code);
}

// A payment went out and no clear answer came back: the register may have closed and printed
// the document, so the operator looks instead of the job failing and being sent again.
DriverOutcome unconfirmed(const std::string& reason, bool printing_reported, const Json& payload) {
    // The prepared result says confirmed = false, in contrast to the true of a receipt whose
    // payments were all accepted.
    return unconfirmed_outcome(reason, printing_reported,
                               regbody::with_totals(Json{{"confirmed", false}}, payload));
}

// The request's texts may hold no field or line separator of the protocol.
std::optional<std::string> unsafe_key(const Json& payload) {
    // Values that are not strings pass this check.
    auto bad = [](const Json& v) {
        return v.is_string() && v.get<std::string>().find_first_of("\t\r\n") != std::string::npos;
    };
    if (has_value(payload, "ref") && bad(payload["ref"])) return "ref";
    if (has_value(payload, "items") && payload["items"].is_array()) {
        for (const auto& item : payload["items"]) {
            if (has_value(item, "name") && bad(item["name"])) return "name";
        }
    }
    if (has_value(payload, "customer") && payload["customer"].is_object()) {
        // The loop covers all customer fields, including those that BEGINRECEIPT does not send,
        // and returns the name of the first bad one for the message.
        for (auto it = payload["customer"].begin(); it != payload["customer"].end(); ++it) {
            if (bad(*it)) return it.key();
        }
    }
    return std::nullopt;
}

}  // namespace

Euro150Options Euro150Options::from_json(const Json& o) {
    Euro150Options e;
    // Options that are not a JSON object count as empty, so the defaults apply.
    const Json opts = o.is_object() ? o : Json::object();
    e.read_timeout_s = number_option(opts, "read_timeout_s", e.read_timeout_s);
    e.max_item_name_len = static_cast<std::int64_t>(number_option(opts, "max_item_name_len", 32));
    return e;
}

// The parameter has been moved into the base by the time options_ is built, hence this->device(),
// which reads the stored descriptor and not the emptied parameter of the same name. An empty
// factory is replaced by the default one.
Euro150Driver::Euro150Driver(DeviceDescriptor device, TransportFactory factory)
    : Driver(std::move(device)),
      options_(Euro150Options::from_json(this->device().options)),
      factory_(factory ? std::move(factory) : default_transport_factory()) {}

Capabilities Euro150Driver::capabilities() const {
    Capabilities c;
    c.can_sell = c.can_refund = c.can_storno = true;
    // execute answers these operations with UNSUPPORTED_CAPABILITY.
    c.can_day_open = c.can_day_close = c.can_cash_in = c.can_cash_out = false;
    c.can_query_daily = false;
    c.can_plu_sync = true;
    c.confirm_mode = "ack";
    c.records_payment_method = true;
    c.needs_operator_login = true;
    // Matches the check in execute, which refuses a return unless z_no, receipt_no, date and
    // ap_number of the original are all given.
    c.storno_ref = "original_receipt_ref";
    c.plu_sync_window = "any";
    c.long_receipt_keypress = false;
    c.prints_ref = true;
    return c;
}

Limits Euro150Driver::limits() const {
    // command() passes its lines through encode_cp1250, so a character outside this charset would
    // be sent as "?".
    return {.max_item_name_len = options_.max_item_name_len, .charset = "win1250"};
}

DriverOutcome Euro150Driver::execute(Op op, const Json& payload, const ProgressCallback& progress) {
    // This comes before the transport is created. A tab would shift the fields of a request, and a
    // line feed would split it into two lines.
    if (auto key = unsafe_key(payload)) {
        return rejected("Tiltott vezérlőkarakter (TAB, CR vagy LF) a kérés mezőjében: '" + *key +
                        "'");
    }
    auto t = factory_(device().connection, TransportOptions{.default_baud = 38400});
    // Both flags are declared outside the try block because the TransportError handler at the end
    // reads them.
    bool payment_sent = false;
    bool printing = false;
    try {
        TransportScope scope(*t);
        Euro150Session s(*this, *t);
        try {
            s.begin();
        } catch (const RegisterError& e) {
            // When CONNECT has failed twice there is no session to close, so end() is not called.
            return failure_of(e, options_.read_timeout_s);
        }
        // A placeholder only: each branch below either replaces it or leaves the function.
        DriverOutcome outcome = DriverOutcome::failed(ErrorCode::INTERNAL, "");
        const bool is_receipt = op == Op::RECEIPT;
        const bool is_return = op == Op::STORNO || op == Op::REFUND;
        const Json original = has_value(payload, "original") ? payload["original"] : Json::object();
        const Json items = has_value(payload, "items") ? payload["items"] : Json::array();
        // The refusals in this chain set the outcome and do not return, because the session is
        // already open and has to pass through s.end() below.
        if (!is_receipt && !is_return) {
            outcome = DriverOutcome::failed(
                ErrorCode::UNSUPPORTED_CAPABILITY,
                "A Euro-150 nem támogatja PC-ről: " + std::string(to_string(op)));
        } else if (is_return &&
                   (text_of(original, "z_no").empty() || text_of(original, "receipt_no").empty() ||
                    text_of(original, "date").empty() || text_of(original, "ap_number").empty())) {
            outcome = rejected(
                "Euro-150 sztornó/visszáru: original.z_no + receipt_no + date + ap_number mind "
                "kötelező");
        } else if (!items.is_array() || items.empty()) {
            outcome =
                rejected(is_return ? "Euro-150 sztornó/visszáru: a tételeket (items) is meg kell "
                                     "adni — a bizonylat tételesen készül"
                                   : "Hiányzó/hibás mező a kéréshez: 'items'");
        } else {
            try {
                if (is_receipt) {
                    s.command("BEGINRECEIPT", {"R", "S"});
                } else {
                    const bool storno = op == Op::STORNO;
                    std::string date = text_of(original, "date");
                    // Removes the dashes and then the century: "2024-03-15" becomes "20240315" and
                    // then "240315".
                    date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
                    if (date.size() > 2) date = date.substr(2);
                    // The original is named by its padded numbers: z_no 12 and receipt_no 34 give
                    // "0012/00034". A storno and a refund differ only in the second and third
                    // parameter.
                    std::vector<std::string> p = {"R",
                                                  storno ? "V" : "R",
                                                  storno ? "V2" : "R3",
                                                  padded(text_of(original, "z_no"), 4) + "/" +
                                                      padded(text_of(original, "receipt_no"), 5),
                                                  date,
                                                  text_of(original, "ap_number"),
                                                  "S"};
                    const Json customer =
                        has_value(payload, "customer") ? payload["customer"] : Json::object();
                    // All six fields are added even without a customer. Missing ones go out empty,
                    // so the positions stay the same.
                    for (const char* k :
                         {"name", "zip", "city", "street", "street_type", "number"}) {
                        p.push_back(text_of(customer, k));
                    }
                    s.command("BEGINRECEIPT", p);
                }
                for (const auto& item : items) {
                    // A quantity that is missing or not a number counts as one piece.
                    double qty = has_value(item, "qty") && item["qty"].is_number()
                                     ? item["qty"].get<double>()
                                     : 1.0;
                    // A code for which vat_group_number has no answer is sent as the request gave
                    // it.
                    auto vat = regbody::vat_group_number(text_of(item, "vat_code"));
                    s.command("SALEITEM", {text_of(item, "name"), text_of(item, "gross_unit_price"),
                                           vat.value_or(text_of(item, "vat_code")), general6(qty)});
                    // The discount goes out directly after the item it belongs to. For 10 percent
                    // the parameters are D, P and 10; a discount of zero sends nothing.
                    if (has_value(item, "discount_pct") && item["discount_pct"].is_number() &&
                        item["discount_pct"].get<double>() != 0.0) {
                        s.command("PRICEADJUST",
                                  {"D", "P", general6(item["discount_pct"].get<double>())});
                    }
                }
                std::string ref = text_of(payload, "ref");
                if (!ref.empty()) {
                    // A refused reference number does not stop the sale and is only logged. A
                    // broken line still leaves through the TransportError handler.
                    try {
                        s.command("SETREFNUM", {ref});
                    } catch (const RegisterError&) {
                        log().warning("euro150.setrefnum_failed", Json{{"ref", ref}});
                    }
                }
                // Reported before the first payment, and for sales only. The flag is set only when
                // a callback was there, so it records what the caller has been told.
                if (is_receipt && progress) {
                    progress("PRINTING");
                    printing = true;
                }
                // Payments that are missing, empty or not a list are treated as one cash payment.
                Json pays = has_value(payload, "payments") && payload["payments"].is_array() &&
                                    !payload["payments"].empty()
                                ? payload["payments"]
                                : Json::array({Json{{"method", "CASH"}}});
                for (const auto& part : pays) {
                    std::string method = text_of(part, "method");
                    std::string code = tender(method).value_or(method);
                    // Set before the command, since the line may break when the request is already
                    // on its way. Set afterwards, such a receipt would count as a plain failure
                    // and could be sent and printed twice.
                    payment_sent = true;
                    // A single payment carries no amount: cash is a bare PAYMENT, a card sends an
                    // empty amount and R. With several parts the amounts are needed, so a card
                    // part of 4000 and a cash part of 5300 go out as "4000, R" and "5300, C".
                    if (pays.size() == 1) {
                        if (method == "CASH") {
                            s.command("PAYMENT");
                        } else {
                            s.command("PAYMENT", {"", code});
                        }
                    } else {
                        s.command("PAYMENT", {text_of(part, "amount"), code});
                    }
                }
                Json result = regbody::with_totals(Json{{"confirmed", true}}, payload);
                // The payments are accepted by now, so whatever goes wrong while the numbers are
                // read only leaves them out of the result.
                try {
                    auto info = s.command("GETFISCALINFO");
                    if (info.size() >= 4) {
                        result["receipt_status"] = info[0];
                        try {
                            std::size_t a = 0, b = 0;
                            long long z = std::stoll(info[2], &a);
                            // stoll stops at the first character that is no digit, so the position
                            // shows whether the whole field was a number: "12a" is turned down.
                            // The exception skips receipt_no as well, while a bad receipt number
                            // keeps the z_no already stored.
                            if (a != info[2].size()) throw std::invalid_argument("z");
                            result["z_no"] = z;
                            long long r = std::stoll(info[3], &b);
                            if (b == info[3].size()) result["receipt_no"] = r;
                        } catch (const std::exception&) {
                        }
                    }
                } catch (const RegisterError& e) {
                    log().warning("euro150.getfiscalinfo_failed", Json{{"rc", e.code()}});
                } catch (const TransportError& e) {
                    log().warning("euro150.getfiscalinfo_failed", Json{{"rc", e.what()}});
                    // Caught here because the outer handler would call this finished receipt
                    // unconfirmed. The return skips s.end(), as the line is already broken.
                    return DriverOutcome::done(result);
                }
                outcome = DriverOutcome::done(result);
            } catch (const RegisterError& e) {
                // Tries to clear the receipt that may be open. A refusal of this command is
                // ignored, and the outcome is still decided by the first error.
                try {
                    s.command("VOIDRECEIPT");
                } catch (const RegisterError&) {
                }
                // A complete answer with an error code is a clear no, so the job fails. A timeout
                // or a broken answer after a payment leaves open whether the receipt was printed,
                // and the operator has to check.
                if (payment_sent && !e.well_formed()) {
                    outcome = unconfirmed("A gép nem adott értékelhető választ a fizetésre (" +
                                              std::string(e.what()) + ").",
                                          printing, payload);
                } else {
                    outcome = failure_of(e, options_.read_timeout_s);
                }
            }
        }
        s.end();
        return outcome;
    } catch (const TransportError& e) {
        // Before any payment a lost line is an ordinary channel failure. From the first payment
        // on, the receipt may exist.
        if (payment_sent) {
            return unconfirmed(
                std::string("A kapcsolat megszakadt a fizetés elküldése után: ") + e.what(),
                printing, payload);
        }
        return channel_failure(e);
    }
}

Json Euro150Driver::read_fcuinfo() {
    auto t = factory_(device().connection, TransportOptions{.default_baud = 38400});
    TransportScope scope(*t);
    Euro150Session s(*this, *t);
    s.begin();
    std::vector<std::string> names, values;
    // GETHEAD supplies the column names, SETHEAD hands the same names back, and GETREC then reads
    // the values. The order matters, because names and values are paired by position at the end.
    try {
        names = s.command("GETHEAD", {"FCUINFO"});
        std::vector<std::string> sethead = {"FCUINFO"};
        sethead.insert(sethead.end(), names.begin(), names.end());
        s.command("SETHEAD", sethead);
        values = s.command("GETREC", {"FCUINFO", "1"});
    } catch (const RegisterError&) {
        // The session is closed before the refusal is passed on. After a TransportError this is
        // skipped.
        s.end();
        throw;
    }
    s.end();
    Json out = Json::object();
    // Stops at the shorter list, so a name without a value is left out.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) out[names[i]] = values[i];
    return out;
}

Json Euro150Driver::health() {
    try {
        auto t = factory_(device().connection, TransportOptions{.default_baud = 38400});
        TransportScope scope(*t);
        Euro150Session s(*this, *t);
        s.begin();
        std::vector<std::string> fields;
        try {
            fields = s.command("GETDEVINFO");
        } catch (const RegisterError&) {
            s.end();
            // Closes the session first; the rethrown error is then turned into the offline state
            // by the handler below.
            throw;
        }
        s.end();
        std::string detail;
        // Puts the tabs back between the fields that command() had split.
        for (std::size_t i = 0; i < fields.size(); ++i) detail += (i ? "\t" : "") + fields[i];
        // The limit counts characters and not bytes, so the text stays valid UTF-8 in the JSON.
        return Json{{"state", "online"}, {"detail", cut_chars(detail, 80)}};
    } catch (const RegisterError& e) {
        // A refusal counts as offline just like a timeout; the detail tells them apart, for
        // example "GETDEVINFO: rc=TIMEOUT".
        return Json{{"state", "offline"}, {"detail", e.what()}};
    } catch (const TransportError& e) {
        return Json{{"state", "offline"}, {"detail", e.what()}};
    }
}

}  // namespace rg
