/*
 * Checks the FISCAT driver from the text of single frames up to whole jobs in the engine. The wire
 * tests compare bodies with literal text; the driver tests use a mock line for refusals and broken
 * writes, and an emulated register on TCP or a pseudo-terminal for full days. Pauses stands in for
 * the sleeper and records each wait, so the tests do not really wait and can check which pauses
 * were taken. Counters are checked in memory, in a test store and in the job store.
 */
#include "rg/fiscat_driver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "drivertest/driver_test_support.hpp"
#include "drivertest/engine_harness.hpp"
#include "fakereg/fake_register.hpp"
#include "fakereg/fiscat_emulator.hpp"
#include "rg/mock_transport.hpp"
#include "rg/register_body.hpp"

namespace {

using drivertest::LogCapture;
using drivertest::Pauses;
using fakereg::FakeRegister;
using fakereg::FiscatEmulator;
using fakereg::LineKind;
using rg::Json;
using rg::Op;

// The single cash part carries an amount on purpose: the frame must still end in "P|" with the
// amount empty. The total and rounding in _computed are what the pending result should repeat.
const Json kReceipt = Json::parse(R"({
  "ref": "r1",
  "items": [{"name": "Bérlet", "qty": 1, "gross_unit_price": 5000, "vat_code": "27"}],
  "payments": [{"method": "CASH", "amount": 5000}],
  "_computed": {"total": 5000, "cash_part": 5000, "rounding": 0}})");

// The null closing number covers a storno of the current day, and the bar in the city covers
// escaping inside an address. The missing address parts must still show up as empty fields.
const Json kStorno = Json::parse(R"({"ref": "s1", "original": {"z_no": null, "receipt_no": 34},
  "reason_code": 8, "customer": {"name": "Kiss Anna", "city": "Győr|Moson"}})");

// Must match the driver's first line, a line break and its check lines exactly, since the test
// compares the whole text.
const char* kSentLines =
    "A parancs elment a pénztárgépre (a csatorna egyirányú — a gép nem igazol vissza).\n"
    "Ellenőrizd: a bizonylat KINYOMTATÓDOTT?\n"
    "Ha a gép kijelzőjén „elutasítva” üzenet van, a művelet NEM történt meg — jelöld "
    "sikertelennek.\n"
    "☐ A bizonylat kinyomtatódott (jóváhagyás)";

// The fixed id "f1" is also the prefix of the counter keys that later tests look up.
rg::DeviceDescriptor device(Json connection, Json options = Json::object()) {
    return drivertest::device("f1", "fiscat", std::move(connection), std::move(options));
}

TEST(FiscatEscape, DollarFirstThenBar) {
    EXPECT_EQ(rg::fiscat::escape_field("A$B|C"), "A$0B$1C");
    // A literal "$1" must not look like an escaped bar, so its dollar is escaped too.
    EXPECT_EQ(rg::fiscat::escape_field("$1"), "$01");
    EXPECT_EQ(rg::fiscat::escape_field("Bérlet"), "Bérlet");
    // The round trip mixes both signs and text that already looks escaped: "$1|$0$" travels as
    // "$01$1$00$0" and must come back unchanged.
    EXPECT_EQ(FiscatEmulator::unescape(rg::fiscat::escape_field("$1|$0$")), "$1|$0$");
}

