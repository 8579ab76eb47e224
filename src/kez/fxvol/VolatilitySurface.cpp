#include "kez/fxvol/VolatilitySurface.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FlySolver.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/InterpolationFunctions.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {

constexpr const char* kSameSize = "checkParameters: all input vectors must be the same size";
constexpr const char* kPillarOrder = "VolatilitySurface: smile pillars are not in increasing order";
// The largest row a query spline is set up for on the stack: 60 points of an inverted row, or the
// widest quoted row (5 + 2 + 2 + 2 + 4 + 8 pillars).
constexpr std::size_t kMaxRow = 64;

// A negative result becomes 0 while NaN stays NaN (std::max would turn NaN into 0).
inline double nonNegative(double v) { return v < 0.0 ? 0.0 : v; }

// Weekdays (Monday to Friday) from `from` included to `to` excluded; serial 2 was a Monday.
std::int32_t weekdaysBetween(std::int64_t from, std::int64_t to) {
    if (to <= from) return 0;
    const auto weekdayIndex = [](std::int64_t serial) { // 0 Monday .. 6 Sunday
        return static_cast<int>(((serial - 2) % 7 + 7) % 7);
    };
    const std::int64_t days = to - from;
    std::int64_t count = (days / 7) * 5;
    int d = weekdayIndex(from);
    for (std::int64_t i = 0; i < days % 7; ++i, d = (d + 1) % 7)
        if (d < 5) ++count;
    return static_cast<std::int32_t>(count);
}

// The inverse of normalCdf to its own precision: the rational first guess (relative error about
// 1e-9) refined by one Halley step on normalCdf, whose cubic convergence leaves nothing to add, so
// that a strike from it reproduces the delta to far below 1e-10.
double inverseNormal(double p) {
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
double strikeOfSpotDelta(bool call, double spotDelta, double vol, double T, double t, double rf, double rd, double S,
                         double F, bool plain, bool noThrow, double toForward) {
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
double forwardPutDelta(double K, double F, double vol, double T, bool plain) {
    const double s = vol * std::sqrt(T);
    const double d1 = (std::log(F / K) + s * s / 2.0) / s;
    return plain ? normalCdf(-d1) : K / F * normalCdf(-(d1 - s));
}

// Natural or clamped cubic spline over raw arrays, the arithmetic of interpolate1d3Spline; used for
// the splines a query sets up on the stack.
void splineSetup(const double* x, const double* y, std::size_t n, double* y2, double* u) {
    // Natural ends (zero markers), end slopes 0, no secant ends.
    y2[0] = 0.0;
    u[0] = 0.0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0.0;
    for (std::size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
}

inline double splineValue(const double* x, const double* y, const double* y2, std::size_t n, double xv) {
    if (xv < x[0]) {
        const double h = x[1] - x[0];
        return ((y[1] - y[0]) / h - (y2[1] * 0.5 + y2[0]) * h / 3.0) * (xv - x[0]) + y[0];
    }
    if (xv > x[n - 1]) {
        const double h = x[n - 1] - x[n - 2];
        return ((y2[n - 2] * 0.5 + y2[n - 1]) * h / 3.0 + (y[n - 1] - y[n - 2]) / h) * (xv - x[n - 1]) + y[n - 1];
    }
    // The first interior node above xv closes the interval (the last node when there is none); a
    // forward scan beats a binary search on rows this short.
    std::size_t hi = 1;
    if (n <= 16) {
        while (hi < n - 1 && !(xv < x[hi])) ++hi;
    } else {
        hi = static_cast<std::size_t>(std::upper_bound(x + 1, x + n - 1, xv) - x);
    }
    const std::size_t lo = hi - 1;
    const double h = x[hi] - x[lo];
    if (std::fabs(h) < 1e-10) throw "interpolate1d3Spline: Bad X array";
    const double a = (x[hi] - xv) / h;
    const double b = (xv - x[lo]) / h;
    return ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0 + (b * y[hi] + a * y[lo]);
}

// The set-up of interpolate1d3Spline with end slopes 0 (its end markers read from y2), without its
// work vector: rows are short, so the work area lives on the stack.
void rowSpline(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& y2, bool secantEnds) {
    const std::size_t n = x.size();
    if (n > kMaxRow || n < 2 || y.size() != n || y2.size() != n) {
        interpolate1d3Spline(x, y, 0.0, 0.0, y2, secantEnds);
        return;
    }
    std::array<double, kMaxRow> u;
    if (std::fabs(y2[0]) < 1e-10) {
        u[0] = 0.0;
        y2[0] = secantEnds ? -0.5 : 0.0;
    } else {
        y2[0] = -0.5;
        u[0] = secantEnds ? 0.0 : (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]));
    }
    const double h = x[n - 1] - x[n - 2];
    double qn = 0.0;
    double un = 0.0;
    if (!(std::fabs(y2[n - 1]) < 1e-10)) {
        qn = 0.5;
        un = secantEnds ? 0.0 : (3.0 / h) * (0.0 - (y[n - 1] - y[n - 2]) / h);
    } else if (secantEnds) {
        qn = 0.5;
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    for (std::size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// Linear interpolation over a row, flat beyond the end pillars.
double linearValue(const std::vector<double>& x, const std::vector<double>& y, double xv) {
    const std::size_t n = x.size();
    if (!(xv > x[0])) return std::isnan(xv) ? kNaN : y[0];
    if (!(xv < x[n - 1])) return y[n - 1];
    const std::size_t i = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), xv) - x.begin());
    return (y[i] - y[i - 1]) / (x[i] - x[i - 1]) * (xv - x[i - 1]) + y[i - 1];
}

bool strictlyIncreasing(const std::vector<double>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!std::isfinite(v[i])) return false;
        if (i > 0 && !(v[i] > v[i - 1])) return false;
    }
    return true;
}

} // namespace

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

VolatilitySurface::VolatilitySurface() = default;
VolatilitySurface::~VolatilitySurface() = default;

const std::type_info& VolatilitySurface::GetTypeInfo() const { return typeid(VolatilitySurface); }

VolatilitySurface::VolatilitySurface(
    std::int32_t referenceDate, std::int32_t spotDate, double spot, bool putMinusCall, bool unadjustedDeltas,
    std::int32_t interestRateType, std::int32_t surfaceType, std::int32_t timeInterpolation,
    std::vector<std::int32_t> expiryDates, std::vector<std::int32_t> deliveryDates, std::vector<double> atmVols,
    std::vector<double> fly25, std::vector<double> fly10, std::vector<double> riskReversal25,
    std::vector<double> riskReversal10, std::vector<double> domesticRates, std::vector<double> foreignRates,
    std::vector<std::int32_t> deltaTypes, std::vector<std::int32_t> atmVolTypes,
    std::vector<std::int32_t> butterflyTypes, std::vector<double> callWingRatios, std::vector<double> putWingRatios,
    std::vector<double> shortDateDays, std::vector<double> shortDateWeights) {
    Inputs in;
    in.referenceDate = referenceDate;
    in.spotDate = spotDate;
    in.spot = spot;
    in.putMinusCall = putMinusCall;
    in.unadjustedDeltas = unadjustedDeltas;
    in.interestRateType = interestRateType;
    in.surfaceType = surfaceType;
    in.timeInterpolation = timeInterpolation;
    in.expiryDates = std::move(expiryDates);
    in.deliveryDates = std::move(deliveryDates);
    in.atmVols = std::move(atmVols);
    in.fly25 = std::move(fly25);
    in.fly10 = std::move(fly10);
    in.riskReversal25 = std::move(riskReversal25);
    in.riskReversal10 = std::move(riskReversal10);
    in.domesticRates = std::move(domesticRates);
    in.foreignRates = std::move(foreignRates);
    in.deltaTypes = std::move(deltaTypes);
    in.atmVolTypes = std::move(atmVolTypes);
    in.butterflyTypes = std::move(butterflyTypes);
    in.callWingRatios = std::move(callWingRatios);
    in.putWingRatios = std::move(putWingRatios);
    in.shortDateDays = std::move(shortDateDays);
    in.shortDateWeights = std::move(shortDateWeights);
    build(in);
}

VolatilitySurface::VolatilitySurface(
    const Date& referenceDate, const Date& spotDate, double spot, bool putMinusCall, bool unadjustedDeltas,
    std::int32_t interestRateType, std::int32_t surfaceType, std::int32_t timeInterpolation,
    const std::vector<std::int32_t>& expiryDates, const std::vector<std::int32_t>& deliveryDates,
    const std::vector<double>& atmVols, const std::vector<double>& fly25, const std::vector<double>& fly10,
    const std::vector<double>& riskReversal25, const std::vector<double>& riskReversal10,
    const std::vector<double>& domesticRates, const std::vector<double>& foreignRates,
    const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
    const std::vector<std::int32_t>& butterflyTypes, const std::vector<double>& callWingRatios,
    const std::vector<double>& putWingRatios, const std::vector<double>& shortDateDays,
    const std::vector<double>& shortDateWeights)
    : VolatilitySurface(referenceDate.SerialNumber(), spotDate.SerialNumber(), spot, putMinusCall, unadjustedDeltas,
                        interestRateType, surfaceType, timeInterpolation, expiryDates, deliveryDates, atmVols, fly25,
                        fly10, riskReversal25, riskReversal10, domesticRates, foreignRates, deltaTypes, atmVolTypes,
                        butterflyTypes, callWingRatios, putWingRatios, shortDateDays, shortDateWeights) {}

namespace {
std::vector<std::int32_t> serials(const std::vector<Date>& dates) {
    std::vector<std::int32_t> out;
    out.reserve(dates.size());
    for (const Date& d : dates) out.push_back(d.SerialNumber());
    return out;
}

std::vector<double> curveRates(const YieldCurve& curve, const std::vector<Date>& dates) {
    std::vector<double> out;
    out.reserve(dates.size());
    const DayCounter none(-1);
    for (const Date& d : dates) out.push_back(curve.ZeroRate(d, none, true, Continuous));
    return out;
}

// The domestic rates are asked before the foreign ones, as the curves expect.
std::pair<std::vector<double>, std::vector<double>> bothCurveRates(const YieldCurve& domestic,
                                                                   const YieldCurve& foreign,
                                                                   const std::vector<Date>& dates) {
    std::vector<double> d;
    std::vector<double> f;
    d.reserve(dates.size());
    f.reserve(dates.size());
    const DayCounter none(-1);
    for (const Date& date : dates) {
        d.push_back(domestic.ZeroRate(date, none, true, Continuous));
        f.push_back(foreign.ZeroRate(date, none, true, Continuous));
    }
    return {std::move(d), std::move(f)};
}
} // namespace

