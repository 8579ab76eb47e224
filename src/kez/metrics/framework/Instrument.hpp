#pragma once

#include "kez/metrics/framework/CashFlowRecords.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/framework/TradeState.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {

class Date;
class YieldCurve;
struct DiscountedFlows;

namespace metrics {

class Figures;

// The root of every position adapter: one product and its market data turned into lists of
// metric records, with the per-trade state and VaR settings.
class Instrument {
public:
    Instrument() = default;
    virtual ~Instrument() = default;

    virtual ProductType getProductType() const = 0;
    virtual std::vector<MetricResult> calculateValuationMetrics() const = 0;
    virtual std::vector<MetricResult> calculateRiskMetrics() const = 0;
    virtual std::vector<MetricResult> calculateAttributionMetrics() const = 0;
    // The adapter's attribution condensed to price change, volatility change (option-like
    // products), time/carry, transaction cost and residual, so that portfolios add unlike products.
    // A call that comes back through the adapter's own attribution answers nothing.
    virtual std::vector<MetricResult> calculateUnifiedAttributionMetrics() const;
    // Between two date texts bounding the holding period.
    virtual std::vector<MetricResult> calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                        const std::string& endDate) const;
    virtual std::vector<MetricResult> calculateCarryMetrics() const = 0;
    virtual std::vector<MetricResult> calculateCreditRiskMetrics() const = 0;
    virtual std::vector<MetricResult> calculateAccountingMetrics() const;
    // One inner list per leg; the flag's meaning is the adapter's.
    virtual std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const = 0;
    virtual std::vector<CdsScheduleRow> calculateCdsSchedule() const;
    virtual std::vector<CashflowScheduleRow> calculateCashflowSchedule(bool option = true) const;
    virtual std::string getInstrumentId() const = 0;
    virtual std::string getTradeId() const = 0;
    virtual std::string getPortfolioKey() const = 0;

    // The live trade state (a view, not a copy).
    const TradeState& getTradeState() const { return trade_state_; }
    // Copies the state and marks it set, whatever its own flag said.
    void setTradeState(const TradeState& state);
    bool hasTradeState() const { return trade_state_.initialized; }
    void resetTradeState() { trade_state_ = TradeState(); }
    // Adds to the realised figures; no flag changes.
    void accumulateRealizedPnL(double pnl, double pnlDiscounted);
    const TradeVaRConfig& getTradeVaRConfig() const { return trade_var_config_; }
    void setTradeVaRConfig(const TradeVaRConfig& config);
    bool hasTradeVaRConfig() const { return trade_var_config_.initialized; }

    // The record builder of the adapters (makeMetricResult of MetricBuilders); uses no member.
    MetricResult makeMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                                  const std::string& currency, const std::string& bucketSchema,
                                  const std::string& bucketLabel, const std::string& riskClass,
                                  const std::string& riskFactorId, const std::string& leg,
                                  const std::string& bumpTarget, double bumpSize, const std::string& measureCurrency,
                                  double valueMeasureCcy, MetricProvenance provenance = MetricProvenance::NORMAL,
                                  const std::string& provenanceDetail = std::string()) const;

protected:
    Instrument(const Instrument&) = default;
    Instrument& operator=(const Instrument&) = default;

    // The records of calculateUnifiedAttributionMetrics (this class's), written as figures into an
    // adapter's own attribution list; nothing while they are being made.
    void addUnifiedAttribution(Figures& figures) const;

    // True only while calculateUnifiedAttributionMetrics runs the adapter's own attribution.
    mutable bool in_unified_attribution_ = false;
    TradeState trade_state_;
    TradeVaRConfig trade_var_config_;
};

// The adapter of a rate product: notional, currency, curves, prices on a given curve and
// key-rate tenors.
class RateInstrument : public Instrument {
public:
    virtual double getNotional() const = 0;
    virtual std::string getCurrency() const = 0;
    virtual std::string getMaturityDate() const = 0;
    virtual boost::shared_ptr<YieldCurve> getValuationCurve() const;
    virtual boost::shared_ptr<YieldCurve> getCurveForKeyRateRisk() const;
    // The curve that simulated rate moves shock; the base answers the valuation curve.
    virtual boost::shared_ptr<YieldCurve> getCurveForRateScenarios() const;
    // The position's value on the given curve, in the units of its PV. The base has no product and
    // answers NaN: a price it cannot make never reads as a zero value.
    virtual double calculatePriceWithCurve(YieldCurve* curve) const;
    // The factor that turns calculatePriceWithCurve into the position's signed value, for adapters
    // whose curve price is that of the product held long (a bond position): -1 for a short. The
    // simulated losses and exposures of the risk calculators follow it.
    virtual double curveValueSign() const { return 1.0; }
    // calculatePriceWithCurve on a curve of the given reference date as the discounted flows it
    // is, for valuing the position on many scenario curves without a curve object each; false (the
    // base) where the price is anything else.
    virtual bool discountedFlowsOnCurve(const Date& curveReference, DiscountedFlows& flows) const;
    virtual std::vector<std::string> getDefaultKrdTenors() const;
    virtual std::vector<MetricResult> calculateKRDMetrics() const;

    // Replaces the position's key-rate tenors (no validation).
    void setKrdTenors(const std::vector<std::string>& tenors) { krd_tenors_ = tenors; }
    // The tenors set, or the adapter's defaults when none are.
    std::vector<std::string> getKrdTenors() const;

    // A record of the position's own currency in a total bucket, risk class RATES, measured in the
    // same currency.
    MetricResult makeRateMetricResult(Metric metric, double value, const std::string& description,
                                      const std::string& unit,
                                      MetricProvenance provenance = MetricProvenance::NORMAL,
                                      const std::string& provenanceDetail = std::string()) const;

protected:
    std::vector<std::string> krd_tenors_;
};

} // namespace metrics
} // namespace kez
