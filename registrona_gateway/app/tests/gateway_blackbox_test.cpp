// The real `registrona-gateway serve` with the mock devices, driven over loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "gateway_process.hpp"
#include "openapi_check.hpp"
#include "rg/json.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using rg::Json;

namespace {

using gwtest::call;
using gwtest::free_port;
using gwtest::Gateway;
using gwtest::get;
using gwtest::kToken;
using gwtest::post;
using gwtest::Reply;

// Bytes as sent, for malformed requests; gives the status line's code (0 when none came).
unsigned raw_status(unsigned short port, const std::string& bytes) {
    // An address that refuses the connection throws out of the connect call and fails the test, so
    // 0 means only that the connection was made and no status line arrived.
    asio::io_context io;
    tcp::socket s(io);
    s.connect({asio::ip::make_address("127.0.0.1"), port});
    beast::error_code ec;
    // The write error is deliberately not acted on: a server that refuses early may close while
    // the rest of the bytes are still being sent, and the refusal may already be waiting to be
    // read. The read loop below overwrites ec and decides.
    asio::write(s, asio::buffer(bytes), ec);
    std::string got;
    std::array<char, 1024> buf;
    for (;;) {
        const std::size_t n = s.read_some(asio::buffer(buf), ec);
        got.append(buf.data(), n);
        // One CRLF is enough, since the status line ends there. Headers and body may stay unread,
        // and an end of stream or a reset also ends the loop, keeping whatever came before it.
        if (ec || got.find("\r\n") != std::string::npos) break;
    }
    // The prefix "HTTP/1.1 " is nine characters long, so the three digits start at index 9: from
    // "HTTP/1.1 431 ..." substr(9, 3) takes "431". Any other start, an empty answer included,
    // gives 0 and never reaches stoi.
    if (!got.starts_with("HTTP/1.1 ")) return 0;
    return static_cast<unsigned>(std::stoi(got.substr(9, 3)));
}

// These ids must match the mock devices' ids to the letter, as the tests compare them with what
// the gateway lists. The SER part in lower case also serves as a short alias in request paths, for
// example mockblind4b1d.
const std::string kAck = "USB VID:PID=F1F0:0001 SER=MOCKACK4B1D LOCATION=0-0.MOCK1";
const std::string kBlind = "USB VID:PID=F1F0:0002 SER=MOCKBLIND4B1D LOCATION=0-0.MOCK2";

// A one-line card receipt of `price`. The payment carries no amount, so no sum has to be kept in
// step with the price. Callers must pick a ref not yet used on the device: a ref that is already
// known is answered as a duplicate instead of starting a new job.
std::string receipt(const std::string& ref, int price = 1000) {
    return Json{{"ref", ref},
                {"items", Json::array({Json{{"name", "Szolárium 10 perc"},
                                            {"gross_unit_price", price},
                                            {"vat_code", "27"}}})},
                {"payments", Json::array({Json{{"method", "CARD"}}})}}
        .dump();
}

// The JSON text with one member set.
std::string with_member(const std::string& json, const std::string& key, const Json& value) {
    // A member that exists is replaced and one that does not is added, so the contract test can
    // move a valid body to another ref or swap its payments. Text that is not JSON makes the parse
    // throw.
    Json j = Json::parse(json);
    j[key] = value;
    return j.dump();
}

// One gateway process serves all tests of this fixture, so they share its jobs, its journal and
// the state of both mock devices. Each test therefore uses refs of its own, and one that changes a
// device, such as arming a fault, has to use that change up before it ends or later tests will
// meet it.
class GatewayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id in the folder name keeps test runs that go on side by side out of each
        // other's data.
        dir_ = std::filesystem::temp_directory_path() / ("rg-bb-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        gw_ = new Gateway(dir_);
        // The acknowledging mock device's day is opened once for the whole suite.
        auto r = post(gw_->port, "/v1/devices/default/day/open?wait=5",
                      R"({"ref":"suite-open","float_amount":0})");
        // With a wait the answer is 200 and the whole job, where a plain submission gives 202.
        // Receipts in later tests reach DONE on this device only because its day is open from here
        // on.
        ASSERT_EQ(r.status, 200u) << r.body;
    }
    // The gateway object goes before the folder it was started on, so the files are not removed
    // under an object still using them.
    static void TearDownTestSuite() {
        delete gw_;
        std::filesystem::remove_all(dir_);
    }
    static unsigned short port() { return gw_->port; }
    // Static because the process outlives each single test object, which the framework builds anew
    // for every test. Inline lets both members be defined inside the class.
    static inline Gateway* gw_ = nullptr;
    static inline std::filesystem::path dir_;
};

}  // namespace

// The empty header map is the point of the call: no Authorization is sent, and health must still
// answer.
TEST_F(GatewayTest, HealthNeedsNoTokenAndListsTheMockDevices) {
    auto r = call(port(), http::verb::get, "/v1/health", "", {});
    ASSERT_EQ(r.status, 200u);
    // The body is compared as text and not as parsed JSON, so member order and spacing count as
    // well.
    EXPECT_EQ(r.body, Json({{"status", "ok"},
                            {"version", "bb-1"},
                            {"devices", Json{{kAck, "online"}, {kBlind, "online"}}}})
                          .dump());
}

// Two refusals are told apart. A missing header or a scheme not spelled exactly "Bearer" gives the
// first message; the right scheme with an empty or wrong token gives the second. Extra spaces
// around a correct token are tolerated, as the last case shows.
TEST_F(GatewayTest, BearerRules) {
    struct C {
        std::map<std::string, std::string> headers;
        unsigned status;
        std::string detail;
    };
    const std::vector<C> cases{
        {{}, 401, "Hiányzó vagy hibás Authorization-fejléc"},
        {{{"Authorization", "bearer " + kToken}}, 401, "Hiányzó vagy hibás Authorization-fejléc"},
        {{{"Authorization", "Basic " + kToken}}, 401, "Hiányzó vagy hibás Authorization-fejléc"},
        {{{"Authorization", "Bearer "}}, 401, "Érvénytelen Bearer-token"},
        {{{"Authorization", "Bearer x" + kToken}}, 401, "Érvénytelen Bearer-token"},
        {{{"Authorization", "Bearer   " + kToken + "  "}}, 200, ""},
    };
    for (const auto& c : cases) {
        auto r = call(port(), http::verb::get, "/v1/devices", "", c.headers);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (!c.detail.empty()) {
            EXPECT_EQ(r.json(), Json({{"detail", c.detail}}));
        }
    }
}

// The checks by index rely on the acknowledging device being listed first and the blind one
// second. Its day shows as open because the suite opened it before the first test.
TEST_F(GatewayTest, DeviceLookupAndAliases) {
    auto list = get(port(), "/v1/devices").json();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], kAck);
    // The serial keeps its upper case here while vid_pid is given in lower case, so F1F0:0001 from
    // the id comes back as f1f0:0001.
    EXPECT_EQ(list[0]["identity"].dump(), Json({{"hwid", kAck},
                                                {"usb_serial", "MOCKACK4B1D"},
                                                {"vid_pid", "f1f0:0001"},
                                                {"stable_identity", true}})
                                              .dump());
    EXPECT_EQ(list[0]["connection"]["transport"], "mock");
    EXPECT_FALSE(list[0]["connection"].contains("hwid"));
    // The two sizes are pinned on purpose: a capability or a limit added to or dropped from the
    // answer fails here until the numbers are changed with it.
    EXPECT_EQ(list[0]["capabilities"].size(), 16u);
    EXPECT_EQ(list[0]["limits"].size(), 5u);
    EXPECT_EQ(list[0]["day_state"]["state"], "open");
    EXPECT_EQ(list[1]["capabilities"]["confirm_mode"], "blind");
    struct C {
        std::string id;
        unsigned status;
        std::string expect;
    };
    std::string encoded;
    // Only the space and the equals sign are escaped, the rest goes into the path as it is. "USB
    // VID:PID=F1F0:0002" becomes "USB%20VID:PID%3DF1F0:0002", and the lookup has to decode it back
    // to the full id.
    for (char ch : kBlind)
        encoded += ch == ' '   ? std::string("%20")
                   : ch == '=' ? std::string("%3D")
                               : std::string(1, ch);
    // `expect` is the device id for a 200 and the error detail for a 404. "%20%20" decodes to two
    // spaces that are echoed untrimmed, so that message ends in three: one after the colon and two
    // from the request.
    const std::vector<C> cases{{"default", 200, kAck},
                               {"sim", 200, kAck},
                               {"mockblind4b1d", 200, kBlind},
                               {encoded, 200, kBlind},
                               {"%20%20", 404, "Ismeretlen eszköz:   "},
                               {"nope", 404, "Ismeretlen eszköz: nope"}};
    for (const auto& c : cases) {
        auto r = get(port(), "/v1/devices/" + c.id);
        ASSERT_EQ(r.status, c.status) << c.id << " " << r.body;
        if (c.status == 200)
            EXPECT_EQ(r.json()["id"], c.expect);
        else
            EXPECT_EQ(r.json(), Json({{"detail", c.expect}}));
    }
}

