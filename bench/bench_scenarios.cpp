// The market-data registry: a lookup, one scenario on a registry of many objects, and a sequential
// group of one-curve scenarios. Single thread; compare medians (--benchmark_repetitions).

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataRegistry.hpp"

namespace {
namespace bench_scenarios {

// Date arguments run day, month, year, so this is 2 January 2025.
const kez::Date kRef(2, 1, 2025);

// Twenty pillars whose rates climb in even steps of 0.001, from 0.02 at 1M to 0.039 at 30Y. The
// rate vector is sized from the tenors, so the two stay equal in length when a tenor is added.
boost::shared_ptr<kez::YieldCurve> twentyPillarCurve() {
    std::vector<kez::Period> tenors;
    for (const char* t : {"1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y", "6Y", "7Y", "8Y", "9Y",
                          "10Y", "12Y", "15Y", "20Y", "30Y"})
        tenors.emplace_back(t);
    std::vector<double> rates;
    for (std::size_t i = 0; i < tenors.size(); ++i) rates.push_back(0.02 + 0.001 * double(i));
    return boost::make_shared<kez::YieldCurve>(kRef, tenors, rates, kez::Continuous, 1, 2, kez::Calendar(),
                                               kez::DayCounter(kez::DayCounter::Act365Fixed), kRef);
}

// A registry of `count` yield curves sharing one curve object (the cost under test is the maps').
void fill(kez::scenario::MarketDataRegistry& registry, int count) {
    const auto curve = twentyPillarCurve();
    for (int i = 0; i < count; ++i) registry.registerYieldCurve("C" + std::to_string(i), curve);
}

// Builds a scenario holding a single LEVEL shock of 25.0 on one curve. The curve id has to be one
// that fill registered, that is C0 up to C(count - 1).
kez::scenario::Scenario levelOn(const std::string& id, const std::string& curve) {
    kez::scenario::Scenario s;
    s.scenario_id = id;
    s.yield_curve_id = curve;
    kez::scenario::FactorShock level;
    level.factor_type = "LEVEL";
    level.shock_value = 25.0;
    s.yield_curve_shocks.push_back(level);
    return s;
}

void BM_ScenarioRegistryLookup(benchmark::State& state) {
    kez::scenario::MarketDataRegistry registry;
    // Ids run from C0 to C999, so the C500 looked up below is a hit.
    fill(registry, 1000);
    for (auto _ : state) benchmark::DoNotOptimize(registry.getYieldCurve("C500"));
}
BENCHMARK(BM_ScenarioRegistryLookup);

void BM_ScenarioApplyLevel(benchmark::State& state) {
    kez::scenario::MarketDataRegistry registry;
    fill(registry, static_cast<int>(state.range(0)));
    // Just C0 is shocked whatever the registry size, so the gap between the 1,000 and 10,000 runs
    // shows the cost that grows with the registry and not with the shock.
    const auto scenario = levelOn("S", "C0");
    for (auto _ : state) benchmark::DoNotOptimize(registry.applyScenario(scenario));
}
BENCHMARK(BM_ScenarioApplyLevel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ScenarioSequentialGroup(benchmark::State& state) {
    kez::scenario::MarketDataRegistry registry;
    fill(registry, 100);
    std::vector<std::string> ids;
    // Scenario Si shocks curve Ci, so the hundred steps of the group touch a hundred different
    // curves. The definitions are registered first because applyScenarioGroup is handed nothing
    // but their ids.
    for (int i = 0; i < 100; ++i) {
        ids.push_back("S" + std::to_string(i));
        registry.registerScenarioDefinition(levelOn(ids.back(), "C" + std::to_string(i)));
    }
    for (auto _ : state) benchmark::DoNotOptimize(registry.applyScenarioGroup("G", ids));
}
BENCHMARK(BM_ScenarioSequentialGroup)->Unit(benchmark::kMillisecond);

} // namespace bench_scenarios
} // namespace
