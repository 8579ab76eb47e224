#include "kez/core/Rounding.hpp"

#include "kez/core/Enumerations.hpp"

#include <cmath>

namespace kez {

namespace detail {

double roundHalfUp(double y) {
    if (!std::isfinite(y) || std::fabs(y) >= kFirstIntegralMagnitude) return y;
    const double whole = std::floor(y);
    // y - floor(y) is exact for every finite double, so the comparison sees the true fraction.
    return y - whole >= 0.5 ? whole + 1.0 : whole;
}

} // namespace detail

namespace {

// Scale x by b, round the scaled value with f, and scale back. Where the scaled value has no
// fraction left (beyond 2^52, or overflowing), x is already on the grid and is kept as it is.
template <typename F>
double onGrid(double x, double b, F f) {
    const double y = x * b;
    if (!std::isfinite(y) || std::fabs(y) >= detail::kFirstIntegralMagnitude) return x;
    return f(y) / b;
}

double nearestAway(double x, double b) {
    return onGrid(x, b, [](double y) { return y > 0 ? detail::roundHalfUp(y) : -detail::roundHalfUp(-y); });
}

double awayFromZero(double x, double b) {
    return onGrid(x, b, [](double y) { return y > 0 ? std::ceil(y) : std::floor(y); });
}

} // namespace

double roundHalfAway(double x, std::uint8_t decimals) {
    const double p = std::pow(10.0, decimals);
    const double magnitude = std::fabs(x);
    return std::copysign(onGrid(magnitude, p, detail::roundHalfUp), x);
}

double roundByType(double x, std::int32_t type, std::uint8_t decimals) {
    if (x == 0 || std::fabs(x) <= 1e-10) return 0.0;
    const double decimalScale = std::pow(10.0, decimals);
    switch (type) {
    case ROUND_NONE:
        return x;
    case ROUND_NEAREST:
        return nearestAway(x, decimalScale);
    case ROUND_BY_EXCESS:
        return awayFromZero(x, decimalScale);
    case ROUND_EIGHTH_NEAREST:
    case ROUND_SIXTEENTH_NEAREST:
    case ROUND_THIRTYSECOND_NEAREST: {
        const double fraction = nearestAway(x, static_cast<double>(type));
        return decimals != 0 ? nearestAway(fraction, decimalScale) : fraction;
    }
    case ROUND_EIGHTH_BY_EXCESS:
    case ROUND_SIXTEENTH_BY_EXCESS:
    case ROUND_THIRTYSECOND_BY_EXCESS: {
        const double b = type == ROUND_EIGHTH_BY_EXCESS ? 8.0 : type == ROUND_SIXTEENTH_BY_EXCESS ? 16.0 : 32.0;
        const double fraction = awayFromZero(x, b);
        return decimals != 0 ? awayFromZero(fraction, decimalScale) : fraction;
    }
    default:
        throw "Unknown rounding type";
    }
}

} // namespace kez
