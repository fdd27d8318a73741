/*
 * Checks the barcodes and refusals as plain functions first, then the driver over a mock line,
 * over an emulated register on TCP and on a pseudo-terminal, and finally through the job engine.
 * The helpers receipt and item build small payloads, while kReceipt is the full example shared by
 * several tests. Pauses takes the place of the sleeper, recording the requested waits and letting
 * a test act at a chosen one. The emulator adds up the codes it receives, so the total it closes
 * with can be compared with the one given to the cashier.
 */
#include "rg/k10_driver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <tuple>

#include "drivertest/driver_test_support.hpp"
#include "drivertest/engine_harness.hpp"
#include "fakereg/fake_register.hpp"
#include "fakereg/k10_emulator.hpp"
#include "rg/mock_transport.hpp"

namespace {

using drivertest::LogCapture;
using drivertest::Pauses;
using fakereg::FakeRegister;
using fakereg::K10Emulator;
using fakereg::LineKind;
using rg::Json;
using rg::Op;

// The id "k1" is what the log and engine tests look for later.
rg::DeviceDescriptor device(Json connection, Json options = Json::object()) {
    return drivertest::device("k1", "k10", std::move(connection), std::move(options));
}

// Two pieces at 1500 and one at 7000 less 10 % make 3000 + 6300 = 9300, equal to _computed.total,
// so the rounding check lets it through. The cash payment has no amount on purpose: the hint must
// then name it without a figure.
const Json kReceipt = Json::parse(R"({"ref": "r1", "items": [
    {"name": "Szolárium 10 perc", "qty": 2, "gross_unit_price": 1500, "vat_code": "27"},
    {"name": "Krém", "qty": 1, "gross_unit_price": 7000, "vat_code": "27", "discount_pct": 10}],
  "payments": [{"method": "CARD", "amount": 4000}, {"method": "CASH"}],
  "_computed": {"total": 9300, "cash_part": 5300, "rounding": 0}})");

// The whole text is compared, so any change of wording in the driver has to be repeated here. The
// 9300 comes from _computed and the payment line from tender_hint.
const char* kInstructions =
    "A tételek beütésre kerültek a pénztárgépen — a nyugtát NEKED kell lezárnod a gépen:\n"
    "1. Ellenőrizd a kijelzőn a végösszeget (9300 Ft).\n"
    "2. Zárd le a megfelelő fizetés-gombbal: KÁRTYA 4000 Ft + KÉSZPÉNZ.\n"
    "3. Várd meg a nyugta kinyomtatását.\n"
    "Ha a gép „nyissa meg a napot” üzenetet ír, előbb nyisd meg a napot a gépen, és a művelet "
    "újraküldhető.\n"
    "☐ A nyugta kinyomtatódott (jóváhagyás)";

// Covers both ends of the price field, 0 and 99999, and the padding between them: 875 must become
// 00875.
TEST(K10Barcode, PriceCodes) {
    const std::pair<long long, std::string> cases[] = {{0, "2300001000008"},
                                                       {100, "2300001001005"},
                                                       {875, "2300001008752"},
                                                       {2500, "2300001025001"},
                                                       {99999, "2300001999999"}};
    for (const auto& [price, code] : cases) {
        EXPECT_EQ(rg::k10::price_barcode("2300001", price), code);
        // Recomputes the check digit from the first twelve digits alone, apart from the assembly
        // of the code.
        EXPECT_EQ(rg::k10::ean13_check_digit(code.substr(0, 12)), code[12]);
    }
    EXPECT_EQ(rg::k10::code_line("2300001001005"), "2300001001005\r");
}

