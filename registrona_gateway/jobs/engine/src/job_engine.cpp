#include "rg/job_engine.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "rg/logging.hpp"

namespace asio = boost::asio;

namespace rg {

namespace {

const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.jobs.engine");
    return logger;
}

constexpr const char* kDriverFault =
    "Belső driver-hiba — a művelet állapota a gépen ellenőrizendő.";
constexpr const char* kApplyFault =
    "Belső hiba az eredmény feldolgozásakor — a művelet állapota a gépen ellenőrizendő.";
constexpr const char* kCheckPrinted =
    "Ellenőrizd: a pénztárgép kinyomtatta a bizonylatot?\n"
    "— Ha igen: jóváhagyás (Kinyomtatódott).\n"
    "— Ha nem: jelöld sikertelennek — a művelet újraküldhető.";

Json opt(const std::optional<Json>& v) { return v ? *v : Json(nullptr); }

bool empty_object(const std::optional<Json>& v) {
    return !v || v->is_null() || (v->is_object() && v->empty());
}

std::optional<std::int64_t> whole(const Json& obj, const char* key) {
    if (!obj.is_object()) return std::nullopt;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return std::nullopt;
    if (it->is_number_float()) return static_cast<std::int64_t>(std::trunc(it->get<double>()));
    return it->get<std::int64_t>();
}

std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Runs `f` on the calling thread and hands its result, or what it threw, to `handler` on
// `loop`; `guard` keeps the loop counting the call as work until then.
template <class Loop, class F, class Handler, class Guard>
void answer_on(Loop loop, F& f, Handler handler, Guard guard) {
    std::exception_ptr error;
    decltype(f()) result{};
    try {
        result = f();
    } catch (...) {
        error = std::current_exception();
    }
    asio::post(loop, [handler = std::move(handler), error, result = std::move(result),
                      guard = std::move(guard)]() mutable {
        std::move(handler)(error, std::move(result));
    });
}

// Runs `f` on `pool` and resumes the awaiting coroutine on `loop` with its result. The loop
// keeps counting the call as work until the result is back.
template <class F>
auto offload(asio::thread_pool& pool, asio::any_io_executor loop, F f,
             const char* thread_name = "rg-driver") {
    using R = decltype(f());
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, R)>(
        [&pool, loop, thread_name, f = std::move(f)](auto handler) mutable {
            auto guard = asio::make_work_guard(loop);
            asio::post(pool, [f = std::move(f), handler = std::move(handler),
                              guard = std::move(guard), loop, thread_name]() mutable {
                static thread_local const bool named = [thread_name] {
                    logging::name_this_thread(thread_name);
                    return true;
                }();
                (void)named;
                answer_on(loop, f, std::move(handler), std::move(guard));
            });
        },
        asio::use_awaitable);
}

}  // namespace

// One reading thread per lane, each taking its reads in the order asked. A read is a function
// that runs the call and posts its result to the loop.
class JobEngine::Readers {
  public:
    Readers(std::size_t open_bounded, std::size_t open_whole)
        : lanes_{Lane{open_bounded}, Lane{open_whole}} {
        for (Lane& lane : lanes_) lane.thread = std::thread([&lane] { run(lane); });
    }
    ~Readers() {
        for (Lane& lane : lanes_) {
            {
                std::lock_guard<std::mutex> lock(lane.lock);
                lane.stop = true;
            }
            lane.wake.notify_all();
        }
        for (Lane& lane : lanes_) lane.thread.join();
    }
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    template <class Fn>
    void post(ReadLane which, Fn fn) {
        Lane& lane = lanes_[static_cast<std::size_t>(which)];
        auto task = std::make_shared<Fn>(std::move(fn));
        {
            std::lock_guard<std::mutex> lock(lane.lock);
            lane.tasks.push_back([task] { (*task)(); });
        }
        lane.wake.notify_one();
    }

    std::shared_ptr<ReadTicket> open(ReadLane which) {
        Lane& lane = lanes_[static_cast<std::size_t>(which)];
        if (lane.open->fetch_add(1) >= lane.max_open) {
            --*lane.open;
            return nullptr;
        }
        return std::make_shared<ReadTicket>(lane.open);
    }

  private:
    struct Lane {
        explicit Lane(std::size_t max) : max_open(std::max<std::size_t>(1, max)) {}
        Lane(Lane&& other) noexcept : max_open(other.max_open) {}
        std::size_t max_open;
        std::shared_ptr<std::atomic<std::size_t>> open =
            std::make_shared<std::atomic<std::size_t>>(0);
        std::mutex lock;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool stop = false;
        std::thread thread;
    };

    // Runs what is asked until told to stop, and what was asked before that: every awaiting
    // request gets its answer.
    static void run(Lane& lane) {
        logging::name_this_thread("rg-reader");
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(lane.lock);
                lane.wake.wait(lock, [&] { return lane.stop || !lane.tasks.empty(); });
                if (lane.tasks.empty()) return;
                task = std::move(lane.tasks.front());
                lane.tasks.pop_front();
            }
            task();
        }
    }

    std::array<Lane, 2> lanes_;
};

// A first-come, first-served lock for one device. A waiter is a timer that never expires by
// itself; unlock hands the lock over by cancelling the first waiter's timer.
class JobEngine::DeviceLock {
  public:
    explicit DeviceLock(asio::any_io_executor ex) : ex_(std::move(ex)) {}

    asio::awaitable<void> lock() {
        if (!locked_) {
            locked_ = true;
            co_return;
        }
        auto waiter =
            std::make_shared<asio::steady_timer>(ex_, asio::steady_timer::time_point::max());
        waiters_.push_back(waiter);
        boost::system::error_code ec;
        co_await waiter->async_wait(asio::redirect_error(asio::use_awaitable, ec));
        // Woken by unlock, which left `locked_` set for us.
    }

    void unlock() {
        if (waiters_.empty()) {
            locked_ = false;
            return;
        }
        auto next = waiters_.front();
        waiters_.pop_front();
        next->cancel();
    }

  private:
    asio::any_io_executor ex_;
    bool locked_ = false;
    std::deque<std::shared_ptr<asio::steady_timer>> waiters_;
};

// What one durable write leaves behind: its journal lines (each also put in the store's outbox
// in the write's own transaction, so that a crash between the commit and the journal cannot
// lose it), the jobs it read or changed, and how each job looked to clients before it.
struct JobEngine::WriteTrace {
    // Each line in its written form, made once for the outbox and the journal, and its job.
    std::vector<Journal::Line> entries;
    std::vector<std::string> entry_jobs;
    std::vector<std::int64_t> seqs;
    std::set<std::string> touched;
    std::map<std::string, JobRecord> shown;
    // Jobs whose change (without a line of its own) is shown as before until the lines the
    // write waits for are on disk.
    std::vector<JobRecord> held;
};

class JobEngine::Lines {
  public:
    using PendingLine = std::function<std::optional<std::int64_t>(const std::string& job_id)>;
    Lines(JobStore& store, Journal& journal, WriteTrace& trace, PendingLine pending_line = {})
        : store_(store), journal_(journal), trace_(trace), pending_line_(std::move(pending_line)) {}

    void add(std::string_view kind, const JobRecord& job, const Json& data,
             std::optional<std::string> device_id = std::nullopt,
             std::optional<Op> op = std::nullopt) {
        Journal::Line line = Journal::line_of(journal_.entry(kind, job.job_id, job.ref,
                                                             device_id ? *device_id : job.device_id,
                                                             op ? *op : job.op, data));
        trace_.seqs.push_back(store_.outbox_add(line.text));
        trace_.entries.push_back(std::move(line));
        trace_.entry_jobs.push_back(job.job_id);
        trace_.touched.insert(job.job_id);
    }
    // The job as clients know it before this write; reads give it until the write's lines are
    // on disk.
    void shown(const JobRecord& job) {
        trace_.touched.insert(job.job_id);
        trace_.shown.emplace(job.job_id, job);
    }
    // A job the write read: what it tells (a refusal included) waits for the job's lines.
    void touch(const std::string& job_id) { trace_.touched.insert(job_id); }
    // The write is told only once the job's lines are on disk; gives the last of them that is
    // not known to be there yet (its outbox number), if any.
    std::optional<std::int64_t> after(const std::string& job_id) {
        touch(job_id);
        return pending_line_ ? pending_line_(job_id) : std::nullopt;
    }
    // Until the write is told, reads give `job` (as it was before the write).
    void held(const JobRecord& job) {
        trace_.touched.insert(job.job_id);
        trace_.held.push_back(job);
    }

