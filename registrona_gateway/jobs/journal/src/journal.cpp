#include "rg/journal.hpp"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "rg/json_read.hpp"

namespace rg {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::strerror(err); }

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A freshly created file is only durable once its directory entry is too.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw JournalError("journal folder " + folder.string() + ": " + errno_text(errno));
    }
    Fd guard(fd);
    if (::fsync(fd) != 0 && errno != EINVAL) {
        throw JournalError("journal folder " + folder.string() + ": " + errno_text(errno));
    }
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool is_journal_file(const fs::directory_entry& entry) {
    std::string name = entry.path().filename().string();
    return entry.is_regular_file() && name.size() >= 14 && name.starts_with("journal-") &&
           name.ends_with(".jsonl");
}

}  // namespace

Journal::Journal(std::filesystem::path folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {
    fs::create_directories(folder_);
}

fs::path Journal::file_for_year(int year) const {
    char name[32];
    std::snprintf(name, sizeof name, "journal-%04d.jsonl", year);
    return folder_ / name;
}

Journal::~Journal() {
    if (open_fd_ >= 0) ::close(open_fd_);
}

void Journal::set_fault(std::function<void()> fault) {
    std::lock_guard<std::mutex> lock(append_lock_);
    fault_ = std::move(fault);
}

Json Journal::entry(std::string_view kind, const std::string& job_id, const std::string& ref,
                    const std::string& device_id, Op op, const Json& data) const {
    if (!data.is_null() && !data.is_object()) {
        throw std::invalid_argument("journal data must be an object");
    }
    Json e = Json::object();
    e["ts"] = format_local_iso(clock_());
    e["kind"] = kind;
    e["job_id"] = job_id;
    e["ref"] = ref;
    e["device_id"] = device_id;
    e["op"] = op;
    e["data"] = data.is_null() ? Json::object() : data;
    return e;
}

Json Journal::append(std::string_view kind, const std::string& job_id, const std::string& ref,
                     const std::string& device_id, Op op, const Json& data) {
    Json e = entry(kind, job_id, ref, device_id, op, data);
    write({e});
    return e;
}

namespace {

// Whether `path` still names the file open at `fd`: an operator may move the journal file away
// (or replace it) while the gateway runs, and lines written through the old descriptor would
// never reach the journal's path.
bool names_open_file(const fs::path& path, int fd) {
    struct stat at_path {
    }, open_file{};
    if (::stat(path.c_str(), &at_path) != 0 || ::fstat(fd, &open_file) != 0) return false;
    return at_path.st_dev == open_file.st_dev && at_path.st_ino == open_file.st_ino;
}

}  // namespace

// Called under the append lock.
int Journal::file_for_append(const fs::path& path) {
    if (open_fd_ >= 0 && open_path_ == path && names_open_file(path, open_fd_)) return open_fd_;
    int raw = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (raw < 0) {
        throw JournalError("journal " + path.string() + ": " + errno_text(errno));
    }
    if (open_fd_ >= 0) ::close(open_fd_);
    open_fd_ = raw;
    open_path_ = path;
    return raw;
}

Journal::Line Journal::line_of(const Json& e) {
    const auto ts = e.is_object() ? e.find("ts") : e.end();
    int year = 0;
    if (ts == e.end() || !ts->is_string() || ts->get_ref<const std::string&>().size() < 4 ||
        std::sscanf(ts->get_ref<const std::string&>().c_str(), "%4d", &year) != 1) {
        throw std::invalid_argument("journal entry without a time stamp");
    }
    return Line{year, dump_spaced(e)};
}

void Journal::write(const std::vector<Json>& entries) {
    std::vector<Line> lines;
    lines.reserve(entries.size());
    for (const Json& e : entries) lines.push_back(line_of(e));
    write_lines(lines);
}

void Journal::write_lines(const std::vector<Line>& lines) {
    // The lines of each year's file, in order.
    std::vector<std::pair<fs::path, std::string>> files;
    for (const Line& line : lines) {
        const fs::path path = file_for_year(line.year);
        if (files.empty() || files.back().first != path) files.emplace_back(path, std::string());
        files.back().second += line.text;
        files.back().second += '\n';
    }
    std::lock_guard<std::mutex> lock(append_lock_);
    if (fault_) fault_();
    // A batch that spans New Year goes to two files. The caller writes all of it again after a
    // failure, so the files already written in this call are cut back too: a retry must not
    // leave the first year's lines twice.
    std::vector<std::pair<fs::path, off_t>> written;
    try {
        for (auto& [path, text] : files) {
            const off_t before = append_lines(path, text);
            written.emplace_back(path, before);
        }
    } catch (...) {
        for (const auto& [path, before] : written) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) continue;
            if (::ftruncate(fd, before) == 0) (void)::fdatasync(fd);
            ::close(fd);
        }
        throw;
    }
}

