/*
 * Drives the simulator through its public methods and checks counters, the fault queue, both
 * confirmation profiles, options, the print delay and the mock descriptors. Small helpers build a
 * driver without print delay and run one operation while collecting its progress states. Many
 * results are compared as compact JSON text, which checks the order of the keys as well as their
 * values.
 */
#include "rg/sim_driver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rg;

struct Recorder {
    std::vector<std::string> states;
    // The callback holds `this`, so the recorder must outlive every use of it.
    ProgressCallback cb() {
        return [this](const std::string& s) { states.push_back(s); };
    }
};

std::unique_ptr<SimDriver> make(Json options = Json::object()) {
    DeviceDescriptor d{.id = "sim1", .brand = "sim"};
    // Without this, each acknowledged operation would really sleep for the default 0.05 s. A test
    // can still pass its own delay.
    if (!options.contains("print_delay_s")) options["print_delay_s"] = 0;
    d.options = options;
    return std::make_unique<SimDriver>(d);
}

DriverOutcome run(SimDriver& sim, Op op, Json payload = Json::object(), Recorder* rec = nullptr) {
    Recorder local;
    // With no recorder given, `local` takes the states; it lives until `execute` has returned.
    return sim.execute(op, payload, (rec ? rec : &local)->cb());
}

TEST(RgSimDriver, CountersAcrossDays) {
    auto sim = make();
    // Closing is refused before the first opening and must not advance the Z number, which is
    // still 1 in the receipt below.
    EXPECT_EQ(run(*sim, Op::DAY_CLOSE).error->error, ErrorCode::DAY_NOT_OPEN);
    EXPECT_EQ(run(*sim, Op::DAY_CLOSE).error->operator_action,
              OperatorActionCode::OPEN_DAY_ON_DEVICE);
    // The day is still closed here, so this also shows that a PLU sync does not need an open one.
    auto plu = run(*sim, Op::PLU_SYNC, Json{{"items", {1, 2, 3}}});
    EXPECT_EQ(dump_compact(*plu.result), R"({"synced":true,"item_count":3})");
    auto refused = run(*sim, Op::RECEIPT);
    EXPECT_EQ(refused.status, "failed");
    EXPECT_EQ(refused.error->message_hu,
              "A pénztárgépen nincs megnyitva a nap — küldj előbb napnyitás (day_open) műveletet.");
    // With `can_day_open_close` at its default the gateway can open the day itself, so the
    // operator gets no action.
    EXPECT_FALSE(refused.error->operator_action);
    EXPECT_EQ(refused.error->raw_code, "SIM");

    Recorder rec;
    auto open = run(*sim, Op::DAY_OPEN, Json{{"ref", "o1"}, {"float_amount", 5000}}, &rec);
    EXPECT_EQ(open.status, "done");
    EXPECT_EQ(rec.states, std::vector<std::string>{"PRINTING"});
    EXPECT_EQ(dump_compact(*open.result), R"({"day":"open","float_amount":5000})");
    EXPECT_EQ(run(*sim, Op::DAY_OPEN).error->error, ErrorCode::DAY_ALREADY_OPEN);
    EXPECT_TRUE(sim->day_open());

    Json receipt{{"ref", "r1"},
                 {"_computed", {{"total", 1498}, {"cash_part", 1498}, {"rounding", 2}}}};
    EXPECT_EQ(dump_compact(*run(*sim, Op::RECEIPT, receipt).result),
              R"({"z_no":1,"receipt_no":1,"total":1498,"rounding":2})");
    // The storno takes number 2, which is why the next receipt is number 3.
    EXPECT_EQ(run(*sim, Op::STORNO).result->at("receipt_no"), 2);
    // An empty payload has no `_computed`, so both amounts are null but the keys remain.
    EXPECT_EQ(dump_compact(*run(*sim, Op::RECEIPT).result),
              R"({"z_no":1,"receipt_no":3,"total":null,"rounding":null})");
    EXPECT_EQ(dump_compact(
                  *run(*sim, Op::CASH_MOVEMENT, Json{{"direction", "in"}, {"amount", 100}}).result),
              R"({"z_no":1,"direction":"in","amount":100})");
    // The close returns the old Z number 1; the receipt of the reopened day then shows Z number 2
    // and receipt number 1.
    EXPECT_EQ(run(*sim, Op::DAY_CLOSE).result->at("z_no"), 1);
    run(*sim, Op::DAY_OPEN);
    auto next = run(*sim, Op::RECEIPT);
    EXPECT_EQ(next.result->at("z_no"), 2);
    EXPECT_EQ(next.result->at("receipt_no"), 1);
    // Print counts are kept across the day close, unlike the receipt number.
    EXPECT_EQ(sim->prints_of("r1"), 1);
    EXPECT_EQ(sim->prints_of("o1"), 1);
}

