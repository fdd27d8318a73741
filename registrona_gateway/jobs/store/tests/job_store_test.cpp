/*
 * Exercises an SQLite-backed job store through its own calls and, where the stored form matters,
 * through a second plain connection to the same file. The fixture supplies a temporary directory
 * and a hand-set clock, so time stamps and retention cut-offs can be compared exactly. Jobs are
 * taken from creation through checked state changes to retry, recovery, requeueing and clean-up;
 * counters and day state live beside them and must survive that clean-up. The later tests cover
 * writes that fail, are undone or must outlast a reopen.
 */
#include "rg/job_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.hpp"

namespace {

using namespace std::chrono;
using rg::JobState;
using rg::Json;
using rg::Op;
using S = rg::JobState;

// Takes UTC while the store's stamps are local time, so expected strings differ by the offset:
// 12:05:09 on 28 July is stored as 14:05:09+02:00.
rg::TimePoint utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

// Runs with TZ set to Central European time with its summer rule (see CMakeLists).
class JobStoreTest : public ::testing::Test {
  protected:
    JobStoreTest() { clock.set(utc(2026, 7, 28, 12, 5, 9)); }

    // Calls within one test open the same file, which is what makes a reopen possible. The long
    // default wait lets competing writers take turns; a test that wants a blocked write to fail
    // passes a short one.
    rg::JobStore open(std::chrono::milliseconds busy = std::chrono::milliseconds{5000}) {
        return rg::JobStore(dir.path() / "data" / "gateway.db", {clock.clock(), busy});
    }

