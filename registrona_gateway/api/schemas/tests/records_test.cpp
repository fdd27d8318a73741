/*
 * Runs JSON bodies, query texts and answers through validate, validate_query_value and shape, and
 * pins down which problems come back and what the shaped result looks like. Most tests are tables
 * whose rows name an input and the expected problem type; an empty type, an empty list or a null
 * location means the input must be accepted. Body tests go through check(), which starts every
 * location at "body" and can also hand out the shaped JSON. The receipt tables start from one
 * valid receipt and replace a single member per row, so a problem can be traced to that member.
 */
#include "rg/api/records.hpp"

#include <gtest/gtest.h>

using rg::Json;
using namespace rg::api;

namespace {

// A receipt that passes as it stands. qty, discount_pct, amount, customer and meta are left out,
// so the shaping test can see their defaults filled in.
Json receipt() {
    return Json::parse(R"({"ref":"r1","items":[{"name":"Szolárium 10 perc","gross_unit_price":100,
        "vat_code":"27"}],"payments":[{"method":"CASH"}]})");
}

// Returns the problems in the order validate listed them. `out` receives the shaped JSON even when
// there are problems, so callers assert on the problems first.
std::vector<Problem> check(const Record& r, const Json& body, Json* out = nullptr) {
    std::vector<Problem> problems;
    Json shaped = validate(r, body, Json::array({"body"}), problems);
    if (out) *out = shaped;
    return problems;
}

struct Case {
    const char* what;
    // May also name a member the receipt lacks, such as /items/0/qty; the assignment then creates
    // it.
    const char* pointer;  // member to replace in the receipt
    Json value;
    const char* type;  // expected problem type, empty for accepted
};

}  // namespace

TEST(Records, ReceiptFieldRules) {
    const std::string long_name(201, 'x');
    // Rows sit on both sides of each bound: a discount of 100 passes and 100.1 does not, a ref of
    // 64 characters passes and 65 does not. Kind is checked as well: 100.0 counts as a whole
    // price, while 100.5, "100" and true are refused, and a vat_code must be the text "27", not
    // the number 27.
    const std::vector<Case> cases{
        {"fractional price", "/items/0/gross_unit_price", 100.5, "int_from_float"},
        {"whole price", "/items/0/gross_unit_price", 100, ""},
        {"price written as 100.0", "/items/0/gross_unit_price", 100.0, ""},
        {"negative price", "/items/0/gross_unit_price", -1, "greater_than_equal"},
        {"qty zero", "/items/0/qty", 0, "greater_than"},
        {"qty half", "/items/0/qty", 0.5, ""},
        {"discount 100", "/items/0/discount_pct", 100, ""},
        {"discount 100.1", "/items/0/discount_pct", 100.1, "less_than_equal"},
        {"name 201 chars", "/items/0/name", long_name, "string_too_long"},
        {"name empty", "/items/0/name", "", "string_too_short"},
        {"name 200 accented chars", "/items/0/name",
         [] {
             // 200 times "é" is 400 bytes in UTF-8, so acceptance shows that the limit of 200
             // counts characters and not bytes.
             std::string s;
             for (int i = 0; i < 200; ++i) s += "é";
             return Json(s);
         }(),
         ""},
        {"vat as number", "/items/0/vat_code", 27, "enum"},
        {"unknown vat", "/items/0/vat_code", "25", "enum"},
        {"empty items", "/items", Json::array(), "too_short"},
        {"empty payments", "/payments", Json::array(), "too_short"},
        {"ref 65", "/ref", std::string(65, 'a'), "string_too_long"},
        {"ref empty", "/ref", "", "string_too_short"},
        {"ref 64", "/ref", std::string(64, 'a'), ""},
        {"price as text", "/items/0/gross_unit_price", "100", "int_type"},
        {"bool as price", "/items/0/gross_unit_price", true, "int_type"},
        {"bad method", "/payments/0/method", "BITCOIN", "enum"},
        {"meta not an object", "/meta", Json::array(), "dict_type"},
    };
    for (const auto& c : cases) {
        // A fresh receipt per row, or the bad member of one row would still be there in the next.
        Json body = receipt();
        body[Json::json_pointer(c.pointer)] = c.value;
        auto problems = check(records::receipt_request(), body);
        if (std::string(c.type).empty()) {
            // The message after << is evaluated only when the expectation fails, so problems[0] is
            // not touched while the list is empty.
            EXPECT_TRUE(problems.empty()) << c.what << ": " << problem_json(problems[0]).dump();
        } else {
            // ASSERT leaves the test here, before problems[0] could be read from an empty list;
            // the remaining rows are then not run.
            ASSERT_EQ(problems.size(), 1u) << c.what;
            EXPECT_EQ(problems[0].type, c.type) << c.what;
            // The problem must echo the value as it was sent.
            EXPECT_EQ(problems[0].input, c.value) << c.what;
        }
    }
}

