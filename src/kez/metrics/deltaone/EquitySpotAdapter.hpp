#pragma once

#include "kez/metrics/deltaone/SpotPositionAdapter.hpp"
#include "kez/metrics/framework/AttributionRecords.hpp"
#include "kez/metrics/framework/FutureInstrument.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class EquitySpot;
class ForwardCurve;
class YieldCurve;

namespace valuation {
class MarketDataSnapshot;
}

namespace metrics {

class IPriceDataProvider;

// The metric adapter of one holding of a listed share or an index held as spot. It keeps its own
// copy of the position (sharing the position's curves until a setter replaces one with a clone),
// and shares the snapshots, calculators, market-data snapshot and price provider with whoever else
// holds them. Records of a currency unit are in the quote currency (CNY unless set), risk class
// EQUITY. Its netting flag is its own and no operation sets it.
class EquitySpotAdapter : public SpotPositionAdapter {
public:
    struct MonteCarloConfig {
        bool varEnabled = true;
        bool esEnabled = true;
        bool pfeEnabled = true;
    };
    using SnapshotMap = std::map<std::string, std::shared_ptr<EquityMarketSnapshot>>;

    // Throws std::invalid_argument "EquitySpotAdapter: spot parameter is null" for a null position.
    explicit EquitySpotAdapter(const boost::shared_ptr<EquitySpot>& spot, const std::string& instrumentId = std::string(),
                               const std::string& tradeId = std::string(),
                               const std::string& portfolioKey = std::string());
    ~EquitySpotAdapter() override;

    // Instrument
    ProductType getProductType() const override { return ProductType::EQUITY_SPOT; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DELTA, GAMMA, the dividend and funding DV01 (per 1bp), then VaR and ES per horizon.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // Day, mark-to-market and holding-window P&L, benchmark excess, sector (Brinson) and style-factor
    // attribution and the unified records. Throws the date error for a valuation date of a
    // YYYY-MM-DD or YYYYMMDD shape that names no day.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;

    // FutureInstrument
    std::string getUnderlying() const override;
    double getNotional() const override;
    int getDirection() const override;
    double getSpotPrice() const override;
    // The PV record's figure (spot x quantity, signed by direction) without building the valuation
    // list; 0 without a product (which has no valuation records and so weighs nothing).
    double signedPresentValue() const;
    double getTradePrice() const override;
    double getMarketPrice() const override { return getSpotPrice(); }
    double calculateFairValue() const override { return getSpotPrice(); }
    // The position's curve becomes a clone of the one given; a null curve changes nothing.
    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) override;
    void setSpotPrice(double price) override;
    void setMarketPrice(double price) override { setSpotPrice(price); }
    // Previous close price per share, unused, previous market value of the position.
    void setPreviousState(double price, double spot = 0.0, double value = 0.0) override;

    // IUnifiedRepricing: quantity x the scenario's equity price x direction sign. The price is
    // looked up under the code's six spellings (getRepricingKeys); without one the own spot
    // price serves, and without a positive one std::runtime_error lists the first four keys. A NaN
    // scenario price raises std::invalid_argument naming its key.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;
    std::string getRepricingCurrency() const override { return m_quoteCurrency; }
    // The lookup keys of reprice, in order, built once with the adapter.
    const std::vector<std::string>& getRepricingKeys() const { return m_repricingKeys; }

    // IMonteCarloPosition
    boost::shared_ptr<YieldCurve> getDiscountCurve() const override;
    boost::shared_ptr<YieldCurve> getDividendCurve() const override;

    // Inputs
    bool isStock() const;
    bool isIndex() const;
    void setDividendCurve(const boost::shared_ptr<YieldCurve>& curve);
    void setFundingCurve(const boost::shared_ptr<YieldCurve>& curve);
    void setBenchmarkData(const std::map<std::string, double>& sectorWeights,
                          const std::map<std::string, double>& sectorReturns);
    void setFactorExposures(const std::map<std::string, double>& exposures) { m_factorExposures = exposures; }
    void setFactorReturns(const std::map<std::string, double>& returns) { m_factorReturns = returns; }
    void setSector(const std::string& sector) { m_sector = sector; }
    void setPortfolioWeight(double weight) { m_portfolioWeight = weight; }
    void setQuoteCurrency(const std::string& currency) { m_quoteCurrency = currency; }
    std::string getQuoteCurrency() const { return m_quoteCurrency; }
    // An empty calculator makes the next calculation build one.
    void setVaRCalculator(const std::shared_ptr<EquityVaRCalculator>& calculator) { m_varCalculator = calculator; }
    void setPFECalculator(const std::shared_ptr<EquityPFECalculator>& calculator) { m_pfeCalculator = calculator; }
    std::shared_ptr<EquityVaRCalculator> getVaRCalculator() const { return m_varCalculator; }
    std::shared_ptr<EquityPFECalculator> getPFECalculator() const { return m_pfeCalculator; }
    // Every call counts as a new map for the nearest-snapshot search, even with the same pointer.
    void setMarketSnapshots(const std::shared_ptr<SnapshotMap>& snapshots);
    void setPreviousMarketSnapshot(const std::shared_ptr<EquityMarketSnapshot>& snapshot) { m_previousSnapshot = snapshot; }
    void setCurrentMarketSnapshot(const std::shared_ptr<EquityMarketSnapshot>& snapshot) { m_currentSnapshot = snapshot; }
    void setMonteCarloMetricsEnabled(bool var = true, bool es = true, bool pfe = true);
    MonteCarloConfig getMonteCarloConfig() const { return m_monteCarloConfig; }
    // (label, snapshot key) per horizon: the labels set, else WTD, MTD, YTD, 1M, 3M and 6M.
    std::vector<std::pair<std::string, std::string>> getHorizonSnapshotKeys() const;

