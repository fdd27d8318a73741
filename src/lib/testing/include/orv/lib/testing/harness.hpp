#pragma once

// Calls any desktop command by name, headless, through the same dispatcher and table the
// program runs, over a FakeHost.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "orv/lib/barcode.hpp"
#include "orv/lib/dispatcher.hpp"
#include "orv/lib/runtime.hpp"
#include "orv/lib/testing/fake_host.hpp"
#include "orv/payment_gateway/gateway.hpp"
#include "orv/terminal_adb/installer.hpp"

namespace orv::lib::testing {

struct CallResult {
    bool found = false;     // false: "Command <name> not found"
    bool answered = false;  // false: no answer within the limit
    bool ok = false;
    OrderedJson value;
    std::string error;
    int answers = 0;  // how many times the responder was called (must be 1)
};

// A loopback TCP port nobody listens on at the moment, for a server the test starts.
std::uint16_t free_port();
// Whether something accepts a connection on the loopback port.
bool port_answers(std::uint16_t port);

// Temporary folders for the application's paths, removed at the end.
class TempAppFolders {
  public:
    TempAppFolders();
    ~TempAppFolders();
    const platform::AppPaths& paths() const { return paths_; }

  private:
    std::filesystem::path root_;
    platform::AppPaths paths_;
};

class CommandHarness {
  public:
    explicit CommandHarness(ShellSettings settings = default_shell_settings());
    ~CommandHarness();

    // The limits are for a loaded two-core machine; a call ends as soon as its answer came.
    CallResult call(const std::string& name, const Json& args = Json::object(),
                    std::chrono::milliseconds limit = std::chrono::seconds(60));
    CallResult call_bytes(const std::string& name, RawBytes bytes,
                          std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Sends the call and returns at once; the result arrives later through wait().
    struct Pending;
    std::shared_ptr<Pending> send(const std::string& name, CallPayload payload);
    static CallResult wait(const std::shared_ptr<Pending>& pending,
                           std::chrono::milliseconds limit);

    TempAppFolders folders;
    FakeHost host;
    Runtime runtime;
    payment_gateway::Gateway gateway;
    terminal_adb::TerminalInstaller installer;
    BarcodeListener barcode;
    CommandDispatcher dispatcher;
};

}  // namespace orv::lib::testing
