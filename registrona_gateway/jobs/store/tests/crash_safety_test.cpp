/*
 * Forks a child that writes jobs to a store and a journal, kills it with SIGKILL in mid-write, and
 * checks that both reopen with everything the child had reported done. The child sends a job's ref
 * down a pipe only after its row, journal line and state change have returned, so each ref the
 * parent reads must be found in both files. Rounds share one directory, so later ones write on top
 * of what earlier kills left, and earlier refs are checked again.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "rg/job_store.hpp"
#include "rg/journal.hpp"
#include "temp_dir.hpp"

namespace {

using rg::JobState;
using rg::Json;
using rg::Op;

// The child writes as the engine does (job row, journal line, state change) and reports each
// finished step on the pipe; the parent kills it with SIGKILL while it is in the middle of
// further writes, then reopens both files.
[[noreturn]] void writer(const std::filesystem::path& dir, int round, int ack_fd) {
    // Nothing may unwind out of the forked copy, or the child would carry on running the parent's
    // test; _exit also skips the exit handlers and stdio buffers inherited from it.
    try {
        rg::JobStore store(dir / "gateway.db");
        rg::Journal journal(dir / "journal");
        for (int i = 0; i < 100000; ++i) {
            const std::string ref = "r" + std::to_string(round) + "-" + std::to_string(i);
            auto job = store.create(ref, "pos", Op::RECEIPT, Json{{"ref", ref}, {"n", i}}).job;
            // The row goes in before the journal line, so a kill between the two can leave a row
            // without a line but not the reverse, which the parent's subset check relies on.
            journal.append(rg::journal_kind::JOB_CREATED, job.job_id, ref, "pos", Op::RECEIPT,
                           Json{{"payload", job.payload}});
            store.transition(job.job_id, JobState::SENDING);
            const std::string line = ref + "\n";
            if (::write(ack_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                _exit(3);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
        _exit(2);
    }
    _exit(0);
}

std::vector<std::string> run_and_kill(const std::filesystem::path& dir, int round, int acks) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    // Each side closes the pipe end it does not use. If the parent kept its write end, read would
    // never return 0 after the child's death and the drain below would hang.
    if (pid == 0) {
        ::close(fds[0]);
        writer(dir, round, fds[1]);
    }
    ::close(fds[1]);
    std::vector<std::string> acked;
    std::string buf;
    char chunk[256];
    while (static_cast<int>(acked.size()) < acks) {
        ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        buf.append(chunk, static_cast<std::size_t>(n));
        std::size_t nl;
        // A read can end inside a ref: from "r0-1\nr0-" this takes r0-1 and keeps r0- until the
        // next chunk.
        while ((nl = buf.find('\n')) != std::string::npos) {
            acked.push_back(buf.substr(0, nl));
            buf.erase(0, nl + 1);
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Steps reported just before the kill count as acknowledged too.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) {
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    std::size_t nl;
    while ((nl = buf.find('\n')) != std::string::npos) {
        acked.push_back(buf.substr(0, nl));
        buf.erase(0, nl + 1);
    }
    ::close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "writer ended on its own, status " << status;
    return acked;
}

TEST(CrashSafety, EveryAcknowledgedWriteSurvivesKill9) {
    rg_test::TempDir tmp;
    std::set<std::string> acked;
    for (int round = 0; round < 3; ++round) {
        for (const auto& ref : run_and_kill(tmp.path(), round, 25)) acked.insert(ref);

        // Both reopen cleanly.
        rg::JobStore store(tmp.path() / "gateway.db");
        rg::Journal journal(tmp.path() / "journal");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((tmp.path() / "gateway.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(db);

        std::set<std::string> lines;
        for (const Json& e : journal.query()) lines.insert(e["ref"].get<std::string>());
        std::set<std::string> sending;
        std::set<std::string> any_state;
        // A job killed between create and transition is still QUEUED, so it shows up in any_state
        // but not in sending.
        for (const auto& job : store.list_in_states(rg::ALL_JOB_STATES)) {
            any_state.insert(job.ref);
            if (job.state == JobState::SENDING) sending.insert(job.ref);
        }
        for (const auto& ref : acked) {
            EXPECT_TRUE(lines.count(ref)) << "journal lost " << ref;
            EXPECT_TRUE(sending.count(ref)) << "store lost " << ref;
        }
        // Whatever was half done is there or not at all, never damaged.
        for (const auto& ref : lines) EXPECT_TRUE(any_state.count(ref)) << ref;
        EXPECT_GE(any_state.size(), acked.size());

        // The files take new writes after the crash.
        auto job =
            store.create("after-" + std::to_string(round), "pos", Op::RECEIPT, Json::object()).job;
        auto entry =
            journal.append(rg::journal_kind::JOB_CREATED, job.job_id, job.ref, "pos", Op::RECEIPT);
        EXPECT_EQ(journal.query().back(), entry);
    }
    // Three rounds of 25 give 75 refs, distinct because the round number is part of each.
    EXPECT_GE(acked.size(), 75u);
}

}  // namespace
