#include "rg/job_engine.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cmath>
#include <cstdio>
#include <deque>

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

// Runs `f` on `pool` and resumes the awaiting coroutine on `loop` with its result. The loop
// keeps counting the call as work until the result is back.
template <class F>
auto offload(asio::thread_pool& pool, asio::any_io_executor loop, F f) {
    using R = decltype(f());
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, R)>(
        [&pool, loop, f = std::move(f)](auto handler) mutable {
            auto guard = asio::make_work_guard(loop);
            asio::post(pool, [f = std::move(f), handler = std::move(handler),
                              guard = std::move(guard), loop]() mutable {
                std::exception_ptr error;
                R result{};
                try {
                    result = f();
                } catch (...) {
                    error = std::current_exception();
                }
                asio::post(loop, [handler = std::move(handler), error, result = std::move(result),
                                  guard = std::move(guard)]() mutable {
                    std::move(handler)(error, std::move(result));
                });
            });
        },
        asio::use_awaitable);
}

}  // namespace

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
}

JobEngine::~JobEngine() { workers_->join(); }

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
    emit_event(Json{{"type", "job.update"}, {"job", job_public(job)}});
}

void JobEngine::journal_line(std::string_view kind, const JobRecord& job, const Json& data,
                             std::optional<std::string> device_id, std::optional<Op> op) {
    try {
        journal_.append(kind, job.job_id, job.ref, device_id ? *device_id : job.device_id,
                        op ? *op : job.op, data);
    } catch (...) {
        // The change itself is stored; a journal that cannot be written must be seen at once.
        log().exception("Journal-írási hiba: job=" + job.job_id + " (" + std::string(kind) + ")");
    }
}

SubmitResult JobEngine::submit(const std::string& device_id, Op op, const Json& payload,
                               const std::string& ref) {
    Driver& driver = get_driver(device_id);
    auto flag = required_capability(op, payload);
    if (!driver.capabilities().flag(flag)) {
        throw ValidationError(ErrorCode::UNSUPPORTED_CAPABILITY,
                              "Az eszköz (" + device_id +
                                  ") nem támogatja ezt a műveletet: " + std::string(to_string(op)));
    }
    Json body = payload;
    if (op == Op::RECEIPT) {
        try {
            body = validate_receipt(payload, vat_profile_, driver.limits());
        } catch (const std::invalid_argument& e) {
            throw ValidationError(ErrorCode::INPUT_REJECTED, e.what());
        }
    }

    auto created = store_.create(ref, device_id, op, body);
    if (created.duplicate) {
        const JobRecord& existing = created.job;
        // A ref names one fiscal document: sent again for another device or operation it must
        // not run (or re-run) anything there.
        if (existing.device_id != device_id || existing.op != op) {
            throw ConflictError(ErrorCode::INTERNAL,
                                "A ref (" + ref + ") már egy másik művelethez tartozik (job: " +
                                    existing.job_id + ", eszköz: " + existing.device_id +
                                    ", művelet: " + std::string(to_string(existing.op)) + ")");
        }
        if (existing.state == JobState::FAILED || existing.state == JobState::CANCELLED) {
            JobRecord job = store_.reset_for_retry(existing.job_id, body);
            journal_line(journal_kind::JOB_RETRY, job, Json{{"payload", body}}, device_id, op);
            send_job_update(job);
            start_run(job.job_id);
            return {job, false};
        }
        log().info("Idempotens találat: ref=" + ref + " -> job=" + existing.job_id + " (" +
                   std::string(to_string(existing.state)) + ")");
        return {existing, true};
    }
    const JobRecord& job = created.job;
    journal_line(journal_kind::JOB_CREATED, job, Json{{"payload", job.payload}});
    send_job_update(job);
    start_run(job.job_id);
    return {job, false};
}

void JobEngine::start_run(const std::string& job_id) {
    asio::co_spawn(loop_, run_job(job_id), asio::detached);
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
    try {
        JobRecord job = store_.transition(job_id, JobState::PRINTING);
        send_job_update(job);
    } catch (...) {
        // A report that does not fit the job's state (printing reported twice) changes nothing;
        // the driver's outcome still decides how the job ends.
        log().exception("Progress-jelentés elutasítva: job=" + job_id);
    }
}

