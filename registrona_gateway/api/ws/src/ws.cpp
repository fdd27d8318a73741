/*
 * Reads and compares client tokens, and fans events out over WebSocket. An accepted stream becomes
 * a client object that completes the handshake, joins the manager's list and then keeps a read
 * pending. A broadcast serialises the event once and puts the shared text into each listed
 * client's queue, which drains one write at a time. Pending handlers hold a shared pointer to
 * their client, so it outlives its removal from the list. Nothing here locks, so calls must come
 * from the thread that runs the handlers, and the manager must outlive those handlers.
 */
#include "rg/api/ws.hpp"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>

#include "rg/api/url.hpp"
#include "rg/logging.hpp"

namespace rg::api {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;

namespace {

const logging::Logger& log() {
    static const logging::Logger l("registrona_gateway.api.ws");
    return l;
}

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::string extract_token(const HttpRequest& request) {
    auto it = request.find(http::field::authorization);
    if (it != request.end()) {
        const std::string_view value(it->value().data(), it->value().size());
        // With this exact prefix the header decides alone and the query is not consulted; any
        // other scheme falls through to the `token` parameter.
        if (value.starts_with("Bearer ")) return trim(value.substr(7));
    }
    const std::string_view target(request.target().data(), request.target().size());
    const auto q = target.find('?');
    if (q == std::string_view::npos) return {};
    const auto params = parse_query(target.substr(q + 1));
    // The first `token` parameter counts, as equal keys keep their order.
    const auto [first, last] = params.equal_range("token");
    if (first != last) return first->second;
    return {};
}

bool token_matches(const std::string& presented, const std::string& expected) {
    // An empty expected token matches nothing, not even an empty presented one.
    if (presented.empty() || expected.empty()) return false;
    // Comparing digests keeps the time independent of where the texts differ and of their
    // lengths.
    unsigned char a[SHA256_DIGEST_LENGTH];
    unsigned char b[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(presented.data()), presented.size(), a);
    SHA256(reinterpret_cast<const unsigned char*>(expected.data()), expected.size(), b);
    return CRYPTO_memcmp(a, b, sizeof a) == 0;
}

class WsClient : public std::enable_shared_from_this<WsClient> {
  public:
    WsClient(ConnectionManager& manager, beast::tcp_stream stream, std::string peer)
        : manager_(manager), ws_(std::move(stream)), peer_(std::move(peer)) {}

    void start(HttpRequest request) {
        // The WebSocket stream keeps its own timeouts, so the timer of the TCP stream below it has
        // to be off or the two would interfere.
        beast::get_lowest_layer(ws_).expires_never();
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        // Pings find clients that vanished without closing.
        timeouts.idle_timeout = std::chrono::seconds(60);
        // Clients need not send anything, so without pings a healthy but silent one would be
        // dropped after 60 seconds.
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.read_message_max(manager_.limits_.max_incoming_frame);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            // Set before joining the list: enqueue() refuses while this is false, and broadcast()
            // drops a client that refuses.
            self->open_ = true;
            self->manager_.connected(self);
            self->read();
        });
    }

    const std::string& peer() const { return peer_; }

    // False when the client cannot take the frame: its queue is full.
    bool enqueue(const std::shared_ptr<const std::string>& frame) {
        if (!open_) return false;
        // The frame being written is still at the front of the queue and counts towards both
        // limits. Filling the byte limit exactly is allowed; one byte more is not.
        if (queue_.size() >= manager_.limits_.max_queued_frames ||
            queued_bytes_ + frame->size() > manager_.limits_.max_queued_bytes) {
            return false;
        }
        queue_.push_back(frame);
        queued_bytes_ += frame->size();
        if (!writing_) write_next();
        return true;
    }

