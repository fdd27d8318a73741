#pragma once

#include <cstdint>

namespace rg {

// Rounds to whole forints with halves to the even neighbour (1.5 -> 2, 2.5 -> 2, -0.5 -> 0).
// Works on the exact binary value of x, so 1498.5 rounds to 1498.
std::int64_t round_half_even(double x);

// The nearest multiple of 5: last digit 0-2 down, 3-7 to 5, 8-9 up; negatives alike (-3 -> -5).
std::int64_t round_to_5(std::int64_t amount);

// The signed rounding line of a cash amount: round_to_5(amount) - amount (1498 -> +2, 1502 -> -2).
std::int64_t cash_rounding(std::int64_t amount);

}  // namespace rg
