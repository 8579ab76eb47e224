// The raw builders against the direct construction of the same objects from the same quotes:
// quoted one-sided and two-sided forward points, a cross of two legs, a credit curve, the bid/ask
// FX surface with its three curves and an equity local volatility; the cached FXVolSurface2
// getter; a build against the size of the day file (linear in the entries it resolves, not in the
// file). A direct construction builds everything its raw build resolves, from the same quotes.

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
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/LocalVol.hpp"

#include <cmath>

namespace {
namespace bench_rawbuilders {

namespace {

namespace fs = std::filesystem;
using kez::Date;
using kez::Period;
using kez::raw::Json;

// One forward point goes with each tenor, so the length of this list fixes the length of the point
// vectors in the JSON entries and in the direct benchmarks. Eight tenors with a step of -50 run
// from -50 to -400.
const std::vector<std::string> kRawBuildersTenors = {"1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y"};

Json rawBuildersPoints(const std::string& id, const std::string& pair, double spot, double scale) {
    std::vector<double> points;
    // The points are scaled so that both pairs carry the same shift: with scale 10000 the first
    // point is -50, with scale 100 it is -0.5, and either one divided by its scale is -0.005.
    for (std::size_t i = 0; i < kRawBuildersTenors.size(); ++i) points.push_back(-50.0 * (i + 1) * scale / 10000.0);
    return Json{{"curve_id", id},        {"ReferenceDate", "2025-01-02"}, {"Tenors", kRawBuildersTenors},
                {"ForwardPoints", points}, {"FXSpotRate", spot},           {"ScaleFactor", scale},
                {"Pair", pair}};
}

// Bid points step by -60 and ask points by -50, so the bid stays below the ask at each tenor: -60
// against -50 at 1M, -480 against -400 at 2Y. BM_DirectFXPoints2 and BM_DirectFXVolSurface2 repeat
// these numbers and have to follow a change here.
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

// A flat two-sided zero curve, one bid and one ask rate repeated over five tenors.
// BM_DirectFXVolSurface2 writes the same curves as vectors of five equal values.
Json rawBuildersYield2(const std::string& id, double bid, double ask) {
    return Json{{"curve_id", id},
                {"ReferenceDate", "2025-01-02"},
                {"Tenors", {"1M", "3M", "6M", "1Y", "2Y"}},
                {"BidZeroRates", {bid, bid, bid, bid, bid}},
                {"AskZeroRates", {ask, ask, ask, ask, ask}}};
}

// Equity option quotes on 2025-01-02: puts 80/90, calls 100/110/120 on three expiries, spot 100,
// dividend yield 1 %, premiums from a smile in the log strike over the "CNY" zero curve's rate.
struct RawBuildersOptionQuotes {
    // Parallel vectors with one element per quote, fifteen in all. expiries and types are the
    // texts for the JSON entry; dates and codes state the same facts in the form the LocalVol
    // constructor takes, so both benchmarks draw on one set of quotes.
    std::vector<std::string> expiries, types;
    std::vector<Date> dates;
    std::vector<std::int32_t> codes;
    std::vector<double> strikes, premiums;
};

RawBuildersOptionQuotes rawBuildersOptionQuotes() {
    RawBuildersOptionQuotes q;
    const Date reference("2025-01-02");
    for (const char* expiry : {"2025-04-02", "2025-07-02", "2026-01-02"})
        for (double K : {80.0, 90.0, 100.0, 110.0, 120.0}) {
            const Date date(expiry);
            // Year fraction on a 365-day basis: 2025-04-02 is 90 days after the reference date, so
            // T = 90 / 365 = 0.2466.
            const double T = (date.SerialNumber() - reference.SerialNumber()) / 365.0;
            const int type = K < 100 ? 1 : 0;
            // The volatility is 0.2 at strike 100 and rises on both sides: for K = 80, x = -0.2231
            // and the volatility is 0.2 + 0.1 * 0.0498 = 0.2050.
            const double x = std::log(K / 100.0);
            q.expiries.push_back(expiry);
            q.types.push_back(type == 1 ? "Put" : "Call");
            q.dates.push_back(date);
            q.codes.push_back(type);
            q.strikes.push_back(K);
            // The rate 0.03, the dividend yield 0.01 and the spot 100 have to agree with the CNY
            // curve and with Dividend and Spot in the JSON entry; otherwise the premiums would
            // belong to another market than the one they are used in.
            q.premiums.push_back(kez::BSVanilla(type, K, 0.2 + 0.1 * x * x, T, T, 0.03, 0.01, 100.0).Price());
        }
    return q;
}

// Carries the quotes as premiums, with UsingImpVols false, and refers to its zero curve by the id
// CNY, which rawBuildersDay therefore has to define.
Json rawBuildersLocalVolEntry() {
    const RawBuildersOptionQuotes q = rawBuildersOptionQuotes();
    return Json{{"curve_id", "LV"},        {"ReferenceDate", "2025-01-02"}, {"ExpiryDates", q.expiries},
                {"OptionTypes", q.types},  {"Strikes", q.strikes},          {"Premiums", q.premiums},
                {"Spot", 100.0},           {"Dividend", 0.01},              {"risk_free_rate_curve", "CNY"},
                {"UsingImpVols", false}};
}

// The day: the inputs above, an FXVolSurface2 over them, and `padding` unrelated zero curves.
Json rawBuildersDay(int padding) {
    // One row per volatility tenor, 1M to 1Y, and one column per delta string in the order ATM,
    // 25RR, 25BF, 10RR, 10BF.
    const Json bid = {{0.050, -0.004, 0.002, -0.008, 0.006},
                      {0.052, -0.005, 0.0025, -0.009, 0.007},
                      {0.054, -0.006, 0.003, -0.010, 0.008},
                      {0.056, -0.007, 0.0035, -0.011, 0.009}};
    Json ask = bid;
    // Widens the at-the-money column alone, so a bid of 0.050 becomes an ask of 0.054. The risk
    // reversals and butterflies have the same value on both sides.
    for (auto& row : ask) row[0] = row[0].get<double>() + 0.004;
    Json zeros = Json::array();
    zeros.push_back({{"curve_id", "CNY"}, {"referenceDate", "2025-01-02"}, {"Tenors", {"1Y", "5Y"}},
                     {"ZeroRates", {0.03, 0.03}}});
    // The ids PAD0, PAD1 and so on are named by no other entry, so they make the file larger
    // without adding to what a build resolves. With padding 0 the array holds the CNY curve alone.
    for (int i = 0; i < padding; ++i)
        zeros.push_back({{"curve_id", "PAD" + std::to_string(i)}, {"referenceDate", "2025-01-02"},
                         {"Tenors", {"1Y", "5Y"}}, {"ZeroRates", {0.02, 0.02}}});
    // Entries refer to one another by id: CNYJPY names its two legs and has no quotes of its own,
    // and VOL2 names one two-sided points curve and two two-sided zero curves. Renaming an id
    // means changing the entries that name it and the benchmarks that look it up.
    return Json{
        {"YieldCurve", zeros},
        {"YieldCurve2", {rawBuildersYield2("USD2", 0.045, 0.047), rawBuildersYield2("CNY2", 0.018, 0.020)}},
        {"FXForwardPointsCurve",
         {rawBuildersPoints("USDCNY", "USD/CNY", 7.2, 10000.0), rawBuildersPoints("USDJPY", "USD/JPY", 150.0, 100.0),
          {{"curve_id", "CNYJPY"}, {"Leg1", "USDCNY"}, {"Leg2", "USDJPY"}, {"CrossPair", "CNY/JPY"}}}},
        {"FXForwardPointsCurve2", {rawBuildersPoints2("USDCNY2", "USD/CNY", 7.19, 7.21)}},
        {"LocalVol", {rawBuildersLocalVolEntry()}},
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

// Owns a temporary directory with one day file, and the manager and index that read it. entry()
// hands out references into the index, so they must not be used after the fixture is gone unless
// the index is kept alive separately.
class RawBuildersFixture {
public:
    // The process id and the padding form the directory name, which keeps concurrent runs and
    // different sizes apart. Two live fixtures with the same padding in one process would share a
    // directory, and the first one destroyed would delete it.
    explicit RawBuildersFixture(int padding)
        : m_path(fs::temp_directory_path() / ("kez_bench_rawb_" + std::to_string(::getpid()) + "_" +
                                              std::to_string(padding))) {
        fs::create_directories(m_path);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the manager reads it. The date in the file name is the day loaded below.
        std::ofstream(m_path / "KEZ_MARKET_DATA_20250102.json") << rawBuildersDay(padding).dump();
        manager.reset(new kez::RawMarketDataManager(m_path.string()));
        index = manager->loadDailyIndex(Date("2025-01-02"));
    }
    ~RawBuildersFixture() {
        // Given an error_code, remove_all reports a file system failure through it instead of
        // throwing. That matters in a destructor, where an escaping exception would end the
        // program.
        std::error_code e;
        fs::remove_all(m_path, e);
    }
    // The id must be present under the given kind, as the result of the lookup is dereferenced
    // directly.
    const Json& entry(kez::raw::RawCurveKind kind, const std::string& id) const { return *index->findCurve(id, kind); }
    std::unique_ptr<kez::RawMarketDataManager> manager;
    boost::shared_ptr<const kez::raw::RawMarketDataIndex> index;

private:
    fs::path m_path;
};

// One fixture without padding, shared by the benchmarks that do not vary the file size. It is
// built on first use, before the caller's timed loop, and its destructor removes the directory at
// normal exit.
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
    // Goes to the loader's build method and not to a manager getter like the cached one timed in
    // BM_RawCachedFXVolSurface2. The index is passed along so that ids named in an entry can be
    // resolved.
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXForwardPointsCurve(e, f.index.get()));
}
BENCHMARK(BM_RawBuildFXPoints);

void BM_DirectFXPoints(benchmark::State& state) {
    const std::vector<Period> periods = rawBuildersPeriods();
    std::vector<double> points;
    // Same values as the USDCNY entry, where the factor scale / 10000 is 1.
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
    // This entry has leg ids and no quotes, so the build has to resolve USDCNY and USDJPY through
    // the index. From their spots, 7.2 and 150, one CNY is worth 150 / 7.2 = 20.83 JPY.
    const Json& e = f.entry(kez::raw::RawCurveKind::FXForwardPointsCurve, "CNYJPY");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXForwardPointsCurve(e, f.index.get()));
}
BENCHMARK(BM_RawBuildFXCross);

// The two legs from their quotes, then the cross of them.
void BM_DirectFXCross(benchmark::State& state) {
    const std::vector<Period> periods = rawBuildersPeriods();
    std::vector<double> cny, jpy;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        cny.push_back(-50.0 * (i + 1));
        // What rawBuildersPoints yields for scale 100: -50 * 100 / 10000 = -0.5 per step.
        jpy.push_back(-0.5 * (i + 1));
    }
    const kez::Calendar calendar = kez::raw::calendarFromKey("China.IB");
    const int method = kez::raw::parseInterpolationMethod("LINEARINTERPOLATION");
    const Date reference("2025-01-02");
    for (auto _ : state) {
        // Both legs are built inside the loop because the raw build resolves them from their
        // quotes too; moved out, the loop would time the cross alone.
        const kez::FXForwardPointsCurve first(reference, periods, cny, 7.2, method, calendar, "USD/CNY", 10000.0);
        const kez::FXForwardPointsCurve second(reference, periods, jpy, 150.0, method, calendar, "USD/JPY", 100.0);
        benchmark::DoNotOptimize(boost::make_shared<kez::FXForwardPointsCurve>(
            first, second, kez::Calendar(), first.m_referenceDate, "CNY/JPY", 0.0, 0.0, kez::CrossOptions()));
    }
}
BENCHMARK(BM_DirectFXCross);

void BM_RawBuildCreditCurve(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Json& e = f.entry(kez::raw::RawCurveKind::CreditCurve, "CDS");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildCreditCurve(e, f.index.get()));
}
BENCHMARK(BM_RawBuildCreditCurve);

