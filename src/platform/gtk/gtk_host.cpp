#include "orv/platform/gtk_host.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <spdlog/spdlog.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "framework_args.hpp"
#include "orv/config/config.hpp"
#include "orv/config/permissions.hpp"

extern "C" const char orv_bridge_js[];

namespace orv::platform {

namespace {

constexpr const char* kScriptChannel = "orvanta";
// The script world that alone holds the native channel. Only the relay below runs in it, and
// only in a window's top-level app document, so no framed page (whatever its origin) can post.
constexpr const char* kBridgeWorld = "orvanta-bridge";

// Runs in the bridge world: takes the calls that the page's bridge raises on its window and
// raises each answer back with the call's number.
constexpr const char* kBridgeRelay = R"js((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvanta;
  if (!channel) return;
  const answer = (id, envelope) =>
    window.dispatchEvent(new CustomEvent("orvanta-bridge-answer", { detail: JSON.stringify({ id, envelope }) }));
  window.addEventListener("orvanta-bridge-call", (e) => {
    if (typeof e.detail !== "string") return;
    let call;
    try {
      call = JSON.parse(e.detail);
    } catch {
      return;
    }
    if (call === null || typeof call !== "object") return;
    // The call crosses as one JSON text beside its name, so that the program can measure it
    // before it reads it.
    const message = call.message;
    const cmd = message !== null && typeof message === "object" ? message.cmd : undefined;
    channel.postMessage({ cmd, text: JSON.stringify(message) }).then(
      (envelope) => answer(call.id, envelope),
      (error) => answer(call.id, JSON.stringify({ ok: false, error: String(error) })));
  });
})();)js";

std::string app_url(const std::string& path) {
    return std::string(kAppOrigin) + (path.empty() || path.front() != '/' ? "/" : "") + path;
}

bool is_app_uri(const char* uri) {
    if (uri == nullptr) {
        return false;
    }
    const std::string_view u(uri);
    const std::string prefix = std::string(kAppOrigin) + "/";
    return u.starts_with(prefix) || u == kAppOrigin;
}

// The largest call of a program command the window thread reads: its commands take a few short
// texts.
constexpr std::size_t kProgramCallLimit = 1024 * 1024;
// The largest framework call ("plugin:<plugin>|<op>"): those carry the files the page saves.
constexpr std::size_t kFrameworkCallLimit = 32 * 1024 * 1024;

// A property of the call that is a text of at most `limit` bytes, measured before it is copied
// out of the script engine: its UTF-8 bytes, whole (a NUL is kept), or null when it is longer, or
// is no text.
std::shared_ptr<GBytes> text_bytes_within(JSCValue* message, const char* name, std::size_t limit) {
    JSCValue* v = jsc_value_object_get_property(message, name);
    std::shared_ptr<GBytes> out;
    if (v != nullptr && jsc_value_is_string(v)) {
        // The engine knows a text's length without converting it: its UTF-16 units, never more
        // than the bytes of its UTF-8 form.
        JSCValue* length = jsc_value_object_get_property(v, "length");
        if (length != nullptr && jsc_value_to_double(length) <= static_cast<double>(limit)) {
            if (GBytes* bytes = jsc_value_to_string_as_bytes(v)) {
                out.reset(bytes, g_bytes_unref);
                if (g_bytes_get_size(bytes) > limit) {
                    out.reset();
                }
            }
        }
        if (length != nullptr) {
            g_object_unref(length);
        }
    }
    if (v != nullptr) {
        g_object_unref(v);
    }
    return out;
}

std::string_view view_of(const std::shared_ptr<GBytes>& bytes) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return {data != nullptr ? data : "", size};
}

std::optional<std::string> text_property_within(JSCValue* message, const char* name,
                                                std::size_t limit) {
    const auto bytes = text_bytes_within(message, name, limit);
    return bytes ? std::optional<std::string>(view_of(bytes)) : std::nullopt;
}

std::string replace_label(std::string script, const std::string& label) {
    const std::string marker = "__ORVANTA_LABEL__";
    const auto pos = script.find(marker);
    if (pos != std::string::npos) {
        // The label is one of ours (no quotes), but keep it a valid string literal regardless.
        std::string safe;
        for (char c : label) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
                safe += c;
            }
        }
        script.replace(pos, marker.size(), safe);
    }
    return script;
}

}  // namespace

std::string frame_origin_of(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        return {};
    }
    const auto scheme = url.substr(0, scheme_end);
    if (scheme != "https" && scheme != "http") {
        return {};
    }
    const auto rest = url.substr(scheme_end + 3);
    const auto host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) {
        return {};
    }
    // Only host and port characters: anything else (a blank, a quote, a semicolon, user
    // information) could end the directive or name another source.
    for (const char c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' &&
            c != '[' && c != ']') {
            return {};
        }
    }
    std::string origin(scheme);
    origin += "://";
    for (const char c : host) {
        origin += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return origin;
}

