/*
 * Drives the Euro-150 driver against an emulated register and checks the exact commands it sends,
 * the outcome it reports and the state the register is left in. A test builds an emulator, puts a
 * fake register in front of it on a TCP or Pty line, optionally scripts answers that replace or
 * hold back the emulator's own, and then calls the driver with a JSON payload. Rules have to be
 * registered before the call they should affect, because the session runs inside that call. The
 * payment is the dividing line: a failure before it voids the receipt, while silence after it
 * leaves the question open. The codec functions for return codes and Windows-1250 text are checked
 * directly at the end.
 */
#include "rg/euro150_driver.hpp"

#include <gtest/gtest.h>

#include "drivertest/driver_test_support.hpp"
#include "fakereg/euro150_emulator.hpp"
#include "fakereg/fake_register.hpp"
#include "rg/mock_transport.hpp"

namespace {

using drivertest::Progress;
using drivertest::quick_factory;
using fakereg::Action;
using fakereg::Euro150Emulator;
using fakereg::FakeRegister;
using fakereg::LineKind;
using rg::Json;
using rg::Op;

// The default read timeout is short so that a test which runs into silence still ends quickly.
// Tests that depend on a timeout pass their own value.
rg::DeviceDescriptor device(Json connection, Json options = Json{{"read_timeout_s", 0.3}}) {
    return drivertest::device("e1", "euro150", std::move(connection), std::move(options));
}

// Both arguments are JSON text spliced into the payload, so each must be a complete array. The
// _computed block stays at total 5000 whatever the items are, so tests with other items should not
// draw conclusions from the reported total.
Json receipt(const std::string& payments_json, const std::string& items_json = "") {
    std::string items =
        items_json.empty()
            ? R"([{"name": "Bérlet", "qty": 1, "gross_unit_price": 5000, "vat_code": "27"}])"
            : items_json;
    return Json::parse(R"({"ref": "r-1", "items": )" + items + R"(, "payments": )" + payments_json +
                       R"(, "_computed": {"total": 5000, "cash_part": 0, "rounding": 0}})");
}

// Keeps the part of each request before its first tab, so "SALEITEM\tREQ\t..." becomes "SALEITEM".
// A request without a tab is kept whole, because substr with npos takes the rest of the string.
std::vector<std::string> commands(const FakeRegister& reg) {
    std::vector<std::string> out;
    for (const auto& r : reg.requests()) out.push_back(r.substr(0, r.find('\t')));
    return out;
}

// Matches the whole request, so a missing or extra trailing tab counts as a difference. Empty
// fields at the end of a command are therefore checked too.
bool has_request(const FakeRegister& reg, const std::string& want) {
    for (const auto& r : reg.requests()) {
        if (r == want) return true;
    }
    return false;
}

// The normal order of a one-item receipt. GETFISCALINFO appears twice, once before the receipt is
// opened and once after the payment, where it supplies the receipt numbers for the result.
// DISCONECT with a single N is the spelling sent on the wire; DISCONNECT is a separate command,
// used when the first is refused.
const std::vector<std::string> kReceiptCommands = {"CONNECT",       "GETFISCALINFO", "BEGINRECEIPT",
                                                   "SALEITEM",      "SETREFNUM",     "PAYMENT",
                                                   "GETFISCALINFO", "DISCONECT"};

class Euro150OverLine : public ::testing::TestWithParam<LineKind> {};

TEST_P(Euro150OverLine, CashReceiptSessionByteForByte) {
    auto emu = std::make_shared<Euro150Emulator>();
    FakeRegister reg(GetParam(), emu);
    rg::Euro150Driver drv(device(reg.connection(38400)), quick_factory());
    Progress p;
    auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH", "amount": 5000}])"), p.cb());
    // Has to be an ASSERT, since the next check dereferences out.result. The value_or keeps the
    // failure message itself from reading an empty error.
    ASSERT_EQ(out.status, "done") << rg::to_json(out.error.value_or(rg::ErrorInfo{})).dump();
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(
        out.result->dump(),
        R"({"confirmed":true,"total":5000,"rounding":0,"receipt_status":"C","z_no":12,"receipt_no":1})");
    EXPECT_EQ(commands(reg), kReceiptCommands);
    auto r = reg.requests();
    EXPECT_EQ(r[0], "CONNECT\tREQ");
    EXPECT_EQ(r[2], "BEGINRECEIPT\tREQ\tR\tS");
    EXPECT_EQ(r[3], "SALEITEM\tREQ\tB\xE9rlet\t5000\t3\t1");  // Windows-1250 on the wire
    EXPECT_EQ(r[4], "SETREFNUM\tREQ\tr-1");
    EXPECT_EQ(r[5], "PAYMENT\tREQ");
    EXPECT_EQ(r[7], "DISCONECT\tREQ");
    // Exactly one progress call is expected for the whole receipt.
    EXPECT_EQ(p.calls, std::vector<std::string>{"PRINTING"});
    ASSERT_EQ(emu->state().printed.size(), 1u);
    EXPECT_EQ(emu->state().printed[0].ref, "r-1");
}

