#pragma once

#include <cstdint>
#include <string>

#include "kez/core/ObjectInterface.hpp"

namespace kez {

// A rounding rule: a direction and a precision, applied to one number at a time. Bonds hold
// several (prices, accrued interest, cash flows, redemption); payoff profiles build one from their
// inputs. A plain value.
class Rounder {
public:
    enum Direction : std::int32_t {
        NONE = 0,
        NEAREST = 1, // nearest multiple of 10^-precision, halves towards plus infinity
        UP = 2,      // can be stored, but Round refuses it
        DOWN = 3,    // can be stored, but Round refuses it
        FRAC = 4,    // nearest multiple of 1/precision, halves towards plus infinity
        FLOOR = 5    // downwards to a multiple of 10^-precision
    };

    Rounder() = default;
    // Stores both as given, without checks.
    Rounder(Direction direction, std::int32_t precision) : m_direction(direction), m_precision(precision) {}
    // Direction by name, with case: "NONE" (FLOOR when the precision is not 0), "NEAREST",
    // "DEFAULT" or "NEAR", "UP", "DOWN", "FRAC". Any other name raises an Error.
    Rounder(const std::string& direction, std::int32_t precision);

    // Throws the bare texts "UP rounding not implemented" and "DOWN rounding not implemented";
    // FRAC with a precision below 1 has no step and raises an Error. Directions outside the list
    // leave x unchanged.
    double Round(double x) const;

    Direction m_direction = NONE;
    // Decimal places for NEAREST and FLOOR (negative: tens, hundreds...); the step's denominator
    // for FRAC (8 for eighths, 32 for thirty-seconds).
    std::int32_t m_precision = 0;
};

} // namespace kez
