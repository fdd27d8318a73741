// The payment gateway panel of the built staff web interface, in window `main` of the real GTK
// host, against the real gateway: the test presses the panel's buttons in the page and reads
// back what the panel shows, as an administrator would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "desktop_fixture.hpp"
#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/platform/gtk_host.hpp"
#include "orv/terminal_adb/installer.hpp"
#include "page_bridge.hpp"

extern const orv::platform::AssetTableData orv_web_asset_table;

namespace {

using namespace orv;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using lib::testing::port_answers;

// Limits for a loaded two-core machine running the sanitized web view and gateway beside other
// tests; each wait ends as soon as what it waits for is there.
constexpr std::chrono::seconds kPageLoadLimit{120};
constexpr std::chrono::seconds kShowLimit{60};
constexpr std::chrono::seconds kGatewayLimit{120};

// A process that is gone, or only waits to be reaped, runs no gateway any more.
bool process_alive(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The web view's helper processes (web content, network) still running beside this one.
int webkit_children() {
    int count = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream children(task.path() / "children");
        long pid = 0;
        while (children >> pid) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            if (std::getline(comm, name) && name.rfind("WebKit", 0) == 0) ++count;
        }
    }
    return count;
}

// Pumps the loop until pred holds or the limit passes; a short timer wakes the blocking
// iteration so that the deadline is looked at even when nothing else happens.
template <class Pred>
bool pump_until(Pred pred, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    const guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!pred() && Clock::now() < end) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return pred();
}

// Everything the panel shows that the test reads, or null while the panel is not there.
constexpr const char* kPanelSnapshot = R"js(
const q = (id) => document.querySelector(`[data-testid="${id}"]`);
if (!q('payment-gateway-panel')) return null;
const text = (id) => (q(id) ? q(id).textContent.trim() : null);
const button = (id) => (q(id) ? { text: q(id).textContent.trim(), disabled: q(id).disabled } : null);
return {
  status: text('gateway-status'),
  process: text('gateway-process'),
  message: text('gateway-message'),
  error: text('gateway-error'),
  health: q('gateway-health') !== null,
  refresh: button('gateway-refresh'),
  start: button('gateway-start'),
  stop: button('gateway-stop'),
  log: [...q('gateway-log').children].map((e) => e.textContent),
};
)js";

// The settings dialog opens only for a settings code, and a build from the default settings
// carries none, so the test does what the code pad's acceptance does: it calls `open` of the
// mounted header logo container (found in the page's component tree).
constexpr const char* kOpenSettings = R"js(
if (!document.querySelector('[data-station="login"]')) return false;
const seen = new Set();
const find = (v) => {
  if (!v || typeof v !== 'object' || seen.has(v)) return null;
  seen.add(v);
  const c = v.component;
  if (c) {
    if (c.type && c.type.__name === 'HeaderLogoContainer' && c.exposed) return c.exposed;
    const inner = find(c.subTree);
    if (inner) return inner;
  }
  if (Array.isArray(v.children)) {
    for (const child of v.children) {
      const hit = find(child);
      if (hit) return hit;
    }
  }
  return v.suspense ? find(v.suspense.activeBranch) : null;
};
const holder = find(document.getElementById('app')._vnode);
if (!holder) return false;
holder.open();
return true;
)js";

std::string click(const std::string& test_id) {
    return "const e = document.querySelector('[data-testid=\"" + test_id +
           "\"]'); if (!e || e.disabled) return false; e.click(); return true;";
}

// Only what the login screen and the panel need reaches the program's commands; the page's
// container image check would otherwise ask a registry on the internet.
const std::set<std::string> kPageCommands = {
    "get_platform",
    "get_payment_gateway_status",
    "restart_payment_gateway",
    "stop_payment_gateway",
};

class GatewayPanel : public apptest::DesktopFixture {
  protected:
    GatewayPanel() : DesktopFixture(orv_web_asset_table) {}

