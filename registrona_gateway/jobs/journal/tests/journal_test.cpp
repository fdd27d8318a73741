#include "rg/journal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using rg::Json;
using rg::Op;

rg::TimePoint utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "rg_journal_XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<rg::TimePoint> now = std::make_shared<rg::TimePoint>();
    rg::Clock clock() const {
        auto p = now;
        return [p] { return *p; };
    }
    void set(rg::TimePoint tp) const { *now = tp; }
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> refs(const std::vector<Json>& entries) {
    std::vector<std::string> out;
    for (const Json& e : entries) out.push_back(e["ref"].get<std::string>());
    return out;
}

// Runs with TZ set to Central European time with its summer rule (see CMakeLists).
TEST(Journal, LineIsWrittenByteForByteAndReturned) {
    TempDir dir;
    ManualClock clock;
    clock.set(utc(2026, 7, 28, 12, 5, 9) + milliseconds{700});
    rg::Journal journal(dir.path() / "data" / "journal", clock.clock());

    Json payload = {{"ref", "tx-1"}, {"items", Json::array({{{"name", "Szolárium 10 perc"}}})}};
    Json created = journal.append(rg::journal_kind::JOB_CREATED, "ab12", "tx-1", "pos-1",
                                  Op::RECEIPT, Json{{"payload", payload}});
    Json state = journal.append(rg::journal_kind::JOB_STATE, "ab12", "tx-1", "pos-1", Op::RECEIPT,
                                Json{{"state", "CANCELLED"}});
    journal.append(rg::journal_kind::CONFIRM, "ab12", "tx-1", "pos-1", Op::DAY_OPEN, nullptr);

    const std::string want =
        "{\"ts\": \"2026-07-28T14:05:09+02:00\", \"kind\": \"job.created\", \"job_id\": \"ab12\", "
        "\"ref\": \"tx-1\", \"device_id\": \"pos-1\", \"op\": \"receipt\", \"data\": {\"payload\": "
        "{\"ref\": \"tx-1\", \"items\": [{\"name\": \"Szolárium 10 perc\"}]}}}\n"
        "{\"ts\": \"2026-07-28T14:05:09+02:00\", \"kind\": \"job.state\", \"job_id\": \"ab12\", "
        "\"ref\": \"tx-1\", \"device_id\": \"pos-1\", \"op\": \"receipt\", \"data\": {\"state\": "
        "\"CANCELLED\"}}\n"
        "{\"ts\": \"2026-07-28T14:05:09+02:00\", \"kind\": \"confirm\", \"job_id\": \"ab12\", "
        "\"ref\": \"tx-1\", \"device_id\": \"pos-1\", \"op\": \"day_open\", \"data\": {}}\n";
    EXPECT_EQ(read_all(dir.path() / "data" / "journal" / "journal-2026.jsonl"), want);
    EXPECT_EQ(rg::dump_spaced(created) + "\n", want.substr(0, want.find('\n') + 1));
    EXPECT_EQ(state["data"], (Json{{"state", "CANCELLED"}}));

    // Two appends in one second keep the order of the calls.
    EXPECT_EQ(refs(journal.query()), (std::vector<std::string>{"tx-1", "tx-1", "tx-1"}));
    std::vector<std::string> kinds;
    for (const Json& e : journal.query()) kinds.push_back(e["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"job.created", "job.state", "confirm"}));
    EXPECT_EQ(journal.query().front(), created);
}

TEST(Journal, YearFilesAndDayRanges) {
    TempDir dir;
    ManualClock clock;
    rg::Journal journal(dir.path(), clock.clock());
    auto at = [&](rg::TimePoint tp, const std::string& ref) {
        clock.set(tp);
        journal.append("job.created", "j", ref, "d", Op::RECEIPT);
    };
    at(utc(2025, 12, 31, 22, 59, 59), "a");  // 23:59:59 local, still 2025
    at(utc(2025, 12, 31, 23, 0, 5), "b");    // 00:00:05 local on New Year's Day
    at(utc(2026, 7, 27, 22, 30, 0), "c");    // 00:30 local on the 28th
    at(utc(2026, 7, 28, 21, 59, 59), "d");   // 23:59:59 local on the 28th
    at(utc(2026, 7, 28, 22, 0, 0), "e");     // the 29th
    at(utc(2027, 1, 2, 10, 0, 0), "f");

    EXPECT_TRUE(fs::exists(dir.path() / "journal-2025.jsonl"));
    EXPECT_TRUE(fs::exists(dir.path() / "journal-2026.jsonl"));
    EXPECT_TRUE(fs::exists(dir.path() / "journal-2027.jsonl"));

    // A line at another offset (written before a time-zone change) counts by its own text.
    {
        std::ofstream out(dir.path() / "journal-2026.jsonl", std::ios::app);
        out << "\n   \n"
            << R"({"ts": "2026-07-28T23:30:00+00:00", "kind": "job.created", "job_id": "j", )"
            << R"("ref": "g", "device_id": "d", "op": "receipt", "data": {}})"
            << "\n\n";
    }
    // Files not named like journal files are not read.
    std::ofstream(dir.path() / "journal-2026.jsonl.bak") << "garbage\n";

    struct Case {
        std::optional<std::string> from, to;
        std::vector<std::string> want;
    } cases[] = {
        {std::nullopt, std::nullopt, {"a", "b", "c", "d", "e", "g", "f"}},
        {"2026-07-28", "2026-07-28", {"c", "d", "g"}},
        {"2026-01-01", std::nullopt, {"b", "c", "d", "e", "g", "f"}},
        {std::nullopt, "2025-12-31", {"a"}},
        // Another form of a day is compared as text as it stands.
        {std::nullopt, "2026-7-28", {"a", "b", "c", "d", "e", "g"}},
        {"2026-7-28", "2026-12-31", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refs(journal.query(c.from, c.to)), c.want)
            << c.from.value_or("-") << " " << c.to.value_or("-");
    }

    EXPECT_EQ(refs(rg::query_journal(journal, std::nullopt, std::nullopt)),
              (std::vector<std::string>{"f", "g", "e", "d", "c", "b", "a"}));
    EXPECT_EQ(
        refs(rg::query_journal(journal, std::nullopt, std::nullopt, rg::JournalOrder::desc, 2)),
        (std::vector<std::string>{"f", "g"}));
    EXPECT_EQ(
        refs(rg::query_journal(journal, "2026-01-01", std::nullopt, rg::JournalOrder::asc, 2)),
        (std::vector<std::string>{"b", "c"}));
}

TEST(Journal, TornAndUnreadableLinesAreSkippedAndNextLineStartsClean) {
    TempDir dir;
    ManualClock clock;
    clock.set(utc(2026, 7, 28, 12, 0, 0));
    rg::Journal journal(dir.path(), clock.clock());
    journal.append("job.created", "j", "one", "d", Op::RECEIPT);
    {
        std::ofstream out(dir.path() / "journal-2026.jsonl", std::ios::app | std::ios::binary);
        out << "not json at all\n"
            << R"({"kind": "job.created", "ref": "no-ts"})"
            << "\n"
            << "[1, 2]\n"
            << R"({"ts": "2026-07-28T14:00:00+02:00", "kind": "job.cr)";  // torn by a power cut
    }
    journal.append("job.state", "j", "two", "d", Op::RECEIPT, Json{{"state", "DONE"}});
    EXPECT_EQ(refs(journal.query()), (std::vector<std::string>{"one", "two"}));
    const std::string text = read_all(dir.path() / "journal-2026.jsonl");
    EXPECT_NE(text.find("\"kind\": \"job.cr\n{\"ts\""), std::string::npos);
}

// The file's last whole lines, for matching what a crash may have left at its end: a line torn
// by a power cut is none of them.
TEST(Journal, LastLinesAreTheWholeOnesAtTheFilesEnd) {
    TempDir dir;
    ManualClock clock;
    clock.set(utc(2026, 7, 28, 12, 0, 0));
    rg::Journal journal(dir.path(), clock.clock());
    for (const char* ref : {"one", "two", "three"})
        journal.append("job.created", "j", ref, "d", Op::RECEIPT);
    auto refs_of = [](const rg::Journal::Tail& tail) {
        std::vector<std::string> out;
        for (const auto& line : tail.lines) out.push_back(Json::parse(line)["ref"]);
        return out;
    };
    EXPECT_EQ(refs_of(journal.last_lines(2026, 2)), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(refs_of(journal.last_lines(2026, 9)),
              (std::vector<std::string>{"one", "two", "three"}));
    {
        std::ofstream out(dir.path() / "journal-2026.jsonl", std::ios::app | std::ios::binary);
        out << R"({"ts": "2026-07-28T14:00:00+02:00", "kind": "job.cr)";
    }
    const rg::Journal::Tail tail = journal.last_lines(2026, 2);
    EXPECT_EQ(refs_of(tail), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(tail.end,
              static_cast<std::int64_t>(fs::file_size(dir.path() / "journal-2026.jsonl")));
    EXPECT_TRUE(journal.last_lines(2027, 2).lines.empty());
}

TEST(Journal, WriteFailureReachesTheCallerAndBadDataIsRefused) {
    TempDir dir;
    ManualClock clock;
    clock.set(utc(2026, 7, 28, 12, 0, 0));
    rg::Journal journal(dir.path(), clock.clock());
    EXPECT_THROW(journal.append("job.created", "j", "r", "d", Op::RECEIPT, Json::array()),
                 std::invalid_argument);
    // The year's file cannot be opened: the error goes to the caller.
    fs::create_directory(dir.path() / "journal-2026.jsonl");
    EXPECT_THROW(journal.append("job.created", "j", "r", "d", Op::RECEIPT), rg::JournalError);
    EXPECT_TRUE(journal.query().empty());
}

TEST(Journal, ABatchOverNewYearIsWrittenWholeOrNotAtAll) {
    TempDir dir;
    ManualClock clock;
    rg::Journal journal(dir.path(), clock.clock());
    clock.set(utc(2026, 12, 31, 12, 0, 0));
    journal.append("job.created", "j", "earlier", "d", Op::RECEIPT);
    const std::string before = read_all(dir.path() / "journal-2026.jsonl");

    clock.set(utc(2026, 12, 31, 22, 59, 59));
    const Json old_year = journal.entry("job.state", "j", "old", "d", Op::RECEIPT, Json());
    clock.set(utc(2026, 12, 31, 23, 0, 1));
    const Json new_year = journal.entry("job.state", "j", "new", "d", Op::RECEIPT, Json());

    // The new year's file cannot be opened: the old year's line must not stay behind.
    fs::create_directory(dir.path() / "journal-2027.jsonl");
    EXPECT_THROW(journal.write({old_year, new_year}), rg::JournalError);
    EXPECT_EQ(read_all(dir.path() / "journal-2026.jsonl"), before);

    // The retry after the fault is mended leaves each line once.
    fs::remove(dir.path() / "journal-2027.jsonl");
    journal.write({old_year, new_year});
    EXPECT_EQ(refs(journal.query()), (std::vector<std::string>{"earlier", "old", "new"}));
}

TEST(Journal, ConcurrentAppendsNeverInterleave) {
    TempDir dir;
    rg::Journal journal(dir.path());
    constexpr int threads = 4;
    constexpr int per_thread = 25;
    std::vector<std::thread> pool;
    const std::string big(3000, 'x');  // longer than one pipe buffer write on some systems
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                journal.append("job.created", big, std::to_string(t) + ":" + std::to_string(i), "d",
                               Op::RECEIPT);
            }
        });
    }
    for (auto& th : pool) th.join();
    const auto entries = journal.query();
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(threads * per_thread));
    std::vector<int> next(threads, 0);
    for (const Json& e : entries) {
        const std::string ref = e["ref"];
        int t = std::stoi(ref.substr(0, ref.find(':')));
        EXPECT_EQ(ref, std::to_string(t) + ":" + std::to_string(next[t]++));
    }
}

