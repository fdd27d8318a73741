#pragma once

// The desktop command interface: one table of every command the page may invoke, and the
// dispatcher that decodes a call's arguments, injects the managed state and answers it inline
// (on the window thread) or from a task on the runtime.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orv/command_error.hpp"
#include "orv/platform/host.hpp"

namespace orv::payment_gateway {
class Gateway;
}
namespace orv::terminal_adb {
class TerminalInstaller;
}

namespace orv::lib {

class Runtime;
class BarcodeListener;

using RawBytes = std::vector<std::uint8_t>;
// A call's argument object as the page sent it, or the raw bytes of a bytes payload.
using CallPayload = std::variant<Json, RawBytes>;

// One answer: a JSON value, or the rejection text.
struct CommandOutcome {
    bool ok = true;
    OrderedJson value;
    std::string error;

    static CommandOutcome success(OrderedJson v) { return {true, std::move(v), {}}; }
    static CommandOutcome failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

// Called exactly once per dispatched call, from the window thread (inline commands) or from a
// runtime thread (task commands).
using Responder = std::function<void(CommandOutcome)>;

enum class Mode { Inline, Task };

// The longest text argument an inline command takes (an address is far shorter).
inline constexpr std::size_t kInlineArgLimit = 64 * 1024;

// Settings of the shell's own commands; the program uses the defaults.
struct ShellSettings {
    std::string aycm_site;             // https base address of the check-in site, no path
    std::string ip_probe = "8.8.8.8";  // any routable address; nothing is ever sent to it
    int barcode_fd = 0;                // standard input
};
ShellSettings default_shell_settings();

// What a body may use: the application (windows, events, paths), the runtime, the managed
// state and the process-wide barcode listener.
struct CommandContext {
    platform::DesktopHost& host;
    Runtime& runtime;
    payment_gateway::Gateway& gateway;
    terminal_adb::TerminalInstaller& installer;
    BarcodeListener& barcode;
    ShellSettings settings;
};

// The decoded arguments, in the order of the row's keys.
using Args = std::vector<std::string>;
using Body = OrderedJson (*)(CommandContext&, const Args&);

struct CommandRow {
    std::string_view name;
    Mode mode;
    std::vector<std::string_view> keys;  // all required, all texts, decoded in this order
    Body body;                           // throws CommandError with the rejection text
};

// The one command table.
const std::vector<CommandRow>& command_table();
const CommandRow* find_command(std::string_view name);

// The argument-decoding rejection texts.
std::string decode_text_arg(const CallPayload& payload, std::string_view command,
                            std::string_view key);

class CommandDispatcher {
  public:
    explicit CommandDispatcher(CommandContext context) : context_(std::move(context)) {}

    // False, without touching the responder, when the name is not a command of the table (the
    // caller rejects the call with "Command <name> not found"). Otherwise the responder is
    // called exactly once: before returning for an inline command, later for a task.
    bool dispatch(const std::string& name, CallPayload payload, Responder responder);

    CommandContext& context() { return context_; }

  private:
    CommandContext context_;
};

// Runs a row's decoding and body, turning every failure into a rejection.
CommandOutcome run_row(const CommandRow& row, CommandContext& context, const CallPayload& payload);

}  // namespace orv::lib
