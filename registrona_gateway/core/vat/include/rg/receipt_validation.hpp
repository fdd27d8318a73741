#pragma once

#include <stdexcept>
#include <string>

#include "rg/driver.hpp"
#include "rg/json.hpp"
#include "rg/vat.hpp"

namespace rg {

// A request refused before any job exists: the API answers 400 with `error` and `message_hu`.
// what() is the Hungarian message.
class ValidationError : public std::runtime_error {
  public:
    ValidationError(ErrorCode code, const std::string& message_hu)
        : std::runtime_error(message_hu), code_(code) {}
    ErrorCode code() const { return code_; }

  private:
    ErrorCode code_;
};

// Checks a receipt payload (schema-valid: `items` and `payments` as the receipt request gives
// them) against the shop's VAT profile and the device's limits, then works out the total, the
// cash part and its 5-forint rounding. Returns a copy of the payload with `_computed`
// {"total", "cash_part", "rounding"}; the first failed check throws ValidationError. A payload
// whose shape is not a receipt's throws std::invalid_argument.
Json validate_receipt(const Json& payload, VatProfile profile, const Limits& limits);

}  // namespace rg
