#pragma once

#include "kez/metrics/deltaone/SpotPositionAdapter.hpp"
#include "kez/metrics/framework/FutureInstrument.hpp"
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

class Fund;
class YieldCurve;

namespace valuation {
class MarketDataSnapshot;
}

namespace metrics {

class IPriceDataProvider;

// The metric adapter of one fund position (exchange-traded or mutual fund). It keeps its own copy
// of the fund and of the curves it is given, and shares the snapshots, the price provider and the
// calculators with whoever else holds them. Records are in CNY with risk class FUND. Netting is
// always reported off.
class FundAdapter : public SpotPositionAdapter {
public:
    struct MonteCarloConfig {
        bool varEnabled = false;
        bool esEnabled = false;
        bool pfeEnabled = false;
    };
    using LiquidityAdjustment = FundVaRCalculator::VaRConfig::LiquidityAdjustment;
    using SnapshotMap = std::map<std::string, boost::shared_ptr<valuation::MarketDataSnapshot>>;

    // Throws std::invalid_argument "FundAdapter: fund parameter is null" for a null fund.
    explicit FundAdapter(const boost::shared_ptr<Fund>& fund, const std::string& instrumentId = std::string(),
                         const std::string& tradeId = std::string(),
                         const std::string& portfolioKey = std::string());
    ~FundAdapter() override;

    // Instrument
    ProductType getProductType() const override { return ProductType::FUND; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // The P&L explain: holding window, day, horizons, since trade, ETF tracking, bond-fund effects
    // and the unified records.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // The P&L since the trade: today's signed value against the position's value on the trade date
    // (trade price x quantity, else its recorded trade PV, else the snapshot's close of that date);
    // no records without both texts or without a trade-date value.
    std::vector<MetricResult> calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                const std::string& endDate) const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;

    // FutureInstrument
    std::string getUnderlying() const override;
    double getNotional() const override;
    // The fund's direction: 1 long, -1 for every other value it was given.
    int getDirection() const override;
    double getSpotPrice() const override { return calculateFairValue(); }
    double getTradePrice() const override;
    double getMarketPrice() const override;
    double calculateFairValue() const override;
    // Clones the curve into the fund copy; a null curve only empties the adapter's own.
    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) override;
    void setSpotPrice(double price) override { setNAV(price); }
    void setMarketPrice(double price) override;
    void setPreviousState(double a, double b = 0.0, double c = 0.0) override;

    // IUnifiedRepricing: the position's value with the scenario's fund price (then its equity
    // price) of the fund code or "FC_" + code; the stored fair value when none is positive.
    // Throws std::invalid_argument naming the key for a NaN or infinite scenario price.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // IMonteCarloPosition
    boost::shared_ptr<YieldCurve> getDiscountCurve() const override { return m_discountCurve; }

    // Inputs
    // A NaN or negative NAV throws std::invalid_argument naming `nav` (0 is a NAV not known).
    void setNAV(double nav);
    double getNAV() const;
    void setPreviousMarketData(const boost::shared_ptr<YieldCurve>& curve1, const boost::shared_ptr<YieldCurve>& curve2);
    // The annual volatility of the VaR, ES and PFE simulations: a value at or below 0 throws
    // std::invalid_argument "volatility must be positive"; NaN gives NaN figures flagged
    // ERROR_FALLBACK. Until one is given, every enabled VaR, ES and PFE record is NaN,
    // ERROR_FALLBACK, with the reason.
    void setVolatility(double v);
    double getVolatility() const { return m_volatility; }
    void setFundVolatility(double v) { m_fundVolatility = v; }
    double getFundVolatility() const { return m_fundVolatility; }
    void setBeta(double v) { m_beta = v; }
    double getBeta() const { return m_beta; }
    void setAlpha(double v) { m_alpha = v; }
    double getAlpha() const { return m_alpha; }
    void setSortinoRatio(double v) { m_sortinoRatio = v; }
    double getSortinoRatio() const { return m_sortinoRatio; }
    void setFundDuration(double v) { m_fundDuration = v; }
    double getFundDuration() const { return m_fundDuration; }
    void setFundConvexity(double v) { m_fundConvexity = v; }
    double getFundConvexity() const { return m_fundConvexity; }
    void setDuration(double v) { m_duration = v; }
    double getDuration() const { return m_duration; }
    void setBenchmarkReturn(double v) { m_benchmarkReturn = v; }
    double getBenchmarkReturn() const { return m_benchmarkReturn; }
    void setBenchmarkCode(const std::string& code) { m_benchmarkCode = code; }
    std::string getBenchmarkCode() const { return m_benchmarkCode; }
    void setFundCategory(const std::string& category) { m_fundCategory = category; }
    std::string getFundCategory() const { return m_fundCategory; }
    void setBenchmarkReturnHistory(const std::vector<double>& history) { m_benchmarkReturnHistory = history; }
    void setETFReturnHistory(const std::vector<double>& history) { m_etfReturnHistory = history; }
    void setKRD(const std::map<std::string, double>& krd) { m_krd = krd; }
    std::map<std::string, double> getKRD() const { return m_krd; }
    // An empty list stands for {0.95}. Each level by the confidence rule (checkedConfidence): NaN
    // is 0.95, (0, 1] is kept, anything else throws std::invalid_argument naming `confidence` and
    // leaves the lists as they were.
    void setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                             const std::vector<double>& pfe);
    void setMonteCarloMetricsEnabled(bool var = false, bool es = false, bool pfe = false);
    MonteCarloConfig getMonteCarloConfig() const { return m_monteCarloConfig; }
    // Stores the window and rebuilds the calculators held with it.
    void setLiquidityAdjustment(const Date& startDate, const Date& endDate, double haircut = 0.95,
                                const std::string& label = std::string(), double negativeValueFactor = 1.0);
    LiquidityAdjustment getLiquidityAdjustment() const { return m_liquidityAdjustment; }
    void setVaRCalculator(const std::shared_ptr<FundVaRCalculator>& calculator) { m_varCalculator = calculator; }
    void setPFECalculator(const std::shared_ptr<FundPFECalculator>& calculator) { m_pfeCalculator = calculator; }
    std::shared_ptr<FundVaRCalculator> getVaRCalculator() const { return m_varCalculator; }
    std::shared_ptr<FundPFECalculator> getPFECalculator() const { return m_pfeCalculator; }
    // Every call counts as a new map for the nearest-snapshot search, even with the same pointer.
    void setBucketSnapshots(const boost::shared_ptr<SnapshotMap>& snapshots);
    bool isETF() const;
    bool isMutualFund() const;

    // Pricing rules
    // The signed value the PV record states (the NAV, market price, quote or trade price). Throws
    // std::runtime_error naming the fund when units are held at no price, or the value overflows.
    double computeBatchAlignedSignedPv() const;
    // The position valued at the snapshot's quote of the fund code (or "FC_" + code); the current
    // signed value when neither is quoted, NaN when units are held at no price (never 0).
    double pvUnderSnapshot(const valuation::MarketDataSnapshot& snapshot) const;
    std::vector<std::pair<std::string, std::string>> getEffectiveHorizons() const;
    // The snapshot's transaction fee of a trade, 0 without a snapshot.
    std::function<double()> feeCallback(const std::string& code, double quantity, double price, bool isLong) const;

    static double effectiveFundPrice(const Fund& fund);
    static double signedFundPv(const Fund& fund);
    static double directionSign(int direction) { return direction == 1 ? 1.0 : -1.0; }

    // The records of one horizon between the position valued under the start snapshot and under
    // the current one.
    std::vector<MetricResult> calculateHorizonPnL(const std::string& label,
                                                  const valuation::MarketDataSnapshot& startSnapshot,
                                                  const valuation::MarketDataSnapshot& currentSnapshot) const;
    // Rate level, credit spread, curve shape and carry of a bond fund (returns, not amounts), read on
    // the par rates of the discount curve and the two previous-day curves at the valuation date of
    // setTradeDates, else at the fund's reference date. None without a discount curve or a positive
    // duration; without the previous state or curves, or when the par rates cannot be read, the
    // records come as NaN, ERROR_FALLBACK, naming the missing input; so do they, naming the text,
    // for a key-rate tenor that is not "O/N" or a count of D, W, M or Y and for an unreadable
    // valuation date.
    std::vector<MetricResult> calculateBondETFAttribution() const;

    // A record in the fund conventions (CNY, risk class FUND, total bucket with the label).
    MetricResult makeFundMetric(Metric metric, double value, const std::string& description, const std::string& unit,
                                const std::string& label = std::string()) const;

