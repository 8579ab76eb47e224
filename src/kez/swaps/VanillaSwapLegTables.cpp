// The vanilla swap's per-leg tables on its own curves: dates, days, year fractions, rates, factors,
// payments, present values and annuities.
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
#include "kez/swaps/ForwardChain.hpp"
#include "kez/swaps/SwapTables.hpp"
#include "kez/swaps/VanillaSwapDetail.hpp"

namespace kez {

// ------------------------------------------------------------------------------------------------
// Per-leg vectors on the swap's own curves

Date VanillaSwap::movedByLag(const Date& date, int lag) const {
    if (lag == 0) return date;
    const Calendar plain;
    return (m_paymentCalendar ? *m_paymentCalendar : plain).AddBusinessDays(date, lag);
}

namespace {

std::vector<std::int32_t> daysBetween(const std::vector<Date>& starts, const std::vector<Date>& ends) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < ends.size() && i < starts.size(); ++i) out.push_back(ends[i] - starts[i]);
    return out;
}

// The value of the last period is appended when exactly that one is missing; asking again finds
// the vector complete.
template <typename F>
void completeLast(std::vector<double>& values, const SwapLeg& leg, F lastValue) {
    const std::size_t n = leg.m_accrualEndDates.size();
    if (n >= 1 && values.size() + 1 == n && leg.m_accrualStartDates.size() >= n)
        values.push_back(lastValue(leg.m_accrualStartDates[n - 1], leg.m_accrualEndDates[n - 1]));
}

// A leg built from a ready schedule has no payment rows: its periods are those of its calculation
// schedule, and the swap's own-curve values are built on them.
bool hasPaymentRows(const SwapLeg& leg) { return !leg.m_accrualEndDates.empty(); }

std::vector<Date> periodStarts(const SwapLeg& leg) {
    return hasPaymentRows(leg) ? leg.m_accrualStartDates : leg.m_calculationStartDates.Dates();
}

std::vector<Date> periodEnds(const SwapLeg& leg) {
    return hasPaymentRows(leg) ? leg.m_accrualEndDates : leg.m_calculationEndDates.Dates();
}

} // namespace

std::vector<Date> VanillaSwap::FixedLegAccrStartDates() {
    if (m_fixedAccrStartDates.empty()) m_fixedAccrStartDates = m_fixedLeg->m_calculationStartDates.Dates();
    return m_fixedAccrStartDates;
}

std::vector<Date> VanillaSwap::FixedLegAccrEndDates() {
    if (m_fixedAccrEndDates.empty()) m_fixedAccrEndDates = m_fixedLeg->m_calculationEndDates.Dates();
    return m_fixedAccrEndDates;
}

std::vector<Date> VanillaSwap::FloatingLegAccrStartDates() {
    if (m_floatingAccrStartDates.empty()) m_floatingAccrStartDates = periodStarts(*m_floatingLeg);
    return m_floatingAccrStartDates;
}

std::vector<Date> VanillaSwap::FloatingLegAccrEndDates() {
    if (m_floatingAccrEndDates.empty()) m_floatingAccrEndDates = periodEnds(*m_floatingLeg);
    return m_floatingAccrEndDates;
}

std::vector<std::int32_t> VanillaSwap::FixedLegAccrDays() {
    if (m_fixedAccrDays.empty())
        m_fixedAccrDays =
            daysBetween(m_fixedLeg->m_calculationStartDates.Dates(), m_fixedLeg->m_calculationEndDates.Dates());
    return m_fixedAccrDays;
}

std::vector<std::int32_t> VanillaSwap::FloatingLegAccrDays() {
    if (m_floatingAccrDays.empty())
        m_floatingAccrDays =
            daysBetween(m_floatingLeg->m_calculationStartDates.Dates(), m_floatingLeg->m_calculationEndDates.Dates());
    return m_floatingAccrDays;
}

std::vector<double> VanillaSwap::FixedLegAccrYearFrac() {
    if (m_fixedAccrYearFracs.empty()) {
        m_fixedAccrYearFracs = m_fixedLeg->m_calcPeriodYearFractions;
        completeLast(m_fixedAccrYearFracs, *m_fixedLeg,
                     [this](const Date& a, const Date& e) { return m_fixedResetDayCount.YearFraction(a, e); });
    }
    return m_fixedAccrYearFracs;
}

std::vector<double> VanillaSwap::FloatingLegAccrYearFrac() {
    if (m_floatingAccrYearFracs.empty()) {
        m_floatingAccrYearFracs = m_floatingLeg->m_calcPeriodYearFractions;
        completeLast(m_floatingAccrYearFracs, *m_floatingLeg,
                     [this](const Date& a, const Date& e) { return m_floatResetDayCount.YearFraction(a, e); });
    }
    return m_floatingAccrYearFracs;
}