// A prefix one digit short, one digit long and with a letter, then a price just above and just
// below the allowed range.
TEST(K10Barcode, Refusals) {
    const std::tuple<std::string, long long, std::string> cases[] = {
        {"230001", 100, "Az ÁFA-PLU-prefixnek 7 számjegynek kell lennie: '230001'"},
        {"23000011", 100, "Az ÁFA-PLU-prefixnek 7 számjegynek kell lennie: '23000011'"},
        {"23000a1", 100, "Az ÁFA-PLU-prefixnek 7 számjegynek kell lennie: '23000a1'"},
        {"2300001", 100000, "A tétel-ár az 5 jegyű mezőbe nem fér be: 100000"},
        {"2300001", -1, "A tétel-ár az 5 jegyű mezőbe nem fér be: -1"},
    };
    for (const auto& [prefix, price, text] : cases) {
        try {
            rg::k10::price_barcode(prefix, price);
            // Reached only if nothing was thrown; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << prefix << " " << price;
        } catch (const rg::k10::CodeError& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
}

// Without computed the payload has no _computed block, so receipt_codes skips its comparison of
// totals and the tables can use discounts freely.
Json receipt(Json items, Json computed = Json()) {
    Json p{{"items", std::move(items)}, {"payments", Json::array({{{"method", "CASH"}}})}};
    if (!computed.is_null()) p["_computed"] = std::move(computed);
    return p;
}

// A null qty and a zero pct leave their fields out altogether. The defaults of receipt_codes, one
// piece and no discount, are thus exercised by absent fields rather than by explicit values.
Json item(double price, Json qty, const char* vat = "27", double pct = 0) {
    Json i{{"name", "Tétel"}, {"gross_unit_price", price}, {"vat_code", vat}};
    if (!qty.is_null()) i["qty"] = std::move(qty);
    if (pct != 0) i["discount_pct"] = pct;
    return i;
}

TEST(K10Codes, ReceiptTable) {
    // "5" is given as a number and "AM" as text, and both must work as prefixes. "27" is not
    // given, so the rows using it also show that the built-in entry survives the merge.
    auto prefixes = rg::K10Options::from_json(
                        Json{{"vat_plu_prefixes", Json{{"5", 2300002}, {"AM", "2300005"}}}})
                        .vat_plu_prefixes;
    // The first four rows fix the rounding of discounted prices: 875 and 225 come out whole, 2.5
    // goes to 2 and 7.5 to 8. The quantity 1.0 in the fifth row shows that a whole number written
    // as a fraction is accepted.
    const std::tuple<Json, std::vector<std::string>> cases[] = {
        {receipt({item(1000, 1, "27", 12.5)}), {"2300001008752"}},
        {receipt({item(250, Json(), "27", 10)}), {"2300001002255"}},
        {receipt({item(5, 1, "27", 50)}), {"2300001000022"}},
        {receipt({item(15, 1, "27", 50)}), {"2300001000084"}},
        {receipt({item(100, 2), item(2500, 1.0)}),
         {"2300001001005", "2300001001005", "2300001025001"}},
        {receipt({item(100, 1, "5"), item(100, 1, "27"), item(0, 1, "AM")}),
         {"2300002001004", "2300001001005", "2300005000004"}},
        {kReceipt, {"2300001015002", "2300001015002", "2300001063003"}},
    };
    for (const auto& [payload, codes] : cases) {
        auto c = rg::k10::receipt_codes(payload, prefixes);
        // The refusal text is read only when the assertion fails, which is when a refusal exists.
        ASSERT_FALSE(c.refusal) << payload.dump() << c.refusal->error->message_hu;
        EXPECT_EQ(c.barcodes, codes) << payload.dump();
    }
}

TEST(K10Codes, RefusalTable) {
    const auto builtin = rg::k10::plu_prefixes(Json());
    // The malformed prefix gets through plu_prefixes without complaint; the refusal is expected
    // only when an item with VAT code 18 is priced.
    const auto bad_prefix = rg::k10::plu_prefixes(Json{{"18", "23-0001"}});
    Json long_name = item(100, 1.5);
    // Longer than 30 characters and full of two-byte letters. The expected text stops after "még "
    // with its trailing space, the thirtieth character, which a cut by bytes would miss.
    long_name["name"] = "Árvíztűrő tükörfúrógép és még sok más";
    // The first row puts a valid item before the bad one, so a code already exists when the
    // refusal comes and has to be discarded. The row with 100000 pieces is priced at 0, which
    // shows that the quantity limit does not depend on the amount.
    const std::tuple<Json, std::map<std::string, std::string>, std::string> cases[] = {
        {receipt({item(100, 1), item(100, 1, "5")}), builtin,
         "Nincs ÁFA-PLU-prefix a(z) 5 kulcshoz — a K10-en ÁFA-körönként külön PLU kell "
         "(options.vat_plu_prefixes)"},
        {receipt({long_name}), builtin,
         "A K10-en csak egész mennyiség vihető be (kaptam: 1.5) — tétel: Árvíztűrő tükörfúrógép és "
         "még "},
        {receipt({item(100, 0.5)}), builtin,
         "A K10-en csak egész mennyiség vihető be (kaptam: 0.5) — tétel: Tétel"},
        {receipt({item(100, 1, "18")}), bad_prefix,
         "Az ÁFA-PLU-prefixnek 7 számjegynek kell lennie: '23-0001'"},
        {receipt({item(100000, 1)}), builtin, "A tétel-ár az 5 jegyű mezőbe nem fér be: 100000"},
        {receipt({item(0, 100000)}), builtin,
         "A K10-re egy tételből legfeljebb 99999 darab vihető be (kaptam: 100000) — tétel: Tétel"},
        // Two pieces of 5 Ft at 50 %: the register keys 2 + 2, the computed total is 5.
        {receipt({item(5, 2, "27", 50)}, Json{{"total", 5}, {"cash_part", 5}, {"rounding", 0}}),
         builtin,
         "A K10 darabonként kerekíti a kedvezményes árat, így a gépen 4 Ft lenne a végösszeg a "
         "számolt 5 Ft helyett — add meg a kedvezményes egységárat egész forintban, kedvezmény "
         "nélkül"},
    };
    for (const auto& [payload, prefixes, text] : cases) {
        auto c = rg::k10::receipt_codes(payload, prefixes);
        // Stops the test here, because the lines below dereference the refusal.
        ASSERT_TRUE(c.refusal) << text;
        EXPECT_EQ(c.refusal->status, "failed");
        EXPECT_EQ(c.refusal->error->error, rg::ErrorCode::INPUT_REJECTED);
        EXPECT_EQ(c.refusal->error->message_hu, text);
        EXPECT_FALSE(c.refusal->error->raw_code);
        EXPECT_FALSE(c.refusal->error->operator_action);
        // An empty list guards against a caller sending the codes of the items before the refused
        // one.
        EXPECT_TRUE(c.barcodes.empty());
    }
}

// An empty list and a null both fall back to cash, and an unknown method is shown by its code.
TEST(K10Codes, TenderHints) {
    const std::pair<Json, std::string> cases[] = {
        {kReceipt["payments"], "KÁRTYA 4000 Ft + KÉSZPÉNZ"},
        {Json::parse(R"([{"method": "VOUCHER_2"}])"), "VOUCHER_2"},
        {Json::parse(R"([{"method": "CASH", "amount": 100}])"), "KÉSZPÉNZ 100 Ft"},
        {Json::array(), "KÉSZPÉNZ"},
        {Json(), "KÉSZPÉNZ"},
    };
    for (const auto& [payments, hint] : cases) EXPECT_EQ(rg::k10::tender_hint(payments), hint);
}

TEST(K10DriverUnit, CapabilitiesLimitsAndUnsupported) {
    // The mock line counts its openings, which is how the end of this test proves that no channel
    // was used.
    auto line = std::make_shared<rg::MockLine>();
    rg::K10Driver drv(device(Json{{"port", "/dev/ttyACM0"}}), rg::mock_transport_factory(line));
    auto c = drv.capabilities();
    EXPECT_TRUE(c.can_sell);
    // Joined with || so that a single capability switched on by mistake fails the check.
    EXPECT_FALSE(c.can_day_open || c.can_day_close || c.can_refund || c.can_storno ||
                 c.can_cash_in || c.can_cash_out || c.can_query_daily || c.can_plu_sync ||
                 c.records_payment_method || c.needs_operator_login || c.long_receipt_keypress ||
                 c.prints_ref);
    EXPECT_EQ(c.confirm_mode, "blind");
    EXPECT_EQ(c.storno_ref, "unsupported");
    EXPECT_EQ(c.plu_sync_window, "any");
    auto l = drv.limits();
    EXPECT_FALSE(l.max_item_name_len || l.max_items_per_receipt);
    EXPECT_EQ(l.max_item_amount, 99999);
    EXPECT_FALSE(l.prints_item_names);
    for (Op op :
         {Op::DAY_OPEN, Op::DAY_CLOSE, Op::STORNO, Op::REFUND, Op::CASH_MOVEMENT, Op::PLU_SYNC}) {
        // The empty payload shows that the operation is refused before any field is read.
        auto o = drv.execute(op, Json::object(), {});
        ASSERT_EQ(o.status, "failed");
        EXPECT_EQ(o.error->error, rg::ErrorCode::UNSUPPORTED_CAPABILITY);
        EXPECT_EQ(o.error->message_hu,
                  "A K10 PC-ről csak tétel-bevitelt tud: " + std::string(rg::to_string(op)));
        EXPECT_FALSE(o.error->operator_action);
    }
    auto refused = drv.execute(Op::RECEIPT, receipt({item(100, 1.5)}), {});
    EXPECT_EQ(refused.status, "failed");
    // Neither the unsupported operations nor the refused receipt may open the line.
    EXPECT_EQ(line->opens(), 0);
}

class K10OverLine : public ::testing::TestWithParam<LineKind> {};

// Every piece is keyed as its own code with the pause after it; the register's own total is
// the one the cashier is told to check.
TEST_P(K10OverLine, KeysEveryPieceThenLeavesTheCloseToTheCashier) {
    // Created before the driver runs, so the k10.tx events of the whole receipt are captured.
    LogCapture logs;
    auto emu = std::make_shared<K10Emulator>();
    FakeRegister reg(GetParam(), emu);
    Pauses pauses;
    // The empty factory makes the driver use the real transport, so the bytes pass through an
    // actual socket or terminal.
    rg::K10Driver drv(device(reg.connection(9600)), {}, pauses.sleeper());
    int progress_calls = 0;
    auto o = drv.execute(Op::RECEIPT, kReceipt, [&](const std::string&) { ++progress_calls; });
    ASSERT_EQ(o.status, "sent_unconfirmed");
    // The driver ignores the progress callback; a call here would mean that has changed.
    EXPECT_EQ(progress_calls, 0);
    EXPECT_EQ(o.action->action, rg::OperatorActionCode::CLOSE_RECEIPT_ON_DEVICE);
    EXPECT_EQ(o.action->instructions_hu, kInstructions);
    EXPECT_EQ(o.action->confirm_options, (std::vector<std::string>{"done", "failed"}));
    // cash_part is in the payload's _computed block but does not belong in the pending result.
    EXPECT_EQ(o.pending_result->dump(), R"({"confirmed":false,"total":9300,"rounding":0})");
    // One pause of 0.3 after each of the three codes, the last included, then the grace period of
    // 1.0.
    EXPECT_EQ(pauses.taken(), (std::vector<double>{0.3, 0.3, 0.3, 1.0}));

    // A finished send does not mean the register has read the bytes, so the test waits for all
    // three codes before comparing.
    ASSERT_TRUE(reg.wait_requests(3));
    // 7000 less 10 % travels as 06300, and each code ends in CR with no LF.
    EXPECT_EQ(reg.received(), "2300001015002\r2300001015002\r2300001063003\r");
    auto tx = logs.events("k10.tx");
    ASSERT_EQ(tx.size(), 3u);
    EXPECT_EQ(tx[2]["device_id"], "k1");
    EXPECT_EQ(tx[2]["barcode"], "2300001063003");
    EXPECT_EQ(tx[2]["level"], "info");
    EXPECT_EQ(emu->state().rejected.size(), 0u);
    // Closing plays the cashier's part. The register's own sum, 1500 + 1500 + 6300, must equal the
    // total in the instructions.
    EXPECT_EQ(emu->close_receipt(), 9300);
}

// The line drops after two of five codes: the two stay keyed, nothing is written again, and
// the cashier settles the half-keyed receipt instead of the job failing and being resent.
TEST_P(K10OverLine, PortBreaksMidReceipt) {
    auto emu = std::make_shared<K10Emulator>();
    FakeRegister reg(GetParam(), emu);
    int watch = -1;
    // A second descriptor on the terminal lets the test see the hang-up itself, independently of
    // the driver's transport.
    if (GetParam() == LineKind::Pty) watch = ::open(reg.pty_path().c_str(), O_RDWR | O_NOCTTY);
    emu->drop_after(2);
    Pauses pauses;
    // After the second code, wait until the register has really let go of the line, so that
    // the next writes meet a dead line.
    pauses.hook = [&](double s, std::size_t n) {
        // Acts only in the pause between items after the second code; the other pauses return at
        // once.
        if (s != 0.3 || n != 2) return;
        ASSERT_TRUE(emu->wait_drop());
        if (GetParam() == LineKind::Pty) {
            // No events are requested because poll reports POLLHUP regardless. The wait is limited
            // to five seconds, so a hang-up that never comes fails the test instead of blocking
            // it.
            pollfd p{watch, 0, 0};
            ASSERT_EQ(::poll(&p, 1, 5000), 1);
            EXPECT_TRUE(p.revents & POLLHUP);
        } else {
            // A socket has no descriptor here to watch, so the test connects a second time. The
            // count reaching 2 shows that the register has taken the probe and is done with the
            // driver's connection.
            int probe = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(reg.tcp_port()));
            ASSERT_EQ(::connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            // The deadline turns a register that never accepts the probe into a failed expectation
            // instead of an endless loop.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (reg.connections() < 2 && std::chrono::steady_clock::now() < give_up)
                ::usleep(1000);
            ::close(probe);
            EXPECT_EQ(reg.connections(), 2);
        }
    };
    LogCapture logs;
    rg::K10Driver drv(device(reg.connection(9600)), {}, pauses.sleeper());
    // Five pieces of one item give five equal codes, so the number received, not their content,
    // tells how far the keying got.
    auto o = drv.execute(Op::RECEIPT, receipt({item(100, 5)}), {});
    if (watch >= 0) ::close(watch);
    ASSERT_EQ(o.status, "sent_unconfirmed");
    EXPECT_EQ(o.action->action, rg::OperatorActionCode::CLOSE_RECEIPT_ON_DEVICE);
    // The count before the slash is left open: a write to a connection the peer has closed can
    // still succeed locally, so the driver may count more codes than the register got.
    EXPECT_NE(o.action->instructions_hu.find(" / 5 kód ment el"), std::string::npos)
        << o.action->instructions_hu;
    EXPECT_NE(o.action->instructions_hu.find("sztornózd a beütött tételeket"), std::string::npos);
    // Exactly the two codes from before the break. More would mean that something was keyed again.
    EXPECT_EQ(emu->state().open_receipt.size(), 2u);
    EXPECT_EQ(logs.events("k10.write_broken").size(), 1u);
    // Fewer than five rather than exactly two, for the same reason as the open count in the
    // message.
    EXPECT_LT(logs.events("k10.tx").size(), 5u);
    // On TCP the two connections are the driver's and the probe's, so the driver did not connect
    // again after the break.
    EXPECT_EQ(reg.connections(), GetParam() == LineKind::Tcp ? 2 : 0);
}

// The lambda gives each run a readable name, Tcp or Pty, in place of an index.
INSTANTIATE_TEST_SUITE_P(Lines, K10OverLine, ::testing::Values(LineKind::Tcp, LineKind::Pty),
                         [](const auto& i) { return i.param == LineKind::Tcp ? "Tcp" : "Pty"; });

// Nothing reached the register: a plain channel failure after the transport's own attempts.
TEST(K10Driver, UnreachableRegister) {
    Pauses pauses;
    rg::K10Driver drv(
        device(Json{
            {"transport", "tcp"}, {"host", "127.0.0.1"}, {"port", fakereg::closed_tcp_port()}}),
        {}, pauses.sleeper());
    auto o = drv.execute(Op::RECEIPT, kReceipt, {});
    ASSERT_EQ(o.status, "failed");
    EXPECT_EQ(o.error->error, rg::ErrorCode::DEVICE_OFFLINE);
    // Only the beginning is compared, since the port number after the address differs from run to
    // run.
    EXPECT_EQ(o.error->message_hu.rfind("A pénztárgép nem elérhető: TCP-végpont nem elérhető "
                                        "(127.0.0.1:",
                                        0),
              0u);
    EXPECT_EQ(o.error->operator_action, rg::OperatorActionCode::CHECK_DEVICE);
    // Three opening attempts have two pauses between them. No 0.3 or 1.0 of the driver's own
    // follows, because the failed opening leaves the send loop unreached.
    EXPECT_EQ(pauses.taken(), (std::vector<double>{1.0, 1.0}));
}

TEST(K10Driver, TransportSettingsAndOptionPacing) {
    auto line = std::make_shared<rg::MockLine>();
    Pauses pauses;
    // Both pacing values differ from the defaults, so a driver that ignored its options would fail
    // on the recorded pauses.
    rg::K10Driver drv(device(Json{{"port", "/dev/ttyACM0"}},
                             Json{{"inter_item_sleep_s", 0.05}, {"post_send_grace_s", 0.5}}),
                      rg::mock_transport_factory(line), pauses.sleeper());
    auto o = drv.execute(Op::RECEIPT, receipt({item(100, 2)}), {});
    EXPECT_EQ(o.status, "sent_unconfirmed");
    EXPECT_EQ(o.pending_result->dump(), R"({"confirmed":false})");
    // Without _computed there is no total to show, and the sentence must close without an empty
    // bracket.
    EXPECT_NE(o.action->instructions_hu.find("1. Ellenőrizd a kijelzőn a végösszeget.\n"),
              std::string::npos);
    EXPECT_EQ(pauses.taken(), (std::vector<double>{0.05, 0.05, 0.5}));
    EXPECT_EQ(line->sent(), (std::vector<std::string>{"2300001001005\r", "2300001001005\r"}));
    // One opening serves both codes; the line is not reopened for each piece.
    EXPECT_EQ(line->opens(), 1);
    EXPECT_EQ(line->closes(), 1);
    ASSERT_EQ(line->connections().size(), 1u);
}

TEST(K10EmulatorTest, BeepsAtWrongCodesAndClosedDay) {
    // Tests the emulator itself, since the driver tests rely on its rejected list and open receipt
    // to judge what was keyed.
    K10Emulator emu({"2300001"});
    emu.answer("2300001001006");  // wrong check digit
    emu.answer("2300002001002");  // no such PLU
    emu.answer("230000100100");   // short
    emu.answer("2300001001005");
    // The code accepted just before is refused once the day is closed, which makes the fourth
    // rejection. The piece already on the receipt stays there.
    emu.set_day_open(false);
    emu.answer("2300001001005");
    auto st = emu.state();
    EXPECT_EQ(st.rejected.size(), 4u);
    EXPECT_EQ(st.open_receipt.size(), 1u);
    EXPECT_EQ(st.display, "nyissa meg a napot");
}

}  // namespace

namespace {

// A receipt as a job: validated, keyed, SENT_UNCONFIRMED without PRINTING; the cashier closes
// it on the register and confirms. The other operations never reach the driver.
TEST(K10ThroughEngine, ReceiptJobAndRefusedOperations) {
    auto emu = std::make_shared<K10Emulator>();
    FakeRegister reg(LineKind::Pty, emu);
    Pauses pauses;
    auto drv = std::make_shared<rg::K10Driver>(device(reg.connection(9600)), rg::TransportFactory{},
                                               pauses.sleeper());
    drivertest::EngineHarness h({drv});
    Json payload = kReceipt;
    // Removed so that the engine has to supply the totals itself; the 9300 expected in the
    // finished job's result cannot come from the payload.
    payload.erase("_computed");
    auto job = h.run("k1", Op::RECEIPT, payload);
    ASSERT_EQ(job.state, rg::JobState::SENT_UNCONFIRMED);
    EXPECT_EQ(h.states, (std::vector<std::string>{"QUEUED", "SENDING", "SENT_UNCONFIRMED"}));
    // The cashier closes the receipt on the register before confirming, and the test keeps that
    // order.
    EXPECT_EQ(emu->close_receipt(), 9300);
    auto done = h.engine->confirm(job.job_id, "done");
    EXPECT_EQ(done.state, rg::JobState::DONE);
    EXPECT_EQ((*done.result)["total"], 9300);
    // The driver does not announce can_day_open, and submit throws before a job is made.
    EXPECT_THROW(h.engine->submit("k1", Op::DAY_OPEN, Json{{"float_amount", 0}}, "x"),
                 rg::ValidationError);
    Json over = kReceipt;
    // One above the driver's max_item_amount of 99999, so the limit is enforced at submission,
    // ahead of the check in price_barcode.
    over["items"][0]["gross_unit_price"] = 100000;
    EXPECT_THROW(h.engine->submit("k1", Op::RECEIPT, over, "y"), rg::ValidationError);
    // Still the three codes of the first job: neither refused submission sent anything to the
    // register.
    EXPECT_EQ(reg.requests().size(), 3u);
}

}  // namespace
