/*
 * Checks the Datecs driver from request to answer at three depths: the body text built for an
 * operation, whole operations against an emulated register over TCP and a pseudo-terminal, and
 * single answers fed through a mock line. The tests share the device() helper, which fixes the
 * sequence base at 100, so the first frame of a new driver carries 101 and scripted answers can
 * name that number. Much of the suite separates three endings: a plain failure, a frame sent with
 * no sign of life, and printing that began but was not seen to finish.
 */
#include "rg/datecs_driver.hpp"

#include <gtest/gtest.h>

#include "drivertest/driver_test_support.hpp"
#include "fakereg/datecs_emulator.hpp"
#include "fakereg/fake_register.hpp"
#include "rg/datecs_frame.hpp"
#include "rg/mock_transport.hpp"

namespace {

using drivertest::Progress;
using drivertest::quick_factory;
using fakereg::Action;
using fakereg::DatecsEmulator;
using fakereg::FakeRegister;
using fakereg::LineKind;
using fakereg::Millis;
using rg::Json;
using rg::Op;

const std::string ID(rg::datecs::ID_FIELD);

// An sn_base given by the test is kept; otherwise 100 is set. Answers scripted as "101" rely on
// this and on no earlier call having taken a number.
rg::DeviceDescriptor device(Json connection, Json options = Json::object()) {
    if (!options.contains("sn_base")) options["sn_base"] = 100;
    return drivertest::device("d1", "datecs", std::move(connection), std::move(options));
}

// The _computed block holds the totals that come back in the driver's result. The same receipt
// serves several tests, so a change here also changes the expected SLD bodies and result dumps.
const Json kReceipt = Json::parse(R"({
  "ref": "r1",
  "items": [{"name": "Bérlet", "qty": 1, "gross_unit_price": 5000, "vat_code": "27"}],
  "payments": [{"method": "CASH", "amount": 5000}],
  "_computed": {"total": 5000, "cash_part": 5000, "rounding": 0}})");

TEST(DatecsBodies, Table) {
    auto o = rg::DatecsOptions::from_json(Json{{"sn_base", 1}});
    // Each row gives an operation, its payload and the exact body. The VAT codes 5, 27, AJT and AM
    // come out as 1, 3, 4 and 5. A quantity of 1 leaves its field empty, while 2 and 0.25 are
    // written out. A lone cash payment has no amount even when the request gives one; in the split
    // payment the cash line without an amount takes cash_part, 5300. A storno without reason_code
    // gets 8, and the unknown cash-out reason X falls back to 31, the code of SKIM.
    const std::tuple<Op, Json, std::string> cases[] = {
        {Op::DAY_OPEN, Json{{"float_amount", 20000}}, "OP|LOCA||20000"},
        {Op::DAY_CLOSE, Json::object(), "DC|0|0|1|1"},
        {Op::RECEIPT, kReceipt, "SLD|||||||1|Bérlet|3|5000|||P|"},
        {Op::RECEIPT, Json::parse(R"({"items": [
            {"name": "A", "qty": 2, "gross_unit_price": 1500, "vat_code": "5"},
            {"name": "B", "qty": 1, "gross_unit_price": 7000, "vat_code": "AJT", "discount_pct": 10}],
            "payments": [{"method": "CARD", "amount": 4000}, {"method": "CASH"}],
            "_computed": {"total": 9300, "cash_part": 5300, "rounding": 0}})"),
         "SLD|||||||2|A|1|1500|2||B|4|7000||M10.00|N|4000|P|5300"},
        {Op::RECEIPT, Json::parse(R"({"items": [
            {"name": "C", "qty": 0.25, "gross_unit_price": 100, "vat_code": "AM"}],
            "payments": [{"method": "VOUCHER_3", "amount": 25}, {"method": "CARD"}]})"),
         "SLD|||||||1|C|5|100|0.25||O3|25|N|"},
        {Op::STORNO, Json::parse(R"({"original": {"z_no": 12, "receipt_no": 34},
            "customer": {"name": "Kiss Anna"}})"),
         "STORNO|12|34|8||Kiss Anna||||||||||"},
        {Op::STORNO, Json::parse(R"({"original": {"z_no": 12, "receipt_no": null},
            "reason_code": 3, "note": "n", "customer": {"name": "K", "city": "Pécs"}})"),
         "STORNO|12||3||K||Pécs||||n||||"},
        {Op::CASH_MOVEMENT, Json{{"direction", "in"}, {"reason_code", "FLOAT"}, {"amount", 500}},
         "RA|01|||0|LOCA|500"},
        {Op::CASH_MOVEMENT, Json{{"direction", "out"}, {"reason_code", "WAGE"}, {"amount", 9}},
         "PO|35|||0|LOCA|9"},
        {Op::CASH_MOVEMENT, Json{{"direction", "out"}, {"reason_code", "SKIM"}, {"amount", 9}},
         "PO|31|||0|LOCA|9"},
        {Op::CASH_MOVEMENT, Json{{"direction", "out"}, {"reason_code", "X"}, {"amount", 9}},
         "PO|31|||0|LOCA|9"},
    };
    for (const auto& [op, payload, want] : cases) {
        auto b = rg::datecs::build_body(op, payload, o);
        // ASSERT is needed because the next line dereferences the text. The streamed message is
        // evaluated only on failure, which is when a refusal is there to be read.
        ASSERT_TRUE(b.text) << want << " " << rg::to_json(b.refusal->error.value()).dump();
        EXPECT_EQ(*b.text, want);
    }
    // dc_params replaces the whole parameter list after DC, and operator replaces LOCA.
    auto custom =
        rg::DatecsOptions::from_json(Json{{"dc_params", "1|1|1|1"}, {"operator", "KASSZA"}});
    EXPECT_EQ(*rg::datecs::build_body(Op::DAY_CLOSE, {}, custom).text, "DC|1|1|1|1");
    // A float of 0 is a valid amount and is sent as "0"; only a missing float_amount is refused,
    // as the next test shows.
    EXPECT_EQ(*rg::datecs::build_body(Op::DAY_OPEN, Json{{"float_amount", 0}}, custom).text,
              "OP|KASSZA||0");
}

