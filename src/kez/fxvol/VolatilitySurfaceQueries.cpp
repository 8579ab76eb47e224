/*
 * Answers volatility, rate, forward and delivery-date queries from smile rows and rate vectors
 * that are already in place, one entry per expiry. GetVolatility derives a delivery date,
 * VolatilityByKind decides whether a strike or delta must first be solved into the other, and
 * EvaluateVolatility reads the rows around the expiry and combines them by m_timeInterpolation.
 * Expiry times count from the reference date, while delivery times, rates and forwards count from
 * the spot date, both in days / 365. Rows of surface type 0 hold variances, so their values need a
 * square root before they are volatilities.
 */
#include "kez/fxvol/VolatilitySurface.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "kez/core/GlobalConstants.hpp"
#include "kez/fxvol/VolatilitySurfaceDetail.hpp"
#include "kez/math/InterpolationFunctions.hpp"

namespace kez {

// Needs m_expiryDates in ascending order. With expiries 100, 200 and 300, date 200 gives 1, 201
// gives 2, and 301 gives 3, which is the size and not a valid index, so callers must handle it.
std::size_t VolatilitySurface::firstExpiryOnOrAfter(std::int32_t date) const {
    return static_cast<std::size_t>(std::lower_bound(m_expiryDates.begin(), m_expiryDates.end(), date) -
                                    m_expiryDates.begin());
}

// Returns the value in the row's own unit, which is variance for surface type 0. Both axes share
// the same values, but the second derivatives depend on the axis and must be picked to match it.
// Flag 1 means linear and flat beyond the ends; any other flag means the cubic spline.
double VolatilitySurface::smileValue(std::size_t row, bool deltaKind, double z, std::int32_t splineFlag) const {
    const std::vector<double>& x = deltaKind ? m_deltaAxis[row] : m_strikeAxis[row];
    const std::vector<double>& y = m_smileValues[row];
    if (splineFlag == 1) return volsurface_detail::linearValue(x, y, z);
    const std::vector<double>& y2 = deltaKind ? m_deltaSecondDerivatives[row] : m_strikeSecondDerivatives[row];
    return interpolate1d3Spline(x.data(), y.data(), y2.data(), x.size(), z);
}

// Interpolates linearly in the log of the discount factor between delivery times, then returns the
// factor or the equivalent continuous rate.
double VolatilitySurface::rateAt(const std::vector<double>& rates, double t, bool discountFactor) const {
    if (std::isnan(t)) return kNaN;
    // Negative times also end here, with rate 0 and factor 1. This keeps t away from zero in the
    // division at the end.
    if (t < 1.14155e-4) return discountFactor ? 1.0 : 0.0;
    const std::vector<double>& tau = m_deliveryTimes;
    const std::size_t n = tau.size();
    if (n == 0) throw "VolatilitySurface: the surface holds no expiries";
    // Beyond the last delivery the last rate is held flat. Past this test the search below always
    // finds a valid index.
    if (t > tau[n - 1]) return discountFactor ? std::exp(-rates[n - 1] * t) : rates[n - 1];
    const std::size_t j = static_cast<std::size_t>(std::lower_bound(tau.begin(), tau.end(), t) - tau.begin());
    // Before the first delivery the line starts at time 0 with log factor 0, which makes the rate
    // there equal to the first rate.
    const double t0 = j == 0 ? 0.0 : tau[j - 1];
    const double l0 = j == 0 ? 0.0 : -rates[j - 1] * tau[j - 1];
    const double l1 = -rates[j] * tau[j];
    // With rates 2% at 1 year and 3% at 2 years, t = 1.5 gives -0.02 + (-0.06 + 0.02) * 0.5 =
    // -0.04, a rate of about 2.67%. Equal times would divide by zero, so they take the later value
    // directly.
    const double logDf = tau[j] == t0 ? l1 : l0 + (l1 - l0) * (t - t0) / (tau[j] - t0);
    return discountFactor ? std::exp(logDf) : -logDf / t;
}

double VolatilitySurface::DomesticRate(double t) const { return rateAt(m_domesticRates, t, false); }
double VolatilitySurface::ForeignRate(double t) const { return rateAt(m_foreignRates, t, false); }

// The forward is the spot grown at the domestic rate less the foreign one. Very short times also
// return the spot, since rateAt gives 0 for both rates.
double VolatilitySurface::GetForward(double t) const {
    if (t < 0.0) throw "GetForward: time is less than zero";
    if (t == 0.0) return m_spot;
    return m_spot * std::exp((DomesticRate(t) - ForeignRate(t)) * t);
}

double VolatilitySurface::InterpolateRate(std::int32_t date, bool foreign, bool discountFactor) const {
    // A date before the spot date is no error here: rateAt answers rate 0 or factor 1.
    const double t = (static_cast<double>(date) - m_spotDate) / 365.0;
    return rateAt(foreign ? m_foreignRates : m_domesticRates, t, discountFactor);
}

std::int32_t VolatilitySurface::DeliveryDate(std::int32_t expiryDate) const {
    if (m_expiryTimes.empty()) throw "VolatilitySurface: the surface holds no expiries";
    double tau;
    if (m_expiryTimes.size() < 2) {
        // A single expiry leaves nothing to interpolate, so its delivery date serves every expiry
        // asked for.
        tau = m_deliveryTimes[0];
    } else {
        const double g = (static_cast<double>(expiryDate) - m_referenceDate) / 365.0;
        tau = interpolate1d(m_expiryTimes, m_deliveryTimes, g, false);
    }
    // A delivery time that is a whole number of days must not lose a day to rounding (367/365*365
    // is a hair below 367 in binary).
    return m_spotDate + static_cast<std::int32_t>(std::floor(365.0 * tau + 1e-9));
}

// Picks the start of the eight expiries used by the time spline, with k always among them for k
// below the size. With 12 expiries, k = 4 starts at 0 and k = 5 at 4, the last start that fits.
// The size check must come first, because n - 8 is unsigned and would wrap.
std::size_t VolatilitySurface::firstOfEight(std::size_t k) const {
    const std::size_t n = m_expiryTimes.size();
    if (n < 8) throw std::out_of_range("VolatilitySurface: spline time interpolation needs 8 expiries");
    if (k <= 3) return 0;
    return k + 8 <= n ? k - 4 : n - 8;
}

// Here values[0] belongs to expiry `first`, not to expiry 0. With totalVariance the spline runs
// through volatility squared times time, and the result is divided by T again, so T must be
// positive.
double VolatilitySurface::splineAcrossExpiries(std::size_t first, double T, const double* values,
                                               bool totalVariance) const {
    std::array<double, 8> x{}, y{}, y2{}, u{};
    for (std::size_t j = 0; j < 8; ++j) {
        x[j] = m_expiryTimes[first + j];
        y[j] = totalVariance ? values[j] * values[j] * x[j] : values[j];
    }
    interpolate1d3Spline(x.data(), y.data(), 8, 0.0, 0.0, y2.data(), false, u.data());
    const double r = interpolate1d3Spline(x.data(), y.data(), y2.data(), 8, T);
    // A cubic can dip below zero between positive points, hence the clamp before the root.
    return totalVariance ? std::sqrt(volsurface_detail::nonNegative(r) / T) : r;
}

double VolatilitySurface::atmVolatilityAt(std::int32_t date) const {
    const std::size_t n = m_expiryDates.size();
    if (n == 0) throw "VolatilitySurface: the surface holds no expiries";
    const std::size_t k = firstExpiryOnOrAfter(date);
    // The ATM volatility is flat outside the expiries. These returns also guarantee that k - 1 and
    // k are both valid below.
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
        // Short-date weights replace calendar time only when the earlier expiry lies within one
        // year. The fraction then follows the cumulative weight gained since that expiry.
        if (m_shortDateTimes.size() >= 2 && c <= 1.0) {
            const auto W = [&](double x) {
                return interpolate1d(m_shortDateTimes, m_shortDateCumulativeWeights, x, false);
            };
            const double span = W(e) - W(c);
            // Weights that do not move between the two expiries leave calendar time in charge.
            if (span != 0.0) fraction = (W(g) - W(c)) / span;
        }
        // Total variance is interpolated, not volatility. With 10% at 1 year, 12% at 2 years and a
        // calendar fraction of 0.5, V is 0.01 + (0.0288 - 0.01) * 0.5 = 0.0194, and the root of
        // 0.0194 / 1.5 is about 11.37%.
        const double V = a * a * c + (b * b * e - a * a * c) * fraction;
        return std::sqrt(volsurface_detail::nonNegative(V) / g);
    }
    // Any mode other than 1 and 2 arrives here and needs at least eight expiries.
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
    // The spline below runs through variances for type 0 and through volatilities otherwise, so
    // only type 0 still needs the root.
    const auto finish = [type](double v) {
        return type == 0 ? std::sqrt(volsurface_detail::nonNegative(v)) : volsurface_detail::nonNegative(v);
    };
    const std::vector<double>& v1 = m_smileValues[k - 1];
    const std::vector<double>& v2 = m_smileValues[k];
    const std::vector<double>& x1 = deltaKind ? m_deltaAxis[k - 1] : m_strikeAxis[k - 1];
    const std::vector<double>& x2 = deltaKind ? m_deltaAxis[k] : m_strikeAxis[k];
    // Pillars of the two rows are paired by index, up to the shorter row. The limit checked next
    // is the size of the stack arrays.
    const std::size_t count = std::min(v1.size(), v2.size());
    if (count > volsurface_detail::kMaxRow || count < 2)
        throw std::out_of_range("VolatilitySurface: pillar index outside the row");
    std::array<double, volsurface_detail::kMaxRow> px{}, py{}, py2{}, pu{};
    double forwardAtT = 0.0;
    if (type == 0 && !deltaKind)
        forwardAtT = m_spot * rateAt(m_foreignRates, t, true) / rateAt(m_domesticRates, t, true);
    for (std::size_t i = 0; i < count; ++i) {
        const double p = v1[i];
        const double q = v2[i];
        // Type 0 rows already hold variance, so they are multiplied by time without squaring: a
        // stored 0.04 counts the same as a volatility of 0.2 in other types.
        const double variance = type == 0 ? A * p + (W * q - A * p) * w : A * p * p + (W * q * q - A * p * p) * w;
        py[i] = type == 0 ? volsurface_detail::nonNegative(variance) / T
                          : std::sqrt(volsurface_detail::nonNegative(variance) / T);
        if (type == 0 && !deltaKind) {
            // Each row's log-moneyness refers to its own forward, so the pillars are turned into
            // strikes, interpolated, and restated against the forward at the query time.
            // At-the-money pillars on forwards 100 and 110 with w = 0.5 meet at strike 105.
            const double K1 = m_forwards[k - 1] * std::exp(x1[i]);
            const double K2 = m_forwards[k] * std::exp(x2[i]);
            px[i] = std::log((K1 + (K2 - K1) * w) / forwardAtT);
        } else {
            px[i] = x1[i] + (x2[i] - x1[i]) * w;
        }
    }
    interpolate1d3Spline(px.data(), py.data(), count, 0.0, 0.0, py2.data(), false, pu.data());
    // The query has to use the same coordinate as px.
    const double z = type == 0 && !deltaKind ? std::log(x / forwardAtT) : x;
    return finish(interpolate1d3Spline(px.data(), py.data(), py2.data(), count, z));
}