// The "CNY" zero curve from its quotes, then the credit curve over it.
void BM_DirectCreditCurve(benchmark::State& state) {
    const Date reference("2025-01-02");
    const std::vector<Period> periods = {Period("1Y"), Period("5Y")};
    const std::vector<double> rates = {0.03, 0.03};
    const kez::Calendar calendar = kez::raw::calendarFromKey("China.IB");
    const kez::DayCounter dayCounter = kez::raw::parseDayCounter("Act365Fixed");
    const int method = kez::raw::parseInterpolationMethod("LINEARINTERPOLATION");
    // A std::map orders its keys as text. For these three tenors that is also the order of
    // maturity, but 10Y would come before 1Y.
    const std::map<std::string, double> spreads = {{"1Y", 100.0}, {"3Y", 110.0}, {"5Y", 120.0}};
    for (auto _ : state) {
        // Built in the loop to match the raw build, whose entry names the CNY curve instead of
        // holding its rates.
        const auto discount = boost::make_shared<kez::YieldCurve>(reference, periods, rates, kez::NoFrequency, 0,
                                                                  method, calendar, dayCounter, reference);
        benchmark::DoNotOptimize(boost::make_shared<kez::CreditCurve>(reference, spreads, discount, 0.4, 3, method,
                                                                      boost::make_shared<kez::Calendar>(), 6, 1));
    }
}
BENCHMARK(BM_DirectCreditCurve);