TEST(DatecsBodies, RefusalsSendNothing) {
    FakeRegister reg(LineKind::Tcp, std::make_shared<DatecsEmulator>());
    rg::DatecsDriver drv(device(reg.connection()), quick_factory());
    // The bar separates the fields of a frame, so a name that contains one would shift the fields
    // after it.
    Json piped = kReceipt;
    piped["items"][0]["name"] = "Bér|let";
    // Inside the raw string "\n" is a JSON escape, so the parsed city holds a real line feed, a
    // character that also ends a frame.
    Json crlf =
        Json::parse(R"({"original": {"z_no": 1}, "customer": {"name": "A", "city": "x\ny"}})");
    // The third element is what the message quotes after its fixed opening. It is mostly a field
    // name, but for PLU_SYNC and REFUND a whole sentence takes that place. A z_no of 0 is refused
    // in the same words as a missing one.
    const std::tuple<Op, Json, std::string> cases[] = {
        {Op::RECEIPT, piped, "'name'"},
        {Op::RECEIPT, Json::object(), "'items'"},
        {Op::DAY_OPEN, Json::object(), "'float_amount'"},
        {Op::STORNO, Json::parse(R"({"original": {"z_no": 0}, "customer": {"name": "A"}})"),
         "'original.z_no (a Datecs-hez a konkrét Z-szám kötelező)'"},
        {Op::STORNO, Json::parse(R"({"customer": {"name": "A"}})"),
         "'original.z_no (a Datecs-hez a konkrét Z-szám kötelező)'"},
        {Op::STORNO, crlf, "'city'"},
        {Op::PLU_SYNC, Json::object(),
         "'PLU-szinkron: tételenkénti STP-t az engine ütemezve küld (F3)'"},
        {Op::REFUND, Json::object(), "'Nem támogatott művelet: refund'"},
    };
    for (const auto& [op, payload, key] : cases) {
        auto out = drv.execute(op, payload, {});
        ASSERT_EQ(out.status, "failed");
        EXPECT_EQ(out.error->error, rg::ErrorCode::INPUT_REJECTED);
        EXPECT_EQ(out.error->message_hu, "Hiányzó/hibás mező a kéréshez: " + key);
    }
    // No connection and an unmoved counter show that the refusal comes before the transport is
    // used and before a sequence number is taken.
    EXPECT_EQ(reg.connections(), 0);
    EXPECT_EQ(drv.sequence(), 100);
}