// Each row holds an operation, its payload and the exact body expected. The four-item receipt
// covers the remainder of a split payment: 3000 + 6300 + 25 + 10 makes 9335, and the cash part
// without an amount gets 9335 - 4000 - 10 = 5325. Item D has no quantity, so that field stays
// empty. The stornos cover a closing number of 12, of null and of 0; the last two must both give
// an empty field.
TEST(FiscatWire, FramePerOperation) {
    const std::tuple<Op, Json, std::string> cases[] = {
        {Op::DAY_OPEN, Json{{"float_amount", 20000}}, "OP|LOCA||20000"},
        {Op::DAY_CLOSE, Json::object(), "DC|0|0|0|0"},
        {Op::RECEIPT, kReceipt, "SLT|||0||||1|Bérlet|C00|5000||||P|"},
        {Op::RECEIPT, Json::parse(R"({"items": [
            {"name": "A|B", "qty": 2, "gross_unit_price": 1500, "vat_code": "5"},
            {"name": "Ő$", "qty": 1, "gross_unit_price": 7000, "vat_code": "AJT", "discount_pct": 10},
            {"name": "C", "qty": 0.25, "gross_unit_price": 100, "vat_code": "AM"},
            {"name": "D", "gross_unit_price": 10, "vat_code": "18"}],
            "payments": [{"method": "CARD", "amount": 4000}, {"method": "VOUCHER_2", "amount": 10},
                         {"method": "CASH"}],
            "_computed": {"total": 9335, "cash_part": 5325, "rounding": 0}})"),
         "SLT|||0||||4|A$1B|A00|1500|2|||Ő$0|D00|7000||M10.00||C|E00|100|0.25|||D|B00|10||||"
         "N|4000|O2|10|P|5325"},
        {Op::STORNO,
         Json::parse(R"({"original": {"z_no": 12, "receipt_no": 34}, "customer": {"name": "K"}})"),
         "STORNO|12|34|8||K||||||||||"},
        {Op::STORNO, kStorno, "STORNO||34|8||Kiss Anna||Győr$1Moson||||||||"},
        {Op::STORNO,
         Json::parse(R"({"original": {"z_no": 0}, "reason_code": 3, "customer": {"name": "K",
            "zip": "9021", "street": "Fő", "street_type": "utca", "number": "1/A"}})"),
         "STORNO|||3||K|9021||Fő|utca|1/A|||||"},
        {Op::CASH_MOVEMENT, Json{{"direction", "out"}, {"reason_code", "WAGE"}, {"amount", 20000}},
         "PO|35|||0|LOCA|20000|"},
        {Op::CASH_MOVEMENT, Json{{"direction", "out"}, {"reason_code", "SKIM"}, {"amount", 5}},
         "PO|31|||0|LOCA|5|"},
        {Op::CASH_MOVEMENT, Json{{"direction", "in"}, {"reason_code", "FLOAT"}, {"amount", 100}},
         "RA|01|||0|LOCA|100|"},
    };
    for (const auto& [op, payload, body] : cases) {
        auto b = rg::fiscat::build_body(op, payload, {});
        // The message reads the refusal, which exists only when there is no text; gtest evaluates
        // it only when the assertion fails.
        ASSERT_TRUE(b.text) << body << ": " << b.refusal->error->message_hu;
        EXPECT_EQ(*b.text, body);
        EXPECT_EQ(rg::fiscat::build_frame(*b.text), "fiscat/AEE|" + body + "\r\n");
    }
}

TEST(FiscatWire, RefusalsSendNothing) {
    auto line = std::make_shared<rg::MockLine>();
    Pauses pauses;
    rg::FiscatDriver drv(device(Json{{"port", "/dev/null"}}), rg::mock_transport_factory(line),
                         pauses.sleeper());
    // Each payload is a good one with a single fault, so the key in the refusal can come from that
    // fault alone.
    Json lf_name = kReceipt;
    lf_name["items"][0]["name"] = "Bér\nlet";
    Json cr_city = kStorno;
    cr_city["customer"]["city"] = "Győr\r";
    Json no_name = kStorno;
    no_name["customer"].erase("name");
    Json bad_vat = kReceipt;
    bad_vat["items"][0]["vat_code"] = "12";
    const std::tuple<Op, Json, std::string> cases[] = {
        {Op::RECEIPT, lf_name, "'name'"},
        {Op::STORNO, cr_city, "'city'"},
        {Op::STORNO, no_name, "'customer.name'"},
        {Op::RECEIPT, bad_vat, "'vat_code'"},
        {Op::RECEIPT, Json{{"payments", kReceipt["payments"]}}, "'items'"},
        {Op::DAY_OPEN, Json::object(), "'float_amount'"},
        {Op::CASH_MOVEMENT, Json{{"direction", "in"}}, "'amount'"},
        {Op::PLU_SYNC, Json::object(), "'Nem támogatott művelet: plu_sync'"},
        {Op::REFUND, kStorno, "'Nem támogatott művelet: refund'"},
    };
    for (const auto& [op, payload, key] : cases) {
        auto o = drv.execute(op, payload, {});
        ASSERT_EQ(o.status, "failed") << key;
        EXPECT_EQ(o.error->error, rg::ErrorCode::INPUT_REJECTED);
        EXPECT_EQ(o.error->message_hu, "Hiányzó/hibás mező a kéréshez: " + key);
        // Bad input names no step for the operator, unlike an unreachable register, which asks for
        // the device to be checked.
        EXPECT_FALSE(o.error->operator_action);
    }
    // No open and no pause means that the refusal came before the driver touched the line.
    EXPECT_EQ(line->opens(), 0);
    EXPECT_TRUE(pauses.taken().empty());
}

