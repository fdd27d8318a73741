#include "orv/payment_gateway/gateway.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "orv/lib/app.hpp"
#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/lib/testing/fake_host.hpp"
#include "orv/lib/testing/harness.hpp"
#include "orv/platform/process.hpp"
#include "orv/terminal_adb/installer.hpp"

namespace fs = std::filesystem;
using orv::OrderedJson;
using namespace orv::payment_gateway;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives an empty string instead of an error; process_gone() relies on
// this for a pid that has no /proc entry.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Polls a condition the gateway reaches on its own (process output, its listener coming up),
// with a limit for a loaded two-core machine (the sanitized gateway starts slowly there).
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 60s) {
    // The steady clock keeps the limit right even if the wall clock is changed during the wait.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts. With a limit of zero this is the only check.
    return condition();
}

// A process is gone when it no longer exists or is a zombie waiting for its reaper.
bool process_gone(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    // The program name stands in parentheses and may hold spaces or parentheses of its own, so the
    // search runs from the right. In `12 (a) b) Z 1` the last `)` ends the name and the state
    // letter `Z` is two places after it.
    const auto close_paren = stat.rfind(')');
    return close_paren != std::string::npos && stat.size() > close_paren + 2 &&
           (stat[close_paren + 2] == 'Z' || stat[close_paren + 2] == 'X');
}

// The whole entry must match, including the `[stdout] ` or `[stderr] ` prefix; part of a line is
// not enough.
bool has_line(const OrderedJson& record, const std::string& line) {
    for (const auto& entry : record["logs"]) {
        if (entry == line) return true;
    }
    return false;
}

class GatewayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orv-gateway-test-XXXXXX";
        root_ = ::mkdtemp(pattern);
        paths_.resource_dir = root_ / "resources";
        paths_.roaming_dir = root_ / "roaming";
        paths_.local_dir = root_ / "local";
        paths_.exe_dir = root_;
        // Only the resource folder is made here. The roaming and local folders stay absent until a
        // start or script() creates them, and the taken-port test depends on that to show that
        // nothing was touched.
        fs::create_directories(paths_.resource_dir / "payment-gateway");
        fs::copy_file(FAKE_GATEWAY_PATH, source());
        settings_.port = orv::lib::testing::free_port();
    }

    void TearDown() override {
        // The shell goes before the folders, so its objects are destroyed while the paths they
        // were given still exist.
        shell_.reset();
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the teardown.
        fs::remove_all(root_, ec);
    }

    fs::path source() const {
        return paths_.resource_dir / "payment-gateway" / kGatewayExecutableName;
    }
    fs::path work_dir() const { return paths_.roaming_dir / "payment-gateway"; }
    // Where a start puts its copy of source() and runs it from. Tests compare this path with the
    // program the process reports, to tell the copy from the original.
    fs::path running_copy() const {
        return paths_.local_dir / "payment-gateway" / kGatewayExecutableName;
    }

    // The stand-in's script, read from its working folder.
    void script(const std::string& lines) {
        // A script is often written before the first start, when the supervisor has not made this
        // folder yet.
        fs::create_directories(work_dir());
        std::ofstream(work_dir() / "fake-gateway.conf") << lines;
    }

    // The desktop shell's own dispatcher and command table over a fake windowing layer, with
    // a gateway that probes the test's port.
    struct Shell {
        Shell(const orv::platform::AppPaths& paths, const GatewaySettings& settings)
            : host(paths),
              gateway(paths, settings),
              dispatcher(orv::lib::CommandContext{host, runtime, gateway, installer, barcode,
                                                  orv::lib::default_shell_settings()}) {
            host.add_window("main");
        }
        // The dispatcher's context is built from the members above it, so it must stay last:
        // members are constructed in this order and destroyed in reverse.
        orv::lib::testing::FakeHost host;
        orv::lib::Runtime runtime;
        Gateway gateway;
        orv::terminal_adb::TerminalInstaller installer;
        orv::lib::BarcodeListener barcode;
        orv::lib::CommandDispatcher dispatcher;
    };

    // Created by the first call, which lets a test adjust settings_ or the folders beforehand.
    // There is no lock, so a test with several threads must call this once before it starts them.
    Shell& shell() {
        if (!shell_) shell_ = std::make_unique<Shell>(paths_, settings_);
        return *shell_;
    }
    Gateway& gateway() { return shell().gateway; }

    // Turns the dispatcher's callback into a plain return value. The promise is held through a
    // shared pointer because a promise cannot be copied, and the callback needs its own hold on it
    // if the answer comes after dispatch() has returned.
    orv::lib::CommandOutcome call(const std::string& name) {
        auto answer = std::make_shared<std::promise<orv::lib::CommandOutcome>>();
        auto future = answer->get_future();
        const bool found = shell().dispatcher.dispatch(
            name, orv::Json::object(),
            [answer](orv::lib::CommandOutcome out) { answer->set_value(std::move(out)); });
        EXPECT_TRUE(found) << name;
        EXPECT_EQ(future.wait_for(20s), std::future_status::ready) << name;
        return future.get();
    }

    // A command that must answer a record.
    OrderedJson record_of(const std::string& name) {
        // A rejection fails the test here with its text, but the value is still returned, so the
        // caller's own checks run as well.
        auto out = call(name);
        EXPECT_TRUE(out.ok) << name << ": " << out.error;
        return out.value;
    }
    OrderedJson status() { return record_of("get_payment_gateway_status"); }
    OrderedJson restart() { return record_of("restart_payment_gateway"); }
    OrderedJson stop() { return record_of("stop_payment_gateway"); }
    // A command that must be rejected; answers its text.
    std::string rejection_of(const std::string& name) {
        auto out = call(name);
        EXPECT_FALSE(out.ok) << name;
        return out.error;
    }

    // The start-up task's body, run here so the test knows when it is done.
    void launch() { orv::lib::start_gateway_at_launch(gateway()); }
    // The shell's own exit hook. It also bars later starts: a launch() after it leaves nothing
    // running.
    void exit_program() { orv::lib::on_exit(shell().runtime, gateway()); }

    // Returns the last record seen, even when the limit ran out. The wait itself reports no
    // failure; the caller's expectations do, and they then show the state the gateway was stuck
    // in.
    OrderedJson status_until(const std::function<bool(const OrderedJson&)>& want) {
        OrderedJson last;
        eventually([&] {
            last = status();
            return want(last);
        });
        return last;
    }

    // One text is expected in three places: the log entry, the record's `error` and the rejection
    // of a restart.
    std::string port_message() const {
        return "A " + std::to_string(settings_.port) +
               "-as portot másik folyamat használja. Állítsd le a külön futó szolgáltatást, majd "
               "indítsd újra innen.";
    }

    fs::path root_;
    orv::platform::AppPaths paths_;
    // Handed over when the shell is built, so a change has to come before the test's first command
    // or hook.
    GatewaySettings settings_;
    std::unique_ptr<Shell> shell_;
};

