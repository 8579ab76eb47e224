/*
 * Turns the book's bonds into Campisi positions and passes them, with both market snapshots, to
 * the portfolio attribution. Positions and dirty prices are built in one pass and must stay
 * parallel, since the price at an index belongs to the bond at that index.
 */
#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"

namespace kez {
namespace metrics {

std::vector<MetricResult> BondPortfolioAdapter::calculateCampisiAttribution(const CampisiMarketDataSnapshot& start,
                                                                            const CampisiMarketDataSnapshot& end,
                                                                            const std::vector<std::string>& keyTenors) const {
    std::vector<double> dirtyPrices;
    const std::vector<BondPosition> positions = buildCampisiPositions(dirtyPrices);
    return calculateCampisiPortfolioAttribution(positions, {}, start, end, keyTenors, dirtyPrices);
}

std::vector<BondPosition> BondPortfolioAdapter::buildCampisiPositions(std::vector<double>& dirtyPrices) const {
    std::vector<BondPosition> positions;
    positions.reserve(members().size());
    // Prices are appended after whatever the caller's vector already holds, so its current size
    // counts towards the capacity.
    dirtyPrices.reserve(dirtyPrices.size() + members().size());
    for (const boost::shared_ptr<BondAdapter>& bond : members()) {
        double dirty = 0.0;
        for (const MetricResult& r : bond->calculateValuationMetrics()) {
            if (r.metric_ == Metric::DIRTY_PRICE) {
                dirty = r.value;
                break;
            }
        }
        BondPosition p;
        p.adapter = bond;
        p.notional = bond->getNotional();
        // A dirty price of 102.5 on a notional of 1,000,000 gives 1,025,000; a bond without a
        // DIRTY_PRICE record gets 0.
        p.market_value = dirty / 100.0 * p.notional;
        const std::map<std::string, std::string> classes = bond->getAllClassifications();
        // A missing classification becomes an empty string, and find() leaves the map unchanged.
        const auto text = [&classes](const char* key) {
            const auto it = classes.find(key);
            return it == classes.end() ? std::string() : it->second;
        };
        p.sector = text("sector");
        p.rating = text("rating");
        p.bucket_key = text("bucket_key");
        positions.push_back(std::move(p));
        dirtyPrices.push_back(dirty);
    }
    return positions;
}

} // namespace metrics
} // namespace kez
