/*
 * Turns a broken register channel into a driver outcome: a plain failure when the register was not
 * reached, or a request that the operator look at it first.
 */
#include "rg/channel_outcome.hpp"

namespace rg {

DriverOutcome channel_failure(const TransportError& error) {
    return DriverOutcome::failed(ErrorCode::DEVICE_OFFLINE,
                                 std::string("A pénztárgép nem elérhető: ") + error.what(),
                                 std::nullopt, OperatorActionCode::CHECK_DEVICE);
}

DriverOutcome unconfirmed_outcome(const std::string& reason, bool printing_reported,
                                  Json pending_result) {
    OperatorAction a;
    a.action = OperatorActionCode::CONFIRM_PRINTED;
    a.instructions_hu = reason +
                        "\nNézd meg a pénztárgépen, elkészült-e a bizonylat, mielőtt újra "
                        "próbálnád.\n☐ A bizonylat kinyomtatódott (jóváhagyás)";
    // Action and instructions are the same either way; only the kind of outcome differs, and
    // pending_result is moved into whichever one is returned.
    if (printing_reported) return DriverOutcome::awaiting_operator(a, std::move(pending_result));
    return DriverOutcome::sent_unconfirmed(a, std::move(pending_result));
}

}  // namespace rg
