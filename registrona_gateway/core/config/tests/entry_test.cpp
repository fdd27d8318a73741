/*
 * Runs the built gateway program as a child process and checks its real exit status and standard
 * output, covering the path from the environment to the printed fingerprint.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

#include "rg/settings.hpp"

namespace {

struct Result {
    int status;
    std::string out;
};

// Runs the program through the shell with a clean environment plus `env`; stderr is dropped.
Result run(const std::string& env, const std::string& args) {
    // env -i hides the caller's variables, and starting in / keeps a `.env` in the build tree out
    // of the upward search.
    std::string cmd =
        "cd / && env -i " + env + " '" + RG_GATEWAY_EXE + "' " + args + " 2>/dev/null";
    Result r{};
    FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 256> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
    int st = p ? ::pclose(p) : -1;
    // A failed popen leaves -1, which does not count as a normal exit, so the status becomes -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(RgEntry, TokenFingerprintOfConfiguredToken) {
    auto r = run("GATEWAY_AUTH_TOKEN=secret", "token-fingerprint");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, rg::token_fingerprint("secret") + "\n");
}

TEST(RgEntry, GeneratedTokensDifferPerRun) {
    auto a = run("", "token-fingerprint");
    auto b = run("", "token-fingerprint");
    EXPECT_TRUE(std::regex_match(a.out, std::regex("[0-9a-f]{16}\n")));
    EXPECT_NE(a.out, b.out);
}

TEST(RgEntry, ExitStatuses) {
    EXPECT_EQ(run("", "").status, 2);
    EXPECT_EQ(run("GATEWAY_AUTH_TOKEN=x GATEWAY_PORT=abc", "token-fingerprint").status, 1);
    // An unknown log level stops serve but not token-fingerprint, whereas a malformed number stops
    // the latter too.
    EXPECT_EQ(run("GATEWAY_AUTH_TOKEN=x GATEWAY_LOG_LEVEL=loud", "serve").status, 1);
    EXPECT_EQ(run("GATEWAY_AUTH_TOKEN=x GATEWAY_LOG_LEVEL=loud", "token-fingerprint").status, 0);
}

}  // namespace
