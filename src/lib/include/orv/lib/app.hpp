#pragma once

// The desktop program's start-up and exit hooks, called by the platform layer on the window
// thread.

#include "orv/platform/host.hpp"

namespace orv::payment_gateway {
class Gateway;
}

namespace orv::lib {

class Runtime;

// Setup: window `main` onto its monitor, then the gateway start as a background task (not
// waited for). Never fails.
void on_setup(platform::DesktopHost& host, Runtime& runtime, payment_gateway::Gateway& gateway);

// Start-up task body: the gateway start; a failure is only logged.
void start_gateway_at_launch(payment_gateway::Gateway& gateway);

// Final exit event: blocks until the gateway's process tree is stopped (its result is dropped),
// then ends every other child the program still runs.
void on_exit(Runtime& runtime, payment_gateway::Gateway& gateway);

// A second start of the program: window `main` comes forward; its arguments are ignored.
void on_second_instance(platform::DesktopHost& host);

}  // namespace orv::lib