    // The raw text of one column, as another program reading the file would see it.
    std::optional<std::string> raw(const std::string& sql) {
        // Only the first column of the first row is read, and SQL NULL and no row both give
        // nullopt. Numbers come back as text, so counts are compared with strings such as "1".
        sqlite3* db = nullptr;
        sqlite3_open((dir.path() / "data" / "gateway.db").c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        std::optional<std::string> out;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            // The text belongs to the statement, so it has to be copied before the finalize below.
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    // Stores are locals of the tests, so they are gone before the directory and the clock they
    // were opened with.
    rg_test::TempDir dir;
    rg_test::ManualClock clock;
};

TEST_F(JobStoreTest, CreateIsIdempotentByRef) {
    auto store = open();
    Json payload = {{"ref", "tx-1"}, {"items", Json::array({{{"name", "Szolárium"}}})}};
    auto first = store.create("tx-1", "pos-1", Op::RECEIPT, payload);
    EXPECT_FALSE(first.duplicate);
    // A random (version 4) UUID without dashes: 12 + 1 + 3 + 1 + 15 = 32 hex digits, with the
    // version digit 4 and the variant digit 8, 9, a or b at fixed places.
    EXPECT_TRUE(std::regex_match(first.job.job_id,
                                 std::regex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}")));
    EXPECT_EQ(first.job.state, S::QUEUED);
    EXPECT_EQ(first.job.created_at, "2026-07-28T14:05:09+02:00");
    EXPECT_EQ(first.job.updated_at, first.job.created_at);
    EXPECT_EQ(first.job.payload, payload);
    EXPECT_FALSE(first.job.result || first.job.error || first.job.action ||
                 first.job.pending_result || first.job.note);
    // Other programs read this text, so its form is pinned too: keys in the order given, a space
    // after each colon and comma, and accented letters left unescaped.
    EXPECT_EQ(raw("SELECT payload FROM jobs"),
              R"({"ref": "tx-1", "items": [{"name": "Szolárium"}]})");
    // An absent value is SQL NULL, not the JSON text "null".
    EXPECT_EQ(raw("SELECT result FROM jobs"), std::nullopt);

    // Time moves on so that a rewrite by the repeated create would show in updated_at. The second
    // call's device, op and payload are all ignored and the first job comes back unchanged.
    clock.advance(seconds{30});
    auto again = store.create("tx-1", "pos-2", Op::DAY_CLOSE, Json{{"other", true}});
    EXPECT_TRUE(again.duplicate);
    EXPECT_EQ(again.job.to_json(), first.job.to_json());
    EXPECT_EQ(store.get(first.job.job_id)->to_json(), first.job.to_json());
    EXPECT_EQ(store.get("nope"), std::nullopt);

    // A payload must be a JSON object; an array is refused before a row is written, so the count
    // stays at 1.
    EXPECT_THROW(store.create("tx-2", "pos-1", Op::RECEIPT, Json::array()), std::invalid_argument);
    EXPECT_EQ(raw("SELECT count(*) FROM jobs"), "1");
}

TEST_F(JobStoreTest, ConcurrentCreatesWithOneRefInsertOnce) {
    auto store = open();
    std::atomic<int> fresh{0};
    std::vector<std::thread> pool;
    std::set<std::string> ids;
    std::mutex m;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop changes it while threads run. The mutex guards
        // only the id set; fresh is atomic and the store is called without any lock, as it must
        // order the creates itself.
        pool.emplace_back([&, t] {
            auto r = store.create("same", "pos-" + std::to_string(t), Op::RECEIPT, Json::object());
            if (!r.duplicate) ++fresh;
            std::lock_guard<std::mutex> g(m);
            ids.insert(r.job.job_id);
        });
    }
    for (auto& th : pool) th.join();
    // One thread inserted and the other five were told duplicate, yet all six got the same job id.
    EXPECT_EQ(fresh.load(), 1);
    EXPECT_EQ(ids.size(), 1u);
}

TEST_F(JobStoreTest, TransitionsAreCheckedAndKeepWhatIsNotGiven) {
    auto store = open();
    const std::string id = store.create("tx", "pos", Op::RECEIPT, Json::object()).job.job_id;

    // Caught by hand rather than with EXPECT_THROW because the message text is checked as well.
    try {
        store.transition("missing", S::SENDING);
        FAIL() << "no error";
    } catch (const rg::JobNotFound& e) {
        EXPECT_STREQ(e.what(), "Nincs ilyen job: missing");
    }

    clock.advance(seconds{1});
    auto j = store.transition(id, S::SENDING);
    EXPECT_EQ(j.updated_at, "2026-07-28T14:05:10+02:00");
    j = store.transition(id, S::PRINTING);

    // Refused edges write nothing, not even the time stamp.
    clock.advance(seconds{1});
    // All four are refused from PRINTING, including PRINTING itself. The note is passed along so
    // that a partly applied change would show in the full comparison after the loop.
    for (S bad : {S::PRINTING, S::SENT_UNCONFIRMED, S::QUEUED, S::CANCELLED}) {
        EXPECT_THROW(store.transition(id, bad, {.note = "x"}), rg::IllegalTransition);
    }
    EXPECT_EQ(store.get(id)->to_json(), j.to_json());

    rg::OperatorAction act{
        rg::OperatorActionCode::PRESS_KEY_TO_CONTINUE, "Nyomj gombot", {"done", "failed"}};
    j = store.transition(
        id, S::AWAITING_OPERATOR,
        {.action = act, .pending_result = Json{{"receipt_no", 12}}, .note = "első"});
    EXPECT_EQ(
        raw("SELECT action FROM jobs"),
        R"({"action": "PRESS_KEY_TO_CONTINUE", "instructions_hu": "Nyomj gombot", "confirm_options": ["done", "failed"]})");
    // A confirmation keeps the action, replaces the note it is given.
    j = store.transition(id, S::DONE,
                         {.result = Json{{"receipt_no", 12}, {"confirmed", true}}, .note = "kész"});
    EXPECT_EQ(j.state, S::DONE);
    ASSERT_TRUE(j.action.has_value());
    EXPECT_EQ((*j.action)["action"], "PRESS_KEY_TO_CONTINUE");
    // The move to DONE did not mention pending_result, so the value from AWAITING_OPERATOR is
    // still there.
    EXPECT_EQ(j.pending_result, (Json{{"receipt_no", 12}}));
    EXPECT_EQ(j.note, "kész");
    // DONE is final: no state can follow it, not even DONE again.
    for (S any : rg::ALL_JOB_STATES) {
        EXPECT_THROW(store.transition(id, any), rg::IllegalTransition);
    }

    // Without a note the earlier note stays; an error is stored in its four-key form.
    const std::string id2 = store.create("tx2", "pos", Op::RECEIPT, Json::object()).job.job_id;
    store.transition(id2, S::SENDING);
    store.transition(id2, S::SENT_UNCONFIRMED, {.note = "megjegyzés"});
    j = store.transition(id2, S::FAILED,
                         {.error = rg::ErrorInfo{rg::ErrorCode::OPERATOR_REPORTED_FAILURE,
                                                 "Sikertelen", std::nullopt, std::nullopt}});
    EXPECT_EQ(j.note, "megjegyzés");
    // The two values left as nullopt are still written, as JSON null, so a reader finds all four
    // keys whatever the error.
    EXPECT_EQ(
        raw("SELECT error FROM jobs WHERE ref = 'tx2'"),
        R"({"error": "OPERATOR_REPORTED_FAILURE", "message_hu": "Sikertelen", "raw_code": null, "operator_action": null})");
}

TEST_F(JobStoreTest, ResetForRetry) {
    auto store = open();
    auto created = store.create("tx", "pos", Op::RECEIPT, Json{{"v", 1}}).job;
    store.transition(created.job_id, S::SENDING);
    store.transition(created.job_id, S::DONE, {.result = Json{{"ok", true}}});
    // A finished success cannot be retried, since that would run the operation a second time;
    // FAILED and CANCELLED jobs can, as shown below.
    EXPECT_THROW(store.reset_for_retry(created.job_id, Json{{"v", 2}}), rg::IllegalTransition);
    EXPECT_THROW(store.reset_for_retry("missing", Json::object()), rg::JobNotFound);

    auto other = store.create("tx2", "pos", Op::STORNO, Json{{"v", 1}}).job;
    store.transition(other.job_id, S::SENDING);
    // Every optional field is filled here so that the reset has something to clear in each of
    // them.
    store.transition(other.job_id, S::FAILED,
                     {.result = Json{{"partial", 1}},
                      .error = rg::ErrorInfo{rg::ErrorCode::TIMEOUT, "Időtúllépés", "E1",
                                             rg::OperatorActionCode::CHECK_DEVICE},
                      .action = rg::OperatorAction{},
                      .pending_result = Json{{"p", 1}},
                      .note = "n"});
    clock.advance(seconds{60});
    // The same row is reused: id, ref, op and created_at stay, the payload is replaced, and
    // updated_at moves 60 seconds from 14:05:09 to 14:06:09.
    auto reset = store.reset_for_retry(other.job_id, Json{{"v", 2}});
    EXPECT_EQ(reset.state, S::QUEUED);
    EXPECT_EQ(reset.payload, (Json{{"v", 2}}));
    EXPECT_FALSE(reset.result || reset.error || reset.action || reset.pending_result || reset.note);
    EXPECT_EQ(reset.ref, "tx2");
    EXPECT_EQ(reset.op, Op::STORNO);
    EXPECT_EQ(reset.created_at, other.created_at);
    EXPECT_EQ(reset.updated_at, "2026-07-28T14:06:09+02:00");
    // Checks the columns themselves, as a stored "null" text could look empty through the store
    // but not to SQL.
    EXPECT_EQ(raw("SELECT count(*) FROM jobs WHERE ref = 'tx2' AND error IS NULL AND note IS NULL"),
              "1");

    auto cancelled = store.create("tx3", "pos", Op::RECEIPT, Json::object()).job;
    store.transition(cancelled.job_id, S::CANCELLED);
    EXPECT_EQ(store.reset_for_retry(cancelled.job_id, Json::object()).state, S::QUEUED);
}

TEST_F(JobStoreTest, RecoveryScanHandsRunningJobsToAnOperator) {
    auto store = open();
    std::vector<std::string> ids;
    // The clock stands still, so all four jobs share one created_at and the scan needs something
    // beyond the time stamp to return them in creation order.
    for (int i = 0; i < 4; ++i) {
        ids.push_back(
            store.create("r" + std::to_string(i), "pos", Op::RECEIPT, Json::object()).job.job_id);
    }
    // This leaves job 0 in PRINTING, 1 and 3 in SENDING and 2 in QUEUED. The first three may have
    // reached the device, so the scan must not guess their outcome; job 2 never started and keeps
    // its place.
    store.transition(ids[0], S::SENDING);
    store.transition(ids[0], S::PRINTING);
    store.transition(ids[1], S::SENDING);
    store.transition(ids[3], S::SENDING);

    auto moved = store.recovery_scan();
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].job_id, ids[0]);  // creation order within one second
    EXPECT_EQ(moved[1].job_id, ids[1]);
    EXPECT_EQ(moved[2].job_id, ids[3]);
    const Json want_action = {{"action", "RESOLVE_UNKNOWN"},
                              {"instructions_hu",
                               "A gateway újraindult egy folyamatban lévő művelet közben.\n"
                               "Ellenőrizd a pénztárgépet: KINYOMTATÓDOTT-e a bizonylat?\n"
                               "— Ha igen: jóváhagyás (Kinyomtatódott).\n"
                               "— Ha nem: jelöld sikertelennek, és a művelet újraküldhető."},
                              {"confirm_options", {"done", "failed"}}};
    for (const auto& j : moved) {
        EXPECT_EQ(j.state, S::UNKNOWN);
        // Compared as text so that key order counts as well as the values.
        EXPECT_EQ(rg::dump_spaced(*j.action), rg::dump_spaced(want_action));
    }
    EXPECT_EQ(store.get(ids[2])->state, S::QUEUED);
    // UNKNOWN no longer counts as running, so a second scan moves nothing and repeating it is
    // harmless.
    EXPECT_TRUE(store.recovery_scan().empty());
    EXPECT_EQ(store.list_in_states({S::UNKNOWN, S::QUEUED}).size(), 4u);
    // An empty list of states means no jobs, not all jobs.
    EXPECT_TRUE(store.list_in_states(std::span<const S>{}).empty());
}

// A device keeps one start record, its latest; only a SENDING job goes back to the queue.
TEST_F(JobStoreTest, StartRecordsAndRequeueOfAnUnsentJob) {
    auto store = open();
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(
            store.create("q" + std::to_string(i), "pos", Op::RECEIPT, Json::object()).job.job_id);
    }
    store.start_record("pos", ids[0], std::nullopt);
    store.start_record("pos", ids[1], 41);
    store.start_record("other", ids[2], std::nullopt);
    // Three calls leave two records because the second one for "pos" replaced the first, job and
    // line number together. "other" comes first although it was written last.
    auto starts = store.start_records();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].device_id, "other");
    EXPECT_FALSE(starts[0].after_line);
    EXPECT_EQ(starts[1].job_id, ids[1]);
    EXPECT_EQ(starts[1].after_line, std::optional<std::int64_t>(41));

    store.transition(ids[1], S::SENDING);
    store.transition(ids[2], S::SENDING);
    store.transition(ids[2], S::PRINTING);
    auto back = store.requeue_unsent(ids[1]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state, S::QUEUED);
    EXPECT_EQ(store.get(ids[1])->state, S::QUEUED);
    EXPECT_FALSE(store.requeue_unsent(ids[2]));  // it may have printed
    EXPECT_EQ(store.get(ids[2])->state, S::PRINTING);
    // A job that is already QUEUED and an id that does not exist both give an empty result, where
    // transition would throw for the missing id.
    EXPECT_FALSE(store.requeue_unsent(ids[0]));
    EXPECT_FALSE(store.requeue_unsent("nope"));
}

