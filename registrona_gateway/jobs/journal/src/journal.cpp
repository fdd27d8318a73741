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

constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr std::size_t PROBE_CHUNK = 4 * 1024;
// Below this a part of a file is read through rather than halved again.
constexpr off_t SEARCH_WINDOW = 64 * 1024;

class ReadFile {
  public:
    explicit ReadFile(fs::path path) : path_(std::move(path)) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw JournalError("journal " + path_.string() + ": cannot be read");
        struct stat st {};
        if (::fstat(fd_, &st) != 0) fail();
        size_ = st.st_size;
    }
    ~ReadFile() { ::close(fd_); }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    off_t size() const { return size_; }
    const fs::path& path() const { return path_; }

    // Calls f(line, start) for each line of [a, b) in file order, a line feed ending each,
    // until f returns false. `a` should be a line's start.
    template <class F>
    bool forward(off_t a, off_t b, F&& f, std::size_t chunk = READ_CHUNK) const {
        std::string buf(chunk, '\0');
        std::string carry;
        off_t line_start = a;
        for (off_t pos = a; pos < b;) {
            const std::size_t n = read_at(
                buf, static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(chunk), b - pos)),
                pos);
            std::size_t i = 0;
            while (i < n) {
                const void* nl = std::memchr(buf.data() + i, '\n', n - i);
                if (nl == nullptr) {
                    carry.append(buf, i, n - i);
                    break;
                }
                const std::size_t j =
                    static_cast<std::size_t>(static_cast<const char*>(nl) - buf.data());
                bool go;
                if (carry.empty()) {
                    go = f(std::string_view(buf.data() + i, j - i), line_start);
                } else {
                    carry.append(buf, i, j - i);
                    go = f(std::string_view(carry), line_start);
                    carry.clear();
                }
                if (!go) return false;
                i = j + 1;
                line_start = pos + static_cast<off_t>(i);
            }
            pos += static_cast<off_t>(n);
        }
        return carry.empty() || f(std::string_view(carry), line_start);
    }

    // The same from the end of [a, b) to its start: the last line first.
    template <class F>
    bool backward(off_t a, off_t b, F&& f) const {
        std::string buf(READ_CHUNK, '\0');
        std::string carry;  // the end of the line being put together, in file order
        for (off_t pos = b; pos > a;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(READ_CHUNK), pos - a));
            pos -= static_cast<off_t>(n);
            read_at(buf, n, pos);
            std::size_t end = n;
            for (;;) {
                const void* nl = ::memrchr(buf.data(), '\n', end);
                if (nl == nullptr) {
                    carry.insert(0, buf, 0, end);
                    break;
                }
                const std::size_t j =
                    static_cast<std::size_t>(static_cast<const char*>(nl) - buf.data());
                const off_t start = pos + static_cast<off_t>(j) + 1;
                bool go;
                if (carry.empty()) {
                    go = f(std::string_view(buf.data() + j + 1, end - j - 1), start);
                } else {
                    carry.insert(0, buf, j + 1, end - j - 1);
                    go = f(std::string_view(carry), start);
                    carry.clear();
                }
                if (!go) return false;
                end = j;
            }
        }
        return f(std::string_view(carry), a);
    }

    // The first line starting at `pos` or later (before `end`) that is a journal entry: its
    // start and day.
    std::optional<std::pair<off_t, std::string>> probe(off_t pos, off_t end) const;
    // `pos`, or the start of the line after the one `pos` falls in.
    off_t line_start_at(off_t pos) const {
        if (pos <= 0 || pos >= size_) return std::min(std::max<off_t>(pos, 0), size_);
        off_t found = size_;
        forward(
            pos - 1, size_,
            [&](std::string_view, off_t start) {
                if (start == pos - 1) return true;
                found = start;
                return false;
            },
            PROBE_CHUNK);
        return found;
    }

  private:
    std::size_t read_at(std::string& buf, std::size_t n, off_t pos) const {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r =
                ::pread(fd_, buf.data() + got, n - got, pos + static_cast<off_t>(got));
            if (r < 0) {
                if (errno == EINTR) continue;
                fail();
            }
            if (r == 0) break;  // cut shorter meanwhile
            got += static_cast<std::size_t>(r);
        }
        return got;
    }
    [[noreturn]] void fail() const {
        throw JournalError("journal " + path_.string() + ": " + errno_text(errno));
    }

    fs::path path_;
    int fd_ = -1;
    off_t size_ = 0;
};

// A line as the query takes it: nothing for an empty line, an entry with a `ts` text, or
// nothing with `unreadable` set.
std::optional<Json> entry_of(std::string_view raw, bool& unreadable) {
    unreadable = false;
    std::string_view line = trim(raw);
    if (line.empty()) return std::nullopt;
    std::optional<Json> read = read_json(line);
    if (!read || !read->is_object()) {
        unreadable = true;
        return std::nullopt;
    }
    auto ts = read->find("ts");
    if (ts == read->end() || !ts->is_string()) {
        unreadable = true;
        return std::nullopt;
    }
    return read;
}

