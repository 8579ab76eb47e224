// The pricing plans of fixed and floating legs built for pricing. Each valuation repeats the
// arithmetic of the leg's own pricing (FixedLeg rows, FloatingLeg::Price with direct projection:
// ProjectRates, ComputeRates, leavePaidPeriodsOut, PresentValueOf) in the same order, on the
// discount factors at the kept dates, so that the value is the leg's to the bit.
#include "kez/swaps/LegPricingPlan.hpp"

#include "kez/core/Enumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/curves/YieldCurveRuns.hpp"
#include "kez/swaps/FixedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/ForwardChain.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <typeinfo>
#include <utility>

namespace kez {

namespace leg_plan {

bool answersByTime(const YieldCurve& curve) { return typeid(curve) == typeid(YieldCurve); }

CurveDates::CurveDates(std::vector<Date> dates, const YieldCurve& curve)
    : m_dates(std::move(dates)), m_madeOnValues(curve.m_interpolation.Y.version()), m_reference(curve.m_referenceDate),
      m_dayCounter(curve.m_dayCounter) {
    m_times.reserve(m_dates.size());
    for (const Date& d : m_dates) m_times.push_back(m_dayCounter.YearFraction(m_reference, d));
}

const double* CurveDates::times(const YieldCurve& curve, std::vector<double>& buffer) const {
    if (!answersByTime(curve)) return nullptr;
    if (curve.m_referenceDate == m_reference && curve.m_dayCounter == m_dayCounter) return m_times.data();
    buffer.resize(m_dates.size());
    for (std::size_t i = 0; i < m_dates.size(); ++i)
        buffer[i] = curve.m_dayCounter.YearFraction(curve.m_referenceDate, m_dates[i]);
    return buffer.data();
}

void CurveDates::discountFactors(const YieldCurve& curve, std::vector<double>& buffer, double* factors) const {
    (void)buffer;
    // A curve holding the pillar values the run was made on (that curve or a copy) keeps the
    // factors of its days and reads them as one run (one look at its state). Any other plain curve
    // of the same reference date and day count, a bumped copy read once, is read at the kept
    // times: the same numbers without the dates' year fractions. The stamp only picks the faster
    // way; both give the curve's own factors.
    if (curve.m_interpolation.Y.stampIfTaken() != m_madeOnValues && answersByTime(curve) &&
        curve.m_referenceDate == m_reference && curve.m_dayCounter == m_dayCounter &&
        plainDiscountFactorsAtTimes(curve, m_times.data(), m_times.size(), factors))
        return;
    curve.DiscountFactors(m_dates.data(), m_dates.size(), factors);
}

std::vector<std::size_t> CurveDates::indicesOf(const std::vector<Date>& dates) const {
    std::vector<std::size_t> out(dates.size(), npos);
    // A run need not be sorted (a forward chain lists dates as the periods first name them).
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const auto found = std::find(m_dates.begin(), m_dates.end(), dates[i]);
        if (found != m_dates.end()) out[i] = static_cast<std::size_t>(found - m_dates.begin());
    }
    return out;
}

} // namespace leg_plan

// ------------------------------------------------------------------------------------------------
// Fixed leg

FixedLegPlan::FixedLegPlan(const FixedLeg& leg, const std::vector<Date>& dates, const YieldCurve& curve,
                           const FloatingLegPlan* floating) {
    std::vector<Date> kept;
    const std::size_t n = std::min(leg.m_payments.size(), dates.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(leg.m_referenceDate < dates[i])) continue;
        m_payments.push_back(leg.m_payments[i]);
        kept.push_back(dates[i]);
    }
    m_dates = leg_plan::CurveDates(std::move(kept), curve);
    if (floating != nullptr && floating->chainSize() > 0) m_inChain = floating->chain().indicesOf(m_dates.dates());
}

double FixedLegPlan::value(const YieldCurve& curve, const double* chainFactors) const {
    std::vector<double> factors(m_dates.size()), buffer;
    bool all = chainFactors != nullptr && m_inChain.size() == m_dates.size();
    for (std::size_t i = 0; all && i < m_inChain.size(); ++i) all = m_inChain[i] != leg_plan::CurveDates::npos;
    if (all) {
        for (std::size_t i = 0; i < m_inChain.size(); ++i) factors[i] = chainFactors[m_inChain[i]];
    } else {
        m_dates.discountFactors(curve, buffer, factors.data());
    }
    return valueOn(factors.data());
}

