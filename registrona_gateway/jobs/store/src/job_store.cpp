/*
 * Keeps jobs, device counters, day states and a queue of journal lines in one SQLite database.
 * Changes go through write(), which takes write_lock_ and opens a transaction, or a savepoint when
 * the thread is already inside a write or a Batch; on failure it undoes the work and rethrows.
 * Reads go through read(), which borrows a pooled connection unless the calling thread is the
 * current writer and must see its own uncommitted steps. rows_ mirrors unfinished jobs for the
 * writer and is emptied on rollback. Lines reported to outbox_written() wait in memory until the
 * next outermost transaction deletes them.
 */
#include "rg/job_store.hpp"

#include <sqlite3.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "rg/json_read.hpp"

namespace rg {

// Shown to the operator with the step that recovery_scan() sets: check whether the receipt was
// printed, approve if it was, mark the job failed if not. The two branches match the "done" and
// "failed" choices given there. The text is stored in the job's action column, so an edit here
// reaches only steps set afterwards.
const char* const RECOVERY_INSTRUCTIONS_HU =
    "A gateway újraindult egy folyamatban lévő művelet közben.\n"
    "Ellenőrizd a pénztárgépet: KINYOMTATÓDOTT-e a bizonylat?\n"
    "— Ha igen: jóváhagyás (Kinyomtatódott).\n"
    "— Ha nem: jelöld sikertelennek, és a művelet újraküldhető.";

JobNotFound::JobNotFound(const std::string& job_id)
    : std::runtime_error("Nincs ilyen job: " + job_id) {}

// The code may come from SQLite, extended or primary, or be picked by the store itself. It decides
// more than the message does: connection_broken() reads it to choose between keeping and closing
// the connection.
StoreError::StoreError(const std::string& what, int sqlite_code)
    : std::runtime_error(what), sqlite_code_(sqlite_code) {}

namespace {

namespace fs = std::filesystem;

// read_job() looks columns up by name and throws when one is missing, so a SELECT that feeds it
// has to list this whole set. A new JobRecord field needs an entry here, in the schema and in
// read_job().
constexpr const char* JOB_COLUMNS =
    "job_id, ref, device_id, op, payload, state, result, error, action, pending_result, note, "
    "created_at, updated_at";

// Run at each construction; IF NOT EXISTS leaves existing tables and their rows as they are, which
// also means that a column added here does not appear in a table that already exists. UNIQUE on
// ref backs the duplicate check of create(). AUTOINCREMENT on the outbox keeps the number of a
// deleted line from being given to a later one, so a sequence number remembered elsewhere cannot
// come to mean another line.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS jobs ("
    " job_id TEXT PRIMARY KEY,"
    " ref TEXT NOT NULL UNIQUE,"
    " device_id TEXT NOT NULL,"
    " op TEXT NOT NULL,"
    " payload TEXT NOT NULL,"
    " state TEXT NOT NULL,"
    " result TEXT,"
    " error TEXT,"
    " action TEXT,"
    " pending_result TEXT,"
    " note TEXT,"
    " created_at TEXT NOT NULL,"
    " updated_at TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS idx_jobs_state ON jobs(state);"
    "CREATE INDEX IF NOT EXISTS idx_jobs_device ON jobs(device_id);"
    "CREATE TABLE IF NOT EXISTS device_counters ("
    " device_id TEXT NOT NULL,"
    " key TEXT NOT NULL,"
    " value INTEGER NOT NULL,"
    " updated_at TEXT NOT NULL,"
    " PRIMARY KEY (device_id, key));"
    "CREATE TABLE IF NOT EXISTS day_state ("
    " device_id TEXT PRIMARY KEY,"
    " state TEXT NOT NULL DEFAULT 'unknown',"
    " opened_at TEXT,"
    " float_amount INTEGER,"
    " last_z_no INTEGER,"
    " updated_at TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS journal_outbox ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " line TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS journal_marks ("
    " year INTEGER PRIMARY KEY,"
    " end_offset INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS device_starts ("
    " device_id TEXT PRIMARY KEY,"
    " job_id TEXT NOT NULL,"
    " after_line INTEGER);";

// Readers open connections of their own now and then (the pool grows with the threads that
// read), and SQLite opens the WAL file with "create" for each, then syncs the folder after the
// first commit as if the file had just been made. This VFS drops "create" when the WAL file
// already exists (and retries with it should the file vanish in between), so the folder is
// synced only when the WAL file really is new.
constexpr const char* VFS_NAME = "rg-unix-wal";

// Both are filled once, inside store_vfs(), before SQLite can call the hook. They have static
// storage because SQLite keeps the pointer to a registered VFS.
sqlite3_vfs rg_vfs;
sqlite3_vfs* base_vfs = nullptr;

// The calls go to base_vfs with base_vfs as the first argument, since that is the object its
// functions belong to. Files other than the WAL, and a WAL that does not exist yet, take the last
// line with their flags unchanged.
int open_existing_wal(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                      int* out_flags) {
    if ((flags & SQLITE_OPEN_WAL) && (flags & SQLITE_OPEN_CREATE) && name != nullptr &&
        ::access(name, F_OK) == 0) {
        int rc = base_vfs->xOpen(base_vfs, name, file, flags & ~SQLITE_OPEN_CREATE, out_flags);
        // Any outcome but "cannot open" is final, success included. SQLITE_CANTOPEN may mean that
        // the file vanished after the access() check, so the open is repeated below with the
        // create flag still set.
        if (rc != SQLITE_CANTOPEN) return rc;
    }
    return base_vfs->xOpen(base_vfs, name, file, flags, out_flags);
}

// Gives the name to pass to sqlite3_open_v2, or null, which makes SQLite use its default VFS. The
// store therefore still works where the wrapper cannot be registered; it just pays for the extra
// folder syncs.
const char* store_vfs() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        // The wrapper is built only over the default VFS named "unix". With another default, ok
        // stays false and connections open without the wrapper.
        if (base == nullptr || std::strcmp(base->zName, "unix") != 0) return;
        base_vfs = base;
        // A full copy keeps the base's other methods and its file-object size, so SQLite reserves
        // enough room for the file structure that the base's xOpen fills. Just the name, the list
        // link and xOpen differ.
        rg_vfs = *base;
        rg_vfs.zName = VFS_NAME;
        rg_vfs.pNext = nullptr;
        rg_vfs.xOpen = open_existing_wal;
        // The 0 registers it without making it the default, so other SQLite users in the process
        // are not affected.
        ok = sqlite3_vfs_register(&rg_vfs, 0) == SQLITE_OK;
    });
    return ok ? VFS_NAME : nullptr;
}

