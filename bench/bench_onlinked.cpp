// The overnight-rate-linked leg and the overnight/term basis swap on an overnight-rate curve built
// from 20 overnight index swaps: the leg's price and the swap's fair margin.

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"
#include "kez/overnight/OvernightRateLinkedSwap.hpp"
#include "kez/persistence/Persistence.hpp"

namespace {
namespace bench_onlinked {

namespace {

using namespace kez;

// Day, month, year: 2 January 2025, the start of the swaps and legs below.
const Date kReference(2, 1, 2025);
const DayCounter kAct360(DayCounter::Act360);

// Builds a swap by filling the flat map that fromMap reads, so the keys and text formats must
// match what that reader expects. The calendar is not in the map: after loading it is assigned
// through m_businessDayCalendar, which must therefore point to an object by then.
OvernightIndexSwapPtr makeSwap(const Calendar& calendar, const std::string& tenor, double rate) {
    const Date end = calendar.Adjust(calendar.Advance(kReference, Period(tenor), false, false), Following);
    std::vector<std::string> dates{kReference.ToISOString()};
    // Yearly dates strictly before the end, which is added after the loop. A tenor up to one year
    // breaks at k = 1 and keeps just start and end; 18M gives 2 January 2025, 2 January 2026 and 2
    // July 2026.
    for (int k = 1;; ++k) {
        const Date d = calendar.Adjust(kReference.Advance(k, Years), Following);
        if (d >= end) break;
        dates.push_back(d.ToISOString());
    }
    dates.push_back(end.ToISOString());
    FlatMap map;
    // Both legs get the same dates.
    map["oi_s1:m_dates"] = dates;
    map["oi_s2:m_dates"] = dates;
    map["oi:m_settlementDate"] = {kReference.ToISOString()};
    map["oi:m_valueDate"] = {kReference.ToISOString()};
    map["oi:m_dayCount"] = {"Act360"};
    map["oi:m_tenor"] = {tenor};
    map["oi:m_notional"] = {"1000000"};
    map["oi:m_fixedRate"] = {NumberToText(rate)};
    map["oi:m_currency"] = {"USD"};
    auto swap = boost::make_shared<OvernightIndexSwap>();
    WrittenObjectList list;
    swap->fromMap(map, list, "");
    *swap->m_businessDayCalendar = calendar;
    return swap;
}

// Quarterly dates over ten years from the reference date, rolled Following.
FloatingLeg quarterlyLeg(const boost::shared_ptr<Calendar>& calendar, int payReceive, int years) {
    std::vector<Date> dates;
    // The bound is inclusive, so n years give 4n + 1 dates: 41 dates and 40 periods for ten years.
    for (int q = 0; q <= 4 * years; ++q) dates.push_back(calendar->Adjust(kReference.Advance(3 * q, Months), Following));
    const std::vector<double> faces(dates.size(), 1e6);
    // Faces are sized by date, the zero vector and the tenors by period, one fewer. Changing the
    // schedule means keeping these lengths in step.
    return FloatingLeg(Date(), Schedule(dates), payReceive, faces, kAct360, std::vector<double>(dates.size() - 1, 0.0),
                       false, calendar, std::vector<Period>(dates.size() - 1, Period("3M")), 0, -99.0, -99.0, false, 0,
                       0, {}, -1, false, true, 0, 0, nullptr, nullptr, false, false, COMP_NONE, STUB_NONE,
                       STUBRATE_CLOSEST, Following, false, false, NoFrequency, kAct360);
}

// Market data shared by the benchmarks here: the calendar, the calibration swaps, the overnight
// curve built on them, and a flat term curve.
struct Setup {
    boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>();
    CalibrationSetPtr set = boost::make_shared<CalibrationSet>();
    OvernightRateCurvePtr curve;
    YieldCurvePtr termCurve;

