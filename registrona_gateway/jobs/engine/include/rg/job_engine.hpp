#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "rg/driver.hpp"
#include "rg/job_state.hpp"
#include "rg/job_store.hpp"
#include "rg/journal.hpp"
#include "rg/json.hpp"
#include "rg/receipt_validation.hpp"
#include "rg/timefmt.hpp"
#include "rg/vat.hpp"

namespace rg {

// Engine refusals; the API answers 404 and 409 with `error` (code()) and `message_hu` (what()).
// Plain ValidationError answers 400.
class NotFoundError : public ValidationError {
  public:
    using ValidationError::ValidationError;
};
class ConflictError : public ValidationError {
  public:
    using ValidationError::ValidationError;
};

// A long read was dropped before it ran: the client that asked for it has gone.
class ReadAbandoned : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The two kinds of long read, each with a reading thread of its own, so that the reads that
// take a bounded part of the journal (a limit or days) never wait behind whole-journal reads.
enum class ReadLane { bounded, whole };

// Held while a read of its lane is open (for a streamed answer, until its last part is out).
class ReadTicket {
  public:
    explicit ReadTicket(std::shared_ptr<std::atomic<std::size_t>> open) : open_(std::move(open)) {}
    ~ReadTicket() { --*open_; }
    ReadTicket(const ReadTicket&) = delete;
    ReadTicket& operator=(const ReadTicket&) = delete;

  private:
    std::shared_ptr<std::atomic<std::size_t>> open_;
};

// The public form of a job in answers and events: job_id, ref, device_id, op, state, result,
// error, operator_action, created_at, updated_at. Payload, pending result and note stay inside.
Json job_public(const JobRecord& job);

// An event listener: called on the event loop, one event at a time; it must not block (a
// WebSocket hub queues the event per client and drops a client that cannot keep up).
using EventListener = std::function<void(const Json& event)>;

struct SubmitResult {
    JobRecord job;
    bool duplicate = false;
};

struct EngineOptions {
    // Wall clock for contact times and waiting times; the store and journal take their own.
    Clock clock = system_clock();
    // Monotonic clock for wait_stable's deadline.
    std::function<std::chrono::steady_clock::time_point()> steady_clock = [] {
        return std::chrono::steady_clock::now();
    };
    // Worker threads for blocking driver calls; 0 means one per device (at least 2).
    std::size_t worker_threads = 0;
    // How often the states of the jobs requests wait for are read again (all in one read),
    // for changes the engine is not told of; the engine's own transitions wake a wait at once.
    std::chrono::milliseconds wait_poll{20};
    // How long a submission without `wait` is held for its journal line before it is answered
    // with the job as clients may see it (its line still on the way to the disk).
    std::chrono::milliseconds answer_hold{2000};
    // Pause before the next attempt of a store or journal write that failed, doubling from the
    // first to the longest.
    std::chrono::milliseconds retry_first{50};
    std::chrono::milliseconds retry_longest{2000};
    // Long reads open at once, by lane (see open_read).
    std::size_t open_bounded_reads = 32;
    std::size_t open_whole_reads = 4;
};

// Turns requests into jobs and runs them on their device's driver, one job at a time per
// device, devices side by side. Every operation is called on the event loop `loop`; driver
// calls run on the engine's worker threads and hand their results back to the loop. The
// engine must outlive every run it started: destroy it only after the loop has stopped.
class JobEngine {
  public:
    JobEngine(boost::asio::any_io_executor loop, JobStore& store, Journal& journal,
              std::vector<std::shared_ptr<Driver>> drivers,
              VatProfile vat_profile = VatProfile::normal, EngineOptions options = {});
    ~JobEngine();
    JobEngine(const JobEngine&) = delete;
    JobEngine& operator=(const JobEngine&) = delete;

    void subscribe(EventListener listener);

    // Throws ValidationError (INTERNAL, "Ismeretlen eszköz: {id}") for an unknown device.
    Driver& get_driver(const std::string& device_id) const;
    // The drivers in configuration order.
    const std::vector<std::shared_ptr<Driver>>& drivers() const { return order_; }

