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
    EquityPortfolioAdapter() = default;
    explicit EquityPortfolioAdapter(const std::string& portfolioKey) : PortfolioAdapterBase(portfolioKey) {}
    EquityPortfolioAdapter(const std::string& portfolioKey, const std::string& portfolioName)
        : PortfolioAdapterBase(portfolioKey, portfolioName) {}

    // A null stock is ignored.
    void addStock(const boost::shared_ptr<EquitySpotAdapter>& stock);
    void addStocks(const std::vector<boost::shared_ptr<EquitySpotAdapter>>& stocks) {
        for (const auto& stock : stocks) addStock(stock);
    }
    std::vector<boost::shared_ptr<EquitySpotAdapter>> getStocks() const { return members(); }
    std::size_t getStockCount() const { return members().size(); }

    // The stocks' market values, market-value shares, sectors and style buckets handed to the
    // Brinson attribution.
    std::vector<EquityPosition> buildEquityPositions() const;
    std::vector<MetricResult> calculateBrinsonAttribution(const std::vector<EquityBenchmarkPosition>& benchmark,
                                                          const EquityMarketSnapshot& start,
                                                          const EquityMarketSnapshot& end) const;

private:
    friend class PortfolioAdapterBase<EquityPortfolioAdapter, EquitySpotAdapter>;
    double notionalWeight(const EquitySpotAdapter& member, MemberMetricCache& cache) const;
    double marketWeight(const EquitySpotAdapter& member, MemberMetricCache& cache) const;
    std::string classificationOf(const EquitySpotAdapter& member, const std::string& dimension) const;
};

} // namespace metrics
} // namespace kez
