// The TV-screen and check-in windows on the real GTK host, called by name through the
// dispatcher the program runs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "desktop_fixture.hpp"
#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/platform/gtk_host.hpp"
#include "orv/platform/testing/lent_contexts.hpp"
#include "orv/standins/default_browser.hpp"
#include "orv/standins/docker_processes.hpp"
#include "orv/terminal_adb/installer.hpp"
#include "page_bridge.hpp"

extern const orv::platform::AssetTableData orv_test_asset_table;

namespace {

using namespace orv;

// Before GLib reads the XDG folders: the desktop's default browser is the stand-in.
const standins::DefaultBrowser browser;

class WindowCommands : public apptest::DesktopFixture {
  protected:
    WindowCommands() : DesktopFixture(orv_test_asset_table) {}

    void SetUp() override {
        make_folders("orv-win-" + std::to_string(::getpid()));
        lib::ShellSettings settings = lib::default_shell_settings();
        settings.aycm_site = "https://127.0.0.1:9";
        start({}, settings);
    }
    void TearDown() override {
        dispatcher_.reset();
        host_.reset();
        std::filesystem::remove_all(tmp_);
    }

    lib::CommandOutcome call(const std::string& name, const Json& args = Json::object()) {
        std::optional<lib::CommandOutcome> out;
        EXPECT_TRUE(
            dispatcher_->dispatch(name, args, [&](lib::CommandOutcome o) { out = std::move(o); }));
        // A limit for a loaded two-core machine; the wait ends with the answer.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!out && std::chrono::steady_clock::now() < end) {
            g_main_context_iteration(nullptr, FALSE);
        }
        EXPECT_TRUE(out.has_value()) << name << " did not answer";
        return out.value_or(lib::CommandOutcome::failure("no answer"));
    }
};

TEST_F(WindowCommands, TvScreenOpensOnceAndCloses) {
    EXPECT_EQ(call("is_tv_screen_open").value, false);
    EXPECT_TRUE(call("close_tv_screen").ok);  // nothing to close is fine
    ASSERT_TRUE(call("open_tv_screen").ok);
    EXPECT_EQ(call("is_tv_screen_open").value, true);
    ASSERT_TRUE(call("open_tv_screen").ok);  // reused, not a second window
    int tv_windows = 0;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(l->data));
        if (title != nullptr && std::string(title) == "Orvanta TV Window") {
            ++tv_windows;
        }
    }
    g_list_free(tops);
    EXPECT_EQ(tv_windows, 1);
    ASSERT_TRUE(call("close_tv_screen").ok);
    EXPECT_EQ(call("is_tv_screen_open").value, false);
}

TEST_F(WindowCommands, CheckInWindowShowsTheOutsidePage) {
    ASSERT_TRUE(call("open_aycm_window").ok);
    EXPECT_TRUE(host_->window_exists("aycm-entry"));
    ASSERT_TRUE(call("open_aycm_window").ok);  // reused and navigated again
    EXPECT_TRUE(host_->window_exists("aycm-entry"));
}

// The check-in site as the program ships it, with nothing set over it.
class ShippedWindowCommands : public WindowCommands {
  protected:
    void SetUp() override {
        make_folders("orv-win-shipped-" + std::to_string(::getpid()));
        start({}, lib::default_shell_settings());
    }
};

TEST_F(ShippedWindowCommands, CheckInWindowOpensWithTheShippedSite) {
    const auto opened = call("open_aycm_window");
    EXPECT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(host_->window_exists("aycm-entry"));
}

// `open_url` hands the address to the desktop's default handler and prints it only when that
// worked; an address no program takes is not printed. The answer is null either way.
TEST_F(WindowCommands, OpenUrlPrintsTheAddressOnlyWhenItOpened) {
    const std::string web = "https://docs.orvanta.example/kassza?lap=1";
    const std::size_t before = browser.opened().size();
    ::testing::internal::CaptureStdout();
    const auto opened = call("open_url", {{"url", web}});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(opened.ok);
    EXPECT_EQ(opened.value, nullptr);
    EXPECT_EQ(printed, web + "\n");
    const auto handed = browser.wait_for(before + 1, std::chrono::seconds(60));
    ASSERT_EQ(handed.size(), before + 1);
    EXPECT_EQ(handed.back(), web);

    // No handler for these here: opening fails, silently towards the page.
    for (const std::string url : {"tel:+3612345678", "mailto:recepcio@orvanta.example"}) {
        SCOPED_TRACE(url);
        ::testing::internal::CaptureStdout();
        const auto failed = call("open_url", {{"url", url}});
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(failed.ok);
        EXPECT_EQ(failed.value, nullptr);
    }
    EXPECT_EQ(browser.opened().size(), before + 1);
}

