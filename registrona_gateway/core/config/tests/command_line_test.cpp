/*
 * Drives run_command_line in-process and checks exit status, both output streams and whether the
 * service was started. The run helper supplies hooks that return prepared settings or throw, and a
 * serve hook that only counts its calls, so neither the environment nor a server is involved.
 */
#include "rg/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

struct Run {
    int status;
    std::string out;
    std::string err;
    int served = 0;
};

Run run(std::vector<const char*> args, rg::Settings settings = {}, bool bad_settings = false) {
    // Stands in for argv[0], which the parser takes as the program name and not as an argument.
    args.insert(args.begin(), "registrona-gateway");
    Run r{};
    rg::CommandLineHooks hooks;
    hooks.settings = [&]() -> rg::Settings {
        // Simulates a malformed variable, which run_command_line should turn into status 1.
        if (bad_settings) throw rg::SettingsError("GATEWAY_PORT: nem értelmezhető: 'x'");
        return settings;
    };
    hooks.serve = [&](const rg::Settings&) {
        ++r.served;
        return 0;
    };
    std::ostringstream out, err;
    r.status = rg::run_command_line(static_cast<int>(args.size()), args.data(), hooks, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(RgCommandLine, TokenFingerprintPrintsOnlyTheFingerprint) {
    rg::Settings s;
    s.auth_token = "secret";
    auto r = run({"token-fingerprint"}, s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2bb80d537b1da3e3\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.served, 0);
}

TEST(RgCommandLine, BadCommandLinesExitTwo) {
    // In turn: no sub-command, an unknown one, an extra argument, an unknown option and a
    // sub-command given twice.
    for (auto args : std::vector<std::vector<const char*>>{
             {}, {"bogus"}, {"serve", "extra"}, {"token-fingerprint", "--x"}, {"serve", "serve"}}) {
        auto r = run(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("registrona_gateway"), std::string::npos);
        EXPECT_NE(r.err.find("hiba"), std::string::npos);
        EXPECT_EQ(r.served, 0);
    }
}

TEST(RgCommandLine, HelpAndServe) {
    auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Registrona-gateway — egységes REST+WS API a pénztárgép-flotta felé"),
              std::string::npos);
    EXPECT_NE(help.out.find("Az auth-token SHA256-fingerprintje (első 16 hex karakter)"),
              std::string::npos);
    auto serve = run({"serve"});
    EXPECT_EQ(serve.status, 0);
    EXPECT_EQ(serve.served, 1);
    // Settings are read before the sub-command is acted on, so even token-fingerprint fails and
    // prints nothing to `out`.
    auto bad = run({"token-fingerprint"}, {}, true);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("GATEWAY_PORT"), std::string::npos);
    EXPECT_EQ(bad.out, "");
}

}  // namespace
