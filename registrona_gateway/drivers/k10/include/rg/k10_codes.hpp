#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rg/driver.hpp"

// The Micra/Elzab K10's input: 13-digit price barcodes, read as if scanned, one per piece.
// Framing (the code and its CR) and the command set (which codes a receipt becomes); nothing
// here touches a channel.
namespace rg::k10 {

inline constexpr std::string_view EOL = "\r";

// A value the register cannot take; its text is the Hungarian refusal.
class CodeError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The EAN-13 check digit of twelve decimal digits. Throws CodeError for anything else.
char ean13_check_digit(std::string_view twelve_digits);

// Prefix (seven digits), the price in five digits with leading zeros, the check digit.
// Throws CodeError for a prefix that is not seven decimal digits or a price outside 0..99999.
std::string price_barcode(std::string_view prefix, long long price_ft);

// The code as written to the port: its digits and CR.
std::string code_line(std::string_view barcode);

// VAT code (as text) to PLU prefix: the built-in {"27": "2300001"} with the option's entries
// laid over it; keys and values are taken as text.
std::map<std::string, std::string> plu_prefixes(const Json& option);

// The codes of a receipt in keying order, or the refusal that stops it before anything is
// sent. `keyed_total` is what the register will add up: the sum of the keyed piece prices.
struct Codes {
    std::vector<std::string> barcodes;
    long long keyed_total = 0;
    std::optional<DriverOutcome> refusal;
};
Codes receipt_codes(const Json& payload, const std::map<std::string, std::string>& prefixes);

}  // namespace rg::k10
