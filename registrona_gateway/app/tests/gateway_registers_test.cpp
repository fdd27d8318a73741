// The real `registrona-gateway serve` driving register emulators through its real drivers and
// transports: Datecs and FISCAT over TCP loopback, Euro-150 over a pseudo-terminal, K10 over
// TCP. The emulators run in this process; their printed documents are the ground truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "fakereg/datecs_emulator.hpp"
#include "fakereg/euro150_emulator.hpp"
#include "fakereg/fake_register.hpp"
#include "fakereg/fiscat_emulator.hpp"
#include "fakereg/k10_emulator.hpp"
#include "gateway_process.hpp"

using fakereg::Action;
using fakereg::DatecsEmulator;
using fakereg::Euro150Emulator;
using fakereg::FakeRegister;
using fakereg::FiscatEmulator;
using fakereg::K10Emulator;
using fakereg::LineKind;
using gwtest::Gateway;
using gwtest::get;
using gwtest::post;
using rg::Json;

namespace {

// Builds one receipt line; the price is per unit, so a quantity of 2 at 1500 contributes 3000 to
// the total.
Json item(const std::string& name, int price, const std::string& vat = "27", double qty = 1) {
    return Json{{"name", name}, {"qty", qty}, {"gross_unit_price", price}, {"vat_code", vat}};
}
// A payment without an amount covers what the others leave open: on a total of 10000, CARD 4000
// followed by a bare CASH puts 6000 on cash.
Json pay(const std::string& method) { return Json{{"method", method}}; }

// `ref` identifies the submission, so every new receipt in a test needs its own; reusing one
// returns the stored job instead of printing.
Json receipt(const std::string& ref, Json items, Json payments = Json::array({pay("CASH")})) {
    return Json{{"ref", ref}, {"items", std::move(items)}, {"payments", std::move(payments)}};
}

// Holds four emulated registers and one gateway configured to reach them. The emulators and their
// lines are members, so they exist before SetUp() asks for their connection settings. Tests submit
// work over HTTP through the helpers, then compare the job the gateway reports with what the
// emulator printed and what its line received.
class GatewayWithRegisters : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name keep parallel test processes apart. The directory is emptied
        // first, because the log is opened for appending and the checks search its whole text, and
        // it must exist before the child opens the log there.
        dir_ = std::filesystem::temp_directory_path() /
               ("rg-regs-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Short waits keep the exchanges at loopback speed; the pauses of the one-way
        // registers are real pauses in the gateway, so they are cut to a few milliseconds.
        Json devices = Json::array({
            Json{{"id", "dp25"},
                 {"kind", "cash_register"},
                 {"brand", "datecs"},
                 {"model", "DP-25EU"},
                 {"connection", datecs_line_.connection()},
                 {"options", {{"read_timeout_s", 0.3}, {"window_s", 5}, {"sn_base", 100}}}},
            Json{{"id", "euro"},
                 {"kind", "cash_register"},
                 {"brand", "euro150"},
                 {"model", "Euro-150TE Flexy"},
                 {"connection", euro_line_.connection(38400)},
                 {"options", {{"read_timeout_s", euro_timeout_s_}}}},
            Json{{"id", "neon"},
                 {"kind", "cash_register"},
                 {"brand", "fiscat"},
                 {"connection", fiscat_line_.connection()},
                 {"options",
                  {{"post_send_grace_s", 0.01},
                   {"post_open_sleep_s", 0},
                   {"open_retry_sleep_s", 0.01}}}},
            Json{{"id", "k10"},
                 {"kind", "cash_register"},
                 {"brand", "k10"},
                 {"connection", k10_line_.connection()},
                 {"options", {{"inter_item_sleep_s", 0.001}, {"post_send_grace_s", 0.01}}}},
        });
        // The whole device list travels to the child as JSON text in one environment variable.
        // GATEWAY_MOCK is set to 0 to override the default of the process helper, so the real
        // drivers are used.
        const Json config{{"vat_profile", "normal"}, {"devices", devices}};
        gw_ = std::make_unique<Gateway>(
            dir_, std::map<std::string, std::string>{{"GATEWAY_MOCK", "0"},
                                                     {"GATEWAY_DEVICE_CONFIG_JSON", config.dump()},
                                                     {"GATEWAY_LOG_LEVEL", "DEBUG"}});
    }
    // The log is read before the directory goes away, and the gateway is destroyed before
    // remove_all because it works and logs in that directory. The null check covers a SetUp() that
    // threw before the gateway was created.
    void TearDown() override {
        if (gw_) {
            // A sanitizer finding in the gateway does not end its answers; look for one.
            const std::string log = gw_->log_text();
            // "runtime error:" is how UndefinedBehaviorSanitizer words its reports. These checks
            // come before HasFailure(), so a finding also causes the log to be printed.
            EXPECT_EQ(log.find("runtime error:"), std::string::npos);
            EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos);
            if (HasFailure()) std::cerr << log;
        }
        gw_.reset();
        std::filesystem::remove_all(dir_);
    }

    unsigned short port() const { return gw_->port; }

    // Submits and waits for a stable state; gives the job.
    Json run(const std::string& device, const std::string& op, const Json& body) {
        // With ?wait the reply comes as 200 and holds the job; without it a submission is answered
        // with 202, as expect_duplicate() shows. The check is non-fatal because a function
        // returning a value cannot use ASSERT. On any other status the caller gets an empty
        // object, and its own state check fails too.
        auto r = post(port(), "/v1/devices/" + device + "/" + op + "?wait=10", body.dump());
        EXPECT_EQ(r.status, 200u) << op << ": " << r.body;
        return r.status == 200 ? r.json() : Json::object();
    }
    // A submission the engine refuses before a job exists.
    Json refused(const std::string& device, const std::string& op, const Json& body) {
        // Differs from a job that ends as FAILED: here the HTTP status itself is 400 and the body
        // carries the error code directly under "error", not inside a job.
        auto r = post(port(), "/v1/devices/" + device + "/" + op + "?wait=10", body.dump());
        EXPECT_EQ(r.status, 400u) << op << ": " << r.body;
        return r.json();
    }
    // Plays the operator's answer for a job whose outcome the gateway could not learn. "done"
    // moves it to DONE and "failed" to FAILED, and the updated job is returned.
    Json confirm(const Json& job, const std::string& outcome) {
        auto r = post(port(), "/v1/jobs/" + job["job_id"].get<std::string>() + "/confirm",
                      Json{{"outcome", outcome}}.dump());
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.json();
    }
    // A one-way register answers nothing: what it did shows on its emulator a moment after the
    // gateway is done sending. Waits for that, with a limit made for a loaded machine.
    template <class Pred>
    static void settle(Pred done) {
        // Running out of time is not a failure here; the function just returns, so callers must
        // still assert the condition they waited for. The predicate is tested before the first
        // sleep, so a state already reached costs no delay.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The same ref again: the stored job, never a second run.
    void expect_duplicate(const std::string& device, const std::string& op, const Json& body,
                          const Json& job) {
        // No ?wait is used, so the reply is 202 even though the job already exists. The proof of
        // no second run is the unchanged job_id with the duplicate flag; tests also count the
        // printed documents.
        auto r = post(port(), "/v1/devices/" + device + "/" + op, body.dump());
        ASSERT_EQ(r.status, 202u) << r.body;
        EXPECT_EQ(r.json()["job_id"], job["job_id"]);
        EXPECT_EQ(r.json()["duplicate"], true);
    }

    // Each emulator is shared with its line: the line carries the traffic and can be scripted to
    // drop or go silent, while the test keeps this pointer to read what the device printed.
    std::shared_ptr<DatecsEmulator> datecs_ = std::make_shared<DatecsEmulator>();
    FakeRegister datecs_line_{LineKind::Tcp, datecs_};
    std::shared_ptr<Euro150Emulator> euro_ = std::make_shared<Euro150Emulator>();
    FakeRegister euro_line_{LineKind::Pty, euro_};
    std::shared_ptr<FiscatEmulator> fiscat_ = std::make_shared<FiscatEmulator>();
    FakeRegister fiscat_line_{LineKind::Tcp, fiscat_};
    std::shared_ptr<K10Emulator> k10_ = std::make_shared<K10Emulator>();
    FakeRegister k10_line_{LineKind::Tcp, k10_};
    // Read while SetUp() builds the configuration, so a derived fixture has to change it before
    // calling the base SetUp().
    double euro_timeout_s_ = 2;
    std::filesystem::path dir_;
    // Declared last, so it would be destroyed before the emulators it talks to even if TearDown()
    // had not reset it.
    std::unique_ptr<Gateway> gw_;
};

