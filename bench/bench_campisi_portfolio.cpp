#include "kez/bonds/FixedRateBond.hpp"
#include "kez/metrics/bonds/CampisiAttribution.hpp"
#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"

#include "../tests/cpp/support/FixedRateBondPosition.hpp"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace {
namespace bench_campisi_portfolio {

const kez::Date kVal(15, 1, 2025);

// Bonds of 1 to 30 years in five buckets, each with yesterday's market so that its own Campisi
// decomposition runs in full; rates moved 20bp and twisted since the start snapshot.
kez::metrics::BondPortfolioAdapter portfolio(int count) {
    kez::metrics::BondPortfolioAdapter book("BOOK");
    const auto start = kezsupport::flatScenarioCurve(kVal, 0.03);
    for (int p = 0; p < count; ++p) {
        const int years = 1 + p % 30;
        auto bond = boost::make_shared<kez::FixedRateBond>(kVal, kVal.Advance(years, kez::Years), kez::Annual,
                                                           0.01 + 0.00005 * p, kez::INTEREST, kez::Date(), 100.0,
                                                           kez::DayCounter(kez::DayCounter::Act365Fixed));
        auto adapter = boost::make_shared<kez::metrics::BondAdapter>(bond, "B" + std::to_string(p));
        adapter->setValuationCurve(kezsupport::flatScenarioCurve(kVal, 0.032));
        adapter->setPreviousMarketData(start, start);
        adapter->addClassification("bucket_key", "BKT" + std::to_string(p % 5));
        book.addBond(adapter);
    }
    return book;
}

// Campisi attribution of {bonds, key-rate durations on} against the synthetic proxy, key tenors 1Y
// to 30Y.
void BM_CampisiPortfolioAttribution(benchmark::State& state) {
    const kez::metrics::BondPortfolioAdapter book = portfolio(static_cast<int>(state.range(0)));
    kez::metrics::CampisiMarketDataSnapshot s0, s1;
    s0.benchmark_curve = kezsupport::flatScenarioCurve(kVal, 0.03);
    s1.benchmark_curve = kezsupport::flatScenarioCurve(kVal, 0.032);
    const std::vector<std::string> tenors = {"1Y", "2Y", "5Y", "10Y", "30Y"};
    const bool krd = kez::metrics::BondAdapter::isKrdCalculationEnabled();
    kez::metrics::BondAdapter::setKrdCalculationEnabled(state.range(1) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(book.calculateCampisiAttribution(s0, s1, tenors));
    kez::metrics::BondAdapter::setKrdCalculationEnabled(krd);
}
BENCHMARK(BM_CampisiPortfolioAttribution)
    ->Args({50, 1})
    ->Args({500, 0})
    ->Args({500, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace bench_campisi_portfolio
} // namespace