// Every entry of the journal, read the plain way: every file in name order, every line.
std::vector<Json> whole_read(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("journal-") && name.ends_with(".jsonl")) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Json> out;
    for (const auto& f : files) {
        std::ifstream in(f);
        std::string line;
        while (std::getline(in, line)) {
            Json e = Json::parse(line, nullptr, false);
            if (!e.is_discarded() && e.is_object() && e.contains("ts")) out.push_back(e);
        }
    }
    return out;
}

// What the query answers by its definition: the entries in range, reversed for newest first,
// then cut to the limit.
std::vector<Json> by_definition(std::vector<Json> all, const std::optional<std::string>& from,
                                const std::optional<std::string>& to, bool desc,
                                std::optional<std::size_t> limit) {
    std::erase_if(all, [&](const Json& e) {
        const std::string day = e["ts"].get<std::string>().substr(0, 10);
        return (from && day < *from) || (to && day > *to);
    });
    if (desc) std::reverse(all.begin(), all.end());
    if (limit && all.size() > *limit) all.resize(*limit);
    return all;
}

// Three years of days, large enough that a query finds its part of a file by halving it, with
// a torn line, a file named by no year, and a day written after a later one (the clock set
// back over midnight): every query answers what the whole read does.
TEST(Journal, QueriesReadOnlyTheirPartAndAnswerAsTheWholeRead) {
    TempDir dir;
    ManualClock clock;
    rg::Journal journal(dir.path(), clock.clock());
    const std::string padding(300, 'x');
    int n = 0;
    auto day_of_lines = [&](int y, unsigned m, unsigned d, int count) {
        std::vector<Json> lines;
        for (int i = 0; i < count; ++i, ++n) {
            clock.set(utc(y, m, d, 9, 0, i));
            lines.push_back(journal.entry(rg::journal_kind::JOB_CREATED, "j" + std::to_string(n),
                                          "r" + std::to_string(n), "pos-1", Op::RECEIPT,
                                          Json{{"p", padding}}));
        }
        journal.write(lines);
    };
    for (int y : {2025, 2026, 2027})
        for (unsigned m = 1; m <= 12; m += 3)
            for (unsigned d = 1; d <= 28; d += 3) day_of_lines(y, m, d, 8);
    {
        std::ofstream torn(dir.path() / "journal-2026.jsonl", std::ios::app);
        torn << "{\"ts\": \"2026-12-30T0";
    }
    day_of_lines(2026, 12, 31, 3);
    day_of_lines(2027, 10, 2, 4);  // after 2027-10-28
    EXPECT_TRUE(fs::exists(dir.path() / "journal-2027.jsonl.unordered"));
    EXPECT_FALSE(fs::exists(dir.path() / "journal-2026.jsonl.unordered"));
    {
        std::ofstream extra(dir.path() / "journal-extra.jsonl");
        extra << "{\"ts\": \"2026-04-04T10:00:00+02:00\", \"ref\": \"extra\"}\n";
    }
    ASSERT_GT(fs::file_size(dir.path() / "journal-2026.jsonl"), 130'000u);

    using O = std::optional<std::string>;
    using L = std::optional<std::size_t>;
    const struct {
        O from, to;
        bool desc;
        L limit;
    } cases[] = {
        {{}, {}, true, 500},
        {{}, {}, false, 7},
        {{}, {}, true, {}},
        {"2026-04-04", "2026-04-04", true, {}},
        {"2026-04-04", "2026-04-04", false, 5},
        {"2026-07-02", "2026-10-16", true, 50},
        {"2026-12-30", "2027-01-01", false, {}},
        {"2027-10-02", "2027-10-02", false, {}},
        {"2027-10", "2027-10-99", true, {}},
        {"2026", "2026-02", false, {}},
        {"2025-12-31", {}, false, 30},
        {{}, "2025-01-04", true, 3},
        {"2028-01-01", {}, true, 500},
        {"9", "1", false, {}},
    };
    const std::vector<Json> all = whole_read(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from ? *c.from : "-") + " .. " + (c.to ? *c.to : "-"));
        EXPECT_EQ(
            rg::query_journal(journal, c.from, c.to,
                              c.desc ? rg::JournalOrder::desc : rg::JournalOrder::asc, c.limit),
            by_definition(all, c.from, c.to, c.desc, c.limit));
    }
}

