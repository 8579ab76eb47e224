#pragma once

#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"
#include "kez/time/Date.hpp"

#include <string>
#include <vector>

namespace kez {
namespace metrics {

// The metric adapter of one repo collateralised by a discount diro: cash at the start date, repaid
// with simple Act365Fixed interest at the end date. The cash borrower ("Repo", or any text other
// than "ReverseRepo") holds the cash received less the discounted repayment; the lender the
// opposite. The collateral is valued on the diro curve, else on the discount curve.
class DiroRepoAdapter : public MoneyMarketAdapter {
public:
    // Throws std::invalid_argument for a start date after the end date (naming both) and for a
    // cash amount, repo rate or diro face value that is not finite.
    DiroRepoAdapter(const Date& valuationDate, const Date& startDate, const Date& endDate, double cashAmount,
                    double repoRate, const Date& diroMaturityDate, double diroFaceValue,
                    const std::string& instrumentId = std::string(), const std::string& tradeId = std::string(),
                    const std::string& portfolioKey = std::string(), const std::string& currency = "CNY",
                    const std::string& repoType = "Repo");

    ProductType getProductType() const override { return ProductType::DIRO_REPO; }
    // PV, MARKET_VALUE, AGGREGATION_WEIGHT, REPO_INCOME, COLLATERAL_VALUE, MARKET_PRICE (the curve's
    // simple forward rate between the settlements in percent, else the contract rate) and
    // TRADE_PRICE (the contract rate in percent); empty without a discount curve.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // Two SETTLEMENT flows: the cash at the start and the repayment with interest at the end.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    double getNotional() const override { return cash_amount_; }
    std::string getMaturityDate() const override { return money_market::dateText(end_date_); }
    CurvePtr getValuationCurve() const override { return discount_curve_; }
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    void setDiscountCurve(const YieldCurve* curve) { discount_curve_ = money_market::cloneCurve(curve); }
    void setDiroCurve(const YieldCurve* curve) { diro_curve_ = money_market::cloneCurve(curve); }
    const std::string& getRepoType() const { return repo_type_; }

private:
    double calculateRepoInterest() const;
    double calculateRepoPV() const;
    double calculateCollateralValue() const;
    double sign() const { return repo_type_ == "ReverseRepo" ? -1.0 : 1.0; }
    double termYears() const;

    Date valuation_date_;
    Date start_date_;
    Date end_date_;
    double cash_amount_;
    double repo_rate_;
    Date diro_maturity_date_;
    double diro_face_value_;
    std::string repo_type_;
    CurvePtr discount_curve_;
    CurvePtr diro_curve_;
};

} // namespace metrics
} // namespace kez
