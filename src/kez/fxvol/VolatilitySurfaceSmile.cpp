/*
 * Builds the volatility smile of each expiry from quoted ATM vols, butterflies and risk reversals,
 * and fits splines through it. Quotes are checked and reduced to times, continuous rates,
 * forwards, an ATM point and smile flies, one expiry at a time. Wing vols and strikes are then
 * derived for the whole surface, laid out around the ATM pillar in one row per expiry and splined
 * over a strike axis and a delta axis. The steps communicate through member vectors indexed by
 * expiry, so expiries go in by rising index and strikes must exist before rows. New flies rerun
 * the later steps, while inversion resamples the finished rows for the reciprocal pair.
 */
#include "kez/fxvol/VolatilitySurface.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "kez/fxvol/FlySolver.hpp"
#include "kez/fxvol/VolatilitySurfaceDetail.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/InterpolationFunctions.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Call once per expiry, with k rising from 0: the date checks read entry k - 1, and the derived
// values are appended, so a repeated or skipped k would shift them against the quoted vectors.
// Later steps depend on earlier ones: the rates must be continuous before the forward and ATM
// point are computed, and the flies converted before wings are extrapolated. A failed check throws
// a string literal, which is caught as const char*.
void VolatilitySurface::addExpiry(Inputs& in, std::size_t k) {
    // The quoted vectors were moved into the members whole (build); here each entry is checked,
    // converted in place where needed, and the derived per-expiry values are appended.
    const std::int32_t expiry = m_expiryDates[k];
    // The first expiry lies strictly after the reference date and each later one strictly after
    // its predecessor, so T below is positive and the divisions by vol * sqrt(T) are defined.
    if (k == 0 && !(m_referenceDate < expiry))
        throw "VolatilitySurface: first expiry date must be after reference date";
    if (k > 0 && !(expiry > m_expiryDates[k - 1])) throw "VolatilitySurface: expiry dates must be in increasing order";
    const std::int64_t expiryDays = static_cast<std::int64_t>(expiry) - m_referenceDate;
    m_expiryDays.push_back(static_cast<std::int32_t>(expiryDays));
    const std::int32_t expiryWeekdays = weekdaysBetween(m_referenceDate, expiry);
    m_expiryWeekdays.push_back(expiryWeekdays);
    // Two clocks are kept for each period, calendar days over 365 and weekdays over 260. Seven
    // days containing five weekdays give 7 / 365 = 0.0192 on both, but a weekend moves only the
    // first.
    const double T = static_cast<double>(expiryDays) / 365.0;
    m_expiryTimes.push_back(T);
    m_expiryBusinessTimes.push_back(expiryWeekdays / 260.0);

    const std::int32_t delivery = m_deliveryDates[k];
    // A first delivery on the spot date itself passes, so t can be 0 at k == 0; later deliveries
    // are strictly later and have t > 0.
    if (k == 0 && delivery < m_spotDate) throw "VolatilitySurface: first delivery date is before spot date";
    if (k > 0 && !(delivery > m_deliveryDates[k - 1]))
        throw "VolatilitySurface: delivery dates must be in increasing order";
    if (delivery < expiry) throw "VolatilitySurface: delivery date is prior to expiry";
    const std::int64_t deliveryDays = static_cast<std::int64_t>(delivery) - m_spotDate;
    m_deliveryDays.push_back(static_cast<std::int32_t>(deliveryDays));
    const std::int32_t deliveryWeekdays = weekdaysBetween(m_spotDate, delivery);
    m_deliveryWeekdays.push_back(deliveryWeekdays);
    // Delivery time runs from the spot date, expiry time from the reference date. Discounting and
    // the forward use t, while the volatility accrues over T.
    const double t = static_cast<double>(deliveryDays) / 365.0;
    m_deliveryTimes.push_back(t);
    m_deliveryBusinessTimes.push_back(deliveryWeekdays / 260.0);

    double& rd = m_domesticRates[k];
    double& rf = m_foreignRates[k];
    // Type 2 rates are already continuous and stay as quoted; the other accepted types are
    // overwritten in place, so everything downstream reads one convention.
    if (in.interestRateType == 2) {
    } else if (in.interestRateType == 3) {
        // Type 3 quotes are discount factors: 0.98 at t = 0.5 becomes -ln(0.98) / 0.5 = 0.0404. At
        // t == 0 the division is undefined, and the rate is set to 0, which keeps the discount
        // factor at 1.
        rd = t == 0.0 ? 0.0 : -std::log(rd) / t;
        rf = t == 0.0 ? 0.0 : -std::log(rf) / t;
    } else if (in.interestRateType == 1 && in.fullForm) {
        // Both day counts are needed because each currency's deposit rate is converted with its
        // own; -1 marks one that was not given.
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
    // Written as a negated comparison so that NaN fails as well: NaN > 0.0 is false, whereas a
    // test for atm <= 0.0 would let it through. The ratio and fly checks below use the same form.
    if (!(atm > 0.0)) throw "VolatilitySurface: ATM volatilities must be positive";
    // With spot 1.10, rd 0.05, rf 0.03 and t 0.5 the forward is 1.10 * exp(0.01) = 1.1111.
    const double F = m_spot * std::exp((rd - rf) * t);
    m_forwards.push_back(F);

    checkATMVolType(m_atmVolTypes[k]);
    checkDeltaType(m_deltaTypes[k]);
    checkButterflySpreadType(in.butterflyTypes[k]);

    atmPoint(F, rf, rd, atm, T, t, m_atmVolTypes[k], m_deltaTypes[k]);

    if (!in.fullForm) {
        // Wing ratios may be absent, in which case wingStrikes falls back to 2.3. A ratio of 0 is
        // accepted and leaves the far wing at the 25-delta vol.
        if (!m_callWingRatios.empty() && !(m_callWingRatios[k] >= 0.0))
            throw "VolatilitySurface: call wing ratios must be positive";
        if (!m_putWingRatios.empty() && !(m_putWingRatios[k] >= 0.0))
            throw "VolatilitySurface: put wing ratios must be positive";
    } else {
        if (in.quoted5 && !(m_fly5[k] >= 0.0)) throw "VolatilitySurface: 5 delta flys must be positive";
        if (in.quoted2 && !(m_fly2[k] >= 0.0)) throw "VolatilitySurface: 2 Delta flys must be positive";
    }

    // Must be appended before convertButterflies, which reads entry k to tell the solver and its
    // trial surface which way the risk reversal is quoted.
    m_riskReversalSigns.push_back(in.putMinusCall ? -1 : 1);
    convertButterflies(in, k);

    // Runs after the conversion so that the wings extend the solved smile flies rather than the
    // market quotes. The flag tells SetSmileFlies that the 5- and 1-delta values are derived and
    // have to be computed again with new flies.
    if (in.fullForm && (m_extrapolateTo5Delta || m_extrapolateTo1Delta) && (m_surfaceType == 1 || m_surfaceType == 3)) {
        extrapolateWings(k);
        m_wingsExtrapolated = true;
    }
}

// Appends the ATM strike and the absolute put delta at that strike. Plain deltas and
// premium-adjusted ones give different formulas, the adjusted put delta being K / F * N(-d2). The
// delta is first found as a forward delta and then discounted if the expiry quotes spot delta.
void VolatilitySurface::atmPoint(double F, double rf, double rd, double vol, double T, double t, std::int32_t atmType,
                                 std::int32_t deltaType) {
    const double s = vol * std::sqrt(T);
    double K = 0.0;
    double D = 0.0;
    const bool plain = m_unadjustedDeltas;
    switch (atmType) {
    case 1:
        // The delta-neutral straddle strike. For F = 1.10 and s = 0.1, s * s / 2 is 0.005: plain
        // deltas give K = 1.1055 and D = 0.5, premium-adjusted ones K = 1.0945 and D = 0.4975.
        K = plain ? F * std::exp(s * s / 2.0) : F * std::exp(-s * s / 2.0);
        D = plain ? 0.5 : 0.5 * std::exp(-s * s / 2.0);
        break;
    case 2:
        K = F;
        // At K = F, d1 is s / 2 and d2 is -s / 2, so for s = 0.1 the plain put delta is 0.480 and
        // the adjusted one 0.520.
        D = plain ? normalCdf(-s / 2.0) : normalCdf(s / 2.0);
        break;
    case 3: {
        K = m_spot;
        // ln(F / K) reduces to (rd - rf) * t here because K is the spot, so no logarithm is taken.
        const double d1 = ((rd - rf) * t + s * s / 2.0) / s;
        D = plain ? normalCdf(-d1) : m_spot / F * normalCdf(-(d1 - s));
        break;
    }
    default: throw "VolatilitySurface: ATMVolType not yet implemented";
    }
    if (deltaType == 0) D *= std::exp(-rf * t);
    // The ATM pillar has to lie inside the 25-delta put pillar. Foreign discounting shrinks spot
    // deltas: with rf = 0.05 and t = 14 a plain straddle delta of 0.5 falls to 0.5 * exp(-0.7) =
    // 0.248, and the expiry is refused.
    if (!(D >= 0.2500000001))
        throw "VolatilitySurface: expiry date so far away delta neutral straddle delta is less than 25";
    m_atmStrikes.push_back(K);
    m_atmDeltas.push_back(D);
}

// Replaces the two quoted market strangles of expiry k with the smile flies that reprice them,
// found by a solver working on a one-expiry trial surface. It overwrites m_fly25[k] and
// m_fly10[k], so a second run would treat solved flies as market quotes.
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
        // An empty vector tells the trial that a quote is absent, and v[k] is then never touched.
        return present ? std::vector<double>{v[k]} : std::vector<double>();
    };
    const std::vector<std::int32_t> expiry{m_expiryDates[k]}, delivery{m_deliveryDates[k]};
    // The trial is given butterfly type 2. Its own convertButterflies therefore returns at once,
    // which keeps building a trial from starting another solve without end.
    const std::vector<std::int32_t> deltaType{m_deltaTypes[k]}, atmType{m_atmVolTypes[k]}, smileFlies{2};
    const bool putMinusCall = m_riskReversalSigns[k] == -1;
    // Extended wings change the spline through the quoted pillars (its ends move out), so the trial
    // carries them too. An inverted surface is built from the smile of the quoted pair, which it
    // then resamples for the reciprocal pair: the strangles are quotes of that pair and are fitted
    // on its smile, before inversion.
    const std::int32_t trialType = m_extendedWings ? (m_surfaceType == 5 ? 8 : 9) : m_surfaceType;
    boost::shared_ptr<VolatilitySurface> trial;
    // The trial takes the same constructor form as this surface. For the 5- and 2-delta quotes
    // presence comes from the quoted flags, not from whether the vectors are empty, because
    // extrapolateWings can fill m_fly5 for earlier expiries while nothing was quoted.
    if (in.fullForm)
        trial.reset(new VolatilitySurface(
            m_referenceDate, m_spotDate, m_spot, putMinusCall, m_unadjustedDeltas, m_extrapolateTo5Delta,
            m_extrapolateTo1Delta, 2, trialType, m_timeInterpolation, expiry, delivery, {m_atmVols[k]}, {fly25},
            {fly10}, {m_riskReversal25[k]}, {m_riskReversal10[k]}, {m_domesticRates[k]}, {m_foreignRates[k]}, deltaType,
            atmType, smileFlies, one(m_fly5, in.quoted5), one(m_fly2, in.quoted2), one(m_riskReversal5, in.quoted5),
            one(m_riskReversal2, in.quoted2), {}));
    else
        trial.reset(new VolatilitySurface(
            m_referenceDate, m_spotDate, m_spot, putMinusCall, m_unadjustedDeltas, 2, trialType, m_timeInterpolation,
            expiry, delivery, {m_atmVols[k]}, {fly25}, {fly10}, {m_riskReversal25[k]}, {m_riskReversal10[k]},
            {m_domesticRates[k]}, {m_foreignRates[k]}, deltaType, atmType, smileFlies,
            one(m_callWingRatios, !m_callWingRatios.empty()), one(m_putWingRatios, !m_putWingRatios.empty()),
            in.shortDateDays, in.shortDateWeights));
    solver.UseTrialSurface(trial, fly25, fly10);
    trial.reset();
    solver.SetMarketFlySpreads(fly25, fly10);
    const std::vector<double> solution = solver.SolveAndCheck();
    // The solution holds the 25-delta fly first and the 10-delta fly second; at() throws if either
    // is missing.
    m_fly25[k] = solution.at(0);
    m_fly10[k] = solution.at(1);
}

