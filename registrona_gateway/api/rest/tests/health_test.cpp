// The routes in process, over a real store, journal and engine with a simulator device.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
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
    asio::io_context io;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<JobEngine> engine;
    api::ServiceContext ctx;

    Service() {
        fs::remove_all(dir);
        StoreOptions options;
        options.fault = [this](std::string_view) {
            if (disk_full) throw StoreError("job store: database or disk is full", SQLITE_FULL);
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

}  // namespace
