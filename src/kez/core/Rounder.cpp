#include "kez/core/Rounder.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/Rounding.hpp"

#include <cmath>
#include <limits>

namespace kez {

namespace {

// The rule's step is 10^-precision. A precision so negative that 10^precision underflows to 0
// asks for a step beyond any double: the only multiples in range are 0 and, below it, an
// overflow to minus infinity.
double onDecimalGrid(double x, std::int32_t precision, bool nearest) {
    if (!std::isfinite(x)) return x;
    const double p = std::pow(10.0, precision);
    if (p == 0.0) return nearest || x >= 0 ? 0.0 : -std::numeric_limits<double>::infinity();
    const double y = x * p;
    // Past 2^52 (or past the largest double) the scaled value has no fraction: x is on the grid.
    if (!std::isfinite(y) || std::fabs(y) >= detail::kFirstIntegralMagnitude) return x;
    return (nearest ? detail::roundHalfUp(y) : std::floor(y)) / p;
}

} // namespace

Rounder::Rounder(const std::string& direction, std::int32_t precision) : m_precision(precision) {
    if (direction == "NONE")
        m_direction = precision == 0 ? NONE : FLOOR;
    else if (direction == "NEAREST" || direction == "DEFAULT" || direction == "NEAR")
        m_direction = NEAREST;
    else if (direction == "UP")
        m_direction = UP;
    else if (direction == "DOWN")
        m_direction = DOWN;
    else if (direction == "FRAC")
        m_direction = FRAC;
    else
        // A misspelt direction would otherwise leave amounts unrounded without a word.
        KEZ_FAIL("Unknown rounding direction: ", direction);
}

double Rounder::Round(double x) const {
    switch (m_direction) {
    case NONE:
        return x;
    case NEAREST:
        return onDecimalGrid(x, m_precision, true);
    case UP:
        throw "UP rounding not implemented";
    case DOWN:
        throw "DOWN rounding not implemented";
    case FRAC: {
        // Without a positive denominator there is no step: 1/0 would turn every amount into NaN.
        if (m_precision < 1) KEZ_FAIL("FRAC rounding needs a positive precision, not ", m_precision);
        if (!std::isfinite(x)) return x;
        const double whole = std::floor(x);
        const double step = 1.0 / m_precision;
        return detail::roundHalfUp((x - whole) / step) * step + whole;
    }
    case FLOOR:
        return onDecimalGrid(x, m_precision, false);
    default:
        return x;
    }
}

} // namespace kez
