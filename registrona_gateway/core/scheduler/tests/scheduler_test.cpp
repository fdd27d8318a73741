/*
 * Tests the scheduler on a fake clock, calling run_due by hand and never starting the loop's
 * timer. The first two tests cover the time arithmetic and the planning of next runs on their own.
 * The RgGuards fixture builds a real store, journal and engine with two simulated devices, all on
 * the same fake clock, and records the engine's events. Its tests move that clock in steps and
 * count the events the guard jobs cause, including over both daylight-saving changes.
 */
#include "rg/scheduler.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <mutex>

#include "rg/job_engine.hpp"
#include "rg/settings.hpp"
#include "rg/sim_driver.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rg;
using namespace std::chrono_literals;

// The tests run with TZ=CET-1CEST,M3.5.0,M10.5.0/3: summer time starts on 2026-03-29 at 02:00
// and ends on 2026-10-25 at 03:00.
TimePoint at(const char* local_iso) { return *parse_iso_time(local_iso); }

// A clock that moves only when told to. It is locked because components holding clock() may read
// it from another thread; the object must outlive them, as the function keeps its address.
class FakeClock {
  public:
    explicit FakeClock(TimePoint t) : now_(t) {}
    TimePoint now() const {
        std::lock_guard l(m_);
        return now_;
    }
    void set(TimePoint t) {
        std::lock_guard l(m_);
        now_ = t;
    }
    void advance(std::chrono::seconds d) { set(now() + d); }
    Clock clock() {
        return [this] { return now(); };
    }

  private:
    mutable std::mutex m_;
    TimePoint now_;
};