// Year files written elsewhere (by an older gateway whose clock was set back, restored or
// merged by hand), in order or not, with a marker or without: a day query answers what the
// whole read does, also after lines of an earlier day are appended behind the gateway's back
// and after the file is replaced by another (learnt anew by the start-up's survey).
TEST(Journal, DayQueriesAnswerAsTheWholeReadWhateverTheFilesDayOrder) {
    const std::string padding(200, 'x');
    int n = 0;
    // 30 lines on each of two days of each month: a file larger than a search window.
    auto months = [&](const std::vector<int>& ms) {
        std::string text;
        for (int m : ms)
            for (int d : {5, 15})
                for (int i = 0; i < 30; ++i, ++n) {
                    char ts[32];
                    std::snprintf(ts, sizeof ts, "2026-%02d-%02dT%02d:%02d:00+01:00", m, d,
                                  8 + i / 60, i % 60);
                    text += std::string("{\"ts\": \"") + ts +
                            "\", \"kind\": \"job.created\", \"job_id\": \"j" + std::to_string(n) +
                            "\", \"ref\": \"r" + std::to_string(n) +
                            "\", \"device_id\": \"d\", \"op\": \"receipt\", \"data\": {\"p\": \"" +
                            padding + "\"}}\n";
                }
        return text;
    };
    using O = std::optional<std::string>;
    const struct {
        O from, to;
        bool desc;
        std::optional<std::size_t> limit;
    } queries[] = {
        {"2026-03-05", "2026-03-05", false, {}}, {"2026-07-15", "2026-07-15", true, {}},
        {"2026-02-05", "2026-02-15", true, 10},  {"2026-08-15", "2026-08-15", false, {}},
        {"2026-03-10", "2026-07-10", false, {}}, {"2026-01-01", "2026-12-31", true, 500},
        {"2026-02-15", {}, false, {}},           {{}, "2026-03-05", true, {}},
        {"2026-04-01", "2026-06-30", false, {}},
    };
    const struct {
        const char* name;
        std::vector<int> months;
        bool marker;
    } layouts[] = {
        {"in order", {2, 3, 7, 8}, false},
        {"out of order", {3, 7, 2, 8}, false},
        {"out of order, marked", {3, 7, 2, 8}, true},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempDir dir;
        const fs::path file = dir.path() / "journal-2026.jsonl";
        { std::ofstream(file, std::ios::binary) << months(layout.months); }
        if (layout.marker) std::ofstream(dir.path() / "journal-2026.jsonl.unordered");
        rg::Journal journal(dir.path());
        auto all_queries_agree = [&](const char* step) {
            SCOPED_TRACE(step);
            const std::vector<Json> all = whole_read(dir.path());
            for (const auto& q : queries) {
                SCOPED_TRACE(q.from.value_or("-") + " .. " + q.to.value_or("-"));
                EXPECT_EQ(rg::query_journal(journal, q.from, q.to,
                                            q.desc ? rg::JournalOrder::desc : rg::JournalOrder::asc,
                                            q.limit),
                          by_definition(all, q.from, q.to, q.desc, q.limit));
            }
        };
        all_queries_agree("as found");
        // Another writer appends earlier days to the file the gateway has already learnt.
        { std::ofstream(file, std::ios::app | std::ios::binary) << months({3, 2}); }
        all_queries_agree("earlier days appended");
        // Restored from elsewhere: another file under the same name.
        const std::string restored = months({7, 3}) + months({8, 2});
        fs::remove(file);
        { std::ofstream(file, std::ios::binary) << restored; }
        journal.survey();
        all_queries_agree("replaced and surveyed");
    }
}

}  // namespace