VolatilitySurface::VolatilitySurface(
    const Date& referenceDate, const Date& spotDate, double spot, bool putMinusCall, bool unadjustedDeltas,
    std::int32_t interestRateType, std::int32_t surfaceType, std::int32_t timeInterpolation,
    const std::vector<Date>& expiryDates, const std::vector<Date>& deliveryDates, const std::vector<double>& atmVols,
    const std::vector<double>& fly25, const std::vector<double>& fly10, const std::vector<double>& riskReversal25,
    const std::vector<double>& riskReversal10, const YieldCurve& domesticCurve, const YieldCurve& foreignCurve,
    const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
    const std::vector<std::int32_t>& butterflyTypes, const std::vector<double>& callWingRatios,
    const std::vector<double>& putWingRatios, const std::vector<double>& shortDateDays,
    const std::vector<double>& shortDateWeights) {
    (void)curveRates;
    auto rates = bothCurveRates(domesticCurve, foreignCurve, expiryDates);
    *this = VolatilitySurface(referenceDate.SerialNumber(), spotDate.SerialNumber(), spot, putMinusCall,
                              unadjustedDeltas, interestRateType, surfaceType, timeInterpolation, serials(expiryDates),
                              serials(deliveryDates), atmVols, fly25, fly10, riskReversal25, riskReversal10,
                              std::move(rates.first), std::move(rates.second), deltaTypes, atmVolTypes, butterflyTypes,
                              callWingRatios, putWingRatios, shortDateDays, shortDateWeights);
}

VolatilitySurface::VolatilitySurface(
    std::int32_t referenceDate, std::int32_t spotDate, double spot, bool putMinusCall, bool unadjustedDeltas,
    bool extrapolateTo5Delta, bool extrapolateTo1Delta, std::int32_t interestRateType, std::int32_t surfaceType,
    std::int32_t timeInterpolation, std::vector<std::int32_t> expiryDates, std::vector<std::int32_t> deliveryDates,
    std::vector<double> atmVols, std::vector<double> fly25, std::vector<double> fly10,
    std::vector<double> riskReversal25, std::vector<double> riskReversal10, std::vector<double> domesticRates,
    std::vector<double> foreignRates, std::vector<std::int32_t> deltaTypes, std::vector<std::int32_t> atmVolTypes,
    std::vector<std::int32_t> butterflyTypes, std::vector<double> fly5, std::vector<double> fly2,
    std::vector<double> riskReversal5, std::vector<double> riskReversal2, std::vector<std::int32_t> dayCounts) {
    Inputs in;
    in.fullForm = true;
    in.referenceDate = referenceDate;
    in.spotDate = spotDate;
    in.spot = spot;
    in.putMinusCall = putMinusCall;
    in.unadjustedDeltas = unadjustedDeltas;
    in.extrapolateTo5Delta = extrapolateTo5Delta;
    in.extrapolateTo1Delta = extrapolateTo1Delta;
    in.interestRateType = interestRateType;
    in.surfaceType = surfaceType;
    in.timeInterpolation = timeInterpolation;
    in.expiryDates = std::move(expiryDates);
    in.deliveryDates = std::move(deliveryDates);
    in.atmVols = std::move(atmVols);
    in.fly25 = std::move(fly25);
    in.fly10 = std::move(fly10);
    in.riskReversal25 = std::move(riskReversal25);
    in.riskReversal10 = std::move(riskReversal10);
    in.domesticRates = std::move(domesticRates);
    in.foreignRates = std::move(foreignRates);
    in.deltaTypes = std::move(deltaTypes);
    in.atmVolTypes = std::move(atmVolTypes);
    in.butterflyTypes = std::move(butterflyTypes);
    in.fly5 = std::move(fly5);
    in.fly2 = std::move(fly2);
    in.riskReversal5 = std::move(riskReversal5);
    in.riskReversal2 = std::move(riskReversal2);
    in.dayCounts = std::move(dayCounts);
    try {
        build(in);
    } catch (const char*) {
        throw;
    } catch (...) {
        throw "VolatilitySurface: error in constructor 2";
    }
}

void VolatilitySurface::checkParameters(std::int32_t referenceDate, std::int32_t spotDate, double spot,
                                        const std::vector<double>& domesticRates,
                                        const std::vector<double>& foreignRates,
                                        const std::vector<std::int32_t>& expiryDates,
                                        const std::vector<std::int32_t>& deliveryDates,
                                        const std::vector<double>& atmVols, const std::vector<double>& fly25,
                                        const std::vector<double>& riskReversal25, const std::vector<double>& fly10,
                                        const std::vector<double>& riskReversal10, const std::vector<double>& fly5,
                                        const std::vector<double>& riskReversal5, const std::vector<double>& fly2,
                                        const std::vector<double>& riskReversal2, bool extrapolateTo5Delta) {
    if (referenceDate < 1) throw "checkParameters: reference date must be a valid date";
    if (spotDate < 1) throw "checkParameters: spot date must be a valid date";
    if (spotDate < referenceDate) throw "checkParameters: spot date is prior to the reference date";
    // Written so that a NaN spot is refused as well.
    if (!(spot >= 0.0)) throw "checkParameters: spot must be positive";
    if (domesticRates.empty()) throw "checkParameters: must enter a domestic rate for each expiry date";
    if (foreignRates.empty()) throw "checkParameters: must enter a foreign rate for each expiry date";
    if (expiryDates.empty()) throw "checkParameters: must enter an expiry date for each break point";
    if (deliveryDates.empty()) throw "checkParameters: must enter a delivery date for each break point";
    if (atmVols.empty()) throw "checkParameters: must enter atm vols for each expiry date";
    if (fly25.empty()) throw "checkParameters: must input 25 delta flys for each expiry date";
    if (riskReversal25.empty()) throw "checkParameters: must input 25 delta RR for each expiry date";
    if (fly10.empty()) throw "checkParameters: must input 10 delta flys for each expiry date";
    if (riskReversal10.empty()) throw "checkParameters: must input 10 delta RR for each expiry date";
    if (extrapolateTo5Delta && (!fly5.empty() || !riskReversal5.empty()))
        throw "checkParameters: can't extrap to 5 delta and enter 5 delta flys";
    if (fly5.empty() != riskReversal5.empty()) throw "checkParameters: must input 5 delta RR and flys or nothing";
    if (fly2.empty() != riskReversal2.empty())
        throw "checkParameters: must input either no 2 delta RR and flys, or both";
    const std::size_t n = domesticRates.size();
    if (foreignRates.size() != n || expiryDates.size() != n || deliveryDates.size() != n || atmVols.size() != n ||
        fly25.size() != n || riskReversal25.size() != n || fly10.size() != n || riskReversal10.size() != n ||
        (!fly5.empty() && fly5.size() != n) || (!riskReversal5.empty() && riskReversal5.size() != n) ||
        (!fly2.empty() && fly2.size() != n) || (!riskReversal2.empty() && riskReversal2.size() != n))
        throw kSameSize;
}

