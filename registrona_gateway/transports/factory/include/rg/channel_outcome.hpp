#pragma once

#include "rg/driver.hpp"
#include "rg/transport.hpp"

namespace rg {

// The failed outcome of a channel that could not be opened or broke before anything that could
// make the register act had left: DEVICE_OFFLINE, "A pénztárgép nem elérhető: {exc}",
// CHECK_DEVICE.
DriverOutcome channel_failure(const TransportError& error);

}  // namespace rg
