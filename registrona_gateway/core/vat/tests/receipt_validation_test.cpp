/*
 * Tests receipt validation with a table of payloads, each stating either the computed figures or
 * the refusal with its exact message. Small builders assemble the JSON, and one loop runs every
 * row and compares the outcome. Separate tests cover malformed payloads, the rounding functions on
 * their own, and the VAT code and profile texts.
 */
#include "rg/receipt_validation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rg/rounding.hpp"
#include "rg/vat.hpp"

namespace {

using rg::ErrorCode;
using rg::Json;
using rg::Limits;
using rg::VatProfile;

// A missing discount is written as null instead of being left out, so most rows also exercise the
// null branch of the reader. The row about the absent qty builds its JSON by hand, because this
// helper always writes the key.
Json item(const std::string& name, double qty, std::int64_t price, const std::string& vat = "27",
          std::optional<double> discount = std::nullopt) {
    Json j = {{"name", name}, {"qty", qty}, {"gross_unit_price", price}, {"vat_code", vat}};
    j["discount_pct"] = discount ? Json(*discount) : Json(nullptr);
    return j;
}

// Without an amount the payment carries null, which validation takes as the remainder part.
Json pay(const std::string& method, std::optional<std::int64_t> amount) {
    return {{"method", method}, {"amount", amount ? Json(*amount) : Json(nullptr)}};
}

// `ref` is put first on purpose: the table test checks that it is still the first key of the
// result.
Json receipt(Json items, Json payments) {
    return {{"ref", "r-1"}, {"items", std::move(items)}, {"payments", std::move(payments)}};
}

// An argument of std::nullopt leaves that limit absent. The limits not named here keep their
// defaults.
Limits limits(std::optional<std::int64_t> name_len, std::optional<std::int64_t> amount,
              std::optional<std::int64_t> count) {
    Limits l;
    l.max_item_name_len = name_len;
    l.max_item_amount = amount;
    l.max_items_per_receipt = count;
    return l;
}

// Each row fills exactly one of `computed` and `code`. The figures stand in the order total, cash
// part, rounding, and `message` is compared only for a refusal.
struct Case {
    const char* what;
    VatProfile profile;
    Limits limits;
    Json payload;
    // Either the computed figures or the refusal.
    std::optional<std::array<std::int64_t, 3>> computed;
    std::optional<ErrorCode> code;
    std::string message;
};

// The result has n characters only if `unit` is a single character.
std::string name_of(std::size_t n, const std::string& unit = "a") {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += unit;
    return s;
}

TEST(ReceiptValidation, Table) {
    const Limits none;
    const std::string accented33 = "É" + name_of(32);  // 33 characters, 34 bytes
    // Many rows share one line of 1.5 x 999 = 1498.5, a tie that goes to the even 1498. Paid in
    // cash it rounds to 1500, so the rounding is 2. With 1000 on card the cash part is 498 and the
    // rounding is again 2; with 1000 in cash it is 0. In the row on the line amount, 100000 is
    // refused against 99999 although the 10 % discount would bring it down to the 90000 paid.
    const std::vector<Case> cases = {
        {"aam refuses other codes, each once, text order", VatProfile::aam, none,
         receipt({item("a", 1, 100, "27"), item("b", 1, 100, "27"), item("c", 1, 100, "5")},
                 {pay("CASH", std::nullopt)}),
         std::nullopt, ErrorCode::VAT_PROFILE_VIOLATION,
         "AAM-profilú boltban minden tételnek E (AM) ÁFA-kódúnak kell lennie; sértő kódok: 27, 5"},
        {"aam sorts 18 before 27 before 5 before AJT", VatProfile::aam, none,
         receipt({item("a", 1, 1, "AJT"), item("b", 1, 1, "5"), item("c", 1, 1, "27"),
                  item("d", 1, 1, "18"), item("e", 1, 1, "AM")},
                 {pay("CASH", std::nullopt)}),
         std::nullopt, ErrorCode::VAT_PROFILE_VIOLATION,
         "AAM-profilú boltban minden tételnek E (AM) ÁFA-kódúnak kell lennie; sértő kódok: 18, "
         "27, 5, AJT"},
        {"aam with all AM passes", VatProfile::aam, none,
         receipt({item("a", 1, 100, "AM"), item("b", 2, 50, "AM")}, {pay("CARD", std::nullopt)}),
         std::array<std::int64_t, 3>{200, 0, 0}, std::nullopt, ""},
        {"normal passes every code", VatProfile::normal, none,
         receipt({item("a", 1, 5, "5"), item("b", 1, 18, "18"), item("c", 1, 27, "27"),
                  item("d", 1, 1, "AJT"), item("e", 1, 1, "AM")},
                 {pay("CARD", 52)}),
         std::array<std::int64_t, 3>{52, 0, 0}, std::nullopt, ""},
        {"limits of 0 check nothing", VatProfile::normal, limits(0, 0, 0),
         receipt({item(name_of(300), 1, 1000000), item("b", 1, 0)}, {pay("CARD", 1000000)}),
         std::array<std::int64_t, 3>{1000000, 0, 0}, std::nullopt, ""},
        {"33 characters against 32, accented letter counts once", VatProfile::normal,
         limits(32, std::nullopt, std::nullopt),
         receipt({item(accented33, 1, 100)}, {pay("CARD", 100)}), std::nullopt,
         ErrorCode::LIMIT_EXCEEDED, "Tételnév túl hosszú (33 > 32): É" + name_of(29) + "…"},
        {"32 characters against 32 pass", VatProfile::normal,
         limits(32, std::nullopt, std::nullopt),
         receipt({item("É" + name_of(31), 1, 100)}, {pay("CARD", 100)}),
         std::array<std::int64_t, 3>{100, 0, 0}, std::nullopt, ""},
        {"line amount checked before discount", VatProfile::normal,
         limits(std::nullopt, 99999, std::nullopt),
         receipt({item("Bérlet 10 alkalom és még sok más szöveg", 1, 100000, "27", 10.0)},
                 {pay("CARD", 90000)}),
         std::nullopt, ErrorCode::LIMIT_EXCEEDED,
         "Tétel-összeg (100000 Ft) meghaladja a gép limitjét (99999 Ft): Bérlet 10 alkalom és még "
         "sok m"},
        {"item count", VatProfile::normal, limits(std::nullopt, std::nullopt, 2),
         receipt({item("a", 1, 1), item("b", 1, 1), item("c", 1, 1)}, {pay("CARD", 3)}),
         std::nullopt, ErrorCode::LIMIT_EXCEEDED, "Túl sok tétel (3 > 2)"},
        {"1.5 x 999 gives 1498 (half to even)", VatProfile::normal, none,
         receipt({item("a", 1.5, 999)}, {pay("CASH", 1498)}),
         std::array<std::int64_t, 3>{1498, 1498, 2}, std::nullopt, ""},
        {"1.5 x 1000 gives 1500", VatProfile::normal, none,
         receipt({item("a", 1.5, 1000)}, {pay("CASH", 1500)}),
         std::array<std::int64_t, 3>{1500, 1500, 0}, std::nullopt, ""},
        {"cash 1500 for 1498 is refused", VatProfile::normal, none,
         receipt({item("a", 1.5, 999)}, {pay("CASH", 1500)}), std::nullopt,
         ErrorCode::INPUT_REJECTED,
         "A fizetések összege (1500 Ft) nem egyezik a tétel-összeggel (1498 Ft)"},
        {"card 1000 and cash remainder", VatProfile::normal, none,
         receipt({item("a", 1.5, 999)}, {pay("CARD", 1000), pay("CASH", std::nullopt)}),
         std::array<std::int64_t, 3>{1498, 498, 2}, std::nullopt, ""},
        {"cash 1000 and card remainder", VatProfile::normal, none,
         receipt({item("a", 1.5, 999)}, {pay("CASH", 1000), pay("CARD", std::nullopt)}),
         std::array<std::int64_t, 3>{1498, 1000, 0}, std::nullopt, ""},
        {"cash 1502 rounds down", VatProfile::normal, none,
         receipt({item("a", 1, 1502)}, {pay("CASH", std::nullopt)}),
         std::array<std::int64_t, 3>{1502, 1502, -2}, std::nullopt, ""},
        {"all card", VatProfile::normal, none, receipt({item("a", 1, 1498)}, {pay("CARD", 1498)}),
         std::array<std::int64_t, 3>{1498, 0, 0}, std::nullopt, ""},
        {"two remainder parts", VatProfile::normal, none,
         receipt({item("a", 1, 1498)}, {pay("CARD", std::nullopt), pay("VOUCHER_1", std::nullopt)}),
         std::nullopt, ErrorCode::INPUT_REJECTED,
         "Legfeljebb egy maradék-fizetés (amount=None) adható"},
        {"fixed parts above the total with a remainder", VatProfile::normal, none,
         receipt({item("a", 1, 1000)}, {pay("CARD", 1200), pay("CASH", std::nullopt)}),
         std::nullopt, ErrorCode::INPUT_REJECTED,
         "A fix fizetés-részek (1200 Ft) meghaladják a tétel-összeget (1000 Ft)"},
        {"remainder of 0 adds nothing", VatProfile::normal, none,
         receipt({item("a", 1, 1498)}, {pay("CARD", 1498), pay("CASH", std::nullopt)}),
         std::array<std::int64_t, 3>{1498, 0, 0}, std::nullopt, ""},
        {"amount 0 is a fixed part, not the remainder", VatProfile::normal, none,
         receipt({item("a", 1, 1498)}, {pay("CASH", 0), pay("CARD", std::nullopt)}),
         std::array<std::int64_t, 3>{1498, 0, 0}, std::nullopt, ""},
        {"discounts summed unrounded, rounded once", VatProfile::normal, none,
         receipt({item("a", 1, 999, "27", 50.0), item("b", 1, 999, "27", 50.0)},
                 {pay("CASH", 999)}),
         std::array<std::int64_t, 3>{999, 999, 1}, std::nullopt, ""},
        {"absent qty counts as 1", VatProfile::normal, none,
         receipt({Json{{"name", "a"}, {"gross_unit_price", 1003}, {"vat_code", "AJT"}}},
                 {Json{{"method", "CASH"}}}),
         std::array<std::int64_t, 3>{1003, 1003, 2}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Adds the row's description to each failure message, since all rows share the same
        // assertions.
        SCOPED_TRACE(c.what);
        try {
            Json out = rg::validate_receipt(c.payload, c.profile, c.limits);
            // A failed ASSERT leaves the whole test function, so the rows after a wrongly accepted
            // or refused payload do not run. A std::invalid_argument is not caught here and fails
            // the test as well.
            ASSERT_TRUE(c.computed.has_value()) << "accepted: " << out.dump();
            Json want = {{"total", (*c.computed)[0]},
                         {"cash_part", (*c.computed)[1]},
                         {"rounding", (*c.computed)[2]}};
            // Compares the dumped texts, so the names, values and order of the three figures all
            // have to match.
            EXPECT_EQ(rg::dump_spaced(out["_computed"]), rg::dump_spaced(want));
            // Apart from `_computed` the result must equal the input. Writing a default back, such
            // as qty 1 where it was absent, would fail here.
            Json rest = out;
            rest.erase("_computed");
            EXPECT_EQ(rest, c.payload);
            // In alphabetical order `items` would come before `ref`, so this holds only while the
            // JSON type keeps insertion order.
            EXPECT_EQ(out.items().begin().key(), "ref");
        } catch (const rg::ValidationError& e) {
            ASSERT_TRUE(c.code.has_value()) << "refused: " << e.what();
            EXPECT_EQ(e.code(), *c.code);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// ValidationError derives from std::runtime_error and std::invalid_argument from std::logic_error,
// so neither can pass for the other. The first payload fails on its empty item list before the
// missing payments are looked at. The second has a VAT code outside the known set, which counts as
// a wrong shape and not as a refusal.
TEST(ReceiptValidation, MalformedPayloadIsNotAValidationError) {
    EXPECT_THROW(rg::validate_receipt(Json{{"items", Json::array()}}, VatProfile::normal, {}),
                 std::invalid_argument);
    EXPECT_THROW(rg::validate_receipt(receipt({item("a", 1, 1, "19")}, {pay("CASH", 1)}),
                                      VatProfile::normal, {}),
                 std::invalid_argument);
}

TEST(Rounding, Table) {
    // `to5` is the nearest multiple of 5 and `line` is `to5` minus `in`: 7 gives 5 and -2, 8 gives
    // 10 and 2. A whole number is never halfway between two multiples of 5, so there are no ties.
    // Negative values mirror positive ones: -3 gives -5 and -2.
    struct R {
        std::int64_t in, to5, line;
    } rows[] = {{0, 0, 0},    {1, 0, -1}, {2, 0, -2},      {3, 5, 2},
                {4, 5, 1},    {5, 5, 0},  {6, 5, -1},      {7, 5, -2},
                {8, 10, 2},   {9, 10, 1}, {1498, 1500, 2}, {1502, 1500, -2},
                {-3, -5, -2}, {-2, 0, 2}, {-8, -10, -2},   {-1, 0, 1}};
    for (const auto& r : rows) {
        EXPECT_EQ(rg::round_to_5(r.in), r.to5) << r.in;
        EXPECT_EQ(rg::cash_rounding(r.in), r.line) << r.in;
    }
    // An exact half goes to the even neighbour, so 1497.5 and 1498.5 both give 1498. The values
    // just beside a half, 2.4999 and 2.5001, go to the nearer number, 2 and 3.
    struct H {
        double in;
        std::int64_t out;
    } halves[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},    {1498.5, 1498}, {1497.5, 1498},
                  {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3},    {-2.6, -3}};
    for (const auto& h : halves) EXPECT_EQ(rg::round_half_even(h.in), h.out) << h.in;
}

TEST(Vat, CodesAndProfiles) {
    // The round trip fails if two codes ever share a text, because the lookup returns the first
    // match.
    for (rg::VatCode code : rg::ALL_VAT_CODES) {
        EXPECT_EQ(rg::vat_code_from_string(rg::to_string(code)), code);
    }
    // The enumerator's name is not its API text, and profile texts are case-sensitive.
    EXPECT_FALSE(rg::vat_code_from_string("V27").has_value());
    EXPECT_EQ(rg::vat_profile_from_string("aam"), VatProfile::aam);
    EXPECT_FALSE(rg::vat_profile_from_string("AAM").has_value());
    using rg::VatCode;
    // Repeats are kept at this level; validate_receipt removes them when it builds its message.
    EXPECT_EQ(rg::validate_vat_profile(VatProfile::aam, {VatCode::V27, VatCode::V27, VatCode::AM}),
              (std::vector<std::string>{"27", "27"}));
    EXPECT_TRUE(rg::validate_vat_profile(VatProfile::normal, {VatCode::V27, VatCode::AJT}).empty());
}

}  // namespace
