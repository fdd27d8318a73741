#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "rg/driver.hpp"
#include "rg/fiscat_protocol.hpp"
#include "rg/transport_factory.hpp"

namespace rg {

struct FiscatOptions {
    std::string operator_code = "LOCA";
    int open_retries = 3;
    double open_retry_sleep_s = 3.0;
    double post_send_grace_s = 3.0;
    double post_open_sleep_s = 0.8;
    std::int64_t max_item_name_len = 32;

    // Throws std::invalid_argument for an option of the wrong type.
    static FiscatOptions from_json(const Json& options);
};

// The FISCAT Neon+ over a one-way line: one frame per operation, no answer ever. Every written
// operation ends as sent but unconfirmed; receipt and closing numbers are estimates kept in the
// device's counters.
class FiscatDriver final : public Driver {
  public:
    // `factory` builds the transport for each send attempt (the real one when empty); `sleeper`
    // takes every pause of the driver and of its transports (really waiting when empty).
    explicit FiscatDriver(DeviceDescriptor device, TransportFactory factory = {},
                          Sleeper sleeper = {});

    Capabilities capabilities() const override;
    Limits limits() const override;
    DriverOutcome execute(Op op, const Json& payload, const ProgressCallback& progress) override;

    const FiscatOptions& options() const { return options_; }

  private:
    std::int64_t counter(const std::string& key);
    void set_counter(const std::string& key, std::int64_t value);
    Json pending_result(Op op, const Json& payload);

    FiscatOptions options_;
    TransportFactory factory_;
    Sleeper sleeper_;
    std::mutex mu_;
    std::map<std::string, std::int64_t> memory_counters_;
};

}  // namespace rg