std::string content_security_policy(std::string_view analytics_base_url) {
    const auto frames = frame_origin_of(analytics_base_url);
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob: http: https:; media-src 'self' data: blob:; "
           "font-src 'self' data:; connect-src 'self' http: https: ws: wss:; "
           // blob: lets a page preview a file it holds (a document's PDF) in a frame.
           "frame-src blob:" +
           (frames.empty() ? std::string() : " " + frames) +
           "; object-src 'none'; base-uri 'self'; form-action 'self'";
}

std::string analytics_frame_origin() { return frame_origin_of(ORV_ANALYTICS_BASE_URL); }

std::string default_content_security_policy() {
    return content_security_policy(analytics_frame_origin());
}

namespace {

// Runs the task on the window thread, queued even when that thread is between two iterations.
void post_to_window_thread(std::function<void()> task) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

// One thread for the work taken off the window thread, in the order it came.
class BesideThread {
  public:
    static BesideThread& instance() {
        // Never destroyed: work may still be queued when the program ends.
        static auto* thread = new BesideThread();
        return *thread;
    }
    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mu_);
            queue_.push_back(std::move(task));
        }
        cv_.notify_one();
    }

  private:
    BesideThread() {
        std::thread([this] {
            for (;;) {
                std::function<void()> task;
                {
                    std::unique_lock lock(mu_);
                    cv_.wait(lock, [&] { return !queue_.empty(); });
                    task = std::move(queue_.front());
                    queue_.pop_front();
                }
                try {
                    task();
                } catch (const std::exception& e) {
                    spdlog::error("work beside the window thread failed: {}", e.what());
                }
            }
        }).detach();
    }
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

// Calls up to this size are read on the window thread at once; larger ones beside it.
constexpr std::size_t kReadOnWindowThreadLimit = 256 * 1024;

}  // namespace

struct GtkHost::Impl {
    GtkHostOptions options;
    // Gone with the host: work that comes back to the window thread later finds the host ended.
    std::shared_ptr<void> alive = std::make_shared<int>(0);
    GtkHost* self = nullptr;
    std::thread::id window_thread;
    WebKitWebContext* context = nullptr;
    CommandHandler command_handler;
    std::vector<FrameworkHandler> framework_handlers;
    std::function<void()> setup;
    std::function<void()> final_exit;
    std::function<void(const std::string&, const std::string&)> on_page_loaded;
    int exit_code = 0;
    std::atomic<bool> restart{false};
    bool running = false;
    bool quitting = false;
    std::vector<guint> signal_sources;

    struct Window {
        std::string label;
        GtkWidget* window = nullptr;
        WebKitWebView* view = nullptr;
        bool external = false;
        std::set<std::string> listened;  // events this page listens to
    };
    std::map<std::string, Window> windows;

    Window* find(const std::string& label) {
        auto it = windows.find(label);
        return it == windows.end() ? nullptr : &it->second;
    }

