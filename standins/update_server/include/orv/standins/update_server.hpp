#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orv::standins {

struct CannedResponse {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    // Announce the whole body but close the connection after this many bytes.
    std::optional<std::size_t> cut_after;
};

class UpdateServer {
  public:
    UpdateServer();  // listens on a free loopback port
    ~UpdateServer();

    std::string base_url() const;  // http://127.0.0.1:<port>
    void set(const std::string& path, CannedResponse response);
    std::vector<std::string> requested_paths() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv::standins