std::vector<double> VanillaSwap::FixedLegAccrRates() {
    if (m_fixedAccrRates.empty()) m_fixedAccrRates = m_fixedLeg->m_accrualRates;
    completeLast(m_fixedAccrRates, *m_fixedLeg, [this](const Date&, const Date&) { return m_fixedRate; });
    return m_fixedAccrRates;
}

std::vector<double> VanillaSwap::FloatingLegAccrRates() {
    if (m_floatingAccrRates.empty()) m_floatingAccrRates = m_floatingLeg->m_accrualRates;
    if (m_floatingEstimationCurve) {
        const FloatingLeg& leg = *m_floatingLeg;
        completeLast(m_floatingAccrRates, leg, [&](const Date& a, const Date& e) {
            return detail::ForwardChain(*m_floatingEstimationCurve, leg.m_indexCompounded,
                                        leg.m_indexCompoundingFrequency)(a, e, leg.m_dayCounter) +
                   m_floatingMargin;
        });
    }
    return m_floatingAccrRates;
}

// Without a lag a period is paid on its end rolled by the payment rule, the leg's own payment row
// (a Saturday accrual end is paid, and discounted, on the Monday); with one, the lag's business days
// are counted from the accrual end, as the legs valued on given curves pay it.
std::vector<Date> VanillaSwap::paymentDatesOf(const SwapLeg& leg, int lag) const {
    const std::vector<Date> ends = periodEnds(leg);
    const std::vector<Date>& pay = leg.m_paymentSchedule.Dates();
    const bool ownRows = lag == 0 && hasPaymentRows(leg) && pay.size() == ends.size() + 1;
    std::vector<Date> dates;
    dates.reserve(ends.size());
    for (std::size_t k = 0; k < ends.size(); ++k) dates.push_back(ownRows ? pay[k + 1] : movedByLag(ends[k], lag));
    return dates;
}

std::vector<Date> VanillaSwap::FixedLegPaymentDates() {
    if (m_fixedPaymentDates.empty()) m_fixedPaymentDates = paymentDatesOf(*m_fixedLeg, m_fixedPaymentLag);
    return m_fixedPaymentDates;
}

std::vector<Date> VanillaSwap::FloatingLegPaymentDates() {
    if (m_floatingPaymentDates.empty()) m_floatingPaymentDates = paymentDatesOf(*m_floatingLeg, m_floatPaymentLag);
    return m_floatingPaymentDates;
}

std::vector<double> VanillaSwap::FixedLegDiscountFactors() {
    if (m_fixedDiscountFactors.empty()) {
        // The curve's own factors, read on its own time: the payment day count measures accruals,
        // and taken as curve time it moved each factor by some 1e-3 off the curve's.
        const YieldCurvePtr C = vanilla_swap_detail::orLegCurve(m_fixedDiscountCurve, m_fixedLeg->m_discountCurve);
        for (const Date& p : paymentDatesOf(*m_fixedLeg, m_fixedPaymentLag)) {
            m_fixedDiscountFactors.push_back(
                p > m_SettlementDate ? C->DiscountFactor(m_SettlementDate, p, C->m_dayCounter) : 0.0);
        }
    }
    return m_fixedDiscountFactors;
}

std::vector<double> VanillaSwap::FloatingLegDiscountFactors() {
    if (m_floatingDiscountFactors.empty()) {
        const YieldCurvePtr C =
            vanilla_swap_detail::orLegCurve(m_floatingDiscountCurve, m_floatingLeg->m_discountCurve);
        for (const Date& p : paymentDatesOf(*m_floatingLeg, m_floatPaymentLag)) {
            m_floatingDiscountFactors.push_back(
                p > m_SettlementDate ? C->DiscountFactor(m_SettlementDate, p, C->m_dayCounter) : 0.0);
        }
    }
    return m_floatingDiscountFactors;
}

// The leg's own rows (a swap paid without a lag) list the start date first, the swap's rows on a
// lag one factor per period: the initial exchange needs its own factor there, at the start date,
// or every flow after it is discounted one payment early.
std::vector<double> VanillaSwap::factorsByPaymentRow(const SwapLeg& leg, const std::vector<double>& factors,
                                                     const YieldCurvePtr& curve) const {
    if (!(m_notionalExchange && m_initialExchange) || factors.size() != periodEnds(leg).size()) return factors;
    std::vector<double> rows;
    rows.reserve(factors.size() + 1);
    rows.push_back(m_startDate > m_SettlementDate
                       ? curve->DiscountFactor(m_SettlementDate, m_startDate, curve->m_dayCounter)
                       : 0.0);
    rows.insert(rows.end(), factors.begin(), factors.end());
    return rows;
}

