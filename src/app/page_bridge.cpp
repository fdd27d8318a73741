/*
 * Turns a page call into a dispatcher call and settles the page's responder with the outcome,
 * resolved or rejected. The returned handler keeps a reference to the dispatcher, which must
 * therefore outlive it.
 */
#include "page_bridge.hpp"

#include "orv/config/permissions.hpp"

namespace orv::app {

platform::CommandHandler page_command_handler(lib::CommandDispatcher& dispatcher) {
    return [&dispatcher](const platform::PageCall& call, platform::ResponderPtr r) {
        if (lib::find_command(call.command) != nullptr &&
            !config::command_allowed(call.window_label, call.command)) {
            r->reject("Command " + call.command + " not allowed on window " + call.window_label);
            // True because the call has been answered, if only with a refusal.
            return true;
        }
        lib::CallPayload payload;
        if (call.bytes_payload) {
            payload = lib::RawBytes{};
        } else {
            payload = call.args;
        }
        // The callback takes over the responder, which keeps it alive until the outcome arrives.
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
