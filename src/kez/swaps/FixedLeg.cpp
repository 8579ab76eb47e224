/*
 * Turns the trade terms of a fixed-rate leg into payment dates, accrual periods, rates and cash
 * flows, and values them on a discount curve. The long constructor does the building in a fixed
 * order: check, store the inputs, roll the dates, settle the notionals, then derive periods, flows
 * and accrued interest. m_rates holds the leg's own rates, while m_computedRates is a working copy
 * that the valuation methods overwrite before they use it. DV01 goes back to the stored inputs and
 * builds whole new legs on bumped curves.
 */
#include "kez/swaps/FixedLeg.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <utility>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

// Zero passes as well as the regular counts per year; 3 or 52, for example, is refused.
bool isLegPaymentFrequency(int f) { return f == 0 || f == 1 || f == 2 || f == 4 || f == 6 || f == 12; }

} // namespace

FixedLeg::FixedLeg() = default;

FixedLeg::FixedLeg(const FixedLeg& other) = default;

FixedLeg::~FixedLeg() = default;

const std::type_info& FixedLeg::GetTypeInfo() const { return typeid(FixedLeg); }

FixedLeg::FixedLeg(const Date& referenceDate, const Date& startDate, const Date& maturityDate, const Date& rollDate,
                   int payReceiveType, double notional, double coupon, const YieldCurve& discountCurve,
                   const Calendar& calendar, Frequency paymentFrequency, DateAdjusterRule paymentAdjusterRule,
                   const DayCounter& dayCounter, Frequency accrualFrequency, DateAdjusterRule accrualAdjusterRule,
                   const DayCounter& accrualDayCounter, int paymentType, const std::vector<Date>& customPaymentDates,
                   const std::vector<double>& periodRates, const std::vector<double>& amortizationAmounts,
                   bool endOfMonth, bool longStub, bool forwardGeneration, bool adjustFirstDate, bool adjustLastDate,
                   int exchangePrincipal, double balloonAmount, int balloonIsRatio,
                   const Date& firstAmortizationDate, int amortizationType)
    : SwapLeg(discountCurve, YieldCurve()) {
    if (!isLegPaymentFrequency(paymentFrequency))
        KEZ_FAIL("Payment frequency not support! only support Annual, Semiannual, Quaterly, Bimonthly, Monthly.");
    // A missing roll date falls back to the start date. If that is null too, the next check throws
    // before the value is used.
    const Date roll = rollDate.IsNull() ? startDate : rollDate;
    if (referenceDate.IsNull() || startDate.IsNull() || maturityDate.IsNull())
        KEZ_FAIL("referenceDate, startDate, and maturityDate must be set!");
    // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
    if (!(notional > 0.0)) KEZ_FAIL("Notional must great than zero!");
    // Negative coupons are sound market data (negative-rate markets); only a coupon that is no
    // number is refused.
    if (!std::isfinite(coupon)) KEZ_FAIL("Coupon must be a finite number!");

    // The inputs are kept as they were given because DV01 passes them to this same constructor
    // again. A new constructor argument needs a field here and a place in that call, or the bumped
    // legs will differ from this one.
    m_referenceDate = referenceDate;
    m_startDate = startDate;
    m_endDate = maturityDate;
    m_rollDate = roll;
    m_payReceiveType = payReceiveType;
    m_notional = notional;
    m_coupon = coupon;
    m_calendar = calendar;
    m_paymentFrequency = paymentFrequency;
    m_paymentAdjusterRule = paymentAdjusterRule;
    m_inputDayCounter = dayCounter;
    m_accrualFrequency = accrualFrequency;
    m_accrualAdjusterRule = accrualAdjusterRule;
    m_accrualDayCounter = accrualDayCounter;
    m_paymentType = paymentType;
    m_customPaymentDates = customPaymentDates;
    m_inputResetRates = periodRates;
    m_inputAmortizationAmounts = amortizationAmounts;
    m_endOfMonth = endOfMonth;
    m_longStub = longStub;
    m_forwardGeneration = forwardGeneration;
    m_adjustFirstDate = adjustFirstDate;
    m_adjustLastDate = adjustLastDate;
    m_exchangePrincipalType = exchangePrincipal;
    m_balloonAmount = balloonAmount;
    m_balloonIsRatio = balloonIsRatio;
    m_firstAmortizationDate = firstAmortizationDate;
    m_amortizationType = amortizationType;

    // The payment and accrual dates differ by their roll rule alone: rolled once, adjusted by each.
    std::pair<std::vector<Date>, std::vector<Date>> rolled =
        rollDatesUnderTwoRules(roll, startDate, maturityDate, paymentFrequency, calendar, paymentAdjusterRule,
                               accrualAdjusterRule, endOfMonth, longStub, forwardGeneration, adjustFirstDate,
                               adjustLastDate);
    // Q holds the payment dates and P the accrual dates. Both must have the same length, since
    // index i has to mean the same period in each.
    std::vector<Date> Q = std::move(rolled.first);
    std::vector<Date> P = std::move(rolled.second);
    // Where a roll merges two dates under one rule and not under the other (a weekend start rolled
    // back, a holiday), each period is paid once: at its accrual end rolled by the payment rule.
    if (Q.size() != P.size()) {
        Q = P;
        calendar.Adjust(Q.data(), Q.data() + Q.size(), paymentAdjusterRule);
    }
    payNoPeriodBeforeItEnds(Q, P, calendar);
    m_paymentSchedule = Schedule(Q);
    // n dates bound n - 1 periods, so five dates need four rates.
    const std::size_t n = Q.size();

    // Without input rates each period gets the coupon. Input rates replace it entirely and must
    // match the period count exactly; a short or long vector throws and is never padded or cut.
    const auto periodRatesFor = [&](std::size_t periods) {
        std::vector<double> rates(periods, coupon);
        if (!periodRates.empty()) {
            if (periodRates.size() != periods) KEZ_FAIL_IN("kez::FixedLeg::FixedLeg", "input reset rates size not corect!");
            rates = periodRates;
        }
        return rates;
    };
    std::vector<double> rates = periodRatesFor(n - 1);

    // Takes no arguments and works on the leg's fields, so it has to follow the assignments above
    // and the first m_paymentSchedule. The schedule is read back from the field afterwards because
    // custom dates may have replaced it.
    ResetNotionalsAmortRelatedVariables();
    // Custom payment dates replace the generated ones: the accrual periods follow them, so that
    // every row, the face values and the present value run over the same periods.
    if (!customPaymentDates.empty()) {
        P = m_paymentSchedule.Dates();
        rates = periodRatesFor(P.size() >= 1 ? P.size() - 1 : 0);
    }
    std::vector<Date> accrualStarts, accrualEnds;
    std::vector<std::int32_t> accrualDays;
    std::vector<double> accrualFractions;
    // The size is unsigned, so an empty P must be caught before subtracting one; otherwise the
    // count would wrap to a huge number and the reserves would fail.
    const std::size_t periods = P.size() >= 1 ? P.size() - 1 : 0;
    accrualStarts.reserve(periods);
    accrualEnds.reserve(periods);
    accrualDays.reserve(periods);
    accrualFractions.reserve(periods);
    // Neighbouring dates form the periods, so each one starts where the previous one ended, with
    // no gap or overlap.
    for (std::size_t i = 0; i + 1 < P.size(); ++i) {
        accrualStarts.push_back(P[i]);
        accrualEnds.push_back(P[i + 1]);
        accrualDays.push_back(P[i + 1] - P[i]);
        accrualFractions.push_back(accrualDayCounter.YearFraction(P[i], P[i + 1]));
    }
    m_accrualYearFractions = std::move(accrualFractions);
    // Copied, not moved: the accrued interest below still reads rates, and m_rates takes them over
    // at the end.
    m_accrualRates = rates;
    BuildCashFlows();

    // Interest earned from the start of the current period to the reference date. A face of
    // 1,000,000 at 0.04 with a year fraction of 0.25 gives 10,000. Both ends count as inside and
    // the search stops at the first match, so a reference date on a shared boundary belongs to the
    // period ending there. Outside all periods the result stays zero.
    m_accruedInterest = 0.0;
    for (std::size_t i = 0; i < accrualStarts.size(); ++i) {
        if (accrualStarts[i] <= referenceDate && accrualEnds[i] >= referenceDate) {
            m_accruedInterest =
                m_faceValues.at(i) * rates.at(i) * dayCounter.YearFraction(accrualStarts[i], referenceDate);
            break;
        }
    }
    m_settlementDate = referenceDate;
    m_dayCounter = dayCounter;
    SetSchedule(customPaymentDates.empty() ? Schedule(Q) : Schedule(m_paymentSchedule.Dates()));
    // Must come before the two vectors are moved into the fields below, which leaves them without
    // their dates.
    AccrueOverPeriods(accrualStarts, accrualEnds);

    m_accrualStartDates = std::move(accrualStarts);
    m_accrualEndDates = std::move(accrualEnds);
    m_accrualDays = std::move(accrualDays);
    // A fixed rate is never reset, so the reset rows are left empty.
    m_resetStartDates.clear();
    m_resetEndDates.clear();
    m_resetDays.clear();
    m_resetYearFractions.clear();

    // Entry k is the rate of period k; a leg with an initial exchange has one payment row more
    // than periods, which carries the coupon.
    m_rates = std::move(rates);
    // With four periods and five payment rows, the fifth entry becomes the coupon. The size test
    // means the vector only ever grows here.
    if (m_rates.size() < m_paymentDates.size()) m_rates.resize(m_paymentDates.size(), coupon);
}

