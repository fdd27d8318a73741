/*
 * Builds a temporary folder with a shell script, a desktop entry that launches it and a
 * mimeapps.list that picks the entry for http and https, then points this process's XDG variables
 * there. Each launch of the script appends its first argument as one line to the record file.
 * opened() reads that file afresh and wait_for() polls through opened(), so the file is the one
 * channel from the launched script to the test.
 */
#include "orv/standins/default_browser.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace orv::standins {

namespace fs = std::filesystem;

DefaultBrowser::DefaultBrowser() {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/orv-browser-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make the stand-in browser's folder");
    }
    root_ = pattern;
    record_ = root_ / "opened";
    const fs::path config = root_ / "config";
    const fs::path apps = root_ / "data" / "applications";
    fs::create_directories(config);
    fs::create_directories(apps);

    const fs::path program = root_ / "browser";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" << record_.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(apps / "orvanta-standin-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=" << program.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    // The user's own defaults come before every installed browser's claim.
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=orvanta-standin-browser.desktop\n"
           "x-scheme-handler/https=orvanta-standin-browser.desktop\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
}

DefaultBrowser::~DefaultBrowser() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::vector<std::string> DefaultBrowser::opened() const {
    std::vector<std::string> out;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> DefaultBrowser::wait_for(std::size_t n,
                                                  std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto out = opened();
    // May end with fewer than n addresses once the limit has passed.
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out = opened();
    }
    return out;
}

}  // namespace orv::standins