// The parameter selects the kind of line, so each TEST_P below runs once over TCP and once over a
// pseudo-terminal.
class DatecsOverLine : public ::testing::TestWithParam<LineKind> {};

// The steps build on each other: the emulator keeps its day state between calls, and each call
// takes the next sequence number, so health gets 101, the day opening 102 and the receipt 103.
// Adding or moving a call shifts the numbers expected at the end.
TEST_P(DatecsOverLine, DayOfWorkAgainstTheEmulator) {
    auto emu = std::make_shared<DatecsEmulator>();
    FakeRegister reg(GetParam(), emu);
    rg::DatecsDriver drv(device(reg.connection()), quick_factory());

    EXPECT_EQ(drv.health(), (Json{{"state", "online"}}));  // takes sequence number 101
    Progress p;
    auto open = drv.execute(Op::DAY_OPEN, Json{{"float_amount", 20000}}, p.cb());
    ASSERT_EQ(open.status, "done");
    EXPECT_EQ(*open.result, (Json{{"gep_uzenet", "Nap megnyitva"}}));

    auto receipt = drv.execute(Op::RECEIPT, kReceipt, p.cb());
    ASSERT_EQ(receipt.status, "done");
    // Comparing the dump rather than the object pins the order of the members as well as their
    // values.
    EXPECT_EQ(receipt.result->dump(),
              R"({"gep_uzenet":"Nyugta kész: 1","total":5000,"rounding":0})");

    auto cash =
        drv.execute(Op::CASH_MOVEMENT,
                    Json{{"direction", "out"}, {"reason_code", "SKIM"}, {"amount", 1000}}, p.cb());
    EXPECT_EQ(cash.status, "done");
    auto storno = drv.execute(
        Op::STORNO,
        Json::parse(R"({"original": {"z_no": 12, "receipt_no": 1}, "customer": {"name": "A"}})"),
        p.cb());
    EXPECT_EQ(storno.status, "done");
    auto close = drv.execute(Op::DAY_CLOSE, Json::object(), p.cb());
    ASSERT_EQ(close.status, "done");
    EXPECT_EQ((*close.result)["gep_uzenet"], "Napi zárás kész, Z=1");

    // One PRINTING notice per operation that printed.
    EXPECT_EQ(p.calls, std::vector<std::string>(5, "PRINTING"));
    auto reqs = reg.requests();
    // Six requests stand against five PRINTING notices, because the health probe is a request that
    // prints nothing. The ASSERT guards the indexing below.
    ASSERT_EQ(reqs.size(), 6u);
    // Recorded requests come without the line end. The probe sent by health() uses the driver's
    // own counter and a checksum, unlike probe_frame(), which has a fixed number 1 and an empty
    // checksum field.
    EXPECT_EQ(reqs[0],
              ID + "|" + std::to_string(rg::datecs::crc32_of("|101|1|NOP")) + "|101|1|NOP");
    EXPECT_EQ(reqs[1], ID + "|" + std::to_string(rg::datecs::crc32_of("|102|1|OP|LOCA||20000")) +
                           "|102|1|OP|LOCA||20000");
    // Only the part from the sequence number on is searched for, which leaves the checksum out of
    // the comparison.
    EXPECT_NE(reqs[2].find("|103|1|SLD|||||||1|Bérlet|3|5000|||P|"), std::string::npos);
    EXPECT_EQ(emu->state().printed.size(), 5u);
    EXPECT_FALSE(emu->state().day_open);
}

TEST_P(DatecsOverLine, DroppedLineAfterThePrintingCommandAsksTheOperator) {
    auto emu = std::make_shared<DatecsEmulator>();
    // No DAY_OPEN is executed in this test, so the day is opened directly in the emulator. That
    // also leaves 101 as the number of the receipt, which the scripted progress line has to carry
    // to be accepted.
    emu->set_day_open(true);
    FakeRegister reg(GetParam(), emu);
    rg::DatecsDriver drv(device(reg.connection()), quick_factory());
    // The register takes the receipt, reports progress, then the line dies.
    reg.on_contains(
        "SLD", {Action::device_muted(), Action::send(DatecsEmulator::line("101", "0", "Nyomtatás")),
                Action::drop()});
    Progress p;
    auto out = drv.execute(Op::RECEIPT, kReceipt, p.cb());
    // The ack 0 line proved that the register was working on the receipt, so the loss of the line
    // ends in awaiting_operator. Without such a line the same loss gives sent_unconfirmed, as
    // ChannelFailuresBeforeAndAfterSending shows.
    ASSERT_EQ(out.status, "awaiting_operator");
    EXPECT_EQ(out.action->action, rg::OperatorActionCode::CONFIRM_PRINTED);
    EXPECT_EQ((*out.pending_result)["gep_uzenet"], "kezelői megerősítéssel zárva");
    EXPECT_EQ(p.calls, std::vector<std::string>{"PRINTING"});
    EXPECT_EQ(reg.requests().size(), 1u);  // never sent again
    // One printed document and one request together show that the receipt was taken and that no
    // retry doubled it.
    EXPECT_EQ(emu->state().printed.size(), 1u);
}

