#pragma once

#include <memory>
#include <string>

#include "rg/transport.hpp"

namespace rg {

struct TcpSettings {
    std::string host;
    int port = 0;
    double connect_timeout_s = 5.0;
    int open_attempts = 3;
    double open_retry_pause_s = 1.0;
};

class TcpTransport final : public Transport {
  public:
    // Longest single wait for data, so a line read notices its deadline soon.
    static constexpr double kReceiveSliceS = 0.5;
    static constexpr std::size_t kReceiveChunk = 256;

    explicit TcpTransport(TcpSettings settings, Sleeper sleeper = {});
    ~TcpTransport() override;

    void open() override;
    void close() override;
    void send(std::string_view bytes) override;
    // Bytes after the line stay buffered for the next call; the buffer is emptied at each
    // successful open.
    std::optional<std::string> readline(std::string_view eol, double timeout_s) override;
    bool is_open() const override;

    const TcpSettings& settings() const { return settings_; }

  private:
    struct Impl;
    TcpSettings settings_;
    Sleeper sleeper_;
    std::unique_ptr<Impl> impl_;
    std::string buffer_;
};

}  // namespace rg
