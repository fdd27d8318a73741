/*
 * Runs the job engine against store and journal files in a temporary directory and checks the
 * states, events and journal lines that come out. A Harness joins the engine to scripted or
 * simulated drivers, a settable clock and an io_context that the test thread runs itself, so a
 * submitted job waits until a test calls drain or run_until. Gates and injected faults hold a
 * driver, a store write or a journal line at a chosen moment. Restart tests open a second Harness
 * on the directory of the first. The store may be ahead of the journal and the announced events,
 * and many tests check exactly that gap.
 */
#include "rg/job_engine.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "rg/sim_driver.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace rg;
using namespace std::chrono_literals;

// Wall clock of a test: starts at 2026-07-28 10:00:00 +02:00 and moves only when told.
class FakeClock {
  public:
    // 1785225600 s is 08:00:00 UTC, hence 10:00 at +02:00; the 1785240309 of ParseIsoTime lies
    // 14709 s later, at 14:05:09. Each Harness has its own clock, so a second one on a reused
    // directory begins at this moment again, however far the first was advanced.
    explicit FakeClock(TimePoint start = TimePoint(std::chrono::seconds(1785225600)))
        : now_(start) {}
    TimePoint now() const {
        std::lock_guard l(m_);
        return now_;
    }
    // Taking seconds as a double lets callers pass 599s, 23h + 59min or 700.7s alike. The cast
    // cuts off whatever is finer than the tick of TimePoint.
    void advance(std::chrono::duration<double> d) {
        std::lock_guard l(m_);
        now_ += std::chrono::duration_cast<TimePoint::duration>(d);
    }
    void set(TimePoint t) {
        std::lock_guard l(m_);
        now_ = t;
    }
    // The returned function holds a bare pointer to this object, so the FakeClock must outlive
    // whatever was given the function. In Harness it is the first member and therefore the last
    // one destroyed.
    Clock clock() {
        return [this] { return now(); };
    }

  private:
    mutable std::mutex m_;
    TimePoint now_;
};

// A driver that follows a script, one step per execution, and can hold an execution until the
// test releases it.
class ScriptedDriver : public Driver {
  public:
    // Tests fill this by position, so the order of the fields matters. {1, true} reports PRINTING
    // once and then throws, leaving the outcome unused; {0, false, outcome, gate} returns the
    // outcome once the gate opens. The future is a shared one because a Step is copied, and a
    // plain std::future cannot be.
    struct Step {
        int printing_reports = 0;
        bool raise = false;
        DriverOutcome outcome = DriverOutcome::done(Json::object());
        std::shared_future<void> gate;  // waited before returning when valid
    };

    // Without caps every operation the tests use is allowed. The transport matters to the engine:
    // the contact state of a "mock" device is left alone, while that of a "serial" one follows the
    // outcomes.
    ScriptedDriver(std::string id, Capabilities caps = all_caps(), std::string transport = "serial")
        : Driver(DeviceDescriptor{.id = std::move(id), .brand = "test"}), caps_(caps) {
        // Replaces the whole connection object, so a test that needs last_seen or state in it sets
        // them after construction.
        device().connection = Json{{"transport", transport}};
    }

    static Capabilities all_caps() {
        Capabilities c;
        c.can_day_open = c.can_day_close = c.can_sell = c.can_refund = c.can_storno = true;
        c.can_cash_in = c.can_cash_out = c.can_plu_sync = true;
        return c;
    }

    // Steps are used up in the order they were pushed, one for each execution, whichever job that
    // execution belongs to. Once none is left, execute falls back to a default Step and answers
    // done at once.
    void push(Step s) {
        std::lock_guard l(m_);
        script_.push_back(std::move(s));
    }
    // Counts the executions that have begun, since execute stores the payload before it waits on a
    // gate. A test can therefore wait for calls() == 1 to know that the driver is being held.
    int calls() const {
        std::lock_guard l(m_);
        return static_cast<int>(payloads_.size());
    }
    // The index follows the order of execution from 0. An index not yet reached throws
    // std::out_of_range instead of giving an empty payload.
    Json payload(int i) const {
        std::lock_guard l(m_);
        return payloads_.at(static_cast<std::size_t>(i));
    }

    Capabilities capabilities() const override { return caps_; }
    Limits limits() const override { return {}; }
    // Records the payload, takes the next step, sends its printing reports, waits on its gate, and
    // then throws or returns the outcome. Because the reports come before the gate, a step {1,
    // false, outcome, gate} parks its job in PRINTING, and the same step with 0 reports parks it
    // in SENDING.
    DriverOutcome execute(Op, const Json& payload, const ProgressCallback& progress) override {
        Step step;
        {
            // The lock covers just the bookkeeping. If it were held while waiting on the gate
            // below, calls() and payload() would block the test thread, which is the one that has
            // to open the gate.
            std::lock_guard l(m_);
            payloads_.push_back(payload);
            if (!script_.empty()) {
                step = script_.front();
                script_.pop_front();
            }
        }
        for (int i = 0; i < step.printing_reports; ++i) progress("PRINTING");
        // A default-made shared_future is not valid and wait() on it is undefined, so steps
        // without a gate must skip this.
        if (step.gate.valid()) step.gate.wait();
        if (step.raise) throw std::runtime_error("port vanished");
        return step.outcome;
    }

  private:
    Capabilities caps_;
    mutable std::mutex m_;
    std::deque<Step> script_;
    std::vector<Json> payloads_;
};

// The order of the members is part of the design: the engine holds references to the store and the
// journal and uses the executor of io, so all three are declared before it and destroyed after it.
// Tests change steady_step and owns directly on a running harness.
struct Harness {
    // With an empty reuse path a new directory is made; otherwise the files of an earlier harness
    // are opened again, as after a restart. tune may change the options of the engine and the
    // store, and it runs before either is built, because they receive the options in their
    // constructors.
    explicit Harness(std::vector<std::shared_ptr<Driver>> drivers, fs::path reuse = {},
                     std::function<void(EngineOptions&, StoreOptions&)> tune = {}) {
        if (reuse.empty()) {
            static std::atomic<int> seq{0};
            // The process id keeps test processes running side by side apart, and the counter does
            // the same for harnesses within one process, such as h and h2 in one test. What an
            // earlier process with the same id left behind is deleted first, so a new harness
            // starts without old jobs.
            dir = fs::temp_directory_path() /
                  ("rg_engine_" + std::to_string(::getpid()) + "_" + std::to_string(seq++));
            fs::remove_all(dir);
        } else {
            dir = reuse;
        }
        EngineOptions opts;
        opts.clock = clock.clock();
        // Every reading moves the engine's steady time by steady_step, so waits run out by the
        // number of readings and not by real time. With 30 ms, a 0.1 s wait begun at one reading
        // is over by the fourth one after it, at 120 ms. The step is looked up on each call, so a
        // test can set it to 0 later and freeze the deadline.
        opts.steady_clock = [this] {
            steady += steady_step;
            return steady;
        };
        StoreOptions store_opts{.clock = clock.clock()};
        if (tune) tune(opts, store_opts);
        store = std::make_unique<JobStore>(dir / "gateway.db", store_opts);
        journal = std::make_unique<Journal>(dir / "journal", clock.clock());
        engine = std::make_unique<JobEngine>(io.get_executor(), *store, *journal,
                                             std::move(drivers), VatProfile::normal, opts);
        // The events are kept in the order they are announced, on which the event checks rely. The
        // listener writes into this harness, so the engine must be gone before the events member
        // is.
        engine->subscribe([this](const Json& e) { events.push_back(e); });
    }
    // Pending work is finished first, so a driver still held by a gate would keep this waiting;
    // tests open their gates before the harness goes out of scope. The engine is then dropped by
    // hand, because events is declared after it and would otherwise be destroyed while the
    // listener could still reach it.
    ~Harness() {
        drain();
        engine.reset();
        // A test that plays a restart sets owns to false on the first harness. The second one
        // keeps the default and so removes the shared directory.
        if (owns) fs::remove_all(dir);
    }

    // Runs handlers until no work is left, which includes jobs still in a driver and retries still
    // to come. An io_context that has run out of work stays stopped, and without the restart a
    // second drain would return at once and do nothing.
    void drain() {
        io.restart();
        io.run();
    }
    // Runs the loop one handler at a time and looks at pred in between, so a passing state such as
    // SENDING can be caught while a gate holds the job. pred runs on the test thread and may have
    // side effects of its own, as when it frees the disk in one of the tests below.
    template <class Pred>
    void run_until(Pred pred) {
        io.restart();
        // A limit for a loaded two-core machine; the loop ends as soon as pred holds.
        auto limit = std::chrono::steady_clock::now() + 60s;
        while (!pred() && std::chrono::steady_clock::now() < limit) io.run_one_for(5ms);
        // A fatal assertion ends just this function, not the calling test, which goes on with its
        // own checks after a time-out. That is why the tests still check for themselves what they
        // waited for.
        ASSERT_TRUE(pred());
    }

    // Gives the states as clients were told them, in order, taken from the job.update events. It
    // can be shorter than the store's view: a stored change whose journal line is not yet written
    // does not show up here.
    std::vector<std::string> states_of(const std::string& job_id) const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e["type"] == "job.update" && e["job"]["job_id"] == job_id) {
                out.push_back(e["job"]["state"]);
            }
        }
        return out;
    }
    std::vector<std::string> event_types() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e["type"]);
        return out;
    }
    // Gives the journal lines of one job as short strings: a line whose data has a state becomes
    // "job.state:DONE", while one without, such as "job.created" or "confirm", stays as its kind.
    // Lines are read back through the journal itself, so they show what was really written.
    std::vector<std::string> journal_of(const std::string& job_id) const {
        std::vector<std::string> out;
        for (const auto& l : journal->query()) {
            if (l["job_id"] != job_id) continue;
            std::string k = l["kind"];
            if (l["data"].contains("state")) k += ":" + l["data"]["state"].get<std::string>();
            out.push_back(k);
        }
        return out;
    }
    // Reads the store directly, past any wait for the journal, and dereferences the result
    // unchecked, so the id must exist.
    JobRecord job(const std::string& id) const { return *store->get(id); }

    FakeClock clock;
    std::chrono::steady_clock::time_point steady{};
    std::chrono::milliseconds steady_step{30};
    fs::path dir;
    bool owns = true;
    asio::io_context io;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<JobEngine> engine;
    std::vector<Json> events;
};

using Strings = std::vector<std::string>;

// With mode "ack" the simulated register reports printing and the job ends DONE; with "blind" it
// gives no confirmation and the job stops at SENT_UNCONFIRMED. A fresh one has its day closed, so
// tests that print receipts open the day first.
std::shared_ptr<SimDriver> sim(const std::string& id, const std::string& mode = "ack",
                               const std::string& transport = "serial") {
    DeviceDescriptor d{.id = id, .brand = "sim"};
    // No print delay, so the simulator does not slow the tests down.
    d.options = Json{{"confirm_mode", mode}, {"print_delay_s", 0}};
    d.connection = Json{{"transport", transport}};
    return std::make_shared<SimDriver>(d);
}

