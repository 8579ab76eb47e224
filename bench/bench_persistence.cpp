// Saving and restoring a 20-instrument swap curve with its calibration set, in each persistence
// form: one iteration is a save and a restore into a new curve. The set holds four bills, a FRA
// and fifteen annual swaps (quarterly floating legs); the curve, the FRA, the swaps and their
// floating legs share one calendar that the object store holds, so it is written once in full
// and by reference after that.
// The nested-curve rows save a chain of swap curves, each pricing its swaps on the next one: the
// flat keys of a curve n levels down carry n member suffixes, so the document grows with the
// square of the depth, and a save should take time in proportion to what it writes.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <vector>

#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"

namespace {
namespace bench_persistence {

namespace {

using namespace kez;

const Date kRef(15, 1, 2025);

RateConvention quarterlyAgainstAnnual() {
    RateConvention c;
    c.swapStartLag = 0;
    c.fixedFrequency = Annual;
    c.floatFrequency = Quarterly;
    c.fixedDayCount = DayCounter(DayCounter::Act365Fixed);
    c.floatDayCount = DayCounter(DayCounter::Act365Fixed);
    c.fixingDayCounter = DayCounter(DayCounter::Act365Fixed);
    c.fixingIndexTenor = Period("3M");
    c.fixingMethod = 1;
    c.fixInAdvance = true;
    c.fixedPaymentDateAdjuster = ModifiedFollowing;
    c.fixedResetDateAdjuster = ModifiedFollowing;
    c.floatPaymentDateAdjuster = ModifiedFollowing;
    c.floatResetDateAdjuster = ModifiedFollowing;
    c.fixingDateAdjuster = ModifiedFollowing;
    return c;
}

boost::shared_ptr<SwapCurve> twentyInstrumentCurve() {
    const auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(25, 12, 2025), Date(25, 12, 2026)});
    GlobalObjectStore->StoreObject("calendar", calendar, "BENCH_PERSISTENCE");
    const DayCounter act360(DayCounter::Act360);
    auto set = boost::make_shared<CalibrationSet>();
    for (int m : {1, 3, 6, 9})
        set->add(boost::make_shared<Diro>(act360, kRef, kRef + static_cast<std::int64_t>(30 * m), 0.03 + 0.0004 * m));
    set->add(boost::make_shared<ForwardRateAgreement>(kRef, "9M-12M", 0.0335, act360, calendar, 0u, false,
                                                      ModifiedFollowing, false, false, 1.0));
    std::vector<Date> maturities;
    std::vector<double> quotes;
    for (int y = 2; y <= 16; ++y) {
        maturities.push_back(Date(15, 1, 2025 + y));
        quotes.push_back(0.034 + 0.0005 * y);
    }
    const VanillaSwapCurveData record(kRef, maturities, quotes, quarterlyAgainstAnnual(), {}, {}, Calendar());
    for (const auto& instrument : record.m_instruments) {
        const auto swap = boost::dynamic_pointer_cast<VanillaSwap>(instrument);
        swap->m_paymentCalendar = calendar;
        swap->m_floatingCalendar = calendar;
        swap->m_floatingLeg->m_fixingCalendar = calendar;
        set->add(swap);
    }
    auto curve = boost::make_shared<SwapCurve>(kRef, set, 0, 2, DayCounter(DayCounter::Act365Fixed), false);
    curve->m_swapCalendar = calendar;
    return curve;
}

void BM_SwapCurveRoundTripMap(benchmark::State& state) {
    const auto curve = twentyInstrumentCurve();
    for (auto _ : state) {
        const FlatMap map = saveToMap(*curve);
        SwapCurve restored;
        loadFromMap(restored, map);
        benchmark::DoNotOptimize(restored.DiscountFactor(kRef + 400));
    }
}
BENCHMARK(BM_SwapCurveRoundTripMap)->Unit(benchmark::kMillisecond);

void BM_SwapCurveRoundTripTree(benchmark::State& state) {
    const auto curve = twentyInstrumentCurve();
    for (auto _ : state) {
        const boost::property_tree::ptree tree = saveToPtree(*curve);
        SwapCurve restored;
        loadFromPtree(restored, tree);
        benchmark::DoNotOptimize(restored.DiscountFactor(kRef + 400));
    }
}
BENCHMARK(BM_SwapCurveRoundTripTree)->Unit(benchmark::kMillisecond);

// The two halves of the tree round trip, to see where its time goes.
void BM_SwapCurveSaveTree(benchmark::State& state) {
    const auto curve = twentyInstrumentCurve();
    for (auto _ : state) benchmark::DoNotOptimize(saveToPtree(*curve).size());
}
BENCHMARK(BM_SwapCurveSaveTree)->Unit(benchmark::kMillisecond);

void BM_SwapCurveLoadTree(benchmark::State& state) {
    const auto curve = twentyInstrumentCurve();
    const boost::property_tree::ptree tree = saveToPtree(*curve);
    for (auto _ : state) {
        SwapCurve restored;
        loadFromPtree(restored, tree);
        benchmark::DoNotOptimize(restored.DiscountFactor(kRef + 400));
    }
}
BENCHMARK(BM_SwapCurveLoadTree)->Unit(benchmark::kMillisecond);

// A chain of `depth` swap curves, each with a couple of pillars, the first holding the next as
// its discount curve.
boost::shared_ptr<SwapCurve> nestedCurves(int depth) {
    boost::shared_ptr<SwapCurve> next;
    for (int level = 0; level < depth; ++level) {
        auto curve = boost::make_shared<SwapCurve>();
        curve->m_referenceDate = kRef;
        curve->m_isCurveBootstrapped = {false, false, false, false};
        curve->m_yieldCurvesForSwapPricing = {next, nullptr, nullptr, nullptr};
        curve->m_pillarLabels = {"1Y", "2Y"};
        curve->m_pillarDates = {Date(15, 1, 2026), Date(15, 1, 2027)};
        next = curve;
    }
    return next;
}

void BM_NestedSwapCurvesSaveMap(benchmark::State& state) {
    const auto curve = nestedCurves(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(saveToMap(*curve).size());
}
BENCHMARK(BM_NestedSwapCurvesSaveMap)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_NestedSwapCurvesSaveTree(benchmark::State& state) {
    const auto curve = nestedCurves(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(saveToPtree(*curve).size());
}
BENCHMARK(BM_NestedSwapCurvesSaveTree)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace bench_persistence
}  // namespace
