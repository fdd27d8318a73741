/*
 * Answers a command call by name: dispatch finds the row, run_row decodes the arguments and runs
 * the body, and the responder gets the outcome. Inline rows answer before dispatch returns, Task
 * rows later from a pool thread. Exceptions from decoding or from the body become failure
 * outcomes, so they do not reach the runtime or the window thread.
 */
#include "orv/lib/dispatcher.hpp"

#include <memory>

#include "orv/arg_errors.hpp"
#include "orv/lib/runtime.hpp"

#ifndef ORV_AYCM_SITE
#define ORV_AYCM_SITE ""
#endif

namespace orv::lib {

ShellSettings default_shell_settings() {
    ShellSettings s;
    s.aycm_site = ORV_AYCM_SITE;
    return s;
}

std::string decode_text_arg(const CallPayload& payload, std::string_view command,
                            std::string_view key) {
    // Throws on every call, so the code below each check can rely on object and value being
    // non-null.
    auto reject = [&](const std::string& detail) {
        throw CommandError(invalid_args_text(command, key, detail));
    };
    const Json* object = std::get_if<Json>(&payload);
    if (object == nullptr) {
        reject("command " + std::string(command) + " expected a value for key " + std::string(key) +
               " but the IPC call used a bytes payload");
    }
    const Json* value = nullptr;
    // A payload that is JSON but no object, such as an array, leaves value null and is reported as
    // a missing key.
    if (object->is_object()) {
        auto it = object->find(std::string(key));
        if (it != object->end()) {
            value = &*it;
        }
    }
    if (value == nullptr) {
        reject(missing_key_detail(command, key));
    }
    // Nothing is converted: the number 5 is rejected, not read as "5".
    if (!value->is_string()) {
        reject(describe_type_mismatch(*value, "a string"));
    }
    return value->get<std::string>();
}

CommandOutcome run_row(const CommandRow& row, CommandContext& context, const CallPayload& payload) {
    try {
        Args args;
        args.reserve(row.keys.size());
        // Arguments are decoded in key order, so the first bad one is the one reported, and the
        // body runs only when all have passed.
        for (auto key : row.keys) {
            args.push_back(decode_text_arg(payload, row.name, key));
            // An inline command runs on the window thread: what it is given to work through
            // stays small, so no page can hold the windows up with it.
            if (row.mode == Mode::Inline && args.back().size() > kInlineArgLimit) {
                throw CommandError(invalid_args_text(
                    row.name, key, "longer than " + std::to_string(kInlineArgLimit) + " bytes"));
            }
        }
        return CommandOutcome::success(row.body(context, args));
    } catch (const CommandError& e) {
        return CommandOutcome::failure(e.what());
    } catch (const std::exception& e) {
        // A body should only throw CommandError; anything else still answers the call.
        return CommandOutcome::failure(e.what());
    } catch (...) {
        return CommandOutcome::failure("Internal error in command " + std::string(row.name));
    }
}

const CommandRow* find_command(std::string_view name) {
    for (const auto& row : command_table()) {
        if (row.name == name) {
            // The pointer stays valid because the table is a static that is not modified after it
            // is built.
            return &row;
        }
    }
    return nullptr;
}

bool CommandDispatcher::dispatch(const std::string& name, CallPayload payload,
                                 Responder responder) {
    const CommandRow* row = find_command(name);
    if (row == nullptr) {
        // The responder has not been called here; false leaves the answer for an unknown name to
        // the caller.
        return false;
    }
    if (row->mode == Mode::Inline) {
        responder(run_row(*row, context_, payload));
        return true;
    }
    // The task owns the call; the context it refers to outlives every task of the program.
    context_.runtime.spawn(
        [row, ctx = &context_, payload = std::move(payload),
         responder = std::move(responder)]() mutable { responder(run_row(*row, *ctx, payload)); });
    return true;
}

}  // namespace orv::lib
