#pragma once

#include "kez/metrics/framework/AdapterIds.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kez {

class FixedRateBond;
class YieldCurve;

namespace metrics {

// The metric adapter of one bond-lending trade: a fixed-rate bond lent from a start to an end date
// against an annual fee paid once at the end. The position is worth the bond's market value minus
// the present value of that fee.
//
// Curves are the adapter's own copies, the previous day's curve included, so a caller may drop or
// change its curves at any time.
class BondLendingAdapter : public AdapterIds<RateInstrument> {
public:
    // Throws std::invalid_argument "BondLendingAdapter: bond parameter is null" for a null bond, and
    // names the argument for a NaN notional, fee rate or lending price, for a notional that is not a
    // finite amount above 0, and the two dates for a start after the end. A lending price of 0 or below means 100; an empty currency "CNY".
    BondLendingAdapter(const boost::shared_ptr<FixedRateBond>& bond, const Date& startDate, const Date& endDate,
                       double notional, double lendingFeeRate, double lendingPrice,
                       const std::string& instrumentId = "", const std::string& tradeId = "",
                       const std::string& portfolioKey = "", const std::string& currency = "CNY");

    ProductType getProductType() const override { return ProductType::BOND_LENDING; }
    // PV, MARKET_VALUE, AGGREGATION_WEIGHT, COLLATERAL_VALUE (bond value), REPO_INCOME (fee PV),
    // QUANTITY, MARKET_PRICE (dirty price in percent) and TRADE_PRICE; empty without a valuation curve.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DV01: bond and fee both on the valuation curve shifted by +-1bp, (up - down) / 2.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // DAILY_PNL against the previous day's curve.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // DFE: the positive part of the position's value.
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    // One leg: the fee, then the return of the bond, both on the end date.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    double getNotional() const override { return notional_; }
    std::string getCurrency() const override { return currency_; }
    std::string getMaturityDate() const override;
    boost::shared_ptr<YieldCurve> getValuationCurve() const override { return valuation_curve_; }
    // Bond value minus the fee, both on the given curve (the value the DV01 shifts); 0 without a curve,
    // NaN when the bond or the fee cannot be valued on it.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    // Copies of the given curves; null clears.
    void setValuationCurve(const YieldCurve* curve);
    void setDiscountCurve(const YieldCurve* curve);
    void SetPreviousCurve(const YieldCurve* curve);
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }

#ifndef SWIG
    // The record form the lending adapters share, as a figure declares it: the metric, currency and
    // the unit code of the unit text, the description, nothing else set, its value not known yet.
    static MetricResult declaredLendingRecord(Metric metric, const std::string& description, const std::string& unit,
                                              const std::string& currency);
    // `value` as a lending record takes it: a NaN is flagged as a failed computation.
    static FigureValue lendingValue(FigureValue value);
    // A figure of a lending adapter's lists: `declared` with the value value() gives (a number or a
    // FigureValue), a NaN flagged as a failed computation; a failure flags the record with
    // `context` and the failure's text (the text alone for a null context).
    template <class Value>
    static void lendingFigure(Figures& figures, MetricResult declared, const char* context, Value&& value) {
        figures.add(std::move(declared), context,
                    [&]() -> FigureValue { return lendingValue(std::forward<Value>(value)()); });
    }
#endif
    static CashFlow makeLendingFlow(const Date& date, double amount, const std::string& currency,
                                    const std::string& flowType, double discountFactor);
    // Act365Fixed years of the whole lending period.
    static double lendingYears(const Date& start, const Date& end);
    // The curve's discount factor from its reference date to the date (Act365Fixed times).
    static double lendingDiscountFactor(const YieldCurve& curve, const Date& date);
    // rate x amount x years of the period x the curve's discount factor to the end; 0 without curve,
    // NaN when the curve cannot discount to the end.
    static double lendingFeePV(const YieldCurve* curve, double rate, double amount, const Date& start,
                               const Date& end);
    // Refuses NaN terms and a start after the end, naming them.
    static void checkLendingTerms(const char* adapter, const Date& start, const Date& end, double amount,
                                  const char* amountName, double rate);

private:
    // The bond's value (scaled to the notional) and the fee's present value on the curves; a value
    // that cannot be made throws, its text saying which ("the bond could not be priced: ...", "the
    // lending fee could not be discounted: ...").
    double bondValue(const boost::shared_ptr<YieldCurve>& curve) const;
    double feePV(const YieldCurve* curve) const;
    double positionValue(const boost::shared_ptr<YieldCurve>& bondCurve, const YieldCurve* feeCurve) const;

    boost::shared_ptr<FixedRateBond> bond_;
    Date start_date_;
    Date end_date_;
    double notional_;
    double lending_fee_rate_;
    double lending_price_;
    boost::shared_ptr<YieldCurve> valuation_curve_;
    boost::shared_ptr<YieldCurve> discount_curve_;
    boost::shared_ptr<YieldCurve> previous_curve_;
    std::string currency_;
};

} // namespace metrics
} // namespace kez