TEST(RgScheduler, NextLocalTimeAcrossDaylightSaving) {
    // The second row starts exactly at 22:30 and must give the next evening, which is only 23
    // hours away. The fifth asks for 02:30 on the night the clock jumps from 02:00 to 03:00, so
    // the answer reads 03:30 in summer time. The last one crosses the end of the year.
    struct Case {
        const char* after;
        int hour, minute;
        const char* next;
    } cases[] = {
        {"2026-03-28T12:00:00+01:00", 22, 30, "2026-03-28T22:30:00+01:00"},
        {"2026-03-28T22:30:00+01:00", 22, 30, "2026-03-29T22:30:00+02:00"},
        {"2026-10-24T22:30:00+02:00", 22, 30, "2026-10-25T22:30:00+01:00"},
        {"2026-10-24T23:00:00+02:00", 3, 30, "2026-10-25T03:30:00+01:00"},
        {"2026-03-29T01:00:00+01:00", 2, 30, "2026-03-29T03:30:00+02:00"},
        {"2026-07-28T03:29:59+02:00", 3, 30, "2026-07-28T03:30:00+02:00"},
        {"2026-12-31T23:59:00+01:00", 0, 0, "2027-01-01T00:00:00+01:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_local_iso(next_local_time(at(c.after), c.hour, c.minute)), c.next)
            << c.after;
    }
}

TEST(RgScheduler, IntervalsCoalesceAndFailuresStayScheduled) {
    boost::asio::io_context io;
    FakeClock clock(at("2026-07-28T10:00:00+02:00"));
    Scheduler s(io.get_executor(), clock.clock());
    int ticks = 0, failures = 0;
    s.add_interval("t", "tick", 60s, [&] { ++ticks; });
    s.add_interval("f", "fails", 60s, [&] {
        ++failures;
        throw std::runtime_error("boom");
    });
    // One second short of the interval nothing is due; the next second makes both jobs due.
    clock.advance(59s);
    EXPECT_EQ(s.run_due(), 0);
    clock.advance(1s);
    // The job that throws is counted as run too, and its exception does not leave run_due.
    EXPECT_EQ(s.run_due(), 2);
    clock.advance(600s);  // ten slots missed: made up once
    EXPECT_EQ(s.run_due(), 2);
    EXPECT_EQ(s.run_due(), 0);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(failures, 2);
    // The run at 10:01 planned 10:02. At 10:11 one step from there gives 10:03, already past, so
    // the next run is set to a full interval from now, 10:12.
    EXPECT_EQ(format_local_iso(s.jobs()[0].next_run), "2026-07-28T10:12:00+02:00");
}

class RgGuards : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> seq{0};
        // The process id and the counter keep parallel test processes and successive tests out of
        // each other's directories.
        dir_ = fs::temp_directory_path() /
               ("rg_sched_" + std::to_string(::getpid()) + "_" + std::to_string(seq++));
        fs::remove_all(dir_);
    }
    // Handlers still queued refer to the engine, so the loop is drained before anything is
    // destroyed; the unstarted scheduler leaves no repeating timer to keep run from returning. The
    // scheduler goes before the engine its jobs refer to, and the files are removed last.
    void TearDown() override {
        io.restart();
        io.run();
        scheduler.reset();
        engine.reset();
        fs::remove_all(dir_);
    }
    void build(TimePoint start, Settings settings = {}) {
        clock = std::make_unique<FakeClock>(start);
        store =
            std::make_unique<JobStore>(dir_ / "gateway.db", StoreOptions{.clock = clock->clock()});
        journal = std::make_unique<Journal>(dir_ / "journal", clock->clock());
        std::vector<std::shared_ptr<Driver>> drivers;
        for (const char* id : {"a", "b"}) {
            DeviceDescriptor d{.id = id, .brand = "sim"};
            // In blind mode the simulated register leaves a sent job unconfirmed, the state the
            // escalation test needs.
            d.options = Json{{"print_delay_s", 0}, {"confirm_mode", "blind"}};
            drivers.push_back(std::make_shared<SimDriver>(d));
        }
        EngineOptions opts;
        opts.clock = clock->clock();
        engine = std::make_unique<JobEngine>(io.get_executor(), *store, *journal, drivers,
                                             VatProfile::normal, opts);
        // Events are kept in order of arrival, so events.back() in the tests is the newest one.
        engine->subscribe([this](const Json& e) { events.push_back(e); });
        scheduler = build_scheduler(io.get_executor(), *engine, settings, clock->clock());
    }
    // An empty kind counts events of the given type whatever their kind.
    int count(const std::string& type, const std::string& kind = "") {
        int n = 0;
        for (const auto& e : events) {
            if (e["type"] == type && (kind.empty() || e["kind"] == kind)) ++n;
        }
        return n;
    }
    // Moves the clock forward in steps, running the scheduler at each.
    void run_until(TimePoint end, std::chrono::seconds step = 60s) {
        while (clock->now() < end) {
            // The last step is cut to land exactly on end: with 900 s steps, 22:15 is followed by
            // 22:29, not 22:30.
            clock->set(std::min(end, clock->now() + step));
            scheduler->run_due();
        }
    }

    // Members are destroyed in reverse order, so each stands after those it refers to: the engine
    // after the loop, clock, store and journal, and the scheduler after the engine.
    fs::path dir_;
    boost::asio::io_context io;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<JobEngine> engine;
    std::unique_ptr<Scheduler> scheduler;
    std::vector<Json> events;
};

TEST_F(RgGuards, TheFourGuards) {
    Settings settings;
    settings.job_retention_days = 30;
    build(at("2026-07-28T10:00:00+02:00"), settings);
    auto jobs = scheduler->jobs();
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].id, "escalation_guard");
    EXPECT_EQ(jobs[0].name, "Eszkaláció-őr (kezelőre váró jobok)");
    EXPECT_EQ(jobs[1].id, "z_guard");
    EXPECT_EQ(jobs[1].name, "Z-őr (esti nyitott-nap ellenőrzés)");
    // z_guard_time was left at its default here, which is 22:30.
    EXPECT_EQ(format_local_iso(jobs[1].next_run), "2026-07-28T22:30:00+02:00");
    EXPECT_EQ(jobs[2].id, "day_age_guard");
    EXPECT_EQ(jobs[2].name, "24 órás nyitott-nap őr");
    // An interval job first runs one full interval after it is added, not at once.
    EXPECT_EQ(format_local_iso(jobs[2].next_run), "2026-07-28T11:00:00+02:00");
    EXPECT_EQ(jobs[3].id, "job_retention");
    EXPECT_EQ(jobs[3].name, "Job-retention (30 nap; a journal ÖRÖK)");
    EXPECT_EQ(format_local_iso(jobs[3].next_run), "2026-07-29T03:30:00+02:00");

    // These lack the colon, have an hour or a minute just past its range, or are not digits.
    for (const char* bad : {"2230", "24:00", "22:60", "x:y"}) {
        settings.z_guard_time = bad;
        EXPECT_THROW(build_scheduler(io.get_executor(), *engine, settings), SettingsError) << bad;
    }
}