TEST_F(GatewayTest, ReceiptRunsToDoneAndARepeatedRefIsADuplicate) {
    auto r = post(port(), "/v1/devices/default/receipts?wait=5", receipt("bb-r1"));
    ASSERT_EQ(r.status, 200u) << r.body;
    Json job = r.json();
    EXPECT_EQ(job["state"], "DONE");
    EXPECT_EQ(job["result"]["confirmed"], true);
    std::vector<std::string> keys;
    // Walking the object in its own order makes the order of the members part of the check, not
    // just their presence.
    for (auto it = job.begin(); it != job.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"job_id", "ref", "device_id", "op", "state", "result",
                                        "error", "operator_action", "created_at", "updated_at"}));
    // The same ref and body again, this time without a wait. The answer is the short form with the
    // first job's id and its present state, DONE, so a client that repeats a request after losing
    // the answer does not get a second receipt.
    auto again = post(port(), "/v1/devices/default/receipts", receipt("bb-r1"));
    ASSERT_EQ(again.status, 202u);
    EXPECT_EQ(again.body,
              Json({{"job_id", job["job_id"]}, {"state", "DONE"}, {"duplicate", true}}).dump());
    auto fetched = get(port(), "/v1/jobs/" + job["job_id"].get<std::string>());
    EXPECT_EQ(fetched.json()["state"], "DONE");
    auto missing = get(port(), "/v1/jobs/nope");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.json(), Json({{"detail", "Nincs ilyen job: nope"}}));
}

// The blind device cannot acknowledge, so its job stops at SENT_UNCONFIRMED and an operator has to
// say how it ended. The path here is submit, read operator_action, confirm, and then the refusals
// of a second or malformed confirm.
TEST_F(GatewayTest, BlindDeviceWaitsForTheOperatorAndConfirmFinishesIt) {
    auto r = post(port(), "/v1/devices/mockblind4b1d/cash-movements?wait=5",
                  R"({"ref":"bb-cm1","direction":"out","reason_code":"SKIM","amount":500})");
    ASSERT_EQ(r.status, 200u) << r.body;
    // The blind simulator's day is closed, so the register refuses; a refusal is FAILED.
    const Json job = r.json();
    ASSERT_TRUE(job["state"] == "FAILED" || job["state"] == "SENT_UNCONFIRMED") << r.body;
    auto open = post(port(), "/v1/devices/mockblind4b1d/day/open?wait=5",
                     R"({"ref":"bb-open-blind","float_amount":100})");
    // The wait ends here with a job that is not DONE: SENT_UNCONFIRMED counts as a state to answer
    // with, since nothing more will happen until somebody confirms.
    ASSERT_EQ(open.json()["state"], "SENT_UNCONFIRMED") << open.body;
    EXPECT_EQ(open.json()["operator_action"]["action"], "CONFIRM_PRINTED");
    const std::string id = open.json()["job_id"];
    auto conf = post(port(), "/v1/jobs/" + id + "/confirm", R"({"outcome":"done","note":"ok"})");
    ASSERT_EQ(conf.status, 200u) << conf.body;
    EXPECT_EQ(conf.json()["state"], "DONE");
    // The first confirm moved the job to DONE, so a second one finds nothing to confirm and
    // conflicts, even with the same outcome.
    auto twice = post(port(), "/v1/jobs/" + id + "/confirm", R"({"outcome":"done"})");
    EXPECT_EQ(twice.status, 409u);
    EXPECT_EQ(twice.json()["error"], "INTERNAL");
    auto cancel_unknown = post(port(), "/v1/jobs/nope/cancel", "");
    EXPECT_EQ(cancel_unknown.status, 404u);
    // Job actions report an unknown job with error and message_hu, unlike the plain lookup of a
    // job, which answers with detail. Clients see both shapes.
    EXPECT_EQ(cancel_unknown.body,
              Json({{"error", "INTERNAL"}, {"message_hu", "Nincs ilyen job: nope"}}).dump());
    // The job is already DONE, yet the answer is 422 and not 409: the body is checked before the
    // job's state is considered.
    auto bad = post(port(), "/v1/jobs/" + id + "/confirm", R"({"outcome":"maybe"})");
    EXPECT_EQ(bad.status, 422u);
}

TEST_F(GatewayTest, SchemaRefusalsListEveryProblem) {
    auto invalid = post(port(), "/v1/devices/default/receipts", R"({"ref": )");
    ASSERT_EQ(invalid.status, 422u);
    EXPECT_EQ(invalid.json()["detail"][0]["type"], "json_invalid");
    EXPECT_EQ(invalid.json()["detail"][0]["loc"][0], "body");
    // Invalid JSON is refused before the token is even looked at.
    auto before_auth = call(port(), http::verb::post, "/v1/devices/default/receipts", "{", {});
    EXPECT_EQ(before_auth.status, 422u);
    // Five faults in one request: a wait below its minimum, an empty ref, a fractional price, a
    // VAT code given as a number, and no payments. All must come back in one answer.
    auto many = post(
        port(), "/v1/devices/default/receipts?wait=0.05",
        R"({"ref":"","items":[{"name":"a","gross_unit_price":100.5,"vat_code":27}],"payments":[]})");
    ASSERT_EQ(many.status, 422u);
    std::vector<std::string> types;
    const Json problems = many.json()["detail"];
    for (const auto& p : problems) types.push_back(p["type"]);
    // The order is fixed too: the query's problem comes first, then those of the body in the order
    // of its members. The index checks below, 0 for wait and 2 for the price, depend on it.
    EXPECT_EQ(types, (std::vector<std::string>{"greater_than_equal", "string_too_short",
                                               "int_from_float", "enum", "too_short"}));
    EXPECT_EQ(many.json()["detail"][2]["loc"],
              Json::parse(R"(["body","items",0,"gross_unit_price"])"));
    EXPECT_EQ(many.json()["detail"][0]["loc"], Json::parse(R"(["query","wait"])"));
    // The device is resolved before the body is checked.
    EXPECT_EQ(post(port(), "/v1/devices/nope/receipts", "{}").status, 404u);
    EXPECT_EQ(call(port(), http::verb::post, "/v1/devices/default/receipts", "x",
                   {{"Authorization", "Bearer " + kToken}, {"Content-Type", "text/plain"}})
                  .status,
              422u);
    // The empty `original` raises no problem ahead of the missing customer, which is why the
    // customer is the first one listed.
    auto storno = post(port(), "/v1/devices/default/storno", R"({"ref":"s1","original":{}})");
    EXPECT_EQ(storno.status, 422u);
    EXPECT_EQ(storno.json()["detail"][0]["loc"], Json::parse(R"(["body","customer"])"));
}

// An armed fault hits the next job of the device, and the device is shared by the suite. The
// receipt below has to follow at once and use the fault up, otherwise some other test's job would
// fail.
TEST_F(GatewayTest, FaultInjectionOnlyOnSimulatorsAndTheNextJobFails) {
    EXPECT_EQ(post(port(), "/v1/devices/default/faults", R"({"error":"TIMEOUT","count":0})").status,
              422u);
    auto ok = post(port(), "/v1/devices/default/faults", R"({"error":"TIMEOUT"})");
    EXPECT_EQ(ok.status, 204u);
    EXPECT_TRUE(ok.body.empty());
    auto r = post(port(), "/v1/devices/default/receipts?wait=5", receipt("bb-fault"));
    ASSERT_EQ(r.status, 200u);
    EXPECT_EQ(r.json()["state"], "FAILED");
    EXPECT_EQ(r.json()["error"]["error"], "TIMEOUT");
    // A failed job's ref runs again.
    auto retry = post(port(), "/v1/devices/default/receipts", receipt("bb-fault"));
    EXPECT_EQ(retry.json()["duplicate"], false);
    EXPECT_EQ(retry.json()["job_id"], r.json()["job_id"]);
}

