#include "rg/channel_outcome.hpp"

namespace rg {

DriverOutcome channel_failure(const TransportError& error) {
    return DriverOutcome::failed(ErrorCode::DEVICE_OFFLINE,
                                 std::string("A pénztárgép nem elérhető: ") + error.what(),
                                 std::nullopt, OperatorActionCode::CHECK_DEVICE);
}

}  // namespace rg
