#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rg/driver.hpp"

namespace rg {

// A register without hardware that keeps its whole state in memory. The acknowledged profile
// completes every accepted operation with `done`; any other `confirm_mode` is the blind profile,
// where every accepted operation is only sent and waits for the operator.
class SimDriver : public Driver {
  public:
    using Sleep = std::function<void(std::chrono::duration<double>)>;

    // Reads the options once. Throws std::invalid_argument for an option of the wrong type.
    explicit SimDriver(DeviceDescriptor device, Sleep sleep = {});

    Capabilities capabilities() const override;
    Limits limits() const override;
    DriverOutcome execute(Op op, const Json& payload, const ProgressCallback& progress) override;
    // {"state": "ok", "day_open": ...}
    Json health() override;

    // Queues `count` copies of the code; each later operation consumes one and fails with it.
    void inject_fault(ErrorCode error, int count = 1);

    // Inspection of the simulated register.
    bool day_open() const;
    std::int64_t z_no() const;
    std::int64_t receipt_no() const;
    std::size_t queued_faults() const;
    // How many accepted operations carried this `ref` (what the register printed for it).
    int prints_of(const std::string& ref) const;

  private:
    DriverOutcome fail(ErrorCode code, std::optional<std::string> message = std::nullopt,
                       std::optional<OperatorActionCode> action = std::nullopt) const;

    bool ack_ = true;
    std::string confirm_mode_ = "ack";
    bool can_day_open_close_ = true;
    double print_delay_s_ = 0.05;
    bool records_payment_method_ = true;
    std::optional<std::int64_t> max_item_amount_;
    bool prints_item_names_ = true;
    std::int64_t max_item_name_len_ = 64;
    Sleep sleep_;

    // Operations run on a worker thread while faults are injected from the event loop.
    mutable std::mutex mutex_;
    bool day_open_ = false;
    std::int64_t z_no_ = 1;
    std::int64_t receipt_no_ = 1;
    std::deque<ErrorCode> faults_;
    std::map<std::string, int> prints_;
};

// The message of a simulated failure with the given code.
std::string sim_error_message(ErrorCode code);

// The two simulator devices added when `GATEWAY_MOCK` is on: acknowledging, then blind.
std::vector<DeviceDescriptor> mock_devices();

}  // namespace rg