TEST_F(GatewayTest, JournalQuery) {
    // Gives the journal lines of its own, so the test also holds when it is run alone. Waiting for
    // the receipt matters: the queries below are compared with each other and must not see new
    // lines in between.
    post(port(), "/v1/devices/default/receipts?wait=5", receipt("bb-j1"));
    auto all = get(port(), "/v1/journal?order=asc").json();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0]["kind"], "job.created");
    // Without an order the newest line comes first, so limit=1 has to give the last element of the
    // ascending list.
    auto newest = get(port(), "/v1/journal?limit=1").json();
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0], all.back());
    // The first ten characters of the timestamp are its date. Both `from` and `to` name whole days
    // and include them, so the same day on both sides gives that full day.
    const std::string day = all[0]["ts"].get<std::string>().substr(0, 10);
    EXPECT_EQ(get(port(), "/v1/journal?from=" + day + "&to=" + day + "&order=asc").json().size(),
              get(port(), "/v1/journal?order=asc").json().size());
    EXPECT_EQ(get(port(), "/v1/journal?from=2000-01-01&to=2000-01-01").json(), Json::array());
    // The order word is matched by exact case, and a limit of 0 or of 10001 is refused instead of
    // being quietly adjusted.
    for (const char* q : {"order=ASC", "limit=0", "limit=10001"})
        EXPECT_EQ(get(port(), std::string("/v1/journal?") + q).status, 422u) << q;
}

TEST_F(GatewayTest, UnknownPathsMethodsAndHttpLimits) {
    EXPECT_EQ(get(port(), "/v1/nothing").json(), Json({{"detail", "Not Found"}}));
    auto m = call(port(), http::verb::delete_, "/v1/devices");
    EXPECT_EQ(m.status, 405u);
    EXPECT_EQ(m.json(), Json({{"detail", "Method Not Allowed"}}));
    // These requests go out as raw bytes because an HTTP library would not build them: a line that
    // is no request, an oversized header, and a body shorter than its announced length.
    EXPECT_EQ(raw_status(port(), "GARBAGE\r\n\r\n"), 400u);
    EXPECT_EQ(raw_status(port(), "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Big: " +
                                     std::string(20000, 'a') + "\r\n\r\n"),
              431u);
    // The header announces 5 000 000 bytes but only 65 536 are sent. The refusal must come from
    // the announced length; a server that waited for the whole body would never answer this
    // client.
    EXPECT_EQ(raw_status(port(),
                         "POST /v1/devices/default/receipts HTTP/1.1\r\nHost: x\r\nContent-Length: "
                         "5000000\r\n\r\n" +
                             std::string(64 * 1024, '{')),
              413u);
    // After the refusals above, an ordinary request shows that the process still serves.
    EXPECT_EQ(call(port(), http::verb::get, "/v1/health", "", {}).status, 200u);
}

// Bodies meant to hurt: each is refused with a 4xx, never a 500 or a dead process, and the
// answer stays small however large the body.
TEST_F(GatewayTest, HostileBodiesAreRefusedAndTheProcessLives) {
    // Builds a JSON array by repeating one element: items(3, "{}") gives [{},{},{}]. The comma is
    // put before each element but the first, and n = 0 gives [].
    auto items = [](int n, const std::string& item) {
        std::string out = "[";
        for (int i = 0; i < n; ++i) out += (i ? "," : "") + item;
        return out + "]";
    };
    const std::string item = R"({"name":"x","gross_unit_price":100,"vat_code":"27"})";
    struct Case {
        const char* what;
        std::string target;
        std::string body;
        unsigned status;
        std::string type;  // the first problem's rule
    };
    const std::string rcpt = "/v1/devices/default/receipts";
    // Each body breaks one rule, so the first problem's type is known. The money cases climb step
    // by step: one line of 1 000 000 x 999 999 999 is 999 999 999 000 000, while ten lines of 999
    // 999 999 with no quantity add up to 9 999 999 990, so the total is limited as well as the
    // single price.
    const std::vector<Case> cases{
        {"nested arrays", rcpt, std::string(100000, '[') + std::string(100000, ']'), 422,
         "json_too_deep"},
        {"nested objects", rcpt,
         [] {
             std::string b;
             for (int i = 0; i < 50000; ++i) b += R"({"a":)";
             return b + "1" + std::string(50000, '}');
         }(),
         422, "json_too_deep"},
        {"deep meta", rcpt,
         R"({"ref":"deep","items":)" + items(1, item) +
             R"(,"payments":[{"method":"CARD"}],"meta":)" + std::string(65, '[') +
             std::string(65, ']') + "}",
         422, "json_too_deep"},
        {"ref 1e400", rcpt, R"({"ref":1e400})", 422, "json_invalid"},
        {"exponent 1e99999", rcpt, R"({"ref":"x","items":[{"qty":1e99999}]})", 422, "json_invalid"},
        {"400-digit integer", rcpt, R"({"ref":"x","n":)" + std::string(400, '9') + "}", 422,
         "json_invalid"},
        {"qty 1e13", rcpt,
         R"({"ref":"q","items":[{"name":"x","qty":1e13,"gross_unit_price":100,"vat_code":"27"}],"payments":[{"method":"CARD"}]})",
         422, "less_than_equal"},
        {"price beyond a register", rcpt,
         R"({"ref":"p","items":[{"name":"x","gross_unit_price":1000000000000,"vat_code":"27"}],"payments":[{"method":"CARD"}]})",
         422, "less_than_equal"},
        {"sum beyond a register", rcpt,
         R"({"ref":"s","items":)" +
             items(10,
                   R"({"name":"x","qty":1000000,"gross_unit_price":999999999,"vat_code":"27"})") +
             R"(,"payments":[{"method":"CARD"}]})",
         422, "less_than_equal"},
        {"one line of 999 999 999 000 000 Ft", rcpt,
         R"({"ref":"s1","items":[{"name":"x","qty":1000000,"gross_unit_price":999999999,"vat_code":"27"}],"payments":[{"method":"CARD"}]})",
         422, "less_than_equal"},
        {"a total of ten nine-digit lines", rcpt,
         R"({"ref":"s10","items":)" +
             items(10, R"({"name":"x","gross_unit_price":999999999,"vat_code":"27"})") +
             R"(,"payments":[{"method":"CARD"}]})",
         422, "less_than_equal"},
        {"60 000 empty payments", rcpt,
         R"({"ref":"e","items":)" + items(1, item) + R"(,"payments":)" + items(60000, "{}") + "}",
         422, "too_long"},
        {"2 000 lines", rcpt,
         R"({"ref":"l","items":)" + items(2000, item) + R"(,"payments":[{"method":"CARD"}]})", 422,
         "too_long"},
        {"5 000 bad price-list items", "/v1/devices/default/plu/sync",
         R"({"ref":"plu","items":)" + items(5000, "{}") + "}", 422, "missing"},
    };
    for (const auto& c : cases) {
        auto r = post(port(), c.target, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.substr(0, 300);
        // The limit holds for every case, even the one with 100 000 opening brackets: an answer
        // that quoted the body or listed each fault would grow with the request.
        EXPECT_LT(r.body.size(), 64u * 1024) << c.what;
        if (!c.type.empty() && r.status == 422) {
            const Json detail = r.json()["detail"];
            ASSERT_FALSE(detail.empty()) << c.what;
            EXPECT_EQ(detail[0]["type"], c.type) << c.what << ": " << r.body.substr(0, 300);
            // Fifty problems at most, plus one closing entry that counts the rest.
            EXPECT_LE(detail.size(), 51u) << c.what;
        }
        // Asked after each case and asserted, so a body that brings the process down is named here
        // and the cases after it do not fail for the same reason.
        ASSERT_EQ(call(port(), http::verb::get, "/v1/health", "", {}).status, 200u) << c.what;
    }
    // A list of problems is cut after fifty, and the rest is counted.
    auto many = post(port(), "/v1/devices/default/plu/sync",
                     R"({"ref":"plu","items":)" + items(5000, "{}") + "}")
                    .json()["detail"];
    ASSERT_EQ(many.size(), 51u);
    EXPECT_EQ(many[50]["type"], "too_many_problems");
    // Each empty item lacks four required members, so 5000 items give 20 000 problems. Fifty are
    // shown and 19 950 are counted as hidden.
    EXPECT_EQ(many[50]["ctx"]["hidden"], 5000 * 4 - 50);
    // A body that cannot be read is refused before the token is looked at.
    auto untold = call(port(), http::verb::post, rcpt, R"({"ref":1e400})",
                       {{"Content-Type", "application/json"}});
    EXPECT_EQ(untold.status, 422u) << untold.body;
    EXPECT_EQ(untold.json()["detail"][0]["loc"][0], "body");
    // A body that cannot be parsed has no member to name, so the second part of the location is a
    // position in the text.
    EXPECT_TRUE(untold.json()["detail"][0]["loc"][1].is_number());
}

// Bodies under the size cap that are wide rather than deep: each is refused with a 422 that
// points at the place, within a moment, with or without the token, while another client is
// answered meanwhile. (Read member by member, the widest took seconds of the event loop.)
TEST_F(GatewayTest, WideBodiesAreRefusedAtOnceWhileOthersAreServed) {
    // Builds an object with the keys "0", "1" and so on, all with the same value: members(2, "0")
    // gives {"0":0,"1":0}. The keys are distinct, so each one counts as a member.
    auto members = [](int n, const std::string& value) {
        std::string out = "{";
        for (int i = 0; i < n; ++i) out += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + value;
        return out + "}";
    };
    const std::string head =
        R"({"ref":"wide","items":[{"name":"x","gross_unit_price":100,"vat_code":"27"}],"payments":[{"method":"CARD"}],"meta":)";
    struct Case {
        const char* what;
        std::string body;
        std::string type;
        Json loc;  // of the first problem
    };
    // The positions can be worked out. Members 0 to 999 take 10x6 + 90x7 + 900x8 = 7890 characters
    // including the opening brace; then ,"1000" takes seven more, so 7897 is the colon after the
    // 1001st key. Inside meta the same place lies behind the 114 characters of `head`, at 8011. In
    // the array the value with index k stands at 1 + 2k, so 239999 is the 120 000th value.
    // Changing `head` or `members` moves these numbers.
    const std::vector<Case> cases{
        {"80 000 members", members(80000, "0"), "json_too_many_members",
         Json::array({"body", 7897})},
        {"300 000 tokens",
         "[" +
             [] {
                 std::string v;
                 for (int i = 0; i < 300000; ++i) v += i ? ",0" : "0";
                 return v;
             }() +
             "]",
         "json_too_many_tokens", Json::array({"body", 239999})},
        {"meta of 40 000 members", head + members(40000, "0") + "}", "json_too_many_members",
         Json::array({"body", 8011})},
        {"meta of 900 long members", head + members(900, "\"" + std::string(40, 'm') + "\"") + "}",
         "json_too_large", Json::array({"body", "meta"})},
    };
    // Shared with the thread below, which runs while this one sends the wide bodies; atomics let
    // both touch them without a lock.
    std::atomic<bool> done{false};
    std::atomic<long> slowest_other_ms{0};
    std::atomic<int> others{0};
    // The other client: it asks for health without a pause until told to stop and keeps its
    // slowest answer. If a wide body held up the server, the delay would show in that number.
    std::thread other([&] {
        while (!done) {
            const auto t0 = std::chrono::steady_clock::now();
            const auto r = call(port(), http::verb::get, "/v1/health", "", {});
            const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - t0)
                                                  .count());
            if (r.status == 200u) ++others;
            // Load, compare and store are three steps, not one. That is enough here because this
            // thread is the only writer; a second one could overwrite a larger value.
            slowest_other_ms = std::max(slowest_other_ms.load(), ms);
        }
    });
    for (const auto& c : cases) {
        for (bool with_token : {false, true}) {
            std::map<std::string, std::string> headers{{"Content-Type", "application/json"}};
            if (with_token) headers["Authorization"] = "Bearer " + kToken;
            const auto t0 = std::chrono::steady_clock::now();
            auto r =
                call(port(), http::verb::post, "/v1/devices/default/receipts", c.body, headers);
            const auto took = std::chrono::steady_clock::now() - t0;
            // The first three bodies are refused while being read, before the token counts. The
            // size of meta is judged only afterwards, so without a token that body gets a 401 and
            // with one the 422, whose location names the member and not a position.
            const bool after_token = c.type == "json_too_large";
            if (!with_token && after_token) {
                EXPECT_EQ(r.status, 401u) << c.what;
                continue;
            }
            ASSERT_EQ(r.status, 422u) << c.what << ": " << r.body.substr(0, 300);
            EXPECT_EQ(r.json()["detail"][0]["type"], c.type) << c.what;
            EXPECT_EQ(r.json()["detail"][0]["loc"], c.loc) << c.what;
            // Generous for a loaded machine under the sanitizers (sending and reading the body
            // included); reading such a body member by member took 14 s in the release build.
            EXPECT_LT(took, std::chrono::seconds(10)) << c.what;
        }
    }
    // The flag must be set before the join, as the thread's loop has no other end.
    done = true;
    other.join();
    // At least one health request must have succeeded, otherwise the bound on the slowest answer
    // would hold without having measured a served request.
    EXPECT_GT(others.load(), 0);
    EXPECT_LT(slowest_other_ms.load(), 10000);
}

