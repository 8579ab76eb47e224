#pragma once

#include <cmath>

// Bump sizes shared by the bumped Greeks of the barrier, digital and double-digital options.
namespace kez {
namespace greeks {

// |value| x fraction, or 1e-4 when that is 0: a zero rate or volatility would otherwise give a
// zero bump and a 0/0 Greek.
inline double relativeBump(double value, double fraction) {
    const double h = std::fabs(value) * fraction;
    return h == 0.0 ? 1e-4 : h;
}

// spot x fraction, or 1e-5 at a zero spot.
inline double spotBump(double spot, double fraction) {
    const double h = spot * fraction;
    return h == 0.0 ? 1e-5 : h;
}

// The time shift of a one-day Theta: one day (a little less below one day to expiry, as the
// products have always used), never past expiry.
inline double thetaShift(double T) {
    constexpr double kDay = 0.0027397260273972603;
    const double s = T < kDay ? 0.0027297260273972603 : kDay;
    return -(T > 0.0 && s > T ? T : s);
}

} // namespace greeks
} // namespace kez
