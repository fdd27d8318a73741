#pragma once

#include <functional>
#include <iosfwd>

#include "rg/settings.hpp"

namespace rg {

struct CommandLineHooks {
    // Gives the settings; get_settings when empty. May throw SettingsError.
    std::function<Settings()> settings;
    // Runs the service until it stops and gives the exit status.
    std::function<int(const Settings&)> serve;
};

// `registrona_gateway serve | token-fingerprint`. Gives the exit status: 0, 2 for a bad command
// line (usage and error on `err`), 1 for settings that cannot be read.
int run_command_line(int argc, const char* const* argv, const CommandLineHooks& hooks,
                     std::ostream& out, std::ostream& err);

}  // namespace rg