// Takes a finished schedule with its face values and rates, so no dates are rolled and no input is
// checked in this body. The rates come from the vector alone, and the single coupon is set to
// zero.
FixedLeg::FixedLeg(const Date& settlementDate, const Schedule& schedule, int payReceiveType,
                   const std::vector<double>& faceValues, const DayCounter& dayCounter,
                   const std::vector<double>& rates, int paymentType, bool notionalExchange, bool hasInitialExchange,
                   bool hasFinalExchange)
    : SwapLeg(settlementDate, schedule, payReceiveType, faceValues, dayCounter, paymentType, NoFrequency) {
    m_referenceDate = settlementDate;
    m_rates = rates;
    m_notionalExchange = notionalExchange;
    m_hasInitialExchange = hasInitialExchange;
    m_hasFinalExchange = hasFinalExchange;
    m_coupon = 0.0;
}

// Central difference of the premium between two legs rebuilt on the discount curve moved up and
// down by 0.0001. The divisor 0.02 is the 0.0002 between the two curves times 100. The rebuild
// starts from m_coupon and the input rates, so changes made through ShiftRates or SetRates do not
// enter.
double FixedLeg::DV01() {
    if (m_referenceDate.IsNull() || m_startDate.IsNull() || m_endDate.IsNull())
        KEZ_FAIL("DV01 needs a leg built from its trade dates");
    const auto rebuilt = [this](const YieldCurve& curve) {
        FixedLeg leg(m_referenceDate, m_startDate, m_endDate, m_rollDate, m_payReceiveType, m_notional, m_coupon,
                     curve, m_calendar, static_cast<Frequency>(m_paymentFrequency),
                     static_cast<DateAdjusterRule>(m_paymentAdjusterRule), m_inputDayCounter,
                     static_cast<Frequency>(m_accrualFrequency), static_cast<DateAdjusterRule>(m_accrualAdjusterRule),
                     m_accrualDayCounter, m_paymentType, m_customPaymentDates, m_inputResetRates,
                     m_inputAmortizationAmounts, m_endOfMonth, m_longStub, m_forwardGeneration, m_adjustFirstDate,
                     m_adjustLastDate, m_exchangePrincipalType, m_balloonAmount, m_balloonIsRatio,
                     m_firstAmortizationDate, m_amortizationType);
        return leg.Premium();
    };
    const double up = rebuilt(m_discountCurve.BumpCurve(0.0001));
    const double down = rebuilt(m_discountCurve.BumpCurve(-0.0001));
    return (up - down) / 0.02;
}