// The lambda supplies the suffix of the test name. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Lines, DatecsOverLine, ::testing::Values(LineKind::Tcp, LineKind::Pty),
                         [](const auto& i) { return i.param == LineKind::Tcp ? "Tcp" : "Pty"; });

TEST(DatecsDriver, RegisterRefusalsByMessage) {
    // The ack is -1 in each row, so only the wording tells the cases apart. The row in capitals
    // shows that matching ignores case for accented letters too. A text that fits no known phrase,
    // such as the one about paper, becomes INPUT_REJECTED with no operator action.
    const std::tuple<std::string, rg::ErrorCode, std::optional<rg::OperatorActionCode>> cases[] = {
        {"Napizárás szükséges", rg::ErrorCode::DAY_CLOSE_REQUIRED, std::nullopt},
        {"Napnyitás szükséges", rg::ErrorCode::DAY_NOT_OPEN,
         rg::OperatorActionCode::OPEN_DAY_ON_DEVICE},
        {"NAPNYITÁS SZÜKSÉGES", rg::ErrorCode::DAY_NOT_OPEN,
         rg::OperatorActionCode::OPEN_DAY_ON_DEVICE},
        {"A nap nincs megnyitva", rg::ErrorCode::DAY_NOT_OPEN,
         rg::OperatorActionCode::OPEN_DAY_ON_DEVICE},
        {"Nap már meg van nyitva", rg::ErrorCode::DAY_ALREADY_OPEN, std::nullopt},
        {"Már nyitva", rg::ErrorCode::DAY_ALREADY_OPEN, std::nullopt},
        {"Papír kifogyott", rg::ErrorCode::INPUT_REJECTED, std::nullopt},
    };
    for (const auto& [msg, code, action] : cases) {
        // Each row gets a new line and a new driver, so the frame is numbered 101 again and fits
        // the answer fed in advance. The test keeps its own pointer to read the connection data
        // afterwards.
        auto line = std::make_shared<rg::MockLine>();
        line->feed(DatecsEmulator::line("101", "-1", msg));
        rg::DatecsDriver drv(device(Json{{"port", "X"}}), rg::mock_transport_factory(line));
        auto out = drv.execute(Op::RECEIPT, kReceipt, {});
        ASSERT_EQ(out.status, "failed") << msg;
        EXPECT_EQ(out.error->error, code) << msg;
        EXPECT_EQ(out.error->operator_action, action) << msg;
        EXPECT_EQ(out.error->raw_code, "ack=-1");
        EXPECT_EQ(out.error->message_hu,
                  msg +
                      " — Ha a pénztárgép kijelzőjén HIBA-üzenet látható, nyomd meg a C (törlés) "
                      "gombot a nyugtázáshoz!");
        // The descriptor names only a port, so the 9600 seen here is the default that the driver
        // hands to the factory.
        EXPECT_EQ(line->connections().at(0)["default_baud"], 9600);
    }
}

TEST(DatecsDriver, StrayAnswersAreSkipped) {
    auto line = std::make_shared<rg::MockLine>();
    // The first frame is 101. The answer numbered 100 has ack 1 and would pass for success if the
    // number were not compared, and the garbage line parses to the number "?". The message checked
    // at the end proves that the third line was the one used.
    line->feed(DatecsEmulator::line("100", "1", "late answer of an earlier frame") + "garbage\r\n" +
               DatecsEmulator::line("101", "1", "OK"));
    rg::DatecsDriver drv(device(Json{{"port", "X"}}), rg::mock_transport_factory(line));
    auto out = drv.execute(Op::DAY_CLOSE, Json::object(), {});
    ASSERT_EQ(out.status, "done");
    EXPECT_EQ((*out.result)["gep_uzenet"], "OK");
}