    void ensure_context() {
        if (context != nullptr) {
            return;
        }
        const auto data_dir = (options.paths.local_dir / "webview").string();
        const auto cache_dir = (options.paths.local_dir / "webview-cache").string();
        WebKitWebsiteDataManager* mgr =
            webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                            "base-cache-directory", cache_dir.c_str(), nullptr);
        context = webkit_web_context_new_with_website_data_manager(mgr);
        g_object_unref(mgr);
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        WebKitSecurityManager* sec = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, kAppScheme);
        webkit_web_context_register_uri_scheme(context, kAppScheme, &Impl::serve_scheme, this,
                                               nullptr);
    }

    static void serve_scheme(WebKitURISchemeRequest* request, gpointer user) {
        auto* impl = static_cast<Impl*>(user);
        const char* host_path = webkit_uri_scheme_request_get_path(request);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        if (!is_app_uri(uri) || impl->options.assets == nullptr) {
            GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(request, err);
            g_error_free(err);
            return;
        }
        auto asset = impl->options.assets->resolve(host_path ? host_path : "/");
        std::string body = asset ? std::move(asset->body) : std::string("Not found");
        const std::string type = asset ? asset->content_type : "text/plain; charset=utf-8";
        GBytes* bytes = g_bytes_new(body.data(), body.size());
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
        webkit_uri_scheme_response_set_status(response, asset ? 200 : 404,
                                              asset ? "OK" : "Not Found");
        webkit_uri_scheme_response_set_content_type(response, type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", type.c_str());
        if (!impl->options.content_security_policy.empty()) {
            soup_message_headers_append(headers, "Content-Security-Policy",
                                        impl->options.content_security_policy.c_str());
        }
        soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
        soup_message_headers_append(headers, "Cache-Control", "no-cache");
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    // --- page bridge ---------------------------------------------------------------------

    // The answer to a page call. The engine lends the call's script context only while its
    // signal runs: an answer given then is made in it. A later answer (a command that took
    // long) holds nothing of the engine's but the reply, which is its to keep: on the window
    // thread it asks the page's bridge world for a value, and makes the answer in that value's
    // context while the engine's callback lends it. Holding the call's context instead would
    // keep a script runtime alive that the engine has let go, to be torn down whenever the
    // answer leaves, and the answer made in it would be read by the engine's current one.
    class ScriptResponder final : public Responder {
      public:
        ScriptResponder(WebKitScriptMessageReply* reply, WebKitWebView* view)
            : reply_(webkit_script_message_reply_ref(reply)), view_(new GWeakRef) {
            g_weak_ref_init(view_, view);
        }
        ~ScriptResponder() override {
            answer(nlohmann::ordered_json{{"ok", false}, {"error", "no answer"}});
        }
        void resolve(const nlohmann::ordered_json& value) override {
            answer(nlohmann::ordered_json{{"ok", true}, {"value", value}});
        }
        void reject(const std::string& text) override {
            answer(nlohmann::ordered_json{{"ok", false}, {"error", text}});
        }
        // On the window thread, while the engine's signal for this call runs.
        void lend_context(JSCContext* js) { lent_ = js; }

      private:
        struct Late {
            WebKitScriptMessageReply* reply;
            GWeakRef* view;
            std::string text;
        };

        void answer(const nlohmann::ordered_json& envelope) {
            if (done_.exchange(true)) {
                return;
            }
            auto* late =
                new Late{reply_, view_,
                         envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
            if (std::this_thread::get_id() == window_thread_ && lent_ != nullptr) {
                reply_with(lent_, late);
                return;
            }
            post_to_window_thread(late);
        }

        // The answer in the given context, at once; frees the task.
        static void reply_with(JSCContext* js, Late* late) {
            JSCValue* value = jsc_value_new_string(js, late->text.c_str());
            webkit_script_message_reply_return_value(late->reply, value);
            g_object_unref(value);
            drop(late);
        }
        // No value can be made for a page that is gone; nobody reads the answer then.
        static void reply_without_page(Late* late) {
            webkit_script_message_reply_return_error_message(late->reply,
                                                             "no answer: the page is gone");
            drop(late);
        }
        static void drop(Late* late) {
            webkit_script_message_reply_unref(late->reply);
            g_weak_ref_clear(late->view);
            delete late->view;
            delete late;
        }

        // Queued even when the window thread is idle between iterations: the engine's objects
        // are never touched from another thread.
        static void post_to_window_thread(Late* late) {
            GSource* source = g_idle_source_new();
            g_source_set_priority(source, G_PRIORITY_DEFAULT);
            g_source_set_callback(
                source,
                [](gpointer data) -> gboolean {
                    answer_late(static_cast<Late*>(data));
                    return G_SOURCE_REMOVE;
                },
                late, nullptr);
            g_source_attach(source, nullptr);
            g_source_unref(source);
        }

        static void answer_late(Late* late) {
            auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(late->view));
            if (view == nullptr) {
                reply_without_page(late);
                return;
            }
            webkit_web_view_call_async_javascript_function(
                view, "return null;", -1, nullptr, kBridgeWorld, nullptr, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto* late = static_cast<Late*>(data);
                    GError* err = nullptr;
                    JSCValue* lent = webkit_web_view_call_async_javascript_function_finish(
                        WEBKIT_WEB_VIEW(source), result, &err);
                    if (lent == nullptr) {
                        spdlog::debug("late answer not delivered: {}", err ? err->message : "");
                        if (err != nullptr) {
                            g_error_free(err);
                        }
                        reply_without_page(late);
                        return;
                    }
                    reply_with(jsc_value_get_context(lent), late);
                    g_object_unref(lent);
                },
                late);
            g_object_unref(view);
        }

        WebKitScriptMessageReply* reply_;
        GWeakRef* view_;
        JSCContext* lent_ = nullptr;
        const std::thread::id window_thread_ = std::this_thread::get_id();
        std::atomic<bool> done_{false};
    };

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer user) {
        auto* ctx = static_cast<std::pair<Impl*, std::string>*>(user);
        Impl* impl = ctx->first;
        const std::string& label = ctx->second;
        Window* w = impl->find(label);
        auto responder = std::make_shared<ScriptResponder>(reply, w ? w->view : nullptr);
        responder->lend_context(jsc_value_get_context(message));
        // Whatever answers after this returns does so without the engine's context.
        struct Unlend {
            ScriptResponder* r;
            ~Unlend() { r->lend_context(nullptr); }
        } unlend{responder.get()};
        // Only the program's own pages reach the bridge, whatever page a window shows now.
        if (w == nullptr || w->external || !is_app_uri(webkit_web_view_get_uri(w->view))) {
            responder->reject("not allowed for this page");
            return TRUE;
        }
        PageCall call;
        call.window_label = label;
        try {
            if (!jsc_value_is_object(message)) {
                responder->reject("invalid call");
                return TRUE;
            }
            const auto cmd = text_property_within(message, "cmd", 256);
            if (!cmd) {
                responder->reject("invalid call");
                return TRUE;
            }
            JSCValue* text = jsc_value_object_get_property(message, "text");
            const bool is_text = text != nullptr && jsc_value_is_string(text);
            if (text != nullptr) {
                g_object_unref(text);
            }
            if (!is_text) {
                responder->reject("invalid call");
                return TRUE;
            }
            const std::size_t limit =
                cmd->starts_with("plugin:") ? kFrameworkCallLimit : kProgramCallLimit;
            const auto json_text = text_bytes_within(message, "text", limit);
            if (!json_text) {
                responder->reject("invalid call: larger than " + std::to_string(limit) + " bytes");
                return TRUE;
            }
            if (view_of(json_text).size() > kReadOnWindowThreadLimit) {
                impl->read_beside(std::move(call), *cmd, json_text, responder);
                return TRUE;
            }
            if (!read_call(call, *cmd, view_of(json_text))) {
                responder->reject("invalid call");
                return TRUE;
            }
        } catch (const std::exception&) {
            responder->reject("invalid call");
            return TRUE;
        }
        impl->dispatch(std::move(call), responder);
        return TRUE;
    }

    // Fills the call from its JSON text; false when the text is no call of the name it was
    // measured by.
    static bool read_call(PageCall& call, const std::string& cmd, std::string_view json_text) {
        auto msg = nlohmann::json::parse(json_text, nullptr, false);
        // The name it was measured by is the name it runs under.
        if (!msg.is_object() || !msg.contains("cmd") || msg["cmd"] != cmd) {
            return false;
        }
        call.command = cmd;
        const auto bytes = msg.find("bytes");
        if (bytes != msg.end() && !bytes->is_boolean()) {
            return false;
        }
        call.bytes_payload = bytes != msg.end() && bytes->get<bool>();
        const auto args = msg.find("args");
        call.args = call.bytes_payload  ? nlohmann::json()
                    : args != msg.end() ? std::move(*args)
                                        : nlohmann::json::object();
        return true;
    }

    // A large call (a file the page saves) is read on a thread beside the window thread, which
    // then routes it as it routes every call: the window thread only copies its text out of the
    // engine, as it alone may.
    void read_beside(PageCall call, std::string cmd, std::shared_ptr<GBytes> json_text,
                     const ResponderPtr& responder) {
        std::weak_ptr<void> host_alive = alive;
        BesideThread::instance().post([this, host_alive, call = std::move(call),
                                       cmd = std::move(cmd), json_text = std::move(json_text),
                                       responder]() mutable {
            const bool valid = read_call(call, cmd, view_of(json_text));
            json_text.reset();
            post_to_window_thread([this, host_alive, valid, call = std::move(call),
                                   responder]() mutable {
                if (host_alive.expired()) {
                    return;  // the program is ending: the responder says there is no answer
                }
                Window* w = find(call.window_label);
                if (w == nullptr || w->external || !is_app_uri(webkit_web_view_get_uri(w->view))) {
                    responder->reject("not allowed for this page");
                } else if (!valid) {
                    responder->reject("invalid call");
                } else {
                    dispatch(std::move(call), responder);
                }
            });
        });
    }

    // Nothing that goes wrong in a call may leave this callback: it would end the program.
    void dispatch(PageCall call, const ResponderPtr& responder) {
        try {
            route(std::move(call), responder);
        } catch (const std::exception& e) {
            responder->reject(e.what());
        } catch (...) {
            responder->reject("internal error");
        }
    }

    void route(PageCall call, const ResponderPtr& responder) {
        constexpr std::string_view plugin_prefix = "plugin:";
        if (call.command.starts_with(plugin_prefix)) {
            const std::string op = call.command.substr(plugin_prefix.size());
            if (!config::framework_operation_allowed(call.window_label, op)) {
                responder->reject(op + " not allowed on window " + call.window_label);
                return;
            }
            call.command = op;
            if (builtin_framework_operation(call, responder)) {
                return;
            }
            for (auto& h : framework_handlers) {
                if (h(call, responder)) {
                    return;
                }
            }
            responder->reject("Command " + op + " not found");
            return;
        }
        if (!command_handler || !command_handler(call, responder)) {
            responder->reject("Command " + call.command + " not found");
        }
    }

    // Answers the operations of events, the application and the page's own window; false for
    // the others. Throws with the rejection text on bad arguments.
    bool builtin_framework_operation(const PageCall& call, const ResponderPtr& r) {
        const auto& op = call.command;
        const FrameworkArgs args(call);
        Window* w = find(call.window_label);
        GtkWindow* window = GTK_WINDOW(w->window);
        if (op == "event|listen" || op == "event|unlisten") {
            const auto ev = args.text("event");
            if (op == "event|listen") {
                w->listened.insert(ev);
            } else {
                w->listened.erase(ev);
            }
            r->resolve(nullptr);
        } else if (op == "app|name") {
            r->resolve("Orvanta");
        } else if (op == "window|is_fullscreen") {
            GdkWindow* gw = gtk_widget_get_window(w->window);
            r->resolve(gw != nullptr &&
                       (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
        } else if (op == "window|set_fullscreen") {
            args.flag("value") ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
            r->resolve(nullptr);
        } else if (op == "window|set_resizable") {
            gtk_window_set_resizable(window, args.flag("value"));
            r->resolve(nullptr);
        } else if (op == "window|is_resizable") {
            r->resolve(static_cast<bool>(gtk_window_get_resizable(window)));
        } else if (op == "window|set_maximizable") {
            // GTK 3 has no separate maximise switch; the window manager follows resizability.
            (void)args.flag("value");
            r->resolve(nullptr);
        } else if (op == "window|is_maximizable") {
            r->resolve(true);
        } else if (op == "window|set_size") {
            const double width = args.number("width");
            const double height = args.number("height");
            if (!(width >= 1 && height >= 1 && width <= 100000 && height <= 100000)) {
                r->reject("invalid size");
                return true;
            }
            gtk_window_resize(window, static_cast<int>(width), static_cast<int>(height));
            r->resolve(nullptr);
        } else if (op == "window|inner_size" || op == "window|outer_size") {
            int width = 0;
            int height = 0;
            gtk_window_get_size(window, &width, &height);
            r->resolve({{"width", width}, {"height", height}});
        } else if (op == "window|center") {
            gtk_window_set_position(window, GTK_WIN_POS_CENTER_ALWAYS);
            gtk_window_set_position(window, GTK_WIN_POS_NONE);
            r->resolve(nullptr);
        } else {
            return false;
        }
        return true;
    }

    // --- windows ---------------------------------------------------------------------------

    static void on_destroy(GtkWidget*, gpointer user) {
        auto* ctx = static_cast<std::pair<Impl*, std::string>*>(user);
        Impl* impl = ctx->first;
        impl->windows.erase(ctx->second);
        if (impl->windows.empty() && impl->running) {
            impl->quit();
        }
    }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer user) {
        if (event != WEBKIT_LOAD_FINISHED) {
            return;
        }
        auto* ctx = static_cast<std::pair<Impl*, std::string>*>(user);
        const char* uri = webkit_web_view_get_uri(view);
        spdlog::debug("window {} loaded {}", ctx->second, uri ? uri : "");
        if (ctx->first->on_page_loaded) {
            ctx->first->on_page_loaded(ctx->second, uri ? uri : "");
        }
    }

    // Addresses a page may go to inside an app window without leaving the app: its own origin,
    // and the local documents that pages and libraries make for themselves (blank frames,
    // generated data and blobs). Nothing from a server elsewhere.
    static bool stays_in_app(const char* uri) {
        if (is_app_uri(uri)) {
            return true;
        }
        const std::string_view u(uri);
        return u.starts_with("about:") || u.starts_with("data:") || u.starts_with("blob:");
    }

    // Pages of the framed origin load (the policy keeps them to frames). Such a decision does not
    // say which frame it is for.
    bool framed(const char* uri) const {
        return !options.frame_origin.empty() && frame_origin_of(uri) == options.frame_origin;
    }

    // App windows keep to the app: a link (or a script) that would take one elsewhere is not
    // followed; an address the shell may open goes to the user's default browser instead, and
    // the window stays where it was. Links that ask for a new window go the same way from every
    // window. Outside pages (the check-in window) browse as they like.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer user) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return FALSE;
        }
        auto* ctx = static_cast<std::pair<Impl*, std::string>*>(user);
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(nav);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            const Window* w = ctx->first->find(ctx->second);
            if (w == nullptr || w->external ||
                (uri != nullptr && (stays_in_app(uri) || ctx->first->framed(uri)))) {
                return FALSE;
            }
            spdlog::debug("window {} kept from leaving the app for {}", ctx->second,
                          uri ? uri : "");
        }
        webkit_policy_decision_ignore(decision);
        if (uri != nullptr && config::shell_open_allowed(uri)) {
            try {
                ctx->first->self->open_external(uri);
            } catch (const std::exception& e) {
                spdlog::warn("could not open {} in the default browser: {}", uri, e.what());
            }
        }
        return TRUE;
    }

    void create(const WindowSpec& spec) {
        if (find(spec.label) != nullptr) {
            throw std::runtime_error("a window with label `" + spec.label + "` already exists");
        }
        ensure_context();
        auto* label_ctx = new std::pair<Impl*, std::string>(this, spec.label);
        WebKitUserContentManager* ucm = webkit_user_content_manager_new();
        if (!spec.external) {
            const std::string script = replace_label(orv_bridge_js, spec.label);
            const std::string allow = std::string(kAppOrigin) + "/*";
            const gchar* allow_list[] = {allow.c_str(), nullptr};
            WebKitUserScript* us = webkit_user_script_new(
                script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
            webkit_user_content_manager_add_script(ucm, us);
            webkit_user_script_unref(us);
            WebKitUserScript* relay = webkit_user_script_new_for_world(
                kBridgeRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow_list, nullptr);
            webkit_user_content_manager_add_script(ucm, relay);
            webkit_user_script_unref(relay);
            g_signal_connect(ucm, "script-message-with-reply-received::orvanta",
                             G_CALLBACK(&Impl::on_script_message), label_ctx);
            // Registered in the bridge world only: the page's own world, and every frame's,
            // has no such channel.
            webkit_user_content_manager_register_script_message_handler_with_reply(
                ucm, kScriptChannel, kBridgeWorld);
        }
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                  "user-content-manager", ucm, nullptr));
        g_object_unref(ucm);
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

        GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(win), spec.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(win), spec.width, spec.height);
        gtk_window_set_resizable(GTK_WINDOW(win), spec.resizable);
        gtk_window_set_decorated(GTK_WINDOW(win), spec.decorations);
        gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
        if (spec.position) {
            gtk_window_move(GTK_WINDOW(win), spec.position->x, spec.position->y);
        }
        if (spec.maximized) {
            gtk_window_maximize(GTK_WINDOW(win));
        }
        if (spec.fullscreen) {
            gtk_window_fullscreen(GTK_WINDOW(win));
        }
        g_signal_connect(win, "destroy", G_CALLBACK(&Impl::on_destroy), label_ctx);
        g_signal_connect(view, "load-changed", G_CALLBACK(&Impl::on_load_changed), label_ctx);
        g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), label_ctx);
        g_object_set_data_full(G_OBJECT(win), "orv-label", label_ctx, [](gpointer p) {
            delete static_cast<std::pair<Impl*, std::string>*>(p);
        });

        windows[spec.label] = Window{spec.label, win, view, spec.external, {}};
        webkit_web_view_load_uri(view,
                                 spec.external ? spec.url.c_str() : app_url(spec.url).c_str());
        gtk_widget_show_all(win);
    }

    void quit() {
        if (quitting) {
            return;
        }
        quitting = true;
        gtk_main_quit();
    }
};