// Builds a receipt that passes validation: one item with quantity 1, paid by one card payment of
// the same amount. Changing either amount alone makes the engine refuse it, as the idempotency
// test does on purpose. The extra braces turn items and payments into arrays of one object.
Json receipt(const std::string& ref, int price = 1000) {
    return Json{
        {"ref", ref},
        {"items",
         {{{"name", "Bérlet"}, {"qty", 1}, {"gross_unit_price", price}, {"vat_code", "27"}}}},
        {"payments", {{{"method", "CARD"}, {"amount", price}}}}};
}

// Follows one confirmed job through the three views. All four states are announced, but the
// journal gets lines just for the creation and the final state; SENDING and PRINTING leave none.
// The day.update comes after the DONE of the job that opened the day.
TEST(RgJobEngine, AckJobEventsAndJournal) {
    auto s = sim("s1");
    Harness h({s});
    auto r =
        h.engine->submit("s1", Op::DAY_OPEN, Json{{"ref", "o1"}, {"float_amount", 5000}}, "o1");
    EXPECT_FALSE(r.duplicate);
    EXPECT_EQ(r.job.state, JobState::QUEUED);
    h.drain();
    EXPECT_EQ(h.states_of(r.job.job_id), (Strings{"QUEUED", "SENDING", "PRINTING", "DONE"}));
    EXPECT_EQ(h.event_types(),
              (Strings{"job.update", "job.update", "job.update", "job.update", "day.update"}));
    EXPECT_EQ(h.journal_of(r.job.job_id), (Strings{"job.created", "job.state:DONE"}));
    auto done = h.job(r.job.job_id);
    // The driver's own result is kept and "confirmed" is added at its end. Comparing the dumped
    // text checks the order of the keys too, which a comparison of Json objects need not do.
    EXPECT_EQ(dump_compact(*done.result), R"({"day":"open","float_amount":5000,"confirmed":true})");
    EXPECT_EQ(dump_compact(h.events.back()["day_state"]),
              R"({"state":"open","opened_at":")" + done.updated_at +
                  R"(","float_amount":5000,"last_z_no":null})");
    EXPECT_EQ(dump_compact(job_public(done)).substr(0, 60),
              dump_compact(h.events[3]["job"]).substr(0, 60));
    // Events[3] is the DONE update. These ten keys, in this order, are what a client receives; the
    // payload and the note of a job are not among them.
    auto keys = Strings{};
    for (auto it = h.events[3]["job"].begin(); it != h.events[3]["job"].end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (Strings{"job_id", "ref", "device_id", "op", "state", "result", "error",
                             "operator_action", "created_at", "updated_at"}));

    // The first receipt of a day the gateway did not know opens it; the second says nothing.
    Harness h2({sim("s2")});
    h2.store->day_set("s2", "unknown");
    // Opens the simulator's day behind the engine's back, so the register is open while the store
    // still says "unknown". A submitted DAY_OPEN would have recorded the day and left nothing to
    // infer.
    dynamic_cast<SimDriver&>(h2.engine->get_driver("s2")).execute(Op::DAY_OPEN, Json::object(), {});
    auto a = h2.engine->submit("s2", Op::RECEIPT, receipt("r1"), "r1");
    h2.drain();
    auto b = h2.engine->submit("s2", Op::RECEIPT, receipt("r2"), "r2");
    h2.drain();
    EXPECT_EQ(h2.event_types(),
              (Strings{"job.update", "job.update", "job.update", "job.update", "day.update",
                       "job.update", "job.update", "job.update", "job.update"}));
    // Index 4 is the day.update after the four updates of the first receipt. The opening time is
    // taken from the moment that receipt was done, since the true one is not known.
    EXPECT_EQ(h2.events[4]["inferred"], true);
    EXPECT_EQ(h2.events[4]["day_state"]["opened_at"], h2.job(a.job.job_id).updated_at);
    // The engine adds the computed amounts to the stored payload. The 1000 is paid by card, so the
    // cash part is 0 and there is nothing to round.
    EXPECT_EQ(h2.job(a.job.job_id).payload["_computed"],
              (Json{{"total", 1000}, {"cash_part", 0}, {"rounding", 0}}));
    // The second receipt gets number 2, which shows that both reached the same simulator, one
    // print each.
    EXPECT_EQ(h2.job(b.job.job_id).result->at("receipt_no"), 2);
}

// Without an answer from the register a job rests at SENT_UNCONFIRMED until confirm settles it,
// and the effects on the day wait for that as well.
TEST(RgJobEngine, BlindJobWaitsForConfirmation) {
    Harness h({sim("b1", "blind")});
    auto close_ref = "z1";
    auto open = h.engine->submit("b1", Op::DAY_OPEN, Json{{"ref", "o"}}, "o");
    h.drain();
    EXPECT_EQ(h.states_of(open.job.job_id), (Strings{"QUEUED", "SENDING", "SENT_UNCONFIRMED"}));
    h.engine->confirm(open.job.job_id, "done");
    auto z = h.engine->submit("b1", Op::DAY_CLOSE, Json{{"ref", close_ref}}, close_ref);
    h.drain();
    auto waiting = h.job(z.job.job_id);
    EXPECT_EQ(waiting.state, JobState::SENT_UNCONFIRMED);
    EXPECT_EQ(waiting.action->at("action"), "CONFIRM_PRINTED");
    h.events.clear();
    // confirm does its work before it returns, so the events can be checked without running the
    // loop. Here the day.update comes before the job.update, the reverse of a job that its driver
    // confirmed.
    auto done = h.engine->confirm(z.job.job_id, "done", "rendben");
    EXPECT_EQ(done.state, JobState::DONE);
    EXPECT_EQ(dump_compact(*done.result), R"({"z_no":1,"confirmed":true})");
    EXPECT_EQ(done.note, "rendben");
    EXPECT_EQ(h.event_types(), (Strings{"day.update", "job.update"}));
    EXPECT_EQ(h.store->day_get("b1").state, "closed");
    EXPECT_EQ(h.store->day_get("b1").last_z_no, 1);
    // The operator's decision is written as a "confirm" line with the outcome and the note, not as
    // a further job.state line.
    EXPECT_EQ(h.journal_of(z.job.job_id),
              (Strings{"job.created", "job.state:SENT_UNCONFIRMED", "confirm"}));
    EXPECT_EQ(h.journal->query().back()["data"], (Json{{"outcome", "done"}, {"note", "rendben"}}));
}

// One row of the outcome table: what the driver does, and the announced states, stored state,
// error text and contact that must follow. An empty error_message means that the job must carry no
// error at all.
struct OutcomeCase {
    const char* name;
    ScriptedDriver::Step step;
    Strings states;
    JobState final_state;
    std::optional<std::string> error_message;
    std::string contact;  // state in the connection afterwards
};

