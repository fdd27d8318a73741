/*
 * Stands in for the desktop by keeping windows in a map, logging operations in calls and storing
 * emitted events in order. Most operations go through record() first and change state afterwards,
 * so one that is told to fail is logged but has no effect. For emit_and_wait a test can hold the
 * page, which makes the sender block until another thread calls take_pending(). Two condition
 * variables serve the two sides: emitted_ wakes the waiting test, taken_ wakes the waiting sender.
 */
#include "orv/lib/testing/fake_host.hpp"

#include <stdexcept>

namespace orv::lib::testing {

FakeHost::FakeHost(platform::AppPaths paths) : paths_(std::move(paths)) {}

// Takes mu_ itself and releases it on return, so callers must lock only afterwards; calling it
// with mu_ held would deadlock. Failure is matched on the operation name alone, so "create_window"
// in failing affects windows of every label.
void FakeHost::record(const std::string& op, const std::string& label) {
    std::lock_guard lock(mu_);
    calls.push_back(label.empty() ? op : op + " " + label);
    if (failing.contains(op)) {
        throw std::runtime_error(failure_text);
    }
}

// Unlike create_window this logs nothing and cannot be told to fail. An existing window with the
// same label is replaced.
void FakeHost::add_window(const std::string& label) {
    FakeWindow w;
    w.spec.label = label;
    w.outer = initial_outer;
    w.monitor = initial_monitor;
    windows[label] = w;
}

std::vector<EmittedEvent> FakeHost::events() const {
    std::lock_guard lock(mu_);
    return events_;
}

std::size_t FakeHost::wait_for_events(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    // The condition is checked before sleeping, so events emitted earlier count too. On timeout
    // the answer is simply a number below n.
    emitted_.wait_for(lock, limit, [&] { return events_.size() >= n; });
    return events_.size();
}

bool FakeHost::window_exists(const std::string& label) {
    std::lock_guard lock(mu_);
    return windows.contains(label);
}

void FakeHost::create_window(const platform::WindowSpec& spec) {
    record("create_window", spec.label);
    std::lock_guard lock(mu_);
    FakeWindow w;
    w.spec = spec;
    w.outer = initial_outer;
    w.monitor = initial_monitor;
    w.url = spec.url;
    w.fullscreen = spec.fullscreen;
    windows[spec.label] = w;
}

void FakeHost::close_window(const std::string& label) {
    record("close_window", label);
    std::lock_guard lock(mu_);
    windows.erase(label);
}

void FakeHost::show_and_focus(const std::string& label) { record("show_and_focus", label); }

void FakeHost::set_fullscreen(const std::string& label, bool on) {
    // The state goes into the label part of the log entry, so the name to put in failing stays
    // plain "set_fullscreen".
    record("set_fullscreen", label + (on ? " on" : " off"));
    std::lock_guard lock(mu_);
    // An unknown label makes at() throw std::out_of_range, after the call was logged.
    windows.at(label).fullscreen = on;
}

void FakeHost::set_position(const std::string& label, int x, int y) {
    record("set_position", label + " " + std::to_string(x) + "," + std::to_string(y));
    std::lock_guard lock(mu_);
    auto& w = windows.at(label);
    // A window whose size cannot be read has no rectangle to update; the position then shows only
    // in calls.
    if (w.outer) {
        w.outer->x = x;
        w.outer->y = y;
    }
}

void FakeHost::navigate(const std::string& label, const std::string& url) {
    record("navigate", label + " " + url);
    std::lock_guard lock(mu_);
    windows.at(label).url = url;
}

std::optional<platform::Rect> FakeHost::outer_rect(const std::string& label) {
    record("outer_rect", label);
    std::lock_guard lock(mu_);
    return windows.at(label).outer;
}

std::optional<platform::MonitorInfo> FakeHost::current_monitor(const std::string& label) {
    record("current_monitor", label);
    std::lock_guard lock(mu_);
    return windows.at(label).monitor;
}

std::optional<platform::MonitorInfo> FakeHost::primary_monitor() {
    record("primary_monitor", "");
    return primary;
}

std::vector<platform::MonitorInfo> FakeHost::monitors() {
    record("monitors", "");
    return monitor_list;
}

void FakeHost::emit_locked(const std::optional<std::string>& label, const std::string& event,
                           const nlohmann::json& payload) {
    // With 2 here, two events succeed and the third and later ones throw, because the counter
    // stays at 0. A refused event is neither stored nor counted as pending.
    if (emits_before_failure) {
        if (*emits_before_failure == 0) {
            throw std::runtime_error(failure_text);
        }
        --*emits_before_failure;
    }
    events_.push_back({label, event, payload});
    if (page_held_) {
        ++pending_;
    }
}

void FakeHost::emit(const std::optional<std::string>& label, const std::string& event,
                    const nlohmann::json& payload) {
    {
        std::lock_guard lock(mu_);
        emit_locked(label, event, payload);
    }
    emitted_.notify_all();
}

void FakeHost::emit_and_wait(const std::optional<std::string>& label, const std::string& event,
                             const std::vector<nlohmann::json>& payloads) {
    std::unique_lock lock(mu_);
    // Wakes waiting tests on every way out, also when emit_locked throws partway: the events
    // before the failure are already stored.
    struct Notify {
        std::condition_variable& cv;
        ~Notify() { cv.notify_all(); }
    } notify{emitted_};
    for (const auto& payload : payloads) {
        emit_locked(label, event, payload);
    }
    if (page_held_) {
        ++waiting_senders_;
        // Notify fires only on leaving, which the wait below delays, so without this call
        // wait_for_sender could sleep on although a sender is waiting.
        emitted_.notify_all();
        // Has no time limit: a test that holds the page must call take_pending(), or this thread
        // never returns.
        taken_.wait(lock, [&] { return pending_ == 0; });
        --waiting_senders_;
    }
}

void FakeHost::hold_page() {
    std::lock_guard lock(mu_);
    // Nothing in the class sets this back, so a page once held stays held and each later batch
    // needs its own take_pending().
    page_held_ = true;
}

std::size_t FakeHost::pending() const {
    std::lock_guard lock(mu_);
    return pending_;
}

std::size_t FakeHost::take_pending() {
    std::size_t taken = 0;
    {
        std::lock_guard lock(mu_);
        taken = pending_;
        pending_ = 0;
    }
    taken_.notify_all();
    return taken;
}

bool FakeHost::wait_for_sender(std::chrono::milliseconds limit, std::size_t bound) {
    std::unique_lock lock(mu_);
    // The second condition catches a sender that does not wait: with a bound of 10, the eleventh
    // pending event ends the wait.
    return emitted_.wait_for(lock, limit, [&] { return waiting_senders_ > 0 || pending_ > bound; });
}

void FakeHost::open_external(const std::string& url) {
    record("open_external", url);
    std::lock_guard lock(mu_);
    opened_urls.push_back(url);
}

}  // namespace orv::lib::testing