// Once PAYMENT has been sent, a lost answer does not tell whether paper came out. The driver must
// neither retry nor report failure, so it hands back a pending result with confirmed set to false
// and asks the operator.
TEST_P(Euro150OverLine, DroppedLineAfterThePaymentAsksTheOperator) {
    auto emu = std::make_shared<Euro150Emulator>();
    FakeRegister reg(GetParam(), emu);
    // The register prints, then the line dies before its answer arrives.
    reg.on([&](const std::string& r) { return r.rfind("PAYMENT", 0) == 0; },
           {Action::device_muted(), Action::drop()});
    rg::Euro150Driver drv(device(reg.connection(38400)), quick_factory());
    Progress p;
    auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), p.cb());
    ASSERT_EQ(out.status, "awaiting_operator");
    EXPECT_EQ(out.action->action, rg::OperatorActionCode::CONFIRM_PRINTED);
    EXPECT_EQ(out.pending_result->dump(), R"({"confirmed":false,"total":5000,"rounding":0})");
    auto sent = commands(reg);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "PAYMENT"), 1);  // never sent again
    EXPECT_EQ(emu->state().printed.size(), 1u);
}

// Runs each TEST_P once per line kind, with Tcp or Pty as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Lines, Euro150OverLine, ::testing::Values(LineKind::Tcp, LineKind::Pty),
                         [](const auto& i) { return i.param == LineKind::Tcp ? "Tcp" : "Pty"; });

// Shows how payments and items become fields. The last payment leaves its amount empty, so card
// 4000 plus cash gives "4000, R" and then an empty amount with "C". A lone cash payment or an
// empty list gives a bare PAYMENT. A percentage discount follows as a PRICEADJUST of its own and
// keeps its fraction, as 12.5 does. VAT codes 27, 5 and AM go out as 3, 1 and 5.
TEST(Euro150Driver, PaymentAndItemCommands) {
    struct Case {
        std::string payments, items;
        // Requests that must occur somewhere in the session. Their order and any further requests
        // are not checked here.
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {R"([{"method": "CARD", "amount": 5000}])", "", {"PAYMENT\tREQ\t\tR"}},
        {R"([{"method": "CARD", "amount": 4000}, {"method": "CASH"}])",
         "",
         {"PAYMENT\tREQ\t4000\tR", "PAYMENT\tREQ\t\tC"}},
        {R"([{"method": "VOUCHER_2", "amount": 5000}])", "", {"PAYMENT\tREQ\t\tE2"}},
        {R"([])",
         R"([{"name": "Szolárium ✓", "qty": 2, "gross_unit_price": 2500, "vat_code": "5", "discount_pct": 10}])",
         {"SALEITEM\tREQ\tSzol\xE1rium ?\t2500\t1\t2", "PRICEADJUST\tREQ\tD\tP\t10",
          "PAYMENT\tREQ"}},
        {R"([{"method": "CASH"}])",
         R"([{"name": "Krém", "qty": 1.5, "gross_unit_price": 1000, "vat_code": "AM", "discount_pct": 12.5}])",
         {"SALEITEM\tREQ\tKr\xE9m\t1000\t5\t1.5", "PRICEADJUST\tREQ\tD\tP\t12.5"}},
    };
    for (const auto& c : cases) {
        auto emu = std::make_shared<Euro150Emulator>();
        FakeRegister reg(LineKind::Tcp, emu);
        rg::Euro150Driver drv(device(reg.connection()), quick_factory());
        auto out = drv.execute(Op::RECEIPT, receipt(c.payments, c.items), {});
        EXPECT_EQ(out.status, "done") << c.payments;
        for (const auto& w : c.want) EXPECT_TRUE(has_request(reg, w)) << w;
    }
}