TEST(FiscatDriverUnit, CapabilitiesAndLimits) {
    // Creating the driver opens nothing, so a port that does not exist will do here.
    rg::FiscatDriver drv(device(Json{{"port", "x"}}, Json{{"max_item_name_len", 40}}));
    auto c = drv.capabilities();
    EXPECT_TRUE(c.can_day_open && c.can_day_close && c.can_sell && c.can_storno && c.can_cash_in &&
                c.can_cash_out && c.can_plu_sync);
    EXPECT_FALSE(c.can_refund || c.can_query_daily || c.needs_operator_login ||
                 c.long_receipt_keypress || c.prints_ref);
    EXPECT_EQ(c.confirm_mode, "blind");
    EXPECT_EQ(c.storno_ref, "current_day_ok");
    EXPECT_EQ(c.plu_sync_window, "closed_day_only");
    auto l = drv.limits();
    // The 40 comes from the option; the other limits that the driver does not set keep the
    // defaults of Limits.
    EXPECT_EQ(l.max_item_name_len, 40);
    EXPECT_EQ(l.charset, "utf8");
    EXPECT_TRUE(l.prints_item_names);
    EXPECT_FALSE(l.max_item_amount || l.max_items_per_receipt);
}

// Every register driver reads its numeric options through one reader: absent or null keeps the
// default, a number is taken, anything else refuses the device naming the driver and the key.
TEST(FiscatDriverUnit, NumericOptionsTakeNumbersOnly) {
    // Read from a fresh FiscatOptions, so the test still holds if the default number of attempts
    // changes.
    const int fallback = rg::FiscatOptions{}.open_retries;
    for (const auto& [options, expected] :
         std::vector<std::pair<Json, int>>{{Json::object(), fallback},
                                           {Json{{"open_retries", nullptr}}, fallback},
                                           {Json{{"open_retries", 5}}, 5},
                                           {Json{{"open_retries", 2.0}}, 2}}) {
        EXPECT_EQ(rg::FiscatOptions::from_json(options).open_retries, expected) << options;
    }
    // A number written as text is refused too: "5" is not read as 5.
    for (const Json& bad : {Json("5"), Json(true), Json::array({5}), Json::object()}) {
        try {
            (void)rg::FiscatOptions::from_json(Json{{"open_retries", bad}});
            // Reached only if the bad value was accepted without an exception.
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "FISCAT: option open_retries") << bad;
        }
    }
    try {
        (void)rg::regbody::number_option(Json{{"read_timeout_s", "x"}}, "read_timeout_s", 1, "K10");
        // The same reader with another driver's name: the start of the message comes from the
        // argument and is not fixed to FISCAT.
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "K10: option read_timeout_s");
    }
    // Options that are no object at all give the default and do not throw.
    EXPECT_EQ(rg::regbody::number_option(Json::array(), "read_timeout_s", 1.5, "K10"), 1.5);
}

// Runs the same day once per kind of line, since the pause after opening differs between them.
class FiscatOverLine : public ::testing::TestWithParam<LineKind> {};

