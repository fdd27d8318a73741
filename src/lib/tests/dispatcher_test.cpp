/*
 * Holds the command dispatcher to a hand-written table of names, modes and required keys, and
 * checks how calls are refused, run and answered. The same table drives the comparison with
 * command_table, the argument errors for each key and the check of which thread answers. Row order
 * matters, because rows are compared by index and the thread test takes the first 13. Calls go
 * through CommandHarness, whose fake host records windows, events and opened addresses, so a test
 * can tell that a refused command had no effect.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "orv/lib/testing/harness.hpp"

using namespace orv::lib;
using namespace orv::lib::testing;
using orv::Json;

namespace {

// One row of the expected table. The order of keys counts too: it is the order in which missing
// keys are reported.
struct Expected {
    std::string name;
    Mode mode;
    std::vector<std::string> keys;
};

// Built on the first call and kept until the program ends, so references to its rows stay valid. A
// new command needs its row here at the same position as in command_table, and the two size checks
// of 33 raised.
const std::vector<Expected>& expected_table() {
    static const std::vector<Expected> rows = {
        {"open_url", Mode::Inline, {"url"}},
        {"get_platform", Mode::Task, {}},
        {"get_local_ip", Mode::Inline, {}},
        {"get_local_ips", Mode::Inline, {}},
        {"get_usb_devices", Mode::Inline, {}},
        {"terminal_usb_supported", Mode::Inline, {}},
        {"open_tv_screen", Mode::Inline, {}},
        {"close_tv_screen", Mode::Inline, {}},
        {"is_tv_screen_open", Mode::Inline, {}},
        {"open_aycm_window", Mode::Inline, {}},
        {"start_stdin_barcode_listener", Mode::Inline, {}},
        {"open_terminal_with_command", Mode::Task, {"command"}},
        {"open_terminal_with_command_sync", Mode::Task, {"command"}},
        {"stop_payment_gateway", Mode::Task, {}},
        {"restart_payment_gateway", Mode::Task, {}},
        {"get_payment_gateway_status", Mode::Task, {}},
        {"check_docker_available", Mode::Task, {}},
        {"get_orvanta_containers", Mode::Task, {}},
        {"check_swarm_mode", Mode::Task, {}},
        {"enable_swarm_mode", Mode::Task, {}},
        {"docker_registry_login", Mode::Task, {"registry", "username", "password"}},
        {"get_docker_stacks", Mode::Task, {}},
        {"inspect_container", Mode::Task, {"id"}},
        {"deploy_stack", Mode::Task, {"stackName"}},
        {"remove_stack", Mode::Task, {"stackName"}},
        {"reconfigure_orvanta_network", Mode::Task, {}},
        {"pull_orvanta_api_image", Mode::Task, {}},
        {"restart_orvanta_api_service", Mode::Task, {}},
        {"refresh_orvanta_api_service", Mode::Task, {}},
        {"pull_and_check_image", Mode::Task, {"image"}},
        {"redeploy_service", Mode::Task, {"image", "serviceName"}},
        {"list_terminal_usb_devices", Mode::Task, {}},
        {"install_terminal_apk", Mode::Task, {"serial"}},
    };
    return rows;
}

// For deploy_stack and stackName this gives "invalid args `stackName` for command `deploy_stack`:
// command deploy_stack missing required key stackName".
std::string missing_text(const std::string& cmd, const std::string& key) {
    return "invalid args `" + key + "` for command `" + cmd + "`: command " + cmd +
           " missing required key " + key;
}

// A harness whose barcode listener reads an empty pipe, never the test's own input.
struct EmptyInput {
    int fds[2];
    EmptyInput() { EXPECT_EQ(::pipe(fds), 0); }
    ~EmptyInput() {
        // The write end first: a listener reading the other end sees the end of input.
        ::close(fds[1]);
        ::close(fds[0]);
    }
};

ShellSettings test_settings(int barcode_fd) {
    ShellSettings s = default_shell_settings();
    s.barcode_fd = barcode_fd;
    s.ip_probe = "127.0.0.1";
    s.aycm_site = "https://checkin.test";
    return s;
}

}  // namespace

TEST(CommandTable, HoldsExactlyTheCommandsWithTheirModesAndKeys) {
    const auto& table = command_table();
    // Both sizes are asserted first because the loop uses one index for both tables; with unequal
    // sizes it could read past the end of the shorter one.
    ASSERT_EQ(table.size(), 33u);
    ASSERT_EQ(expected_table().size(), 33u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& want = expected_table()[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(table[i].name, want.name);
        EXPECT_EQ(table[i].mode, want.mode);
        // Copied into a vector so that == compares number, order and text of the keys at once.
        EXPECT_EQ(std::vector<std::string>(table[i].keys.begin(), table[i].keys.end()), want.keys);
        EXPECT_NE(table[i].body, nullptr);
    }
}

TEST(Dispatcher, UnknownNamesAreDeclinedUntouched) {
    CommandHarness h;
    // Near misses of real names: other case, a space at either end, a letter short, empty. Only an
    // exact match counts; for the rest dispatch returns false and the answer callback is not
    // called.
    for (const std::string name : {"Open_url", "open_url ", " open_url", "open_ur", "",
                                   "OPEN_TV_SCREEN", "plugin:app|version"}) {
        SCOPED_TRACE(name);
        bool touched = false;
        EXPECT_FALSE(
            h.dispatcher.dispatch(name, Json::object(), [&](CommandOutcome) { touched = true; }));
        EXPECT_FALSE(touched);
    }
}

TEST(Dispatcher, ArgumentErrorsRejectBeforeTheBodyRuns) {
    CommandHarness h;
    // The detail text repeats the value for numbers and booleans, but names just the kind for
    // null, sequences and maps.
    const std::vector<std::pair<Json, std::string>> wrong_types = {
        {5, "invalid type: integer `5`, expected a string"},
        {-7, "invalid type: integer `-7`, expected a string"},
        {1.5, "invalid type: floating point `1.5`, expected a string"},
        {true, "invalid type: boolean `true`, expected a string"},
        {nullptr, "invalid type: null, expected a string"},
        {Json::array({"a"}), "invalid type: sequence, expected a string"},
        {Json::object({{"a", 1}}), "invalid type: map, expected a string"},
    };
    for (const auto& row : expected_table()) {
        SCOPED_TRACE(row.name);
        for (std::size_t k = 0; k < row.keys.size(); ++k) {
            // Every key before this one is present and valid; this one is missing, mistyped or
            // the payload is bytes.
            Json args = Json::object();
            // For docker_registry_login with k = 1, registry is "x" while username and password
            // are both absent, and the error must name username: the first key that fails is the
            // one reported.
            for (std::size_t j = 0; j < k; ++j) args[row.keys[j]] = "x";
            const std::string& key = row.keys[k];
            auto missing = h.call(row.name, args);
            EXPECT_TRUE(missing.found);
            EXPECT_FALSE(missing.ok);
            EXPECT_EQ(missing.error, missing_text(row.name, key));
            // A refused call still has to answer, and exactly once.
            EXPECT_EQ(missing.answers, 1);
            for (const auto& [value, detail] : wrong_types) {
                Json bad = args;
                bad[key] = value;
                auto r = h.call(row.name, bad);
                EXPECT_EQ(r.error,
                          "invalid args `" + key + "` for command `" + row.name + "`: " + detail);
            }
            // A bytes payload cannot carry the earlier keys, so it always fails at the first one
            // and is tried only there.
            if (k == 0) {
                auto bytes = h.call_bytes(row.name, RawBytes{1, 2, 3});
                EXPECT_EQ(bytes.error, "invalid args `" + key + "` for command `" + row.name +
                                           "`: command " + row.name + " expected a value for key " +
                                           key + " but the IPC call used a bytes payload");
                // A non-object JSON payload has no keys at all.
                EXPECT_EQ(h.call(row.name, Json::array()).error, missing_text(row.name, key));
            }
        }
    }
    // Nothing ran: no window, no terminal output, nothing opened.
    EXPECT_EQ(h.host.windows.size(), 1u);
    EXPECT_TRUE(h.host.events().empty());
    EXPECT_TRUE(h.host.opened_urls.empty());
}

// An inline command runs on the window thread: an argument far longer than any it takes is
// refused before its body works through it; one at the bound still reaches the body.
TEST(Dispatcher, InlineCommandsRefuseOverlongArguments) {
    CommandHarness h;
    const std::string at_bound = "https://" + std::string(kInlineArgLimit - 8, 'a');
    const auto fits = h.call("open_url", {{"url", at_bound}});
    EXPECT_TRUE(fits.ok) << fits.error;
    EXPECT_EQ(h.host.opened_urls.size(), 1u);
    // One byte over the bound, then 64 MiB; both get the same short error, which gives the limit
    // and does not repeat the argument.
    for (const std::size_t size : {kInlineArgLimit + 1, std::size_t{64} << 20}) {
        const auto r = h.call("open_url", {{"url", "https://" + std::string(size - 8, 'a')}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "invalid args `url` for command `open_url`: longer than " +
                               std::to_string(kInlineArgLimit) + " bytes");
    }
    EXPECT_EQ(h.host.opened_urls.size(), 1u);
}

TEST(Dispatcher, InlineCommandsAnswerBeforeReturningAndTasksOnTheRuntime) {
    // Declared before the harness and so destroyed after it: the listener's descriptor stays open
    // for as long as the harness exists.
    EmptyInput stdin_pipe;
    CommandHarness h(test_settings(stdin_pipe.fds[0]));
    const auto caller = std::this_thread::get_id();
    // The shell's own rows; the subsystems' bodies are exercised by their own tests (they run
    // real tools), while the table test above holds their modes.
    for (std::size_t i = 0; i < 13; ++i) {
        // The last index, 12, is open_terminal_with_command_sync. Inserting a row above it changes
        // which bodies really run here, so the bound has to move with the table.
        const auto& row = expected_table()[i];
        SCOPED_TRACE(row.name);
        Json args = Json::object();
        for (const auto& k : row.keys) args[k] = k == "url" ? "about:blank" : "";
        // The command `true` ends at once without output, so these two rows answer quickly.
        if (row.name == "open_terminal_with_command" ||
            row.name == "open_terminal_with_command_sync") {
            args["command"] = "true";
        }
        std::promise<std::thread::id> answered_on;
        auto fut = answered_on.get_future();
        // The callback copies `inside` at the moment it answers: still true means that dispatch
        // had not returned yet. A task may answer before or after that point, so task rows are
        // judged by thread alone.
        bool answered_inside = false;
        bool inside = true;
        ASSERT_TRUE(h.dispatcher.dispatch(row.name, args, [&](CommandOutcome) {
            answered_inside = inside;
            answered_on.set_value(std::this_thread::get_id());
        }));
        inside = false;
        // The wait is bounded, so a command that never answers fails the test here instead of
        // hanging it in get().
        ASSERT_EQ(fut.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        auto thread = fut.get();
        if (row.mode == Mode::Inline) {
            EXPECT_TRUE(answered_inside);
            EXPECT_EQ(thread, caller);
        } else {
            EXPECT_NE(thread, caller);
        }
    }
}

TEST(Dispatcher, ExtraKeysIgnoredAndShellAnswers) {
    EmptyInput stdin_pipe;
    CommandHarness h(test_settings(stdin_pipe.fds[0]));
    auto r = h.call("open_url", {{"url", "https://example.test/a"}, {"extra", 1}});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(h.host.opened_urls, std::vector<std::string>{"https://example.test/a"});
    EXPECT_EQ(h.call("get_platform").value, "linux");
    EXPECT_EQ(h.call("terminal_usb_supported").value, true);
    // A bytes payload is refused only when a key is looked up in it; this command has no keys and
    // answers as usual.
    EXPECT_EQ(h.call_bytes("terminal_usb_supported", {}).value, true);
    EXPECT_EQ(h.call("is_tv_screen_open").value, false);
    auto ips = h.call("get_local_ips");
    EXPECT_TRUE(ips.ok);
    EXPECT_TRUE(ips.value.is_array());
    auto ip = h.call("get_local_ip");
    EXPECT_TRUE(ip.ok) << ip.error;
    EXPECT_EQ(ip.value, "127.0.0.1");
    auto ports = h.call("get_usb_devices");
    // The machine may have no serial port, so either a list or this exact error passes.
    EXPECT_TRUE(ports.ok ? ports.value.is_array() : ports.error == "No ports found");
}
