#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace orv::platform {

class HttpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct HttpResponse {
    int status = 0;
    std::string body;
};

struct HttpGetOptions {
    std::chrono::milliseconds timeout{30000};  // for the connection and for each read
    std::size_t max_body = 512u * 1024u * 1024u;
    // Called once with the announced length (nullopt when none), then with each chunk.
    std::function<void(std::optional<std::uint64_t>)> on_start;
    std::function<void(std::size_t)> on_chunk;
};

// GET over http or https (peer verified against the system's certificates). Throws HttpError
// for a bad address, a failed connection, a time-out, or a body that ends before its length.
HttpResponse http_get(const std::string& url, const HttpGetOptions& options = {});

}  // namespace orv::platform
