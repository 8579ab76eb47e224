/*
 * Values a swap of fixed coupons against an inflation index's growth per period, and solves for
 * the fixed rate at which the two legs are worth the same. The constructor checks that both leg
 * schedules ascend, and the later sums rely on that order. The valuation methods check their
 * curves, then run legSum once per leg, where a null index turns the sum into a plain annuity.
 * When the legs share their dates, sameDatesNPV does the work in one joint pass. A static
 * initialiser at the end registers the calibration row.
 */
#include "kez/swaps/PeriodOnPeriodInflationSwap.hpp"

#include <boost/make_shared.hpp>

#include "kez/core/Error.hpp"
#include "kez/swaps/InflationSwapRows.hpp"

namespace kez {

namespace {

// Ascent is strict, so a repeated date fails just as a reversed pair does. An empty schedule or a
// single date passes and gives a leg with no periods.
void requireAscending(const Schedule& schedule, const char* leg) {
    const std::vector<Date>& dates = schedule.Dates();
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // Tested before the comparison below, which therefore works on two dates already known to
        // be set.
        if (dates[i].IsNull()) KEZ_FAIL_IN("PeriodOnPeriodInflationSwap", "The ", leg, " schedule holds a null date");
        if (i > 0 && !(dates[i - 1] < dates[i]))
            KEZ_FAIL_IN("PeriodOnPeriodInflationSwap", "The ", leg, " schedule dates must ascend (position ", i, ")");
    }
}

} // namespace

PeriodOnPeriodInflationSwap::PeriodOnPeriodInflationSwap() = default;

PeriodOnPeriodInflationSwap::PeriodOnPeriodInflationSwap(
    const Period& tenor, const Date& discountDate, const Date& effectiveDate, const Date& terminationDate,
    double swapRate, const Calendar& swapCalendar, const kez::DayCounter& fixedLegDayCount,
    const kez::DayCounter& inflationLegDayCount, const Schedule& fixedSchedule, const Schedule& inflationSchedule)
    : InflationSwap(tenor, discountDate, effectiveDate, terminationDate, swapRate, 0.0, swapCalendar,
                    fixedLegDayCount, inflationLegDayCount),
      m_fixedSchedule(fixedSchedule), m_inflationSchedule(inflationSchedule) {
    // Runs after the base and both schedule copies are built; a failure here leaves no object
    // behind. m_thirdSchedule keeps its default value.
    requireAscending(fixedSchedule, "fixed");
    requireAscending(inflationSchedule, "inflation");
}

PeriodOnPeriodInflationSwap::PeriodOnPeriodInflationSwap(const PeriodOnPeriodInflationSwap& other) = default;

PeriodOnPeriodInflationSwap::~PeriodOnPeriodInflationSwap() = default;

const std::type_info& PeriodOnPeriodInflationSwap::GetTypeInfo() const { return typeid(*this); }

std::string PeriodOnPeriodInflationSwap::className(bool shortForm) const {
    return shortForm ? "PeriodOnPeriodInflationSwap" : "class kez::PeriodOnPeriodInflationSwap";
}

boost::shared_ptr<CalibrationInstrument> PeriodOnPeriodInflationSwap::clone() {
    return boost::make_shared<PeriodOnPeriodInflationSwap>(*this);
}

double PeriodOnPeriodInflationSwap::legSum(const Schedule& schedule, const kez::DayCounter& dayCounter,
                                           const InflationCurve* index, const YieldCurve& discount,
                                           bool adjusted) const {
    const std::vector<Date>& dates = schedule.Dates();
    const Date& reference = discount.m_referenceDate;
    double sum = 0.0;
    // The index at a period's end is the index at the next period's start: read each date once.
    double startIndex = 0.0;
    bool haveStartIndex = false;
    for (std::size_t i = 1; i < dates.size(); ++i) {
        const Date& start = dates[i - 1];
        const Date& end = dates[i];
        // Tests the unrolled end: a period ending on the reference date still counts, while one
        // that ended earlier is dropped even if its payment date would roll past the reference.
        if (end < reference) continue;
        const double accrual = dayCounter.YearFraction(start, end);
        const Date payment = adjusted ? m_swapCalendar.Adjust(end, Following) : end;
        const double df = discount.DiscountFactor(m_discountDate, payment);
        if (!index) {
            sum += accrual * df;
            continue;
        }
        // Needed for the first counted period, whose start may lie before the reference date;
        // later periods reuse the previous end. Index values 100, 102 and 103.02 give growths of
        // 0.02 and 0.01 from three reads.
        if (!haveStartIndex) startIndex = IndexAt(*index, start);
        const double endIndex = IndexAt(*index, end);
        sum += accrual * df * (endIndex / startIndex - 1.0);
        startIndex = endIndex;
        haveStartIndex = true;
    }
    return sum;
}