void BM_RawBuildFXVolSurface2(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Json& e = f.entry(kez::raw::RawCurveKind::FXVolSurface2, "VOL2");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXVolSurface2(e, f.index.get()));
}
BENCHMARK(BM_RawBuildFXVolSurface2);

// The two-sided points, the two two-sided zero curves, then the surface over them.
void BM_DirectFXVolSurface2(benchmark::State& state) {
    const Date reference("2025-01-02");
    const std::vector<Period> pointTenors = rawBuildersPeriods();
    std::vector<double> bidPoints, askPoints;
    for (std::size_t i = 0; i < pointTenors.size(); ++i) {
        bidPoints.push_back(-60.0 * (i + 1));
        askPoints.push_back(-50.0 * (i + 1));
    }
    const std::vector<Period> zeroTenors = {Period("1M"), Period("3M"), Period("6M"), Period("1Y"), Period("2Y")};
    const std::vector<Period> volTenors = {Period("1M"), Period("3M"), Period("6M"), Period("1Y")};
    const std::vector<std::string> deltas = {"ATM", "25RR", "25BF", "10RR", "10BF"};
    // Same numbers as bid in rawBuildersDay. The two tables have to change together, or the raw
    // and the direct benchmark no longer build the same surface.
    const double bid[4][5] = {{0.050, -0.004, 0.002, -0.008, 0.006},
                              {0.052, -0.005, 0.0025, -0.009, 0.007},
                              {0.054, -0.006, 0.003, -0.010, 0.008},
                              {0.056, -0.007, 0.0035, -0.011, 0.009}};
    kez::XMatrix bidMatrix(4, 5), askMatrix(4, 5);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 5; ++j) {
            bidMatrix.at(i, j) = bid[i][j];
            // Column 0 is ATM, the one column where the ask differs from the bid, as in the day
            // file.
            askMatrix.at(i, j) = j == 0 ? bid[i][j] + 0.004 : bid[i][j];
        }
    const kez::Calendar calendar = kez::raw::calendarFromKey("China.IB");
    const int method = kez::raw::parseInterpolationMethod("LINEARINTERPOLATION");
    const int variable = kez::raw::parseInterpolatedVariable("SIMPLERATES");
    const auto dayCounter = static_cast<std::int32_t>(kez::raw::parseDayCounter("Act365Fixed").convention());
    const int target = kez::raw::parseCalculatedTarget("CCY1");
    const int smile = kez::raw::parseSmileInterpolation("CUBICSPLINE");
    // One delta type and one at-the-money type per volatility tenor, so both vectors take their
    // size from volTenors.
    const std::vector<std::int32_t> deltaTypes(volTenors.size(), 1), atmTypes(volTenors.size(), 2);
    for (auto _ : state) {
        // The raw entry names these points and the two zero curves by id, so all three are built
        // in the loop here as well. Each rate vector below needs five values, one per zero tenor.
        const kez::FXForwardPointsCurve2 points(reference, 7.19, bidPoints, 7.21, askPoints, pointTenors, method,
                                                calendar, "USD/CNY", 0.0, 0.0);
        const kez::YieldCurve2 foreign(reference, zeroTenors, std::vector<double>(5, 0.045),
                                       std::vector<double>(5, 0.047), kez::NoFrequency, variable, method, calendar,
                                       dayCounter, reference);
        const kez::YieldCurve2 domestic(reference, zeroTenors, std::vector<double>(5, 0.018),
                                        std::vector<double>(5, 0.020), kez::NoFrequency, variable, method, calendar,
                                        dayCounter, reference);
        benchmark::DoNotOptimize(boost::make_shared<kez::FXVolSurface2>(
            reference, volTenors, deltas, bidMatrix, askMatrix, points, foreign, domestic, target, smile, deltaTypes,
            atmTypes, 0.0, 0.0, calendar, kez::ModifiedFollowing, true, reference, "USD/CNY"));
    }
}
BENCHMARK(BM_DirectFXVolSurface2);

