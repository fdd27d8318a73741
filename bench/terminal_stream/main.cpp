// Streams `seq 1 <lines>` (1,500,000 by default) through open_terminal_with_command to a page in
// window `main` of the real GTK host that counts the `command-output` events, and reports:
//   - lines per second from the call to its answer, and whether the page got every line;
//   - peak resident memory of this process and of the web view's helper processes;
//   - how late a 10 ms timer on the window thread ran (the window's responsiveness).
// Run on the release build under a display:
//   PRESET=release scripts/build && xvfb-run -a
//   build/release/bench/terminal_stream/orv_bench_terminal_stream
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/platform/gtk_host.hpp"
#include "orv/terminal_adb/installer.hpp"

extern const orv::platform::AssetTableData orv_test_asset_table;

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

long status_kb(const std::string& file, const std::string& field) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return 0;
}

// Peak resident memory of the web view's helper processes (children of this one).
long helpers_peak_kb() {
    long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream children(task.path() / "children");
        for (long pid = 0; children >> pid;) {
            total += status_kb("/proc/" + std::to_string(pid) + "/status", "VmHWM");
        }
    }
    return total;
}

template <class Pred>
bool pump_until(Pred pred, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!pred() && Clock::now() < end) g_main_context_iteration(nullptr, TRUE);
    return pred();
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1500000;
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "needs a display\n");
        return 2;
    }
    const auto tmp =
        std::filesystem::temp_directory_path() / ("orv-bench-stream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
    platform::AppPaths paths;
    paths.local_dir = tmp;
    platform::AssetTable assets(orv_test_asset_table);
    platform::GtkHostOptions options;
    options.paths = paths;
    options.assets = &assets;
    lib::Runtime runtime;
    payment_gateway::Gateway gateway(paths);
    terminal_adb::TerminalInstaller installer;
    lib::BarcodeListener barcode;
    {
        platform::GtkHost host(options);
        lib::CommandDispatcher dispatcher(lib::CommandContext{
            host, runtime, gateway, installer, barcode, lib::default_shell_settings()});
        bool loaded = false;
        host.set_on_page_loaded([&](const std::string&, const std::string&) { loaded = true; });
        platform::WindowSpec spec;
        spec.label = "main";
        spec.url = "/";
        spec.title = "bench";
        host.create_window(spec);
        if (!pump_until([&] { return loaded; }, std::chrono::seconds(30))) return 1;
        auto page = [&](const std::string& body) {
            std::optional<std::string> out;
            host.evaluate("main", body, [&](bool, const std::string& text) { out = text; });
            pump_until([&] { return out.has_value(); }, std::chrono::seconds(60));
            return out.value_or("null");
        };
        // A call answered after the listen means the listen was registered (calls keep order).
        page(
            "const b = window.__ORVANTA_BRIDGE__; window.__n = 0; window.__last = '';"
            "b.listen('command-output', (p) => { window.__n++; window.__last = p; });"
            "await b.invoke('plugin:app|name'); return null;");

        // The window thread's worst lateness, measured by a 10 ms timer.
        struct Lateness {
            gint64 expected = 0;
            std::vector<gint64> samples_us;
        } lateness{g_get_monotonic_time() + 10000, {}};
        const guint timer = g_timeout_add(
            10,
            [](gpointer data) -> gboolean {
                auto* l = static_cast<Lateness*>(data);
                const gint64 now = g_get_monotonic_time();
                l->samples_us.push_back(std::max<gint64>(0, now - l->expected));
                l->expected = now + 10000;
                return G_SOURCE_CONTINUE;
            },
            &lateness);

        std::optional<lib::CommandOutcome> answer;
        const auto start = Clock::now();
        dispatcher.dispatch("open_terminal_with_command",
                            Json{{"command", "seq 1 " + std::to_string(lines)}},
                            [&](lib::CommandOutcome o) { answer = std::move(o); });
        pump_until([&] { return answer.has_value(); }, std::chrono::seconds(600));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        g_source_remove(timer);
        if (!answer || !answer->ok) {
            std::fprintf(stderr, "the command did not answer: %s\n",
                         answer ? answer->error.c_str() : "timed out");
            return 1;
        }
        const auto got = nlohmann::json::parse(page("return [window.__n, window.__last];"));
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("lines          %ld streamed, %ld reached the page (last: %s)\n", lines,
                    got[0].get<long>(), got[1].dump().c_str());
        std::printf("throughput     %.0f lines/s (%.2f s)\n", lines / seconds, seconds);
        std::printf("peak resident  this process %ld kB, web view helpers %ld kB\n",
                    usage.ru_maxrss, helpers_peak_kb());
        auto& late = lateness.samples_us;
        std::sort(late.begin(), late.end());
        const auto at = [&](double q) {
            return late.empty() ? 0.0
                                : late[static_cast<std::size_t>(q * (late.size() - 1))] / 1000.0;
        };
        std::printf(
            "window thread  lateness of a 10 ms timer: median %.1f ms, p99 %.1f ms, worst %.1f "
            "ms\n",
            at(0.5), at(0.99), at(1.0));
    }
    std::filesystem::remove_all(tmp);
    return 0;
}