double FixedLegPlan::valueOn(const double* factors) const {
    double value = 0.0;
    for (std::size_t i = 0; i < m_payments.size(); ++i) value += m_payments[i] * factors[i];
    return value;
}

// ------------------------------------------------------------------------------------------------
// Floating leg

namespace {

constexpr double kPlanSameTime = 1e-10;
constexpr std::size_t kPlanStackScratch = 512;

} // namespace

FloatingLegPlan::FloatingLegPlan(const FloatingLeg& leg, const YieldCurve& estimation, const YieldCurve& discount)
    : m_estimationReference(estimation.m_referenceDate), m_discountReference(discount.m_referenceDate) {
    const std::vector<Date>& f = leg.m_fixingDates.Dates();
    const std::vector<Date>& starts = leg.m_calculationStartDates.Dates();
    const std::vector<Date>& ends = leg.m_calculationEndDates.Dates();
    const std::vector<Date>& rateEnds = leg.m_rateEndDates.Dates();
    const std::vector<Date>& pay = leg.m_paymentSchedule.Dates();
    const std::size_t n = f.size();
    const std::size_t m = starts.size();
    const bool arrears = leg.m_paymentType == IN_ARREARS;

    // The paths of the leg's pricing the plan does not repeat.
    if (leg.m_compoundingFrequency != 0 && leg.m_compoundingFrequency != 1) return;
    if (leg.m_stubType != STUB_NONE && pay.size() >= 2) return;
    if (leg.m_paymentType < IN_ARREARS || leg.m_paymentType > IN_DISCOUNT) return;
    if (leg.m_indexCompounded &&
        (leg.m_indexCompoundingFrequency == Once || leg.m_indexCompoundingFrequency == NoFrequency))
        return;
    if (estimation.m_interpolationMethod == 9) return;
    // The sizes under which the leg's own pricing fails: it then fails by itself.
    if (leg.m_leverages.size() < n || leg.m_margins.size() < n || m > n ||
        leg.m_calcPeriodYearFractions.size() < std::max(m, leg.m_paymentType == IN_DISCOUNT ? n : 0))
        return;
    if (m > 0 && m + (arrears ? 1 : 0) > pay.size()) return;

    // The rates the first fixings give, as ProjectRates sets them before its walk.
    const Date R0 = estimation.m_referenceDate;
    std::vector<double> rate(n, 0.0);
    std::vector<bool> given(n, false);
    if (leg.m_pastFixings.empty() && leg.m_useFirstFixing && n > 0) {
        std::size_t c = 0;
        while (c < n && f[c] <= R0) ++c;
        if (leg.m_useSecondFixing) {
            const std::size_t a = c >= 2 ? c - 2 : 0;
            const std::size_t b = std::min(a + 1, n - 1);
            rate[a] = leg.m_firstFixing;
            rate[b] = leg.m_secondFixing;
            given[a] = given[b] = true;
        } else {
            const std::size_t a = c >= 1 ? c - 1 : 0;
            rate[a] = leg.m_firstFixing;
            given[a] = true;
        }
    }

    std::map<Date, std::size_t> index;
    std::vector<Date> chain;
    const auto at = [&](const Date& d) {
        const auto found = index.emplace(d, chain.size());
        if (found.second) chain.push_back(d);
        return found.first->second;
    };
    const auto forward = [&](const Date& from, const Date& to) {
        m_periods.push_back(Rate{true, at(from), at(to), leg.m_dayCounter.YearFraction(from, to), 0.0});
    };
    const auto fixed = [&](double r) { m_periods.push_back(Rate{false, 0, 0, 0.0, r}); };
    const bool resetsInPeriod = !leg.m_useIndexEstimation && leg.m_resetFrequency > leg.m_accrualFrequency;
    m_periods.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (f[i] >= R0) {
            const auto past = f[i] == R0 ? leg.m_pastFixings.find(f[i]) : leg.m_pastFixings.end();
            if (past != leg.m_pastFixings.end()) {
                fixed(past->second);
            } else if (resetsInPeriod && i < m) {
                return;
            } else if (!leg.m_useIndexEstimation) {
                if (m == 0) return;
                const std::size_t j = i < m ? i : m - 1;
                if (j >= ends.size()) return;
                forward(starts[j], ends[j]);
            } else if (leg.m_useAverageRate) {
                return;
            } else if (i < rateEnds.size()) {
                forward(f[i], rateEnds[i]);
            } else if (std::min(n, rateEnds.size()) == 0) {
                fixed(0.0);
            } else {
                return;
            }
        } else {
            const auto past = leg.m_pastFixings.find(f[i]);
            if (past != leg.m_pastFixings.end()) {
                fixed(past->second);
            } else if (given[i]) {
                fixed(rate[i]);
            } else {
                const double known = FloatingLeg::LookupFixing(f[i], leg.m_knownFixings, true);
                if (std::isnan(known)) return;
                fixed(known);
            }
        }
    }
    m_chain = leg_plan::CurveDates(std::move(chain), estimation);
    m_payments = leg_plan::CurveDates(pay, discount);
    m_paymentInChain = m_chain.indicesOf(pay);
    m_covered = true;
}

