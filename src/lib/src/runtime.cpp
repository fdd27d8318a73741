#include "orv/lib/runtime.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orv::lib {

struct Runtime::State {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    std::size_t core = 0;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool stopping = false;
};

namespace {

void worker(std::shared_ptr<Runtime::State> st) {
    using namespace std::chrono_literals;
    std::unique_lock lock(st->mu);
    for (;;) {
        ++st->idle;
        bool have = st->cv.wait_for(lock, 30s, [&] { return st->stopping || !st->queue.empty(); });
        --st->idle;
        if (st->queue.empty()) {
            if (st->stopping || (!have && st->threads > st->core)) {
                --st->threads;
                return;
            }
            continue;
        }
        auto task = std::move(st->queue.front());
        st->queue.pop_front();
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            spdlog::error("orvanta_lib: background task failed: {}", e.what());
        } catch (...) {
            spdlog::error("orvanta_lib: background task failed");
        }
        task = nullptr;
        lock.lock();
    }
}

}  // namespace

Runtime::Runtime(std::size_t core_threads) : state_(std::make_shared<State>()) {
    state_->core = core_threads == 0 ? 1 : core_threads;
}

Runtime::~Runtime() {
    {
        std::lock_guard lock(state_->mu);
        state_->stopping = true;
    }
    state_->cv.notify_all();
}

void Runtime::spawn(std::function<void()> task) {
    bool start_thread = false;
    {
        std::lock_guard lock(state_->mu);
        state_->queue.push_back(std::move(task));
        // A queued task must never wait behind a blocked one: add a worker when none is idle
        // to take it.
        if (state_->idle < state_->queue.size()) {
            ++state_->threads;
            start_thread = true;
        }
    }
    if (start_thread) {
        std::thread(worker, state_).detach();
    } else {
        state_->cv.notify_one();
    }
}

}  // namespace orv::lib
