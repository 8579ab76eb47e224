// The historical risk-factor store and the valuation snapshot's dated lookups: a load over 250 and
// 2,500 daily files of 50 curves each (20 rate, 10 credit, 10 FX volatility, 10 forward), horizon
// 1, with the peak memory above the level before the load (also with no section compared, which
// leaves the documents in hand as the only memory that could grow with the files); a close price on a date of a ten-year
// history; the dividends of a year accrued from the dividend yield (no events).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/time/Date.hpp"

namespace {
namespace bench_history {

namespace fs = std::filesystem;

// Weekdays from 2010-01-04 on, as ISO texts.
std::vector<std::string> benchHistoryWeekdays(int count) {
    std::vector<std::string> days;
    kez::Date date(4, 1, 2010);
    while (static_cast<int>(days.size()) < count) {
        if (date.Weekday() != 1 && date.Weekday() != 7) days.push_back(kez::valuation::formatIsoDate(date));
        ++date;
    }
    return days;
}

// One directory of day files per size, written once per process and removed at its end.
struct BenchHistoryDir {
    fs::path path;
    explicit BenchHistoryDir(int files) {
        path = fs::temp_directory_path() / ("kez_bench_history_" + std::to_string(files));
        fs::remove_all(path);
        fs::create_directories(path);
        std::mt19937 rng(static_cast<unsigned>(files));
        std::uniform_real_distribution<double> move(-0.001, 0.001);
        const std::vector<std::string> tenors = {"1M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "20Y"};
        const std::vector<std::string> deltas = {"10P", "25P", "ATM", "25C", "10C"};
        for (const std::string& day : benchHistoryWeekdays(files)) {
            nlohmann::json doc;
            for (int c = 0; c < 20; ++c) {
                std::vector<double> rates;
                for (std::size_t t = 0; t < tenors.size(); ++t) rates.push_back(0.02 + 0.001 * t + move(rng));
                doc["YieldCurve"].push_back({{"curve_id", "RATE_" + std::to_string(c)}, {"Tenors", tenors},
                                             {"ZeroRates", rates}, {"referenceDate", day}});
            }
            for (int c = 0; c < 10; ++c) {
                std::vector<double> spreads;
                for (std::size_t t = 0; t < tenors.size(); ++t) spreads.push_back(100 + 10.0 * t + 1000 * move(rng));
                doc["CreditCurve"].push_back({{"curve_id", "CREDIT_" + std::to_string(c)}, {"Tenors", tenors},
                                              {"Spreads", spreads}, {"referenceDate", day}});
            }
            for (int c = 0; c < 10; ++c) {
                std::vector<std::vector<double>> vols(5, std::vector<double>(deltas.size()));
                for (auto& row : vols)
                    for (double& v : row) v = 0.1 + move(rng);
                doc["FXVolSurface"].push_back({{"curve_id", "FXVOL_" + std::to_string(c)},
                                               {"Tenors", std::vector<std::string>(tenors.begin(), tenors.begin() + 5)},
                                               {"DeltaStrings", deltas}, {"Volatilities", vols}, {"ReferenceDate", day}});
            }
            for (int c = 0; c < 10; ++c) {
                std::vector<double> prices;
                for (std::size_t t = 0; t < tenors.size(); ++t) prices.push_back(500 * (1 + move(rng)));
                doc["ForwardCurve"].push_back({{"curve_id", "FWD_" + std::to_string(c)}, {"ExpiryDates", tenors},
                                               {"Prices", prices}});
            }
            const std::string compact = day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2);
            std::ofstream(path / ("KEZ_MARKET_DATA_" + compact + ".json")) << doc.dump();
        }
    }
    ~BenchHistoryDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const BenchHistoryDir& benchHistoryDir(int files) {
    static std::map<int, std::unique_ptr<BenchHistoryDir>> dirs;
    auto& dir = dirs[files];
    if (!dir) dir = std::make_unique<BenchHistoryDir>(files);
    return *dir;
}

// Resident and peak resident memory of the process in kB (/proc/self/status).
long benchHistoryStatus(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string name;
    long value = 0;
    std::string unit;
    while (in >> name) {
        if (name == key) {
            in >> value;
            return value;
        }
        std::getline(in, unit);
    }
    return 0;
}

void BM_HistoryStoreLoad(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const BenchHistoryDir& dir = benchHistoryDir(files);
    double peakAboveStartMb = 0.0, resultMb = 0.0;
    std::size_t deltas = 0;
    for (auto _ : state) {
        // Reset the peak so that it measures this load alone.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = benchHistoryStatus("VmRSS:");
        kez::HistoricalRiskFactorStore store;
        store.root_dir = dir.path.string();
        store.filter_by_calendar = false;
        // Second argument 1: every file is read and parsed, but no section is compared, so that the
        // peak shows the load's own memory (the documents in hand) without the deltas it returns.
        if (state.range(1) == 1) store.curve_types = {"LocalVol"};
        benchmark::DoNotOptimize(store.load("2000-01-01", "2099-12-31", 1));
        deltas = store.deltas.size();
        peakAboveStartMb = std::max(peakAboveStartMb, (benchHistoryStatus("VmHWM:") - before) / 1024.0);
        // What stays resident with the store: its deltas, the result itself.
        resultMb = std::max(resultMb, (benchHistoryStatus("VmRSS:") - before) / 1024.0);
    }
    state.counters["deltas"] = static_cast<double>(deltas);
    state.counters["peak_MB_above_start"] = peakAboveStartMb;
    state.counters["result_MB"] = resultMb;
}
BENCHMARK(BM_HistoryStoreLoad)->Args({250, 0})->Args({2500, 0})->Args({250, 1})->Args({2500, 1})->Unit(benchmark::kMillisecond)->Iterations(2);

// Ten years of closes for 50 codes.
kez::valuation::MarketDataSnapshot benchHistorySnapshot() {
    kez::valuation::MarketDataSnapshot snapshot;
    const std::vector<std::string> days = benchHistoryWeekdays(2610);
    for (int c = 0; c < 50; ++c) {
        const std::string code = std::to_string(600000 + c) + ".SH";
        auto& closes = snapshot.close_price_history_[code];
        auto& yields = snapshot.dividend_yield_history_[code];
        for (std::size_t d = 0; d < days.size(); ++d) {
            closes[days[d]] = 10.0 + 0.001 * static_cast<double>(d);
            yields[days[d]] = 0.02;
        }
    }
    for (const std::string& day : days) snapshot.trading_dates_.insert(day);
    return snapshot;
}

void BM_HistoryClosePriceOnDate(benchmark::State& state) {
    const kez::valuation::MarketDataSnapshot snapshot = benchHistorySnapshot();
    const std::vector<std::string> days = benchHistoryWeekdays(2610);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snapshot.getClosePriceOnDate("600017.SH", days[i]));
        i = (i + 389) % days.size();
    }
}
BENCHMARK(BM_HistoryClosePriceOnDate)->Unit(benchmark::kMicrosecond);

void BM_HistoryDividendPerUnitYear(benchmark::State& state) {
    const kez::valuation::MarketDataSnapshot snapshot = benchHistorySnapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshot.getDividendPerUnit("600017.SH", "2015-01-01", "2015-12-31"));
}
BENCHMARK(BM_HistoryDividendPerUnitYear)->Unit(benchmark::kMicrosecond);

}  // namespace bench_history
}  // namespace