std::string day_of(const Json& entry) { return entry["ts"].get<std::string>().substr(0, 10); }

std::optional<std::pair<off_t, std::string>> ReadFile::probe(off_t pos, off_t end) const {
    const off_t first = line_start_at(pos);
    std::optional<std::pair<off_t, std::string>> found;
    forward(
        first, end,
        [&](std::string_view line, off_t start) {
            bool unreadable = false;
            std::optional<Json> e = entry_of(line, unreadable);
            if (!e) return true;
            found.emplace(start, day_of(*e));
            return false;
        },
        PROBE_CHUNK);
    return found;
}

// The part [first, last) of a file whose days are in order outside of which no line of the
// range can start.
std::pair<off_t, off_t> range_in(const ReadFile& file, const std::optional<std::string>& from,
                                 const std::optional<std::string>& to) {
    off_t first = 0, last = file.size();
    if (from) {
        // Moves only to the start of a line of an earlier day: every line before it is earlier.
        off_t lo = 0, hi = file.size();
        while (hi - lo > SEARCH_WINDOW) {
            const off_t mid = lo + (hi - lo) / 2;
            auto p = file.probe(mid, hi);
            if (p && p->second < *from)
                lo = p->first;
            else
                hi = mid;
        }
        first = lo;
    }
    if (to) {
        // Moves only to the start of a line of a later day, or past lines that are no entry.
        off_t lo = first, hi = file.size();
        while (hi - lo > SEARCH_WINDOW) {
            const off_t mid = lo + (hi - lo) / 2;
            auto p = file.probe(mid, hi);
            if (!p)
                hi = mid;
            else if (p->second > *to)
                hi = p->first;
            else
                lo = mid;
        }
        last = file.line_start_at(hi);
    }
    return {first, last};
}

struct JournalFile {
    fs::path path;
    std::optional<int> year;  // for the files named by a year
};

// A file of year `year` holds only lines whose day begins with it.
bool year_in_range(int year, const std::optional<std::string>& from,
                   const std::optional<std::string>& to) {
    char y[8];
    std::snprintf(y, sizeof y, "%04d", year);
    const std::string_view prefix(y, 4);
    if (from && std::string_view(*from).substr(0, 4) > prefix) return false;
    if (to && std::string_view(*to).substr(0, 4) < prefix) return false;
    return true;
}

std::optional<int> year_of_name(const std::string& name) {
    if (name.size() != 18) return std::nullopt;
    for (std::size_t i = 8; i < 12; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    return std::stoi(name.substr(8, 4));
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
    last_day_.erase(path);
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
    return Line{year, dump_spaced(e), ts->get_ref<const std::string&>().substr(0, 10)};
}

std::map<int, std::int64_t> Journal::write(const std::vector<Json>& entries) {
    std::vector<Line> lines;
    lines.reserve(entries.size());
    for (const Json& e : entries) lines.push_back(line_of(e));
    return write_lines(lines);
}

std::map<int, std::int64_t> Journal::write_lines(const std::vector<Line>& lines) {
    // The lines of each year's file, in order, and their days.
    struct File {
        int year;
        fs::path path;
        std::string text;
        std::vector<std::string_view> days;
    };
    std::vector<File> files;
    for (const Line& line : lines) {
        if (files.empty() || files.back().year != line.year)
            files.push_back(File{line.year, file_for_year(line.year), {}, {}});
        files.back().text += line.text;
        files.back().text += '\n';
        // Every line starts with its time stamp: {"ts": "YYYY-MM-DD...
        files.back().days.push_back(line.day);
    }
    std::lock_guard<std::mutex> lock(append_lock_);
    if (fault_) fault_();
    // A batch that spans New Year goes to two files. The caller writes all of it again after a
    // failure, so the files already written in this call are cut back too: a retry must not
    // leave the first year's lines twice.
    std::vector<std::pair<fs::path, off_t>> written;
    std::map<int, std::int64_t> ends;
    try {
        for (File& f : files) {
            const off_t before = append_lines(f.path, f.text, f.days);
            written.emplace_back(f.path, before);
            ends[f.year] =
                static_cast<std::int64_t>(before) + static_cast<std::int64_t>(f.text.size());
        }
    } catch (...) {
        for (const auto& [path, before] : written) {
            last_day_.erase(path);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) continue;
            if (::ftruncate(fd, before) == 0) (void)::fdatasync(fd);
            ::close(fd);
        }
        throw;
    }
    return ends;
}

