#pragma once

// The payment-terminal installer: the ADB tool beside the program lists USB-attached Android
// devices and installs the terminal app on one of them. Errors are short codes the page
// translates ("adb_missing", "install_busy", ...), thrown as orv::CommandError.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/command_error.hpp"
#include "orv/platform/paths.hpp"

namespace orv::terminal_adb {

using namespace std::chrono_literals;

inline constexpr const char* kAdbToolName = "orvanta-adb";
inline constexpr const char* kApkRelativePath = "terminal/app-release.apk";

struct AdbLimits {
    std::chrono::milliseconds list = 15s;
    std::chrono::milliseconds install = 180s;
};

struct AdbDevice {
    std::string serial;
    std::string model;
    std::string state;
    bool operator==(const AdbDevice&) const = default;
};

OrderedJson to_json(const AdbDevice& device);

std::optional<AdbDevice> parse_device_line(std::string_view line);
bool is_usb_serial(std::string_view serial);
// Every parsed line of a `devices -l` answer that is a USB device, in order.
std::vector<AdbDevice> parse_device_list(std::string_view output);

// The tool in the program's folder, or CommandError("adb_missing").
std::filesystem::path adb_tool_path(const orv::platform::AppPaths& paths);
// Trimmed standard output, or CommandError with "adb_missing", "adb_timeout",
// "adb_start: ..." or the tool's output and error output for a non-zero exit.
std::string run_adb(const orv::platform::AppPaths& paths, const std::vector<std::string>& args,
                    std::chrono::milliseconds limit);
std::vector<AdbDevice> list_adb_devices(const orv::platform::AppPaths& paths,
                                        std::chrono::milliseconds limit = AdbLimits{}.list);

// The managed state: one permit an installation holds from its first step to its answer.
class TerminalInstaller {
  public:
    explicit TerminalInstaller(AdbLimits limits = {}) : limits_(limits) {}
    TerminalInstaller(const TerminalInstaller&) = delete;
    TerminalInstaller& operator=(const TerminalInstaller&) = delete;

    // Throws CommandError with the installer's code; returns on success.
    void install(const orv::platform::AppPaths& paths, const std::string& serial);

    const AdbLimits& limits() const { return limits_; }
    bool busy() const { return permit_taken_.load(); }

  private:
    AdbLimits limits_;
    std::atomic<bool> permit_taken_{false};
};

// Desktop command bodies.
OrderedJson list_terminal_usb_devices(const orv::platform::AppPaths& paths);
// (`serial`; `app` and `installer` injected); answers null.
OrderedJson install_terminal_apk(const orv::platform::AppPaths& paths, TerminalInstaller& installer,
                                 const std::string& serial);

}  // namespace orv::terminal_adb
