#pragma once

#include "kez/metrics/FxLinearSupport.hpp"
#include "kez/metrics/IUnifiedRepricing.hpp"
#include "kez/metrics/Instrument.hpp"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kez {

class FXForwardOutright;
class FXForwardPointsCurve;
class FXSwap;
class YieldCurve;

namespace metrics {

// Position adapter of an FX outright forward or an FX swap: valuation, scenario repricing, risk,
// window PnL split, attribution and principal flows. Values are in the pair's term currency (CCY2);
// rates are CCY2 per CCY1. Metric operations change nothing and may run concurrently; setters need
// exclusive use.
class FXForwardSwapAdapter : public Instrument, public IUnifiedRepricing {
public:
    using CurvePtr = boost::shared_ptr<YieldCurve>;
    using PointsCurvePtr = boost::shared_ptr<FXForwardPointsCurve>;

    explicit FXForwardSwapAdapter(const boost::shared_ptr<FXForwardOutright>& forward,
                                  const std::string& instrumentId = "", const std::string& tradeId = "",
                                  const std::string& portfolioKey = "");
    explicit FXForwardSwapAdapter(const boost::shared_ptr<FXSwap>& swap, const std::string& instrumentId = "",
                                  const std::string& tradeId = "", const std::string& portfolioKey = "");
    ~FXForwardSwapAdapter() override;

    // Curves given by plain pointer are not owned: the caller keeps them alive.
    void setCurves(const CurvePtr& base, const CurvePtr& baseDiscount, const CurvePtr& term,
                   const CurvePtr& termDiscount);
    void setCurves(YieldCurve* base, YieldCurve* baseDiscount, YieldCurve* term, YieldCurve* termDiscount);
    void setDiscountCurve(const CurvePtr& curve);
    void setDiscountCurve(YieldCurve* curve);
    void setForwardPointsCurve(const PointsCurvePtr& curve);
    void setForwardPointsCurve(FXForwardPointsCurve* curve);
    // A rate that is not a number is refused (0 means "not set").
    void setFxRate(double rate);
    void setVarReferenceFxSpot(double spot);
    void setDayCounter(int convention) { day_counter_ = convention; }
    void setTier1MarketScalars(const Tier1FxMarketScalars& scalars) { tier1_market_scalars_ = scalars; }
    bool hasTier1MarketScalars() const { return tier1_market_scalars_.valid; }
    void setPreviousState(double spot, double pv = 0.0);
    void setPreviousMarketState(double forward, double baseRate, double termRate);
    void setPreviousAttributionScenario(const boost::shared_ptr<const UnifiedMarketScenario>& scenario) {
        previous_attribution_scenario_ = scenario;
    }
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& unused = {});
    std::vector<std::string> getEffectiveHorizons() const;
    // Ignores an empty horizon and "DAILY" (always measured against the previous-day state).
    void setHorizonAnchor(const std::string& horizon, const FxLinearHorizonAnchor& anchor);
    const std::map<std::string, FxLinearHorizonAnchor>& getHorizonAnchors() const { return horizon_anchors_; }
    void setTradeDate(const std::string& date) { trade_date_ = date; }
    const std::string& getTradeDate() const { return trade_date_; }
    void setTradeInfo(double tradePrice, double tradePV = std::numeric_limits<double>::quiet_NaN(), double notional = std::numeric_limits<double>::quiet_NaN());
    void recordRealizedPnL(double amount, double discountedAmount = std::numeric_limits<double>::quiet_NaN());