// A whole day through the real transport: every operation reaches the register once, in its
// frame; each send pays the post-open pause (serial lines only) and the post-send grace.
TEST_P(FiscatOverLine, DayOfOperationsWithEstimates) {
    auto emu = std::make_shared<FiscatEmulator>();
    FakeRegister reg(GetParam(), emu);
    Pauses pauses;
    // Declared before the driver, which keeps only a pointer to it, so the store is destroyed
    // after the driver.
    drivertest::MemoryCounters store;
    rg::FiscatDriver drv(device(reg.connection(115200)), {}, pauses.sleeper());
    drv.set_counters(&store);
    int progress_calls = 0;
    auto progress = [&](const std::string&) { ++progress_calls; };

    struct Step {
        Op op;
        Json payload;
        Json pending;
    };
    const Json cash_out{{"direction", "out"}, {"reason_code", "WAGE"}, {"amount", 20000}};
    // The keys stand in the order the driver adds them, because the results are compared as dumped
    // text.
    const Json with_total{{"confirmed", false}, {"total", 5000}, {"rounding", 0}};
    auto receipt_pending = [&](int n) {
        Json p = with_total;
        p["receipt_no_estimated"] = n;
        return p;
    };
    // The storno and the cash movement between receipts 2 and 3 must not use up a receipt number.
    // The first close reports 1 and sets receipts back, so the next day starts at receipt 1 again
    // and its close reports 2.
    const std::vector<Step> steps = {
        {Op::DAY_OPEN, Json{{"float_amount", 20000}}, Json{{"confirmed", false}}},
        {Op::RECEIPT, kReceipt, receipt_pending(1)},
        {Op::RECEIPT, kReceipt, receipt_pending(2)},
        {Op::STORNO, kStorno, Json{{"confirmed", false}}},
        {Op::CASH_MOVEMENT, cash_out, Json{{"confirmed", false}}},
        {Op::RECEIPT, kReceipt, receipt_pending(3)},
        {Op::DAY_CLOSE, Json::object(), Json{{"confirmed", false}, {"z_no_estimated", 1}}},
        {Op::DAY_OPEN, Json{{"float_amount", 0}}, Json{{"confirmed", false}}},
        {Op::RECEIPT, kReceipt, receipt_pending(1)},
        {Op::DAY_CLOSE, Json::object(), Json{{"confirmed", false}, {"z_no_estimated", 2}}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto o = drv.execute(steps[i].op, steps[i].payload, progress);
        ASSERT_EQ(o.status, "sent_unconfirmed") << i;
        EXPECT_EQ(o.action->action, rg::OperatorActionCode::CONFIRM_PRINTED);
        EXPECT_EQ(o.action->instructions_hu, kSentLines);
        EXPECT_EQ(o.action->confirm_options, (std::vector<std::string>{"done", "failed"}));
        EXPECT_EQ(o.pending_result->dump(), steps[i].pending.dump()) << i;
        // The driver gets no reply, so the test waits here until the register has seen the frame
        // before it sends the next one.
        ASSERT_TRUE(reg.wait_requests(i + 1));
    }
    EXPECT_EQ(progress_calls, 0);
    auto requests = reg.requests();
    ASSERT_EQ(requests.size(), steps.size());
    // The register records a request without its CR LF, so the expected text ends at the last
    // field.
    EXPECT_EQ(requests[1], "fiscat/AEE|SLT|||0||||1|Bérlet|C00|5000||||P|");
    EXPECT_EQ(requests[3], "fiscat/AEE|STORNO||34|8||Kiss Anna||Győr$1Moson||||||||");
    EXPECT_EQ(requests[4], "fiscat/AEE|PO|35|||0|LOCA|20000|");
    EXPECT_EQ(requests[6], "fiscat/AEE|DC|0|0|0|0");

    // The register records a request before its emulator has printed it.
    auto st = emu->state();
    // Asks the emulator again every 2 ms until it has printed all documents, for at most 60
    // seconds, so a slow machine does not fail the test.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         st.printed.size() < steps.size() && std::chrono::steady_clock::now() < until;
         st = emu->state()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(st.rejected.empty());
    ASSERT_EQ(st.printed.size(), steps.size());
    // The printed fields are unescaped and leave out the command itself, so index 6 is the city:
    // closing number, receipt number, reason, an empty field, name, zip, city.
    EXPECT_EQ(st.printed[3].fields[6], "Győr|Moson");
    // The emulator counts for itself. Its numbers for the third receipt, the first receipt of the
    // second day and the second close must agree with the driver's estimates above.
    EXPECT_EQ(st.printed[5].receipt_no, 3);
    EXPECT_EQ(st.printed[8].receipt_no, 1);
    EXPECT_EQ(st.printed[9].z_no, 2);

    // The 0.8 is the pause after opening, expected on the serial kind of line only; the 3.0 is the
    // pause after the send. Ten steps therefore give 20 pauses on Pty and 10 on Tcp.
    std::vector<double> per_send =
        GetParam() == LineKind::Pty ? std::vector<double>{0.8, 3.0} : std::vector<double>{3.0};
    std::vector<double> expected;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        expected.insert(expected.end(), per_send.begin(), per_send.end());
    }
    EXPECT_EQ(pauses.taken(), expected);
    // The store holds the next number to give out, not the last one used: after closes 1 and 2 it
    // holds 3, and receipts are back at 1.
    EXPECT_EQ(store.values["f1/receipt_no"], 1);
    EXPECT_EQ(store.values["f1/z_no"], 3);
}

