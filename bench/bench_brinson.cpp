/*
 * Times a Brinson attribution of a large synthetic stock book in two ways, so that the cost of
 * valuing the stocks can be told apart from the attribution arithmetic. One book is built on first
 * use and then only read by both benchmarks. The first turns it into positions before the loop and
 * times the free function; the second calls the portfolio's own method, which starts from the
 * stocks in each pass. Portfolio and benchmark meet through sector names, which must be spelled
 * alike on both sides.
 */
#include "kez/metrics/portfolio/EquityAttributionCalculator.hpp"
#include "kez/metrics/portfolio/EquityPortfolioAdapter.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace {
namespace bench_brinson {

// 10,000 stocks over 30 sectors against a 30-sector benchmark: the attribution alone (positions
// built beforehand) and the equity portfolio's whole entry, which values every stock first.
struct BrinsonBook {
    kez::metrics::EquityPortfolioAdapter portfolio{"BOOK"};
    std::vector<kez::metrics::EquityBenchmarkPosition> benchmark;
    kez::metrics::EquityMarketSnapshot end;

    BrinsonBook() {
        const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
        for (int i = 0; i < 10000; ++i) {
            // The cycles of 17, 97 and 30 share no factor and repeat together only after 49,470
            // stocks, so no two of the 10,000 have the same mix of figures and sector. The
            // security code is the same throughout; the "S" identifier tells them apart.
            auto spot = boost::make_shared<kez::EquitySpot>("600000", 100.0 + i % 17, 1, kez::Date(2, 1, 2025),
                                                            5.0 + (i % 97) * 0.25, 0.0, kez::Calendar(), act365);
            auto stock = boost::make_shared<kez::metrics::EquitySpotAdapter>(spot, "S" + std::to_string(i));
            stock->addClassification("sector", "SECTOR" + std::to_string(i % 30));
            portfolio.addStock(stock);
        }
        // The weights are equal and sum to 1. Returns step from -0.015 for SECTOR0 to 0.014 for
        // SECTOR29, and the snapshot repeats the figures of the position list, so the two
        // descriptions of the benchmark must be changed together.
        for (int s = 0; s < 30; ++s) {
            const std::string name = "SECTOR" + std::to_string(s);
            benchmark.push_back({name, 1.0 / 30.0, 0.001 * (s - 15)});
            end.benchmark_sector_weights[name] = 1.0 / 30.0;
            end.benchmark_sector_returns[name] = 0.001 * (s - 15);
        }
    }
};

const BrinsonBook& book() {
    static const BrinsonBook b;
    return b;
}

void BM_BrinsonAttribution10000Stocks(benchmark::State& state) {
    const BrinsonBook& b = book();
    const std::vector<kez::metrics::EquityPosition> positions = b.portfolio.buildEquityPositions();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kez::metrics::calculateBrinsonPortfolioAttribution(positions, b.benchmark, b.end, b.end));
}
BENCHMARK(BM_BrinsonAttribution10000Stocks)->Unit(benchmark::kMillisecond);

void BM_EquityPortfolioBrinson10000Stocks(benchmark::State& state) {
    const BrinsonBook& b = book();
    for (auto _ : state) benchmark::DoNotOptimize(b.portfolio.calculateBrinsonAttribution(b.benchmark, b.end, b.end));
}
BENCHMARK(BM_EquityPortfolioBrinson10000Stocks)->Unit(benchmark::kMillisecond);

} // namespace bench_brinson
} // namespace
