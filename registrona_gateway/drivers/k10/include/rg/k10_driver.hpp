#pragma once

#include <map>
#include <string>

#include "rg/driver.hpp"
#include "rg/k10_codes.hpp"
#include "rg/transport_factory.hpp"

namespace rg {

struct K10Options {
    // VAT code to the seven-digit prefix of that rate's price-barcode PLU.
    std::map<std::string, std::string> vat_plu_prefixes{{"27", "2300001"}};
    double inter_item_sleep_s = 0.3;
    double post_send_grace_s = 1.0;

    // Throws std::invalid_argument for an option of the wrong type.
    static K10Options from_json(const Json& options);
};

// The Micra/Elzab K10: the driver keys a receipt's pieces in as price barcodes over a one-way
// line; the cashier closes the receipt on the register and confirms it.
class K10Driver final : public Driver {
  public:
    // `factory` builds the transport (the real one when empty); `sleeper` takes every pause of
    // the driver and of its transport (really waiting when empty).
    explicit K10Driver(DeviceDescriptor device, TransportFactory factory = {},
                       Sleeper sleeper = {});

    Capabilities capabilities() const override;
    Limits limits() const override;
    DriverOutcome execute(Op op, const Json& payload, const ProgressCallback& progress) override;

    const K10Options& options() const { return options_; }

  private:
    K10Options options_;
    TransportFactory factory_;
    Sleeper sleeper_;
};

namespace k10 {
// "KÁRTYA 4000 Ft + KÉSZPÉNZ": the payment parts in order; "KÉSZPÉNZ" without any.
std::string tender_hint(const Json& payments);
}  // namespace k10

}  // namespace rg
