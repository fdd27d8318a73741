#pragma once

// Which runs of the docker stand-in are still alive, for tests that must see that a hanging
// engine call was ended.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orv::standins {

// The processes of the docker stand-in that keep their state in `state_dir` and have not
// ended (a zombie has ended; it only waits for its reaper). Each run is known by the state
// folder in its environment, so runs of other tests on the same machine are not counted.
inline std::vector<pid_t> docker_processes(const std::filesystem::path& state_dir) {
    const std::string marker = "ORV_DOCKER_STANDIN_STATE=" + state_dir.string() + '\0';
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        if (!(comm >> command) || command != "docker") continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto paren = line.rfind(')');
        // A process whose state cannot be read is gone by now.
        if (paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z') {
            continue;
        }
        std::ifstream env(entry.path() / "environ", std::ios::binary);
        const std::string vars((std::istreambuf_iterator<char>(env)), {});
        if (vars.find(marker) != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

}  // namespace orv::standins
