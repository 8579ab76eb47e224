// The raw market-data store: a day file of zero curves loaded, indexed and built through the
// manager; the builds alone; a bootstrapped swap curve and its cache hit. The peer's figure for the
// builds (QuantLib InterpolatedZeroCurve<Linear> from the same quotes) is in bench_quantlib_peer.py.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"

namespace {
namespace bench_rawstore {

namespace {

namespace fs = std::filesystem;
using kez::raw::Json;

const char* const kRawBenchTenors[20] = {"1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y",
                                         "5Y", "6Y", "7Y", "8Y", "9Y", "10Y", "15Y", "20Y", "25Y", "30Y"};

Json rawBenchDay(int curves) {
    Json list = Json::array();
    for (int c = 0; c < curves; ++c) {
        Json tenors = Json::array(), rates = Json::array();
        for (int i = 0; i < 20; ++i) {
            tenors.push_back(kRawBenchTenors[i]);
            rates.push_back(0.01 + 0.001 * i + 0.0001 * c);
        }
        list.push_back({{"curve_id", "Z" + std::to_string(c)}, {"referenceDate", "2025-01-02"}, {"Tenors", tenors},
                        {"ZeroRates", rates}});
    }
    return Json{{"YieldCurve", list}};
}

std::string rawBenchFolder(int curves) {
    const fs::path dir = fs::temp_directory_path() / ("kez_bench_raw_" + std::to_string(curves) + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "KEZ_MARKET_DATA_20250102.json") << rawBenchDay(curves).dump();
    return dir.string();
}

// Load, index and build every curve of the day, on a fresh manager each time.
void BM_RawStoreDayOfZeroCurves(benchmark::State& state) {
    const int curves = static_cast<int>(state.range(0));
    const std::string folder = rawBenchFolder(curves);
    const kez::Date date("2025-01-02");
    for (auto _ : state) {
        kez::RawMarketDataManager manager(folder);
        for (int c = 0; c < curves; ++c) benchmark::DoNotOptimize(manager.getYieldCurve("Z" + std::to_string(c), date));
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_RawStoreDayOfZeroCurves)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The builds alone (entries in hand, quality gate included).
void BM_RawStoreZeroCurveBuilds(benchmark::State& state) {
    const Json day = rawBenchDay(100);
    kez::RawMarketDataLoader loader;
    for (auto _ : state)
        for (const Json& entry : day["YieldCurve"]) benchmark::DoNotOptimize(loader.buildYieldCurve(entry));
}
BENCHMARK(BM_RawStoreZeroCurveBuilds)->Unit(benchmark::kMillisecond);

Json rawBenchSwap(double bump) {
    return Json{{"curve_id", "SW"},
                {"SettlementDate", "2025-01-02"},
                {"CalibrationSet",
                 {{"VanillaSwapCurveData",
                   {{"Tenors", {"1Y", "2Y", "3Y", "4Y", "5Y", "6Y", "7Y", "8Y", "9Y", "10Y"}},
                    {"Yields", {2.0 + bump, 2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8, 2.9}}}}}}};
}

void BM_RawStoreSwapBootstrap(benchmark::State& state) {
    kez::RawMarketDataLoader loader;
    double bump = 0.0;
    for (auto _ : state) {
        bump += 1e-9; // a new entry each time: no cache hit
        benchmark::DoNotOptimize(loader.buildSwapCurve(rawBenchSwap(bump)));
    }
    kez::clearSwapCurveCaches();
}
BENCHMARK(BM_RawStoreSwapBootstrap)->Unit(benchmark::kMillisecond);

void BM_RawStoreSwapCacheHit(benchmark::State& state) {
    kez::RawMarketDataLoader loader;
    const Json entry = rawBenchSwap(0.0);
    loader.buildSwapCurve(entry);
    for (auto _ : state) benchmark::DoNotOptimize(loader.buildSwapCurve(entry));
    kez::clearSwapCurveCaches();
}
BENCHMARK(BM_RawStoreSwapCacheHit)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_rawstore
} // namespace