TEST_F(JobStoreTest, CountersAndDayState) {
    auto store = open();
    EXPECT_EQ(store.counter_get("pos", "receipt_no"), 1);
    // The fallback is 1 unless the caller names another. Getting 7 right after 1 shows that
    // reading does not store the fallback; the row count of 2 further down confirms it for z_no.
    EXPECT_EQ(store.counter_get("pos", "receipt_no", 7), 7);
    store.counter_set("pos", "receipt_no", 41);
    store.counter_set("pos", "receipt_no", 42);
    store.counter_set("other", "receipt_no", 5);
    EXPECT_EQ(store.counter_get("pos", "receipt_no"), 42);
    EXPECT_EQ(store.counter_get("pos", "z_no"), 1);
    EXPECT_EQ(raw("SELECT count(*) FROM device_counters"), "2");

    // A device with no stored day reads as "unknown" with empty fields instead of raising an
    // error.
    EXPECT_EQ(
        rg::dump_spaced(store.day_get("pos").to_json()),
        R"({"state": "unknown", "opened_at": null, "float_amount": null, "last_z_no": null})");
    auto d = store.day_set("pos", "open", "2026-07-28T08:00:00+02:00", 20000, 17);
    EXPECT_EQ(
        rg::dump_spaced(d.to_json()),
        R"({"state": "open", "opened_at": "2026-07-28T08:00:00+02:00", "float_amount": 20000, "last_z_no": 17})");
    // Arguments left out are not treated alike: opened_at and float_amount are cleared, while
    // last_z_no keeps its value, so 17 survives until 18 is given.
    d = store.day_set("pos", "closed");
    EXPECT_EQ(rg::dump_spaced(d.to_json()),
              R"({"state": "closed", "opened_at": null, "float_amount": null, "last_z_no": 17})");
    store.day_set("pos", "open", "2026-07-29T08:00:00+02:00", 5000);
    // Even when the state stays "open", leaving out the float drops the earlier 5000.
    d = store.day_set("pos", "open", "2026-07-29T08:00:00+02:00");
    EXPECT_EQ(d.float_amount, std::nullopt);
    EXPECT_EQ(d.last_z_no, 17);
    d = store.day_set("pos", "closed", std::nullopt, std::nullopt, 18);
    EXPECT_EQ(d.last_z_no, 18);
    // State names are case-sensitive, and the refused call leaves the stored "closed" alone.
    EXPECT_THROW(store.day_set("pos", "OPEN"), std::invalid_argument);
    EXPECT_EQ(store.day_get("pos").state, "closed");
}