// Takes flies that are already smile flies, one per expiry, and rebuilds everything derived from
// them without solving again. Both checks come before the first assignment, so a size mismatch or
// an inverted surface leaves the members as they were.
void VolatilitySurface::SetSmileFlies(const std::vector<double>& fly25, const std::vector<double>& fly10) {
    const std::size_t n = m_expiryDates.size();
    if (fly25.size() != n || fly10.size() != n) throw volsurface_detail::kSameSize;
    // invert replaces spot, forwards and rates with those of the reciprocal pair but leaves the
    // quotes alone; laying out strikes again from that mixture would combine two different pairs.
    if (m_inverted) throw "VolatilitySurface: smile flies are set again only on surfaces that are not inverted";
    m_fly25 = fly25;
    m_fly10 = fly10;
    // The vectors are emptied first because extrapolateWings is run again for each expiry to
    // refill them; old entries would otherwise stay in front of the new ones.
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
    // The order is fixed: pillarTables copies the strikes found here and throws unless the wings
    // fill m_pillarCount exactly, which is why the 8 extended pillars were taken off the count
    // beforehand.
    wingStrikes();
    pillarTables();
    if (m_extendedWings) addExtendedWings();
}

// Factor that turns a wing delta in the expiry's quoting convention into a spot delta. Delta type
// 1 is a forward delta: 0.25 with rf = 0.03 and t = 1 becomes 0.25 * 0.9704 = 0.2426. Without
// per-expiry types a single flag decides for the whole surface.
double VolatilitySurface::spotScale(std::size_t k) const {
    if (!m_deltaTypes.empty()) return m_deltaTypes[k] == 1 ? m_foreignDiscountFactors[k] : 1.0;
    return m_forwardDeltaAxis ? m_foreignDiscountFactors[k] : 1.0;
}