// Names the two runs Tcp and Pty in the test output in place of an index.
INSTANTIATE_TEST_SUITE_P(Lines, FiscatOverLine, ::testing::Values(LineKind::Tcp, LineKind::Pty),
                         [](const auto& i) { return i.param == LineKind::Tcp ? "Tcp" : "Pty"; });

TEST(FiscatDriver, UnreachableAfterEveryAttempt) {
    // Only the start of each error is compared, because the rest holds a port picked at run time
    // or the system's own text.
    const std::vector<std::pair<Json, std::string>> lines = {
        {Json{{"transport", "tcp"}, {"host", "127.0.0.1"}, {"port", fakereg::closed_tcp_port()}},
         "TCP-végpont nem elérhető (127.0.0.1:"},
        {Json{{"transport", "serial"}, {"port", "/nonexistent/ttyFISCAT"}},
         "Soros port nem nyitható (/nonexistent/ttyFISCAT): "},
    };
    for (const auto& [connection, error_start] : lines) {
        LogCapture logs;
        Pauses pauses;
        rg::FiscatDriver drv(device(connection), {}, pauses.sleeper());
        auto o = drv.execute(Op::RECEIPT, kReceipt, {});
        ASSERT_EQ(o.status, "failed");
        EXPECT_EQ(o.error->error, rg::ErrorCode::DEVICE_OFFLINE);
        EXPECT_EQ(o.error->message_hu.rfind(
                      "A pénztárgép nem elérhető (3 próba után): " + error_start, 0),
                  0u)
            << o.error->message_hu;
        EXPECT_EQ(o.error->operator_action, rg::OperatorActionCode::CHECK_DEVICE);
        // One pause follows each failed attempt, the third included. There is no pause after
        // opening or sending, since neither succeeded.
        EXPECT_EQ(pauses.taken(), (std::vector<double>{3.0, 3.0, 3.0}));
        auto warnings = logs.events("fiscat.open_retry");
        ASSERT_EQ(warnings.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(warnings[i]["level"], "warning");
            EXPECT_EQ(warnings[i]["device_id"], "f1");
            // Attempts are counted from 1 in the log.
            EXPECT_EQ(warnings[i]["attempt"], i + 1);
            EXPECT_EQ(warnings[i]["hiba"].get<std::string>().rfind(error_start, 0), 0u);
        }
    }
}

