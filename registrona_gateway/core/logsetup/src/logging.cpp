/*
 * Turns each accepted log call into one finished, masked line and hands it to a writer.
 * Logger::log fills a Record, leaves a thread-local pointer to it and calls spdlog, whose sink
 * picks the record up on the same thread, masks a copy, formats it as JSON or text and passes it
 * on. Plain calls to spdlog's default logger reach the same sink, which then builds a record from
 * spdlog's own message. The current logger and threshold sit in one shared State; until
 * setup_logging fills it, only warnings and worse appear, as bare text on standard error.
 */
#include "rg/logging.hpp"

#include <cxxabi.h>
#include <pthread.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <typeinfo>

namespace rg::logging {

namespace {

// Indexed by the numeric value of Level, so both tables must keep the enum's order. setup_logging
// also searches this one and takes the index found as the threshold.
constexpr std::string_view kLevelNames[] = {"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"};
constexpr std::string_view kLevelLower[] = {"debug", "info", "warning", "error", "critical"};

spdlog::level::level_enum to_spd(Level level) {
    switch (level) {
        case Level::DEBUG:
            return spdlog::level::debug;
        case Level::INFO:
            return spdlog::level::info;
        case Level::WARNING:
            return spdlog::level::warn;
        case Level::ERROR:
            return spdlog::level::err;
        case Level::CRITICAL:
            return spdlog::level::critical;
    }
    return spdlog::level::info;
}

// Folds spdlog's levels into the five of Level: trace becomes DEBUG, and whatever is not listed
// falls to CRITICAL.
Level from_spd(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
        case spdlog::level::debug:
            return Level::DEBUG;
        case spdlog::level::info:
            return Level::INFO;
        case spdlog::level::warn:
            return Level::WARNING;
        case spdlog::level::err:
            return Level::ERROR;
        default:
            return Level::CRITICAL;
    }
}

struct LocalParts {
    std::tm tm;
    int millis;
};

LocalParts local_parts(std::chrono::system_clock::time_point t) {
    auto secs = std::chrono::time_point_cast<std::chrono::seconds>(t);
    // The cast rounds towards zero, so a time before the epoch lands on a later second. For -0.25
    // s it gives 0; stepping back to -1 leaves 750 ms instead of a negative count.
    if (secs > t) secs -= std::chrono::seconds(1);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - secs).count();
    std::time_t tt = std::chrono::system_clock::to_time_t(secs);
    LocalParts p{};
    localtime_r(&tt, &p.tm);
    p.millis = static_cast<int>(ms);
    return p;
}

std::string iso_millis(std::chrono::system_clock::time_point t) {
    auto p = local_parts(t);
    // Seconds east of UTC. The sign is split off first so that hours and minutes are both computed
    // from a positive number: -12600 gives '-', 12600 / 3600 = 3 and 1800 / 60 = 30, written
    // -03:30.
    long off = p.tm.tm_gmtoff;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  p.tm.tm_year + 1900, p.tm.tm_mon + 1, p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min,
                  p.tm.tm_sec, p.millis, sign, off / 3600, (off % 3600) / 60);
    return buf;
}

std::string text_time(std::chrono::system_clock::time_point t) {
    auto p = local_parts(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d,%03d", p.tm.tm_year + 1900,
                  p.tm.tm_mon + 1, p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec, p.millis);
    return buf;
}

// Keeps extras from overwriting the record's own fields, since format_json assigns members by
// name. Empty names and names starting with '_' are dropped as well, in both formats.
bool writable_extra(const std::string& name) {
    if (name.empty() || name[0] == '_') return false;
    return name != "timestamp" && name != "context" && name != "level" && name != "message" &&
           name != "stack";
}

std::string plain(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return dump_compact(v);
}

// Rebuilds the value with every string in it masked, at any depth. Iterating an object yields its
// member values, so one loop serves arrays and objects; numbers, booleans and null pass unchanged.
Json mask_json(const Json& v) {
    if (v.is_string()) return mask_tokens(v.get_ref<const std::string&>());
    if (v.is_array() || v.is_object()) {
        Json out = v;
        for (auto& item : out) item = mask_json(item);
        return out;
    }
    return v;
}

// The record being logged by this thread through the facade; absent for a plain spdlog call.
thread_local const Record* tl_record = nullptr;