// Keeps the order in which the object yields its members, so comparing with a list checks the
// order as well as the names.
std::vector<std::string> keys_of(const OrderedJson& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

const std::vector<std::string> kRecordKeys = {"supported", "running",     "healthy", "pid",
                                              "health",    "healthError", "error",   "logs"};

TEST_F(GatewayTest, LaunchStartsTheCopyWithServeInTheRoamingFolderAndBecomesHealthy) {
    // The copy is checked right after this call without polling: it has to be in place by the time
    // the start returns. The listener may come up later, so health is polled.
    launch();
    EXPECT_TRUE(fs::is_regular_file(running_copy()));

    const auto record = status_until([](const OrderedJson& r) { return r["healthy"] == true; });
    EXPECT_EQ(keys_of(record), kRecordKeys);
    EXPECT_EQ(record["supported"], true);
    EXPECT_EQ(record["running"], true);
    EXPECT_TRUE(record["pid"].is_number_unsigned());
    EXPECT_TRUE(record["healthError"].is_null());
    EXPECT_TRUE(record["error"].is_null());
    // Members of every object come back in byte order of their keys.
    EXPECT_EQ(record["health"].dump(),
              R"({"devices":{"sim-a":"unknown","sim-b":"ready"},"status":"ok","version":"fake"})");
    EXPECT_TRUE(
        has_line(record, "[stdout] listening on 127.0.0.1:" + std::to_string(settings_.port)));

    // The stand-in notes each start in its working folder: the copy ran, with only `serve`.
    const std::string started = read_file(work_dir() / "fake-gateway.log");
    // Comparing the whole file, not searching in it, also shows that there was a single start and
    // that the pid in the record belongs to the copy and not to the bundled original.
    EXPECT_EQ(started, "pid=" + std::to_string(record["pid"].get<int>()) +
                           " exe=" + running_copy().string() + " args=serve token=set\n");
}

TEST_F(GatewayTest, SetupStartsTheGatewayInTheBackground) {
    // Unlike launch(), this hook may return before the gateway has started, so the state is only
    // reached by polling.
    orv::lib::on_setup(shell().host, shell().runtime, gateway());
    const auto record = status_until([](const OrderedJson& r) { return r["healthy"] == true; });
    EXPECT_EQ(record["running"], true);
}

TEST_F(GatewayTest, FirstStartLeavesAPrivateEnvWithATokenAndKeepsAnExistingOne) {
    launch();
    const fs::path env = work_dir() / ".env";
    struct stat st {};
    ASSERT_EQ(::stat(env.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string first = read_file(env);
    // regex_match has to cover the full text, so the file holds these two lines in this order and
    // nothing else.
    EXPECT_TRUE(
        std::regex_match(first, std::regex("GATEWAY_AUTH_TOKEN=[A-Za-z0-9_-]{43}\nGATEWAY_PORT=" +
                                           std::to_string(settings_.port) + "\n")))
        << first;

    // A restart goes through the whole start again, so a token made anew each time would show up
    // as changed file contents.
    restart();
    EXPECT_EQ(read_file(env), first);
    // A file with this name part would be a leftover from writing `.env`.
    for (const auto& entry : fs::directory_iterator(work_dir())) {
        EXPECT_EQ(entry.path().filename().string().find(".env.tmp"), std::string::npos);
    }
    // Nothing of it reaches the status record.
    const std::string token = first.substr(19, 43);
    // The search covers the dump of the entire record, so a token in a log line or an error text
    // would be found too.
    EXPECT_EQ(status().dump().find(token), std::string::npos);
}

TEST_F(GatewayTest, StatusWhileStartingShowsRunningButNotHealthy) {
    // With no listener the process stays up but never answers, which holds the short starting
    // phase still long enough to look at it.
    script("listen=0\n");
    launch();
    const auto record = status();
    EXPECT_EQ(keys_of(record), kRecordKeys);
    EXPECT_EQ(record["running"], true);
    EXPECT_EQ(record["healthy"], false);
    EXPECT_TRUE(record["health"].is_null());
    EXPECT_TRUE(record["error"].is_null());
    const std::string error = record["healthError"];
    // rfind with position 0 can only match at the start, so this is a prefix test. The reason
    // after the colon is left open.
    EXPECT_EQ(error.rfind("error sending request for url (http://127.0.0.1:" +
                              std::to_string(settings_.port) + "/v1/health): ",
                          0),
              0u)
        << error;
}

TEST_F(GatewayTest, PortTakenByAnotherGatewayFailsTheStartAndTouchesNothing) {
    // A gateway the desktop program did not start, listening on the port.
    const fs::path other = root_ / "other";
    fs::create_directories(other);
    // The foreign gateway reads the port from the `.env` in its own working folder, which is why
    // it needs a separate one.
    std::ofstream(other / ".env") << "GATEWAY_PORT=" << settings_.port << "\n";
    orv::platform::ProcessSpec spec;
    spec.program = FAKE_GATEWAY_PATH;
    spec.args = {"serve"};
    spec.cwd = other;
    auto foreign = orv::platform::Child::spawn(spec);
    // The record is healthy although the supervisor has started nothing: health comes from asking
    // the port, whoever listens there, while `running` and `pid` describe the supervisor's own
    // process.
    ASSERT_TRUE(eventually([&] { return status()["healthy"] == true; }));

    // The launch hook has no caller to answer, so its failure is looked for in the log. The sink
    // keeps up to 8 entries, so a second message would be seen and fail the count of one. The
    // logger is dropped right after the launch because the registry is shared by the whole process
    // and refuses a second logger of the same name.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    auto logger = std::make_shared<spdlog::logger>("orvanta_lib", sink);
    spdlog::register_logger(logger);
    launch();
    spdlog::drop("orvanta_lib");
    const auto logged = sink->last_formatted();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("[error] NAV kassza: " + port_message()), std::string::npos)
        << logged[0];

    // Both folders are still missing, so the port is checked before the working folder, the `.env`
    // or the copy is made.
    EXPECT_FALSE(fs::exists(paths_.roaming_dir));
    EXPECT_FALSE(fs::exists(paths_.local_dir));
    const auto record = status();
    EXPECT_EQ(record["running"], false);
    EXPECT_TRUE(record["pid"].is_null());
    EXPECT_EQ(record["healthy"], true);  // the other one answers
    EXPECT_EQ(record["error"], port_message());

    EXPECT_EQ(rejection_of("restart_payment_gateway"), port_message());
    // Neither the failed launch nor the failed restart may end a process that the supervisor does
    // not own.
    EXPECT_FALSE(process_gone(foreign->pid()));
    foreign->kill_tree();
}

TEST_F(GatewayTest, MissingExecutableNamesTheFullPath) {
    fs::remove(source());
    // A restart is used because its answer carries the message; launch() returns none, so further
    // down the text is read from the record.
    EXPECT_EQ(rejection_of("restart_payment_gateway"),
              "Hiányzó NAV kassza bináris: " + source().string());
    // A folder of that name is no executable either.
    fs::create_directory(source());
    launch();
    EXPECT_EQ(status()["error"], "Hiányzó NAV kassza bináris: " + source().string());
}

TEST_F(GatewayTest, CrashIsReportedUntilARestartClearsIt) {
    script("listen=0\nstdout_lines=2\nexit_after_ms=0\nexit_code=3\n");
    launch();
    const auto crashed = status_until([](const OrderedJson& r) { return r["running"] == false; });
    EXPECT_TRUE(crashed["pid"].is_null());
    EXPECT_EQ(crashed["error"], "A NAV kassza folyamat leállt: exit code: 3");
    // Asked a second time on purpose: reading the status must not use up the exit notice.
    EXPECT_EQ(status()["error"], "A NAV kassza folyamat leállt: exit code: 3");
    // The exit can be noticed before the last output has been collected, so the line is waited
    // for.
    EXPECT_TRUE(eventually([&] { return has_line(status(), "[stdout] out line 2"); }));

    script("");
    const auto restarted = restart();
    EXPECT_EQ(restarted["running"], true);
    EXPECT_TRUE(restarted["error"].is_null());
    EXPECT_FALSE(has_line(restarted, "[stdout] out line 2"));  // emptied for the new process
    EXPECT_TRUE(eventually([&] { return status()["healthy"] == true; }));
}

TEST_F(GatewayTest, StartWithoutReplaceRestartsAGatewayThatEndedOnItsOwn) {
    script("listen=0\nexit_after_ms=0\nexit_code=1\n");
    launch();
    // The end of the process has to be noticed first; a launch while the old one still counts as
    // running would change nothing.
    ASSERT_TRUE(eventually([&] { return status()["running"] == false; }));
    script("");
    launch();
    const auto record = status();
    EXPECT_EQ(record["running"], true);
    EXPECT_TRUE(record["error"].is_null());

    // While it runs, a start without replace changes nothing.
    const auto pid = record["pid"];
    launch();
    EXPECT_EQ(status()["pid"], pid);
}

TEST_F(GatewayTest, RestartReplacesTheRunningTree) {
    script("spawn_child=1\nignore_sigterm=1\n");
    launch();
    // The file appears once the child has been started; restarting earlier could miss the child
    // this test is about.
    ASSERT_TRUE(eventually([&] { return fs::exists(work_dir() / "child.pid"); }));
    const pid_t old_pid = status()["pid"];
    const pid_t old_child = std::stoi(read_file(work_dir() / "child.pid"));
    fs::remove(work_dir() / "child.pid");

    const auto record = restart();
    EXPECT_EQ(record["running"], true);
    EXPECT_NE(record["pid"], old_pid);
    // The old process must be gone when restart() returns. Its child is polled for, since its end
    // may become visible a little later.
    EXPECT_TRUE(process_gone(old_pid));
    EXPECT_TRUE(eventually([&] { return process_gone(old_child); }));
    const pid_t new_pid = record["pid"];
    EXPECT_FALSE(process_gone(new_pid));
}

TEST_F(GatewayTest, StopKillsTheGatewayAndEveryProcessItStarted) {
    script("spawn_child=1\nignore_sigterm=1\nstdout_lines=3\n");
    launch();
    ASSERT_TRUE(eventually([&] { return fs::exists(work_dir() / "child.pid"); }));
    ASSERT_TRUE(eventually([&] { return status()["healthy"] == true; }));
    const pid_t pid = status()["pid"];
    const pid_t grandchild = std::stoi(read_file(work_dir() / "child.pid"));

    const auto record = stop();
    EXPECT_EQ(keys_of(record), kRecordKeys);
    EXPECT_EQ(record["running"], false);
    EXPECT_TRUE(record["pid"].is_null());
    EXPECT_EQ(record["healthy"], false);
    // Nothing answers on the port any more, so there is a health error, yet `error` stays null: a
    // requested stop is not a failure.
    EXPECT_TRUE(record["healthError"].is_string());
    EXPECT_TRUE(record["error"].is_null());
    EXPECT_TRUE(has_line(record, "[stdout] out line 3"));  // a stop keeps the lines
    EXPECT_TRUE(process_gone(pid));
    EXPECT_TRUE(eventually([&] { return process_gone(grandchild); }));

    // A second stop finds nothing and succeeds.
    EXPECT_EQ(stop()["running"], false);
}

TEST_F(GatewayTest, StopAfterAnExitClearsTheExitNotice) {
    script("listen=0\nexit_after_ms=0\nexit_code=3\n");
    launch();
    ASSERT_TRUE(eventually([&] { return status()["running"] == false; }));
    // There is no process left to end here; what the stop changes is the notice, which the record
    // would otherwise keep showing.
    const auto record = stop();
    EXPECT_EQ(record["running"], false);
    EXPECT_TRUE(record["error"].is_null());
}

TEST_F(GatewayTest, ExitStopsTheGatewayTree) {
    script("spawn_child=1\nignore_sigterm=1\n");
    launch();
    ASSERT_TRUE(eventually([&] { return fs::exists(work_dir() / "child.pid"); }));
    const pid_t pid = status()["pid"];
    const pid_t grandchild = std::stoi(read_file(work_dir() / "child.pid"));
    exit_program();
    EXPECT_TRUE(process_gone(pid));
    EXPECT_TRUE(eventually([&] { return process_gone(grandchild); }));
    // Commands still answer after the exit hook, so the cleared state can be read.
    EXPECT_EQ(status()["running"], false);
    exit_program();  // nothing held: returns at once
}

// The start-up task may still be on its way when the program already exits (a signal right
// after launch): it must not start a gateway behind the exit-time stop.
TEST_F(GatewayTest, AStartAfterTheExitStopStartsNothing) {
    // Nothing was started before, so the hook has no process to stop; it must still make the later
    // launch a no-op, without even copying the program.
    exit_program();
    launch();
    const OrderedJson record = status();
    EXPECT_EQ(record["running"], false);
    EXPECT_EQ(record["pid"], nullptr);
    EXPECT_FALSE(fs::exists(running_copy()));
}

TEST_F(GatewayTest, OutputBufferKeepsTheLast100LinesWithoutCarriageReturns) {
    script("crlf=1\nstdout_lines=150\nlisten=0\n");
    launch();
    const auto record =
        status_until([](const OrderedJson& r) { return has_line(r, "[stdout] out line 150"); });
    ASSERT_EQ(record["logs"].size(), kGatewayLogCapacity);
    for (std::size_t i = 0; i < kGatewayLogCapacity; ++i) {
        EXPECT_EQ(record["logs"][i], "[stdout] out line " + std::to_string(51 + i));
    }
}

TEST_F(GatewayTest, AnUnterminatedLastLineStillCounts) {
    // The process has to exit here: without a final newline, only the end of the stream shows that
    // the last line is complete.
    script("stdout_lines=2\nlast_line_unterminated=1\nlisten=0\nexit_after_ms=0\n");
    launch();
    EXPECT_TRUE(eventually([&] { return has_line(status(), "[stdout] out line 2"); }));
}

TEST_F(GatewayTest, ANonUtf8LineEndsThatStreamOnly) {
    script("stderr_invalid_utf8=1\nstderr_lines=2\nstdout_lines=3\n");
    launch();
    // Waits for the stderr line that comes before the bad bytes, as proof that this stream was
    // being read until then.
    const auto record = status_until([&](const OrderedJson& r) {
        return r["healthy"] == true && has_line(r, "[stderr] stderr before");
    });
    EXPECT_TRUE(has_line(record, "[stdout] out line 3"));
    // Stop, so that both streams have ended before we look for what must be missing.
    stop();
    const auto after = status();
    EXPECT_FALSE(has_line(after, "[stderr] stderr after"));
    EXPECT_FALSE(has_line(after, "[stderr] err line 1"));
    // The broken line must not be stored in part or in repaired form either.
    for (const auto& entry : after["logs"]) {
        EXPECT_EQ(entry.get<std::string>().find("bad"), std::string::npos);
    }
}

TEST_F(GatewayTest, AFailedStartKeepsTheOldLines) {
    script("stdout_lines=2\nstderr_lines=1\n");
    launch();
    // Both lines must be in the buffer before the restart, or their presence afterwards would
    // prove nothing.
    ASSERT_TRUE(eventually([&] {
        const auto r = status();
        return has_line(r, "[stdout] out line 2") && has_line(r, "[stderr] err line 1");
    }));
    fs::remove(source());
    EXPECT_EQ(rejection_of("restart_payment_gateway"),
              "Hiányzó NAV kassza bináris: " + source().string());
    const auto record = status();
    EXPECT_EQ(record["running"], false);  // the old one was ended before the check
    EXPECT_TRUE(has_line(record, "[stdout] out line 2"));
    EXPECT_TRUE(has_line(record, "[stderr] err line 1"));
    EXPECT_EQ(record["error"], "Hiányzó NAV kassza bináris: " + source().string());
}

// One scripted health answer and what the record must make of it. `error` is not compared when
// `healthy` is true; healthError must then be null.
struct HealthCase {
    std::string script;
    bool healthy;
    std::string health;  // dump of `health`
    std::string error;   // exact healthError, or a regex when it starts with '~'
};

TEST_F(GatewayTest, HealthAnswersAreEvaluatedAsTheyCame) {
    // Short enough that the 3 s delay below runs into it, long enough that an answer the stand-in
    // gives at once still comes in time on a busy machine.
    settings_.health_timeout = 1500ms;
    // The first call that builds the shell, so the shorter timeout set above is already in place.
    launch();
    ASSERT_TRUE(eventually([&] { return status()["healthy"] == true; }));
    // The body is parsed as JSON, so `1e3` comes back as `1000.0` and keys are sorted. In `{} x`
    // the braces fill columns 1 and 2 and the space column 3, so the error is at column 4. Bodies
    // of failed requests keep their spaces, and a byte that is not UTF-8 becomes U+FFFD, the three
    // bytes EF BF BD. A redirect is reported as it came: following it would give an error about
    // the other address, not `302 Found`.
    const std::vector<HealthCase> cases = {
        {"health_body=null\n", true, "null", ""},
        {"health_body= [1, 2.5, 1e3, \"árvíztűrő\", {\"b\":1,\"a\":true}] \n", true,
         R"([1,2.5,1000.0,"árvíztűrő",{"a":true,"b":1}])", ""},
        {"health_body=not json\n", false, "null",
         "~Érvénytelen health JSON: .* at line 1 column [0-9]+"},
        {"health_body={} x\n", false, "null", "~Érvénytelen health JSON: .* at line 1 column 4"},
        {"health_status=503\nhealth_body= down\\xff \n", false, "null",
         "Health check HTTP 503 Service Unavailable:  down\xEF\xBF\xBD "},
        {"health_status=302\nhealth_location=http://127.0.0.1:1/\nhealth_body=moved\n", false,
         "null", "Health check HTTP 302 Found: moved"},
        {"health_status=599\nhealth_body=\n", false, "null",
         "Health check HTTP 599 <unknown status code>: "},
        {"health_delay_ms=3000\n", false, "null", "~error sending request for url .*timeout.*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        script(c.script);
        const auto record = status();
        EXPECT_EQ(record["healthy"], c.healthy);
        EXPECT_EQ(record["health"].dump(), c.health);
        if (c.healthy) {
            EXPECT_TRUE(record["healthError"].is_null());
        } else if (c.error[0] == '~') {
            // The leading `~` is only a marker and is cut off. The pattern has to match the whole
            // message.
            EXPECT_TRUE(std::regex_match(record["healthError"].get<std::string>(),
                                         std::regex(c.error.substr(1))))
                << record["healthError"];
        } else {
            EXPECT_EQ(record["healthError"], c.error);
        }
    }
}

// Our children that still run (zombies left out).
// The processes that run the given program (a child's watcher, not this process, is its
// parent).
std::vector<pid_t> live_processes_of(const fs::path& program) {
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Process folders are named by pid; entries with other characters are not processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        // A link that cannot be read, for instance because the process has just ended, gives an
        // empty path and is passed over without throwing.
        if (fs::read_symlink(entry.path() / "exe", ec) != program) continue;
        const std::string stat = read_file(entry.path() / "stat");
        const auto close_paren = stat.rfind(')');
        // The process may have ended since the folder was listed, which leaves an empty text to
        // search.
        if (close_paren == std::string::npos) continue;
        const char state = stat[close_paren + 2];
        if (state != 'Z' && state != 'X') out.push_back(std::stoi(name));
    }
    return out;
}

TEST_F(GatewayTest, TwoRestartsAtOnceLeaveOneGatewayRunning) {
    // Builds the shell on this thread first, because shell() creates it without a lock and both
    // tasks would otherwise race to do so.
    gateway();
    auto first = std::async(std::launch::async, [&] { return restart(); });
    auto second = std::async(std::launch::async, [&] { return restart(); });
    first.get();
    second.get();
    // The second restart waited for the first and then replaced its process.
    const auto record = status();
    EXPECT_EQ(record["running"], true);
    // Compares the full list: exactly one live process runs the copy, and it is the one the record
    // names.
    EXPECT_EQ(live_processes_of(running_copy()), std::vector<pid_t>{record["pid"].get<pid_t>()});
}

#ifdef REGISTRONA_GATEWAY_PATH
// One plain HTTP/1.0 GET on loopback; answers the status code (0 when nothing answered).
int http_status(std::uint16_t port, const std::string& path, const std::string& token) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int code = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" +
                                    "Authorization: Bearer " + token + "\r\n\r\n";
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // Zero-filled and read one byte short, so the text stays terminated. In `HTTP/1.0 200 OK`
        // the code starts at index 9, and atoi stops at the space after it. More than 12 bytes
        // means that all three digits arrived. MSG_WAITALL gathers pieces until the buffer is full
        // or the server closes.
        char head[64] = {};
        if (::recv(fd, head, sizeof head - 1, MSG_WAITALL) > 12) code = std::atoi(head + 9);
    }
    ::close(fd);
    return code;
}

