/*
 * Builds the text of a FISCAT command from an operation's payload, or a refusal naming the key
 * that cannot be used. build_body picks the layout; sales and stornos take their common fields
 * from regbody and pass in this register's text writer and VAT codes. The body goes to build_frame
 * separately, which adds only the prefix and the line end, so values must be escaped before they
 * are joined.
 */
#include "rg/fiscat_protocol.hpp"

#include <array>
#include <vector>

#include "rg/register_body.hpp"
#include "rg/vat.hpp"

namespace rg::fiscat {
namespace {

using namespace regbody;

// A line break inside a value would end the frame early and let the rest of the value reach
// the register as a command of its own.
std::optional<std::string> frame_text(const std::string& s) {
    if (s.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    return escape_field(s);
}

Body receipt_body(const Json& p) {
    return body_of(regbody::sale_fields(
        p, {{"SLT", "", "", "0", "", "", ""}, frame_text, vat_code, /*item_comment=*/true}));
}

Body storno_body(const Json& p) {
    const Json original = has_value(p, "original") ? p["original"] : Json::object();
    // An absent or 0 closing number tells the register to look in the current day.
    std::string z = text_of(original, "z_no");
    if (z == "0") z.clear();
    // The five empty fields complete the 16 the command is sent with: 11 from storno_fields, then
    // these. A refusal is left as it is.
    auto f = regbody::storno_fields(p, z, frame_text);
    if (!f.bad_key) f.fields.resize(f.fields.size() + 5);
    return body_of(f);
}

Body cash_body(const Json& p, const BodyOptions& o) {
    if (!has_value(p, "amount")) return refused(missing_field("amount"));
    auto c = regbody::cash_command(text_of(p, "direction"), text_of(p, "reason_code"));
    // The closing empty field leaves a bar at the end, as in "PO|35|||0|LOCA|20000|".
    return body_of(
        {{c.command, c.reason, "", "", "0", o.operator_code, number_text(p["amount"]), ""}});
}

}  // namespace

// The order matters: with the bar first, "|" would become "$1" and then "$01", the same as an
// escaped "$1". Going byte by byte does not harm UTF-8, whose multi-byte characters contain
// neither sign.
std::string escape_field(std::string_view text) {
    std::string dollars;
    for (char c : text) {
        if (c == '$') {
            dollars += "$0";
        } else {
            dollars += c;
        }
    }
    std::string out;
    for (char c : dollars) {
        if (c == '|') {
            out += "$1";
        } else {
            out += c;
        }
    }
    return out;
}

std::string build_frame(std::string_view body) {
    std::string frame(PROTOCOL);
    frame += '|';
    frame += body;
    frame += EOL;
    return frame;
}

std::optional<std::string> vat_code(std::string_view c) {
    // In the order of the common codes.
    static constexpr std::array<std::string_view, 5> kCodes = {"A00", "B00", "C00", "D00", "E00"};
    auto code = vat_code_from_string(c);
    if (!code) return std::nullopt;
    // The enum value is the index, so this array must keep the enum's order and length.
    return std::string(kCodes[static_cast<std::size_t>(*code)]);
}

Body build_body(Op op, const Json& payload, const BodyOptions& options) {
    switch (op) {
        case Op::DAY_OPEN:
            if (!has_value(payload, "float_amount")) return refused(missing_field("float_amount"));
            return body_of(
                {{"OP", options.operator_code, "", number_text(payload["float_amount"])}});
        case Op::DAY_CLOSE:
            // Takes nothing from the payload, so there is nothing to check or escape.
            return {"DC|0|0|0|0"};
        case Op::RECEIPT:
            return receipt_body(payload);
        case Op::STORNO:
            return storno_body(payload);
        case Op::CASH_MOVEMENT:
            return cash_body(payload, options);
        case Op::PLU_SYNC:
        case Op::REFUND:
            break;
    }
    return refused(missing_field("Nem támogatott művelet: " + std::string(to_string(op))));
}

}  // namespace rg::fiscat
