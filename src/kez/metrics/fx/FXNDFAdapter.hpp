#pragma once

#include "kez/metrics/fx/FxLinearSupport.hpp"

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
// flow is labelled with the settlement currency.
class FXNDFAdapter : public FxLinearAdapter {
public:
    explicit FXNDFAdapter(const boost::shared_ptr<FXNDF>& ndf, const std::string& instrumentId = "",
                          const std::string& tradeId = "", const std::string& portfolioKey = "");
    ~FXNDFAdapter() override;

    // A rate that is not a positive finite number is refused naming the fx rate; until one is set
    // fx_rate_ stays 0, "not set".
    void setFxRate(double rate);
    void setTradeInfo(double tradePV = std::numeric_limits<double>::quiet_NaN());

    ProductType getProductType() const override { return ProductType::FX_NDF; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const override;

    std::vector<std::string> getRequiredMarketDataIDs() const override;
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
    double computePvUnderScenario(const UnifiedMarketScenario& scenario) const override;

private:
    void handDiscountCurveToProduct(const CurvePtr& curve) override;
    void handPointsCurveToProduct(const PointsCurvePtr& curve) override;
    std::string pairText() const;
    // The currency of every value figure: (forward - strike) x notional is an amount of the pair's
    // term currency, whatever currency the difference is settled in.
    std::string termCurrency() const;
    void appendWindow(std::vector<MetricResult>& records, const std::string& horizon, double windowPnL,
                      double startSpot, double startForward, bool useForwardMove, double startBaseRate,
                      double startTermRate, bool useRateMoves) const;
    // Theta per day from the discount rate over the NDF's life; false when the inputs do not allow it.
    double thetaFromPv(double pv) const;

    boost::shared_ptr<FXNDF> ndf_;
};

} // namespace metrics
} // namespace kez
