/*
 * Moves text lines over a TCP socket, with a time limit on the lookup, the connect, each write and
 * each read. open() prepares an Impl per attempt and stores it in impl_ only once connected, so a
 * non-null impl_ is what the other methods take as open. send() and readline() each start an
 * asynchronous operation on that Impl and run its context until the handler has reported back.
 * Received chunks gather in buffer_, from which readline() cuts one line and leaves the rest for
 * later calls.
 */
#include "rg/tcp_transport.hpp"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>

namespace rg {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using clock_type = std::chrono::steady_clock;

namespace {

// A negative count becomes zero, so a limit that has already passed means no waiting.
clock_type::duration seconds(double s) {
    return std::chrono::duration_cast<clock_type::duration>(
        std::chrono::duration<double>(std::max(0.0, s)));
}

const boost::system::error_code kTimedOut =
    boost::system::errc::make_error_code(boost::system::errc::timed_out);

}  // namespace

// Every blocking step is an asynchronous operation run on a private context for at most its
// time limit; an operation still pending at the limit is cancelled and drained.
struct TcpTransport::Impl {
    asio::io_context io;
    // Declared after io so that it is destroyed first; the socket depends on that context.
    tcp::socket socket{io};

    // Runs the context until `done` or the limit; cancels what is left. False on time-out.
    bool run_until(const bool& done, clock_type::duration limit) {
        io.restart();
        io.run_for(limit);
        if (!done) {
            // The handlers write to locals of the calling method, so a cancelled one must still
            // run here, before that method returns and its locals are gone.
            boost::system::error_code ignored;
            socket.cancel(ignored);
            io.restart();
            io.run();
        }
        io.restart();
        return done;
    }
};

TcpTransport::TcpTransport(TcpSettings settings, Sleeper sleeper)
    : settings_(std::move(settings)), sleeper_(sleeper ? std::move(sleeper) : real_sleeper()) {}

// close() can throw, and an exception leaving a destructor would end the program.
TcpTransport::~TcpTransport() {
    try {
        close();
    } catch (...) {
    }
}

// A peer that hangs up does not change the answer; only open() and close() do.
bool TcpTransport::is_open() const { return impl_ != nullptr; }

void TcpTransport::open() {
    close();
    const int attempts = clamp_attempts(settings_.open_attempts);
    const std::string where = settings_.host + ":" + std::to_string(settings_.port);
    std::string last_error;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // Each attempt gets a fresh context and socket, so nothing of a failed try is carried into
        // the next.
        auto impl = std::make_unique<Impl>();
        boost::system::error_code ec;
        bool done = false;
        // Lookup and connect share this deadline: with 5 s in all and 2 s spent on the lookup, 3 s
        // are left to connect.
        const auto deadline = clock_type::now() + seconds(settings_.connect_timeout_s);
        tcp::resolver resolver(impl->io);
        tcp::resolver::results_type endpoints;
        resolver.async_resolve(settings_.host, std::to_string(settings_.port),
                               [&](const boost::system::error_code& e, auto results) {
                                   ec = e;
                                   endpoints = std::move(results);
                                   done = true;
                               });
        impl->io.run_for(seconds(settings_.connect_timeout_s));
        if (!done) {
            resolver.cancel();
            impl->io.restart();
            impl->io.run();
            // Set after the drain, because the cancelled handler writes its own error code to ec.
            ec = kTimedOut;
        }
        if (!ec) {
            done = false;
            asio::async_connect(impl->socket, endpoints,
                                [&](const boost::system::error_code& e, const tcp::endpoint&) {
                                    ec = e;
                                    done = true;
                                });
            if (!impl->run_until(done, deadline - clock_type::now())) ec = kTimedOut;
        }
        if (!ec) {
            impl->socket.set_option(tcp::no_delay(true), ec);
            // A refused no-delay option does not make the open fail.
            ec.clear();
            buffer_.clear();
            impl_ = std::move(impl);
            return;
        }
        last_error = "TCP-végpont nem elérhető (" + where + "): " + ec.message();
        // No pause follows the last try: three attempts make two pauses.
        if (attempt < attempts) sleeper_(settings_.open_retry_pause_s);
    }
    throw TransportError(last_error);
}

void TcpTransport::close() {
    if (!impl_) return;
    // Moved out first, so the transport counts as closed even when the close below throws.
    auto impl = std::move(impl_);
    boost::system::error_code ec;
    impl->socket.shutdown(tcp::socket::shutdown_both, ec);
    // Shutting down fails when the peer has already gone, which is no reason to report an error.
    ec.clear();
    impl->socket.close(ec);
    if (ec) throw TransportError("TCP-kapcsolat zárása sikertelen: " + ec.message());
}

void TcpTransport::send(std::string_view bytes) {
    if (!impl_) throw TransportError("A TCP-kapcsolat nincs nyitva");
    boost::system::error_code ec;
    bool done = false;
    // Completes when all bytes are written or an error occurs; after an error, part of them may
    // already have gone out.
    asio::async_write(impl_->socket, asio::buffer(bytes.data(), bytes.size()),
                      [&](const boost::system::error_code& e, std::size_t) {
                          ec = e;
                          done = true;
                      });
    // A write has the socket's time-out, which is the connect time-out.
    if (!impl_->run_until(done, seconds(settings_.connect_timeout_s))) ec = kTimedOut;
    if (ec) throw TransportError("TCP írás-hiba: " + ec.message());
}

std::optional<std::string> TcpTransport::readline(std::string_view eol, double timeout_s) {
    if (!impl_) throw TransportError("A TCP-kapcsolat nincs nyitva");
    const auto deadline = clock_type::now() + seconds(timeout_s);
    for (;;) {
        // The buffer is searched before the clock is read, so a line already received is returned
        // even with a zero time-out. With an empty eol nothing is ever cut off, and the call
        // collects bytes until its deadline.
        if (!eol.empty()) {
            auto pos = buffer_.find(eol);
            if (pos != std::string::npos) {
                std::string line = buffer_.substr(0, pos);
                buffer_.erase(0, pos + eol.size());
                return line;
            }
        }
        const auto now = clock_type::now();
        if (now >= deadline) return std::nullopt;
        // A 0.7 s time-out is waited out as one slice of 0.5 s and one of about 0.2 s.
        const auto wait = std::min(deadline - now, seconds(kReceiveSliceS));

        char chunk[kReceiveChunk];
        boost::system::error_code ec;
        std::size_t got = 0;
        bool done = false;
        impl_->socket.async_read_some(asio::buffer(chunk),
                                      [&](const boost::system::error_code& e, std::size_t n) {
                                          ec = e;
                                          got = n;
                                          done = true;
                                      });
        impl_->run_until(done, wait);
        // The slice ran out without data, which is no error; the loop decides whether time is
        // left.
        if (ec == asio::error::operation_aborted) {
            buffer_.append(chunk, got);
            continue;
        }
        if (ec == asio::error::eof) throw TransportError("A TCP-kapcsolat bontva (EOF)");
        if (ec) throw TransportError("TCP olvasás-hiba: " + ec.message());
        buffer_.append(chunk, got);
    }
}

}  // namespace rg
