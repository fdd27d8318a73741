#include "orv/config/permissions.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace orv::config {

namespace {

// Everything the page in window `main` may ask of the framework; nothing else is allowed.
constexpr std::array kMainWindowOperations = {
    // application information
    "app|name",
    "app|version",
    "app|identifier",
    "app|framework_version",
    // events
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    // windows: read-only queries
    "window|list",
    "window|inner_position",
    "window|outer_position",
    "window|inner_size",
    "window|outer_size",
    "window|scale_factor",
    "window|current_monitor",
    "window|primary_monitor",
    "window|available_monitors",
    "window|monitor_from_point",
    "window|cursor_position",
    "window|title",
    "window|theme",
    "window|is_fullscreen",
    "window|is_maximized",
    "window|is_minimized",
    "window|is_focused",
    "window|is_decorated",
    "window|is_resizable",
    "window|is_maximizable",
    "window|is_minimizable",
    "window|is_closable",
    "window|is_visible",
    "window|is_enabled",
    "window|is_always_on_top",
    "window|internal_toggle_maximize",
    // windows: the five changes
    "window|center",
    "window|set_fullscreen",
    "window|set_maximizable",
    "window|set_resizable",
    "window|set_size",
    // web view
    "webview|list",
    "webview|position",
    "webview|size",
    "webview|internal_toggle_devtools",
    // dialogs
    "dialog|message",
    "dialog|ask",
    "dialog|confirm",
    "dialog|open",
    "dialog|save",
    // files: writing only
    "fs|mkdir",
    "fs|create",
    "fs|copy_file",
    "fs|remove",
    "fs|rename",
    "fs|truncate",
    "fs|ftruncate",
    "fs|write",
    "fs|write_file",
    "fs|write_text_file",
    // paths
    "path|resolve_directory",
    "path|join",
    "path|normalize",
    "path|basename",
    "path|dirname",
    "path|extname",
    "path|is_absolute",
    // images, menus, tray icons, resources
    "image|new",
    "image|from_bytes",
    "image|from_path",
    "image|rgba",
    "image|size",
    "menu|new",
    "menu|append",
    "menu|prepend",
    "menu|insert",
    "menu|remove",
    "menu|items",
    "menu|get",
    "menu|popup",
    "menu|set_as_app_menu",
    "menu|set_as_window_menu",
    "menu|text",
    "menu|set_text",
    "menu|is_enabled",
    "menu|set_enabled",
    "tray|new",
    "tray|set_icon",
    "tray|set_menu",
    "tray|set_tooltip",
    "tray|set_title",
    "tray|set_visible",
    "resources|close",
    // process
    "process|exit",
    "process|restart",
    // shell
    "shell|open",
    // updater
    "updater|check",
    "updater|download",
    "updater|install",
    "updater|download_and_install",
};

// The TV screen shows the studio's beds from the back end and the local data service; of the
// desktop it only asks which platform it runs on and whether its own window is open.
constexpr std::array kTvScreenCommands = {
    "get_platform",
    "is_tv_screen_open",
};

}  // namespace

bool command_allowed(std::string_view window_label, std::string_view command) {
    if (window_label == "main") {
        return true;
    }
    if (window_label == "tv-screen") {
        return std::find(kTvScreenCommands.begin(), kTvScreenCommands.end(), command) !=
               kTvScreenCommands.end();
    }
    return false;
}

bool framework_operation_allowed(std::string_view window_label, std::string_view operation) {
    if (window_label != "main") {
        return false;
    }
    return std::find(kMainWindowOperations.begin(), kMainWindowOperations.end(), operation) !=
           kMainWindowOperations.end();
}

bool documents_scope_allows(std::string_view relative) {
    if (relative.empty()) {
        return true;
    }
    if (relative.find('/') != std::string_view::npos) {
        return false;
    }
    return relative != "." && relative != "..";
}

}  // namespace orv::config
