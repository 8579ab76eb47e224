#pragma once

#include <cstdint>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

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

// Persistence forms of a rule. The tree has the children "m_direction" and "m_precision"; the map
// has the keys prefix + ":m_direction" and prefix + ":m_precision", each one decimal text, under the
// prefix "rd" when the given one is empty.
boost::property_tree::ptree RounderToPtree(const Rounder& rounder);
// Adds (or replaces) the rule's two entries in the map and returns it.
FlatMap& RounderToMap(const Rounder& rounder, FlatMap& map, std::string prefix);
// A missing child or a text that is no integer raises the property tree's error; the direction may
// then be read and the precision not.
void RounderFromPtree(Rounder& rounder, const boost::property_tree::ptree& tree);
// Reads each key that is present the way atol does (leading blanks and a sign, digits up to the
// first other character, 0 without digits, saturating at the 32-bit limits); an absent key leaves
// its member as it was, a key with an empty list throws std::out_of_range.
void RounderFromMap(Rounder& rounder, const FlatMap& map, std::string prefix);

} // namespace kez
