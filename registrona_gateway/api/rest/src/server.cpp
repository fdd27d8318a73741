/*
 * Accepts TCP connections and runs one coroutine per connection that reads HTTP requests in turn,
 * passes them to handle_request and writes the answers, either whole or chunk by chunk. An
 * authorised WebSocket upgrade leaves this path: its stream moves to the WebSocket manager. The
 * accept loop, the sessions and stop() share the stopped flag and a list of weak session pointers,
 * through which idle connections are closed to make room or to shut down. listen() has to run
 * before anything is accepted, and the io_context must be running for the coroutines to advance.
 */
#include <sys/resource.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cerrno>
#include <functional>
#include <list>
#include <optional>

#include "rg/api/rest.hpp"
#include "rg/logging.hpp"

namespace rg::api {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

const logging::Logger& access_log() {
    static const logging::Logger l("http.access");
    return l;
}
const logging::Logger& error_log() {
    static const logging::Logger l("http.error");
    return l;
}
// Makes an awaited operation return its error code as the first tuple element instead of throwing,
// so the loops below can branch on a timeout, a closed socket or a bad request.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Owned by the session coroutine through a shared_ptr; the server's list holds weak pointers, so a
// finished session is freed without being unlisted first.
struct SessionState {
    explicit SessionState(tcp::socket s) : stream(std::move(s)) {}
    beast::tcp_stream stream;
    // True while the session waits for or reads a request, false from then until the answer is
    // done. Code outside the session may close the socket only while this is true, otherwise an
    // answer would be cut off.
    bool idle = true;
    // Set once the stream has been given to the WebSocket manager; from then on neither the
    // session nor a scan of the list may close it.
    bool handed_over = false;
};

// Covers both the process's own limit and the system-wide one, since accept can fail on either.
bool out_of_descriptors(const boost::system::error_code& ec) {
    return ec == asio::error::no_descriptors ||
           ec == boost::system::errc::too_many_files_open_in_system;
}

std::string peer_text(const tcp::socket& s) {
    beast::error_code ec;
    auto ep = s.remote_endpoint(ec);
    if (ec) return "-";
    return ep.address().to_string() + ":" + std::to_string(ep.port());
}

// The peer reset its end: nobody will read an answer. The end of its data is no departure: a
// client may send its whole request and half-close (shutdown of its sending side) while it
// still reads; a peer that closed both sides is found out when the answer is written.
bool peer_left(SessionState& st) {
    char c = 0;
    // MSG_PEEK leaves the byte in the kernel for the next real read, and MSG_DONTWAIT keeps the
    // check from blocking the thread. Data gives 1 and an end of data gives 0, both meaning "still
    // there"; having nothing to read yet gives EAGAIN and counts the same.
    const ssize_t n = ::recv(st.stream.socket().native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0) return false;
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

// Compares categories, so the size-limit errors match too; session therefore tests for those
// first. A close between requests or in the middle of one is excluded, because it is no malformed
// request to be answered with 400.
bool is_parse_error(const beast::error_code& ec) {
    return ec.category() == beast::http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

// Shared ownership lets the coroutines keep this object alive after the HttpServer itself is gone.
struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    Impl(asio::io_context& io, ServiceContext& ctx, HttpLimits limits)
        : io(io), ctx(ctx), limits(limits), acceptor(io) {}

    // References only: the io_context and the service context must outlive every coroutine started
    // here.
    asio::io_context& io;
    ServiceContext& ctx;
    HttpLimits limits;
    tcp::acceptor acceptor;
    bool stopped = false;
    std::list<std::weak_ptr<SessionState>> sessions;

    void access_line(const std::string& peer, const HttpRequest* req, unsigned status) {
        if (!access_log().enabled(logging::Level::INFO)) return;
        std::string line = peer + " - \"";
        if (req) {
            // The version is held as one number, so 11 becomes 11 / 10 = 1 and 11 % 10 = 1,
            // written "HTTP/1.1".
            line += std::string(req->method_string()) + " " + std::string(req->target()) +
                    " HTTP/" + std::to_string(req->version() / 10) + "." +
                    std::to_string(req->version() % 10);
        } else {
            line += "-";
        }
        line += "\" " + std::to_string(status);
        access_log().info(line);
    }

    // Closes the connection that has waited longest for its next request; false when every
    // connection is busy.
    bool close_oldest_idle() {
        // New sessions are appended, so the scan meets the earliest accepted connection first.
        // Closing the socket makes its pending read fail, which ends that session.
        for (auto& w : sessions) {
            auto st = w.lock();
            if (st && st->idle && !st->handed_over && st->stream.socket().is_open()) {
                beast::error_code ignored;
                st->stream.socket().close(ignored);
                return true;
            }
        }
        return false;
    }

    std::size_t open_connections() {
        // Prunes while counting: ended sessions and closed sockets go, including one just closed
        // by close_oldest_idle whose coroutine has not finished yet. WebSocket connections are
        // counted by their manager.
        sessions.remove_if([](const auto& w) {
            auto st = w.lock();
            return !st || !st->stream.socket().is_open();
        });
        return sessions.size() + (ctx.ws_manager ? ctx.ws_manager->size() : 0);
    }

    asio::awaitable<void> accept_loop() {
        auto self = shared_from_this();
        asio::steady_timer pause(io);
        auto delay = limits.accept_pause_first;
        // A failing accept is logged once a second at most, with how often it failed.
        std::size_t failures = 0;
        // Empty until the first failure, which is therefore reported at once as 1x. With further
        // failures at 0.2, 0.6 and 1.1 seconds after it, the last one triggers a report of 3x.
        std::optional<std::chrono::steady_clock::time_point> last_report;
        while (!stopped) {
            auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
            if (ec) {
                if (stopped || ec == asio::error::operation_aborted) co_return;
                ++failures;
                const auto now = std::chrono::steady_clock::now();
                if (!last_report || now - *last_report >= std::chrono::seconds(1)) {
                    error_log().warning("accept failed: " + ec.message() + " (" +
                                        std::to_string(failures) + "x since the last report)");
                    failures = 0;
                    last_report = now;
                }
                // Without descriptors the pending connection stays queued; an idle one is
                // given up for it, and the loop waits instead of spinning.
                if (out_of_descriptors(ec)) close_oldest_idle();
                pause.expires_after(delay);
                co_await pause.async_wait(use_tuple);
                // Doubles up to the ceiling: with a first pause of 50 ms and a longest of 300 ms,
                // repeated failures wait 50, 100, 200, 300 and 300 ms. A successful accept resets
                // it.
                delay = std::min(delay * 2, limits.accept_pause_longest);
                continue;
            }
            delay = limits.accept_pause_first;
            beast::error_code ignored;
            // A maximum of 0 means no limit. At the limit an idle connection is given up for the
            // new one; if all are busy, the new one is closed without an answer.
            if (limits.max_connections != 0 && open_connections() >= limits.max_connections &&
                !close_oldest_idle()) {
                socket.close(ignored);
                continue;
            }
            socket.set_option(tcp::no_delay(true), ignored);
            auto state = std::make_shared<SessionState>(std::move(socket));
            sessions.remove_if([](const auto& w) { return w.expired(); });
            sessions.push_back(state);
            asio::co_spawn(io, session(state), asio::detached);
        }
    }

    asio::awaitable<void> write_answer(SessionState& st, const HttpRequest* req, Answer answer,
                                       bool keep_alive, const std::string& peer) {
        // Without a request, as after a parse error, the answer goes out as HTTP/1.1.
        http::response<http::string_body> res{static_cast<http::status>(answer.status),
                                              req ? req->version() : 11};
        if (!answer.content_type.empty()) res.set(http::field::content_type, answer.content_type);
        for (auto& [k, v] : answer.headers) res.set(k, v);
        res.body() = std::move(answer.body);
        res.keep_alive(keep_alive);
        // Derives the length header from the body, so it must come after the body is set.
        res.prepare_payload();
        access_line(peer, req, answer.status);
        st.stream.expires_after(limits.read_timeout);
        // The result is dropped: a failed write is not reported to session, which meets the broken
        // connection at its next read or closes it anyway.
        co_await http::async_write(st.stream, res, use_tuple);
    }

    // A body made while it is sent: chunk by chunk, each written before the next is asked
    // for, so that the answer's memory is a chunk's whatever its size. False when the
    // connection is to end (the client left, or the rest of the body could not be made).
    asio::awaitable<bool> write_stream(SessionState& st, const HttpRequest& req, Answer answer,
                                       bool keep_alive, const std::string& peer) {
        // An empty body type, because only the header goes through the serializer; the chunks are
        // framed by hand below. The serializer refers to this object, so both stay alive until the
        // header is written.
        http::response<http::empty_body> res{static_cast<http::status>(answer.status),
                                             req.version()};
        if (!answer.content_type.empty()) res.set(http::field::content_type, answer.content_type);
        for (auto& [k, v] : answer.headers) res.set(k, v);
        res.keep_alive(keep_alive);
        res.chunked(true);
        http::response_serializer<http::empty_body> head{res};
        access_line(peer, &req, answer.status);
        st.stream.expires_after(limits.read_timeout);
        auto [ec, n] = co_await http::async_write_header(st.stream, head, use_tuple);
        if (ec) co_return false;
        std::string part = std::move(answer.body);
        for (;;) {
            // A chunk of size zero would end the body, so an empty part is skipped and the next
            // one asked for. Parts "ab", "" and "c" go out as chunks of 2 and 1 bytes, followed by
            // the closing chunk.
            if (!part.empty()) {
                st.stream.expires_after(limits.read_timeout);
                auto [wec, wn] = co_await asio::async_write(
                    st.stream, http::make_chunk(asio::buffer(part)), use_tuple);
                if (wec) co_return false;
            }
            std::optional<std::string> next;
            // The status line has already been sent, so a failure here can no longer become a 500.
            // Ending the connection without the last chunk is what shows the client that the body
            // is incomplete.
            try {
                next = co_await answer.more();
            } catch (const std::exception& e) {
                // A client that left is no fault of the gateway's.
                const Json where{{"path", std::string(req.target())}};
                if (peer_left(st))
                    error_log().debug("answer cut short, the client left: " +
                                      std::string(e.what()));
                else
                    error_log().warning("answer cut short: " + std::string(e.what()), where);
                co_return false;
            }
            if (!next) break;
            part = std::move(*next);
        }
        st.stream.expires_after(limits.read_timeout);
        auto [lec, ln] = co_await asio::async_write(st.stream, http::make_chunk_last(), use_tuple);
        co_return !lec;
    }

    // After a refusal that ends the connection: stop sending, then read what the client still
    // sends for a moment so that the answer is not lost to a reset.
    asio::awaitable<void> finish(SessionState& st) {
        beast::error_code ec;
        st.stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Set once and not renewed in the loop, so the two seconds cover all the reads together,
        // however slowly the client sends.
        st.stream.expires_after(std::chrono::seconds(2));
        std::array<char, 4096> sink;
        std::size_t drained = 0;
        // Bounds the volume as well as the time: with a body limit of 1 MiB, reading stops once 4
        // MiB have been drained.
        while (drained < 4 * limits.body_limit) {
            auto [rec, n] = co_await st.stream.async_read_some(asio::buffer(sink), use_tuple);
            if (rec) break;
            drained += n;
        }
        st.stream.close();
    }

    asio::awaitable<void> session(std::shared_ptr<SessionState> st) {
        auto self = shared_from_this();
        // Read at the start, because the address can no longer be asked for once the peer has
        // disconnected or the stream has been moved away.
        const std::string peer = peer_text(st->stream.socket());
        // Lives across requests: one read may take in bytes of the next pipelined request, and
        // they must still be there for the next parser. The parser, in contrast, serves a single
        // message and is made anew each time.
        beast::flat_buffer buffer;
        try {
            for (;;) {
                http::request_parser<http::string_body> parser;
                parser.header_limit(static_cast<std::uint32_t>(limits.header_limit));
                parser.body_limit(limits.body_limit);
                // Marked idle before stopped is tested. A session that was busy during stop() was
                // not closed by it and leaves here instead of waiting for another request.
                st->idle = true;
                if (stopped) break;
                st->stream.expires_after(limits.read_timeout);
                auto [ec, n] = co_await http::async_read(st->stream, buffer, parser, use_tuple);
                st->idle = false;
                if (ec) {
                    unsigned status = 0;
                    if (ec == http::error::body_limit)
                        status = 413;
                    else if (ec == http::error::header_limit)
                        status = 431;
                    else if (is_parse_error(ec))
                        status = 400;
                    // Status 0 stands for a timeout, a closed connection or an aborted read, where
                    // no answer is sent. For the others the request is unusable, so null is passed
                    // and the access line shows "-".
                    if (status != 0) {
                        Answer a{
                            status,
                            "application/json",
                            dump_compact(Json{{"detail", std::string(http::obsolete_reason(
                                                             static_cast<http::status>(status)))}}),
                            {}};
                        co_await write_answer(*st, nullptr, std::move(a), false, peer);
                        co_await finish(*st);
                    }
                    break;
                }
                HttpRequest& req = parser.get();
                if (beast::websocket::is_upgrade(req)) {
                    const std::string_view target(req.target().data(), req.target().size());
                    // The query is cut off before comparing, so "/v1/events?x=1" matches as well.
                    // An upgrade to another path falls through and is handled as an ordinary
                    // request.
                    if (target.substr(0, target.find('?')) == "/v1/events") {
                        if (!token_matches(extract_token(req), ctx.auth_token)) {
                            // The refusal happens before the handshake: an HTTP 403, empty body.
                            // Named: a temporary argument of a co_await is destroyed twice by
                            // GCC 12.
                            Answer refused{403, "", "", {}};
                            co_await write_answer(*st, &req, std::move(refused), false, peer);
                            co_await finish(*st);
                            break;
                        }
                        // Logged before parser.release() moves the request out, since req refers
                        // into the parser.
                        access_line(peer, &req, 101);
                        if (ctx.ws_manager) {
                            st->handed_over = true;
                            ctx.ws_manager->accept(std::move(st->stream), parser.release(), peer);
                        }
                        co_return;
                    }
                }
                Answer answer;
                // Named: GCC 12 destroys a temporary argument of a co_await twice.
                const std::function<bool()> gone = [st] { return peer_left(*st); };
                try {
                    answer = co_await handle_request(ctx, req, gone);
                } catch (const std::exception&) {
                    error_log().exception("Kezeletlen hiba a kérés feldolgozásakor",
                                          std::current_exception(),
                                          Json{{"path", std::string(req.target())}});
                    answer = Answer{500, "text/plain; charset=utf-8", "Internal Server Error", {}};
                }
                // The handler wants no answer sent: the status appears in the access log only, and
                // the connection is closed.
                if (answer.drop) {
                    access_line(peer, &req, answer.status);
                    break;
                }
                // A stop during handling turns keep-alive off, so the client is told in the
                // answer's header that the connection ends.
                const bool keep = req.keep_alive() && !stopped;
                if (answer.more) {
                    const bool whole =
                        co_await write_stream(*st, req, std::move(answer), keep, peer);
                    if (!whole) break;
                } else {
                    co_await write_answer(*st, &req, std::move(answer), keep, peer);
                }
                if (!keep) {
                    beast::error_code ignored;
                    st->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                    break;
                }
            }
        } catch (const std::exception& e) {
            error_log().debug("connection ended: " + std::string(e.what()));
        }
        if (!st->handed_over) {
            beast::error_code ignored;
            st->stream.socket().close(ignored);
        }
    }
};

// Raises the soft limit to the hard one where permitted and returns how many descriptors remain
// after the reserve. A soft limit of 4096 with a reserve of 96 gives 4000; the result never falls
// below 16, even when the reserve exceeds the limit. 0 means the limit is unknown or infinite.
std::size_t raise_descriptor_limit(std::size_t reserve) {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
    if (lim.rlim_cur < lim.rlim_max) {
        rlimit raised = lim;
        raised.rlim_cur = lim.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
    }
    if (lim.rlim_cur == RLIM_INFINITY) return 0;
    const auto soft = static_cast<std::size_t>(lim.rlim_cur);
    return soft > reserve + 16 ? soft - reserve : 16;
}

HttpServer::HttpServer(asio::io_context& io, ServiceContext& ctx, HttpLimits limits)
    : impl_(std::make_shared<Impl>(io, ctx, limits)) {}

// Closing the acceptor aborts a waiting accept, which ends the loop. Open sessions are not
// touched; they hold their own share of Impl.
HttpServer::~HttpServer() {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
}

// Throws when the address is invalid or a socket step fails. Port 0 lets the system choose, which
// is why the port is read back from the acceptor and returned.
unsigned short HttpServer::listen(const std::string& address, unsigned short port) {
    tcp::endpoint ep{asio::ip::make_address(address), port};
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen(asio::socket_base::max_listen_connections);
    asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
    return impl_->acceptor.local_endpoint().port();
}

// Sets the flag before closing, so resumed coroutines already see it. Idle connections are closed
// now, busy ones finish their current answer first, and those handed over are left to the
// WebSocket manager.
void HttpServer::stop() {
    impl_->stopped = true;
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    for (auto& w : impl_->sessions) {
        if (auto st = w.lock(); st && st->idle && !st->handed_over)
            st->stream.socket().close(ignored);
    }
}

}  // namespace rg::api
