#include "page_bridge.hpp"

namespace orv::app {

platform::CommandHandler page_command_handler(lib::CommandDispatcher& dispatcher) {
    return [&dispatcher](const platform::PageCall& call, platform::ResponderPtr r) {
        lib::CallPayload payload;
        if (call.bytes_payload) {
            payload = lib::RawBytes{};
        } else {
            payload = call.args;
        }
        return dispatcher.dispatch(call.command, std::move(payload),
                                   [r = std::move(r)](lib::CommandOutcome outcome) {
                                       if (outcome.ok) {
                                           r->resolve(outcome.value);
                                       } else {
                                           r->reject(outcome.error);
                                       }
                                   });
    };
}

}  // namespace orv::app
