#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "rg/driver.hpp"
#include "rg/register_body.hpp"
#include "rg/transport_factory.hpp"

namespace rg {

struct DatecsOptions {
    std::string operator_code = "LOCA";
    std::string crc_mode = "auto";  // "empty": no checksum; anything else: CRC-32
    double read_timeout_s = 5.0;
    double window_s = 30.0;
    double stall_operator_s = 15.0;
    std::optional<double> stall_zaras_s;  // default: max(stall_operator_s, 90)
    std::string dc_params = "0|0|1|1";
    long long sn_base = 0;
    std::int64_t max_item_name_len = 32;

    // Throws std::invalid_argument for an option of the wrong type.
    static DatecsOptions from_json(const Json& options);
};

// The Datecs DP-25EU in computer mode with acknowledgements: one frame per operation, then
// in-progress lines and one final line.
class DatecsDriver final : public Driver {
  public:
    explicit DatecsDriver(DeviceDescriptor device, TransportFactory factory = {});

    Capabilities capabilities() const override;
    Limits limits() const override;
    DriverOutcome execute(Op op, const Json& payload, const ProgressCallback& progress) override;
    Json health() override;

    const DatecsOptions& options() const { return options_; }
    // The last sequence number used.
    long long sequence() const { return sn_.load(); }

  private:
    std::unique_ptr<Transport> transport() const;
    DriverOutcome exchange(Op op, const std::string& frame, const std::string& expected_sn,
                           const Json& payload, const ProgressCallback& progress);

    DatecsOptions options_;
    TransportFactory factory_;
    std::atomic<long long> sn_;
};

namespace datecs {

// The body of an operation, or the refusal that stops it before anything is sent.
using regbody::Body;
Body build_body(Op op, const Json& payload, const DatecsOptions& options);

}  // namespace datecs

}  // namespace rg
