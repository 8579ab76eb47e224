/*
 * Values a commodity loan as unit price times quantity less the present value of the lending fee.
 * The fee arithmetic, the record forms and the flows come from static helpers of
 * BondLendingAdapter, so this code mainly chooses inputs and guards. An unpriced position, held as
 * a price of 0, yields empty metric lists, while the cash flows need no price. The discount curve
 * is optional: without it the fee counts as 0, and the figures that compare curves are left out.
 */
#include "kez/metrics/financing/CommodityLendingAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

// Each initializer reads only constructor parameters, so the declaration order of the members does
// not matter here. The price test is false for NaN as well as for 0 and below, so each of these is
// stored as 0, the single mark of an unpriced position that the metric methods test for.
CommodityLendingAdapter::CommodityLendingAdapter(const std::string& commodityCode, const Date& startDate,
                                                 const Date& endDate, double quantity, double lendingFeeRate,
                                                 double commodityPrice, const std::string& instrumentId,
                                                 const std::string& tradeId, const std::string& portfolioKey,
                                                 const std::string& currency)
    : AdapterIds(instrumentId, tradeId, portfolioKey), commodity_code_(commodityCode), start_date_(startDate),
      end_date_(endDate), quantity_(quantity), lending_fee_rate_(lendingFeeRate),
      commodity_price_(commodityPrice > 0.0 ? commodityPrice : 0.0),
      currency_(currency.empty() ? kDefaultCurrency : currency) {
    // Runs on the stored members once they are set; a throw here means that no adapter comes into
    // being. The class name and the word "quantity" are passed in because the check is shared with
    // bond lending and its message has to name this adapter's terms.
    BondLendingAdapter::checkLendingTerms("CommodityLendingAdapter", start_date_, end_date_, quantity_, "quantity",
                                          lending_fee_rate_);
}

void CommodityLendingAdapter::setDiscountCurve(const YieldCurve* curve) {
    // The clone is taken at the moment of the call, so a caller who later changes the curve must
    // set it again. Clearing it turns fee() into 0 and removes DV01 and DAILY_PNL from their
    // lists.
    discount_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

void CommodityLendingAdapter::SetPreviousCurve(const YieldCurve* curve) {
    // Used by DAILY_PNL alone; nothing here rolls the discount curve into this slot, so the caller
    // has to set both when the day changes.
    previous_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

// Stricter than the constructor: a price of 0 is refused here rather than stored, so a position
// that has been priced cannot be made unpriced again.
void CommodityLendingAdapter::setCommodityPrice(double price) {
    // Ignoring a bad price would leave every figure at the old one, reported as current.
    if (!(std::isfinite(price) && price > 0.0))
        throw std::invalid_argument("CommodityLendingAdapter.setCommodityPrice: price must be a finite number above "
                                    "0, got " + std::to_string(price));
    // Reached only after the check, so a rejected price leaves the earlier one in place.
    commodity_price_ = price;
}

namespace {

// The record of a figure of the adapter's lists, its value not known yet.
MetricResult commodityLendingRecord(Metric metric, const char* description, const char* unit,
                                    const std::string& currency) {
    return BondLendingAdapter::declaredLendingRecord(metric, description, unit, currency);
}

} // namespace

std::string CommodityLendingAdapter::getMaturityDate() const { return end_date_.ToISOString(); }

// The one route to the fee's value, so PV, DV01, DAILY_PNL and the exposure share the same terms
// and differ only in the curve. The callers in this class pass a curve that exists. The commodity
// price is not an input.
double CommodityLendingAdapter::feePV(const YieldCurve* curve) const {
    return BondLendingAdapter::lendingFeePV(curve, lending_fee_rate_, quantity_, start_date_, end_date_);
}

// A missing curve is not an error: the fee is then 0 and PV equals price times quantity. A curve
// that fails to value the fee is a different case, reported through the failure text of the figure
// that asked for it.
double CommodityLendingAdapter::fee() const { return discount_curve_ ? feePV(discount_curve_.get()) : 0.0; }

std::vector<MetricResult> CommodityLendingAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!(commodity_price_ > 0.0)) return out;
    const double pq = commodity_price_ * quantity_;
    // Goes with the figures that read the fee. Those built from stored numbers alone pass nullptr
    // instead, as they have no curve step that could fail.
    const char* const noFee = "the lending fee could not be valued";
    Figures figures(out);
    // Six figures are added in every case, and TRADE_PRICE may be the seventh.
    figures.reserve(7);
    FigureInput f([&] { return fee(); });
    auto record = [&](Metric m, const char* description, const char* unit) {
        return commodityLendingRecord(m, description, unit, currency_);
    };
    // With a price of 10, a quantity of 1,000 and a fee worth 150, this gives 10,000 - 150 =
    // 9,850. MARKET_VALUE repeats the same expression, so a change to one must be made to both.
    BondLendingAdapter::lendingFigure(figures, record(Metric::PV, "Present Value", "currency"), noFee,
                                      [&] { return pq - f(); });
    BondLendingAdapter::lendingFigure(figures, record(Metric::MARKET_VALUE, "Market Value", "currency"), noFee,
                                      [&] { return pq - f(); });
    BondLendingAdapter::lendingFigure(
        figures, record(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional \xC3\x97 Price)", "currency"),
        nullptr, [pq] { return pq; });
    BondLendingAdapter::lendingFigure(figures, record(Metric::COLLATERAL_VALUE, "Commodity Market Value", "currency"),
                                      nullptr, [pq] { return pq; });
    BondLendingAdapter::lendingFigure(figures, record(Metric::REPO_INCOME, "Lending Fee PV", "currency"), noFee,
                                      [&] { return f(); });
    MetricResult price = record(Metric::MARKET_PRICE, "Market Price (Commodity Unit Price)", "currency per unit");
    // The bucket and risk class are set before the record is handed over, because `price` is moved
    // from in the call below and must not be read after it.
    price.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
    price.risk_class = "EQUITY";
    BondLendingAdapter::lendingFigure(figures, std::move(price), nullptr, [this] { return commodity_price_; });
    // Both tests are needed: the flag tells that a trade price was given, and the comparison drops
    // one that is 0, negative or NaN.
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
        BondLendingAdapter::lendingFigure(
            figures, record(Metric::TRADE_PRICE, "Trade Price (Agreed Unit Price)", "currency per unit"), nullptr,
            [this] { return trade_state_.trade_price; });
    return out;
}

