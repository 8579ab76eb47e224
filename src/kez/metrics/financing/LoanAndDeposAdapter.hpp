#pragma once

#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {

class LoanAndDepos;

namespace metrics {

// The metric adapter of one loan or deposit, shared with the caller. One valuation curve both
// projects the floating rates and discounts.
class LoanAndDeposAdapter : public MoneyMarketAdapter {
public:
    // Throws std::invalid_argument "LoanAndDeposAdapter: loan_and_depos parameter is null".
    explicit LoanAndDeposAdapter(const boost::shared_ptr<LoanAndDepos>& loan_and_depos,
                                 const std::string& instrumentId = std::string(),
                                 const std::string& tradeId = std::string(),
                                 const std::string& portfolioKey = std::string(), const std::string& currency = "CNY");

    ProductType getProductType() const override { return ProductType::DEPOSIT_LOAN; }
    // PV, MARKET_VALUE, AGGREGATION_WEIGHT, QUANTITY, TRADE_PRICE and MARKET_PRICE (the curve's zero
    // rate to maturity in percent); empty without a valuation curve.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DV01: value change per 1bp parallel rise of the valuation curve.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // The product's flows as one leg: the repayment is PRINCIPAL, earlier rows COUPON.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    double getNotional() const override;
    std::string getMaturityDate() const override;
    CurvePtr getValuationCurve() const override { return valuation_curve_; }
    // The position's value on the curve (estimation and discount); 0 for a null curve.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    void setValuationCurve(const YieldCurve* curve) { valuation_curve_ = money_market::cloneCurve(curve); }
    boost::shared_ptr<LoanAndDepos> getProduct() const { return loan_and_depos_; }

private:
    double price(const CurvePtr& estimation, const CurvePtr& discount) const;

    boost::shared_ptr<LoanAndDepos> loan_and_depos_;
    CurvePtr valuation_curve_;
};

} // namespace metrics
} // namespace kez
