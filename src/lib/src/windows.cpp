/*
 * Opens, places and closes the application's windows through DesktopHost, and checks the outside
 * address before a window is sent to it. Opening a window that already exists reuses it. A failure
 * to create or close a window reaches the caller as CommandError, while moving, navigating, going
 * fullscreen and focusing are best effort and run inside ignoring_failure. The choice of monitor
 * and position is worked out in functions that make no host calls.
 */
#include "orv/lib/windows.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

namespace orv::lib {
namespace {

// Clamps to the range of int, so a monitor near the edge of that range cannot make a coordinate
// wrap to the other side.
int saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Window calls whose failure the commands do not report.
template <typename Fn>
void ignoring_failure(Fn&& fn) {
    try {
        fn();
    } catch (...) {
    }
}

// Monitors are told apart by their rectangle alone: two that mirror each other count as one.
bool same_area(const platform::MonitorInfo& a, const platform::MonitorInfo& b) {
    return a.rect == b.rect;
}

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

}  // namespace

// Centres the window, or uses the monitor's corner when the size is unknown. A 1216 by 839 window
// on a 1920 by 1080 monitor at 1920,0 gets offsets 352 and 120, so it lands at 2272,120. A window
// larger than the monitor would get a negative offset; the floor of 0 keeps its top left corner on
// the monitor.
Position placement_on_monitor(const std::optional<Size>& outer, const platform::Rect& monitor) {
    if (!outer) {
        return {monitor.x, monitor.y};
    }
    // Division of a signed difference rounds toward zero, as the rule wants.
    std::int64_t dx = std::max<std::int64_t>((std::int64_t{monitor.width} - outer->width) / 2, 0);
    std::int64_t dy = std::max<std::int64_t>((std::int64_t{monitor.height} - outer->height) / 2, 0);
    return {saturate(monitor.x + dx), saturate(monitor.y + dy)};
}

// Takes the first monitor in list order whose area differs from the current one. When none differs
// the current one is the answer, and when the current one is unknown the first in the list is.
std::optional<platform::MonitorInfo> choose_tv_monitor(
    const std::vector<platform::MonitorInfo>& monitors,
    const std::optional<platform::MonitorInfo>& current) {
    if (monitors.empty()) {
        return std::nullopt;
    }
    if (!current) {
        return monitors.front();
    }
    for (const auto& m : monitors) {
        if (!same_area(m, *current)) {
            return m;
        }
    }
    return *current;
}

void place_on_monitor(platform::DesktopHost& host, const std::string& label,
                      const platform::MonitorInfo& monitor) {
    ignoring_failure([&] {
        std::optional<Size> size;
        // Has its own catch because a size that cannot be read must not stop the move: without it
        // the outer wrapper would skip set_position altogether.
        try {
            if (auto r = host.outer_rect(label)) {
                size = Size{r->width, r->height};
            }
        } catch (...) {
        }
        Position p = placement_on_monitor(size, monitor.rect);
        host.set_position(label, p.x, p.y);
    });
}

void place_main_window(platform::DesktopHost& host) {
    ignoring_failure([&] {
        if (!host.window_exists(kMainLabel)) {
            return;
        }
        // When the monitor is unknown the window stays where it is.
        if (auto monitor = host.current_monitor(kMainLabel)) {
            place_on_monitor(host, kMainLabel, *monitor);
        }
    });
}

void bring_main_window_forward(platform::DesktopHost& host) {
    ignoring_failure([&] {
        if (host.window_exists(kMainLabel)) {
            host.show_and_focus(kMainLabel);
        }
    });
}

std::string aycm_entry_url(const std::string& site) {
    auto invalid = [](const std::string& reason) -> CommandError {
        return CommandError("Invalid AYCM URL: " + reason);
    };
    const std::string url = site + kAycmPath;
    auto colon = url.find(':');
    auto first_slash = url.find('/');
    // In "example.com/a:b" the colon comes after the slash and so ends no scheme. With no slash at
    // all first_slash is npos, the largest value, and the comparison is false.
    if (colon == std::string::npos || colon == 0 || colon > first_slash) {
        throw invalid("relative URL without a base");
    }
    std::string scheme = url.substr(0, colon);
    for (char c : scheme) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) {
            throw invalid("relative URL without a base");
        }
    }
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
    if (scheme != "https") {
        // The check-in page is only ever reached over https.
        throw invalid("scheme is not https");
    }
    std::string rest = url.substr(colon + 1);
    if (rest.rfind("//", 0) != 0) {
        throw invalid("empty host");
    }
    rest.erase(0, 2);
    std::string authority = rest.substr(0, rest.find('/'));
    if (authority.find('@') != std::string::npos) {
        throw invalid("invalid domain character");
    }
    std::string host_part = authority;
    auto port_colon = authority.rfind(':');
    if (port_colon != std::string::npos) {
        host_part = authority.substr(0, port_colon);
        std::string port = authority.substr(port_colon + 1);
        // The order matters: at most five characters, all digits, is what lets stol run without
        // throwing. An empty port, as in "host:", is accepted, and 70000 is refused by the last
        // test.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) ||
            (!port.empty() && std::stol(port) > 65535)) {
            throw invalid("invalid port number");
        }
    }
    if (host_part.empty()) {
        throw invalid("empty host");
    }
    if (!std::all_of(host_part.begin(), host_part.end(), is_host_char)) {
        throw invalid("invalid domain character");
    }
    return url;
}

