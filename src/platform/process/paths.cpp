/*
 * Works out the per-user and install directories from the environment, /proc and the
 * user-dirs.dirs file. Lookups fall from an environment variable to a default below the home
 * directory, so resolve_app_paths always fills the fields it sets. The config directory is
 * resolved first because both the roaming path and the documents lookup build on it. Nothing here
 * creates a directory.
 */
#include "orv/platform/paths.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace orv::platform {
namespace {

constexpr const char* kAppId = "com.orvanta.desktop";

// An empty result covers unset, empty and relative values alike; callers test for it to move on to
// their fallback.
std::filesystem::path env_path(const char* name) {
    const char* v = std::getenv(name);
    // XDG says a relative value is invalid and must be ignored.
    if (v == nullptr || *v != '/') {
        return {};
    }
    return v;
}

std::filesystem::path home_dir() {
    if (auto h = env_path("HOME"); !h.empty()) {
        return h;
    }
    return "/";
}

std::filesystem::path xdg_dir(const char* var, const char* fallback_below_home) {
    if (auto p = env_path(var); !p.empty()) {
        return p;
    }
    return home_dir() / fallback_below_home;
}

std::filesystem::path executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        // Does not throw either: if this fails too, the result is empty and resource_dir becomes
        // the relative "resources".
        return std::filesystem::current_path(ec);
    }
    return exe.parent_path();
}

// The Documents folder from user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"), else
// $HOME/Documents.
std::filesystem::path documents_dir(const std::filesystem::path& config_home) {
    if (auto p = env_path("XDG_DOCUMENTS_DIR"); !p.empty()) {
        return p;
    }
    std::ifstream in(config_home / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) {
            continue;
        }
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            if (!rest.empty() && rest.front() == '/') {
                // An absolute right operand of / would replace the home directory, so
                // "$HOME/Documents" is cut to "/Documents", then "Documents", before joining.
                rest.erase(0, 1);
            }
            return rest.empty() ? home_dir() : home_dir() / rest;
        }
        // Any other value is passed over and the scan goes on, so the first usable entry wins.
        if (!value.empty() && value.front() == '/') {
            return value;
        }
    }
    return home_dir() / "Documents";
}

}  // namespace

AppPaths resolve_app_paths() {
    AppPaths p;
    p.exe_dir = executable_dir();
    p.resource_dir = p.exe_dir / "resources";
    auto config_home = xdg_dir("XDG_CONFIG_HOME", ".config");
    p.roaming_dir = config_home / kAppId;
    p.local_dir = xdg_dir("XDG_DATA_HOME", ".local/share") / kAppId;
    p.documents_dir = documents_dir(config_home);
    return p;
}

}  // namespace orv::platform