GtkHost::GtkHost(GtkHostOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->self = this;
    impl_->window_thread = std::this_thread::get_id();
}

GtkHost::~GtkHost() {
    for (const guint id : impl_->signal_sources) {
        g_source_remove(id);
    }
    for (auto& [label, w] : impl_->windows) {
        g_signal_handlers_disconnect_matched(w.window, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                             reinterpret_cast<gpointer>(&Impl::on_destroy),
                                             nullptr);
        gtk_widget_destroy(w.window);
    }
    impl_->windows.clear();
    if (impl_->context != nullptr) {
        g_object_unref(impl_->context);
    }
}

void GtkHost::set_command_handler(CommandHandler handler) {
    impl_->command_handler = std::move(handler);
}
void GtkHost::add_framework_handler(FrameworkHandler handler) {
    impl_->framework_handlers.push_back(std::move(handler));
}
void GtkHost::set_setup(std::function<void()> setup) { impl_->setup = std::move(setup); }
void GtkHost::set_final_exit(std::function<void()> on_exit) {
    impl_->final_exit = std::move(on_exit);
}
void GtkHost::set_on_page_loaded(std::function<void(const std::string&, const std::string&)> fn) {
    impl_->on_page_loaded = std::move(fn);
}

int GtkHost::run(const std::vector<WindowSpec>& initial_windows) {
    impl_->window_thread = std::this_thread::get_id();
    for (const auto& spec : initial_windows) {
        impl_->create(spec);  // throws: the caller reports "Failed to setup app: "
    }
    impl_->running = true;
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* impl = static_cast<Impl*>(data);
            if (impl->setup) {
                impl->setup();
            }
            return G_SOURCE_REMOVE;
        },
        impl_.get());
    if (!impl_->quitting) {
        gtk_main();
    }
    impl_->running = false;
    if (impl_->final_exit) {
        impl_->final_exit();
    }
    return impl_->exit_code;
}

