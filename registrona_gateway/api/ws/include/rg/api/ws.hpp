#pragma once

// The event channel /v1/events: every event the job engine publishes goes to every connected
// client as one JSON text frame. Each client has a bounded send queue, so a client that takes
// data slowly (or not at all) is dropped instead of holding up the engine or the other clients.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rg/json.hpp"

namespace rg::api {

// Close code for a refused token; the refusal happens before the handshake, so clients see
// it as an HTTP 403 on their upgrade request.
inline constexpr int WS_CLOSE_UNAUTHORIZED = 4401;

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

// The token a client offers: the rest of an `Authorization: Bearer ` header (trimmed), else
// the `token` query parameter (percent-decoded); empty when there is none.
std::string extract_token(const HttpRequest& request);

// Constant-time comparison of a presented token with the configured one.
bool token_matches(const std::string& presented, const std::string& expected);

struct WsLimits {
    std::size_t max_queued_frames = 1024;            // frames waiting for one client
    std::size_t max_queued_bytes = 4 * 1024 * 1024;  // bytes waiting for one client
    std::size_t max_incoming_frame = 64 * 1024;      // what a client may send us in one message
};

class WsClient;

class ConnectionManager {
  public:
    explicit ConnectionManager(WsLimits limits = {});
    ~ConnectionManager();
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    // Takes over an accepted upgrade request whose token has been checked, completes the
    // handshake and adds the client. Runs on the event loop of `stream`.
    void accept(boost::beast::tcp_stream stream, HttpRequest request, std::string peer);

    // The engine's listener: queues the event for every client in a snapshot of the list.
    // Never fails and never waits for a client.
    void broadcast(const Json& event);

    std::size_t size() const { return clients_.size(); }

    // Closes every connection (shut-down).
    void close_all();

  private:
    friend class WsClient;
    void connected(const std::shared_ptr<WsClient>& client);
    void disconnect(const std::shared_ptr<WsClient>& client);

    WsLimits limits_;
    std::vector<std::shared_ptr<WsClient>> clients_;
};

}  // namespace rg::api
