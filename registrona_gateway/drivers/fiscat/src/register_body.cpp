/*
 * Reads payload values defensively and turns them into the ordered field lists of sales, stornos,
 * payments and cash movements. The builders stop at the first value they cannot write and put its
 * key in bad_key; body_of then either joins the fields with bars or makes the refusal. What
 * differs between registers comes in through SaleLayout and TextWriter. Nothing here keeps state,
 * so the result depends on the arguments alone.
 */
#include "rg/register_body.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "rg/vat.hpp"

namespace rg::regbody {

// The guard that lets callers index a key afterwards: it is false for a non-object, a missing key
// and null alike.
bool has_value(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return false;
    auto it = obj.find(key);
    return it != obj.end() && !it->is_null();
}

double number_option(const Json& options, const char* key, double def, std::string_view driver) {
    if (!has_value(options, key)) return def;
    const Json& value = options[key];
    if (!value.is_number()) {
        throw std::invalid_argument(std::string(driver) + ": option " + key);
    }
    return value.get<double>();
}

std::string number_text(const Json& v) {
    if (v.is_number_integer()) return v.dump();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Whole floats lose their fraction, so 5000.0 is written "5000". The bound keeps the cast
        // well inside the range of long long.
        if (std::floor(d) == d && std::fabs(d) < 1e15) {
            return std::to_string(static_cast<long long>(d));
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", d);
        return buf;
    }
    if (v.is_string()) return v.get<std::string>();
    return "";
}

std::string text_of(const Json& obj, std::string_view key) {
    if (!has_value(obj, key)) return "";
    return number_text(*obj.find(key));
}

std::string join_fields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '|';
        out += fields[i];
    }
    return out;
}

DriverOutcome missing_field(const std::string& key) {
    return DriverOutcome::failed(ErrorCode::INPUT_REJECTED,
                                 "Hiányzó/hibás mező a kéréshez: '" + key + "'");
}

Body refused(DriverOutcome refusal) { return {std::nullopt, std::move(refusal)}; }

// Looks at bad_key first, because a builder that stopped midway may leave half-filled fields
// behind.
Body body_of(const Fields& f) {
    if (f.bad_key) return refused(missing_field(*f.bad_key));
    return {join_fields(f.fields), std::nullopt};
}

std::optional<std::string> vat_group_number(std::string_view common_code) {
    auto code = vat_code_from_string(common_code);
    if (!code) return std::nullopt;
    // Counts on the enum starting at 0 in the order of the common codes: "27" is the third, so it
    // gives "3".
    return std::to_string(static_cast<int>(*code) + 1);
}

std::optional<std::string> tender_code(std::string_view method) {
    if (method == "CASH") return "P";
    if (method == "CARD") return "N";
    // The length test comes first, so method[8] exists and "VOUCHER_10", with ten characters, is
    // no match.
    if (method.size() == 9 && method.substr(0, 8) == "VOUCHER_" && method[8] >= '1' &&
        method[8] <= '8') {
        return std::string("O") + method[8];
    }
    return std::nullopt;
}

std::string quantity_field(double qty) {
    // An item without a quantity reaches this as 1.0, so it is written the same way as an explicit
    // 1.
    if (qty == 1.0) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", qty);
    return buf;
}

std::string discount_field(double pct) {
    if (pct == 0.0) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "M%.2f", pct);
    return buf;
}

// Expects a list already checked for being non-empty. An unknown method stops it with bad_key set.
Fields payment_fields(const Json& payments, const Json& computed) {
    Fields out;
    long long given = 0;
    // The given amounts are summed in a pass of their own, because the part without an amount may
    // stand before the others.
    for (const auto& part : payments) {
        if (has_value(part, "amount") && part["amount"].is_number()) {
            given += part["amount"].get<long long>();
        }
    }
    for (const auto& part : payments) {
        auto code = tender_code(text_of(part, "method"));
        if (!code) {
            out.bad_key = "method";
            return out;
        }
        out.fields.push_back(*code);
        // A lone part covers the whole sale, so its amount is left empty even when the payload
        // gives one.
        if (payments.size() == 1) {
            out.fields.emplace_back();
        } else if (has_value(part, "amount")) {
            out.fields.push_back(number_text(part["amount"]));
        } else if (has_value(computed, "total") && computed["total"].is_number()) {
            // With a total of 9335 and parts of 4000 and 10, the open part gets 9335 - 4000 - 10 =
            // 5325.
            out.fields.push_back(std::to_string(computed["total"].get<long long>() - given));
        } else {
            out.fields.emplace_back();
        }
    }
    return out;
}