    void SetUp() override {
        make_folders("orv-gw-panel-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_));
        const auto dir = paths_.resource_dir / "payment-gateway";
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(REGISTRONA_GATEWAY_PATH,
                                   dir / gateway_settings_.executable_name);
        platform::GtkHostOptions o;
        o.content_security_policy = platform::default_content_security_policy();
        start(o, lib::default_shell_settings());
        host_->set_command_handler([bridge = app::page_command_handler(*dispatcher_)](
                                       const platform::PageCall& call, platform::ResponderPtr r) {
            if (kPageCommands.count(call.command) == 0) {
                r->reject("not available in this test: " + call.command);
                return true;
            }
            return bridge(call, std::move(r));
        });
        host_->set_on_page_loaded(
            [this](const std::string& label, const std::string&) { loaded_.insert(label); });
    }

    void TearDown() override {
        dispatcher_.reset();
        host_.reset();
        // The web view's helper processes write the page's storage as they end: the folder is
        // removed only after them, so that nothing is written into it again.
        pump_until([] { return webkit_children() == 0; }, kShowLimit);
        gateway_.reset();  // ends a gateway a failed test left running
        std::filesystem::remove_all(tmp_);
    }

    // Runs a function body in the page and answers its JSON result (null on a page error).
    json page(const std::string& body) {
        std::optional<json> out;
        host_->evaluate("main", body, [&](bool ok, const std::string& text) {
            if (!ok) ADD_FAILURE() << "page script failed: " << text;
            out = ok ? json::parse(text) : json();
        });
        EXPECT_TRUE(pump_until([&] { return out.has_value(); }, kShowLimit));
        return out.value_or(json());
    }

    // Reads the panel until pred holds while none of the panel's commands is out (its own
    // polling disables the buttons while a status request runs); answers the last reading.
    template <class Pred>
    json panel_until(Pred pred, std::chrono::seconds limit = kShowLimit) {
        json shown;
        pump_until(
            [&] {
                shown = page(kPanelSnapshot);
                return !shown.is_null() && shown["refresh"]["disabled"] == false && pred(shown);
            },
            limit);
        return shown;
    }

    // Presses a button of the page once it can be pressed (not while the panel's polling has a
    // command out), and only once: the press itself disables it.
    bool press(const std::string& test_id) {
        bool pressed = false;
        pump_until([&] { return pressed = pressed || page(click(test_id)) == true; }, kShowLimit);
        return pressed;
    }

    std::set<std::string> loaded_;
    static inline int runs_ = 0;
};

TEST_F(GatewayPanel, StartsAndStopsTheGatewayFromItsButtons) {
    platform::WindowSpec spec;
    spec.label = "main";
    spec.url = "/";
    spec.title = "Orvanta";
    spec.width = 1280;
    spec.height = 900;
    host_->create_window(spec);
    ASSERT_TRUE(pump_until([&] { return loaded_.count("main") > 0; }, kPageLoadLimit));

    ASSERT_TRUE(pump_until([&] { return page(kOpenSettings) == true; }, kShowLimit))
        << "the login screen with its settings holder did not show";
    ASSERT_TRUE(press("settings-tab-payment-gateway"))
        << "the settings dialog has no payment gateway tab";

    // Nothing runs yet.
    json shown = panel_until([](const json& s) { return s["status"] == "A szolgáltatás nem fut"; });
    ASSERT_EQ(shown["status"], "A szolgáltatás nem fut") << shown.dump();
    EXPECT_EQ(shown["process"], "Leállítva");
    EXPECT_EQ(shown["start"], json({{"text", "Szolgáltatás indítása"}, {"disabled", false}}));
    EXPECT_EQ(shown["stop"], json({{"text", "Szolgáltatás leállítása"}, {"disabled", true}}));
    EXPECT_EQ(shown["log"], json::array({"Még nincs stdout vagy stderr kimenet."}));
    EXPECT_EQ(shown["error"], nullptr);

    // Start: the panel's own polling reports the gateway healthy once it answers, with the
    // gateway's output lines marked by their stream.
    ASSERT_TRUE(press("gateway-start"));
    const auto marked = [](const json& line) {
        const auto text = line.get<std::string>();
        return text.rfind("[stdout] ", 0) == 0 || text.rfind("[stderr] ", 0) == 0;
    };
    shown = panel_until(
        [&](const json& s) {
            return s["status"] == "A szolgáltatás elérhető" && !s["log"].empty() &&
                   std::all_of(s["log"].begin(), s["log"].end(), marked);
        },
        kGatewayLimit);
    ASSERT_EQ(shown["status"], "A szolgáltatás elérhető") << shown.dump();
    EXPECT_TRUE(std::all_of(shown["log"].begin(), shown["log"].end(), marked)) << shown.dump();
    EXPECT_TRUE(shown["message"] == "A szolgáltatás elindult és elérhető." ||
                shown["message"] == "Indítás elküldve. Az állapot automatikusan frissül.")
        << shown.dump();
    EXPECT_EQ(shown["error"], nullptr);
    EXPECT_TRUE(shown["health"].get<bool>()) << "no health answer shown";
    EXPECT_EQ(shown["start"], json({{"text", "Szolgáltatás újraindítása"}, {"disabled", false}}));
    EXPECT_EQ(shown["stop"], json({{"text", "Szolgáltatás leállítása"}, {"disabled", false}}));
    std::smatch m;
    const std::string process = shown["process"].get<std::string>();
    ASSERT_TRUE(std::regex_match(process, m, std::regex(R"(Fut \(PID: (\d+)\))"))) << process;
    const long pid = std::stol(m[1]);
    EXPECT_TRUE(process_alive(pid));
    EXPECT_TRUE(port_answers(gateway_settings_.port));

    // Stop.
    ASSERT_TRUE(press("gateway-stop"));
    shown = panel_until(
        [](const json& s) {
            return s["message"] == "A szolgáltatás leállt. Az Indítás gombbal újra elindítható.";
        },
        kGatewayLimit);
    ASSERT_EQ(shown["message"], "A szolgáltatás leállt. Az Indítás gombbal újra elindítható.")
        << shown.dump();
    EXPECT_EQ(shown["status"], "A szolgáltatás nem fut");
    EXPECT_EQ(shown["process"], "Leállítva");
    EXPECT_EQ(shown["error"], nullptr);
    EXPECT_EQ(shown["start"], json({{"text", "Szolgáltatás indítása"}, {"disabled", false}}));
    EXPECT_EQ(shown["stop"], json({{"text", "Szolgáltatás leállítása"}, {"disabled", true}}));
    EXPECT_FALSE(process_alive(pid));
    EXPECT_FALSE(port_answers(gateway_settings_.port));
}

}  // namespace