void GtkHost::exit(int code) {
    auto* impl = impl_.get();
    run_on_window_thread([impl, code] {
        impl->exit_code = code;
        impl->quit();
    });
}

void GtkHost::exit_on_termination_signals() {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        impl_->signal_sources.push_back(g_unix_signal_add(
            sig,
            [](gpointer data) -> gboolean {
                auto* impl = static_cast<Impl*>(data);
                spdlog::debug("termination signal: ending the loop");
                impl->exit_code = 0;
                impl->quit();
                return G_SOURCE_CONTINUE;
            },
            impl_.get()));
    }
}

void GtkHost::restart() {
    impl_->restart = true;
    exit(0);
}

bool GtkHost::restart_requested() const { return impl_->restart; }

void GtkHost::run_on_window_thread(const std::function<void()>& fn) {
    if (std::this_thread::get_id() == impl_->window_thread) {
        fn();
        return;
    }
    struct Task {
        const std::function<void()>* fn;
        std::promise<void> done;
    } task{&fn, {}};
    auto fut = task.done.get_future();
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            auto* t = static_cast<Task*>(data);
            try {
                (*t->fn)();
                t->done.set_value();
            } catch (...) {
                t->done.set_exception(std::current_exception());
            }
            return G_SOURCE_REMOVE;
        },
        &task);
    fut.get();
}

