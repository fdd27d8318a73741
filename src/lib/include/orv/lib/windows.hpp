#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orv/command_error.hpp"
#include "orv/platform/host.hpp"

namespace orv::lib {

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kTvLabel = "tv-screen";
inline constexpr const char* kAycmLabel = "aycm-entry";
inline constexpr const char* kAycmPath = "/ebl/index.php/checkpoint/belep";

struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
struct Position {
    int x = 0;
    int y = 0;
    bool operator==(const Position&) const = default;
};

// Centre of a window of the given outer size within the monitor, never left of or above the
// monitor's corner; the corner itself when the size is unknown. Saturates at the 32-bit limits.
Position placement_on_monitor(const std::optional<Size>& outer, const platform::Rect& monitor);

// The monitor for a new TV window: the first of the list that differs (position or size) from
// the one it appeared on, else that one; the first of the list when that one is unknown.
// nullopt for an empty list.
std::optional<platform::MonitorInfo> choose_tv_monitor(
    const std::vector<platform::MonitorInfo>& monitors,
    const std::optional<platform::MonitorInfo>& current);

// Moves the window onto the monitor; every failure is ignored.
void place_on_monitor(platform::DesktopHost& host, const std::string& label,
                      const platform::MonitorInfo& monitor);
// Setup step: window `main` onto the monitor that holds it, when both are known.
void place_main_window(platform::DesktopHost& host);
// Second start: brings window `main` forward, when it exists.
void bring_main_window_forward(platform::DesktopHost& host);

// Parses "https://host[:port]" + path as an absolute URL; throws CommandError
// "Invalid AYCM URL: <reason>".
std::string aycm_entry_url(const std::string& site);

OrderedJson open_tv_screen(platform::DesktopHost& host);
OrderedJson close_tv_screen(platform::DesktopHost& host);
OrderedJson is_tv_screen_open(platform::DesktopHost& host);
OrderedJson open_aycm_window(platform::DesktopHost& host, const std::string& site);

}  // namespace orv::lib
