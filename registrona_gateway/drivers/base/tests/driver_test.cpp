/*
 * Pins down the parts of the driver contract that other code can observe: enum texts, the
 * capability required by each operation, the exact serialized form of the records, and the
 * defaults of the base class. Serialized records are compared as whole strings, so a renamed key,
 * a changed default or a different key order fails the test. A stub driver stands in where a
 * concrete Driver is needed.
 */
#include "rg/driver.hpp"

#include <gtest/gtest.h>

namespace {

using namespace rg;

TEST(RgDriverContract, EnumerationTextsRoundTrip) {
    // Written out by hand in the order of ALL_OPS, so the test does not simply compare the name
    // table with itself.
    const char* ops[] = {"day_open", "day_close",     "receipt", "storno",
                         "refund",   "cash_movement", "plu_sync"};
    for (std::size_t i = 0; i < ALL_OPS.size(); ++i) {
        EXPECT_EQ(to_string(ALL_OPS[i]), ops[i]);
        EXPECT_EQ(op_from_string(ops[i]), ALL_OPS[i]);
        // Exercises the to_json and from_json overloads that the Json library picks up by itself,
        // not just the text functions.
        EXPECT_EQ(Json(ALL_OPS[i]).get<Op>(), ALL_OPS[i]);
    }
    for (ErrorCode c : ALL_ERROR_CODES) EXPECT_EQ(error_code_from_string(to_string(c)), c);
    for (OperatorActionCode c : ALL_OPERATOR_ACTION_CODES) {
        EXPECT_EQ(operator_action_from_string(to_string(c)), c);
    }
    // A round trip alone would still pass if two names had swapped places in a table, so a few
    // values are also checked against literal text.
    EXPECT_EQ(to_string(ErrorCode::DAY_NOT_OPEN), "DAY_NOT_OPEN");
    EXPECT_EQ(to_string(ErrorCode::INTERNAL), "INTERNAL");
    EXPECT_EQ(to_string(OperatorActionCode::RESOLVE_UNKNOWN), "RESOLVE_UNKNOWN");
    // Matching is case-sensitive: the enumerator's spelling is not accepted in place of
    // "day_open".
    EXPECT_FALSE(op_from_string("DAY_OPEN"));
    EXPECT_THROW(Json("x").get<ErrorCode>(), std::invalid_argument);
}

// Covers the mapping for each operation, with cash movement tested for both directions and for a
// payload without one, which counts as paying out.
TEST(RgDriverContract, RequiredCapability) {
    struct Case {
        Op op;
        Json payload;
        const char* flag;
    } cases[] = {
        {Op::DAY_OPEN, Json::object(), "can_day_open"},
        {Op::DAY_CLOSE, Json::object(), "can_day_close"},
        {Op::RECEIPT, Json::object(), "can_sell"},
        {Op::STORNO, Json::object(), "can_storno"},
        {Op::REFUND, Json::object(), "can_refund"},
        {Op::CASH_MOVEMENT, Json{{"direction", "in"}}, "can_cash_in"},
        {Op::CASH_MOVEMENT, Json{{"direction", "out"}}, "can_cash_out"},
        {Op::CASH_MOVEMENT, Json::object(), "can_cash_out"},
        {Op::PLU_SYNC, Json::object(), "can_plu_sync"},
    };
    for (const auto& c : cases) EXPECT_EQ(required_capability(c.op, c.payload), c.flag);

    // Chains the two lookups as a caller would: with only can_cash_out switched on, the outgoing
    // movement is allowed and the incoming one is not.
    Capabilities caps;
    caps.can_cash_out = true;
    EXPECT_TRUE(caps.flag(required_capability(Op::CASH_MOVEMENT, Json{{"direction", "out"}})));
    EXPECT_FALSE(caps.flag(required_capability(Op::CASH_MOVEMENT, Json{{"direction", "in"}})));
}

TEST(RgDriverContract, RecordsKeepTheirKeyOrder) {
    // The adjacent raw strings join into one literal. It also fixes the defaults: only can_sell
    // and records_payment_method start as true.
    EXPECT_EQ(dump_compact(to_json(Capabilities{})),
              R"({"can_day_open":false,"can_day_close":false,"can_sell":true,"can_refund":false,)"
              R"("can_storno":false,"can_cash_in":false,"can_cash_out":false,)"
              R"("can_query_daily":false,"can_plu_sync":false,"confirm_mode":"ack",)"
              R"("records_payment_method":true,"needs_operator_login":false,)"
              R"("storno_ref":"unsupported","plu_sync_window":"any",)"
              R"("long_receipt_keypress":false,"prints_ref":false})");
    EXPECT_EQ(dump_compact(to_json(Limits{})),
              R"({"max_item_name_len":null,"charset":"utf8","max_item_amount":null,)"
              R"("prints_item_names":true,"max_items_per_receipt":null})");

    ErrorInfo e{ErrorCode::DEVICE_OFFLINE, "nem elérhető", std::nullopt,
                OperatorActionCode::CHECK_DEVICE};
    Json ej = to_json(e);
    EXPECT_EQ(dump_compact(ej),
              R"({"error":"DEVICE_OFFLINE","message_hu":"nem elérhető","raw_code":null,)"
              R"("operator_action":"CHECK_DEVICE"})");
    // The null raw_code has to come back as nullopt, not as an empty string.
    ErrorInfo back = error_info_from_json(ej);
    EXPECT_EQ(back.error, e.error);
    EXPECT_EQ(back.message_hu, e.message_hu);
    EXPECT_EQ(back.raw_code, e.raw_code);
    EXPECT_EQ(back.operator_action, e.operator_action);

    // Leaves confirm_options out, so the expected text below shows the default pair "done" and
    // "failed".
    OperatorAction a{OperatorActionCode::CONFIRM_PRINTED, "sor1\nsor2"};
    Json aj = to_json(a);
    EXPECT_EQ(dump_compact(aj), R"({"action":"CONFIRM_PRINTED","instructions_hu":"sor1\nsor2",)"
                                R"("confirm_options":["done","failed"]})");
    EXPECT_EQ(operator_action_from_json(aj).instructions_hu, a.instructions_hu);
}

// Smallest concrete driver. It overrides just what it must and leaves health() and counters()
// alone, so the base versions are the ones under test.
class NullDriver : public Driver {
  public:
    using Driver::Driver;
    Capabilities capabilities() const override { return {}; }
    Limits limits() const override { return {}; }
    DriverOutcome execute(Op, const Json&, const ProgressCallback&) override {
        return DriverOutcome::done(Json::object());
    }
};

TEST(RgDriverContract, BaseDefaults) {
    NullDriver d(DeviceDescriptor{.id = "d1", .brand = "sim"});
    EXPECT_EQ(d.health(), (Json{{"state", "unknown"}}));
    EXPECT_EQ(d.counters(), nullptr);
    EXPECT_EQ(d.device().transport(), "serial");
    EXPECT_EQ(d.device().contact_state(), "unknown");
    // Changing the connection after construction shows that transport() and contact_state() read
    // it at call time and keep no copy.
    d.device().connection["transport"] = "mock";
    d.device().connection["state"] = "online";
    EXPECT_EQ(d.device().transport(), "mock");
    EXPECT_EQ(d.device().contact_state(), "online");
}

}  // namespace