TEST(RgSimDriver, InjectedFaultsQueueInOrderAndChangeNothing) {
    auto sim = make();
    run(*sim, Op::DAY_OPEN);
    sim->inject_fault(ErrorCode::TIMEOUT, 3);
    // The day is open, so this error can only come from the queue.
    sim->inject_fault(ErrorCode::DAY_NOT_OPEN);
    sim->inject_fault(ErrorCode::VAT_PROFILE_VIOLATION);
    // Five operations of mixed kinds meet five queued faults, which shows that a fault is tied to
    // its place in the queue and not to an operation.
    std::vector<Op> ops = {Op::RECEIPT, Op::PLU_SYNC, Op::DAY_CLOSE, Op::RECEIPT, Op::RECEIPT};
    std::vector<ErrorCode> expected = {ErrorCode::TIMEOUT, ErrorCode::TIMEOUT, ErrorCode::TIMEOUT,
                                       ErrorCode::DAY_NOT_OPEN, ErrorCode::VAT_PROFILE_VIOLATION};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        Recorder rec;
        auto o = run(*sim, ops[i], Json{{"ref", "f"}}, &rec);
        ASSERT_EQ(o.status, "failed");
        EXPECT_EQ(o.error->error, expected[i]);
        EXPECT_EQ(o.error->raw_code, "SIM");
        // A failed operation never reaches the progress call.
        EXPECT_TRUE(rec.states.empty());
        EXPECT_EQ(o.error->operator_action.has_value(), expected[i] == ErrorCode::DAY_NOT_OPEN);
    }
    // The sixth operation finds the queue empty and takes receipt number 1, so the next number is
    // 2. The failed receipts used up none, and the failed `DAY_CLOSE` left the day open.
    EXPECT_EQ(run(*sim, Op::RECEIPT).error, std::nullopt);
    EXPECT_EQ(sim->receipt_no(), 2);
    EXPECT_TRUE(sim->day_open());
    // All five failed operations carried this `ref`, and none was counted.
    EXPECT_EQ(sim->prints_of("f"), 0);
}

TEST(RgSimDriver, ErrorMessages) {
    EXPECT_EQ(sim_error_message(ErrorCode::TIMEOUT),
              "A pénztárgép nem válaszolt időben (szimulált timeout).");
    EXPECT_EQ(sim_error_message(ErrorCode::DEVICE_OFFLINE),
              "A pénztárgép nem elérhető (szimulált kapcsolat-hiba).");
    // This code and the next have no text of their own and get the fallback with the code name.
    EXPECT_EQ(sim_error_message(ErrorCode::OPERATOR_REPORTED_FAILURE),
              "Szimulált hiba: OPERATOR_REPORTED_FAILURE");
    EXPECT_EQ(sim_error_message(ErrorCode::UNSUPPORTED_CAPABILITY),
              "Szimulált hiba: UNSUPPORTED_CAPABILITY");
}

TEST(RgSimDriver, BlindProfile) {
    // Any mode other than "ack" selects the blind profile, while `capabilities` still shows the
    // text as given.
    auto sim = make(Json{{"confirm_mode", "manual"}});
    EXPECT_EQ(sim->capabilities().confirm_mode, "manual");
    Recorder rec;
    auto open = run(*sim, Op::DAY_OPEN, Json{{"float_amount", 0}}, &rec);
    EXPECT_EQ(open.status, "sent_unconfirmed");
    EXPECT_TRUE(rec.states.empty());
    // The day counts as open at once, before any confirmation by the operator.
    EXPECT_TRUE(sim->day_open());
    EXPECT_EQ(open.action->action, OperatorActionCode::CONFIRM_PRINTED);
    EXPECT_EQ(open.action->confirm_options, (std::vector<std::string>{"done", "failed"}));
    EXPECT_EQ(open.action->instructions_hu,
              "Napnyitás elküldve a pénztárgépnek (vak csatorna).\n"
              "Ellenőrizd: a pénztárgép kinyomtatta a bizonylatot?\n"
              "— Ha igen: jóváhagyás (Kinyomtatódott).\n"
              "— Ha nem: jelöld sikertelennek — a művelet újraküldhető.");
    auto receipt = run(*sim, Op::RECEIPT, Json{{"_computed", {{"total", 10}, {"rounding", 0}}}});
    // In the blind profile the data arrives in `pending_result`, with `confirmed` as the last key,
    // and `result` stays empty.
    EXPECT_EQ(dump_compact(*receipt.pending_result),
              R"({"z_no":1,"receipt_no":1,"total":10,"rounding":0,"confirmed":false})");
    EXPECT_FALSE(receipt.result);
    auto close = run(*sim, Op::DAY_CLOSE);
    // `substr` counts bytes, and accented letters take two in UTF-8. The first 50 bytes lie within
    // the opening sentence, so the shared question after it is not compared here.
    EXPECT_EQ(close.action->instructions_hu.substr(0, 50),
              std::string("Z-zárás elküldve a pénztárgépnek (vak csatorna).\n").substr(0, 50));
    EXPECT_EQ(dump_compact(*close.pending_result), R"({"z_no":1})");
}