// A client that sends its whole request and then shuts its sending side down still reads: it
// gets its answer and its job, however long the receipt (a long one is read in several steps,
// each asking whether the client is still there).
TEST_F(GatewayTest, AHalfClosedClientGetsItsAnswerAndItsJob) {
    Json items = Json::array();
    for (int i = 0; i < 800; ++i)
        items.push_back(Json{
            {"name", "Tétel " + std::to_string(i)}, {"gross_unit_price", 100}, {"vat_code", "27"}});
    const std::string body = Json{{"ref", "half-closed"},
                                  {"items", items},
                                  {"payments", Json::array({Json{{"method", "CARD"}}})}}
                                 .dump();
    asio::io_context io;
    tcp::socket s(io);
    s.connect({asio::ip::make_address("127.0.0.1"), port()});
    http::request<http::string_body> req{http::verb::post, "/v1/devices/default/receipts", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::authorization, "Bearer " + kToken);
    req.set(http::field::content_type, "application/json");
    req.body() = body;
    // Sets Content-Length, so the server can tell where the request ends without waiting for the
    // connection to close. The half-close below then comes after a complete request.
    req.prepare_payload();
    http::write(s, req);
    // Only the sending direction is closed: the server reads an end of stream right after the body
    // while this side goes on reading. Taking that for a client that has left would lose the
    // answer, or the job.
    s.shutdown(tcp::socket::shutdown_send);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    beast::error_code ec;
    http::read(s, buffer, res, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(res.result_int(), 202u) << res.body();
    const Json accepted = Json::parse(res.body());
    // Looked up over a new connection, so the job is known to be stored and not merely announced
    // in the answer.
    EXPECT_EQ(get(port(), "/v1/jobs/" + accepted["job_id"].get<std::string>()).json()["ref"],
              "half-closed");
}

TEST_F(GatewayTest, ApiDescriptionIsValidAndThePagesWorkOffline) {
    auto doc = call(port(), http::verb::get, "/openapi.json", "", {});
    ASSERT_EQ(doc.status, 200u);
    const Json d = doc.json();
    // The checker gives a list of faults, and comparing it with an empty list prints each of them
    // when the test fails.
    EXPECT_EQ(check_openapi(d), std::vector<std::string>{});
    EXPECT_EQ(d["info"]["title"], "Registrona-gateway");
    EXPECT_EQ(d["info"]["version"], "0.1.0");
    // A pinned count: a new route has to be added to the description and this number raised with
    // it.
    EXPECT_EQ(d["paths"].size(), 15u);
    EXPECT_EQ(d["paths"]["/v1/devices/{device_id}/faults"]["post"]["tags"][0], "sim");
    EXPECT_TRUE(d["components"]["schemas"].contains("ReceiptRequest"));
    for (const char* page : {"/docs", "/redoc"}) {
        auto r = call(port(), http::verb::get, page, "", {});
        EXPECT_EQ(r.status, 200u);
        // The pages have to refer to the gateway's own description, and the checks after it rule
        // out src attributes and https addresses, so they open on a machine with no internet
        // connection.
        EXPECT_NE(r.body.find("/openapi.json"), std::string::npos);
        EXPECT_EQ(r.body.find("src="), std::string::npos) << page << " loads an outside script";
        EXPECT_EQ(r.body.find("https://"), std::string::npos);
    }
}

TEST_F(GatewayTest, EventChannelTokenRulesAndJobEventsInOrder) {
    // The handshake is written by hand because only the status matters: 101 for an accepted
    // channel, 403 for a refusal. raw_status closes the socket on return, so no channel stays
    // open, and the server's accept key is not looked at.
    auto upgrade = [&](const std::string& target, const std::string& auth) {
        std::string req =
            "GET " + target +
            " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
        if (!auth.empty()) req += "Authorization: " + auth + "\r\n";
        return raw_status(port(), req + "\r\n");
    };
    EXPECT_EQ(upgrade("/v1/events", ""), 403u);
    EXPECT_EQ(upgrade("/v1/events?token=wrong", ""), 403u);
    // A Bearer header takes precedence: when it is wrong, a correct token in the query does not
    // help. A header of another scheme, as in the next check, is passed over and the query token
    // counts.
    EXPECT_EQ(upgrade("/v1/events?token=" + kToken, "Bearer wrong"), 403u);
    EXPECT_EQ(upgrade("/v1/events?token=" + kToken, "Basic abc"), 101u);
    // The server decodes query keys, so an encoded key carries the token too; it never reaches
    // the log in clear.
    EXPECT_EQ(upgrade("/v1/events?%74oken=" + kToken, ""), 101u);
    EXPECT_EQ(upgrade("/v1/events?x=1&to%6Ben=" + kToken + "&y=2", ""), 101u);
    EXPECT_EQ(gw_->log_text().find(kToken), std::string::npos) << gw_->log_text();

    asio::io_context io;
    websocket::stream<tcp::socket> ws(io);
    ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port()});
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& r) { r.set(http::field::authorization, "Bearer " + kToken); }));
    // The query token here is wrong on purpose and the handshake still succeeds, since the correct
    // header set by the decorator decides.
    ws.handshake("127.0.0.1", "/v1/events?token=ignored");
    ws.write(asio::buffer(std::string("ignored by the gateway")));
    // Submitted only after the handshake is complete, so the channel is already open when the
    // job's first event is sent.
    auto r = post(port(), "/v1/devices/default/receipts", receipt("bb-ws1"));
    ASSERT_EQ(r.status, 202u);
    std::vector<std::string> states;
    while (states.empty() || states.back() != "DONE") {
        beast::flat_buffer b;
        ws.read(b);
        const Json ev = Json::parse(beast::buffers_to_string(b.data()));
        // The channel carries events of all jobs, and earlier tests may have left some running.
        // Only those of this ref are collected.
        if (ev["type"] == "job.update" && ev["job"]["ref"] == "bb-ws1")
            states.push_back(ev["job"]["state"]);
        // Ends the loop if the states repeat without reaching DONE; the comparison below then
        // fails and shows what came.
        if (states.size() > 8) break;
    }
    EXPECT_EQ(states, (std::vector<std::string>{"QUEUED", "SENDING", "PRINTING", "DONE"}));
}

