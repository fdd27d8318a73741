#pragma once

// The real GTK host with the gateway supervisor and the command dispatcher the program runs,
// over per-user folders in a fresh temporary folder.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>

#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/lib/testing/harness.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/platform/gtk_host.hpp"
#include "orv/terminal_adb/installer.hpp"

namespace orv::apptest {

class DesktopFixture : public ::testing::Test {
  protected:
    explicit DesktopFixture(const platform::AssetTableData& assets) : assets_(assets) {}

    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    }

    // The folders of the program under a temporary folder named `name`, which the test
    // removes, and a free port for the gateway.
    void make_folders(const std::string& name) {
        tmp_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(tmp_);
        paths_.local_dir = tmp_ / "local";
        paths_.roaming_dir = tmp_ / "roaming";
        paths_.resource_dir = tmp_ / "resources";
        paths_.exe_dir = tmp_;
        gateway_settings_.port = lib::testing::free_port();
    }

    // The host with `options` over those folders and the embedded assets, the gateway and the
    // dispatcher with `settings`.
    void start(platform::GtkHostOptions options, lib::ShellSettings settings) {
        options.paths = paths_;
        options.assets = &assets_;
        host_ = std::make_unique<platform::GtkHost>(options);
        gateway_ = std::make_unique<payment_gateway::Gateway>(paths_, gateway_settings_);
        dispatcher_ = std::make_unique<lib::CommandDispatcher>(lib::CommandContext{
            *host_, runtime_, *gateway_, installer_, barcode_, std::move(settings)});
    }

    platform::AssetTable assets_;
    std::filesystem::path tmp_;
    platform::AppPaths paths_;
    std::unique_ptr<platform::GtkHost> host_;
    lib::Runtime runtime_;
    payment_gateway::GatewaySettings gateway_settings_;
    std::unique_ptr<payment_gateway::Gateway> gateway_;
    terminal_adb::TerminalInstaller installer_;
    lib::BarcodeListener barcode_;
    std::unique_ptr<lib::CommandDispatcher> dispatcher_;
};

}  // namespace orv::apptest
