/*
 * Turns a receipt into the price barcodes the register reads, or into the refusal that stops it.
 * receipt_codes walks the items in order: it finds the prefix for the item's VAT code, checks the
 * quantity, computes the piece price and lets price_barcode assemble prefix, padded price and
 * check digit. A CodeError thrown there is caught and becomes an INPUT_REJECTED refusal, so the
 * caller sees one kind of result. The prefix map comes from plu_prefixes and is passed in; the
 * functions keep no state between calls.
 */
#include "rg/k10_codes.hpp"

#include <cmath>

#include "rg/register_body.hpp"
#include "rg/rounding.hpp"

namespace rg::k10 {
namespace {

using regbody::has_value;
using regbody::number_text;

// Applied to each item, not to the receipt as a whole. With prices capped at 99999 an item adds
// less than 10^10 to keyed_total, far inside long long.
constexpr long long kMaxPieces = 99999;

// Comparing with '0' and '9' directly avoids isdigit, which is undefined for negative char values
// such as UTF-8 bytes. An empty string passes, so callers test the length as well.
bool all_digits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The first `n` characters (code points) of UTF-8 text.
std::string first_chars(const std::string& s, std::size_t n) {
    // The lead byte gives the length of each character; a byte that is no valid lead counts as one
    // character of one byte, so the loop advances on broken text too.
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 1;
        i += len;
        ++count;
    }
    // A sequence cut off at the end of the text can push i past the size, hence the min.
    return s.substr(0, std::min(i, s.size()));
}

DriverOutcome rejected(std::string message) {
    return DriverOutcome::failed(ErrorCode::INPUT_REJECTED, std::move(message));
}

// The quantity as the request gave it, for the refusal text.
std::string as_given(const Json& v) {
    if (v.is_number()) return v.dump();
    // Taken without dump, which would put quotes around the text.
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

}  // namespace

char ean13_check_digit(std::string_view d) {
    if (d.size() != 12 || !all_digits(d)) {
        throw CodeError("Az EAN-13 ellenőrző számjegyhez 12 számjegy kell: '" + std::string(d) +
                        "'");
    }
    int sum = 0;
    // Counting from the left, digits at even indexes weigh 1 and those at odd indexes 3. For
    // 230000100100 that is 2 + 1 + 3 * (3 + 1) = 15.
    for (std::size_t i = 0; i < 12; ++i) sum += (d[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten; without it the
    // result would be ':' instead of a digit. A sum of 15 gives '5'.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string price_barcode(std::string_view prefix, long long price_ft) {
    if (prefix.size() != 7 || !all_digits(prefix)) {
        throw CodeError("Az ÁFA-PLU-prefixnek 7 számjegynek kell lennie: '" + std::string(prefix) +
                        "'");
    }
    // Must come before the padding below: 5 - price.size() is unsigned and would wrap to a huge
    // count for a six-digit price.
    if (price_ft < 0 || price_ft > 99999) {
        throw CodeError("A tétel-ár az 5 jegyű mezőbe nem fér be: " + std::to_string(price_ft));
    }
    std::string price = std::to_string(price_ft);
    std::string code = std::string(prefix) + std::string(5 - price.size(), '0') + price;
    // At this point code holds exactly twelve digits, 7 + 5, as the check digit function demands.
    // Prefix 2300001 and price 875 give 230000100875, then 2.
    code += ean13_check_digit(code);
    return code;
}

std::string code_line(std::string_view barcode) { return std::string(barcode) + std::string(EOL); }

std::map<std::string, std::string> plu_prefixes(const Json& option) {
    std::map<std::string, std::string> m{{"27", "2300001"}};
    if (option.is_object()) {
        for (auto it = option.begin(); it != option.end(); ++it) {
            // A null entry is skipped, so a null under "27" leaves the built-in prefix in place.
            if (it.value().is_null()) continue;
            // The prefix is not checked here. A malformed one surfaces in price_barcode, and so
            // refuses just the receipts that use its VAT code.
            m[it.key()] = number_text(it.value());
        }
    }
    return m;
}

Codes receipt_codes(const Json& p, const std::map<std::string, std::string>& prefixes) {
    Codes out;
    // Drops the codes gathered from earlier items, so a refusal never carries a partial receipt.
    // keyed_total is not reset and means nothing beside a refusal.
    auto refuse = [&](DriverOutcome o) {
        out.barcodes.clear();
        out.refusal = std::move(o);
        return out;
    };
    if (!has_value(p, "items") || !p["items"].is_array() || p["items"].empty()) {
        return refuse(regbody::missing_field("items"));
    }
    for (const auto& item : p["items"]) {
        const std::string name = regbody::text_of(item, "name");
        const std::string vat = regbody::text_of(item, "vat_code");
        auto prefix = prefixes.find(vat);
        if (vat.empty() || prefix == prefixes.end()) {
            return refuse(rejected("Nincs ÁFA-PLU-prefix a(z) " + vat +
                                   " kulcshoz — a K10-en ÁFA-körönként külön PLU kell "
                                   "(options.vat_plu_prefixes)"));
        }
        long long pieces = 1;
        if (has_value(item, "qty")) {
            const Json& q = item["qty"];
            // NAN stands for a quantity that is not a JSON number. It fails every comparison, so
            // the negated test below refuses it; written as qty < 1 it would slip past that half.
            double qty = q.is_number() ? q.get<double>() : NAN;
            if (!(qty >= 1) || std::floor(qty) != qty) {
                return refuse(rejected("A K10-en csak egész mennyiség vihető be (kaptam: " +
                                       as_given(q) + ") — tétel: " + first_chars(name, 30)));
            }
            // One code per piece: a free item with a huge quantity would key without end.
            if (qty > kMaxPieces) {
                return refuse(rejected("A K10-re egy tételből legfeljebb " +
                                       std::to_string(kMaxPieces) + " darab vihető be (kaptam: " +
                                       as_given(q) + ") — tétel: " + first_chars(name, 30)));
            }
            // Reached only with a whole number in 1..99999, so the conversion is exact.
            pieces = static_cast<long long>(qty);
        }
        if (!has_value(item, "gross_unit_price") || !item["gross_unit_price"].is_number()) {
            return refuse(regbody::missing_field("gross_unit_price"));
        }
        double gross = item["gross_unit_price"].get<double>();
        double pct = has_value(item, "discount_pct") && item["discount_pct"].is_number()
                         ? item["discount_pct"].get<double>()
                         : 0.0;
        // A discounted price rounds halves to the even neighbour: 5 Ft at 50 % is 2.5 and becomes
        // 2, 15 Ft becomes 7.5 and then 8. Without a discount llround rounds halves away from
        // zero.
        long long price = pct != 0.0 ? round_half_even(gross * (1 - pct / 100))
                                     : static_cast<long long>(std::llround(gross));
        std::string code;
        try {
            code = price_barcode(prefix->second, price);
        } catch (const CodeError& e) {
            return refuse(rejected(e.what()));
        }
        // Rounding came first, so identical pieces share one code and the total is the rounded
        // price times the pieces.
        for (long long i = 0; i < pieces; ++i) out.barcodes.push_back(code);
        out.keyed_total += price * pieces;
    }
    // The register rounds each discounted piece on its own, the gateway's total rounds the sum
    // once. Where the two differ the cashier would close the receipt at another amount than the
    // payments were planned for, so the receipt is refused while nothing is keyed yet.
    const Json computed = regbody::computed_block(p);
    if (has_value(computed, "total") && computed["total"].is_number()) {
        // The comparison is skipped when the payload has no numeric total; the receipt is then
        // keyed without this check.
        long long total = computed["total"].get<long long>();
        if (total != out.keyed_total) {
            return refuse(rejected(
                "A K10 darabonként kerekíti a kedvezményes árat, így a gépen " +
                std::to_string(out.keyed_total) + " Ft lenne a végösszeg a számolt " +
                std::to_string(total) +
                " Ft helyett — add meg a kedvezményes egységárat egész forintban, kedvezmény "
                "nélkül"));
        }
    }
    return out;
}

}  // namespace rg::k10