// An explicit refusal, even of PAYMENT, is a definite answer: nothing was printed, so the outcome
// is failed and not a question for the operator. Each case also checks that the session is still
// closed with DISCONECT.
TEST(Euro150Driver, RegisterRefusalsVoidTheReceipt) {
    struct Case {
        std::string name;
        // Gets both objects, so a case can either change the register's own state or replace a
        // single answer.
        std::function<void(Euro150Emulator&, FakeRegister&)> setup;
        rg::ErrorCode code;
        std::optional<std::string> raw;
        // An empty value is an expectation too: the error must then carry no operator action.
        std::optional<rg::OperatorActionCode> action;
        std::string message;
    };
    const Case cases[] = {
        {"not logged in at SALEITEM",
         [](Euro150Emulator&, FakeRegister& r) {
             r.on_contains("SALEITEM",
                           {Action::send(Euro150Emulator::line("SALEITEM", -2147024885))});
         },
         rg::ErrorCode::OPERATOR_NOT_LOGGED_IN, "0x8007000B", rg::OperatorActionCode::LOGIN_CASHIER,
         "A pénztárgépen nincs bejelentkezett pénztáros — jelentkezz be a gépen."},
        {"day closed", [](Euro150Emulator& e, FakeRegister&) { e.set_day_open(false); },
         rg::ErrorCode::DAY_NOT_OPEN, "0x810100E0", rg::OperatorActionCode::OPEN_DAY_ON_DEVICE,
         "A pénztárgépen nincs megnyitva a nap — a napnyitás CSAK a gépen, kézzel végezhető."},
        {"hex text code stays",
         [](Euro150Emulator&, FakeRegister& r) {
             // The code arrives already as hex text here, not as a signed decimal, and must reach
             // raw_code unchanged.
             r.on_contains("PAYMENT", {Action::send("PAYMENT\tRSP\t0x8004001C\n")});
         },
         rg::ErrorCode::INPUT_REJECTED, "0x8004001C", std::nullopt,
         "A gép elutasította a műveletet (PAYMENT)."},
        {"two-field answer",
         [](Euro150Emulator&, FakeRegister& r) {
             // The answer ends before the return code field, so the driver has no code to report
             // and raw_code becomes "?".
             r.on_contains("SALEITEM", {Action::send("SALEITEM\tRSP\n")});
         },
         rg::ErrorCode::INPUT_REJECTED, "?", std::nullopt,
         "A gép elutasította a műveletet (SALEITEM)."},
    };
    for (const auto& c : cases) {
        auto emu = std::make_shared<Euro150Emulator>();
        FakeRegister reg(LineKind::Tcp, emu);
        c.setup(*emu, reg);
        rg::Euro150Driver drv(device(reg.connection()), quick_factory());
        auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), {});
        ASSERT_EQ(out.status, "failed") << c.name;
        EXPECT_EQ(out.error->error, c.code) << c.name;
        EXPECT_EQ(out.error->raw_code, c.raw) << c.name;
        EXPECT_EQ(out.error->operator_action, c.action) << c.name;
        EXPECT_EQ(out.error->message_hu, c.message) << c.name;
        EXPECT_TRUE(emu->state().printed.empty()) << c.name;
        EXPECT_EQ(commands(reg).back(), "DISCONECT") << c.name;
        // The other three cases are refused at SALEITEM or PAYMENT, after BEGINRECEIPT was
        // accepted, so an open receipt has to be voided. The closed day is left out of this check.
        if (c.name != "day closed") {
            EXPECT_EQ(emu->state().voided.size(), 1u) << c.name;
        }
    }
}