// A page in window `main` of the real host, calling the program's commands as the program
// passes them on.
class PageCommands : public WindowCommands {
  protected:
    void SetUp() override {
        WindowCommands::SetUp();
        host_->set_on_page_loaded(
            [this](const std::string& label, const std::string&) { loaded_.insert(label); });
        host_->set_command_handler(app::page_command_handler(*dispatcher_));
        platform::WindowSpec spec;
        spec.label = "main";
        spec.url = "/";
        spec.title = "Orvanta";
        host_->create_window(spec);
        ASSERT_TRUE(pump_until([&] { return loaded_.count("main") > 0; }));
    }

    template <class Pred>
    bool pump_until(Pred pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            g_main_context_iteration(nullptr, FALSE);
        }
        return pred();
    }

    nlohmann::json page(const std::string& body, const std::string& label = "main") {
        std::optional<nlohmann::json> out;
        host_->evaluate(label, body, [&](bool ok, const std::string& text) {
            out = ok ? nlohmann::json::parse(text) : nlohmann::json(text);
        });
        EXPECT_TRUE(pump_until([&] { return out.has_value(); }));
        return out.value_or(nlohmann::json());
    }

    std::set<std::string> loaded_;
};

// The payment gateway panel's commands from a page in window `main`, against the real gateway.
TEST_F(PageCommands, PageStartsWatchesAndStopsTheRealGateway) {
    const auto dir = paths_.resource_dir / "payment-gateway";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(REGISTRONA_GATEWAY_PATH, dir / gateway_settings_.executable_name);
    const auto started =
        page("return await window.__ORVANTA_BRIDGE__.invoke('restart_payment_gateway');");
    ASSERT_EQ(started["running"], true) << started.dump();
    nlohmann::json status;
    ASSERT_TRUE(pump_until([&] {
        status =
            page("return await window.__ORVANTA_BRIDGE__.invoke('get_payment_gateway_status');");
        return status["healthy"] == true;
    })) << status.dump();
    EXPECT_EQ(status["health"]["status"], "ok");
    EXPECT_TRUE(status["pid"].is_number());
    const auto stopped =
        page("return await window.__ORVANTA_BRIDGE__.invoke('stop_payment_gateway');");
    EXPECT_EQ(stopped["running"], false);
    EXPECT_EQ(stopped["pid"], nullptr);
}

// Desktop commands whose container engine hangs are answered only when their tool ends (at
// its time limit; here the test ends it), long after the page asked: while they wait, nothing
// of the web engine's is kept for them, other calls come and go, and once the tool ends every
// one of them is answered and the window goes on answering.
TEST_F(PageCommands, CommandsOfAHangingEngineAnsweredLateLeaveTheWindowWorking) {
    using platform::testing::LentContexts;
    ASSERT_TRUE(LentContexts::watch());
    const auto engine = tmp_ / "engine";
    std::filesystem::create_directories(engine);
    std::ofstream(engine / "state.json") << R"({"faults": [{"args": ["version"], "hang": true}]})";
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (std::string(ORV_DOCKER_STANDIN_DIR) + ":" + old_path).c_str(), 1);
    ::setenv("ORV_DOCKER_STANDIN_STATE", engine.c_str(), 1);
    constexpr int kCalls = 20;
    page(
        "const b = window.__ORVANTA_BRIDGE__; window.__late = [];"
        "for (let i = 0; i < " +
        std::to_string(kCalls) +
        "; ++i) b.invoke('check_docker_available').then(v => window.__late.push(v),"
        " e => window.__late.push('error: ' + e));"
        "return null;");
    const bool hanging = pump_until(
        [&] { return static_cast<int>(standins::docker_processes(engine).size()) == kCalls; });
    ::setenv("PATH", old_path.c_str(), 1);
    ::unsetenv("ORV_DOCKER_STANDIN_STATE");
    ASSERT_TRUE(hanging) << standins::docker_processes(engine).size()
                         << " of the engine's runs started";
    EXPECT_GT(LentContexts::ever(), 0);
    EXPECT_TRUE(pump_until([] { return LentContexts::alive() == 0; }))
        << LentContexts::alive() << " script context(s) kept by waiting commands";
    ASSERT_EQ(page("return window.__late.length;"), 0) << "the commands did not wait";

    page(
        "window.__others = 0; window.__flood = setInterval(() =>"
        " window.__ORVANTA_BRIDGE__.invoke('get_platform').then(() => ++window.__others), 5);"
        "return null;");
    for (const pid_t pid : standins::docker_processes(engine)) {
        ::kill(pid, SIGKILL);
    }
    EXPECT_TRUE(pump_until([&] { return page("return window.__late.length;") == kCalls; }));
    EXPECT_EQ(page("return window.__late.filter(v => v === false).length;"), kCalls)
        << page("return window.__late;").dump();
    const auto others = page("return window.__others;").get<int>();
    EXPECT_TRUE(pump_until([&] { return page("return window.__others;") > others + 10; }));
    EXPECT_EQ(page("clearInterval(window.__flood);"
                   "return await window.__ORVANTA_BRIDGE__.invoke('get_platform');"),
              "linux");
}