CashCommand cash_command(std::string_view direction, std::string_view reason_code) {
    if (direction == "in") return {"RA", "01"};
    return {"PO", reason_code == "WAGE" ? "35" : "31"};
}

// Gives an object in each case, so callers can ask it for a key without checking its type.
Json computed_block(const Json& payload) {
    if (has_value(payload, "_computed") && payload["_computed"].is_object()) {
        return payload["_computed"];
    }
    return Json::object();
}

// Checks and writes in one pass, so the order of the checks decides which key a payload with
// several faults is refused for.
Fields sale_fields(const Json& p, const SaleLayout& layout) {
    Fields out;
    if (!has_value(p, "items") || !p["items"].is_array() || p["items"].empty()) {
        out.bad_key = "items";
        return out;
    }
    if (!has_value(p, "payments") || !p["payments"].is_array() || p["payments"].empty()) {
        out.bad_key = "payments";
        return out;
    }
    std::vector<std::string>& f = out.fields;
    f = layout.head;
    // The count is written before the items are checked; if one is refused, the caller drops the
    // whole list.
    f.push_back(std::to_string(p["items"].size()));
    for (const auto& item : p["items"]) {
        // The name must be a text; a number is refused here, not converted. The layout's writer
        // may still refuse the text, for FISCAT when it holds a line break.
        auto name = has_value(item, "name") && item["name"].is_string()
                        ? layout.write_text(item["name"].get<std::string>())
                        : std::nullopt;
        if (!name) {
            out.bad_key = "name";
            return out;
        }
        auto vat = layout.vat_code(text_of(item, "vat_code"));
        if (!vat) {
            out.bad_key = "vat_code";
            return out;
        }
        if (!has_value(item, "gross_unit_price") || !item["gross_unit_price"].is_number()) {
            out.bad_key = "gross_unit_price";
            return out;
        }
        // Quantity and discount are optional: anything but a number counts as 1 and 0, and both
        // are then written as empty fields.
        double qty =
            has_value(item, "qty") && item["qty"].is_number() ? item["qty"].get<double>() : 1.0;
        double disc = has_value(item, "discount_pct") && item["discount_pct"].is_number()
                          ? item["discount_pct"].get<double>()
                          : 0.0;
        f.push_back(*name);
        f.push_back(*vat);
        f.push_back(number_text(item["gross_unit_price"]));
        f.push_back(quantity_field(qty));
        f.push_back(discount_field(disc));
        if (layout.item_comment) f.emplace_back();
    }
    auto pay = payment_fields(p["payments"], computed_block(p));
    // Hands back the payment refusal instead of the sale, so its key reaches body_of.
    if (pay.bad_key) return pay;
    f.insert(f.end(), pay.fields.begin(), pay.fields.end());
    return out;
}

Fields storno_fields(const Json& p, const std::string& z_no, TextWriter write_text) {
    Fields out;
    const Json original = has_value(p, "original") ? p["original"] : Json::object();
    const Json customer = has_value(p, "customer") ? p["customer"] : Json::object();
    if (!has_value(customer, "name")) {
        out.bad_key = "customer.name";
        return out;
    }
    out.fields = {"STORNO", z_no, text_of(original, "receipt_no"),
                  has_value(p, "reason_code") ? text_of(p, "reason_code") : "8", ""};
    // The order of the keys is the order on the wire. A missing address part still adds an empty
    // field, so the ones after it keep their places.
    for (const char* key : {"name", "zip", "city", "street", "street_type", "number"}) {
        auto field = write_text(text_of(customer, key));
        if (!field) {
            out.bad_key = key;
            return out;
        }
        out.fields.push_back(*field);
    }
    return out;
}

// Absent keys are not added, so a result without totals stays as it was. They go in ahead of the
// estimates that pending_result adds later.
Json with_totals(Json result, const Json& payload) {
    const Json computed = computed_block(payload);
    if (computed.contains("total")) result["total"] = computed["total"];
    if (computed.contains("rounding")) result["rounding"] = computed["rounding"];
    return result;
}

// Gives the common part only; FiscatDriver::capabilities sets the confirm mode, the storno
// reference and the long-receipt key press on top.
Capabilities command_set_capabilities() {
    Capabilities c;
    c.can_day_open = c.can_day_close = c.can_sell = c.can_storno = true;
    c.can_cash_in = c.can_cash_out = true;
    c.can_refund = c.can_query_daily = false;
    c.can_plu_sync = true;
    c.records_payment_method = true;
    c.needs_operator_login = false;
    c.plu_sync_window = "closed_day_only";
    c.prints_ref = false;
    return c;
}

}  // namespace rg::regbody
