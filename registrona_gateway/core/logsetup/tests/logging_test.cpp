/*
 * Checks the logging library from its pure functions up to the installed handler. The first tests
 * pass strings and hand-built records to mask_tokens, format_text and format_json and compare the
 * exact output. The later ones install a handler through setup_logging with a writer that keeps
 * lines in memory, then log through Logger and spdlog and inspect what arrived. The handler is
 * shared by loggers created before and after it, so the fixture resets it after each test; it also
 * pins the time zone, because the expected stamps are local times.
 */
#include "rg/logging.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <vector>

namespace {

using namespace rg::logging;

class Captured {
  public:
    // The writer holds the address of this object, so nothing may be logged through it once the
    // Captured is gone.
    LineWriter writer() {
        return [this](std::string_view line) {
            std::lock_guard lock(m_);
            lines_.emplace_back(line);
        };
    }
    // Gives a copy made under the lock, so assertions work on a snapshot while the writer can go
    // on adding lines.
    std::vector<std::string> lines() {
        std::lock_guard lock(m_);
        return lines_;
    }

  private:
    std::mutex m_;
    std::vector<std::string> lines_;
};

class RgLogging : public ::testing::Test {
  protected:
    // tzset makes the C library read the changed TZ; without it local times could still follow the
    // host's own zone.
    void SetUp() override {
        ::setenv("TZ", "Europe/Budapest", 1);
        ::tzset();
    }
    // Runs when the Captured objects local to the test body are already destroyed, so a writer
    // pointing at them must not stay installed for the next test.
    void TearDown() override { reset_logging(); }
};

// 2026-07-28 12:05:09.123 UTC, which is 14:05:09.123 in Budapest (summer time).
std::chrono::system_clock::time_point sample_time() {
    return std::chrono::system_clock::from_time_t(1785240309) + std::chrono::milliseconds(123);
}

TEST_F(RgLogging, MaskTable) {
    // A value ends at '&', a space or a quote, and an empty value is left as it is. The key is
    // matched case-sensitively, also at the end of a longer key such as access_token.
    // Percent-encoding is decoded only for the comparison: %74oken is masked but printed as it
    // came, while %54OKEN reads TOKEN and so stays.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"GET /v1/events?token=abc123&x=1 HTTP/1.1", "GET /v1/events?token=***&x=1 HTTP/1.1"},
        {"ends with token=", "ends with token="},
        {"TOKEN=secret stays", "TOKEN=secret stays"},
        {"access_token=xyz", "access_token=***"},
        {"a token=one b token=two'q", "a token=*** b token=***'q"},
        {"no secret here", "no secret here"},
        // The server decodes query keys, so an encoded key carries the token just the same.
        {"GET /v1/events?%74oken=abc&x=1 HTTP/1.1", "GET /v1/events?%74oken=***&x=1 HTTP/1.1"},
        {"GET /v1/events?to%6Ben=abc HTTP/1.1", "GET /v1/events?to%6Ben=*** HTTP/1.1"},
        {"GET /v1/events?%74%6F%6B%65%6E=abc", "GET /v1/events?%74%6F%6B%65%6E=***"},
        {"GET /v1/events?x=1&%74oken=abc", "GET /v1/events?x=1&%74oken=***"},
        {"GET /v1/events?%54OKEN=abc", "GET /v1/events?%54OKEN=abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_tokens(c.in), c.out) << c.in;
}

TEST_F(RgLogging, TextFormat) {
    Record r{sample_time(),
             Level::INFO,
             "registrona_gateway.app",
             "device.status",
             rg::Json{{"device_id", "d1"}, {"state", "online"}, {"_hidden", 1}},
             {}};
    // Extras whose key starts with an underscore are left out, and the milliseconds follow a
    // comma.
    EXPECT_EQ(format_text(r),
              "2026-07-28 14:05:09,123 INFO registrona_gateway.app: device.status "
              "[device_id=d1 state=online]");
    r.extras = rg::Json::object();
    r.stack = {"std::runtime_error: boom", "második sor"};
    // Without extras there are no brackets at all, not an empty pair; each stack entry gets its
    // own line.
    EXPECT_EQ(format_text(r),
              "2026-07-28 14:05:09,123 INFO registrona_gateway.app: device.status\n"
              "std::runtime_error: boom\nmásodik sor");
    r.extras = rg::Json{{"n", 3}, {"ok", true}};
    // With both present, the extras come after the last stack line, not after the message.
    EXPECT_EQ(format_text(r),
              "2026-07-28 14:05:09,123 INFO registrona_gateway.app: device.status\n"
              "std::runtime_error: boom\nmásodik sor [n=3 ok=true]");
}

TEST_F(RgLogging, JsonFormat) {
    Record r{sample_time(),
             Level::WARNING,
             "registrona_gateway.jobs.engine",
             "árvíztűrő",
             rg::Json{{"job_id", "j1"}, {"n", 2}, {"l", {1, 2}}, {"level", "x"}, {"_p", 1}},
             {"std::runtime_error: boom"}};
    // The extra named "level" must not displace the record's own level, and "_p" is dropped. The
    // other extras keep their order between message and stack, and accented letters are written
    // unescaped.
    EXPECT_EQ(format_json(r),
              R"({"timestamp": "2026-07-28T14:05:09.123+02:00", "context": )"
              R"("registrona_gateway.jobs.engine", "level": "warning", "message": "árvíztűrő", )"
              R"("job_id": "j1", "n": 2, "l": [1, 2], "stack": ["std::runtime_error: boom"]})");
    r.time = std::chrono::system_clock::from_time_t(1767225600);  // 2026-01-01 00:00 UTC
    r.stack.clear();
    r.extras = rg::Json::object();
    // The first 45 characters are the 14 of the opening key with its colon and space plus the 31
    // of the quoted stamp. In January the offset is +01:00, against +02:00 in the summer record
    // above.
    EXPECT_EQ(format_json(r).substr(0, 45), R"({"timestamp": "2026-01-01T01:00:00.000+01:00")");
}

TEST_F(RgLogging, HandlerMasksThresholdsAndReplaces) {
    Captured first;
    setup_logging("WARNING", "text", first.writer());
    Logger access("uvicorn.access");
    Logger engine("registrona_gateway.jobs.engine");
    access.info("GET /v1/events?token=s3cr3t HTTP/1.1");
    engine.info("job.update");
    // The secret stands in the message and in an extra, so masking has to reach both.
    engine.warning("ws token=s3cr3t&x=1", rg::Json{{"url", "/v1/events?token=s3cr3t"}});
    try {
        throw std::runtime_error("open failed: token=s3cr3t");
    } catch (...) {
        // No exception is passed: the logger picks up the one being handled, whose text also
        // carries the secret.
        engine.exception("Driver-kivétel: job=j1");
    }
    // A direct spdlog call ends up in the same handler, under the context "root".
    spdlog::error("library says token=s3cr3t");
    auto lines = first.lines();
    // The two info records fall below WARNING, which leaves the warning, the exception and the
    // spdlog line.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("s3cr3t"), std::string::npos) << l;
        EXPECT_EQ(l.back(), '\n');
    }
    EXPECT_NE(lines[0].find(" WARNING registrona_gateway.jobs.engine: ws token=***&x=1 "
                            "[url=/v1/events?token=***]"),
              std::string::npos);
    EXPECT_NE(lines[1].find("ERROR registrona_gateway.jobs.engine: Driver-kivétel: job=j1\n"
                            "std::runtime_error: open failed: token=***"),
              std::string::npos);
    EXPECT_NE(lines[2].find("ERROR root: library says token=***"), std::string::npos);

    Captured second;
    // Setting up again replaces the handler: the loggers created earlier now write to the second
    // writer, and the first stays at three lines.
    setup_logging("DEBUG", "json", second.writer());
    access.info("GET /v1/events?token=abc&since=1 HTTP/1.1");
    try {
        throw std::logic_error("x");
    } catch (...) {
        engine.exception("hiba");
    }
    EXPECT_EQ(first.lines().size(), 3u);
    auto json_lines = second.lines();
    ASSERT_EQ(json_lines.size(), 2u);
    // The stamp is the real current time, so only its shape can be checked. The line break inside
    // the raw string is part of the pattern and stands for the record's closing newline.
    std::regex access_line(
        R"(\{"timestamp": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d", "context": "uvicorn.access", "level": "info", "message": "GET /v1/events\?token=\*\*\*&since=1 HTTP/1.1"\}
)");
    EXPECT_TRUE(std::regex_match(json_lines[0], access_line)) << json_lines[0];
    auto parsed = rg::Json::parse(json_lines[1]);
    // The first newline is also the last character, so even a record with a stack fills exactly
    // one line.
    EXPECT_EQ(json_lines[1].find('\n'), json_lines[1].size() - 1);
    EXPECT_EQ(parsed["stack"], rg::Json::array({"std::logic_error: x"}));
}

TEST_F(RgLogging, UnknownLevelAndFormatFallback) {
    EXPECT_THROW(setup_logging("VERBOSE", "text"), std::invalid_argument);
    // Level names are case-sensitive: INFO is accepted below, info is not.
    EXPECT_THROW(setup_logging("info", "text"), std::invalid_argument);
    // Unlike an unknown level, an unknown format does not throw but gives text; a trailing space
    // is not trimmed away.
    for (const char* format : {"text", "", "JSON ", "json "}) {
        Captured c;
        setup_logging("INFO", format, c.writer());
        Logger("registrona_gateway.app").info("x");
        ASSERT_EQ(c.lines().size(), 1u);
        EXPECT_NE(c.lines()[0][0], '{') << format;
    }
}

}  // namespace
