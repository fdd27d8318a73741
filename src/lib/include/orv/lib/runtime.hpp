#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace orv::lib {

// The asynchronous runtime of the desktop program: a thread pool that runs the task commands
// and the background tasks. Most bodies block on child processes or locks, so the pool grows
// by one thread whenever a task finds no idle worker (nothing limits how many calls run at
// once) and shrinks back to its core size when threads stay idle.
class Runtime {
  public:
    explicit Runtime(std::size_t core_threads = 4);
    // Idle workers end; a task still running finishes on its own thread.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void spawn(std::function<void()> task);

    // Runs fn on the pool and waits for its result (the exit-time gateway stop).
    template <typename Fn>
    auto block_on(Fn&& fn) -> std::invoke_result_t<Fn> {
        using R = std::invoke_result_t<Fn>;
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        spawn([promise, fn = std::forward<Fn>(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn();
                    promise->set_value();
                } else {
                    promise->set_value(fn());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return future.get();
    }

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace orv::lib