// The base class holds its mutex around sink_it_, so lines of one sink never interleave and the
// writer is called by one thread at a time. The writer must not log through this sink itself: the
// mutex is not recursive.
class GatewaySink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    GatewaySink(bool json, LineWriter writer) : json_(json), writer_(std::move(writer)) {}

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        Record own;
        // Set when the call came through Logger::log; the record then carries extras and stack,
        // which a spdlog message has no place for.
        const Record* r = tl_record;
        if (!r) {
            own.time = msg.time;
            own.level = from_spd(msg.level);
            own.logger = std::string(msg.logger_name.begin(), msg.logger_name.end());
            own.message = std::string(msg.payload.begin(), msg.payload.end());
            r = &own;
        }
        Record masked;
        const Record* out = r;
        // Masking works on a copy because the record belongs to the caller; `out` moves to the
        // copy only once all of it is masked.
        try {
            masked = *r;
            masked.message = mask_tokens(r->message);
            masked.extras = mask_json(r->extras);
            for (auto& line : masked.stack) line = mask_tokens(line);
            out = &masked;
        } catch (...) {
            // A failing mask leaves the record as it was.
        }
        std::string line = json_ ? format_json(*out) : format_text(*out);
        line += '\n';
        writer_(line);
    }
    // Nothing is buffered here; write_stdout flushes after each line, and a custom writer sees to
    // its own flushing.
    void flush_() override {}

  private:
    bool json_;
    LineWriter writer_;
};

// The mutex guards the logger pointer. The threshold is atomic because Logger::log reads it after
// letting go of the lock.
struct State {
    std::shared_mutex mutex;
    std::shared_ptr<spdlog::logger> logger;  // null until set up
    std::atomic<int> threshold{static_cast<int>(Level::INFO)};
};

// Built on first use, so a logger used during static initialisation already finds it.
State& state() {
    static State s;
    return s;
}

void write_stdout(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string type_name(const std::type_info& type) {
    int status = 0;
    // The returned buffer comes from malloc and must be freed here. When demangling fails, the raw
    // type name is used.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

// Rethrows the exception to learn its type. Only the first line of its text carries the type: a
// std::runtime_error with "a\nb" gives "std::runtime_error: a" and then "b". Nested causes follow
// by recursion, each headed "oka: "; a null pointer adds no lines.
void describe_into(std::exception_ptr error, std::vector<std::string>& lines, bool cause) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::string head = std::string(cause ? "oka: " : "") + type_name(typeid(e)) + ": ";
        std::string what = e.what();
        std::size_t start = 0;
        bool first = true;
        while (true) {
            auto nl = what.find('\n', start);
            std::string part = what.substr(start, nl == std::string::npos ? nl : nl - start);
            lines.push_back(first ? head + part : part);
            first = false;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        try {
            // Throws only when `e` carries a nested exception, which the handler below then sees
            // as the current one.
            std::rethrow_if_nested(e);
        } catch (...) {
            describe_into(std::current_exception(), lines, true);
        }
    } catch (...) {
        lines.push_back(std::string(cause ? "oka: " : "") + "ismeretlen kivétel");
    }
}

}  // namespace

std::string_view level_name(Level level) { return kLevelNames[static_cast<int>(level)]; }

namespace {

// '=' counts as a boundary, so in `a=token=x` the key before the second '=' is `token`. The cast
// matters because isspace is undefined for negative char values.
bool ends_key(char c) {
    return c == '&' || c == '?' || c == '=' || c == ';' || c == '"' || c == '\'' ||
           std::isspace(static_cast<unsigned char>(c));
}
bool ends_value(char c) {
    return c == '&' || c == '"' || c == '\'' || std::isspace(static_cast<unsigned char>(c));
}
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// A query key as the server reads it: %XX sequences decoded.
std::string decoded_key(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Decodes only when two hex digits follow: `%74` gives 7 * 16 + 4 = 116, the letter t. Any
        // other '%' is kept as written.
        if (key[i] == '%' && i + 2 < key.size() && hex_digit(key[i + 1]) >= 0 &&
            hex_digit(key[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(key[i + 1]) * 16 + hex_digit(key[i + 2]));
            i += 2;
        } else {
            out += key[i];
        }
    }
    return out;
}

}  // namespace