// Evaluates the surface at a delta (kind 1) or a strike (kind 2) without solving one into the
// other. callPut and forwardDelta affect only deltas.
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
        // The delta axis holds forward put deltas. A spot delta is scaled first, because 1 - x is
        // the complement only for forward deltas: a spot call delta of 0.25 with rf 4% and t = 1
        // becomes about 0.260, then a put delta of 0.740.
        if (!forwardDelta) x *= std::exp(rf * t);
        if (callPut == 1) {
            if (!m_unadjustedDeltas) throw "EvaluateVolatility: only interpolate on put deltas on LHS(percent) surface";
            x = 1.0 - x;
        }
    }
    const std::size_t k = firstExpiryOnOrAfter(expiryDate);
    const auto finish = [type](double v) {
        return type == 0 ? std::sqrt(volsurface_detail::nonNegative(v)) : volsurface_detail::nonNegative(v);
    };

    // Up to the first expiry or past the last, the end row is used alone. Its log-moneyness is
    // taken against the forward at the query's own delivery time, so the smile moves with the
    // forward.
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
    // The same strike is a different point on each row: strike 110 is log-moneyness 0.0953 on a
    // forward of 100 and 0 on a forward of 110. Type 10 also divides by the row's ATM variance
    // times its expiry time.
    const auto coordinate = [&](std::size_t j) {
        if (deltaKind) return x;
        if (type == 0) return std::log(x / m_forwards[j]);
        if (type == 10) return std::log(x / m_forwards[j]) / (m_atmVols[j] * m_atmVols[j] * m_expiryTimes[j]);
        return x;
    };
    // Brings every surface type to volatility, so that the time rules below need not tell variance
    // rows apart.
    const auto rowVol = [&](std::size_t j) {
        const double v = smileValue(j, deltaKind, coordinate(j), splineFlag);
        return type == 0 ? std::sqrt(volsurface_detail::nonNegative(v)) : v;
    };

    switch (m_timeInterpolation) {
    case 1: {
        const double G = rowVol(k - 1);
        const double H = rowVol(k);
        return volsurface_detail::nonNegative(G + (H - G) * w);
    }
    case 2: {
        const double G = rowVol(k - 1);
        const double H = rowVol(k);
        if (type == 4) {
            // The values at delta 0.5 are interpolated in total variance, and each row's spread
            // over them linearly. With I = 0.10, J = 0.12, times 1 and 2 and w = 0.5, M is about
            // 0.1137; spreads of 0.01 and 0.005 then add 0.0075.
            const double I = smileValue(k - 1, true, 0.5, splineFlag);
            const double J = smileValue(k, true, 0.5, splineFlag);
            const double M = std::sqrt(volsurface_detail::nonNegative(A * I * I + (W * J * J - A * I * I) * w) / T);
            return volsurface_detail::nonNegative(M + (G - I) * (1.0 - w) + (H - J) * w);
        }
        if (type == 10) {
            // The spread over ATM is linear in time, while the ATM level comes from
            // atmVolatilityAt and so follows any short-date weights.
            const double a = G - m_atmVols[k - 1];
            const double b = H - m_atmVols[k];
            return volsurface_detail::nonNegative(a + (b - a) * w + atmVolatilityAt(expiryDate));
        }
        return std::sqrt(volsurface_detail::nonNegative(A * G * G + (W * H * H - A * G * G) * w) / T);
    }
    case 5: return pillarVarianceInterpolation(k, deltaKind, x, t, T, A, W, w);
    default: {
        const std::size_t first = firstOfEight(k);
        std::array<double, 8> vols{};
        for (std::size_t j = 0; j < 8; ++j) vols[j] = rowVol(first + j);
        return volsurface_detail::nonNegative(splineAcrossExpiries(first, T, vols.data(), m_timeInterpolation == 4));
    }
    }
}