// Called under the append lock, before `days` are written to the file open at `fd`: a file
// that gets a day earlier than one it holds is marked, so that no query takes its days to be
// in order.
void Journal::keep_day_order(const fs::path& path, int fd,
                             const std::vector<std::string_view>& days) {
    auto known = last_day_.find(path);
    if (known == last_day_.end()) {
        std::string last;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            ReadFile file(path);
            file.backward(0, file.size(), [&](std::string_view raw, off_t) {
                bool unreadable = false;
                std::optional<Json> e = entry_of(raw, unreadable);
                if (!e) return true;
                last = day_of(*e);
                return false;
            });
        }
        known = last_day_.emplace(path, std::move(last)).first;
    }
    std::string latest = known->second;
    bool in_order = true;
    for (std::string_view day : days) {
        if (day < latest) in_order = false;
        if (day > latest) latest = day;
    }
    if (!in_order) {
        const fs::path marker = unordered_marker(path);
        std::error_code ec;
        if (!fs::exists(marker, ec)) {
            const int m = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (m < 0) throw JournalError("journal " + marker.string() + ": " + errno_text(errno));
            ::close(m);
            sync_folder(folder_);
        }
    }
    known->second = std::move(latest);
}

// Called under the append lock: appends whole lines and flushes them, or leaves the file as it
// was. Returns the file's size before the lines.
off_t Journal::append_lines(const fs::path& path, std::string& text,
                            const std::vector<std::string_view>& days) {
    const int fd = file_for_append(path);
    keep_day_order(path, fd, days);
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
        last_day_.erase(path);
        ::close(open_fd_);
        open_fd_ = -1;
        open_path_.clear();
        throw JournalError("journal " + path.string() + ": " + what + ": " + errno_text(err));
    };
    if (!write_all(fd, text.data(), text.size())) fail("write");
    if (::fdatasync(fd) != 0) fail("flush");
    return before;
}

fs::path Journal::unordered_marker(const fs::path& file) const {
    return file.parent_path() / (file.filename().string() + ".unordered");
}

void Journal::scan(const std::optional<std::string>& date_from,
                   const std::optional<std::string>& date_to, bool newest_first,
                   const std::function<bool(Json&&)>& take) const {
    std::vector<JournalFile> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        if (!is_journal_file(entry)) continue;
        JournalFile f{entry.path(), year_of_name(entry.path().filename().string())};
        if (f.year && !year_in_range(*f.year, date_from, date_to)) continue;
        files.push_back(std::move(f));
    }
    if (ec) {
        throw JournalError("journal folder " + folder_.string() + ": " + ec.message());
    }
    std::sort(files.begin(), files.end(), [](const JournalFile& a, const JournalFile& b) {
        return a.path.filename() < b.path.filename();
    });
    if (newest_first) std::reverse(files.begin(), files.end());

    for (const JournalFile& f : files) {
        ReadFile file(f.path);
        off_t first = 0, last = file.size();
        std::error_code marker_ec;
        if (f.year && (date_from || date_to) && !fs::exists(unordered_marker(f.path), marker_ec))
            std::tie(first, last) = range_in(file, date_from, date_to);
        bool more = true;
        auto each = [&](std::string_view raw, off_t start) {
            bool unreadable = false;
            std::optional<Json> entry = entry_of(raw, unreadable);
            if (!entry) {
                if (unreadable) {
                    spdlog::warn("journal.line_skipped file={} offset={}: not a journal entry",
                                 f.path.filename().string(), static_cast<long long>(start));
                }
                return true;
            }
            const std::string day = day_of(*entry);
            if (date_from && day < *date_from) return true;
            if (date_to && day > *date_to) return true;
            more = take(std::move(*entry));
            return more;
        };
        if (newest_first)
            file.backward(first, last, each);
        else
            file.forward(first, last, each);
        if (!more) return;
    }
}

std::vector<Json> Journal::query(const std::optional<std::string>& date_from,
                                 const std::optional<std::string>& date_to) const {
    std::vector<Json> out;
    scan(date_from, date_to, false, [&](Json&& e) {
        out.push_back(std::move(e));
        return true;
    });
    return out;
}

Journal::Tail Journal::lines_from(int year, std::int64_t from) const {
    Tail tail;
    const fs::path path = file_for_year(year);
    std::error_code ec;
    if (!fs::exists(path, ec)) return tail;
    ReadFile file(path);
    tail.end = file.size();
    const off_t start = from <= file.size() ? static_cast<off_t>(from) : 0;
    file.forward(file.line_start_at(start), file.size(), [&](std::string_view raw, off_t) {
        std::string_view line = trim(raw);
        if (!line.empty()) tail.lines.emplace_back(line);
        return true;
    });
    return tail;
}

std::vector<Json> query_journal(const Journal& journal, const std::optional<std::string>& date_from,
                                const std::optional<std::string>& date_to, JournalOrder order,
                                std::optional<std::size_t> limit) {
    std::vector<Json> entries;
    if (limit && *limit == 0) return entries;
    journal.scan(date_from, date_to, order == JournalOrder::desc, [&](Json&& e) {
        entries.push_back(std::move(e));
        return !limit || entries.size() < *limit;
    });
    return entries;
}

}  // namespace rg
