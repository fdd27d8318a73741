// orvanta: the desktop program. Builds the application from the configuration record, keeps a
// single instance, opens window `main` on the embedded web interface and runs until the last
// window closes; at the final exit it stops the cash-register gateway.
#include <gtk/gtk.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "orv/config/config.hpp"
#include "orv/lib/app.hpp"
#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/platform/framework_plugins.hpp"
#include "orv/platform/gtk_host.hpp"
#include "orv/platform/paths.hpp"
#include "orv/platform/process.hpp"
#include "orv/platform/single_instance.hpp"
#include "orv/terminal_adb/installer.hpp"
#include "page_bridge.hpp"

extern const orv::platform::AssetTableData orv_web_asset_table;

namespace {

// Log records go to standard error, at the level ORVANTA_LOG names (default: warnings).
void setup_logging() {
    auto logger = spdlog::stderr_color_mt("orvanta_lib");
    const char* level = std::getenv("ORVANTA_LOG");
    logger->set_level(level ? spdlog::level::from_str(level) : spdlog::level::warn);
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(logger);
}

orv::platform::WindowSpec main_window_spec(const orv::config::WindowRecord& w) {
    orv::platform::WindowSpec spec;
    spec.label = w.label;
    spec.url = w.page;
    spec.title = w.title;
    spec.width = w.width;
    spec.height = w.height;
    spec.resizable = w.resizable;
    spec.maximized = w.maximized;
    spec.decorations = w.decorations;
    spec.fullscreen = w.fullscreen;
    return spec;
}

int run() {
    setup_logging();
    orv::platform::end_children_on_crash();
    const auto& cfg = orv::config::app_config();
    const orv::platform::AppPaths paths = orv::platform::resolve_app_paths();
    std::error_code ec;
    std::filesystem::create_directories(paths.local_dir, ec);

    std::unique_ptr<orv::platform::SingleInstance> instance;
    try {
        instance = orv::platform::SingleInstance::acquire(
            cfg.identifier, paths.local_dir.string(),
            {{}, std::filesystem::current_path(ec).string()});
    } catch (const std::exception& e) {
        std::cerr << "error while running the application: " << e.what() << "\n";
        return 1;
    }
    if (!instance) {
        return 0;  // the running instance has been told and comes forward
    }

    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "error while building the application: cannot open the display\n";
        return 1;
    }

    // Managed state, registered before any command can ask for it.
    orv::payment_gateway::Gateway gateway(paths);
    orv::terminal_adb::TerminalInstaller installer;
    orv::lib::Runtime runtime;

    orv::platform::AssetTable assets(orv_web_asset_table);
    orv::platform::GtkHostOptions options;
    options.paths = paths;
    options.assets = &assets;
    options.frame_origin = orv::platform::analytics_frame_origin();
    options.content_security_policy = orv::platform::default_content_security_policy();
    orv::platform::GtkHost host(options);

    orv::lib::CommandDispatcher dispatcher(orv::lib::CommandContext{
        host, runtime, gateway, installer, orv::lib::BarcodeListener::process_wide(),
        orv::lib::default_shell_settings()});
    host.set_command_handler(orv::app::page_command_handler(dispatcher));
    host.set_on_page_loaded([&host](const std::string& label, const std::string& uri) {
        spdlog::debug("page loaded in {}: {}", label, uri);
        if (spdlog::get_level() <= spdlog::level::debug) {
            // Two animation frames after the load: the page has been painted.
            host.evaluate(
                label,
                "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));"
                "return null;",
                [label](bool, const std::string&) { spdlog::debug("page painted in {}", label); });
        }
    });
    orv::platform::FrameworkSettings framework;
    framework.version = cfg.version;
    framework.updater.endpoint_template = cfg.updater.endpoints.front();
    framework.updater.public_key = cfg.updater.pubkey;
    framework.updater.current_version = cfg.version;
    framework.updater.target = std::string(orv::config::updater_target());
    framework.updater.arch = std::string(orv::config::updater_arch());
    framework.updater.work_dir = paths.local_dir / "updates";
    orv::platform::FrameworkPlugins plugins(host, framework);

    instance->watch(
        [&host](const orv::platform::SecondStart&) { orv::lib::on_second_instance(host); });
    host.set_setup([&] { orv::lib::on_setup(host, runtime, gateway); });
    // A logout, a shutdown or Ctrl-C ends the program through its final exit, which stops the
    // gateway; the instance lock goes when run() returns.
    host.exit_on_termination_signals();
    host.set_final_exit([&] { orv::lib::on_exit(runtime, gateway); });

    std::vector<orv::platform::WindowSpec> windows;
    for (const auto& w : cfg.windows) {
        if (w.create) {
            windows.push_back(main_window_spec(w));
        }
    }
    int code = 0;
    try {
        code = host.run(windows);
    } catch (const std::exception& e) {
        std::cerr << "Failed to setup app: " << e.what() << "\n";
        return 1;
    }
    if (host.restart_requested()) {
        // The gateway was stopped by the final exit; let go of the instance lock so the new
        // image can take it, then become the new program in place.
        instance.reset();
        ::execl("/proc/self/exe", "orvanta", static_cast<char*>(nullptr));
        std::cerr << "error while restarting the application: " << std::strerror(errno) << "\n";
        return 1;
    }
    return code;
}

}  // namespace

int main() { return run(); }
