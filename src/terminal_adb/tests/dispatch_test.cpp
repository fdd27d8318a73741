// The installer commands as the page calls them, through the program's dispatcher, with the
// ADB stand-in in the program folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "orv/lib/testing/harness.hpp"
#include "orv/terminal_adb/installer.hpp"

namespace orv::terminal_adb {
namespace {

namespace fs = std::filesystem;
using orv::lib::testing::CallResult;
using orv::lib::testing::CommandHarness;

// Fills the harness's folders with a tool, a package and a device list, so that dispatched
// commands find what the installer looks for. Of the four devices two pass the USB filter; the
// network address and the emulator do not.
class InstallerDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto& p = h_.folders.paths();
        state_ = p.local_dir / "adb";
        fs::create_directories(state_);
        // Passed through the environment because the tool is started as a separate process, which
        // inherits it.
        setenv("ORV_ADB_STANDIN_STATE", state_.c_str(), 1);
        fs::create_directories(p.exe_dir);
        // A link is enough, since the installer's file check follows it.
        fs::create_symlink(ORV_ADB_STANDIN, p.exe_dir / kAdbToolName);
        fs::create_directories(p.resource_dir / "terminal");
        // The installer checks only that this is a regular file and passes its path on, so two
        // bytes will do.
        std::ofstream(p.resource_dir / kApkRelativePath) << "PK";
        std::ofstream(state_ / "devices.txt")
            << "List of devices attached\n"
               "R58M123ABC device usb:1-1 product:pos model:POS_Terminal_X device:pos "
               "transport_id:3\n"
               "0123ABCD unauthorized usb:1-2 transport_id:4\n"
               "10.1.1.7:5555 device product:pos model:Wifi transport_id:5\n"
               "emulator-5554 device product:sdk model:Emu transport_id:6\n\n";
    }
    void set_config(const Json& c) { std::ofstream(state_ / "config.json") << c.dump(); }
    // Folds both outcomes into one string. A leading "!" marks an error, and no JSON text starts
    // with that character.
    std::string answer(const std::string& name, const Json& args = Json::object()) {
        const CallResult r = h_.call(name, args);
        // EXPECT is used because ASSERT can return only from void functions.
        EXPECT_TRUE(r.found && r.answered) << name;
        return r.ok ? r.value.dump() : "!" + r.error;
    }

    CommandHarness h_;
    fs::path state_;
};

TEST_F(InstallerDispatch, ListsOnlyUsbDevicesAndInstalls) {
    EXPECT_EQ(answer("terminal_usb_supported"), "true");
    EXPECT_EQ(answer("list_terminal_usb_devices"),
              R"([{"serial":"R58M123ABC","model":"POS Terminal X","state":"device"},)"
              R"({"serial":"0123ABCD","model":"0123ABCD","state":"unauthorized"}])");
    EXPECT_EQ(answer("install_terminal_apk", {{"serial", "R58M123ABC"}}), "null");
    // This device is listed but not ready, so its state is reported. The network device next is
    // filtered out before the lookup and counts as disconnected.
    EXPECT_EQ(answer("install_terminal_apk", {{"serial", "0123ABCD"}}), "!device_unauthorized");
    EXPECT_EQ(answer("install_terminal_apk", {{"serial", "10.1.1.7:5555"}}),
              "!device_disconnected");
    // Called without the helper, because the error for a missing argument is compared on its own.
    const CallResult missing = h_.call("install_terminal_apk", Json::object());
    EXPECT_EQ(missing.error,
              "invalid args `serial` for command `install_terminal_apk`: command "
              "install_terminal_apk missing required key serial");
}

TEST_F(InstallerDispatch, SecondInstallIsBusyAtOnceAndTheFirstFinishes) {
    // Holds the first installation open until the named file appears, so that the two calls surely
    // overlap.
    set_config({{"install_wait_for", "release"}});
    auto first = h_.send("install_terminal_apk", Json{{"serial", "R58M123ABC"}});
    // The marker appears once the tool's install step runs, and by then the first call already
    // holds the permit.
    while (!fs::exists(state_ / "install_started")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(answer("install_terminal_apk", {{"serial", "R58M123ABC"}}), "!install_busy");
    std::ofstream(state_ / "release") << "go";
    const CallResult r = CommandHarness::wait(first, std::chrono::seconds(60));
    EXPECT_TRUE(r.ok) << r.error;
    // Succeeds only if the first call gave its permit back.
    EXPECT_EQ(answer("install_terminal_apk", {{"serial", "R58M123ABC"}}), "null");
}

TEST_F(InstallerDispatch, MissingToolAndVanishingDevice) {
    set_config({{"install", "disconnect"}});
    const std::string text = answer("install_terminal_apk", {{"serial", "R58M123ABC"}});
    // A failing exit passes on the tool's own text. The package path in the middle differs from
    // run to run, so only both ends are compared.
    EXPECT_TRUE(text.starts_with("!Performing Streamed Install\nadb: failed to install "));
    EXPECT_TRUE(text.ends_with(": error: device 'R58M123ABC' not found"));
    // The device has left the list by now, so the call stops at the lookup and does not reach the
    // install step.
    EXPECT_EQ(answer("install_terminal_apk", {{"serial", "R58M123ABC"}}), "!device_disconnected");

    fs::remove(h_.folders.paths().exe_dir / kAdbToolName);
    EXPECT_EQ(answer("list_terminal_usb_devices"), "!adb_missing");
    // Installing lists the devices first, so a missing tool shows up before any check of the
    // device.
    EXPECT_EQ(answer("install_terminal_apk", {{"serial", "R58M123ABC"}}), "!adb_missing");
}

}  // namespace
}  // namespace orv::terminal_adb