TEST(GatewayProcess, RecoveryAfterSigkillAndCleanStopOnSigterm) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bb-kill-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A simulator that takes a long time to print, so the process can be killed mid-exchange.
    const std::string config = R"({"devices":[{"id":"slow","kind":"cash_register","brand":"sim",
        "connection":{"transport":"mock"},"options":{"print_delay_s":30}}]})";
    std::string job_id;
    {
        // The inner block holds the first process. The second one further down is started on the
        // same folder with the same configuration and finds only what the first had written by the
        // time it was killed.
        Gateway gw(dir, {{"GATEWAY_DEVICE_CONFIG_JSON", config}, {"GATEWAY_MOCK", "0"}});
        ASSERT_EQ(post(gw.port, "/v1/devices/slow/day/open", R"({"ref":"k-open","float_amount":0})")
                      .status,
                  202u);
        // The same ref again, now with a wait. It finds the running job and, when the half second
        // is over, gives it back whole although it is not finished; with a print delay of 30 s it
        // is still PRINTING.
        auto r = post(gw.port, "/v1/devices/slow/day/open?wait=0.5",
                      R"({"ref":"k-open","float_amount":0})");
        job_id = r.json()["job_id"];
        ASSERT_EQ(r.json()["state"], "PRINTING") << r.body;
        // SIGKILL cannot be handled, so the process gets no chance to record anything about the
        // job it was printing.
        gw.stop(SIGKILL);
    }
    Gateway gw(dir, {{"GATEWAY_DEVICE_CONFIG_JSON", config}, {"GATEWAY_MOCK", "0"}});
    auto job = get(gw.port, "/v1/jobs/" + job_id).json();
    // The register may or may not have finished the document, and the gateway cannot tell which.
    // Running the job again could print it twice, so it becomes UNKNOWN and an operator has to
    // resolve it.
    EXPECT_EQ(job["state"], "UNKNOWN");
    EXPECT_EQ(job["operator_action"]["action"], "RESOLVE_UNKNOWN");
    auto lines = get(gw.port, "/v1/journal?limit=1").json();
    EXPECT_EQ(lines[0]["data"]["reason"], "recovery_scan");
    // stop gives the raw wait status. It has to be a normal exit with code 0; a process ended by
    // the signal itself would not pass WIFEXITED.
    const int status = gw.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << gw.log_text();
    std::filesystem::remove_all(dir);
}

// A peer without the token holds more idle connections than the gateway has descriptors,
// while receipts wait for a slow register: every job still ends DONE, health answers, and the
// log stays small.
TEST(GatewayProcess, IdleConnectionFloodStrandsNoJobAndFloodsNoLog) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bb-flood-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string config = R"({"devices":[{"id":"slow","kind":"cash_register","brand":"sim",
        "connection":{"transport":"mock"},"options":{"print_delay_s":0.05}}]})";
    Gateway gw(dir, {{"GATEWAY_DEVICE_CONFIG_JSON", config}, {"GATEWAY_MOCK", "0"}}, 160);
    ASSERT_EQ(
        post(gw.port, "/v1/devices/slow/day/open?wait=30", R"({"ref":"f-open","float_amount":0})")
            .status,
        200u);
    std::vector<std::string> jobs;
    // Twenty receipts are queued before the flood starts, so most of the printing and journal
    // writing falls in the time when connections are scarce.
    for (int i = 0; i < 20; ++i) {
        auto r = post(gw.port, "/v1/devices/slow/receipts", receipt("flood-" + std::to_string(i)));
        ASSERT_EQ(r.status, 202u) << r.body;
        jobs.push_back(r.json()["job_id"]);
    }
    asio::io_context io;
    // Keeping the sockets in this list is what holds the connections open. It is declared after
    // the io_context, so the sockets are destroyed before the context they belong to.
    std::vector<std::unique_ptr<tcp::socket>> idle;
    for (int i = 0; i < 400; ++i) {
        auto s = std::make_unique<tcp::socket>(io);
        beast::error_code ec;
        // Failed connects are expected once the server runs short, so the error is taken as a
        // value and the socket dropped. The flood is then as large as the system let it be.
        s->connect({asio::ip::make_address("127.0.0.1"), gw.port}, ec);
        if (!ec) idle.push_back(std::move(s));
    }
    int healthy = 0;
    // Each call needs a connection of its own while the idle ones are still held, so ten out of
    // ten means that the gateway makes room for clients that do send a request.
    for (int i = 0; i < 10; ++i)
        healthy += call(gw.port, http::verb::get, "/v1/health", "", {}).status == 200u;
    EXPECT_EQ(healthy, 10);
    for (const auto& id : jobs) {
        std::string state;
        // Polls up to 3000 times with 10 ms between, at least 30 s for each job. A job that was
        // stranded stays in its last state and fails the check after the loop by its id.
        for (int i = 0; i < 3000 && state != "DONE"; ++i) {
            state = get(gw.port, "/v1/jobs/" + id).json()["state"];
            if (state != "DONE") std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(state, "DONE") << id;
    }
    idle.clear();
    const std::string log = gw.log_text();
    EXPECT_EQ(log.find("Job-indítási hiba"), std::string::npos) << log.substr(0, 2000);
    EXPECT_LT(log.size(), 256u * 1024);
    std::size_t accept_failures = 0;
    // Counts every occurrence by searching on from one character after the last hit. The bound
    // allows for some failures but not for one line per refused connection or per retry.
    for (auto at = log.find("accept failed"); at != std::string::npos;
         at = log.find("accept failed", at + 1))
        ++accept_failures;
    EXPECT_LE(accept_failures, 60u);
    const int status = gw.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << gw.log_text();
    std::filesystem::remove_all(dir);
}

