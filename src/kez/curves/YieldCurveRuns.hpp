#pragma once

// Discount factors of a run of times on a plain curve, for readers that keep the times of their
// dates on a curve and read other curves of the same reference date and day count (bumped copies)
// at those times.

#include <cstddef>

namespace kez {

class YieldCurve;

// factors[i] = curve.DiscountFactor(times[i]) for each of the count times, to the bit, when the
// curve is exactly of the YieldCurve class and its factors come from continuous zero rates on its
// pillars interpolated linearly; the segments are walked (times mostly rise) rather than searched.
// False, with nothing written, for any other curve.
bool plainDiscountFactorsAtTimes(const YieldCurve& curve, const double* times, std::size_t count, double* factors);

} // namespace kez