// A failure after which the connection is not trusted again: the next operation reopens it.
bool connection_broken(int rc) {
    // Extended codes carry the primary code in their low byte. SQLITE_IOERR_FSYNC is 1034, and
    // 1034 & 0xFF is 10, which is SQLITE_IOERR, so the variants of an I/O error are caught by one
    // comparison. Busy, constraint and full-disk errors are not in the list and leave the
    // connection in use.
    const int primary = rc & 0xFF;
    return primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_NOTADB ||
           primary == SQLITE_CORRUPT || primary == SQLITE_NOMEM;
}

// Called inside a handler: whether the error being handled left the connection unusable.
bool handled_error_broke_connection() {
    // Rethrowing is how the type of the current exception is found without passing it in. Once
    // this inner handler ends, the outer exception is current again, so the caller's later
    // std::current_exception() and throw still refer to it.
    try {
        throw;
    } catch (const StoreError& e) {
        return connection_broken(e.sqlite_code());
    } catch (...) {
        return false;
    }
}

}  // namespace

// One connection with its prepared statements, kept for the store's life.
struct JobStore::Db {
    sqlite3* db = nullptr;
    // Keyed by the SQL text and not trimmed during use. SQL must therefore carry its values as
    // parameters; text with values built in would add an entry for each value.
    std::unordered_map<std::string, sqlite3_stmt*> statements;

    ~Db() {
        // Statements are finalised before the connection closes, as they belong to it. An open
        // transaction is then rolled back explicitly, so dropping a Db in the middle of a write
        // leaves nothing of it behind.
        for (auto& [sql, st] : statements) sqlite3_finalize(st);
        if (db == nullptr) return;
        if (sqlite3_get_autocommit(db) == 0)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }

    // Runs one or more statements without caching them. It serves the set-up work; repeated
    // transaction commands go through run_kept().
    void exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            // The message is copied before sqlite3_free releases SQLite's buffer. Where SQLite
            // gave no text, the connection's last error is used.
            std::string msg = err ? err : sqlite3_errmsg(db);
            sqlite3_free(err);
            throw StoreError("job store: " + msg, rc);
        }
    }
    // A statement without values run through its kept prepared form: the savepoints and
    // commits of every write are parsed once per connection, not once per write.
    void run_kept(const char* sql) {
        sqlite3_stmt* st = prepare(sql);
        int rc = sqlite3_step(st);
        while (rc == SQLITE_ROW) rc = sqlite3_step(st);
        // The reset comes before the check so that a failed statement is not left active in the
        // cache, where the next use of the same text would find it half run.
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) fail(rc);
    }
    [[noreturn]] void fail(int rc) const {
        throw StoreError(std::string("job store: ") + sqlite3_errmsg(db), rc);
    }
    // Returns the one statement kept for this text, so two uses of the same SQL on one connection
    // must not overlap: the second would rebind and restart the first. Only a successful prepare
    // is cached, and a failed one throws.
    sqlite3_stmt* prepare(const std::string& sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        statements.emplace(sql, st);
        return st;
    }
    // Undoes whatever the open transaction holds.
    void rollback() {
        // Some errors, such as a full disk or an I/O failure, can make SQLite roll back by itself.
        // Autocommit is then on again and a further ROLLBACK would be an error, so the flag is
        // tested first.
        if (sqlite3_get_autocommit(db) == 0)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

void JobStore::DbClose::operator()(Db* db) const { delete db; }

namespace {

using Db = JobStore::Db;

// A cached statement for one use; reset and unbound when done, so it holds no read open.
class Stmt {
  public:
    // If prepare throws, the destructor does not run, so there is no null statement to reset. The
    // object only borrows the statement, which the Db owns and finalises.
    Stmt(Db& db, const std::string& sql) : db_(db), stmt_(db.prepare(sql)) {}
    ~Stmt() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers bind temporaries such as
        // std::string(to_string(op)), which are gone before run() executes the statement.
        // Parameter numbers start at 1.
        check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    template <typename T>
    Stmt& bind(int i, const std::optional<T>& v) {
        // An absent value is bound as SQL NULL. The updates in transition() and day_set() rely on
        // this, since COALESCE reads NULL as "keep what is stored".
        if (v) return bind(i, *v);
        check(sqlite3_bind_null(stmt_, i));
        return *this;
    }

    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        db_.fail(rc);
    }
    void run() {
        while (step()) {
        }
    }

    // A linear search by name, so the order of the selected columns does not matter. A name
    // missing from the SELECT throws instead of reading the wrong column.
    int column(const char* name) const {
        for (int i = 0, n = sqlite3_column_count(stmt_); i < n; ++i) {
            if (std::strcmp(sqlite3_column_name(stmt_, i), name) == 0) return i;
        }
        throw StoreError(std::string("job store: no column ") + name, SQLITE_ERROR);
    }
    bool is_null(const char* name) const {
        return sqlite3_column_type(stmt_, column(name)) == SQLITE_NULL;
    }
    std::string text(const char* name) const {
        int i = column(name);
        // The text is fetched before its length because sqlite3_column_bytes then reports the size
        // of that UTF-8 form. A NULL column gives a null pointer and is returned as an empty
        // string; opt_text() is the one to use where the two must differ.
        const unsigned char* p = sqlite3_column_text(stmt_, i);
        int n = sqlite3_column_bytes(stmt_, i);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }
    std::optional<std::string> opt_text(const char* name) const {
        if (is_null(name)) return std::nullopt;
        return text(name);
    }
    std::optional<std::int64_t> opt_int(const char* name) const {
        if (is_null(name)) return std::nullopt;
        return sqlite3_column_int64(stmt_, column(name));
    }
    std::optional<Json> opt_json(const char* name) const {
        if (is_null(name)) return std::nullopt;
        std::optional<Json> j = read_json(text(name));
        if (!j) {
            // Text that does not parse is reported as SQLITE_CORRUPT, which connection_broken()
            // counts as broken. One damaged row therefore also makes the connection that read it
            // be closed.
            throw StoreError(std::string("job store: damaged JSON in column ") + name,
                             SQLITE_CORRUPT);
        }
        return j;
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) db_.fail(rc);
    }
    Db& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Both an absent value and a JSON null become SQL NULL. In transition() this means that passing a
// JSON null does not erase a stored result; the old one stays.
std::optional<std::string> json_text(const std::optional<Json>& j) {
    if (!j || j->is_null()) return std::nullopt;
    return dump_spaced(*j);
}

// Needs a statement on which step() has just returned true. Values are copied out, so the record
// outlives the statement's reset. An operation or state name that is not recognised fails the
// whole read, not just that field.
JobRecord read_job(const Stmt& s) {
    JobRecord r;
    r.job_id = s.text("job_id");
    r.ref = s.text("ref");
    r.device_id = s.text("device_id");
    auto op = op_from_string(s.text("op"));
    auto state = job_state_from_string(s.text("state"));
    if (!op || !state) {
        throw StoreError("job store: damaged row " + r.job_id, SQLITE_CORRUPT);
    }
    r.op = *op;
    r.state = *state;
    r.payload = s.opt_json("payload").value_or(Json::object());
    r.result = s.opt_json("result");
    r.error = s.opt_json("error");
    r.action = s.opt_json("action");
    r.pending_result = s.opt_json("pending_result");
    r.note = s.opt_text("note");
    r.created_at = s.text("created_at");
    r.updated_at = s.text("updated_at");
    return r;
}

// Reads the database itself and bypasses rows_. On the writing connection it also sees changes not
// yet committed.
std::optional<JobRecord> select_job(Db& c, const std::string& job_id) {
    Stmt s(c, std::string("SELECT ") + JOB_COLUMNS + " FROM jobs WHERE job_id = ?");
    s.bind(1, job_id);
    if (!s.step()) return std::nullopt;
    return read_job(s);
}

// 32 lower-case hex digits of a random (version 4) UUID.
std::string new_job_id() {
    unsigned char b[16];
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal. The loop goes on
    // from the bytes already received and throws on other errors, so an id is not built from a
    // partly filled buffer.
    while (got < sizeof b) {
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw StoreError(std::string("job store: no randomness: ") + std::strerror(errno),
                             SQLITE_ERROR);
        }
        got += static_cast<std::size_t>(n);
    }
    // These two lines set the version and variant bits. A byte 6 of 0xAB becomes 0x0B | 0x40 =
    // 0x4B, so the 13th hex digit is 4; a byte 8 of 0xFF becomes 0x3F | 0x80 = 0xBF, and the 17th
    // digit is one of 8, 9, a or b. The other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (unsigned char c : b) {
        id += hex[c >> 4];
        id += hex[c & 0x0F];
    }
    return id;
}