OrderedJson open_tv_screen(platform::DesktopHost& host) {
    if (host.window_exists(kTvLabel)) {
        // An open window is not moved to another monitor. Each call has its own wrapper, so a
        // failed fullscreen does not keep the window from being shown.
        ignoring_failure([&] { host.set_fullscreen(kTvLabel, true); });
        ignoring_failure([&] { host.show_and_focus(kTvLabel); });
        return nullptr;
    }
    platform::WindowSpec spec;
    spec.label = kTvLabel;
    spec.url = "/index.html";
    spec.title = "Orvanta TV Window";
    spec.width = 1200;
    spec.height = 800;
    spec.resizable = true;
    try {
        host.create_window(spec);
    } catch (const std::exception& e) {
        throw CommandError(e.what());
    }
    // The move comes before fullscreen, so the window is already on the chosen monitor when it is
    // enlarged. If the monitors cannot be listed, it stays where it was created.
    ignoring_failure([&] {
        std::vector<platform::MonitorInfo> monitors = host.monitors();
        if (monitors.empty()) {
            return;
        }
        std::optional<platform::MonitorInfo> current;
        // A failure here leaves current empty, and choose_tv_monitor then takes the first monitor.
        try {
            current = host.current_monitor(kTvLabel);
        } catch (...) {
        }
        if (auto chosen = choose_tv_monitor(monitors, current)) {
            place_on_monitor(host, kTvLabel, *chosen);
        }
    });
    ignoring_failure([&] { host.set_fullscreen(kTvLabel, true); });
    ignoring_failure([&] { host.show_and_focus(kTvLabel); });
    return nullptr;
}

OrderedJson close_tv_screen(platform::DesktopHost& host) {
    // Closing a window that is not open counts as success, so the command can be repeated.
    if (!host.window_exists(kTvLabel)) {
        return nullptr;
    }
    try {
        host.close_window(kTvLabel);
    } catch (const std::exception& e) {
        throw CommandError(e.what());
    }
    return nullptr;
}

OrderedJson is_tv_screen_open(platform::DesktopHost& host) { return host.window_exists(kTvLabel); }

OrderedJson open_aycm_window(platform::DesktopHost& host, const std::string& site) {
    // Comes before any window call: a bad address throws and leaves an already open window as it
    // was.
    const std::string url = aycm_entry_url(site);
    if (host.window_exists(kAycmLabel)) {
        // If the navigation fails, the window is still brought forward and the command still
        // succeeds.
        ignoring_failure([&] { host.navigate(kAycmLabel, url); });
        ignoring_failure([&] { host.show_and_focus(kAycmLabel); });
        return nullptr;
    }
    platform::WindowSpec spec;
    spec.label = kAycmLabel;
    spec.url = url;
    spec.external = true;
    spec.title = "AYCM belépés";
    spec.width = 1200;
    spec.height = 900;
    spec.resizable = true;
    spec.maximized = true;
    spec.decorations = true;
    try {
        host.create_window(spec);
    } catch (const std::exception& e) {
        throw CommandError(e.what());
    }
    ignoring_failure([&] { host.show_and_focus(kAycmLabel); });
    return nullptr;
}

}  // namespace orv::lib
