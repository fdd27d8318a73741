// registrona-gateway: the command line over the gateway's libraries.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "rg/command_line.hpp"
#include "rg/logging.hpp"

#ifndef RG_BUILD_VERSION
#define RG_BUILD_VERSION ""
#endif

namespace {

int serve(const rg::Settings& settings) {
    try {
        rg::logging::setup_logging(settings.log_level, settings.log_format);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "A serve parancs ebben a buildben még nem érhető el: a REST/WebSocket "
                 "szolgáltatás nincs beépítve.\n";
    return 1;
}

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
