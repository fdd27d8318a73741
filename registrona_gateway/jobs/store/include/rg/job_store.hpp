#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rg/driver.hpp"
#include "rg/job_state.hpp"
#include "rg/json.hpp"
#include "rg/timefmt.hpp"

struct sqlite3;

namespace rg {

// One row of `jobs`. The JSON columns are parsed; SQL NULL reads as absent.
struct JobRecord {
    std::string job_id;
    std::string ref;
    std::string device_id;
    Op op = Op::RECEIPT;
    Json payload;
    JobState state = JobState::QUEUED;
    std::optional<Json> result;
    std::optional<Json> error;
    std::optional<Json> action;
    std::optional<Json> pending_result;
    std::optional<std::string> note;
    std::string created_at;
    std::string updated_at;

    // The row as an object in column order, absent values as null.
    Json to_json() const;
};

struct CreateResult {
    JobRecord job;
    bool duplicate = false;  // the ref was known: `job` is the existing one, untouched
};

// What a transition writes besides the state; a field left absent keeps its stored value.
struct TransitionFields {
    std::optional<Json> result;
    std::optional<ErrorInfo> error;
    std::optional<OperatorAction> action;
    std::optional<Json> pending_result;
    std::optional<std::string> note;
};

// A device's fiscal-day state. A device without a row reads as `unknown` with nulls.
struct DayState {
    std::string state = "unknown";  // `open`, `closed` or `unknown`
    std::optional<std::string> opened_at;
    std::optional<std::int64_t> float_amount;
    std::optional<std::int64_t> last_z_no;

    // {"state", "opened_at", "float_amount", "last_z_no"}
    Json to_json() const;
};

// No job has the id. what() is "Nincs ilyen job: {job_id}".
class JobNotFound : public std::runtime_error {
  public:
    explicit JobNotFound(const std::string& job_id);
};

// The database refused or failed an operation (locked, disk full, I/O, damaged row). The
// operation's changes were rolled back; what was stored before is intact.
class StoreError : public std::runtime_error {
  public:
    StoreError(const std::string& what, int sqlite_code);
    int sqlite_code() const { return sqlite_code_; }

  private:
    int sqlite_code_;
};

struct StoreOptions {
    Clock clock = system_clock();
    // How long an operation waits for the database while another connection writes.
    std::chrono::milliseconds busy_timeout{5000};
    // Fault point for tests: called with the operation's name before every write; what it
    // throws fails that write as a database failure would.
    std::function<void(std::string_view operation)> fault;
    // The same before every read (`get`, `state_of`, ...), on the reading thread.
    std::function<void(std::string_view operation)> read_fault;
};

// A journal line the store holds until the journal has it (see JobStore::outbox_add).
struct OutboxLine {
    std::int64_t seq = 0;
    std::string text;  // as the journal writes it
    Json entry;
};

// Where the journal's yearly files ended (year -> size in bytes) after the lines that have
// left the outbox: the outbox's lines are in a file only past its end here.
using JournalEnds = std::map<int, std::int64_t>;

// The last job a device started: the journal line (an outbox sequence number) that was not
// known to be on disk when it went to SENDING, and which its driver call waited for.
struct StartRecord {
    std::string device_id;
    std::string job_id;
    std::optional<std::int64_t> after_line;
};

// The gateway's persistent memory in one SQLite file (WAL, every commit synced to disk):
// jobs, per-device counters and day states. Every operation is one transaction, committed or
// rolled back before it returns; the connections and their prepared statements are kept for
// the store's life. Writes are serialised by one lock of the store, reads take none and use
// connections of their own. Safe to call from any thread.
class JobStore : public CounterStore {
  public:
    // Creates the file's folder (with missing parents) and the tables and indexes that are
    // absent. Throws StoreError when the database cannot be opened or set up.
    explicit JobStore(std::filesystem::path db_path, StoreOptions options = {});

    // A new QUEUED job, or, when the ref is known (whatever the device, operation or payload),
    // the existing job unchanged with `duplicate` true. `payload` must be an object.
    CreateResult create(const std::string& ref, const std::string& device_id, Op op,
                        const Json& payload);

    std::optional<JobRecord> get(const std::string& job_id) const;
    // Only the job's state (no JSON column read): for those who poll for a change.
    std::optional<JobState> state_of(const std::string& job_id) const;
    // The same for several jobs in one read; a job that is not there is left out.
    std::map<std::string, JobState> states_of(const std::vector<std::string>& job_ids) const;

    // The jobs in any of the states, oldest `created_at` first (creation order within a second).
    std::vector<JobRecord> list_in_states(std::span<const JobState> states) const;
    std::vector<JobRecord> list_in_states(std::initializer_list<JobState> states) const {
        return list_in_states(std::span<const JobState>(states.begin(), states.size()));
    }

    // Moves the job to `target` after the transition check and returns it as stored.
    // Throws JobNotFound, IllegalTransition (nothing written) or StoreError.
    JobRecord transition(const std::string& job_id, JobState target,
                         const TransitionFields& fields = {});

    // FAILED or CANCELLED back to QUEUED with a new payload; result, error, action, pending
    // result and note are cleared, ref, device, operation and created_at stay.
    JobRecord reset_for_retry(const std::string& job_id, const Json& payload);

    // At start-up: every SENDING or PRINTING job (oldest first) goes to UNKNOWN with the
    // operator step RESOLVE_UNKNOWN. Returns the moved jobs in that order.
    std::vector<JobRecord> recovery_scan();

    // At start-up, for a SENDING job that provably never reached its register: back to QUEUED
    // (outside the transition table, which has no such edge for a running gateway). Gives the
    // job as stored, or nothing when it is not SENDING.
    std::optional<JobRecord> requeue_unsent(const std::string& job_id);

