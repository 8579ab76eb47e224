#pragma once

// What the position classes share: the sign of a direction code and a zero rate read from a curve
// that may be missing.

#include <boost/shared_ptr.hpp>

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {
namespace positions {

// 1 is long; every other code (0, -1, 2, ...) is short.
inline double sign(int direction) { return direction == 1 ? 1.0 : -1.0; }

// The continuously compounded zero rate of the curve to the date under the curve's own day count,
// or the fallback when there is no curve.
inline double zeroRateOr(const boost::shared_ptr<YieldCurve>& curve, const Date& date, double fallback) {
    return curve ? curve->ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous) : fallback;
}

} // namespace positions
} // namespace kez
