// The longest time the window thread stands still while the page saves a file of 31.9 MiB
// through the framework's text write (one call, then two at once), beside the longest while it
// answers a flood of small calls. Needs a display and a release build with benchmarks:
//   PRESET=release scripts/build && xvfb-run -a
//   build/release/bench/desktop_bridge/orv_bench_window_stall
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "orv/platform/framework_plugins.hpp"
#include "orv/platform/gtk_host.hpp"

// Defined in another translation unit and linked in. main wraps it in an AssetTable, from which
// the host serves the page at "/".
extern const orv::platform::AssetTableData orv_test_asset_table;

namespace {

using namespace orv::platform;

// The longest gap between two ticks of a 1 ms timer on the window thread.
struct Stall {
    // Both values are microseconds of the monotonic clock, which is why the printing code divides
    // by 1000 to get milliseconds.
    gint64 last = 0;
    gint64 longest = 0;
    // Moves `last` up to now as well as clearing `longest`. Otherwise the first tick of a new
    // round would count the time since the last tick before it.
    void restart() {
        last = g_get_monotonic_time();
        longest = 0;
    }
};

// Blocks in the default main context between events, so the window thread sleeps instead of
// spinning. `pred` is checked only after an iteration, so whatever makes it true has to be a
// callback dispatched by this same loop; without one the call does not return.
template <class Pred>
void pump_until(Pred pred) {
    while (!pred()) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

}  // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "needs a display\n");
        return 2;
    }
    const auto tmp = std::filesystem::temp_directory_path() / "orv-bench-window-stall";
    std::filesystem::create_directories(tmp / "Documents");
    AssetTable assets{orv_test_asset_table};
    GtkHostOptions options;
    options.paths.local_dir = tmp;
    options.paths.documents_dir = tmp / "Documents";
    options.assets = &assets;
    options.content_security_policy = default_content_security_policy();
    // Declared outside the inner block because the host and the plugins must be gone at that
    // block's end, before the folder they work in is removed.
    int result = 0;
    {
        GtkHost host(options);
        bool loaded = false;
        host.set_on_page_loaded([&](const std::string&, const std::string&) { loaded = true; });
        // "echo" answers at once with its own arguments, so the flood case measures the bridge and
        // not the work of a command. Other names return false.
        host.set_command_handler([](const PageCall& call, ResponderPtr r) {
            if (call.command != "echo") return false;
            r->resolve(call.args);
            return true;
        });
        FrameworkSettings settings;
        FrameworkPlugins plugins(host, settings);
        WindowSpec spec;
        spec.label = "main";
        spec.url = "/";
        spec.title = "bench";
        host.create_window(spec);
        pump_until([&] { return loaded; });

        Stall stall;
        stall.restart();
        // The callback shares the thread with the host's work, so anything that holds the thread
        // delays the next tick and shows up as a gap. Ticks at 5000 and 47000 give 42000, printed
        // as 42.0 ms. An undisturbed loop still shows about 1 ms.
        g_timeout_add(
            1,
            [](gpointer data) -> gboolean {
                auto* s = static_cast<Stall*>(data);
                const gint64 now = g_get_monotonic_time();
                s->longest = std::max(s->longest, now - s->last);
                s->last = now;
                return G_SOURCE_CONTINUE;
            },
            &stall);
        const auto run = [&](const std::string& body) {
            bool done = false;
            bool ok = false;
            // The callback writes to locals by reference. That holds because this frame stays in
            // pump_until until `done` is set.
            host.evaluate("main", body, [&](bool k, const std::string&) {
                ok = k;
                done = true;
            });
            pump_until([&] { return done; });
            return ok;
        };
        const std::string path = (tmp / "Documents" / "big.txt").string();
        // The text is built once and kept on the window, so the timed scripts only name it and
        // building it stays outside the measurement.
        run("window.__data = 'y'.repeat(31.9 * 1024 * 1024); return null;");
        // An expression without `await`, so a case can await one call or hand two of them to
        // Promise.all.
        const std::string write =
            "window.__ORVANTA_BRIDGE__.invoke('plugin:fs|write_text_file', {path: '" + path +
            "', data: window.__data})";
        // The third body pauses 10 ms after each tenth call: 100 pauses make up the second. The
        // closing Promise.all keeps the round open until the last answer is in.
        const struct {
            const char* what;
            std::string body;
        } cases[] = {
            {"one 31.9 MiB write", "await " + write + "; return null;"},
            {"two 31.9 MiB writes at once",
             "await Promise.all([" + write + ", " + write + "]); return null;"},
            {"1000 small calls in a second",
             "const b = window.__ORVANTA_BRIDGE__; const all = [];"
             "for (let i = 0; i < 1000; ++i) { all.push(b.invoke('echo', {i}));"
             " if (i % 10 === 9) await new Promise(r => setTimeout(r, 10)); }"
             "await Promise.all(all); return null;"},
        };
        // The reported figure is the worst of three rounds. A failed round sets the exit status
        // but does not end the run.
        for (const auto& c : cases) {
            gint64 worst = 0;
            for (int round = 0; round < 3; ++round) {
                stall.restart();
                if (!run(c.body)) {
                    std::fprintf(stderr, "%s failed\n", c.what);
                    result = 1;
                }
                worst = std::max(worst, stall.longest);
                std::fprintf(stderr, "  round %d: %.1f ms\n", round,
                             static_cast<double>(stall.longest) / 1000.0);
            }
            std::printf("%-32s longest window-thread stall %6.1f ms\n", c.what,
                        static_cast<double>(worst) / 1000.0);
        }
    }
    std::filesystem::remove_all(tmp);
    return result;
}