void VolatilitySurface::build(Inputs& in) {
    // 1. Input checks; the quote form checks as if 5-delta wings were extrapolated.
    checkParameters(in.referenceDate, in.spotDate, in.spot, in.domesticRates, in.foreignRates, in.expiryDates,
                    in.deliveryDates, in.atmVols, in.fly25, in.riskReversal25, in.fly10, in.riskReversal10, in.fly5,
                    in.riskReversal5, in.fly2, in.riskReversal2, in.fullForm ? in.extrapolateTo5Delta : true);
    const std::size_t n = in.expiryDates.size();
    // The per-expiry conventions are read by index: a short list would be read past its end.
    if (in.deltaTypes.size() != n || in.atmVolTypes.size() != n || in.butterflyTypes.size() != n) throw kSameSize;
    if (!in.fullForm && ((!in.callWingRatios.empty() && in.callWingRatios.size() != n) ||
                         (!in.putWingRatios.empty() && in.putWingRatios.size() != n)))
        throw kSameSize;
    if (in.surfaceType < 0 || in.surfaceType > 10) throw "VolatilitySurface: surface type must be 0 to 10";

    // 2. Dates, type mapping.
    m_referenceDate = in.referenceDate;
    m_spotDate = in.spotDate;
    m_timeInterpolation = in.timeInterpolation;
    std::int32_t type = in.surfaceType;
    m_inverted = type == 6 || type == 7;
    if (type == 7) type = 5;
    if (type == 6) type = 0;
    m_implicitSplineEnds = type == 4 || type == 10;
    m_extendedWings = type == 8 || type == 9;
    if (type == 8) type = 5;
    if (type == 9) type = 0;
    m_surfaceType = type;
    // With types 1, 3 and 10 every pillar of the per-pillar interpolation would be zero.
    if (m_timeInterpolation == 5 && !(type == 0 || type == 2 || type == 4 || type == 5))
        throw "VolatilitySurface: time interpolation 5 needs surface type 0, 2, 4 or 5";

    // 3. Extrapolation flags, spot.
    m_extrapolateTo5Delta = in.fullForm ? in.extrapolateTo5Delta : true;
    m_extrapolateTo1Delta = in.fullForm ? in.extrapolateTo1Delta : true;
    m_spot = in.spot;
    m_expiryCount = static_cast<std::int32_t>(n);

    // 4. Day counts.
    m_domesticDayCount = -1;
    m_foreignDayCount = -1;
    if (in.fullForm && !in.dayCounts.empty()) {
        if (in.dayCounts.size() != 2)
            throw "VolatilitySurface: if specified both foreign and domestic day counts are required";
        if (in.dayCounts[0] != 360 && in.dayCounts[0] != 365)
            throw "VolatilitySurface: domestic day count must be 360 or 365";
        if (in.dayCounts[1] != 360 && in.dayCounts[1] != 365)
            throw "VolatilitySurface: foreign day count must be 360 or 365";
        m_domesticDayCount = in.dayCounts[0];
        m_foreignDayCount = in.dayCounts[1];
    }

    // 5. Pillar count.
    const bool ruvType = type == 1 || type == 3;
    if (!in.fullForm) {
        m_pillarCount = type == 10 ? 9 : 5;
    } else {
        m_pillarCount = 5;
        if ((!in.fly5.empty() && !in.riskReversal5.empty()) || (m_extrapolateTo5Delta && ruvType)) m_pillarCount = 7;
        if (!in.fly2.empty() && !in.riskReversal2.empty()) m_pillarCount += 2;
        if (m_extrapolateTo1Delta && ruvType) m_pillarCount += 2;
        if (type == 10) m_pillarCount += 4;
    }

    // 6. Delta convention.
    m_unadjustedDeltas = in.unadjustedDeltas;
    m_forwardDeltaAxis = true;

    // 7. Short-date weights.
    if (!in.fullForm && type == 10) {
        if (in.shortDateDays.size() != in.shortDateWeights.size())
            throw "VolatilitySurface: Short Date Weights and Days are not the same length";
        double sum = 0.0;
        for (std::size_t i = 0; i < in.shortDateDays.size(); ++i) {
            if (!std::isfinite(in.shortDateDays[i]) || !std::isfinite(in.shortDateWeights[i]))
                throw "VolatilitySurface: short-date days and weights must be numbers";
            if (i > 0 && !(in.shortDateDays[i] > in.shortDateDays[i - 1]))
                throw "VolatilitySurface: short-date days must be in increasing order";
            m_shortDateTimes.push_back((in.shortDateDays[i] - m_referenceDate) / 365.0);
            sum += in.shortDateWeights[i] / 365.0;
            m_shortDateCumulativeWeights.push_back(sum);
        }
    }

    // 8. Per expiry. The quoted vectors become the members as they are; the derived ones grow.
    m_expiryDates = std::move(in.expiryDates);
    m_deliveryDates = std::move(in.deliveryDates);
    m_domesticRates = std::move(in.domesticRates);
    m_foreignRates = std::move(in.foreignRates);
    m_atmVols = std::move(in.atmVols);
    m_fly25 = std::move(in.fly25);
    m_fly10 = std::move(in.fly10);
    m_riskReversal25 = std::move(in.riskReversal25);
    m_riskReversal10 = std::move(in.riskReversal10);
    m_deltaTypes = std::move(in.deltaTypes);
    m_atmVolTypes = std::move(in.atmVolTypes);
    in.quoted5 = in.fullForm && !in.fly5.empty() && !in.riskReversal5.empty();
    in.quoted2 = in.fullForm && !in.fly2.empty() && !in.riskReversal2.empty();
    if (in.fullForm) {
        if (in.quoted5) {
            m_fly5 = std::move(in.fly5);
            m_riskReversal5 = std::move(in.riskReversal5);
        }
        if (in.quoted2) {
            m_fly2 = std::move(in.fly2);
            m_riskReversal2 = std::move(in.riskReversal2);
        }
    } else {
        m_callWingRatios = std::move(in.callWingRatios);
        m_putWingRatios = std::move(in.putWingRatios);
    }
    const auto reserveAll = [n](auto&... v) { (v.reserve(n), ...); };
    reserveAll(m_expiryDays, m_expiryTimes, m_expiryWeekdays, m_expiryBusinessTimes, m_deliveryDays, m_deliveryTimes,
               m_deliveryWeekdays, m_deliveryBusinessTimes, m_domesticDiscountFactors, m_foreignDiscountFactors,
               m_forwards, m_riskReversalSigns, m_atmStrikes, m_atmDeltas);
    for (std::size_t k = 0; k < n; ++k) addExpiry(in, k);

    // 9 to 12. Wing strikes, pillar tables, extended wings, inversion.
    wingStrikes();
    pillarTables();
    if (m_extendedWings) addExtendedWings();
    if (m_inverted) invert();
}

void VolatilitySurface::addExpiry(Inputs& in, std::size_t k) {
    // The quoted vectors were moved into the members whole (build); here each entry is checked,
    // converted in place where needed, and the derived per-expiry values are appended.
    const std::int32_t expiry = m_expiryDates[k];
    if (k == 0 && !(m_referenceDate < expiry)) throw "VolatilitySurface: first expiry date must be after reference date";
    if (k > 0 && !(expiry > m_expiryDates[k - 1])) throw "VolatilitySurface: expiry dates must be in increasing order";
    const std::int64_t expiryDays = static_cast<std::int64_t>(expiry) - m_referenceDate;
    m_expiryDays.push_back(static_cast<std::int32_t>(expiryDays));
    const std::int32_t expiryWeekdays = weekdaysBetween(m_referenceDate, expiry);
    m_expiryWeekdays.push_back(expiryWeekdays);
    const double T = static_cast<double>(expiryDays) / 365.0;
    m_expiryTimes.push_back(T);
    m_expiryBusinessTimes.push_back(expiryWeekdays / 260.0);

    const std::int32_t delivery = m_deliveryDates[k];
    if (k == 0 && delivery < m_spotDate) throw "VolatilitySurface: first delivery date is before spot date";
    if (k > 0 && !(delivery > m_deliveryDates[k - 1]))
        throw "VolatilitySurface: delivery dates must be in increasing order";
    if (delivery < expiry) throw "VolatilitySurface: delivery date is prior to expiry";
    const std::int64_t deliveryDays = static_cast<std::int64_t>(delivery) - m_spotDate;
    m_deliveryDays.push_back(static_cast<std::int32_t>(deliveryDays));
    const std::int32_t deliveryWeekdays = weekdaysBetween(m_spotDate, delivery);
    m_deliveryWeekdays.push_back(deliveryWeekdays);
    const double t = static_cast<double>(deliveryDays) / 365.0;
    m_deliveryTimes.push_back(t);
    m_deliveryBusinessTimes.push_back(deliveryWeekdays / 260.0);

    double& rd = m_domesticRates[k];
    double& rf = m_foreignRates[k];
    if (in.interestRateType == 2) {
    } else if (in.interestRateType == 3) {
        rd = t == 0.0 ? 0.0 : -std::log(rd) / t;
        rf = t == 0.0 ? 0.0 : -std::log(rf) / t;
    } else if (in.interestRateType == 1 && in.fullForm) {
        if (m_domesticDayCount == -1 || m_foreignDayCount == -1)
            throw "VolatilitySurface: day count convention is required for DEPOSIT RateType";
        rd = toContinuousRate(rd, static_cast<int>(deliveryDays), m_domesticDayCount, 1);
        rf = toContinuousRate(rf, static_cast<int>(deliveryDays), m_foreignDayCount, 1);
    } else {
        throw "VolatilitySurface: invalid InterestRateType";
    }
    // A NaN rate, or a discount factor that is not positive, would flow into every strike.
    if (!std::isfinite(rd) || !std::isfinite(rf)) throw "VolatilitySurface: interest rates must be finite numbers";
    m_foreignDiscountFactors.push_back(std::exp(-rf * t));
    m_domesticDiscountFactors.push_back(std::exp(-rd * t));

    const double atm = m_atmVols[k];
    if (!(atm > 0.0)) throw "VolatilitySurface: ATM volatilities must be positive";
    const double F = m_spot * std::exp((rd - rf) * t);
    m_forwards.push_back(F);

    checkATMVolType(m_atmVolTypes[k]);
    checkDeltaType(m_deltaTypes[k]);
    checkButterflySpreadType(in.butterflyTypes[k]);

    atmPoint(F, rf, rd, atm, T, t, m_atmVolTypes[k], m_deltaTypes[k]);

    if (!in.fullForm) {
        if (!m_callWingRatios.empty() && !(m_callWingRatios[k] >= 0.0))
            throw "VolatilitySurface: call wing ratios must be positive";
        if (!m_putWingRatios.empty() && !(m_putWingRatios[k] >= 0.0))
            throw "VolatilitySurface: put wing ratios must be positive";
    } else {
        if (in.quoted5 && !(m_fly5[k] >= 0.0)) throw "VolatilitySurface: 5 delta flys must be positive";
        if (in.quoted2 && !(m_fly2[k] >= 0.0))
            throw "VolatilitySurface: 2 Delta flys must be positive";
    }

    m_riskReversalSigns.push_back(in.putMinusCall ? -1 : 1);
    convertButterflies(in, k);

    if (in.fullForm && (m_extrapolateTo5Delta || m_extrapolateTo1Delta) && (m_surfaceType == 1 || m_surfaceType == 3)) {
        extrapolateWings(k);
        m_wingsExtrapolated = true;
    }
}

void VolatilitySurface::atmPoint(double F, double rf, double rd, double vol, double T, double t, std::int32_t atmType,
                                 std::int32_t deltaType) {
    const double s = vol * std::sqrt(T);
    double K = 0.0;
    double D = 0.0;
    const bool plain = m_unadjustedDeltas;
    switch (atmType) {
    case 1:
        K = plain ? F * std::exp(s * s / 2.0) : F * std::exp(-s * s / 2.0);
        D = plain ? 0.5 : 0.5 * std::exp(-s * s / 2.0);
        break;
    case 2:
        K = F;
        D = plain ? normalCdf(-s / 2.0) : normalCdf(s / 2.0);
        break;
    case 3: {
        K = m_spot;
        const double d1 = ((rd - rf) * t + s * s / 2.0) / s;
        D = plain ? normalCdf(-d1) : m_spot / F * normalCdf(-(d1 - s));
        break;
    }
    default:
        throw "VolatilitySurface: ATMVolType not yet implemented";
    }
    if (deltaType == 0) D *= std::exp(-rf * t);
    if (!(D >= 0.2500000001)) throw "VolatilitySurface: expiry date so far away delta neutral straddle delta is less than 25";
    m_atmStrikes.push_back(K);
    m_atmDeltas.push_back(D);
}