// A Euro-150 that does not answer while the gateway starts.
class GatewayWithSilentEuro150 : public GatewayWithRegisters {
  protected:
    void SetUp() override {
        // The silence must be in place before the base SetUp(), because the gateway reads the
        // Euro-150 identity during its start-up and SetUp() returns only once the port is open.
        // The shorter timeout keeps that failing start brief.
        euro_line_.go_silent();
        euro_timeout_s_ = 0.2;
        GatewayWithRegisters::SetUp();
    }
};

// Counts documents by their command prefix, so a repeated print of the same receipt shows up as a
// higher count.
std::size_t count_starting(const std::vector<std::string>& docs, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        docs.begin(), docs.end(), [&](const std::string& d) { return d.starts_with(prefix); }));
}

}  // namespace

TEST_F(GatewayWithRegisters, StartUpReadsTheEuro150IdentityAndProbesOnlyDatecsAndEuro150) {
    // The empty header map replaces the default one, so this request goes out without the bearer
    // token.
    auto health = gwtest::call(port(), gwtest::http::verb::get, "/v1/health", "", {}).json();
    // The one-way registers stay "unknown": they answer nothing, and the empty received() checks
    // at the end show that the start-up sends them nothing either.
    EXPECT_EQ(
        health["devices"],
        (Json{{"dp25", "online"}, {"euro", "online"}, {"neon", "unknown"}, {"k10", "unknown"}}));

    auto euro = get(port(), "/v1/devices/euro").json();
    EXPECT_EQ(euro["identity"]["ap_number"], "A12345678") << euro.dump();
    // The identity read set the state, so the Euro-150 got no probe of its own.
    const auto sent = euro_line_.requests();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const auto& r) { return r.starts_with("GETREC\tREQ\tFCUINFO"); }));
    EXPECT_FALSE(std::any_of(sent.begin(), sent.end(),
                             [](const auto& r) { return r.starts_with("GETDEVINFO"); }));

    // The Datecs probe is one NOP frame, which takes the first sequence number.
    const auto probe = datecs_line_.requests();
    // Exactly one request proves that there was no retry or second probe. With sn_base set to 100,
    // the first frame carries sequence number 101.
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_TRUE(probe[0].starts_with("DPHU|")) << probe[0];
    EXPECT_TRUE(probe[0].ends_with("|101|1|NOP")) << probe[0];
    EXPECT_EQ(fiscat_line_.received(), "");
    EXPECT_EQ(k10_line_.received(), "");
}