TEST(Euro150Driver, SessionEdges) {
    {  // first CONNECT refused, second accepted; a receipt left open is voided first
        auto emu = std::make_shared<Euro150Emulator>();
        emu->refuse_next_connect();
        emu->set_receipt_open(true);
        FakeRegister reg(LineKind::Tcp, emu);
        rg::Euro150Driver drv(device(reg.connection()), quick_factory());
        auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), {});
        EXPECT_EQ(out.status, "done");
        auto c = commands(reg);
        // Only the start of the session matters here: the repeated CONNECT, and the void placed
        // after GETFISCALINFO but before the new BEGINRECEIPT.
        EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5),
                  (std::vector<std::string>{"CONNECT", "CONNECT", "GETFISCALINFO", "VOIDRECEIPT",
                                            "BEGINRECEIPT"}));
    }
    {  // DISCONECT refused: DISCONNECT; SETREFNUM refused: the receipt goes on; three fields
        auto emu = std::make_shared<Euro150Emulator>();
        FakeRegister reg(LineKind::Tcp, emu);
        // The rule does not catch the fallback, because "DISCONNECT" does not contain "DISCONECT".
        // The emulator answers that one itself.
        reg.on_contains("DISCONECT", {Action::send(Euro150Emulator::line("DISCONECT", -1))});
        reg.on_contains("SETREFNUM", {Action::send(Euro150Emulator::line("SETREFNUM", -1))});
        int fiscal = 0;
        // The && stops the counter from moving on other commands, so only the second
        // GETFISCALINFO, the one after the payment, gets the short answer. The count relies on the
        // predicate running once per request.
        reg.on(
            [&](const std::string& r) { return r.rfind("GETFISCALINFO", 0) == 0 && ++fiscal == 2; },
            {Action::send(Euro150Emulator::line("GETFISCALINFO", 0, {"C", "1"}))});
        rg::Euro150Driver drv(device(reg.connection()), quick_factory());
        auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), {});
        ASSERT_EQ(out.status, "done");
        // The short answer costs only the extra details: receipt_status, z_no and receipt_no are
        // all left out, although a status was sent, and the receipt still counts as confirmed.
        EXPECT_EQ(out.result->dump(), R"({"confirmed":true,"total":5000,"rounding":0})");
        EXPECT_EQ(commands(reg).back(), "DISCONNECT");
        EXPECT_EQ(emu->state().printed.size(), 1u);
    }
    {  // plu_sync: a session that refuses the operation
        FakeRegister reg(LineKind::Tcp, std::make_shared<Euro150Emulator>());
        rg::Euro150Driver drv(device(reg.connection()), quick_factory());
        auto out = drv.execute(Op::PLU_SYNC, Json::object(), {});
        ASSERT_EQ(out.status, "failed");
        EXPECT_EQ(out.error->error, rg::ErrorCode::UNSUPPORTED_CAPABILITY);
        EXPECT_EQ(out.error->message_hu, "A Euro-150 nem támogatja PC-ről: plu_sync");
        // The refusal comes after the session is opened, so the session must also be closed again.
        EXPECT_EQ(commands(reg),
                  (std::vector<std::string>{"CONNECT", "GETFISCALINFO", "DISCONECT"}));
    }
    {  // a TAB in a name is refused before anything is sent
        FakeRegister reg(LineKind::Tcp, std::make_shared<Euro150Emulator>());
        rg::Euro150Driver drv(device(reg.connection()), quick_factory());
        // The \t inside the raw string is a JSON escape, which parsing turns into a real tab. Tabs
        // separate the fields on the wire, so such a name would shift the fields after it.
        auto out = drv.execute(
            Op::RECEIPT,
            receipt("[]",
                    R"([{"name": "A\tB", "qty": 1, "gross_unit_price": 1, "vat_code": "27"}])"),
            {});
        ASSERT_EQ(out.status, "failed");
        EXPECT_EQ(out.error->error, rg::ErrorCode::INPUT_REJECTED);
        // Checks that the line was not even opened, unlike the refusals that happen inside a
        // session.
        EXPECT_EQ(reg.connections(), 0);
    }
}