void BM_RawBuildLocalVol(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Json& e = f.entry(kez::raw::RawCurveKind::LocalVol, "LV");
    // Builds once before timing to check that a result comes back. After SkipWithError the loop
    // over state runs no iterations and the benchmark is reported as an error, so a failed build
    // is not mistaken for a fast one.
    if (!f.manager->loader().buildLocalVol(e, f.index.get())) state.SkipWithError("the local volatility does not build");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildLocalVol(e, f.index.get()));
}
BENCHMARK(BM_RawBuildLocalVol)->Unit(benchmark::kMicrosecond);

// The "CNY" zero curve from its quotes, then the local volatility over it.
void BM_DirectLocalVol(benchmark::State& state) {
    const Date reference("2025-01-02");
    const RawBuildersOptionQuotes q = rawBuildersOptionQuotes();
    const std::vector<Period> periods = {Period("1Y"), Period("5Y")};
    const kez::Calendar calendar = kez::raw::calendarFromKey("China.IB");
    const kez::DayCounter dayCounter = kez::raw::parseDayCounter("Act365Fixed");
    const int method = kez::raw::parseInterpolationMethod("LINEARINTERPOLATION");
    for (auto _ : state) {
        // The flat rate of 0.03 is the one the premiums in q were computed with, and the same as
        // in the CNY entry.
        const kez::YieldCurve riskFree(reference, periods, {0.03, 0.03}, kez::NoFrequency, 0, method, calendar,
                                       dayCounter, reference);
        benchmark::DoNotOptimize(boost::make_shared<kez::LocalVol>(
            reference, 100.0, q.dates, q.codes, q.strikes, q.premiums, riskFree, 0.01, 4, 6, std::string(), calendar,
            kez::Following, reference, std::vector<double>(), 3, false, false, kez::LocalVol::Guesses()));
    }
}
BENCHMARK(BM_DirectLocalVol)->Unit(benchmark::kMicrosecond);