// One body with four faults: an empty ref, a price of 1.5, no vat_code and an empty payments list.
// All four must be reported, in field order and with an item's problems listed before those of the
// next top-level field.
TEST(Records, ProblemShapeListsEveryProblemWithLocAndCtx) {
    Json body = Json::parse(R"({"ref":"","items":[{"name":"a","gross_unit_price":1.5}],
        "payments":[]})");
    auto problems = check(records::receipt_request(), body);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problem_json(problems[0]),
              Json::parse(R"({"type":"string_too_short","loc":["body","ref"],
                "msg":"String should have at least 1 character","input":"","ctx":{"min_length":1}})"));
    EXPECT_EQ(problems[1].type, "int_from_float");
    EXPECT_EQ(problems[1].loc, Json::parse(R"(["body","items",0,"gross_unit_price"])"));
    EXPECT_EQ(problems[2].type, "missing");
    EXPECT_EQ(problems[2].loc, Json::parse(R"(["body","items",0,"vat_code"])"));
    // An absent member has no value to echo, so the object that lacks it is given as input.
    EXPECT_EQ(problems[2].input, body["items"][0]);
    EXPECT_EQ(problem_json(problems[3])["ctx"],
              Json::parse(R"({"field_type":"List","min_length":1,"actual_length":0})"));
    // Without bounds to report, the ctx key is left out altogether and not set to null.
    EXPECT_FALSE(problem_json(problems[2]).contains("ctx"));
}

TEST(Records, ShapedPayloadHasEveryDeclaredFieldInOrderAndDropsUnknown) {
    Json body = receipt();
    body["foo"] = "bar";
    Json out;
    ASSERT_TRUE(check(records::receipt_request(), body, &out).empty());
    // Comparing dumped text fixes the member order and the number form too: the default qty must
    // print as 1.0 and the price as 100. The unknown "foo" disappears without causing a problem.
    EXPECT_EQ(
        out.dump(),
        R"({"ref":"r1","items":[{"name":"Szolárium 10 perc","qty":1.0,"gross_unit_price":100,)"
        R"("vat_code":"27","discount_pct":null}],"payments":[{"method":"CASH","amount":null}],)"
        R"("customer":null,"meta":{}})");
}