// Called under the append lock: appends whole lines and flushes them, or leaves the file as it
// was. Returns the file's size before the lines.
off_t Journal::append_lines(const fs::path& path, std::string& text) {
    const int fd = file_for_append(path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw JournalError("journal " + path.string() + ": " + errno_text(errno));
    }
    const off_t before = st.st_size;
    if (before == 0) {
        sync_folder(folder_);
    } else {
        // A power cut can leave the last line without its line feed; starting ours on a fresh
        // line keeps it readable instead of gluing it to the torn one.
        char last = '\n';
        if (::pread(fd, &last, 1, before - 1) != 1) last = '\n';
        if (last != '\n') text.insert(text.begin(), '\n');
    }
    auto fail = [&, fd](const char* what) {
        int err = errno;
        // Leave no fragment of lines the caller was told failed; the descriptor is opened
        // afresh next time.
        if (::ftruncate(fd, before) == 0) (void)::fdatasync(fd);
        ::close(open_fd_);
        open_fd_ = -1;
        open_path_.clear();
        throw JournalError("journal " + path.string() + ": " + what + ": " + errno_text(err));
    };
    if (!write_all(fd, text.data(), text.size())) fail("write");
    if (::fdatasync(fd) != 0) fail("flush");
    return before;
}

std::vector<Json> Journal::query(const std::optional<std::string>& date_from,
                                 const std::optional<std::string>& date_to) const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        if (is_journal_file(entry)) files.push_back(entry.path());
    }
    if (ec) {
        throw JournalError("journal folder " + folder_.string() + ": " + ec.message());
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

    std::vector<Json> out;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw JournalError("journal " + path.string() + ": cannot be read");
        }
        std::string raw;
        std::size_t line_no = 0;
        while (std::getline(in, raw)) {
            ++line_no;
            std::string_view line = trim(raw);
            if (line.empty()) continue;
            std::optional<Json> read = read_json(line);
            if (!read || !read->is_object() || !read->contains("ts") ||
                !(*read)["ts"].is_string()) {
                spdlog::warn("journal.line_skipped file={} line={}: not a journal entry",
                             path.filename().string(), line_no);
                continue;
            }
            Json entry = std::move(*read);
            const std::string day = entry["ts"].get<std::string>().substr(0, 10);
            if (date_from && day < *date_from) continue;
            if (date_to && day > *date_to) continue;
            out.push_back(std::move(entry));
        }
    }
    return out;
}

std::vector<Json> query_journal(const Journal& journal, const std::optional<std::string>& date_from,
                                const std::optional<std::string>& date_to, JournalOrder order,
                                std::optional<std::size_t> limit) {
    std::vector<Json> entries = journal.query(date_from, date_to);
    if (order == JournalOrder::desc) std::reverse(entries.begin(), entries.end());
    if (limit && entries.size() > *limit) entries.resize(*limit);
    return entries;
}

}  // namespace rg
