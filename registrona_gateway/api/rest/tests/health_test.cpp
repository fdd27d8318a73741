// The routes in process, over a real store, journal and engine with a simulator device.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <list>
#include <optional>

#include "rg/api/rest.hpp"
#include "rg/job_engine.hpp"
#include "rg/job_store.hpp"
#include "rg/journal.hpp"
#include "rg/sim_driver.hpp"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace fs = std::filesystem;
using namespace rg;

struct Service {
    fs::path dir = fs::temp_directory_path() / ("rg-rest-" + std::to_string(::getpid()));
    std::atomic<bool> disk_full{false};
    std::function<void()> on_full;  // called on the store's thread before a write fails
    asio::io_context io;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<JobEngine> engine;
    api::ServiceContext ctx;

    Service() {
        fs::remove_all(dir);
        StoreOptions options;
        options.fault = [this](std::string_view) {
            if (!disk_full) return;
            if (on_full) on_full();
            throw StoreError("job store: database or disk is full", SQLITE_FULL);
        };
        store = std::make_unique<JobStore>(dir / "gateway.db", options);
        journal = std::make_unique<Journal>(dir / "journal");
        std::vector<std::shared_ptr<Driver>> drivers{
            std::make_shared<SimDriver>(mock_devices().front())};
        engine = std::make_unique<JobEngine>(io.get_executor(), *store, *journal, drivers,
                                             VatProfile::normal);
        ctx.auth_token = "t";
        ctx.gateway_version = "v";
        ctx.engine = engine.get();
    }
    ~Service() {
        engine->shutdown();
        io.restart();
        io.run();
        engine.reset();
        fs::remove_all(dir);
    }

    // The answer, or the failure the server would answer with its 500.
    api::Answer request(http::verb verb, const std::string& target, const std::string& body = "") {
        api::HttpRequest req{verb, target, 11};
        req.set(http::field::authorization, "Bearer t");
        req.set(http::field::content_type, "application/json");
        req.body() = body;
        std::optional<api::Answer> answer;
        std::exception_ptr failure;
        asio::co_spawn(io, api::handle_request(ctx, req), [&](std::exception_ptr e, api::Answer a) {
            failure = e;
            answer = std::move(a);
        });
        io.restart();
        // A limit for a loaded two-core machine; the loop ends as soon as the answer is there.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!answer && std::chrono::steady_clock::now() < limit)
            io.run_one_for(std::chrono::milliseconds(5));
        if (failure) std::rethrow_exception(failure);
        EXPECT_TRUE(answer.has_value()) << target;
        return answer.value_or(api::Answer{});
    }
    Json health() { return Json::parse(request(http::verb::get, "/v1/health").body); }

    // The rest of a streamed answer's body, part by part.
    std::string rest_of(api::Answer& answer) {
        std::string body;
        while (answer.more) {
            std::optional<std::optional<std::string>> part;
            asio::co_spawn(io, answer.more(),
                           [&](std::exception_ptr e, std::optional<std::string> p) {
                               if (e) std::rethrow_exception(e);
                               part = std::move(p);
                           });
            io.restart();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!part && std::chrono::steady_clock::now() < limit)
                io.run_one_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(part.has_value());
            if (!part || !*part) break;
            body += **part;
        }
        return body;
    }
};

const std::string kReceipt =
    R"({"items":[{"name":"Szolárium","gross_unit_price":1000,"vat_code":"27"}],)"
    R"("payments":[{"method":"CARD"}],"ref":)";

// A job store that cannot write (a full disk) refuses every new receipt; the health answer
// tells it, with the store's error and since when, and is "ok" again once a write commits.
TEST(Health, AStoreThatCannotWriteIsToldUntilAWriteCommits) {
    Service s;
    const std::string receipts = "/v1/devices/default/receipts";
    EXPECT_EQ(
        s.health(),
        Json::parse(R"({"status":"ok","version":"v","devices":{)"
                    R"("USB VID:PID=F1F0:0001 SER=MOCKACK4B1D LOCATION=0-0.MOCK1":"online"}})"));

    s.disk_full = true;
    for (const char* ref : {"\"full-1\"}", "\"full-2\"}"})
        EXPECT_THROW(s.request(http::verb::post, receipts, kReceipt + ref), StoreError) << ref;
    Json degraded = s.health();
    EXPECT_EQ(degraded["status"], "degraded") << degraded;
    EXPECT_EQ(degraded["store"]["error"], "job store: database or disk is full") << degraded;
    EXPECT_TRUE(degraded["store"]["since"].is_string()) << degraded;
    EXPECT_EQ(degraded["store"]["failures"], 2) << degraded;
    EXPECT_FALSE(degraded.contains("journal")) << degraded;

    s.disk_full = false;
    EXPECT_EQ(s.request(http::verb::post, receipts, kReceipt + "\"after\"}").status, 202u);
    const Json ok = s.health();
    EXPECT_EQ(ok["status"], "ok") << ok;
    EXPECT_FALSE(ok.contains("store")) << ok;
}

