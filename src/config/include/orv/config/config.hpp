#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::config {

struct WindowRecord {
    std::string label;
    std::string title;
    std::string page;  // path on the app origin
    int width = 0;
    int height = 0;
    bool drag_drop_enabled = true;
    bool create = true;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool focus = true;
    bool decorations = true;
    bool incognito = false;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // each with {{target}}, {{arch}}, {{current_version}}
    std::string pubkey;                  // Base64 of the two-line minisign public key text
    std::string install_mode;            // "passive"
};

struct ConfigRecord {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    int dev_server_port = 0;
    std::string frontend_dist;
    std::vector<std::string> icons;
    std::vector<std::string> external_bins;
    std::vector<WindowRecord> windows;
    bool shell_open = false;
    UpdaterSettings updater;
};

// The one record of this build.
const ConfigRecord& app_config();

// The platform values of this build; every other file asks here instead of spelling them.
std::string_view updater_target();       // "linux"
std::string_view updater_arch();         // "x86_64"
std::string_view gateway_binary_name();  // in resources/payment-gateway/
std::string_view adb_tool_name();        // beside the program

// The updater's request address for one endpoint template.
std::string fill_update_endpoint(std::string_view tmpl, std::string_view target,
                                 std::string_view arch, std::string_view current_version);

// The shell plugin's open pattern: mailto:/tel: or http(s):// with at least one word
// character after the scheme.
bool shell_open_allowed(std::string_view url);

}  // namespace orv::config