TEST_F(JobStoreTest, RetentionDeletesOnlyOldFinishedJobs) {
    auto store = open();
    clock.set(utc(2026, 4, 28, 12, 0, 0));  // 91 days before the clean-up below
    auto failed = store.create("old-failed", "pos", Op::RECEIPT, Json::object()).job.job_id;
    store.transition(failed, S::FAILED);
    // This job is just as old as the failed one but still waits for a decision, so age alone must
    // not remove it. The same goes for the queued job below.
    auto unknown = store.create("old-unknown", "pos", Op::RECEIPT, Json::object()).job.job_id;
    store.transition(unknown, S::SENDING);
    store.transition(unknown, S::UNKNOWN);
    store.create("old-queued", "pos", Op::RECEIPT, Json::object());
    clock.set(utc(2026, 4, 30, 12, 0, 0));  // 89 days before
    auto done = store.create("young-done", "pos", Op::RECEIPT, Json::object()).job.job_id;
    store.transition(done, S::SENDING);
    store.transition(done, S::DONE);
    store.counter_set("pos", "z_no", 3);
    store.day_set("pos", "open");

    clock.set(utc(2026, 7, 28, 12, 0, 0));
    // Only the 91-day-old FAILED job goes; the DONE one, at 89 days, is still inside the default
    // period.
    EXPECT_EQ(store.cleanup_jobs(), 1);
    EXPECT_FALSE(store.get(failed).has_value());
    EXPECT_TRUE(store.get(unknown).has_value());
    EXPECT_TRUE(store.get(done).has_value());
    EXPECT_EQ(store.list_in_states({S::QUEUED}).size(), 1u);
    EXPECT_EQ(store.counter_get("pos", "z_no"), 3);
    EXPECT_EQ(store.day_get("pos").state, "open");
    // With 0 days everything before the present moment is old enough, yet the count is 1: UNKNOWN
    // and QUEUED jobs stay at any age.
    EXPECT_EQ(store.cleanup_jobs(0), 1);  // the young DONE job
    EXPECT_THROW(store.cleanup_jobs(-1), std::invalid_argument);
}

