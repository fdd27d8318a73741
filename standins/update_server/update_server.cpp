/*
 * Serves canned HTTP answers on a loopback port from one background thread and records the paths
 * asked for. accept takes a connection, serve answers it to the end, and only then is the next one
 * accepted. routes and requested are shared with the caller's thread under mu, so answers can be
 * set while the server runs.
 */
#include "orv/standins/update_server.hpp"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <thread>

namespace orv::standins {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

struct UpdateServer::Impl {
    net::io_context ioc;
    // Port 0 lets the system pick a free port, which base_url reads back. ioc must be declared
    // first because the acceptor is built on it.
    tcp::acceptor acceptor{ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)};
    std::thread thread;
    mutable std::mutex mu;
    std::map<std::string, CannedResponse> routes;
    std::vector<std::string> requested;

    void serve(tcp::socket socket) {
        boost::beast::flat_buffer buf;
        http::request<http::string_body> req;
        boost::system::error_code ec;
        http::read(socket, buf, req, ec);
        if (ec) {
            return;
        }
        // The target includes any query, so "/a?x=1" and "/a" are different routes.
        const std::string path(req.target());
        CannedResponse resp{404, "text/plain", "not found", std::nullopt};
        {
            std::lock_guard lock(mu);
            requested.push_back(path);
            if (auto it = routes.find(path); it != routes.end()) {
                // Copied under the lock, so the slow socket writes can run without holding it.
                resp = it->second;
            }
        }
        std::string head = "HTTP/1.1 " + std::to_string(resp.status) +
                           " X\r\nContent-Type: " + resp.content_type + "\r\nConnection: close\r\n";
        // A 204 answer has no body, so it gets neither a length nor body bytes.
        if (resp.status != 204) {
            head += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n";
        }
        head += "\r\n";
        net::write(socket, net::buffer(head), ec);
        // The header still names the full size: a body of 100 with cut_after 40 announces 100,
        // sends 40 and closes, which the client sees as a broken download.
        const std::size_t n =
            resp.cut_after ? std::min(*resp.cut_after, resp.body.size()) : resp.body.size();
        if (resp.status != 204) {
            net::write(socket, net::buffer(resp.body.data(), n), ec);
        }
        socket.shutdown(tcp::socket::shutdown_both, ec);
    }

    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket s) {
            if (ec) {
                return;
            }
            serve(std::move(s));
            accept();
        });
    }
};

UpdateServer::UpdateServer() : impl_(std::make_unique<Impl>()) {
    // The accept must be pending before the thread starts, since run() returns at once when there
    // is no work.
    impl_->accept();
    impl_->thread = std::thread([this] { impl_->ioc.run(); });
}

UpdateServer::~UpdateServer() {
    // stop() ends run() but does not interrupt a handler, so join() waits for a serve in progress.
    // Impl must stay alive until then because the thread uses it.
    impl_->ioc.stop();
    impl_->thread.join();
}

std::string UpdateServer::base_url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port());
}

void UpdateServer::set(const std::string& path, CannedResponse response) {
    std::lock_guard lock(impl_->mu);
    impl_->routes[path] = std::move(response);
}

std::vector<std::string> UpdateServer::requested_paths() const {
    std::lock_guard lock(impl_->mu);
    return impl_->requested;
}

}  // namespace orv::standins