TEST_F(GatewayWithRegisters, DatecsRunsAWholeDay) {
    EXPECT_EQ(run("dp25", "day/open", {{"ref", "d-open"}, {"float_amount", 10000}})["state"],
              "DONE");
    // Two at 1500 plus one at 7000 make 10000. The card takes 4000 and the cash payment, which
    // names no amount, gets the remaining 6000; the printed line ends in N|4000|P|6000
    // accordingly.
    auto r = run("dp25", "receipts",
                 receipt("d-r1", Json::array({item("Bérlet", 1500, "27", 2), item("Krém", 7000)}),
                         Json::array({Json{{"method", "CARD"}, {"amount", 4000}}, pay("CASH")})));
    EXPECT_EQ(r["state"], "DONE") << r.dump();
    EXPECT_EQ(r["result"]["total"], 10000);
    auto storno = run("dp25", "storno",
                      {{"ref", "d-st"},
                       {"original", {{"z_no", 1}, {"receipt_no", 1}}},
                       {"customer", {{"name", "Kiss Anna"}}}});
    EXPECT_EQ(storno["state"], "DONE") << storno.dump();
    // The same original and customer that worked for the storno are refused as a refund, so the
    // refusal concerns the operation and not its data.
    EXPECT_EQ(refused("dp25", "refund",
                      {{"ref", "d-rf"},
                       {"original", {{"z_no", 1}, {"receipt_no", 1}}},
                       {"customer", {{"name", "Kiss Anna"}}}})["error"],
              "UNSUPPORTED_CAPABILITY");
    EXPECT_EQ(run("dp25", "cash-movements",
                  {{"ref", "d-in"},
                   {"direction", "in"},
                   {"reason_code", "FLOAT"},
                   {"amount", 5000}})["state"],
              "DONE");
    EXPECT_EQ(run("dp25", "cash-movements",
                  {{"ref", "d-out"},
                   {"direction", "out"},
                   {"reason_code", "WAGE"},
                   {"amount", 2000}})["state"],
              "DONE");
    EXPECT_EQ(run("dp25", "day/close", {{"ref", "d-close"}})["state"], "DONE");
    // A price-list sync reaches the driver only with the day closed, and it refuses it there.
    const Json plu{
        {"ref", "d-plu"},
        {"items",
         Json::array({Json{
             {"plu_no", 1}, {"name", "Szolárium"}, {"gross_price", 1000}, {"vat_code", "27"}}})}};
    // Goes through run() and not refused(): the submission is accepted as a job, and the driver's
    // refusal appears as that job's FAILED state with a nested error.
    auto sync = run("dp25", "plu/sync", plu);
    EXPECT_EQ(sync["state"], "FAILED");
    EXPECT_EQ(sync["error"]["error"], "INPUT_REJECTED");

    const auto printed = datecs_->state().printed;
    // Open, sale, storno, cash in, cash out and close make six. The refused refund and the failed
    // price-list sync must leave no document, and the fatal check protects the indexing that
    // follows.
    ASSERT_EQ(printed.size(), 6u);
    EXPECT_TRUE(printed[0].starts_with("OP|LOCA||10000"));
    EXPECT_EQ(printed[1], "SLD|||||||2|Bérlet|3|1500|2||Krém|3|7000|||N|4000|P|6000");
    EXPECT_TRUE(printed[2].starts_with("STORNO|1|1|8||Kiss Anna|"));
    // The two movements print as different commands, RA for money in and PO for money out, each
    // with the code its reason maps to: 01 for FLOAT and 35 for WAGE.
    EXPECT_EQ(printed[3], "RA|01|||0|LOCA|5000");
    EXPECT_EQ(printed[4], "PO|35|||0|LOCA|2000");
    EXPECT_EQ(printed[5], "DC|0|0|1|1");
    EXPECT_EQ(get(port(), "/v1/devices/dp25").json()["day_state"]["state"], "closed");
}

