/*
 * Builds one attribution position per stock from its signed present value and classifications,
 * then hands the list to the Brinson calculation.
 */
#include "kez/metrics/portfolio/EquityPortfolioAdapter.hpp"

namespace kez {
namespace metrics {

std::vector<EquityPosition> EquityPortfolioAdapter::buildEquityPositions() const {
    std::vector<EquityPosition> positions;
    positions.reserve(members().size());
    double total = 0.0;
    for (const boost::shared_ptr<EquitySpotAdapter>& stock : members()) {
        EquityPosition position;
        position.adapter = stock;
        // The PV record's figure, read without building the stock's whole valuation list.
        position.market_value = stock->signedPresentValue();
        total += position.market_value;
        position.sector = stock->getClassification("sector");
        position.style_bucket = stock->getClassification("style_bucket");
        positions.push_back(std::move(position));
    }
    // Shares need the finished total, hence a second pass. Values of 300 and -100 give weights of
    // 1.5 and -0.5; when the total is not above zero, all weights stay 0.
    if (total > 0.0)
        for (EquityPosition& position : positions) position.weight = position.market_value / total;
    return positions;
}

std::vector<MetricResult> EquityPortfolioAdapter::calculateBrinsonAttribution(
    const std::vector<EquityBenchmarkPosition>& benchmark, const EquityMarketSnapshot& start,
    const EquityMarketSnapshot& end) const {
    return calculateBrinsonPortfolioAttribution(buildEquityPositions(), benchmark, start, end);
}

} // namespace metrics
} // namespace kez