// Turns flies and risk reversals into put and call vols, then solves each vol's strike from its
// target delta. The output vectors are cleared first, so it can be run again after the flies
// change. A delta without flies leaves its vectors empty, and pillarTables relies on that to know
// which pillars exist.
void VolatilitySurface::wingStrikes() {
    const std::size_t n = m_expiryDates.size();
    // One delta level with pointers to the member vectors it reads and fills. It owns nothing and
    // lives only for this call.
    struct Wing {
        double d;
        const std::vector<double>* fly;
        const std::vector<double>* rr;
        std::vector<double>* putVol;
        std::vector<double>* callVol;
        std::vector<double>* putStrike;
        std::vector<double>* callStrike;
    };
    std::array<Wing, 5> wings{
        {{0.25, &m_fly25, &m_riskReversal25, &m_putVol25, &m_callVol25, &m_putStrike25, &m_callStrike25},
         {0.10, &m_fly10, &m_riskReversal10, &m_putVol10, &m_callVol10, &m_putStrike10, &m_callStrike10},
         {0.05, &m_fly5, &m_riskReversal5, &m_putVol5, &m_callVol5, &m_putStrike5, &m_callStrike5},
         {0.02, &m_fly2, &m_riskReversal2, &m_putVol2, &m_callVol2, &m_putStrike2, &m_callStrike2},
         {0.01, &m_fly1, &m_riskReversal1, &m_putVol1, &m_callVol1, &m_putStrike1, &m_callStrike1}}};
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
            // With atm 0.10, fly 0.003 and risk reversal 0.01 the put vol is 0.098 and the call
            // vol 0.108. A put-minus-call quote has sign -1 and swaps the two.
            const double pv = atm + fly - sign * rr / 2.0;
            const double cv = atm + fly + sign * rr / 2.0;
            w.putVol->push_back(pv);
            w.callVol->push_back(cv);
            // A put's delta is negative, hence the minus sign; spotScale has already brought the
            // target to the spot convention this solver expects.
            w.putStrike->push_back(volsurface_detail::strikeOfSpotDelta(false, -w.d * b, pv, T, t, rf, rd, m_spot, F,
                                                                        plain, false, toForward));
            w.callStrike->push_back(volsurface_detail::strikeOfSpotDelta(true, w.d * b, cv, T, t, rf, rd, m_spot, F,
                                                                         plain, false, toForward));
        }
        if (m_surfaceType == 10) {
            // Type 10 derives its far wings from the 25- and 10-delta vols just appended for this
            // k, so this block has to follow the loop above.
            const double putRatio = m_putWingRatios.empty() ? 2.3 : m_putWingRatios[k];
            const double callRatio = m_callWingRatios.empty() ? 2.3 : m_callWingRatios[k];
            // The absolute difference keeps the far wing at or above the 25-delta vol, even where
            // the 10-delta vol is lower. For vols 0.098 and 0.110 and ratio 2.3 the result is
            // 0.098 + 2.3 * 0.012 = 0.1256.
            const double farPut = m_putVol25[k] + putRatio * std::fabs(m_putVol10[k] - m_putVol25[k]);
            const double farCall = m_callVol25[k] + callRatio * std::fabs(m_callVol10[k] - m_callVol25[k]);
            // The 0.01 and 0.0001 pillars share one vol, so the two outermost pillars on a side
            // differ in strike but not in level.
            m_putVol1.push_back(farPut);
            m_farPutVols.push_back(farPut);
            m_callVol1.push_back(farCall);
            m_farCallVols.push_back(farCall);
            m_putStrike1.push_back(volsurface_detail::strikeOfSpotDelta(false, -0.01 * b, farPut, T, t, rf, rd, m_spot,
                                                                        F, plain, false, toForward));
            m_callStrike1.push_back(volsurface_detail::strikeOfSpotDelta(true, 0.01 * b, farCall, T, t, rf, rd, m_spot,
                                                                         F, plain, false, toForward));
            m_farPutStrikes.push_back(volsurface_detail::strikeOfSpotDelta(false, -0.0001 * b, farPut, T, t, rf, rd,
                                                                           m_spot, F, plain, false, toForward));
            double farCallStrike = volsurface_detail::strikeOfSpotDelta(true, 0.0001 * b, farCall, T, t, rf, rd, m_spot,
                                                                        F, plain, true, toForward);
            if (farCallStrike < 0.0)
                farCallStrike = BisectionSolveStrikeFromForwardDelta(1, 0.0001 / b, F, farCall, T, plain);
            m_farCallStrikes.push_back(farCallStrike);
        }
    }
}