// Storno and refund share one payload and differ in the codes of BEGINRECEIPT, V with V2 against R
// with R3. The original is written as zero-padded numbers and a short date: z_no 12 and receipt_no
// 34 give 0012/00034, and 2026-07-28 gives 260728. Customer fields that are not given stay as
// empty fields, so the later ones keep their position.
TEST(Euro150Driver, StornoAndRefund) {
    auto emu = std::make_shared<Euro150Emulator>();
    FakeRegister reg(LineKind::Tcp, emu);
    rg::Euro150Driver drv(device(reg.connection()), quick_factory());
    Json storno = receipt(R"([{"method": "CASH"}])");
    storno["original"] =
        Json{{"z_no", 12}, {"receipt_no", 34}, {"date", "2026-07-28"}, {"ap_number", "A12345678"}};
    storno["customer"] = Json{{"name", "Kiss Anna"}, {"city", "Győr"}};
    Progress p;
    auto out = drv.execute(Op::STORNO, storno, p.cb());
    ASSERT_EQ(out.status, "done");
    // A storno reports no progress even though a callback was passed. This decides how a lost
    // payment answer is reported.
    EXPECT_TRUE(p.calls.empty());
    EXPECT_TRUE(has_request(reg,
                            "BEGINRECEIPT\tREQ\tR\tV\tV2\t0012/00034\t260728\tA12345678\tS\tKiss "
                            "Anna\t\tGy\xF5r\t\t\t"));
    EXPECT_EQ(emu->state().printed.at(0).kind, "V");

    // Drops the earlier requests so that they cannot satisfy the checks on the next operation. The
    // register and driver carry on as they are.
    reg.clear_records();
    ASSERT_EQ(drv.execute(Op::REFUND, storno, {}).status, "done");
    EXPECT_TRUE(has_request(reg,
                            "BEGINRECEIPT\tREQ\tR\tR\tR3\t0012/00034\t260728\tA12345678\tS\tKiss "
                            "Anna\t\tGy\xF5r\t\t\t"));

    reg.clear_records();
    // Works on a copy, because the complete storno is needed again for the case without items.
    Json no_date = storno;
    no_date["original"].erase("date");
    auto bad = drv.execute(Op::STORNO, no_date, {});
    ASSERT_EQ(bad.status, "failed");
    EXPECT_EQ(
        bad.error->message_hu,
        "Euro-150 sztornó/visszáru: original.z_no + receipt_no + date + ap_number mind kötelező");
    // The incomplete original is refused inside the session but before BEGINRECEIPT, so there is
    // no receipt to void.
    EXPECT_EQ(commands(reg), (std::vector<std::string>{"CONNECT", "GETFISCALINFO", "DISCONECT"}));

    reg.clear_records();
    Json no_items = storno;
    no_items["items"] = Json::array();
    EXPECT_EQ(drv.execute(Op::STORNO, no_items, {}).error->message_hu,
              "Euro-150 sztornó/visszáru: a tételeket (items) is meg kell adni — a bizonylat "
              "tételesen készül");
}

TEST(Euro150Driver, TimeOutsAndStrayAnswers) {
    {  // a silent register: CONNECT twice, then TIMEOUT naming CONNECT
        FakeRegister reg(LineKind::Pty, std::make_shared<fakereg::ScriptOnly>("\n"));
        rg::Euro150Driver drv(device(reg.connection(), Json{{"read_timeout_s", 0.2}}),
                              quick_factory());
        auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), {});
        ASSERT_EQ(out.status, "failed");
        EXPECT_EQ(out.error->error, rg::ErrorCode::TIMEOUT);
        // The message shows whole seconds, so the 0.2 s timeout reads as 0.
        EXPECT_EQ(out.error->message_hu, "A gép nem válaszolt (CONNECT) 0 mp alatt.");
        // No DISCONECT follows, since no session was ever established.
        EXPECT_EQ(commands(reg), (std::vector<std::string>{"CONNECT", "CONNECT"}));
    }
    {  // silence after SALEITEM: nothing could have printed, the receipt is voided
        auto emu = std::make_shared<Euro150Emulator>();
        FakeRegister reg(LineKind::Tcp, emu);
        // An empty action list leaves SALEITEM without an answer. Other commands still reach the
        // emulator, which is why the VOIDRECEIPT that follows can succeed.
        reg.on_contains("SALEITEM", {});
        rg::Euro150Driver drv(device(reg.connection(), Json{{"read_timeout_s", 0.2}}),
                              quick_factory());
        auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), {});
        ASSERT_EQ(out.status, "failed");
        EXPECT_EQ(out.error->error, rg::ErrorCode::TIMEOUT);
        EXPECT_EQ(emu->state().voided.size(), 1u);
    }
    {  // silence after the payment: the operator decides, never a second print
        auto emu = std::make_shared<Euro150Emulator>();
        FakeRegister reg(LineKind::Tcp, emu);
        // The register carries out the payment and prints, and only its answer is held back. To
        // the driver this looks the same as a payment that was not processed.
        reg.on_contains("PAYMENT", {Action::device_muted()});
        rg::Euro150Driver drv(device(reg.connection(), Json{{"read_timeout_s", 0.2}}),
                              quick_factory());
        Progress p;
        auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), p.cb());
        ASSERT_EQ(out.status, "awaiting_operator");
        EXPECT_EQ(out.action->action, rg::OperatorActionCode::CONFIRM_PRINTED);
        EXPECT_EQ(emu->state().printed.size(), 1u);
        EXPECT_TRUE(emu->state().voided.empty());  // the printed receipt stays what it is
        // A storno reports no printing, so its open question is a sent_unconfirmed one.
        Json storno = receipt(R"([{"method": "CASH"}])");
        storno["original"] =
            Json{{"z_no", 1}, {"receipt_no", 2}, {"date", "2026-01-02"}, {"ap_number", "A"}};
        reg.on_contains("PAYMENT", {});
        EXPECT_EQ(drv.execute(Op::STORNO, storno, {}).status, "sent_unconfirmed");
    }
    {  // a late answer of another command is not taken for this one's
        auto emu = std::make_shared<Euro150Emulator>();
        FakeRegister reg(LineKind::Tcp, emu);
        // The stray SALEITEM answer reports success and comes first. If the driver did not compare
        // command names it would take the receipt as opened; it has to skip that line and act on
        // the refusal behind it.
        reg.on_contains("BEGINRECEIPT",
                        {Action::send(Euro150Emulator::line("SALEITEM", 0)),
                         Action::send(Euro150Emulator::line("BEGINRECEIPT", -2147024885))});
        rg::Euro150Driver drv(device(reg.connection()), quick_factory());
        auto out = drv.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), {});
        ASSERT_EQ(out.status, "failed");
        EXPECT_EQ(out.error->error, rg::ErrorCode::OPERATOR_NOT_LOGGED_IN);
    }
}

