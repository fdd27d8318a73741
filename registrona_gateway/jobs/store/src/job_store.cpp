#include "rg/job_store.hpp"

#include <sqlite3.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace rg {

const char* const RECOVERY_INSTRUCTIONS_HU =
    "A gateway újraindult egy folyamatban lévő művelet közben.\n"
    "Ellenőrizd a pénztárgépet: KINYOMTATÓDOTT-e a bizonylat?\n"
    "— Ha igen: jóváhagyás (Kinyomtatódott).\n"
    "— Ha nem: jelöld sikertelennek, és a művelet újraküldhető.";

JobNotFound::JobNotFound(const std::string& job_id)
    : std::runtime_error("Nincs ilyen job: " + job_id) {}

StoreError::StoreError(const std::string& what, int sqlite_code)
    : std::runtime_error(what), sqlite_code_(sqlite_code) {}

namespace {

namespace fs = std::filesystem;

constexpr const char* JOB_COLUMNS =
    "job_id, ref, device_id, op, payload, state, result, error, action, pending_result, note, "
    "created_at, updated_at";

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
    " updated_at TEXT NOT NULL);";

// Every operation opens a fresh connection, so SQLite opens the WAL file anew each time and,
// because it opens it with "create", syncs the folder after the commit as if the file had just
// been made: a second disk flush on every write. This VFS drops "create" when the WAL file
// already exists (and retries with it should the file vanish in between), so the folder is
// synced only when the WAL file really is new.
constexpr const char* VFS_NAME = "rg-unix-wal";

sqlite3_vfs rg_vfs;
sqlite3_vfs* base_vfs = nullptr;

int open_existing_wal(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                      int* out_flags) {
    if ((flags & SQLITE_OPEN_WAL) && (flags & SQLITE_OPEN_CREATE) && name != nullptr &&
        ::access(name, F_OK) == 0) {
        int rc = base_vfs->xOpen(base_vfs, name, file, flags & ~SQLITE_OPEN_CREATE, out_flags);
        if (rc != SQLITE_CANTOPEN) return rc;
    }
    return base_vfs->xOpen(base_vfs, name, file, flags, out_flags);
}

const char* store_vfs() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (base == nullptr || std::strcmp(base->zName, "unix") != 0) return;
        base_vfs = base;
        rg_vfs = *base;
        rg_vfs.zName = VFS_NAME;
        rg_vfs.pNext = nullptr;
        rg_vfs.xOpen = open_existing_wal;
        ok = sqlite3_vfs_register(&rg_vfs, 0) == SQLITE_OK;
    });
    return ok ? VFS_NAME : nullptr;
}

// One connection for one operation. A write runs in an IMMEDIATE transaction so that the read
// deciding it sees the state it changes; anything not committed is rolled back on close.
class Conn {
  public:
    Conn(const fs::path& path, std::chrono::milliseconds busy_timeout) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 store_vfs());
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw StoreError("job store " + path.string() + ": " + msg, rc);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout.count()));
        exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL;");
    }
    ~Conn() {
        if (db_ == nullptr) return;
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    sqlite3* db() const { return db_; }

    void exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw StoreError("job store: " + msg, rc);
        }
    }
    void begin_write() { exec("BEGIN IMMEDIATE"); }
    void commit() { exec("COMMIT"); }

    [[noreturn]] void fail(int rc) const {
        throw StoreError(std::string("job store: ") + sqlite3_errmsg(db_), rc);
    }

  private:
    sqlite3* db_ = nullptr;
};

class Stmt {
  public:
    Stmt(Conn& conn, const std::string& sql) : conn_(conn) {
        int rc = sqlite3_prepare_v2(conn.db(), sql.c_str(), -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) conn.fail(rc);
    }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, const std::string& v) {
        check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    template <typename T>
    Stmt& bind(int i, const std::optional<T>& v) {
        if (v) return bind(i, *v);
        check(sqlite3_bind_null(stmt_, i));
        return *this;
    }

    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        conn_.fail(rc);
    }
    void run() {
        while (step()) {
        }
    }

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
        Json j = Json::parse(text(name), nullptr, false);
        if (j.is_discarded()) {
            throw StoreError(std::string("job store: damaged JSON in column ") + name,
                             SQLITE_CORRUPT);
        }
        return j;
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) conn_.fail(rc);
    }
    Conn& conn_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::optional<std::string> json_text(const std::optional<Json>& j) {
    if (!j || j->is_null()) return std::nullopt;
    return dump_spaced(*j);
}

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

