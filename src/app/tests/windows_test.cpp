// The TV-screen and check-in windows on the real GTK host, called by name through the
// dispatcher the program runs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>

#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/platform/gtk_host.hpp"
#include "orv/terminal_adb/installer.hpp"

extern const orv::platform::AssetTableData orv_test_asset_table;

namespace {

using namespace orv;

class WindowCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    }

    void SetUp() override {
        tmp_ = std::filesystem::temp_directory_path() / ("orv-win-" + std::to_string(::getpid()));
        std::filesystem::create_directories(tmp_);
        paths_.local_dir = tmp_ / "local";
        paths_.roaming_dir = tmp_ / "roaming";
        paths_.resource_dir = tmp_ / "resources";
        paths_.exe_dir = tmp_;
        platform::GtkHostOptions o;
        o.paths = paths_;
        o.assets = &assets_;
        host_ = std::make_unique<platform::GtkHost>(o);
        gateway_ = std::make_unique<payment_gateway::Gateway>(paths_);
        lib::ShellSettings settings = lib::default_shell_settings();
        settings.aycm_site = "https://127.0.0.1:9";
        dispatcher_ = std::make_unique<lib::CommandDispatcher>(
            lib::CommandContext{*host_, runtime_, *gateway_, installer_, barcode_, settings});
    }
    void TearDown() override {
        dispatcher_.reset();
        host_.reset();
        std::filesystem::remove_all(tmp_);
    }

    lib::CommandOutcome call(const std::string& name) {
        std::optional<lib::CommandOutcome> out;
        EXPECT_TRUE(dispatcher_->dispatch(name, Json::object(),
                                          [&](lib::CommandOutcome o) { out = std::move(o); }));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!out && std::chrono::steady_clock::now() < end) {
            g_main_context_iteration(nullptr, FALSE);
        }
        EXPECT_TRUE(out.has_value()) << name << " did not answer";
        return out.value_or(lib::CommandOutcome::failure("no answer"));
    }

    platform::AssetTable assets_{orv_test_asset_table};
    std::filesystem::path tmp_;
    platform::AppPaths paths_;
    std::unique_ptr<platform::GtkHost> host_;
    lib::Runtime runtime_;
    std::unique_ptr<payment_gateway::Gateway> gateway_;
    terminal_adb::TerminalInstaller installer_;
    lib::BarcodeListener barcode_;
    std::unique_ptr<lib::CommandDispatcher> dispatcher_;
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

}  // namespace