TEST_F(GatewayWithRegisters,
       DatecsLineDroppedAfterTheReceiptWaitsForTheOperatorAndNeverPrintsTwice) {
    // The test depends on this step: it uses up sequence number 102, and the scripted progress
    // line below must carry the receipt's 103 to match its frame.
    ASSERT_EQ(run("dp25", "day/open", {{"ref", "x-open"}, {"float_amount", 0}})["state"], "DONE");
    // Probe 101, day open 102: the receipt is frame 103. The register prints it, reports
    // progress, and the line dies before the final answer.
    datecs_line_.on_contains(
        "SLD", {Action::device_muted(), Action::send(DatecsEmulator::line("103", "0", "Nyomtatás")),
                Action::drop()});
    const Json body = receipt("x-r1", Json::array({item("Bérlet", 5000)}));
    auto job = run("dp25", "receipts", body);
    // The frame went out but no final answer came back, so the gateway cannot tell whether the
    // receipt was printed. It parks the job for a person to decide instead of repeating it, which
    // could print the sale twice.
    EXPECT_EQ(job["state"], "AWAITING_OPERATOR") << job.dump();
    EXPECT_EQ(job["operator_action"]["action"], "CONFIRM_PRINTED");
    expect_duplicate("dp25", "receipts", body, job);
    // Read again after the duplicate submission, to show that asking twice neither finishes the
    // job nor restarts it.
    EXPECT_EQ(get(port(), "/v1/jobs/" + job["job_id"].get<std::string>()).json()["state"],
              "AWAITING_OPERATOR");
    EXPECT_EQ(count_starting(datecs_->state().printed, "SLD"), 1u);

    auto done = confirm(job, "done");
    EXPECT_EQ(done["state"], "DONE");
    // The next receipt goes out on a new connection and prints once.
    EXPECT_EQ(run("dp25", "receipts", receipt("x-r2", Json::array({item("Krém", 800)})))["state"],
              "DONE");
    // One print from each of the two receipts. A resend of the first one after the confirmation or
    // the reconnect would make it three.
    EXPECT_EQ(count_starting(datecs_->state().printed, "SLD"), 2u);
}

