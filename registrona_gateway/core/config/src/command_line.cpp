/*
 * Turns an argument list into one of two actions and an exit status. Parsing comes first, then the
 * settings are read, and only then does the chosen sub-command run, so a bad setting stops
 * token-fingerprint as well as serve. Hooks and streams are passed in, which lets a test drive it
 * without a server.
 */
#include "rg/command_line.hpp"

#include <CLI/CLI.hpp>
#include <ostream>

namespace rg {

int run_command_line(int argc, const char* const* argv, const CommandLineHooks& hooks,
                     std::ostream& out, std::ostream& err) {
    CLI::App app("Registrona-gateway — egységes REST+WS API a pénztárgép-flotta felé",
                 "registrona_gateway");
    app.require_subcommand(1, 1);
    auto* serve = app.add_subcommand("serve", "A gateway-szerver indítása (REST + WebSocket).");
    auto* fingerprint = app.add_subcommand(
        "token-fingerprint", "Az auth-token SHA256-fingerprintje (első 16 hex karakter)");
    serve->allow_extras(false);
    fingerprint->allow_extras(false);

    // The help exceptions derive from CLI::ParseError, so they are caught first; otherwise --help
    // would end with status 2 on `err`.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::ParseError& e) {
        err << app.help();
        err << "registrona_gateway: hiba: " << e.what() << "\n";
        return 2;
    }
    // A sub-command's own -h prints its help through the parse above; nothing else is left.

    Settings settings;
    try {
        settings = hooks.settings ? hooks.settings() : get_settings();
    } catch (const SettingsError& e) {
        err << "Hibás beállítás: " << e.what() << "\n";
        return 1;
    }
    if (fingerprint->parsed()) {
        out << token_fingerprint(settings.auth_token) << "\n";
        out.flush();
        return 0;
    }
    // The parser demanded exactly one sub-command, so at this point it can only be serve.
    if (!hooks.serve) {
        err << "A serve parancs ebben a programban nem érhető el.\n";
        return 1;
    }
    return hooks.serve(settings);
}

}  // namespace rg
