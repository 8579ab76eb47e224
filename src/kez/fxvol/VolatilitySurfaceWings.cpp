/*
 * Widens each expiry's smile beyond its quoted deltas in two separate steps that share the
 * per-expiry member arrays. One step works on quotes and carries the butterfly and risk reversal
 * from 25 and 10 delta out to 5 and 1 delta. The other works on finished pillars: it reads the
 * delta spline at four small deltas on each side, finds the matching strikes, and rebuilds the
 * strike, delta and value arrays with their second derivatives. That step needs the pillars and
 * the delta spline to be in place already, because the old smile supplies the new points.
 */
#include "kez/fxvol/VolatilitySurface.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kez/fxvol/VolatilitySurfaceDetail.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/InterpolationFunctions.hpp"

namespace kez {

// Results are appended, not written at index k, so calls have to run once per expiry in ascending
// k for the 5- and 1-delta entries to line up with the 10- and 25-delta quotes. The ATM delta must
// differ from 0.25, since their distance is a divisor.
void VolatilitySurface::extrapolateWings(std::size_t k) {
    const double atmDelta = 100.0 * m_atmDeltas[k];
    const auto extrapolate = [atmDelta](double q25, double q10, double& at5, double& at1) {
        // h is the slope of the line that is zero at the ATM delta and meets the 25-delta quote; l
        // is the 10-delta quote's excess over that line per delta point. Beyond 10 delta the
        // 25-to-10 slope changes by l once more. With an ATM delta of 50 and quotes 0.25 and 0.85,
        // l is 0.03 and g is -0.04, so at5 = 1.05 + 0.15 = 1.2 and at1 = 1.21 + 0.27 = 1.48.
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
    // Only the butterfly is floored at zero; a risk reversal may keep either sign. The floor comes
    // first so that the wing test below judges the values that would be stored.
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
        // A failure on one side resets both, because each wing vol mixes butterfly and risk
        // reversal. Replacing the two together makes both outer vols equal to their 10-delta ones.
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
        // Reads the smile as it was before widening: the captured references point at members that
        // stay unchanged until the moves at the end of this pass. Type 0 holds variances, hence
        // the square root.
        const auto volAt = [&](double x) {
            const double v = interpolate1d3Spline(deltas, values, y2, x);
            return type0 ? std::sqrt(volsurface_detail::nonNegative(v)) : v;
        };
        std::array<double, 4> putStrike{}, putDelta{}, putVol{}, callStrike{}, callDelta{}, callVol{};
        for (std::size_t j = 0; j < 4; ++j) {
            const double d = kDeltas[j];
            putVol[j] = volAt(d);
            putDelta[j] = d;
            putStrike[j] = volsurface_detail::strikeOfSpotDelta(false, -d * df, putVol[j], T, t, rf, rd, m_spot, F,
                                                                plain, false, toForward);
            if (plain) {
                // The axis counts in put delta, so a 0.05 call sits at 0.95.
                callDelta[j] = 1.0 - d;
                callVol[j] = volAt(1.0 - d);
                callStrike[j] = volsurface_detail::strikeOfSpotDelta(true, d * df, callVol[j], T, t, rf, rd, m_spot, F,
                                                                     plain, false, toForward);
            } else {
                // Premium-adjusted call deltas: the put delta at K is K/F minus the call delta, and the
                // smile is read at that put delta.
                double lo = type0 ? strikes.back() : strikes.back();
                // Type 0 strikes are log(K/F), so adding log(200) reaches the same 200-fold strike
                // as the multiplication.
                double hi = type0 ? strikes.back() + std::log(200.0) : 200.0 * strikes.back();
                const auto toStrike = [&](double z) { return type0 ? F * std::exp(z) : z; };
                const auto diff = [&](double z) {
                    const double K = toStrike(z);
                    const double x = K / F - d;
                    return x - volsurface_detail::forwardPutDelta(K, F, volAt(x), T, false);
                };
                double start, width;
                // start stays on the end where diff is not positive and the sign of width points
                // to the other end, so one loop serves both orientations.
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
                // diff(hi) is not evaluated beforehand, so this residual test also rejects a
                // bracket without a root. Its negated form makes NaN fail too.
                if (!(std::fabs(diff(start)) < 1e-8)) throw "VolatilitySurface: extended call wing could not be solved";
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
        // Puts go in from 0.005 up to 0.05 and the call loop counts down, giving 0.95 up to 0.995
        // for plain deltas, so the axis ascends around the existing pillars.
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
    // The count is shared by all expiries, so it rises once, after the loop. A second call would
    // widen every smile again.
    m_pillarCount += 8;
}

} // namespace kez
