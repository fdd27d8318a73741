#include "orv/lib/runtime.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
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
    // Workers are joined, not detached: a thread still ending while the process exits
    // can deadlock the leak checker's stop-the-world in the sanitized builds.
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    std::list<Worker> workers;
    std::condition_variable all_done;

    // Joins the workers that have returned; the caller holds mu.
    std::list<Worker> take_finished() {
        std::list<Worker> finished;
        for (auto it = workers.begin(); it != workers.end();) {
            auto next = std::next(it);
            if (it->done && it->thread.joinable()) {
                finished.splice(finished.end(), workers, it);
            }
            it = next;
        }
        return finished;
    }
};

namespace {

void worker(std::shared_ptr<Runtime::State> st, Runtime::State::Worker* self) {
    using namespace std::chrono_literals;
    std::unique_lock lock(st->mu);
    struct MarkDone {
        Runtime::State& st;
        Runtime::State::Worker* self;
        ~MarkDone() {
            self->done = true;
            st.all_done.notify_all();
        }
    } mark{*st, self};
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
    std::list<State::Worker> finished;
    {
        std::unique_lock lock(state_->mu);
        state_->stopping = true;
        state_->cv.notify_all();
        // Idle workers end at once; a task still running gets a moment, then is left to finish
        // on its own thread.
        state_->all_done.wait_for(lock, std::chrono::seconds(2),
                                  [&] { return state_->threads == 0; });
        finished = state_->take_finished();
        // Still-busy workers keep their entries: they mark them done through the shared state.
        for (auto& w : state_->workers) {
            w.thread.detach();
        }
    }
    for (auto& w : finished) {
        w.thread.join();
    }
}

void Runtime::spawn(std::function<void()> task) {
    bool start_thread = false;
    std::list<State::Worker> finished;
    {
        std::lock_guard lock(state_->mu);
        finished = state_->take_finished();
        state_->queue.push_back(std::move(task));
        // A queued task must never wait behind a blocked one: add a worker when none is idle
        // to take it.
        if (state_->idle < state_->queue.size()) {
            ++state_->threads;
            start_thread = true;
        }
    }
    for (auto& w : finished) {
        w.thread.join();
    }
    if (start_thread) {
        std::lock_guard lock(state_->mu);
        auto& w = state_->workers.emplace_back();
        w.thread = std::thread(worker, state_, &w);
    } else {
        state_->cv.notify_one();
    }
}

}  // namespace orv::lib
