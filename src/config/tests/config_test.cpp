/*
 * Pins the values of the built configuration record and the decisions of the address and
 * permission checks. The checks are pure functions of their arguments, so most tests walk a table
 * of inputs with the expected answer and need no setup. The record tests read the shared instance,
 * whose literals are repeated here on purpose of comparison, so a changed value has to be changed
 * in both places.
 */
#include "orv/config/config.hpp"

#include <gtest/gtest.h>

#include "orv/config/permissions.hpp"

using namespace orv::config;

TEST(ConfigRecord, MainWindowAndIdentity) {
    const auto& c = app_config();
    EXPECT_EQ(c.product_name, "Orvanta");
    // The version is spelled out here and again in the path suffix expected by UpdateRequestPath;
    // a new build version has to reach both.
    EXPECT_EQ(c.version, "26.9.9");
    EXPECT_EQ(c.identifier, "com.orvanta.desktop");
    // ASSERT rather than EXPECT: it ends the test on a wrong count, before the index below could
    // read past an empty list.
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Orvanta");
    EXPECT_EQ(w.width, 1200);
    EXPECT_EQ(w.height, 1000);
    EXPECT_FALSE(w.drag_drop_enabled);
    // The builder leaves center, resizable and fullscreen alone, so these three lines check the
    // defaults of WindowRecord.
    EXPECT_FALSE(w.center);
    EXPECT_TRUE(w.resizable);
    EXPECT_FALSE(w.fullscreen);
    EXPECT_EQ(c.updater.install_mode, "passive");
}

TEST(ConfigRecord, UpdateRequestPath) {
    const std::string tmpl =
        "https://updates.example/update/orvanta/desktop/{{target}}-{{arch}}/{{current_version}}";
    // A target other than this build's own shows that the platform comes from the argument and not
    // from updater_target().
    EXPECT_EQ(fill_update_endpoint(tmpl, "windows", "x86_64", "26.9.9"),
              "https://updates.example/update/orvanta/desktop/windows-x86_64/26.9.9");
    const auto& ep = app_config().updater.endpoints.at(0);
    // Only the end of the address is compared, which leaves the host free to differ with the build
    // settings.
    EXPECT_TRUE(fill_update_endpoint(ep, updater_target(), updater_arch(), app_config().version)
                    .ends_with("/update/orvanta/desktop/linux-x86_64/26.9.9"));
}

TEST(ShellOpen, AllowedSchemes) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.org", true},
        {"http://a", true},
        {"mailto:info@x.hu", true},
        {"tel:+3612345", false},
        {"tel:06123", true},
        {"https://", false},
        {"http://-x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://x", false},
        {"HTTPS://x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The streamed address identifies the failing row, since every row reports from this same
        // line.
        EXPECT_EQ(shell_open_allowed(c.url), c.allowed) << c.url;
    }
}

TEST(Permissions, OnlyMainHoldsFrameworkOperations) {
    // Labels and operations are compared exactly, so "Main" gets nothing. "tv-screen" is refused
    // even "app|version", which `main` holds, because the label is tested before the operation
    // list is searched.
    struct Case {
        const char* label;
        const char* op;
        bool allowed;
    } cases[] = {
        {"main", "window|set_fullscreen", true}, {"main", "window|set_size", true},
        {"main", "window|close", false},         {"main", "window|set_position", false},
        {"main", "fs|write_file", true},         {"main", "fs|read_file", false},
        {"main", "fs|read_dir", false},          {"main", "updater|check", true},
        {"main", "process|restart", true},       {"main", "shell|open", true},
        {"main", "shell|execute", false},        {"main", "event|listen", true},
        {"tv-screen", "event|listen", false},    {"tv-screen", "window|set_fullscreen", false},
        {"tv-screen", "app|version", false},     {"aycm-entry", "shell|open", false},
        {"Main", "app|version", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(framework_operation_allowed(c.label, c.op), c.allowed) << c.label << " " << c.op;
    }
}

TEST(Permissions, EachWindowCallsOnlyItsOwnCommands) {
    // For `main` the label alone decides and the command name is not looked up, so its rows do not
    // prove that such commands exist. For "tv-screen" the name must be in a short list, and any
    // other label, the empty one included, is refused.
    struct Case {
        const char* label;
        const char* command;
        bool allowed;
    } cases[] = {
        {"main", "open_terminal_with_command_sync", true},
        {"main", "docker_registry_login", true},
        {"main", "stop_payment_gateway", true},
        {"main", "get_platform", true},
        {"tv-screen", "get_platform", true},
        {"tv-screen", "is_tv_screen_open", true},
        {"tv-screen", "open_terminal_with_command_sync", false},
        {"tv-screen", "open_terminal_with_command", false},
        {"tv-screen", "docker_registry_login", false},
        {"tv-screen", "stop_payment_gateway", false},
        {"tv-screen", "install_terminal_apk", false},
        {"tv-screen", "open_url", false},
        {"tv-screen", "open_tv_screen", false},
        {"aycm-entry", "get_platform", false},
        {"aycm-entry", "open_url", false},
        {"Main", "get_platform", false},
        {"", "get_platform", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(command_allowed(c.label, c.command), c.allowed) << c.label << " " << c.command;
    }
}

TEST(Permissions, DocumentsScope) {
    // The empty path stands for Documents itself.
    EXPECT_TRUE(documents_scope_allows(""));
    EXPECT_TRUE(documents_scope_allows("report.pdf"));
    // A slash anywhere means the entry lies deeper than directly inside Documents.
    EXPECT_FALSE(documents_scope_allows("sub/report.pdf"));
    // The dot names contain no slash, so they need their own refusal.
    EXPECT_FALSE(documents_scope_allows(".."));
    EXPECT_FALSE(documents_scope_allows("."));
}
