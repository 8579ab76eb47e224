// The market-data snapshot store: a snapshot of zero curves loaded (strict parse, load-time checks,
// index and dependency registry), a one-entry patch given as text with its update impact, and a
// historical volatility over a 2,500-row price file. Targets (release build, one thread): load of
// 100 curves (about 40 KB) within 10 ms and of 1,000 curves within 12 times that; the patch within
// 2 ms; the volatility within 5 ms. The live store's refresh after a patch is timed in
// bench_python_livestore.cpp (it needs the Python-facing classes).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kez/marketdata/raw/MarketDataSnapshotStore.hpp"
#include "kez/math/HistVols.hpp"

namespace {
namespace bench_snapshotstore {

namespace {

namespace fs = std::filesystem;
using kez::raw::Json;

const char* const kSnapBenchTenors[20] = {"1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y",
                                          "5Y", "6Y", "7Y", "8Y", "9Y", "10Y", "15Y", "20Y", "25Y", "30Y"};

Json snapBenchCurve(int c, double shift) {
    Json tenors = Json::array(), rates = Json::array();
    for (int i = 0; i < 20; ++i) {
        tenors.push_back(kSnapBenchTenors[i]);
        rates.push_back(0.01 + 0.001 * i + 0.0001 * c + shift);
    }
    return Json{{"curve_id", "Z" + std::to_string(c)}, {"referenceDate", "2025-01-02"}, {"Tenors", tenors},
                {"ZeroRates", rates}};
}

// Curves 1, 2 and 3 of every ten take curve 0 of their ten as their input, so the registry has edges.
Json snapBenchSnapshot(int curves) {
    Json list = Json::array(), credit = Json::array();
    for (int c = 0; c < curves; ++c) list.push_back(snapBenchCurve(c, 0.0));
    for (int c = 0; c < curves / 10; ++c)
        credit.push_back({{"curve_id", "C" + std::to_string(c)}, {"referenceDate", "2025-01-02"},
                          {"yield_curve", "Z" + std::to_string(10 * c)}, {"Tenors", {"1Y", "5Y"}},
                          {"Spreads", {100.0, 120.0}}});
    return Json{{"YieldCurve", list}, {"CreditCurve", credit}, {"valuation_date", "20250102"}};
}

fs::path snapBenchFolder(const std::string& tag) {
    const fs::path dir = fs::temp_directory_path() / ("kez_bench_snap_" + tag + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

void BM_SnapshotStoreLoad(benchmark::State& state) {
    const int curves = static_cast<int>(state.range(0));
    const fs::path dir = snapBenchFolder("load" + std::to_string(curves));
    const std::string text = snapBenchSnapshot(curves).dump();
    std::ofstream(dir / "snap.json") << text;
    kez::MarketDataSnapshotStore store;
    for (auto _ : state)
        if (!store.loadFromFile((dir / "snap.json").string())) state.SkipWithError(store.lastError().c_str());
    state.counters["bytes"] = static_cast<double>(text.size());
    fs::remove_all(dir);
}
BENCHMARK(BM_SnapshotStoreLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SnapshotStorePatchOneEntry(benchmark::State& state) {
    const fs::path dir = snapBenchFolder("patch");
    std::ofstream(dir / "snap.json") << snapBenchSnapshot(100).dump();
    kez::MarketDataSnapshotStore store;
    store.loadFromFile((dir / "snap.json").string());
    double shift = 0.0;
    std::size_t affected = 0;
    for (auto _ : state) {
        shift += 1e-6;
        const std::string patch = Json{{"YieldCurve", {snapBenchCurve(10, shift)}}}.dump();
        if (!store.applyUpdateFromJsonString(patch)) state.SkipWithError(store.lastError().c_str());
        affected = store.lastUpdateImpact().affected.size();
    }
    state.counters["affected"] = static_cast<double>(affected);
    fs::remove_all(dir);
}
BENCHMARK(BM_SnapshotStorePatchOneEntry)->Unit(benchmark::kMillisecond);

void BM_SnapshotStoreHistVol2500Rows(benchmark::State& state) {
    const fs::path dir = snapBenchFolder("hist");
    {
        std::ofstream csv(dir / "eq.csv");
        csv << "instrument_code,valuation_date,price\n";
        kez::Date day("2015-01-01");
        double price = 100.0;
        for (int i = 0; i < 2500; ++i) {
            price *= std::exp(0.01 * std::sin(0.7 * i));
            char line[80];
            std::snprintf(line, sizeof line, "X,%s,%.10f\n", day.ToISOString().c_str(), price);
            csv << line;
            day = kez::Date(day.SerialNumber() + 1);
        }
    }
    std::ofstream(dir / "snap.json")
        << Json{{"valuation_date", "20250101"}, {"price_data_index", {{"EQ", {{"hist_file", "eq.csv"}}}}}}.dump();
    kez::MarketDataSnapshotStore store;
    store.loadFromFile((dir / "snap.json").string());
    for (auto _ : state) {
        std::string message;
        const auto vols = store.getHistVolFromPriceData("EQ", "X", kez::Date(), 2500, "EWMA", "LOG_RETURN", 252.0, &message);
        if (!vols) state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(vols);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SnapshotStoreHistVol2500Rows)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_snapshotstore
} // namespace
