// The raw builders against the direct construction of the same objects from the same quotes:
// quoted one-sided and two-sided forward points, a cross of two legs, a credit curve, and the
// bid/ask FX surface with its three curves; the cached FXVolSurface2 getter; a build against the
// size of the day file (linear in the entries it resolves, not in the file).

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/time/Period.hpp"

namespace {
namespace bench_rawbuilders {

namespace {

namespace fs = std::filesystem;
using kez::Date;
using kez::Period;
using kez::raw::Json;

const std::vector<std::string> kRawBuildersTenors = {"1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y"};

Json rawBuildersPoints(const std::string& id, const std::string& pair, double spot, double scale) {
    std::vector<double> points;
    for (std::size_t i = 0; i < kRawBuildersTenors.size(); ++i) points.push_back(-50.0 * (i + 1) * scale / 10000.0);
    return Json{{"curve_id", id},        {"ReferenceDate", "2025-01-02"}, {"Tenors", kRawBuildersTenors},
                {"ForwardPoints", points}, {"FXSpotRate", spot},           {"ScaleFactor", scale},
                {"Pair", pair}};
}

Json rawBuildersPoints2(const std::string& id, const std::string& pair, double bid, double ask) {
    std::vector<double> b, a;
    for (std::size_t i = 0; i < kRawBuildersTenors.size(); ++i) {
        b.push_back(-60.0 * (i + 1));
        a.push_back(-50.0 * (i + 1));
    }
    return Json{{"curve_id", id},        {"ReferenceDate", "2025-01-02"}, {"Tenors", kRawBuildersTenors},
                {"BidForwardPoints", b}, {"AskForwardPoints", a},          {"BidFXSpotRate", bid},
                {"AskFXSpotRate", ask},  {"Pair", pair}};
}

Json rawBuildersYield2(const std::string& id, double bid, double ask) {
    return Json{{"curve_id", id},
                {"ReferenceDate", "2025-01-02"},
                {"Tenors", {"1M", "3M", "6M", "1Y", "2Y"}},
                {"BidZeroRates", {bid, bid, bid, bid, bid}},
                {"AskZeroRates", {ask, ask, ask, ask, ask}}};
}

// The day: the inputs above, an FXVolSurface2 over them, and `padding` unrelated zero curves.
Json rawBuildersDay(int padding) {
    const Json bid = {{0.050, -0.004, 0.002, -0.008, 0.006},
                      {0.052, -0.005, 0.0025, -0.009, 0.007},
                      {0.054, -0.006, 0.003, -0.010, 0.008},
                      {0.056, -0.007, 0.0035, -0.011, 0.009}};
    Json ask = bid;
    for (auto& row : ask) row[0] = row[0].get<double>() + 0.004;
    Json zeros = Json::array();
    zeros.push_back({{"curve_id", "CNY"}, {"referenceDate", "2025-01-02"}, {"Tenors", {"1Y", "5Y"}},
                     {"ZeroRates", {0.03, 0.03}}});
    for (int i = 0; i < padding; ++i)
        zeros.push_back({{"curve_id", "PAD" + std::to_string(i)}, {"referenceDate", "2025-01-02"},
                         {"Tenors", {"1Y", "5Y"}}, {"ZeroRates", {0.02, 0.02}}});
    return Json{
        {"YieldCurve", zeros},
        {"YieldCurve2", {rawBuildersYield2("USD2", 0.045, 0.047), rawBuildersYield2("CNY2", 0.018, 0.020)}},
        {"FXForwardPointsCurve",
         {rawBuildersPoints("USDCNY", "USD/CNY", 7.2, 10000.0), rawBuildersPoints("USDJPY", "USD/JPY", 150.0, 100.0),
          {{"curve_id", "CNYJPY"}, {"Leg1", "USDCNY"}, {"Leg2", "USDJPY"}, {"CrossPair", "CNY/JPY"}}}},
        {"FXForwardPointsCurve2", {rawBuildersPoints2("USDCNY2", "USD/CNY", 7.19, 7.21)}},
        {"CreditCurve",
         {{{"curve_id", "CDS"}, {"referenceDate", "2025-01-02"}, {"yield_curve", "CNY"},
           {"Tenors", {"1Y", "3Y", "5Y"}}, {"Spreads", {100.0, 110.0, 120.0}}}}},
        {"FXVolSurface2",
         {{{"curve_id", "VOL2"},
           {"ReferenceDate", "2025-01-02"},
           {"Tenors", {"1M", "3M", "6M", "1Y"}},
           {"DeltaStrings", {"ATM", "25RR", "25BF", "10RR", "10BF"}},
           {"BidVolatilities", bid},
           {"AskVolatilities", ask},
           {"fx_forward_points_curve2", "USDCNY2"},
           {"foreign_rate_curve2", "USD2"},
           {"domestic_rate_curve2", "CNY2"}}}}};
}

class RawBuildersFixture {
public:
    explicit RawBuildersFixture(int padding)
        : m_path(fs::temp_directory_path() / ("kez_bench_rawb_" + std::to_string(::getpid()) + "_" +
                                              std::to_string(padding))) {
        fs::create_directories(m_path);
        std::ofstream(m_path / "KEZ_MARKET_DATA_20250102.json") << rawBuildersDay(padding).dump();
        manager.reset(new kez::RawMarketDataManager(m_path.string()));
        index = manager->loadDailyIndex(Date("2025-01-02"));
    }
    ~RawBuildersFixture() {
        std::error_code e;
        fs::remove_all(m_path, e);
    }
    const Json& entry(kez::raw::RawCurveKind kind, const std::string& id) const { return *index->findCurve(id, kind); }
    std::unique_ptr<kez::RawMarketDataManager> manager;
    boost::shared_ptr<const kez::raw::RawMarketDataIndex> index;

private:
    fs::path m_path;
};

RawBuildersFixture& rawBuildersFixture() {
    static RawBuildersFixture fixture(0);
    return fixture;
}

std::vector<Period> rawBuildersPeriods() {
    std::vector<Period> periods;
    for (const auto& t : kRawBuildersTenors) periods.emplace_back(t);
    return periods;
}

void BM_RawBuildFXPoints(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Json& e = f.entry(kez::raw::RawCurveKind::FXForwardPointsCurve, "USDCNY");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXForwardPointsCurve(e, f.index.get()));
}
BENCHMARK(BM_RawBuildFXPoints);

void BM_DirectFXPoints(benchmark::State& state) {
    const std::vector<Period> periods = rawBuildersPeriods();
    std::vector<double> points;
    for (std::size_t i = 0; i < periods.size(); ++i) points.push_back(-50.0 * (i + 1));
    const kez::Calendar calendar = kez::raw::calendarFromKey("China.IB");
    for (auto _ : state)
        benchmark::DoNotOptimize(boost::make_shared<kez::FXForwardPointsCurve>(Date("2025-01-02"), periods, points, 7.2,
                                                                               2, calendar, "USD/CNY", 10000.0));
}
BENCHMARK(BM_DirectFXPoints);

void BM_RawBuildFXPoints2(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Json& e = f.entry(kez::raw::RawCurveKind::FXForwardPointsCurve2, "USDCNY2");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXForwardPointsCurve2(e, f.index.get()));
}
BENCHMARK(BM_RawBuildFXPoints2);

void BM_DirectFXPoints2(benchmark::State& state) {
    const std::vector<Period> periods = rawBuildersPeriods();
    std::vector<double> b, a;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        b.push_back(-60.0 * (i + 1));
        a.push_back(-50.0 * (i + 1));
    }
    const kez::Calendar calendar = kez::raw::calendarFromKey("China.IB");
    for (auto _ : state)
        benchmark::DoNotOptimize(boost::make_shared<kez::FXForwardPointsCurve2>(
            Date("2025-01-02"), 7.19, b, 7.21, a, periods, 2, calendar, "USD/CNY", 0.0, 0.0));
}
BENCHMARK(BM_DirectFXPoints2);

