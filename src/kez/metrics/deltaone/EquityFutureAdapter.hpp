#pragma once

#include "kez/metrics/deltaone/CarryFutureAdapter.hpp"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace kez {

class EquityFuture;
class ForwardCurve;
class YieldCurve;

namespace valuation {
class MarketDataSnapshot;
}

namespace metrics {

// The metric adapter of a position in an equity (index) future. It values, risks and explains its
// own copy of the future; records are in CNY with risk class EQUITY and the risk factor
// "EQ:SPOT:<underlying>". A figure it cannot compute is reported as 0 with provenance
// ERROR_FALLBACK and one "[ERROR]" or "[WARN]" line on the standard error stream.
class EquityFutureAdapter : public CarryFutureAdapter<EquityFuture> {
public:
    // Throws std::invalid_argument "EquityFutureAdapter: future parameter is null" for a null future.
    explicit EquityFutureAdapter(const boost::shared_ptr<EquityFuture>& future,
                                 const std::string& instrumentId = std::string(),
                                 const std::string& tradeId = std::string(),
                                 const std::string& portfolioKey = std::string());
    ~EquityFutureAdapter() override;

    ProductType getProductType() const override { return ProductType::EQUITY_FUTURES; }

    // Present value, NPV, market and fair value, prices, quantity, cost basis and P&L, basis.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // Cash delta, gamma and vega (0), three DV01s, theta, then a parametric VaR and ES at the trade
    // VaR settings (25 % volatility) and the ten-day 99 % regulatory VaR.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // Daily, MTM, transaction-cost and carry P&L, the attribution effects a future does not have
    // (0, PLACEHOLDER), then the unified attribution.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // One day of carry (the product's Theta).
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<MetricResult> calculateHoldingPeriodAttribution(const std::string&,
                                                                const std::string&) const override {
        return {};
    }

    // The position value with the scenario's equity price (instrument id, then underlying code,
    // then "FC_" + code; a price not above 0 falls back to the market, then the spot price) as the
    // market price and as the spot of the carry model, so that every fair-value source moves.
    double reprice(const UnifiedMarketScenario& scenario) const override;

    // Curves are cloned: later changes of the caller's curve do not reach the adapter. A null
    // curve changes nothing.
    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) override;
    void setDividendCurve(const boost::shared_ptr<YieldCurve>& curve);
    void setFundingCurve(const boost::shared_ptr<YieldCurve>& curve);
    void setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) override;
    // Kept (not owned) as the source of transaction fees; null clears it.
    void setMarketDataSnapshot(const valuation::MarketDataSnapshot* snapshot) { m_marketDataSnapshot = snapshot; }

private:
    // The transaction cost of the trade: the CSV costs, else the snapshot's fee.
    double transactionCost() const;

    const valuation::MarketDataSnapshot* m_marketDataSnapshot = nullptr;
};

} // namespace metrics
} // namespace kez
