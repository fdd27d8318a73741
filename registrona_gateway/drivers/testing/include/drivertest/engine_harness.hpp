#pragma once

// The job engine on a temporary store and journal, run from the test's thread, for driving a
// one-way register's jobs end to end.

#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rg/job_engine.hpp"

namespace drivertest {

struct EngineHarness {
    explicit EngineHarness(std::vector<std::shared_ptr<rg::Driver>> drivers) {
        static std::atomic<int> seq{0};
        dir = std::filesystem::temp_directory_path() /
              ("rg_driver_engine_" + std::to_string(::getpid()) + "_" + std::to_string(seq++));
        std::filesystem::remove_all(dir);
        store = std::make_unique<rg::JobStore>(dir / "gateway.db");
        journal = std::make_unique<rg::Journal>(dir / "journal");
        for (auto& d : drivers) d->set_counters(store.get());
        engine = std::make_unique<rg::JobEngine>(io.get_executor(), *store, *journal,
                                                 std::move(drivers));
        engine->subscribe([this](const rg::Json& e) {
            if (e.value("type", "") == "job.update") states.push_back(e["job"]["state"]);
        });
    }
    ~EngineHarness() {
        io.restart();
        io.run();
        engine.reset();
        std::filesystem::remove_all(dir);
    }

    // Submits and runs the loop until the job has left QUEUED, SENDING and PRINTING and the
    // engine has announced where it ended (after its journal line is on disk).
    rg::JobRecord run(const std::string& device, rg::Op op, rg::Json payload) {
        auto ref = "ref-" + std::to_string(++refs);
        payload["ref"] = ref;
        auto id = engine->submit(device, op, payload, ref).job.job_id;
        // A limit for a loaded two-core machine; the loop ends with the job's outcome.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        io.restart();
        for (;;) {
            auto s = store->get(id)->state;
            if (s != rg::JobState::QUEUED && s != rg::JobState::SENDING &&
                s != rg::JobState::PRINTING && !states.empty() &&
                states.back() == rg::to_string(s)) {
                break;
            }
            if (std::chrono::steady_clock::now() > limit) break;
            io.run_one_for(std::chrono::milliseconds(5));
        }
        io.restart();
        io.poll();
        return *store->get(id);
    }

    std::filesystem::path dir;
    boost::asio::io_context io;
    std::unique_ptr<rg::JobStore> store;
    std::unique_ptr<rg::Journal> journal;
    std::unique_ptr<rg::JobEngine> engine;
    std::vector<std::string> states;
    int refs = 0;
};

}  // namespace drivertest
