/*
 * Answers the page's framework calls for the version, external links, file writes, dialogs,
 * process control and updates. The constructor registers a handler with the host, and handle picks
 * the branch by operation name. Quick operations answer before handle returns; file writes and
 * updater work answer from detached threads, and dialogs from their response signal. Those later
 * paths share ownership of the responder, so it outlives the call that brought it.
 */
#include "orv/platform/framework_plugins.hpp"

#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

#include <thread>

#include "framework_args.hpp"
#include "orv/config/config.hpp"
#include "orv/platform/file_scope.hpp"
#include "orv/platform/minisign.hpp"

namespace orv::platform {

namespace {

// Gives null when no window of the program is active; the dialogs then open without a parent. Only
// the list is freed, as the windows in it are not ours.
GtkWindow* parent_window() {
    GList* tops = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* l = tops; l != nullptr; l = l->next) {
        if (gtk_window_is_active(GTK_WINDOW(l->data))) {
            found = GTK_WINDOW(l->data);
        }
    }
    g_list_free(tops);
    return found;
}

}  // namespace

// Must be owned by a shared_ptr, because the updater branches call shared_from_this to keep the
// settings and the updater alive while their threads run.
struct FrameworkPlugins::Impl : std::enable_shared_from_this<Impl> {
    GtkHost& host;
    FrameworkSettings settings;
    // Declared after settings because members are initialised in this order and the updater is
    // built from settings.updater; the constructor's own argument has been moved from by then.
    Updater updater;

    Impl(GtkHost& h, FrameworkSettings s)
        : host(h), settings(std::move(s)), updater(settings.updater) {}

    // Throws with the rejection text on bad arguments (the host answers the page with it).
    bool handle(const PageCall& call, const ResponderPtr& r) {
        const std::string& op = call.command;
        // Holds a reference to the call's arguments, so it must not outlive the call. Work that
        // goes on later takes copies of the values instead.
        const FrameworkArgs args(call);
        if (op == "app|version") {
            r->resolve(settings.version);
        } else if (op == "shell|open") {
            const std::string url = args.text("path");
            if (!config::shell_open_allowed(url)) {
                r->reject("Not allowed to open path " + url);
                // True means the call has been answered, even by a rejection, so the host tries no
                // further handler.
                return true;
            }
            // An opener in the settings takes the place of the host's. If opening throws, the line
            // below is skipped and the host rejects the call with the exception's text.
            settings.open_external ? settings.open_external(url) : host.open_external(url);
            r->resolve(nullptr);
        } else if (op == "fs|write_file" || op == "fs|write_text_file") {
            write_file(call, r);
        } else if (op == "dialog|message" || op == "dialog|ask" || op == "dialog|confirm") {
            message_dialog(call, r);
        } else if (op == "dialog|save") {
            save_dialog(call, r);
        } else if (op == "process|restart") {
            // Answered first, because restart ends the window loop that a later answer would need.
            r->resolve(nullptr);
            host.restart();
        } else if (op == "process|exit") {
            // Read before answering: a code of the wrong type rejects the call and the program
            // keeps running. A missing or null code means 0.
            const int code = args.optional_integer("code").value_or(0);
            r->resolve(nullptr);
            host.exit(code);
        } else if (op == "updater|check") {
            auto self = shared_from_this();
            std::thread([self, r] {
                // The host's catch does not reach this thread, and an exception leaving a thread
                // function would end the program, so it is turned into a rejection here.
                try {
                    auto found = self->updater.check();
                    if (!found) {
                        r->resolve(nullptr);
                        return;
                    }
                    auto j = found->to_json();
                    j["currentVersion"] = self->settings.updater.current_version;
                    r->resolve(j);
                } catch (const std::exception& e) {
                    r->reject(e.what());
                }
            }).detach();
        } else if (op == "updater|download_and_install") {
            auto self = shared_from_this();
            // Copied because the thread can outlast the call. Progress goes only to the window
            // that asked.
            const std::string label = call.window_label;
            std::thread([self, r, label] {
                try {
                    self->updater.download_and_install([&](const nlohmann::json& ev) {
                        // emit may be called from this thread: it queues the delivery on the
                        // window thread and does not wait for it.
                        self->host.emit(label, "updater-progress", ev);
                    });
                    r->resolve(nullptr);
                } catch (const std::exception& e) {
                    spdlog::warn("update not installed: {}", e.what());
                    r->reject(e.what());
                }
            }).detach();
        } else {
            // Not one of these operations: the host asks its next handler and rejects the call
            // when none takes it.
            return false;
        }
        return true;
    }