TEST(DatecsDriver, TimeOutsAtEveryStep) {
    // The three limits are set apart on purpose, so that each block below can show which of them
    // ended the wait.
    const Json fast{{"read_timeout_s", 0.1}, {"window_s", 0.6}, {"stall_operator_s", 0.25}};
    {  // nothing at all after the frame went out: the operator checks the register
        FakeRegister reg(LineKind::Tcp, std::make_shared<fakereg::ScriptOnly>("\r\n"));
        rg::DatecsDriver drv(device(reg.connection(), fast), quick_factory());
        Progress p;
        auto out = drv.execute(Op::RECEIPT, kReceipt, p.cb());
        ASSERT_EQ(out.status, "sent_unconfirmed");
        EXPECT_EQ(out.action->action, rg::OperatorActionCode::CONFIRM_PRINTED);
        // rfind with position 0 tests for a prefix. The message shows whole seconds, so the 0.1 s
        // limit appears as 0.
        EXPECT_EQ(out.action->instructions_hu.rfind(
                      "A gép nem válaszolt 0 mp alatt — rossz port/baud, vagy a gép nincs "
                      "számítógép+ACK módban?\n",
                      0),
                  0u);
        // PRINTING is reported only once the register has shown progress, and here it never
        // answered.
        EXPECT_TRUE(p.calls.empty());
    }
    {  // in progress, then silence: the register waits for a key
        auto emu = std::make_shared<DatecsEmulator>();
        emu->set_day_open(true);
        emu->set_stall(true);
        FakeRegister reg(LineKind::Pty, emu);
        rg::DatecsDriver drv(device(reg.connection(), fast), quick_factory());
        Progress p;
        auto start = std::chrono::steady_clock::now();
        auto out = drv.execute(Op::RECEIPT, kReceipt, p.cb());
        ASSERT_EQ(out.status, "awaiting_operator");
        // The bound of 550 ms lies between the 250 ms stall limit and the 600 ms window, so it
        // holds only if the stall limit ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, Millis(550));
        EXPECT_EQ(out.action->action, rg::OperatorActionCode::PRESS_KEY_TO_CONTINUE);
        EXPECT_EQ(out.action->instructions_hu,
                  "A nyomtatás megállt — hosszú bizonylatnál a gép gombnyomásra vár.\n"
                  "Nyomj meg egy gombot a pénztárgépen, és várd meg a bizonylat teljes "
                  "kinyomtatását.\n☐ A bizonylat kinyomtatódott (jóváhagyás)");
        EXPECT_EQ(out.pending_result->dump(),
                  R"({"gep_uzenet":"kezelői megerősítéssel zárva","total":5000,"rounding":0})");
        EXPECT_EQ(p.calls, std::vector<std::string>{"PRINTING"});
        EXPECT_EQ(emu->state().printed.size(), 1u);
    }
    {  // in-progress lines keep coming until the window ends
        auto emu = std::make_shared<DatecsEmulator>();
        emu->set_day_open(true);
        // Fifty lines at 60 ms would run for about 3 s. The gaps stay below both the read and the
        // stall limit, which leaves the 0.6 s window to end the wait.
        emu->set_progress(50, Millis(60));
        FakeRegister reg(LineKind::Tcp, emu);
        rg::DatecsDriver drv(device(reg.connection(), fast), quick_factory());
        auto out = drv.execute(Op::RECEIPT, kReceipt, {});
        ASSERT_EQ(out.status, "awaiting_operator");
        EXPECT_EQ(out.action->action, rg::OperatorActionCode::PRESS_KEY_TO_CONTINUE);
    }
}

