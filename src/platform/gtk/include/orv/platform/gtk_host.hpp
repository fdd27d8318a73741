#pragma once

// The desktop host on this platform: GTK 3 windows with WebKitGTK 4.1 web views, the app's own
// URI scheme serving the embedded assets, and the page bridge. All toolkit work happens on the
// thread that called run(); the DesktopHost methods may be called from any thread.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "orv/platform/assets.hpp"
#include "orv/platform/host.hpp"

namespace orv::platform {

// Answers one page call exactly once; may be called from any thread. An answered object reaches
// the page with its members in the order they have here.
class Responder {
  public:
    virtual ~Responder() = default;
    virtual void resolve(const nlohmann::ordered_json& value) = 0;
    virtual void reject(const std::string& text) = 0;
};
using ResponderPtr = std::shared_ptr<Responder>;

// One call of a program command from a page. `bytes_payload` is set when the page sent raw
// bytes instead of an argument object (then `args` is null).
struct PageCall {
    std::string window_label;
    std::string command;
    nlohmann::json args;
    bool bytes_payload = false;
};

// Returns false when the command is not one of the program's (the bridge then rejects with
// "Command <name> not found").
using CommandHandler = std::function<bool(const PageCall&, ResponderPtr)>;

// A framework operation ("plugin:<plugin>|<op>") that a later layer implements; gets the
// operation name "<plugin>|<op>". Returns false when unknown.
using FrameworkHandler = std::function<bool(const PageCall&, ResponderPtr)>;

inline constexpr const char* kAppScheme = "orvanta";
inline constexpr const char* kAppOrigin = "orvanta://app";

struct GtkHostOptions {
    AppPaths paths;
    const AssetTable* assets = nullptr;
    // Extra response headers for the app's own pages (the content security policy).
    std::string content_security_policy;
    // The one outside origin whose pages an app page may load (in its frames: the policy above
    // decides where); empty for none.
    std::string frame_origin;
};

class GtkHost final : public DesktopHost {
  public:
    explicit GtkHost(GtkHostOptions options);
    ~GtkHost() override;

    void set_command_handler(CommandHandler handler);
    void add_framework_handler(FrameworkHandler handler);
    // Called once on the window thread after the first windows exist and the loop is ready.
    void set_setup(std::function<void()> setup);
    // Called on the window thread when the loop is exiting, before run() returns; may block.
    void set_final_exit(std::function<void()> on_exit);
    // Called on the window thread when a window's page finished loading.
    void set_on_page_loaded(
        std::function<void(const std::string& label, const std::string& uri)> fn);

    // Creates the given windows, runs setup, then the loop until the last window closes or
    // exit() is called. Returns the exit code.
    int run(const std::vector<WindowSpec>& initial_windows);
    void exit(int code);  // any thread
    // SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl-C, `timeout`) end the loop as
    // exit(0) does, so the final exit work runs instead of the process just ending. Call once,
    // before run(); a signal that comes before the loop runs ends it as soon as it starts.
    void exit_on_termination_signals();
    // Ends the loop like exit(0) and marks that the program is to start again afterwards.
    void restart();
    bool restart_requested() const;

    // Runs fn on the window thread and waits for it (directly when already there).
    void run_on_window_thread(const std::function<void()>& fn);
    // Runs an async function body (`return ...;`, promises awaited) in a window's page; the
    // result as JSON text (or the error) reaches the callback on the window thread.
    void evaluate(const std::string& label, const std::string& script,
                  std::function<void(bool ok, const std::string& json_or_error)> done);

    // DesktopHost
    const AppPaths& paths() const override;
    bool window_exists(const std::string& label) override;
    void create_window(const WindowSpec& spec) override;
    void close_window(const std::string& label) override;
    void show_and_focus(const std::string& label) override;
    void set_fullscreen(const std::string& label, bool on) override;
    void set_position(const std::string& label, int x, int y) override;
    void navigate(const std::string& label, const std::string& url) override;
    std::optional<Rect> outer_rect(const std::string& label) override;
    std::optional<MonitorInfo> current_monitor(const std::string& label) override;
    std::optional<MonitorInfo> primary_monitor() override;
    std::vector<MonitorInfo> monitors() override;
    void emit(const std::optional<std::string>& label, const std::string& event,
              const nlohmann::json& payload) override;
    void emit_and_wait(const std::optional<std::string>& label, const std::string& event,
                       const std::vector<nlohmann::json>& payloads) override;
    void open_external(const std::string& url) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The origin ("https://host:port") of an http(s) address, lower-cased; empty for any other
// address or one whose host part holds characters no host or port has.
std::string frame_origin_of(std::string_view url);

// The content security policy of the app's own pages. Frames may show only the analytics
// server's pages (the origin of `analytics_base_url`), none when it is empty or unusable.
std::string content_security_policy(std::string_view analytics_base_url);

// The origin of this build's analytics server, whose dashboards app pages frame; may be empty.
std::string analytics_frame_origin();

// The policy with the analytics server of this build's settings.
std::string default_content_security_policy();

}  // namespace orv::platform
