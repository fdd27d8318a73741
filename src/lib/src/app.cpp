#include "orv/lib/app.hpp"

#include "orv/lib/runtime.hpp"
#include "orv/lib/windows.hpp"
#include "orv/payment_gateway/gateway.hpp"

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
}

void on_second_instance(platform::DesktopHost& host) { bring_main_window_forward(host); }

}  // namespace orv::lib