TEST(DatecsDriver, ChannelFailuresBeforeAndAfterSending) {
    {  // nothing reaches the register: failed, device offline
        FakeRegister reg(LineKind::Tcp, std::make_shared<DatecsEmulator>());
        Json conn = reg.connection();
        conn["port"] = 1;  // nothing listens on port 1 of loopback
        rg::DatecsDriver drv(device(conn), quick_factory());
        auto out = drv.execute(Op::DAY_OPEN, Json{{"float_amount", 1}}, {});
        ASSERT_EQ(out.status, "failed");
        EXPECT_EQ(out.error->error, rg::ErrorCode::DEVICE_OFFLINE);
        EXPECT_EQ(out.error->operator_action, rg::OperatorActionCode::CHECK_DEVICE);
        EXPECT_EQ(out.error->message_hu,
                  "A pénztárgép nem elérhető: TCP-végpont nem elérhető (127.0.0.1:1): Connection "
                  "refused");
        // health() reports the unreachable register as a state and does not throw.
        EXPECT_EQ(drv.health()["state"], "offline");
    }
    {  // the line dies right after the frame: the register may have printed
        FakeRegister reg(LineKind::Tcp, std::make_shared<DatecsEmulator>());
        // The drop is the only scripted action, so no progress line arrives before the loss. That
        // makes the outcome sent_unconfirmed and not awaiting_operator.
        reg.on_contains("SLD", {Action::drop()});
        rg::DatecsDriver drv(device(reg.connection()), quick_factory());
        auto out = drv.execute(Op::RECEIPT, kReceipt, {});
        ASSERT_EQ(out.status, "sent_unconfirmed");
        EXPECT_EQ(out.action->instructions_hu.rfind(
                      "A kapcsolat megszakadt a parancs elküldése után: A TCP-kapcsolat bontva "
                      "(EOF)\n",
                      0),
                  0u);
    }
    {  // a configuration error is not a channel failure: it passes
        // The serial transport is named without a port. The resulting error leaves execute() as an
        // exception, so callers must be ready for it beside the returned outcomes.
        rg::DatecsDriver drv(device(Json{{"transport", "serial"}}), quick_factory());
        EXPECT_THROW(drv.execute(Op::DAY_CLOSE, Json::object(), {}), rg::TransportConfigError);
    }
}

TEST(DatecsDriver, HealthStates) {
    FakeRegister silent(LineKind::Pty, std::make_shared<fakereg::ScriptOnly>("\r\n"));
    rg::DatecsDriver a(device(silent.connection(), Json{{"read_timeout_s", 0.2}}), quick_factory());
    EXPECT_EQ(a.health(), (Json{{"state", "no_response"}}));

    auto line = std::make_shared<rg::MockLine>();
    // Ack 0 gives "unknown" and ack 1 gives "online". The numbers 7 and 9 differ from the 101 and
    // 102 that are sent.
    line->feed(DatecsEmulator::line("7", "0", "?"));
    line->feed(DatecsEmulator::line("9", "1", "ok"));
    // With crc_mode "empty" the checksum field stays but holds nothing, which gives the double bar
    // in the sent frames.
    rg::DatecsDriver b(device(Json{{"port", "X"}}, Json{{"crc_mode", "empty"}}),
                       rg::mock_transport_factory(line));
    EXPECT_EQ(b.health(), (Json{{"state", "unknown"}}));
    EXPECT_EQ(b.health(), (Json{{"state", "online"}}));  // the sequence number is not checked
    EXPECT_EQ(line->sent().at(0), ID + "||101|1|NOP\r\n");
    EXPECT_EQ(line->sent().at(1), ID + "||102|1|NOP\r\n");
}

TEST(DatecsDriver, OptionsAndPublishedRecords) {
    auto o = rg::DatecsOptions::from_json(Json{{"stall_operator_s", 20}});
    // Setting stall_operator_s leaves stall_zaras_s without a value; one does not fill in the
    // other.
    EXPECT_FALSE(o.stall_zaras_s.has_value());
    // With no sn_base given, the base has to fall between 0 and 89999.
    EXPECT_GE(o.sn_base, 0);
    EXPECT_LT(o.sn_base, 90000);
    EXPECT_THROW(rg::DatecsOptions::from_json(Json{{"window_s", "long"}}), std::invalid_argument);
    rg::DatecsDriver drv(device(Json{{"port", "X"}}));
    auto caps = rg::to_json(drv.capabilities());
    EXPECT_EQ(caps["storno_ref"], "z_number_required");
    EXPECT_EQ(caps["plu_sync_window"], "closed_day_only");
    EXPECT_EQ(caps["can_refund"], false);
    EXPECT_EQ(caps["long_receipt_keypress"], true);
    EXPECT_EQ(drv.limits().max_item_name_len, 32);
}

}  // namespace