    // Validates, creates the job idempotently by `ref` and starts its run. A `ref` that belongs
    // to a job of another device or operation is refused with ConflictError. The `_async`
    // forms leave the loop free while the writes reach the disk; the others wait for them.
    // The async form answers at the latest `hold_s` seconds (EngineOptions::answer_hold when
    // absent) after the store has the job, even when its journal line is not on disk yet: the
    // job is then given as clients may see it, and it is announced and run once its line is.
    SubmitResult submit(const std::string& device_id, Op op, const Json& payload,
                        const std::string& ref);
    boost::asio::awaitable<SubmitResult> submit_async(std::string device_id, Op op, Json payload,
                                                      std::string ref,
                                                      std::optional<double> hold_s = std::nullopt);

    std::optional<JobRecord> get_job(const std::string& job_id) const;
    // The job as clients may see it: a change whose journal line is not on disk yet is not
    // shown (the job is given as it was before it).
    boost::asio::awaitable<std::optional<JobRecord>> read_job(std::string job_id);

    // Runs a long read (the journal's query, or a part of the answer made of it) on the reading
    // thread of its lane, in the order asked, and gives what it returns: no request, job or
    // journal write waits for it, and a flood of such reads takes two processors at most. A read
    // whose `gone` says its client left is dropped before it runs (ReadAbandoned).
    boost::asio::awaitable<std::string> read_aside(const std::function<std::string()>& read,
                                                   ReadLane lane = ReadLane::bounded,
                                                   std::function<bool()> gone = {});
    // A place for one more open read of the lane, or nullptr when all are taken.
    std::shared_ptr<ReadTicket> open_read(ReadLane lane);

    // While journal lines cannot be written: {"error", "since", "attempts", "pending_lines"}.
    std::optional<Json> journal_fault() const;

    // The job once it is in a stable state or the time-out passed (it is read at least once).
    // Throws NotFoundError. `told` is the state the engine has just given the caller for the
    // job (a submission's answer): when it is not stable, the wait begins without a read.
    boost::asio::awaitable<JobRecord> wait_stable(std::string job_id, double timeout_s,
                                                  std::optional<JobState> told = std::nullopt);

    // `done` or `failed` for a job that waits for an operator.
    JobRecord confirm(const std::string& job_id, const std::string& outcome,
                      const std::string& note = "");
    boost::asio::awaitable<JobRecord> confirm_async(std::string job_id, std::string outcome,
                                                    std::string note);
    // A job that is still QUEUED.
    JobRecord cancel(const std::string& job_id);
    boost::asio::awaitable<JobRecord> cancel_async(std::string job_id);

    // At start-up, before requests are taken: journal lines that a crash kept from the journal
    // are written to it, then jobs left with a device become UNKNOWN.
    void startup_recovery();
    // Ends the durable writer after the batch it is writing; call before the loop is destroyed.
    void shutdown();
    // Starts the runs of the jobs still QUEUED from the previous run, oldest first. Call once
    // the start-up probes are done, so no probe shares a device with a job.
    std::size_t resume_queued();

    void emit_event(const Json& event);

    // Runs a blocking call on the device's driver (a start-up identity read or health probe) on
    // a worker thread while holding the device's lock, so it never shares the device with a
    // job. Exceptions of `call` reach the awaiting caller.
    boost::asio::awaitable<Json> with_device(std::string device_id,
                                             std::function<Json(Driver&)> call);

    // Scheduled guards.
    int scan_escalations(double threshold_s);
    int scan_open_days(const std::string& kind, std::optional<double> max_age_s);

    JobStore& store() { return store_; }
    Journal& journal() { return journal_; }
    VatProfile vat_profile() const { return vat_profile_; }
    const std::set<std::string>& escalated() const { return escalated_; }

  private:
    struct WriteTrace;
    class Lines;
    class DeviceLock;
    class Writer;
    class Readers;
    // A request in wait_stable: woken by the engine's announcements and by the poll.
    struct Waiter {
        explicit Waiter(boost::asio::any_io_executor ex) : timer(std::move(ex)) {}
        boost::asio::steady_timer timer;
        // A stable state the engine announced meanwhile: the answer, without reading the job.
        std::optional<JobRecord> told;
    };
    struct Submission {
        JobRecord job;
        bool duplicate = false;
    };
    struct DayChange {
        std::optional<Json> event;
        bool inferred = false;
        bool refused = false;  // a register refused a job for want of an open day
    };
    // What a durable write changed, to be announced in order once it is on disk. The day state
    // after a job that ended DONE, or that the register refused for want of an open day, is
    // stored in the same write, so whoever learns of the job also finds the day it opened or
    // closed, or the day it proved closed.
    struct Changes {
        std::vector<JobRecord> jobs;
        DayChange day;
    };