void GtkHost::evaluate(const std::string& label, const std::string& script,
                       std::function<void(bool, const std::string&)> done) {
    run_on_window_thread([&] {
        auto* w = impl_->find(label);
        if (w == nullptr) {
            done(false, "no window " + label);
            return;
        }
        auto* cb = new std::function<void(bool, const std::string&)>(std::move(done));
        webkit_web_view_call_async_javascript_function(
            w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* src, GAsyncResult* res, gpointer data) {
                auto* fn = static_cast<std::function<void(bool, const std::string&)>*>(data);
                GError* err = nullptr;
                JSCValue* v = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(src), res, &err);
                if (v == nullptr) {
                    (*fn)(false, err ? err->message : "error");
                    if (err) {
                        g_error_free(err);
                    }
                } else {
                    char* json = jsc_value_to_json(v, 0);
                    (*fn)(true, json ? json : "null");
                    g_free(json);
                    g_object_unref(v);
                }
                delete fn;
            },
            cb);
    });
}

const AppPaths& GtkHost::paths() const { return impl_->options.paths; }

bool GtkHost::window_exists(const std::string& label) {
    bool exists = false;
    run_on_window_thread([&] { exists = impl_->find(label) != nullptr; });
    return exists;
}

void GtkHost::create_window(const WindowSpec& spec) {
    run_on_window_thread([&] { impl_->create(spec); });
}