std::vector<MetricResult> CommodityLendingAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!(commodity_price_ > 0.0)) return out;
    Figures figures(out);
    figures.reserve(2);
    // The fee does not depend on the unit price, so the slope of price times quantity less fee is
    // the quantity itself: with 1,000 units, a price higher by 1 adds 1,000. No curve is needed.
    BondLendingAdapter::lendingFigure(
        figures,
        commodityLendingRecord(Metric::DELTA, "Delta (per unit commodity price)", "currency per unit", currency_),
        nullptr, [this] { return quantity_; });
    if (discount_curve_)
        BondLendingAdapter::lendingFigure(
            figures, commodityLendingRecord(Metric::DV01, "DV01 (1bp parallel shift)", "currency per 1bp", currency_),
            "the fee could not be valued on the bumped curves", [&] {
                // Half the difference of the two shifted values cancels the even part of the
                // curvature that a one-sided shift would keep. Fee values of 150.02 on the lower
                // curve and 149.98 on the upper give (150.02 - 149.98) * 0.5 = 0.02.
                const YieldCurve up = discount_curve_->BumpCurve(0.0001);
                const YieldCurve down = discount_curve_->BumpCurve(-0.0001);
                return (feePV(&down) - feePV(&up)) * 0.5;
            });
    return out;
}

std::vector<MetricResult> CommodityLendingAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    // The price is not read by the figure itself; the test keeps an unpriced position from
    // reporting a PnL next to empty valuation lists.
    if (!(commodity_price_ > 0.0) || !previous_curve_ || !discount_curve_) return out;
    Figures figures(out);
    // Previous less current, because the position holds the fee with a minus sign: a fee value
    // that falls from 150 to 145 is a gain of 5. A move of the commodity price is not part of this
    // figure.
    BondLendingAdapter::lendingFigure(figures,
                                      commodityLendingRecord(Metric::DAILY_PNL, "Daily PnL", "currency", currency_),
                                      "the fee could not be valued on both curves",
                                      [&] { return feePV(previous_curve_.get()) - feePV(discount_curve_.get()); });
    return out;
}

std::vector<MetricResult> CommodityLendingAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!(commodity_price_ > 0.0)) return out;
    Figures figures(out);
    BondLendingAdapter::lendingFigure(figures,
                                      commodityLendingRecord(Metric::DFE, "Default Exposure", "currency", currency_),
                                      "the lending fee could not be valued", [&] {
                                          // Same value as PV, floored at 0: 10,000 less a fee of
                                          // 150 gives 9,850, while a fee worth more than the
                                          // commodity gives 0. Without a discount curve the
                                          // exposure is the full price times quantity.
                                          const double x = commodity_price_ * quantity_ - fee();
                                          // NaN stays NaN: max would turn it into 0.
                                          return std::isnan(x) ? x : std::max(x, 0.0);
                                      });
    return out;
}

std::vector<std::vector<CashFlow>> CommodityLendingAdapter::calculateCashflows(bool discount) const {
    std::vector<CashFlow> leg;
    {
        // One factor serves both flows because they fall on the same end date. It stays 1.0 when
        // discounting is not asked for, and also when it is asked for but no curve is set, so the
        // caller gets no error in that case.
        const double df =
            discount && discount_curve_ ? BondLendingAdapter::lendingDiscountFactor(*discount_curve_, end_date_) : 1.0;
        // A rate of 0.02 on a quantity of 1,000 over half a year gives 10. The amount is passed
        // undiscounted, with the factor handed over beside it.
        const double amount = lending_fee_rate_ * quantity_ * BondLendingAdapter::lendingYears(start_date_, end_date_);
        leg.push_back(BondLendingAdapter::makeLendingFlow(end_date_, amount, currency_, "LENDING_FEE", df));
        leg.push_back(BondLendingAdapter::makeLendingFlow(end_date_, quantity_, currency_, "COMMODITY_RETURN", df));
    }
    return {leg};
}

} // namespace metrics
} // namespace kez
