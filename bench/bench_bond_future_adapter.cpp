/*
 * Times three uses of a bond future adapter: repricing on a given curve, the full risk call and
 * the day's attribution. Each benchmark takes a fresh adapter from position() and attaches its
 * market inputs before the timed loop. Curves are handed over as raw pointers, so the local shared
 * pointers must stay alive until the loop ends. The risk benchmark also sets an environment
 * variable, and the attribution benchmark changes the working directory of the whole process, so
 * the order of setup and teardown matters there.
 */
#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {
namespace bench_bond_future_adapter {

const kez::Date kToday(15, 1, 2025);

boost::shared_ptr<kez::YieldCurve> flatCurve(double r) {
    std::vector<kez::Date> dates;
    // Pillars are whole multiples of 365 days rather than calendar anniversaries, so under the
    // Act/365 Fixed counter set below pillar y lies at exactly y years.
    for (int y = 1; y <= 30; ++y) dates.push_back(kToday + 365 * y);
    auto c = boost::make_shared<kez::YieldCurve>(kToday, dates, std::vector<double>(dates.size(), r), kez::Continuous,
                                                 1, 2);
    c->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return c;
}

// A long position of 10 contracts on a 3-bond basket, traded at 98.5.
kez::metrics::BondFutureAdapter position() {
    auto f = boost::make_shared<kez::BondFuture>(boost::shared_ptr<kez::Calendar>(), kToday, kez::Period("10Y"),
                                                 kez::Date(1, 6, 2025), 0.03, 1,
                                                 kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6);
    auto cal = boost::make_shared<kez::Calendar>();
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    // The basket matures 9, 10 and 8 years after kToday, with coupons of 2.5, 3.1 and 2.8 % around
    // the 3 % given to the future.
    f->SetDeliverableBonds({boost::make_shared<kez::FixedRateBond>(cal, kToday, kez::Date(15, 1, 2034), kez::Annual, 0.025, dc),
                            boost::make_shared<kez::FixedRateBond>(cal, kToday, kez::Date(15, 1, 2035), kez::Annual, 0.031, dc),
                            boost::make_shared<kez::FixedRateBond>(cal, kToday, kez::Date(15, 1, 2033), kez::Annual, 0.028, dc)});
    // Attribute values are text, so the numbers go in as strings. They are set before the adapter
    // is built on the future.
    f->SetAttribute("fut_traded_price", "98.5");
    f->SetAttribute("fut_contracts", "10");
    return kez::metrics::BondFutureAdapter(f, "T2506", "TR1");
}

// The revaluation the VaR and PFE workers run on each scenario curve.
void BM_BondFuturePriceWithCurve(benchmark::State& state) {
    const kez::metrics::BondFutureAdapter a = position();
    const auto curve = flatCurve(0.021);
    for (auto _ : state) benchmark::DoNotOptimize(a.calculatePriceWithCurve(curve.get()));
}
BENCHMARK(BM_BondFuturePriceWithCurve);

// The full risk call: DV01, convexity, CTD switch, theta, and VaR and ES at 3 levels x 4 horizons
// with 5,000 scenarios each, on 8 workers.
void BM_BondFutureRiskMetrics(benchmark::State& state) {
    kez::metrics::BondFutureAdapter a = position();
    const auto curve = flatCurve(0.021);
    // Only the raw pointer is passed; the local curve is what keeps the object alive during the
    // timed calls.
    a.setValuationCurve(curve.get());
    a.setMonteCarloSimulationCount(5000);
    // The last argument, 1, replaces a value already in the environment, so the worker count does
    // not depend on the shell that started the run.
    setenv("KEZ_NUM_THREADS", "8", 1);
    for (auto _ : state) benchmark::DoNotOptimize(a.calculateRiskMetrics());
    unsetenv("KEZ_NUM_THREADS");
}
// Wall time is reported because CPU time of the calling thread would miss the work done on the
// other workers. Iterations(1) fixes the run at a single risk call.
BENCHMARK(BM_BondFutureRiskMetrics)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The day's attribution with a key-rate file of six tenors for the instrument: the file is read once
// per call, whatever the number of horizons it explains.
void BM_BondFutureAttributionWithKeyRateFile(benchmark::State& state) {
    // The old directory is saved before anything changes, because the path has to be put back
    // after the loop.
    const auto previous = std::filesystem::current_path();
    // The process id in the name keeps two runs at the same time from sharing, and deleting, one
    // directory.
    const auto root = std::filesystem::temp_directory_path() / ("kez_bench_bfkrd_" + std::to_string(::getpid()));
    const auto dir = root / "kez-valuation-engine" / "market_data" / "snapshots" / "cache";
    std::filesystem::create_directories(dir);
    {
        // The enclosing braces end the stream's life here, which flushes and closes the file
        // before the adapter reads it.
        std::ofstream out(dir / "bond_future_krd.csv");
        out << "instrument,date,tenor,krd\n";
        // A row reads T2506,2025-01-15,1Y,0.5. The instrument must match the code given in
        // position(), and the date the one passed to setTradeDates below.
        for (const char* t : {"1Y", "2Y", "3Y", "5Y", "7Y", "10Y"}) out << "T2506,2025-01-15," << t << ",0.5\n";
    }
    // The adapter is not told where the file is, so the switch to root has to come before the
    // timed calls.
    std::filesystem::current_path(root);
    kez::metrics::BondFutureAdapter a = position();
    // The curve moves up 10 basis points from yesterday to today, and the futures price from 98.0
    // to the traded 98.5, so the day has changes to explain.
    const auto today = flatCurve(0.021), yesterday = flatCurve(0.02);
    a.setValuationCurve(today.get());
    a.SetPreviousCurve(yesterday.get());
    a.SetPreviousFuturesPrice(98.0);
    a.setTradeDates("", "2025-01-15");
    for (auto _ : state) benchmark::DoNotOptimize(a.calculateAttributionMetrics());
    // The working directory is restored before root is removed, so the process does not stand in a
    // deleted directory and later benchmarks resolve relative paths as before.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_BondFutureAttributionWithKeyRateFile)->Unit(benchmark::kMicrosecond);

} // namespace bench_bond_future_adapter
} // namespace