void GtkHost::close_window(const std::string& label) {
    run_on_window_thread([&] {
        if (auto* w = impl_->find(label)) {
            gtk_widget_destroy(w->window);
        }
    });
}

void GtkHost::show_and_focus(const std::string& label) {
    run_on_window_thread([&] {
        if (auto* w = impl_->find(label)) {
            gtk_window_deiconify(GTK_WINDOW(w->window));
            gtk_widget_show(w->window);
            gtk_window_present(GTK_WINDOW(w->window));
        }
    });
}

void GtkHost::set_fullscreen(const std::string& label, bool on) {
    run_on_window_thread([&] {
        if (auto* w = impl_->find(label)) {
            on ? gtk_window_fullscreen(GTK_WINDOW(w->window))
               : gtk_window_unfullscreen(GTK_WINDOW(w->window));
        }
    });
}

void GtkHost::set_position(const std::string& label, int x, int y) {
    run_on_window_thread([&] {
        if (auto* w = impl_->find(label)) {
            gtk_window_move(GTK_WINDOW(w->window), x, y);
        }
    });
}

void GtkHost::navigate(const std::string& label, const std::string& url) {
    run_on_window_thread([&] {
        if (auto* w = impl_->find(label)) {
            webkit_web_view_load_uri(w->view, w->external ? url.c_str() : app_url(url).c_str());
        }
    });
}

std::optional<Rect> GtkHost::outer_rect(const std::string& label) {
    std::optional<Rect> out;
    run_on_window_thread([&] {
        if (auto* w = impl_->find(label)) {
            Rect r;
            gtk_window_get_position(GTK_WINDOW(w->window), &r.x, &r.y);
            gtk_window_get_size(GTK_WINDOW(w->window), &r.width, &r.height);
            out = r;
        }
    });
    return out;
}

namespace {
MonitorInfo to_info(GdkMonitor* m) {
    MonitorInfo info;
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    info.rect = Rect{g.x, g.y, g.width, g.height};
    info.scale = gdk_monitor_get_scale_factor(m);
    const char* model = gdk_monitor_get_model(m);
    info.name = model ? model : "";
    return info;
}
}  // namespace

std::optional<MonitorInfo> GtkHost::current_monitor(const std::string& label) {
    std::optional<MonitorInfo> out;
    run_on_window_thread([&] {
        auto* w = impl_->find(label);
        if (w == nullptr) {
            return;
        }
        GdkWindow* gw = gtk_widget_get_window(w->window);
        GdkDisplay* d = gdk_display_get_default();
        if (gw != nullptr && d != nullptr) {
            if (GdkMonitor* m = gdk_display_get_monitor_at_window(d, gw)) {
                out = to_info(m);
            }
        }
    });
    return out;
}