// Each case sets one faulty setting and starts the real program, which has to end by itself with
// an error. `says` is the text its output must contain.
TEST(GatewayProcess, AssemblyFailuresStopBeforeListening) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bb-fail-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        std::string key, value, says;
    };
    std::vector<Case> cases{
        {"GATEWAY_DEVICE_CONFIG_JSON",
         R"({"devices":[{"id":"x","kind":"cash_register","brand":"nope"}]})",
         "Ismeretlen driver-brand: 'nope' (eszköz: x) — ismert brandek: datecs, euro150, fiscat, "
         "k10, sim"},
        {"GATEWAY_DEVICE_CONFIG_JSON", "{not json", ""},
        {"GATEWAY_LOG_LEVEL", "LOUD", ""},
        {"GATEWAY_Z_GUARD_TIME", "25:00", ""},
        // A configuration file saved with a byte-order mark.
        {"GATEWAY_DEVICE_CONFIG", (dir / "bom.json").string(), "BOM"},
        {"GATEWAY_DEVICE_CONFIG_JSON", "\xEF\xBB\xBF{\"devices\":[]}", "BOM"},
    };
    {
        // EF BB BF is the UTF-8 byte-order mark. The file is written in binary mode so the bytes
        // stay as they are, and before the loop below, which hands its path to the program.
        std::ofstream bom(dir / "bom.json", std::ios::binary);
        bom << "\xEF\xBB\xBF"
            << R"({"devices":[{"id":"x","kind":"cash_register","brand":"sim"}]})";
    }
    // Options a driver cannot read stop the assembly.
    for (const char* brand : {"datecs", "euro150", "fiscat", "k10"}) {
        // Both options expect a number and are given the word "sok". k10 is tried with another
        // option than the other three brands.
        const std::string option =
            std::string(brand) == "k10" ? "inter_item_sleep_s" : "max_item_name_len";
        cases.push_back({"GATEWAY_DEVICE_CONFIG_JSON",
                         std::string(R"({"devices":[{"id":"x","kind":"cash_register","brand":")") +
                             brand + R"(","options":{")" + option + R"(":"sok"}}]})",
                         "A(z) x eszköz opciói hibásak"});
    }
    const std::string out = (dir / "serve.out").string();
    const std::string err = (dir / "serve.err").string();
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    for (const auto& [k, v, says] : cases) {
        // The settings are made in the child after the fork, so neither the test process nor the
        // next case inherits them. Both output files are truncated on opening and hold the text of
        // the current case only. Exit code 127 is reached only when the program could not be
        // executed.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv(k.c_str(), v.c_str(), 1);
            ::setenv("GATEWAY_DATA_DIR", dir.c_str(), 1);
            ::setenv("GATEWAY_PORT", std::to_string(free_port()).c_str(), 1);
            ::setenv("GATEWAY_AUTH_TOKEN", "t", 1);
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            ::execl(RG_GATEWAY_EXE, RG_GATEWAY_EXE, "serve", nullptr);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string errors = read(err);
        const std::string text = errors + read(out);
        // An exit by itself, with an error code other than 127. A crash by signal and a program
        // that was not found would otherwise pass for a refusal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 127)
            << k << "=" << v << "\n"
            << text;
        EXPECT_NE(text.find(says), std::string::npos) << k << "=" << v << "\n" << text;
        // Configuration faults are told on standard error, before any log output exists.
        if (k.starts_with("GATEWAY_DEVICE_CONFIG")) {
            EXPECT_NE(errors.find(says), std::string::npos) << k << "=" << v << "\n" << text;
        }
    }
    std::filesystem::remove_all(dir);
}

// One data folder, one gateway: a second `serve` on the folder of a running one refuses to
// start, on another port or the same, and after the lock file was deleted under the first one
// too; it names the first one and leaves its jobs as they were (the one with the register not
// taken for crashed, the queued one not run a second time).
TEST(GatewayProcess, ASecondGatewayOnTheSameFolderRefusesAndChangesNothing) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bb-twice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string config = R"({"devices":[{"id":"slow","kind":"cash_register","brand":"sim",
        "connection":{"transport":"mock"},"options":{"print_delay_s":60}}]})";
    Gateway gw(dir, {{"GATEWAY_DEVICE_CONFIG_JSON", config}, {"GATEWAY_MOCK", "0"}});
    // The wait of half a second is over long before the 60 s print delay, so the answer shows the
    // job while the register is busy. The day close sent next has to queue behind it.
    auto printing =
        post(gw.port, "/v1/devices/slow/day/open?wait=0.5", R"({"ref":"t-open","float_amount":0})");
    ASSERT_EQ(printing.json()["state"], "PRINTING") << printing.body;
    auto queued = post(gw.port, "/v1/devices/slow/day/close", R"({"ref":"t-close"})");
    ASSERT_EQ(queued.status, 202u) << queued.body;
    // The number of journal lines before any second start. A newcomer that ran a recovery or
    // touched a job would add lines, and the comparison at the end would show it.
    const std::size_t lines = get(gw.port, "/v1/journal").json().size();

    const std::string err = (dir / "second.err").string();
    struct Attempt {
        unsigned short port;
        bool lock_file_deleted;
    };
    // A free port and the port in use must give the same refusal, so the folder has to be checked
    // whether or not the port would have failed too. The attempt that deletes the lock file comes
    // last because it changes the folder for whatever follows.
    for (const auto [port, lock_file_deleted] :
         {Attempt{free_port(), false}, Attempt{gw.port, false}, Attempt{free_port(), true}}) {
        if (lock_file_deleted) {
            // A clean-up of "stale" lock files.
            ASSERT_TRUE(std::filesystem::remove(dir / "gateway.lock"));
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("GATEWAY_DEVICE_CONFIG_JSON", config.c_str(), 1);
            ::setenv("GATEWAY_DATA_DIR", dir.c_str(), 1);
            ::setenv("GATEWAY_PORT", std::to_string(port).c_str(), 1);
            ::setenv("GATEWAY_AUTH_TOKEN", kToken.c_str(), 1);
            ::dup2(::open("/dev/null", O_WRONLY), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            ::execl(RG_GATEWAY_EXE, RG_GATEWAY_EXE, "serve", nullptr);
            ::_exit(127);
        }
        // A second gateway that was let in serves on: it is stopped, and the test fails.
        int status = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // WNOHANG makes waitpid return 0 while the child still runs, so the loop can keep a
        // deadline. A child killed at the deadline did not exit by itself and fails the check on
        // its status.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > give_up) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(err);
        const std::string says{std::istreambuf_iterator<char>(in), {}};
        // Exactly 1, so neither the 127 of a failed exec nor a death by signal is taken for the
        // refusal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
            << "lock file deleted: " << lock_file_deleted << "\n"
            << says;
        // The message must carry the pid of the gateway that is running, also after the lock file
        // was removed from the folder.
        EXPECT_NE(says.find("már egy másik registrona-gateway használja (pid " +
                            std::to_string(gw.pid) + ")"),
                  std::string::npos)
            << "lock file deleted: " << lock_file_deleted << "\n"
            << says;
    }
    EXPECT_EQ(
        get(gw.port, "/v1/jobs/" + printing.json()["job_id"].get<std::string>()).json()["state"],
        "PRINTING");
    EXPECT_EQ(
        get(gw.port, "/v1/jobs/" + queued.json()["job_id"].get<std::string>()).json()["state"],
        "QUEUED");
    EXPECT_EQ(get(gw.port, "/v1/journal").json().size(), lines);
    gw.stop(SIGKILL);
    std::filesystem::remove_all(dir);
}

