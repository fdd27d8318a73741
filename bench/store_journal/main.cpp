// Usage: rg_bench_store_journal [folder] [operations per round]
// The folder must lie on the disk under test (default: a fresh folder in the temp directory).

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "rg/job_store.hpp"
#include "rg/journal.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs body with 0 to ops - 1 and divides the count by the total time on a monotonic clock, so a
// change of the system time during the run does not distort the rate. One slow sync is spread over
// the whole batch: 300 calls in 0.6 s give 500 per second.
double per_second(int ops, const std::function<void(int)>& body) {
    auto start = Clock::now();
    for (int i = 0; i < ops; ++i) body(i);
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    return ops / secs;
}

// Takes its own copy, so sorting leaves the caller's round order alone. With three rounds it picks
// index 1, the true middle; an even count would give the upper of the two middle values. The
// vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ends the whole process through exit, so main's local objects are not destroyed and the round
// folders stay on the disk after a failure.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark failed: %s\n", what);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = bench::work_folder(argc, argv, "rg_bench_");
    // atoi gives 0 for text that is not a number, and max lifts that, like any count below 10, to
    // 10. The count is the second argument, so setting it means naming a folder too.
    const int ops = argc > 2 ? std::max(10, std::atoi(argv[2])) : 300;
    constexpr int rounds = 3;
    std::printf("folder %s, %d operations per round, %d rounds (median)\n", base.c_str(), ops,
                rounds);

    const rg::Json payload = {{"ref", "bench"},
                              {"items", rg::Json::array({{{"name", "Szolárium 10 perc"},
                                                          {"qty", 1},
                                                          {"gross_unit_price", 1500},
                                                          {"vat_code", "27"}}})},
                              {"payments", rg::Json::array({{{"method", "CASH"}}})}};
    // Serialized once before any timing, so the raw append loop pays only for the write and the
    // sync.
    const std::string line = rg::dump_spaced(rg::Json{{"ts", "2026-07-28T14:05:09+02:00"},
                                                      {"kind", "job.created"},
                                                      {"job_id", std::string(32, 'a')},
                                                      {"ref", "bench-000000"},
                                                      {"device_id", "pos-1"},
                                                      {"op", "receipt"},
                                                      {"data", {{"payload", payload}}}}) +
                             "\n";

    std::vector<double> raw_append, journal_append, raw_insert, store_transition, store_create;
    for (int round = 0; round < rounds; ++round) {
        const fs::path dir = base / ("round-" + std::to_string(round));
        // A named folder may still hold an earlier run: CREATE TABLE would fail on an old raw.db,
        // and appends would continue an old file.
        fs::remove_all(dir);
        fs::create_directories(dir);

        // Raw: one open file, write and fdatasync per line.
        {
            int fd = ::open((dir / "raw.jsonl").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
            check(fd >= 0, "raw file");
            raw_append.push_back(per_second(ops, [&](int) {
                // A short write counts as a failure and is not continued, so each timed operation
                // is exactly one write and one sync.
                check(::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()),
                      "raw write");
                check(::fdatasync(fd) == 0, "raw fdatasync");
            }));
            ::close(fd);
        }

        // Constructed before the timed loop, so opening the journal is not part of its rate.
        rg::Journal journal(dir / "journal");
        journal_append.push_back(per_second(ops, [&](int i) {
            journal.append(rg::journal_kind::JOB_CREATED, std::string(32, 'a'),
                           "bench-" + std::to_string(i), "pos-1", rg::Op::RECEIPT,
                           rg::Json{{"payload", payload}});
        }));

        // Raw: one connection kept open, WAL, synchronous FULL, one insert per transaction.
        {
            sqlite3* db = nullptr;
            check(sqlite3_open((dir / "raw.db").c_str(), &db) == SQLITE_OK, "raw db");
            check(sqlite3_exec(db,
                               "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                               "CREATE TABLE t (id TEXT PRIMARY KEY, ref TEXT UNIQUE, state TEXT,"
                               " payload TEXT, updated_at TEXT)",
                               nullptr, nullptr, nullptr) == SQLITE_OK,
                  "raw schema");
            sqlite3_stmt* st = nullptr;
            // Prepared once and reused, which keeps SQL parsing out of the measured inserts.
            check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, 'QUEUED', ?, ?)", -1, &st,
                                     nullptr) == SQLITE_OK,
                  "raw prepare");
            const std::string text = rg::dump_spaced(payload);
            // There is no BEGIN, so each step commits by itself and pays for its own sync. The
            // index serves as both id and ref, which keeps both unique columns free of duplicates
            // in the fresh table.
            raw_insert.push_back(per_second(ops, [&](int i) {
                const std::string id = std::to_string(i);
                sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, text.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, "2026-07-28T14:05:09+02:00", -1, SQLITE_STATIC);
                check(sqlite3_step(st) == SQLITE_DONE, "raw insert");
                // SQLite refuses new bindings on a stepped statement until it is reset.
                sqlite3_reset(st);
            }));
            // The statement goes first, because sqlite3_close refuses to close a connection that
            // still has one.
            sqlite3_finalize(st);
            sqlite3_close(db);
        }

        rg::JobStore store(dir / "gateway.db");
        std::vector<std::string> ids;
        // Creation must run before the transitions: it fills ids with one entry per operation, and
        // the next loop moves each of those jobs once.
        store_create.push_back(per_second(ops, [&](int i) {
            ids.push_back(
                store.create("bench-" + std::to_string(i), "pos-1", rg::Op::RECEIPT, payload)
                    .job.job_id);
        }));
        store_transition.push_back(per_second(ops, [&](int i) {
            store.transition(ids[static_cast<std::size_t>(i)], rg::JobState::SENDING);
        }));
    }

    const double ra = median(raw_append), ja = median(journal_append);
    const double ri = median(raw_insert), st = median(store_transition), sc = median(store_create);
    std::printf("raw fdatasync appends     %10.1f /s\n", ra);
    // A ratio compares with the raw rate above it: 450 journal appends against 500 raw ones print
    // 0.90.
    std::printf("journal appends           %10.1f /s   ratio %.2f\n", ja, ja / ra);
    std::printf("raw SQLite inserts (FULL) %10.1f /s\n", ri);
    std::printf("store transitions         %10.1f /s   ratio %.2f\n", st, st / ri);
    std::printf("store creates             %10.1f /s   ratio %.2f\n", sc, sc / ri);
    // Only the default folder is removed; one named on the command line keeps its round folders.
    if (argc <= 1) fs::remove_all(base);
    return 0;
}