// The journal file moved away (or replaced) while the gateway runs: the next line goes to a
// new file at the journal's path, not after the old lines through the old descriptor.
TEST(Journal, AFileMovedAwayIsReopenedAtItsPath) {
    TempDir dir;
    ManualClock clock;
    clock.set(utc(2026, 7, 28, 12, 0, 0));
    rg::Journal journal(dir.path(), clock.clock());
    const fs::path file = journal.file_for_year(2026);
    journal.append(rg::journal_kind::JOB_CREATED, "j1", "before", "d", Op::RECEIPT);
    fs::rename(file, dir.path() / "moved.jsonl");
    journal.append(rg::journal_kind::JOB_CREATED, "j2", "after-move", "d", Op::RECEIPT);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(refs(journal.query()), std::vector<std::string>{"after-move"});
    EXPECT_EQ(read_all(dir.path() / "moved.jsonl").find("after-move"), std::string::npos);

    // Replaced by another file under the same name: the lines follow the name.
    fs::rename(file, dir.path() / "moved-again.jsonl");
    { std::ofstream(file) << read_all(dir.path() / "moved-again.jsonl"); }
    journal.append(rg::journal_kind::JOB_CREATED, "j3", "after-copy", "d", Op::RECEIPT);
    EXPECT_EQ(refs(journal.query()), (std::vector<std::string>{"after-move", "after-copy"}));
}