    // The arguments and the folder are checked at once; the decoding and the write, as long as
    // a file of tens of megabytes takes, go on beside the window thread.
    void write_file(const PageCall& call, const ResponderPtr& r) {
        const FrameworkArgs args(call);
        const std::string path = args.text("path");
        std::string data = args.text("data");
        // Runs before the thread starts, so an exception from the check goes back through handle
        // and becomes the rejection.
        const auto target = check_documents_scope(host.paths().documents_dir, path);
        const bool base64 = call.command == "fs|write_file";  // bytes travel as Base64
        // Captures no part of Impl, so the write does not depend on its lifetime. The text is
        // moved in to avoid a second copy of a large file.
        std::thread([target, data = std::move(data), base64, r] {
            try {
                if (base64) {
                    // The decoding finishes before the write begins, so a decoding that throws
                    // leaves the target untouched. "SGk=" is written as the two bytes "Hi".
                    write_file_atomically(target, base64_decode(data));
                } else {
                    write_file_atomically(target, data);
                }
                r->resolve(nullptr);
            } catch (const std::exception& e) {
                r->reject(e.what());
            }
        }).detach();
    }

    // What a dialog's response handler needs after the call has returned. It is allocated per
    // dialog and owned by the signal connection, whose destroy notify deletes it.
    struct DialogCall {
        ResponderPtr r;
        std::string op;
    };