asio::awaitable<void> JobEngine::run_job(std::string job_id) {
    std::shared_ptr<Driver> driver;
    DeviceLock* lock = nullptr;
    try {
        auto job = store_.get(job_id);
        if (!job) co_return;
        auto it = drivers_.find(job->device_id);
        if (it == drivers_.end()) {
            log().warning("A job eszköze nincs konfigurálva, a job QUEUED marad: " + job_id,
                          Json{{"job_id", job_id}, {"device_id", job->device_id}});
            co_return;
        }
        driver = it->second;
        lock = locks_.at(job->device_id).get();
    } catch (...) {
        log().exception("Job-indítási hiba: job=" + job_id);
        co_return;
    }

    co_await lock->lock();
    struct Release {
        DeviceLock* lock;
        ~Release() { lock->unlock(); }
    } release{lock};

    std::optional<JobRecord> job;
    try {
        job = store_.get(job_id);
        if (!job || job->state != JobState::QUEUED) co_return;
        job = store_.transition(job_id, JobState::SENDING);
        send_job_update(*job);
    } catch (...) {
        log().exception("Job-indítási hiba: job=" + job_id);
        co_return;
    }

    std::optional<DriverOutcome> outcome;
    try {
        outcome = co_await call_driver(driver, job->op, job->payload, job_id);
    } catch (...) {
        log().exception("Driver-kivétel: job=" + job_id);
    }

    try {
        job = store_.get(job_id);
        if (!job) co_return;
        apply_outcome(*driver, *job, outcome);
    } catch (...) {
        log().exception("Outcome-alkalmazás hiba: job=" + job_id);
        try {
            auto current = store_.get(job_id);
            if (current && !is_stable(current->state)) hold_for_operator(*current, kApplyFault);
        } catch (...) {
            log().error("A job nem zárható le: " + job_id);
        }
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

void JobEngine::apply_outcome(Driver& driver, const JobRecord& job,
                              const std::optional<DriverOutcome>& outcome) {
    update_contact(driver, outcome);
    if (!outcome) {
        hold_for_operator(job, kDriverFault);
        return;
    }
    const auto& o = *outcome;
    TransitionFields fields;
    if (o.status == outcome_status::DONE) {
        Json result = o.result && o.result->is_object() ? *o.result : Json::object();
        if (!result.contains("confirmed")) result["confirmed"] = true;
        fields.result = result;
        finish(job, JobState::DONE, fields);
    } else if (o.status == outcome_status::FAILED) {
        fields.error = o.error;
        finish(job, JobState::FAILED, fields);
    } else if (o.status == outcome_status::SENT_UNCONFIRMED ||
               o.status == outcome_status::AWAITING_OPERATOR) {
        fields.action = o.action;
        fields.pending_result = empty_object(o.pending_result) ? o.result : o.pending_result;
        JobRecord current = job;
        if (o.status == outcome_status::SENT_UNCONFIRMED && job.state == JobState::SENDING) {
            finish(current, JobState::SENT_UNCONFIRMED, fields);
            return;
        }
        // A one-way send after a printing report may still have printed: it waits for the
        // operator like any stalled document instead of failing into a possible reprint.
        if (current.state == JobState::SENDING) {
            current = store_.transition(job.job_id, JobState::PRINTING);
            send_job_update(current);
        }
        finish(current, JobState::AWAITING_OPERATOR, fields);
    } else {
        hold_for_operator(job, "Ismeretlen driver-kimenet: " + o.status);
    }
}

// Whatever went wrong, the register may have printed: the job waits for the operator's word
// (done, or failed and then resendable) and is never failed on a guess.
void JobEngine::hold_for_operator(const JobRecord& job, const std::string& message_hu) {
    JobRecord current = job;
    if (current.state == JobState::SENDING) {
        current = store_.transition(job.job_id, JobState::PRINTING);
        send_job_update(current);
    }
    TransitionFields fields;
    fields.error = ErrorInfo{ErrorCode::INTERNAL, message_hu, std::nullopt,
                             OperatorActionCode::CONFIRM_PRINTED};
    fields.action = OperatorAction{
        OperatorActionCode::CONFIRM_PRINTED, message_hu + "\n" + kCheckPrinted, {"done", "failed"}};
    finish(current, JobState::AWAITING_OPERATOR, fields);
}

void JobEngine::finish(const JobRecord& job, JobState state, const TransitionFields& fields) {
    JobRecord after = store_.transition(job.job_id, state, fields);
    journal_line(
        journal_kind::JOB_STATE, after,
        Json{{"state", state}, {"result", opt(after.result)}, {"error", opt(after.error)}});
    send_job_update(after);
    if (state == JobState::DONE) update_day_state(after);
}

void JobEngine::update_day_state(const JobRecord& job) {
    const std::string& dev = job.device_id;
    if (job.op == Op::RECEIPT) {
        if (store_.day_get(dev).state == "open") return;
        DayState ds = store_.day_set(dev, "open", job.updated_at);
        log().info("day.inferred_open", Json{{"device_id", dev}, {"ref", job.ref}});
        emit_event(Json{{"type", "day.update"},
                        {"device_id", dev},
                        {"day_state", ds.to_json()},
                        {"inferred", true}});
        return;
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
        return;
    }
    emit_event(Json{{"type", "day.update"}, {"device_id", dev}, {"day_state", ds.to_json()}});
}

asio::awaitable<JobRecord> JobEngine::wait_stable(std::string job_id, double timeout_s) {
    auto deadline =
        options_.steady_clock() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(std::max(0.0, timeout_s)));
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (true) {
        auto job = store_.get(job_id);
        if (!job) throw NotFoundError(ErrorCode::INTERNAL, "Nincs ilyen job: " + job_id);
        if (is_stable(job->state) || options_.steady_clock() >= deadline) co_return *job;
        timer.expires_after(std::chrono::milliseconds(20));
        co_await timer.async_wait(asio::use_awaitable);
    }
}

JobRecord JobEngine::confirm(const std::string& job_id, const std::string& outcome,
                             const std::string& note) {
    if (outcome != "done" && outcome != "failed") {
        throw ValidationError(ErrorCode::INTERNAL,
                              "Érvénytelen confirm-outcome: '" + outcome + "'");
    }
    auto job = store_.get(job_id);
    if (!job) throw NotFoundError(ErrorCode::INTERNAL, "Nincs ilyen job: " + job_id);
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
    // The line is on disk before any event tells of the confirmation (the day's, then the job's).
    journal_line(journal_kind::CONFIRM, after, Json{{"outcome", outcome}, {"note", note}});
    if (outcome == "done") update_day_state(after);
    send_job_update(after);
    return after;
}

JobRecord JobEngine::cancel(const std::string& job_id) {
    auto job = store_.get(job_id);
    if (!job) throw NotFoundError(ErrorCode::INTERNAL, "Nincs ilyen job: " + job_id);
    if (job->state != JobState::QUEUED) {
        throw ConflictError(ErrorCode::INTERNAL, "A job már nem törölhető (állapot: " +
                                                     std::string(to_string(job->state)) + ")");
    }
    JobRecord after = store_.transition(job_id, JobState::CANCELLED);
    journal_line(journal_kind::JOB_STATE, after, Json{{"state", JobState::CANCELLED}});
    send_job_update(after);
    return after;
}

void JobEngine::startup_recovery() {
    for (const auto& job : store_.recovery_scan()) {
        log().warning("Recovery: job " + job.job_id + " (ref=" + job.ref + ") -> UNKNOWN");
        journal_line(journal_kind::JOB_STATE, job,
                     Json{{"state", JobState::UNKNOWN}, {"reason", "recovery_scan"}});
        send_job_update(job);
    }
}

std::size_t JobEngine::resume_queued() {
    auto queued = store_.list_in_states({JobState::QUEUED});
    for (const auto& job : queued) {
        log().info("Recovery: job " + job.job_id + " (ref=" + job.ref + ") QUEUED -> újraindítva");
        start_run(job.job_id);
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
