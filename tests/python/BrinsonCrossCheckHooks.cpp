/*
 * Builds an equity book and a benchmark from parallel lists, runs the Brinson attribution on them
 * and returns the record values in the order they come. The benchmark is handed over twice, as a
 * list of positions and as the sector maps of the end snapshot, and the two must agree.
 */
#include "BrinsonCrossCheckHooks.hpp"

#include "kez/metrics/portfolio/EquityPortfolioAdapter.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

std::vector<double> brinsonPortfolioAttribution(const std::vector<double>& marketValues,
                                                const std::vector<double>& spots,
                                                const std::vector<std::string>& sectors,
                                                const std::vector<std::string>& benchmarkSectors,
                                                const std::vector<double>& benchmarkWeights,
                                                const std::vector<double>& benchmarkReturns) {
    // The loops below index these lists by the length of another, so a shorter one would be read
    // past its end.
    if (spots.size() != marketValues.size() || sectors.size() != marketValues.size())
        throw std::invalid_argument("brinsonPortfolioAttribution: marketValues, spots and sectors differ in length");
    if (benchmarkWeights.size() != benchmarkSectors.size() || benchmarkReturns.size() != benchmarkSectors.size())
        throw std::invalid_argument("brinsonPortfolioAttribution: benchmark lists differ in length");
    using namespace kez::metrics;
    EquityPortfolioAdapter book("XCHECK");
    for (std::size_t i = 0; i < marketValues.size(); ++i) {
        // The quantity is market value over spot, so that quantity times spot gives the market
        // value back: 1,000,000 at 25 is 40,000 shares. A spot of zero has no usable quantity. The
        // stocks share one code and differ by the adapter's id, S0, S1 and so on.
        auto spot = boost::make_shared<kez::EquitySpot>("600000", marketValues[i] / spots[i], 1, kez::Date(2, 1, 2025),
                                                        spots[i], 0.0, kez::Calendar(),
                                                        kez::DayCounter(kez::DayCounter::Act365Fixed));
        auto stock = boost::make_shared<EquitySpotAdapter>(spot, "S" + std::to_string(i));
        // An empty sector is left unset, so the adapter sees a stock without a classification, not
        // one classified as "".
        if (!sectors[i].empty()) stock->addClassification("sector", sectors[i]);
        book.addStock(stock);
    }
    std::vector<EquityBenchmarkPosition> benchmark;
    EquityMarketSnapshot end;
    for (std::size_t i = 0; i < benchmarkSectors.size(); ++i) {
        benchmark.push_back({benchmarkSectors[i], benchmarkWeights[i], benchmarkReturns[i]});
        // A repeated sector would stay as two rows in the list, but here the later row overwrites
        // the earlier one.
        end.benchmark_sector_weights[benchmarkSectors[i]] = benchmarkWeights[i];
        end.benchmark_sector_returns[benchmarkSectors[i]] = benchmarkReturns[i];
    }
    std::vector<double> values;
    for (const MetricResult& r : book.calculateBrinsonAttribution(benchmark, EquityMarketSnapshot(), end))
        values.push_back(r.value);
    return values;
}
