/*
 * Sends bytes and reads lines over one serial port, with retries on opening and a time limit on
 * each line. open calls open_once until it succeeds or the attempts run out; send and readline
 * need the io_ it leaves behind and throw without it. Open, write and read errors are passed on as
 * TransportError with the original text.
 */
#include "rg/serial_transport.hpp"

#include <algorithm>
#include <chrono>

#include "rg/logging.hpp"

namespace rg {
namespace {

const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.transports.serial_local");
    return logger;
}

bool ends_with(const std::string& buf, std::string_view eol) {
    return buf.size() >= eol.size() && std::string_view(buf).substr(buf.size() - eol.size()) == eol;
}

}  // namespace

SerialTransport::SerialTransport(SerialSettings settings, Sleeper sleeper)
    : settings_(std::move(settings)), sleeper_(sleeper ? std::move(sleeper) : real_sleeper()) {}

SerialTransport::~SerialTransport() {
    try {
        close();
    } catch (...) {
    }
}

void SerialTransport::open_once() {
    try {
        auto io = open_serial_io(settings_.port, settings_.baud);
        io->set_dtr(settings_.dtr);
        io->set_rts(settings_.rts);
        if (settings_.post_open_pause_s > 0) sleeper_(settings_.post_open_pause_s);
        // Input is discarded after the pause, so bytes that came in during the wait do not end up
        // in the first answer. io_ is set last: a failure before that leaves the transport closed.
        io->discard_input();
        io_ = std::move(io);
    } catch (const std::exception& e) {
        throw TransportError("Soros port nem nyitható (" + settings_.port + "): " + e.what());
    }
}

void SerialTransport::open() {
    close();
    const int attempts = clamp_attempts(settings_.open_attempts);
    for (int attempt = 1;; ++attempt) {
        try {
            open_once();
            return;
        } catch (const TransportError& e) {
            // With three attempts, failures 1 and 2 are logged and followed by a pause, and the
            // third is rethrown without one.
            if (attempt >= attempts) throw;
            log().warning("serial.open_retry",
                          Json{{"port", settings_.port}, {"attempt", attempt}, {"hiba", e.what()}});
            sleeper_(settings_.open_retry_pause_s);
        }
    }
}

void SerialTransport::close() {
    if (!io_) return;
    // Ownership leaves io_ first, so the transport counts as closed even if the close throws.
    auto io = std::move(io_);
    io->close();
}

void SerialTransport::send(std::string_view bytes) {
    if (!io_) throw TransportError("A port nincs nyitva");
    try {
        io_->write_all(bytes, static_cast<int>(settings_.write_timeout_s * 1000));
    } catch (const std::exception& e) {
        throw TransportError(std::string("Soros írás-hiba: ") + e.what());
    }
}

std::optional<std::string> SerialTransport::readline(std::string_view eol, double timeout_s) {
    if (!io_) throw TransportError("A port nincs nyitva");
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                             std::chrono::duration<double>(timeout_s));
    std::string buf;
    while (clock::now() < deadline) {
        char c = 0;
        bool got = false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        // The added 1 covers a remainder below one millisecond, which is cut to 0: libserialport's
        // blocking read takes 0 as no time limit. With 50 ms left the slice is 51, with 900 left
        // it is 200.
        int slice = static_cast<int>(std::min<long long>(kReadSliceMs, left.count() + 1));
        try {
            got = io_->read_byte(c, slice);
        } catch (const std::exception& e) {
            throw TransportError(std::string("Soros olvasás-hiba: ") + e.what());
        }
        if (!got) continue;
        buf.push_back(c);
        if (!eol.empty() && ends_with(buf, eol)) {
            buf.resize(buf.size() - eol.size());
            return buf;
        }
    }
    // On a time-out the part of a line read so far is dropped with buf. An empty eol matches
    // nothing and so ends here too.
    return std::nullopt;
}

}  // namespace rg
