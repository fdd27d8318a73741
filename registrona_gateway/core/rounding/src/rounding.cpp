/*
 * Rounds fractional amounts to whole ones with halves to even, and whole amounts to multiples of
 * five, from which cash_rounding takes the difference.
 */
#include "rg/rounding.hpp"

#include <cmath>
#include <stdexcept>

namespace rg {

std::int64_t round_half_even(double x) {
    if (!std::isfinite(x) || std::fabs(x) > 9.0e15) {
        throw std::out_of_range("amount out of range");
    }
    double lower = std::floor(x);
    // Exact for |x| < 2^52, which the range check above guarantees.
    double frac = x - lower;
    double r = lower;
    if (frac > 0.5) {
        r = lower + 1.0;
    } else if (frac == 0.5) {
        // For -0.5, lower is -1, which is odd, so the result is 0.
        r = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    }
    return static_cast<std::int64_t>(r);
}

std::int64_t round_to_5(std::int64_t amount) {
    // The % operator keeps the sign of amount, so it is shifted into 0-4: -3 gives 2, and -3 - 2
    // is -5.
    std::int64_t rem = ((amount % 5) + 5) % 5;
    return rem <= 2 ? amount - rem : amount + (5 - rem);
}

std::int64_t cash_rounding(std::int64_t amount) { return round_to_5(amount) - amount; }

}  // namespace rg