    // Kept with the SENDING of a device's job, in its transaction: which line its driver call
    // waits for (none when every line it depends on was on disk already). One row per device.
    void start_record(const std::string& device_id, const std::string& job_id,
                      std::optional<std::int64_t> after_line);
    std::vector<StartRecord> start_records() const;

    std::int64_t counter_get(const std::string& device_id, const std::string& key,
                             std::int64_t default_value = 1) override;
    void counter_set(const std::string& device_id, const std::string& key,
                     std::int64_t value) override;

    // Deletes DONE, FAILED and CANCELLED jobs whose `updated_at` is before now minus `days`
    // (compared as time-stamp text); returns how many were deleted.
    std::int64_t cleanup_jobs(int days = 90);

    DayState day_get(const std::string& device_id) const;

    // Writes the device's day state: `opened_at` and `float_amount` become the given values
    // (null when absent), `last_z_no` changes only when given. `state` must be `open`,
    // `closed` or `unknown`. Returns the state as stored.
    DayState day_set(const std::string& device_id, const std::string& state,
                     const std::optional<std::string>& opened_at = std::nullopt,
                     const std::optional<std::int64_t>& float_amount = std::nullopt,
                     const std::optional<std::int64_t>& last_z_no = std::nullopt);

    const std::filesystem::path& path() const { return path_; }

    // The last write failed in the database or on the disk (full, I/O, read-only): {"error",
    // "since", "failures"}, until a write commits again. `failures` counts the writes that
    // failed since, each of a batch's steps as one (a batch that cannot commit fails them all). A
    // refusal of the request itself (no such job, a transition not allowed) is no fault of the
    // store.
    std::optional<Json> write_fault() const;

    // Runs `work` so that every write of this store it makes on this thread commits together
    // or not at all. Inside a batch it is one step of the batch.
    void atomically(const std::function<void()>& work);

    // Several operations in one transaction, committed (and synced) once: writes made on this
    // thread while the batch is open become its steps; a step that fails is undone alone.
    // Holds the write lock for its life; dropping it uncommitted rolls everything back.
    // With `sync` false the commit is not waited for on the disk: it reaches it with the next
    // synced commit (the log keeps commits in order, so a crash can lose only the unsynced
    // ones, never a later synced one). Only for changes a restart may lose.
    class Batch {
      public:
        // `steps`: the writes the batch is opened for, which fail with it when it cannot open.
        explicit Batch(JobStore& store, bool sync = true, std::size_t steps = 1);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();

      private:
        JobStore& store_;
        std::unique_lock<std::recursive_mutex> lock_;
        bool open_ = false;
        bool sync_ = true;
        void restore_sync();
    };

    // The journal's safety net: a line is stored here in the transaction of the change it
    // records, so a crash after the commit and before the journal has it cannot lose it.
    // Gives the line's sequence number.
    std::int64_t outbox_add(const Json& entry);
    // The same for a line already in its written form (Journal::line_of), so that it is
    // serialised once for the outbox and the journal alike.
    std::int64_t outbox_add(const std::string& line);
    // The journal holds these lines now, and its files end at `ends` after them; the lines
    // are deleted, and the ends stored, with the next write.
    void outbox_written(const std::vector<std::int64_t>& seqs, const JournalEnds& ends = {});
    // Lines not yet known to be in the journal, oldest first.
    std::vector<OutboxLine> outbox_pending() const;
    // The journal's ends stored with the last lines that left the outbox; a year without one
    // has had no line leave it.
    JournalEnds journal_ends() const;
    // Deletes the lines now and stores the journal's ends after them.
    void outbox_clear(const std::vector<std::int64_t>& seqs, const JournalEnds& ends = {});

    // One connection with its prepared statements; internal to the store.
    struct Db;

  private:
    struct DbClose {
        void operator()(Db* db) const;
    };
    using DbPtr = std::unique_ptr<Db, DbClose>;

    DbPtr open_db() const;
    Db& writer();
    template <class F>
    auto write(std::string_view operation, F&& work);
    template <class F>
    auto read(std::string_view operation, F&& work) const;
    // The rows of unfinished jobs as the writing connection holds them, kept so that a write
    // (and a read by the writing thread) does not read and parse a row it wrote itself. Only
    // touched under the write lock; dropped whole whenever a write is undone.
    std::optional<JobRecord> written_row(Db& c, const std::string& job_id);
    void keep_row(const JobRecord& job);

    std::filesystem::path path_;
    StoreOptions options_;
    std::recursive_mutex write_lock_;
    // The thread holding the write lock, so that its reads see its own uncommitted steps.
    std::atomic<std::thread::id> write_owner_{};
    int write_depth_ = 0;
    bool batch_open_ = false;
    DbPtr writer_;
    void drop_written(Db& db);
    void forget_written();
    void put_ends(Db& db, const JournalEnds& ends);
    std::vector<std::int64_t> written_;  // outbox lines to delete with the next write
    JournalEnds written_ends_;           // and the journal's ends after them
    std::unordered_map<std::string, JobRecord> rows_;
    // `count`: the writes the failure fails.
    void note_write(std::exception_ptr failure, std::size_t count = 1);
    bool batch_wrote_ = false;     // a step of the open batch was written (under the write lock)
    bool in_batch_ = false;        // a batch is open (under the write lock)
    std::size_t batch_steps_ = 0;  // the steps of the open batch written so far
    mutable std::mutex fault_lock_;
    std::optional<Json> write_fault_;
    mutable std::mutex readers_lock_;
    mutable std::vector<DbPtr> readers_;
};

// The instructions of the RESOLVE_UNKNOWN step that the start-up recovery sets.
extern const char* const RECOVERY_INSTRUCTIONS_HU;

}  // namespace rg
