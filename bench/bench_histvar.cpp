// Historical-simulation scenarios: 250 full-path scenarios over a day document of 50 zero curves
// (20 pillars each) with 5 curves moved per scenario, the untouched ones served from the
// converter's cache; one fast-path scenario (prices only, over a base of 50 curves and 200 prices);
// and one cache hit of the converter for a 20-pillar entry.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/HistoricalScenarioBuilder.hpp"
#include "kez/marketdata/HistoricalVaRMarketInputs.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

namespace {
namespace bench_histvar {

// The list is built once and handed out by reference. Its 20 entries set both the number of rates
// in a curve and the number of shifted points in a scenario, so adding or removing a tenor here
// keeps the two the same length.
const std::vector<std::string>& benchHistVarTenors() {
    static const std::vector<std::string> tenors = {"1M", "2M", "3M", "6M", "9M", "1Y",  "18M", "2Y",  "3Y",  "4Y",
                                                    "5Y", "6Y", "7Y", "8Y", "9Y", "10Y", "12Y", "15Y", "20Y", "30Y"};
    return tenors;
}

nlohmann::json benchHistVarCurve(int k) {
    std::vector<double> rates;
    for (std::size_t i = 0; i < benchHistVarTenors().size(); ++i) rates.push_back(0.015 + 0.0005 * k + 0.0004 * i);
    return {{"curve_id", "CURVE_" + std::to_string(k)}, {"Tenors", benchHistVarTenors()}, {"ZeroRates", rates}};
}

nlohmann::json benchHistVarDocument() {
    nlohmann::json curves = nlohmann::json::array();
    for (int k = 0; k < 50; ++k) curves.push_back(benchHistVarCurve(k));
    return {{"YieldCurve", curves}};
}

// The fixed seed gives the same scenarios in every run, which keeps timings comparable between
// runs.
std::vector<kez::RiskFactorDelta> benchHistVarDeltas(int count) {
    std::mt19937 rng(11);
    std::vector<kez::RiskFactorDelta> deltas(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        auto& delta = deltas[static_cast<std::size_t>(s)];
        delta.current_date = "D" + std::to_string(s);
        for (int c = 0; c < 5; ++c) {
            kez::CurveDelta curve;
            // Curves are drawn with replacement from the 50 ids, so a scenario can name one curve
            // twice and then moves fewer than five distinct curves. The ids must match those of
            // the document's curves.
            curve.curve_id = "CURVE_" + std::to_string(static_cast<int>(rng() % 50));
            // The draw is turned into a double before 100 is taken off, because the generator's
            // unsigned result would wrap below zero. Draws 0 to 199 give shifts from -0.001 to
            // 0.00099, about ten basis points either way.
            for (const auto& tenor : benchHistVarTenors())
                curve.points.push_back({tenor, 1e-5 * (static_cast<double>(rng() % 200) - 100.0)});
            delta.rate_curves.push_back(curve);
        }
    }
    return deltas;
}

kez::valuation::MarketDataSnapshot benchHistVarBase(const nlohmann::json& document) {
    kez::valuation::MarketDataSnapshot base;
    base.valuation_date_ = "2024-03-15";
    kez::HistoricalScenarioBuilder::indexDocument(document, base);
    // The codes run from 601000.SH at 10 to 601199.SH at 209. The fast-path benchmark builds its
    // returns from the same pattern, so a change here must be made there too.
    for (int k = 0; k < 200; ++k) base.equity_prices_["60" + std::to_string(1000 + k) + ".SH"] = 10.0 + k;
    return base;
}

void BM_HistVarFullPath250(benchmark::State& state) {
    const nlohmann::json document = benchHistVarDocument();
    const auto base = benchHistVarBase(document);
    const auto deltas = benchHistVarDeltas(250);
    for (auto _ : state) {
        // Building the converter and the base scenario stays off the clock, so the measured time
        // is that of the 250 scenarios.
        state.PauseTiming();
        // A new converter per run, as one calculation has: its base build fills the cache.
        const kez::HistoricalScenarioBuilder builder(document, std::make_shared<kez::valuation::MarketDataConverter>());
        benchmark::DoNotOptimize(builder.buildScenario(kez::RiskFactorDelta(), base));
        state.ResumeTiming();
        // Adding up the curve counts gives every built scenario a use, so the compiler cannot drop
        // the work.
        std::size_t curves = 0;
        for (const auto& delta : deltas) curves += builder.buildScenario(delta, base).yield_curves.size();
        benchmark::DoNotOptimize(curves);
    }
}
BENCHMARK(BM_HistVarFullPath250)->Unit(benchmark::kMillisecond);

void BM_HistVarFastPathScenario(benchmark::State& state) {
    kez::HistoricalVaRMarketInputs inputs;
    const nlohmann::json document = benchHistVarDocument();
    // The order matters: the base scenario below is built from this snapshot by the builder, so
    // both must be in place first.
    inputs.base_snapshot = benchHistVarBase(document);
    inputs.builder = std::make_unique<kez::HistoricalScenarioBuilder>(
        document, std::make_shared<kez::valuation::MarketDataConverter>());
    inputs.base_scenario = inputs.builder->buildScenario(kez::RiskFactorDelta(), inputs.base_snapshot);
    kez::RiskFactorDelta delta;
    // These 20 ids, 601000.SH to 601019.SH, are the first of the 200 base prices. The delta
    // carries no curve moves, which makes this a prices-only scenario.
    for (int k = 0; k < 20; ++k) {
        kez::SpotReturn r;
        r.id = "60" + std::to_string(1000 + k) + ".SH";
        r.category = "EQUITYSPOT";
        r.ratio = 1.01;
        r.valid = true;
        delta.spot_returns.push_back(r);
    }
    // The list holds one scenario, so index 0 is the only valid one in the timed call.
    inputs.deltas = {delta};
    for (auto _ : state) benchmark::DoNotOptimize(kez::buildHistoricalVaRScenario(inputs, 0));
}
BENCHMARK(BM_HistVarFastPathScenario)->Unit(benchmark::kMicrosecond);

void BM_HistVarCreateYieldCurveCacheHit(benchmark::State& state) {
    const nlohmann::json document = benchHistVarDocument();
    const auto base = benchHistVarBase(document);
    kez::valuation::MarketDataConverter converter;
    // This untimed first call fills the cache. The loop must keep the same converter, snapshot and
    // curve id, or it would time a build rather than a hit.
    benchmark::DoNotOptimize(converter.createYieldCurve(base, "CURVE_7"));
    for (auto _ : state) benchmark::DoNotOptimize(converter.createYieldCurve(base, "CURVE_7"));
}
BENCHMARK(BM_HistVarCreateYieldCurveCacheHit)->Unit(benchmark::kMicrosecond);

} // namespace bench_histvar
} // namespace
