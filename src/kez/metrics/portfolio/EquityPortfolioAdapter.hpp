#pragma once

#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/portfolio/EquityAttributionCalculator.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// A portfolio of equity spot positions. A stock added without a portfolio key takes this
// portfolio's key; weights are the stock's notional and its first PV or MARKET_VALUE with its sign
// (a short position weighs against the longs).
class EquityPortfolioAdapter : public PortfolioAdapterBase<EquityPortfolioAdapter, EquitySpotAdapter> {
public:
    using PortfolioAdapterBase::PortfolioAdapterBase;

    // A null stock is ignored.
    void addStock(const boost::shared_ptr<EquitySpotAdapter>& stock) { adoptMember(stock); }
    void addStocks(const std::vector<boost::shared_ptr<EquitySpotAdapter>>& stocks) { adoptMembers(stocks); }
    std::vector<boost::shared_ptr<EquitySpotAdapter>> getStocks() const { return members(); }
    std::size_t getStockCount() const { return members().size(); }

    // The stocks' market values, market-value shares, sectors and style buckets handed to the
    // Brinson attribution.
    std::vector<EquityPosition> buildEquityPositions() const;
    std::vector<MetricResult> calculateBrinsonAttribution(const std::vector<EquityBenchmarkPosition>& benchmark,
                                                          const EquityMarketSnapshot& start,
                                                          const EquityMarketSnapshot& end) const;
};

} // namespace metrics
} // namespace kez