void BM_RawCachedFXVolSurface2(benchmark::State& state) {
    auto& f = rawBuildersFixture();
    const Date day("2025-01-02");
    // Makes the first request outside the loop, so the timed calls find the surface cached;
    // without it the first iteration would carry the whole build.
    f.manager->getFXVolSurface2("VOL2", day);
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->getFXVolSurface2("VOL2", day));
}
BENCHMARK(BM_RawCachedFXVolSurface2);

// The same cross build in day files of 10 to 10,000 unrelated entries: flat.
void BM_RawBuildFXCrossDaySize(benchmark::State& state) {
    // Each run of this function writes, loads and finally deletes a day file of its own, all
    // outside the timed loop. The local fixture is gone before the next run starts, so repeated
    // runs of one size do not meet in the same directory.
    RawBuildersFixture f(static_cast<int>(state.range(0)));
    const Json& e = f.entry(kez::raw::RawCurveKind::FXForwardPointsCurve, "CNYJPY");
    for (auto _ : state) benchmark::DoNotOptimize(f.manager->loader().buildFXForwardPointsCurve(e, f.index.get()));
}
// The argument is the padding, read through state.range(0). None of the three sizes is 0, so these
// directories differ from that of the shared fixture.
BENCHMARK(BM_RawBuildFXCrossDaySize)->Arg(10)->Arg(1000)->Arg(10000);

} // namespace
} // namespace bench_rawbuilders
} // namespace
