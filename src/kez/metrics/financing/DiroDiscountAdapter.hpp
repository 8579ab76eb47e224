#pragma once

#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"
#include "kez/time/Date.hpp"

#include <string>
#include <vector>

namespace kez {
namespace metrics {

// The metric adapter of one discount diro held to its redemption: the face amount received at
// maturity, discounted on one curve. The adapter holds the terms itself; there is no product.
class DiroDiscountAdapter : public MoneyMarketAdapter {
public:
    // Throws std::invalid_argument for a start date after the maturity date (naming both) and for
    // a face value that is not finite.
    DiroDiscountAdapter(const Date& valuationDate, const Date& startDate, const Date& maturityDate, double faceValue,
                        const std::string& instrumentId = std::string(), const std::string& tradeId = std::string(),
                        const std::string& portfolioKey = std::string(), const std::string& currency = "CNY");

    ProductType getProductType() const override { return ProductType::DIRO_DISCOUNT; }
    // PV, MARKET_VALUE, AGGREGATION_WEIGHT, MARKET_PRICE ((1/DF - 1)/T in percent), QUANTITY,
    // COST_BASIS (the face discounted from maturity to the start date), UNREALIZED_PNL and MTM_PNL;
    // empty without a valuation curve.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // One PRINCIPAL flow of the face value at maturity.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    double getNotional() const override { return face_value_; }
    std::string getMaturityDate() const override { return money_market::dateText(maturity_date_); }
    CurvePtr getValuationCurve() const override { return valuation_curve_; }
    // face x DF(curve, valuation date, maturity); every metric prices through this.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    void setValuationCurve(const YieldCurve* curve) { valuation_curve_ = money_market::cloneCurve(curve); }

private:
    double price(const CurvePtr& curve) const { return calculatePriceWithCurve(curve.get()); }

    Date valuation_date_;
    Date start_date_;
    Date maturity_date_;
    double face_value_;
    CurvePtr valuation_curve_;
};

} // namespace metrics
} // namespace kez
