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
#include <utility>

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

// The part [first, last) of the part [a, b) of a file, whose days are in order, outside of
// which no line of the range can start. `b` is a line's start or the file's end.
std::pair<off_t, off_t> range_in(const ReadFile& file, off_t a, off_t b,
                                 const std::optional<std::string>& from,
                                 const std::optional<std::string>& to) {
    off_t first = a, last = b;
    if (from) {
        // Moves only to the start of a line of an earlier day: every line before it is earlier.
        off_t lo = a, hi = b;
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
        off_t lo = first, hi = b;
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
        last = std::min(file.line_start_at(hi), b);
    }
    return {first, last};
}

// The day a line counts for when a file's day order is learnt. Our own lines begin with their
// time stamp, so the day is read off the text; any other line is parsed. A torn line that
// begins like an entry counts too: order is learnt over more lines than a query takes, which
// keeps every entry inside the parts found for it.
std::optional<std::string> day_for_order(std::string_view raw) {
    constexpr std::string_view lead = "{\"ts\": \"";
    if (raw.starts_with(lead) && raw.size() >= lead.size() + 10) {
        const std::string_view day = raw.substr(lead.size(), 10);
        if (day.find_first_of("\"\\") == std::string_view::npos) return std::string(day);
    }
    bool unreadable = false;
    std::optional<Json> e = entry_of(raw, unreadable);
    if (!e) return std::nullopt;
    return day_of(*e);
}

// FNV-1a: enough to tell that the bytes before where a file was learnt up to changed.
std::uint64_t fingerprint(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

constexpr off_t FINGERPRINT_SPAN = 4096;
// More runs of days in order than this, and a day query reads the file through: the runs would
// cost more to keep than the reading saves.
constexpr std::size_t MAX_RUNS = 1024;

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

namespace {

// A file as survey learnt it: the runs of lines whose days do not go down, through `end` (the
// start of the line after the last one learnt), and what tells whether the file is still the
// one learnt (device, inode and a fingerprint of the bytes before `end`).
struct FileOrder {
    struct Run {
        off_t begin = 0, end = 0;
        std::string first, last;
    };
    dev_t dev = 0;
    ino_t ino = 0;
    off_t end = 0;
    std::uint64_t print = 0;
    bool scattered = false;
    std::vector<Run> runs;

    void add(std::string_view raw, off_t start) {
        const off_t line_end = start + static_cast<off_t>(raw.size()) + 1;
        std::optional<std::string> day = day_for_order(raw);
        if (!day) {
            if (!runs.empty()) runs.back().end = line_end;
            return;
        }
        if (runs.empty() || *day < runs.back().last) {
            if (runs.size() >= MAX_RUNS) {
                scattered = true;
                runs.clear();
            }
            if (!scattered) runs.push_back(Run{start, line_end, *day, *day});
            return;
        }
        runs.back().end = line_end;
        runs.back().last = std::move(*day);
    }
};

}  // namespace

struct Journal::DayOrder {
    std::mutex lock;
    std::map<fs::path, FileOrder> files;
};

namespace {

std::uint64_t print_before(const ReadFile& file, off_t end) {
    const off_t from = std::max<off_t>(0, end - FINGERPRINT_SPAN);
    std::string bytes;
    file.forward(
        from, end,
        [&](std::string_view line, off_t start) {
            if (start > from) bytes += '\n';
            bytes.append(line);
            return true;
        },
        PROBE_CHUNK);
    // The same bytes at the same place give the same print.
    return fingerprint(bytes) ^ static_cast<std::uint64_t>(end);
}

// Brings what is known of `file` up to its last whole line: from where it was learnt up to
// when it is still the file learnt, from its start otherwise.
void learn(FileOrder& order, const ReadFile& file) {
    struct stat st {};
    const bool same = ::stat(file.path().c_str(), &st) == 0 && st.st_dev == order.dev &&
                      st.st_ino == order.ino && order.end <= file.size() &&
                      (order.end == 0 || print_before(file, order.end) == order.print);
    if (!same) {
        order = FileOrder{};
        order.dev = st.st_dev;
        order.ino = st.st_ino;
    }
    if (order.end == file.size()) return;
    off_t last_whole = order.end;
    file.forward(order.end, file.size(), [&](std::string_view raw, off_t start) {
        const off_t line_end = start + static_cast<off_t>(raw.size()) + 1;
        // A last line without its line feed may still be being written: learnt next time.
        if (line_end > file.size()) return false;
        order.add(raw, start);
        last_whole = line_end;
        return true;
    });
    if (last_whole != order.end) {
        order.end = last_whole;
        order.print = print_before(file, order.end);
    }
}

}  // namespace

std::vector<std::pair<off_t, off_t>> Journal::parts_of(const fs::path& path, off_t size,
                                                       const std::optional<std::string>& from,
                                                       const std::optional<std::string>& to) const {
    std::vector<std::pair<off_t, off_t>> parts;
    if (!from && !to) {
        parts.emplace_back(0, size);
        return parts;
    }
    ReadFile file(path);
    FileOrder order;
    {
        std::lock_guard<std::mutex> lock(day_order_->lock);
        FileOrder& known = day_order_->files[path];
        learn(known, file);
        order = known;
    }
    // Learnt on a later look than `file` took: what lies past this read's end is not its own.
    const off_t end = std::min(order.end, size);
    if (order.scattered) {
        parts.emplace_back(0, size);
        return parts;
    }
    for (const FileOrder::Run& run : order.runs) {
        if (run.begin >= end) break;
        if (from && run.last < *from) continue;
        if (to && run.first > *to) continue;
        auto part = range_in(file, run.begin, std::min(run.end, end), from, to);
        if (part.first < part.second) parts.push_back(part);
    }
    // A last line not learnt yet is read as it is.
    if (end < size) parts.emplace_back(end, size);
    return parts;
}

void Journal::survey() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        if (!is_journal_file(entry)) continue;
        ReadFile file(entry.path());
        std::lock_guard<std::mutex> lock(day_order_->lock);
        learn(day_order_->files[entry.path()], file);
    }
    if (ec) throw JournalError("journal folder " + folder_.string() + ": " + ec.message());
}

