#pragma once

#include "kez/metrics/fx/FxLinearSupport.hpp"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Experimental {
class FXInstrument;
} // namespace Experimental

namespace kez {

class FXForwardOutright;
class FXForwardPointsCurve;
class FXSwap;
class YieldCurve;

namespace metrics {

// Position adapter of an FX outright forward or an FX swap: valuation, scenario repricing, risk,
// window PnL split, attribution and principal flows. Values are in the pair's term currency (CCY2);
// rates are CCY2 per CCY1.
class FXForwardSwapAdapter : public FxLinearAdapter {
public:
    explicit FXForwardSwapAdapter(const boost::shared_ptr<FXForwardOutright>& forward,
                                  const std::string& instrumentId = "", const std::string& tradeId = "",
                                  const std::string& portfolioKey = "");
    explicit FXForwardSwapAdapter(const boost::shared_ptr<FXSwap>& swap, const std::string& instrumentId = "",
                                  const std::string& tradeId = "", const std::string& portfolioKey = "");
    ~FXForwardSwapAdapter() override;

    // A rate that is not a number is refused (0 means "not set").
    void setFxRate(double rate);
    void setVarReferenceFxSpot(double spot);
    void setDayCounter(int convention) { day_counter_ = convention; }
    void setTier1MarketScalars(const Tier1FxMarketScalars& scalars) { tier1_market_scalars_ = scalars; }
    bool hasTier1MarketScalars() const { return tier1_market_scalars_.valid; }
    void setPreviousAttributionScenario(const boost::shared_ptr<const UnifiedMarketScenario>& scenario) {
        previous_attribution_scenario_ = scenario;
    }
    void setTradeInfo(double tradePrice, double tradePV = std::numeric_limits<double>::quiet_NaN(),
                      double notional = std::numeric_limits<double>::quiet_NaN());

    ProductType getProductType() const override { return ProductType::FX_SPOT_FWD_SWAP; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const override;

    std::vector<std::string> getRequiredMarketDataIDs() const override;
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
    double computePvUnderScenario(const UnifiedMarketScenario& scenario) const override;
    // Delivery dates the position is priced at (near then far for a swap).
    std::vector<Date> pricingDates() const;

    bool isSwap() const { return is_swap_; }

private:
    void handDiscountCurveToProduct(const CurvePtr& curve) override;
    void handPointsCurveToProduct(const PointsCurvePtr& curve) override;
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
    // The pricing object of the held forward or swap on the points curve and the CCY2 discount curve, at
    // the trade price when one is set.
    std::unique_ptr<Experimental::FXInstrument> pricingObject(const FXForwardPointsCurve& points,
                                                              const CurvePtr& discount) const;
    void currencies(std::string& ccy1, std::string& ccy2, const char* emptyTerm) const;
    Date maturityDate() const;

    boost::shared_ptr<FXForwardOutright> forward_;
    boost::shared_ptr<FXSwap> swap_;
    bool is_swap_ = false;
    double var_reference_fx_spot_ = 0.0;
    Tier1FxMarketScalars tier1_market_scalars_;
    boost::shared_ptr<const UnifiedMarketScenario> previous_attribution_scenario_;
    int day_counter_ = 1;
    // The contract rate unless setTradeInfo gave a trade price (the core products hold none).
    bool has_trade_price_ = false;
    double trade_price_ = 0.0;
};

} // namespace metrics
} // namespace kez