// Lays out one row per expiry with ATM in the middle, puts going outwards to the left and calls to
// the right, so strikes rise along the row. The delta axis holds forward put deltas, which rise
// with it. With five pillars the order is 10-delta put, 25-delta put, ATM, 25-delta call, 10-delta
// call. Needs the vectors from atmPoint and wingStrikes.
void VolatilitySurface::pillarTables() {
    const std::size_t n = m_expiryDates.size();
    const std::size_t count = static_cast<std::size_t>(m_pillarCount);
    const std::size_t c = count / 2;
    const bool plain = m_unadjustedDeltas;
    const double marker = (m_extrapolateTo5Delta || m_extrapolateTo1Delta || m_implicitSplineEnds) ? 0.0 : 1.0;
    // Rows are laid out once and refilled in place when the smile is set up again.
    for (auto* table :
         {&m_smileValues, &m_strikeAxis, &m_deltaAxis, &m_strikeSecondDerivatives, &m_deltaSecondDerivatives})
        table->resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<double>& strikes = m_strikeAxis[k];
        std::vector<double>& deltas = m_deltaAxis[k];
        std::vector<double>& values = m_smileValues[k];
        std::vector<double>& strikeY2 = m_strikeSecondDerivatives[k];
        std::vector<double>& deltaY2 = m_deltaSecondDerivatives[k];
        // Resets both content and length: rows widened by extended wings come back to the quoted
        // pillar count here.
        for (std::vector<double>* row : {&strikes, &deltas, &values, &strikeY2, &deltaY2}) row->assign(count, 0.0);
        const double T = m_expiryTimes[k];
        const double t = m_deliveryTimes[k];
        const double F = m_forwards[k];
        const double toForward = std::exp(m_foreignRates[k] * t);
        strikes[c] = m_atmStrikes[k];
        values[c] = m_atmVols[k];
        // Undoes the foreign discounting atmPoint applied for type 0, so the axis carries forward
        // deltas whatever the quoting convention.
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
            // For delta type 1 the discounting and its inverse cancel and 0.25 stays 0.25. For
            // type 0 with rf = 0.03 and t = 1 it becomes 0.2576, and the call sits at put delta 1
            // - 0.2576 = 0.7424.
            const double fd = d * forwardScale;
            deltas[c - offset] = plain ? fd : volsurface_detail::forwardPutDelta(putStrike, F, putVol, T, false);
            deltas[c + offset] =
                plain ? 1.0 - fd : volsurface_detail::forwardPutDelta(callStrike, F, callVol, T, false);
            ++offset;
        };
        place(m_putStrike25[k], m_callStrike25[k], m_putVol25[k], m_callVol25[k], 0.25);
        place(m_putStrike10[k], m_callStrike10[k], m_putVol10[k], m_callVol10[k], 0.10);
        if (!m_putStrike5.empty()) place(m_putStrike5[k], m_callStrike5[k], m_putVol5[k], m_callVol5[k], 0.05);
        if (!m_putStrike2.empty()) place(m_putStrike2[k], m_callStrike2[k], m_putVol2[k], m_callVol2[k], 0.02);
        if (!m_putStrike1.empty()) place(m_putStrike1[k], m_callStrike1[k], m_putVol1[k], m_callVol1[k], 0.01);
        if (m_surfaceType == 10)
            place(m_farPutStrikes[k], m_farCallStrikes[k], m_farPutVols[k], m_farCallVols[k], 0.0001);
        // Each pair moves offset by one, so a full row ends at c + 1. Fewer pairs would leave
        // zeros at the outer ends, and these would enter the spline as pillars.
        if (offset != c + 1) throw std::out_of_range("VolatilitySurface: pillar index outside the row");

        strikeY2.front() = strikeY2.back() = marker;
        deltaY2.front() = deltaY2.back() = marker;
        // The axes are transformed after the deltas are computed, because forwardPutDelta needs
        // real strikes and vols. Type 0 is splined as variance over ln(K / F); its delta spline
        // shares the squared values.
        if (m_surfaceType == 0) {
            for (std::size_t i = 0; i < count; ++i) {
                strikes[i] = std::log(strikes[i] / F);
                values[i] *= values[i];
            }
        } else if (m_surfaceType == 10) {
            // Type 10 divides log-moneyness by ATM variance and keeps plain vols as values. With
            // ln(K / F) = 0.087, ATM vol 0.10 and T = 1 the coordinate is 8.7.
            const double scale = m_atmVols[k] * m_atmVols[k] * T;
            for (double& x : strikes) x = std::log(x / F) / scale;
        }
        // Tested after the transformation and before the fit, on exactly the numbers the splines
        // receive.
        checkPillars(strikes, deltas, values);
        volsurface_detail::rowSpline(strikes, values, strikeY2, m_implicitSplineEnds);
        volsurface_detail::rowSpline(deltas, values, deltaY2, m_implicitSplineEnds);
    }
}