bool FloatingLegPlan::covers(const YieldCurve& estimation, const YieldCurve&) const {
    return m_covered && estimation.m_referenceDate == m_estimationReference && estimation.m_interpolationMethod != 9;
}

double FloatingLegPlan::value(const FloatingLeg& leg, const YieldCurve& E, const YieldCurve& D,
                              std::vector<double>* chainOut) const {
    const std::size_t n = m_periods.size();
    const std::vector<Date>& pay = m_payments.dates();
    const std::size_t rows = pay.size();
    // The scratch of one valuation: a swap of a few dozen periods fits on the stack, where the
    // heap's path for blocks of this size cost more than the valuation's arithmetic.
    const std::size_t scratch = m_chain.size() + n + rows;
    double onStack[kPlanStackScratch];
    std::vector<double> onHeap(scratch > kPlanStackScratch ? scratch : 0), buffer;
    double* const chainFactors = scratch > kPlanStackScratch ? onHeap.data() : onStack;
    double* const rates = chainFactors + m_chain.size();
    double* const factors = rates + n;
    m_chain.discountFactors(E, buffer, chainFactors);
    if (chainOut != nullptr) chainOut->assign(chainFactors, chainFactors + m_chain.size());

    projectRates(leg, chainFactors, rates);

    const Date R = D.m_referenceDate;
    if (pay.empty() || pay.back() < R) return 0.0;
    // PresentValueOf: the rows' factors over the settlement date's.
    const Date T = R;
    const Date S = leg.m_settlementDate.IsNull() ? T : leg.m_settlementDate;
    const DayCounter& dc = D.m_dayCounter;
    const double tS = dc.YearFraction(T, S);
    const double dfS = D.DiscountFactor(tS);
    const double* t = m_payments.times(D, buffer);
    // One curve in both roles: a payment date of the chain has its factor already, the curve's
    // factor at the date's time (the same time here, as both runs keep the curve's own).
    const bool shared = &E == &D && m_paymentInChain.size() == rows;
    for (std::size_t i = 0; i < rows; ++i) {
        if (t != nullptr) {
            const std::size_t j = shared ? m_paymentInChain[i] : leg_plan::CurveDates::npos;
            factors[i] = std::fabs(t[i] - tS) <= kPlanSameTime ? 1.0
                         : j != leg_plan::CurveDates::npos     ? chainFactors[j] / dfS
                                                               : D.DiscountFactor(t[i]) / dfS;
        } else {
            const double ti = dc.YearFraction(T, pay[i]);
            factors[i] = std::fabs(ti - tS) <= kPlanSameTime ? 1.0 : D.DiscountFactorAt(pay[i], ti) / dfS;
        }
    }
    return presentValue(leg, R, rates, factors);
}