void BM_RawBuildFXCross(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Json& e = f.entry(kez::raw::RawCurveKind::FXForwardPointsCurve, "CNYJPY");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXForwardPointsCurve(e, f.index.get()));
}
BENCHMARK(BM_RawBuildFXCross);

void BM_RawBuildCreditCurve(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Json& e = f.entry(kez::raw::RawCurveKind::CreditCurve, "CDS");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildCreditCurve(e, f.index.get()));
}
BENCHMARK(BM_RawBuildCreditCurve);

void BM_RawBuildFXVolSurface2(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Json& e = f.entry(kez::raw::RawCurveKind::FXVolSurface2, "VOL2");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXVolSurface2(e, f.index.get()));
}
BENCHMARK(BM_RawBuildFXVolSurface2);

void BM_RawCachedFXVolSurface2(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Date day("2025-01-02");
    f.manager->getFXVolSurface2("VOL2", day);
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->getFXVolSurface2("VOL2", day));
}
BENCHMARK(BM_RawCachedFXVolSurface2);

// The same cross build in day files of 10 to 10,000 unrelated entries: flat.
void BM_RawBuildFXCrossDaySize(benchmark::State& state) {
    RawBuildersFixture f(static_cast<int>(state.range(0)));
    const Json& e = f.entry(kez::raw::RawCurveKind::FXForwardPointsCurve, "CNYJPY");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXForwardPointsCurve(e, f.index.get()));
}
BENCHMARK(BM_RawBuildFXCrossDaySize)->Arg(10)->Arg(1000)->Arg(10000);

} // namespace
} // namespace bench_rawbuilders
} // namespace