// The first attempt finds no bridge, the second reaches the register: one warning, one frame,
// one estimate.
TEST(FiscatDriver, SecondAttemptSends) {
    LogCapture logs;
    auto emu = std::make_shared<FiscatEmulator>();
    // The day has to be open beforehand, because this test sends a receipt without a day opening.
    emu->set_day_open(true);
    FakeRegister reg(LineKind::Tcp, emu);
    int calls = 0;
    const int dead = fakereg::closed_tcp_port();
    // Called once per attempt, so it can point the first one at a closed port and leave the later
    // ones the real address. It also checks that the transport gets one open attempt, which leaves
    // the repeating to the driver.
    rg::TransportFactory factory = [&](const Json& c, const rg::TransportOptions& o) {
        EXPECT_EQ(o.open_attempts, 1);
        EXPECT_EQ(o.default_baud, 115200);
        Json conn = c;
        if (++calls == 1) conn["port"] = dead;
        return rg::build_transport(conn, o);
    };
    Pauses pauses;
    rg::FiscatDriver drv(device(reg.connection()), factory, pauses.sleeper());
    auto o = drv.execute(Op::RECEIPT, kReceipt, {});
    ASSERT_EQ(o.status, "sent_unconfirmed");
    EXPECT_EQ((*o.pending_result)["receipt_no_estimated"], 1);
    EXPECT_EQ(logs.events("fiscat.open_retry").size(), 1u);
    // The two equal values have different causes: the first is the wait after the failed open, the
    // second the pause after the successful send.
    EXPECT_EQ(pauses.taken(), (std::vector<double>{3.0, 3.0}));
    ASSERT_TRUE(reg.wait_requests(1));
    EXPECT_EQ(reg.requests().size(), 1u);
    EXPECT_EQ(emu->state().printed.size(), 1u);
    // The failed first attempt took no number, so the second receipt is estimated as 2, not 3.
    EXPECT_EQ((*drv.execute(Op::RECEIPT, kReceipt, {}).pending_result)["receipt_no_estimated"], 2);
}

// A write that breaks may already have delivered the frame: the operator decides, the frame is
// not written again and the estimate is taken as for a sent receipt.
TEST(FiscatDriver, BrokenWriteIsNotRepeated) {
    LogCapture logs;
    auto line = std::make_shared<rg::MockLine>();
    // Makes the send fail with this text after the line has opened, which the driver must treat
    // differently from a failed open.
    line->fail_send("TCP írás-hiba: Broken pipe");
    Pauses pauses;
    rg::FiscatDriver drv(device(Json{{"port", "/dev/ttyX"}}), rg::mock_transport_factory(line),
                         pauses.sleeper());
    auto o = drv.execute(Op::RECEIPT, kReceipt, {});
    ASSERT_EQ(o.status, "sent_unconfirmed");
    EXPECT_EQ(o.action->action, rg::OperatorActionCode::CONFIRM_PRINTED);
    EXPECT_NE(o.action->instructions_hu.find("TCP írás-hiba: Broken pipe"), std::string::npos);
    EXPECT_NE(o.action->instructions_hu.find("Ellenőrizd: a bizonylat KINYOMTATÓDOTT?"),
              std::string::npos);
    // Compares the whole result as text, so the order of the keys counts as well.
    EXPECT_EQ(o.pending_result->dump(),
              R"({"confirmed":false,"total":5000,"rounding":0,"receipt_no_estimated":1})");
    // One open shows that the frame was not tried again, and one close shows that the early return
    // still released the line.
    EXPECT_EQ(line->opens(), 1);
    EXPECT_EQ(line->closes(), 1);
    EXPECT_TRUE(logs.events("fiscat.open_retry").empty());
    EXPECT_EQ(logs.events("fiscat.write_broken").size(), 1u);
    // Neither the pause after a send nor the wait before a retry is taken on this path.
    EXPECT_TRUE(pauses.taken().empty());
}

// No store is attached, so the numbers live in the driver itself. The close must set receipts back
// there too, which is why the second receipt is 1 again.
TEST(FiscatDriver, MemoryCountersWithoutStore) {
    auto line = std::make_shared<rg::MockLine>();
    Pauses pauses;
    rg::FiscatDriver drv(device(Json{{"port", "/dev/ttyX"}}, Json{{"operator", "KASSZA1"}}),
                         rg::mock_transport_factory(line), pauses.sleeper());
    EXPECT_EQ((*drv.execute(Op::RECEIPT, kReceipt, {}).pending_result)["receipt_no_estimated"], 1);
    // The null payload is enough, because closing the day reads nothing from it.
    EXPECT_EQ((*drv.execute(Op::DAY_CLOSE, {}, {}).pending_result)["z_no_estimated"], 1);
    EXPECT_EQ((*drv.execute(Op::RECEIPT, kReceipt, {}).pending_result)["receipt_no_estimated"], 1);
    drv.execute(Op::DAY_OPEN, Json{{"float_amount", 5}}, {});
    // The operator from the options replaces the default "LOCA", and the mock line shows the frame
    // with its CR LF.
    EXPECT_EQ(line->sent().back(), "fiscat/AEE|OP|KASSZA1||5\r\n");
}