// Receipts sent at once while the store cannot write go in few batches; the health answer
// counts every one that failed, not the batches.
TEST(Health, StoreFailuresCountEveryFailedRequest) {
    Service s;
    // The first failing write holds the store's thread until every receipt is queued behind
    // it, so that they fail together.
    std::promise<void> queued;
    std::shared_future<void> all_queued = queued.get_future().share();
    std::atomic<bool> first{true};
    s.on_full = [&] {
        if (first.exchange(false)) all_queued.wait_for(std::chrono::seconds(60));
    };
    s.disk_full = true;
    constexpr int kSent = 24;
    int failed = 0, answered = 0;
    std::list<api::HttpRequest> sent;  // each must outlive its handling
    for (int i = 0; i < kSent; ++i) {
        api::HttpRequest& req =
            sent.emplace_back(http::verb::post, "/v1/devices/default/receipts", 11);
        req.set(http::field::authorization, "Bearer t");
        req.set(http::field::content_type, "application/json");
        req.body() = kReceipt + "\"burst-" + std::to_string(i) + "\"}";
        asio::co_spawn(s.io, api::handle_request(s.ctx, req),
                       [&](std::exception_ptr e, api::Answer) {
                           ++answered;
                           if (e) ++failed;
                       });
    }
    s.io.restart();
    while (s.io.poll() > 0) {
    }
    queued.set_value();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answered < kSent && std::chrono::steady_clock::now() < limit)
        s.io.run_one_for(std::chrono::milliseconds(5));
    ASSERT_EQ(failed, kSent);
    EXPECT_EQ(s.health()["store"]["failures"], kSent);
}

// A whole-journal answer is made and sent a part at a time, and is the same bytes as the whole
// array written at once; whole reads open at once are bounded, and a read with a limit is
// answered while they are all taken.
TEST(JournalRoute, AWholeAnswerComesInPartsAndWholeReadsAreBounded) {
    Service s;
    const std::string padding(300, 'x');
    std::vector<Json> lines;
    for (int i = 0; i < 400; ++i)
        lines.push_back(s.journal->entry("job.created", "j" + std::to_string(i),
                                         "r" + std::to_string(i), "d", Op::RECEIPT,
                                         Json{{"p", padding}}));
    s.journal->write(lines);
    Json whole = Json::array();
    for (const Json& e : s.journal->query()) whole.push_back(e);

    api::Answer asc = s.request(http::verb::get, "/v1/journal?order=asc");
    ASSERT_EQ(asc.status, 200u);
    ASSERT_TRUE(asc.more) << "answered in one piece of " << asc.body.size() << " bytes";
    EXPECT_LT(asc.body.size(), 100'000u);
    const std::string body = asc.body + s.rest_of(asc);
    EXPECT_EQ(body, dump_compact(whole));

    // Four whole reads are open (their clients have read nothing yet): a fifth is refused
    // until one ends, and the newest ten are answered meanwhile.
    std::vector<api::Answer> open;
    for (int i = 0; i < 4; ++i) {
        open.push_back(s.request(http::verb::get, "/v1/journal"));
        ASSERT_TRUE(open.back().more);
    }
    const api::Answer busy = s.request(http::verb::get, "/v1/journal");
    EXPECT_EQ(busy.status, 503u) << busy.body;
    EXPECT_EQ(Json::parse(busy.body)["detail"],
              "Túl sok egyidejű journal-lekérdezés; próbálja újra egy másodperc múlva");
    const api::Answer newest = s.request(http::verb::get, "/v1/journal?limit=10");
    EXPECT_EQ(newest.status, 200u);
    EXPECT_FALSE(newest.more);
    Json ten = Json::array();
    for (std::size_t i = 0; i < 10; ++i) ten.push_back(whole[whole.size() - 1 - i]);
    EXPECT_EQ(newest.body, dump_compact(ten));
    open.pop_back();
    api::Answer again = s.request(http::verb::get, "/v1/journal");
    EXPECT_EQ(again.status, 200u);
    Json desc = Json::array();
    for (auto it = whole.rbegin(); it != whole.rend(); ++it) desc.push_back(*it);
    EXPECT_EQ(again.body + s.rest_of(again), dump_compact(desc));
}

}  // namespace
