#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rg/transport_factory.hpp"

namespace rg {

// The far end of a MockTransport, shared with the test. A time-out costs no time: a read that
// finds no whole line returns nullopt at once.
class MockLine {
  public:
    // Bytes the register "sends"; read by later readline calls.
    void feed(std::string bytes);
    // Called with each write; may feed answers or set failures.
    void on_send(std::function<void(const std::string& sent, MockLine& line)> reaction);
    // The next open, send or read fails with this text (a TransportError).
    void fail_open(std::string text);
    void fail_send(std::string text);
    void fail_read(std::string text);

    std::vector<std::string> sent() const;
    int opens() const;
    int closes() const;
    // Every connection block and option set the factory was called with.
    std::vector<Json> connections() const;

  private:
    friend class MockTransport;
    friend TransportFactory mock_transport_factory(std::shared_ptr<MockLine>);
    mutable std::mutex mu_;
    std::string incoming_;
    std::vector<std::string> sent_;
    std::function<void(const std::string&, MockLine&)> reaction_;
    std::optional<std::string> fail_open_, fail_send_, fail_read_;
    int opens_ = 0;
    int closes_ = 0;
    std::vector<Json> connections_;
};

class MockTransport final : public Transport {
  public:
    explicit MockTransport(std::shared_ptr<MockLine> line) : line_(std::move(line)) {}
    void open() override;
    void close() override;
    void send(std::string_view bytes) override;
    std::optional<std::string> readline(std::string_view eol, double timeout_s) override;
    bool is_open() const override { return open_; }

  private:
    std::shared_ptr<MockLine> line_;
    bool open_ = false;
};

// A factory that hands out MockTransports on `line` and records what it was asked for.
TransportFactory mock_transport_factory(std::shared_ptr<MockLine> line);

}  // namespace rg
