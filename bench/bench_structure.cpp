// The scripted structure: one price of a one-year European call at 10,000 paths, its full Greek
// map (19 repricings besides the base; its cost should stay within 21 prices), and the base price
// served from the cache that a price on the Greek settings leaves.
#include <benchmark/benchmark.h>

#include "kez/structured/VAdovazStructure.hpp"

#include <map>
#include <string>

namespace {
namespace bench_structure {

namespace {

kez::VAdovazStructure europeanCall() {
    const kez::Date ref(15, 1, 2025), expiry(15, 1, 2026);
    std::map<kez::Date, std::string> events{{expiry, "OPT PAYS MAX(SPOT() - 100, 0)"}};
    return kez::VAdovazStructure(ref, 100, ref, expiry, events, 1, 0.05, 0.02, ref, 1, 10000, 0.2, {}, 6, 1, 0.05,
                                 kez::DayCounter(kez::DayCounter::Act365Fixed), 2, {});
}

void BM_StructurePrice(benchmark::State& state) {
    kez::VAdovazStructure s = europeanCall();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Price(true));
}
BENCHMARK(BM_StructurePrice)->Unit(benchmark::kMillisecond);

void BM_StructureAllGreeks(benchmark::State& state) {
    kez::VAdovazStructure s = europeanCall();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.AllGreeks(true));
}
BENCHMARK(BM_StructureAllGreeks)->Unit(benchmark::kMillisecond);

void BM_StructureBasePriceAfterPrice(benchmark::State& state) {
    kez::VAdovazStructure s = europeanCall();
    s.Price(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.GetBasePrice(true));
}
BENCHMARK(BM_StructureBasePriceAfterPrice);

} // namespace

} // namespace bench_structure
} // namespace
