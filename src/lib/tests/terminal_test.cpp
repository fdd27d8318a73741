#include "orv/lib/terminal.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "orv/lib/testing/harness.hpp"
#include "orv/platform/process.hpp"

using namespace orv::lib;
using namespace orv::lib::testing;
using orv::Json;

namespace {

std::vector<std::string> payloads(const FakeHost& host) {
    std::vector<std::string> out;
    for (const auto& e : host.events()) {
        EXPECT_EQ(e.event, "command-output");
        EXPECT_EQ(e.label, std::optional<std::string>("main"));
        out.push_back(e.payload.get<std::string>());
    }
    return out;
}

CallResult stream(CommandHarness& h, const std::string& command) {
    return h.call("open_terminal_with_command", {{"command", command}}, std::chrono::seconds(120));
}

}  // namespace

TEST(StreamingCommand, LinesOfBothStreamsThenNull) {
    struct Case {
        std::string command;
        std::vector<std::string> events;  // in order (single stream) or sorted (both streams)
        bool sort = false;
    };
    const Case cases[] = {
        {"echo out; echo err >&2", {"stderr: err", "stdout: out"}, true},
        {"true", {}},
        {"printf 'crlf\\r\\nlf\\n\\nlast'",
         {"stdout: crlf", "stdout: lf", "stdout: ", "stdout: last"}},
        {"printf 'a\\377b\\nnext\\n'",
         {"stdout: a\xEF\xBF\xBD"
          "b",
          "stdout: next"}},
        {"printf 'caf\\351\\n' >&2; echo ok", {"stderr: caf\xEF\xBF\xBD", "stdout: ok"}, true},
        {"echo x; exit 3", {"stdout: x", "stderr: Command exited with code 3"}},
        {"kill -9 $$", {"stderr: Command ended by signal 9"}},
        // Standard output closes early; standard error goes on and is still delivered.
        {"echo first; exec 1>&-; sleep 0.2; echo late >&2", {"stdout: first", "stderr: late"}},
        // Empty standard input: the process never waits on the program's own input.
        {"if read x; then echo got; else echo eof; fi", {"stdout: eof"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CommandHarness h;
        auto r = stream(h, c.command);
        ASSERT_TRUE(r.answered);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.value.is_null());
        auto got = payloads(h.host);
        auto want = c.events;
        if (c.sort) {
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(got, want);
    }
}

TEST(StreamingCommand, FastProducerLosesNothing) {
    CommandHarness h;
    auto r = stream(h, "seq 1 100000");
    ASSERT_TRUE(r.ok) << r.error;
    auto got = payloads(h.host);
    ASSERT_EQ(got.size(), 100000u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != "stdout: " + std::to_string(i + 1)) {
            FAIL() << "line " << i << ": " << got[i];
        }
    }
}

namespace {

// Runs the command for a page that takes its events slowly, checking at every turn that no more
// than `most` wait for it; answers every payload once the call answered.
std::vector<std::string> taken_slowly(const std::string& command, std::size_t lines,
                                      std::size_t most) {
    CommandHarness h;
    h.host.hold_page();
    auto call = h.send("open_terminal_with_command", Json{{"command", command}});
    std::size_t taken = 0;
    while (taken < lines) {
        if (!h.host.wait_for_sender(std::chrono::seconds(60), kOutputBatchLimit)) {
            ADD_FAILURE() << "after " << taken
                          << " lines the command neither waits for the page nor ends";
            return {};
        }
        if (h.host.pending() > most) {
            ADD_FAILURE() << h.host.pending() << " events wait after " << taken << " lines";
            return {};
        }
        taken += h.host.take_pending();
    }
    auto r = CommandHarness::wait(call, std::chrono::seconds(60));
    EXPECT_TRUE(r.ok) << r.error;
    return payloads(h.host);
}

}  // namespace

// A page that takes its events slowly holds the command back: the lines it has not yet taken
// never exceed one batch, and the process waits on its pipe meanwhile. None is lost.
TEST(StreamingCommand, WaitsForThePageToTakeItsEvents) {
    constexpr std::size_t kLines = 20000;
    auto got = taken_slowly("seq 1 " + std::to_string(kLines), kLines, kOutputBatchLimit);
    ASSERT_EQ(got.size(), kLines);
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], "stdout: " + std::to_string(i + 1));
    }
}

// However long the lines, one emit carries a bounded number of bytes to the window thread.
TEST(StreamingCommand, ABatchOfLongLinesStaysSmall) {
    constexpr std::size_t kLines = 300;
    const auto got = taken_slowly("i=0; while [ $i -lt " + std::to_string(kLines) +
                                      " ]; do head -c 20000 /dev/zero | tr '\\0' z; echo; "
                                      "i=$((i+1)); done",
                                  kLines, kOutputBatchBytes / orv::platform::kOutputLineLimit + 1);
    EXPECT_EQ(got.size(), kLines);
}