// The third curve is ignored, so the result is that of the two-curve overload.
double PeriodOnPeriodInflationSwap::InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve,
                                                 YieldCurvePtr) {
    return InflationNPV(indexCurve, discountCurve);
}

double PeriodOnPeriodInflationSwap::InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve,
                                                      YieldCurvePtr) {
    return InflationFairRate(indexCurve, discountCurve);
}

double PeriodOnPeriodInflationSwap::InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve) {
    RequireCurves(indexCurve, discountCurve, "PeriodOnPeriodInflationSwap::InflationNPV");
    // Comparing the dates is enough, since neither route reads anything else from a schedule.
    // Apart from rounding, both give the same value.
    if (m_fixedSchedule.Dates() == m_inflationSchedule.Dates()) return sameDatesNPV(*indexCurve, *discountCurve);
    const double fixed = m_swapRate * legSum(m_fixedSchedule, m_fixedLegDayCount, nullptr, *discountCurve, true);
    return fixed - legSum(m_inflationSchedule, m_inflationLegDayCount, indexCurve.get(), *discountCurve, true);
}

// Must keep the period filter, roll rule and index reuse of legSum, or swaps with equal schedules
// would be valued by different rules from the rest.
double PeriodOnPeriodInflationSwap::sameDatesNPV(const InflationCurve& index, const YieldCurve& discount) const {
    // Both legs pay on the same dates: each payment date is rolled and discounted once.
    const std::vector<Date>& dates = m_fixedSchedule.Dates();
    const Date& reference = discount.m_referenceDate;
    double value = 0.0;
    double startIndex = 0.0;
    bool haveStartIndex = false;
    for (std::size_t i = 1; i < dates.size(); ++i) {
        const Date& start = dates[i - 1];
        const Date& end = dates[i];
        if (end < reference) continue;
        const double df = discount.DiscountFactor(m_discountDate, m_swapCalendar.Adjust(end, Following));
        if (!haveStartIndex) startIndex = IndexAt(index, start);
        const double endIndex = IndexAt(index, end);
        // With accruals of 1, a rate of 0.03, growth of 0.02 and df of 0.95, the period adds 0.95
        // * (0.03 - 0.02) = 0.0095. The sign is that of receiving fixed and paying inflation.
        value += df * (m_fixedLegDayCount.YearFraction(start, end) * m_swapRate -
                       m_inflationLegDayCount.YearFraction(start, end) * (endIndex / startIndex - 1.0));
        startIndex = endIndex;
        haveStartIndex = true;
    }
    return value;
}

// Both legs discount from unrolled end dates, unlike InflationNPV, so the two methods share
// payment dates only where rolling moves nothing. m_swapRate plays no part.
double PeriodOnPeriodInflationSwap::InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve) {
    RequireCurves(indexCurve, discountCurve, "PeriodOnPeriodInflationSwap::InflationFairRate");
    const double annuity = legSum(m_fixedSchedule, m_fixedLegDayCount, nullptr, *discountCurve, false);
    // An exact test works here because the sum stays at its initial 0.0 when no period is counted,
    // as with an empty schedule.
    if (annuity == 0.0)
        KEZ_FAIL("PeriodOnPeriodInflationSwap: no fixed period ends on or after the discount curve's date");
    return legSum(m_inflationSchedule, m_inflationLegDayCount, indexCurve.get(), *discountCurve, false) / annuity;
}

namespace {

// The initialiser runs as the program loads, and the flag exists to give it something to
// initialise.
const bool kPopRowRegistered = [] {
    CalibrationSet::RegisterPeriodOnPeriodInflationSwapRow(
        inflation_swap::CalibrationRow<PeriodOnPeriodInflationSwap>());
    return true;
}();

} // namespace

} // namespace kez
