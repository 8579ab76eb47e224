#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace money_market {

CurvePtr cloneCurve(const YieldCurve* curve) { return curve ? curve->Clone() : CurvePtr(); }

CurvePtr borrowCurve(const YieldCurve* curve) {
    return CurvePtr(const_cast<YieldCurve*>(curve), [](YieldCurve*) {});
}

std::string dateText(const Date& date) { return date.IsNull() ? std::string() : date.ToString("-"); }

void requireOrdered(const char* adapter, const char* startName, const Date& start, const char* endName,
                    const Date& end) {
    if (!start.IsNull() && !end.IsNull() && end < start)
        throw std::invalid_argument(std::string(adapter) + ": " + startName + " " + dateText(start) + " is after " +
                                    endName + " " + dateText(end));
}

void requireFinite(const char* adapter, const char* name, double value) {
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string(adapter) + ": " + name + " must be a finite number");
}

double centralDifference(const YieldCurve& curve, const std::function<double(const CurvePtr&)>& price) {
    const CurvePtr up = boost::make_shared<YieldCurve>(curve.BumpCurve(0.0001));
    const CurvePtr down = boost::make_shared<YieldCurve>(curve.BumpCurve(-0.0001));
    return (price(up) - price(down)) * 0.5;
}

CashFlow flow(const Date& date, double amount, const std::string& flowType, const std::string& currency) {
    return CashFlow(dateText(date), amount, currency, flowType, 1.0, amount, false, "CONFIRMED");
}

void discountFlow(CashFlow& f, const YieldCurve& curve, const Date& from, const Date& to) {
    const double df = curve.DiscountFactor(from, to);
    f.discount_factor = df;
    f.present_value = df * f.amount;
}

} // namespace money_market

MoneyMarketAdapter::MoneyMarketAdapter(const std::string& instrumentId, const std::string& tradeId,
                                       const std::string& portfolioKey, const std::string& currency)
    : AdapterIds(instrumentId, tradeId, portfolioKey),
      currency_(currency.empty() ? std::string(kDefaultCurrency) : currency) {}

std::vector<MetricResult> MoneyMarketAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    const CurvePtr curve = getValuationCurve();
    if (!curve) return out;
    Figures figures(out);
    dv01Figure(figures, *curve, [&](const CurvePtr& c) { return calculatePriceWithCurve(c.get()); });
    return out;
}

std::vector<MetricResult> MoneyMarketAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!previous_curve_ || !getValuationCurve()) return out;
    Figures figures(out);
    figure(figures, Metric::DAILY_PNL, "Daily PnL", "currency",
           [&] { return currentValue() - calculatePriceWithCurve(previous_curve_.get()); });
    return out;
}

std::vector<MetricResult> MoneyMarketAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    Figures figures(out);
    figure(figures, Metric::DFE, "Default Exposure", "currency", [&] {
        const double presentValue = getValuationCurve() ? currentValue() : 0.0;
        // NaN stays NaN: an exposure that could not be valued is no zero exposure.
        return std::isnan(presentValue) ? presentValue : std::max(presentValue, 0.0);
    });
    return out;
}

double MoneyMarketAdapter::currentValue() const { return calculatePriceWithCurve(getValuationCurve().get()); }

MetricResult MoneyMarketAdapter::declared(Metric metric, const char* description, const char* unit) const {
    MetricResult r(metric, std::numeric_limits<double>::quiet_NaN(), currency_, parseUnitCode(unit));
    r.description = description;
    return r;
}

MetricResult MoneyMarketAdapter::declaredMarketPrice(const char* description) const {
    MetricResult r = declared(Metric::MARKET_PRICE, description, "percent");
    r.unit_code = UnitCode::PCT;
    r.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
    r.risk_class = "RATES";
    return r;
}

FigureValue MoneyMarketAdapter::finite(double value, const char* description) {
    if (std::isfinite(value)) return value;
    return FigureValue::failed(std::string(description) + ": the computation gave no finite number");
}

void MoneyMarketAdapter::dv01Figure(Figures& figures, const YieldCurve& curve,
                                    const std::function<double(const CurvePtr&)>& price) const {
    figure(figures, Metric::DV01, "DV01 (1bp parallel shift)", "currency per 1bp",
           [&] { return money_market::centralDifference(curve, price); });
}

double MoneyMarketAdapter::priceOnCallerCurve(const YieldCurve* curve,
                                              const std::function<double(const CurvePtr&)>& price) {
    if (!curve) return 0.0;
    return price(money_market::borrowCurve(curve));
}

} // namespace metrics
} // namespace kez
