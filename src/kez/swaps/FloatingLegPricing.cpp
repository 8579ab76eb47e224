// Valuation of floating legs on estimation and discount curves, their cash flows and risk.
#include <cmath>

#include "kez/swaps/DatedAmount.hpp"
#include "kez/core/Error.hpp"
#include "kez/swaps/FloatingLeg.hpp"

namespace kez {

namespace {

using FlowFunction = double (*)(const FloatingLeg&, const YieldCurvePtr&, const YieldCurvePtr&, const Date&,
                                const Date&, const Date&, const Date&);

// Stands for direct projection, which has no basis flow. The address matters as well as the
// result: Price compares its flow pointer with this function to skip the loop, while
// PriceWithVariableEquals0 calls it and stores the zeros.
double noFlow(const FloatingLeg&, const YieldCurvePtr&, const YieldCurvePtr&, const Date&, const Date&, const Date&,
              const Date&) {
    return 0.0;
}

// Rescales a flow earned over the index period to the accrual period. With index estimation on, an
// accrual fraction of 0.25 against an index fraction of 0.5 gives 0.5. The index period must not
// have a zero year fraction, as it is the divisor.
double indexScale(const FloatingLeg& leg, const Date& accrualStart, const Date& accrualEnd, const Date& indexStart,
                  const Date& indexEnd) {
    if (!leg.m_useIndexEstimation) return 1.0;
    return leg.m_dayCounter.YearFraction(accrualStart, accrualEnd) / leg.m_dayCounter.YearFraction(indexStart, indexEnd);
}

} // namespace

// Growth is the start discount factor over the end one, so the result is an amount for the period
// and not a yearly rate. Growths of 1.02 on E and 1.01 on D give 1.02 / 1.01 - 1, about 0.0099,
// before scaling. Identical curves give zero.
double MultiplicativeSpreadAdjustment(const FloatingLeg& leg, const YieldCurvePtr& E, const YieldCurvePtr& D,
                                      const Date& accrualStart, const Date& accrualEnd, const Date& indexStart,
                                      const Date& indexEnd) {
    const double growthE = E->DiscountFactor(indexStart) / E->DiscountFactor(indexEnd);
    const double growthD = D->DiscountFactor(indexStart) / D->DiscountFactor(indexEnd);
    return (growthE / growthD - 1.0) * indexScale(leg, accrualStart, accrualEnd, indexStart, indexEnd);
}

// The plain difference of the two growths: 1.02 and 1.01 give 0.01 before scaling. This equals the
// multiplicative flow times the growth on D.
double AdditiveSpreadAdjustment(const FloatingLeg& leg, const YieldCurvePtr& E, const YieldCurvePtr& D,
                                const Date& accrualStart, const Date& accrualEnd, const Date& indexStart,
                                const Date& indexEnd) {
    const double growthE = E->DiscountFactor(indexStart) / E->DiscountFactor(indexEnd);
    const double growthD = D->DiscountFactor(indexStart) / D->DiscountFactor(indexEnd);
    return (growthE - growthD) * indexScale(leg, accrualStart, accrualEnd, indexStart, indexEnd);
}

// ------------------------------------------------------------------------------------------------
// Pricing

double FloatingLeg::Price(const YieldCurvePtr& E, const YieldCurvePtr& D, int method) {
    // Passes the leg's own members as the work vectors, so each call overwrites the rates and
    // flows left by the previous one. Threads sharing a leg need the const form with vectors of
    // their own.
    return Price(E, D, method, m_computedRates, m_multiCurveSpreadAdjFlows, &m_averageRateEntries);
}

double FloatingLeg::Price(const YieldCurvePtr& E, const YieldCurvePtr& D, int method, std::vector<double>& rates,
                          std::vector<double>& spreadFlows, std::vector<AverageRateEntry>* entries) const {
    const std::size_t n = m_fixingDates.Size();
    rates.assign(n, 0.0);
    spreadFlows.assign(n, 0.0);
    FlowFunction flow;
    YieldCurvePtr P;
    // The method picks both the basis flow and P, the curve the rates are projected on. The two
    // adjustments project on the discount curve and carry the gap to the estimation curve as
    // separate flows; direct projection uses the estimation curve and has no such flows.
    switch (method) {
    case MULTIPLICATIVE_ADJUSTMENT: flow = &MultiplicativeSpreadAdjustment, P = D; break;
    case ADDITIVE_ADJUSTMENT: flow = &AdditiveSpreadAdjustment, P = D; break;
    case DIRECT_PROJECTION: flow = &noFlow, P = E; break;
    default: KEZ_FAIL("Unknown MULTICUVREMETHOD enum");
    }
    // Both curves are required whatever the method, since D also supplies the reference date and
    // the discounting. P may be a null copy up to this point, so it must not be used earlier.
    if (!E || !D) KEZ_FAIL("A floating leg is priced on an estimation and a discount curve");

    const std::vector<Date>& starts = m_calculationStartDates.Dates();
    const std::vector<Date>& ends = m_calculationEndDates.Dates();
    const std::vector<Date>& fixings = m_fixingDates.Dates();
    const std::vector<Date>& rateEnds = m_rateEndDates.Dates();
    // The four date lists may differ in length, so the loop stops at the shortest. Flows past that
    // point keep the zero assigned above.
    const std::size_t m = std::min(std::min(rateEnds.size(), ends.size()), std::min(starts.size(), fixings.size()));
    if (flow != &noFlow)
        for (std::size_t i = 0; i < m; ++i)
            spreadFlows[i] = flow(*this, E, D, starts[i], ends[i], fixings[i], rateEnds[i]);

    ComputeRates(P, true, rates, entries);
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    // Must follow ComputeRates, because it replaces the rate of one period. Requiring two payment
    // dates keeps the unsigned size - 2 from wrapping. With five dates there are four periods, and
    // a stub at the end is period 3.
    if (m_stubType != STUB_NONE && (m_compoundingFrequency == 0 || m_compoundingFrequency == 1) && pay.size() >= 2) {
        const bool front = m_stubType == STUB_UPFRONT || m_stubType == STUB_UPFRONT_LONG;
        InterpolateStubRate(P, front ? 0 : pay.size() - 2, true, rates);
    }
    const Date R = D->m_referenceDate;
    // A last payment before the curve's reference date makes the leg worth zero, while one falling
    // on that date is still valued.
    if (pay.empty() || pay.back() < R) return 0.0;
    // Runs once the rates and flows have their final values; done earlier, ComputeRates or the
    // stub step could write over what it changed.
    leavePaidPeriodsOut(R, rates, &spreadFlows);
    return PresentValueOf(*D, rates, spreadFlows, m_notionalExchange, 15, m_hasInitialExchange, m_hasFinalExchange);
}

// The first curve estimates and the second discounts. The other two curves and the exchange rate
// are ignored, so the result is not converted here.
double FloatingLeg::Price(const Curve& c0, const Curve& c1, const Curve&, const Curve&, double) {
    return Price(c0, c1, DIRECT_PROJECTION);
}

// Values the leg on bare projected rates: each is a forward times its leverage, so 0.03 with a
// leverage of 2 gives 0.06. ComputeRates and the stub step are bypassed and no margin is added
// here. The leg's stored rates and flows are overwritten.
double FloatingLeg::PriceWithVariableEquals0(const YieldCurvePtr& E, const YieldCurvePtr& D, int method) {
    const std::size_t n = m_fixingDates.Size();
    m_computedRates.assign(n, 0.0);
    m_multiCurveSpreadAdjFlows.assign(n, 0.0);
    FlowFunction flow;
    YieldCurvePtr P;
    switch (method) {
    case MULTIPLICATIVE_ADJUSTMENT: flow = &MultiplicativeSpreadAdjustment, P = D; break;
    case ADDITIVE_ADJUSTMENT: flow = &AdditiveSpreadAdjustment, P = D; break;
    case DIRECT_PROJECTION: flow = &noFlow, P = E; break;
    default: KEZ_FAIL("Unknown MULTICUVREMETHOD enum");
    }
    if (!E || !D) KEZ_FAIL("A floating leg is priced on an estimation and a discount curve");
    const std::vector<Date>& starts = m_calculationStartDates.Dates();
    const std::vector<Date>& ends = m_calculationEndDates.Dates();
    const std::vector<Date>& fixings = m_fixingDates.Dates();
    for (std::size_t i = 0; i < n; ++i) {
        if (m_useIndexEstimation) {
            // The index end is worked out from the period's tenor instead of being read from
            // m_rateEndDates, and the same date serves the forward and the flow. A tenor list
            // shorter than the fixings throws through at().
            const Date e = addPeriod(*m_fixingCalendar, fixings[i], m_tenorSchedule.at(i), m_eomRule != 0, false);
            m_computedRates[i] = forward(*P, fixings[i], e, m_dayCounter) * m_leverages.at(i);
            m_multiCurveSpreadAdjFlows[i] = flow(*this, E, D, starts.at(i), ends.at(i), fixings[i], e);
        } else {
            m_computedRates[i] = forward(*P, starts.at(i), ends.at(i), m_dayCounter) * m_leverages.at(i);
            // Without index estimation the accrual period doubles as the index period, and
            // indexScale returns 1.
            m_multiCurveSpreadAdjFlows[i] = flow(*this, E, D, starts[i], ends[i], starts[i], ends[i]);
        }
    }
    return PresentValue(D, true, 15, m_notionalExchange, m_notionalExchange);
}

// Sets each period rate to 1.0, that is 100 %, so the estimation curve plays no part. Rates
// projected earlier are lost and must be computed again before they are used.
double FloatingLeg::UnitRateValue(const YieldCurvePtr&, const YieldCurvePtr& D) {
    if (!D) KEZ_FAIL("A floating leg is valued on a discount curve");
    m_computedRates.assign(m_calculationStartDates.Size(), 1.0);
    leavePaidPeriodsOut(D->m_referenceDate, false);
    return PresentValue(D, false, 15, true, true);
}

void FloatingLeg::InterpolateStubRate(const YieldCurvePtr& curve, std::size_t s, bool addMargin) {
    InterpolateStubRate(curve, s, addMargin, m_computedRates);
}

// Replaces the rate of period s by a linear interpolation between two forwards that start with the
// period and end at T1 and T2. Each early return leaves the rate already in the vector untouched.
void FloatingLeg::InterpolateStubRate(const YieldCurvePtr& curve, std::size_t s, bool addMargin,
                                      std::vector<double>& rates) const {
    const Period quarter(Quarterly);
    const std::size_t p = m_paymentSchedule.Size();
    const bool interpolated = m_stubMethod == STUBRATE_INTERPOLATED;
    const Period T2 = s < m_tenorSchedule.size() ? m_tenorSchedule[s] : quarter;
    // The second tenor comes from beyond the payment schedule: the list must hold more tenors than
    // there are payment dates, otherwise a quarter is used.
    const Period T1 = interpolated && p < m_tenorSchedule.size() ? m_tenorSchedule[s == 0 ? p - 1 : p] : quarter;
    // For the first period, a first fixing or the presence of past fixings takes precedence over
    // interpolation. Later periods are not held back by either.
    if (!interpolated || !(s != 0 || (!m_useFirstFixing && m_pastFixings.empty()))) return;
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    if (s + 1 >= pay.size()) return;
    const Date d0 = pay[s], d3 = pay[s + 1];
    const Date d1 = m_fixingCalendar->Adjust(
        m_fixingCalendar->AddPeriod(d0, T1, m_eomRule != 0, m_lastOpenday), m_stubAdjusterRule);
    const Date d2 = m_fixingCalendar->Adjust(
        m_fixingCalendar->AddPeriod(d0, T2, m_eomRule != 0, m_lastOpenday), m_stubAdjusterRule);
    const double r1 = forward(*curve, d0, d1, m_dayCounter);
    const double r2 = forward(*curve, d0, d2, m_dayCounter);
    const double span = static_cast<double>(d1 - d2);
    // The weights add up to one. With d2 at day 90, d1 at day 180 and the stub ending at day 120,
    // r1 weighs 30/90 and r2 60/90, so 4 % and 3 % give about 3.33 %. A stub end outside the two
    // dates extrapolates.
    double rate = r1 * static_cast<double>(d3 - d2) / span + r2 * static_cast<double>(d1 - d3) / span;
    // When both tenors end on the same day the span is zero and the two terms combine to NaN; the
    // rate already computed is then kept.
    if (std::isnan(rate)) return;
    rate *= m_leverages.at(s);
    if (addMargin) rate += m_margins.at(s);
    // Comes after leverage and margin, so the whole coupon rate is discounted: 0.05 over half a
    // year becomes 0.05 / 1.025, about 0.0488.
    if (m_paymentType == IN_DISCOUNT) rate /= 1.0 + rate * m_calcPeriodYearFractions.at(s);
    if (s < rates.size()) rates[s] = rate;
}

// ------------------------------------------------------------------------------------------------
// Cash flows and risk

std::vector<DatedAmount> FloatingLeg::DatedCashFlows(const YieldCurvePtr& curve, const std::vector<double>& notionals) {
    ComputeRates(curve, true);
    const std::vector<double> rates = m_computedRates;
    return SwapLeg::DatedCashFlows(rates, m_notionalExchange, 15, m_hasInitialExchange, m_hasFinalExchange,
                                   notionals);
}

// Builds a table with a header row, then one row per date in ascending serial order. The second
// curve is not used.
CashFlowTable FloatingLeg::CashFlows(const Curve& curve, const Curve&) {
    CashFlowTable table;
    table.rows.push_back({{"CashFlows", 0.0}, {"FLOAT", 0.0}});
    for (const DatedAmount& flow : DatedCashFlows(curve, {})) {
        const double serial = flow.GetDate().SerialNumber();
        auto row = table.rows.begin() + 1;
        while (row != table.rows.end() && (*row)[0].second < serial) ++row;
        // Flows on the same date share a row: a coupon of 5 and a principal of 100 show as 105. A
        // new date goes in before the first later one, which keeps the order the search relies on.
        if (row != table.rows.end() && (*row)[0].second == serial) (*row)[1].second += flow.GetAmount();
        else table.rows.insert(row, {{"", serial}, {"", flow.GetAmount()}});
    }
    return table;
}

double FloatingLeg::DV01() {
    if (m_referenceDate.IsNull() || m_startDate.IsNull() || m_endDate.IsNull())
        KEZ_FAIL("DV01 needs a leg built from its trade dates");
    // Constructs a fresh leg from the stored terms, so this leg's rates are not disturbed. A new
    // constructor argument that affects value must be stored and passed here too.
    const auto rebuilt = [this](const YieldCurve& estimation, const YieldCurve& discount) {
        FloatingLeg leg(m_referenceDate, m_startDate, m_endDate, m_rollDate, m_payReceiveType, m_notional, m_margin,
                        static_cast<Frequency>(m_paymentFrequency), static_cast<DateAdjusterRule>(m_paymentAdjusterRule),
                        m_inputDayCounter, m_calendar, static_cast<Frequency>(m_accrualFrequency),
                        static_cast<DateAdjusterRule>(m_accrualAdjusterRule), m_accrualDayCounter, m_resetFrequency,
                        m_indexTenor, m_fixingAdjusterRule, estimation, discount, *m_fixingCalendar, m_fixingInAdvance,
                        m_fixingLag, m_averagingMethod, m_knownFixings, m_inputPaymentDates, m_inputResetRates,
                        m_inputAmortizationAmounts, m_endOfMonth, m_longStub, m_forwardGeneration, m_adjustFirstDate,
                        m_adjustLastDate, m_exchangePrincipalType, m_balloonAmount, m_balloonIsRatio,
                        m_firstAmortizationDate, m_amortizationType, m_indexCompounded, m_indexCompoundingFrequency,
                        m_indexDayCounter);
        return leg.Premium();
    };
    const double up = rebuilt(m_estimationCurve.BumpCurve(0.0001), m_discountCurve.BumpCurve(0.0001));
    const double down = rebuilt(m_estimationCurve.BumpCurve(-0.0001), m_discountCurve.BumpCurve(-0.0001));
    // The bumps are 0.0002 apart, and dividing by 0.0002 / 0.01 = 0.02 scales the change to a 1 %
    // move. Values of 99.99 and 100.01 give -1.
    return (up - down) / 0.02;
}

// Stores plain forwards as the period rates, without leverage or margin. The estimation curve is
// needed when there are fixing dates; the discount curve is needed in either case.
double FloatingLeg::PVBP(const YieldCurvePtr& E, const YieldCurvePtr& D) {
    const std::vector<Date>& fixings = m_fixingDates.Dates();
    const std::size_t n = fixings.size();
    if (n > 0) {
        if (!E) KEZ_FAIL("No curve to project the rates on");
        m_computedRates.resize(n);
        const std::vector<Date>& starts = m_calculationStartDates.Dates();
        const std::vector<Date>& ends = m_calculationEndDates.Dates();
        for (std::size_t i = 0; i < n; ++i) {
            if (m_useIndexEstimation) {
                const Date e = addPeriod(*m_fixingCalendar, fixings[i], m_tenorSchedule.at(i), true, false);
                m_computedRates[i] = forward(*E, fixings[i], e, m_dayCounter);
            } else {
                m_computedRates[i] = forward(*E, starts.at(i), ends.at(i), m_dayCounter);
            }
        }
    }
    if (!D) KEZ_FAIL("A floating leg's PVBP needs a discount curve");
    return rateBasisPointValue(*D, true, m_hasInitialExchange, m_hasFinalExchange);
}

// Moves the margins and not the projected rates, so the shift shows once rates are computed again
// with margins. m_margin, which DV01 rebuilds from, stays unchanged.
void FloatingLeg::ShiftRates(double shift) {
    for (double& m : m_margins) m += shift;
}

// Overwrites existing margins without adding entries, so an empty margin list stays empty.
void FloatingLeg::SetRates(double rate) {
    for (double& m : m_margins) m = rate;
}

double FloatingLeg::PeriodAmount(const Date& date) {
    // Keeps rates from an earlier projection and fills missing periods with zero.
    m_computedRates.resize(m_fixingDates.Size(), 0.0);
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    if (pay.empty() || pay.back() < date) return 0.0;
    std::size_t i = 0;
    // Walks to the period holding the date and clears the rates of those before it. With payment
    // dates 10, 20 and 30, a date of 20 clears period 0 and stops at period 1, so a period ending
    // on the date counts as past. The cleared rates stay zero in the leg until they are computed
    // again.
    while (i + 1 < pay.size() && pay[i + 1] <= date && i < m_computedRates.size()) {
        m_computedRates[i] = 0.0;
        ++i;
    }
    // The known fixings go to the current period and the next, when there are such periods.
    if (m_useFirstFixing && i < m_computedRates.size()) m_computedRates[i] = m_firstFixing;
    if (m_useSecondFixing && i + 1 < m_computedRates.size()) m_computedRates[i + 1] = m_secondFixing;
    return SwapLeg::PeriodAmount(date);
}

} // namespace kez
