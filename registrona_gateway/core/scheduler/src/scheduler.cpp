/*
 * Runs interval and daily jobs by a wall clock and uses the event loop's timer only to wake up.
 * Adding a job stores an entry with its first due time; start arms the timer, and each wake-up
 * calls run_due and arms the timer again for the earliest next run. The entry list has no lock, so
 * calls on one scheduler must not overlap across threads. build_scheduler fills a scheduler with
 * the gateway's guard jobs and leaves starting it to the caller.
 */
#include "rg/scheduler.hpp"

#include <algorithm>
#include <ctime>

#include "rg/job_engine.hpp"
#include "rg/logging.hpp"
#include "rg/settings.hpp"

namespace asio = boost::asio;

namespace rg {

namespace {

const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.core.scheduler");
    return logger;
}

// Longest sleep between looks at the wall clock, so that a clock change is noticed.
constexpr auto kMaxSleep = std::chrono::seconds(30);

}  // namespace

// One planned job. `every` counts only for interval jobs, `hour` and `minute` only for daily ones;
// `next` is an absolute time on the injected clock.
struct Scheduler::Entry {
    std::string id;
    std::string name;
    bool daily = false;
    std::chrono::seconds every{0};
    int hour = 0;
    int minute = 0;
    Task task;
    TimePoint next;
};

TimePoint next_local_time(TimePoint after, int hour, int minute) {
    std::time_t t =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(after));
    std::tm day{};
    localtime_r(&t, &day);
    for (int add = 0; add < 3; ++add) {
        std::tm tm{};
        tm.tm_year = day.tm_year;
        tm.tm_mon = day.tm_mon;
        // mktime normalises a day past the end of the month: 32 December becomes 1 January.
        tm.tm_mday = day.tm_mday + add;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        // -1 lets mktime decide whether summer time applies on that date, so 22:30 stays 22:30 on
        // both sides of a clock change.
        tm.tm_isdst = -1;
        std::time_t candidate = std::mktime(&tm);
        auto tp = std::chrono::system_clock::from_time_t(candidate);
        // Strictly later, or a daily job that ran exactly on time would be due again at once.
        if (tp > after) return tp;
    }
    // Reached when none of the three candidates is later, for instance if mktime fails and gives
    // -1.
    return after + std::chrono::hours(24);
}

Scheduler::Scheduler(asio::any_io_executor loop, Clock clock)
    : loop_(std::move(loop)), clock_(std::move(clock)), alive_(std::make_shared<bool>(true)) {}

Scheduler::~Scheduler() {
    *alive_ = false;
    shutdown();
}

void Scheduler::add_interval(std::string id, std::string name, std::chrono::seconds every,
                             Task task) {
    auto e = std::make_unique<Entry>();
    e->id = std::move(id);
    e->name = std::move(name);
    e->every = every;
    e->task = std::move(task);
    e->next = clock_() + every;
    entries_.push_back(std::move(e));
}

void Scheduler::add_daily(std::string id, std::string name, int hour, int minute, Task task) {
    auto e = std::make_unique<Entry>();
    e->id = std::move(id);
    e->name = std::move(name);
    e->daily = true;
    e->hour = hour;
    e->minute = minute;
    e->task = std::move(task);
    e->next = next_local_time(clock_(), hour, minute);
    entries_.push_back(std::move(e));
}

int Scheduler::run_due() {
    int ran = 0;
    // A task must not add jobs to this scheduler, since growing the vector could invalidate this
    // loop.
    for (auto& e : entries_) {
        // Read afresh for each entry, so time spent in one job counts for the ones after it.
        TimePoint now = clock_();
        if (e->next > now) continue;
        ++ran;
        try {
            e->task();
        } catch (...) {
            // Catching here lets the entries that follow still run and this one get its next time.
            log().exception("Ütemezett feladat hibája: " + e->name, std::current_exception(),
                            Json{{"job", e->id}});
        }
        now = clock_();
        if (e->daily) {
            e->next = next_local_time(now, e->hour, e->minute);
        } else {
            // Stepping from the planned time keeps the rhythm: a 60 s job due at 10:01:00 but run
            // at 10:01:20 is next due at 10:02:00. If that step is still not in the future, the
            // rhythm restarts from now: due at 10:02, run at 10:11, next at 10:12.
            e->next += e->every;
            if (e->next <= now) e->next = now + e->every;
        }
    }
    return ran;
}

std::vector<Scheduler::JobInfo> Scheduler::jobs() const {
    std::vector<JobInfo> out;
    for (const auto& e : entries_) out.push_back({e->id, e->name, e->next});
    return out;
}

void Scheduler::start() {
    // A second start would otherwise replace the timer and its pending wait.
    if (running_) return;
    running_ = true;
    timer_ = std::make_unique<asio::steady_timer>(loop_);
    arm();
}

void Scheduler::shutdown() {
    running_ = false;
    if (timer_) timer_->cancel();
}

void Scheduler::arm() {
    if (!running_ || !timer_) return;
    TimePoint now = clock_();
    TimePoint next = now + kMaxSleep;
    for (const auto& e : entries_) next = std::min(next, e->next);
    // An overdue entry makes the difference negative; it then waits zero and runs on the next turn
    // of the loop.
    auto wait =
        std::max(std::chrono::steady_clock::duration::zero(),
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(next - now));
    timer_->expires_after(std::min<std::chrono::steady_clock::duration>(wait, kMaxSleep));
    std::weak_ptr<bool> alive = alive_;
    // Cancelling cannot recall a handler that is already queued, so the handler may run after the
    // scheduler is destroyed. The flag is therefore tested before running_, which is read through
    // `this`.
    timer_->async_wait([this, alive](const boost::system::error_code& ec) {
        auto still = alive.lock();
        if (ec || !still || !*still || !running_) return;
        run_due();
        arm();
    });
}

std::unique_ptr<Scheduler> build_scheduler(asio::any_io_executor loop, JobEngine& engine,
                                           const Settings& settings, Clock clock) {
    // Parsed first, so that a bad time throws before a scheduler is built.
    ClockTime z = parse_clock_time(settings.z_guard_time);
    auto s = std::make_unique<Scheduler>(std::move(loop), std::move(clock));
    // The jobs get copies of these values, so later changes to settings do not reach them. The
    // engine is captured by reference and must outlive the scheduler.
    double threshold = settings.escalation_after_s;
    int days = settings.job_retention_days;
    s->add_interval("escalation_guard", "Eszkaláció-őr (kezelőre váró jobok)",
                    std::chrono::seconds(60),
                    [&engine, threshold] { engine.scan_escalations(threshold); });
    s->add_daily("z_guard", "Z-őr (esti nyitott-nap ellenőrzés)", z.hour, z.minute,
                 [&engine] { engine.scan_open_days("z_guard", std::nullopt); });
    // The limit of 86400 is 24 hours in seconds; because the check is hourly, a warning can come
    // up to an hour after it.
    s->add_interval("day_age_guard", "24 órás nyitott-nap őr", std::chrono::minutes(60),
                    [&engine] { engine.scan_open_days("max_age", 86400); });
    s->add_daily(
        "job_retention", "Job-retention (" + std::to_string(days) + " nap; a journal ÖRÖK)", 3, 30,
        [&engine, days] {
            auto deleted = engine.store().cleanup_jobs(days);
            if (deleted > 0) {
                log().info("job.retention", Json{{"torolt_jobok", deleted}, {"kuszob_nap", days}});
            }
        });
    return s;
}

}  // namespace rg