Json opt_to_json(const std::optional<Json>& v) { return v ? *v : Json(nullptr); }

}  // namespace

Json JobRecord::to_json() const {
    Json j = Json::object();
    j["job_id"] = job_id;
    j["ref"] = ref;
    j["device_id"] = device_id;
    j["op"] = op;
    j["payload"] = payload;
    j["state"] = state;
    j["result"] = opt_to_json(result);
    j["error"] = opt_to_json(error);
    j["action"] = opt_to_json(action);
    j["pending_result"] = opt_to_json(pending_result);
    j["note"] = note ? Json(*note) : Json(nullptr);
    j["created_at"] = created_at;
    j["updated_at"] = updated_at;
    return j;
}

Json DayState::to_json() const {
    Json j = Json::object();
    j["state"] = state;
    j["opened_at"] = opened_at ? Json(*opened_at) : Json(nullptr);
    j["float_amount"] = float_amount ? Json(*float_amount) : Json(nullptr);
    j["last_z_no"] = last_z_no ? Json(*last_z_no) : Json(nullptr);
    return j;
}

// Opens a connection for either role, writer or pooled reader. SQLITE_OPEN_NOMUTEX turns off
// SQLite's own locking of the connection, so the store must keep it to one thread at a time: the
// writer stays under write_lock_, and a reader is out of the pool while in use.
JobStore::DbPtr JobStore::open_db() const {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             store_vfs());
    // Ownership is taken before the result is checked, because a failed open can still return a
    // handle that has to be closed. The Db destructor accepts a null handle too.
    DbPtr db(new Db);
    db->db = raw;
    if (rc != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw StoreError("job store " + path_.string() + ": " + msg, rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, static_cast<int>(options_.busy_timeout.count()));
    // FULL makes a commit in WAL mode wait for the disk sync. It is a setting of the connection
    // and not of the file, so a reopened one needs it again.
    db->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL;");
    return db;
}

// A committed write ends a fault; a failed one starts or continues it. Only the database's
// own failures count: a write refused for what it asked is the caller's matter.
void JobStore::note_write(std::exception_ptr failure, std::size_t count) {
    std::string error;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const StoreError& e) {
            error = e.what();
        } catch (...) {
            return;
        }
    }
    std::lock_guard<std::mutex> lock(fault_lock_);
    // An empty text stands for success and clears the record. An exception that is not a
    // StoreError has already returned above, leaving a standing fault as it was.
    if (error.empty()) {
        write_fault_.reset();
        return;
    }
    // The first failure fixes the start time and later ones keep it. After one failed write and
    // then a batch failing with three steps, failures goes from 1 to 4 while since stays. A count
    // of 0 refreshes the message, or starts the record, without adding a failure; the enclosing
    // write adds its own when the error reaches it.
    const Json since =
        write_fault_ ? (*write_fault_)["since"] : Json(now_local_iso(options_.clock));
    const std::int64_t failures =
        (write_fault_ ? (*write_fault_)["failures"].get<std::int64_t>() : std::int64_t{0}) +
        static_cast<std::int64_t>(count);
    write_fault_ = Json{{"error", error}, {"since", since}, {"failures", failures}};
}

