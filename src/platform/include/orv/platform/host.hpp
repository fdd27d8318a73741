#pragma once

// What the desktop commands need of the windowing layer. The GTK/WebKit implementation lives
// in src/platform; tests give a fake. Every method may be called from any thread: the
// implementation hops to the window thread where the toolkit requires it and waits.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "orv/platform/paths.hpp"

namespace orv::platform {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct MonitorInfo {
    std::string name;
    Rect rect;  // physical position and size in the virtual desktop
    double scale = 1.0;
    bool operator==(const MonitorInfo&) const = default;
};

struct WindowSpec {
    std::string label;
    std::string url;  // "app:/..." style path of ours (starts with "/") or an outside http(s) URL
    bool external = false;  // outside page: no bridge at all
    std::string title;
    int width = 800;  // inner size, logical pixels
    int height = 600;
    bool resizable = true;
    bool maximized = false;
    bool decorations = true;
    bool fullscreen = false;
    std::optional<Rect> position;  // outer position, physical
};

class DesktopHost {
  public:
    virtual ~DesktopHost() = default;

    virtual const AppPaths& paths() const = 0;

    // Windows by label.
    virtual bool window_exists(const std::string& label) = 0;
    // Throws std::runtime_error with the toolkit's text when the window cannot be built.
    virtual void create_window(const WindowSpec& spec) = 0;
    virtual void close_window(const std::string& label) = 0;
    virtual void show_and_focus(const std::string& label) = 0;  // un-minimise, show, focus
    virtual void set_fullscreen(const std::string& label, bool on) = 0;
    virtual void set_position(const std::string& label, int x, int y) = 0;  // outer, physical
    virtual void navigate(const std::string& label, const std::string& url) = 0;
    virtual std::optional<Rect> outer_rect(const std::string& label) = 0;
    virtual std::optional<MonitorInfo> current_monitor(const std::string& label) = 0;
    virtual std::optional<MonitorInfo> primary_monitor() = 0;
    virtual std::vector<MonitorInfo> monitors() = 0;

    // Events to pages: payload is one JSON value; label nullopt means every window.
    virtual void emit(const std::optional<std::string>& label, const std::string& event,
                      const nlohmann::json& payload) = 0;
    // One event per payload, in order, and back only once the listening pages have run their
    // handlers for all of them: a sender that emits in a loop goes no faster than the pages
    // take its events, so nothing piles up between them. Called from the window thread it
    // cannot wait and returns once the events are on their way. Throws std::runtime_error with
    // the reason when the events cannot be delivered.
    virtual void emit_and_wait(const std::optional<std::string>& label, const std::string& event,
                               const std::vector<nlohmann::json>& payloads) = 0;

    // Opens an address in the user's default handler (scheme already checked by the caller).
    // Throws std::runtime_error with the reason when it could not be handed over.
    virtual void open_external(const std::string& url) = 0;
};

}  // namespace orv::platform
