#include "kez/metrics/financing/CommodityLendingAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

CommodityLendingAdapter::CommodityLendingAdapter(const std::string& commodityCode, const Date& startDate,
                                                 const Date& endDate, double quantity, double lendingFeeRate,
                                                 double commodityPrice, const std::string& instrumentId,
                                                 const std::string& tradeId, const std::string& portfolioKey,
                                                 const std::string& currency)
    : AdapterIds(instrumentId, tradeId, portfolioKey), commodity_code_(commodityCode), start_date_(startDate),
      end_date_(endDate), quantity_(quantity), lending_fee_rate_(lendingFeeRate),
      commodity_price_(commodityPrice > 0.0 ? commodityPrice : 0.0),
      currency_(currency.empty() ? kDefaultCurrency : currency) {
    BondLendingAdapter::checkLendingTerms("CommodityLendingAdapter", start_date_, end_date_, quantity_, "quantity",
                                          lending_fee_rate_);
}

void CommodityLendingAdapter::setDiscountCurve(const YieldCurve* curve) {
    discount_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

void CommodityLendingAdapter::SetPreviousCurve(const YieldCurve* curve) {
    previous_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

void CommodityLendingAdapter::setCommodityPrice(double price) {
    // Ignoring a bad price would leave every figure at the old one, reported as current.
    if (!(std::isfinite(price) && price > 0.0))
        throw std::invalid_argument("CommodityLendingAdapter.setCommodityPrice: price must be a finite number above "
                                    "0, got " + std::to_string(price));
    commodity_price_ = price;
}

std::string CommodityLendingAdapter::getMaturityDate() const { return end_date_.ToISOString(); }

double CommodityLendingAdapter::feePV(const YieldCurve* curve) const {
    return BondLendingAdapter::lendingFeePV(curve, lending_fee_rate_, quantity_, start_date_, end_date_);
}

double CommodityLendingAdapter::fee() const { return discount_curve_ ? feePV(discount_curve_.get()) : 0.0; }

std::vector<MetricResult> CommodityLendingAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!(commodity_price_ > 0.0)) return out;
    try {
        const double pq = commodity_price_ * quantity_;
        const double f = fee();
        out.push_back(BondLendingAdapter::makeLendingRecord(Metric::PV, pq - f, "Present Value", "currency", currency_));
        out.push_back(
            BondLendingAdapter::makeLendingRecord(Metric::MARKET_VALUE, pq - f, "Market Value", "currency", currency_));
        out.push_back(BondLendingAdapter::makeLendingRecord(Metric::AGGREGATION_WEIGHT, pq,
                                                            "Aggregation Weight (Notional \xC3\x97 Price)", "currency",
                                                            currency_));
        out.push_back(BondLendingAdapter::makeLendingRecord(Metric::COLLATERAL_VALUE, pq, "Commodity Market Value",
                                                            "currency", currency_));
        out.push_back(
            BondLendingAdapter::makeLendingRecord(Metric::REPO_INCOME, f, "Lending Fee PV", "currency", currency_));
        MetricResult price = BondLendingAdapter::makeLendingRecord(
            Metric::MARKET_PRICE, commodity_price_, "Market Price (Commodity Unit Price)", "currency per unit", currency_);
        price.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
        price.risk_class = "EQUITY";
        out.push_back(price);
        if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
            out.push_back(BondLendingAdapter::makeLendingRecord(Metric::TRADE_PRICE, trade_state_.trade_price,
                                                                "Trade Price (Agreed Unit Price)", "currency per unit",
                                                                currency_));
    } catch (...) {
        // The records built so far stand, and the list says where it ended.
        appendFlagged(out,
                      BondLendingAdapter::makeLendingRecord(Metric::PV, std::numeric_limits<double>::quiet_NaN(),
                                                            "Present Value", "currency", currency_),
                      "the valuation list ended at a failure");
    }
    return out;
}

std::vector<MetricResult> CommodityLendingAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!(commodity_price_ > 0.0)) return out;
    try {
        out.push_back(BondLendingAdapter::makeLendingRecord(Metric::DELTA, quantity_, "Delta (per unit commodity price)",
                                                            "currency per unit", currency_));
        if (discount_curve_) {
            const YieldCurve up = discount_curve_->BumpCurve(0.0001);
            const YieldCurve down = discount_curve_->BumpCurve(-0.0001);
            out.push_back(BondLendingAdapter::makeLendingRecord(Metric::DV01, (feePV(&down) - feePV(&up)) * 0.5,
                                                                "DV01 (1bp parallel shift)", "currency per 1bp",
                                                                currency_));
        }
    } catch (...) {
        appendFlagged(out,
                      BondLendingAdapter::makeLendingRecord(Metric::DV01, std::numeric_limits<double>::quiet_NaN(),
                                                            "DV01 (1bp parallel shift)", "currency per 1bp", currency_),
                      "the fee could not be valued on the bumped curves");
    }
    return out;
}

std::vector<MetricResult> CommodityLendingAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!(commodity_price_ > 0.0) || !previous_curve_ || !discount_curve_) return out;
    try {
        out.push_back(BondLendingAdapter::makeLendingRecord(
            Metric::DAILY_PNL, feePV(previous_curve_.get()) - feePV(discount_curve_.get()), "Daily PnL", "currency",
            currency_));
    } catch (...) {
        appendFlagged(out,
                      BondLendingAdapter::makeLendingRecord(Metric::DAILY_PNL, std::numeric_limits<double>::quiet_NaN(),
                                                            "Daily PnL", "currency", currency_),
                      "the fee could not be valued on both curves");
    }
    return out;
}

std::vector<MetricResult> CommodityLendingAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!(commodity_price_ > 0.0)) return out;
    try {
        const double x = commodity_price_ * quantity_ - fee();
        out.push_back(BondLendingAdapter::makeLendingRecord(Metric::DFE, std::isnan(x) ? x : std::max(x, 0.0),
                                                            "Default Exposure", "currency", currency_));
    } catch (...) {
        appendFlagged(out,
                      BondLendingAdapter::makeLendingRecord(Metric::DFE, std::numeric_limits<double>::quiet_NaN(),
                                                            "Default Exposure", "currency", currency_),
                      "the lending fee could not be valued");
    }
    return out;
}

std::vector<std::vector<CashFlow>> CommodityLendingAdapter::calculateCashflows(bool discount) const {
    std::vector<CashFlow> leg;
    {
        const double df =
            discount && discount_curve_ ? BondLendingAdapter::lendingDiscountFactor(*discount_curve_, end_date_) : 1.0;
        const double amount = lending_fee_rate_ * quantity_ * BondLendingAdapter::lendingYears(start_date_, end_date_);
        leg.push_back(BondLendingAdapter::makeLendingFlow(end_date_, amount, currency_, "LENDING_FEE", df));
        leg.push_back(BondLendingAdapter::makeLendingFlow(end_date_, quantity_, currency_, "COMMODITY_RETURN", df));
    }
    return {leg};
}

} // namespace metrics
} // namespace kez