    void close() {
        if (!open_) return;
        // Makes a repeated call return early. One does come, as the aborted read and write
        // handlers arrive here again through fail().
        open_ = false;
        queue_.clear();
        queued_bytes_ = 0;
        // A client that takes no data would also never complete a close handshake.
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both,
                                                       ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    // Starts a close handshake instead of cutting the socket. Frames still waiting are dropped,
    // and enqueue() refuses new ones from here on.
    void close_gracefully() {
        if (!open_) return;
        open_ = false;
        queue_.clear();
        ws_.async_close(websocket::close_code::going_away, [self = shared_from_this()](auto) {});
    }

  private:
    // A read is kept pending although the content is thrown away, because the stream handles pings
    // and notices a close only while reading.
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->fail(ec, /*reading=*/true);
                return;
            }
            // A binary frame from a client ends its connection; text is ignored.
            if (!self->ws_.got_text()) {
                log().info("ws.binary_frame", Json{{"client", self->peer_}});
                self->buffer_.clear();
                self->manager_.disconnect(self);
                self->close_gracefully();
                return;
            }
            self->buffer_.clear();
            self->read();
        });
    }

    // Sends the front frame; its completion pops it and calls back here until the queue is empty.
    // The stream permits one write at a time, and writing_ keeps enqueue() from starting a second.
    void write_next() {
        if (queue_.empty() || !open_) {
            writing_ = false;
            return;
        }
        writing_ = true;
        auto frame = queue_.front();
        ws_.text(true);
        // The handler's copy of the pointer keeps the text alive during the write, even if closing
        // empties the queue meanwhile.
        ws_.async_write(boost::asio::buffer(*frame),
                        [self = shared_from_this(), frame](beast::error_code ec, std::size_t) {
                            if (ec) {
                                self->writing_ = false;
                                self->fail(ec, /*reading=*/false);
                                return;
                            }
                            // The queue is empty here if the client was closed during the write.
                            if (!self->queue_.empty()) {
                                self->queued_bytes_ -= self->queue_.front()->size();
                                self->queue_.pop_front();
                            }
                            self->write_next();
                        });
    }

    void fail(beast::error_code ec, bool reading) {
        // An ordinary close by the client also arrives as a read error, so only a failed write on
        // an open connection is logged.
        if (!reading && open_) {
            log().log(logging::Level::DEBUG, "Halott WS-kliens eltávolítva",
                      Json{{"client", peer_}},
                      std::make_exception_ptr(boost::system::system_error(ec)));
        }
        // May run twice for one client, once for the read and once for the write: disconnect()
        // skips a client it no longer lists, and close() returns once open_ is false.
        manager_.disconnect(shared_from_this());
        close();
    }

    ConnectionManager& manager_;
    websocket::stream<beast::tcp_stream> ws_;
    std::string peer_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::size_t queued_bytes_ = 0;
    bool writing_ = false;
    bool open_ = false;
};

ConnectionManager::ConnectionManager(WsLimits limits) : limits_(limits) {}

ConnectionManager::~ConnectionManager() = default;

void ConnectionManager::accept(beast::tcp_stream stream, HttpRequest request, std::string peer) {
    beast::error_code ignored;
    // Events are small and must not wait for the peer's delayed acknowledgement.
    stream.socket().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    // start() uses shared_from_this(), so a shared pointer must own the client already. Once this
    // function returns, the pending handshake handler is what keeps it alive.
    auto client = std::make_shared<WsClient>(*this, std::move(stream), std::move(peer));
    client->start(std::move(request));
}

void ConnectionManager::connected(const std::shared_ptr<WsClient>& client) {
    clients_.push_back(client);
    log().info("ws.connected",
               Json{{"client", client->peer()}, {"clients_total", clients_.size()}});
}

// `client` must not refer to an element of clients_ itself: erase() shifts the elements, and the
// log line still reads it afterwards.
void ConnectionManager::disconnect(const std::shared_ptr<WsClient>& client) {
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if (*it == client) {
            clients_.erase(it);
            log().info("ws.disconnected",
                       Json{{"client", client->peer()}, {"clients_total", clients_.size()}});
            return;
        }
    }
}

void ConnectionManager::broadcast(const Json& event) {
    if (clients_.empty()) return;
    std::shared_ptr<const std::string> frame;
    try {
        frame = std::make_shared<const std::string>(dump_compact(event));
    } catch (const std::exception&) {
        log().exception("ws.event_unserialisable");
        // Only this event is lost; the clients stay connected.
        return;
    }
    // disconnect() erases from clients_ inside the loop, so a copy is walked. The copy also keeps
    // a dropped client alive until its close() has run.
    const auto snapshot = clients_;
    for (const auto& client : snapshot) {
        if (!client->enqueue(frame)) {
            log().log(logging::Level::DEBUG, "Halott WS-kliens eltávolítva",
                      Json{{"client", client->peer()}},
                      std::make_exception_ptr(std::runtime_error("send queue full")));
            disconnect(client);
            client->close();
        }
    }
}

void ConnectionManager::close_all() {
    const auto snapshot = clients_;
    for (const auto& client : snapshot) {
        disconnect(client);
        client->close_gracefully();
    }
}

}  // namespace rg::api
