#pragma once

// The supervisor of the cash-register gateway that the desktop program runs beside itself:
// it starts a copy of the installed gateway build, keeps its last output lines, answers the
// status record of the payment gateway panel, and ends the gateway's whole process tree.
//
// Every function here blocks its calling thread (the dispatcher runs them as tasks). Two
// locks guard the state: the state lock (process slot and last error) and the log lock (the
// output lines), always taken in that order; both serve waiters in order of arrival.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orv/command_error.hpp"
#include "orv/platform/paths.hpp"

namespace orv::platform {
class Child;
}

namespace orv::payment_gateway {

// The gateway build installed in the resource folder's `payment-gateway` folder.
inline constexpr const char* kGatewayExecutableName = "registrona-gateway-linux-x64";
inline constexpr std::uint16_t kGatewayPort = 8780;
inline constexpr std::size_t kGatewayLogCapacity = 100;

// What tests may change; the program uses the defaults.
struct GatewaySettings {
    std::uint16_t port = kGatewayPort;  // probed before a start and asked for health
    std::chrono::milliseconds port_probe_timeout{1000};
    std::chrono::milliseconds health_timeout{2000};
    std::string executable_name = kGatewayExecutableName;
};

// A lock that hands itself to waiters in the order they arrived.
class FifoMutex {
  public:
    void lock();
    void unlock();

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
};

// The gateway's last output lines, oldest first, each "[stdout] line" or "[stderr] line".
class GatewayLogBuffer {
  public:
    FifoMutex lock;  // the log lock
    // The following need the log lock held by the caller.
    void append_locked(std::string entry);
    void clear_locked() { lines_.clear(); }
    std::vector<std::string> copy_locked() const { return {lines_.begin(), lines_.end()}; }

  private:
    std::deque<std::string> lines_;
};

// The process slot and the last start, exit or stop error; guarded by the state lock.
struct GatewayState {
    std::shared_ptr<platform::Child> child;  // the readers hold further references
    std::optional<std::string> last_error;
};

// The supervisor's managed state, one per program.
class Gateway {
  public:
    explicit Gateway(const platform::AppPaths& paths, GatewaySettings settings = {});
    ~Gateway();  // a gateway still held is killed with its tree
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // Start sequence; with replace set a held, running gateway is killed first.
    // Answers the failure text (also kept as the last error), or nullopt on success.
    std::optional<std::string> start(bool replace);
    // Stop sequence: kills the held gateway's process tree and clears the state.
    std::optional<std::string> stop();
    // The exit-time stop: as stop(), and no later start runs a gateway any more.
    std::optional<std::string> stop_for_exit();
    // The status record; never fails.
    OrderedJson probe();

    const GatewaySettings& settings() const { return settings_; }
    const platform::AppPaths& paths() const { return paths_; }

  private:
    platform::AppPaths paths_;
    GatewaySettings settings_;
    FifoMutex state_lock_;
    GatewayState state_;
    bool exiting_ = false;  // guarded by the state lock
    std::shared_ptr<GatewayLogBuffer> log_;
};

// Desktop command bodies; each answers a PaymentGatewayStatus record.
OrderedJson get_payment_gateway_status(Gateway& gateway);
OrderedJson restart_payment_gateway(Gateway& gateway);  // throws CommandError on failure
OrderedJson stop_payment_gateway(Gateway& gateway);     // throws CommandError on failure

// Start-up task: starts the gateway once; a failure is only logged ("NAV kassza: ...").
void start_gateway_at_launch(Gateway& gateway);
// Final exit: stops the gateway's tree, ignoring any failure.
void stop_gateway_at_exit(Gateway& gateway);

// Helpers with their own rules, public for their tests.
// Reap text of an exit status: "exit code: 3", "exit code: 0xc0000005", "signal: 9 (SIGKILL)".
std::string describe_exit(int code, std::optional<int> signal);
// The health body re-serialised: members of every object in byte order of their keys.
OrderedJson sort_json_keys(const OrderedJson& value);

}  // namespace orv::payment_gateway
