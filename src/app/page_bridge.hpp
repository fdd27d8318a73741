#pragma once

// Hands the page's calls of the program's own commands to the dispatcher and its answers back
// to the page, as they are: a record keeps the key order its owner gave it all the way to the
// page (`Object.keys` of a PaymentGatewayStatus lists supported, running, healthy, ...).

#include "orv/lib/dispatcher.hpp"
#include "orv/platform/gtk_host.hpp"

namespace orv::app {

platform::CommandHandler page_command_handler(lib::CommandDispatcher& dispatcher);

}  // namespace orv::app