// The contract the gateway serves says what it does: each route answered with successes and
// with each refusal it sends, every answer is checked against /openapi.json as served (its
// status declared, its body valid against the declared schema), and every operation of the
// document is called. A slow simulator keeps one job printing and the next queued, for the
// cancel; a Datecs register marked offline is a device that is no simulator.
TEST(GatewayProcess, EveryAnswerMatchesTheContractItServes) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bb-contract-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string config = R"({"devices":[
        {"id":"slow","kind":"cash_register","brand":"sim","connection":{"transport":"mock"},
         "options":{"print_delay_s":60}},
        {"id":"dt","kind":"cash_register","brand":"datecs",
         "connection":{"transport":"tcp","host":"127.0.0.1","port":9,"state":"offline"}}]})";
    // GATEWAY_MOCK is not set to 0 here, unlike in the tests above, and the two mock devices are
    // there beside the configured ones. The calls below use all four: default, mockblind4b1d, slow
    // and dt.
    Gateway gw(dir, {{"GATEWAY_DEVICE_CONFIG_JSON", config}});
    const Json doc = call(gw.port, http::verb::get, "/openapi.json", "", {}).json();
    ASSERT_EQ(check_openapi(doc), std::vector<std::string>{});

    // Pairs of path template and method, filled by each call of `answer` and compared at the end
    // with the operations in the document.
    std::set<std::pair<std::string, std::string>> called;
    std::map<std::string, std::set<unsigned>> statuses;
    const std::map<std::string, std::string> no_token{{"Content-Type", "application/json"}};
    // Calls `target` (an instance of the path template `tpl`), expects `status`, and checks the
    // answer against the document; gives the answer.
    auto answer = [&](http::verb verb, const std::string& tpl, const std::string& target,
                      const std::string& body, unsigned status, bool token = true) {
        std::map<std::string, std::string> headers = no_token;
        if (token) headers["Authorization"] = "Bearer " + kToken;
        const Reply r = call(gw.port, verb, target, body, headers);
        // The document names its methods in lower case, while the library spells them GET and
        // POST.
        const std::string method = [&] {
            std::string m(http::to_string(verb));
            std::transform(m.begin(), m.end(), m.begin(), ::tolower);
            return m;
        }();
        EXPECT_EQ(r.status, status) << method << " " << target << ": " << r.body.substr(0, 300);
        // The template and not the target is passed on, because the document is keyed by it:
        // /v1/devices/default is looked up as /v1/devices/{device_id}. An undeclared status or a
        // body that does not fit its schema appears in the list of faults.
        EXPECT_EQ(check_answer(doc, method, tpl, r.status,
                               std::string(r.raw[http::field::content_type]), r.body),
                  std::vector<std::string>{})
            << target;
        called.insert({tpl, method});
        statuses[method + " " + tpl].insert(r.status);
        return r;
    };
    // One byte over 1 MiB and made of spaces only. It is not JSON either, so a 413 shows that the
    // size is judged before the content.
    const std::string big(1024 * 1024 + 1, ' ');
    using V = http::verb;

    answer(V::get, "/v1/health", "/v1/health", "", 200, false);
    // Called directly, since `answer` has no way to add a header. The refusal comes from the HTTP
    // limits and not from a route, yet it too must fit the contract.
    const Reply wide =
        call(gw.port, V::get, "/v1/health", "", {{"X-Big", std::string(20000, 'a')}});
    EXPECT_EQ(wide.status, 431u);
    EXPECT_EQ(check_answer(doc, "get", "/v1/health", wide.status,
                           std::string(wide.raw[http::field::content_type]), wide.body),
              std::vector<std::string>{});
    answer(V::get, "/v1/devices", "/v1/devices", "", 200);
    answer(V::get, "/v1/devices", "/v1/devices", "", 401, false);
    const std::string device = "/v1/devices/{device_id}";
    answer(V::get, device, "/v1/devices/default", "", 200);
    answer(V::get, device, "/v1/devices/dt", "", 200);
    answer(V::get, device, "/v1/devices/nope", "", 404);
    answer(V::get, device, "/v1/devices/default", "", 401, false);

    // With a wait: the whole job once it is stable (the register's day is not open yet).
    answer(V::post, device + "/receipts", "/v1/devices/default/receipts?wait=5", receipt("k-wait"),
           200);
    // The slow register prints its day opening for a minute; what is sent after it waits.
    const Json printing =
        answer(V::post, device + "/day/open", "/v1/devices/slow/day/open?wait=0.5",
               R"({"ref":"k-slow-open","float_amount":0})", 200)
            .json();
    ASSERT_EQ(printing["state"], "PRINTING") << printing;
    const Json queued = answer(V::post, device + "/day/close", "/v1/devices/slow/day/close",
                               R"({"ref":"k-slow-close"})", 202)
                            .json();
    ASSERT_EQ(queued["state"], "QUEUED") << queued;

    struct Op {
        std::string suffix;
        std::string body;  // a valid body with the ref k-<suffix>
    };
    const std::vector<Op> ops{
        {"day/open", R"({"ref":"k-open","float_amount":0})"},
        {"day/close", R"({"ref":"k-close"})"},
        {"receipts", receipt("k-receipt")},
        {"storno", R"({"ref":"k-storno","original":{},"customer":{"name":"Vevő"}})"},
        {"refund", R"({"ref":"k-refund","original":{},"customer":{"name":"Vevő"}})"},
        {"cash-movements",
         R"({"ref":"k-cash","direction":"in","reason_code":"FLOAT","amount":500})"},
        {"plu/sync",
         R"({"ref":"k-plu","items":[{"plu_no":1,"name":"Szolárium","gross_price":100,"vat_code":"27"}]})"},
    };
    // Each operation gets a valid body, an unknown device, no token, an empty object and a body
    // too large. The body is valid in all but the last two, so each answer has one cause.
    for (const auto& op : ops) {
        const std::string tpl = device + "/" + op.suffix;
        // The day close goes to the blind register: the acknowledging one keeps its day open.
        const std::string on = op.suffix == "day/close" ? "mockblind4b1d" : "default";
        answer(V::post, tpl, "/v1/devices/" + on + "/" + op.suffix, op.body, 202);
        answer(V::post, tpl, "/v1/devices/nope/" + op.suffix, op.body, 404);
        answer(V::post, tpl, "/v1/devices/default/" + op.suffix, op.body, 401, false);
        answer(V::post, tpl, "/v1/devices/default/" + op.suffix, "{}", 422);
        answer(V::post, tpl, "/v1/devices/default/" + op.suffix, big, 413);
        // The slow register's ref under another operation names another document.
        const Reply conflict =
            answer(V::post, tpl, "/v1/devices/slow/" + op.suffix,
                   with_member(op.body, "ref", "k-slow-open"), op.suffix == "day/open" ? 202 : 409);
        if (conflict.status == 409) {
            EXPECT_EQ(conflict.json()["error"], "REF_CONFLICT") << conflict.body;
        }
    }
    // The body fits the schema, but the payment covers 1 of a total of 1000. That is refused with
    // 400 and an error code, not with the 422 of a malformed body.
    const Json unpaid = answer(V::post, device + "/receipts", "/v1/devices/default/receipts",
                               with_member(receipt("k-unpaid"), "payments",
                                           Json::parse(R"([{"method":"CARD","amount":1}])")),
                               400)
                            .json();
    EXPECT_EQ(unpaid["error"], "INPUT_REJECTED");

    const std::string job = "/v1/jobs/{job_id}";
    const std::string printing_job = "/v1/jobs/" + printing["job_id"].get<std::string>();
    answer(V::get, job, printing_job, "", 200);
    answer(V::get, job, "/v1/jobs/nope", "", 404);
    answer(V::get, job, printing_job, "", 401, false);

    const Json unconfirmed =
        answer(V::post, device + "/day/open", "/v1/devices/mockblind4b1d/day/open?wait=5",
               R"({"ref":"k-blind-open","float_amount":0})", 200)
            .json();
    ASSERT_EQ(unconfirmed["state"], "SENT_UNCONFIRMED") << unconfirmed;
    const std::string confirm = "/v1/jobs/" + unconfirmed["job_id"].get<std::string>() + "/confirm";
    // The refusals come first because they must leave the job unconfirmed. Only then can the valid
    // confirm succeed, and only after that is a further one a conflict.
    answer(V::post, job + "/confirm", confirm, R"({"outcome":"maybe"})", 422);
    answer(V::post, job + "/confirm", confirm, big, 413);
    answer(V::post, job + "/confirm", confirm, R"({"outcome":"done"})", 401, false);
    answer(V::post, job + "/confirm", confirm, R"({"outcome":"done","note":"kinyomtatva"})", 200);
    answer(V::post, job + "/confirm", confirm, R"({"outcome":"done"})", 409);
    answer(V::post, job + "/confirm", "/v1/jobs/nope/confirm", R"({"outcome":"done"})", 404);

    // The job can be cancelled because it is still queued behind the day opening, which prints for
    // a minute. The first valid call succeeds and the second finds the job already cancelled.
    const std::string cancel = "/v1/jobs/" + queued["job_id"].get<std::string>() + "/cancel";
    answer(V::post, job + "/cancel", cancel, "", 401, false);
    answer(V::post, job + "/cancel", cancel, "", 200);
    answer(V::post, job + "/cancel", cancel, "", 409);
    answer(V::post, job + "/cancel", "/v1/jobs/nope/cancel", "", 404);
    answer(V::post, job + "/cancel", cancel, big, 413);
    // The cap is on bodies larger than 1 MiB: one of exactly 1 MiB is taken.
    std::string exact = receipt("k-exact");
    // Spaces after the closing brace are allowed in JSON, so the receipt stays valid while it
    // grows to exactly 1 048 576 bytes, one less than the refused body above.
    exact.append(1024 * 1024 - exact.size(), ' ');
    answer(V::post, device + "/receipts", "/v1/devices/default/receipts", exact, 202);
    const Json meta = doc["components"]["schemas"]["ReceiptRequest"]["properties"]["meta"];
    EXPECT_NE(meta.value("description", "").find("16384"), std::string::npos) << meta;

    answer(V::get, "/v1/journal", "/v1/journal?order=asc&limit=5", "", 200);
    answer(V::get, "/v1/journal", "/v1/journal?limit=0", "", 422);
    answer(V::get, "/v1/journal", "/v1/journal", "", 401, false);

    const std::string faults = device + "/faults";
    answer(V::post, faults, "/v1/devices/dt/faults", R"({"error":"TIMEOUT"})", 400);
    answer(V::post, faults, "/v1/devices/nope/faults", R"({"error":"TIMEOUT"})", 404);
    answer(V::post, faults, "/v1/devices/default/faults", R"({"error":"TIMEOUT","count":0})", 422);
    answer(V::post, faults, "/v1/devices/default/faults", big, 413);
    answer(V::post, faults, "/v1/devices/default/faults", R"({"error":"TIMEOUT"})", 401, false);
    // The one call that arms a fault comes last: it would make the next job on this device fail,
    // and no job follows.
    answer(V::post, faults, "/v1/devices/default/faults", R"({"error":"TIMEOUT"})", 204);

    std::set<std::pair<std::string, std::string>> documented;
    for (auto p = doc["paths"].begin(); p != doc["paths"].end(); ++p)
        for (auto o = p->begin(); o != p->end(); ++o) documented.insert({p.key(), o.key()});
    // Equality works both ways: an operation in the document that was not called fails the test,
    // and so does a call whose path or method the document does not have.
    EXPECT_EQ(called, documented);
    gw.stop(SIGKILL);
    std::filesystem::remove_all(dir);
}