    Setup() {
        // Holidays come first because makeSwap rolls its dates on this calendar as each swap is
        // built.
        calendar->AddHolidays({Date(20, 1, 2025), Date(17, 2, 2025), Date(26, 5, 2025), Date(4, 7, 2025),
                               Date(1, 9, 2025), Date(25, 12, 2025), Date(1, 1, 2026)});
        const std::vector<std::string> tenors{"1W", "2W", "1M", "2M", "3M", "4M", "5M", "6M", "9M", "1Y",
                                              "18M", "2Y", "3Y", "4Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"};
        // Rates rise by 5 basis points per tenor, from 3.00 % at 1W to 3.95 % at 30Y.
        for (std::size_t i = 0; i < tenors.size(); ++i)
            set->add(makeSwap(*calendar, tenors[i], 0.030 + 0.0005 * static_cast<double>(i)));
        // The set must be complete at this point, as the curve is built on it.
        curve = boost::make_shared<OvernightRateCurve>(
            kReference, set, 2, std::vector<int>{0}, 10, std::vector<Date>(), std::vector<Date>(),
            std::vector<double>(), std::vector<Date>(), YieldCurvePtr(), YieldCurvePtr(), YieldCurvePtr(),
            YieldCurvePtr(), 1.0, OvernightRateCurve::OverrideMap(), std::vector<Date>(), calendar, kAct360, true, 0.0,
            5e-6, false);
        // The term curve: 4 % continuously compounded.
        auto term = boost::make_shared<YieldCurve>(kReference, std::vector<Date>{kReference.Advance(1, Years)},
                                                   std::vector<double>{0.04}, Continuous, 1, 2);
        term->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
        termCurve = term;
    }
};

// Built on the first call and then reused, so the curve is constructed once for all benchmarks
// here. They call it before their loops, which keeps that cost out of the timings.
const Setup& setup() {
    static const Setup s;
    return s;
}

void BM_OvernightLeg10YQuarterlyPrice(benchmark::State& state) {
    const Setup& s = setup();
    OvernightRateLinkedLeg leg(quarterlyLeg(s.calendar, 1, 10), true, 0, {});
    // Converting to YieldCurvePtr once, ahead of the loop, spares each iteration a temporary
    // shared pointer.
    const YieldCurvePtr curve = s.curve;
    for (auto _ : state) benchmark::DoNotOptimize(leg.Price(curve, curve));
}
BENCHMARK(BM_OvernightLeg10YQuarterlyPrice)->Unit(benchmark::kMicrosecond);

// One compounded coupon over a year of past fixings, priced on the day it ends: every day's rate
// comes from the fixings.
void BM_OvernightCouponYearOfPastFixings(benchmark::State& state) {
    const Setup& s = setup();
    const Date start = kReference;
    const Date end(2, 1, 2026);
    std::map<Date, double> fixings;
    int k = 0;
    // The end date is excluded, and k advances on business days only, so the rates cycle through
    // seven values from 4.00 % to 4.06 % without gaps at weekends or holidays.
    for (Date d = start; d < end; ++d)
        if (s.calendar->IsBusinessDay(d)) fixings[d] = 0.04 + 0.0001 * (k++ % 7);
    const std::vector<Date> dates{start, end};
    // Two dates make one period: two faces, but a single entry in each per-period vector.
    FloatingLeg floating(Date(), Schedule(dates), 1, {1e6, 1e6}, kAct360, {0.0}, false, s.calendar, {Period("1Y")}, 0,
                         -99.0, -99.0, false, 0, 0, {}, -1, false, true, 0, 0, nullptr, nullptr, false, false,
                         COMP_NONE, STUB_NONE, STUBRATE_CLOSEST, Following, false, false, NoFrequency, kAct360);
    OvernightRateLinkedLeg leg(floating, true, 0, fixings);
    // The curve starts on the coupon's end date, which leaves the whole accrual period in the
    // past.
    auto flat = boost::make_shared<YieldCurve>(end, std::vector<Date>{end.Advance(1, Years)},
                                               std::vector<double>{0.04}, Continuous, 1, 2);
    flat->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    const YieldCurvePtr curve = flat;
    for (auto _ : state) benchmark::DoNotOptimize(leg.Price(curve, curve));
}
BENCHMARK(BM_OvernightCouponYearOfPastFixings)->Unit(benchmark::kMicrosecond);

void BM_OvernightBasisSwapFairValue(benchmark::State& state) {
    const Setup& s = setup();
    // The leg length in years comes from the Arg values at registration, 5 and 10.
    const int years = static_cast<int>(state.range(0));
    OvernightRateLiborBasisSwap swap;
    // The legs have opposite pay/receive signs, -1 here and 1 for the term leg, on the same
    // quarterly dates.
    swap.m_baseLeg = boost::make_shared<OvernightRateLinkedLeg>(quarterlyLeg(s.calendar, -1, years), true, 0,
                                                                std::map<Date, double>());
    swap.m_termLeg = boost::make_shared<FloatingLeg>(quarterlyLeg(s.calendar, 1, years));
    swap.m_settlementDate = kReference;
    const YieldCurvePtr curve = s.curve;
    // Only the third argument is the term curve; the other positions all take the overnight curve.
    for (auto _ : state) benchmark::DoNotOptimize(swap.FairValue(curve, curve, s.termCurve, curve, 1.0));
}
BENCHMARK(BM_OvernightBasisSwapFairValue)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_onlinked
}  // namespace
