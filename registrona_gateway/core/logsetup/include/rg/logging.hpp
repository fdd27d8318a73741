#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rg/json.hpp"

namespace rg::logging {

enum class Level { DEBUG, INFO, WARNING, ERROR, CRITICAL };

// "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL".
std::string_view level_name(Level level);

// Every `token=` value in `text` becomes `token=***`: the WebSocket token may travel in a query
// string, and access lines show request paths with their queries.
std::string mask_tokens(std::string_view text);

// One record as the formatters see it. `extras` is a JSON object whose members are written in
// their order; `stack` holds the lines of a reported exception.
struct Record {
    std::chrono::system_clock::time_point time;
    Level level = Level::INFO;
    std::string logger;
    std::string message;
    Json extras = Json::object();
    std::vector<std::string> stack;
};

// The two line formats, without the trailing line feed. Neither masks.
std::string format_json(const Record& record);
std::string format_text(const Record& record);

// Receives one finished line (with its line feed); the default writes to standard output and
// flushes.
using LineWriter = std::function<void(std::string_view line)>;

// Installs the one handler of the process: masking, then JSON lines for `format` "json" and
// text lines for anything else, at the threshold `level`. A second call replaces the first.
// Throws std::invalid_argument for an unknown level name.
void setup_logging(const std::string& level, const std::string& format, LineWriter writer = {});

// Removes the handler again: records at WARNING and above go to standard error as bare text.
void reset_logging();

// The lines of an exception for a record's trace: its type and text, then any nested causes.
std::vector<std::string> describe_exception(std::exception_ptr error);

// A named logger of the gateway (`registrona_gateway.<module>`) or of the HTTP server.
// Cheap to copy; safe to use from any thread.
class Logger {
  public:
    explicit Logger(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void log(Level level, std::string message, Json extras = Json::object(),
             std::exception_ptr error = nullptr) const;
    // Whether a record at `level` would be written: lets a caller skip building its fields.
    bool enabled(Level level) const;

    void debug(std::string m, Json x = Json::object()) const {
        log(Level::DEBUG, std::move(m), std::move(x));
    }
    void info(std::string m, Json x = Json::object()) const {
        log(Level::INFO, std::move(m), std::move(x));
    }
    void warning(std::string m, Json x = Json::object()) const {
        log(Level::WARNING, std::move(m), std::move(x));
    }
    void error(std::string m, Json x = Json::object()) const {
        log(Level::ERROR, std::move(m), std::move(x));
    }
    void critical(std::string m, Json x = Json::object()) const {
        log(Level::CRITICAL, std::move(m), std::move(x));
    }
    // At ERROR with the trace of the exception being handled.
    void exception(std::string m, std::exception_ptr error = std::current_exception(),
                   Json x = Json::object()) const {
        log(Level::ERROR, std::move(m), std::move(x), error);
    }

  private:
    std::string name_;
};

// Names the calling thread (at most 15 characters are kept), so that `top -H` and profilers
// tell the gateway's threads apart.
void name_this_thread(const char* name);

}  // namespace rg::logging