TEST_F(GatewayWithRegisters, Euro150RunsReceiptStornoAndRefundOverAPseudoTerminal) {
    // The day is opened and closed on the register itself; cash movements are not offered.
    EXPECT_EQ(refused("euro", "day/open", {{"ref", "e-open"}, {"float_amount", 0}})["error"],
              "UNSUPPORTED_CAPABILITY");
    EXPECT_EQ(refused("euro", "cash-movements",
                      {{"ref", "e-in"},
                       {"direction", "in"},
                       {"reason_code", "FLOAT"},
                       {"amount", 1}})["error"],
              "UNSUPPORTED_CAPABILITY");
    auto r = run("euro", "receipts",
                 receipt("e-r1", Json::array({item("Szolárium", 2500, "27", 2)}),
                         Json::array({pay("CARD")})));
    ASSERT_EQ(r["state"], "DONE") << r.dump();
    // The Z and receipt numbers in the result are the ones the storno and refund below refer back
    // to.
    EXPECT_EQ(r["result"]["z_no"], 12);
    EXPECT_EQ(r["result"]["receipt_no"], 1);

    // In the storno command this original becomes 0012/00001, the numbers padded to four and five
    // digits, and the date 2026-07-28 becomes 260728.
    const Json original{
        {"z_no", 12}, {"receipt_no", 1}, {"date", "2026-07-28"}, {"ap_number", "A12345678"}};
    // Shared by storno and refund but without a ref; each copy adds its own, since a common ref
    // would make the second one a duplicate candidate.
    const Json back{{"original", original},
                    {"customer", {{"name", "Kiss Anna"}, {"city", "Győr"}}},
                    {"items", Json::array({item("Szolárium", 2500, "27", 2)})},
                    {"payments", Json::array({pay("CARD")})}};
    Json storno = back;
    storno["ref"] = "e-st";
    EXPECT_EQ(run("euro", "storno", storno)["state"], "DONE");
    Json refund = back;
    refund["ref"] = "e-rf";
    EXPECT_EQ(run("euro", "refund", refund)["state"], "DONE");
    const Json plu{
        {"ref", "e-plu"},
        {"items",
         Json::array({Json{
             {"plu_no", 1}, {"name", "Szolárium"}, {"gross_price", 1000}, {"vat_code", "27"}}})}};
    // Unlike the day and cash operations above, the sync does become a job, so the same
    // UNSUPPORTED_CAPABILITY code is found inside the failed job and not in a 400 reply.
    auto sync = run("euro", "plu/sync", plu);
    EXPECT_EQ(sync["state"], "FAILED");
    EXPECT_EQ(sync["error"]["error"], "UNSUPPORTED_CAPABILITY");

    const auto printed = euro_->state().printed;
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0].kind, "R");
    EXPECT_EQ(printed[0].ref, "e-r1");
    EXPECT_EQ(printed[0].total, 5000);
    EXPECT_EQ(printed[1].kind, "V");
    // The register gets single-byte text: the "ő" of Győr arrives as the one byte F5, its code in
    // ISO 8859-2, and not as the two bytes of UTF-8.
    EXPECT_EQ(printed[1].commands[0],
              "BEGINRECEIPT\tREQ\tR\tV\tV2\t0012/00001\t260728\tA12345678\tS\tKiss Anna\t\t"
              "Gy\xF5r\t\t\t");
    EXPECT_EQ(printed[2].kind, "REFUND");
    // No receipt was begun and then abandoned on the way to the three printed documents.
    EXPECT_TRUE(euro_->state().voided.empty());
}

