/*
 * Checks the configuration code: reading rules, generated tokens, fingerprints, clock times and
 * the `.env` search. Most cases go through build, which feeds from_env a map in place of the
 * process environment, so they neither depend on nor change real variables. The RgDotenv cases do
 * touch the real environment, because load_dotenv writes there; they use variable names of their
 * own and a temporary folder tree.
 */
#include "rg/settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// The lambda holds its own copy of the map, so it stays valid after a temporary Env passed to
// build is gone.
rg::EnvLookup lookup(const Env& env) {
    return [env](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
}

// `warnings`, when given, is replaced and not appended to, so one string can serve several calls.
rg::Settings build(const Env& env, std::string* warnings = nullptr) {
    std::ostringstream w;
    auto s = rg::from_env(lookup(env), w);
    if (warnings) *warnings = w.str();
    return s;
}

// The token is set so that none is generated; everything else is left to its default.
TEST(RgSettings, Defaults) {
    auto s = build({{"GATEWAY_AUTH_TOKEN", "t"}});
    EXPECT_EQ(s.auth_token, "t");
    EXPECT_EQ(s.port, 8780);
    EXPECT_EQ(s.data_dir, fs::path("./data"));
    EXPECT_EQ(s.device_config_path, fs::path("./data") / "device_config.json");
    EXPECT_EQ(s.log_level, "INFO");
    EXPECT_EQ(s.log_format, "text");
    EXPECT_EQ(s.device_config_json, "");
    EXPECT_EQ(s.escalation_after_s, 600);
    EXPECT_EQ(s.z_guard_time, "22:30");
    EXPECT_FALSE(s.mock_enabled);
    EXPECT_EQ(s.job_retention_days, 90);
}

// Each row sets one variable and checks one field. Together they pin down which values are trimmed
// (token, numbers, inline device config, mock) and which keep their blanks (log level, log format,
// guard time).
TEST(RgSettings, ReadingRules) {
    struct Case {
        const char* var;
        const char* value;
        std::function<void(const rg::Settings&)> check;
    } cases[] = {
        {"GATEWAY_AUTH_TOKEN", "  abc \t", [](auto& s) { EXPECT_EQ(s.auth_token, "abc"); }},
        {"GATEWAY_PORT", "9000", [](auto& s) { EXPECT_EQ(s.port, 9000); }},
        {"GATEWAY_PORT", " 9001 ", [](auto& s) { EXPECT_EQ(s.port, 9001); }},
        {"GATEWAY_LOG_LEVEL", "debug", [](auto& s) { EXPECT_EQ(s.log_level, "DEBUG"); }},
        {"GATEWAY_LOG_LEVEL", " info", [](auto& s) { EXPECT_EQ(s.log_level, " INFO"); }},
        {"GATEWAY_LOG_FORMAT", "JSON", [](auto& s) { EXPECT_EQ(s.log_format, "json"); }},
        {"GATEWAY_LOG_FORMAT", "json ", [](auto& s) { EXPECT_EQ(s.log_format, "json "); }},
        {"GATEWAY_DEVICE_CONFIG_JSON", "  AUTO ",
         [](auto& s) { EXPECT_EQ(s.device_config_json, "AUTO"); }},
        {"GATEWAY_ESCALATION_AFTER_S", "12.5",
         [](auto& s) { EXPECT_EQ(s.escalation_after_s, 12.5); }},
        {"GATEWAY_ESCALATION_AFTER_S", "30", [](auto& s) { EXPECT_EQ(s.escalation_after_s, 30); }},
        {"GATEWAY_Z_GUARD_TIME", " 21:05", [](auto& s) { EXPECT_EQ(s.z_guard_time, " 21:05"); }},
        {"GATEWAY_MOCK", " YES ", [](auto& s) { EXPECT_TRUE(s.mock_enabled); }},
        {"GATEWAY_MOCK", "1", [](auto& s) { EXPECT_TRUE(s.mock_enabled); }},
        {"GATEWAY_MOCK", "True", [](auto& s) { EXPECT_TRUE(s.mock_enabled); }},
        {"GATEWAY_MOCK", "on", [](auto& s) { EXPECT_FALSE(s.mock_enabled); }},
        {"GATEWAY_MOCK", "2", [](auto& s) { EXPECT_FALSE(s.mock_enabled); }},
        {"GATEWAY_JOB_RETENTION_DAYS", "30", [](auto& s) { EXPECT_EQ(s.job_retention_days, 30); }},
        {"GATEWAY_DEVICE_CONFIG", "/etc/gw.json",
         [](auto& s) { EXPECT_EQ(s.device_config_path, fs::path("/etc/gw.json")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.var) + "=" + c.value);
        // A token is always present, so a row about another variable generates none; the token row
        // simply overwrites it.
        Env env{{"GATEWAY_AUTH_TOKEN", "t"}};
        env[c.var] = c.value;
        c.check(build(env));
    }
}

TEST(RgSettings, DataDirDerivesPaths) {
    auto s = build({{"GATEWAY_AUTH_TOKEN", "t"}, {"GATEWAY_DATA_DIR", "/srv/gw"}});
    EXPECT_EQ(s.device_config_path.string(), "/srv/gw/device_config.json");
    EXPECT_EQ(s.db_path().string(), "/srv/gw/gateway.db");
    EXPECT_EQ(s.journal_dir().string(), "/srv/gw/journal");
}

TEST(RgSettings, MalformedNumbersStop) {
    for (const char* var :
         {"GATEWAY_PORT", "GATEWAY_ESCALATION_AFTER_S", "GATEWAY_JOB_RETENTION_DAYS"}) {
        // The empty text shows that set-but-empty is an error and not the default. "0x10" and
        // "nan" are forms that strtod itself would accept.
        for (const char* value : {"abc", "", "12x", "0x10", "nan"}) {
            Env env{{"GATEWAY_AUTH_TOKEN", "t"}, {var, value}};
            EXPECT_THROW(build(env), rg::SettingsError) << var << "=" << value;
        }
    }
    // Kept apart from the loop because 1.5 is a valid value for the escalation time.
    EXPECT_THROW(build({{"GATEWAY_AUTH_TOKEN", "t"}, {"GATEWAY_PORT", "1.5"}}), rg::SettingsError);
}

// Blank, empty and unset tokens must all lead to a generated one.
TEST(RgSettings, GeneratedTokenWarnsWithFingerprint) {
    std::set<std::string> tokens;
    for (const char* value : {"   ", ""}) {
        std::string warnings;
        auto s = build({{"GATEWAY_AUTH_TOKEN", value}}, &warnings);
        // 32 random bytes in unpadded Base64 come to 43 characters.
        EXPECT_TRUE(std::regex_match(s.auth_token, std::regex("[A-Za-z0-9_-]{43}")));
        EXPECT_EQ(warnings,
                  "GATEWAY_AUTH_TOKEN nincs beállítva — autogenerált token, fingerprint=" +
                      rg::token_fingerprint(s.auth_token) +
                      " (a Orvanta-oldalt ugyanerre kell állítani!)\n");
        // The warning may carry the fingerprint but must not reveal the token itself.
        EXPECT_EQ(warnings.find(s.auth_token), std::string::npos);
        tokens.insert(s.auth_token);
    }
    std::string warnings;
    auto s = build({}, &warnings);
    tokens.insert(s.auth_token);
    // Two tokens from the loop and one from the unset variable; a repeat would shrink the set.
    EXPECT_EQ(tokens.size(), 3u);
    // The string still holds the previous warning, so an empty result proves that build replaced
    // it and that a configured token stays silent.
    build({{"GATEWAY_AUTH_TOKEN", "x"}}, &warnings);
    EXPECT_EQ(warnings, "");
}

TEST(RgSettings, Fingerprint) {
    // SHA-256("secret") = 2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b
    EXPECT_EQ(rg::token_fingerprint("secret"), "2bd536d2ffd75905");
    // Non-ASCII text is hashed as its bytes and still gives 16 digits.
    EXPECT_TRUE(std::regex_match(rg::token_fingerprint("árvíz"), std::regex("[0-9a-f]{16}")));
}

TEST(RgSettings, ClockTime) {
    EXPECT_EQ(rg::parse_clock_time("22:30").hour, 22);
    EXPECT_EQ(rg::parse_clock_time("7:05").minute, 5);
    EXPECT_EQ(rg::parse_clock_time("0:0").hour, 0);
    // "24:00", "22:60" and "-1:10" have the right shape but are out of range; the others fail on
    // the shape.
    for (const char* bad : {"24:00", "22:60", "2230", "22:30:00", "a:b", "", "-1:10", "22:"}) {
        EXPECT_THROW(rg::parse_clock_time(bad), rg::SettingsError) << bad;
    }
}

// Gives each test a folder tree root_/a/b to search upwards from. The process id and test name in
// the folder name keep parallel runs apart.
class RgDotenv : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("rg_dotenv_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same name may have left behind.
        fs::remove_all(root_);
        fs::create_directories(root_ / "a" / "b");
    }
    void TearDown() override { fs::remove_all(root_); }
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // load_dotenv reads it.
    void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    fs::path root_;
};

TEST_F(RgDotenv, FoundOneFolderUpAndNeverOverridesEnvironment) {
    // One line for each parsing rule: a comment, a plain value, a name already set, export with
    // blanks around the equals sign, double quotes, the excluded GATEWAY_VERSION and a line
    // without an assignment.
    write(root_ / "a" / ".env",
          "# comment\n"
          "RG_TEST_DOTENV_NEW=from_file\n"
          "RG_TEST_DOTENV_SET=from_file\n"
          "export RG_TEST_DOTENV_EXPORTED = 'quoted value'\n"
          "RG_TEST_DOTENV_DQ=\"a b\" \n"
          "GATEWAY_VERSION=9.9.9\n"
          "not an assignment\n");
    write(root_ / ".env", "RG_TEST_DOTENV_ROOT=1\n");
    ::setenv("RG_TEST_DOTENV_SET", "from_env", 1);
    ::unsetenv("RG_TEST_DOTENV_NEW");
    const char* version_before = std::getenv("GATEWAY_VERSION");
    // The text is copied because the pointer from getenv may no longer be valid once the variable
    // is removed.
    std::string version_saved = version_before ? version_before : "";
    ::unsetenv("GATEWAY_VERSION");

    // The search starts in b, which has no `.env`, and must stop at the one in a.
    auto used = rg::load_dotenv(root_ / "a" / "b");
    ASSERT_TRUE(used);
    EXPECT_EQ(*used, root_ / "a" / ".env");
    EXPECT_STREQ(std::getenv("RG_TEST_DOTENV_NEW"), "from_file");
    EXPECT_STREQ(std::getenv("RG_TEST_DOTENV_SET"), "from_env");
    EXPECT_STREQ(std::getenv("RG_TEST_DOTENV_EXPORTED"), "quoted value");
    EXPECT_STREQ(std::getenv("RG_TEST_DOTENV_DQ"), "a b");
    EXPECT_EQ(std::getenv("GATEWAY_VERSION"), nullptr);
    EXPECT_EQ(std::getenv("RG_TEST_DOTENV_ROOT"), nullptr);  // only the first file found counts
    // The environment is shared by the whole test process, so the value is put back for later
    // tests.
    if (version_before) ::setenv("GATEWAY_VERSION", version_saved.c_str(), 1);
}

TEST_F(RgDotenv, MissingOrUnreadableChangesNothing) {
    fs::create_directories(root_ / "a" / "b" / ".env");  // a folder, not a file
    // The start folder does not exist and the `.env` above it is a folder, so the search has to
    // pass both without throwing.
    EXPECT_NO_THROW(rg::load_dotenv(root_ / "a" / "b" / "missing-dir"));
}

}  // namespace
