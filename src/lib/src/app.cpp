#include "orv/lib/app.hpp"

#include "orv/lib/runtime.hpp"
#include "orv/lib/windows.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/platform/process.hpp"

namespace orv::lib {

void start_gateway_at_launch(payment_gateway::Gateway& gateway) {
    payment_gateway::start_gateway_at_launch(gateway);
}

void on_setup(platform::DesktopHost& host, Runtime& runtime, payment_gateway::Gateway& gateway) {
    place_main_window(host);
    runtime.spawn([&gateway] { lib::start_gateway_at_launch(gateway); });
}

void on_exit(Runtime& runtime, payment_gateway::Gateway& gateway) {
    try {
        runtime.block_on([&gateway] { payment_gateway::stop_gateway_at_exit(gateway); });
    } catch (...) {
    }
    // The gateway had its orderly stop; whatever else still runs (a terminal command, a
    // container-tool run, an install) ends with the program instead of living on without it.
    platform::end_all_children();
}

void on_second_instance(platform::DesktopHost& host) { bring_main_window_forward(host); }

}  // namespace orv::lib
