/*
 * Runs the ADB tool as a child process, turns its device listing into records and installs the
 * package on a chosen device. Both command bodies end up in run_adb, which finds the tool, starts
 * it with a time limit and turns failures into CommandError. An installation first takes the
 * permit, then lists the devices afresh, checks the chosen one and the package file, and only then
 * starts the install call. Listing takes no permit, so it can run beside an installation.
 */
#include "orv/terminal_adb/installer.hpp"

#include <system_error>

#include "orv/platform/process.hpp"
#include "orv/stacks/text.hpp"

namespace orv::terminal_adb {
namespace {

using orv::stacks::trim_unicode;
using orv::stacks::utf8_lossy;

// Compared with the second token alone, so a state of several words can match only by its first
// word, as "no" does. A line with a state outside this table, such as "connecting", is dropped.
const char* const kStates[] = {"device",     "offline", "unauthorized", "recovery", "sideload",
                               "bootloader", "no"};

// Spelled out because std::isspace depends on the locale and is undefined for negative char
// values.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The views point into the caller's text, which must outlive the result.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        // After trailing blanks the last pass finds no characters, and this test keeps an empty
        // token out.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string underscores_as_blanks(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == '_') c = ' ';
    }
    return s;
}

bool names_a_file(const std::filesystem::path& p) {
    std::error_code ec;
    // Follows symbolic links, so a link to a regular file counts. A file system error reads as "no
    // file" instead of throwing.
    return std::filesystem::is_regular_file(p, ec) && !ec;
}

// The permit is taken without waiting and given back on every way out.
class Permit {
  public:
    explicit Permit(std::atomic<bool>& flag) : flag_(flag) {
        bool expected = false;
        // The test and the change are one atomic step, so of two callers arriving together exactly
        // one gets the permit.
        taken_ = flag_.compare_exchange_strong(expected, true);
    }
    ~Permit() {
        // Only the holder clears the flag; otherwise a refused second caller would release the
        // first one's permit.
        if (taken_) flag_.store(false);
    }
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    bool taken() const { return taken_; }

  private:
    std::atomic<bool>& flag_;
    bool taken_ = false;
};

}  // namespace

OrderedJson to_json(const AdbDevice& d) {
    OrderedJson j;
    j["serial"] = d.serial;
    j["model"] = d.model;
    j["state"] = d.state;
    return j;
}

std::optional<AdbDevice> parse_device_line(std::string_view line) {
    const auto t = tokens(line);
    if (t.empty()) return std::nullopt;
    // Looks at the raw line, so the header and the tool's "*" notices are recognised only without
    // indentation.
    if (line.starts_with("List of devices") || line.starts_with("*")) return std::nullopt;
    if (t.size() < 2) return std::nullopt;
    bool known = false;
    for (const char* s : kStates) known = known || t[1] == s;
    if (!known) return std::nullopt;
    AdbDevice d;
    d.serial = std::string(t[0]);
    d.state = std::string(t[1]);
    // The serial stands in when no model is given. An empty "model:" does count as given and
    // yields an empty name.
    std::string_view model = t[0];
    for (std::size_t i = 2; i < t.size(); ++i) {
        if (t[i].starts_with("model:")) {
            model = t[i].substr(6);
            break;
        }
    }
    // Only the display name is changed: POS_Terminal_X becomes "POS Terminal X". The serial keeps
    // its underscores because it is passed back to the tool.
    d.model = underscores_as_blanks(model);
    return d;
}

bool is_usb_serial(std::string_view serial) {
    return serial.find(':') == std::string_view::npos && !serial.starts_with("emulator-") &&
           serial.find("._tcp") == std::string_view::npos;
}

std::vector<AdbDevice> parse_device_list(std::string_view output) {
    std::vector<AdbDevice> devices;
    std::size_t pos = 0;
    while (pos < output.size()) {
        const std::size_t nl = output.find('\n', pos);
        std::string_view line =
            nl == std::string_view::npos ? output.substr(pos) : output.substr(pos, nl - pos);
        pos = nl == std::string_view::npos ? output.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto d = parse_device_line(line); d && is_usb_serial(d->serial)) {
            devices.push_back(std::move(*d));
        }
    }
    return devices;
}

std::filesystem::path adb_tool_path(const orv::platform::AppPaths& paths) {
    // With an empty folder the path below would be relative and depend on the working directory.
    if (paths.exe_dir.empty()) throw CommandError("adb_missing");
    const auto tool = paths.exe_dir / kAdbToolName;
    if (!names_a_file(tool)) throw CommandError("adb_missing");
    return tool;
}