// A year file another gateway left with its days out of order and no marker (its clock was set
// back, or it was restored): over REST a day query answers every line of the day, the whole
// journal comes in chunks as the same array, and a client that leaves in the middle of it
// leaves the gateway serving.
TEST(GatewayProcess, DayQueriesOnAFileFoundOutOfOrderAndAStreamedWholeJournal) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bb-order-" + std::to_string(::getpid()));
    // A process id can come round again, and lines left by an earlier run would spoil the exact
    // comparisons below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "journal");
    // With 1200 lines the padding alone comes to 300 000 bytes, so the whole journal is far larger
    // than the single read after which the client below leaves.
    const std::string padding(250, 'x');
    Json lines = Json::array();
    {
        std::ofstream out(dir / "journal" / "journal-2026.jsonl", std::ios::binary);
        int n = 0;
        // The days are out of order on purpose, so stopping at the first later date, or a search
        // that assumes sorted days, would miss lines. n runs on across the days and keeps the job
        // ids distinct.
        for (const char* day : {"2026-03-05", "2026-07-15", "2026-02-10", "2026-08-20"})
            for (int i = 0; i < 300; ++i, ++n) {
                char ts[40];
                // Within a day the minutes rise from 08:00 to 12:59: i = 125 gives 8 + 2 = 10 and
                // 5, so 10:05.
                std::snprintf(ts, sizeof ts, "%sT%02d:%02d:00+01:00", day, 8 + i / 60, i % 60);
                Json e = Json::object();
                e["ts"] = ts;
                e["kind"] = "job.created";
                e["job_id"] = "j" + std::to_string(n);
                e["ref"] = "r" + std::to_string(n);
                e["device_id"] = "d";
                e["op"] = "receipt";
                e["data"] = Json{{"p", padding}};
                // The same object goes to the file and to `lines`, so the expected answers are
                // built from what was written. The gateway starts only after the file is closed.
                out << rg::dump_spaced(e) << "\n";
                lines.push_back(e);
            }
    }
    Gateway gw(dir);
    for (const char* day : {"2026-03-05", "2026-07-15", "2026-02-10", "2026-08-20"}) {
        Json want = Json::array();
        // The expected day is picked by a plain scan of all lines, which does not depend on their
        // order in the file.
        for (const Json& e : lines)
            if (e["ts"].get<std::string>().starts_with(day)) want.push_back(e);
        const Reply r =
            get(gw.port, std::string("/v1/journal?order=asc&from=") + day + "&to=" + day);
        ASSERT_EQ(r.status, 200u) << r.body.substr(0, 300);
        EXPECT_EQ(r.json(), want) << day;
    }
    const Reply whole = get(gw.port, "/v1/journal?order=asc");
    EXPECT_TRUE(whole.raw.chunked());
    // Compared as text: the chunks put together must be the same as the array written in one go,
    // separators and brackets included.
    EXPECT_EQ(whole.body, lines.dump());

    // Leaves after the first bytes of a whole answer.
    {
        asio::io_context io;
        tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), gw.port});
        const std::string req =
            "GET /v1/journal HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + kToken + "\r\n\r\n";
        asio::write(s, asio::buffer(req));
        std::array<char, 4096> buf;
        beast::error_code ec;
        s.read_some(asio::buffer(buf), ec);
        // With a linger time of zero, close drops unsent data and resets the connection instead of
        // ending it in order. The gateway meets a broken connection while its answer is under way.
        s.set_option(asio::socket_base::linger(true, 0));
        s.close();
    }
    EXPECT_EQ(get(gw.port, "/v1/health").status, 200u);
    EXPECT_EQ(get(gw.port, "/v1/journal?limit=1").json(), Json::array({lines.back()}));
    gw.stop(SIGKILL);
    std::filesystem::remove_all(dir);
}

// A journal that cannot be written (its folder moved away and a file in its place): health
// tells it, a submission answers within its wait with the job not yet stable, and once the
// folder is back the job runs to DONE with each of its lines written once.
TEST(GatewayProcess, AnUnwritableJournalIsToldAndNoRequestWaitsPastItsWait) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bb-journal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Gateway gw(dir);
    // The day is opened while the journal can still be written, so the receipt below is held back
    // by the journal alone and not by a closed day.
    ASSERT_EQ(
        post(gw.port, "/v1/devices/default/day/open?wait=5", R"({"ref":"u-open","float_amount":0})")
            .json()["state"],
        "DONE");
    // A plain file takes the folder's name, so the gateway cannot simply create the folder again
    // and carry on.
    std::filesystem::rename(dir / "journal", dir / "journal.away");
    { std::ofstream(dir / "journal") << "not a folder"; }

    const auto t0 = std::chrono::steady_clock::now();
    auto held = post(gw.port, "/v1/devices/default/receipts?wait=1", receipt("u-held"));
    const auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(held.status, 200u) << held.body;
    // The status is 200 although the job is not finished: a wait that runs out gives the job as it
    // stands. QUEUED shows that nothing was sent to the register while the journal could not be
    // written.
    EXPECT_EQ(held.json()["state"], "QUEUED") << held.body;
    // The wait and a generous allowance for a loaded machine; the journal stays broken.
    EXPECT_LT(took, std::chrono::seconds(4));
    auto health = call(gw.port, http::verb::get, "/v1/health", "", {});
    ASSERT_EQ(health.status, 200u);
    EXPECT_EQ(health.json()["status"], "degraded") << health.body;
    EXPECT_TRUE(health.json()["journal"]["error"].is_string()) << health.body;
    EXPECT_EQ(get(gw.port, "/v1/jobs/" + held.json()["job_id"].get<std::string>()).json()["state"],
              "QUEUED");

    // The file has to go first, since a folder cannot be renamed onto an existing file. The
    // gateway is not restarted and must notice the repair by itself.
    std::filesystem::remove(dir / "journal");
    std::filesystem::rename(dir / "journal.away", dir / "journal");
    std::string state;
    // At least 20 s in all, 1000 polls with 20 ms between, to give the gateway time to try the
    // journal again and then run the job.
    for (int i = 0; i < 1000 && state != "DONE"; ++i) {
        state =
            get(gw.port, "/v1/jobs/" + held.json()["job_id"].get<std::string>()).json()["state"];
        if (state != "DONE") std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(state, "DONE");
    EXPECT_EQ(call(gw.port, http::verb::get, "/v1/health", "", {}).json()["status"], "ok");
    std::map<std::string, int> kinds;
    // Attempts repeated during the outage must not leave copies: each kind has to be counted
    // exactly once for this ref. A line written again after the repair would give a count of 2.
    for (const auto& line : get(gw.port, "/v1/journal").json())
        if (line["ref"] == "u-held") ++kinds[line["kind"].get<std::string>()];
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"job.created", 1}, {"job.state", 1}}));
    gw.stop(SIGKILL);
    std::filesystem::remove_all(dir);
}
