/*
 * Runs a receipt on the register: execute refuses other operations, has receipt_codes turn the
 * payload into barcodes, then opens the line and sends them one by one with a pause after each.
 * The line gives no receipt confirmation, so a complete run ends as sent_unconfirmed with
 * Hungarian instructions for the cashier. A send that breaks midway ends the same way with
 * different instructions, while a failure to open the line is an ordinary channel failure. The
 * options are read once, in the constructor.
 */
#include "rg/k10_driver.hpp"

#include <stdexcept>

#include "rg/channel_outcome.hpp"
#include "rg/logging.hpp"
#include "rg/register_body.hpp"

namespace rg {
namespace {

// The logger is built on the first call, which avoids depending on the initialisation order of
// statics in other translation units.
const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.drivers.k10");
    return logger;
}

double number_option(const Json& o, const char* key, double def) {
    return regbody::number_option(o, key, def, "K10");
}

constexpr const char* kPrintedBox = "☐ A nyugta kinyomtatódott (jóváhagyás)";

// The text brings its own leading space, so callers append it straight after a word and the
// sentence stays whole when there is no total.
std::string total_hint(const Json& computed) {
    if (regbody::has_value(computed, "total")) {
        return " (" + regbody::number_text(computed["total"]) + " Ft)";
    }
    return "";
}

// The result kept with the job until the cashier answers. For a total of 9300 and rounding 0 it is
// {"confirmed":false,"total":9300,"rounding":0}; without computed totals just the confirmed flag
// remains.
Json pending_result(const Json& payload) {
    return regbody::with_totals(Json{{"confirmed", false}}, payload);
}

OperatorAction close_action(std::string instructions) {
    OperatorAction a;
    a.action = OperatorActionCode::CLOSE_RECEIPT_ON_DEVICE;
    a.instructions_hu = std::move(instructions);
    return a;
}

}  // namespace

namespace k10 {

std::string tender_hint(const Json& payments) {
    if (!payments.is_array() || payments.empty()) return "KÉSZPÉNZ";
    std::string out;
    for (const auto& part : payments) {
        if (!out.empty()) out += " + ";
        std::string method = regbody::text_of(part, "method");
        // A method other than CASH and CARD is shown under its own code, for example VOUCHER_2.
        out += method == "CASH" ? "KÉSZPÉNZ" : method == "CARD" ? "KÁRTYA" : method;
        // A part without an amount is named alone, so the cashier sees "KÁRTYA 4000 Ft + KÉSZPÉNZ"
        // when the cash part carries no figure.
        if (regbody::has_value(part, "amount")) {
            out += " " + regbody::number_text(part["amount"]) + " Ft";
        }
    }
    return out;
}

}  // namespace k10

K10Options K10Options::from_json(const Json& o) {
    K10Options k;
    // Options that are not an object count as empty and leave the defaults, whereas a wrong type
    // inside the object is an error.
    const Json opts = o.is_object() ? o : Json::object();
    if (regbody::has_value(opts, "vat_plu_prefixes")) {
        if (!opts["vat_plu_prefixes"].is_object()) {
            throw std::invalid_argument("K10: option vat_plu_prefixes");
        }
        // The given map is merged over the built-in "27" entry rather than replacing it.
        k.vat_plu_prefixes = k10::plu_prefixes(opts["vat_plu_prefixes"]);
    }
    k.inter_item_sleep_s = number_option(opts, "inter_item_sleep_s", k.inter_item_sleep_s);
    k.post_send_grace_s = number_option(opts, "post_send_grace_s", k.post_send_grace_s);
    return k;
}

// The parameter device is moved into the base first and hides the accessor of the same name, so
// the options must be read through this->device(). Wrong option types make the constructor throw.
K10Driver::K10Driver(DeviceDescriptor device, TransportFactory factory, Sleeper sleeper)
    : Driver(std::move(device)),
      options_(K10Options::from_json(this->device().options)),
      factory_(factory ? std::move(factory) : default_transport_factory()),
      sleeper_(sleeper ? std::move(sleeper) : real_sleeper()) {}

Capabilities K10Driver::capabilities() const {
    Capabilities c;
    c.can_sell = true;
    c.confirm_mode = "blind";
    c.records_payment_method = false;
    c.storno_ref = "unsupported";
    c.plu_sync_window = "any";
    return c;
}