std::string run_adb(const orv::platform::AppPaths& paths, const std::vector<std::string>& args,
                    std::chrono::milliseconds limit) {
    const auto tool = adb_tool_path(paths);
    // The tool must talk to its own local server, whatever the caller's environment points at;
    // env(1) removes the variables without a shell and then becomes the tool itself.
    orv::platform::ProcessSpec spec;
    spec.program = "/usr/bin/env";
    // The "--" ends the options of env, so what follows is not read as one of them.
    spec.args = {"-u", "ADB_SERVER_SOCKET",       "-u", "ANDROID_ADB_SERVER_ADDRESS",
                 "-u", "ANDROID_ADB_SERVER_PORT", "--", tool.string()};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    orv::platform::RunResult r;
    try {
        r = orv::platform::run(spec, limit);
    } catch (const orv::platform::SpawnError& e) {
        throw CommandError(std::string("adb_start: ") + e.what());
    } catch (const std::system_error& e) {
        throw CommandError("adb_start: " + e.code().message());
    }
    // Comes before the exit status is looked at, so a run ended by its limit is reported as a
    // timeout and not by its output.
    if (r.timed_out) throw CommandError("adb_timeout");
    // env(1) answers 126/127 with its own message when it cannot execute the tool.
    if (!r.status.signal && (r.status.code == 126 || r.status.code == 127)) {
        for (std::string_view prefix : {"/usr/bin/env: ", "env: "}) {
            // The tool itself may exit with 126 or 127, so the message prefix decides. Without it
            // the failure is handled like any other non-zero exit below.
            if (std::string_view(r.err).starts_with(prefix)) {
                throw CommandError("adb_start: " + std::string(trim_unicode(
                                                       utf8_lossy(r.err.substr(prefix.size())))));
            }
        }
    }
    const std::string out(trim_unicode(utf8_lossy(r.out)));
    if (!r.status.success()) {
        // Output comes before error output. Trimming the joined text removes the leading line
        // break when the output is empty.
        const std::string joined = out + "\n" + utf8_lossy(r.err);
        throw CommandError(std::string(trim_unicode(joined)));
    }
    return out;
}

std::vector<AdbDevice> list_adb_devices(const orv::platform::AppPaths& paths,
                                        std::chrono::milliseconds limit) {
    return parse_device_list(run_adb(paths, {"devices", "-l"}, limit));
}

void TerminalInstaller::install(const orv::platform::AppPaths& paths, const std::string& serial) {
    // Held until the function is left, by return or by exception, so both tool calls fall under
    // one permit.
    Permit permit(permit_taken_);
    if (!permit.taken()) throw CommandError("install_busy");

    const auto devices = list_adb_devices(paths, limits_.list);
    const AdbDevice* device = nullptr;
    for (const auto& d : devices) {
        // Compared exactly against the filtered list, so a network device is reported as
        // disconnected even if the tool knows it.
        if (d.serial == serial) {
            device = &d;
            break;
        }
    }
    if (!device) throw CommandError("device_disconnected");
    // Only the state "device" is ready; "offline" gives "device_offline".
    if (device->state != "device") throw CommandError("device_" + device->state);

    if (paths.resource_dir.empty()) throw CommandError("the resource folder is unknown");
    const auto apk = paths.resource_dir / kApkRelativePath;
    if (!names_a_file(apk)) throw CommandError("apk_missing");
    const std::string apk_text = apk.string();
    // validate_utf8 answers an error description, so a value here means that the path is not valid
    // UTF-8.
    if (orv::stacks::validate_utf8(apk_text)) throw CommandError("apk_path_invalid");

    const std::string answer =
        run_adb(paths, {"-s", serial, "install", "-r", apk_text}, limits_.install);
    std::size_t pos = 0;
    // The equal sign gives an empty answer, or the rest after a final line break, one pass before
    // the break below.
    while (pos <= answer.size()) {
        const std::size_t nl = answer.find('\n', pos);
        const std::string_view line = std::string_view(answer).substr(
            pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // A zero exit is not enough: some line has to be exactly this word after trimming.
        if (trim_unicode(line) == "Success") return;
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    throw CommandError("install_failed: " + answer);
}

OrderedJson list_terminal_usb_devices(const orv::platform::AppPaths& paths) {
    OrderedJson list = OrderedJson::array();
    for (const auto& d : list_adb_devices(paths)) list.push_back(to_json(d));
    return list;
}

OrderedJson install_terminal_apk(const orv::platform::AppPaths& paths, TerminalInstaller& installer,
                                 const std::string& serial) {
    installer.install(paths, serial);
    return nullptr;
}

}  // namespace orv::terminal_adb
