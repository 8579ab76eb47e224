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

class FXForwardPointsCurve;
class FXNDF;
class YieldCurve;

namespace metrics {

// Position adapter of a non-deliverable forward: valuation, scenario repricing, risk, window PnL
// split, attribution and the settlement flow. Values are in the term currency (CCY2); the settlement
// flow is labelled with the settlement currency. Metric operations change nothing and may run
// concurrently; setters need exclusive use.
class FXNDFAdapter : public Instrument, public IUnifiedRepricing {
public:
    using CurvePtr = boost::shared_ptr<YieldCurve>;
    using PointsCurvePtr = boost::shared_ptr<FXForwardPointsCurve>;

    explicit FXNDFAdapter(const boost::shared_ptr<FXNDF>& ndf, const std::string& instrumentId = "",
                          const std::string& tradeId = "", const std::string& portfolioKey = "");
    ~FXNDFAdapter() override;

    // Curves given by plain pointer are not owned: the caller keeps them alive.
    void setCurves(const CurvePtr& base, const CurvePtr& baseDiscount, const CurvePtr& term,
                   const CurvePtr& termDiscount);
    void setCurves(YieldCurve* base, YieldCurve* baseDiscount, YieldCurve* term, YieldCurve* termDiscount);
    void setDiscountCurve(const CurvePtr& curve);
    void setDiscountCurve(YieldCurve* curve);
    void setForwardPointsCurve(const PointsCurvePtr& curve);
    void setForwardPointsCurve(FXForwardPointsCurve* curve);
    // A rate that is not a positive finite number is refused naming the fx rate; until one is set
    // fx_rate_ stays 0, "not set".
    void setFxRate(double rate);
    void setPreviousState(double spot, double pv = 0.0);
    void setPreviousMarketState(double forward, double baseRate, double termRate);
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& unused = {});
    std::vector<std::string> getEffectiveHorizons() const;
    void setHorizonAnchor(const std::string& horizon, const FxLinearHorizonAnchor& anchor);
    const std::map<std::string, FxLinearHorizonAnchor>& getHorizonAnchors() const { return horizon_anchors_; }
    void setTradeDate(const std::string& date) { trade_date_ = date; }
    const std::string& getTradeDate() const { return trade_date_; }
    void setTradeInfo(double tradePV = std::numeric_limits<double>::quiet_NaN());
    void recordRealizedPnL(double amount, double discountedAmount = std::numeric_limits<double>::quiet_NaN());

    ProductType getProductType() const override { return ProductType::FX_NDF; }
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

    // PV with the four curves in setCurves order. The forward is the points curve's outright moved
    // by covered parity when the first (CCY1) or third (CCY2) curve differs from the adapter's own,
    // so that bumped rate curves move it; the fourth curve (else the adapter's discount curve)
    // discounts. 0 without an NDF.
    double ndfPvWithCurves(const CurvePtr& base, const CurvePtr& baseDiscount, const CurvePtr& term,
                           const CurvePtr& termDiscount) const;
    // The market forward: the fixing when fixed, else the points curve's outright at settlement,
    // else spot x DF_A(S) / DF_B(S) from the curves' reference dates, else the spot.
    double ndfMarketForward(const CurvePtr& base, const CurvePtr& term, double spot) const;
    UnifiedMarketScenario buildAdapterBaseScenario() const;
    double computePvUnderScenario(const UnifiedMarketScenario& scenario) const;

    const PointsCurvePtr& getForwardPointsCurve() const { return forward_points_curve_; }
    double getFxRate() const { return fx_rate_; }

private:
    std::string pairText() const;
    // The currency of every value figure: (forward - strike) x notional is an amount of the pair's
    // term currency, whatever currency the difference is settled in.
    std::string termCurrency() const;
    void appendWindow(std::vector<MetricResult>& records, const std::string& horizon, double windowPnL,
                      double startSpot, double startForward, bool useForwardMove, double startBaseRate,
                      double startTermRate, bool useRateMoves) const;
    // Theta per day from the discount rate over the NDF's life; false when the inputs do not allow it.
    double thetaFromPv(double pv) const;

    std::vector<std::string> attribution_horizons_;
    bool attribution_horizons_set_ = false;
    std::string trade_date_;
    std::map<std::string, FxLinearHorizonAnchor> horizon_anchors_;
    boost::shared_ptr<FXNDF> ndf_;
    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
    std::string counterparty_id_;
    std::string netting_set_id_;
    CurvePtr base_curve_;
    CurvePtr base_discount_curve_;
    CurvePtr term_curve_;
    CurvePtr term_discount_curve_;
    PointsCurvePtr forward_points_curve_;
    CurvePtr discount_curve_;
    double fx_rate_ = 0.0;
    double previous_spot_ = 0.0;
    double previous_pv_ = 0.0;
    bool has_previous_state_ = false;
    double previous_forward_ = 0.0;
    double previous_base_rate_ = 0.0;
    double previous_term_rate_ = 0.0;
    bool has_previous_market_state_ = false;
};

} // namespace metrics
} // namespace kez