TEST_F(JobStoreTest, RetentionCutOffFollowsTheOffsetAsText) {
    auto store = open();
    // Winter stamps (+01:00) against a cut-off computed in summer time: 90 days before
    // 2026-04-15 12:00 (+02:00) is 2026-01-15 11:00 (+01:00), an hour earlier on the clock face.
    auto mk = [&](const char* ref, rg::TimePoint at) {
        clock.set(at);
        auto id = store.create(ref, "pos", Op::RECEIPT, Json::object()).job.job_id;
        store.transition(id, S::CANCELLED);
        return id;
    };
    auto before = mk("before", utc(2026, 1, 15, 9, 59, 59));  // 10:59:59+01:00
    auto after = mk("after", utc(2026, 1, 15, 10, 30, 0));    // 11:30:00+01:00
    clock.set(utc(2026, 4, 15, 10, 0, 0));                    // 12:00:00+02:00
    // As text, 10:59:59+01:00 sorts before the cut-off 11:00:00+01:00 and 11:30:00+01:00 after it.
    // A cut-off that kept the summer clock face, 12:00:00, would wrongly delete the second job
    // too.
    EXPECT_EQ(store.cleanup_jobs(90), 1);
    EXPECT_FALSE(store.get(before).has_value());
    EXPECT_TRUE(store.get(after).has_value());
}

