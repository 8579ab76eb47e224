#pragma once

#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kez {

class ForwardRateAgreement;

namespace metrics {

// The metric adapter of one forward rate agreement, shared with the caller, priced on an
// estimation and a discount curve; one curve set alone serves both roles. The position notional is
// for reporting and the DV01 threshold; pricing uses the FRA's own terms.
class FRAAdapter : public MoneyMarketAdapter {
public:
    // Throws std::invalid_argument "FRAAdapter: fra parameter is null".
    FRAAdapter(const boost::shared_ptr<ForwardRateAgreement>& fra, double notional,
               const std::string& instrumentId = std::string(), const std::string& tradeId = std::string(),
               const std::string& portfolioKey = std::string(), const std::string& currency = "CNY");
    ~FRAAdapter() override;

    ProductType getProductType() const override { return ProductType::FRA; }
    // PV, NPV, AGGREGATION_WEIGHT, QUANTITY, TRADE_PRICE and MARKET_PRICE (the FRA's quote in
    // percent); empty without a curve.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DV01 per 1bp: one curve bumped in both roles, or the discount-curve and estimation-curve
    // sensitivities (each bumped alone) added when two curves are set.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // One FLOATING flow at the FRA's end: undiscounted, the amount is the present value; discounted,
    // the settlement amount implied by the discount curve.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    double getNotional() const override;
    std::string getMaturityDate() const override;
    CurvePtr getValuationCurve() const override { return discount_curve_ ? discount_curve_ : estimation_curve_; }
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    void setEstimationCurve(const YieldCurve* curve) { estimation_curve_ = money_market::cloneCurve(curve); }
    void setDiscountCurve(const YieldCurve* curve) { discount_curve_ = money_market::cloneCurve(curve); }
    boost::shared_ptr<ForwardRateAgreement> getHandler() const { return fra_; }

protected:
    // On the estimation and the discount curve, each standing in for the other.
    double currentValue() const override;

private:
    // (estimation, discount), each falling back to the other.
    std::pair<CurvePtr, CurvePtr> curvePair() const;
    double price(const CurvePtr& estimation, const CurvePtr& discount) const;

    boost::shared_ptr<ForwardRateAgreement> fra_;
    CurvePtr estimation_curve_;
    CurvePtr discount_curve_;
    double notional_;
};

} // namespace metrics
} // namespace kez
