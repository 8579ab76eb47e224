// The overnight-rate curve: building on 20 overnight index swaps, discount factors with warm and
// cold caches, pricing a swap and the per-instrument bumped curves.

#include <benchmark/benchmark.h>

#include <boost/property_tree/ptree.hpp>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/persistence/Persistence.hpp"

namespace {
namespace bench_overnight {

namespace {

using namespace kez;

// Day, month, year: 2 January 2025, the reference date of the curve and the start of each swap.
const Date kReference(2, 1, 2025);

// Goes through the flat map and fromMap, so the map keys must match that reader. The calendar is
// assigned after loading, through a pointer that must be set by then.
OvernightIndexSwapPtr makeSwap(const Calendar& calendar, const std::string& tenor, double rate) {
    const Date end = calendar.Adjust(calendar.Advance(kReference, Period(tenor), false, false), Following);
    std::vector<std::string> dates{kReference.ToISOString()};
    // Collects the yearly dates before the end. At 1W the first candidate is already past the end,
    // so the schedule is start and end alone; 3Y has two dates in between.
    for (int k = 1;; ++k) {
        const Date d = calendar.Adjust(kReference.Advance(k, Years), Following);
        if (d >= end) break;
        dates.push_back(d.ToISOString());
    }
    dates.push_back(end.ToISOString());
    FlatMap map;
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

// Holds the calendar and the 20 calibration swaps, but no finished curve: curve() builds one on
// request, so that construction itself can be timed.
struct Setup {
    boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>();
    CalibrationSetPtr set = boost::make_shared<CalibrationSet>();

    Setup() {
        // These must be in place before the swaps are made, because makeSwap rolls dates on this
        // calendar.
        calendar->AddHolidays({Date(20, 1, 2025), Date(17, 2, 2025), Date(26, 5, 2025), Date(4, 7, 2025),
                               Date(1, 9, 2025), Date(25, 12, 2025), Date(1, 1, 2026)});
        const std::vector<std::string> tenors{"1W", "2W", "1M", "2M", "3M", "4M", "5M", "6M", "9M", "1Y",
                                              "18M", "2Y", "3Y", "4Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"};
        // Adds 5 basis points per tenor: 3.00 % at 1W, 3.80 % at 10Y, 3.95 % at 30Y.
        for (std::size_t i = 0; i < tenors.size(); ++i)
            set->add(makeSwap(*calendar, tenors[i], 0.030 + 0.0005 * static_cast<double>(i)));
    }

    // Each call constructs a new curve, while the calibration set and the calendar are shared
    // through their pointers. A change made to either of them through one curve would reach the
    // others.
    OvernightRateCurvePtr curve() const {
        return boost::make_shared<OvernightRateCurve>(
            kReference, set, 2, std::vector<int>{0}, 10, std::vector<Date>(), std::vector<Date>(),
            std::vector<double>(), std::vector<Date>(), YieldCurvePtr(), YieldCurvePtr(), YieldCurvePtr(),
            YieldCurvePtr(), 1.0, OvernightRateCurve::OverrideMap(), std::vector<Date>(), calendar,
            DayCounter(DayCounter::Act360), true, 0.0, 5e-6, false);
    }
};

// Created on first use and kept, so the swaps are made once for all benchmarks here.
const Setup& setup() {
    static const Setup s;
    return s;
}

// The full build on the 20 swaps runs in each iteration; setup() is called beforehand so the
// making of the swaps is not counted.
void BM_CurveOn20Ois(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) benchmark::DoNotOptimize(s.curve());
}
BENCHMARK(BM_CurveOn20Ois)->Unit(benchmark::kMillisecond);

void BM_DiscountFactorWarm(benchmark::State& state) {
    const auto curve = setup().curve();
    const Date date = kReference.Advance(7, Years) + 3;
    // An untimed first query, so that the loop measures repeated lookups of the same date.
    curve->DiscountFactor(date);
    for (auto _ : state) benchmark::DoNotOptimize(curve->DiscountFactor(date));
}
BENCHMARK(BM_DiscountFactorWarm);

void BM_FirstTenYearFactorOnFreshCopy(benchmark::State& state) {
    const auto curve = setup().curve();
    const Date date = kReference.Advance(10, Years) + 5;
    for (auto _ : state) {
        // Copying and clearing are excluded from the timing. A new copy is needed each time
        // because the first query fills the cache, and a second one would measure the warm case.
        state.PauseTiming();
        OvernightRateCurve copy(*curve);
        copy.ClearDiscountFactorCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(copy.DiscountFactor(date));
    }
}
BENCHMARK(BM_FirstTenYearFactorOnFreshCopy)->Unit(benchmark::kMicrosecond);

// The same on an interval whose day structure no earlier query left: a walk over every business day.
void BM_TenYearFactorOnNewInterval(benchmark::State& state) {
    const auto curve = setup().curve();
    // The interval starts three days after the reference date and no benchmark code has queried it
    // on this curve. Each query goes to a copy, so the original never learns the interval and the
    // next copy starts without it too.
    const Date start = kReference + 3;
    const Date end = kReference.Advance(10, Years) + 5;
    for (auto _ : state) {
        state.PauseTiming();
        OvernightRateCurve copy(*curve);
        state.ResumeTiming();
        benchmark::DoNotOptimize(copy.DiscountFactor(start, end));
    }
}
BENCHMARK(BM_TenYearFactorOnNewInterval)->Unit(benchmark::kMicrosecond);

void BM_TenYearOisPrice(benchmark::State& state) {
    const Setup& s = setup();
    const auto curve = s.curve();
    // The curve's own pointer to itself serves as the YieldCurvePtr for all four curve arguments;
    // the local shared_ptr keeps the curve alive meanwhile.
    const YieldCurvePtr c = curve->m_selfPtr;
    // The fixed rate of 3.1 % differs from the 3.8 % that the 10Y calibration swap carries, so
    // this is an off-market swap.
    const auto swap = makeSwap(*s.calendar, "10Y", 0.031);
    // One untimed pricing first, so that caches filled by it do not distort the first iteration.
    swap->Price(c, c, c, c, 1.0);
    for (auto _ : state) benchmark::DoNotOptimize(swap->Price(c, c, c, c, 1.0));
}
BENCHMARK(BM_TenYearOisPrice)->Unit(benchmark::kMicrosecond);

void BM_BumpedCurvesOver20Ois(benchmark::State& state) {
    const auto curve = setup().curve();
    // The date in 2100 lies beyond the 30Y swap's end in 2055, and 1e-4 is a shift of one basis
    // point.
    for (auto _ : state) benchmark::DoNotOptimize(curve->bumpedCurves(Date(1, 1, 2100), 1e-4, kReference));
}
BENCHMARK(BM_BumpedCurvesOver20Ois)->Unit(benchmark::kMillisecond);

// A 10-year quarterly swap with 250 past fixings, written and read back.
OvernightIndexSwapPtr fixingsSwap() {
    const Setup& s = setup();
    auto swap = makeSwap(*s.calendar, "10Y", 0.031);
    // Start date plus 40 quarter ends, 41 dates in all; they replace the yearly dates that
    // makeSwap set.
    std::vector<Date> dates{kReference};
    for (int k = 1; k <= 40; ++k) dates.push_back(s.calendar->Adjust(kReference.Advance(3 * k, Months), Following));
    swap->m_baseDates = Schedule(dates);
    swap->m_paymentDates = Schedule(dates);
    // Walks backwards day by day from the day before the reference date. Only business days add an
    // entry, and the size test ends the loop at exactly 250. The rates vary between 3.00 % and
    // 3.0096 % with the serial number.
    for (Date d = kReference - 1; swap->m_historicalFixings.size() < 250; --d)
        if (s.calendar->IsBusinessDay(d)) swap->m_historicalFixings[d] = 0.03 + 1e-6 * static_cast<double>(d.SerialNumber() % 97);
    return swap;
}

void BM_OisRoundTripFlat(benchmark::State& state) {
    const auto swap = fixingsSwap();
    for (auto _ : state) {
        // Both lists and the target object are new in each iteration, so nothing recorded while
        // writing or reading one round carries over to the next.
        WrittenObjectList written, read;
        OvernightIndexSwap back;
        back.fromMap(swap->toMap(written, ""), read, "");
        benchmark::DoNotOptimize(back.m_historicalFixings.size());
    }
}
BENCHMARK(BM_OisRoundTripFlat)->Unit(benchmark::kMicrosecond);

// The same swap as in the flat benchmark, so the two timings compare the map form with the
// property tree form.
void BM_OisRoundTripTree(benchmark::State& state) {
    const auto swap = fixingsSwap();
    for (auto _ : state) {
        WrittenObjectList written, read;
        OvernightIndexSwap back;
        back.fromPtree(swap->toPtree(written), read);
        benchmark::DoNotOptimize(back.m_historicalFixings.size());
    }
}
BENCHMARK(BM_OisRoundTripTree)->Unit(benchmark::kMicrosecond);

// The 20-swap curve with ten past fixings in front (30 pillars), with the caches a few hundred
// queries leave.
OvernightRateCurvePtr thirtyPillarCurve() {
    const Setup& s = setup();
    std::vector<Date> fixingDates;
    std::vector<double> fixings;
    // Stops after ten business days before the reference date. Dates and rates are appended
    // together, so the two vectors stay aligned, with the latest fixing first.
    for (Date d = kReference - 1; fixingDates.size() < 10; --d)
        if (s.calendar->IsBusinessDay(d)) {
            fixingDates.push_back(d);
            fixings.push_back(0.0295);
        }
    auto curve = boost::make_shared<OvernightRateCurve>(
        kReference, s.set, 2, std::vector<int>{0}, 10, std::vector<Date>(), fixingDates, fixings,
        std::vector<Date>(), YieldCurvePtr(), YieldCurvePtr(), YieldCurvePtr(), YieldCurvePtr(), 1.0,
        OvernightRateCurve::OverrideMap(), std::vector<Date>(), s.calendar, DayCounter(DayCounter::Act360), true, 0.0,
        5e-6, false);
    // 300 different dates at 11-day steps, reaching 3300 days or about nine years out. The results
    // are dropped; the point is the cache entries they leave, which belong to the curve being
    // written.
    for (int k = 1; k <= 300; ++k) curve->DiscountFactor(kReference + 11 * k);
    return curve;
}

void BM_CurveRoundTripFlat(benchmark::State& state) {
    const auto curve = thirtyPillarCurve();
    // Reported next to the time, since the cost depends on these sizes. They are read once before
    // the loop, from the curve that is written, not from the one read back.
    state.counters["pillars"] = static_cast<double>(curve->m_dates.size());
    state.counters["factors"] = static_cast<double>(curve->DiscountFactorCacheSize());
    state.counters["structures"] = static_cast<double>(curve->CompoundingCacheSize());
    for (auto _ : state) {
        WrittenObjectList written, read;
        OvernightRateCurve back;
        back.fromMap(curve->toMap(written, ""), read, "");
        benchmark::DoNotOptimize(back.m_variables.size());
    }
}
BENCHMARK(BM_CurveRoundTripFlat)->Unit(benchmark::kMillisecond);

// Takes an identically built curve to the flat benchmark, with the same 300 queries behind it, so
// the difference lies in the storage form.
void BM_CurveRoundTripTree(benchmark::State& state) {
    const auto curve = thirtyPillarCurve();
    for (auto _ : state) {
        WrittenObjectList written, read;
        OvernightRateCurve back;
        back.fromPtree(curve->toPtree(written), read);
        benchmark::DoNotOptimize(back.m_variables.size());
    }
}
BENCHMARK(BM_CurveRoundTripTree)->Unit(benchmark::kMillisecond);

// The calibration set of those curves alone: the share of the curve's tree form that its 20 swaps take.
void BM_SetOf20OisRoundTripTree(benchmark::State& state) {
    // Writes the shared set directly, so no curve is built for this benchmark.
    const Setup& s = setup();
    for (auto _ : state) {
        WrittenObjectList written, read;
        CalibrationSet back;
        back.fromPtree(s.set->toPtree(written), read);
        benchmark::DoNotOptimize(back.OvernightIndexSwapCount());
    }
}
BENCHMARK(BM_SetOf20OisRoundTripTree)->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace bench_overnight
}  // namespace