std::string mask_tokens(std::string_view text) {
    // The server decodes query keys, so `%74oken=` carries the token as well as `token=`: the
    // key before each `=` is judged decoded, and its value masked when it ends in `token`.
    if (text.find('=') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Everything before `copied` is already in `out`. For `/ws?%74oken=abc&x=1` the '=' at 11 has
    // its key at 4 and its value ending at 15, so `/ws?%74oken=` and `***` are written and
    // `copied` becomes 15; `x` does not match, and the tail `&x=1` is added after the loop.
    std::size_t copied = 0;
    for (std::size_t eq = text.find('='); eq != std::string_view::npos;
         eq = text.find('=', eq + 1)) {
        std::size_t key_start = eq;
        while (key_start > copied && !ends_key(text[key_start - 1])) --key_start;
        // Tests only the ending, so `access_token=` is masked too. The key itself is written out
        // undecoded.
        if (!decoded_key(text.substr(key_start, eq - key_start)).ends_with("token")) continue;
        std::size_t value_end = eq + 1;
        while (value_end < text.size() && !ends_value(text[value_end])) ++value_end;
        if (value_end == eq + 1) continue;
        out.append(text.substr(copied, eq + 1 - copied));
        out += "***";
        copied = value_end;
        // The next search starts at value_end, so an '=' inside the masked value is not taken for
        // another key.
        eq = value_end - 1;
    }
    out.append(text.substr(copied));
    return out;
}

// Insertion order fixes the line's layout: the four leading members, then the extras in their own
// order, then the stack if there is one.
std::string format_json(const Record& r) {
    Json j = Json::object();
    j["timestamp"] = iso_millis(r.time);
    j["context"] = r.logger;
    j["level"] = std::string(kLevelLower[static_cast<int>(r.level)]);
    j["message"] = r.message;
    if (r.extras.is_object()) {
        for (auto it = r.extras.begin(); it != r.extras.end(); ++it) {
            if (writable_extra(it.key())) j[it.key()] = it.value();
        }
    }
    if (!r.stack.empty()) j["stack"] = r.stack;
    return dump_spaced(j);
}

// Extras come last, as ` [a=1 b=x]`, so with a stack they follow its final line rather than the
// message.
std::string format_text(const Record& r) {
    std::string line = text_time(r.time);
    line += ' ';
    line += level_name(r.level);
    line += ' ';
    line += r.logger;
    line += ": ";
    line += r.message;
    for (const auto& s : r.stack) {
        line += '\n';
        line += s;
    }
    std::string pairs;
    if (r.extras.is_object()) {
        for (auto it = r.extras.begin(); it != r.extras.end(); ++it) {
            if (!writable_extra(it.key())) continue;
            if (!pairs.empty()) pairs += ' ';
            pairs += it.key() + "=" + plain(it.value());
        }
    }
    if (!pairs.empty()) line += " [" + pairs + "]";
    return line;
}

std::vector<std::string> describe_exception(std::exception_ptr error) {
    std::vector<std::string> lines;
    describe_into(error, lines, false);
    return lines;
}

void setup_logging(const std::string& level, const std::string& format, LineWriter writer) {
    int threshold = -1;
    // The match is exact, including case; "WARNING" gives 2. An unknown name throws before
    // anything is changed, so an earlier setup stays in force.
    for (int i = 0; i < 5; ++i) {
        if (kLevelNames[i] == level) threshold = i;
    }
    if (threshold < 0) {
        throw std::invalid_argument("Ismeretlen naplózási szint (GATEWAY_LOG_LEVEL): '" + level +
                                    "'");
    }
    if (!writer) writer = write_stdout;
    auto sink = std::make_shared<GatewaySink>(format == "json", std::move(writer));
    auto logger = std::make_shared<spdlog::logger>("registrona_gateway", sink);
    logger->set_level(to_spd(static_cast<Level>(threshold)));
    logger->flush_on(spdlog::level::trace);
    // Plain spdlog calls (libraries that log by themselves) reach the same one handler.
    auto root = std::make_shared<spdlog::logger>("root", sink);
    root->set_level(logger->level());
    root->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(root);

    auto& s = state();
    // Pointer and threshold change under one exclusive lock, so Logger::enabled never sees one
    // without the other.
    std::unique_lock lock(s.mutex);
    s.logger = logger;
    s.threshold = threshold;
}

void reset_logging() {
    auto& s = state();
    std::unique_lock lock(s.mutex);
    s.logger.reset();
    s.threshold = static_cast<int>(Level::INFO);
}

// Applies the same rule as log, including the WARNING limit while no logger is set.
bool Logger::enabled(Level level) const {
    auto& s = state();
    std::shared_lock lock(s.mutex);
    if (!s.logger) return level >= Level::WARNING;
    return static_cast<int>(level) >= s.threshold;
}

void name_this_thread(const char* name) {
    // Linux allows 16 bytes with the terminator and refuses longer names. Copying at most 15 into
    // a zeroed buffer keeps it terminated: "journal-writer-01" becomes "journal-writer-".
    char cut[16] = {};
    std::strncpy(cut, name, sizeof cut - 1);
    ::pthread_setname_np(::pthread_self(), cut);
}

void Logger::log(Level level, std::string message, Json extras, std::exception_ptr error) const {
    auto& s = state();
    std::shared_ptr<spdlog::logger> target;
    {
        // The pointer is copied under the lock and used after it, so a slow write does not hold up
        // setup, and a logger replaced meanwhile lives until this call ends.
        std::shared_lock lock(s.mutex);
        target = s.logger;
    }
    if (!target) {
        // Before logging is set up only warnings and worse are shown, as bare text.
        if (level >= Level::WARNING) {
            std::string line = mask_tokens(message) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
        return;
    }
    if (static_cast<int>(level) < s.threshold) return;
    Record r;
    r.time = std::chrono::system_clock::now();
    r.level = level;
    r.logger = name_;
    r.message = std::move(message);
    r.extras = extras.is_object() ? std::move(extras) : Json::object();
    if (error) r.stack = describe_exception(error);
    // Points at a local, which works because the sink runs on this thread before log returns; an
    // asynchronous spdlog logger would break this.
    tl_record = &r;
    try {
        target->log(to_spd(level), "{}", r.message);
    } catch (...) {
    }
    // Must run even after a failed write, hence the catch above: otherwise a later plain spdlog
    // call on this thread would read a record that no longer exists.
    tl_record = nullptr;
}

}  // namespace rg::logging
