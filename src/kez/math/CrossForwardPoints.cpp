/*
 * Turns the points of each leg into outright rates, puts the outrights and then the bare spots
 * through the same crossing rule, and scales the difference of the two crosses, side by side, into
 * cross points.
 */
#include "kez/math/CrossForwardPoints.hpp"

#include "kez/core/Error.hpp"

namespace kez {

namespace {

// Dividing by a rate uses its opposite side, so positive quotes with bid below ask keep that
// order: (1.10, 1.12) over (1.30, 1.32) gives 1.10/1.32 = 0.8333 and 1.12/1.30 = 0.8615.
std::pair<double, double> cross(const std::pair<double, double>& one, const std::pair<double, double>& two,
                                bool invertFirst, bool multiplySecond) {
    const double b1 = one.first, a1 = one.second, b2 = two.first, a2 = two.second;
    if (!invertFirst) return multiplySecond ? std::make_pair(b1 * b2, a1 * a2) : std::make_pair(b1 / a2, a1 / b2);
    return multiplySecond ? std::make_pair(b2 / a1, a2 / b1) : std::make_pair(1.0 / (a1 * a2), 1.0 / (b1 * b2));
}

} // namespace

std::pair<double, double>& CrossForwardPoints(std::pair<double, double>& result, const std::pair<double, double>& spot1,
                                              const std::pair<double, double>& spot2,
                                              const std::pair<double, double>& points1,
                                              const std::pair<double, double>& points2, bool invertFirst,
                                              bool multiplySecond, std::int32_t, std::int32_t, std::int32_t,
                                              std::int32_t factor1, std::int32_t factor2, std::int32_t resultFactor) {
    if (factor1 == 0 || factor2 == 0)
        KEZ_FAIL("the points factor of a leg must not be 0 (got ", factor1, " and ", factor2, ")");
    // The points are doubles, so this is no integer division: 25 points with a factor of 10000 add
    // 0.0025.
    const std::pair<double, double> outright1{spot1.first + points1.first / factor1,
                                              spot1.second + points1.second / factor1};
    const std::pair<double, double> outright2{spot2.first + points2.first / factor2,
                                              spot2.second + points2.second / factor2};
    const auto F = cross(outright1, outright2, invertFirst, multiplySecond);
    const auto S = cross(spot1, spot2, invertFirst, multiplySecond);
    // Written only after both crosses are held in locals, so `result` may be the same object as
    // one of the inputs.
    result = {(F.first - S.first) * resultFactor, (F.second - S.second) * resultFactor};
    return result;
}

} // namespace kez