// Maps each kind of driver answer to a job state. A failure the driver reports ends as FAILED
// without PRINTING. A throw or an unknown status leaves open whether paper came out, so the
// operator has to look at the machine.
TEST(RgJobEngine, OutcomeTable) {
    OperatorAction press{OperatorActionCode::PRESS_KEY_TO_CONTINUE, "nyomj", {"done", "failed"}};
    DriverOutcome weird;
    weird.status = "weird";
    // In these rows AWAITING_OPERATOR is reached through PRINTING, even when the driver reported
    // none. A blind answer after a printing report also ends there instead of at SENT_UNCONFIRMED,
    // and two printing reports give a single PRINTING. Contact is "offline" after TIMEOUT or
    // DEVICE_OFFLINE, "unknown" after a throw, and "online" after any other answer, a refusal
    // included.
    std::vector<OutcomeCase> cases = {
        {"ack",
         {1, false, DriverOutcome::done(Json{{"n", 1}})},
         {"QUEUED", "SENDING", "PRINTING", "DONE"},
         JobState::DONE,
         std::nullopt,
         "online"},
        {"ack without printing report",
         {0, false, DriverOutcome::done(Json::object())},
         {"QUEUED", "SENDING", "DONE"},
         JobState::DONE,
         std::nullopt,
         "online"},
        {"stall",
         {0, false, DriverOutcome::awaiting_operator(press, Json{{"x", 1}})},
         {"QUEUED", "SENDING", "PRINTING", "AWAITING_OPERATOR"},
         JobState::AWAITING_OPERATOR,
         std::nullopt,
         "online"},
        {"stall after printing",
         {1, false, DriverOutcome::awaiting_operator(press, Json{})},
         {"QUEUED", "SENDING", "PRINTING", "AWAITING_OPERATOR"},
         JobState::AWAITING_OPERATOR,
         std::nullopt,
         "online"},
        {"blind",
         {0, false, DriverOutcome::sent_unconfirmed(press, Json{{"x", 1}})},
         {"QUEUED", "SENDING", "SENT_UNCONFIRMED"},
         JobState::SENT_UNCONFIRMED,
         std::nullopt,
         "online"},
        {"blind after printing",
         {1, false, DriverOutcome::sent_unconfirmed(press, Json{{"x", 1}})},
         {"QUEUED", "SENDING", "PRINTING", "AWAITING_OPERATOR"},
         JobState::AWAITING_OPERATOR,
         std::nullopt,
         "online"},
        {"printing twice",
         {2, false, DriverOutcome::done(Json::object())},
         {"QUEUED", "SENDING", "PRINTING", "DONE"},
         JobState::DONE,
         std::nullopt,
         "online"},
        {"raise",
         {1, true},
         {"QUEUED", "SENDING", "PRINTING", "AWAITING_OPERATOR"},
         JobState::AWAITING_OPERATOR,
         "Belső driver-hiba — a művelet állapota a gépen ellenőrizendő.",
         "unknown"},
        {"raise before printing",
         {0, true},
         {"QUEUED", "SENDING", "PRINTING", "AWAITING_OPERATOR"},
         JobState::AWAITING_OPERATOR,
         "Belső driver-hiba — a művelet állapota a gépen ellenőrizendő.",
         "unknown"},
        {"unknown status",
         {0, false, weird},
         {"QUEUED", "SENDING", "PRINTING", "AWAITING_OPERATOR"},
         JobState::AWAITING_OPERATOR,
         "Ismeretlen driver-kimenet: weird",
         "online"},
        {"timeout",
         {0, false, DriverOutcome::failed(ErrorCode::TIMEOUT, "nincs válasz")},
         {"QUEUED", "SENDING", "FAILED"},
         JobState::FAILED,
         "nincs válasz",
         "offline"},
        {"offline",
         {0, false, DriverOutcome::failed(ErrorCode::DEVICE_OFFLINE, "le")},
         {"QUEUED", "SENDING", "FAILED"},
         JobState::FAILED,
         "le",
         "offline"},
        {"refusal",
         {0, false, DriverOutcome::failed(ErrorCode::DAY_NOT_OPEN, "zárva")},
         {"QUEUED", "SENDING", "FAILED"},
         JobState::FAILED,
         "zárva",
         "online"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = std::make_shared<ScriptedDriver>("d1");
        // A marker that no clock reading can equal, so the check further down can tell a renewed
        // last_seen from an untouched one.
        d->device().connection["last_seen"] = "before";
        d->push(c.step);
        Harness h({d});
        // STORNO serves as the plain operation in many tests because the engine accepts it with
        // next to no payload, where a receipt would need matching amounts.
        auto r = h.engine->submit("d1", Op::STORNO, Json{{"ref", "x"}}, "x");
        h.drain();
        auto job = h.job(r.job.job_id);
        EXPECT_EQ(h.states_of(job.job_id), c.states);
        EXPECT_EQ(job.state, c.final_state);
        EXPECT_EQ(h.journal_of(job.job_id),
                  (Strings{"job.created", "job.state:" + std::string(to_string(c.final_state))}));
        if (c.error_message) {
            ASSERT_TRUE(job.error);
            EXPECT_EQ(job.error->at("message_hu"), *c.error_message);
        } else {
            EXPECT_FALSE(job.error);
        }
        if (c.final_state == JobState::AWAITING_OPERATOR) {
            ASSERT_TRUE(job.action);
            // For the thrown error and the unknown status the driver supplied no action, so these
            // options must come from the engine; a job in this state always needs a way for the
            // operator to settle it.
            EXPECT_EQ(job.action->at("confirm_options"), Json::array({"done", "failed"}));
        }
        EXPECT_EQ(d->device().contact_state(), c.contact);
        // last_seen moves just when the device answered. After a time-out, a lost device or a
        // throw it keeps the old time.
        bool touched = c.contact == "online";
        EXPECT_EQ(d->device().connection["last_seen"] != "before", touched);
        if (touched) {
            EXPECT_EQ(d->device().connection["last_seen"], now_local_iso(h.clock.clock()));
        }
        if (c.final_state == JobState::DONE) {
            EXPECT_EQ(job.result->at("confirmed"), true);
        }
    }
}

TEST(RgJobEngine, MockDevicesKeepTheirContactStatus) {
    auto d = std::make_shared<ScriptedDriver>("m", ScriptedDriver::all_caps(), "mock");
    d->device().connection["state"] = "online";
    // The same TIMEOUT turns a serial device "offline" in the table above. Here the state set
    // beforehand must stay, and no last_seen may appear.
    d->push({0, false, DriverOutcome::failed(ErrorCode::TIMEOUT, "t")});
    Harness h({d});
    h.engine->submit("m", Op::STORNO, Json::object(), "x");
    h.drain();
    EXPECT_EQ(d->device().contact_state(), "online");
    EXPECT_FALSE(d->device().connection.contains("last_seen"));
}

// A ref belongs to one device and one operation. Sent again, it runs once more under the same job
// if that job FAILED, returns the stored job if it is DONE, and is refused if the device or the
// operation differs.
TEST(RgJobEngine, IdempotencyRetryAndConflicts) {
    auto d = std::make_shared<ScriptedDriver>("d1");
    auto other = std::make_shared<ScriptedDriver>("d2");
    d->push({0, false, DriverOutcome::failed(ErrorCode::DAY_NOT_OPEN, "zárva")});
    Harness h({d, other});
    auto first = h.engine->submit("d1", Op::STORNO, Json{{"ref", "a"}, {"v", 1}}, "a");
    h.drain();
    ASSERT_EQ(h.job(first.job.job_id).state, JobState::FAILED);

    // Both counts are taken before the conflicting requests, so a refused one that still left a
    // journal line or an event would be noticed.
    auto before_lines = h.journal->query().size();
    auto before_events = h.events.size();
    // Another device or another operation under the same ref is refused and runs nothing.
    try {
        h.engine->submit("d2", Op::STORNO, Json{{"ref", "a"}}, "a");
        ADD_FAILURE();
    } catch (const ConflictError& e) {
        EXPECT_EQ(e.code(), ErrorCode::REF_CONFLICT);
        EXPECT_NE(std::string(e.what()).find(first.job.job_id), std::string::npos);
    }
    EXPECT_THROW(h.engine->submit("d1", Op::REFUND, Json{{"ref", "a"}}, "a"), ConflictError);
    EXPECT_EQ(h.journal->query().size(), before_lines);
    EXPECT_EQ(h.events.size(), before_events);

    // The retry keeps the id and the creation time but takes the new payload, so the driver sees v
    // = 2. The script had one step, the refusal, so this second execution gets the default answer,
    // done.
    auto retry = h.engine->submit("d1", Op::STORNO, Json{{"ref", "a"}, {"v", 2}}, "a");
    EXPECT_FALSE(retry.duplicate);
    EXPECT_EQ(retry.job.job_id, first.job.job_id);
    EXPECT_EQ(retry.job.state, JobState::QUEUED);
    EXPECT_EQ(retry.job.created_at, first.job.created_at);
    h.drain();
    EXPECT_EQ(d->calls(), 2);
    EXPECT_EQ(d->payload(1)["v"], 2);
    EXPECT_EQ(h.job(first.job.job_id).state, JobState::DONE);
    EXPECT_EQ(h.journal_of(first.job.job_id),
              (Strings{"job.created", "job.state:FAILED", "job.retry", "job.state:DONE"}));

    before_lines = h.journal->query().size();
    before_events = h.events.size();
    // The job is DONE by now, so v = 3 is dropped: the driver stays at two calls and nothing is
    // written or announced.
    auto dup = h.engine->submit("d1", Op::STORNO, Json{{"ref", "a"}, {"v", 3}}, "a");
    EXPECT_TRUE(dup.duplicate);
    EXPECT_EQ(dup.job.state, JobState::DONE);
    h.drain();
    EXPECT_EQ(d->calls(), 2);
    EXPECT_EQ(h.journal->query().size(), before_lines);
    EXPECT_EQ(h.events.size(), before_events);

    // Validation comes first: a refused request with a known ref leaves the job as it was.
    Harness hs({sim("s")});
    auto ok = hs.engine->submit("s", Op::PLU_SYNC, Json{{"ref", "p"}}, "p");
    hs.drain();
    // This request is wrong in two ways: it pays 1 for a total of 1000, and its ref already
    // belongs to a PLU_SYNC job. The type of the exception shows which check came first.
    Json bad = receipt("p");
    bad["payments"][0]["amount"] = 1;
    try {
        hs.engine->submit("s", Op::RECEIPT, bad, "p");
        // Handlers are tried from the top, so this one must stay above the ValidationError one;
        // should the first type derive from the second, the broader handler would otherwise take
        // it and hide the wrong order.
        ADD_FAILURE();
    } catch (const ConflictError&) {
        ADD_FAILURE() << "validation must come first";
    } catch (const ValidationError& e) {
        EXPECT_EQ(e.code(), ErrorCode::INPUT_REJECTED);
    }
    EXPECT_EQ(hs.job(ok.job.job_id).state, JobState::DONE);
}

// Refusals that need neither a job nor the driver: an unknown device and a capability the device
// lacks. The driver's single call at the end belongs to the one request that was accepted.
TEST(RgJobEngine, RefusalsBeforeAnyJob) {
    Capabilities caps;
    caps.can_cash_out = true;
    auto d = std::make_shared<ScriptedDriver>("d1", caps);
    Harness h({d});
    try {
        h.engine->submit("nope", Op::RECEIPT, Json::object(), "r");
        ADD_FAILURE();
    } catch (const ValidationError& e) {
        EXPECT_EQ(std::string(e.what()), "Ismeretlen eszköz: nope");
        EXPECT_EQ(e.code(), ErrorCode::INTERNAL);
    }
    try {
        // For a cash movement the direction in the payload picks the capability. This device has
        // just can_cash_out, so "in" is refused and "out" passes.
        h.engine->submit("d1", Op::CASH_MOVEMENT, Json{{"direction", "in"}}, "c1");
        ADD_FAILURE();
    } catch (const ValidationError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Az eszköz (d1) nem támogatja ezt a műveletet: cash_movement");
        EXPECT_EQ(e.code(), ErrorCode::UNSUPPORTED_CAPABILITY);
    }
    EXPECT_NO_THROW(h.engine->submit("d1", Op::CASH_MOVEMENT, Json{{"direction", "out"}}, "c2"));
    h.drain();
    EXPECT_EQ(d->calls(), 1);
}

// Holds the first of three jobs in its driver, so that the two behind it stay QUEUED on the same
// device. That gives one job too late to cancel, one that can still be cancelled, and one that
// finishes normally.
TEST(RgJobEngine, ConfirmCancelAndWaitStable) {
    std::promise<void> release;
    auto d = std::make_shared<ScriptedDriver>("d1");
    d->push({0, false, DriverOutcome::sent_unconfirmed({}, Json{{"z", 1}}),
             release.get_future().share()});
    Harness h({d});
    auto busy = h.engine->submit("d1", Op::STORNO, Json::object(), "busy");
    auto behind = h.engine->submit("d1", Op::STORNO, Json::object(), "behind");
    auto third = h.engine->submit("d1", Op::STORNO, Json::object(), "third");
    h.run_until([&] { return h.job(busy.job.job_id).state == JobState::SENDING; });

    std::optional<JobRecord> waited;
    // No state change is coming for this job, so the wait ends by its 0.1 s on the steady time
    // that moves with each reading. Running out of time is not an error: the wait answers with the
    // job as it stands, still QUEUED.
    asio::co_spawn(h.io, h.engine->wait_stable(behind.job.job_id, 0.1),
                   [&](std::exception_ptr, JobRecord r) { waited = r; });
    h.run_until([&] { return waited.has_value(); });
    EXPECT_EQ(waited->state, JobState::QUEUED);

    try {
        h.engine->cancel(busy.job.job_id);
        ADD_FAILURE();
    } catch (const ConflictError& e) {
        EXPECT_EQ(std::string(e.what()), "A job már nem törölhető (állapot: SENDING)");
    }
    auto cancelled = h.engine->cancel(behind.job.job_id);
    EXPECT_EQ(cancelled.state, JobState::CANCELLED);
    release.set_value();
    h.drain();
    EXPECT_EQ(d->calls(), 2);  // busy and third; the cancelled one never reached the driver
    EXPECT_EQ(h.journal_of(behind.job.job_id), (Strings{"job.created", "job.state:CANCELLED"}));

    try {
        h.engine->confirm(third.job.job_id, "done");
        ADD_FAILURE();
    } catch (const ConflictError& e) {
        EXPECT_EQ(std::string(e.what()), "A job nem vár megerősítésre (állapot: DONE)");
    }
    try {
        h.engine->confirm(busy.job.job_id, "maybe");
        // As above, the narrower handler comes first, so that a wrong "not found" cannot pass for
        // the expected complaint about the outcome.
        ADD_FAILURE();
    } catch (const NotFoundError&) {
        ADD_FAILURE();
    } catch (const ValidationError& e) {
        EXPECT_EQ(std::string(e.what()), "Érvénytelen confirm-outcome: 'maybe'");
    }
    EXPECT_THROW(h.engine->confirm("missing", "done"), NotFoundError);
    EXPECT_THROW(h.engine->cancel("missing"), NotFoundError);

    auto failed = h.engine->confirm(busy.job.job_id, "failed", "nem jött ki");
    EXPECT_EQ(failed.state, JobState::FAILED);
    EXPECT_EQ(failed.error->at("error"), "OPERATOR_REPORTED_FAILURE");
    // The note is appended to the fixed message. Without a note the message ends after its first
    // sentence, as the next test checks.
    EXPECT_EQ(failed.error->at("message_hu"),
              "A kezelő sikertelennek jelölte a műveletet. Megjegyzés: nem jött ki");
    EXPECT_EQ(failed.note, "nem jött ki");
    EXPECT_TRUE(failed.action);  // the operator step stays on the job

    std::optional<JobRecord> stable;
    // A time of 0 still gives an answer, because the job is stable already.
    asio::co_spawn(h.io, h.engine->wait_stable(third.job.job_id, 0),
                   [&](std::exception_ptr, JobRecord r) { stable = r; });
    bool missing = false;
    // An unknown id ends the wait with an exception; the JobRecord handed over beside it is then
    // just a default one and is not looked at.
    asio::co_spawn(h.io, h.engine->wait_stable("missing", 1),
                   [&](std::exception_ptr e, JobRecord) { missing = e != nullptr; });
    h.drain();
    EXPECT_EQ(stable->state, JobState::DONE);
    EXPECT_TRUE(missing);
}

// The four scripted steps are used in order by z1, z2, s and z3. They show where the last closing
// number comes from, and what a confirmation without a note leaves behind.
TEST(RgJobEngine, ConfirmWithoutNoteAndDayCloseNumbers) {
    auto d = std::make_shared<ScriptedDriver>("d1");
    d->push({0, false, DriverOutcome::sent_unconfirmed({}, Json{{"z_no_estimated", 17}})});
    d->push({0, false, DriverOutcome::done(Json{{"z_no", 0}, {"z_no_estimated", 12}})});
    d->push({0, false, DriverOutcome::sent_unconfirmed({}, Json::object())});
    d->push({0, false, DriverOutcome::done(Json::object())});
    Harness h({d});
    auto z1 = h.engine->submit("d1", Op::DAY_CLOSE, Json::object(), "z1");
    h.drain();
    h.engine->confirm(z1.job.job_id, "done");
    // The number is recorded when the operator confirms. The driver gave no z_no here, so the
    // estimate of 17 is taken.
    EXPECT_EQ(h.store->day_get("d1").last_z_no, 17);
    EXPECT_EQ(h.job(z1.job.job_id).result->at("confirmed"), true);
    h.engine->submit("d1", Op::DAY_CLOSE, Json::object(), "z2");
    h.drain();
    // A z_no of 0 counts as no number, so the estimate of 12 is used although it is lower than the
    // 17 stored before.
    EXPECT_EQ(h.store->day_get("d1").last_z_no, 12);
    auto s = h.engine->submit("d1", Op::STORNO, Json::object(), "s");
    h.drain();
    auto f = h.engine->confirm(s.job.job_id, "failed");
    EXPECT_EQ(f.error->at("message_hu"), "A kezelő sikertelennek jelölte a műveletet.");
    // The job keeps no note at all, while the journal line always has the field and holds an empty
    // string.
    EXPECT_FALSE(f.note);
    EXPECT_EQ(h.journal->query().back()["data"], (Json{{"outcome", "failed"}, {"note", ""}}));
    h.engine->submit("d1", Op::DAY_CLOSE, Json::object(), "z3");
    h.drain();
    EXPECT_EQ(h.store->day_get("d1").last_z_no, 12);  // no number given: the stored one stays
}

// A register that refuses for want of an open day proves the day is not open, whatever the
// gateway last recorded: a register restarted closed (the simulator after a gateway restart), or
// one whose day was closed on its own keypad.
TEST(RgJobEngine, ARefusalForAClosedDayClosesTheRecordedDay) {
    // closes says whether the outcome must turn the recorded day to closed.
    struct Case {
        const char* name;
        std::optional<ErrorCode> fault;  // injected; none: the closed simulator refuses by itself
        Op op;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"receipt on a register restarted closed", std::nullopt, Op::RECEIPT, true},
        {"cash movement refused by the register", ErrorCode::DAY_NOT_OPEN, Op::CASH_MOVEMENT, true},
        {"a time-out proves nothing", ErrorCode::TIMEOUT, Op::RECEIPT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sim("s1");
        Harness h({s});
        // The store is told of an open day with a closing number of 7. The number matters later:
        // closing the day clears the opening time and the float but must keep the 7.
        h.store->day_set("s1", "open", "2026-07-27T09:00:00+02:00", 5000, 7);
        if (c.fault) {
            // With an injected fault the simulator is really opened first, so the failure can come
            // from the fault alone and not from the register's own closed day.
            s->execute(Op::DAY_OPEN, Json{{"float_amount", 0}}, {});
            s->inject_fault(*c.fault);
        }
        Json body = c.op == Op::RECEIPT ? receipt("r1")
                                        : Json{{"ref", "r1"}, {"direction", "in"}, {"amount", 500}};
        auto r = h.engine->submit("s1", c.op, body, "r1");
        h.drain();
        ASSERT_EQ(h.job(r.job.job_id).state, JobState::FAILED);
        if (!c.closes) {
            EXPECT_EQ(h.store->day_get("s1").state, "open");
            // Three updates, QUEUED, SENDING and FAILED, and no day.update: after a time-out the
            // day may well still be open.
            EXPECT_EQ(h.event_types(), (Strings{"job.update", "job.update", "job.update"}));
            continue;
        }
        EXPECT_EQ(h.event_types(),
                  (Strings{"job.update", "job.update", "job.update", "day.update"}));
        EXPECT_EQ(dump_compact(h.events.back()),
                  R"({"type":"day.update","device_id":"s1","day_state":{"state":"closed",)"
                  R"("opened_at":null,"float_amount":null,"last_z_no":7}})");
        // Refused again: the day is already recorded closed, so nothing more is told.
        if (c.fault) s->inject_fault(*c.fault);
        h.events.clear();
        h.engine->submit("s1", c.op, body, "r2");
        h.drain();
        EXPECT_EQ(h.event_types(), (Strings{"job.update", "job.update", "job.update"}));
    }
}

// The first harness leaves four unfinished kinds of work behind: jobs in SENDING and PRINTING, two
// queued ones, and one for a device that the second harness does not have. Recovery settles the
// first two, and resume_queued then starts the rest.
TEST(RgJobEngine, RecoveryAfterRestart) {
    fs::path dir;
    std::string sending, printing, q1, q2, other;
    {
        auto d = std::make_shared<ScriptedDriver>("d1");
        Harness h({d});
        h.owns = false;
        dir = h.dir;
        // Jobs as a crashed run left them: written straight into the store.
        auto mk = [&](const std::string& ref) {
            // Creating through the store puts nothing in the engine's queue and nothing in the
            // journal, which is why the recovered jobs later show a single line,
            // job.state:UNKNOWN, with no job.created.
            return h.store->create(ref, "d1", Op::STORNO, Json{{"ref", ref}}).job.job_id;
        };
        sending = mk("s");
        h.store->transition(sending, JobState::SENDING);
        printing = mk("p");
        h.store->transition(printing, JobState::SENDING);
        h.store->transition(printing, JobState::PRINTING);
        // The second between the two creations gives q1 and q2 different times, so the order in
        // which they are resumed can be checked.
        h.clock.advance(1s);
        q1 = mk("q1");
        h.clock.advance(1s);
        q2 = mk("q2");
        other = h.store->create("o", "gone", Op::STORNO, Json::object()).job.job_id;
        h.engine.reset();
    }
    auto d = std::make_shared<ScriptedDriver>("d1");
    Harness h({d}, dir);
    h.engine->startup_recovery();
    for (const auto& id : {sending, printing}) {
        auto job = h.job(id);
        // A job in SENDING or PRINTING may have reached the register, so it is not run again. It
        // waits as UNKNOWN for an operator, and the confirm at the end of this test resolves one
        // of them.
        EXPECT_EQ(job.state, JobState::UNKNOWN);
        EXPECT_EQ(job.action->at("action"), "RESOLVE_UNKNOWN");
        EXPECT_EQ(h.journal_of(id), Strings{"job.state:UNKNOWN"});
    }
    EXPECT_EQ(h.journal->query()[0]["data"],
              (Json{{"state", "UNKNOWN"}, {"reason", "recovery_scan"}}));
    EXPECT_EQ(d->calls(), 0);
    // The count includes the job of the missing device: q1, q2 and other make 3, although just two
    // of them reach a driver.
    EXPECT_EQ(h.engine->resume_queued(), 3u);
    h.drain();
    EXPECT_EQ(d->calls(), 2);
    EXPECT_EQ(d->payload(0)["ref"], "q1");
    EXPECT_EQ(d->payload(1)["ref"], "q2");
    EXPECT_EQ(h.job(q1).state, JobState::DONE);
    EXPECT_EQ(h.job(q2).state, JobState::DONE);
    EXPECT_EQ(h.job(other).state, JobState::QUEUED);  // its device is no longer configured
    EXPECT_EQ(h.engine->confirm(printing, "done").state, JobState::DONE);
}

// A waiting job is escalated once by each engine. The memory of that is not stored, so a restarted
// engine tells it again.
TEST(RgJobEngine, EscalationOncePerRun) {
    fs::path dir;
    std::string id;
    {
        auto d = std::make_shared<ScriptedDriver>("d1");
        d->push({0, false, DriverOutcome::awaiting_operator({}, Json::object())});
        Harness h({d});
        h.owns = false;
        dir = h.dir;
        id = h.engine->submit("d1", Op::STORNO, Json::object(), "x").job.job_id;
        h.drain();
        h.events.clear();
        h.clock.advance(599s);
        // The limit counts as reached when it is met exactly: 599 s gives nothing, 600 s
        // escalates, and the next scan stays silent.
        EXPECT_EQ(h.engine->scan_escalations(600), 0);
        h.clock.advance(1s);
        EXPECT_EQ(h.engine->scan_escalations(600), 1);
        EXPECT_EQ(h.engine->scan_escalations(600), 0);
        ASSERT_EQ(h.events.size(), 1u);
        EXPECT_EQ(h.events[0]["type"], "job.escalation");
        EXPECT_EQ(h.events[0]["waiting_s"], 600);
        EXPECT_EQ(h.events[0]["job"]["job_id"], id);
        h.engine.reset();
    }
    Harness h({std::make_shared<ScriptedDriver>("d1")}, dir);
    // The new harness starts its clock at the original moment, which is also when the job was
    // stored, so the wait is 700.7 s and not the sum of both runs. It is reported in whole
    // seconds, cut down to 700.
    h.clock.advance(700.7s);
    EXPECT_EQ(h.engine->scan_escalations(600), 1);
    EXPECT_EQ(h.events[0]["waiting_s"], 700);
}

// Four devices cover the cases: two days open since now, one closed, and one open without an
// opening time.
TEST(RgJobEngine, OpenDayScans) {
    Harness h({std::make_shared<ScriptedDriver>("a"), std::make_shared<ScriptedDriver>("b"),
               std::make_shared<ScriptedDriver>("c"), std::make_shared<ScriptedDriver>("d")});
    h.store->day_set("a", "open", now_local_iso(h.clock.clock()));
    h.store->day_set("b", "open", now_local_iso(h.clock.clock()));
    h.store->day_set("c", "closed");
    h.store->day_set("d", "open");  // open without an opening time
    // Without an age limit each open day is reported, hence a, b and d, and the warning carries a
    // null error.
    EXPECT_EQ(h.engine->scan_open_days("z_guard", std::nullopt), 3);
    EXPECT_EQ(h.events[0]["kind"], "z_guard");
    EXPECT_EQ(h.events[0]["device_id"], "a");
    EXPECT_TRUE(h.events[0]["error"].is_null());
    h.events.clear();
    h.clock.advance(23h + 59min);
    // 23 h 59 min is 86340 s, below the limit, so a and b are left out. The day without a time
    // cannot prove its age and is reported. One more minute makes exactly 86400 s, which is enough
    // for all three.
    EXPECT_EQ(h.engine->scan_open_days("max_age", 86400), 1);  // only the one without a time
    h.clock.advance(1min);
    EXPECT_EQ(h.engine->scan_open_days("max_age", 86400), 3);
    EXPECT_EQ(h.events.back()["error"], "DAY_CLOSE_REQUIRED");
    // Index 0 is still the warning of the scan before, for d; the second scan starts at index 1
    // with a.
    EXPECT_EQ(dump_compact(h.events[1]),
              R"({"type":"day.warning","kind":"max_age","device_id":"a","day_state":)" +
                  dump_compact(h.store->day_get("a").to_json()) +
                  R"(,"error":"DAY_CLOSE_REQUIRED"})");
}

// The throwing listener stands between the harness's own and the counting one, so the count shows
// that the engine goes on to the next listener after a throw.
TEST(RgJobEngine, ListenerFailureDoesNotStopOthers) {
    Harness h({std::make_shared<ScriptedDriver>("d1")});
    int later = 0;
    h.engine->subscribe([](const Json&) { throw std::runtime_error("listener"); });
    h.engine->subscribe([&](const Json&) { ++later; });
    h.engine->emit_event(Json{{"type", "x"}});
    EXPECT_EQ(later, 1);
}

TEST(RgJobEngine, ParseIsoTime) {
    auto t = parse_iso_time("2026-07-28T14:05:09+02:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count(),
              1785240309);
    // The same instant written in another offset must give an equal value. Below, a text with a
    // space, no seconds and no offset is refused, and so is an empty one, instead of being read in
    // some default zone.
    EXPECT_EQ(parse_iso_time("2026-07-28T12:05:09+00:00"), t);
    EXPECT_FALSE(parse_iso_time("2026-07-28 14:05"));
    EXPECT_FALSE(parse_iso_time(""));
}

// Many devices and jobs with random faults and resubmissions: every job ends stable and no ref
// is ever printed twice by the simulated register.
TEST(RgJobEngine, ConcurrentDevicesNeverPrintTwice) {
    std::vector<std::shared_ptr<Driver>> drivers;
    std::vector<std::shared_ptr<SimDriver>> sims;
    for (int i = 0; i < 6; ++i) {
        // Of the six devices dev2 and dev5 are blind, so both ways of ending without an error
        // occur.
        auto s = sim("dev" + std::to_string(i), i % 3 == 2 ? "blind" : "ack");
        // The day is opened directly on the simulator, before the harness exists, so no opening
        // jobs or events mix with the receipts.
        s->execute(Op::DAY_OPEN, Json::object(), {});
        sims.push_back(s);
        drivers.push_back(s);
    }
    Harness h(drivers);
    // A fixed seed with plain remainders gives the same requests on every platform, because the
    // generator's sequence is set by the standard while the library's distributions are not. Just
    // the interleaving with the drivers varies.
    std::mt19937 rng(12345);
    const ErrorCode faults[] = {ErrorCode::TIMEOUT, ErrorCode::DEVICE_OFFLINE,
                                ErrorCode::INPUT_REJECTED};
    std::map<std::string, std::string> ref_device;
    for (int round = 0; round < 3; ++round) {
        for (int n = 0; n < 30; ++n) {
            int dev = static_cast<int>(rng() % sims.size());
            if (rng() % 4 == 0) sims[dev]->inject_fault(faults[rng() % 3]);
            // Most refs are new; some are sent again, failed ones then run once more.
            std::string ref;
            if (!ref_device.empty() && rng() % 3 == 0) {
                // The map is ordered, so the same random number picks the same ref in each run.
                // The device is read back from the stored name, "dev4" giving 4, since sending the
                // ref to another device would throw a ConflictError.
                auto it = ref_device.begin();
                std::advance(it, rng() % ref_device.size());
                ref = it->first;
                dev = std::stoi(it->second.substr(3));
            } else {
                ref = "r" + std::to_string(round) + "_" + std::to_string(n);
                ref_device[ref] = "dev" + std::to_string(dev);
            }
            h.engine->submit("dev" + std::to_string(dev), Op::RECEIPT, receipt(ref, 100 + n), ref);
            // Runs what is ready without waiting, so that further submissions arrive while earlier
            // jobs are in their drivers. A ref sent again then meets a job in almost any state.
            h.io.poll();
        }
        h.drain();
    }
    auto all = h.store->list_in_states(ALL_JOB_STATES);
    // One job for each ref, however often it was sent: a retry must not create a second record.
    EXPECT_EQ(all.size(), ref_device.size());
    for (const auto& job : all) {
        EXPECT_TRUE(is_stable(job.state)) << job.ref << " " << to_string(job.state);
        auto& s = *sims[std::stoi(job.device_id.substr(3))];
        EXPECT_LE(s.prints_of(job.ref), 1) << job.ref;
        // Checks both directions: a job that counts as done or sent has printed exactly once, and
        // one that ended FAILED has printed nothing, so that retrying it cannot produce a second
        // receipt.
        EXPECT_EQ(s.prints_of(job.ref) == 1,
                  job.state == JobState::DONE || job.state == JobState::SENT_UNCONFIRMED)
            << job.ref;
    }
}

}  // namespace