std::vector<double> VanillaSwap::FixedLegPaymentDateYearFracs() {
    if (m_fixedPaymentDateYearFracs.empty())
        for (const Date& d : FixedLegPaymentDates())
            m_fixedPaymentDateYearFracs.push_back(m_fixedLeg->m_dayCounter.YearFraction(m_SettlementDate, d));
    return m_fixedPaymentDateYearFracs;
}

std::vector<double> VanillaSwap::FloatingLegPaymentDateYearFracs() {
    if (m_floatingPaymentDateYearFracs.empty())
        for (const Date& d : FloatingLegPaymentDates())
            m_floatingPaymentDateYearFracs.push_back(m_floatingLeg->m_dayCounter.YearFraction(m_startDate, d));
    return m_floatingPaymentDateYearFracs;
}

namespace {

std::vector<double> selectedAmounts(const std::vector<DatedAmount>& flows, bool withInitial) {
    std::vector<double> out;
    for (std::size_t i = withInitial ? 0 : 1; i < flows.size(); ++i) out.push_back(flows[i].GetAmount());
    return out;
}

} // namespace

std::vector<double> VanillaSwap::FixedLegPayments() {
    if (m_fixedPayments.empty()) {
        FixedLeg& leg = *m_fixedLeg;
        m_fixedPayments =
            selectedAmounts(leg.DatedCashFlows(leg.m_rates, leg.m_notionalExchange, 15, leg.m_hasInitialExchange,
                                               leg.m_hasFinalExchange, m_resettableNotionals),
                            m_notionalExchange && m_initialExchange);
    }
    const double s = m_payReceive == -1 ? -1.0 : 1.0;
    completeLast(m_fixedPayments, *m_fixedLeg, [&](const Date& a, const Date& e) {
        return s * m_notional * m_fixedRate * m_fixedResetDayCount.YearFraction(a, e);
    });
    return m_fixedPayments;
}

std::vector<double> VanillaSwap::FloatingLegPayments() {
    if (m_floatingPayments.empty()) {
        const YieldCurvePtr E =
            vanilla_swap_detail::orLegCurve(m_floatingEstimationCurve, m_floatingLeg->m_estimationCurve);
        m_floatingPayments = selectedAmounts(m_floatingLeg->DatedCashFlows(E, m_resettableNotionals),
                                             m_notionalExchange && m_initialExchange);
    }
    if (m_floatingEstimationCurve) {
        const FloatingLeg& leg = *m_floatingLeg;
        const double s = m_floatingPayReceive == 1 ? 1.0 : -1.0;
        completeLast(m_floatingPayments, leg, [&](const Date& a, const Date& e) {
            const double F = detail::ForwardChain(*m_floatingEstimationCurve, leg.m_indexCompounded,
                                                  leg.m_indexCompoundingFrequency)(a, e, m_floatResetDayCount);
            return s * m_notional * (F + m_floatingMargin) * m_floatResetDayCount.YearFraction(a, e);
        });
    }
    return m_floatingPayments;
}

std::vector<double> VanillaSwap::FixedLegPVs() {
    if (m_fixedPVs.empty()) {
        const std::vector<double> payments = FixedLegPayments();
        const std::vector<double> df =
            factorsByPaymentRow(*m_fixedLeg, FixedLegDiscountFactors(),
                                vanilla_swap_detail::orLegCurve(m_fixedDiscountCurve, m_fixedLeg->m_discountCurve));
        for (std::size_t i = 0; i < payments.size() && i < df.size(); ++i) m_fixedPVs.push_back(df[i] * payments[i]);
    }
    return m_fixedPVs;
}

std::vector<double> VanillaSwap::FloatingLegPVs() {
    // Without a lag the leg's own present values serve, when it has payment rows to hold them.
    if (m_floatingPVs.empty() && (m_floatPaymentLag != 0 || !hasPaymentRows(*m_floatingLeg))) {
        const std::vector<double> payments = FloatingLegPayments();
        const std::vector<double> df = factorsByPaymentRow(
            *m_floatingLeg, FloatingLegDiscountFactors(),
            vanilla_swap_detail::orLegCurve(m_floatingDiscountCurve, m_floatingLeg->m_discountCurve));
        for (std::size_t i = 0; i < payments.size() && i < df.size(); ++i) m_floatingPVs.push_back(payments[i] * df[i]);
    }
    if (m_floatingPVs.empty()) m_floatingPVs = m_floatingLeg->m_presentValues;
    return m_floatingPVs;
}