Limits K10Driver::limits() const {
    Limits l;
    l.charset = "utf8";
    // The largest price the five-digit field of the barcode holds; price_barcode enforces the same
    // bound, and the two must change together.
    l.max_item_amount = 99999;
    l.prints_item_names = false;
    return l;
}

DriverOutcome K10Driver::execute(Op op, const Json& payload, const ProgressCallback&) {
    // Tested before the payload is looked at, so other operations may come with any payload.
    if (op != Op::RECEIPT) {
        return DriverOutcome::failed(
            ErrorCode::UNSUPPORTED_CAPABILITY,
            "A K10 PC-ről csak tétel-bevitelt tud: " + std::string(to_string(op)));
    }
    // All codes are built before the transport exists. A bad last item therefore refuses the
    // receipt with no piece keyed.
    auto codes = k10::receipt_codes(payload, options_.vat_plu_prefixes);
    if (codes.refusal) return *codes.refusal;

    const Json computed = regbody::computed_block(payload);
    const Json payments = regbody::has_value(payload, "payments") ? payload["payments"] : Json();
    const std::string hint = k10::tender_hint(payments);

    TransportOptions topts;
    topts.default_baud = 9600;
    topts.open_attempts = 3;
    // The transport waits between its opening attempts through the same sleeper, so a test that
    // replaces it also sees those pauses.
    topts.sleeper = sleeper_;
    auto t = factory_(device().connection, topts);

    // Counts the sends that returned without an error. When the third of five codes fails the
    // message says 2 / 5, and the third is the uncertain one.
    std::size_t written = 0;
    try {
        TransportScope scope(*t);
        for (const auto& code : codes.barcodes) {
            // This inner try keeps a broken send apart from a failed opening, since the two need
            // opposite outcomes: once sending has begun, the job must not be reported as failed.
            try {
                t->send(k10::code_line(code));
            } catch (const TransportError& e) {
                // Codes already keyed stay on the register's open receipt, and the broken one
                // may have arrived too. Failing the job would invite sending it again, which
                // keys every piece a second time onto the same receipt; the cashier settles it
                // on the register instead.
                log().warning("k10.write_broken", Json{{"device_id", device().id},
                                                       {"sent", written},
                                                       {"codes", codes.barcodes.size()},
                                                       {"hiba", e.what()}});
                return DriverOutcome::sent_unconfirmed(
                    close_action(
                        std::string("A kapcsolat megszakadt a tételek beütése közben (") +
                        e.what() + ") — " + std::to_string(written) + " / " +
                        std::to_string(codes.barcodes.size()) +
                        " kód ment el, az utolsó átvitele bizonytalan.\n" +
                        "1. Nézd meg a kijelzőn, mely tételek vannak a nyitott nyugtán.\n" +
                        "2. Vagy üsd be kézzel a hiányzó tételeket, és zárd le a nyugtát a " +
                        "megfelelő fizetés-gombbal (" + hint + "), végösszeg" +
                        total_hint(computed) + " — ekkor jelöld késznek;\n" +
                        "3. vagy sztornózd a beütött tételeket a gépen, és jelöld " +
                        "sikertelennek — újraküldeni csak ezután szabad.\n" + kPrintedBox),
                    pending_result(payload));
            }
            ++written;
            log().info("k10.tx", Json{{"device_id", device().id}, {"barcode", code}});
            // Also taken after the last code, so three codes cost three of these pauses before the
            // grace period.
            sleeper_(options_.inter_item_sleep_s);
        }
        // Still inside the scope, so the line stays open through the grace period and is closed
        // after it.
        sleeper_(options_.post_send_grace_s);
    } catch (const TransportError& e) {
        // Only the opening can end up here: nothing has reached the register.
        return channel_failure(e);
    }
    return DriverOutcome::sent_unconfirmed(
        close_action(
            std::string("A tételek beütésre kerültek a pénztárgépen — a nyugtát NEKED kell "
                        "lezárnod a gépen:\n") +
            "1. Ellenőrizd a kijelzőn a végösszeget" + total_hint(computed) + ".\n" +
            "2. Zárd le a megfelelő fizetés-gombbal: " + hint + ".\n" +
            "3. Várd meg a nyugta kinyomtatását.\n" +
            "Ha a gép „nyissa meg a napot” üzenetet ír, előbb nyisd meg a napot a gépen, és a "
            "művelet újraküldhető.\n" +
            kPrintedBox),
        pending_result(payload));
}

}  // namespace rg
