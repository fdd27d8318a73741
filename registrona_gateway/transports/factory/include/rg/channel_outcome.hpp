#pragma once

#include "rg/driver.hpp"
#include "rg/transport.hpp"

namespace rg {

// The failed outcome of a channel that could not be opened or broke before anything that could
// make the register act had left: DEVICE_OFFLINE, "A pénztárgép nem elérhető: {exc}",
// CHECK_DEVICE.
DriverOutcome channel_failure(const TransportError& error);

// The outcome once the register may have acted but no answer proves what it did: the operator
// looks at the register before anything is sent again. CONFIRM_PRINTED with `reason` and the
// lines that ask for that look; awaiting_operator when the register had reported printing,
// otherwise sent_unconfirmed.
DriverOutcome unconfirmed_outcome(const std::string& reason, bool printing_reported,
                                  Json pending_result);

}  // namespace rg
