// Stand-in for the Android Debug Bridge tool shipped beside the desktop program. State lives in
// the folder ORV_ADB_STANDIN_STATE names:
//   devices.txt  the whole answer of `devices -l` (default: the header and an empty list)
//   config.json  {"devices_sleep_ms", "devices_hang", "devices_exit", "devices_stderr",
//                 "install": "success"|"no_success"|"fail"|"disconnect",
//                 "install_sleep_ms", "install_hang", "install_wait_for": file name}
//   calls.jsonl  one {"argv": [...], "env": {...}} per call; an install also touches
//                "install_started" before it waits or sleeps.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The fallback is for a file that can't be opened; an empty file gives an empty string.
std::string read_file(const fs::path& p, const std::string& fallback) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return fallback;
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void write_err(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stderr); }

// A hang wins over a sleep and never returns, so the caller has to kill the process. With neither
// key set it returns at once.
void idle(const json& config, const char* hang_key, const char* sleep_key) {
    if (config.value(hang_key, false)) {
        for (;;) ::pause();
    }
    if (const int ms = config.value(sleep_key, 0); ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// The serial must start a line and be followed by a space or tab, so "emu-1" does not match a line
// for "emu-10".
bool listed(const std::string& devices, const std::string& serial) {
    std::size_t pos = 0;
    while (pos < devices.size()) {
        std::size_t nl = devices.find('\n', pos);
        // A last line without a newline is taken up to the end of the text.
        const std::string line = devices.substr(pos, nl == std::string::npos ? nl : nl - pos);
        if (line.rfind(serial + " ", 0) == 0 || line.rfind(serial + "\t", 0) == 0) return true;
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return false;
}

// Uses the same line test as listed, so what listed finds is what gets removed.
std::string without(const std::string& devices, const std::string& serial) {
    std::string out;
    std::size_t pos = 0;
    while (pos < devices.size()) {
        std::size_t nl = devices.find('\n', pos);
        // The + 1 keeps the newline with its line, so the lines that stay are copied byte for
        // byte.
        const std::string line = devices.substr(pos, nl == std::string::npos ? nl : nl - pos + 1);
        if (line.rfind(serial + " ", 0) != 0 && line.rfind(serial + "\t", 0) != 0) out += line;
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir_env = std::getenv("ORV_ADB_STANDIN_STATE");
    if (!dir_env) {
        write_err("adb stand-in: ORV_ADB_STANDIN_STATE is not set\n");
        return 1;
    }
    const fs::path dir(dir_env);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // With exceptions switched off, broken JSON gives a discarded value instead of a throw. The
    // next line turns that, and valid JSON that is not an object, into an empty object, so the
    // defaults apply.
    json config = json::parse(read_file(dir / "config.json", "{}"), nullptr, false);
    if (!config.is_object()) config = json::object();
    {
        json env = json::object();
        for (const char* name :
             {"ADB_SERVER_SOCKET", "ANDROID_ADB_SERVER_ADDRESS", "ANDROID_ADB_SERVER_PORT"}) {
            // Unset variables are left out of the log, so a test can tell unset from empty.
            if (const char* v = std::getenv(name)) env[name] = v;
        }
        // Logged before the command is looked at, so unknown and failing calls are recorded too.
        // dump() without an indent keeps each call on one line.
        std::ofstream(dir / "calls.jsonl", std::ios::app)
            << json{{"argv", args}, {"env", env}}.dump() << "\n";
    }
    const fs::path devices_file = dir / "devices.txt";
    const std::string devices = read_file(devices_file, "List of devices attached\n\n");

    if (args.size() == 2 && args[0] == "devices" && args[1] == "-l") {
        idle(config, "devices_hang", "devices_sleep_ms");
        write_out(devices);
        // The list has already gone to stdout, so a failing exit code can come together with a
        // full answer.
        if (config.contains("devices_exit")) {
            write_err(config.value("devices_stderr", ""));
            return config["devices_exit"].get<int>();
        }
        return 0;
    }
    if (args.size() == 5 && args[0] == "-s" && args[2] == "install" && args[3] == "-r") {
        const std::string& serial = args[1];
        const std::string& apk = args[4];
        if (!listed(devices, serial)) {
            write_err("adb: device '" + serial + "' not found\n");
            return 1;
        }
        // Written only once the device is found, and before any waiting, so a test can watch for
        // this file and act while the install is in progress.
        std::ofstream(dir / "install_started") << serial << "\n";
        write_out("Performing Streamed Install\n");
        // A piped stdout is buffered, so without the flush the caller would not see this line
        // until the process ends.
        std::fflush(stdout);
        // Polls until the named file appears in the state folder. This comes before the hang or
        // sleep, so the two can be combined.
        if (config.contains("install_wait_for")) {
            const fs::path release = dir / config["install_wait_for"].get<std::string>();
            while (!fs::exists(release)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        idle(config, "install_hang", "install_sleep_ms");
        const std::string mode = config.value("install", "success");
        if (mode == "success") {
            write_out("Success\n");
            return 0;
        }
        // Exits with 0 although the text reports a failure, so a caller that looks only at the
        // exit code would take it for a success.
        if (mode == "no_success") {
            write_out("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\n");
            return 0;
        }
        // Taking the device out of devices.txt makes later calls see it as gone too.
        if (mode == "disconnect") {
            std::ofstream(devices_file, std::ios::binary) << without(devices, serial);
            write_err("adb: failed to install " + apk + ": error: device '" + serial +
                      "' not found\n");
            return 1;
        }
        // Reached for "fail" and for any mode not handled above.
        write_err("adb: failed to install " + apk +
                  ": Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package signatures do "
                  "not match newer version; ignoring!]\n");
        return 1;
    }
    write_err("adb: unknown command " + (args.empty() ? std::string() : args[0]) + "\n");
    return 1;
}
