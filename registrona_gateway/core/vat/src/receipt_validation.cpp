/*
 * Turns a receipt payload into a checked copy that carries its total, cash part and cash rounding.
 * The JSON is first read into plain structs, where a wrong shape throws std::invalid_argument; the
 * checks after that throw ValidationError with a Hungarian message. They run in a fixed order: VAT
 * profile, name and amount line by line, item count, then payments against the total. A receipt
 * that breaks several rules is therefore refused for the first of them.
 */
#include "rg/receipt_validation.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "rg/rounding.hpp"

namespace rg {
namespace {

// The defaults for qty and discount_pct stay in force when the payload leaves the key out or sends
// null. Price and VAT code are always overwritten, because read_items throws without them.
struct Item {
    std::string name;
    double qty = 1.0;
    std::int64_t price = 0;
    VatCode vat = VatCode::V27;
    double discount_pct = 0.0;
};

struct Payment {
    std::string method;
    std::optional<std::int64_t> amount;  // absent: the remainder
};

// Limits count characters, not bytes: one code point per UTF-8 lead byte.
std::size_t char_count(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Cuts only in front of a lead byte, so a multi-byte letter is never split. With n = 2, "Éab" (4
// bytes) is cut at byte 3 and gives "Éa"; a text of n characters or fewer comes back whole.
std::string first_chars(const std::string& text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

// A limit of 0 means the same as an absent one: nothing is checked.
bool limited(const std::optional<std::int64_t>& limit) { return limit.has_value() && *limit != 0; }

// Throws a type unrelated to ValidationError, so a caller can tell a malformed payload from a
// refused receipt.
[[noreturn]] void bad_shape(const std::string& what) {
    throw std::invalid_argument("receipt payload: " + what);
}

std::vector<Item> read_items(const Json& payload) {
    auto it = payload.find("items");
    if (it == payload.end() || !it->is_array() || it->empty())
        bad_shape("items must be a non-empty list");
    std::vector<Item> items;
    for (const Json& j : *it) {
        if (!j.is_object()) bad_shape("item must be an object");
        Item item;
        auto name = j.find("name");
        if (name == j.end() || !name->is_string()) bad_shape("item name missing");
        item.name = name->get<std::string>();
        auto qty = j.find("qty");
        if (qty != j.end() && !qty->is_null()) {
            if (!qty->is_number()) bad_shape("item qty must be a number");
            item.qty = qty->get<double>();
        }
        auto price = j.find("gross_unit_price");
        // Only a JSON integer is accepted: 100 passes, while 100.0 is a floating-point number and
        // is refused.
        if (price == j.end() || !price->is_number_integer())
            bad_shape("item gross_unit_price missing");
        item.price = price->get<std::int64_t>();
        auto vat = j.find("vat_code");
        std::optional<VatCode> code;
        if (vat != j.end() && vat->is_string()) {
            code = vat_code_from_string(vat->get<std::string>());
        } else if (vat != j.end() && vat->is_number_integer()) {
            // A code sent as a number is looked up by its text, so 27 and "27" give the same
            // VatCode. Any other JSON type leaves `code` empty and is refused below.
            code = vat_code_from_string(std::to_string(vat->get<std::int64_t>()));
        }
        if (!code) bad_shape("item vat_code unknown");
        item.vat = *code;
        auto disc = j.find("discount_pct");
        if (disc != j.end() && !disc->is_null()) {
            if (!disc->is_number()) bad_shape("item discount_pct must be a number");
            item.discount_pct = disc->get<double>();
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<Payment> read_payments(const Json& payload) {
    auto it = payload.find("payments");
    if (it == payload.end() || !it->is_array() || it->empty())
        bad_shape("payments must be a non-empty list");
    std::vector<Payment> payments;
    for (const Json& j : *it) {
        if (!j.is_object()) bad_shape("payment must be an object");
        Payment p;
        auto method = j.find("method");
        if (method == j.end() || !method->is_string()) bad_shape("payment method missing");
        p.method = method->get<std::string>();
        auto amount = j.find("amount");
        // Null counts as absent and leaves the amount empty, which marks this payment as the
        // remainder. An amount of 0 is stored and stays a fixed part.
        if (amount != j.end() && !amount->is_null()) {
            if (!amount->is_number_integer()) bad_shape("payment amount must be a whole number");
            p.amount = amount->get<std::int64_t>();
        }
        payments.push_back(std::move(p));
    }
    return payments;
}

std::string str(std::int64_t v) { return std::to_string(v); }

// The API bounds every amount and quantity, but a sum of many large lines (or a caller that
// skips the API) can still leave the range an amount is held in: that is a refusal, not a fault.
std::int64_t rounded(double amount) {
    try {
        return round_half_even(amount);
    } catch (const std::out_of_range&) {
        throw ValidationError(ErrorCode::LIMIT_EXCEEDED,
                              "Az összeg meghaladja a pénztárgép által kezelhető értéket");
    }
}

}  // namespace

Json validate_receipt(const Json& payload, VatProfile profile, const Limits& limits) {
    if (!payload.is_object()) bad_shape("not an object");
    // Items and payments are both read before any business check, so a malformed payment is
    // reported even when the VAT codes would be refused too.
    const std::vector<Item> items = read_items(payload);
    const std::vector<Payment> payments = read_payments(payload);

    std::vector<VatCode> codes;
    for (const Item& item : items) codes.push_back(item.vat);
    std::vector<std::string> bad = validate_vat_profile(profile, codes);
    if (!bad.empty()) {
        // The codes sort as texts, so 18 and 27 come before 5, and AJT is last. std::unique drops
        // only neighbouring repeats, so it needs the sort first: 27, 27, 5 becomes 27, 5.
        std::sort(bad.begin(), bad.end());
        bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
        std::string list;
        for (const std::string& code : bad) {
            if (!list.empty()) list += ", ";
            list += code;
        }
        throw ValidationError(
            ErrorCode::VAT_PROFILE_VIOLATION,
            "AAM-profilú boltban minden tételnek E (AM) ÁFA-kódúnak kell lennie; sértő kódok: " +
                list);
    }

    for (const Item& item : items) {
        std::size_t len = char_count(item.name);
        if (limited(limits.max_item_name_len) &&
            static_cast<std::int64_t>(len) > *limits.max_item_name_len) {
            throw ValidationError(ErrorCode::LIMIT_EXCEEDED,
                                  "Tételnév túl hosszú (" + std::to_string(len) + " > " +
                                      str(*limits.max_item_name_len) +
                                      "): " + first_chars(item.name, 30) + "…");
        }
        // Checked before the discount: the register limits the line it prints first.
        std::int64_t line_total = rounded(static_cast<double>(item.price) * item.qty);
        // The rounded line total serves only this check and its message. The sum below starts
        // again from the unrounded product.
        if (limited(limits.max_item_amount) && line_total > *limits.max_item_amount) {
            throw ValidationError(
                ErrorCode::LIMIT_EXCEEDED,
                "Tétel-összeg (" + str(line_total) + " Ft) meghaladja a gép limitjét (" +
                    str(*limits.max_item_amount) + " Ft): " + first_chars(item.name, 30));
        }
    }

    if (limited(limits.max_items_per_receipt) &&
        static_cast<std::int64_t>(items.size()) > *limits.max_items_per_receipt) {
        throw ValidationError(ErrorCode::LIMIT_EXCEEDED,
                              "Túl sok tétel (" + std::to_string(items.size()) + " > " +
                                  str(*limits.max_items_per_receipt) + ")");
    }

    // Lines are summed unrounded and the sum rounded once, so discounts never drift a forint.
    double sum = 0.0;
    for (const Item& item : items) {
        double line = static_cast<double>(item.price) * item.qty;
        if (item.discount_pct != 0.0) line = line * (1.0 - item.discount_pct / 100.0);
        sum += line;
    }
    // Two lines of 999 Ft at 50 % are 499.5 each and give 999 here; rounding each line first would
    // give 500 + 500 = 1000.
    const std::int64_t total = rounded(sum);

    std::int64_t fixed = 0;
    // Points into `payments`, which must stay unchanged while the pointer is in use. If several
    // parts have no amount it holds the last one, but that case is refused before the pointer is
    // read.
    const Payment* remainder = nullptr;
    int remainder_parts = 0;
    for (const Payment& p : payments) {
        if (p.amount) {
            fixed += *p.amount;
        } else {
            ++remainder_parts;
            remainder = &p;
        }
    }
    if (remainder_parts > 1) {
        throw ValidationError(ErrorCode::INPUT_REJECTED,
                              "Legfeljebb egy maradék-fizetés (amount=None) adható");
    }
    // Without a remainder the amounts must match the total to the forint, before cash rounding.
    // For a total of 1498, cash of 1500 is refused; 1498 is expected and the rounding of 2 is
    // worked out below.
    if (remainder == nullptr && fixed != total) {
        throw ValidationError(ErrorCode::INPUT_REJECTED,
                              "A fizetések összege (" + str(fixed) +
                                  " Ft) nem egyezik a tétel-összeggel (" + str(total) + " Ft)");
    }
    // Equality passes and leaves a remainder of 0.
    if (remainder != nullptr && fixed > total) {
        throw ValidationError(ErrorCode::INPUT_REJECTED, "A fix fizetés-részek (" + str(fixed) +
                                                             " Ft) meghaladják a tétel-összeget (" +
                                                             str(total) + " Ft)");
    }

    std::int64_t cash_part = 0;
    for (const Payment& p : payments) {
        if (p.method == "CASH" && p.amount) cash_part += *p.amount;
    }
    // The check above keeps this difference from going negative. With a total of 1498 and 1000 on
    // card, a cash remainder adds 498.
    if (remainder != nullptr && remainder->method == "CASH") cash_part += total - fixed;
    // All cash payments are rounded as one sum, and other methods are left out of it. The result
    // is what must be added to reach a multiple of 5: 2 for 498, -2 for 1502.
    const std::int64_t rounding = cash_part != 0 ? cash_rounding(cash_part) : 0;

    // The caller's payload stays untouched; a `_computed` key it already has is replaced in the
    // copy.
    Json out = payload;
    Json computed = Json::object();
    computed["total"] = total;
    computed["cash_part"] = cash_part;
    computed["rounding"] = rounding;
    out["_computed"] = std::move(computed);
    return out;
}

}  // namespace rg
