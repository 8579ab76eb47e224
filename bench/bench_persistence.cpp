// Saving and restoring a 20-instrument swap curve (short-end instruments) with its calibration
// set, in each persistence form: one iteration is a save and a restore into a new curve.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/persistence/Persistence.hpp"

namespace {

using namespace kez;

const Date kRef(15, 1, 2025);

// Sixteen bills a month apart, three bill futures and an overnight rate.
boost::shared_ptr<SwapCurve> twentyInstrumentCurve() {
    auto set = boost::make_shared<CalibrationSet>();
    const DayCounter act360(DayCounter::Act360);
    set->add(boost::make_shared<OvernightRate>(act360, kRef, kRef + 1, 0.019));
    for (int i = 1; i <= 16; ++i)
        set->add(boost::make_shared<Diro>(act360, kRef, kRef + static_cast<std::int64_t>(30 * i), 0.02 + 0.0005 * i));
    for (int i = 0; i < 3; ++i)
        set->add(boost::make_shared<DiroFuture>(act360, kRef + static_cast<std::int64_t>(500 + 91 * i),
                                                kRef + static_cast<std::int64_t>(591 + 91 * i), 97.5 - 0.1 * i, 0.0));
    return boost::make_shared<SwapCurve>(kRef, set, 1, 2, DayCounter(DayCounter::ActActISDA), false);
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

} // namespace