// A line longer than the line limit keeps its beginning (whole UTF-8 sequences only) and says
// how much of it was left out; output that never ends a line (a progress bar drawn with CR,
// binary data) is held no longer than one line either.
TEST(StreamingCommand, OverlongLinesAreCutAndSaySo) {
    using orv::platform::kOutputLineLimit;
    using orv::platform::omitted_notice;
    std::string bar;  // what the progress bar below draws
    for (int i = 0; i < 20000; ++i) {
        char step[8];
        std::snprintf(step, sizeof step, "\r%3d%%", i % 100);
        bar += step;
    }
    const std::string xs =
        "head -c " + std::to_string(kOutputLineLimit - 1) + " /dev/zero | tr '\\0' x";
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        // The cut would split the two bytes of "é": both go, and the CR before the LF is no text.
        {xs + "; printf '\\303\\251tail\\r\\nnext\\n'",
         {"stdout: " + std::string(kOutputLineLimit - 1, 'x') + " " + omitted_notice(6),
          "stdout: next"}},
        {"i=0; while [ $i -lt 20000 ]; do printf '\\r%3d%%' $((i % 100)); i=$((i+1)); done",
         {"stdout: " + bar.substr(0, kOutputLineLimit) + " " +
          omitted_notice(bar.size() - kOutputLineLimit)}},
        {"head -c 3000000 /dev/zero | tr '\\0' y >&2",
         {"stderr: " + std::string(kOutputLineLimit, 'y') + " " +
          omitted_notice(3000000 - kOutputLineLimit)}},
    };
    for (const auto& [command, events] : cases) {
        SCOPED_TRACE(command.substr(0, 60));
        CommandHarness h;
        auto r = stream(h, command);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(payloads(h.host), events);
    }
}

TEST(StreamingCommand, InterleavedStreamsKeepTheirOwnOrder) {
    CommandHarness h;
    auto r = stream(h, "i=0; while [ $i -lt 2000 ]; do echo o$i; echo e$i >&2; i=$((i+1)); done");
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> out;
    std::vector<std::string> err;
    for (const auto& p : payloads(h.host)) {
        (p.rfind("stdout: ", 0) == 0 ? out : err).push_back(p.substr(8));
    }
    ASSERT_EQ(out.size(), 2000u);
    ASSERT_EQ(err.size(), 2000u);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(out[i], "o" + std::to_string(i));
        EXPECT_EQ(err[i], "e" + std::to_string(i));
    }
}

TEST(StreamingCommand, NeedsMainWindowAndReportsEmitFailure) {
    {
        CommandHarness h;
        auto r = stream(h, std::string("echo safe\0; echo more", 22));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "Failed to start command: the command contains a NUL character");
        EXPECT_TRUE(h.host.events().empty());
    }
    {
        CommandHarness h;
        h.host.windows.clear();
        auto r = stream(h, "echo hi");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "Failed to get main window");
        EXPECT_TRUE(h.host.events().empty());
    }
    {
        CommandHarness h;
        h.host.emits_before_failure = 3;
        h.host.failure_text = "emit refused";
        // Far more output than the channel holds: the call still answers at once, and the
        // process is not left blocked on its pipe.
        auto r = stream(h, "seq 1 50000");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "emit refused");
        EXPECT_EQ(h.host.events().size(), 3u);
    }
}

TEST(SyncCommand, AnswersAndErrors) {
    struct Case {
        std::string command;
        bool ok;
        std::string text;  // the answer, or the rejection
    };
    const Case cases[] = {
        {"echo word", true, "word\n"},
        {"printf ' a\\r\\n b '", true, " a\r\n b "},
        {"cat", true, ""},  // empty input: ends at once
        {"exit 3", false, ""},
        {"echo out; echo 'bad thing' >&2; exit 2", false, "bad thing\n"},
        {"echo warn >&2", true, ""},
        {"printf 'x\\377'", false,
         "Invalid UTF-8 output: invalid utf-8 sequence of 1 bytes from index 1"},
        {"printf '\\351x' >&2", false,
         "Invalid UTF-8 error output: invalid utf-8 sequence of 1 bytes from index 0"},
        {"kill -9 $$", false, "Command ended by signal 9"},
        {"echo last words >&2; kill -15 $$", false, "last words\nCommand ended by signal 15"},
        // The shell would run only what comes before the NUL.
        {std::string("echo safe\0; rm -rf /tmp/x", 25), false,
         "Failed to execute command: the command contains a NUL character"},
        // Far more than is kept: the beginning, then what was left out.
        {"head -c 3000000 /dev/zero | tr '\\0' w", true,
         std::string(kSyncOutputLimit, 'w') + "\n" +
             orv::platform::omitted_notice(3000000 - kSyncOutputLimit) + "\n"},
        {"head -c 2000000 /dev/zero | tr '\\0' e >&2; exit 1", false,
         std::string(kSyncOutputLimit, 'e') + "\n" +
             orv::platform::omitted_notice(2000000 - kSyncOutputLimit) + "\n"},
    };
    CommandHarness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto r = h.call("open_terminal_with_command_sync", {{"command", c.command}});
        ASSERT_TRUE(r.answered);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(r.value, c.text);
        } else {
            EXPECT_EQ(r.error, c.text);
        }
    }
}
