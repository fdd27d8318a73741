// The baseline: one GTK window with one web view that serves the web build straight from disk
// over a custom scheme, and reports on standard error when the page has been painted.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Set once in main before the page is loaded. serve appends request paths to it, and those begin
// with a slash.
std::string g_root;

// Answers one request of the custom scheme with a whole file read into memory. A path without a
// file, such as a page route "/settings", gets index.html as text/html.
void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    std::ifstream in(g_root + path, std::ios::binary);
    if (!in) {
        in.open(g_root + "/index.html", std::ios::binary);
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string body = ss.str();
    const char* type = path.ends_with(".js")    ? "text/javascript"
                       : path.ends_with(".css") ? "text/css"
                       : path.ends_with(".svg") ? "image/svg+xml"
                       : path.ends_with(".png") ? "image/png"
                                                : "text/html";
    // g_bytes_new copies the body, and the stream and the request hold references of their own, so
    // both local references can be dropped right after the finish call.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), type);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Runs once the script started in on_load has settled. The returned value belongs to the caller
// and has to be released here.
void painted(GObject* src, GAsyncResult* res, gpointer) {
    JSCValue* v =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
    if (v) {
        g_object_unref(v);
    }
    std::fprintf(stderr, "page painted in main\n");
}

// A requestAnimationFrame callback runs before its frame is painted, so the script waits for a
// second one, by which time the first frame has been drawn.
void on_load(WebKitWebView* view, WebKitLoadEvent ev, gpointer) {
    if (ev == WEBKIT_LOAD_FINISHED) {
        webkit_web_view_call_async_javascript_function(
            view,
            "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return "
            "null;",
            -1, nullptr, nullptr, nullptr, nullptr, painted, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orv_bench_bare_window <web-dist> <data-dir>\n");
        return 2;
    }
    g_root = argv[1];
    gtk_init(&argc, &argv);
    // Storage and cache both go to the folder from the command line, so the caller decides whether
    // a start finds an earlier run's cache.
    WebKitWebsiteDataManager* mgr = webkit_website_data_manager_new(
        "base-data-directory", argv[2], "base-cache-directory", argv[2], nullptr);
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(mgr);
    webkit_web_context_register_uri_scheme(ctx, "bench", serve, nullptr, nullptr);
    // The context can only be given at construction, hence g_object_new with the property.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, nullptr));
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(win), 1200, 1000);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // Connected before the load starts, so that on_load sees its events.
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    webkit_web_view_load_uri(view, "bench://app/index.html");
    gtk_widget_show_all(win);
    gtk_main();
    return 0;
}