namespace {

std::vector<double> runningSums(const std::vector<double>& values) {
    std::vector<double> out;
    double sum = 0.0;
    for (double v : values) out.push_back(sum += v);
    return out;
}

double lastOf(const std::vector<double>& values) { return values.empty() ? 0.0 : values.back(); }

} // namespace

std::vector<double> VanillaSwap::FixedLegCumPVs() {
    if (m_fixedCumPVs.empty()) m_fixedCumPVs = runningSums(FixedLegPVs());
    return m_fixedCumPVs;
}

std::vector<double> VanillaSwap::FloatingLegCumPVs() {
    if (m_floatingCumPVs.empty()) m_floatingCumPVs = runningSums(FloatingLegPVs());
    return m_floatingCumPVs;
}

// The tables are read where they are kept: each copy out of them costs more than the sum.
double VanillaSwap::FixedLegNPV() {
    if (m_fixedCumPVs.empty()) FixedLegCumPVs();
    return m_fixedNPV = lastOf(m_fixedCumPVs);
}

double VanillaSwap::FloatingLegNPV() {
    if (m_floatingCumPVs.empty()) FloatingLegCumPVs();
    return m_floatingNPV = lastOf(m_floatingCumPVs);
}

double VanillaSwap::NPV() {
    if (m_fixedCumPVs.empty()) FixedLegCumPVs();
    if (m_floatingCumPVs.empty()) FloatingLegCumPVs();
    return m_npv = lastOf(m_fixedCumPVs) + lastOf(m_floatingCumPVs);
}

namespace {

double legAnnuity(const SwapLeg& leg) {
    const double s = leg.m_payReceiveType == -1 ? -1.0 : 1.0;
    double a = 0.0, previous = 0.0;
    for (std::size_t i = 0;
         i < leg.m_discountFactors.size() && i < leg.m_paymentDates.size() && i < leg.m_faceValues.size(); ++i) {
        const double t = leg.m_dayCounter.YearFraction(leg.m_startDate, leg.m_paymentDates[i]);
        a += s * leg.m_faceValues[i] * (t - previous) * leg.m_discountFactors[i];
        previous = t;
    }
    return a;
}

} // namespace

double VanillaSwap::laggedAnnuity(const SwapLeg& leg, const std::vector<double>& tau,
                                  const std::vector<double>& factors) const {
    const double s = leg.m_payReceiveType == -1 ? -1.0 : 1.0;
    const std::vector<double>& N = leg.m_faceValues;
    double a = 0.0;
    for (std::size_t k = 0; k < tau.size() && k < factors.size() && k < N.size(); ++k) a += tau[k] * N[k] * factors[k];
    return s * a;
}

// A leg paid a lag after its periods end is paid, and so discounted, on the swap's payment dates:
// the leg's own rows stop at the period ends.
double VanillaSwap::FixedLegAnnuity() {
    if (m_fixedPaymentLag == 0) return legAnnuity(*m_fixedLeg);
    return laggedAnnuity(*m_fixedLeg, FixedLegAccrYearFrac(), FixedLegDiscountFactors());
}

double VanillaSwap::FloatingLegAnnuity() {
    if (m_floatPaymentLag == 0) return legAnnuity(*m_floatingLeg);
    return laggedAnnuity(*m_floatingLeg, FloatingLegAccrYearFrac(), FloatingLegDiscountFactors());
}

double VanillaSwap::FixedLegPVBP() {
    // The leg only reads the curve for the length of the call: no copy of it is needed.
    const YieldCurvePtr c(YieldCurvePtr(), &m_fixedDiscountYieldCurve);
    return m_fixedLeg->PVBP(c, c);
}

double VanillaSwap::FloatingLegPVBP() {
    return m_floatingLeg->PVBP(
        vanilla_swap_detail::orLegCurve(m_floatingEstimationCurve, m_floatingLeg->m_estimationCurve),
        vanilla_swap_detail::orLegCurve(m_floatingDiscountCurve, m_floatingLeg->m_discountCurve));
}

double VanillaSwap::CachedFixedLegAnnuity() const {
    double a = 0.0;
    for (std::size_t i = 0; i < m_fixedDiscountFactors.size() && i < m_fixedAccrYearFracs.size(); ++i)
        a += m_fixedAccrYearFracs[i] * m_fixedDiscountFactors[i];
    return a;
}

} // namespace kez
