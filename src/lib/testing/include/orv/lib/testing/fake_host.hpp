#pragma once

// A windowing layer for tests: windows are records, every call is logged, and each operation
// can be told to fail.

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "orv/platform/host.hpp"

namespace orv::lib::testing {

struct EmittedEvent {
    std::optional<std::string> label;
    std::string event;
    nlohmann::json payload;
};

struct FakeWindow {
    platform::WindowSpec spec;
    std::optional<platform::Rect> outer;  // nullopt: the size cannot be read
    std::optional<platform::MonitorInfo> monitor;
    bool fullscreen = false;
    std::string url;
};

class FakeHost : public platform::DesktopHost {
  public:
    explicit FakeHost(platform::AppPaths paths = {});

    // Scripting.
    std::vector<platform::MonitorInfo> monitor_list;
    std::optional<platform::MonitorInfo> primary;
    // Where a new window first appears (nullopt: unknown) and its outer size.
    std::optional<platform::MonitorInfo> initial_monitor;
    std::optional<platform::Rect> initial_outer = platform::Rect{0, 0, 1216, 839};
    std::set<std::string> failing;  // names of operations that throw ("create_window", ...)
    std::string failure_text = "fake failure";

    // Windows by label and the calls made, as "operation label".
    std::map<std::string, FakeWindow> windows;
    std::vector<std::string> calls;
    std::vector<std::string> opened_urls;

    void add_window(const std::string& label);

    std::vector<EmittedEvent> events() const;
    // Waits until at least n events were emitted (or the limit passed); answers the count.
    std::size_t wait_for_events(std::size_t n, std::chrono::milliseconds limit);

    // DesktopHost
    const platform::AppPaths& paths() const override { return paths_; }
    bool window_exists(const std::string& label) override;
    void create_window(const platform::WindowSpec& spec) override;
    void close_window(const std::string& label) override;
    void show_and_focus(const std::string& label) override;
    void set_fullscreen(const std::string& label, bool on) override;
    void set_position(const std::string& label, int x, int y) override;
    void navigate(const std::string& label, const std::string& url) override;
    std::optional<platform::Rect> outer_rect(const std::string& label) override;
    std::optional<platform::MonitorInfo> current_monitor(const std::string& label) override;
    std::optional<platform::MonitorInfo> primary_monitor() override;
    std::vector<platform::MonitorInfo> monitors() override;
    void emit(const std::optional<std::string>& label, const std::string& event,
              const nlohmann::json& payload) override;
    void emit_and_wait(const std::optional<std::string>& label, const std::string& event,
                       const std::vector<nlohmann::json>& payloads) override;
    void open_external(const std::string& url) override;

    // A page that takes events only when the test lets it. While held, every event emitted is
    // pending until take_pending(), and emit_and_wait waits for that.
    void hold_page();
    std::size_t pending() const;
    std::size_t take_pending();  // the page takes every pending event; answers how many
    // Waits until a sender waits for the page, or more than `bound` events are pending; false
    // when neither happened within the limit.
    bool wait_for_sender(std::chrono::milliseconds limit, std::size_t bound);

    // Emits fail after this many succeeded (nullopt: never).
    std::optional<std::size_t> emits_before_failure;

  private:
    void record(const std::string& op, const std::string& label);
    platform::AppPaths paths_;
    // Records one event; the caller holds mu_.
    void emit_locked(const std::optional<std::string>& label, const std::string& event,
                     const nlohmann::json& payload);
    mutable std::mutex mu_;
    std::condition_variable emitted_;
    std::condition_variable taken_;
    std::vector<EmittedEvent> events_;
    bool page_held_ = false;
    std::size_t pending_ = 0;
    std::size_t waiting_senders_ = 0;
};

}  // namespace orv::lib::testing