void VolatilitySurface::convertButterflies(const Inputs& in, std::size_t k) {
    // Smile strangles are stored as quoted; market strangles are replaced by the smile flies that
    // reprice them.
    if (in.butterflyTypes[k] == 2) return;
    const double fly25 = m_fly25[k];
    const double fly10 = m_fly10[k];
    FlySolver solver(m_referenceDate, m_spotDate, m_spot, m_riskReversalSigns[k] == -1, m_unadjustedDeltas, 2,
                     m_surfaceType, m_expiryDates[k], m_deliveryDates[k], m_atmVols[k], m_riskReversal25[k],
                     m_riskReversal10[k], m_domesticRates[k], m_foreignRates[k], m_deltaTypes[k], m_atmVolTypes[k], {});
    // The flies must reprice the strangles on the smile this surface builds from them: its own form,
    // wings and spline ends, which the solver's generic trial (extrapolated 5- and 1-delta wings on
    // types 1 and 3) does not share. The rates are continuous by now.
    const auto one = [k](const std::vector<double>& v, bool present) {
        return present ? std::vector<double>{v[k]} : std::vector<double>();
    };
    const std::vector<std::int32_t> expiry{m_expiryDates[k]}, delivery{m_deliveryDates[k]};
    const std::vector<std::int32_t> deltaType{m_deltaTypes[k]}, atmType{m_atmVolTypes[k]}, smileFlies{2};
    const bool putMinusCall = m_riskReversalSigns[k] == -1;
    // Extended wings change the spline through the quoted pillars (its ends move out), so the trial
    // carries them too. An inverted surface is built from the smile of the quoted pair, which it
    // then resamples for the reciprocal pair: the strangles are quotes of that pair and are fitted
    // on its smile, before inversion.
    const std::int32_t trialType = m_extendedWings ? (m_surfaceType == 5 ? 8 : 9) : m_surfaceType;
    boost::shared_ptr<VolatilitySurface> trial;
    if (in.fullForm)
        trial.reset(new VolatilitySurface(m_referenceDate, m_spotDate, m_spot, putMinusCall, m_unadjustedDeltas,
                                          m_extrapolateTo5Delta, m_extrapolateTo1Delta, 2, trialType,
                                          m_timeInterpolation, expiry, delivery, {m_atmVols[k]}, {fly25}, {fly10},
                                          {m_riskReversal25[k]}, {m_riskReversal10[k]}, {m_domesticRates[k]},
                                          {m_foreignRates[k]}, deltaType, atmType, smileFlies,
                                          one(m_fly5, in.quoted5), one(m_fly2, in.quoted2),
                                          one(m_riskReversal5, in.quoted5), one(m_riskReversal2, in.quoted2), {}));
    else
        trial.reset(new VolatilitySurface(m_referenceDate, m_spotDate, m_spot, putMinusCall, m_unadjustedDeltas, 2,
                                          trialType, m_timeInterpolation, expiry, delivery, {m_atmVols[k]},
                                          {fly25}, {fly10}, {m_riskReversal25[k]}, {m_riskReversal10[k]},
                                          {m_domesticRates[k]}, {m_foreignRates[k]}, deltaType, atmType, smileFlies,
                                          one(m_callWingRatios, !m_callWingRatios.empty()),
                                          one(m_putWingRatios, !m_putWingRatios.empty()), in.shortDateDays,
                                          in.shortDateWeights));
    solver.UseTrialSurface(trial);
    trial.reset();
    solver.SetMarketFlySpreads(fly25, fly10);
    const std::vector<double> solution = solver.SolveAndCheck();
    m_fly25[k] = solution.at(0);
    m_fly10[k] = solution.at(1);
}

void VolatilitySurface::SetSmileFlies(const std::vector<double>& fly25, const std::vector<double>& fly10) {
    const std::size_t n = m_expiryDates.size();
    if (fly25.size() != n || fly10.size() != n) throw kSameSize;
    if (m_inverted) throw "VolatilitySurface: smile flies are set again only on surfaces that are not inverted";
    m_fly25 = fly25;
    m_fly10 = fly10;
    if (m_wingsExtrapolated) {
        m_fly5.clear();
        m_riskReversal5.clear();
        m_fly1.clear();
        m_riskReversal1.clear();
        for (std::size_t k = 0; k < n; ++k) extrapolateWings(k);
    }
    // Extended wings are read off the smile of the quoted pillars: they are laid out again on the
    // new smile, not kept from the old one.
    if (m_extendedWings) m_pillarCount -= 8;
    wingStrikes();
    pillarTables();
    if (m_extendedWings) addExtendedWings();
}

double VolatilitySurface::spotScale(std::size_t k) const {
    if (!m_deltaTypes.empty()) return m_deltaTypes[k] == 1 ? m_foreignDiscountFactors[k] : 1.0;
    return m_forwardDeltaAxis ? m_foreignDiscountFactors[k] : 1.0;
}

void VolatilitySurface::extrapolateWings(std::size_t k) {
    const double atmDelta = 100.0 * m_atmDeltas[k];
    const auto extrapolate = [atmDelta](double q25, double q10, double& at5, double& at1) {
        const double h = -q25 / (atmDelta - 25.0);
        const double l = (q10 - (10.0 * h - h * atmDelta)) / 15.0;
        const double g = (q10 - q25) / (-15.0);
        const auto line = [&](double x) { return q25 + g * (x - 25.0); };
        at5 = line(5.0) + 5.0 * l;
        at1 = line(1.0) + 9.0 * l;
    };
    double fly5 = 0.0, fly1 = 0.0, rr5 = 0.0, rr1 = 0.0;
    extrapolate(m_fly25[k], m_fly10[k], fly5, fly1);
    extrapolate(m_riskReversal25[k], m_riskReversal10[k], rr5, rr1);
    if (fly5 < 0.0) fly5 = 0.0;
    if (fly1 < 0.0) fly1 = 0.0;
    if (m_surfaceType == 1) {
        // Monotone wings: an outer wing may not lie inside the 10-delta one on either side.
        const double atm = m_atmVols[k];
        const double s = m_riskReversalSigns[k];
        const auto putVol = [&](double fly, double rr) { return atm + fly - s * rr / 2.0; };
        const auto callVol = [&](double fly, double rr) { return atm + fly + s * rr / 2.0; };
        const double put10 = putVol(m_fly10[k], m_riskReversal10[k]);
        const double call10 = callVol(m_fly10[k], m_riskReversal10[k]);
        if (m_extrapolateTo5Delta && (put10 > putVol(fly5, rr5) || callVol(fly5, rr5) < call10)) {
            fly5 = m_fly10[k];
            rr5 = m_riskReversal10[k];
        }
        if (m_extrapolateTo1Delta && (put10 > putVol(fly1, rr1) || callVol(fly1, rr1) < call10)) {
            fly1 = m_fly10[k];
            rr1 = m_riskReversal10[k];
        }
    }
    if (m_extrapolateTo5Delta) {
        m_fly5.push_back(fly5);
        m_riskReversal5.push_back(rr5);
    }
    if (m_extrapolateTo1Delta) {
        m_fly1.push_back(fly1);
        m_riskReversal1.push_back(rr1);
    }
}