    template <class R, class Work, class Done>
    void write_then(Work work, Done done, bool sync = true);
    std::optional<JobRecord> shown_job(const std::string& job_id) const;
    template <class R, class Work>
    boost::asio::awaitable<R> durable(Work work);
    template <class R, class Work>
    R durable_here(Work work);
    template <class R, class Work, class Told>
    boost::asio::awaitable<void> committed(Work work, Told told);
    boost::asio::awaitable<void> pause(int attempt);
    boost::asio::awaitable<void> next_change(const std::string& job_id,
                                             std::shared_ptr<Waiter> waiter,
                                             std::chrono::steady_clock::duration longest);
    boost::asio::awaitable<void> poll_waiters();
    void log_retry(const std::string& what, const std::string& job_id, int attempt);

    Json prepare_submit(const std::string& device_id, Op op, const Json& payload);
    Submission store_submission(Lines& lines, const std::string& device_id, Op op, const Json& body,
                                const std::string& ref);
    SubmitResult announce_submission(const Submission& s, const std::string& ref);
    JobRecord store_confirm(Lines& lines, const std::string& job_id, const std::string& outcome,
                            const std::string& note);
    JobRecord store_cancel(Lines& lines, const std::string& job_id);
    Changes store_outcome(Lines& lines, const std::string& job_id,
                          const std::optional<DriverOutcome>& outcome);
    Changes store_hold(Lines& lines, const std::string& job_id, const std::string& message_hu);
    DayChange store_day_state(const JobRecord& job);
    std::pair<JobRecord, DayChange> store_confirm_and_day(Lines& lines, const std::string& job_id,
                                                          const std::string& outcome,
                                                          const std::string& note);
    void announce_day(const JobRecord& job, const DayChange& change);
    void announce(const Changes& changes);
    void reconcile_journal();

    void start_run(const JobRecord& job);
    boost::asio::awaitable<void> run_job(std::string job_id, std::string job_device);
    boost::asio::awaitable<DriverOutcome> call_driver(std::shared_ptr<Driver> driver, Op op,
                                                      Json payload, std::string job_id);
    boost::asio::awaitable<Json> call_blocking(std::shared_ptr<Driver> driver,
                                               std::function<Json(Driver&)> call);
    void on_progress(const std::string& job_id, const std::string& state);
    void finish(Lines& lines, Changes& changes, const JobRecord& job, JobState state,
                const TransitionFields& fields);
    void hold_for_operator(Lines& lines, Changes& changes, const JobRecord& job,
                           const std::string& message_hu);
    void update_contact(Driver& driver, const std::optional<DriverOutcome>& outcome);
    void send_job_update(const JobRecord& job);

    boost::asio::any_io_executor loop_;
    JobStore& store_;
    Journal& journal_;
    std::vector<std::shared_ptr<Driver>> order_;
    std::map<std::string, std::shared_ptr<Driver>> drivers_;
    VatProfile vat_profile_;
    EngineOptions options_;
    std::vector<EventListener> listeners_;
    std::set<std::string> escalated_;
    std::map<std::string, std::unique_ptr<DeviceLock>> locks_;
    // By device: the job whose outcome the device's lock was last handed on after.
    std::map<std::string, std::string> last_outcome_;
    // Requests waiting in wait_stable, by job: woken when the engine announces a stable state.
    std::map<std::string, std::vector<std::shared_ptr<Waiter>>> waiters_;
    bool polling_ = false;
    std::shared_ptr<boost::asio::steady_timer> poll_timer_;  // ended with the last wait
    std::unique_ptr<boost::asio::thread_pool> workers_;
    std::unique_ptr<Readers> readers_;
    std::unique_ptr<Writer> writer_;
};

// A local ISO 8601 time stamp with offset (as the store writes them) as a time point.
std::optional<TimePoint> parse_iso_time(const std::string& text);

}  // namespace rg
