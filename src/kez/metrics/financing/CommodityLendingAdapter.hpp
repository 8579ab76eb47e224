#pragma once

#include "kez/metrics/framework/AdapterIds.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

// The metric adapter of one commodity-lending trade: a quantity of a commodity lent from a start to
// an end date against an annual fee paid once at the end. It wraps no product: the terms are its
// own and the unit price is set on it. The position is worth price x quantity minus the fee's
// present value; records and flows follow the bond lending adapter's forms.
//
// Curves are the adapter's own copies, the previous day's curve included.
class CommodityLendingAdapter : public AdapterIds<Instrument> {
public:
    // A price of 0 or below (or NaN) leaves the position unpriced until setCommodityPrice; an empty
    // currency means "CNY". A NaN quantity or fee rate, or a start after the end, throws
    // std::invalid_argument naming them.
    CommodityLendingAdapter(const std::string& commodityCode, const Date& startDate, const Date& endDate,
                            double quantity, double lendingFeeRate, double commodityPrice,
                            const std::string& instrumentId = "", const std::string& tradeId = "",
                            const std::string& portfolioKey = "", const std::string& currency = "CNY");

    ProductType getProductType() const override { return ProductType::COMMODITY_LENDING; }
    // PV, MARKET_VALUE, AGGREGATION_WEIGHT and COLLATERAL_VALUE (price x quantity), REPO_INCOME
    // (fee PV, 0 without a discount curve), MARKET_PRICE and TRADE_PRICE; empty without a price.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DELTA (the quantity), and DV01 of the fee when a discount curve is set.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // DAILY_PNL: the change of the fee PV from the previous day's curve to the discount curve.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    // One leg: the fee, then the return of the commodity (its quantity in units), on the end date.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;

    // Copies of the given curves; null clears.
    void setDiscountCurve(const YieldCurve* curve);
    void SetPreviousCurve(const YieldCurve* curve);
    // A price that is not a finite number above 0 throws std::invalid_argument naming `price`.
    void setCommodityPrice(double price);
    double getCommodityPrice() const { return commodity_price_; }
    double getNotional() const { return quantity_; }
    std::string getCurrency() const { return currency_; }
    std::string getMaturityDate() const;
    const std::string& getCommodityCode() const { return commodity_code_; }

private:
    double feePV(const YieldCurve* curve) const;
    double fee() const;

    std::string commodity_code_;
    Date start_date_;
    Date end_date_;
    double quantity_;
    double lending_fee_rate_;
    double commodity_price_;
    boost::shared_ptr<YieldCurve> discount_curve_;
    boost::shared_ptr<YieldCurve> previous_curve_;
    std::string currency_;
};

} // namespace metrics
} // namespace kez