TEST(Records, OtherRecordsBounds) {
    struct R {
        const Record& rec;
        const char* body;
        // Every expected problem type in order; an empty list means accepted.
        std::vector<std::string> types;
    };
    // Similar fields differ in their bounds: a cash movement of 0 is refused, but opening a day
    // with a float_amount of 0 is fine. The fault count must lie in 1 to 100, so 0 and 101 are the
    // nearest refused values. A body that is an array fails as a whole, with one problem and none
    // for its absent fields.
    const std::vector<R> cases{
        {records::cash_movement_request(),
         R"({"ref":"c","direction":"in","reason_code":"FLOAT","amount":0})",
         {"greater_than"}},
        {records::cash_movement_request(),
         R"({"ref":"c","direction":"up","reason_code":"X","amount":5})",
         {"literal_error", "literal_error"}},
        {records::day_open_request(), R"({"ref":"d","float_amount":0})", {}},
        {records::storno_request(), R"({"ref":"s","original":{}})", {"missing"}},
        {records::sim_fault_request(), R"({"error":"TIMEOUT","count":0})", {"greater_than_equal"}},
        {records::sim_fault_request(), R"({"error":"TIMEOUT","count":101})", {"less_than_equal"}},
        {records::sim_fault_request(), R"({"error":"NOPE"})", {"enum"}},
        {records::confirm_request(), R"({"outcome":"maybe"})", {"literal_error"}},
        {records::confirm_request(), R"([])", {"model_attributes_type"}},
        {records::plu_sync_request(),
         R"({"ref":"p","items":[{"plu_no":1,"name":"a","gross_price":1,"vat_code":"AM"}]})",
         {}},
    };
    for (const auto& c : cases) {
        auto problems = check(c.rec, Json::parse(c.body));
        std::vector<std::string> types;
        for (const auto& p : problems) types.push_back(p.type);
        // Comparing whole lists also catches an extra, a missing or a reordered problem.
        EXPECT_EQ(types, c.types) << c.rec.name << " " << c.body;
    }
}

TEST(Records, StornoCustomerIsRequiredAndReceiptCustomerDefaultsToNull) {
    auto problems = check(records::storno_request(), Json::parse(R"({"ref":"s","original":{}})"));
    // The empty `original` causes no problem of its own; only the customer is missing.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].loc, Json::parse(R"(["body","customer"])"));
    Json out;
    ASSERT_TRUE(
        check(records::storno_request(),
              Json::parse(R"({"ref":"s","original":{"z_no":3},"customer":{"name":"Kiss Anna"}})"),
              &out)
            .empty());
    // Not sent in the body, so these values are defaults: reason_code becomes 8, the customer's
    // zip an empty string and items null.
    EXPECT_EQ(out["reason_code"], 8);
    EXPECT_EQ(out["original"].dump(),
              R"({"z_no":3,"receipt_no":null,"date":null,"ap_number":null})");
    EXPECT_EQ(out["customer"]["zip"], "");
    EXPECT_TRUE(out["items"].is_null());
}

TEST(Records, QueryValues) {
    // Both bounds are inclusive, which the rows "0.1", "300" and "10000" check.
    Field wait{.name = "wait", .kind = Kind::Number, .required = false, .ge = 0.1, .le = 300};
    Field limit{.name = "limit", .kind = Kind::Integer, .required = false, .ge = 1, .le = 10000};
    struct Q {
        // Refers to `wait` or `limit` above, which therefore have to outlive the table.
        const Field& f;
        const char* text;
        const char* type;
    };
    // Text that does not parse gives a parsing problem in place of a range problem: "1.5" is
    // within 1 to 10000 but is no integer, so it ends as int_parsing.
    const std::vector<Q> cases{{wait, "0.05", "greater_than_equal"},
                               {wait, "301", "less_than_equal"},
                               {wait, "0.1", ""},
                               {wait, "300", ""},
                               {wait, "abc", "float_parsing"},
                               {limit, "0", "greater_than_equal"},
                               {limit, "10001", "less_than_equal"},
                               {limit, "1.5", "int_parsing"},
                               {limit, "10000", ""}};
    for (const auto& q : cases) {
        std::vector<Problem> problems;
        validate_query_value(q.f, q.text, problems);
        if (std::string(q.type).empty()) {
            EXPECT_TRUE(problems.empty()) << q.text;
        } else {
            ASSERT_EQ(problems.size(), 1u) << q.text;
            EXPECT_EQ(problems[0].type, q.type);
            EXPECT_EQ(problems[0].loc, Json::array({"query", q.f.name}));
            // The input stays the text from the query, not the number parsed from it.
            EXPECT_EQ(problems[0].input, q.text);
        }
    }
}

