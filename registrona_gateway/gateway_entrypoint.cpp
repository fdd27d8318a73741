// registrona-gateway: the command line over the gateway's libraries.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "rg/app.hpp"
#include "rg/command_line.hpp"
#include "rg/logging.hpp"

#ifndef RG_BUILD_VERSION
#define RG_BUILD_VERSION ""
#endif

namespace {

int serve(const rg::Settings& settings) { return rg::app::serve(settings); }

}  // namespace

int main(int argc, char** argv) {
    // The health answer reports this text; a build without one reports `dev`.
    if (!std::getenv("GATEWAY_VERSION") && std::string(RG_BUILD_VERSION).size() > 0) {
        ::setenv("GATEWAY_VERSION", RG_BUILD_VERSION, 0);
    }
    rg::CommandLineHooks hooks;
    hooks.serve = serve;
    try {
        return rg::run_command_line(argc, argv, hooks, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "registrona_gateway: " << e.what() << "\n";
        return 1;
    }
}
