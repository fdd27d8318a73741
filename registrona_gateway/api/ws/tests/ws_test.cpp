/*
 * Checks token extraction and comparison with plain calls, and the connection manager over real
 * loopback sockets. The server side runs one event loop on its own thread, where upgrades are
 * accepted and handed to the manager; the tests broadcast and count clients by posting work to
 * that loop, so the manager is used from a single thread. The clients are blocking and run on the
 * test thread. A test connects, waits until the manager counts the expected clients, and then
 * broadcasts, because a client's handshake can return before the manager has counted it.
 */
#include "rg/api/ws.hpp"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <future>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using rg::Json;
using namespace rg::api;

namespace {

HttpRequest upgrade(const std::string& target, const std::string& auth = {}) {
    // 11 is Beast's notation for HTTP/1.1.
    HttpRequest r{http::verb::get, target, 11};
    if (!auth.empty()) r.set(http::field::authorization, auth);
    return r;
}

// A server that accepts upgrades into a manager on its own loop thread.
struct Server {
    // Declared before the acceptor, which uses it, so it is destroyed after it.
    asio::io_context io;
    // Port 0 lets the system pick a free port; port() reads back which one.
    tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
    ConnectionManager manager;
    std::thread thread;

    explicit Server(WsLimits limits = {}) : manager(limits) {
        // The first accept is pending before the thread starts; with no work, run() would return
        // at once.
        accept();
        thread = std::thread([this] { io.run(); });
    }
    ~Server() {
        // Closing happens on the loop thread, like other use of the manager. The stop is needed
        // because the pending accept would keep run() going and join() would wait forever.
        asio::post(io, [this] {
            manager.close_all();
            io.stop();
        });
        thread.join();
    }
    void accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
            if (ec) return;
            // The read handler shares ownership of these three objects, so they outlive this
            // function until the request has been read.
            auto stream = std::make_shared<beast::tcp_stream>(std::move(s));
            auto buf = std::make_shared<beast::flat_buffer>();
            auto req = std::make_shared<HttpRequest>();
            http::async_read(
                *stream, *buf, *req, [this, stream, buf, req](beast::error_code ec, std::size_t) {
                    if (!ec) manager.accept(std::move(*stream), std::move(*req), "127.0.0.1");
                });
            // Takes the next connection without waiting for this one's request.
            accept();
        });
    }
    unsigned short port() const { return acceptor.local_endpoint().port(); }
    // Runs `f` on the loop and waits for it.
    template <class F>
    auto on_loop(F f) {
        // The caller blocks until the loop has run the task, so calling this from the loop thread
        // would deadlock. An exception from `f` comes out of get().
        std::packaged_task<decltype(f())()> task(f);
        auto fut = task.get_future();
        asio::post(io, [&task] { task(); });
        return fut.get();
    }
    void wait_clients(std::size_t n) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (on_loop([&] { return manager.size(); }) != n &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A failed ASSERT leaves this function only; the calling test goes on.
        ASSERT_EQ(on_loop([&] { return manager.size(); }), n);
    }
};

struct Client {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
    explicit Client(unsigned short port, int rcvbuf = 0) {
        if (rcvbuf > 0) {
            // The socket is opened by hand so that the small receive buffer is in place before the
            // connection is made.
            ws.next_layer().open(tcp::v4());
            ws.next_layer().set_option(asio::socket_base::receive_buffer_size(rcvbuf));
        }
        ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
        ws.handshake("127.0.0.1", "/v1/events");
    }
    std::string read() {
        beast::flat_buffer b;
        ws.read(b);
        return beast::buffers_to_string(b.data());
    }
};

}  // namespace

TEST(WsToken, Extraction) {
    struct C {
        std::string target, auth, token;
    };
    // A Bearer header wins over the query, its scheme is case-sensitive, and other schemes fall
    // back to the query token, which is percent-decoded: a%2Bb gives a+b.
    const std::vector<C> cases{
        {"/v1/events", "Bearer abc", "abc"},
        {"/v1/events?token=q", "Bearer  abc  ", "abc"},
        {"/v1/events?token=q", "Basic xyz", "q"},
        {"/v1/events?x=1&token=a%2Bb&y=2", "", "a+b"},
        {"/v1/events?token=", "", ""},
        {"/v1/events", "", ""},
        {"/v1/events?token=q", "bearer abc", "q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extract_token(upgrade(c.target, c.auth)), c.token) << c.target;
}

TEST(WsToken, ConstantTimeCompare) {
    EXPECT_TRUE(token_matches("secret", "secret"));
    EXPECT_FALSE(token_matches("secreT", "secret"));
    EXPECT_FALSE(token_matches("secret2", "secret"));
    EXPECT_FALSE(token_matches("", "secret"));
}

TEST(WsManager, EveryClientGetsEveryEventInOrderAndTextIsIgnored) {
    Server server;
    Client a(server.port()), b(server.port());
    server.wait_clients(2);
    a.ws.write(asio::buffer(std::string("hello")));
    for (int i = 0; i < 3; ++i)
        server.on_loop([&] {
            server.manager.broadcast(Json{{"type", "job.update"}, {"n", i}});
            return 0;
        });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.read(), Json({{"type", "job.update"}, {"n", i}}).dump());
        EXPECT_EQ(b.read(), Json({{"type", "job.update"}, {"n", i}}).dump());
    }
}

TEST(WsManager, VanishedClientIsRemovedAndOthersStillReceive) {
    Server server;
    auto gone = std::make_unique<Client>(server.port());
    Client stays(server.port());
    server.wait_clients(2);
    // Drops the TCP connection without a WebSocket close handshake.
    gone->ws.next_layer().close();
    gone.reset();
    // The read side notices the closed socket; either way the next events reach the other one.
    for (int i = 0; i < 2; ++i)
        server.on_loop([&] {
            server.manager.broadcast(Json{{"n", i}});
            return 0;
        });
    EXPECT_EQ(stays.read(), R"({"n":0})");
    EXPECT_EQ(stays.read(), R"({"n":1})");
    server.wait_clients(1);
}

TEST(WsManager, SlowClientIsDroppedWithoutStallingTheOthers) {
    // One event below is 16,394 bytes of JSON, so four make 65,576, over the 65,536 allowed: the
    // byte limit is reached before eight frames.
    Server server(WsLimits{.max_queued_frames = 8, .max_queued_bytes = 64 * 1024});
    Client slow(server.port(), 4096);
    Client fast(server.port());
    server.wait_clients(2);
    const std::string big(16 * 1024, 'x');
    std::size_t left = 2;
    int sent = 0;
    // The cap of 5000 ends the test even if nobody is dropped.
    for (; sent < 5000 && left == 2; ++sent) {
        left = server.on_loop([&] {
            server.manager.broadcast(Json{{"pad", big}});
            return server.manager.size();
        });
        // Paced by the reading client, so only the one that reads nothing falls behind.
        fast.read();
    }
    EXPECT_EQ(left, 1u) << "after " << sent << " events";
    server.on_loop([&] {
        server.manager.broadcast(Json{{"after", true}});
        return 0;
    });
    // One read per broadcast means this must be the very next message; a lost or repeated event
    // would show here.
    EXPECT_EQ(fast.read(), R"({"after":true})");
    // The client that read nothing was dropped once its queue filled.
    server.wait_clients(1);
}