namespace {

// A direct call on a driver takes its turn behind the running job of that device, so the two never
// use the driver at once.
TEST(RgJobEngine, DeviceCallsWaitForTheRunningJob) {
    std::promise<void> release;
    auto d = std::make_shared<ScriptedDriver>("d1");
    d->push({0, false, DriverOutcome::done(Json::object()), release.get_future().share()});
    Harness h({d});
    auto job = h.engine->submit("d1", Op::STORNO, Json::object(), "x").job;
    h.run_until([&] { return h.job(job.job_id).state == JobState::SENDING; });
    std::optional<Json> probe;
    std::optional<std::string> state_seen;
    boost::asio::co_spawn(h.io,
                          h.engine->with_device("d1", [&](Driver& drv) { return drv.health(); }),
                          [&](std::exception_ptr, Json j) {
                              probe = j;
                              // Notes the job's state at the moment the device call answers. DONE
                              // shows that the call waited for the outcome to be stored, not just
                              // for the driver to return.
                              state_seen = std::string(to_string(h.job(job.job_id).state));
                          });
    h.io.restart();
    // This runs on real time, giving the device call 50 ms in which to break in wrongly. The
    // restart before it is needed in case the loop ran out of work.
    h.io.run_for(50ms);
    EXPECT_FALSE(probe);
    release.set_value();
    h.drain();
    ASSERT_TRUE(probe);
    EXPECT_EQ(*probe, (Json{{"state", "unknown"}}));
    EXPECT_EQ(state_seen, "DONE");
    bool unknown_device = false;
    boost::asio::co_spawn(h.io, h.engine->with_device("nope", [](Driver&) { return Json(); }),
                          [&](std::exception_ptr e, Json) { unknown_device = e != nullptr; });
    h.drain();
    EXPECT_TRUE(unknown_device);
}

}  // namespace

