/*
 * Builds a serial or TCP transport from a JSON connection block and the driver's options.
 * build_transport reads each member as text through text_of, so numbers and numeric strings are
 * both accepted, and parse_whole turns the text back into a checked number. A block that fails a
 * check throws TransportConfigError before any transport is made.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "rg/transport_factory.hpp"

namespace rg {
namespace {

// A member as text: strings as they are, numbers in their decimal form, anything else empty.
std::string text_of(const Json& block, const char* key) {
    auto it = block.find(key);
    if (it == block.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number_float()) {
        double v = it->get<double>();
        // A whole float loses its fraction: 9600.0 gives "9600", while 9600.5 gives "9600.500000",
        // which parse_whole then refuses.
        if (v == static_cast<double>(static_cast<long long>(v))) {
            return std::to_string(static_cast<long long>(v));
        }
        return std::to_string(v);
    }
    return it->dump();
}

std::string trim(std::string s) {
    auto not_space = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

bool parse_whole(const std::string& text, long long& out) {
    std::string t = trim(text);
    if (t.empty()) return false;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // The number has to fill the whole text: " 9600 " passes after trimming, but "9600x" stops at
    // the x and "9600.5" at the point, and both are refused.
    return ec == std::errc() && p == t.data() + t.size();
}

}  // namespace

std::unique_ptr<Transport> build_transport(const Json& connection,
                                           const TransportOptions& options) {
    const Json block = connection.is_object() ? connection : Json::object();
    std::string kind = text_of(block, "transport");
    // An absent or null transport means serial, but an empty string does not and ends in the error
    // at the bottom. The contains test must come first, since reading a missing key from a const
    // Json is undefined.
    if (!block.contains("transport") || block["transport"].is_null()) kind = "serial";

    if (kind == "serial") {
        std::string port = text_of(block, "port");
        if (port.empty()) {
            throw TransportConfigError("Soros transzporthoz kötelező a connection.port");
        }
        long long baud = options.default_baud;
        std::string baud_text = text_of(block, "baud");
        // A missing or empty baud keeps options.default_baud; zero, a negative number or text that
        // is no whole number is refused.
        if (!baud_text.empty() && (!parse_whole(baud_text, baud) || baud <= 0)) {
            throw TransportConfigError("Érvénytelen connection.baud: '" + baud_text + "'");
        }
        SerialSettings s;
        s.port = port;
        s.baud = static_cast<int>(baud);
        s.dtr = options.dtr;
        s.rts = options.rts;
        s.post_open_pause_s = options.post_open_pause_s;
        s.open_attempts = options.open_attempts;
        return std::make_unique<SerialTransport>(std::move(s), options.sleeper);
    }
    if (kind == "tcp") {
        std::string host = text_of(block, "host");
        std::string port_text = text_of(block, "port");
        if (host.empty() || port_text.empty()) {
            throw TransportConfigError("TCP-transzporthoz kötelező a connection.host + port");
        }
        long long port = 0;
        // The range is checked while the value is still a long long, so the cast to int below
        // cannot cut anything off.
        if (!parse_whole(port_text, port) || port < 1 || port > 65535) {
            throw TransportConfigError("Érvénytelen connection.port: '" + port_text + "'");
        }
        TcpSettings s;
        s.host = host;
        s.port = static_cast<int>(port);
        s.open_attempts = options.open_attempts;
        return std::make_unique<TcpTransport>(std::move(s), options.sleeper);
    }
    throw TransportConfigError("Ismeretlen transzport-típus: '" + kind + "'");
}

TransportFactory default_transport_factory() {
    return [](const Json& connection, const TransportOptions& options) {
        return build_transport(connection, options);
    };
}

}  // namespace rg
