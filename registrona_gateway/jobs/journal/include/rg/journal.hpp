#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rg/driver.hpp"
#include "rg/json.hpp"
#include "rg/timefmt.hpp"

namespace rg {

// The kinds of line the engine writes.
namespace journal_kind {
inline constexpr std::string_view JOB_CREATED = "job.created";
inline constexpr std::string_view JOB_RETRY = "job.retry";
inline constexpr std::string_view JOB_STATE = "job.state";
inline constexpr std::string_view CONFIRM = "confirm";
}  // namespace journal_kind

// A line could not be made durable (folder not writable, disk full, I/O error). Nothing of the
// line is left in the file.
class JournalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Journal;

// A query read a part at a time: each `read` goes on where the last one stopped, so that a long
// answer can be sent while it is read and other reads can run between its parts. Holds one
// open file at most.
class JournalReader {
  public:
    ~JournalReader();
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;

    // Gives the next entries to `take` until it returns false (the entry it was given counts
    // as taken) or the range ends. True while entries may follow, false once none is left.
    bool read(const std::function<bool(Json&&)>& take);

  private:
    friend class Journal;
    struct State;
    explicit JournalReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The append-only fiscal shadow log: files `journal-YYYY.jsonl` in one folder, by the local
// year of each line's time stamp. Every line is one object with the keys `ts`, `kind`,
// `job_id`, `ref`, `device_id`, `op`, `data`, in that order. Safe to use from any thread.
class Journal {
  public:
    // Creates the folder (with missing parents) when absent.
    explicit Journal(std::filesystem::path folder, Clock clock = system_clock());
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Writes one line and returns the entry written. Returns only once the line is on disk
    // (fdatasync); on failure throws JournalError and leaves the file as it was. `data` must be
    // an object or null (written as {}).
    Json append(std::string_view kind, const std::string& job_id, const std::string& ref,
                const std::string& device_id, Op op, const Json& data = Json::object());

    // The entry `append` would write now, without writing it.
    Json entry(std::string_view kind, const std::string& job_id, const std::string& ref,
               const std::string& device_id, Op op, const Json& data = Json::object()) const;
    // Writes entries made by `entry`, in order, each to the file of its own year, with one
    // flush per file: all of them are on disk when it returns. On failure throws JournalError
    // and leaves the file that failed as it was.
    // Gives where each file it wrote to ends after the lines (year -> size in bytes).
    std::map<int, std::int64_t> write(const std::vector<Json>& entries);

    // An entry in its written form, so that a caller who keeps the line elsewhere too (the
    // store's outbox) serialises it once. Throws std::invalid_argument without a time stamp.
    struct Line {
        int year = 0;      // the local year of its time stamp: the file it goes to
        std::string text;  // the line without its line feed
        std::string day;   // the first ten characters of its time stamp
    };
    static Line line_of(const Json& entry);
    // write() for lines made by line_of.
    std::map<int, std::int64_t> write_lines(const std::vector<Line>& lines);

    // The lines of a year's file (trimmed, empty ones left out) that start at `from` or later,
    // and the file's size; the whole file when it is shorter than `from` (it was replaced).
    struct Tail {
        std::vector<std::string> lines;
        std::int64_t end = 0;
    };
    Tail lines_from(int year, std::int64_t from) const;
    // The last `count` such lines of a year's file that end with their line feed (a torn last
    // line is left out), in file order, and the file's size.
    Tail last_lines(int year, std::size_t count) const;

    // Fault point for tests: called before every write; what it throws fails the write as a
    // full disk would.
    void set_fault(std::function<void()> fault);

    // The entries whose day (first ten characters of `ts`) lies in [date_from, date_to], both
    // compared as text and both optional, in the order of writing. A line that cannot be read
    // (torn by a power cut, not JSON, no `ts`) is skipped with a warning.
    std::vector<Json> query(const std::optional<std::string>& date_from = std::nullopt,
                            const std::optional<std::string>& date_to = std::nullopt) const;
    // The same entries one by one, oldest first or newest first, until `take` returns false.
    // Only the files of the range's years are read, and of each file only the parts that can
    // hold the range (see survey), from the end backwards for newest first: the cost follows
    // what is taken, not the journal's size.
    void scan(const std::optional<std::string>& date_from,
              const std::optional<std::string>& date_to, bool newest_first,
              const std::function<bool(Json&&)>& take) const;
    // The same as a reader that the caller drives part by part.
    std::unique_ptr<JournalReader> reader(const std::optional<std::string>& date_from,
                                          const std::optional<std::string>& date_to,
                                          bool newest_first) const;

    // Learns the day order of every journal file now (a read of each file through, once):
    // where a file's days run in order, and where an earlier day follows a later one. A day
    // query needs it and learns it itself otherwise; kept in memory and brought up to date
    // with what was appended since, so that no file is trusted to be in order because it
    // carries no marker.
    void survey() const;

    const std::filesystem::path& folder() const { return folder_; }

    // The file that lines of the given local year go to.
    std::filesystem::path file_for_year(int year) const;

    // The marker beside a year's file that says this gateway appended a line of an earlier day
    // after a later one (the clock was set back over midnight), for whoever looks at the
    // folder. Queries do not rely on it: a file can hold days out of order without one.
    std::filesystem::path unordered_marker(const std::filesystem::path& file) const;

  private:
    friend class JournalReader;
    struct DayOrder;
    // The parts [begin, end) of `file` outside of which no entry of the range lies, in file
    // order.
    std::vector<std::pair<off_t, off_t>> parts_of(const std::filesystem::path& file, off_t size,
                                                  const std::optional<std::string>& from,
                                                  const std::optional<std::string>& to) const;
    int file_for_append(const std::filesystem::path& path);
    off_t append_lines(const std::filesystem::path& path, std::string& text,
                       const std::vector<std::string_view>& days);
    void keep_day_order(const std::filesystem::path& path, int fd,
                        const std::vector<std::string_view>& days);

    std::filesystem::path folder_;
    Clock clock_;
    std::mutex append_lock_;
    std::function<void()> fault_;
    // The file lines go to is kept open between appends (one descriptor, whatever the load).
    std::filesystem::path open_path_;
    int open_fd_ = -1;
    // The day of the last line of each file appended to, to notice a day out of order.
    std::map<std::filesystem::path, std::string> last_day_;
    // What survey learnt of each file.
    std::unique_ptr<DayOrder> day_order_;
};

enum class JournalOrder { asc, desc };

// The REST query: the journal's entries in the range, newest first for `desc`, then cut to
// `limit` entries (so `desc` with a limit gives the newest ones).
std::vector<Json> query_journal(const Journal& journal, const std::optional<std::string>& date_from,
                                const std::optional<std::string>& date_to,
                                JournalOrder order = JournalOrder::desc,
                                std::optional<std::size_t> limit = std::nullopt);

}  // namespace rg