// The real gateway on a fresh install: it takes the port and the token the supervisor left in
// its working folder, so a client holding that token gets through.
TEST_F(GatewayTest, TheRealGatewayAgreesOnPortAndToken) {
    fs::copy_file(REGISTRONA_GATEWAY_PATH, source(), fs::copy_options::overwrite_existing);
    launch();
    OrderedJson record;
    // Also stops when the process has ended, so a build that exits at once does not use up the
    // full limit.
    const bool healthy = eventually([&] {
        record = status();
        return record["healthy"] == true || record["running"] == false;
    });
    // The test is skipped only if the gateway ended and its log says so within 2 seconds. An exit
    // for another reason falls through to the assertion, which prints the record.
    if (record["running"] == false &&
        eventually(
            [&] { return status()["logs"].dump().find("nem érhető el") != std::string::npos; },
            2s)) {
        GTEST_SKIP() << "this gateway build does not serve yet";
    }
    ASSERT_TRUE(healthy && record["healthy"] == true) << record.dump();
    EXPECT_EQ(keys_of(record["health"]),
              (std::vector<std::string>{"devices", "status", "version"}));
    EXPECT_EQ(record["health"]["status"], "ok");

    const std::string env = read_file(work_dir() / ".env");
    // `GATEWAY_AUTH_TOKEN=` is 19 characters long and the token after it 43.
    const std::string token = env.substr(19, 43);
    EXPECT_EQ(http_status(settings_.port, "/v1/devices", token), 200);
    // One extra character is enough for a 401, so a matching beginning does not get a client
    // through.
    EXPECT_EQ(http_status(settings_.port, "/v1/devices", token + "x"), 401);
    // The gateway never writes the token out.
    EXPECT_EQ(record["logs"].dump().find(token), std::string::npos);
    EXPECT_EQ(stop()["running"], false);
}
#endif

TEST(GatewayHelpers, ExitDescriptions) {
    EXPECT_EQ(describe_exit(1, std::nullopt), "exit code: 1");
    // The value does not fit a signed int and arrives as a negative number; it is shown as
    // unsigned hexadecimal with eight digits.
    EXPECT_EQ(describe_exit(static_cast<int>(0xC0000005u), std::nullopt), "exit code: 0xc0000005");
    // When a signal is given, it decides the text and the exit code of -1 does not appear.
    EXPECT_EQ(describe_exit(-1, 9), "signal: 9 (SIGKILL)");
}

}  // namespace