TEST(Euro150Driver, IdentityAndHealth) {
    FakeRegister reg(LineKind::Pty, std::make_shared<Euro150Emulator>());
    rg::Euro150Driver drv(device(reg.connection(38400)), quick_factory());
    EXPECT_EQ(
        drv.read_identity().dump(),
        R"({"AP_NUMBER":"A12345678","SERIAL_NUMBER":"FCU0001","SW_VERSION":"1.23","PRODUCER":"Euro"})");
    // The tab in the detail text is part of the expected value.
    EXPECT_EQ(drv.health(), (Json{{"state", "online"}, {"detail", "Euro-150TE Flexy\tSW 1.23"}}));

    FakeRegister silent(LineKind::Tcp, std::make_shared<fakereg::ScriptOnly>("\n"));
    rg::Euro150Driver quiet(device(silent.connection(), Json{{"read_timeout_s", 0.1}}),
                            quick_factory());
    // For the same silent register, health turns the failure into an offline state with a reason,
    // while read_identity throws.
    EXPECT_EQ(quiet.health(), (Json{{"state", "offline"}, {"detail", "CONNECT: rc=TIMEOUT"}}));
    EXPECT_THROW(quiet.read_identity(), rg::euro150::RegisterError);

    // Reuses a valid connection and changes only the port, to one where no listener is expected. A
    // line that cannot be opened gives DEVICE_OFFLINE, whereas an open but silent one gives
    // TIMEOUT.
    Json gone = silent.connection();
    gone["port"] = 1;
    rg::Euro150Driver off(device(gone), quick_factory());
    EXPECT_EQ(off.health()["state"], "offline");
    auto out = off.execute(Op::RECEIPT, receipt(R"([{"method": "CASH"}])"), {});
    EXPECT_EQ(out.error->error, rg::ErrorCode::DEVICE_OFFLINE);
    EXPECT_EQ(out.error->operator_action, rg::OperatorActionCode::CHECK_DEVICE);
}

// Signed decimal codes are reread as unsigned 32-bit values and written in hex: -2147024885 +
// 4294967296 = 2147942411, which is 0x8007000B. Text that is not a decimal number passes through
// unchanged.
TEST(Euro150Codec, ReturnCodesAndWindows1250) {
    EXPECT_EQ(rg::euro150::normalise_rc("-2147024885"), "0x8007000B");
    EXPECT_EQ(rg::euro150::normalise_rc("-2130640672"), "0x810100E0");
    EXPECT_EQ(rg::euro150::normalise_rc("0x8004001C"), "0x8004001C");
    EXPECT_EQ(rg::euro150::normalise_rc("ERR"), "ERR");
    EXPECT_EQ(rg::euro150::normalise_rc("?"), "?");
    // In these literals a \x escape runs on through every following hex digit. A letter from a to
    // f directly after one would be absorbed, so the literal would have to be split there.
    EXPECT_EQ(rg::euro150::encode_cp1250("Árvíztűrő tükörfúrógép €"),
              "\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p \x80");
    EXPECT_EQ(rg::euro150::encode_cp1250("日本"), "??");
    // Byte 0x81 has no character in Windows-1250, so it decodes to U+FFFD, the bytes EF BF BD in
    // UTF-8, and the text before it is kept.
    EXPECT_EQ(rg::euro150::decode_cp1250("\xC1rv\xEDzt\xFBr\xF5\x81"), "Árvíztűrő\xEF\xBF\xBD");
}

}  // namespace
