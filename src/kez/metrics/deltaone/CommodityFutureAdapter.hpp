#pragma once

#include "kez/metrics/deltaone/CarryFutureAdapter.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class CommodityFuture;
class ForwardCurve;
class YieldCurve;

namespace valuation {
class MarketDataSnapshot;
}

namespace metrics {

// The metric adapter of a commodity-future position. It values, risks and explains its own copy of
// the future; records are in CNY with risk class COMMODITY and the risk factor "CM:SPOT:<code>".
// VaR, ES and PFE come from Monte Carlo simulations of the price at the adapter's volatility.
// A figure it cannot compute is reported as 0 with provenance ERROR_FALLBACK and one "[ERROR]" or
// "[WARN]" line on the standard error stream.
class CommodityFutureAdapter : public CarryFutureAdapter<CommodityFuture>, public IMonteCarloPosition {
public:
    struct MonteCarloConfig {
        bool varEnabled = false;
        bool esEnabled = false;
        bool pfeEnabled = false;
    };
    using SnapshotMap = std::map<std::string, std::shared_ptr<valuation::MarketDataSnapshot>>;

    // Throws std::invalid_argument "CommodityFutureAdapter: future parameter is null" for a null future.
    explicit CommodityFutureAdapter(const boost::shared_ptr<CommodityFuture>& future,
                                    const std::string& instrumentId = std::string(),
                                    const std::string& tradeId = std::string(),
                                    const std::string& portfolioKey = std::string());
    ~CommodityFutureAdapter() override;

    ProductType getProductType() const override { return ProductType::COMMODITY_FUTURES; }

    std::vector<MetricResult> calculateValuationMetrics() const override;
    // Delta, gamma and vega (0), discounting and convenience-yield DV01, theta; with a positive
    // volatility the enabled Monte Carlo VaR and ES records per level and horizon.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // Price change since the buy date from the snapshot's closes, fee, daily, MTM and carry P&L,
    // horizon P&L against earlier snapshots, holding-period and unified attribution.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                const std::string& endDate) const override;
    // One day of carry: (convenience yield - financing rate) x notional / 365, signed.
    std::vector<MetricResult> calculateCarryMetrics() const override;
    // PFE per level and horizon (Monte Carlo), when enabled and the volatility is positive.
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;

    // The position value with the scenario's commodity price (exact key, then "FC_" + key; else
    // the adapter's spot) as the market quote, the carry model's spot and the forward curve's level.
    double reprice(const UnifiedMarketScenario& scenario) const override;

    // IMonteCarloPosition (the same figures as the future-like accessors)
    double getSpotPrice() const override { return CarryFutureAdapter::getSpotPrice(); }
    double getNotional() const override { return CarryFutureAdapter::getNotional(); }
    int getDirection() const override { return CarryFutureAdapter::getDirection(); }
    boost::shared_ptr<YieldCurve> getDiscountCurve() const override { return m_discountCurve; }

    // One clone serves the product and the adapter; a null curve empties the adapter's own only.
    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) override;
    void setConvenienceYieldCurve(const boost::shared_ptr<YieldCurve>& curve);
    void setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) override;
    void setTradeDates(const std::string& tradeDate, const std::string& valuationDate);
    // Kept (not owned): the caller keeps it alive while the adapter may use it.
    void setMarketDataSnapshot(const valuation::MarketDataSnapshot* snapshot) { m_marketDataSnapshot = snapshot; }
    void setBucketSnapshots(const std::shared_ptr<SnapshotMap>& snapshots) { m_bucketSnapshots = snapshots; }
    void setVolatility(double volatility) { m_volatility = volatility; }
    double getVolatility() const { return m_volatility; }
    void setVaRCalculator(const std::shared_ptr<CommodityVaRCalculator>& c) { m_varCalculator = c; }
    void setPFECalculator(const std::shared_ptr<CommodityPFECalculator>& c) { m_pfeCalculator = c; }
    std::shared_ptr<CommodityVaRCalculator> getVaRCalculator() const { return m_varCalculator; }
    std::shared_ptr<CommodityPFECalculator> getPFECalculator() const { return m_pfeCalculator; }
    void setMonteCarloMetricsEnabled(bool var = false, bool es = false, bool pfe = false);
    MonteCarloConfig getMonteCarloConfig() const { return m_monteCarloConfig; }
    // An empty list stands for {0.95}. Each level by the confidence rule (checkedConfidence): NaN
    // is 0.95, (0, 1] is kept, anything else throws std::invalid_argument naming `confidence` and
    // leaves the lists as they were.
    void setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                             const std::vector<double>& pfe);
    std::vector<double> getVaRConfidenceLevels() const { return m_varConfidenceLevels; }
    std::vector<double> getESConfidenceLevels() const { return m_esConfidenceLevels; }
    std::vector<double> getPFEConfidenceLevels() const { return m_pfeConfidenceLevels; }

    // The trade price when above 0, else the market price when above 0, else the fair value.
    double getEffectiveTradePrice() const;
    // (label, snapshot key) of the horizon P&L: WTD, MTD, YTD, 1M, 3M, 6M.
    static std::vector<std::pair<std::string, std::string>> getHorizonSnapshotKeys();
    // The absolute value of the position at the snapshot's price of the contract (commodity price,
    // then spot price, then close on the snapshot's date; the code or "FC_" + code); the present
    // absolute value when the snapshot has none; 0 when it cannot be valued.
    double calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const;

private:
    // The figures of one Monte Carlo measure at each level, in horizon order; a horizon the
    // simulation could not value is reported as NaN with provenance ERROR_FALLBACK.
    void addMonteCarlo(Figures& figures, Metric metric, const CommodityVaRConfig& base,
                       const std::vector<double>& levels, const char* riskClass) const;
    // The two records of calculateHoldingPeriodAttribution, as figures; a NaN read from a price not
    // known says `unknownReason` (none when it is empty).
    void addHoldingPeriod(Figures& figures, const std::string& startDate, const std::string& endDate,
                          const std::string& unknownReason) const;
    // Z of the price-change records: multiplier x quantity x sign x (last positive close of the
    // window - first close).
    double priceChangeSinceBuy(double firstClose) const;

    std::string m_tradeDate;
    std::string m_valuationDate;
    const valuation::MarketDataSnapshot* m_marketDataSnapshot = nullptr;
    std::shared_ptr<SnapshotMap> m_bucketSnapshots;
    boost::shared_ptr<YieldCurve> m_discountCurve;
    double m_volatility = 0.0;
    mutable std::shared_ptr<CommodityVaRCalculator> m_varCalculator;
    mutable std::shared_ptr<CommodityPFECalculator> m_pfeCalculator;
    MonteCarloConfig m_monteCarloConfig;
    std::vector<double> m_varConfidenceLevels{0.95};
    std::vector<double> m_esConfidenceLevels{0.95};
    std::vector<double> m_pfeConfidenceLevels{0.95};
};

} // namespace metrics
} // namespace kez