TEST_F(GatewayWithRegisters, Euro150LineDroppedAfterThePaymentWaitsForTheOperator) {
    // Payment is the step after which the receipt may already be printed. The emulator still
    // processes the command, but its answer is withheld and the line is cut, so the gateway is
    // left without a result.
    euro_line_.on([](const std::string& r) { return r.starts_with("PAYMENT"); },
                  {Action::device_muted(), Action::drop()});
    const Json body = receipt("e-x1", Json::array({item("Szolárium", 2500)}));
    auto job = run("euro", "receipts", body);
    EXPECT_EQ(job["state"], "AWAITING_OPERATOR") << job.dump();
    EXPECT_EQ(job["operator_action"]["action"], "CONFIRM_PRINTED");
    expect_duplicate("euro", "receipts", body, job);
    // Counts what reached the line, not just what was printed, so a repeated PAYMENT would be
    // caught even if the register had ignored it.
    const auto sent = euro_line_.requests();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const auto& r) { return r.starts_with("PAYMENT"); }),
              1);
    EXPECT_EQ(euro_->state().printed.size(), 1u);
    EXPECT_EQ(confirm(job, "done")["state"], "DONE");
}

TEST_F(GatewayWithRegisters, FiscatRunsItsOperationsBlindAndTheOperatorConfirmsEach) {
    // Runs one operation and confirms it at once. SENT_UNCONFIRMED is the normal end of a send
    // here, because this register gives no answer that could make the job DONE by itself.
    auto blind = [&](const std::string& op, const Json& body) {
        auto job = run("neon", op, body);
        EXPECT_EQ(job["state"], "SENT_UNCONFIRMED") << op << ": " << job.dump();
        EXPECT_EQ(job["operator_action"]["action"], "CONFIRM_PRINTED");
        return confirm(job, "done");
    };
    blind("day/open", {{"ref", "f-open"}, {"float_amount", 5000}});
    auto r = blind("receipts", receipt("f-r1", Json::array({item("Bérlet", 5000)})));
    EXPECT_EQ(r["state"], "DONE");
    // The number is marked as estimated because the gateway has to count by itself: the first
    // receipt gives 1, and the day close below likewise gives Z number 1.
    EXPECT_EQ(r["result"]["receipt_no_estimated"], 1);
    // The customer name contains "|", which is also the separator between fields of the frame. The
    // check on fields[4] shows that it arrives as one field and does not shift the ones after it.
    blind("storno", {{"ref", "f-st"},
                     {"original", {{"z_no", 0}, {"receipt_no", 1}}},
                     {"customer", {{"name", "Kiss|Anna"}}}});
    blind("cash-movements",
          {{"ref", "f-out"}, {"direction", "out"}, {"reason_code", "WAGE"}, {"amount", 20000}});
    auto close = blind("day/close", {{"ref", "f-close"}});
    EXPECT_EQ(close["result"]["z_no_estimated"], 1);

    // Waits for all five documents or for the first rejection, so a frame the emulator turns down
    // ends the wait early and does not use up the whole limit.
    settle([&] {
        const auto now = fiscat_->state();
        return now.printed.size() >= 5 || !now.rejected.empty();
    });
    const auto st = fiscat_->state();
    // The streamed message is evaluated only when the check fails, that is, when the list has an
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(st.rejected.empty()) << st.rejected.front();
    ASSERT_EQ(st.printed.size(), 5u);
    EXPECT_EQ(st.printed[0].command, "OP");
    EXPECT_EQ(st.printed[1].command, "SLT");
    EXPECT_EQ(st.printed[2].command, "STORNO");
    EXPECT_EQ(st.printed[2].fields[4], "Kiss|Anna");
    EXPECT_EQ(st.printed[3].command, "PO");
    EXPECT_EQ(st.printed[4].command, "DC");
    // Index 3 is the fourth operation, the cash payout; open, receipt and storno took one request
    // each before it.
    EXPECT_EQ(fiscat_line_.requests()[3], "fiscat/AEE|PO|35|||0|LOCA|20000|");
}