TEST_F(JobStoreTest, FailedWriteSurfacesAndLeavesTheRowIntact) {
    // The short wait keeps the test quick, since each of the four blocked writes below waits for
    // the lock before it gives up.
    auto store = open(milliseconds{50});
    auto job = store.create("tx", "pos", Op::RECEIPT, Json::object()).job;

    // Another writer holds the database: every write fails with an error, nothing changes.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "data" / "gateway.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. The uncommitted 'held' note also gives the
    // later read something it must not see.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE jobs SET note = 'held'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_THROW(store.transition(job.job_id, S::SENDING), rg::StoreError);
    EXPECT_THROW(store.create("tx-new", "pos", Op::RECEIPT, Json::object()), rg::StoreError);
    EXPECT_THROW(store.counter_set("pos", "k", 2), rg::StoreError);
    EXPECT_THROW(store.day_set("pos", "open"), rg::StoreError);
    // Reads still work while a write is held.
    EXPECT_EQ(store.get(job.job_id)->to_json(), job.to_json());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(store.get(job.job_id)->to_json(), job.to_json());
    EXPECT_EQ(raw("SELECT count(*) FROM jobs"), "1");
    // The same step that failed under the lock now succeeds, so the failed attempt left nothing
    // behind in the store that would refuse it.
    EXPECT_EQ(store.transition(job.job_id, S::SENDING).state, S::SENDING);
}

TEST_F(JobStoreTest, ReopenKeepsEverything) {
    std::string id;
    {
        // The inner block closes the first store, so the values checked below can only come from
        // the file.
        auto store = open();
        id = store.create("tx", "pos", Op::PLU_SYNC, Json{{"ár", 100}}).job.job_id;
        store.transition(id, S::SENDING);
        store.counter_set("pos", "receipt_no", 9);
    }
    auto store = open();
    auto job = store.get(id);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->state, S::SENDING);
    EXPECT_EQ(job->op, Op::PLU_SYNC);
    EXPECT_EQ(job->payload, (Json{{"ár", 100}}));
    EXPECT_EQ(store.counter_get("pos", "receipt_no"), 9);
    // WAL mode is recorded in the database file, so a plain connection sees it too. It is what
    // lets reads go on while another connection holds the write lock.
    EXPECT_EQ(raw("PRAGMA journal_mode"), "wal");
}

// The writer keeps the rows it wrote; a write that is undone (one failed step of a batch, or a
// whole batch dropped) must leave the next write and the writer's reads deciding on the row as
// stored, not as the undone write left it.
TEST_F(JobStoreTest, AnUndoneWriteLeavesTheStoredRowToDecide) {
    auto store = open();
    struct Case {
        const char* name;
        bool drop_batch;  // else: only the failed step is undone, the batch goes on
    };
    // Both cases run against one store, so the name becomes part of the ref; with a shared ref the
    // second create would return the first case's cancelled job.
    for (const Case c : {Case{"failed step", false}, Case{"dropped batch", true}}) {
        SCOPED_TRACE(c.name);
        const std::string id =
            store.create(std::string("tx-") + c.name, "pos", Op::RECEIPT, Json::object())
                .job.job_id;
        {
            // The batch ends with this block. Leaving it without commit drops everything written
            // inside, which is how the second case undoes its transition.
            rg::JobStore::Batch batch(store);
            try {
                // A throw undoes only what this step wrote and then passes on to the catch below,
                // leaving the batch open. Without a throw the move to SENDING stands until the
                // batch itself is dropped.
                store.atomically([&] {
                    store.transition(id, S::SENDING);
                    if (!c.drop_batch) throw std::runtime_error("the step fails");
                });
            } catch (const std::runtime_error&) {
            }
            if (!c.drop_batch) {
                // Read inside the open batch, where a remembered copy of the row could still say
                // SENDING.
                EXPECT_EQ(store.get(id)->state, S::QUEUED);
                // QUEUED may still be cancelled; SENDING could not be.
                EXPECT_EQ(store.transition(id, S::CANCELLED).state, S::CANCELLED);
                batch.commit();
            }
        }
        if (c.drop_batch) {
            EXPECT_EQ(store.get(id)->state, S::QUEUED);
            EXPECT_EQ(store.transition(id, S::CANCELLED).state, S::CANCELLED);
        }
        // A separate connection sees only committed data, so this also proves that the
        // cancellation reached the file in both cases: through commit in the first, and as a write
        // of its own in the second.
        EXPECT_EQ(raw("SELECT state FROM jobs WHERE job_id = '" + id + "'"), "CANCELLED");
    }
}

}  // namespace