// Returns a positive size for calls and puts alike. With K = F, volatility 20% and T = 1, d1 is
// 0.1, so the plain call delta is about 0.540 and the put delta 0.460; premium-adjusted deltas use
// d1 - s and the factor K / F. A zero volatility or time would make s a zero divisor.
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
    // Types 2 and 4 need a solver for a strike, and types 0 and 5 need one for a delta; the other
    // combinations are evaluated directly.
    if (kind == 2 && (type == 2 || type == 4))
        return solvePointsDeltaFromStrike(callPut, expiryDate, deliveryDate, x, timeBasis, splineFlag);
    if (kind == 1 && (type == 0 || type == 5)) {
        const double K =
            solveStrikeFromDelta(callPut, expiryDate, deliveryDate, x, timeBasis, splineFlag, forwardDelta);
        // The delta is now a strike, so the evaluation must use kind 2 with K and not the original
        // x.
        return EvaluateVolatility(callPut, 2, expiryDate, deliveryDate, K, timeBasis, splineFlag, forwardDelta);
    }
    return EvaluateVolatility(callPut, kind, expiryDate, deliveryDate, x, timeBasis, splineFlag, forwardDelta);
}

double VolatilitySurface::GetVolatility(double x, std::int32_t date, std::int32_t kind, std::int32_t callPut,
                                        std::int32_t timeBasis, std::int32_t splineFlag,
                                        std::int32_t forwardDeltaCode) const {
    // Only code 1 marks a forward delta; any other code is treated as a spot delta.
    return VolatilityByKind(callPut, kind, date, DeliveryDate(date), x, timeBasis, splineFlag, forwardDeltaCode == 1);
}

// Works like a strike query through VolatilityByKind, but with the caller's delivery date and
// calendar expiry times fixed.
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
        // Each expiry yields two rows: its dates at index 2k and its smile volatilities at 2k + 1.
        out.push_back({static_cast<double>(m_expiryDates[k]), static_cast<double>(m_deliveryDates[k])});
        // This is a copy, so taking roots for type 0 leaves the stored variances unchanged.
        std::vector<double> row = m_smileValues[k];
        if (m_surfaceType == 0)
            for (double& v : row) v = std::sqrt(volsurface_detail::nonNegative(v));
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace kez
