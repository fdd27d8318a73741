#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rg {

// The one error of a channel: it could not be opened, or it broke while writing or reading.
// Drivers turn it into a DEVICE_OFFLINE outcome; it never leaves a driver.
class TransportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A connection block the factory cannot build a transport from. Not a channel failure: a
// driver lets it pass and the engine fails the job as an internal fault.
class TransportConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Waits the given number of seconds. Transports pause between open attempts through it, so
// tests can count the pauses instead of sitting through them.
using Sleeper = std::function<void(double seconds)>;
Sleeper real_sleeper();

// The byte channel between a driver and one register. The driver owns the bytes; a transport
// only opens, writes and reads lines. One operation, one worker thread, never shared.
class Transport {
  public:
    virtual ~Transport() = default;
    Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Opens the channel (retrying as configured) or throws TransportError.
    virtual void open() = 0;
    // Releases the channel; harmless when it is not open. When the system's close fails the
    // channel is forgotten all the same and the failure is thrown.
    virtual void close() = 0;
    // Writes all the bytes or throws TransportError.
    virtual void send(std::string_view bytes) = 0;
    // The bytes before the next `eol`, without it; nullopt when no whole line came within
    // `timeout_s` (no error). Throws TransportError when the channel is not open or broke.
    virtual std::optional<std::string> readline(std::string_view eol, double timeout_s) = 0;
    virtual bool is_open() const = 0;
};

// Opens the transport for the life of the scope and closes it when the scope is left, also by
// an exception. A failing close on the way out is swallowed: the channel is forgotten anyway,
// and the outcome of the exchange has already been decided.
class TransportScope {
  public:
    explicit TransportScope(Transport& transport) : transport_(transport) { transport_.open(); }
    ~TransportScope() {
        try {
            transport_.close();
        } catch (...) {
        }
    }
    TransportScope(const TransportScope&) = delete;
    TransportScope& operator=(const TransportScope&) = delete;

  private:
    Transport& transport_;
};

// Attempts below 1 count as 1.
inline int clamp_attempts(int attempts) { return attempts < 1 ? 1 : attempts; }

}  // namespace rg
