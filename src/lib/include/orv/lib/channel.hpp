#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace orv::lib {

// A bounded queue with one or more senders and one receiver. A send waits while the queue is
// full; it fails once the receiver is gone. The receiver sees every message sent before the
// channel was closed.
template <typename T>
class BoundedChannel {
  public:
    explicit BoundedChannel(std::size_t capacity) : capacity_(capacity) {}

    bool send(T value) {
        std::unique_lock lock(mu_);
        not_full_.wait(lock, [&] { return receiver_gone_ || queue_.size() < capacity_; });
        if (receiver_gone_) {
            return false;
        }
        queue_.push_back(std::move(value));
        not_empty_.notify_one();
        return true;
    }

    // nullopt once the channel is closed and drained.
    std::optional<T> receive() {
        std::unique_lock lock(mu_);
        not_empty_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }

    // The next message, waiting for one until the deadline; nullopt when it passed first or
    // the channel is closed and drained.
    template <typename TimePoint>
    std::optional<T> receive_until(const TimePoint& deadline) {
        std::unique_lock lock(mu_);
        not_empty_.wait_until(lock, deadline, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }

    void close() {
        std::lock_guard lock(mu_);
        closed_ = true;
        not_empty_.notify_all();
    }

    void drop_receiver() {
        std::lock_guard lock(mu_);
        receiver_gone_ = true;
        queue_.clear();
        not_full_.notify_all();
    }

    std::size_t size() const {
        std::lock_guard lock(mu_);
        return queue_.size();
    }

  private:
    std::optional<T> pop_locked() {
        if (queue_.empty()) {
            return std::nullopt;
        }
        T value = std::move(queue_.front());
        queue_.pop_front();
        not_full_.notify_one();
        return value;
    }

    const std::size_t capacity_;
    mutable std::mutex mu_;
    std::condition_variable not_full_;
    std::condition_variable not_empty_;
    std::deque<T> queue_;
    bool closed_ = false;
    bool receiver_gone_ = false;
};

}  // namespace orv::lib
