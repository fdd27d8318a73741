#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rg/driver.hpp"

// Body elements that the Hungarian text-protocol registers (Datecs and FISCAT) write the same
// way, and the payload readers the register drivers need. Kept in one place so the drivers
// cannot drift apart on a tender code, a payment field or a reported total.
namespace rg::regbody {

// True when the object holds `key` with a non-null value.
bool has_value(const Json& obj, std::string_view key);
// A number in its plain decimal form (whole numbers without a fraction, others in the shortest
// general form with six significant digits); a text as it is; anything else empty.
std::string number_text(const Json& value);
// The member as text (see number_text); empty when absent or null.
std::string text_of(const Json& obj, std::string_view key);

// A driver option that must be a number: `def` when absent or null, else its value; any other
// type throws std::invalid_argument "<driver>: option <key>".
double number_option(const Json& options, const char* key, double def, std::string_view driver);

std::string join_fields(const std::vector<std::string>& fields);

// The refusal of a request whose body cannot be built: INPUT_REJECTED,
// "Hiányzó/hibás mező a kéréshez: '{key}'".
DriverOutcome missing_field(const std::string& key);

// The VAT group number a register keys for a common VAT code: "1" for "5" up to "5" for "AM", in
// the order of the common codes; nullopt for another text.
std::optional<std::string> vat_group_number(std::string_view common_code);

// CASH P, CARD N, VOUCHER_1..VOUCHER_8 O1..O8; nullopt for any other method.
std::optional<std::string> tender_code(std::string_view method);

// Empty for exactly 1, otherwise the shortest general notation with at most six significant
// digits (2, 1.5, 0.25).
std::string quantity_field(double qty);

// Empty without a discount or with 0, otherwise "M" and the percentage with two decimals.
std::string discount_field(double pct);

// Fields of a body, or in `bad_key` the request's key whose value cannot be written.
struct Fields {
    std::vector<std::string> fields;
    std::optional<std::string> bad_key;
};

// The body of an operation, or the refusal that stops it before anything is sent.
struct Body {
    std::optional<std::string> text;
    std::optional<DriverOutcome> refusal;
};
Body refused(DriverOutcome refusal);
// The fields joined, or the missing_field refusal of their `bad_key`.
Body body_of(const Fields& fields);

// How a register writes a text value into a field: the field, or nullopt when the value holds
// something the field cannot carry.
using TextWriter = std::optional<std::string> (*)(const std::string& text);
// The register's VAT code for a common one ("5", "18", "27", "AJT", "AM"); nullopt for another.
using VatCoder = std::optional<std::string> (*)(std::string_view common_code);

// Two fields per payment part: the tender code and the amount. One part alone has an empty
// amount; with several, the part without an amount gets the `_computed` total minus the given
// amounts (empty when the total is unknown).
Fields payment_fields(const Json& payments, const Json& computed);

// How a register lays out a sale: the command and the fields before the item count, how names
// and VAT codes are written, and whether an empty comment field follows each item.
struct SaleLayout {
    std::vector<std::string> head;
    TextWriter write_text;
    VatCoder vat_code;
    bool item_comment = false;
};

// The head, the item count, per item its name, VAT code, gross unit price, quantity and
// discount, then the payment fields. Refused, in this order: no `items`, no `payments`, then
// per item a missing or unwritable `name`, an unknown `vat_code`, a price that is no number,
// then a payment `method` without a tender code.
Fields sale_fields(const Json& payload, const SaleLayout& layout);

// The start of a storno: STORNO, `z_no`, the original's receipt number, the reason code (8 when
// absent), an empty field, then the customer's name, zip, city, street, street type and number.
// Refused: a customer without `name`, then a customer field that cannot be written.
Fields storno_fields(const Json& payload, const std::string& z_no, TextWriter write_text);

// A cash movement's command and reason: RA 01 into the drawer ("in"), otherwise PO with 35 for
// WAGE and 31 for everything else.
struct CashCommand {
    std::string command;
    std::string reason;
};
CashCommand cash_command(std::string_view direction, std::string_view reason_code);

// `_computed` when the payload carries a non-empty one, otherwise an empty object.
Json computed_block(const Json& payload);

// `result` with the `total` and `rounding` of the payload's `_computed` added where it has them.
Json with_totals(Json result, const Json& payload);

// What the command set (OP, DC, the sale, STORNO, RA and PO) lets a register do from the
// computer: open and close the day, sell, storno, move cash both ways and sync PLUs on a closed
// day; no refund and no daily query. Each register adds how it confirms an operation and how a
// storno names its original.
Capabilities command_set_capabilities();

}  // namespace rg::regbody