// The register refuses names squeezed into Latin-1 look-alikes; the driver keeps the accents.
TEST(FiscatEmulatorTest, RefusesLookalikesAndClosedDay) {
    auto emu = std::make_shared<FiscatEmulator>();
    // Refused because the day is still closed; the same receipt text is accepted in other tests
    // once the day is open.
    emu->answer("fiscat/AEE|SLT|||0||||1|Bérlet|C00|5000||||P|");
    emu->set_day_open(true);
    // The bytes are the UTF-8 forms of û and õ, the Latin-1 letters that look like ű and ő.
    emu->answer("fiscat/AEE|SLT|||0||||1|T\xC3\xBBz\xC3\xB5|C00|5000||||P|");
    emu->answer("fiscat/AEE|SLT|||0||||1|Tűző|C00|5000||||P|");
    auto st = emu->state();
    EXPECT_EQ(st.rejected.size(), 2u);
    ASSERT_EQ(st.printed.size(), 1u);
    // Index 7 is the item name: six fields of the sale head and the item count come before it,
    // without the command.
    EXPECT_EQ(st.printed[0].fields[7], "Tűző");
    EXPECT_EQ(st.display, "OK");
}

}  // namespace

namespace {

// Every declared operation as a job: straight from SENDING to SENT_UNCONFIRMED, the operator's
// "done" makes it DONE with the estimate, the counters live in the job store.
TEST(FiscatThroughEngine, EveryOperationAsAJob) {
    auto emu = std::make_shared<FiscatEmulator>();
    FakeRegister reg(LineKind::Tcp, emu);
    Pauses pauses;
    auto drv = std::make_shared<rg::FiscatDriver>(device(reg.connection()), rg::TransportFactory{},
                                                  pauses.sleeper());
    drivertest::EngineHarness h({drv});
    Json receipt = kReceipt;
    // Without _computed in the request, the total of 5000 expected in the result below has to be
    // worked out on the way to the driver.
    receipt.erase("_computed");
    const std::vector<std::pair<Op, Json>> jobs = {
        {Op::DAY_OPEN, Json{{"float_amount", 20000}}},
        {Op::RECEIPT, receipt},
        {Op::STORNO, kStorno},
        {Op::CASH_MOVEMENT, Json{{"direction", "in"}, {"reason_code", "FLOAT"}, {"amount", 500}}},
        {Op::CASH_MOVEMENT, Json{{"direction", "out"}, {"reason_code", "SKIM"}, {"amount", 500}}},
        {Op::DAY_CLOSE, Json::object()},
    };
    for (const auto& [op, payload] : jobs) {
        // Cleared for each job, so the list compared below holds the states of this job alone.
        h.states.clear();
        auto job = h.run("f1", op, payload);
        ASSERT_EQ(job.state, rg::JobState::SENT_UNCONFIRMED) << rg::to_string(op);
        EXPECT_EQ(h.states, (std::vector<std::string>{"QUEUED", "SENDING", "SENT_UNCONFIRMED"}));
        auto done = h.engine->confirm(job.job_id, "done");
        h.io.restart();
        h.io.poll();
        EXPECT_EQ(done.state, rg::JobState::DONE);
        if (op == Op::RECEIPT) {
            // The day has a single receipt, so its estimate is 1, and the close that follows is
            // the first one.
            EXPECT_EQ((*done.result)["receipt_no_estimated"], 1);
            EXPECT_EQ((*done.result)["total"], 5000);
        }
        if (op == Op::DAY_CLOSE) {
            EXPECT_EQ((*done.result)["z_no_estimated"], 1);
        }
    }
    // Read from the job store, which shows that the driver used the engine's counters and not its
    // own memory. The close moved the closing number on to 2 and set receipts back to 1.
    EXPECT_EQ(h.store->counter_get("f1", "z_no", 1), 2);
    EXPECT_EQ(h.store->counter_get("f1", "receipt_no", 1), 1);
    ASSERT_TRUE(reg.wait_requests(jobs.size()));
    EXPECT_EQ(emu->state().printed.size(), jobs.size());
    EXPECT_TRUE(emu->state().rejected.empty());
}

}  // namespace