std::optional<JobRecord> select_job(Conn& c, const std::string& job_id) {
    Stmt s(c, std::string("SELECT ") + JOB_COLUMNS + " FROM jobs WHERE job_id = ?");
    s.bind(1, job_id);
    if (!s.step()) return std::nullopt;
    return read_job(s);
}

// 32 lower-case hex digits of a random (version 4) UUID.
std::string new_job_id() {
    unsigned char b[16];
    std::size_t got = 0;
    while (got < sizeof b) {
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw StoreError(std::string("job store: no randomness: ") + std::strerror(errno),
                             SQLITE_ERROR);
        }
        got += static_cast<std::size_t>(n);
    }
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

JobStore::JobStore(std::filesystem::path db_path, StoreOptions options)
    : path_(std::move(db_path)), options_(std::move(options)) {
    if (path_.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path_.parent_path(), ec);
        if (ec) {
            throw StoreError("job store " + path_.string() + ": " + ec.message(), SQLITE_CANTOPEN);
        }
    }
    std::lock_guard<std::mutex> lock(write_lock_);
    Conn c(path_, options_.busy_timeout);
    {
        Stmt wal(c, "PRAGMA journal_mode = WAL");
        if (!wal.step() || wal.text("journal_mode") != "wal") {
            throw StoreError("job store " + path_.string() + ": WAL mode not available",
                             SQLITE_ERROR);
        }
    }
    c.begin_write();
    c.exec(SCHEMA);
    c.commit();

    sqlite3* keeper = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &keeper, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             store_vfs());
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(keeper, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        std::string msg = keeper ? sqlite3_errmsg(keeper) : sqlite3_errstr(rc);
        sqlite3_close_v2(keeper);
        throw StoreError("job store " + path_.string() + ": " + msg, rc);
    }
    keeper_.reset(keeper);
}

void JobStore::KeeperClose::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

CreateResult JobStore::create(const std::string& ref, const std::string& device_id, Op op,
                              const Json& payload) {
    if (!payload.is_object()) throw std::invalid_argument("job payload must be an object");
    std::lock_guard<std::mutex> lock(write_lock_);
    Conn c(path_, options_.busy_timeout);
    c.begin_write();
    {
        Stmt s(c, std::string("SELECT ") + JOB_COLUMNS + " FROM jobs WHERE ref = ?");
        s.bind(1, ref);
        if (s.step()) return {read_job(s), true};
    }
    const std::string job_id = new_job_id();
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
    std::optional<JobRecord> job = select_job(c, job_id);
    c.commit();
    return {std::move(*job), false};
}

std::optional<JobRecord> JobStore::get(const std::string& job_id) const {
    Conn c(path_, options_.busy_timeout);
    return select_job(c, job_id);
}

std::vector<JobRecord> JobStore::list_in_states(std::span<const JobState> states) const {
    std::vector<JobRecord> out;
    if (states.empty()) return out;
    std::string sql = std::string("SELECT ") + JOB_COLUMNS + " FROM jobs WHERE state IN (";
    for (std::size_t i = 0; i < states.size(); ++i) sql += i ? ", ?" : "?";
    sql += ") ORDER BY created_at, rowid";
    Conn c(path_, options_.busy_timeout);
    Stmt s(c, sql);
    for (std::size_t i = 0; i < states.size(); ++i) {
        s.bind(static_cast<int>(i + 1), std::string(to_string(states[i])));
    }
    while (s.step()) out.push_back(read_job(s));
    return out;
}

JobRecord JobStore::transition(const std::string& job_id, JobState target,
                               const TransitionFields& fields) {
    std::lock_guard<std::mutex> lock(write_lock_);
    Conn c(path_, options_.busy_timeout);
    c.begin_write();
    std::optional<JobRecord> job = select_job(c, job_id);
    if (!job) throw JobNotFound(job_id);
    check_transition(job->state, target);

    std::optional<Json> error;
    if (fields.error) error = rg::to_json(*fields.error);
    std::optional<Json> action;
    if (fields.action) action = rg::to_json(*fields.action);
    // COALESCE keeps a stored value where nothing new is given: a transition never clears.
    Stmt up(c,
            "UPDATE jobs SET state = ?, result = COALESCE(?, result), error = COALESCE(?, error), "
            "action = COALESCE(?, action), pending_result = COALESCE(?, pending_result), "
            "note = COALESCE(?, note), updated_at = ? WHERE job_id = ?");
    up.bind(1, std::string(to_string(target)))
        .bind(2, json_text(fields.result))
        .bind(3, json_text(error))
        .bind(4, json_text(action))
        .bind(5, json_text(fields.pending_result))
        .bind(6, fields.note)
        .bind(7, now_local_iso(options_.clock))
        .bind(8, job_id);
    up.run();
    job = select_job(c, job_id);
    c.commit();
    return std::move(*job);
}