void VolatilitySurface::wingStrikes() {
    const std::size_t n = m_expiryDates.size();
    struct Wing {
        double d;
        const std::vector<double>* fly;
        const std::vector<double>* rr;
        std::vector<double>* putVol;
        std::vector<double>* callVol;
        std::vector<double>* putStrike;
        std::vector<double>* callStrike;
    };
    std::array<Wing, 5> wings{{{0.25, &m_fly25, &m_riskReversal25, &m_putVol25, &m_callVol25, &m_putStrike25,
                                 &m_callStrike25},
                                {0.10, &m_fly10, &m_riskReversal10, &m_putVol10, &m_callVol10, &m_putStrike10,
                                 &m_callStrike10},
                                {0.05, &m_fly5, &m_riskReversal5, &m_putVol5, &m_callVol5, &m_putStrike5,
                                 &m_callStrike5},
                                {0.02, &m_fly2, &m_riskReversal2, &m_putVol2, &m_callVol2, &m_putStrike2,
                                 &m_callStrike2},
                                {0.01, &m_fly1, &m_riskReversal1, &m_putVol1, &m_callVol1, &m_putStrike1,
                                 &m_callStrike1}}};
    const bool plain = m_unadjustedDeltas;
    // Everything is laid out again (type 10 fills the 1-delta vectors without 1-delta quotes).
    for (Wing& w : wings) {
        w.putVol->clear();
        w.callVol->clear();
        w.putStrike->clear();
        w.callStrike->clear();
        if (w.fly->empty() && !(m_surfaceType == 10 && w.d == 0.01)) continue;
        w.putVol->reserve(n);
        w.callVol->reserve(n);
        w.putStrike->reserve(n);
        w.callStrike->reserve(n);
    }
    if (m_surfaceType == 10) {
        for (std::vector<double>* v : {&m_farPutVols, &m_farCallVols, &m_farPutStrikes, &m_farCallStrikes}) {
            v->clear();
            v->reserve(n);
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        const double T = m_expiryTimes[k];
        const double t = m_deliveryTimes[k];
        const double rd = m_domesticRates[k];
        const double rf = m_foreignRates[k];
        const double F = m_forwards[k];
        const double b = spotScale(k);
        const double atm = m_atmVols[k];
        const double sign = m_riskReversalSigns[k];
        const double toForward = std::exp(rf * t);
        for (Wing& w : wings) {
            if (w.fly->empty()) continue;
            const double fly = (*w.fly)[k];
            const double rr = (*w.rr)[k];
            const double pv = atm + fly - sign * rr / 2.0;
            const double cv = atm + fly + sign * rr / 2.0;
            w.putVol->push_back(pv);
            w.callVol->push_back(cv);
            w.putStrike->push_back(strikeOfSpotDelta(false, -w.d * b, pv, T, t, rf, rd, m_spot, F, plain, false, toForward));
            w.callStrike->push_back(strikeOfSpotDelta(true, w.d * b, cv, T, t, rf, rd, m_spot, F, plain, false, toForward));
        }
        if (m_surfaceType == 10) {
            const double putRatio = m_putWingRatios.empty() ? 2.3 : m_putWingRatios[k];
            const double callRatio = m_callWingRatios.empty() ? 2.3 : m_callWingRatios[k];
            const double farPut = m_putVol25[k] + putRatio * std::fabs(m_putVol10[k] - m_putVol25[k]);
            const double farCall = m_callVol25[k] + callRatio * std::fabs(m_callVol10[k] - m_callVol25[k]);
            m_putVol1.push_back(farPut);
            m_farPutVols.push_back(farPut);
            m_callVol1.push_back(farCall);
            m_farCallVols.push_back(farCall);
            m_putStrike1.push_back(strikeOfSpotDelta(false, -0.01 * b, farPut, T, t, rf, rd, m_spot, F, plain, false, toForward));
            m_callStrike1.push_back(strikeOfSpotDelta(true, 0.01 * b, farCall, T, t, rf, rd, m_spot, F, plain, false, toForward));
            m_farPutStrikes.push_back(
                strikeOfSpotDelta(false, -0.0001 * b, farPut, T, t, rf, rd, m_spot, F, plain, false, toForward));
            double farCallStrike = strikeOfSpotDelta(true, 0.0001 * b, farCall, T, t, rf, rd, m_spot, F, plain, true, toForward);
            if (farCallStrike < 0.0)
                farCallStrike = BisectionSolveStrikeFromForwardDelta(1, 0.0001 / b, F, farCall, T, plain);
            m_farCallStrikes.push_back(farCallStrike);
        }
    }
}

void VolatilitySurface::pillarTables() {
    const std::size_t n = m_expiryDates.size();
    const std::size_t count = static_cast<std::size_t>(m_pillarCount);
    const std::size_t c = count / 2;
    const bool plain = m_unadjustedDeltas;
    const double marker = (m_extrapolateTo5Delta || m_extrapolateTo1Delta || m_implicitSplineEnds) ? 0.0 : 1.0;
    // Rows are laid out once and refilled in place when the smile is set up again.
    for (auto* table : {&m_smileValues, &m_strikeAxis, &m_deltaAxis, &m_strikeSecondDerivatives,
                        &m_deltaSecondDerivatives})
        table->resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<double>& strikes = m_strikeAxis[k];
        std::vector<double>& deltas = m_deltaAxis[k];
        std::vector<double>& values = m_smileValues[k];
        std::vector<double>& strikeY2 = m_strikeSecondDerivatives[k];
        std::vector<double>& deltaY2 = m_deltaSecondDerivatives[k];
        for (std::vector<double>* row : {&strikes, &deltas, &values, &strikeY2, &deltaY2}) row->assign(count, 0.0);
        const double T = m_expiryTimes[k];
        const double t = m_deliveryTimes[k];
        const double F = m_forwards[k];
        const double toForward = std::exp(m_foreignRates[k] * t);
        strikes[c] = m_atmStrikes[k];
        values[c] = m_atmVols[k];
        deltas[c] = m_deltaTypes[k] == 0 ? m_atmDeltas[k] * toForward : m_atmDeltas[k];

        std::size_t offset = 1;
        // Plain wing strikes solve their forward put delta exactly, so the pillar delta is the target
        // itself; premium-adjusted ones are read at the strike.
        const double forwardScale = spotScale(k) * toForward;
        const auto place = [&](double putStrike, double callStrike, double putVol, double callVol, double d) {
            if (offset > c) throw std::out_of_range("VolatilitySurface: pillar index outside the row");
            strikes[c - offset] = putStrike;
            strikes[c + offset] = callStrike;
            values[c - offset] = putVol;
            values[c + offset] = callVol;
            const double fd = d * forwardScale;
            deltas[c - offset] = plain ? fd : forwardPutDelta(putStrike, F, putVol, T, false);
            deltas[c + offset] = plain ? 1.0 - fd : forwardPutDelta(callStrike, F, callVol, T, false);
            ++offset;
        };
        place(m_putStrike25[k], m_callStrike25[k], m_putVol25[k], m_callVol25[k], 0.25);
        place(m_putStrike10[k], m_callStrike10[k], m_putVol10[k], m_callVol10[k], 0.10);
        if (!m_putStrike5.empty()) place(m_putStrike5[k], m_callStrike5[k], m_putVol5[k], m_callVol5[k], 0.05);
        if (!m_putStrike2.empty()) place(m_putStrike2[k], m_callStrike2[k], m_putVol2[k], m_callVol2[k], 0.02);
        if (!m_putStrike1.empty()) place(m_putStrike1[k], m_callStrike1[k], m_putVol1[k], m_callVol1[k], 0.01);
        if (m_surfaceType == 10)
            place(m_farPutStrikes[k], m_farCallStrikes[k], m_farPutVols[k], m_farCallVols[k], 0.0001);
        if (offset != c + 1) throw std::out_of_range("VolatilitySurface: pillar index outside the row");

        strikeY2.front() = strikeY2.back() = marker;
        deltaY2.front() = deltaY2.back() = marker;
        if (m_surfaceType == 0) {
            for (std::size_t i = 0; i < count; ++i) {
                strikes[i] = std::log(strikes[i] / F);
                values[i] *= values[i];
            }
        } else if (m_surfaceType == 10) {
            const double scale = m_atmVols[k] * m_atmVols[k] * T;
            for (double& x : strikes) x = std::log(x / F) / scale;
        }
        checkPillars(strikes, deltas, values);
        rowSpline(strikes, values, strikeY2, m_implicitSplineEnds);
        rowSpline(deltas, values, deltaY2, m_implicitSplineEnds);
    }
}

void VolatilitySurface::checkPillars(const std::vector<double>& strikes, const std::vector<double>& deltas,
                                     const std::vector<double>& values) const {
    // A smile is read on its strike axis (types 0, 5, 10 and the strike queries of 1 and 3) or its
    // delta axis (types 1 to 4); a spline over an axis that does not increase, or over a value that
    // is not a number, would answer garbage.
    const std::int32_t type = m_surfaceType;
    const bool strikeSmile = type == 0 || type == 1 || type == 3 || type == 5 || type == 10;
    const bool deltaSmile = type >= 1 && type <= 4;
    if (strikeSmile && !strictlyIncreasing(strikes)) throw kPillarOrder;
    if (deltaSmile && !strictlyIncreasing(deltas)) throw kPillarOrder;
    for (double v : values)
        if (!std::isfinite(v)) throw kPillarOrder;
}

void VolatilitySurface::addExtendedWings() {
    const std::size_t n = m_expiryDates.size();
    const bool plain = m_unadjustedDeltas;
    const bool type0 = m_surfaceType == 0;
    static constexpr std::array<double, 4> kDeltas{0.005, 0.01, 0.02, 0.05};
    for (std::size_t k = 0; k < n; ++k) {
        const double T = m_expiryTimes[k];
        const double t = m_deliveryTimes[k];
        const double rd = m_domesticRates[k];
        const double rf = m_foreignRates[k];
        const double F = m_forwards[k];
        const double df = std::exp(-rf * t);
        const double toForward = std::exp(rf * t);
        std::vector<double>& deltas = m_deltaAxis[k];
        std::vector<double>& strikes = m_strikeAxis[k];
        std::vector<double>& values = m_smileValues[k];
        const std::vector<double>& y2 = m_deltaSecondDerivatives[k];
        const auto volAt = [&](double x) {
            const double v = interpolate1d3Spline(deltas, values, y2, x);
            return type0 ? std::sqrt(nonNegative(v)) : v;
        };
        std::array<double, 4> putStrike{}, putDelta{}, putVol{}, callStrike{}, callDelta{}, callVol{};
        for (std::size_t j = 0; j < 4; ++j) {
            const double d = kDeltas[j];
            putVol[j] = volAt(d);
            putDelta[j] = d;
            putStrike[j] = strikeOfSpotDelta(false, -d * df, putVol[j], T, t, rf, rd, m_spot, F, plain, false, toForward);
            if (plain) {
                callDelta[j] = 1.0 - d;
                callVol[j] = volAt(1.0 - d);
                callStrike[j] = strikeOfSpotDelta(true, d * df, callVol[j], T, t, rf, rd, m_spot, F, plain, false, toForward);
            } else {
                // Premium-adjusted call deltas: the put delta at K is K/F minus the call delta, and the
                // smile is read at that put delta.
                double lo = type0 ? strikes.back() : strikes.back();
                double hi = type0 ? strikes.back() + std::log(200.0) : 200.0 * strikes.back();
                const auto toStrike = [&](double z) { return type0 ? F * std::exp(z) : z; };
                const auto diff = [&](double z) {
                    const double K = toStrike(z);
                    const double x = K / F - d;
                    return x - forwardPutDelta(K, F, volAt(x), T, false);
                };
                double start, width;
                if (diff(lo) < 0.0) {
                    start = lo;
                    width = hi - lo;
                } else {
                    start = hi;
                    width = lo - hi;
                }
                for (int i = 0; i < 60; ++i) {
                    width *= 0.5;
                    const double mid = start + width;
                    const double fm = diff(mid);
                    if (fm <= 0.0) start = mid;
                    if (std::fabs(width) < 1e-10 || fm == 0.0) break;
                }
                if (!(std::fabs(diff(start)) < 1e-8))
                    throw "VolatilitySurface: extended call wing could not be solved";
                const double K = toStrike(start);
                callStrike[j] = K;
                callDelta[j] = K / F - d;
                callVol[j] = volAt(callDelta[j]);
            }
        }
        std::vector<double> newStrikes, newDeltas, newValues;
        newStrikes.reserve(strikes.size() + 8);
        newDeltas.reserve(strikes.size() + 8);
        newValues.reserve(strikes.size() + 8);
        const auto push = [&](double K, double delta, double vol) {
            newStrikes.push_back(type0 ? std::log(K / F) : K);
            newDeltas.push_back(delta);
            newValues.push_back(type0 ? vol * vol : vol);
        };
        for (std::size_t j = 0; j < 4; ++j) push(putStrike[j], putDelta[j], putVol[j]);
        for (std::size_t i = 0; i < strikes.size(); ++i) {
            newStrikes.push_back(strikes[i]);
            newDeltas.push_back(deltas[i]);
            newValues.push_back(values[i]);
        }
        for (std::size_t j = 4; j-- > 0;) push(callStrike[j], callDelta[j], callVol[j]);
        checkPillars(newStrikes, newDeltas, newValues);
        std::vector<double> strikeY2(8, 0.0), deltaY2(8, 0.0);
        strikeY2.insert(strikeY2.end(), m_strikeSecondDerivatives[k].begin(), m_strikeSecondDerivatives[k].end());
        deltaY2.insert(deltaY2.end(), m_deltaSecondDerivatives[k].begin(), m_deltaSecondDerivatives[k].end());
        interpolate1d3Spline(newStrikes, newValues, 0.0, 0.0, strikeY2, m_implicitSplineEnds);
        interpolate1d3Spline(newDeltas, newValues, 0.0, 0.0, deltaY2, m_implicitSplineEnds);
        strikes = std::move(newStrikes);
        deltas = std::move(newDeltas);
        values = std::move(newValues);
        m_strikeSecondDerivatives[k] = std::move(strikeY2);
        m_deltaSecondDerivatives[k] = std::move(deltaY2);
    }
    m_pillarCount += 8;
}