void FloatingLegPlan::projectRates(const FloatingLeg& leg, const double* chainFactors, double* rates) const {
    // ProjectRates and ComputeRates: a forward's rate is ForwardChain::periodRate of its factors'
    // ratio, (F - 1) / tau (0 where tau is 0), weighted, spread, levered and margined.
    const std::size_t n = m_periods.size();
    const double weight = leg.m_fixingWeight == 0.0 ? 1.0 : leg.m_fixingWeight;
    const double spread = leg.m_fixingSpread;
    const bool inDiscount = leg.m_paymentType == IN_DISCOUNT;
    const double* const leverages = leg.m_leverages.data();
    const double* const margins = leg.m_margins.data();
    const auto rateOf = [&](std::size_t i) {
        const Rate& p = m_periods[i];
        double r = p.fixed;
        if (p.projected) r = detail::ForwardChain::periodRate(chainFactors[p.from] / chainFactors[p.to], p.tau);
        double c = weight * r + spread;
        c *= leverages[i];
        c += margins[i];
        if (inDiscount) c /= 1.0 + c * leg.m_calcPeriodYearFractions[i];
        return c;
    };
    std::size_t i = 0;
#if defined(__GNUC__)
    // Two forwards at a time where the machine divides pairs, each lane the arithmetic above.
    typedef double Pair __attribute__((vector_size(16)));
    for (; !inDiscount && i + 2 <= n; i += 2) {
        const Rate& p = m_periods[i];
        const Rate& q = m_periods[i + 1];
        if (!p.projected || !q.projected || p.tau == 0.0 || q.tau == 0.0) {
            rates[i] = rateOf(i);
            rates[i + 1] = rateOf(i + 1);
            continue;
        }
        const Pair from = {chainFactors[p.from], chainFactors[q.from]};
        const Pair to = {chainFactors[p.to], chainFactors[q.to]};
        const Pair tau = {p.tau, q.tau};
        const Pair r = (from / to - 1.0) / tau;
        Pair c = weight * r + spread;
        c *= Pair{leverages[i], leverages[i + 1]};
        c += Pair{margins[i], margins[i + 1]};
        rates[i] = c[0];
        rates[i + 1] = c[1];
    }
#endif
    for (; i < n; ++i) rates[i] = rateOf(i);
}

double FloatingLegPlan::presentValue(const FloatingLeg& leg, const Date& R, double* rates,
                                     const double* factors) const {
    const std::size_t n = m_periods.size();
    const std::vector<Date>& pay = m_payments.dates();
    const std::size_t rows = pay.size();
    // leavePaidPeriodsOut
    const std::size_t k0 = leg.m_paymentType == 0 ? 1 : 0;
    for (std::size_t j = 0; j + k0 < rows && pay[j + k0] <= R && j < n; ++j) rates[j] = 0.0;

    // PresentValueOf
    const Date T = R;
    const std::vector<double>& F = leg.m_faceValues;
    const std::size_t faces = F.size();
    const std::size_t m = leg.m_calculationStartDates.Size();
    const bool arrears = leg.m_paymentType == IN_ARREARS;
    const std::vector<double>& y = leg.m_calcPeriodYearFractions;
    const auto amountOf = [&](std::size_t k) {
        const double face = k + 1 < faces ? F[k] : 0.0;
        double amount = face * rates[k] * y[k];
        // The spread-adjustment flow of a direct projection is nought.
        if (face != 0.0) amount += face * 0.0;
        return amount;
    };
    if (!(leg.m_notionalExchange && faces > 0)) {
        // No exchanges: each row holds at most one period's flow, 0 + amount × factor, and the
        // rows are summed in order as each is made. The rows without a flow add +0, which moves
        // no sum: it starts at +0 and 0 + x is never -0.
        const std::size_t first = arrears ? 1 : 0;
        double sum = 0.0;
        for (std::size_t k = 0; k < m; ++k) sum += 0.0 + amountOf(k) * factors[k + first];
        return leg.m_payReceiveType == -1 ? -sum : sum;
    }
    // The values of the rows; a swap of a few dozen periods fits on the stack.
    double onStack[kPlanStackScratch];
    std::vector<double> onHeap(rows > kPlanStackScratch ? rows : 0);
    double* const values = rows > kPlanStackScratch ? onHeap.data() : onStack;
    for (std::size_t i = 0; i < rows; ++i) values[i] = 0.0;
    if (pay[0] >= T && leg.m_hasInitialExchange) values[0] = -F[0] * factors[0];
    const std::size_t last = std::min(rows, faces) - 1;
    for (std::size_t i = 1; i <= last; ++i)
        if (pay[i] >= T) values[i] += (F[i - 1] - F[i]) * factors[i];
    if (pay[rows - 1] >= T && leg.m_hasFinalExchange) values[rows - 1] += F[last] * factors[rows - 1];
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t row = arrears ? k + 1 : k;
        values[row] += amountOf(k) * factors[row];
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < rows; ++i) sum += values[i];
    return leg.m_payReceiveType == -1 ? -sum : sum;
}

} // namespace kez