private:
    // The price behind the valuation records: the pricing rule, the money-market override, the
    // price provider.
    double valuationPrice() const;
    // The price the PV record values the units at: the valuation price, else the trade price; 0 for none.
    double currentPrice() const;
    // Why a record that reads the current value has none ("" when it has one).
    std::string noCurrentValueReason() const;
    FundVaRCalculator::VaRConfig defaultVaRConfig() const;
    std::vector<MetricResult> monteCarloRecords(Metric metric, const char* word, const std::string& riskClass,
                                                const FundVaRCalculator::VaRConfig& base,
                                                const std::vector<double>& levels) const;

    boost::shared_ptr<Fund> m_product;
    double m_prevState1 = 0.0;
    double m_prevState2 = 0.0;
    double m_prevState3 = 0.0;
    bool m_hasPrevState = false;

    double m_volatility = 0.0;
    boost::shared_ptr<YieldCurve> m_discountCurve;
    LiquidityAdjustment m_liquidityAdjustment;
    mutable std::shared_ptr<FundVaRCalculator> m_varCalculator;
    mutable std::shared_ptr<FundPFECalculator> m_pfeCalculator;
    MonteCarloConfig m_monteCarloConfig;
    std::vector<double> m_varConfidenceLevels{0.95};
    std::vector<double> m_esConfidenceLevels{0.95};
    std::vector<double> m_pfeConfidenceLevels{0.95};
    double m_benchmarkReturn = 0.0;
    std::string m_benchmarkCode;
    std::vector<double> m_benchmarkReturnHistory;
    std::vector<double> m_etfReturnHistory;
    double m_duration = 0.0;
    std::map<std::string, double> m_krd;
    boost::shared_ptr<YieldCurve> m_prevMarketCurve2;
    boost::shared_ptr<YieldCurve> m_prevMarketCurve1;
    boost::shared_ptr<SnapshotMap> m_bucketSnapshots;
    std::string m_fundCategory;
    double m_beta = 0.0;
    double m_fundVolatility = 0.0;
    double m_sortinoRatio = 0.0;
    double m_alpha = 0.0;
    double m_fundDuration = 0.0;
    double m_fundConvexity = 0.0;

    // The scenario keys, built once: the fund code (or the instrument id) and its "FC_" form.
    std::string m_priceKey;
    std::string m_fcPriceKey;

    // The attribution's sections (FundAttribution.cpp).
    void appendHorizonRecords(std::vector<MetricResult>& out, const std::string& label, double startValue,
                              double endValue) const;
    void appendHorizonSection(std::vector<MetricResult>& out, double currentPrice) const;
    // The attribution's inputs and its figures (see the source).
    struct AttributionFigures;
    bool tradeDateValue(const std::string& tradeDate, double& value) const;
    std::uint64_t m_bucketSnapshotsVersion = 0;
};

} // namespace metrics
} // namespace kez