  private:
    JobStore& store_;
    Journal& journal_;
    WriteTrace& trace_;
    PendingLine pending_line_;
};

// The durable writes, off the event loop, in two stages that overlap. The committer takes
// everything queued and runs it as one store batch (each write a step of its own, one commit
// and one sync for all); the journaler writes the lines of committed batches, in commit order,
// with one flush per file, while the committer goes on with the next batch. A write is told
// (its result handed back to the loop) once it is committed and its own lines, and the pending
// lines of every job it read, are on disk: nothing is announced before its line, and a journal
// that cannot be written holds only what must wait for its lines.
class JobEngine::Writer {
  public:
    using Work = std::function<void(Lines&)>;
    using Done = std::function<void(std::exception_ptr)>;

    Writer(JobStore& store, Journal& journal, asio::any_io_executor loop,
           const EngineOptions& options)
        : store_(store), journal_(journal), loop_(std::move(loop)), options_(options) {
        committer_ = std::thread([this] {
            logging::name_this_thread("rg-commit");
            commit_main();
        });
        journaler_ = std::thread([this] {
            logging::name_this_thread("rg-journal");
            journal_main();
        });
    }
    ~Writer() { stop(); }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(state_lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (committer_.joinable()) committer_.join();
        if (journaler_.joinable()) journaler_.join();
        // What was queued and never written, or written and never told, is not announced; the
        // next start finds it as the store and its outbox left it.
        std::lock_guard<std::mutex> lock(state_lock_);
        queue_.clear();
        untold_.clear();
    }

    // Queues `work`. `committed` (may be empty) runs on the loop once the store has the write,
    // `done` once it may be told, each with the error the write raised, if any. A write that
    // a restart may lose (`sync` false) does not wait for the disk when its batch holds only
    // such writes; the next synced commit takes it there.
    void enqueue(Work work, Done committed, Done done, bool sync = true) {
        {
            std::lock_guard<std::mutex> lock(state_lock_);
            if (stopping_) return;
            queue_.push_back(Task{std::move(work), std::move(committed), std::move(done),
                                  asio::make_work_guard(loop_)});
            queue_.back().sync = sync;
        }
        wake_.notify_all();
    }

    // The job as clients may see it while one of its changes is stored but its journal line
    // is not on disk yet: as it was before that change. Absent when nothing is pending.
    std::optional<JobRecord> shown(const std::string& job_id) const {
        std::lock_guard<std::mutex> lock(state_lock_);
        auto it = pending_.find(job_id);
        if (it == pending_.end()) return std::nullopt;
        return it->second.shown;
    }
    // Only the state of shown(): what the poll of waiting requests compares.
    std::optional<JobState> shown_state(const std::string& job_id) const {
        std::lock_guard<std::mutex> lock(state_lock_);
        auto it = pending_.find(job_id);
        if (it == pending_.end() || !it->second.shown) return std::nullopt;
        return it->second.shown->state;
    }
    bool stopped() const {
        std::lock_guard<std::mutex> lock(state_lock_);
        return stopping_;
    }
    bool pending(const std::string& job_id) const {
        std::lock_guard<std::mutex> lock(state_lock_);
        return pending_.count(job_id) != 0;
    }

    std::optional<Json> fault() const {
        std::lock_guard<std::mutex> lock(state_lock_);
        if (!fault_) return std::nullopt;
        std::size_t lines = 0;
        for (const auto& b : journal_queue_) lines += b.entries.size();
        Json f = *fault_;
        f["pending_lines"] = lines;
        return f;
    }

    // The same on the calling thread: returns once the write may be told.
    void run_here(const Work& work) {
        Task task{work, nullptr, nullptr, asio::make_work_guard(loop_)};
        {
            std::lock_guard<std::mutex> exec(exec_lock_);
            std::vector<Task*> tasks{&task};
            execute(tasks);
        }
        if (task.error) std::rethrow_exception(task.error);
        std::unique_lock<std::mutex> lock(state_lock_);
        wake_.wait(lock, [&] { return stopping_ || durable_ >= task.needs; });
        if (durable_ < task.needs) throw Stopped();
    }

  private:
    struct Task {
        Work work;
        Done committed;
        Done done;
        asio::executor_work_guard<asio::any_io_executor> guard;
        WriteTrace trace;
        std::exception_ptr error;
        std::int64_t needs = 0;  // the batch whose lines must be on disk before it is told
        bool sync = true;
    };
    struct Waiting {
        std::int64_t needs;
        Done done;
        std::exception_ptr error;
        asio::executor_work_guard<asio::any_io_executor> guard;
    };
    struct LineBatch {
        std::int64_t number;
        std::vector<Journal::Line> entries;
        std::vector<std::int64_t> seqs;
    };
    struct PendingJob {
        std::int64_t batch;
        std::optional<JobRecord> shown;
        std::int64_t line = 0;  // the outbox number of its last line not on disk yet, if any
    };
    struct Stopped : std::runtime_error {
        Stopped() : std::runtime_error("a gateway leáll, az írás félbemaradt") {}
    };

    void commit_main() {
        for (;;) {
            std::deque<Task> batch;
            {
                std::unique_lock<std::mutex> lock(state_lock_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                const std::size_t n = std::min<std::size_t>(queue_.size(), 256);
                for (std::size_t i = 0; i < n; ++i) {
                    batch.push_back(std::move(queue_.front()));
                    queue_.pop_front();
                }
            }
            std::vector<Task*> tasks;
            for (auto& t : batch) tasks.push_back(&t);
            {
                std::lock_guard<std::mutex> exec(exec_lock_);
                execute(tasks);
            }
            auto shared = std::make_shared<std::deque<Task>>(std::move(batch));
            asio::post(loop_, [this, shared] { on_committed(*shared); });
        }
    }

    // Runs the tasks as one store batch, works out when each may be told, and hands the lines
    // to the journaler. Called under the execution lock.
    void execute(std::vector<Task*>& tasks) {
        std::vector<std::pair<std::string, std::optional<PendingJob>>> undo;
        std::int64_t number = 0;
        const bool sync = std::any_of(tasks.begin(), tasks.end(), [](Task* t) { return t->sync; });
        auto pending_line = [this](const std::string& job_id) -> std::optional<std::int64_t> {
            std::lock_guard<std::mutex> lock(state_lock_);
            auto it = pending_.find(job_id);
            if (it == pending_.end() || it->second.line == 0) return std::nullopt;
            return it->second.line;
        };
        try {
            JobStore::Batch batch(store_, sync, tasks.size());
            for (Task* t : tasks) {
                try {
                    Lines lines(store_, journal_, t->trace, pending_line);
                    store_.atomically([&] { t->work(lines); });
                } catch (...) {
                    t->error = std::current_exception();
                    t->trace.entries.clear();
                    t->trace.entry_jobs.clear();
                    t->trace.seqs.clear();
                }
            }
            {
                // Marked before the commit, so that a reader who sees the change sees the mark.
                std::lock_guard<std::mutex> lock(state_lock_);
                number = ++batches_;
                for (Task* t : tasks) {
                    t->needs = needs_of(*t);
                    if (!t->error && t->needs > 0) {
                        for (JobRecord& job : t->trace.held) {
                            auto it = pending_.find(job.job_id);
                            undo.emplace_back(job.job_id,
                                              it == pending_.end()
                                                  ? std::nullopt
                                                  : std::optional<PendingJob>(it->second));
                            if (it == pending_.end()) {
                                std::string id = job.job_id;
                                pending_.emplace(std::move(id),
                                                 PendingJob{t->needs, std::move(job)});
                            } else
                                it->second.batch = std::max(it->second.batch, t->needs);
                        }
                    }
                    if (t->trace.entries.empty()) continue;
                    t->needs = number;
                    for (std::size_t i = 0; i < t->trace.entries.size(); ++i) {
                        const std::string& id = t->trace.entry_jobs[i];
                        const std::int64_t line = t->trace.seqs[i];
                        auto it = pending_.find(id);
                        undo.emplace_back(id, it == pending_.end()
                                                  ? std::nullopt
                                                  : std::optional<PendingJob>(it->second));
                        if (it != pending_.end()) {
                            it->second.batch = number;
                            it->second.line = line;
                            continue;
                        }
                        auto shown = t->trace.shown.find(id);
                        pending_.emplace(
                            id, PendingJob{number,
                                           shown == t->trace.shown.end()
                                               ? std::nullopt
                                               : std::optional<JobRecord>(std::move(shown->second)),
                                           line});
                    }
                }
            }
            batch.commit();
        } catch (...) {
            // Nothing of the batch was stored.
            std::lock_guard<std::mutex> lock(state_lock_);
            for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
                if (it->second)
                    pending_[it->first] = *it->second;
                else
                    pending_.erase(it->first);
            }
            for (Task* t : tasks) {
                t->trace.entries.clear();
                t->trace.entry_jobs.clear();
                t->trace.seqs.clear();
                if (!t->error) t->error = std::current_exception();
                t->needs = needs_of(*t);
            }
            return;
        }
        LineBatch lines{number, {}, {}};
        for (Task* t : tasks) {
            for (auto& e : t->trace.entries) lines.entries.push_back(std::move(e));
            lines.seqs.insert(lines.seqs.end(), t->trace.seqs.begin(), t->trace.seqs.end());
            t->trace.entries.clear();
        }
        if (lines.entries.empty()) return;
        {
            std::lock_guard<std::mutex> lock(state_lock_);
            journal_queue_.push_back(std::move(lines));
        }
        wake_.notify_all();
    }

