#pragma once

#include <memory>
#include <string>

#include "rg/transport.hpp"

namespace rg {

// The open line to one serial port, always 8N1 without flow control. Implementations throw
// std::runtime_error with the library's or system's own error text.
class SerialIo {
  public:
    virtual ~SerialIo() = default;
    virtual void set_dtr(bool on) = 0;
    virtual void set_rts(bool on) = 0;
    virtual void discard_input() = 0;
    // Writes everything and waits until the port's driver has passed it on.
    virtual void write_all(std::string_view bytes, int timeout_ms) = 0;
    // One byte into `out`: true when one came within `timeout_ms`.
    virtual bool read_byte(char& out, int timeout_ms) = 0;
    virtual void close() = 0;
};

// Opens `port` at `baud`. libserialport serves every port it can describe; device nodes it
// cannot (pseudo-terminals, which have no entry under /sys/class/tty) are opened with termios
// directly, so virtual serial lines work too.
std::unique_ptr<SerialIo> open_serial_io(const std::string& port, int baud);

struct SerialSettings {
    std::string port;
    int baud = 9600;
    bool dtr = true;
    bool rts = true;
    double write_timeout_s = 3.0;
    double post_open_pause_s = 0.0;
    int open_attempts = 3;
    double open_retry_pause_s = 1.0;
};

class SerialTransport final : public Transport {
  public:
    // Each single read waits at most this long, so a line read notices its deadline soon.
    static constexpr int kReadSliceMs = 200;

    explicit SerialTransport(SerialSettings settings, Sleeper sleeper = {});
    ~SerialTransport() override;

    void open() override;
    void close() override;
    void send(std::string_view bytes) override;
    std::optional<std::string> readline(std::string_view eol, double timeout_s) override;
    bool is_open() const override { return io_ != nullptr; }

    const SerialSettings& settings() const { return settings_; }

  private:
    void open_once();

    SerialSettings settings_;
    Sleeper sleeper_;
    std::unique_ptr<SerialIo> io_;
};

}  // namespace rg
