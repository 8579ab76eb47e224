// The live market-data store's refresh after a patch: a store holding 100 handed-out objects (90
// zero curves and 10 credit curves, each credit curve over one zero curve) patched at one zero curve,
// against the patch with the rebuild of the updated and affected objects alone. Target (release
// build, one thread): the first within 1.5 times the second.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/MarketDataSnapshotStore.hpp"
#include "marketdata/MLiveMarketDataStore.hpp"

namespace {
namespace bench_python_livestore {

namespace {

namespace fs = std::filesystem;
using kez::raw::Json;

Json liveBenchCurve(int c, double shift) {
    Json tenors = Json::array(), rates = Json::array();
    const char* names[10] = {"1M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "30Y"};
    for (int i = 0; i < 10; ++i) {
        tenors.push_back(names[i]);
        rates.push_back(0.01 + 0.001 * i + 0.0001 * c + shift);
    }
    return Json{{"curve_id", "Z" + std::to_string(c)}, {"referenceDate", "2025-01-02"}, {"Tenors", tenors},
                {"ZeroRates", rates}};
}

std::string liveBenchSnapshot() {
    Json curves = Json::array(), credit = Json::array();
    for (int c = 0; c < 90; ++c) curves.push_back(liveBenchCurve(c, 0.0));
    for (int c = 0; c < 10; ++c)
        credit.push_back({{"curve_id", "C" + std::to_string(c)}, {"referenceDate", "2025-01-02"},
                          {"yield_curve", "Z" + std::to_string(9 * c)}, {"Tenors", {"1Y", "5Y"}},
                          {"Spreads", {100.0, 120.0}}});
    const fs::path dir = fs::temp_directory_path() / ("kez_bench_live_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "snap.json") << Json{{"YieldCurve", curves}, {"CreditCurve", credit}}.dump();
    return (dir / "snap.json").string();
}

void BM_LiveStorePatchAndRefresh(benchmark::State& state) {
    const std::string path = liveBenchSnapshot();
    kez::MLiveMarketDataStore live;
    live.loadSnapshot(path.c_str());
    for (int c = 0; c < 90; ++c) live.getYieldCurve(("Z" + std::to_string(c)).c_str());
    for (int c = 0; c < 10; ++c) live.getCreditCurve(("C" + std::to_string(c)).c_str());
    double shift = 0.0;
    for (auto _ : state) {
        shift += 1e-6;
        const std::string patch = Json{{"YieldCurve", {liveBenchCurve(0, shift)}}}.dump();
        if (!live.applyUpdateFromString(patch.c_str())) state.SkipWithError(live.lastError().c_str());
    }
    state.counters["rebound"] = live.getLastRefreshCount();
    fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(BM_LiveStorePatchAndRefresh)->Unit(benchmark::kMicrosecond);

// The floor: the same patch on the core store and the two objects it touches rebuilt.
void BM_LiveStorePatchAndTouchedBuildsOnly(benchmark::State& state) {
    const std::string path = liveBenchSnapshot();
    kez::MarketDataSnapshotStore store;
    store.loadFromFile(path);
    double shift = 0.0;
    for (auto _ : state) {
        shift += 1e-6;
        const std::string patch = Json{{"YieldCurve", {liveBenchCurve(0, shift)}}}.dump();
        if (!store.applyUpdateFromJsonString(patch)) state.SkipWithError(store.lastError().c_str());
        benchmark::DoNotOptimize(store.getYieldCurve("Z0"));
        benchmark::DoNotOptimize(store.getCreditCurve("C0"));
    }
    fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(BM_LiveStorePatchAndTouchedBuildsOnly)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_python_livestore
} // namespace