// The first curve is ignored, as fixed rates need no estimation. The leg's rates are loaded into
// m_computedRates first, replacing whatever an earlier valuation left there.
double FixedLeg::PVBP(const YieldCurvePtr&, const YieldCurvePtr& discountCurve) {
    if (!discountCurve) KEZ_FAIL("A fixed leg's PVBP needs a discount curve");
    m_computedRates = m_rates;
    return rateBasisPointValue(*discountCurve, false, true, true);
}

// The shift is absolute and in decimals: 0.03 shifted by 0.0001 becomes 0.0301. Only m_rates
// changes; stored cash flows and accrued interest keep their values, while a later Price starts
// from the new rates.
void FixedLeg::ShiftRates(double shift) {
    for (double& r : m_rates) r += shift;
}

void FixedLeg::SetRates(double rate) {
    for (double& r : m_rates) r = rate;
}

// Keeps the working rates and spread flows in the leg's fields; the const overload writes them to
// the caller's vectors instead.
double FixedLeg::Price(const YieldCurvePtr& discountCurve) {
    return Price(discountCurve, m_computedRates, m_multiCurveSpreadAdjFlows);
}

double FixedLeg::Price(const YieldCurvePtr& discountCurve, std::vector<double>& rates,
                       std::vector<double>& spreadFlows) const {
    // Both outputs are filled before the curve is checked, so they are already overwritten when a
    // null curve throws.
    rates = m_rates;
    spreadFlows.assign(m_rates.size(), 0.0);
    if (!discountCurve) KEZ_FAIL("A fixed leg is priced on a discount curve");
    const Date R = discountCurve->m_referenceDate;
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    // A leg whose last payment lies before the curve's reference date is worth zero. A last
    // payment on that very date passes this test and goes on to be valued.
    if (pay.empty() || pay.back() < R) return 0.0;
    leavePaidPeriodsOut(R, rates, nullptr);
    return PresentValueOf(*discountCurve, rates, spreadFlows, m_notionalExchange, 15, m_hasInitialExchange,
                          m_hasFinalExchange);
}

// Only the second curve is used; the other curves and the number are ignored.
double FixedLeg::Price(const Curve&, const Curve& c1, const Curve&, const Curve&, double) { return Price(c1); }

double FixedLeg::UnitRateValue(const YieldCurvePtr& discountCurve) {
    if (!discountCurve) KEZ_FAIL("A fixed leg is valued on a discount curve");
    // A rate of 1.0 in each period replaces the leg's own rates, which stay untouched in m_rates.
    m_computedRates.assign(m_calculationStartDates.Size(), 1.0);
    leavePaidPeriodsOut(discountCurve->m_referenceDate, false);
    return PresentValue(discountCurve, false, 15, true, true);
}

double FixedLeg::PeriodAmount(const Date& date) {
    // Reloads the leg's rates first, since UnitRateValue may have left its 1.0 entries in
    // m_computedRates.
    m_computedRates = m_rates;
    return SwapLeg::PeriodAmount(date);
}

} // namespace kez