void VolatilitySurface::checkPillars(const std::vector<double>& strikes, const std::vector<double>& deltas,
                                     const std::vector<double>& values) const {
    // A smile is read on its strike axis (types 0, 5, 10 and the strike queries of 1 and 3) or its
    // delta axis (types 1 to 4); a spline over an axis that does not increase, or over a value that
    // is not a number, would answer garbage.
    const std::int32_t type = m_surfaceType;
    // Types 1 and 3 need both axes in order, the others just the one they are read on; an
    // unordered delta row does not reject a type 0 smile.
    const bool strikeSmile = type == 0 || type == 1 || type == 3 || type == 5 || type == 10;
    const bool deltaSmile = type >= 1 && type <= 4;
    if (strikeSmile && !volsurface_detail::strictlyIncreasing(strikes)) throw volsurface_detail::kPillarOrder;
    if (deltaSmile && !volsurface_detail::strictlyIncreasing(deltas)) throw volsurface_detail::kPillarOrder;
    for (double v : values)
        if (!std::isfinite(v)) throw volsurface_detail::kPillarOrder;
}

// Rebuilds each smile for the reciprocal pair by sampling the fitted strike spline and placing
// every vol at strike 1 / K, since a rate and its reciprocal share the same vol there. It needs
// the finished rows of pillarTables. Results collect in local tables and are moved in after the
// last expiry, so a rejected row leaves the surface unchanged.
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
        // The range is widened to half the lowest and twice the highest strike; on the logarithmic
        // axis the same step is a shift by ln 2.
        grid.push_back(type0 ? x.front() - std::log(2.0) : x.front() / 2.0);
        grid.insert(grid.end(), x.begin(), x.end());
        grid.push_back(type0 ? x.back() + std::log(2.0) : 2.0 * x.back());
        std::vector<double> inverseStrikes, vols;
        // Each interval contributes its left node and nine points inside it; the right node
        // belongs to the next interval. Five pillars make seven nodes and six intervals, which is
        // exactly 60 samples.
        for (std::size_t i = 0; i + 1 < grid.size() && inverseStrikes.size() < 60; ++i) {
            const double step = (grid[i + 1] - grid[i]) / 10.0;
            for (int j = 0; j < 10 && inverseStrikes.size() < 60; ++j) {
                const double z = grid[i] + j * step;
                const double K = type0 ? F * std::exp(z) : z;
                // The original row k at its own expiry: what the strike query there returns.
                const double v = interpolate1d3Spline(x, m_smileValues[k], m_strikeSecondDerivatives[k], z);
                inverseStrikes.push_back(1.0 / K);
                // A cubic spline through positive variances can still dip below zero between them,
                // and the square root would then be NaN, so nonNegative is applied first.
                vols.push_back(type0 ? std::sqrt(volsurface_detail::nonNegative(v))
                                     : volsurface_detail::nonNegative(v));
            }
        }
        // Reciprocals reverse the order: strikes 1.0, 1.25, 1.6 become 1.0, 0.8, 0.625. Both
        // vectors are turned together so that each vol stays with its strike.
        std::reverse(inverseStrikes.begin(), inverseStrikes.end());
        std::reverse(vols.begin(), vols.end());
        const double Fi = 1.0 / F;
        std::vector<double>& xs = strikes[k];
        std::vector<double>& ds = deltas[k];
        std::vector<double>& vs = values[k];
        for (std::size_t i = 0; i < inverseStrikes.size(); ++i) {
            const double Ki = inverseStrikes[i];
            ds.push_back(volsurface_detail::forwardPutDelta(Ki, Fi, vols[i], T, plain));
            // Same coordinates as pillarTables uses for type 0, now measured against the
            // reciprocal forward.
            xs.push_back(type0 ? std::log(Ki / Fi) : Ki);
            vs.push_back(type0 ? vols[i] * vols[i] : vols[i]);
        }
        // The reciprocal pair's deltas flatten out at both ends of the grid, so only the strike axis,
        // on which these smiles are read, must increase.
        if (!volsurface_detail::strictlyIncreasing(xs)) throw volsurface_detail::kPillarOrder;
        for (double v : vs)
            if (!std::isfinite(v)) throw volsurface_detail::kPillarOrder;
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
    // Spot, forwards and rates have to change together to stay consistent. With spot 1.25 and (rd
    // - rf) * t = 0.02 the forward is 1.2753; its reciprocal 0.7842 equals 0.8 * exp(-0.02), the
    // forward formula with the rates exchanged.
    m_spot = 1.0 / m_spot;
    for (double& F : m_forwards) F = 1.0 / F;
    std::swap(m_domesticRates, m_foreignRates);
}

} // namespace kez
