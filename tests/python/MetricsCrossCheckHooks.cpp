/*
 * Builds a strip of dated amounts on a linear zero curve and returns its price, its key-rate
 * durations, or the dates and times of the curve's pillars. Each public function starts from texts
 * and numbers and builds its own objects, so nothing carries over between calls. One helper turns
 * tenors into dates for both the curve and the date query, which keeps the two in step. The strip
 * holds its curve: the duration calculation receives the strip as an instrument, while the price
 * function hands a curve to the strip's own pricing method.
 */
#include "MetricsCrossCheckHooks.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/risk/KeyRateDuration.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Period.hpp"

#include <boost/make_shared.hpp>

#include <limits>
#include <stdexcept>

namespace {

// Each date is counted from ref itself, not from the pillar before it, and the result keeps the
// order of the tenors. No tenors give an empty list.
std::vector<kez::Date> metricsHookPillarDates(const kez::Date& ref, const std::vector<std::string>& tenors) {
    const kez::Calendar calendar;
    std::vector<kez::Date> dates;
    for (const std::string& tenor : tenors)
        dates.push_back(calendar.AddPeriod(ref, kez::Period(tenor), kez::Actual, false, false, ""));
    return dates;
}

// The curve on the dates the key-rate bump re-pillars at, its pillar tenors recorded so that the
// bump keeps exactly these pillars.
boost::shared_ptr<kez::YieldCurve> metricsHookCurve(const std::string& referenceDate,
                                                    const std::vector<std::string>& tenors,
                                                    const std::vector<double>& rates) {
    const kez::Date ref(referenceDate);
    auto curve = boost::make_shared<kez::YieldCurve>(ref, metricsHookPillarDates(ref, tenors), rates, kez::Continuous,
                                                     kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
    // The curve keeps a pillar on the reference date besides the given ones.
    if (curve->m_variables.size() != tenors.size() + 1)
        throw std::runtime_error("metrics hook: unexpected pillar count");
    // This list runs parallel to the curve's pillars, so the reference date needs an entry of its
    // own in front. Tenors 1Y and 5Y give 0D, 1Y, 5Y against the three pillars that the size check
    // has just confirmed.
    curve->m_pillarTenors.assign(1, kez::Period("0D"));
    for (const std::string& tenor : tenors) curve->m_pillarTenors.emplace_back(tenor);
    return curve;
}

// The least an instrument needs to be repriced on a curve: the metric and cash flow methods return
// empty lists, and the content lies in the valuation curve and the pricing method.
class MetricsHookStrip : public kez::metrics::RateInstrument {
public:
    boost::shared_ptr<kez::YieldCurve> curve;
    std::vector<kez::Date> dates;
    std::vector<double> amounts;

    kez::metrics::ProductType getProductType() const override { return kez::metrics::ProductType::CASH_RATES; }
    std::vector<kez::metrics::MetricResult> calculateValuationMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateRiskMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateAttributionMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateCarryMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<kez::metrics::CashFlow>> calculateCashflows(bool) const override { return {}; }
    std::string getInstrumentId() const override { return "STRIP"; }
    std::string getTradeId() const override { return "STRIP"; }
    std::string getPortfolioKey() const override { return ""; }
    double getNotional() const override { return 1.0; }
    std::string getCurrency() const override { return "CNY"; }
    std::string getMaturityDate() const override { return ""; }
    boost::shared_ptr<kez::YieldCurve> getValuationCurve() const override { return curve; }
    // Discounts on the curve passed in, not on the member curve, so the same strip can be valued
    // on a bumped one. Amounts 100 and 100 with discount factors 0.99 and 0.95 give 194; no dates
    // give 0.
    double calculatePriceWithCurve(kez::YieldCurve* c) const override {
        double sum = 0.0;
        for (std::size_t i = 0; i < dates.size(); ++i) sum += amounts[i] * c->DiscountFactor(dates[i]);
        return sum;
    }
};

MetricsHookStrip metricsHookStrip(const std::string& referenceDate, const std::vector<std::string>& pillarTenors,
                                  const std::vector<double>& zeroRates, const std::vector<std::string>& flowDates,
                                  const std::vector<double>& amounts) {
    // The pricing loop runs over the dates and indexes amounts without a bounds check, so the
    // equal sizes have to be settled here.
    if (flowDates.size() != amounts.size()) throw std::invalid_argument("metrics hook: one amount per flow date");
    MetricsHookStrip strip;
    strip.curve = metricsHookCurve(referenceDate, pillarTenors, zeroRates);
    for (const std::string& d : flowDates) strip.dates.emplace_back(d);
    strip.amounts = amounts;
    return strip;
}

} // namespace

std::vector<double> metricsStripKeyRateDurations(const std::string& referenceDate,
                                                 const std::vector<std::string>& pillarTenors,
                                                 const std::vector<double>& zeroRates,
                                                 const std::vector<std::string>& flowDates,
                                                 const std::vector<double>& amounts,
                                                 const std::vector<std::string>& krdTenors, double bump) {
    MetricsHookStrip strip = metricsHookStrip(referenceDate, pillarTenors, zeroRates, flowDates, amounts);
    // The calculation takes just the strip and the bump, so the tenors reach it through the strip
    // and have to be set before the call.
    strip.setKrdTenors(krdTenors);
    const auto records = kez::metrics::calculateKeyRateDurationMetrics(&strip, bump);
    // NaN marks a tenor without a record, which keeps it distinct from a duration of zero.
    std::vector<double> out(krdTenors.size(), std::numeric_limits<double>::quiet_NaN());
    // Records are matched by the tenor's text, not by position: "12M" does not find a record
    // labelled "1Y". A tenor listed twice is filled in both places, and if two records share a
    // label the later one stays.
    for (const auto& r : records)
        for (std::size_t i = 0; i < krdTenors.size(); ++i)
            if (krdTenors[i] == r.bucket_spec.bucket_value) out[i] = r.value;
    return out;
}

double metricsStripPrice(const std::string& referenceDate, const std::vector<std::string>& pillarTenors,
                         const std::vector<double>& zeroRates, const std::vector<std::string>& flowDates,
                         const std::vector<double>& amounts, double shift) {
    MetricsHookStrip strip = metricsHookStrip(referenceDate, pillarTenors, zeroRates, flowDates, amounts);
    // A zero shift is priced on the curve as built, so the base value does not pass through
    // BumpCurve.
    if (shift == 0.0) return strip.calculatePriceWithCurve(strip.curve.get());
    kez::YieldCurve bumped = strip.curve->BumpCurve(shift);
    return strip.calculatePriceWithCurve(&bumped);
}

std::vector<std::string> metricsPillarDates(const std::string& referenceDate, const std::vector<std::string>& pillarTenors) {
    std::vector<std::string> out;
    for (const kez::Date& d : metricsHookPillarDates(kez::Date(referenceDate), pillarTenors)) out.push_back(d.ToISOString());
    return out;
}

std::vector<double> metricsPillarTimes(const std::string& referenceDate, const std::vector<std::string>& pillarTenors,
                                       const std::vector<double>& zeroRates) {
    // The curve is built in full through the same helper as the priced one, so one zero rate per
    // tenor is needed here too, although just the times are returned.
    const auto curve = metricsHookCurve(referenceDate, pillarTenors, zeroRates);
    // Without the reference pillar's time 0.
    return std::vector<double>(curve->m_times.begin() + 1, curve->m_times.end());
}