TEST_F(GatewayWithRegisters, FiscatLineDroppedAfterTheFrameIsNotSentAgain) {
    auto open = run("neon", "day/open", {{"ref", "fx-open"}, {"float_amount", 0}});
    confirm(open, "done");
    // Taken after the day open, so that only connections made for the receipt are counted from
    // here.
    const int before = fiscat_line_.connections();
    fiscat_line_.on_contains("|SLT|", {Action::device_muted(), Action::drop()});
    const Json body = receipt("fx-r1", Json::array({item("Bérlet", 5000)}));
    auto job = run("neon", "receipts", body);
    // The same state as after an undisturbed send: with no answer expected, a line cut after the
    // frame does not count as a failure that would justify sending again.
    EXPECT_EQ(job["state"], "SENT_UNCONFIRMED") << job.dump();
    expect_duplicate("neon", "receipts", body, job);
    // One new connection covers both the receipt and the duplicate submission after it. A resend
    // would need another and raise the count to two.
    EXPECT_EQ(fiscat_line_.connections(), before + 1);
    // The two documents are the day open and the receipt.
    settle([&] { return fiscat_->state().printed.size() >= 2; });
    EXPECT_EQ(fiscat_->state().printed.size(), 2u);
    EXPECT_EQ(confirm(job, "done")["state"], "DONE");
}