TEST(RgSimDriver, OptionsCapabilitiesAndLimits) {
    // The number 0 and the empty string are not booleans; both must be read as false.
    auto sim = make(Json{{"can_day_open_close", 0},
                         {"records_payment_method", ""},
                         {"max_item_amount", 99999},
                         {"prints_item_names", false},
                         {"max_item_name_len", 32}});
    auto c = sim->capabilities();
    EXPECT_FALSE(c.can_day_open);
    EXPECT_FALSE(c.can_day_close);
    EXPECT_FALSE(c.records_payment_method);
    EXPECT_TRUE(c.can_sell && c.can_refund && c.can_storno && c.can_cash_in && c.can_cash_out &&
                c.can_query_daily && c.can_plu_sync);
    EXPECT_EQ(c.confirm_mode, "ack");
    // `max_items_per_receipt` is null because the driver does not set it.
    EXPECT_EQ(dump_compact(to_json(sim->limits())),
              R"({"max_item_name_len":32,"charset":"utf8","max_item_amount":99999,)"
              R"("prints_item_names":false,"max_items_per_receipt":null})");
    // The same refusal as in the counter test, but with `can_day_open_close` off it points to the
    // device and carries an action.
    auto refused = run(*sim, Op::RECEIPT);
    EXPECT_EQ(refused.error->message_hu,
              "A pénztárgépen nincs megnyitva a nap. Nyisd meg a napot a pénztárgépen kézzel.");
    EXPECT_EQ(refused.error->operator_action, OperatorActionCode::OPEN_DAY_ON_DEVICE);
    EXPECT_EQ(sim->health(), (Json{{"state", "ok"}, {"day_open", false}}));
    EXPECT_EQ(dump_compact(to_json(make()->limits())),
              R"({"max_item_name_len":64,"charset":"utf8","max_item_amount":null,)"
              R"("prints_item_names":true,"max_items_per_receipt":null})");
}

TEST(RgSimDriver, PrintDelayIsWaitedOnTheCallersThread) {
    std::vector<double> waited;
    DeviceDescriptor d{.id = "s", .brand = "sim"};
    // Records the seconds instead of sleeping. `waited` is declared before `sim`, so the captured
    // reference stays valid for the driver's whole life.
    SimDriver sim(d, [&](std::chrono::duration<double> s) { waited.push_back(s.count()); });
    // The empty callback shows that progress is optional. No delay was configured, so the default
    // 0.05 is expected.
    sim.execute(Op::PLU_SYNC, Json::object(), {});
    EXPECT_EQ(waited, std::vector<double>{0.05});
}

TEST(RgSimDriver, MockDevices) {
    auto mocks = mock_devices();
    ASSERT_EQ(mocks.size(), 2u);
    EXPECT_EQ(mocks[0].id, "USB VID:PID=F1F0:0001 SER=MOCKACK4B1D LOCATION=0-0.MOCK1");
    EXPECT_EQ(mocks[1].id, "USB VID:PID=F1F0:0002 SER=MOCKBLIND4B1D LOCATION=0-0.MOCK2");
    EXPECT_EQ(mocks[0].model, "SIM-ack (mock, automata)");
    EXPECT_EQ(mocks[1].model, "SIM-blind (mock, kezelői confirm)");
    for (const auto& m : mocks) {
        EXPECT_EQ(m.brand, "sim");
        EXPECT_EQ(m.kind, "cash_register");
        EXPECT_FALSE(m.ap_number);
        EXPECT_EQ(m.transport(), "mock");
        EXPECT_EQ(m.contact_state(), "online");
        EXPECT_EQ(m.connection["hwid"], m.id);
        EXPECT_EQ(m.connection["stable_identity"], true);
    }
    EXPECT_EQ(mocks[1].connection["vid_pid"], "f1f0:0002");
    // Builds real drivers from the descriptors, which proves that the options lead to the intended
    // profiles.
    EXPECT_EQ(SimDriver(mocks[0]).capabilities().confirm_mode, "ack");
    EXPECT_EQ(SimDriver(mocks[1]).capabilities().confirm_mode, "blind");
}

}  // namespace
