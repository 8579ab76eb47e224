// The vanilla swap's implied rates, durations, DV01 and PV01.
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/swaps/DatedAmount.hpp"
#include "kez/swaps/SwapTables.hpp"
#include "kez/swaps/VanillaSwapDetail.hpp"

namespace kez {

// ------------------------------------------------------------------------------------------------
// Rates and risk

double VanillaSwap::CalculateSwapRateFromNPV(double x) {
    // The rate r is solved from x = floatValue + M + r * B, where M is the present value of the
    // fixed leg's exchanges and B that of its interest at a rate of 1, both carrying the leg's
    // sign s.
    const double floatValue = FloatingLegNPV();
    // The kept tables are read in place (each getter fills its table when it is empty).
    if (m_fixedAccrYearFracs.empty()) FixedLegAccrYearFrac();
    // A reference to the member, not a copy: nothing called below may clear or refill that table
    // while tau is in use.
    const std::vector<double>& tau = m_fixedAccrYearFracs;
    if (m_fixedDiscountFactors.empty()) FixedLegDiscountFactors();
    if (m_fixedDiscountFactors.empty()) KEZ_FAIL("The fixed leg has no discount factors: no swap rate");
    const std::vector<double> P =
        factorsByPaymentRow(*m_fixedLeg, m_fixedDiscountFactors,
                            vanilla_swap_detail::orLegCurve(m_fixedDiscountCurve, m_fixedLeg->m_discountCurve));
    if (m_fixedAccrDays.empty()) FixedLegAccrDays();
    const std::vector<std::int32_t>& days = m_fixedAccrDays;
    // With f = 1, row 0 of A, N and P belongs to the initial exchange, so interest period k sits
    // at row k + 1 there, while tau and days stay at k.
    const std::size_t f = m_fixedExchangeType == EXCHANGE_BOTH || m_fixedExchangeType == EXCHANGE_INITIAL ? 1 : 0;
    const double s = m_fixedPayReceive;
    const std::vector<double>& A = m_fixedLeg->m_amortizationAmounts;
    double M = 0.0;
    // The initial exchange runs against the repayments, so row 0 changes sign: A = {100, 0, 100}
    // with P = {1, 0.97, 0.95} gives -100 + 0 + 95 = -5 before s is applied.
    for (std::size_t i = 0; i < A.size() && i < P.size(); ++i) M += (i == 0 && f == 1 ? -1.0 : 1.0) * A[i] * P[i];
    M *= s;
    const std::vector<double>& N = m_fixedLeg->m_faceValues;
    // Sizes are unsigned: an empty vector less f = 1 would wrap round to a huge count instead of
    // giving no periods.
    const auto below = [f](std::size_t n) { return n > f ? n - f : 0; };
    // The day counts matter only by their number, which caps the periods summed.
    const std::size_t count = std::min({days.size(), tau.size(), below(N.size()), below(P.size())});
    double B = 0.0;
    for (std::size_t k = 0; k < count; ++k) B += tau[k] * N[k + f] * P[k + f];
    B *= s;
    // The rate solves a linear equation; without sensitivity to the rate there is no answer.
    if (!(std::fabs(B) >= 1e-6)) KEZ_FAIL("The fixed leg's value does not depend on its rate: no swap rate");
    // With x = 0, floatValue = -4, M = 0 and B = 80 the rate is 4 / 80 = 0.05.
    const double simple = (x - floatValue - M) / B;
    // A compounded zero-coupon leg's one period pays simple interest at the rate of the same growth.
    if (fixedRateCompounds() && count == 1) return uncompoundedFixedRate(simple, tau[0]);
    return simple;
}

// Works like the swap rate, with the legs' roles exchanged: the fixed leg's value is held and the
// floating leg is split into exchanges M, interest T at the present accrual rates, and B, the
// value of a margin of 1.
double VanillaSwap::CalculateFloatingMarginFromNPV(double x) {
    const double fixedValue = FixedLegNPV();
    const std::vector<double> tau = FloatingLegAccrYearFrac();
    const std::vector<double> P =
        factorsByPaymentRow(*m_floatingLeg, FloatingLegDiscountFactors(),
                            vanilla_swap_detail::orLegCurve(m_floatingDiscountCurve, m_floatingLeg->m_discountCurve));
    const std::vector<double> rho = FloatingLegAccrRates();
    const std::vector<std::int32_t> days = FloatingLegAccrDays();
    const std::size_t f = m_floatingExchangeType == EXCHANGE_BOTH || m_floatingExchangeType == EXCHANGE_INITIAL ? 1 : 0;
    const double s = m_floatingPayReceive;
    const std::vector<double>& A = m_floatingLeg->m_amortizationAmounts;
    double M = 0.0;
    for (std::size_t i = 0; i < A.size() && i < P.size(); ++i) M += (i == 0 && f == 1 ? -1.0 : 1.0) * A[i] * P[i];
    M *= s;
    const std::vector<double>& N = m_floatingLeg->m_faceValues;
    double B = 0.0, T = 0.0;
    for (std::size_t k = 0; k < days.size() && k < tau.size() && k < rho.size() && k + f < N.size() && k + f < P.size();
         ++k) {
        B += N[k + f] * tau[k] * P[k + f];
        T += N[k + f] * rho[k] * tau[k] * P[k + f];
    }
    B *= s;
    T *= s;
    if (!(std::fabs(B) >= 1e-6)) KEZ_FAIL("The floating leg's value does not depend on its margin: no margin");
    // T is taken at the present margin, so the quotient is only the change needed: 0.4 left over
    // with B = 80 adds 0.005 to a margin of 0.002, giving 0.007.
    return (x - M - fixedValue - T) / B + m_floatingMargin;
}

// The usual path returns the solved rate without storing it in m_parRate; only the annuity
// formula, reached when that rate is not finite, stores it here.
double VanillaSwap::MarketParRate() {
    const double r = CalculateSwapRateFromNPV(0.0);
    if (std::isfinite(r)) return r;
    // These tests also treat a negative or NaN value as not yet known, so such a value is worked
    // out again.
    if (!(m_floatingNPV >= 1e-6)) FloatingLegNPV();
    if (!(m_floatingAnnuity >= 1e-6)) m_floatingAnnuity = FloatingLegAnnuity();
    if (!(m_fixedAnnuity >= 1e-6)) m_fixedAnnuity = FixedLegAnnuity();
    if (!(std::fabs(m_fixedAnnuity) >= 1e-6)) KEZ_FAIL("The fixed leg has no annuity: no par rate");
    m_parRate = -(m_floatingNPV - m_sign * m_floatingMargin * m_floatingAnnuity) / m_fixedAnnuity;
    return m_parRate;
}

// Sums the present values held by the legs themselves, not the swap's own tables, as a percentage
// of notional: 25,000 on 1,000,000 gives 2.5.
double VanillaSwap::Premium() {
    double sum = 0.0;
    for (double v : m_fixedLeg->m_presentValues) sum += v * 100.0 / m_notional;
    for (double v : m_floatingLeg->m_presentValues) sum += v * 100.0 / m_notional;
    return sum;
}

// The present-value-weighted average payment time, with the notional added to the last row as if
// repaid there. A stored result serves only from 1e-6 up, so a negative duration is recomputed on
// each call.
double VanillaSwap::FixedLegDuration() {
    if (m_fixedDuration >= 1e-6) return m_fixedDuration;
    m_fixedDuration = 0.0;
    // A copy, because the row inserted below must not enter the stored year fractions.
    std::vector<double> t = FixedLegPaymentDateYearFracs();
    if (m_fixedPVs.empty()) FixedLegPVs();
    const std::vector<double>& pv = m_fixedPVs;
    if (!(m_fixedNPV >= 1e-6)) FixedLegNPV();
    if (m_fixedDiscountFactors.empty()) FixedLegDiscountFactors();
    const std::vector<double> P =
        factorsByPaymentRow(*m_fixedLeg, m_fixedDiscountFactors,
                            vanilla_swap_detail::orLegCurve(m_fixedDiscountCurve, m_fixedLeg->m_discountCurve));
    // The initial exchange's row, when the payment dates list periods only.
    if (P.size() == t.size() + 1)
        t.insert(t.begin(), m_fixedLeg->m_dayCounter.YearFraction(m_SettlementDate, m_startDate));
    const std::size_t m = std::min({t.size(), pv.size(), P.size()});
    if (m == 0) return 0.0;
    const double c = m_sign * m_notional;
    const double d = c * P[m - 1] + m_fixedNPV;
    if (d == 0.0) return 0.0;
    double D = 0.0;
    // With t = {1, 2}, pv = {5, 4.8}, c = 100 and a last factor of 0.9, d is 90 + 9.8 = 99.8 and D
    // is (5 + 2 * 94.8) / 99.8, about 1.95.
    for (std::size_t i = 0; i < m; ++i) D += t[i] * (i + 1 == m ? pv[i] + c * P[i] : pv[i]) / d;
    return m_fixedDuration = m_payReceive * D;
}

// Only the first payment after settlement counts: its time from settlement, signed by the leg's
// direction, is the whole duration.
double VanillaSwap::FloatingLegDuration() {
    for (const Date& d : FloatingLegPaymentDates())
        if (d > m_SettlementDate)
            return m_floatingDuration = m_floatingPayReceive * m_floatingDayCounter.YearFraction(m_SettlementDate, d);
    return 0.0;
}

double VanillaSwap::Duration() {
    const double fixed = m_fixedDuration >= 1e-6 ? m_fixedDuration : FixedLegDuration();
    const double floating = m_floatingDuration >= 1e-6 ? m_floatingDuration : FloatingLegDuration();
    return m_duration = fixed + floating;
}

double VanillaSwap::FixedLegMDuration() {
    if (m_fixedMDuration >= 1e-6) return m_fixedMDuration;
    const double D = m_fixedDuration >= 1e-6 ? m_fixedDuration : FixedLegDuration();
    // Leaving here first matters: a leg without discount factors has zero duration, and asking for
    // its par rate would fail.
    if (D == 0.0) return 0.0;
    // Stored here because MarketParRate seldom does so itself; the floating leg's modified
    // duration then reuses it.
    const double r = m_parRate >= 1e-6 ? m_parRate : (m_parRate = MarketParRate());
    return m_fixedMDuration = D / (1.0 + r);
}

double VanillaSwap::FloatingLegMDuration() {
    const double D = m_floatingDuration >= 1e-6 ? m_floatingDuration : FloatingLegDuration();
    if (D == 0.0) return 0.0;
    const double r = m_parRate >= 1e-6 ? m_parRate : (m_parRate = MarketParRate());
    return m_floatingMDuration = D / (1.0 + r);
}

double VanillaSwap::MDuration() { return FixedLegMDuration() + FloatingLegMDuration(); }

// One basis point is 1/10000: a modified duration of 1.857 on 1,000,000 gives 185.7, with the sign
// of the duration.
double VanillaSwap::FixedLegDV01() { return FixedLegMDuration() * m_notional / 10000.0; }

double VanillaSwap::FloatingLegDV01() { return FloatingLegMDuration() * m_notional / 10000.0; }

double VanillaSwap::DV01() {
    return FixedLegMDuration() * m_notional / 10000.0 + FloatingLegMDuration() * m_notional / 10000.0;
}

// Relies on each leg's own DV01, not on the duration-based figures above.
double VanillaSwap::PV01() { return m_fixedLeg->DV01() + m_floatingLeg->DV01(); }

std::vector<double> VanillaSwap::PV01(const boost::shared_ptr<BumpSet>& bumps) {
    if (!bumps) KEZ_FAIL("No bump set");
    const int K = bumps->buckets;
    if (K < 0 || static_cast<std::size_t>(K) > bumps->first.size() ||
        static_cast<std::size_t>(K) > bumps->second.size())
        KEZ_FAIL("The bump set holds fewer curves than buckets");
    std::vector<double> out(static_cast<std::size_t>(K), 0.0);
    double previous = 0.0;
    for (int i = 0; i < K; ++i) {
        const Curve& g = bumps->second[static_cast<std::size_t>(i)];
        const Curve& h = bumps->first[static_cast<std::size_t>(i)];
        // Half the difference between the two bumped values, each taken with one curve in all
        // three places.
        const double raw = (NPV(h, h, h) - NPV(g, g, g)) * 0.5;
        // Results are stored in reverse bucket order. Raw values 10, 25, 45 give {45, 25, 10}, or
        // {20, 15, 10} when incremental.
        out[static_cast<std::size_t>(K - 1 - i)] = bumps->incremental && i > 0 ? raw - previous : raw;
        // Keeps the raw value, not the difference just stored, or later increments would be wrong.
        previous = raw;
    }
    return out;
}

} // namespace kez