TEST(Records, ShapeOrdersAnswersAndFillsDefaults) {
    Json day = shape(records::day_state_out(), Json::object());
    EXPECT_EQ(day.dump(),
              R"({"state":"unknown","opened_at":null,"float_amount":null,"last_z_no":null})");
    // The members are passed with state first, yet job_id must come out first, followed by the
    // default for duplicate.
    Json acc = shape(records::job_accepted(), Json{{"state", "QUEUED"}, {"job_id", "x"}});
    EXPECT_EQ(acc.dump(), R"({"job_id":"x","state":"QUEUED","duplicate":false})");
}

// No line and no total beyond what a register prints (nine digits of forints), and a `meta`
// small enough to travel in every journal line of its job.
TEST(Records, WhatARegisterCannotPrintAndAWideMetaAreRefusedWithTheirPlace) {
    auto item = [](double qty, long long price, Json discount = nullptr) {
        return Json{{"name", "x"},
                    {"qty", qty},
                    {"gross_unit_price", price},
                    {"vat_code", "27"},
                    {"discount_pct", discount}};
    };
    auto meta_of = [](std::size_t bytes) {
        // `bytes` must be at least 11, as the unsigned subtraction would wrap below that. For 16
        // KiB the note holds 16384 - 11 = 16373 characters.
        return Json{{"note", std::string(bytes - 11, 'm')}};  // {"note":"…"} is 11 bytes more
    };
    struct C {
        const char* what;
        const Record& record;
        const char* pointer;
        Json value;
        Json loc;  // null: accepted
    };
    const Record& rr = records::receipt_request();
    const Record& sr = records::storno_request();
    // The bound is 999 999 999 for a line and for the total. Two pieces at that price make 1 999
    // 999 998; the 50 % discount would bring this back to the bound, but the line is refused
    // because it is checked before the discount. The total is taken after discounts: 600 000 000
    // twice is 1 200 000 000 and refused at "items", while halving one line gives 900 000 000 and
    // passes.
    const std::vector<C> cases{
        {"one line of 999 999 999 000 000 Ft", rr, "/items", Json::array({item(1e6, 999999999)}),
         Json::array({"body", "items", 0})},
        {"a line of exactly nine digits", rr, "/items", Json::array({item(1, 999999999)}), nullptr},
        {"a line checked before its discount", rr, "/items", Json::array({item(2, 999999999, 50)}),
         Json::array({"body", "items", 0})},
        {"two lines over nine digits together", rr, "/items",
         Json::array({item(1, 600000000), item(1, 600000000)}), Json::array({"body", "items"})},
        {"discounts bring the total back", rr, "/items",
         Json::array({item(1, 600000000, 50), item(1, 600000000)}), nullptr},
        {"a refund line", sr, "/items", Json::array({item(3, 999999999)}),
         Json::array({"body", "items", 0})},
        {"meta of 16 KiB", rr, "/meta", meta_of(16 * 1024), nullptr},
        {"meta of 16 KiB and a byte", rr, "/meta", meta_of(16 * 1024 + 1),
         Json::array({"body", "meta"})},
    };
    for (const auto& c : cases) {
        Json body = receipt();
        // Compared by address, which works because the rows hold references to rr and sr
        // themselves. A storno needs its own base body, with `original` and a customer.
        if (&c.record == &sr) {
            body = Json{
                {"ref", "s1"}, {"original", Json::object()}, {"customer", Json{{"name", "Vevő"}}}};
        }
        body[Json::json_pointer(c.pointer)] = c.value;
        auto problems = check(c.record, body);
        if (c.loc.is_null()) {
            EXPECT_TRUE(problems.empty()) << c.what << ": " << problem_json(problems[0]).dump();
            continue;
        }
        // A line past the bound is listed first; the total it leads to is listed after it.
        ASSERT_FALSE(problems.empty()) << c.what;
        EXPECT_LE(problems.size(), 2u) << c.what;
        EXPECT_EQ(problems[0].loc, c.loc) << c.what;
        EXPECT_EQ(problems[0].type,
                  std::string(c.pointer) == "/meta" ? "json_too_large" : "less_than_equal")
            << c.what;
    }
}
