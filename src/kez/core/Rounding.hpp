#pragma once

#include <cstdint>

namespace kez {

// x rounded to the given number of decimals, halves away from zero (bond and indexation amounts).
double roundHalfAway(double x, std::uint8_t decimals);

// x rounded by a RoundingType number (Enumerations.hpp): 0 none; 1 nearest multiple of
// 10^-decimals and 8, 16, 32 nearest 1/8, 1/16, 1/32, halves away from zero; 1001 away from zero
// to a multiple of 10^-decimals and 1008, 10000, 10016 away from zero to 1/8, 1/16, 1/32. A
// fractional result is rounded once more to a non-zero number of decimals in the same manner.
// |x| <= 1e-10 gives 0 for every type; any other type throws the bare text "Unknown rounding type".
double roundByType(double x, std::int32_t type, std::uint8_t decimals);

namespace detail {

// Nearest integer to y, halves towards plus infinity. The half is judged on y itself: the usual
// floor(y + 0.5) lets the addition round first, so 0.49999999999999994 became 1 and odd integers
// above 2^52 moved to the next even one.
double roundHalfUp(double y);

// From 2^52 on every double is an integer, so scaling and rounding there can only do harm.
constexpr double kFirstIntegralMagnitude = 4503599627370496.0;

} // namespace detail
} // namespace kez
