#include "orv/terminal_adb/installer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace orv::terminal_adb {
namespace {

using Argv = std::vector<std::string>;
namespace fs = std::filesystem;

// nullopt means that nothing was thrown, which keeps success apart from an error with an empty
// message.
std::optional<std::string> rejected(const std::function<void()>& body) {
    try {
        body();
    } catch (const CommandError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

TEST(DeviceList, ParsesTheToolsLines) {
    // Mixes wanted lines with one of each kind to drop: notices, the header, network, emulator and
    // service serials, an unknown state, a single word and a blank line. Lines end in CRLF to show
    // that the carriage return does not stick to the last token.
    const std::string out =
        "* daemon not running; starting now at tcp:5037\r\n"
        "* daemon started successfully\r\n"
        "List of devices attached\r\n"
        "R58M123ABC             device usb:1-1 product:pos model:POS_Terminal_X device:pos "
        "transport_id:3\r\n"
        "0123456789ABCDEF       unauthorized usb:1-2 transport_id:4\r\n"
        "serial_with_underscore offline\r\n"
        "RECOV1 recovery model:\r\n"
        "192.168.1.20:5555      device product:pos model:Net transport_id:5\r\n"
        "emulator-5554          device product:sdk model:Emu transport_id:6\r\n"
        "adb-R58M-abc._adb-tls-connect._tcp device model:Mdns\r\n"
        "WEIRD1                 connecting\r\n"
        "LONELY\r\n"
        " List of devices attached\r\n"
        "\r\n";
    const auto devices = parse_device_list(out);
    // The fields are serial, model, state. RECOV1 has an empty model because its "model:" carries
    // no text, while the device without a model token shows its serial with blanks for
    // underscores.
    const std::vector<AdbDevice> expected{
        {"R58M123ABC", "POS Terminal X", "device"},
        {"0123456789ABCDEF", "0123456789ABCDEF", "unauthorized"},
        {"serial_with_underscore", "serial with underscore", "offline"},
        {"RECOV1", "", "recovery"},
    };
    EXPECT_EQ(devices, expected);
    // The header test looks at the line itself: an indented header reads as a device line
    // whose state word "of" is unknown, so it is dropped all the same.
    EXPECT_EQ(parse_device_line(" List of devices attached"), std::nullopt);
    // Compared as text, so the order of the keys is checked too.
    EXPECT_EQ(to_json(expected[0]).dump(),
              R"({"serial":"R58M123ABC","model":"POS Terminal X","state":"device"})");
    EXPECT_FALSE(is_usb_serial("host:1"));
    EXPECT_FALSE(is_usb_serial("emulator-1"));
    EXPECT_FALSE(is_usb_serial("x._tcp"));
    // The emulator prefix includes the hyphen, so this serial passes.
    EXPECT_TRUE(is_usb_serial("emulator1"));
}

class Installer : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/orv-adb-XXXXXX";
        root_ = mkdtemp(tmpl);
        state_ = root_ / "adb-state";
        fs::create_directories(state_);
        setenv("ORV_ADB_STANDIN_STATE", state_.c_str(), 1);
        // Set to show that the tool never sees a server other than its own.
        setenv("ANDROID_ADB_SERVER_PORT", "1", 1);
        paths_.exe_dir = root_ / "bin";
        paths_.resource_dir = root_ / "resources";
        fs::create_directories(paths_.exe_dir);
        fs::create_directories(paths_.resource_dir / "terminal");
        // The tool is looked up under this name in exe_dir, not on PATH.
        fs::create_symlink(ORV_ADB_STANDIN, paths_.exe_dir / kAdbToolName);
        std::ofstream(paths_.resource_dir / kApkRelativePath) << "PK";
        set_devices(
            "List of devices attached\nTERM1 device usb:1-1 model:A920\n"
            "TERM2 unauthorized usb:1-2\n\n");
    }
    void TearDown() override {
        // The environment belongs to the whole test process, so the port must not leak into later
        // tests.
        unsetenv("ANDROID_ADB_SERVER_PORT");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void set_devices(const std::string& text) { std::ofstream(state_ / "devices.txt") << text; }
    void set_config(const Json& c) { std::ofstream(state_ / "config.json") << c.dump(); }
    // Reads the log anew on each use, so the result covers the calls made up to that moment.
    std::vector<Json> calls() const {
        std::vector<Json> out;
        std::ifstream in(state_ / "calls.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    // Built from the same parts as in the installer, so it can be compared with the argument the
    // tool received.
    std::string apk() const { return (paths_.resource_dir / kApkRelativePath).string(); }

    fs::path root_, state_;
    orv::platform::AppPaths paths_;
};

TEST_F(Installer, ListsUsbDevicesThroughTheToolBesideTheProgram) {
    EXPECT_EQ(list_terminal_usb_devices(paths_).dump(),
              R"([{"serial":"TERM1","model":"A920","state":"device"},)"
              R"({"serial":"TERM2","model":"TERM2","state":"unauthorized"}])");
    const auto log = calls();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["argv"], Json({"devices", "-l"}));
    // The port set in SetUp is absent from the logged environment, which shows that run_adb
    // removed it.
    EXPECT_EQ(log[0]["env"], Json::object());

    // A header without devices gives an empty array, not null and not an error.
    set_devices("List of devices attached\n\n");
    EXPECT_EQ(list_terminal_usb_devices(paths_), OrderedJson::array());
}

TEST_F(Installer, ToolFailuresMapToTheirCodes) {
    set_config({{"devices_exit", 1}, {"devices_stderr", "  error: protocol fault\n"}});
    // With no output, the joined text starts with a line break and blanks, and trimming removes
    // both.
    set_devices("");
    EXPECT_EQ(rejected([&] { list_terminal_usb_devices(paths_); }), "error: protocol fault");
    // The output is trimmed before joining, so its trailing blank goes. The blanks before "error"
    // now stand inside the text and stay.
    set_devices("some output \n");
    EXPECT_EQ(rejected([&] { list_terminal_usb_devices(paths_); }),
              "some output\n  error: protocol fault");

    fs::remove(paths_.exe_dir / kAdbToolName);
    EXPECT_EQ(rejected([&] { list_terminal_usb_devices(paths_); }), "adb_missing");
    TerminalInstaller installer;
    // The listing inside the installation fails first, so the code is the same as for a plain
    // listing.
    EXPECT_EQ(rejected([&] { install_terminal_apk(paths_, installer, "TERM1"); }), "adb_missing");
    fs::create_directory(paths_.exe_dir / kAdbToolName);  // a folder of that name is no tool
    EXPECT_EQ(rejected([&] { list_terminal_usb_devices(paths_); }), "adb_missing");
    fs::remove(paths_.exe_dir / kAdbToolName);
    // An ordinary file passes the file check but cannot be executed, so the failure comes from env
    // and gets the start prefix.
    std::ofstream(paths_.exe_dir / kAdbToolName) << "not a program";
    EXPECT_TRUE(rejected([&] { list_terminal_usb_devices(paths_); })->starts_with("adb_start: "));
}

TEST_F(Installer, InstallsOnTheChosenDevice) {
    TerminalInstaller installer;
    // A default-constructed value is JSON null, the answer for success.
    EXPECT_EQ(install_terminal_apk(paths_, installer, "TERM1"), OrderedJson());
    const auto log = calls();
    // One listing, then one install call: the device is looked up again for each installation.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["argv"], Json({"-s", "TERM1", "install", "-r", apk()}));
    EXPECT_FALSE(installer.busy());
}

TEST_F(Installer, RefusalsBeforeAndAfterTheInstallation) {
    TerminalInstaller installer;
    // Answers the error text, or nullopt if the installation went through.
    const auto install = [&](const std::string& serial) {
        return rejected([&] { install_terminal_apk(paths_, installer, serial); });
    };
    set_devices(
        "List of devices attached\nTERM1 device usb:1-1\nTERM2 unauthorized usb:1-2\n"
        "TERM3 offline\nTERM4 sideload\n10.0.0.5:5555 device\n");
    // Serials are compared with case, so the lower-case form finds no device.
    EXPECT_EQ(install("term1"), "device_disconnected");
    EXPECT_EQ(install("10.0.0.5:5555"), "device_disconnected");
    EXPECT_EQ(install("TERM2"), "device_unauthorized");
    EXPECT_EQ(install("TERM3"), "device_offline");
    EXPECT_EQ(install("TERM4"), "device_sideload");
    // Five refusals left only listings in the log, so none of them got as far as an install call.
    for (const auto& c : calls()) EXPECT_EQ(c["argv"], Json({"devices", "-l"}));

    // TERM1 is ready here, so the check moves on past the device to the package file.
    fs::remove(apk());
    EXPECT_EQ(install("TERM1"), "apk_missing");
    std::ofstream(apk()) << "PK";

    // The tool reports no error through its exit status here, but its output has no success line,
    // hence the "install_failed" prefix.
    set_config({{"install", "no_success"}});
    EXPECT_EQ(install("TERM1"),
              "install_failed: Performing Streamed Install\n"
              "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]");
    // Here the exit status is non-zero, so run_adb throws first and the text arrives without that
    // prefix.
    set_config({{"install", "fail"}});
    EXPECT_EQ(install("TERM1"),
              "Performing Streamed Install\nadb: failed to install " + apk() +
                  ": Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package signatures "
                  "do not match newer version; ignoring!]");
    // The same installer went through every refusal above, so a permit kept by any of them would
    // show here.
    EXPECT_FALSE(installer.busy());
}

TEST_F(Installer, DeviceThatDisappearsMidInstall) {
    set_config({{"install", "disconnect"}});
    TerminalInstaller installer;
    EXPECT_EQ(rejected([&] { install_terminal_apk(paths_, installer, "TERM1"); }),
              "Performing Streamed Install\nadb: failed to install " + apk() +
                  ": error: device 'TERM1' not found");
    EXPECT_FALSE(installer.busy());
    // The second attempt lists again, no longer finds the device and ends before the install step.
    EXPECT_EQ(rejected([&] { install_terminal_apk(paths_, installer, "TERM1"); }),
              "device_disconnected");
}

TEST_F(Installer, SecondInstallWhileOneRunsIsBusyAtOnce) {
    set_config({{"install_wait_for", "release"}});
    TerminalInstaller installer;
    // The async policy is needed: a deferred call would start only at get(), and the loop below
    // would wait for a marker that could not appear.
    auto first = std::async(std::launch::async, [&] {
        return rejected([&] { install_terminal_apk(paths_, installer, "TERM1"); });
    });
    // Waiting for the marker makes sure that the permit is taken before the checks below.
    while (!fs::exists(state_ / "install_started")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(installer.busy());
    EXPECT_EQ(rejected([&] { install_terminal_apk(paths_, installer, "TERM1"); }), "install_busy");
    // Listing does not need the permit.
    EXPECT_EQ(list_terminal_usb_devices(paths_).size(), 2u);
    std::ofstream(state_ / "release") << "go";
    // The permit is released before the body returns, so once get() has answered the installer
    // must be free.
    EXPECT_EQ(first.get(), std::nullopt);
    EXPECT_FALSE(installer.busy());
    EXPECT_EQ(rejected([&] { install_terminal_apk(paths_, installer, "TERM1"); }), std::nullopt);
}

TEST_F(Installer, BothTimeLimitsEndTheToolAndFreeThePermit) {
    set_config({{"devices_hang", true}});
    // The limits are listing first, then installation. The listing hangs here, so its 300 ms apply
    // to the installation as well.
    TerminalInstaller installer(AdbLimits{std::chrono::milliseconds(300), std::chrono::seconds(5)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rejected([&] { list_adb_devices(paths_, std::chrono::milliseconds(300)); }),
              "adb_timeout");
    EXPECT_EQ(rejected([&] { install_terminal_apk(paths_, installer, "TERM1"); }), "adb_timeout");
    EXPECT_FALSE(installer.busy());

    // Now the listing answers and the install step hangs, so the second limit is the one that ends
    // the run.
    set_config({{"install_hang", true}});
    TerminalInstaller slow_install(
        AdbLimits{std::chrono::seconds(5), std::chrono::milliseconds(300)});
    EXPECT_EQ(rejected([&] { install_terminal_apk(paths_, slow_install, "TERM1"); }),
              "adb_timeout");
    EXPECT_FALSE(slow_install.busy());
    // Three timeouts of 300 ms come to about 0.9 s. Ten seconds leaves room for a slow machine,
    // yet is below the default listing limit of 15 s, so a limit that was ignored would show.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace orv::terminal_adb
