/*
 * Turns each bond of the portfolio into a position record and passes the records, with the two
 * market snapshots and the key tenors, to the portfolio attribution. The positions and dirty
 * prices are filled in the same pass, so that entry i of both belongs to the same bond.
 */
#include "kez/metrics/BondPortfolioAdapter.hpp"

namespace kez {
namespace metrics {

std::vector<MetricResult> BondPortfolioAdapter::calculateCampisiAttribution(const CampisiMarketDataSnapshot& start,
                                                                            const CampisiMarketDataSnapshot& end,
                                                                            const std::vector<std::string>& keyTenors) const {
    std::vector<BondPosition> positions;
    std::vector<double> dirtyPrices;
    positions.reserve(members().size());
    dirtyPrices.reserve(members().size());
    for (const boost::shared_ptr<BondAdapter>& bond : members()) {
        // Stays 0 if the bond reports no dirty price, which makes its market value 0 as well.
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
        // The price is per 100 of notional: 98.5 on 2,000,000 gives 1,970,000.
        p.market_value = dirty / 100.0 * p.notional;
        const std::map<std::string, std::string> classes = bond->getAllClassifications();
        // A classification the bond lacks becomes an empty text, not an error.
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
    return calculateCampisiPortfolioAttribution(positions, {}, start, end, keyTenors, dirtyPrices);
}

} // namespace metrics
} // namespace kez