JobRecord JobStore::reset_for_retry(const std::string& job_id, const Json& payload) {
    if (!payload.is_object()) throw std::invalid_argument("job payload must be an object");
    std::lock_guard<std::mutex> lock(write_lock_);
    Conn c(path_, options_.busy_timeout);
    c.begin_write();
    std::optional<JobRecord> job = select_job(c, job_id);
    if (!job) throw JobNotFound(job_id);
    check_transition(job->state, JobState::QUEUED);
    Stmt up(c,
            "UPDATE jobs SET state = ?, payload = ?, result = NULL, error = NULL, action = NULL, "
            "pending_result = NULL, note = NULL, updated_at = ? WHERE job_id = ?");
    up.bind(1, std::string(to_string(JobState::QUEUED)))
        .bind(2, dump_spaced(payload))
        .bind(3, now_local_iso(options_.clock))
        .bind(4, job_id);
    up.run();
    job = select_job(c, job_id);
    c.commit();
    return std::move(*job);
}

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

std::int64_t JobStore::counter_get(const std::string& device_id, const std::string& key,
                                   std::int64_t default_value) {
    Conn c(path_, options_.busy_timeout);
    Stmt s(c, "SELECT value FROM device_counters WHERE device_id = ? AND key = ?");
    s.bind(1, device_id).bind(2, key);
    if (!s.step()) return default_value;
    return s.opt_int("value").value_or(default_value);
}

void JobStore::counter_set(const std::string& device_id, const std::string& key,
                           std::int64_t value) {
    std::lock_guard<std::mutex> lock(write_lock_);
    Conn c(path_, options_.busy_timeout);
    c.begin_write();
    Stmt s(c,
           "INSERT INTO device_counters (device_id, key, value, updated_at) VALUES (?, ?, ?, ?) "
           "ON CONFLICT(device_id, key) DO UPDATE SET value = excluded.value, "
           "updated_at = excluded.updated_at");
    s.bind(1, device_id).bind(2, key).bind(3, value).bind(4, now_local_iso(options_.clock));
    s.run();
    c.commit();
}

std::int64_t JobStore::cleanup_jobs(int days) {
    if (days < 0) throw std::invalid_argument("retention days must not be negative");
    const std::string cutoff = format_local_iso(
        options_.clock() - std::chrono::hours(24) * static_cast<std::int64_t>(days));
    std::lock_guard<std::mutex> lock(write_lock_);
    Conn c(path_, options_.busy_timeout);
    c.begin_write();
    Stmt s(c, "DELETE FROM jobs WHERE state IN ('DONE', 'FAILED', 'CANCELLED') AND updated_at < ?");
    s.bind(1, cutoff);
    s.run();
    std::int64_t deleted = sqlite3_changes64(c.db());
    c.commit();
    return deleted;
}

DayState JobStore::day_get(const std::string& device_id) const {
    Conn c(path_, options_.busy_timeout);
    Stmt s(c,
           "SELECT state, opened_at, float_amount, last_z_no FROM day_state WHERE device_id = ?");
    s.bind(1, device_id);
    DayState d;
    if (!s.step()) return d;
    d.state = s.text("state");
    d.opened_at = s.opt_text("opened_at");
    d.float_amount = s.opt_int("float_amount");
    d.last_z_no = s.opt_int("last_z_no");
    return d;
}

DayState JobStore::day_set(const std::string& device_id, const std::string& state,
                           const std::optional<std::string>& opened_at,
                           const std::optional<std::int64_t>& float_amount,
                           const std::optional<std::int64_t>& last_z_no) {
    if (state != "open" && state != "closed" && state != "unknown") {
        throw std::invalid_argument("day state must be open, closed or unknown: " + state);
    }
    {
        std::lock_guard<std::mutex> lock(write_lock_);
        Conn c(path_, options_.busy_timeout);
        c.begin_write();
        Stmt s(c,
               "INSERT INTO day_state (device_id, state, opened_at, float_amount, last_z_no, "
               "updated_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(device_id) DO UPDATE SET "
               "state = excluded.state, opened_at = excluded.opened_at, "
               "float_amount = excluded.float_amount, "
               "last_z_no = COALESCE(excluded.last_z_no, day_state.last_z_no), "
               "updated_at = excluded.updated_at");
        s.bind(1, device_id)
            .bind(2, state)
            .bind(3, opened_at)
            .bind(4, float_amount)
            .bind(5, last_z_no)
            .bind(6, now_local_iso(options_.clock));
        s.run();
        c.commit();
    }
    return day_get(device_id);
}

}  // namespace rg