namespace {

// The waiting request is woken by the engine's own announcement: with a poll interval of an
// hour it still answers as soon as the job is DONE.
TEST(RgJobEngine, WaitStableWakesOnTheJobsOwnTransition) {
    std::promise<void> release;
    auto d = std::make_shared<ScriptedDriver>("d1");
    // The printing report goes out before the gate, so the job rests in PRINTING, which is not
    // stable, and the wait must still be open.
    d->push({1, false, DriverOutcome::done(Json::object()), release.get_future().share()});
    Harness h({d}, {},
              [](EngineOptions& o, StoreOptions&) { o.wait_poll = std::chrono::hours(1); });
    h.steady_step = 0ms;  // the deadline never passes on its own
    auto job = h.engine->submit("d1", Op::STORNO, Json::object(), "w").job;
    std::optional<JobRecord> answered;
    boost::asio::co_spawn(h.io, h.engine->wait_stable(job.job_id, 300),
                          [&](std::exception_ptr, JobRecord j) { answered = j; });
    h.run_until([&] { return h.job(job.job_id).state == JobState::PRINTING; });
    EXPECT_FALSE(answered);
    release.set_value();
    // run_until gives up after 60 s, far below the polling hour, so an answer in time can come
    // just from the wake-up.
    h.run_until([&] { return answered.has_value(); });
    EXPECT_EQ(answered->state, JobState::DONE);
    EXPECT_EQ(h.engine->get_job(job.job_id)->updated_at, answered->updated_at);
}

// A commit that falls between a waiting request's two reads (the store's state and the
// writer's marks of changes whose lines are not on disk yet; its own or the shared poll's) must
// not let the wait give the job before its line is on disk, nor give it as it was while calling
// it stable.
TEST(RgJobEngine, AWaitGivesAChangeOnlyOnceItsLineIsOnDisk) {
    auto d = std::make_shared<ScriptedDriver>("d1");
    std::atomic<int> transitions{0};
    std::atomic<bool> reader_held{false}, disk_full{true};
    std::promise<void> outcome_writing, reader_in, line_tried;
    auto outcome_writing_f = outcome_writing.get_future().share();
    auto reader_in_f = reader_in.get_future().share();
    auto line_tried_f = line_tried.get_future().share();
    auto ready = [](const std::shared_future<void>& f) {
        return f.wait_for(0s) == std::future_status::ready;
    };
    Harness h({d}, {}, [&](EngineOptions& o, StoreOptions& s) {
        o.retry_first = 1ms;
        o.retry_longest = 1ms;
        // The outcome's write (the second transition, after SENDING) waits, before the writer
        // marks it, until a wait is reading the job's state from the store...
        s.fault = [&](std::string_view op) {
            // The count goes up just for "transition", thanks to the short circuit, and equals 2 a
            // single time. That also keeps set_value from being called twice, which would throw.
            if (op != "transition" || ++transitions != 2) return;
            outcome_writing.set_value();
            reader_in_f.wait_for(30s);
        };
        // ...and that read goes on only once the outcome is committed and its line was tried.
        s.read_fault = [&](std::string_view op) {
            // Holds the first state read that comes after the outcome's write has begun. The
            // exchange is tried last, so earlier reads do not use up the one chance, and later
            // reads pass freely.
            if ((op != "state_of" && op != "states_of") || !ready(outcome_writing_f) ||
                reader_held.exchange(true))
                return;
            reader_in.set_value();
            line_tried_f.wait_for(30s);
        };
    });
    h.steady_step = 0ms;  // the deadline never passes on its own
    bool tried = false;
    h.journal->set_fault([&] {
        // job.created is written before the outcome and passes untouched. From the outcome on, the
        // first attempt is announced once and then fails, like the ones after it, until disk_full
        // is cleared.
        if (ready(outcome_writing_f) && !tried) {
            tried = true;
            line_tried.set_value();
        }
        if (disk_full && tried) throw JournalError("journal: write: No space left on device");
    });
    const std::string id = h.engine->submit("d1", Op::STORNO, Json::object(), "w").job.job_id;
    std::optional<JobRecord> answered;
    Strings lines_when_answered;
    boost::asio::co_spawn(h.io, h.engine->wait_stable(id, 300),
                          [&](std::exception_ptr, JobRecord j) {
                              answered = j;
                              // The journal is read at the very moment of the answer. Read after
                              // the loop had ended, the line would be there in any case and prove
                              // nothing.
                              lines_when_answered = h.journal_of(id);
                          });
    h.run_until([&] {
        // The line may reach the disk once the wait's read is over.
        if (reader_held && ready(line_tried_f)) disk_full = false;
        return answered.has_value();
    });
    // Shows that the intended overlap took place; without it the checks below could pass on an
    // ordinary run.
    EXPECT_TRUE(reader_held);
    EXPECT_EQ(answered->state, JobState::DONE);
    EXPECT_EQ(lines_when_answered, (Strings{"job.created", "job.state:DONE"}));
    EXPECT_EQ(h.states_of(id), (Strings{"QUEUED", "SENDING", "DONE"}));
}

// Many jobs on several devices at once share the writer's batches: each ends stable with its
// own two journal lines and its events in order, and the lines are on disk before the events.
TEST(RgJobEngine, BurstOnSeveralDevicesEndsStableWithOneLineEach) {
    std::vector<std::shared_ptr<Driver>> drivers;
    for (int i = 0; i < 4; ++i) {
        auto s = sim("dev" + std::to_string(i), i == 3 ? "blind" : "ack");
        s->execute(Op::DAY_OPEN, Json::object(), {});
        drivers.push_back(s);
    }
    Harness h(drivers);
    std::vector<Json> lines_seen_at_event;
    h.engine->subscribe([&](const Json& e) {
        if (e["type"] != "job.update") return;
        const std::string id = e["job"]["job_id"].get<std::string>();
        // SENT_UNCONFIRMED counts as stable, so 30 DONE jobs and 10 blind ones add up to the 40
        // entries expected below, one for each job. Every entry must see two lines, the creation
        // and the outcome.
        if (is_stable(*job_state_from_string(e["job"]["state"].get<std::string>())))
            lines_seen_at_event.push_back(Json{{"job", id}, {"lines", h.journal_of(id).size()}});
    });
    std::vector<std::optional<SubmitResult>> results(40);
    for (int n = 0; n < 40; ++n) {
        const std::string ref = "burst-" + std::to_string(n);
        boost::asio::co_spawn(
            h.io,
            h.engine->submit_async("dev" + std::to_string(n % 4), Op::RECEIPT, receipt(ref), ref),
            [&, n](std::exception_ptr e, SubmitResult r) {
                ASSERT_FALSE(e);
                results[static_cast<std::size_t>(n)] = r;
            });
    }
    h.drain();
    for (int n = 0; n < 40; ++n) {
        ASSERT_TRUE(results[static_cast<std::size_t>(n)]) << n;
        const std::string id = results[static_cast<std::size_t>(n)]->job.job_id;
        const bool blind = n % 4 == 3;
        EXPECT_EQ(h.journal_of(id),
                  (Strings{"job.created", blind ? "job.state:SENT_UNCONFIRMED" : "job.state:DONE"}))
            << n;
        EXPECT_EQ(h.states_of(id), blind ? (Strings{"QUEUED", "SENDING", "SENT_UNCONFIRMED"})
                                         : (Strings{"QUEUED", "SENDING", "PRINTING", "DONE"}))
            << n;
    }
    ASSERT_EQ(lines_seen_at_event.size(), 40u);
    for (const auto& seen : lines_seen_at_event) EXPECT_EQ(seen["lines"], 2) << seen.dump();
}

// A journal that cannot be written holds the change's event (and a waiting answer) until a
// later attempt succeeds; the line is then there exactly once.
TEST(RgJobEngine, FailedJournalAppendHoldsTheEventUntilTheRetrySucceeds) {
    // The job is created while the journal still works, so its first line exists. The fault is set
    // before the loop runs and so meets the outcome's line.
    auto d = std::make_shared<ScriptedDriver>("d1");
    Harness h({d}, {}, [](EngineOptions& o, StoreOptions&) {
        o.retry_first = 1ms;
        o.retry_longest = 1ms;
    });
    auto job = h.engine->submit("d1", Op::STORNO, Json::object(), "j").job;
    std::mutex m;
    std::condition_variable cv;
    int failures = 0;
    bool disk_full = true;
    h.journal->set_fault([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!disk_full) return;
        ++failures;
        cv.notify_all();
        throw JournalError("journal: write: No space left on device");
    });
    std::optional<JobRecord> answered;
    boost::asio::co_spawn(h.io, h.engine->wait_stable(job.job_id, 300),
                          [&](std::exception_ptr, JobRecord j) { answered = j; });
    // The run reaches DONE in the store, but its line does not reach the journal.
    h.run_until([&] {
        std::lock_guard<std::mutex> lock(m);
        // Three refusals mean the first attempt and two retries, so the retrying is under way when
        // the views are compared.
        return failures >= 3;
    });
    EXPECT_EQ(h.store->get(job.job_id)->state, JobState::DONE);
    // SENDING has no journal line of its own and was announced as usual; DONE is in the store but
    // is held back from the events and from the waiting request.
    EXPECT_EQ(h.states_of(job.job_id), (Strings{"QUEUED", "SENDING"}));
    EXPECT_TRUE(!answered || answered->state != JobState::DONE);
    {
        std::lock_guard<std::mutex> lock(m);
        disk_full = false;
    }
    h.drain();
    EXPECT_EQ(h.states_of(job.job_id), (Strings{"QUEUED", "SENDING", "DONE"}));
    EXPECT_EQ(h.journal_of(job.job_id), (Strings{"job.created", "job.state:DONE"}));
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->state, JobState::DONE);
}