    ProductType getProductType() const override { return ProductType::FX_SPOT_FWD_SWAP; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const override;
    std::string getInstrumentId() const override { return instrument_id_; }
    std::string getTradeId() const override { return trade_id_; }
    std::string getPortfolioKey() const override { return portfolio_key_; }

    double reprice(const UnifiedMarketScenario& scenario) const override { return computePvUnderScenario(scenario); }
    std::vector<std::string> getRequiredMarketDataIDs() const override;
    AssetMultiDimensionalInfo getMultiDimensionalInfo() const override;
    std::string getAssetID() const override { return repricingAssetId(trade_id_, instrument_id_); }
    std::string getClassification(const std::string&) const override { return ""; }
    std::map<std::string, std::string> getAllClassifications() const override { return {}; }
    void setCounterpartyID(const std::string& id) override { counterparty_id_ = id; }
    std::string getCounterpartyID() const override { return counterparty_id_; }
    void setNettingSetID(const std::string& id) override { netting_set_id_ = id; }
    std::string getNettingSetID() const override { return netting_set_id_; }
    std::string getRepricingCurrency() const override;

    // The pair, from the instrument id when it is a pair, else from the product's currencies.
    std::string resolveCurrencyPair() const;
    // PV in CCY2 on the given points curve and CCY2 discount curve (the adapter's when null).
    double pvUnderCurves(const PointsCurvePtr& points, const CurvePtr& discountOverride) const;
    // PV on the adapter's points curve; only the fourth curve (CCY2 discount) is read.
    double pvWithCurves(const CurvePtr& base, const CurvePtr& baseDiscount, const CurvePtr& term,
                        const CurvePtr& termDiscount) const;
    // The scenario that reproduces today's market: the pair's spot only, marked as valuation base.
    UnifiedMarketScenario buildAdapterBaseScenario() const;
    double computePvUnderScenario(const UnifiedMarketScenario& scenario) const;
    // Delivery dates the position is priced at (near then far for a swap).
    std::vector<Date> pricingDates() const;

    bool isSwap() const { return is_swap_; }
    const PointsCurvePtr& getForwardPointsCurve() const { return forward_points_curve_; }
    double getFxRate() const { return fx_rate_; }

private:
    void appendDailyPnLDecomposition(std::vector<MetricResult>& records, double dailyPnL) const;
    void appendHorizonPnLDecomposition(std::vector<MetricResult>& records, const std::string& horizon,
                                       double currentPV, const FxLinearHorizonAnchor& anchor) const;
    // One window split with its start values; shared by the daily and the horizon windows.
    void appendWindow(std::vector<MetricResult>& records, const std::string& horizon, double windowPnL,
                      double startSpot, double startPV, double startForward, bool useForwardMove,
                      double startBaseRate, double startTermRate, bool useRateMoves,
                      const boost::shared_ptr<const UnifiedMarketScenario>& scenario) const;
    bool computeFullRevalSpotPnL(std::vector<MetricResult>& records, const std::string& horizon, double windowPnL,
                                 double startPV, const UnifiedMarketScenario& scenario, double spot,
                                 const std::string& ccy1, const std::string& ccy2) const;
    CurvePtr discountCurve() const { return term_discount_curve_ ? term_discount_curve_ : discount_curve_; }
    void currencies(std::string& ccy1, std::string& ccy2, const char* emptyTerm) const;
    Date maturityDate() const;

    boost::shared_ptr<FXForwardOutright> forward_;
    boost::shared_ptr<FXSwap> swap_;
    bool is_swap_ = false;
    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
    CurvePtr base_curve_;
    CurvePtr base_discount_curve_;
    CurvePtr term_curve_;
    CurvePtr term_discount_curve_;
    PointsCurvePtr forward_points_curve_;
    CurvePtr discount_curve_;
    double fx_rate_ = 0.0;
    double var_reference_fx_spot_ = 0.0;
    Tier1FxMarketScalars tier1_market_scalars_;
    double previous_spot_ = 0.0;
    double previous_pv_ = 0.0;
    bool has_previous_state_ = false;
    double previous_forward_ = 0.0;
    double previous_base_rate_ = 0.0;
    double previous_term_rate_ = 0.0;
    bool has_previous_market_state_ = false;
    boost::shared_ptr<const UnifiedMarketScenario> previous_attribution_scenario_;
    int day_counter_ = 1;
    std::string counterparty_id_;
    std::string netting_set_id_;
    bool netting_enabled_ = false;
    std::vector<std::string> attribution_horizons_;
    bool attribution_horizons_set_ = false;
    std::string trade_date_;
    std::map<std::string, FxLinearHorizonAnchor> horizon_anchors_;
    // The contract rate unless setTradeInfo gave a trade price (the core products hold none).
    bool has_trade_price_ = false;
    double trade_price_ = 0.0;
};

} // namespace metrics
} // namespace kez
