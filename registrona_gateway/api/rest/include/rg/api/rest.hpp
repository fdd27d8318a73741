#pragma once

// The REST API under /v1 on Boost.Beast, served on the engine's event loop, with the token-free
// health route, the API description and its two documentation pages, and the upgrade to the
// event channel /v1/events.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rg/api/ws.hpp"
#include "rg/driver.hpp"
#include "rg/json.hpp"

namespace rg {
class JobEngine;
}  // namespace rg

namespace rg::api {

struct ApiInfo {
    std::string title = "Registrona-gateway";
    std::string version = "0.1.0";
    std::string description;
};

// What the routes read; the assembly fills it once.
struct ServiceContext {
    std::string auth_token;
    std::string gateway_version;  // GATEWAY_VERSION, for the health answer
    ApiInfo info;
    // The engine holds the drivers in device order, the store and the journal.
    JobEngine* engine = nullptr;
    ConnectionManager* ws_manager = nullptr;
};

struct HttpLimits {
    std::size_t body_limit = 1024 * 1024;   // 413 above
    std::size_t header_limit = 16 * 1024;   // 431 above (request line and headers)
    std::chrono::seconds read_timeout{30};  // an idle or trickling client is closed
    // Open connections at most (HTTP and event channel); at the cap an idle one is closed for a
    // newcomer, or the newcomer when none is idle. 0: no cap.
    std::size_t max_connections = 0;
    // Pause of the accept loop after it failed, doubling up to the longest (no descriptors
    // left: waiting beats spinning).
    std::chrono::milliseconds accept_pause_first{10};
    std::chrono::milliseconds accept_pause_longest{1000};
};

// Raises the soft open-file limit to the hard one, and gives the connection cap that leaves
// `reserve` descriptors for the store, the journal and the registers.
std::size_t raise_descriptor_limit(std::size_t reserve = 64);

// The API description document, generated from the route table and the records.
Json openapi_document(const ApiInfo& info);

// One answer of the router; the server adds the framing.
struct Answer {
    unsigned status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Nobody is left to read it: the connection is closed without an answer.
    bool drop = false;
    // A body sent as it is made: `body` is its first part, each call gives the next one until
    // none is left. Sent chunked; a failure on the way ends the connection before the last
    // chunk, so that the client sees the answer is not whole.
    std::function<boost::asio::awaitable<std::optional<std::string>>()> more;
};

// Routes one parsed request (for tests and the server alike).
boost::asio::awaitable<Answer> handle_request(ServiceContext& ctx, const HttpRequest& request);
// The same, where `client_gone` tells while the body is read whether its client has gone (the
// reading then stops and the answer is dropped).
boost::asio::awaitable<Answer> handle_request(ServiceContext& ctx, const HttpRequest& request,
                                              std::function<bool()> client_gone);

// Device identifier resolution: nullptr with the refusal filled when none answers.
Driver* resolve_device_id(const ServiceContext& ctx, const std::string& device_id, Answer* refusal);

class HttpServer {
  public:
    HttpServer(boost::asio::io_context& io, ServiceContext& ctx, HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts accepting; gives the bound port (useful with port 0).
    unsigned short listen(const std::string& address, unsigned short port);
    // Stops accepting and closes idle connections; requests being answered finish.
    void stop();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace rg::api