// A crash after the store committed a change and before the journal had its line: the next
// start writes the line from the store, with its own time and marked as recovered, before
// anything else; lines the journal already has are not written twice.
TEST(RgJobEngine, StartRestoresLinesAStopBetweenCommitAndJournalLost) {
    fs::path dir;
    std::string job_id, created_ts;
    {
        auto d = std::make_shared<ScriptedDriver>("d1");
        Harness h({d}, {}, [](EngineOptions& o, StoreOptions&) {
            o.retry_first = 1ms;
            o.retry_longest = 1ms;
        });
        h.owns = false;
        dir = h.dir;
        auto first = h.engine->submit("d1", Op::STORNO, Json::object(), "kept");
        h.drain();
        std::atomic<bool> crashed{false};  // set on the journal's thread
        h.journal->set_fault([&] {
            crashed = true;
            throw JournalError("journal: killed");
        });
        // The submission may end with an error when the engine stops, but a result would mean that
        // a job was announced while its line was missing.
        boost::asio::co_spawn(h.io,
                              h.engine->submit_async("d1", Op::STORNO, Json::object(), "lost"),
                              [&](std::exception_ptr e, SubmitResult) {
                                  if (!e) ADD_FAILURE() << "announced without its journal line";
                              });
        // The fault fires when the line is about to be written, and the store has committed the
        // job by then. Stopping here leaves exactly the gap that recovery has to close.
        h.run_until([&] { return crashed.load(); });
        // The process dies here: nothing after the commit happens.
        h.engine->shutdown();
        auto lost = h.store->list_in_states({JobState::QUEUED});
        ASSERT_EQ(lost.size(), 1u);
        job_id = lost[0].job_id;
        created_ts = lost[0].created_at;
        // The hook refers to crashed, which is destroyed before the harness, so it is taken out
        // before this scope ends. The next line then shows that the lost job has no line at all.
        h.journal->set_fault(nullptr);
        EXPECT_EQ(h.journal_of(job_id), Strings{});
        (void)first;
    }
    Harness again({std::make_shared<ScriptedDriver>("d1")}, dir);
    // The five minutes set the job's own time apart from the time of recovery: the restored line
    // must carry the first in ts and the second in recovered_at.
    again.clock.advance(std::chrono::minutes(5));
    again.engine->startup_recovery();
    EXPECT_EQ(again.journal_of(job_id), (Strings{"job.created"}));
    const auto lines = again.journal->query();
    const Json restored = lines.back();
    EXPECT_EQ(restored["job_id"], job_id);
    EXPECT_EQ(restored["ts"], created_ts);
    EXPECT_EQ(restored["data"]["recovered_at"], now_local_iso(again.clock.clock()));
    EXPECT_EQ(restored["data"]["payload"], (Json::object()));
    // Every other job has its lines once; a second start adds nothing.
    std::map<std::string, int> per_kind;
    for (const auto& l : lines)
        per_kind[l["ref"].get<std::string>() + " " + l["kind"].get<std::string>()]++;
    EXPECT_EQ(per_kind["kept job.created"], 1);
    EXPECT_EQ(per_kind["lost job.created"], 1);
    // Recovery can be repeated: the first pass emptied the outbox, so the second has nothing to
    // write.
    again.engine->startup_recovery();
    EXPECT_EQ(again.journal->query().size(), lines.size());
    EXPECT_TRUE(again.store->outbox_pending().empty());
}