TEST_F(RgGuards, EscalationBetweenThresholdAndOneMinuteLater) {
    build(at("2026-07-28T10:00:00+02:00"));
    auto job = engine->submit("a", Op::DAY_OPEN, Json::object(), "s1").job;
    // The job's writes finish on the engine's writer thread: run the loop until the blind
    // register's answer is stored rather than trusting one drain of it.
    for (int i = 0; i < 500 && store->get(job.job_id)->state != JobState::SENT_UNCONFIRMED; ++i) {
        // A run that ends for lack of work leaves the context stopped, and it would do nothing
        // more without restart. The loop gives up after 500 rounds of at most 10 ms, about five
        // seconds.
        io.restart();
        io.run_for(10ms);
    }
    ASSERT_EQ(store->get(job.job_id)->state, JobState::SENT_UNCONFIRMED);
    run_until(at("2026-07-28T10:09:00+02:00"));
    EXPECT_EQ(count("job.escalation"), 0);
    run_until(at("2026-07-28T10:11:00+02:00"));
    ASSERT_EQ(count("job.escalation"), 1);
    // The fake clock stood at 10:00 while the job was sent. The minute scan at 10:09 sees 540 s,
    // still too short, and the one at 10:10 sees 600 s and reports it.
    EXPECT_EQ(events.back()["waiting_s"], 600);
    run_until(at("2026-07-28T12:00:00+02:00"));
    // Nearly two more hours of scans bring no second event for the same job.
    EXPECT_EQ(count("job.escalation"), 1);
}

TEST_F(RgGuards, ZGuardAcrossSpringForward) {
    build(at("2026-03-28T08:00:00+01:00"));
    // The open days are written straight to the store, so no device has to print or answer.
    store->day_set("a", "open", "2026-03-28T08:00:00+01:00");
    store->day_set("b", "open", "2026-03-28T08:00:00+01:00");
    run_until(at("2026-03-28T22:29:00+01:00"), 900s);
    EXPECT_EQ(count("day.warning", "z_guard"), 0);
    run_until(at("2026-03-28T22:30:00+01:00"), 900s);
    ASSERT_EQ(count("day.warning", "z_guard"), 2);
    EXPECT_TRUE(events.back()["error"].is_null());
    // Both devices are warned in one run, a before b.
    EXPECT_EQ(events.back()["device_id"], "b");
    // At 22:30 the days have been open for only 14.5 hours.
    EXPECT_EQ(count("day.warning", "max_age"), 0);

    // The next evening is only 23 hours later; the 24-hour check starts hourly in between.
    run_until(at("2026-03-29T22:29:00+02:00"), 900s);
    EXPECT_EQ(count("day.warning", "z_guard"), 2);
    // 24 hours after 08:00 +01:00 is 09:00 +02:00, so the hourly check has had the whole day to
    // warn.
    EXPECT_GT(count("day.warning", "max_age"), 0);
    run_until(at("2026-03-29T22:31:00+02:00"), 900s);
    // Two more warnings: the daily job was planned by local time, so it comes at 22:30 summer time
    // and not 24 hours after the first.
    EXPECT_EQ(count("day.warning", "z_guard"), 4);
}

TEST_F(RgGuards, ZGuardAcrossFallBack) {
    Settings settings;
    settings.z_guard_time = "21:05";
    // The start is already past 21:05, so the first evening check falls on the next day, 24 hours
    // and 5 minutes later in real time.
    build(at("2026-10-24T22:00:00+02:00"), settings);
    store->day_set("a", "open", "2026-10-24T22:00:00+02:00");
    run_until(at("2026-10-25T21:04:00+01:00"), 900s);
    EXPECT_EQ(count("day.warning", "z_guard"), 0);
    run_until(at("2026-10-25T21:05:00+01:00"), 900s);
    // Only device a has an open day, so the check gives one warning here, not two.
    EXPECT_EQ(count("day.warning", "z_guard"), 1);
    // The 24-hour check: 2026-10-25 21:00 +01:00 is 24 hours after 22:00 +02:00 the day before.
    EXPECT_EQ(count("day.warning", "max_age"), 1);
}

}  // namespace
