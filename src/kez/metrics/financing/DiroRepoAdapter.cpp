/*
 * Values a repo as two cash settlements, the cash amount at the start and its repayment with
 * simple interest at the end, with opposite signs set by sign(). The interest and the implied
 * market rate share one year fraction, and PV and the flows share one repayment amount. The diro
 * is collateral only: its value is reported separately and does not enter PV. Valuation needs the
 * discount curve, while the diro's own curve is optional.
 */
#include "kez/metrics/financing/DiroRepoAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {
namespace metrics {

// A diro face value that is not above 0 is replaced by the cash amount, so the collateral is then
// taken to have the same face as the loan.
DiroRepoAdapter::DiroRepoAdapter(const Date& valuationDate, const Date& startDate, const Date& endDate,
                                 double cashAmount, double repoRate, const Date& diroMaturityDate,
                                 double diroFaceValue, const std::string& instrumentId, const std::string& tradeId,
                                 const std::string& portfolioKey, const std::string& currency,
                                 const std::string& repoType)
    : MoneyMarketAdapter(instrumentId, tradeId, portfolioKey, currency), valuation_date_(valuationDate),
      start_date_(startDate), end_date_(endDate), cash_amount_(cashAmount), repo_rate_(repoRate),
      diro_maturity_date_(diroMaturityDate), diro_face_value_(diroFaceValue > 0.0 ? diroFaceValue : cashAmount),
      repo_type_(repoType.empty() ? std::string("Repo") : repoType) {
    money_market::requireOrdered("DiroRepoAdapter", "start date", start_date_, "end date", end_date_);
    money_market::requireFinite("DiroRepoAdapter", "cash amount", cash_amount_);
    money_market::requireFinite("DiroRepoAdapter", "repo rate", repo_rate_);
    // Checks the parameter and not the member: a NaN fails the comparison in the initializer and
    // is replaced there by the cash amount, so the stored value would no longer show it.
    money_market::requireFinite("DiroRepoAdapter", "diro face value", diroFaceValue);
}

// Actual days over 365, so 73 days give 0.2. The contract interest and the forward rate both use
// it, which keeps the two rates comparable.
double DiroRepoAdapter::termYears() const {
    return DayCounter(DayCounter::Act365Fixed).YearFraction(start_date_, end_date_);
}

// Simple, not compounded: 1,000,000 at 0.03 over 0.2 years gives 6,000.
double DiroRepoAdapter::calculateRepoInterest() const { return cash_amount_ * repo_rate_ * termYears(); }

double DiroRepoAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    return priceOnCallerCurve(curve, [&](const CurvePtr& c) {
        const double repayment = cash_amount_ + calculateRepoInterest();
        // With factors of 1 to the start and 0.995 to the end, a repayment of 1,006,000 is worth
        // 1,000,970, so the bracket is 1,000,000 - 1,000,970 = -970 before sign() is applied.
        return sign() * (cash_amount_ * c->DiscountFactor(valuation_date_, start_date_) -
                         repayment * c->DiscountFactor(valuation_date_, end_date_));
    });
}

double DiroRepoAdapter::calculateRepoPV() const {
    return discount_curve_ ? calculatePriceWithCurve(discount_curve_.get()) : 0.0;
}

double DiroRepoAdapter::calculateCollateralValue() const {
    // The diro is discounted on its own curve if one is set, otherwise on the repo's. The
    // reference binds to a member and copies no pointer.
    const CurvePtr& b = diro_curve_ ? diro_curve_ : discount_curve_;
    if (!b) return 0.0;
    return diro_face_value_ * b->DiscountFactor(valuation_date_, diro_maturity_date_);
}

std::vector<MetricResult> DiroRepoAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!discount_curve_) return out;
    Figures figures(out);
    FigureInput value([&] { return calculateRepoPV(); });
    figure(figures, Metric::PV, "Present Value", "currency", [&] { return value(); });
    figure(figures, Metric::MARKET_VALUE, "Market Value", "currency", [&] { return value(); });
    figure(figures, Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency",
           [this] { return cash_amount_; });
    figure(figures, Metric::REPO_INCOME, "Repo Interest", "currency", [&] { return calculateRepoInterest(); });
    figures.add(declared(Metric::COLLATERAL_VALUE, "Collateral Value (Diro)", "currency"),
                "the collateral curve gave no discount factor to the diro's maturity", [&]() -> FigureValue {
                    const double collateral = calculateCollateralValue();
                    // Written as a negated comparison so that NaN is reported as absent too, along
                    // with 0, which also stands for a missing curve.
                    if (!(collateral > 0.0)) return FigureValue::absent("no collateral value to report");
                    return finite(collateral, "Collateral Value (Diro)");
                });
    // The contract rate stands in for a forward rate the curve does not give, but not for a curve
    // that failed.
    marketPriceFigure(figures, "Market Price (Current Repo Rate %)", "the discount curve gave no forward repo rate",
                      [&] {
                          double r = 0.0;
                          const double tau = termYears();
                          if (tau > 1e-12) {
                              const double Ds = discount_curve_->DiscountFactor(valuation_date_, start_date_);
                              const double De = discount_curve_->DiscountFactor(valuation_date_, end_date_);
                              // Factors of 1 and 0.995 over 0.2 years give (1 / 0.995 - 1) / 0.2 *
                              // 100, about 2.51 percent. If the term or the end factor is too
                              // small to divide by, r keeps its 0.
                              if (De > 1e-12) r = (Ds / De - 1.0) / tau * 100.0;
                          }
                          // A forward rate of 0 or below is treated like one that could not be
                          // formed, so a contract rate of 0.03 is then shown as 3.
                          return r > 0.0 ? r : 100.0 * repo_rate_;
                      });
    // The record is left out, not shown as 0, when the contract rate is not positive.
    if (repo_rate_ > 0.0)
        figure(figures, Metric::TRADE_PRICE, "Trade Price (Contract Repo Rate %)", "percent",
               [this] { return 100.0 * repo_rate_; });
    return out;
}

std::vector<std::vector<CashFlow>> DiroRepoAdapter::calculateCashflows(bool discount) const {
    const double s = sign();
    std::vector<CashFlow> leg;
    leg.push_back(money_market::flow(start_date_, s * cash_amount_, "SETTLEMENT", currency_));
    // The opposite sign to the first flow, matching the bracket in calculatePriceWithCurve; a
    // change to one orientation must be made in both.
    leg.push_back(money_market::flow(end_date_, -s * (cash_amount_ + calculateRepoInterest()), "SETTLEMENT", currency_));
    if (discount && discount_curve_) {
        // Each flow is discounted to its own date, so the indices depend on the order in which the
        // two were pushed above.
        money_market::discountFlow(leg[0], *discount_curve_, valuation_date_, start_date_);
        money_market::discountFlow(leg[1], *discount_curve_, valuation_date_, end_date_);
    }
    return {leg};
}

} // namespace metrics
} // namespace kez