    void message_dialog(const PageCall& call, const ResponderPtr& r) {
        // Every argument is read before the dialog exists, so a bad one leaves nothing open.
        const FrameworkArgs args(call);
        const std::string message = args.text("message");
        const std::string title = args.text_or("title", "Orvanta");
        const std::string kind = args.text_or("kind", "info");
        const bool ask = call.command == "dialog|ask";
        const std::string ok_label = args.text_or("okLabel", ask ? "Igen" : "OK");
        const std::string cancel_label = args.text_or("cancelLabel", ask ? "Nem" : "Mégse");
        const GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                                    : kind == "error" ? GTK_MESSAGE_ERROR
                                                      : GTK_MESSAGE_INFO;
        // The message is passed through "%s" so that a percent sign in it is not read as a format.
        // No stock buttons are used, since the labels come from the call.
        GtkWidget* d = gtk_message_dialog_new(parent_window(), GTK_DIALOG_MODAL, type,
                                              GTK_BUTTONS_NONE, "%s", message.c_str());
        gtk_window_set_title(GTK_WINDOW(d), title.c_str());
        if (call.command == "dialog|message") {
            gtk_dialog_add_button(GTK_DIALOG(d), ok_label.c_str(), GTK_RESPONSE_OK);
        } else {
            gtk_dialog_add_button(GTK_DIALOG(d), cancel_label.c_str(), GTK_RESPONSE_CANCEL);
            gtk_dialog_add_button(GTK_DIALOG(d), ok_label.c_str(), GTK_RESPONSE_OK);
        }
        auto* dc = new DialogCall{r, call.command};
        // The dialog is not waited for: the function returns and the window loop delivers the
        // response. If the dialog is destroyed without one, the connection's data is still deleted
        // and its share of the responder released.
        g_signal_connect_data(
            d, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                auto* c = static_cast<DialogCall*>(data);
                if (c->op == "dialog|message") {
                    c->r->resolve(nullptr);
                } else {
                    // Only the OK button gives true; Cancel and closing the dialog both give
                    // false.
                    c->r->resolve(response == GTK_RESPONSE_OK);
                }
                gtk_widget_destroy(GTK_WIDGET(dialog));
            }),
            dc, +[](gpointer data, GClosure*) { delete static_cast<DialogCall*>(data); },
            static_cast<GConnectFlags>(0));
        gtk_widget_show_all(d);
    }

    struct SaveFilter {
        std::string name;
        std::vector<std::string> extensions;
    };

    // Reads the filters before the chooser is created, so a malformed one throws with nothing
    // open. Absent or null "filters" gives an empty list.
    static std::vector<SaveFilter> save_filters(const PageCall& call) {
        std::vector<SaveFilter> out;
        for (const Json& f : FrameworkArgs(call).optional_objects("filters")) {
            // Wraps one filter object as a call of its own, so the same argument reader checks its
            // keys and its errors name the same operation. It must stay alive as long as fa, which
            // refers to its arguments.
            PageCall item{call.window_label, call.command, f, false};
            const FrameworkArgs fa(item);
            SaveFilter filter{fa.text_or("name", ""), {}};
            const Json* exts = f.contains("extensions") ? &f["extensions"] : nullptr;
            // Missing or null extensions are accepted and leave the filter without patterns.
            if (exts != nullptr && !exts->is_null()) {
                if (!exts->is_array())
                    fa.fail("extensions", describe_type_mismatch(*exts, "a sequence"));
                for (const auto& e : *exts) {
                    if (!e.is_string())
                        fa.fail("extensions", describe_type_mismatch(e, "a string"));
                    filter.extensions.push_back(e.get<std::string>());
                }
            }
            out.push_back(std::move(filter));
        }
        return out;
    }

    void save_dialog(const PageCall& call, const ResponderPtr& r) {
        const FrameworkArgs args(call);
        const std::string title = args.text_or("title", "Mentés");
        const std::string def = args.text_or("defaultPath", "");
        const std::vector<SaveFilter> filters = save_filters(call);
        GtkWidget* d = gtk_file_chooser_dialog_new(
            title.c_str(), parent_window(), GTK_FILE_CHOOSER_ACTION_SAVE, "Mégse",
            GTK_RESPONSE_CANCEL, "Mentés", GTK_RESPONSE_ACCEPT, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(d);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        const auto docs = host.paths().documents_dir;
        // A bare name such as "report.pdf" is proposed inside the documents folder. One with a
        // slash, such as "/tmp/report.pdf", is taken as a path, and with no default only the
        // folder is set.
        if (!def.empty() && def.find('/') == std::string::npos) {
            gtk_file_chooser_set_current_folder(chooser, docs.c_str());
            gtk_file_chooser_set_current_name(chooser, def.c_str());
        } else if (!def.empty()) {
            gtk_file_chooser_set_filename(chooser, def.c_str());
        } else {
            gtk_file_chooser_set_current_folder(chooser, docs.c_str());
        }
        for (const auto& f : filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const auto& e : f.extensions) {
                // Extensions are expected without their dot: "pdf" becomes "*.pdf", while ".pdf"
                // would become "*..pdf".
                gtk_file_filter_add_pattern(filter, ("*." + e).c_str());
            }
            // The chooser takes over the new filter's floating reference, so it is not released
            // here.
            gtk_file_chooser_add_filter(chooser, filter);
        }
        auto* dc = new DialogCall{r, call.command};
        g_signal_connect_data(
            d, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                auto* c = static_cast<DialogCall*>(data);
                if (response == GTK_RESPONSE_ACCEPT) {
                    char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                    // The page receives only the chosen path; nothing is written here. A choice
                    // without a local file name gives null, the same answer as cancelling.
                    c->r->resolve(name ? nlohmann::json(name) : nlohmann::json(nullptr));
                    // GTK hands over an allocated string; the JSON value made above holds its own
                    // copy.
                    g_free(name);
                } else {
                    c->r->resolve(nullptr);
                }
                gtk_widget_destroy(GTK_WIDGET(dialog));
            }),
            dc, +[](gpointer data, GClosure*) { delete static_cast<DialogCall*>(data); },
            static_cast<GConnectFlags>(0));
        gtk_widget_show_all(d);
    }
};

FrameworkPlugins::FrameworkPlugins(GtkHost& host, FrameworkSettings settings)
    : impl_(std::make_shared<Impl>(host, std::move(settings))) {
    // The host keeps the handler, so a strong pointer in it would keep Impl alive as long as the
    // host. Once this object and any updater threads have let go, lock gives null and the handler
    // declines every call.
    std::weak_ptr<Impl> weak = impl_;
    host.add_framework_handler([weak](const PageCall& call, ResponderPtr r) {
        auto impl = weak.lock();
        return impl ? impl->handle(call, r) : false;
    });
}

// Does not wait for updater threads: each holds its own share of Impl, and the last one to finish
// frees it.
FrameworkPlugins::~FrameworkPlugins() = default;

}  // namespace orv::platform