std::optional<MonitorInfo> GtkHost::primary_monitor() {
    std::optional<MonitorInfo> out;
    run_on_window_thread([&] {
        GdkDisplay* d = gdk_display_get_default();
        GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
        if (m == nullptr && d != nullptr && gdk_display_get_n_monitors(d) > 0) {
            m = gdk_display_get_monitor(d, 0);
        }
        if (m != nullptr) {
            out = to_info(m);
        }
    });
    return out;
}

std::vector<MonitorInfo> GtkHost::monitors() {
    std::vector<MonitorInfo> out;
    run_on_window_thread([&] {
        GdkDisplay* d = gdk_display_get_default();
        const int n = d ? gdk_display_get_n_monitors(d) : 0;
        for (int i = 0; i < n; ++i) {
            out.push_back(to_info(gdk_display_get_monitor(d, i)));
        }
    });
    return out;
}

namespace {

// The events travel as data (one JSON text) to one fixed function body, so a page compiles
// nothing per delivery.
constexpr const char* kDispatchBody =
    "const b = window.__ORVANTA_BRIDGE__; if (!b) return null;"
    "for (const p of JSON.parse(payloads)) b.__dispatch(event, p); return null;";

std::string payloads_text(const std::vector<nlohmann::json>& payloads) {
    std::string list = "[";
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        if (i > 0) {
            list += ',';
        }
        list += payloads[i].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    list += "]";
    return list;
}

// Counts the pages that still run a delivery; the last one to finish lets the sender go on.
struct Delivery {
    std::shared_ptr<std::promise<void>> done;  // null: nobody waits
    int pages_left = 0;
    void page_finished() {
        if (--pages_left == 0) {
            if (done) {
                done->set_value();
            }
            delete this;
        }
    }
};

}  // namespace

// On the window thread: hands the events to every app page in a window that listens to them. A
// page that fails to run them (it went away, it is loading another document) counts as
// finished: its listeners are gone with it.
static void deliver_events(GtkHost::Impl* impl, const std::optional<std::string>& label,
                           const std::string& event, const std::string& payloads,
                           std::shared_ptr<std::promise<void>> done) {
    auto* delivery = new Delivery{std::move(done), 1};
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&args, "{sv}", "payloads", g_variant_new_string(payloads.c_str()));
    GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
    for (auto& [l, w] : impl->windows) {
        if ((label && *label != l) || w.external || w.listened.count(event) == 0 ||
            !is_app_uri(webkit_web_view_get_uri(w.view))) {
            continue;
        }
        ++delivery->pages_left;
        webkit_web_view_call_async_javascript_function(
            w.view, kDispatchBody, -1, arguments, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                GError* err = nullptr;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(view), result, &err);
                if (value != nullptr) {
                    g_object_unref(value);
                }
                if (err != nullptr) {
                    spdlog::debug("event not delivered: {}", err->message);
                    g_error_free(err);
                }
                static_cast<Delivery*>(data)->page_finished();
            },
            delivery);
    }
    g_variant_unref(arguments);
    delivery->page_finished();  // the count's own share: done at once when no page listens
}

void GtkHost::emit(const std::optional<std::string>& label, const std::string& event,
                   const nlohmann::json& payload) {
    auto* impl = impl_.get();
    std::string payloads = payloads_text({payload});
    if (std::this_thread::get_id() == impl->window_thread) {
        deliver_events(impl, label, event, payloads, nullptr);
        return;
    }
    // Queued in order on the window thread without making the emitter wait.
    auto* fn = new std::function<void()>([impl, label, event, payloads = std::move(payloads)] {
        deliver_events(impl, label, event, payloads, nullptr);
    });
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            auto* f = static_cast<std::function<void()>*>(data);
            (*f)();
            delete f;
            return G_SOURCE_REMOVE;
        },
        fn);
}

void GtkHost::emit_and_wait(const std::optional<std::string>& label, const std::string& event,
                            const std::vector<nlohmann::json>& payloads) {
    auto* impl = impl_.get();
    const std::string text = payloads_text(payloads);
    if (std::this_thread::get_id() == impl->window_thread) {
        deliver_events(impl, label, event, text, nullptr);
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto delivered = done->get_future();
    run_on_window_thread([&] { deliver_events(impl, label, event, text, done); });
    delivered.wait();
}

void GtkHost::open_external(const std::string& url) {
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err)) {
        const std::string reason = err != nullptr ? err->message : "no handler for this address";
        if (err != nullptr) {
            g_error_free(err);
        }
        throw std::runtime_error(reason);
    }
}

}  // namespace orv::platform
