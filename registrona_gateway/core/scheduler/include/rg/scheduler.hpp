#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rg/timefmt.hpp"

namespace rg {

class JobEngine;
struct Settings;

// Fixed-interval and daily local clock-time jobs on the event loop. Time comes from an
// injectable wall clock: the loop's timer only wakes the scheduler, which then runs every job
// due by that clock, so a test drives it with `run_due` and a fake clock alone. A missed run
// (host asleep, clock jumped) is made up once, not once per missed slot. A job that throws is
// logged and stays scheduled.
class Scheduler {
  public:
    using Task = std::function<void()>;

    explicit Scheduler(boost::asio::any_io_executor loop, Clock clock = system_clock());
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // First run one interval after it is added.
    void add_interval(std::string id, std::string name, std::chrono::seconds every, Task task);
    // Every day at hour:minute local time (daylight-saving changes included).
    void add_daily(std::string id, std::string name, int hour, int minute, Task task);

    // Starts waking on the loop's timer; `shutdown` stops it without waiting for a running job.
    void start();
    void shutdown();

    // Runs each job whose time has come by the clock, once, and plans its next run. Gives the
    // number of jobs run.
    int run_due();

    struct JobInfo {
        std::string id;
        std::string name;
        TimePoint next_run;
    };
    std::vector<JobInfo> jobs() const;

  private:
    struct Entry;
    void arm();

    boost::asio::any_io_executor loop_;
    Clock clock_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::unique_ptr<boost::asio::steady_timer> timer_;
    std::shared_ptr<bool> alive_;
    bool running_ = false;
};

// The first moment strictly after `after` whose local time is hour:minute. On a day when that
// time does not exist (clocks moved forward) it is the moment the clock reads just after it.
TimePoint next_local_time(TimePoint after, int hour, int minute);

// The four guards: escalation every 60 s, the evening Z check at `z_guard_time`, the 24-hour
// open-day check every hour and the job retention at 03:30. Not started. Throws SettingsError
// for a `z_guard_time` that is not HH:MM.
std::unique_ptr<Scheduler> build_scheduler(boost::asio::any_io_executor loop, JobEngine& engine,
                                           const Settings& settings, Clock clock = system_clock());

}  // namespace rg
