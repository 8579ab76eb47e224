// JSON text of market objects (printed straight from the object and through its JSON value) beside the JSON library's bare dump and parse of the same value: a
// yield curve of 20 and of 2,000 pillars written and read, and a 10 x 5 FX volatility surface.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"

namespace {
namespace bench_json {

namespace {

std::string curveText(int pillars) {
    nlohmann::json j = {{"m_referenceDate", "2025-01-02"}, {"m_dayCounter", 1}, {"m_interpolatedVariable", 1}};
    std::vector<double> times, values;
    for (int i = 0; i <= pillars; ++i) {
        times.push_back(i * 30.0 / pillars);
        values.push_back(0.02 + 0.0001 * i);
    }
    j["m_times"] = times;
    j["m_variables"] = values;
    kez::YieldCurve curve;
    kez::from_json(j, curve);
    return kez::marketObjectJsonText(nlohmann::json(curve));
}

// The text as Python's toJson prints it: straight from the curve.
void BM_JsonYieldCurveWrite(benchmark::State& state) {
    kez::YieldCurve curve;
    kez::from_json(nlohmann::json::parse(curveText(static_cast<int>(state.range(0)))), curve);
    for (auto _ : state) benchmark::DoNotOptimize(kez::marketObjectJsonTextOf(curve));
}
BENCHMARK(BM_JsonYieldCurveWrite)->Arg(20)->Arg(2000);

// The JSON value built by to_json, then printed.
void BM_JsonYieldCurveWriteThroughValue(benchmark::State& state) {
    kez::YieldCurve curve;
    kez::from_json(nlohmann::json::parse(curveText(static_cast<int>(state.range(0)))), curve);
    for (auto _ : state) benchmark::DoNotOptimize(kez::marketObjectJsonText(nlohmann::json(curve)));
}
BENCHMARK(BM_JsonYieldCurveWriteThroughValue)->Arg(20)->Arg(2000);

void BM_JsonYieldCurveBareDump(benchmark::State& state) {
    const nlohmann::json value = nlohmann::json::parse(curveText(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(value.dump(2));
}
BENCHMARK(BM_JsonYieldCurveBareDump)->Arg(20)->Arg(2000);

void BM_JsonYieldCurveRead(benchmark::State& state) {
    const std::string text = curveText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kez::YieldCurve curve;
        kez::from_json(kez::parseMarketObjectJson(text), curve);
        benchmark::DoNotOptimize(curve.m_variables.data());
    }
}
BENCHMARK(BM_JsonYieldCurveRead)->Arg(20)->Arg(2000);

void BM_JsonYieldCurveBareParse(benchmark::State& state) {
    const std::string text = curveText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_JsonYieldCurveBareParse)->Arg(20)->Arg(2000);

void BM_JsonFXVolSurfaceRoundTrip(benchmark::State& state) {
    nlohmann::json j = nlohmann::json::parse(R"({"m_referenceDate":"2025-01-02","m_spotDate":"2025-01-06","m_spot":7.1,
        "m_tenors":["1W","1M","2M","3M","6M","9M","1Y","18M","2Y","3Y"],
        "m_deltaStrings":["10P","25P","ATM","25C","10C"]})");
    std::vector<std::vector<double>> rows(5, std::vector<double>(10, 0.05));
    j["volatilities"] = rows;
    for (auto _ : state) {
        kez::FXVolSurface surface;
        kez::from_json(j, surface);
        benchmark::DoNotOptimize(kez::marketObjectJsonText(nlohmann::json(surface)));
    }
}
BENCHMARK(BM_JsonFXVolSurfaceRoundTrip);

} // namespace

} // namespace bench_json
} // namespace