    // The snapshot's date, benchmark sector weights and returns (the returns also as sector
    // returns) and the market return, the weight-times-return sum over the sectors of both maps.
    static std::shared_ptr<EquityMarketSnapshot> createEquitySnapshotFromMarketData(
        const valuation::MarketDataSnapshot& snapshot);
    // The day before a YYYY-MM-DD or YYYYMMDD text as YYYY-MM-DD; empty for any other shape or a
    // YYYY-MM-DD text whose parts are not numbers. Throws the date error for a day that does not
    // exist and std::invalid_argument for an eight-character text that is no number.
    static std::string previousDayText(const std::string& date);

    // The snapshot's transaction fee of a trade ("EQUITYSPOT", or "EQUITYSPOT_HK" for a code ending
    // in ".HK"), 0 without a snapshot.
    std::function<double()> feeCallback(const std::string& code, double quantity, double price, bool isLong) const;

    // A record in this adapter's conventions: the quote currency for a currency unit (else CNY),
    // risk class EQUITY, risk factor "EQ:SPOT:<code>" (none for PV, MARKET_VALUE and NPV), total
    // bucket with the label.
    MetricResult makeEquitySpotMetric(Metric metric, double value, const std::string& description,
                                      const std::string& unit, const std::string& label = std::string()) const;

    // The sector and factor steps of the attribution.
    std::vector<MetricResult> calculateSectorAttribution() const;
    std::vector<MetricResult> calculateSnapshotSectorAttribution(const std::string& label,
                                                                 const std::shared_ptr<EquityMarketSnapshot>& start,
                                                                 const std::shared_ptr<EquityMarketSnapshot>& end) const;
    std::vector<MetricResult> calculateHoldingPeriodSectorAttribution() const;
    std::vector<MetricResult> calculateFactorAttribution() const;

private:
    void fillEquitySpotMetric(MetricResult& record, Metric metric, double value, std::string description,
                              const std::string& unit, const std::string& label) const;
    // A non-empty horizon replaces the builder's bucket with that horizon's.
    void appendBrinson(std::vector<MetricResult>& out, const std::string& label, double rb, double rp,
                       const std::string& horizon) const;
    void appendSectorAttribution(std::vector<MetricResult>& out, const std::string& horizon) const;
    void appendSnapshotSectorAttribution(std::vector<MetricResult>& out, const std::string& label,
                                         const EquityMarketSnapshot* start, const EquityMarketSnapshot* end) const;
    void appendFactorAttribution(std::vector<MetricResult>& out) const;
    void appendSectorSection(std::vector<MetricResult>& out) const;
    std::vector<MetricResult> monteCarloRecords(Metric metric, const char* word, bool pfe) const;
    double tradePriceForMetrics() const;

    boost::shared_ptr<EquitySpot> m_product;
    double m_prevState1 = 0.0;
    double m_prevState2 = 0.0;
    double m_prevState3 = 0.0;
    bool m_hasPrevState = false;

    std::map<std::string, double> m_benchmarkSectorWeights;
    std::map<std::string, double> m_benchmarkSectorReturns;
    std::map<std::string, double> m_factorExposures;
    std::map<std::string, double> m_factorReturns;
    std::string m_sector;
    double m_portfolioWeight = 0.0;
    mutable std::shared_ptr<EquityVaRCalculator> m_varCalculator;
    mutable std::shared_ptr<EquityPFECalculator> m_pfeCalculator;
    MonteCarloConfig m_monteCarloConfig;
    std::shared_ptr<SnapshotMap> m_marketSnapshots;
    std::shared_ptr<EquityMarketSnapshot> m_previousSnapshot;
    std::shared_ptr<EquityMarketSnapshot> m_currentSnapshot;
    std::string m_quoteCurrency = kDefaultCurrency;

    std::uint64_t m_marketSnapshotsVersion = 0;
    std::vector<std::string> m_repricingKeys;
    std::string m_spotFactorId;
};

} // namespace metrics
} // namespace kez
