// The desktop command table: one row per command the page may invoke. A row names the
// command, its mode, the argument keys it reads (in that order) and its body; the bodies live
// with their subsystem.

#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/queries.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/lib/terminal.hpp"
#include "orv/lib/windows.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/stacks/commands.hpp"
#include "orv/terminal_adb/installer.hpp"

namespace orv::lib {
namespace {

namespace pg = orv::payment_gateway;
namespace st = orv::stacks;
namespace adb = orv::terminal_adb;
using C = CommandContext;
using A = Args;

// Builds the JSON answer for the rows whose body yields a list of strings, such as get_local_ips
// and get_usb_devices.
OrderedJson texts(const std::vector<std::string>& items) {
    // Starting from an explicit array makes an empty list answer as [], so the page can loop over
    // the result; a default-constructed value would answer null instead.
    OrderedJson list = OrderedJson::array();
    // Order is kept, and for get_local_ips it carries meaning: the primary address, when it was
    // found and passed the filter, is element 0 of the answer.
    for (const auto& s : items) list.push_back(s);
    return list;
}

// Starts the reader on the configured descriptor and answers at once. The result of start is
// dropped on purpose of the answer's shape: a page that calls this a second time gets the same
// null, while the reader from the first call goes on and no second one competes for the same
// input.
OrderedJson start_stdin_barcode_listener(C& c) {
    // The sink runs on a pool thread after this function has returned, so it captures a plain
    // pointer by value and nothing from this stack frame. The host must stay alive as long as the
    // reader can still deliver a code.
    platform::DesktopHost* host = &c.host;
    c.barcode.start(c.runtime, c.settings.barcode_fd, [host](const std::string& code) {
        // The code travels as an event and no window label is named. If emit throws, deliver
        // swallows the exception, so one code is lost and reading continues.
        host->emit(std::nullopt, "stdin-barcode", code);
    });
    // This null says nothing about codes: it is returned before the first one need have arrived.
    return nullptr;
}

}  // namespace

// The rows are built on the first call, which the language makes thread-safe for a local static,
// and then stay put: find_command returns pointers into this vector and queued tasks keep them.
// The order of a row's keys fixes the indexes its body uses. For docker_registry_login, a[0] is
// the registry, a[1] the username and a[2] the password, so keys and body must change together.
// Inline rows run on the thread that calls dispatch and have size-limited arguments; a body that
// may block for long belongs in a Task row. Should a name appear twice, the first row wins.
const std::vector<CommandRow>& command_table() {
    // clang-format off
    static const std::vector<CommandRow> rows = {
        // Shell queries.
        {"open_url", Mode::Inline, {"url"}, [](C& c, const A& a) { return open_url(c.host, a[0]); }},
        {"get_platform", Mode::Task, {}, [](C&, const A&) -> OrderedJson { return kPlatformName; }},
        {"get_local_ip", Mode::Inline, {}, [](C& c, const A&) -> OrderedJson { return primary_local_ip(c.settings.ip_probe); }},
        {"get_local_ips", Mode::Inline, {}, [](C& c, const A&) { return texts(local_ips(c.settings.ip_probe)); }},
        {"get_usb_devices", Mode::Inline, {}, [](C&, const A&) { return texts(serial_port_names()); }},
        {"terminal_usb_supported", Mode::Inline, {}, [](C&, const A&) -> OrderedJson { return true; }},
        // Windows.
        {"open_tv_screen", Mode::Inline, {}, [](C& c, const A&) { return open_tv_screen(c.host); }},
        {"close_tv_screen", Mode::Inline, {}, [](C& c, const A&) { return close_tv_screen(c.host); }},
        {"is_tv_screen_open", Mode::Inline, {}, [](C& c, const A&) { return is_tv_screen_open(c.host); }},
        {"open_aycm_window", Mode::Inline, {}, [](C& c, const A&) { return open_aycm_window(c.host, c.settings.aycm_site); }},
        {"start_stdin_barcode_listener", Mode::Inline, {}, [](C& c, const A&) { return start_stdin_barcode_listener(c); }},
        // Terminal commands.
        {"open_terminal_with_command", Mode::Task, {"command"}, [](C& c, const A& a) { return open_terminal_with_command(c.host, c.runtime, a[0]); }},
        {"open_terminal_with_command_sync", Mode::Task, {"command"}, [](C&, const A& a) { return open_terminal_with_command_sync(a[0]); }},
        // Gateway supervisor.
        {"stop_payment_gateway", Mode::Task, {}, [](C& c, const A&) { return pg::stop_payment_gateway(c.gateway); }},
        {"restart_payment_gateway", Mode::Task, {}, [](C& c, const A&) { return pg::restart_payment_gateway(c.gateway); }},
        {"get_payment_gateway_status", Mode::Task, {}, [](C& c, const A&) { return pg::get_payment_gateway_status(c.gateway); }},
        // Local server stacks.
        {"check_docker_available", Mode::Task, {}, [](C&, const A&) { return st::check_docker_available(); }},
        {"get_orvanta_containers", Mode::Task, {}, [](C&, const A&) { return st::get_orvanta_containers(); }},
        {"check_swarm_mode", Mode::Task, {}, [](C&, const A&) { return st::check_swarm_mode(); }},
        {"enable_swarm_mode", Mode::Task, {}, [](C&, const A&) { return st::enable_swarm_mode(); }},
        {"docker_registry_login", Mode::Task, {"registry", "username", "password"}, [](C&, const A& a) { return st::docker_registry_login(a[0], a[1], a[2]); }},
        {"get_docker_stacks", Mode::Task, {}, [](C&, const A&) { return st::get_docker_stacks(); }},
        {"inspect_container", Mode::Task, {"id"}, [](C&, const A& a) { return st::inspect_container(a[0]); }},
        {"deploy_stack", Mode::Task, {"stackName"}, [](C& c, const A& a) { return st::deploy_stack(c.host.paths(), a[0]); }},
        {"remove_stack", Mode::Task, {"stackName"}, [](C&, const A& a) { return st::remove_stack(a[0]); }},
        {"reconfigure_orvanta_network", Mode::Task, {}, [](C& c, const A&) { return st::reconfigure_orvanta_network(c.host.paths()); }},
        {"pull_orvanta_api_image", Mode::Task, {}, [](C&, const A&) { return st::pull_orvanta_api_image(); }},
        {"restart_orvanta_api_service", Mode::Task, {}, [](C&, const A&) { return st::restart_orvanta_api_service(); }},
        {"refresh_orvanta_api_service", Mode::Task, {}, [](C&, const A&) { return st::refresh_orvanta_api_service(); }},
        {"pull_and_check_image", Mode::Task, {"image"}, [](C&, const A& a) { return st::pull_and_check_image(a[0]); }},
        {"redeploy_service", Mode::Task, {"image", "serviceName"}, [](C&, const A& a) { return st::redeploy_service(a[0], a[1]); }},
        // Payment-terminal installer.
        {"list_terminal_usb_devices", Mode::Task, {}, [](C& c, const A&) { return adb::list_terminal_usb_devices(c.host.paths()); }},
        {"install_terminal_apk", Mode::Task, {"serial"}, [](C& c, const A& a) { return adb::install_terminal_apk(c.host.paths(), c.installer, a[0]); }},
    };
    // clang-format on
    return rows;
}

}  // namespace orv::lib
