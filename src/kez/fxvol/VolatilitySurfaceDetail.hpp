#pragma once

// What the sources of VolatilitySurface share: the constructor inputs handed down the smile
// pipeline, the strike and delta conversions of the wings, and the row checks. Private to the
// surface.

#include "kez/fxvol/VolatilitySurface.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kez/core/GlobalConstants.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/InterpolationFunctions.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace kez {

namespace volsurface_detail {

inline constexpr const char* kSameSize = "checkParameters: all input vectors must be the same size";
inline constexpr const char* kPillarOrder = "VolatilitySurface: smile pillars are not in increasing order";
// The largest row a query spline is set up for on the stack: 60 points of an inverted row, or the
// widest quoted row (5 + 2 + 2 + 2 + 4 + 8 pillars).
inline constexpr std::size_t kMaxRow = 64;

// A negative result becomes 0 while NaN stays NaN (std::max would turn NaN into 0).
inline double nonNegative(double v) { return v < 0.0 ? 0.0 : v; }

// The inverse of normalCdf to its own precision: the rational first guess (relative error about
// 1e-9) refined by one Halley step on normalCdf, whose cubic convergence leaves nothing to add, so
// that a strike from it reproduces the delta to far below 1e-10.
inline double inverseNormal(double p) {
    double x = inverseNormalCdf(p);
    const double a = std::fabs(x);
    if (a <= 37.0) {
        // normalCdf(x) from its own tail with the density term shared with the step.
        const double density = std::exp(-a * a / 2.0);
        const double lower = normalCdfLowerTail(a, density);
        const double e = (x > 0.0 ? 1.0 - lower : lower) - p;
        const double u = e * 2.5066282746310002 / density;
        x -= u / (1.0 + x * u / 2.0);
    }
    return x;
}

// Strike of a spot delta (signed: negative for puts) at a fixed volatility. Plain deltas invert in
// closed form; premium-adjusted ones keep the Newton search of BSVanilla.
// `toForward` is exp(rf t), the factor from a spot to a forward delta.
inline double strikeOfSpotDelta(bool call, double spotDelta, double vol, double T, double t, double rf, double rd,
                                double S, double F, bool plain, bool noThrow, double toForward) {
    if (!plain)
        return BSVanilla::StrikeImpliedFromDelta(call ? 0 : 1, spotDelta, vol, T, t, rf, rd, S, F, F, false, noThrow);
    if (call ? !(spotDelta > 0.0) : !(spotDelta < 0.0))
        return BSVanilla::StrikeImpliedFromDelta(call ? 0 : 1, spotDelta, vol, T, t, rf, rd, S, F, F, true, noThrow);
    const double forwardDelta = std::fabs(spotDelta) * toForward;
    const double s = vol * std::sqrt(T);
    const double K = F * std::exp(s * s / 2.0 - (call ? 1.0 : -1.0) * s * inverseNormal(forwardDelta));
    if (!(forwardDelta > 0.0 && forwardDelta < 1.0) || !(s > 0.0) || !std::isfinite(K) || !(K > 0.0)) {
        if (noThrow) return -1.0;
        throw " Newton-Raphson failed.";
    }
    return K;
}

// Forward put-delta magnitude at a strike: plain N(-d1), premium-adjusted (K/F) N(-d2).
inline double forwardPutDelta(double K, double F, double vol, double T, bool plain) {
    const double s = vol * std::sqrt(T);
    const double d1 = (std::log(F / K) + s * s / 2.0) / s;
    return plain ? normalCdf(-d1) : K / F * normalCdf(-(d1 - s));
}

// The spline set-up with end slopes 0 (its end markers read from y2); rows are short, so the
// work area lives on the stack.
inline void rowSpline(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& y2,
                      bool secantEnds) {
    const std::size_t n = x.size();
    if (n > kMaxRow || n < 2 || y.size() != n || y2.size() != n) {
        interpolate1d3Spline(x, y, 0.0, 0.0, y2, secantEnds);
        return;
    }
    std::array<double, kMaxRow> work;
    interpolate1d3Spline(x.data(), y.data(), n, 0.0, 0.0, y2.data(), secantEnds, work.data());
}

// Linear interpolation over a row, flat beyond the end pillars.
inline double linearValue(const std::vector<double>& x, const std::vector<double>& y, double xv) {
    const std::size_t n = x.size();
    if (!(xv > x[0])) return std::isnan(xv) ? kNaN : y[0];
    if (!(xv < x[n - 1])) return y[n - 1];
    const std::size_t i = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), xv) - x.begin());
    return (y[i] - y[i - 1]) / (x[i] - x[i - 1]) * (xv - x[i - 1]) + y[i - 1];
}

inline bool strictlyIncreasing(const std::vector<double>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!std::isfinite(v[i])) return false;
        if (i > 0 && !(v[i] > v[i - 1])) return false;
    }
    return true;
}

} // namespace volsurface_detail

// Everything a constructor was given, in one place for the shared construction.
struct VolatilitySurface::Inputs {
    bool fullForm = false;
    std::int32_t referenceDate = 0;
    std::int32_t spotDate = 0;
    double spot = 0.0;
    bool putMinusCall = false;
    bool unadjustedDeltas = true;
    bool extrapolateTo5Delta = true;
    bool extrapolateTo1Delta = true;
    std::int32_t interestRateType = 2;
    std::int32_t surfaceType = 0;
    std::int32_t timeInterpolation = 2;
    std::vector<std::int32_t> expiryDates, deliveryDates;
    std::vector<double> atmVols, fly25, fly10, riskReversal25, riskReversal10, domesticRates, foreignRates;
    std::vector<std::int32_t> deltaTypes, atmVolTypes, butterflyTypes;
    std::vector<double> fly5, fly2, riskReversal5, riskReversal2;
    std::vector<std::int32_t> dayCounts;
    std::vector<double> callWingRatios, putWingRatios, shortDateDays, shortDateWeights;
    bool quoted5 = false;
    bool quoted2 = false;
};

} // namespace kez
