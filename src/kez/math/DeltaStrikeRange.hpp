#pragma once

// Brackets of the strike that gives a delta, for the searches of the vanilla calculators.

#include <algorithm>
#include <cmath>

namespace kez {

// The largest g on [a, c] around a hump b (g(b) at least g(a) and g(c)), by golden sections; its
// strike is kept in `at`.
template <class Objective>
inline double deltaHumpTop(double a, double c, const Objective& g, double& at) {
    constexpr double kGolden = 0.6180339887498949;
    double x1 = c - kGolden * (c - a), x2 = a + kGolden * (c - a);
    double g1 = g(x1), g2 = g(x2);
    for (int i = 0; i < 200 && c - a > 1e-14 * c; ++i) {
        if (g1 < g2) {
            a = x1;
            x1 = x2;
            g1 = g2;
            x2 = a + kGolden * (c - a);
            g2 = g(x2);
        } else {
            c = x2;
            x2 = x1;
            g2 = g1;
            x1 = c - kGolden * (c - a);
            g1 = g(x1);
        }
    }
    at = g1 < g2 ? x2 : x1;
    return std::max(g1, g2);
}

// Strike range of a delta search on which g (the delta less its target, signed so that it falls
// with the strike) does not pass from above 0 to below it is widened in steps of 1.25 to the side of
// the root, up to 1.25^1000 times the range either way. The delta falls with the strike (plain
// deltas, premium-adjusted puts) or, for a premium-adjusted call, rises to a hump and falls again; the root wanted lies on the falling branch, where g passes from
// above 0 to below it. Long expiries and high volatilities put that root far from the spot, where a
// fixed range around the spot refused a delta the option has. A range that cannot be widened to a
// sign change (a target beyond the delta's reach) is left as it was, for the solver to refuse.
template <class Objective>
inline void widenDeltaStrikeRange(double& lower, double& upper, const Objective& g) {
    const double gl = g(lower), gu = g(upper);
    if (std::isnan(gl) || std::isnan(gu) || (gl > 0.0 && gu < 0.0)) return;
    constexpr int kSteps = 1000;
    constexpr double kRatio = 1.25;
    // Walks from x (with g(x) = gx, and the point before it) in steps of the ratio; a premium-adjusted
    // call's hump passed with g still below 0 is searched for its top, whose strike opens the bracket
    // of the falling branch when g rises above 0 there.
    const auto walk = [&](double x, double gx, double before, double ratio) {
        for (int i = 0; i < kSteps; ++i) {
            const double y = x * ratio;
            const double gy = g(y);
            if (!(y > 0.0) || !std::isfinite(y) || std::isnan(gy)) return;
            const bool rising = ratio > 1.0;
            if (rising ? (gx > 0.0 && gy < 0.0) : (gy > 0.0 && gx < 0.0)) {
                lower = rising ? x : y;
                upper = rising ? y : x;
                return;
            }
            if (gx <= 0.0 && gy < gx) {
                double top = 0.0;
                const double a = std::min(before, y), c = std::max(before, y);
                // The hump lies between the point before x and y; its far side from the origin
                // of the falling branch, c, has g below 0.
                if (deltaHumpTop(a, c, g, top) > 0.0) {
                    lower = top;
                    upper = c;
                }
                return;
            }
            before = x;
            x = y;
            gx = gy;
        }
    };
    if (gu > 0.0 || gu > gl)
        walk(upper, gu, lower, kRatio);
    else
        walk(lower, gl, upper, 1.0 / kRatio);
}

} // namespace kez