std::optional<Json> JobStore::write_fault() const {
    // A lock separate from the write lock, so asking for the fault does not wait behind a long
    // write or an open batch.
    std::lock_guard<std::mutex> lock(fault_lock_);
    return write_fault_;
}

// To be called with the write lock held. It opens the connection on first use and again after a
// failure handler has dropped a broken one, which is how the store recovers without a restart.
JobStore::Db& JobStore::writer() {
    if (!writer_) writer_ = open_db();
    return *writer_;
}

// One write: its own IMMEDIATE transaction (so that the read deciding it sees the state it
// changes), or a savepoint when a batch or an atomic group is open on this thread.
template <class F>
auto JobStore::write(std::string_view operation, F&& work) {
    std::unique_lock<std::recursive_mutex> lock(write_lock_);
    // Depth before this write is added. A lone write sees 0 and is counted. A step directly in a
    // batch sees 1 with in_batch_ set and is counted as well. A create() inside atomically() sees
    // 1 without a batch, or 2 within one, and is left to the write around it.
    const bool nested = write_depth_ > 0;
    // A write on its own, or a step of a batch, is a write that fails or not; one made inside
    // another fails with it and is counted there.
    const bool counted = !nested || (in_batch_ && write_depth_ == 1);
    if (!nested) write_owner_ = std::this_thread::get_id();
    ++write_depth_;
    // Declared after the lock, so it is destroyed before it: depth and owner are put back on every
    // exit while the lock is still held, and another thread cannot find them stale.
    struct Depth {
        JobStore& s;
        ~Depth() {
            if (--s.write_depth_ == 0) s.write_owner_ = std::thread::id();
        }
    } depth{*this};
    // No savepoint or transaction of this write is open yet, so a throw is only recorded. The
    // handler further down would roll back to a savepoint, which at this point could belong to an
    // enclosing step.
    try {
        if (options_.fault) options_.fault(operation);
    } catch (...) {
        note_write(std::current_exception(), counted ? 1 : 0);
        throw;
    }
    Db& db = writer();
    try {
        if (nested) {
            // Nested steps share the name; SQLite resolves it to the most recent savepoint, so an
            // inner step releases or undoes its own part and not the outer one's.
            db.run_kept("SAVEPOINT step");
        } else {
            // IMMEDIATE takes the database's write lock at the start. With a plain BEGIN, the
            // first read would fix a snapshot, and a later write could be refused as busy if
            // another connection had committed in between.
            db.run_kept("BEGIN IMMEDIATE");
            drop_written(db);
        }
        // A step only marks its batch as written; the outer transaction's commit is what counts.
        const auto commit = [&] {
            db.run_kept(nested ? "RELEASE step" : "COMMIT");
            if (nested) {
                batch_wrote_ = true;
                if (counted) ++batch_steps_;
            } else {
                // Reached only once COMMIT has succeeded. After a failed commit the pending lines
                // stay listed, and the next outermost transaction deletes them again.
                forget_written();
                note_write(nullptr);
            }
        };
        if constexpr (std::is_void_v<decltype(work(db))>) {
            work(db);
            commit();
        } else {
            // The result is built before the commit but returned after it, so a failed commit
            // throws and the caller gets no value. Inside a batch the commit is only a savepoint
            // release; an id or record returned there can still be undone with the batch.
            auto result = work(db);
            commit();
            return result;
        }
    } catch (...) {
        // The kept rows may include changes that are about to be undone. It is not tracked which
        // ones, so the whole map goes, even when the request was merely refused; later writes read
        // the rows again.
        rows_.clear();
        if (nested) {
            // ROLLBACK TO undoes the step but leaves its savepoint open, hence the RELEASE after
            // it. The connection is not replaced here, because the enclosing transaction still
            // lives on it.
            sqlite3_exec(db.db, "ROLLBACK TO step; RELEASE step", nullptr, nullptr, nullptr);
        } else {
            db.rollback();
            if (handled_error_broke_connection()) writer_.reset();
        }
        note_write(std::current_exception(), counted ? 1 : 0);
        throw;
    }
}

template <class F>
auto JobStore::read(std::string_view operation, F&& work) const {
    if (options_.read_fault) options_.read_fault(operation);
    // The writing thread reads through its own connection, so it sees its uncommitted steps.
    if (write_owner_.load() == std::this_thread::get_id()) {
        return work(*const_cast<JobStore*>(this)->writer_);
    }
    DbPtr db;
    {
        // The lock covers just taking a connection, not opening one or running the query. The pool
        // grows to the number of reads that ran at once; with two at the same time, the second
        // finds it empty and opens another.
        std::lock_guard<std::mutex> lock(readers_lock_);
        if (!readers_.empty()) {
            db = std::move(readers_.back());
            readers_.pop_back();
        }
    }
    if (!db) db = open_db();
    // Runs after work has returned, when its Stmt objects are already reset. A pooled connection
    // thus holds no old snapshot, and its next read sees the latest commit.
    auto give_back = [&] {
        std::lock_guard<std::mutex> lock(readers_lock_);
        readers_.push_back(std::move(db));
    };
    try {
        if constexpr (std::is_void_v<decltype(work(*db))>) {
            work(*db);
            give_back();
        } else {
            auto result = work(*db);
            give_back();
            return result;
        }
    } catch (const StoreError& e) {
        // A broken connection is not returned, so db closes it on the way out and a later read
        // opens a fresh one. Exceptions other than StoreError pass this handler by and close the
        // connection as well.
        if (!connection_broken(e.sqlite_code())) give_back();
        throw;
    }
}