void VolatilitySurface::invert() {
    const std::size_t n = m_expiryDates.size();
    const bool type0 = m_surfaceType == 0;
    const bool plain = m_unadjustedDeltas;
    std::vector<std::vector<double>> values(n), strikes(n), deltas(n), strikeY2(n), deltaY2(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::vector<double>& x = m_strikeAxis[k];
        const double F = m_forwards[k];
        const double T = m_expiryTimes[k];
        const std::size_t count = x.size();
        std::vector<double> grid;
        grid.reserve(count + 2);
        grid.push_back(type0 ? x.front() - std::log(2.0) : x.front() / 2.0);
        grid.insert(grid.end(), x.begin(), x.end());
        grid.push_back(type0 ? x.back() + std::log(2.0) : 2.0 * x.back());
        std::vector<double> inverseStrikes, vols;
        for (std::size_t i = 0; i + 1 < grid.size() && inverseStrikes.size() < 60; ++i) {
            const double step = (grid[i + 1] - grid[i]) / 10.0;
            for (int j = 0; j < 10 && inverseStrikes.size() < 60; ++j) {
                const double z = grid[i] + j * step;
                const double K = type0 ? F * std::exp(z) : z;
                // The original row k at its own expiry: what the strike query there returns.
                const double v = interpolate1d3Spline(x, m_smileValues[k], m_strikeSecondDerivatives[k], z);
                inverseStrikes.push_back(1.0 / K);
                vols.push_back(type0 ? std::sqrt(nonNegative(v)) : nonNegative(v));
            }
        }
        std::reverse(inverseStrikes.begin(), inverseStrikes.end());
        std::reverse(vols.begin(), vols.end());
        const double Fi = 1.0 / F;
        std::vector<double>& xs = strikes[k];
        std::vector<double>& ds = deltas[k];
        std::vector<double>& vs = values[k];
        for (std::size_t i = 0; i < inverseStrikes.size(); ++i) {
            const double Ki = inverseStrikes[i];
            ds.push_back(forwardPutDelta(Ki, Fi, vols[i], T, plain));
            xs.push_back(type0 ? std::log(Ki / Fi) : Ki);
            vs.push_back(type0 ? vols[i] * vols[i] : vols[i]);
        }
        // The reciprocal pair's deltas flatten out at both ends of the grid, so only the strike axis,
        // on which these smiles are read, must increase.
        if (!strictlyIncreasing(xs)) throw kPillarOrder;
        for (double v : vs)
            if (!std::isfinite(v)) throw kPillarOrder;
        strikeY2[k].assign(xs.size(), 0.0);
        deltaY2[k].assign(xs.size(), 0.0);
        interpolate1d3Spline(xs, vs, 0.0, 0.0, strikeY2[k], m_implicitSplineEnds);
        interpolate1d3Spline(ds, vs, 0.0, 0.0, deltaY2[k], m_implicitSplineEnds);
    }
    m_smileValues = std::move(values);
    m_strikeAxis = std::move(strikes);
    m_deltaAxis = std::move(deltas);
    m_strikeSecondDerivatives = std::move(strikeY2);
    m_deltaSecondDerivatives = std::move(deltaY2);
    m_spot = 1.0 / m_spot;
    for (double& F : m_forwards) F = 1.0 / F;
    std::swap(m_domesticRates, m_foreignRates);
}

// --- Queries -------------------------------------------------------------------------------------

std::size_t VolatilitySurface::firstExpiryOnOrAfter(std::int32_t date) const {
    return static_cast<std::size_t>(std::lower_bound(m_expiryDates.begin(), m_expiryDates.end(), date) -
                                    m_expiryDates.begin());
}

double VolatilitySurface::smileValue(std::size_t row, bool deltaKind, double z, std::int32_t splineFlag) const {
    const std::vector<double>& x = deltaKind ? m_deltaAxis[row] : m_strikeAxis[row];
    const std::vector<double>& y = m_smileValues[row];
    if (splineFlag == 1) return linearValue(x, y, z);
    const std::vector<double>& y2 = deltaKind ? m_deltaSecondDerivatives[row] : m_strikeSecondDerivatives[row];
    return splineValue(x.data(), y.data(), y2.data(), x.size(), z);
}

double VolatilitySurface::rateAt(const std::vector<double>& rates, double t, bool discountFactor) const {
    if (std::isnan(t)) return kNaN;
    if (t < 1.14155e-4) return discountFactor ? 1.0 : 0.0;
    const std::vector<double>& tau = m_deliveryTimes;
    const std::size_t n = tau.size();
    if (n == 0) throw "VolatilitySurface: the surface holds no expiries";
    if (t > tau[n - 1]) return discountFactor ? std::exp(-rates[n - 1] * t) : rates[n - 1];
    const std::size_t j = static_cast<std::size_t>(std::lower_bound(tau.begin(), tau.end(), t) - tau.begin());
    const double t0 = j == 0 ? 0.0 : tau[j - 1];
    const double l0 = j == 0 ? 0.0 : -rates[j - 1] * tau[j - 1];
    const double l1 = -rates[j] * tau[j];
    const double logDf = tau[j] == t0 ? l1 : l0 + (l1 - l0) * (t - t0) / (tau[j] - t0);
    return discountFactor ? std::exp(logDf) : -logDf / t;
}

double VolatilitySurface::DomesticRate(double t) const { return rateAt(m_domesticRates, t, false); }
double VolatilitySurface::ForeignRate(double t) const { return rateAt(m_foreignRates, t, false); }

double VolatilitySurface::GetForward(double t) const {
    if (t < 0.0) throw "GetForward: time is less than zero";
    if (t == 0.0) return m_spot;
    return m_spot * std::exp((DomesticRate(t) - ForeignRate(t)) * t);
}

double VolatilitySurface::InterpolateRate(std::int32_t date, bool foreign, bool discountFactor) const {
    const double t = (static_cast<double>(date) - m_spotDate) / 365.0;
    return rateAt(foreign ? m_foreignRates : m_domesticRates, t, discountFactor);
}

std::int32_t VolatilitySurface::DeliveryDate(std::int32_t expiryDate) const {
    if (m_expiryTimes.empty()) throw "VolatilitySurface: the surface holds no expiries";
    double tau;
    if (m_expiryTimes.size() < 2) {
        tau = m_deliveryTimes[0];
    } else {
        const double g = (static_cast<double>(expiryDate) - m_referenceDate) / 365.0;
        tau = interpolate1d(m_expiryTimes, m_deliveryTimes, g, false);
    }
    // A delivery time that is a whole number of days must not lose a day to rounding (367/365*365
    // is a hair below 367 in binary).
    return m_spotDate + static_cast<std::int32_t>(std::floor(365.0 * tau + 1e-9));
}

std::size_t VolatilitySurface::firstOfEight(std::size_t k) const {
    const std::size_t n = m_expiryTimes.size();
    if (n < 8) throw std::out_of_range("VolatilitySurface: spline time interpolation needs 8 expiries");
    if (k <= 3) return 0;
    return k + 8 <= n ? k - 4 : n - 8;
}

double VolatilitySurface::splineAcrossExpiries(std::size_t first, double T, const double* values,
                                               bool totalVariance) const {
    std::array<double, 8> x{}, y{}, y2{}, u{};
    for (std::size_t j = 0; j < 8; ++j) {
        x[j] = m_expiryTimes[first + j];
        y[j] = totalVariance ? values[j] * values[j] * x[j] : values[j];
    }
    splineSetup(x.data(), y.data(), 8, y2.data(), u.data());
    const double r = splineValue(x.data(), y.data(), y2.data(), 8, T);
    return totalVariance ? std::sqrt(nonNegative(r) / T) : r;
}

double VolatilitySurface::atmVolatilityAt(std::int32_t date) const {
    const std::size_t n = m_expiryDates.size();
    if (n == 0) throw "VolatilitySurface: the surface holds no expiries";
    const std::size_t k = firstExpiryOnOrAfter(date);
    if (k == 0) return m_atmVols[0];
    if (k == n) return m_atmVols[n - 1];
    const double c = m_expiryTimes[k - 1];
    const double e = m_expiryTimes[k];
    const double a = m_atmVols[k - 1];
    const double b = m_atmVols[k];
    const double g = (static_cast<double>(date) - m_referenceDate) / 365.0;
    if (m_timeInterpolation == 1) return a + (b - a) * (g - c) / (e - c);
    if (m_timeInterpolation == 2) {
        double fraction = (g - c) / (e - c);
        if (m_shortDateTimes.size() >= 2 && c <= 1.0) {
            const auto W = [&](double x) { return interpolate1d(m_shortDateTimes, m_shortDateCumulativeWeights, x, false); };
            const double span = W(e) - W(c);
            // Weights that do not move between the two expiries leave calendar time in charge.
            if (span != 0.0) fraction = (W(g) - W(c)) / span;
        }
        const double V = a * a * c + (b * b * e - a * a * c) * fraction;
        return std::sqrt(nonNegative(V) / g);
    }
    const std::size_t first = firstOfEight(k);
    return splineAcrossExpiries(first, g, m_atmVols.data() + first, m_timeInterpolation == 4);
}

