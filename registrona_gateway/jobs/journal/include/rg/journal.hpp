#pragma once

#include <cstddef>
#include <filesystem>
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

// The append-only fiscal shadow log: files `journal-YYYY.jsonl` in one folder, by the local
// year of each line's time stamp. Every line is one object with the keys `ts`, `kind`,
// `job_id`, `ref`, `device_id`, `op`, `data`, in that order. Safe to use from any thread.
class Journal {
  public:
    // Creates the folder (with missing parents) when absent.
    explicit Journal(std::filesystem::path folder, Clock clock = system_clock());

    // Writes one line and returns the entry written. Returns only once the line is on disk
    // (fdatasync); on failure throws JournalError and leaves the file as it was. `data` must be
    // an object or null (written as {}).
    Json append(std::string_view kind, const std::string& job_id, const std::string& ref,
                const std::string& device_id, Op op, const Json& data = Json::object());

    // The entries whose day (first ten characters of `ts`) lies in [date_from, date_to], both
    // compared as text and both optional, in the order of writing. A line that cannot be read
    // (torn by a power cut, not JSON, no `ts`) is skipped with a warning.
    std::vector<Json> query(const std::optional<std::string>& date_from = std::nullopt,
                            const std::optional<std::string>& date_to = std::nullopt) const;

    const std::filesystem::path& folder() const { return folder_; }

    // The file that lines of the given local year go to.
    std::filesystem::path file_for_year(int year) const;

  private:
    std::filesystem::path folder_;
    Clock clock_;
    std::mutex append_lock_;
};

enum class JournalOrder { asc, desc };

// The REST query: the journal's entries in the range, newest first for `desc`, then cut to
// `limit` entries (so `desc` with a limit gives the newest ones).
std::vector<Json> query_journal(const Journal& journal, const std::optional<std::string>& date_from,
                                const std::optional<std::string>& date_to,
                                JournalOrder order = JournalOrder::desc,
                                std::optional<std::size_t> limit = std::nullopt);

}  // namespace rg
