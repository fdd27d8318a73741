// The program's final exit while its commands still run children: a terminal command, a
// container-tool run and an install each wait on a process (with a child of its own) that
// would run for good. None of them may outlive the exit.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "orv/lib/app.hpp"
#include "orv/lib/testing/harness.hpp"
#include "orv/terminal_adb/installer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The live processes (zombies have ended) whose command line holds `marker`.
std::vector<pid_t> running_with(const std::string& marker) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string args((std::istreambuf_iterator<char>(cmdline)), {});
        if (args.find(marker) == std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (std::getline(stat, line) && line[line.rfind(')') + 2] != 'Z') {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

template <class Pred>
bool eventually(Pred pred, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void write_tool(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

TEST(ProgramExit, EndsEveryChildTheCommandsStarted) {
    // Children orphaned by the kill come to this process, which reaps them at the end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string marker = "orv-exit-" + std::to_string(::getpid());
    // A process that never ends, known by its marker, under the one that was started.
    const std::string forever = "/bin/sh -c 'while :; do sleep 1; done' " + marker;

    orv::lib::testing::CommandHarness h;
    h.host.add_window("main");
    const auto& paths = h.folders.paths();
    const fs::path bin = paths.exe_dir / "bin";
    fs::create_directories(bin);
    write_tool(bin / "docker", forever + "-docker & wait\n");
    write_tool(paths.exe_dir / orv::terminal_adb::kAdbToolName,
               "if [ \"$1\" = devices ]; then\n"
               "  printf 'List of devices attached\\nR58M123ABC device usb:1-1 model:POS\\n'\n"
               "  exit 0\nfi\n" +
                   forever + "-adb & wait\n");
    fs::create_directories(paths.resource_dir / "terminal");
    std::ofstream(paths.resource_dir / orv::terminal_adb::kApkRelativePath) << "apk";
    const std::string old_path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

    const auto terminal =
        h.send("open_terminal_with_command", orv::Json{{"command", forever + "-term & wait"}});
    const auto terminal_sync =
        h.send("open_terminal_with_command_sync", orv::Json{{"command", forever + "-sync"}});
    const auto stacks = h.send("get_docker_stacks", orv::Json::object());
    const auto install = h.send("install_terminal_apk", orv::Json{{"serial", "R58M123ABC"}});
    const std::vector<std::string> kinds = {"-term", "-sync", "-docker", "-adb"};
    EXPECT_TRUE(eventually([&] {
        for (const auto& kind : kinds) {
            if (running_with(marker + kind).empty()) return false;
        }
        return true;
    })) << running_with(marker).size()
        << " of " << kinds.size() << " running";
    ::setenv("PATH", old_path.c_str(), 1);

    orv::lib::on_exit(h.runtime, h.gateway);
    EXPECT_TRUE(eventually(
        [&] {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            return running_with(marker).empty();
        },
        10s))
        << running_with(marker).size() << " left running";
    // The commands answer: their processes were ended under them.
    for (const auto& pending : {terminal, terminal_sync, stacks, install}) {
        EXPECT_TRUE(orv::lib::testing::CommandHarness::wait(pending, 30s).answered);
    }
    for (const pid_t pid : running_with(marker)) {
        ::kill(pid, SIGKILL);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