double VolatilitySurface::ATMVolAtDate(std::int32_t date) const { return atmVolatilityAt(date); }

// Time interpolation 5: each pillar interpolated in total variance and its abscissa in time, then
// a natural spline through them at the query coordinate. Kept apart so that the other queries do
// not carry its stack arrays.
double VolatilitySurface::pillarVarianceInterpolation(std::size_t k, bool deltaKind, double x, double t, double T,
                                                      double A, double W, double w) const {
    const std::int32_t type = m_surfaceType;
    const auto finish = [type](double v) { return type == 0 ? std::sqrt(nonNegative(v)) : nonNegative(v); };
    const std::vector<double>& v1 = m_smileValues[k - 1];
    const std::vector<double>& v2 = m_smileValues[k];
    const std::vector<double>& x1 = deltaKind ? m_deltaAxis[k - 1] : m_strikeAxis[k - 1];
    const std::vector<double>& x2 = deltaKind ? m_deltaAxis[k] : m_strikeAxis[k];
    const std::size_t count = std::min(v1.size(), v2.size());
    if (count > kMaxRow || count < 2) throw std::out_of_range("VolatilitySurface: pillar index outside the row");
    std::array<double, kMaxRow> px{}, py{}, py2{}, pu{};
    double forwardAtT = 0.0;
    if (type == 0 && !deltaKind)
        forwardAtT = m_spot * rateAt(m_foreignRates, t, true) / rateAt(m_domesticRates, t, true);
    for (std::size_t i = 0; i < count; ++i) {
        const double p = v1[i];
        const double q = v2[i];
        const double variance = type == 0 ? A * p + (W * q - A * p) * w : A * p * p + (W * q * q - A * p * p) * w;
        py[i] = type == 0 ? nonNegative(variance) / T : std::sqrt(nonNegative(variance) / T);
        if (type == 0 && !deltaKind) {
            const double K1 = m_forwards[k - 1] * std::exp(x1[i]);
            const double K2 = m_forwards[k] * std::exp(x2[i]);
            px[i] = std::log((K1 + (K2 - K1) * w) / forwardAtT);
        } else {
            px[i] = x1[i] + (x2[i] - x1[i]) * w;
        }
    }
    splineSetup(px.data(), py.data(), count, py2.data(), pu.data());
    const double z = type == 0 && !deltaKind ? std::log(x / forwardAtT) : x;
    return finish(splineValue(px.data(), py.data(), py2.data(), count, z));
}

double VolatilitySurface::EvaluateVolatility(std::int32_t callPut, std::int32_t kind, std::int32_t expiryDate,
                                             std::int32_t deliveryDate, double x, std::int32_t timeBasis,
                                             std::int32_t splineFlag, bool forwardDelta) const {
    const std::size_t n = m_expiryDates.size();
    if (n == 0) throw "VolatilitySurface: the surface holds no expiries";
    if (kind != 1 && kind != 2) throw "EvaluateVolatility: kind must be 1 (delta) or 2 (strike)";
    const bool deltaKind = kind == 1;
    const double T = (static_cast<double>(expiryDate) - m_referenceDate) / 365.0;
    const double t = (static_cast<double>(deliveryDate) - m_spotDate) / 365.0;
    const std::int32_t type = m_surfaceType;
    if (deltaKind) {
        if (type == 10) throw "EvaluateVolatility: only interpolate on Strike for MUREX_LOG_MONEYNESS";
        const double rf = ForeignRate(t);
        if (!forwardDelta) x *= std::exp(rf * t);
        if (callPut == 1) {
            if (!m_unadjustedDeltas) throw "EvaluateVolatility: only interpolate on put deltas on LHS(percent) surface";
            x = 1.0 - x;
        }
    }
    const std::size_t k = firstExpiryOnOrAfter(expiryDate);
    const auto finish = [type](double v) { return type == 0 ? std::sqrt(nonNegative(v)) : nonNegative(v); };

    if (k == n || k == 0) {
        const std::size_t row = k == n ? n - 1 : 0;
        double z = x;
        if (!deltaKind && type == 0) {
            z = std::log(x / GetForward(t));
        } else if (!deltaKind && type == 10) {
            const double atm = atmVolatilityAt(expiryDate);
            z = std::log(x / GetForward(t)) / (atm * atm * T);
        }
        return finish(smileValue(row, deltaKind, z, splineFlag));
    }

    const std::vector<double>& tau = timeBasis == 1 ? m_expiryTimes : m_expiryBusinessTimes;
    const double A = tau[k - 1];
    const double W = tau[k];
    const double w = (T - A) / (W - A);
    const auto coordinate = [&](std::size_t j) {
        if (deltaKind) return x;
        if (type == 0) return std::log(x / m_forwards[j]);
        if (type == 10) return std::log(x / m_forwards[j]) / (m_atmVols[j] * m_atmVols[j] * m_expiryTimes[j]);
        return x;
    };
    const auto rowVol = [&](std::size_t j) {
        const double v = smileValue(j, deltaKind, coordinate(j), splineFlag);
        return type == 0 ? std::sqrt(nonNegative(v)) : v;
    };

    switch (m_timeInterpolation) {
    case 1: {
        const double G = rowVol(k - 1);
        const double H = rowVol(k);
        return nonNegative(G + (H - G) * w);
    }
    case 2: {
        const double G = rowVol(k - 1);
        const double H = rowVol(k);
        if (type == 4) {
            const double I = smileValue(k - 1, true, 0.5, splineFlag);
            const double J = smileValue(k, true, 0.5, splineFlag);
            const double M = std::sqrt(nonNegative(A * I * I + (W * J * J - A * I * I) * w) / T);
            return nonNegative(M + (G - I) * (1.0 - w) + (H - J) * w);
        }
        if (type == 10) {
            const double a = G - m_atmVols[k - 1];
            const double b = H - m_atmVols[k];
            return nonNegative(a + (b - a) * w + atmVolatilityAt(expiryDate));
        }
        return std::sqrt(nonNegative(A * G * G + (W * H * H - A * G * G) * w) / T);
    }
    case 5:
        return pillarVarianceInterpolation(k, deltaKind, x, t, T, A, W, w);
    default: {
        const std::size_t first = firstOfEight(k);
        std::array<double, 8> vols{};
        for (std::size_t j = 0; j < 8; ++j) vols[j] = rowVol(first + j);
        return nonNegative(splineAcrossExpiries(first, T, vols.data(), m_timeInterpolation == 4));
    }
    }
}

double VolatilitySurface::forwardDelta(std::int32_t callPut, double K, double F, double vol, double T) const {
    const double s = vol * std::sqrt(T);
    const double d1 = (std::log(F / K) + s * s / 2.0) / s;
    const double w = callPut == 1 ? 1.0 : -1.0;
    return m_unadjustedDeltas ? normalCdf(w * d1) : normalCdf(w * (d1 - s)) * K / F;
}

double VolatilitySurface::VolatilityByKind(std::int32_t callPut, std::int32_t kind, std::int32_t expiryDate,
                                           std::int32_t deliveryDate, double x, std::int32_t timeBasis,
                                           std::int32_t splineFlag, bool forwardDelta) const {
    const std::int32_t type = m_surfaceType;
    if (kind == 2 && x < 0.0) throw "VolatilityFromStrike: negative strike entered";
    if (kind == 2 && (type == 2 || type == 4))
        return solvePointsDeltaFromStrike(callPut, expiryDate, deliveryDate, x, timeBasis, splineFlag);
    if (kind == 1 && (type == 0 || type == 5)) {
        const double K =
            solveStrikeFromDelta(callPut, expiryDate, deliveryDate, x, timeBasis, splineFlag, forwardDelta);
        return EvaluateVolatility(callPut, 2, expiryDate, deliveryDate, K, timeBasis, splineFlag, forwardDelta);
    }
    return EvaluateVolatility(callPut, kind, expiryDate, deliveryDate, x, timeBasis, splineFlag, forwardDelta);
}

double VolatilitySurface::GetVolatility(double x, std::int32_t date, std::int32_t kind, std::int32_t callPut,
                                        std::int32_t timeBasis, std::int32_t splineFlag,
                                        std::int32_t forwardDeltaCode) const {
    return VolatilityByKind(callPut, kind, date, DeliveryDate(date), x, timeBasis, splineFlag, forwardDeltaCode == 1);
}

double VolatilitySurface::VolatilityFromStrike(std::int32_t expiryDate, std::int32_t deliveryDate, double strike,
                                               std::int32_t splineFlag) const {
    if (strike < 0.0) throw "VolatilityFromStrike: negative strike entered";
    if (m_surfaceType == 2 || m_surfaceType == 4)
        return solvePointsDeltaFromStrike(0, expiryDate, deliveryDate, strike, 1, splineFlag);
    return EvaluateVolatility(0, 2, expiryDate, deliveryDate, strike, 1, splineFlag, true);
}

std::vector<std::vector<double>> VolatilitySurface::ViewVolatilities() const {
    std::vector<std::vector<double>> out;
    out.reserve(2 * m_expiryDates.size());
    for (std::size_t k = 0; k < m_expiryDates.size(); ++k) {
        out.push_back({static_cast<double>(m_expiryDates[k]), static_cast<double>(m_deliveryDates[k])});
        std::vector<double> row = m_smileValues[k];
        if (m_surfaceType == 0)
            for (double& v : row) v = std::sqrt(nonNegative(v));
        out.push_back(std::move(row));
    }
    return out;
}

// --- Solvers -------------------------------------------------------------------------------------

