#include "orv/terminal_adb/installer.hpp"

namespace orv::terminal_adb {
namespace {
[[noreturn]] void unavailable() { throw CommandError("not available"); }
}  // namespace

OrderedJson to_json(const AdbDevice& d) {
    OrderedJson j;
    j["serial"] = d.serial;
    j["model"] = d.model;
    j["state"] = d.state;
    return j;
}
std::optional<AdbDevice> parse_device_line(std::string_view) { return std::nullopt; }
bool is_usb_serial(std::string_view) { return false; }
std::vector<AdbDevice> parse_device_list(std::string_view) { return {}; }
std::filesystem::path adb_tool_path(const orv::platform::AppPaths&) { unavailable(); }
std::string run_adb(const orv::platform::AppPaths&, const std::vector<std::string>&,
                    std::chrono::milliseconds) {
    unavailable();
}
std::vector<AdbDevice> list_adb_devices(const orv::platform::AppPaths&, std::chrono::milliseconds) {
    unavailable();
}
void TerminalInstaller::install(const orv::platform::AppPaths&, const std::string&) {
    unavailable();
}
OrderedJson list_terminal_usb_devices(const orv::platform::AppPaths&) { unavailable(); }
OrderedJson install_terminal_apk(const orv::platform::AppPaths&, TerminalInstaller&,
                                 const std::string&) {
    unavailable();
}

}  // namespace orv::terminal_adb
