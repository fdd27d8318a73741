/*
 * Supplies the real wait behind Sleeper; zero or negative seconds return at once.
 */
#include "rg/transport.hpp"

#include <chrono>
#include <thread>

namespace rg {

Sleeper real_sleeper() {
    return [](double seconds) {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
}

}  // namespace rg