namespace {
// Secant steps from the end with the smaller objective; returns true with the root in `root`.
template <typename Objective>
bool secantPhase(Objective& f, double xa, double fa, double xb, double fb, bool floorAndStop, double& root) {
    double xPrev = xa, fPrev = fa, xCur = xb, fCur = fb;
    if (std::fabs(fa) < std::fabs(fb)) {
        std::swap(xPrev, xCur);
        std::swap(fPrev, fCur);
    }
    for (int i = 0; i < 60; ++i) {
        const double denominator = fCur - fPrev;
        const bool last = floorAndStop && 1.0 / denominator > 10000.0;
        const double step = (xPrev - xCur) * fCur / denominator;
        double xNew = xCur + step;
        if (floorAndStop && xNew < 0.01) xNew = 0.1;
        const double fNew = f(xNew);
        if (!std::isfinite(fNew) || !std::isfinite(xNew)) return false;
        // A tiny step is a root only where the objective is small too; a stalled secant is not one.
        if (std::fabs(fNew) < 1e-10 || (std::fabs(step) < 1e-10 && std::fabs(fNew) < 1e-8)) {
            root = xNew;
            return true;
        }
        xPrev = xCur;
        fPrev = fCur;
        xCur = xNew;
        fCur = fNew;
        if (last) return false;
    }
    return false;
}

// Halvings from the end where the objective is negative towards the other end.
template <typename Objective>
bool bisectionPhase(Objective& f, double lo, double flo, double hi, double fhi, double& root) {
    if (!(flo * fhi < 0.0)) return false;
    double start, width;
    if (flo < 0.0) {
        start = lo;
        width = hi - lo;
    } else {
        start = hi;
        width = lo - hi;
    }
    for (int i = 0; i < 60; ++i) {
        width *= 0.5;
        const double mid = start + width;
        const double fm = f(mid);
        if (std::isnan(fm)) return false;
        if (fm <= 0.0) start = mid;
        if (std::fabs(width) < 1e-10 || fm == 0.0) {
            root = start;
            return std::fabs(f(start)) < 1e-8;
        }
    }
    return false;
}
} // namespace

double VolatilitySurface::solveStrikeFromDelta(std::int32_t callPut, std::int32_t expiryDate,
                                               std::int32_t deliveryDate, double delta, std::int32_t timeBasis,
                                               std::int32_t splineFlag, bool forwardDelta, double forward) const {
    constexpr const char* kFailed = "solveStrikeFromDelta: secant and bisection solvers failed";
    const std::size_t n = m_expiryDates.size();
    if (n == 0) throw "VolatilitySurface: the surface holds no expiries";
    if (!std::isfinite(delta)) throw kFailed;
    std::size_t k = firstExpiryOnOrAfter(expiryDate);
    if (k == n) k = n - 1;
    const double t = (static_cast<double>(deliveryDate) - m_spotDate) / 365.0;
    const double T = (static_cast<double>(expiryDate) - m_referenceDate) / 365.0;
    const double rf = ForeignRate(t);
    const double rd = DomesticRate(t);
    const double F = forward == 0.0 ? m_spot * std::exp((rd - rf) * t) : forward;
    const double toSpot = std::exp(-rf * t);

    double v = forwardDelta ? delta : delta * std::exp(rf * t);
    if (callPut == 1) v = 1.0 - v;
    const std::vector<double>& deltas = m_deltaAxis[k];
    const std::vector<double>& x = m_strikeAxis[k];
    const std::size_t count = x.size();
    std::size_t i = 0;
    while (i < count && !(v <= deltas[i] + 1e-5)) ++i;

    const std::int32_t type = m_surfaceType;
    const double scale10 = type == 10 ? m_atmVols[k] * m_atmVols[k] * m_expiryTimes[k] : 1.0;
    const auto toStrike = [&](double z) {
        if (type == 0) return F * std::exp(z);
        if (type == 10) return F * std::exp(z * scale10);
        return z;
    };
    const auto objective = [&](double K) {
        const double sigma = EvaluateVolatility(callPut, 2, expiryDate, deliveryDate, K, timeBasis, splineFlag,
                                                forwardDelta);
        const double d = this->forwardDelta(callPut, K, F, sigma, T);
        return forwardDelta ? delta - d : delta - d * toSpot;
    };

    // Bracket from the pillars around the target: (x[i-1], x[i]) between two pillars, a step below the
    // first pillar or above the last one outside them. The root wanted is the one on the quoted branch,
    // next to these pillars: beyond the outer pillars the smile continues linearly, and a volatility
    // that keeps growing with the strike turns the call delta up again, so a second, far root exists
    // there (a strike of ten times the forward at several hundred percent volatility). Searching from
    // a bracket that does not hold the root (the last interval read as "beyond the last pillar", or a
    // secant run off the bracket) lands on that far root. Hence: walk outwards from the pillar bracket
    // in small geometric steps to the first change of sign, then solve inside that bracket only.
    constexpr double kStep = 1.25;
    double lo, hi;
    if (i == 0) {
        hi = toStrike(x[0]);
        lo = hi / kStep;
    } else if (i < count) {
        lo = toStrike(x[i - 1]);
        hi = toStrike(x[i]);
    } else {
        lo = toStrike(x[count - 1]);
        hi = lo * kStep;
    }
    if (!(lo > 0.0) || !(hi > lo) || !std::isfinite(hi) || !(F > 0.0) || !std::isfinite(F)) throw kFailed;
    double flo = objective(lo);
    double fhi = objective(hi);
    // Along the quoted branch the call delta falls and the put delta rises with the strike, so the
    // sign of the objective says on which side the root lies.
    const auto rootAbove = [callPut](double f) { return (callPut == 1) == (f < 0.0); };
    for (int step = 0; step < 240 && std::isfinite(flo) && std::isfinite(fhi) && flo * fhi > 0.0; ++step) {
        // Both ends have one sign here, so they agree on the side of the root.
        if (rootAbove(fhi)) {
            lo = hi;
            flo = fhi;
            hi *= kStep;
            fhi = objective(hi);
        } else {
            hi = lo;
            fhi = flo;
            lo /= kStep;
            flo = objective(lo);
        }
        if (hi > 1e8 * F || lo < 1e-8 * F) break;
    }
    if (!std::isfinite(flo) || !std::isfinite(fhi)) throw kFailed;
    // A label at its quoted delta on a pillar date lands on the pillar itself.
    if (std::fabs(flo) < 1e-12 || std::fabs(fhi) < 1e-12) return std::fabs(flo) < std::fabs(fhi) ? lo : hi;
    if (!(flo * fhi < 0.0)) throw kFailed;
    // Regula falsi with the Illinois modification, kept inside the bracket.
    // `fa` is the weighted value the method steps with, `ga` the objective at a itself.
    double a = lo, fa = flo, ga = flo, b = hi, fb = fhi;
    for (int iter = 0; iter < 200; ++iter) {
        double c = (a * fb - b * fa) / (fb - fa);
        if (!(c > std::min(a, b) && c < std::max(a, b))) c = 0.5 * (a + b);
        const double fc = objective(c);
        if (!std::isfinite(fc)) throw kFailed;
        if (fc * fb < 0.0) {
            a = b;
            fa = ga = fb;
        } else {
            fa *= 0.5;
        }
        b = c;
        fb = fc;
        if (std::fabs(fb) < 1e-12 || std::fabs(b - a) < 1e-12 * std::fabs(b)) break;
    }
    const bool atA = std::fabs(ga) < std::fabs(fb);
    // The residual of the strike returned, never a non-root.
    if (!(std::fabs(atA ? ga : fb) < 1e-9)) throw kFailed;
    return atA ? a : b;
}

double VolatilitySurface::BisectionSolveStrikeFromForwardDelta(std::int32_t callPut, double target, double forward,
                                                               double vol, double expiryTime, bool plainDelta) const {
    const double w = callPut == 1 ? 1.0 : -1.0;
    const double s = vol * std::sqrt(expiryTime);
    const auto g = [&](double K) {
        const double d1 = (std::log(forward / K) + s * s / 2.0) / s;
        const double d = plainDelta ? normalCdf(w * d1) : normalCdf(w * (d1 - s)) * K / forward;
        return target - d;
    };
    double lo = 0.1 * m_spot, hi = 10.0 * m_spot;
    double flo = g(lo), fhi = g(hi);
    double root = 0.0;
    if (std::isfinite(flo) && std::isfinite(fhi) && secantPhase(g, lo, flo, hi, fhi, true, root)) return root;
    if (!(flo * fhi < 0.0)) {
        lo = 0.01 * m_spot;
        hi = 100.0 * m_spot;
        flo = g(lo);
        fhi = g(hi);
    }
    if (bisectionPhase(g, lo, flo, hi, fhi, root)) return root;
    throw "BisectionSolveStrikeFromForwardDelta: secant and bisection solvers failed";
}

double VolatilitySurface::solvePointsDeltaFromStrike(std::int32_t callPut, std::int32_t expiryDate,
                                                     std::int32_t deliveryDate, double strike, std::int32_t timeBasis,
                                                     std::int32_t splineFlag) const {
    constexpr const char* kFailed = "solvePointsDeltaFromStrike: maximum number of iterations exceeded in solveForStrike";
    const double t = (static_cast<double>(deliveryDate) - m_spotDate) / 365.0;
    const double T = (static_cast<double>(expiryDate) - m_referenceDate) / 365.0;
    const double F = m_spot * std::exp((DomesticRate(t) - ForeignRate(t)) * t);
    const auto h = [&](double sigma) {
        const double d = forwardDelta(callPut, strike, F, sigma, T);
        return sigma - EvaluateVolatility(callPut, 1, expiryDate, deliveryDate, d, timeBasis, splineFlag, true);
    };
    double xPrev = 0.001, xCur = 0.999;
    double fPrev = h(xPrev), fCur = h(xCur);
    if (std::fabs(fPrev) < std::fabs(fCur)) {
        std::swap(xPrev, xCur);
        std::swap(fPrev, fCur);
    }
    for (int i = 0; i < 60; ++i) {
        if (!std::isfinite(fCur) || !std::isfinite(fPrev)) throw kFailed;
        if (std::fabs(fCur) < 1e-10) return xCur;
        const double step = (xPrev - xCur) * fCur / (fCur - fPrev);
        const double xNew = xCur + step;
        const double fNew = h(xNew);
        xPrev = xCur;
        fPrev = fCur;
        xCur = xNew;
        fCur = fNew;
        if (std::fabs(fCur) < 1e-10 || (std::fabs(step) < 1e-10 && std::fabs(fCur) < 5e-9)) return xCur;
    }
    if (std::fabs(fCur) < 5e-9) return xCur;
    throw kFailed;
}

} // namespace kez