JobStore::JobStore(std::filesystem::path db_path, StoreOptions options)
    : path_(std::move(db_path)), options_(std::move(options)) {
    // A bare file name has no parent, and creating an empty path would report an error. A folder
    // that already exists is not an error.
    if (path_.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path_.parent_path(), ec);
        if (ec) {
            throw StoreError("job store " + path_.string() + ": " + ec.message(), SQLITE_CANTOPEN);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(write_lock_);
    Db& c = writer();
    {
        Stmt wal(c, "PRAGMA journal_mode = WAL");
        if (!wal.step() || wal.text("journal_mode") != "wal") {
            throw StoreError("job store " + path_.string() + ": WAL mode not available",
                             SQLITE_ERROR);
        }
    }
    c.exec("BEGIN IMMEDIATE");
    try {
        c.exec(SCHEMA);
        c.exec("COMMIT");
    } catch (...) {
        c.rollback();
        throw;
    }
    // The schema statements are not needed again.
    for (auto& [sql, st] : c.statements) sqlite3_finalize(st);
    // The pointers in the map were finalised just above. Left in place, prepare() would hand them
    // out again and the Db destructor would finalise them twice.
    c.statements.clear();
}

// The writes made by work find the depth above zero and become savepoints of this one. An
// exception that leaves work undoes the group; one caught inside work undoes just the write that
// threw.
void JobStore::atomically(const std::function<void()>& work) {
    write("atomically", [&](Db&) { work(); });
}

JobStore::Batch::Batch(JobStore& store, bool sync, std::size_t steps)
    : store_(store), lock_(store.write_lock_), sync_(sync) {
    // The lock is recursive, so a thread already inside a write or another batch gets this far
    // instead of blocking. Nothing has been changed yet, and throwing releases the lock.
    if (store_.write_depth_ != 0) throw std::logic_error("job store: batch inside a write");
    store_.write_owner_ = std::this_thread::get_id();
    ++store_.write_depth_;
    try {
        if (store_.options_.fault) store_.options_.fault("batch");
        Db& db = store_.writer();
        // SQLite refuses to change this setting inside a transaction, so it is lowered before
        // BEGIN and restored after the commit or rollback. In WAL mode, NORMAL lets a commit
        // return without syncing the log.
        if (!sync_) db.exec("PRAGMA synchronous = NORMAL");
        db.run_kept("BEGIN IMMEDIATE");
        store_.drop_written(db);
        open_ = true;
        store_.batch_wrote_ = false;
        store_.in_batch_ = true;
        store_.batch_steps_ = 0;
    } catch (...) {
        // A destructor does not run for an object whose constructor throws, so the owner, the
        // depth, the sync setting and the transaction are all put back here. writer_ may be empty
        // when opening it was what failed.
        store_.rows_.clear();
        if (store_.writer_) store_.writer_->rollback();
        restore_sync();
        if (handled_error_broke_connection()) store_.writer_.reset();
        --store_.write_depth_;
        store_.write_owner_ = std::thread::id();
        store_.note_write(std::current_exception(), std::max<std::size_t>(1, steps));
        throw;
    }
}

// Every other write of the store waits for the disk: a connection that cannot be set back is
// dropped, and the next write opens one that does.
void JobStore::Batch::restore_sync() {
    if (sync_ || !store_.writer_) return;
    if (sqlite3_exec(store_.writer_->db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        store_.writer_.reset();
}

void JobStore::Batch::commit() {
    // A second commit(), or one after a failed commit, does nothing.
    if (!open_) return;
    try {
        store_.writer_->run_kept("COMMIT");
    } catch (const StoreError& e) {
        // The transaction is ended first, since the sync setting can be restored only outside one,
        // and the connection is judged last. With open_ false, the destructor does not repeat the
        // rollback or lower the depth again.
        store_.rows_.clear();
        store_.writer_->rollback();
        restore_sync();
        open_ = false;
        store_.in_batch_ = false;
        if (connection_broken(e.sqlite_code())) store_.writer_.reset();
        --store_.write_depth_;
        store_.write_owner_ = std::thread::id();
        // Every step written so far is undone with it.
        store_.note_write(std::current_exception(), std::max<std::size_t>(1, store_.batch_steps_));
        throw;
    }
    restore_sync();
    open_ = false;
    store_.in_batch_ = false;
    store_.forget_written();
    // A batch whose every step failed wrote nothing: its empty commit ends no fault.
    if (store_.batch_wrote_) store_.note_write(nullptr);
    // From here on, writes on this thread are transactions of their own and its reads use the pool
    // again. The write lock itself is released when the Batch object is destroyed, so one kept
    // alive after commit() still holds up the writes of other threads.
    --store_.write_depth_;
    store_.write_owner_ = std::thread::id();
}

// Abandoning a batch records no database fault, since nothing failed to be written. Journal lines
// deleted at its start come back with the rollback and are still listed in written_, so the next
// transaction deletes them again.
JobStore::Batch::~Batch() {
    if (!open_) return;
    store_.in_batch_ = false;
    store_.rows_.clear();
    if (store_.writer_) store_.writer_->rollback();
    restore_sync();
    --store_.write_depth_;
    store_.write_owner_ = std::thread::id();
}

CreateResult JobStore::create(const std::string& ref, const std::string& device_id, Op op,
                              const Json& payload) {
    if (!payload.is_object()) throw std::invalid_argument("job payload must be an object");
    return write("create", [&](Db& c) -> CreateResult {
        {
            // Lookup and insert share one IMMEDIATE transaction, so two callers with the same new
            // ref cannot both find it free: the second waits and then gets the first one's job
            // with duplicate set to true.
            Stmt s(c, std::string("SELECT ") + JOB_COLUMNS + " FROM jobs WHERE ref = ?");
            s.bind(1, ref);
            if (s.step()) return {read_job(s), true};
        }
        const std::string job_id = new_job_id();
        // One reading of the clock serves both time stamps, so a new job has equal created_at and
        // updated_at.
        const std::string now = now_local_iso(options_.clock);
        Stmt ins(c,
                 "INSERT INTO jobs (job_id, ref, device_id, op, payload, state, created_at, "
                 "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        ins.bind(1, job_id)
            .bind(2, ref)
            .bind(3, device_id)
            .bind(4, std::string(to_string(op)))
            .bind(5, dump_spaced(payload))
            .bind(6, std::string(to_string(JobState::QUEUED)))
            .bind(7, now)
            .bind(8, now);
        ins.run();
        // The row as just inserted; reading it back would only parse the payload again.
        JobRecord job;
        job.job_id = job_id;
        job.ref = ref;
        job.device_id = device_id;
        job.op = op;
        job.payload = payload;
        job.state = JobState::QUEUED;
        job.created_at = now;
        job.updated_at = now;
        // Kept before the commit, so that later steps of the same batch find the job. If the
        // commit fails, the handler empties the map.
        keep_row(job);
        return {std::move(job), false};
    });
}

// Needs the write lock and the writing connection. It returns a copy, so a caller can alter the
// record freely; the map changes only when that record is passed to keep_row().
std::optional<JobRecord> JobStore::written_row(Db& c, const std::string& job_id) {
    if (auto it = rows_.find(job_id); it != rows_.end()) return it->second;
    std::optional<JobRecord> job = select_job(c, job_id);
    if (job) keep_row(*job);
    return job;
}

// Finished jobs are seldom written again, so only unfinished ones are kept; the bound only
// matters for a queue far longer than any till has.
void JobStore::keep_row(const JobRecord& job) {
    if (is_terminal(job.state)) {
        // The job may still be in the map from when it was unfinished, and without the erase a
        // later lookup would return that old state.
        rows_.erase(job.job_id);
        return;
    }
    // Emptying the map loses no data, as the database holds the rows. With 4096 rows kept, the
    // next call clears them and leaves one.
    if (rows_.size() >= 4096) rows_.clear();
    rows_.insert_or_assign(job.job_id, job);
}

std::optional<JobRecord> JobStore::get(const std::string& job_id) const {
    return read("get", [&](Db& c) -> std::optional<JobRecord> {
        // The writing thread (and only it) holds the write lock here, and with it the rows.
        if (write_owner_.load() == std::this_thread::get_id()) {
            if (auto it = rows_.find(job_id); it != rows_.end()) return it->second;
        }
        return select_job(c, job_id);
    });
}

// Reads the database even on the writing thread, unlike get(); there it runs on the writing
// connection and so sees steps that are not committed yet.
std::optional<JobState> JobStore::state_of(const std::string& job_id) const {
    return read("state_of", [&](Db& c) -> std::optional<JobState> {
        Stmt s(c, "SELECT state FROM jobs WHERE job_id = ?");
        s.bind(1, job_id);
        if (!s.step()) return std::nullopt;
        auto state = job_state_from_string(s.text("state"));
        if (!state) throw StoreError("job store: damaged row " + job_id, SQLITE_CORRUPT);
        return state;
    });
}

// An id given twice yields one entry, and an empty list returns without touching the database.
std::map<std::string, JobState> JobStore::states_of(const std::vector<std::string>& job_ids) const {
    std::map<std::string, JobState> out;
    if (job_ids.empty()) return out;
    Json ids = Json::array();
    for (const auto& id : job_ids) ids.push_back(id);
    return read("states_of", [&](Db& c) {
        // One statement for any number of ids: they come as one JSON array.
        Stmt s(c,
               "SELECT job_id, state FROM jobs WHERE job_id IN (SELECT value FROM json_each(?))");
        s.bind(1, dump_compact(ids));
        while (s.step()) {
            std::string id = s.text("job_id");
            auto state = job_state_from_string(s.text("state"));
            if (!state) throw StoreError("job store: damaged row " + id, SQLITE_CORRUPT);
            out.emplace(std::move(id), *state);
        }
        return out;
    });
}

std::vector<JobRecord> JobStore::list_in_states(std::span<const JobState> states) const {
    std::vector<JobRecord> out;
    if (states.empty()) return out;
    std::string sql = std::string("SELECT ") + JOB_COLUMNS + " FROM jobs WHERE state IN (";
    // The text depends on how many states there are and not on which: two give "IN (?, ?)". The
    // statement cache thus holds one entry per count. rowid in the ORDER BY settles ties between
    // equal time stamps by insertion order.
    for (std::size_t i = 0; i < states.size(); ++i) sql += i ? ", ?" : "?";
    sql += ") ORDER BY created_at, rowid";
    return read("list_in_states", [&](Db& c) {
        Stmt s(c, sql);
        for (std::size_t i = 0; i < states.size(); ++i) {
            s.bind(static_cast<int>(i + 1), std::string(to_string(states[i])));
        }
        std::vector<JobRecord> rows;
        while (s.step()) rows.push_back(read_job(s));
        return rows;
    });
}

JobRecord JobStore::transition(const std::string& job_id, JobState target,
                               const TransitionFields& fields) {
    std::optional<Json> error;
    if (fields.error) error = rg::to_json(*fields.error);
    std::optional<Json> action;
    if (fields.action) action = rg::to_json(*fields.action);
    return write("transition", [&](Db& c) {
        std::optional<JobRecord> job = written_row(c, job_id);
        if (!job) throw JobNotFound(job_id);
        // The check runs inside the transaction on the state being replaced, and before the
        // UPDATE, so a refused move has written nothing. Other writers cannot change the state
        // between the check and the update.
        check_transition(job->state, target);
        const std::optional<std::string> result_text = json_text(fields.result);
        const std::optional<std::string> error_text = json_text(error);
        const std::optional<std::string> action_text = json_text(action);
        const std::optional<std::string> pending_text = json_text(fields.pending_result);
        const std::string now = now_local_iso(options_.clock);
        // COALESCE keeps a stored value where nothing new is given: a transition never clears.
        Stmt up(c,
                "UPDATE jobs SET state = ?, result = COALESCE(?, result), error = COALESCE(?, "
                "error), action = COALESCE(?, action), pending_result = COALESCE(?, "
                "pending_result), note = COALESCE(?, note), updated_at = ? WHERE job_id = ?");
        // For a job with a stored result, a transition that gives just an action binds NULL for
        // the result, and COALESCE(NULL, result) keeps the old one. Clearing fields is the work of
        // reset_for_retry().
        up.bind(1, std::string(to_string(target)))
            .bind(2, result_text)
            .bind(3, error_text)
            .bind(4, action_text)
            .bind(5, pending_text)
            .bind(6, fields.note)
            .bind(7, now)
            .bind(8, job_id);
        up.run();
        // The row as a read would give it, without reading (and parsing) the payload again: the
        // columns written are read back from the very texts stored.
        auto stored = [](const std::optional<std::string>& text, std::optional<Json>& column) {
            if (!text) return;
            column = read_json(*text);
            if (!column) throw StoreError("job store: unreadable JSON written", SQLITE_ERROR);
        };
        job->state = target;
        stored(result_text, job->result);
        stored(error_text, job->error);
        stored(action_text, job->action);
        stored(pending_text, job->pending_result);
        if (fields.note) job->note = fields.note;
        job->updated_at = now;
        keep_row(*job);
        return std::move(*job);
    });
}

// Unlike transition(), this sets the columns to NULL outright, so the outcome of the earlier
// attempt does not show up in the new one. The record is read back after the update, in the same
// transaction, and replaces any kept copy.
JobRecord JobStore::reset_for_retry(const std::string& job_id, const Json& payload) {
    if (!payload.is_object()) throw std::invalid_argument("job payload must be an object");
    return write("reset_for_retry", [&](Db& c) {
        std::optional<JobRecord> job = select_job(c, job_id);
        if (!job) throw JobNotFound(job_id);
        check_transition(job->state, JobState::QUEUED);
        Stmt up(c,
                "UPDATE jobs SET state = ?, payload = ?, result = NULL, error = NULL, action = "
                "NULL, pending_result = NULL, note = NULL, updated_at = ? WHERE job_id = ?");
        up.bind(1, std::string(to_string(JobState::QUEUED)))
            .bind(2, dump_spaced(payload))
            .bind(3, now_local_iso(options_.clock))
            .bind(4, job_id);
        up.run();
        job = select_job(c, job_id);
        keep_row(*job);
        return std::move(*job);
    });
}

// The list is complete before the first job is moved. Called on its own, each transition commits
// separately, so a failure halfway keeps the jobs moved so far; another scan finds just the rest,
// because an UNKNOWN job no longer matches.
std::vector<JobRecord> JobStore::recovery_scan() {
    std::vector<JobRecord> moved;
    for (const JobRecord& job : list_in_states({JobState::SENDING, JobState::PRINTING})) {
        TransitionFields fields;
        fields.action = OperatorAction{
            OperatorActionCode::RESOLVE_UNKNOWN, RECOVERY_INSTRUCTIONS_HU, {"done", "failed"}};
        moved.push_back(transition(job.job_id, JobState::UNKNOWN, fields));
    }
    return moved;
}

std::optional<JobRecord> JobStore::requeue_unsent(const std::string& job_id) {
    return write("requeue_unsent", [&](Db& c) -> std::optional<JobRecord> {
        std::optional<JobRecord> job = select_job(c, job_id);
        // Tested in the same transaction as the update. A missing job and one in another state
        // both give an empty result and are left alone. check_transition() is deliberately not
        // called, as the caller vouches that nothing was sent.
        if (!job || job->state != JobState::SENDING) return std::nullopt;
        Stmt up(c, "UPDATE jobs SET state = ?, updated_at = ? WHERE job_id = ?");
        up.bind(1, std::string(to_string(JobState::QUEUED)))
            .bind(2, now_local_iso(options_.clock))
            .bind(3, job_id);
        up.run();
        std::optional<JobRecord> after = select_job(c, job_id);
        if (after) keep_row(*after);
        return after;
    });
}

// To commit together with the move to SENDING, it has to be called inside the same batch or
// atomically() group. An absent after_line overwrites the device's previous number with NULL, so a
// line from an earlier job is not waited for.
void JobStore::start_record(const std::string& device_id, const std::string& job_id,
                            std::optional<std::int64_t> after_line) {
    write("start_record", [&](Db& c) {
        Stmt s(c,
               "INSERT INTO device_starts (device_id, job_id, after_line) VALUES (?, ?, ?) "
               "ON CONFLICT(device_id) DO UPDATE SET job_id = excluded.job_id, "
               "after_line = excluded.after_line");
        s.bind(1, device_id).bind(2, job_id).bind(3, after_line);
        s.run();
    });
}

std::vector<StartRecord> JobStore::start_records() const {
    return read("start_records", [&](Db& c) {
        Stmt s(c, "SELECT device_id, job_id, after_line FROM device_starts ORDER BY device_id");
        std::vector<StartRecord> out;
        while (s.step())
            out.push_back({s.text("device_id"), s.text("job_id"), s.opt_int("after_line")});
        return out;
    });
}

// A missing counter gives the default without storing it; the row appears with the first
// counter_set().
std::int64_t JobStore::counter_get(const std::string& device_id, const std::string& key,
                                   std::int64_t default_value) {
    return read("counter_get", [&](Db& c) {
        Stmt s(c, "SELECT value FROM device_counters WHERE device_id = ? AND key = ?");
        s.bind(1, device_id).bind(2, key);
        if (!s.step()) return default_value;
        return s.opt_int("value").value_or(default_value);
    });
}

void JobStore::counter_set(const std::string& device_id, const std::string& key,
                           std::int64_t value) {
    write("counter_set", [&](Db& c) {
        Stmt s(c,
               "INSERT INTO device_counters (device_id, key, value, updated_at) VALUES (?, ?, ?, "
               "?) ON CONFLICT(device_id, key) DO UPDATE SET value = excluded.value, "
               "updated_at = excluded.updated_at");
        s.bind(1, device_id).bind(2, key).bind(3, value).bind(4, now_local_iso(options_.clock));
        s.run();
    });
}

std::int64_t JobStore::cleanup_jobs(int days) {
    if (days < 0) throw std::invalid_argument("retention days must not be negative");
    // With the default of 90 days the cutoff is 2160 hours before now, formatted as text to
    // compare with updated_at. A job stamped exactly at the cutoff stays, and 0 days makes the
    // present moment the cutoff.
    const std::string cutoff = format_local_iso(
        options_.clock() - std::chrono::hours(24) * static_cast<std::int64_t>(days));
    return write("cleanup_jobs", [&](Db& c) {
        rows_.clear();
        Stmt s(
            c,
            "DELETE FROM jobs WHERE state IN ('DONE', 'FAILED', 'CANCELLED') AND updated_at < ?");
        s.bind(1, cutoff);
        s.run();
        // Read right after the DELETE, since another changing statement on this connection would
        // replace the count.
        return static_cast<std::int64_t>(sqlite3_changes64(c.db));
    });
}

DayState JobStore::day_get(const std::string& device_id) const {
    return read("day_get", [&](Db& c) {
        Stmt s(c,
               "SELECT state, opened_at, float_amount, last_z_no FROM day_state WHERE device_id "
               "= ?");
        s.bind(1, device_id);
        DayState d;
        if (!s.step()) return d;
        d.state = s.text("state");
        d.opened_at = s.opt_text("opened_at");
        d.float_amount = s.opt_int("float_amount");
        d.last_z_no = s.opt_int("last_z_no");
        return d;
    });
}

DayState JobStore::day_set(const std::string& device_id, const std::string& state,
                           const std::optional<std::string>& opened_at,
                           const std::optional<std::int64_t>& float_amount,
                           const std::optional<std::int64_t>& last_z_no) {
    // Checked before a transaction is opened. The table has no constraint of its own on the state
    // text.
    if (state != "open" && state != "closed" && state != "unknown") {
        throw std::invalid_argument("day state must be open, closed or unknown: " + state);
    }
    write("day_set", [&](Db& c) {
        Stmt s(c,
               "INSERT INTO day_state (device_id, state, opened_at, float_amount, last_z_no, "
               "updated_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(device_id) DO UPDATE SET "
               "state = excluded.state, opened_at = excluded.opened_at, "
               "float_amount = excluded.float_amount, "
               "last_z_no = COALESCE(excluded.last_z_no, day_state.last_z_no), "
               "updated_at = excluded.updated_at");
        // With 41 stored as last_z_no, a call without it keeps 41 and a call with 42 stores 42.
        // Leaving out opened_at or float_amount clears them, so a caller who wants to keep those
        // has to pass them again.
        s.bind(1, device_id)
            .bind(2, state)
            .bind(3, opened_at)
            .bind(4, float_amount)
            .bind(5, last_z_no)
            .bind(6, now_local_iso(options_.clock));
        s.run();
    });
    // Inside a batch this read uses the writing connection, so it returns the new values before
    // they are committed.
    return day_get(device_id);
}

std::int64_t JobStore::outbox_add(const Json& entry) { return outbox_add(dump_spaced(entry)); }

std::int64_t JobStore::outbox_add(const std::string& line) {
    return write("outbox_add", [&](Db& c) {
        Stmt s(c, "INSERT INTO journal_outbox (line) VALUES (?)");
        s.bind(1, line);
        s.run();
        // seq is the table's INTEGER PRIMARY KEY and thus its rowid. Reading it inside the write,
        // under the lock, keeps another thread's insert from changing it first.
        return static_cast<std::int64_t>(sqlite3_last_insert_rowid(c.db));
    });
}

// Touches memory only. If the process stops before the next write, the lines are still in the
// outbox and the stored ends are still the old ones, so the two stay consistent. A later end for
// the same year replaces the earlier one.
void JobStore::outbox_written(const std::vector<std::int64_t>& seqs, const JournalEnds& ends) {
    std::lock_guard<std::recursive_mutex> lock(write_lock_);
    written_.insert(written_.end(), seqs.begin(), seqs.end());
    for (const auto& [year, end] : ends) written_ends_[year] = end;
}

// Called in a write's transaction: the lines the journal has are deleted together with the
// journal's end after them, so that the lines left in the outbox are exactly the ones written
// after that end, or not written at all.
void JobStore::drop_written(Db& db) {
    // The lists are not emptied here, because the transaction may yet fail; forget_written() does
    // that after the commit. Deleting a line that is already gone changes nothing, so a repeat is
    // harmless.
    for (std::int64_t seq : written_) {
        Stmt del(db, "DELETE FROM journal_outbox WHERE seq = ?");
        del.bind(1, seq).run();
    }
    put_ends(db, written_ends_);
}

void JobStore::forget_written() {
    written_.clear();
    written_ends_.clear();
}

void JobStore::put_ends(Db& db, const JournalEnds& ends) {
    for (const auto& [year, end] : ends) {
        Stmt put(db,
                 "INSERT INTO journal_marks (year, end_offset) VALUES (?, ?) "
                 "ON CONFLICT(year) DO UPDATE SET end_offset = excluded.end_offset");
        put.bind(1, static_cast<std::int64_t>(year)).bind(2, end).run();
    }
}

std::vector<OutboxLine> JobStore::outbox_pending() const {
    return read("outbox_pending", [&](Db& c) {
        Stmt s(c, "SELECT seq, line FROM journal_outbox ORDER BY seq");
        std::vector<OutboxLine> out;
        while (s.step()) {
            OutboxLine line;
            line.seq = s.opt_int("seq").value_or(0);
            line.text = s.text("line");
            std::optional<Json> entry = read_json(line.text);
            // One unreadable line fails the whole call, so the caller does not get a list with a
            // line silently missing.
            if (!entry || !entry->is_object()) {
                throw StoreError("job store: damaged journal outbox line", SQLITE_CORRUPT);
            }
            line.entry = std::move(*entry);
            out.push_back(std::move(line));
        }
        return out;
    });
}

JournalEnds JobStore::journal_ends() const {
    return read("journal_ends", [&](Db& c) {
        Stmt s(c, "SELECT year, end_offset FROM journal_marks");
        JournalEnds out;
        while (s.step()) {
            out[static_cast<int>(s.opt_int("year").value_or(0))] =
                s.opt_int("end_offset").value_or(0);
        }
        return out;
    });
}

// Run as an outermost write, the lines waiting in written_ are deleted first and their ends
// stored, then the ones given here. For a year present in both, the end passed to this call is the
// one that remains.
void JobStore::outbox_clear(const std::vector<std::int64_t>& seqs, const JournalEnds& ends) {
    write("outbox_clear", [&](Db& c) {
        for (std::int64_t seq : seqs) {
            Stmt del(c, "DELETE FROM journal_outbox WHERE seq = ?");
            del.bind(1, seq).run();
        }
        put_ends(c, ends);
    });
}

}  // namespace rg