// A store that refuses writes for a while (no descriptors left, a held lock) delays a job's
// start and outcome; both are tried again until stored, so the job never stays behind.
TEST(RgJobEngine, FailedStartAndOutcomeWritesAreRetriedUntilStored) {
    auto d = std::make_shared<ScriptedDriver>("d1");
    std::atomic<int> refusals{0};
    std::atomic<bool> refusing{false};
    Harness h({d}, {}, [&](EngineOptions& o, StoreOptions& so) {
        o.retry_first = 1ms;
        o.retry_longest = 1ms;
        so.fault = [&](std::string_view op) {
            // Both names are refused, so a state change cannot get through whether it is written
            // singly or in a batch. The first job was already stored as QUEUED before refusing was
            // set.
            if (refusing && (op == "transition" || op == "batch")) {
                ++refusals;
                throw StoreError("job store: unable to open database file", 14);
            }
        };
    });
    auto a = h.engine->submit("d1", Op::STORNO, Json::object(), "a").job;
    refusing = true;
    h.run_until([&] { return refusals >= 5; });
    // The driver is not called until SENDING is stored, so the job is still QUEUED after five
    // refusals, and the failed attempts leave no extra events.
    EXPECT_EQ(h.job(a.job_id).state, JobState::QUEUED);
    refusing = false;
    h.drain();
    EXPECT_EQ(h.job(a.job_id).state, JobState::DONE);
    EXPECT_EQ(h.states_of(a.job_id), (Strings{"QUEUED", "SENDING", "DONE"}));

    // The same for the outcome: the driver has answered, the write of DONE is refused first.
    std::promise<void> release;
    d->push({0, false, DriverOutcome::done(Json::object()), release.get_future().share()});
    auto b = h.engine->submit("d1", Op::STORNO, Json::object(), "b").job;
    h.run_until([&] { return h.job(b.job_id).state == JobState::SENDING; });
    refusing = true;
    // The job is held in its driver, so the count starts again from 0 and the next five refusals
    // belong to the outcome's write.
    refusals = 0;
    release.set_value();
    h.run_until([&] { return refusals >= 5; });
    EXPECT_EQ(h.job(b.job_id).state, JobState::SENDING);
    refusing = false;
    h.drain();
    EXPECT_EQ(h.job(b.job_id).state, JobState::DONE);
    EXPECT_EQ(h.journal_of(b.job_id), (Strings{"job.created", "job.state:DONE"}));
    // One call for each job: a refused outcome is written again, but the driver is not run again,
    // which would print twice.
    EXPECT_EQ(d->calls(), 2);
}

// A journal that cannot be written holds only what waits for its lines: a submission is
// answered by its hold with the job as clients may see it (QUEUED, neither announced nor run),
// a wait ends at its time, the fault is reported, and a job of another device whose lines are
// on disk goes on to its start and its printing report. Once the journal takes lines again,
// everything follows in order, each line once.
TEST(RgJobEngine, AnUnwritableJournalHoldsOnlyWhatWaitsForItsLines) {
    std::promise<void> release;
    auto d1 = std::make_shared<ScriptedDriver>("d1");
    auto d2 = std::make_shared<ScriptedDriver>("d2");
    d2->push({1, false, DriverOutcome::done(Json::object()), release.get_future().share()});
    Harness h({d1, d2}, {}, [](EngineOptions& o, StoreOptions&) {
        o.retry_first = 1ms;
        o.retry_longest = 1ms;
    });
    // Its line is on disk; its run starts once the loop runs, after the journal broke.
    const std::string other =
        h.engine->submit("d2", Op::STORNO, Json::object(), "other").job.job_id;
    std::atomic<bool> disk_full{true};
    h.journal->set_fault([&] {
        if (disk_full) throw JournalError("journal: write: No space left on device");
    });
    std::optional<SubmitResult> answered;
    // The last argument is how long the request may be held while the line cannot be written.
    // After that it is answered with the job as QUEUED, which is no error and no duplicate.
    asio::co_spawn(h.io, h.engine->submit_async("d1", Op::STORNO, Json::object(), "held", 0.5),
                   [&](std::exception_ptr e, SubmitResult r) {
                       if (!e) answered = r;
                   });
    // Three events of the other job, QUEUED, SENDING and PRINTING, show that a device whose lines
    // are on disk is not stopped by the fault.
    h.run_until([&] { return answered.has_value() && h.states_of(other).size() == 3; });
    const std::string held = answered->job.job_id;
    EXPECT_EQ(answered->job.state, JobState::QUEUED);
    EXPECT_FALSE(answered->duplicate);
    // Not even QUEUED has been announced for the held job, because its job.created line is
    // missing, and its driver stays idle for the same reason.
    EXPECT_EQ(h.states_of(held), Strings{});
    EXPECT_EQ(d1->calls(), 0);
    EXPECT_EQ(h.states_of(other), (Strings{"QUEUED", "SENDING", "PRINTING"}));
    auto fault = h.engine->journal_fault();
    ASSERT_TRUE(fault);
    EXPECT_NE((*fault)["error"].get<std::string>().find("No space left"), std::string::npos);
    // Just the creation of the held job is waiting; the SENDING and PRINTING of the other one
    // write no line and so are not counted.
    EXPECT_EQ((*fault)["pending_lines"], 1);

    std::optional<JobRecord> waited, read;
    asio::co_spawn(h.io, h.engine->wait_stable(held, 0.1),
                   [&](std::exception_ptr, JobRecord r) { waited = r; });
    asio::co_spawn(h.io, h.engine->read_job(held),
                   [&](std::exception_ptr, std::optional<JobRecord> r) { read = r; });
    h.run_until([&] { return waited.has_value() && read.has_value(); });
    EXPECT_EQ(waited->state, JobState::QUEUED);
    EXPECT_EQ(read->state, JobState::QUEUED);

    disk_full = false;
    release.set_value();
    h.drain();
    EXPECT_FALSE(h.engine->journal_fault());
    EXPECT_EQ(h.states_of(held), (Strings{"QUEUED", "SENDING", "DONE"}));
    EXPECT_EQ(h.journal_of(held), (Strings{"job.created", "job.state:DONE"}));
    EXPECT_EQ(h.states_of(other), (Strings{"QUEUED", "SENDING", "PRINTING", "DONE"}));
    EXPECT_EQ(h.journal_of(other), (Strings{"job.created", "job.state:DONE"}));
    EXPECT_EQ(d1->calls(), 1);
}

