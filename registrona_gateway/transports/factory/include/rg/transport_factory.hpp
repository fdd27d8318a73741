#pragma once

#include <functional>
#include <memory>

#include "rg/json.hpp"
#include "rg/serial_transport.hpp"
#include "rg/tcp_transport.hpp"
#include "rg/transport.hpp"

namespace rg {

// What a driver passes besides the connection block. DTR, RTS and the post-open pause apply to
// serial lines only.
struct TransportOptions {
    int default_baud = 9600;
    bool dtr = true;
    bool rts = true;
    double post_open_pause_s = 0.0;
    int open_attempts = 3;
    // Pauses between open attempts; empty means really waiting.
    Sleeper sleeper;
};

// A SerialTransport or TcpTransport for the block's `transport` ("serial" when absent).
// Throws TransportConfigError for a block it cannot build from.
std::unique_ptr<Transport> build_transport(const Json& connection, const TransportOptions& options);

// How drivers obtain a transport; tests swap in a scripted one.
using TransportFactory =
    std::function<std::unique_ptr<Transport>(const Json& connection, const TransportOptions&)>;
TransportFactory default_transport_factory();

}  // namespace rg