TEST_F(GatewayWithRegisters, K10KeysThePiecesAndTheCashierClosesTheReceipt) {
    // Only receipts can be keyed in; the engine refuses the rest before a job exists.
    const Json customer{{"name", "Kiss Anna"}};
    // Each body is filled in for its operation, so that the refusal can be traced to the missing
    // capability and not to absent fields.
    const std::pair<const char*, Json> others[] = {
        {"day/open", {{"ref", "k-open"}, {"float_amount", 0}}},
        {"day/close", {{"ref", "k-close"}}},
        {"storno", {{"ref", "k-st"}, {"original", {{"z_no", 1}}}, {"customer", customer}}},
        {"refund", {{"ref", "k-rf"}, {"original", {{"z_no", 1}}}, {"customer", customer}}},
        {"cash-movements",
         {{"ref", "k-in"}, {"direction", "in"}, {"reason_code", "FLOAT"}, {"amount", 1}}},
    };
    for (const auto& [op, body] : others)
        EXPECT_EQ(refused("k10", op, body)["error"], "UNSUPPORTED_CAPABILITY") << op;
    // Quantities are keyed as separate pieces: two passes at 1500 and one at 7000 give three
    // entries, and the cashier's close adds them up to 10000.
    auto job = run("k10", "receipts",
                   receipt("k-r1", Json::array({item("Bérlet", 1500, "27", 2), item("Krém", 7000)}),
                           Json::array({Json{{"method", "CARD"}, {"amount", 4000}}, pay("CASH")})));
    ASSERT_EQ(job["state"], "SENT_UNCONFIRMED") << job.dump();
    EXPECT_EQ(job["operator_action"]["action"], "CLOSE_RECEIPT_ON_DEVICE");
    // The payment split cannot be sent to this register, so it is handed to the cashier in the
    // instruction text: 4000 by card and the rest in cash.
    EXPECT_NE(job["operator_action"]["instructions_hu"].get<std::string>().find(
                  "KÁRTYA 4000 Ft + KÉSZPÉNZ"),
              std::string::npos);
    settle([&] { return k10_->state().open_receipt.size() >= 3; });
    EXPECT_EQ(k10_->state().open_receipt.size(), 3u);
    EXPECT_EQ(k10_->close_receipt(), 10000);
    EXPECT_EQ(confirm(job, "done")["state"], "DONE");
    // Each piece is a 13-digit code with the price in digits 8 to 12, 01500 or 07000. The last
    // digit fits the EAN-13 check: for the first code the weighted sum is 2+9+1+1+15 = 28, and 2
    // brings it to 30.
    EXPECT_EQ(k10_line_.requests(),
              (std::vector<std::string>{"2300001015002", "2300001015002", "2300001070001"}));
}

TEST_F(GatewayWithRegisters, K10LineDroppedMidReceiptLeavesTheKeyedPiecesToTheCashier) {
    // Five pieces are due but the line goes after two, which leaves a partly keyed receipt open on
    // the register.
    k10_->drop_after(2);
    const Json body = receipt("k-x1", Json::array({item("Bérlet", 1000, "27", 5)}));
    auto job = run("k10", "receipts", body);
    EXPECT_EQ(job["state"], "SENT_UNCONFIRMED") << job.dump();
    EXPECT_EQ(job["operator_action"]["action"], "CLOSE_RECEIPT_ON_DEVICE");
    expect_duplicate("k10", "receipts", body, job);
    // Nothing is keyed a second time; the cashier voids what arrived and reports it failed.
    settle([&] { return k10_->state().open_receipt.size() >= 2; });
    EXPECT_EQ(k10_->state().open_receipt.size(), 2u);
    // The emulator is cleared before the failure is reported, as the cashier would do it; the
    // empty printed list at the end shows that no sale was completed.
    k10_->void_receipt();
    auto failed = confirm(job, "failed");
    EXPECT_EQ(failed["state"], "FAILED");
    EXPECT_EQ(failed["error"]["error"], "OPERATOR_REPORTED_FAILURE");
    EXPECT_TRUE(k10_->state().printed.empty());
}

TEST_F(GatewayWithSilentEuro150, AFailedIdentityReadAndProbeAreLoggedAndTheStartGoesOn) {
    auto health = gwtest::call(port(), gwtest::http::verb::get, "/v1/health", "", {}).json();
    // One silent register affects only its own state: the Datecs is still probed and online, and
    // the gateway has opened its port and answers.
    EXPECT_EQ(health["devices"]["euro"], "offline");
    EXPECT_EQ(health["devices"]["dp25"], "online");
    const std::string log = gw_->log_text();
    // Two separate log entries are expected, the failed identity read with its timeout and then
    // the health result. With no identity to set the state, the offline result has to come from
    // the probe.
    EXPECT_NE(log.find("Euro-150 AP-kiolvasás sikertelen (euro): CONNECT: rc=TIMEOUT"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("startup.health [device_id=euro state=offline]"), std::string::npos);
    auto euro = get(port(), "/v1/devices/euro").json();
    // The key must be absent, not present with an empty value, when the identity was never read.
    EXPECT_FALSE(euro["identity"].contains("ap_number")) << euro.dump();
}
