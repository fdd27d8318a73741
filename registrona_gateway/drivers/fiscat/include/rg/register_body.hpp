#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rg/driver.hpp"

// Body elements that the Hungarian text-protocol registers (Datecs and FISCAT) write the same
// way, and the payload readers their command sets need. Kept in one place so the two drivers
// cannot drift apart on a tender code or a payment field.
namespace rg::regbody {

// True when the object holds `key` with a non-null value.
bool has_value(const Json& obj, std::string_view key);
// A number in its plain decimal form (whole numbers without a fraction, others in the shortest
// general form with six significant digits); a text as it is; anything else empty.
std::string number_text(const Json& value);
// The member as text (see number_text); empty when absent or null.
std::string text_of(const Json& obj, std::string_view key);

std::string join_fields(const std::vector<std::string>& fields);

// The refusal of a request whose body cannot be built: INPUT_REJECTED,
// "Hiányzó/hibás mező a kéréshez: '{key}'".
DriverOutcome missing_field(const std::string& key);

// CASH P, CARD N, VOUCHER_1..VOUCHER_8 O1..O8; nullopt for any other method.
std::optional<std::string> tender_code(std::string_view method);

// Empty for exactly 1, otherwise the shortest general notation with at most six significant
// digits (2, 1.5, 0.25).
std::string quantity_field(double qty);

// Empty without a discount or with 0, otherwise "M" and the percentage with two decimals.
std::string discount_field(double pct);

// Two fields per payment part: the tender code and the amount. One part alone has an empty
// amount; with several, the part without an amount gets the `_computed` total minus the given
// amounts (empty when the total is unknown). `bad_key` names the field that cannot be written.
struct PaymentFields {
    std::vector<std::string> fields;
    std::optional<std::string> bad_key;
};
PaymentFields payment_fields(const Json& payments, const Json& computed);

// A cash movement's command and reason: RA 01 into the drawer ("in"), otherwise PO with 35 for
// WAGE and 31 for everything else.
struct CashCommand {
    std::string command;
    std::string reason;
};
CashCommand cash_command(std::string_view direction, std::string_view reason_code);

// `_computed` when the payload carries a non-empty one, otherwise an empty object.
Json computed_block(const Json& payload);

}  // namespace rg::regbody