Journal::Journal(std::filesystem::path folder, Clock clock)
    : folder_(std::move(folder)),
      clock_(std::move(clock)),
      day_order_(std::make_unique<DayOrder>()) {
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
// that gets a day earlier than one it holds is marked, for whoever looks at the folder (the
// queries learn the order from the lines themselves).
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

struct JournalReader::State {
    const Journal* journal = nullptr;
    std::optional<std::string> from, to;
    bool newest_first = false;
    std::vector<fs::path> files;  // in the order of reading
    std::size_t next_file = 0;
    std::unique_ptr<ReadFile> file;
    std::vector<std::pair<off_t, off_t>> parts;  // of `file`, in the order of reading
    std::size_t next_part = 0;
    // What is left of the part being read.
    off_t a = 0, b = 0;
    bool in_part = false;
};

JournalReader::JournalReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
JournalReader::~JournalReader() = default;

std::unique_ptr<JournalReader> Journal::reader(const std::optional<std::string>& date_from,
                                               const std::optional<std::string>& date_to,
                                               bool newest_first) const {
    auto st = std::make_unique<JournalReader::State>();
    st->journal = this;
    st->from = date_from;
    st->to = date_to;
    st->newest_first = newest_first;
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
    for (auto& f : files) st->files.push_back(std::move(f.path));
    return std::unique_ptr<JournalReader>(new JournalReader(std::move(st)));
}

bool JournalReader::read(const std::function<bool(Json&&)>& take) {
    State& s = *state_;
    for (;;) {
        if (!s.in_part) {
            if (s.file && s.next_part < s.parts.size()) {
                std::tie(s.a, s.b) = s.parts[s.next_part++];
                s.in_part = true;
            } else if (s.next_file < s.files.size()) {
                s.file = std::make_unique<ReadFile>(s.files[s.next_file++]);
                s.parts = s.journal->parts_of(s.file->path(), s.file->size(), s.from, s.to);
                if (s.newest_first) std::reverse(s.parts.begin(), s.parts.end());
                s.next_part = 0;
                continue;
            } else {
                s.file.reset();
                return false;
            }
        }
        bool stopped = false;
        auto each = [&](std::string_view raw, off_t start) {
            bool unreadable = false;
            std::optional<Json> entry = entry_of(raw, unreadable);
            if (!entry) {
                if (unreadable) {
                    spdlog::warn("journal.line_skipped file={} offset={}: not a journal entry",
                                 s.file->path().filename().string(), static_cast<long long>(start));
                }
                return true;
            }
            const std::string day = day_of(*entry);
            if (s.from && day < *s.from) return true;
            if (s.to && day > *s.to) return true;
            if (take(std::move(*entry))) return true;
            // Goes on next time after this line (before it, newest first).
            if (s.newest_first)
                s.b = start;
            else
                s.a = std::min(s.b, start + static_cast<off_t>(raw.size()) + 1);
            stopped = true;
            return false;
        };
        if (s.newest_first)
            s.file->backward(s.a, s.b, each);
        else
            s.file->forward(s.a, s.b, each);
        if (stopped) return true;
        s.in_part = false;
    }
}

void Journal::scan(const std::optional<std::string>& date_from,
                   const std::optional<std::string>& date_to, bool newest_first,
                   const std::function<bool(Json&&)>& take) const {
    reader(date_from, date_to, newest_first)->read(take);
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

Journal::Tail Journal::last_lines(int year, std::size_t count) const {
    Tail tail;
    const fs::path path = file_for_year(year);
    std::error_code ec;
    if (!fs::exists(path, ec)) return tail;
    ReadFile file(path);
    tail.end = file.size();
    if (count == 0) return tail;
    bool last = true;
    file.backward(0, file.size(), [&](std::string_view raw, off_t) {
        // What follows the last line feed is no whole line: torn by a power cut.
        if (std::exchange(last, false)) return true;
        std::string_view line = trim(raw);
        if (!line.empty()) tail.lines.emplace_back(line);
        return tail.lines.size() < count;
    });
    std::reverse(tail.lines.begin(), tail.lines.end());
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
