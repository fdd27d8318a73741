/*
 * Checks window placement and the window commands, the latter against a FakeHost that records
 * calls as text and fails the operations named in its failing list. The placement tests are pure
 * arithmetic and need no host. The others set up monitors and initial window values, run a
 * command, then compare the recorded calls in order and look at the stored window. A failure to
 * create or close the TV window reaches the caller as CommandError, while failed moves, full
 * screen, navigation and focus do not stop a command.
 */
#include "orv/lib/windows.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "orv/lib/testing/fake_host.hpp"

using namespace orv::lib;
using orv::lib::testing::FakeHost;
using orv::platform::MonitorInfo;
using orv::platform::Rect;

namespace {

MonitorInfo monitor(const std::string& name, int x, int y, int w, int h) {
    return MonitorInfo{name, Rect{x, y, w, h}, 1.0};
}

// Drops the lookups of sizes and monitors and keeps the remaining calls in order, so expectations
// do not depend on how often the code asks.
std::vector<std::string> without_queries(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        // With position 0, rfind can match only at the start of the string, so each of these is a
        // prefix test.
        if (c.rfind("outer_rect", 0) != 0 && c.rfind("current_monitor", 0) != 0 &&
            c.rfind("monitors", 0) != 0) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

TEST(Placement, CentresWithinTheMonitorNeverBeyondItsCorner) {
    struct Case {
        // No value stands for an unknown window size; the window then goes to the monitor's
        // corner.
        std::optional<Size> outer;
        Rect monitor;
        Position want;
    };
    // Each axis adds half the free space, cut toward zero and never below 0, to the monitor's
    // origin. In the first row x has 1280 - 1400 = -120 free and stays at -1280, while y gets
    // (1024 - 900) / 2 = 62. In the last row INT_MAX - 10 + 500 would overflow, so the result must
    // stop at INT_MAX.
    const Case cases[] = {
        {Size{1400, 900}, {-1280, 0, 1280, 1024}, {-1280, 62}},
        {Size{1201, 800}, {0, 0, 1920, 1080}, {359, 140}},
        {Size{1200, 1000}, {1920, 0, 1920, 1080}, {2280, 40}},
        {Size{1920, 1080}, {0, 0, 1920, 1080}, {0, 0}},
        {Size{1921, 1081}, {0, 0, 1920, 1080}, {0, 0}},  // half of -1 rounds to 0
        {Size{1918, 1077}, {10, 20, 1920, 1080}, {11, 21}},
        {Size{5000, 5000}, {100, -300, 800, 600}, {100, -300}},
        {std::nullopt, {-1280, 50, 1280, 1024}, {-1280, 50}},
        {Size{0, 0}, {INT_MAX - 10, INT_MIN, 1000, 0}, {INT_MAX, INT_MIN}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placement_on_monitor(c.outer, c.monitor), c.want)
            << c.monitor.x << "," << c.monitor.y;
    }
}

TEST(Placement, TvMonitorChoice) {
    const auto a = monitor("A", 0, 0, 1920, 1080);
    const auto b = monitor("B", 1920, 0, 1280, 1024);
    const auto a_renamed = monitor("A2", 0, 0, 1920, 1080);
    struct Case {
        std::vector<MonitorInfo> list;
        std::optional<MonitorInfo> current;
        std::optional<MonitorInfo> want;
    };
    // Monitors are told apart by area, not by name: the first one whose area differs from the
    // current one's is chosen, else the current one. An unknown current monitor gives the first
    // entry, and an empty list gives no choice even when a current monitor is known.
    const Case cases[] = {
        {{a}, a, a},
        {{a, b}, a, b},
        {{a, b}, b, a},
        {{a, b}, std::nullopt, a},
        {{b, a}, std::nullopt, b},
        {{a}, a_renamed, a_renamed},  // same area: the current one itself
        {{}, a, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_tv_monitor(c.list, c.current), c.want);
    }
}

TEST(TvScreen, NewWindowMovesToTheOtherMonitorAndGoesFullScreen) {
    FakeHost host;
    host.monitor_list = {monitor("A", 0, 0, 1920, 1080), monitor("B", 1920, 0, 1280, 1024)};
    host.initial_monitor = host.monitor_list[0];
    // Placement goes by this outer size, not by the 1200 by 800 of the spec. On B that gives x =
    // 1920 + (1280 - 1216) / 2 = 1952 and y = (1024 - 839) / 2 = 92, with the half cut off.
    host.initial_outer = Rect{0, 0, 1216, 839};
    EXPECT_TRUE(open_tv_screen(host).is_null());
    const auto& w = host.windows.at("tv-screen");
    EXPECT_EQ(w.spec.url, "/index.html");
    EXPECT_EQ(w.spec.title, "Orvanta TV Window");
    EXPECT_EQ(w.spec.width, 1200);
    EXPECT_EQ(w.spec.height, 800);
    EXPECT_TRUE(w.spec.resizable);
    EXPECT_FALSE(w.spec.external);
    EXPECT_FALSE(w.spec.maximized);
    EXPECT_TRUE(w.spec.decorations);
    // The order is part of the check: the window must be moved first, so that it is already on the
    // other monitor when full screen is switched on.
    EXPECT_EQ(
        without_queries(host.calls),
        (std::vector<std::string>{"create_window tv-screen", "set_position tv-screen 1952,92",
                                  "set_fullscreen tv-screen on", "show_and_focus tv-screen"}));
    EXPECT_EQ(is_tv_screen_open(host), true);
}

TEST(TvScreen, MonitorCasesAndReuse) {
    {
        FakeHost host;  // one monitor: centred on it
        host.monitor_list = {monitor("A", 0, 0, 1920, 1080)};
        host.initial_monitor = host.monitor_list[0];
        open_tv_screen(host);
        EXPECT_EQ(without_queries(host.calls)[1], "set_position tv-screen 352,120");
    }
    {
        FakeHost host;  // current monitor unknown: the first of the list
        host.monitor_list = {monitor("B", -1280, 0, 1280, 1024), monitor("A", 0, 0, 1920, 1080)};
        // Without an outer size nothing can be centred, so the expected position is the first
        // monitor's corner.
        host.initial_outer.reset();
        open_tv_screen(host);
        EXPECT_EQ(without_queries(host.calls)[1], "set_position tv-screen -1280,0");
    }
    {
        FakeHost host;  // no monitors: stays put, still full screen
        open_tv_screen(host);
        EXPECT_EQ(
            without_queries(host.calls),
            (std::vector<std::string>{"create_window tv-screen", "set_fullscreen tv-screen on",
                                      "show_and_focus tv-screen"}));
    }
    {
        FakeHost host;  // existing (e.g. minimised) window: no second window
        host.add_window("tv-screen");
        // The refused full screen is still recorded, and the window is shown regardless. The calls
        // are compared unfiltered here, so reuse must not even query sizes or monitors.
        host.failing = {"set_fullscreen"};
        EXPECT_TRUE(open_tv_screen(host).is_null());
        EXPECT_EQ(host.calls, (std::vector<std::string>{"set_fullscreen tv-screen on",
                                                        "show_and_focus tv-screen"}));
    }
}

TEST(TvScreen, FailuresAndClose) {
    FakeHost host;
    host.failing = {"create_window"};
    host.failure_text = "cannot build window";
    EXPECT_THROW(
        {
            try {
                open_tv_screen(host);
            } catch (const orv::CommandError& e) {
                EXPECT_STREQ(e.what(), "cannot build window");
                // Rethrown so that the surrounding EXPECT_THROW still sees the exception once its
                // text has been checked.
                throw;
            }
        },
        orv::CommandError);
    EXPECT_FALSE(host.windows.contains("tv-screen"));

    // Replacing the list lets create_window succeed again, so this open gets past creation.
    host.failing = {"show_and_focus", "set_position"};
    host.monitor_list = {monitor("A", 0, 0, 1920, 1080)};
    EXPECT_TRUE(open_tv_screen(host).is_null());  // later failures are ignored
    EXPECT_TRUE(close_tv_screen(host).is_null());
    EXPECT_EQ(is_tv_screen_open(host), false);
    EXPECT_TRUE(close_tv_screen(host).is_null());  // second close finds none

    host.add_window("tv-screen");
    host.failing = {"close_window"};
    host.failure_text = "close refused";
    try {
        close_tv_screen(host);
        // Reached only when the close did not throw, which must fail the test.
        ADD_FAILURE();
    } catch (const orv::CommandError& e) {
        EXPECT_STREQ(e.what(), "close refused");
    }
}

TEST(AycmWindow, UrlParsing) {
    // An empty second member marks a site that must be accepted.
    const std::pair<std::string, std::string> cases[] = {
        {"https://checkin.example.hu", ""},
        {"https://checkin.example.hu:8443", ""},
        {"", "Invalid AYCM URL: relative URL without a base"},
        {"checkin.example.hu", "Invalid AYCM URL: relative URL without a base"},
        {"http://checkin.example.hu", "Invalid AYCM URL: scheme is not https"},
        {"https://", "Invalid AYCM URL: empty host"},
        {"https://bad host", "Invalid AYCM URL: invalid domain character"},
        {"https://h:99999", "Invalid AYCM URL: invalid port number"},
    };
    for (const auto& [site, error] : cases) {
        SCOPED_TRACE(site);
        try {
            EXPECT_EQ(aycm_entry_url(site), site + "/ebl/index.php/checkpoint/belep");
            // Fails when a site was accepted although the table expects an error for it.
            EXPECT_EQ(error, "");
        } catch (const orv::CommandError& e) {
            EXPECT_EQ(e.what(), error);
        }
    }
}

TEST(AycmWindow, OpenThenReuse) {
    FakeHost host;
    // An empty site is refused before the host is touched, so not even a query is recorded.
    EXPECT_THROW(open_aycm_window(host, ""), orv::CommandError);
    EXPECT_TRUE(host.calls.empty());

    const std::string site = "https://checkin.example.hu";
    const std::string url = site + "/ebl/index.php/checkpoint/belep";
    EXPECT_TRUE(open_aycm_window(host, site).is_null());
    const auto& w = host.windows.at("aycm-entry");
    EXPECT_TRUE(w.spec.external);
    EXPECT_EQ(w.spec.url, url);
    EXPECT_EQ(w.spec.title, "AYCM belépés");
    EXPECT_EQ(w.spec.width, 1200);
    EXPECT_EQ(w.spec.height, 900);
    EXPECT_TRUE(w.spec.maximized);
    EXPECT_TRUE(w.spec.decorations);
    EXPECT_TRUE(w.spec.resizable);

    host.calls.clear();
    // The second open must navigate the existing window instead of creating another. The failed
    // navigation is not reported, and the window still comes forward.
    host.failing = {"navigate"};
    EXPECT_TRUE(open_aycm_window(host, site).is_null());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"navigate aycm-entry " + url,
                                                    "show_and_focus aycm-entry"}));
}

TEST(MainWindow, SetupPlacementAndSecondStart) {
    FakeHost host;
    place_main_window(host);  // no window: nothing
    bring_main_window_forward(host);
    EXPECT_TRUE(host.calls.empty());

    host.initial_monitor = monitor("A", 0, 0, 1000, 800);
    // The free space is 1000 - 1216 = -216 and 800 - 1039 = -239, so both offsets are held at 0.
    host.initial_outer = Rect{0, 0, 1216, 1039};  // larger than the monitor: its corner
    host.add_window("main");
    place_main_window(host);
    EXPECT_EQ(without_queries(host.calls), std::vector<std::string>{"set_position main 0,0"});

    host.calls.clear();
    // With no known monitor there is nothing to centre on, so the window must stay where it is.
    host.windows.at("main").monitor.reset();
    place_main_window(host);
    EXPECT_TRUE(without_queries(host.calls).empty());
    bring_main_window_forward(host);
    EXPECT_EQ(without_queries(host.calls), std::vector<std::string>{"show_and_focus main"});
}