    // Called under the state lock: the latest batch with a pending line of a job the task read.
    std::int64_t needs_of(const Task& t) const {
        std::int64_t needs = 0;
        for (const auto& id : t.trace.touched) {
            if (auto it = pending_.find(id); it != pending_.end())
                needs = std::max(needs, it->second.batch);
        }
        return needs;
    }

    void journal_main() {
        for (;;) {
            std::vector<LineBatch> batches;
            {
                std::unique_lock<std::mutex> lock(state_lock_);
                wake_.wait(lock, [&] { return stopping_ || !journal_queue_.empty(); });
                if (stopping_) return;
                for (const auto& b : journal_queue_) batches.push_back(b);
            }
            std::vector<Journal::Line> entries;
            for (const auto& b : batches)
                entries.insert(entries.end(), b.entries.begin(), b.entries.end());
            std::optional<JournalEnds> ends = write_journal(entries);
            if (!ends) return;
            const std::int64_t number = batches.back().number;
            {
                std::lock_guard<std::mutex> lock(state_lock_);
                journal_queue_.erase(
                    journal_queue_.begin(),
                    journal_queue_.begin() + static_cast<std::ptrdiff_t>(batches.size()));
                durable_ = number;
                // Held jobs wait for another job's batch, so every mark is looked at.
                std::erase_if(pending_, [&](const auto& p) { return p.second.batch <= number; });
            }
            wake_.notify_all();
            asio::post(loop_, [this, number] { on_durable(number); });
            std::vector<std::int64_t> seqs;
            for (const auto& b : batches) seqs.insert(seqs.end(), b.seqs.begin(), b.seqs.end());
            store_.outbox_written(seqs, *ends);
        }
    }

    // The store holds the changes already: the journal must get their lines before anyone
    // hears of them, so a failed write is tried again (the outbox keeps the lines should we
    // die first). Gives where the files end after the lines; nothing when the gateway stops
    // meanwhile.
    std::optional<JournalEnds> write_journal(const std::vector<Journal::Line>& entries) {
        auto delay = options_.retry_first;
        for (int attempt = 1;; ++attempt) {
            try {
                JournalEnds ends = journal_.write_lines(entries);
                std::lock_guard<std::mutex> lock(state_lock_);
                if (fault_) {
                    log().warning("Journal-írás sikerült " + std::to_string(attempt) +
                                  ". próbálkozásra");
                    fault_.reset();
                }
                return ends;
            } catch (const std::exception& e) {
                log().error("Journal-írási hiba (" + std::to_string(attempt) +
                            ". próbálkozás), újra " + std::to_string(delay.count()) +
                            " ms múlva: " + e.what());
                std::lock_guard<std::mutex> lock(state_lock_);
                const Json since =
                    fault_ ? (*fault_)["since"] : Json(now_local_iso(options_.clock));
                fault_ = Json{{"error", e.what()}, {"since", since}, {"attempts", attempt}};
            }
            std::unique_lock<std::mutex> lock(state_lock_);
            if (wake_.wait_for(lock, delay, [&] { return stopping_; })) return std::nullopt;
            delay = std::min(delay * 2, options_.retry_longest);
        }
    }

