/*
 * Performs one blocking GET and returns the status with the whole body in memory. The address is
 * split first, then a plain or a TLS stream is connected, and both kinds go through the same
 * exchange template. Statuses other than 200, redirects included, come back as ordinary results.
 * Errors that the network library throws as system_error leave http_get as HttpError.
 */
#include "orv/platform/http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/version.hpp>

namespace orv::platform {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

struct Url {
    bool https = false;
    // Host and port stay text because the resolver takes them so. The target is the path with its
    // query and is at least "/".
    std::string host;
    std::string port;
    std::string target;
};

Url parse_url(const std::string& url) {
    Url u;
    std::string rest;
    if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else if (url.starts_with("https://")) {
        u.https = true;
        rest = url.substr(8);
    } else {
        throw HttpError("unsupported address: " + url);
    }
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    u.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (authority.find('@') != std::string::npos || authority.empty()) {
        throw HttpError("unsupported address: " + url);
    }
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        u.host = authority.substr(0, colon);
        u.port = authority.substr(colon + 1);
    } else {
        u.host = authority;
        u.port = u.https ? "443" : "80";
    }
    return u;
}

template <class Stream>
HttpResponse exchange(Stream& stream, const Url& u, const HttpGetOptions& o,
                      const std::function<void()>& arm) {
    http::request<http::empty_body> req{http::verb::get, u.target, 11};
    req.set(http::field::host, u.host);
    req.set(http::field::user_agent, "orvanta");
    arm();
    http::write(stream, req);

    beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    // Set before any input is parsed: an announced length above the limit is refused while the
    // header is read.
    parser.body_limit(o.max_body);
    arm();
    http::read_header(stream, buffer, parser);
    HttpResponse out;
    out.status = static_cast<int>(parser.get().result_int());
    const auto len = parser.content_length();
    // Progress is reported for 200 only, but the body of another answer is still collected in out.
    if (o.on_start && out.status == 200) {
        o.on_start(len ? std::optional<std::uint64_t>(*len) : std::nullopt);
    }
    char chunk[64 * 1024];
    while (!parser.is_done()) {
        // buffer_body has no storage of its own, so each round hands the parser the chunk again
        // with its full size.
        parser.get().body().data = chunk;
        parser.get().body().size = sizeof chunk;
        arm();
        beast::error_code ec;
        http::read(stream, buffer, parser, ec);
        // need_buffer says that the chunk is full and more may follow; it is not a failure.
        if (ec && ec != http::error::need_buffer) {
            throw HttpError(ec == http::error::partial_message || ec == net::error::eof
                                ? "the download ended before it was complete"
                                : ec.message());
        }
        // After the read, size holds the space left over: 65536 minus 61536 left means 4000 new
        // bytes.
        const std::size_t got = sizeof chunk - parser.get().body().size;
        if (got > 0) {
            out.body.append(chunk, got);
            if (o.on_chunk && out.status == 200) {
                o.on_chunk(got);
            }
        }
    }
    return out;
}

}  // namespace

HttpResponse http_get(const std::string& url, const HttpGetOptions& o) {
    const Url u = parse_url(url);
    try {
        net::io_context ioc;
        tcp::resolver resolver(ioc);
        const auto endpoints = resolver.resolve(u.host, u.port);
        if (!u.https) {
            beast::tcp_stream stream(ioc);
            auto arm = [&] { stream.expires_after(o.timeout); };
            arm();
            stream.connect(endpoints);
            auto r = exchange(stream, u, o, arm);
            beast::error_code ec;
            // The response is complete by now, so a failing shutdown is ignored.
            stream.socket().shutdown(tcp::socket::shutdown_both, ec);
            return r;
        }
        net::ssl::context ctx(net::ssl::context::tls_client);
        ctx.set_default_verify_paths();
        ctx.set_verify_mode(net::ssl::verify_peer);
        beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
        // Tells the server which host is wanted, so that one serving several names can choose the
        // right certificate. It must be set before the handshake.
        if (!SSL_set_tlsext_host_name(stream.native_handle(), u.host.c_str())) {
            throw HttpError("cannot set the server name");
        }
        // verify_peer alone would accept a valid certificate issued for a different host; this
        // ties it to u.host.
        stream.set_verify_callback(net::ssl::host_name_verification(u.host));
        auto arm = [&] { beast::get_lowest_layer(stream).expires_after(o.timeout); };
        arm();
        beast::get_lowest_layer(stream).connect(endpoints);
        stream.handshake(net::ssl::stream_base::client);
        return exchange(stream, u, o, arm);
    } catch (const HttpError&) {
        throw;
    } catch (const boost::system::system_error& e) {
        if (e.code() == beast::error::timeout) {
            throw HttpError("no answer in time from " + u.host);
        }
        throw HttpError(e.code().message());
    }
}

}  // namespace orv::platform