// A device's next job goes to SENDING while the line of the job before it is on its way to the
// disk, and its driver is called only once that line is there. A crash inside that window
// leaves a job that never reached its register: the next start queues it again and runs it
// once. A job whose driver may have been called (the line it waited for is on disk) is UNKNOWN.
// Nothing is announced before its line, and a device's events keep the order of its jobs.
TEST(RgJobEngine, ACrashWhileTheLineBeforeAStartIsOnItsWayQueuesTheJobAgain) {
    fs::path dir;
    std::string a, b, c1, c2;
    {
        auto d1 = std::make_shared<ScriptedDriver>("d1");
        auto d2 = std::make_shared<ScriptedDriver>("d2");
        std::promise<void> release_a, release_c1, release_c2;
        d1->push({0, false, DriverOutcome::done(Json::object()), release_a.get_future().share()});
        d2->push({0, false, DriverOutcome::done(Json::object()), release_c1.get_future().share()});
        d2->push({0, false, DriverOutcome::done(Json::object()), release_c2.get_future().share()});
        Harness h({d1, d2}, {}, [](EngineOptions& o, StoreOptions&) {
            o.retry_first = 1ms;
            o.retry_longest = 1ms;
        });
        h.owns = false;
        dir = h.dir;
        // Reads the state the store has committed, which can be ahead of what read_job and the
        // events give to clients. The two stages below depend on that difference.
        auto state_is = [&](const std::string& id, JobState s) {
            return h.store->state_of(id) == std::optional<JobState>(s);
        };
        std::vector<std::string> unwritten_at_event;
        h.engine->subscribe([&](const Json& e) {
            const std::string id = e["job"]["job_id"].get<std::string>();
            const std::string state = e["job"]["state"].get<std::string>();
            if (state == "DONE" && h.journal_of(id).size() != 2) unwritten_at_event.push_back(id);
        });

        // d2: the line of C1's outcome is held back until C2's SENDING is in the store.
        c1 = h.engine->submit("d2", Op::STORNO, Json::object(), "c1").job.job_id;
        c2 = h.engine->submit("d2", Op::STORNO, Json::object(), "c2").job.job_id;
        h.run_until([&] { return d2->calls() == 1; });
        std::atomic<bool> slow{true}, overlapped{false};
        h.journal->set_fault([&] {
            // Just the first write after the hook is set is slowed, which is the outcome line of
            // c1. It waits on the journal's thread until the loop has stored SENDING for c2, and
            // gives up after 30 s.
            if (!slow.exchange(false)) return;
            const auto limit = std::chrono::steady_clock::now() + 30s;
            while (!state_is(c2, JobState::SENDING) && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
            // Both conditions together describe the window: c2 is stored as SENDING, yet the
            // driver has been called just for c1.
            overlapped = state_is(c2, JobState::SENDING) && d2->calls() == 1;
        });
        release_c1.set_value();
        h.run_until([&] { return d2->calls() == 2; });
        EXPECT_TRUE(overlapped);
        EXPECT_EQ(h.states_of(c1), (Strings{"QUEUED", "SENDING", "DONE"}));
        EXPECT_EQ(h.states_of(c2), (Strings{"QUEUED", "SENDING"}));
        auto done_c1 = std::find_if(h.events.begin(), h.events.end(), [&](const Json& e) {
            return e["job"]["job_id"] == c1 && e["job"]["state"] == "DONE";
        });
        auto sending_c2 = std::find_if(h.events.begin(), h.events.end(), [&](const Json& e) {
            return e["job"]["job_id"] == c2 && e["job"]["state"] == "SENDING";
        });
        // Although c2 went to SENDING before the line of c1 was written, its event must still
        // follow the DONE of c1.
        EXPECT_LT(done_c1 - h.events.begin(), sending_c2 - h.events.begin());

        // d1: A's outcome is stored, its line never reaches the journal; B goes to SENDING.
        a = h.engine->submit("d1", Op::STORNO, Json::object(), "a").job.job_id;
        b = h.engine->submit("d1", Op::STORNO, Json::object(), "b").job.job_id;
        h.run_until([&] { return d1->calls() == 1; });
        std::atomic<int> failures{0};
        h.journal->set_fault([&] {
            ++failures;
            throw JournalError("journal: killed");
        });
        release_a.set_value();
        // Two failures show that the line of a is being retried in vain while b already stands in
        // SENDING in the store, waiting for it.
        h.run_until([&] { return state_is(b, JobState::SENDING) && failures >= 2; });
        std::optional<JobRecord> read;
        asio::co_spawn(h.io, h.engine->read_job(b),
                       [&](std::exception_ptr, std::optional<JobRecord> r) { read = r; });
        h.run_until([&] { return read.has_value(); });
        // The store has SENDING, but a reader is given QUEUED, because the start of b does not
        // count until the line before it is on disk. The driver's call count of 1 agrees.
        EXPECT_EQ(read->state, JobState::QUEUED);
        EXPECT_EQ(d1->calls(), 1);
        EXPECT_EQ(h.states_of(a), (Strings{"QUEUED", "SENDING"}));
        EXPECT_EQ(h.states_of(b), (Strings{"QUEUED"}));
        EXPECT_TRUE(state_is(a, JobState::DONE));
        // The process dies here.
        h.engine->shutdown();
        h.journal->set_fault(nullptr);
        // c2 is let go after the shutdown, so that its driver can return but its outcome is no
        // longer stored. The next start therefore finds it in SENDING.
        release_c2.set_value();
        EXPECT_EQ(unwritten_at_event, Strings{});
    }
    auto d1 = std::make_shared<ScriptedDriver>("d1");
    auto d2 = std::make_shared<ScriptedDriver>("d2");
    Harness again({d1, d2}, dir);
    // Tells the two jobs in SENDING apart. The line b was waiting for is missing, so b cannot have
    // reached its driver and goes back to QUEUED; the line c2 waited for is present, so its driver
    // may have run and it becomes UNKNOWN.
    again.engine->startup_recovery();
    EXPECT_EQ(again.job(a).state, JobState::DONE);
    EXPECT_EQ(again.job(b).state, JobState::QUEUED);
    EXPECT_EQ(again.job(c1).state, JobState::DONE);
    EXPECT_EQ(again.job(c2).state, JobState::UNKNOWN);
    EXPECT_EQ(again.engine->resume_queued(), 1u);
    again.drain();
    // The drivers are new, so they count from 0: b ran once in this process and c2 not at all.
    EXPECT_EQ(d1->calls(), 1);
    EXPECT_EQ(d2->calls(), 0);
    EXPECT_EQ(again.states_of(b), (Strings{"SENDING", "DONE"}));
    EXPECT_EQ(again.states_of(c2), (Strings{"UNKNOWN"}));
    EXPECT_EQ(again.journal_of(a), (Strings{"job.created", "job.state:DONE"}));
    EXPECT_EQ(again.journal_of(b), (Strings{"job.created", "job.state:DONE"}));
    EXPECT_EQ(again.journal_of(c1), (Strings{"job.created", "job.state:DONE"}));
    EXPECT_EQ(again.journal_of(c2), (Strings{"job.created", "job.state:UNKNOWN"}));
}

// A client retrying a failing register fails the receipt twice within one second: its two
// FAILED lines are alike to the byte. The second is lost on its way to the journal while the
// next job waits for it; the start writes it, and the next job, which never reached the
// register, runs again. The same on the first start after a crash of an older gateway, whose
// store keeps no journal ends: the pending lines are matched against the file's end.
TEST(RgJobEngine, ARepeatedLineLostInACrashIsWrittenNotTakenForItsTwin) {
    for (const bool older_store : {false, true}) {
        SCOPED_TRACE(older_store ? "store without journal ends" : "store with journal ends");
        fs::path dir;
        std::string a, b;
        {
            auto d = std::make_shared<ScriptedDriver>("d1");
            std::promise<void> release_retry;
            d->push({0, false, DriverOutcome::failed(ErrorCode::DEVICE_OFFLINE, "le")});
            // Same error code and text as the step before, and the fake clock stands still, so
            // nothing in the two FAILED lines can tell them apart.
            d->push({0, false, DriverOutcome::failed(ErrorCode::DEVICE_OFFLINE, "le"),
                     release_retry.get_future().share()});
            Harness h({d}, {}, [](EngineOptions& o, StoreOptions&) {
                o.retry_first = 1ms;
                o.retry_longest = 1ms;
            });
            h.owns = false;
            dir = h.dir;
            a = h.engine->submit("d1", Op::RECEIPT, receipt("a"), "a").job.job_id;
            // Waits until both lines of the first attempt are on disk, so that the twin of the
            // line lost later is surely there.
            h.run_until([&] { return h.journal_of(a).size() == 2; });
            h.engine->submit("d1", Op::RECEIPT, receipt("a"), "a");
            h.run_until([&] { return d->calls() == 2; });
            b = h.engine->submit("d1", Op::RECEIPT, receipt("b"), "b").job.job_id;
            std::atomic<int> failures{0};
            h.journal->set_fault([&] {
                ++failures;
                throw JournalError("journal: killed");
            });
            release_retry.set_value();
            h.run_until([&] {
                return h.store->state_of(b) == std::optional<JobState>(JobState::SENDING) &&
                       failures >= 2;
            });
            EXPECT_EQ(d->calls(), 2);
            // The process dies here.
            h.engine->shutdown();
            h.journal->set_fault(nullptr);
        }
        if (older_store) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((dir / "gateway.db").c_str(), &db), SQLITE_OK);
            // Emptying the table stands in for a store that never kept the marks. It is done
            // between the two harnesses, while neither has the database open.
            EXPECT_EQ(sqlite3_exec(db, "DELETE FROM journal_marks", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        auto d = std::make_shared<ScriptedDriver>("d1");
        Harness again({d}, dir);
        again.engine->startup_recovery();
        // Two FAILED lines with the retry between them: had recovery taken the first one for the
        // lost one, the list would end at job.retry.
        EXPECT_EQ(again.journal_of(a),
                  (Strings{"job.created", "job.state:FAILED", "job.retry", "job.state:FAILED"}));
        EXPECT_EQ(again.job(a).state, JobState::FAILED);
        EXPECT_EQ(again.job(b).state, JobState::QUEUED);
        EXPECT_EQ(again.engine->resume_queued(), 1u);
        again.drain();
        EXPECT_EQ(d->calls(), 1);
        EXPECT_EQ(again.journal_of(b), (Strings{"job.created", "job.state:DONE"}));
        // A second start finds every line in place.
        const std::size_t lines = again.journal->query().size();
        again.engine->startup_recovery();
        EXPECT_EQ(again.journal->query().size(), lines);
    }
}

// A long read (the journal's query) runs aside: while it reads, the loop takes a receipt to its
// end, and the read's answer comes back to the loop afterwards.
TEST(RgJobEngine, AReadAsideHoldsNeitherTheLoopNorAJob) {
    auto d = std::make_shared<ScriptedDriver>("d1");
    Harness h({d});
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::optional<std::string> got;
    // The gate is captured by value, since a shared_future can be copied, so the read does not
    // depend on a local of this test.
    const std::function<std::string()> read = [gate] {
        gate.wait();
        return std::string("read");
    };
    asio::co_spawn(h.io, h.engine->read_aside(read), [&](std::exception_ptr e, std::string s) {
        if (!e) got = std::move(s);
    });
    const std::string job = h.engine->submit("d1", Op::STORNO, Json::object(), "aside").job.job_id;
    // The job runs to DONE while the gate is closed, so the read cannot be sitting on the loop's
    // thread or on the device.
    h.run_until([&] { return h.states_of(job) == Strings{"QUEUED", "SENDING", "DONE"}; });
    EXPECT_FALSE(got);
    release.set_value();
    h.run_until([&] { return got.has_value(); });
    EXPECT_EQ(*got, "read");
}

// While whole-journal reads hold their thread, a read with a limit or days answers; the reads
// of clients that left are dropped unrun; and the open reads of a lane are bounded.
TEST(RgJobEngine, BoundedReadsNeverWaitBehindWholeReads) {
    auto d = std::make_shared<ScriptedDriver>("d1");
    Harness h({d}, {}, [](EngineOptions& o, StoreOptions&) { o.open_whole_reads = 2; });
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::vector<std::string> answers;
    int abandoned = 0;
    std::atomic<int> ran{0};
    // Starts a read on the given lane and sorts its ending: a result goes into answers, a dropped
    // read is counted. Any other exception is not caught here and leaves through run_until, so it
    // fails the test.
    auto ask = [&](std::function<std::string()> read, ReadLane lane,
                   std::function<bool()> gone = {}) {
        asio::co_spawn(h.io, h.engine->read_aside(read, lane, std::move(gone)),
                       [&](std::exception_ptr e, std::string s) {
                           if (!e) {
                               answers.push_back(std::move(s));
                               return;
                           }
                           try {
                               std::rethrow_exception(e);
                           } catch (const ReadAbandoned&) {
                               ++abandoned;
                           }
                       });
    };
    ask(
        [gate] {
            gate.wait();
            return std::string("whole");
        },
        ReadLane::whole);
    // Thirty reads pile up behind the held one, each of them saying that its client is gone. Their
    // bodies must not run at all, which ran checks at the end.
    for (int i = 0; i < 30; ++i)
        ask(
            [&] {
                ++ran;
                return std::string("left");
            },
            ReadLane::whole, [] { return true; });
    ask([] { return std::string("newest"); }, ReadLane::bounded);
    h.run_until([&] { return !answers.empty(); });
    // The bounded read was asked last and answers first, while the whole lane is still held by its
    // gate.
    EXPECT_EQ(answers, Strings{"newest"});

    // The handles stand for places on a lane, two at most here. The read still held on the whole
    // lane does not take up one of them, and the bounded lane has its own.
    auto first = h.engine->open_read(ReadLane::whole);
    auto second = h.engine->open_read(ReadLane::whole);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(h.engine->open_read(ReadLane::whole));
    EXPECT_TRUE(h.engine->open_read(ReadLane::bounded));
    // Dropping a handle gives its place back at once, so the next request for the whole lane
    // succeeds.
    second.reset();
    EXPECT_TRUE(h.engine->open_read(ReadLane::whole));

    release.set_value();
    // Once the gate opens, the held read answers and the lane works through the thirty abandoned
    // ones, each ending in ReadAbandoned.
    h.run_until([&] { return answers.size() == 2 && abandoned == 30; });
    EXPECT_EQ(answers, (Strings{"newest", "whole"}));
    EXPECT_EQ(ran, 0);
}

}  // namespace
