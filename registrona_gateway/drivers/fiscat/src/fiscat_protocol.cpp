#include "rg/fiscat_protocol.hpp"

#include <vector>

#include "rg/register_body.hpp"

namespace rg::fiscat {
namespace {

using regbody::has_value;
using regbody::missing_field;
using regbody::number_text;
using regbody::text_of;

Body refuse(DriverOutcome o) { return {std::nullopt, std::move(o)}; }
Body body(std::string s) { return {std::move(s), std::nullopt}; }

// A line break inside a value would end the frame early and let the rest of the value reach
// the register as a command of its own.
bool breaks_line(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

Body receipt_body(const Json& p) {
    if (!has_value(p, "items") || !p["items"].is_array() || p["items"].empty()) {
        return refuse(missing_field("items"));
    }
    if (!has_value(p, "payments") || !p["payments"].is_array() || p["payments"].empty()) {
        return refuse(missing_field("payments"));
    }
    std::vector<std::string> f = {"SLT", "", "", "0", "", "", ""};
    f.push_back(std::to_string(p["items"].size()));
    for (const auto& item : p["items"]) {
        if (!has_value(item, "name") || !item["name"].is_string()) {
            return refuse(missing_field("name"));
        }
        std::string name = item["name"].get<std::string>();
        if (breaks_line(name)) return refuse(missing_field("name"));
        auto vat = has_value(item, "vat_code") ? vat_code(text_of(item, "vat_code")) : std::nullopt;
        if (!vat) return refuse(missing_field("vat_code"));
        if (!has_value(item, "gross_unit_price") || !item["gross_unit_price"].is_number()) {
            return refuse(missing_field("gross_unit_price"));
        }
        double qty =
            has_value(item, "qty") && item["qty"].is_number() ? item["qty"].get<double>() : 1.0;
        double disc = has_value(item, "discount_pct") && item["discount_pct"].is_number()
                          ? item["discount_pct"].get<double>()
                          : 0.0;
        f.push_back(escape_field(name));
        f.push_back(*vat);
        f.push_back(number_text(item["gross_unit_price"]));
        f.push_back(regbody::quantity_field(qty));
        f.push_back(regbody::discount_field(disc));
        f.emplace_back();  // comment
    }
    auto pay = regbody::payment_fields(p["payments"], regbody::computed_block(p));
    if (pay.bad_key) return refuse(missing_field(*pay.bad_key));
    f.insert(f.end(), pay.fields.begin(), pay.fields.end());
    return body(regbody::join_fields(f));
}

Body storno_body(const Json& p) {
    const Json original = has_value(p, "original") ? p["original"] : Json::object();
    // An absent or 0 closing number tells the register to look in the current day.
    std::string z = text_of(original, "z_no");
    if (z == "0") z.clear();
    const Json customer = has_value(p, "customer") ? p["customer"] : Json::object();
    if (!has_value(customer, "name")) return refuse(missing_field("customer.name"));
    std::vector<std::string> f = {"STORNO", z, text_of(original, "receipt_no"),
                                  has_value(p, "reason_code") ? text_of(p, "reason_code") : "8",
                                  ""};
    for (const char* key : {"name", "zip", "city", "street", "street_type", "number"}) {
        std::string v = text_of(customer, key);
        if (breaks_line(v)) return refuse(missing_field(key));
        f.push_back(escape_field(v));
    }
    for (int i = 0; i < 5; ++i) f.emplace_back();
    return body(regbody::join_fields(f));
}

Body cash_body(const Json& p, const BodyOptions& o) {
    if (!has_value(p, "amount")) return refuse(missing_field("amount"));
    auto c = regbody::cash_command(text_of(p, "direction"), text_of(p, "reason_code"));
    return body(regbody::join_fields(
        {c.command, c.reason, "", "", "0", o.operator_code, number_text(p["amount"]), ""}));
}

}  // namespace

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
    if (c == "5") return "A00";
    if (c == "18") return "B00";
    if (c == "27") return "C00";
    if (c == "AJT") return "D00";
    if (c == "AM") return "E00";
    return std::nullopt;
}

Body build_body(Op op, const Json& payload, const BodyOptions& options) {
    switch (op) {
        case Op::DAY_OPEN:
            if (!has_value(payload, "float_amount")) return refuse(missing_field("float_amount"));
            return body(regbody::join_fields(
                {"OP", options.operator_code, "", number_text(payload["float_amount"])}));
        case Op::DAY_CLOSE:
            return body("DC|0|0|0|0");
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
    return refuse(missing_field("Nem támogatott művelet: " + std::string(to_string(op))));
}

}  // namespace rg::fiscat
