/*
 * Plays a register's line in memory for tests. The test holds the MockLine, queues bytes and
 * failures on it and reads back what happened, while each MockTransport adds its own open flag.
 * Sent bytes are recorded and handed to the reaction, which may feed the answer that the next
 * readline finds. The line's mutex guards the shared state, and queued bytes outlive a close and
 * reopen.
 */
#include "rg/mock_transport.hpp"

#include <utility>

namespace rg {

void MockLine::feed(std::string bytes) {
    std::lock_guard lock(mu_);
    incoming_ += bytes;
}

void MockLine::on_send(std::function<void(const std::string&, MockLine&)> reaction) {
    std::lock_guard lock(mu_);
    reaction_ = std::move(reaction);
}

void MockLine::fail_open(std::string text) {
    std::lock_guard lock(mu_);
    fail_open_ = std::move(text);
}

void MockLine::fail_send(std::string text) {
    std::lock_guard lock(mu_);
    fail_send_ = std::move(text);
}

void MockLine::fail_read(std::string text) {
    std::lock_guard lock(mu_);
    fail_read_ = std::move(text);
}

std::vector<std::string> MockLine::sent() const {
    std::lock_guard lock(mu_);
    return sent_;
}

int MockLine::opens() const {
    std::lock_guard lock(mu_);
    return opens_;
}

int MockLine::closes() const {
    std::lock_guard lock(mu_);
    return closes_;
}

std::vector<Json> MockLine::connections() const {
    std::lock_guard lock(mu_);
    return connections_;
}

void MockTransport::open() {
    std::lock_guard lock(line_->mu_);
    // A planned failure is used up as it is thrown: exchange empties the field, so the next open
    // succeeds unless a new one is set. Failed opens are not counted.
    if (line_->fail_open_) {
        std::string text = *std::exchange(line_->fail_open_, std::nullopt);
        throw TransportError(text);
    }
    ++line_->opens_;
    open_ = true;
}

void MockTransport::close() {
    // Only the close of an open transport counts, so a repeated close leaves the number alone.
    if (!open_) return;
    open_ = false;
    std::lock_guard lock(line_->mu_);
    ++line_->closes_;
}

void MockTransport::send(std::string_view bytes) {
    if (!open_) throw TransportError("A port nincs nyitva");
    std::function<void(const std::string&, MockLine&)> reaction;
    std::string copy(bytes);
    {
        std::lock_guard lock(line_->mu_);
        if (line_->fail_send_) {
            std::string text = *std::exchange(line_->fail_send_, std::nullopt);
            throw TransportError(text);
        }
        line_->sent_.push_back(copy);
        reaction = line_->reaction_;
    }
    // The reaction is a copy and runs after the lock is released, because feed and the fail_
    // methods lock the same non-recursive mutex and would deadlock otherwise.
    if (reaction) reaction(copy, *line_);
}

std::optional<std::string> MockTransport::readline(std::string_view eol, double) {
    if (!open_) throw TransportError("A port nincs nyitva");
    std::lock_guard lock(line_->mu_);
    if (line_->fail_read_) {
        std::string text = *std::exchange(line_->fail_read_, std::nullopt);
        throw TransportError(text);
    }
    // With "A\r\nB" waiting and "\r\n" as eol, pos is 1: "A" is returned, three bytes are erased
    // and "B" stays for a later call. An unfinished line is left in place.
    auto pos = eol.empty() ? std::string::npos : line_->incoming_.find(eol);
    if (pos == std::string::npos) return std::nullopt;
    std::string out = line_->incoming_.substr(0, pos);
    line_->incoming_.erase(0, pos + eol.size());
    return out;
}

TransportFactory mock_transport_factory(std::shared_ptr<MockLine> line) {
    return [line](const Json& connection, const TransportOptions& options) {
        {
            std::lock_guard lock(line->mu_);
            line->connections_.push_back(Json{{"connection", connection},
                                              {"default_baud", options.default_baud},
                                              {"dtr", options.dtr},
                                              {"rts", options.rts},
                                              {"post_open_pause_s", options.post_open_pause_s},
                                              {"open_attempts", options.open_attempts}});
        }
        return std::unique_ptr<Transport>(std::make_unique<MockTransport>(line));
    };
}

}  // namespace rg
