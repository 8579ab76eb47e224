/*
 * Turns a history of yield curves into a series of forward swap rates and hands it to the HistVols
 * base as the price series. The public constructor runs series first, which checks the inputs and
 * rates one swap per curve, and then delegates to the private constructor. Bad input therefore
 * throws before the base is constructed.
 */
#include "kez/rateoptions/IROHistVols.hpp"

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

IROHistVols::IROHistVols(const std::string& name, const Date& startDate, const Period& startTenor,
                         const Period& swapTenor, const std::vector<YieldCurve>& curves, int frequency,
                         int sampleDays, int model, int returnType, double annualFactor, double lambda, int setting,
                         const DayCounter& dayCounter, const Calendar& calendar)
    : IROHistVols(series(curves, startTenor, swapTenor, frequency, sampleDays, annualFactor, dayCounter, calendar),
                  name, startDate, sampleDays, model, returnType, annualFactor, lambda, setting, dayCounter) {}

// Delegation lets the base take both dates and rates from a single pass over the curves; calling
// series in the base initialiser would need one call for each vector.
IROHistVols::IROHistVols(Series&& rates, const std::string& name, const Date& startDate, int sampleDays, int model,
                         int returnType, double annualFactor, double lambda, int setting, const DayCounter& dayCounter)
    : HistVols(name, startDate, rates.dates, rates.rates, sampleDays, model, returnType, annualFactor, lambda, setting,
               dayCounter) {}

IROHistVols::Series IROHistVols::series(const std::vector<YieldCurve>& curves, const Period& startTenor,
                                        const Period& swapTenor, int frequency, int sampleDays, double annualFactor,
                                        const DayCounter& dayCounter, const Calendar& calendar) {
    const char* const where = "kez::IROHistVols::IROHistVols";
    if (sampleDays <= 3) KEZ_FAIL_IN(where, "sample number(in days) must > 3!");
    // The cast cannot wrap, since sampleDays is already known to exceed 3. A sample of 20 needs at
    // least 21 curves, as 21 rates give 20 successive changes.
    if (curves.size() <= static_cast<std::size_t>(sampleDays))
        KEZ_FAIL_IN(where, "size of historical yield curve nust > sample number! ");
    if (annualFactor != 252.0 && annualFactor != 250.0) KEZ_FAIL_IN(where, "Annual Factor should be 252 or 250!");
    Series out;
    out.dates.reserve(curves.size());
    out.rates.reserve(curves.size());
    // Dates and rates stay paired by index and keep the caller's order; nothing here sorts the
    // curves or drops duplicates.
    for (const YieldCurve& curve : curves) {
        out.dates.push_back(curve.m_referenceDate);
        out.rates.push_back(ForwardSwapRate(curve, startTenor, swapTenor, frequency, dayCounter, calendar));
    }
    return out;
}

double IROHistVols::ForwardSwapRate(const YieldCurve& curve, const Period& startTenor, const Period& swapTenor,
                                    int frequency, const DayCounter& dayCounter, const Calendar& calendar) {
    const Date start = calendar.AddPeriod(curve.m_referenceDate, startTenor, false, false);
    // The tenor runs from the start date already adjusted by the calendar, not from the curve's
    // date.
    const Date end = calendar.AddPeriod(start, swapTenor, false, false);
    // The swap's own dates, rolled forward from its start to its end (a few days that the end's
    // adjustment adds join the last period): the annuity belongs to the swap being rated, and
    // every discount factor is read on this curve from its own date.
    const Frequency f = static_cast<Frequency>(frequency);
    const Schedule schedule(start, end, f, calendar, Actual, false, true, true, false, false, false, Date(), false);
    const std::vector<double> accruals = dayCounter.YearFractions(schedule);
    // An empty schedule would leave the annuity at zero for the division below. A swap shorter
    // than one payment period is refused too, for example three months with six-monthly payments.
    if (accruals.empty() || swapTenor < Period(f))
        KEZ_FAIL_IN("kez::IROHistVols::IROHistVols", "underlying frequency should be smaller than maturity tenor!");
    double annuity = 0.0;
    // Accrual i covers dates i to i + 1 and is discounted from the end of that period, hence the
    // offset.
    for (std::size_t i = 0; i < accruals.size(); ++i)
        annuity += accruals[i] * curve.DiscountFactor(schedule.Dates()[i + 1]);
    // The floating leg telescopes to the difference of the two discount factors. With 0.98 at the
    // start, 0.94 at the end and an annuity of 1.9, the rate is 0.04 / 1.9, about 2.1%.
    return (curve.DiscountFactor(start) - curve.DiscountFactor(end)) / annuity;
}

} // namespace kez