    // On the loop.
    void on_committed(std::deque<Task>& tasks) {
        const bool stopping = stopped();
        {
            // A write may have found a line on disk whose notice has not reached the loop yet
            // (a job's start after the device's previous outcome): that outcome is told first.
            std::lock_guard<std::mutex> lock(state_lock_);
            durable_seen_ = std::max(durable_seen_, durable_);
        }
        for (auto& t : tasks) {
            if (t.committed) t.committed(t.error);
            if (stopping) continue;
            untold_.push_back(Waiting{t.needs, std::move(t.done), t.error, std::move(t.guard)});
        }
        tell();
    }
    void on_durable(std::int64_t number) {
        durable_seen_ = std::max(durable_seen_, number);
        tell();
    }
    // Every write whose lines are on disk is told, in the order of the writes.
    void tell() {
        if (stopped()) {
            untold_.clear();
            return;
        }
        std::vector<Waiting> ready;
        for (auto it = untold_.begin(); it != untold_.end();) {
            if (it->needs <= durable_seen_) {
                ready.push_back(std::move(*it));
                it = untold_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& w : ready)
            if (w.done) w.done(w.error);
    }

    JobStore& store_;
    Journal& journal_;
    asio::any_io_executor loop_;
    const EngineOptions& options_;
    std::mutex exec_lock_;
    mutable std::mutex state_lock_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::deque<LineBatch> journal_queue_;
    std::map<std::string, PendingJob> pending_;
    std::int64_t batches_ = 0;
    std::int64_t durable_ = 0;
    std::optional<Json> fault_;
    bool stopping_ = false;
    // On the loop: written, not yet told, and the last batch known there to be on disk.
    std::list<Waiting> untold_;
    std::int64_t durable_seen_ = 0;
    std::thread committer_;
    std::thread journaler_;
};

Json job_public(const JobRecord& job) {
    Json j = Json::object();
    j["job_id"] = job.job_id;
    j["ref"] = job.ref;
    j["device_id"] = job.device_id;
    j["op"] = job.op;
    j["state"] = job.state;
    j["result"] = opt(job.result);
    j["error"] = opt(job.error);
    j["operator_action"] = opt(job.action);
    j["created_at"] = job.created_at;
    j["updated_at"] = job.updated_at;
    return j;
}

std::optional<TimePoint> parse_iso_time(const std::string& text) {
    int y, mo, d, h, mi, s;
    int n = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &n) != 6) {
        return std::nullopt;
    }
    std::size_t pos = static_cast<std::size_t>(n);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    long offset = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int oh = 0, om = 0;
        if (std::sscanf(text.c_str() + pos + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
        offset = (oh * 3600L + om * 60L) * (text[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size() || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    std::int64_t secs =
        days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 +
        mi * 60 + s - offset;
    return TimePoint(std::chrono::seconds(secs));
}

JobEngine::JobEngine(asio::any_io_executor loop, JobStore& store, Journal& journal,
                     std::vector<std::shared_ptr<Driver>> drivers, VatProfile vat_profile,
                     EngineOptions options)
    : loop_(std::move(loop)),
      store_(store),
      journal_(journal),
      order_(std::move(drivers)),
      vat_profile_(vat_profile),
      options_(std::move(options)) {
    for (const auto& d : order_) {
        drivers_[d->device().id] = d;
        locks_[d->device().id] = std::make_unique<DeviceLock>(loop_);
    }
    std::size_t threads = options_.worker_threads;
    if (threads == 0) threads = std::max<std::size_t>(2, order_.size() + 1);
    workers_ = std::make_unique<asio::thread_pool>(threads);
    readers_ = std::make_unique<Readers>(options_.open_bounded_reads, options_.open_whole_reads);
    writer_ = std::make_unique<Writer>(store_, journal_, loop_, options_);
}

JobEngine::~JobEngine() {
    shutdown();
    readers_.reset();
    workers_->join();
}

void JobEngine::shutdown() {
    if (writer_) writer_->stop();
}

void JobEngine::subscribe(EventListener listener) { listeners_.push_back(std::move(listener)); }

Driver& JobEngine::get_driver(const std::string& device_id) const {
    auto it = drivers_.find(device_id);
    if (it == drivers_.end()) {
        throw ValidationError(ErrorCode::INTERNAL, "Ismeretlen eszköz: " + device_id);
    }
    return *it->second;
}

std::optional<JobRecord> JobEngine::get_job(const std::string& job_id) const {
    return store_.get(job_id);
}

// Until the engine announces a change of the job, the poll finds it stable, or `longest`
// passes (the wait's deadline).
asio::awaitable<void> JobEngine::next_change(const std::string& job_id,
                                             std::shared_ptr<Waiter> waiter,
                                             std::chrono::steady_clock::duration longest) {
    waiters_[job_id].push_back(waiter);
    if (!polling_) {
        polling_ = true;
        asio::co_spawn(loop_, poll_waiters(), asio::detached);
    }
    waiter->timer.expires_after(std::max(longest, std::chrono::steady_clock::duration::zero()));
    boost::system::error_code ec;
    co_await waiter->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    auto it = waiters_.find(job_id);
    if (it != waiters_.end()) {
        std::erase(it->second, waiter);
        if (it->second.empty()) waiters_.erase(it);
    }
    if (waiters_.empty() && poll_timer_) poll_timer_->cancel();
}

// The fallback for changes the engine is not told of, for every waiting request at once: one
// read of all their states each interval (at 64 waiting clients one read instead of 64), and
// only the waits whose job is found stable are woken to read it for themselves. The store is
// read before the writer's marks, as in shown_job.
asio::awaitable<void> JobEngine::poll_waiters() {
    auto timer = std::make_shared<asio::steady_timer>(loop_);
    poll_timer_ = timer;
    while (!waiters_.empty()) {
        timer->expires_after(options_.wait_poll);
        boost::system::error_code ec;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
        std::vector<std::string> ids;
        for (const auto& [id, timers] : waiters_) ids.push_back(id);
        std::optional<std::map<std::string, JobState>> stored;
        try {
            stored = store_.states_of(ids);
        } catch (...) {
            // Each wait then reads for itself and meets the error there.
        }
        for (const auto& id : ids) {
            auto it = waiters_.find(id);
            if (it == waiters_.end()) continue;
            bool wake = true;
            if (stored) {
                if (auto st = stored->find(id); st != stored->end()) {
                    std::optional<JobState> shown = writer_->shown_state(id);
                    wake = is_stable(shown ? *shown : st->second);
                }
            }
            if (wake)
                for (auto& w : it->second) w->timer.cancel();
        }
    }
    poll_timer_.reset();
    polling_ = false;
}

// The store is read before the writer's marks: a change is marked before it is committed and
// unmarked only once its lines are on disk, so a change read here is either found marked or
// already told. (Read the other way round, a commit between the two reads would show a
// change whose line is not on disk yet.)
std::optional<JobRecord> JobEngine::shown_job(const std::string& job_id) const {
    std::optional<JobRecord> stored = store_.get(job_id);
    if (auto shown = writer_->shown(job_id)) return shown;
    return stored;
}

asio::awaitable<std::optional<JobRecord>> JobEngine::read_job(std::string job_id) {
    co_return shown_job(job_id);
}

std::optional<Json> JobEngine::journal_fault() const { return writer_->fault(); }

asio::awaitable<std::string> JobEngine::read_aside(const std::function<std::string()>& read,
                                                   ReadLane lane, std::function<bool()> gone) {
    auto run = [read, gone = std::move(gone)] {
        if (gone && gone()) throw ReadAbandoned("the client left before its read ran");
        return read();
    };
    return asio::async_initiate<const asio::use_awaitable_t<>&,
                                void(std::exception_ptr, std::string)>(
        [this, lane, run = std::move(run)](auto handler) mutable {
            auto guard = asio::make_work_guard(loop_);
            readers_->post(lane, [run = std::move(run), handler = std::move(handler),
                                  guard = std::move(guard), loop = loop_]() mutable {
                answer_on(loop, run, std::move(handler), std::move(guard));
            });
        },
        asio::use_awaitable);
}

std::shared_ptr<ReadTicket> JobEngine::open_read(ReadLane lane) { return readers_->open(lane); }

void JobEngine::emit_event(const Json& event) {
    auto listeners = listeners_;
    for (const auto& listener : listeners) {
        try {
            listener(event);
        } catch (...) {
            log().exception("Esemény-listener hiba");
        }
    }
}

void JobEngine::send_job_update(const JobRecord& job) {
    if (log().enabled(logging::Level::INFO)) {
        Json error_code = nullptr;
        if (job.error && job.error->is_object() && job.error->contains("error")) {
            error_code = job.error->at("error");
        }
        log().info("job.update", Json{{"job_id", job.job_id},
                                      {"ref", job.ref},
                                      {"device_id", job.device_id},
                                      {"op", job.op},
                                      {"state", job.state},
                                      {"error_code", error_code}});
    }
    emit_event(Json{{"type", "job.update"}, {"job", job_public(job)}});
    // Announced, the job is as clients see it: a wait for a stable state takes it as it is. A
    // step on the way (SENDING, PRINTING) is nothing a wait could answer with.
    if (!is_stable(job.state)) return;
    if (auto it = waiters_.find(job.job_id); it != waiters_.end()) {
        for (auto& w : it->second) {
            w->told = job;
            w->timer.cancel();
        }
    }
}

template <class R, class Work, class Done>
void JobEngine::write_then(Work work, Done done, bool sync) {
    auto result = std::make_shared<std::optional<R>>();
    writer_->enqueue(
        [result, work = std::move(work)](Lines& lines) mutable { result->emplace(work(lines)); },
        nullptr,
        [result, done = std::move(done)](std::exception_ptr error) mutable {
            done(error, error ? nullptr : &**result);
        },
        sync);
}

// Queues the durable write and resumes once it is on disk (or failed), with its result.
template <class R, class Work>
asio::awaitable<R> JobEngine::durable(Work work) {
    auto result = std::make_shared<std::optional<R>>();
    // Every argument of a co_await here is named: GCC 12 destroys a temporary one twice.
    auto initiate = [this, result, work = std::move(work)](auto handler) mutable {
        auto h = std::make_shared<decltype(handler)>(std::move(handler));
        write_then<R>(std::move(work), [result, h](std::exception_ptr error, R* value) {
            if (value) result->emplace(std::move(*value));
            std::move (*h)(error);
        });
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr)>(
        std::move(initiate), asio::use_awaitable);
    co_return std::move(**result);
}

// Queues the durable write and resumes once the store has it (or it failed); `told` runs on the
// loop with its result once it may be told.
template <class R, class Work, class Told>
asio::awaitable<void> JobEngine::committed(Work work, Told told) {
    auto result = std::make_shared<std::optional<R>>();
    auto initiate = [this, result, work = std::move(work),
                     told = std::move(told)](auto handler) mutable {
        auto h = std::make_shared<decltype(handler)>(std::move(handler));
        writer_->enqueue([result, work = std::move(work)](
                             Lines& lines) mutable { result->emplace(work(lines)); },
                         [h](std::exception_ptr error) { std::move (*h)(error); },
                         [result, told = std::move(told)](std::exception_ptr error) mutable {
                             if (!error && *result) told(**result);
                         });
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr)>(
        std::move(initiate), asio::use_awaitable);
}

template <class R, class Work>
R JobEngine::durable_here(Work work) {
    std::optional<R> result;
    writer_->run_here([&](Lines& lines) { result.emplace(work(lines)); });
    return std::move(*result);
}

asio::awaitable<void> JobEngine::pause(int attempt) {
    auto delay = options_.retry_first;
    for (int i = 1; i < attempt && delay < options_.retry_longest; ++i) delay *= 2;
    asio::steady_timer timer(loop_, std::min(delay, options_.retry_longest));
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

void JobEngine::log_retry(const std::string& what, const std::string& job_id, int attempt) {
    log().exception(what + ": job=" + job_id + " (" + std::to_string(attempt) +
                    ". próbálkozás, újrapróbálva)");
}

Json JobEngine::prepare_submit(const std::string& device_id, Op op, const Json& payload) {
    Driver& driver = get_driver(device_id);
    auto flag = required_capability(op, payload);
    if (!driver.capabilities().flag(flag)) {
        throw ValidationError(ErrorCode::UNSUPPORTED_CAPABILITY,
                              "Az eszköz (" + device_id +
                                  ") nem támogatja ezt a műveletet: " + std::string(to_string(op)));
    }
    if (op != Op::RECEIPT) return payload;
    try {
        return validate_receipt(payload, vat_profile_, driver.limits());
    } catch (const std::invalid_argument& e) {
        throw ValidationError(ErrorCode::INPUT_REJECTED, e.what());
    } catch (const std::out_of_range& e) {
        throw ValidationError(ErrorCode::LIMIT_EXCEEDED, e.what());
    }
}

// On the writer: the job stored, or found by its ref, with its journal line.
JobEngine::Submission JobEngine::store_submission(Lines& lines, const std::string& device_id, Op op,
                                                  const Json& body, const std::string& ref) {
    auto created = store_.create(ref, device_id, op, body);
    if (!created.duplicate) {
        lines.shown(created.job);
        lines.add(journal_kind::JOB_CREATED, created.job, Json{{"payload", created.job.payload}});
        return {created.job, false};
    }
    const JobRecord& existing = created.job;
    lines.touch(existing.job_id);
    // A ref names one fiscal document: sent again for another device or operation it must
    // not run (or re-run) anything there.
    if (existing.device_id != device_id || existing.op != op) {
        throw ConflictError(ErrorCode::REF_CONFLICT,
                            "A ref (" + ref + ") már egy másik művelethez tartozik (job: " +
                                existing.job_id + ", eszköz: " + existing.device_id +
                                ", művelet: " + std::string(to_string(existing.op)) + ")");
    }
    if (existing.state == JobState::FAILED || existing.state == JobState::CANCELLED) {
        JobRecord job = store_.reset_for_retry(existing.job_id, body);
        lines.shown(job);
        lines.add(journal_kind::JOB_RETRY, job, Json{{"payload", body}}, device_id, op);
        return {job, false};
    }
    return {existing, true};
}

SubmitResult JobEngine::announce_submission(const Submission& s, const std::string& ref) {
    if (s.duplicate) {
        log().info("Idempotens találat: ref=" + ref + " -> job=" + s.job.job_id + " (" +
                   std::string(to_string(s.job.state)) + ")");
        return {s.job, true};
    }
    send_job_update(s.job);
    start_run(s.job);
    return {s.job, false};
}

SubmitResult JobEngine::submit(const std::string& device_id, Op op, const Json& payload,
                               const std::string& ref) {
    const Json body = prepare_submit(device_id, op, payload);
    auto s = durable_here<Submission>(
        [&](Lines& lines) { return store_submission(lines, device_id, op, body, ref); });
    return announce_submission(s, ref);
}

asio::awaitable<SubmitResult> JobEngine::submit_async(std::string device_id, Op op, Json payload,
                                                      std::string ref,
                                                      std::optional<double> hold_s) {
    Json body = prepare_submit(device_id, op, payload);
    // The answer waits for the job's line; once the store has the job and the hold is over it
    // is given as clients may see the job (a job put in the queue is no fiscal fact, and it
    // runs only once its line is on disk). The announcement and the run follow the line
    // whenever it comes.
    struct State {
        explicit State(asio::any_io_executor ex) : timer(ex) {}
        asio::steady_timer timer;
        std::optional<Submission> stored;
        std::optional<SubmitResult> told;
        std::exception_ptr error;
        bool finished = false;
    };
    auto st = std::make_shared<State>(loop_);
    auto result = std::make_shared<std::optional<Submission>>();
    writer_->enqueue(
        [this, result, device_id, op, body, ref](Lines& lines) {
            result->emplace(store_submission(lines, device_id, op, body, ref));
        },
        [st, result](std::exception_ptr error) {
            if (!error && *result) st->stored = **result;
            st->timer.cancel();
        },
        [this, st, result, ref](std::exception_ptr error) {
            if (error)
                st->error = error;
            else
                st->told = announce_submission(**result, ref);
            st->finished = true;
            st->timer.cancel();
        });
    const double hold = hold_s ? std::max(0.0, *hold_s)
                               : std::chrono::duration<double>(options_.answer_hold).count();
    const auto deadline =
        options_.steady_clock() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(hold));
    while (!st->finished) {
        // A gateway that stops answers nothing it has not told.
        if (writer_->stopped()) throw std::runtime_error("a gateway leáll, a kérés félbemaradt");
        if (st->stored && options_.steady_clock() >= deadline) {
            const Submission& s = *st->stored;
            log().warning("A válasz nem vár tovább a journal-sorra: job=" + s.job.job_id +
                              " (a job a sor lemezre kerülése után indul)",
                          Json{{"job_id", s.job.job_id}, {"ref", ref}});
            std::optional<JobRecord> shown =
                s.duplicate ? writer_->shown(s.job.job_id) : std::nullopt;
            co_return SubmitResult{shown ? *shown : s.job, s.duplicate};
        }
        // Woken by the write's callbacks; the poll also notices a stop.
        st->timer.expires_after(options_.wait_poll);
        boost::system::error_code ec;
        co_await st->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    if (st->error) std::rethrow_exception(st->error);
    co_return *st->told;
}

void JobEngine::start_run(const JobRecord& job) {
    asio::co_spawn(loop_, run_job(job.job_id, job.device_id), asio::detached);
}

// Built outside the coroutine: the callback and the worker's closure are ordinary objects here.
asio::awaitable<DriverOutcome> JobEngine::call_driver(std::shared_ptr<Driver> driver, Op op,
                                                      Json payload, std::string job_id) {
    ProgressCallback progress = [this, loop = loop_, job_id](const std::string& state) {
        asio::post(loop, [this, job_id, state] { on_progress(job_id, state); });
    };
    return offload(
        *workers_, loop_,
        [driver = std::move(driver), op, payload = std::move(payload),
         progress = std::move(progress)] { return driver->execute(op, payload, progress); });
}

asio::awaitable<Json> JobEngine::with_device(std::string device_id,
                                             std::function<Json(Driver&)> call) {
    auto it = drivers_.find(device_id);
    if (it == drivers_.end()) {
        throw ValidationError(ErrorCode::INTERNAL, "Ismeretlen eszköz: " + device_id);
    }
    std::shared_ptr<Driver> driver = it->second;
    DeviceLock* lock = locks_.at(device_id).get();
    co_await lock->lock();
    struct Release {
        DeviceLock* lock;
        ~Release() { lock->unlock(); }
    } release{lock};
    co_return co_await call_blocking(std::move(driver), std::move(call));
}

asio::awaitable<Json> JobEngine::call_blocking(std::shared_ptr<Driver> driver,
                                               std::function<Json(Driver&)> call) {
    return offload(*workers_, loop_,
                   [driver = std::move(driver), call = std::move(call)] { return call(*driver); });
}

void JobEngine::on_progress(const std::string& job_id, const std::string& state) {
    if (state != "PRINTING") return;
    // Queued at once, so that it is written before the outcome the driver hands over later.
    // It need not wait for the disk: SENDING is there already, and a restart reads SENDING and
    // PRINTING alike (the register may have printed), so losing it misleads no one; waiting
    // would only put the outcome behind one more flush.
    write_then<JobRecord>(
        [this, job_id](Lines& lines) {
            lines.touch(job_id);
            return store_.transition(job_id, JobState::PRINTING);
        },
        [this, job_id](std::exception_ptr error, JobRecord* job) {
            if (job) {
                send_job_update(*job);
                return;
            }
            // A report that does not fit the job's state (printing reported twice) changes
            // nothing; the driver's outcome still decides how the job ends.
            log().exception("Progress-jelentés elutasítva: job=" + job_id, error);
        },
        false);
}

// `job_device` is the job's own device as the store has it (a retry keeps the job's device
// whatever the request named). Whether the job is still there and QUEUED is checked when it
// starts, on the writer.
asio::awaitable<void> JobEngine::run_job(std::string job_id, std::string job_device) {
    auto it = drivers_.find(job_device);
    if (it == drivers_.end()) {
        log().warning("A job eszköze nincs konfigurálva, a job QUEUED marad: " + job_id,
                      Json{{"job_id", job_id}, {"device_id", job_device}});
        co_return;
    }
    std::shared_ptr<Driver> driver = it->second;
    DeviceLock* lock = locks_.at(job_device).get();

    co_await lock->lock();
    struct Release {
        DeviceLock* lock;
        ~Release() { lock->unlock(); }
    } release{lock};
    const std::string device_id = driver->device().id;

    std::optional<JobRecord> job;
    for (int attempt = 1;; ++attempt) {
        bool retry = false;
        try {
            // The device's previous job hands the lock on once its outcome is stored, so this
            // SENDING is committed while the previous outcome's line goes to the disk. The
            // driver is called only once this write is told: SENDING is in the store, and the
            // previous job's lines (with its events) are in the journal. The store keeps the
            // one line that was not on disk yet with the start; a restart that finds the job
            // SENDING and that line missing from the journal knows the driver was never called
            // and puts the job back in the queue. Found there, the line proves nothing, and
            // the job is UNKNOWN as ever. The journal keeps its kinds: SENDING has no line.
            std::optional<std::string> previous;
            if (auto it = last_outcome_.find(device_id); it != last_outcome_.end())
                previous = it->second;
            // Checked on the writer, so no cancellation can slip in between.
            auto start = [this, job_id, device_id,
                          previous](Lines& lines) -> std::optional<JobRecord> {
                lines.touch(job_id);
                auto current = store_.get(job_id);
                if (!current || current->state != JobState::QUEUED) return std::nullopt;
                const std::optional<std::int64_t> after =
                    previous ? lines.after(*previous) : std::nullopt;
                store_.start_record(device_id, job_id, after);
                if (after) lines.held(*current);
                return store_.transition(job_id, JobState::SENDING);
            };
            job = co_await durable<std::optional<JobRecord>>(std::move(start));
            if (!job) co_return;
        } catch (const StoreError&) {
            log_retry("Job-indítási hiba", job_id, attempt);
            retry = true;
        } catch (...) {
            log().exception("Job-indítási hiba: job=" + job_id);
            co_return;
        }
        if (!retry) break;
        co_await pause(attempt);
    }
    send_job_update(*job);

    std::optional<DriverOutcome> outcome;
    try {
        outcome = co_await call_driver(driver, job->op, job->payload, job_id);
    } catch (...) {
        log().exception("Driver-kivétel: job=" + job_id);
    }
    update_contact(*driver, outcome);

    // The outcome is kept until it is stored: a failed write is tried again, never dropped and
    // never turned into a failure (the register may have printed).
    bool hold = false;
    for (int attempt = 1;; ++attempt) {
        bool retry = false;
        try {
            auto apply = [this, job_id, outcome, hold](Lines& lines) {
                Changes changes = hold ? store_hold(lines, job_id, kApplyFault)
                                       : store_outcome(lines, job_id, outcome);
                if (!changes.jobs.empty()) changes.day = store_day_state(changes.jobs.back());
                return changes;
            };
            // The lock goes to the next job once the store has the outcome; the events follow
            // the line, and still come before anything the next job announces.
            co_await committed<Changes>(std::move(apply),
                                        [this](const Changes& changes) { announce(changes); });
            last_outcome_[device_id] = job_id;
            co_return;
        } catch (const StoreError&) {
            log_retry(hold ? "A job nem zárható le" : "Outcome-alkalmazás hiba", job_id, attempt);
            retry = true;
        } catch (...) {
            if (hold) {
                log().error("A job nem zárható le: " + job_id);
                co_return;
            }
            log().exception("Outcome-alkalmazás hiba: job=" + job_id);
            hold = true;
            attempt = 0;
            continue;
        }
        if (retry) co_await pause(attempt);
    }
}

void JobEngine::update_contact(Driver& driver, const std::optional<DriverOutcome>& outcome) {
    if (!outcome) return;
    auto& device = driver.device();
    if (!drivers_.count(device.id) || device.transport() == "mock") return;
    bool offline = outcome->status == outcome_status::FAILED && outcome->error &&
                   (outcome->error->error == ErrorCode::DEVICE_OFFLINE ||
                    outcome->error->error == ErrorCode::TIMEOUT);
    if (!device.connection.is_object()) device.connection = Json::object();
    device.connection["state"] = offline ? "offline" : "online";
    if (!offline) device.connection["last_seen"] = now_local_iso(options_.clock);
}

// On the writer: the outcome's changes, read against the job as it is now (a printing report
// may have moved it meanwhile). One step: all of it is stored, or nothing.
JobEngine::Changes JobEngine::store_outcome(Lines& lines, const std::string& job_id,
                                            const std::optional<DriverOutcome>& outcome) {
    Changes changes;
    lines.touch(job_id);
    auto current = store_.get(job_id);
    if (!current) return changes;
    lines.shown(*current);
    const JobRecord& job = *current;
    if (!outcome) {
        hold_for_operator(lines, changes, job, kDriverFault);
        return changes;
    }
    const auto& o = *outcome;
    TransitionFields fields;
    if (o.status == outcome_status::DONE) {
        Json result = o.result && o.result->is_object() ? *o.result : Json::object();
        if (!result.contains("confirmed")) result["confirmed"] = true;
        fields.result = result;
        finish(lines, changes, job, JobState::DONE, fields);
    } else if (o.status == outcome_status::FAILED) {
        fields.error = o.error;
        finish(lines, changes, job, JobState::FAILED, fields);
    } else if (o.status == outcome_status::SENT_UNCONFIRMED ||
               o.status == outcome_status::AWAITING_OPERATOR) {
        fields.action = o.action;
        fields.pending_result = empty_object(o.pending_result) ? o.result : o.pending_result;
        if (o.status == outcome_status::SENT_UNCONFIRMED && job.state == JobState::SENDING) {
            finish(lines, changes, job, JobState::SENT_UNCONFIRMED, fields);
            return changes;
        }
        // A one-way send after a printing report may still have printed: it waits for the
        // operator like any stalled document instead of failing into a possible reprint.
        JobRecord at = job;
        if (at.state == JobState::SENDING) {
            at = store_.transition(job.job_id, JobState::PRINTING);
            changes.jobs.push_back(at);
        }
        finish(lines, changes, at, JobState::AWAITING_OPERATOR, fields);
    } else {
        hold_for_operator(lines, changes, job, "Ismeretlen driver-kimenet: " + o.status);
    }
    return changes;
}

JobEngine::Changes JobEngine::store_hold(Lines& lines, const std::string& job_id,
                                         const std::string& message_hu) {
    Changes changes;
    lines.touch(job_id);
    auto current = store_.get(job_id);
    if (current) lines.shown(*current);
    if (current && !is_stable(current->state))
        hold_for_operator(lines, changes, *current, message_hu);
    return changes;
}

// Whatever went wrong, the register may have printed: the job waits for the operator's word
// (done, or failed and then resendable) and is never failed on a guess.
void JobEngine::hold_for_operator(Lines& lines, Changes& changes, const JobRecord& job,
                                  const std::string& message_hu) {
    JobRecord current = job;
    if (current.state == JobState::SENDING) {
        current = store_.transition(job.job_id, JobState::PRINTING);
        changes.jobs.push_back(current);
    }
    TransitionFields fields;
    fields.error = ErrorInfo{ErrorCode::INTERNAL, message_hu, std::nullopt,
                             OperatorActionCode::CONFIRM_PRINTED};
    fields.action = OperatorAction{
        OperatorActionCode::CONFIRM_PRINTED, message_hu + "\n" + kCheckPrinted, {"done", "failed"}};
    finish(lines, changes, current, JobState::AWAITING_OPERATOR, fields);
}

void JobEngine::finish(Lines& lines, Changes& changes, const JobRecord& job, JobState state,
                       const TransitionFields& fields) {
    JobRecord after = store_.transition(job.job_id, state, fields);
    lines.add(journal_kind::JOB_STATE, after,
              Json{{"state", state}, {"result", opt(after.result)}, {"error", opt(after.error)}});
    changes.jobs.push_back(std::move(after));
}

// On the loop, once the changes are on disk: each job's event in order, then the day's.
void JobEngine::announce(const Changes& changes) {
    for (const auto& job : changes.jobs) send_job_update(job);
    if (!changes.jobs.empty()) announce_day(changes.jobs.back(), changes.day);
}

// On the writer: the day state after a job's end, and the event that tells of it.
JobEngine::DayChange JobEngine::store_day_state(const JobRecord& job) {
    const std::string& dev = job.device_id;
    DayChange change;
    if (job.state == JobState::FAILED) {
        // The register itself said its day is not open: it was reset, restarted closed, or
        // its day was closed on its own keypad. A day still recorded open would hide that from
        // every client that asks before it opens the day again.
        const Json* code = job.error && job.error->is_object() && job.error->contains("error")
                               ? &job.error->at("error")
                               : nullptr;
        if (!code || !code->is_string() ||
            code->get<std::string>() != to_string(ErrorCode::DAY_NOT_OPEN) ||
            store_.day_get(dev).state == "closed")
            return change;
        DayState ds = store_.day_set(dev, "closed");
        change.refused = true;
        change.event =
            Json{{"type", "day.update"}, {"device_id", dev}, {"day_state", ds.to_json()}};
        return change;
    }
    if (job.state != JobState::DONE) return change;
    if (job.op == Op::RECEIPT) {
        if (store_.day_get(dev).state == "open") return change;
        DayState ds = store_.day_set(dev, "open", job.updated_at);
        change.inferred = true;
        change.event = Json{{"type", "day.update"},
                            {"device_id", dev},
                            {"day_state", ds.to_json()},
                            {"inferred", true}};
        return change;
    }
    DayState ds;
    if (job.op == Op::DAY_OPEN) {
        ds = store_.day_set(dev, "open", job.updated_at, whole(job.payload, "float_amount"));
    } else if (job.op == Op::DAY_CLOSE) {
        Json result = job.result ? *job.result : Json::object();
        std::optional<std::int64_t> z = whole(result, "z_no");
        if (!z || *z == 0) z = whole(result, "z_no_estimated");
        ds = store_.day_set(dev, "closed", std::nullopt, std::nullopt, z);
    } else {
        return change;
    }
    change.event = Json{{"type", "day.update"}, {"device_id", dev}, {"day_state", ds.to_json()}};
    return change;
}

void JobEngine::announce_day(const JobRecord& job, const DayChange& change) {
    if (change.inferred)
        log().info("day.inferred_open", Json{{"device_id", job.device_id}, {"ref", job.ref}});
    if (change.refused)
        log().info("day.inferred_closed", Json{{"device_id", job.device_id}, {"ref", job.ref}});
    if (change.event) emit_event(*change.event);
}

asio::awaitable<JobRecord> JobEngine::wait_stable(std::string job_id, double timeout_s,
                                                  std::optional<JobState> told) {
    auto deadline =
        options_.steady_clock() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(std::max(0.0, timeout_s)));
    auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor);
    // Nothing has changed since the caller was told (no wait came in between), so a job it was
    // given unstable is waited for at once; the poll still finds any change the engine misses.
    if (told && !is_stable(*told) && options_.steady_clock() < deadline)
        co_await next_change(job_id, waiter, deadline - options_.steady_clock());
    while (true) {
        if (waiter->told) co_return std::move(*waiter->told);
        // A change whose journal line is not on disk yet is not told: until it is, the job is
        // shown as it was before. The poll reads only the state it compares, the store before
        // the marks (see shown_job), and gives only a job that is stable as given.
        const std::optional<JobState> stored = store_.state_of(job_id);
        std::optional<JobRecord> shown = writer_->shown(job_id);
        if (!shown && !stored)
            throw NotFoundError(ErrorCode::INTERNAL, "Nincs ilyen job: " + job_id);
        const JobState state = shown ? shown->state : *stored;
        if (is_stable(state) || options_.steady_clock() >= deadline) {
            if (!shown) shown = shown_job(job_id);
            if (!shown) throw NotFoundError(ErrorCode::INTERNAL, "Nincs ilyen job: " + job_id);
            if (is_stable(shown->state) || options_.steady_clock() >= deadline) co_return *shown;
        }
        const auto longest = deadline - options_.steady_clock();
        co_await next_change(job_id, waiter, longest);
    }
}

// On the writer: the checks and the change of a confirmation, with its line.
JobRecord JobEngine::store_confirm(Lines& lines, const std::string& job_id,
                                   const std::string& outcome, const std::string& note) {
    lines.touch(job_id);
    auto job = store_.get(job_id);
    if (!job) throw NotFoundError(ErrorCode::INTERNAL, "Nincs ilyen job: " + job_id);
    lines.shown(*job);
    if (!is_confirmable(job->state)) {
        throw ConflictError(ErrorCode::INTERNAL, "A job nem vár megerősítésre (állapot: " +
                                                     std::string(to_string(job->state)) + ")");
    }
    TransitionFields fields;
    if (!note.empty()) fields.note = note;
    JobRecord after;
    if (outcome == "done") {
        Json result = job->pending_result && job->pending_result->is_object() ? *job->pending_result
                                                                              : Json::object();
        result["confirmed"] = true;
        fields.result = result;
        after = store_.transition(job_id, JobState::DONE, fields);
    } else {
        std::string message = "A kezelő sikertelennek jelölte a műveletet.";
        if (!note.empty()) message += " Megjegyzés: " + note;
        fields.error =
            ErrorInfo{ErrorCode::OPERATOR_REPORTED_FAILURE, message, std::nullopt, std::nullopt};
        after = store_.transition(job_id, JobState::FAILED, fields);
    }
    lines.add(journal_kind::CONFIRM, after, Json{{"outcome", outcome}, {"note", note}});
    return after;
}

// On the writer: a confirmation and, when it makes the job DONE, the day state it leads to,
// in one write.
std::pair<JobRecord, JobEngine::DayChange> JobEngine::store_confirm_and_day(
    Lines& lines, const std::string& job_id, const std::string& outcome, const std::string& note) {
    JobRecord after = store_confirm(lines, job_id, outcome, note);
    DayChange day;
    if (after.state == JobState::DONE) day = store_day_state(after);
    return {std::move(after), std::move(day)};
}

namespace {

void check_outcome(const std::string& outcome) {
    if (outcome != "done" && outcome != "failed") {
        throw ValidationError(ErrorCode::INTERNAL,
                              "Érvénytelen confirm-outcome: '" + outcome + "'");
    }
}

}  // namespace

// The line is on disk before any event tells of the confirmation (the day's, then the job's).
JobRecord JobEngine::confirm(const std::string& job_id, const std::string& outcome,
                             const std::string& note) {
    check_outcome(outcome);
    auto [after, day] = durable_here<std::pair<JobRecord, DayChange>>(
        [&](Lines& lines) { return store_confirm_and_day(lines, job_id, outcome, note); });
    announce_day(after, day);
    send_job_update(after);
    return after;
}

asio::awaitable<JobRecord> JobEngine::confirm_async(std::string job_id, std::string outcome,
                                                    std::string note) {
    check_outcome(outcome);
    auto work = [this, job_id, outcome, note](Lines& lines) {
        return store_confirm_and_day(lines, job_id, outcome, note);
    };
    auto [after, day] = co_await durable<std::pair<JobRecord, DayChange>>(std::move(work));
    announce_day(after, day);
    send_job_update(after);
    co_return after;
}

JobRecord JobEngine::store_cancel(Lines& lines, const std::string& job_id) {
    lines.touch(job_id);
    auto job = store_.get(job_id);
    if (!job) throw NotFoundError(ErrorCode::INTERNAL, "Nincs ilyen job: " + job_id);
    lines.shown(*job);
    if (job->state != JobState::QUEUED) {
        throw ConflictError(ErrorCode::INTERNAL, "A job már nem törölhető (állapot: " +
                                                     std::string(to_string(job->state)) + ")");
    }
    JobRecord after = store_.transition(job_id, JobState::CANCELLED);
    lines.add(journal_kind::JOB_STATE, after, Json{{"state", JobState::CANCELLED}});
    return after;
}

JobRecord JobEngine::cancel(const std::string& job_id) {
    JobRecord after =
        durable_here<JobRecord>([&](Lines& lines) { return store_cancel(lines, job_id); });
    send_job_update(after);
    return after;
}

asio::awaitable<JobRecord> JobEngine::cancel_async(std::string job_id) {
    auto work = [this, job_id](Lines& lines) { return store_cancel(lines, job_id); };
    JobRecord after = co_await durable<JobRecord>(std::move(work));
    send_job_update(after);
    co_return after;
}

// Lines the store holds in its outbox but the journal lacks (a crash came between the commit
// and the journal's flush) are written now, with their own times and marked as recovered.
// Before that, a device's job that went to SENDING while one of these lines was still on its
// way has never reached its register (its driver call waited for that line) and is queued
// again. The outbox's lines are written in their order, each to its year's file, and leave the
// outbox together with where the files ended after them: so a year's pending lines that reached
// the journal are the lines of its file past that end, in order, and only that part is read. A
// line is matched by its place there, never by a look-alike written earlier (a retry failing
// again within the same second writes the same line twice). A year without an end (the store
// of an older gateway keeps none) is matched against its file's last lines: pending lines that
// reached a file are its last lines, the first of them in order. Where that leaves a doubt (the
// file's end looks like the pending lines' start), the lines count as written: the job held
// behind them then waits for the operator instead of running a second time.
void JobEngine::reconcile_journal() {
    const std::vector<OutboxLine> pending = store_.outbox_pending();
    if (pending.empty()) return;
    const JournalEnds known = store_.journal_ends();
    std::map<int, std::vector<const OutboxLine*>> by_year;
    for (const auto& line : pending) by_year[Journal::line_of(line.entry).year].push_back(&line);

    std::vector<Json> missing;
    std::set<std::int64_t> missing_seqs;
    std::vector<std::int64_t> seqs;
    JournalEnds ends;
    const std::string now = now_local_iso(options_.clock);
    for (const auto& [year, lines] : by_year) {
        auto end = known.find(year);
        // Which of the year's pending lines the file has.
        std::vector<bool> reached(lines.size(), false);
        if (end != known.end()) {
            const Journal::Tail tail = journal_.lines_from(year, end->second);
            ends[year] = tail.end;
            std::size_t next = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                auto found = std::find(tail.lines.begin() + static_cast<std::ptrdiff_t>(next),
                                       tail.lines.end(), lines[i]->text);
                if (found == tail.lines.end()) continue;
                next = static_cast<std::size_t>(found - tail.lines.begin()) + 1;
                reached[i] = true;
            }
        } else {
            const Journal::Tail tail = journal_.last_lines(year, lines.size());
            ends[year] = tail.end;
            for (std::size_t m = tail.lines.size(); m > 0; --m) {
                const std::size_t from = tail.lines.size() - m;
                bool same = true;
                for (std::size_t i = 0; i < m && same; ++i)
                    same = tail.lines[from + i] == lines[i]->text;
                if (!same) continue;
                std::fill(reached.begin(), reached.begin() + static_cast<std::ptrdiff_t>(m), true);
                break;
            }
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const OutboxLine* line = lines[i];
            seqs.push_back(line->seq);
            if (reached[i]) continue;
            Json entry = line->entry;
            if (!entry["data"].is_object()) entry["data"] = Json::object();
            entry["data"]["recovered_at"] = now;
            missing.push_back(std::move(entry));
            missing_seqs.insert(line->seq);
        }
    }
    for (const StartRecord& start : store_.start_records()) {
        if (!start.after_line || !missing_seqs.count(*start.after_line)) continue;
        if (auto job = store_.requeue_unsent(start.job_id)) {
            log().warning("Recovery: job " + job->job_id + " (ref=" + job->ref +
                          ") nem jutott el a pénztárgépig -> QUEUED");
        }
    }
    if (!missing.empty()) {
        for (const auto& [year, end] : journal_.write(missing)) ends[year] = end;
        log().warning("Journal-helyreállítás: " + std::to_string(missing.size()) +
                      " hiányzó sor pótolva a tárolóból");
    }
    store_.outbox_clear(seqs, ends);
}

void JobEngine::startup_recovery() {
    reconcile_journal();
    auto moved = durable_here<std::vector<JobRecord>>([this](Lines& lines) {
        auto jobs = store_.recovery_scan();
        for (const auto& job : jobs) {
            lines.shown(job);
            lines.add(journal_kind::JOB_STATE, job,
                      Json{{"state", JobState::UNKNOWN}, {"reason", "recovery_scan"}});
        }
        return jobs;
    });
    for (const auto& job : moved) {
        log().warning("Recovery: job " + job.job_id + " (ref=" + job.ref + ") -> UNKNOWN");
        send_job_update(job);
    }
}

std::size_t JobEngine::resume_queued() {
    auto queued = store_.list_in_states({JobState::QUEUED});
    for (const auto& job : queued) {
        log().info("Recovery: job " + job.job_id + " (ref=" + job.ref + ") QUEUED -> újraindítva");
        start_run(job);
    }
    return queued.size();
}

int JobEngine::scan_escalations(double threshold_s) {
    int count = 0;
    auto now = options_.clock();
    for (const auto& job : store_.list_in_states(CONFIRMABLE_STATES)) {
        if (escalated_.count(job.job_id)) continue;
        auto since = parse_iso_time(job.updated_at);
        double waited = since ? std::chrono::duration<double>(now - *since).count() : threshold_s;
        if (waited < threshold_s) continue;
        escalated_.insert(job.job_id);
        ++count;
        auto waiting_s = static_cast<std::int64_t>(std::floor(waited));
        log().warning("job.escalation", Json{{"job_id", job.job_id},
                                             {"ref", job.ref},
                                             {"device_id", job.device_id},
                                             {"waiting_s", waiting_s}});
        emit_event(
            Json{{"type", "job.escalation"}, {"waiting_s", waiting_s}, {"job", job_public(job)}});
    }
    return count;
}

int JobEngine::scan_open_days(const std::string& kind, std::optional<double> max_age_s) {
    int count = 0;
    auto now = options_.clock();
    for (const auto& driver : order_) {
        const std::string& id = driver->device().id;
        DayState ds = store_.day_get(id);
        if (ds.state != "open") continue;
        if (max_age_s && ds.opened_at) {
            auto opened = parse_iso_time(*ds.opened_at);
            // An opening time that cannot be read counts as too old, like a missing one.
            if (opened && std::chrono::duration<double>(now - *opened).count() < *max_age_s) {
                continue;
            }
        }
        ++count;
        Json day = ds.to_json();
        log().warning("day.warning", Json{{"device_id", id}, {"kind", kind}, {"day_state", day}});
        emit_event(Json{{"type", "day.warning"},
                        {"kind", kind},
                        {"device_id", id},
                        {"day_state", day},
                        {"error", kind == "max_age" ? Json("DAY_CLOSE_REQUIRED") : Json(nullptr)}});
    }
    return count;
}

}  // namespace rg