// Each window calls only its own commands: the TV screen's page gets what the TV screen uses
// and is refused the rest (a shell command, a registry login, stopping the gateway), while the
// page in window `main` reaches them all.
TEST_F(PageCommands, TheTvScreenCallsOnlyItsOwnCommands) {
    const auto opened = page("return await window.__ORVANTA_BRIDGE__.invoke('open_tv_screen');");
    EXPECT_EQ(opened, nullptr) << opened.dump();
    ASSERT_TRUE(pump_until([&] { return loaded_.count("tv-screen") > 0; }));
    const auto marker = tmp_ / "ran-from-tv";
    const auto tv = page(
        "const b = window.__ORVANTA_BRIDGE__; const out = {};"
        "const ask = async (cmd, args) => { try { return await b.invoke(cmd, args); }"
        "  catch (e) { return 'refused: ' + e; } };"
        "out.platform = await ask('get_platform');"
        "out.open = await ask('is_tv_screen_open');"
        "out.shell = await ask('open_terminal_with_command_sync', {command: 'touch " +
            marker.string() +
            "'});"
            "out.login = await ask('docker_registry_login', {registry: 'r', username: 'u', "
            "password: 'p'});"
            "out.gateway = await ask('stop_payment_gateway');"
            "out.unknown = await ask('no_such_command');"
            "return out;",
        "tv-screen");
    EXPECT_EQ(tv["platform"], "linux") << tv.dump();
    EXPECT_EQ(tv["open"], true);
    EXPECT_EQ(tv["shell"],
              "refused: Command open_terminal_with_command_sync not allowed on window tv-screen");
    EXPECT_EQ(tv["login"],
              "refused: Command docker_registry_login not allowed on window tv-screen");
    EXPECT_EQ(tv["gateway"],
              "refused: Command stop_payment_gateway not allowed on window tv-screen");
    EXPECT_EQ(tv["unknown"], "refused: Command no_such_command not found");
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The same command from window `main` runs.
    const auto ran = page(
        "return await window.__ORVANTA_BRIDGE__.invoke('open_terminal_with_command_sync', "
        "{command: 'touch " +
        marker.string() + "'});");
    EXPECT_EQ(ran, "") << ran.dump();
    EXPECT_TRUE(std::filesystem::exists(marker));
}

// Records reach the page with their members in the order their owner defines, not sorted.
TEST_F(PageCommands, RecordsReachThePageInTheirOwnKeyOrder) {
    const auto state = tmp_ / "adb-state";
    std::filesystem::create_directories(state);
    std::ofstream(state / "devices.txt")
        << "List of devices attached\nR58M123ABC device usb:1-1 product:pos model:POS_Terminal "
           "device:pos transport_id:3\n\n";
    ::setenv("ORV_ADB_STANDIN_STATE", state.c_str(), 1);
    std::filesystem::create_symlink(ORV_ADB_STANDIN, paths_.exe_dir / terminal_adb::kAdbToolName);

    const auto keys = page(
        "const b = window.__ORVANTA_BRIDGE__;"
        "const status = await b.invoke('get_payment_gateway_status');"
        "const devices = await b.invoke('list_terminal_usb_devices');"
        "return {status: Object.keys(status), devices: devices.map((d) => Object.keys(d))};");
    ::unsetenv("ORV_ADB_STANDIN_STATE");
    EXPECT_EQ(keys["status"], nlohmann::json({"supported", "running", "healthy", "pid", "health",
                                              "healthError", "error", "logs"}));
    EXPECT_EQ(keys["devices"], nlohmann::json::array({{"serial", "model", "state"}}));
}

}  // namespace
