#pragma once

#include <filesystem>

namespace orv::platform {

// The folders the desktop program works with. Commands take them from here (or, in tests,
// from a record built by hand) so nothing below the platform layer guesses a path.
struct AppPaths {
    std::filesystem::path exe_dir;        // folder of the running executable (holds orvanta-adb)
    std::filesystem::path resource_dir;   // stacks/, payment-gateway/, terminal/
    std::filesystem::path roaming_dir;    // $XDG_CONFIG_HOME/com.orvanta.desktop
    std::filesystem::path local_dir;      // $XDG_DATA_HOME/com.orvanta.desktop
    std::filesystem::path documents_dir;  // the user's Documents folder
};

// Resolves the folders of the running program from the executable's location and the XDG
// variables (with HOME fallbacks). The resource folder is `resources` beside the executable.
AppPaths resolve_app_paths();

}  // namespace orv::platform
