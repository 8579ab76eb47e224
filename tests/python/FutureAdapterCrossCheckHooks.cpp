/*
 * Runs one equity or commodity future through its adapter and returns selected records in a map
 * keyed by name. Both hooks measure their dates from one fixed day and draw their flat curves from
 * the same helper. Market data, calculators and settings go into the adapter first, then the
 * metrics are calculated, and a lookup helper extracts each figure or throws. The commodity hook
 * also replaces the process-wide position clock while it runs.
 */
#include "FutureAdapterCrossCheckHooks.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// The day from which curve pillars, deliveries and the pinned clock are counted, so results do not
// depend on when the hook runs.
const kez::Date kFutureAdapterHookToday(2, 1, 2025);

// Two pillars with equal rates, 3650 and 7300 days out, keep linear interpolation at the given
// rate. The day counter is set before the curve is handed out, so no caller sees the constructor's
// own choice.
boost::shared_ptr<kez::YieldCurve> futureAdapterHookCurve(double rate) {
    auto curve = boost::make_shared<kez::YieldCurve>(
        kFutureAdapterHookToday,
        std::vector<kez::Date>{kFutureAdapterHookToday + 3650, kFutureAdapterHookToday + 7300},
        std::vector<double>{rate, rate}, kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
    curve->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return curve;
}

// Returns the first record that matches; an empty description accepts any record of the metric. An
// absent record throws, so a missing figure cannot be mistaken for a value of zero.
double futureAdapterHookValue(const std::vector<kez::metrics::MetricResult>& records, kez::metrics::Metric metric,
                              const std::string& description = "") {
    for (const auto& r : records)
        if (r.metric_ == metric && (description.empty() || r.description == description)) return r.value;
    throw std::runtime_error("no record " + description);
}

} // namespace

std::map<std::string, double> futureAdapterEquityFigures(double spot, double r, double q, double d, int deliveryDays,
                                                         int settlementDays, double tradePrice, double quantity,
                                                         double multiplier, int direction, double bump) {
    using namespace kez::metrics;
    const kez::Date delivery = kFutureAdapterHookToday + deliveryDays;
    const kez::Date settlement = kFutureAdapterHookToday + settlementDays;
    auto future = boost::make_shared<kez::EquityFuture>("000300", "IF", quantity, multiplier, direction,
                                                        kFutureAdapterHookToday, delivery, settlement, spot, tradePrice,
                                                        0.0, 2, kez::Calendar(),
                                                        kez::DayCounter(kez::DayCounter::Act365Fixed));
    EquityFutureAdapter adapter(future, "IF", "T");
    adapter.setFundingCurve(futureAdapterHookCurve(r));
    adapter.setDividendCurve(futureAdapterHookCurve(q));
    // NaN stands for "no discount curve": the setter is then not called and the adapter keeps its
    // own handling. A rate of 0.0 is a real input and does set a curve.
    if (!std::isnan(d)) adapter.setDiscountCurve(futureAdapterHookCurve(d));
    const auto valuation = adapter.calculateValuationMetrics();
    const auto risk = adapter.calculateRiskMetrics();
    std::map<std::string, double> out;
    out["FAIR_VALUE"] = futureAdapterHookValue(valuation, Metric::FAIR_VALUE);
    out["NPV"] = futureAdapterHookValue(valuation, Metric::NPV);
    out["THETA"] = futureAdapterHookValue(risk, Metric::THETA);
    // The three DV01 records share one metric and differ only in their description, so these texts
    // must equal the adapter's exactly.
    out["DV01_FUNDING"] = futureAdapterHookValue(risk, Metric::DV01, "DV01 Funding");
    out["DV01_DIVIDEND"] = futureAdapterHookValue(risk, Metric::DV01, "DV01 Dividend");
    out["DV01_DISCOUNTING"] = futureAdapterHookValue(risk, Metric::DV01, "DV01 Discounting");
    out["DELTA"] = futureAdapterHookValue(risk, Metric::DELTA);
    UnifiedMarketScenario scenario;
    // The key must be the underlying code given to the future above. With spot 4000 and bump 0.01
    // the position is repriced at 4040 and then at 3960; the second assignment overwrites the
    // first in the same scenario.
    scenario.equity_prices["000300"] = spot * (1.0 + bump);
    out["REPRICE_UP"] = adapter.reprice(scenario);
    scenario.equity_prices["000300"] = spot * (1.0 - bump);
    out["REPRICE_DOWN"] = adapter.reprice(scenario);
    return out;
}

std::map<std::string, double> futureAdapterCommodityMonteCarlo(double spot, double quantity, double multiplier,
                                                               int direction, double volatility, double d,
                                                               const std::string& horizon, double level) {
    using namespace kez::metrics;
    // Pins the position clock for the length of this call. The destructor also runs when a
    // calculation or lookup throws, so the fixed date does not leak into later calls. It clears
    // the clock and does not bring back one set earlier.
    struct Clock {
        Clock() { setPositionClock([] { return kFutureAdapterHookToday; }); }
        ~Clock() { setPositionClock(nullptr); }
    } clock;
    // Spot fills all three price arguments, so the position starts with no difference between
    // them.
    auto future = boost::make_shared<kez::CommodityFuture>("CU", "CU", quantity, multiplier, direction,
                                                           kFutureAdapterHookToday, kFutureAdapterHookToday + 365,
                                                           kFutureAdapterHookToday + 365, spot, spot, spot, 1,
                                                           kez::Calendar(),
                                                           kez::DayCounter(kez::DayCounter::Act365Fixed));
    CommodityFutureAdapter adapter(future, "CU", "T");
    if (!std::isnan(d)) adapter.setDiscountCurve(futureAdapterHookCurve(d));
    CommodityVaRConfig config;
    // One horizon here and one level below leave a single case to calculate, which matters because
    // the lookup takes the first record of a metric. The config is filled before the calculators
    // are built from it.
    config.horizons = {kez::Period(horizon)};
    config.volatility = volatility;
    adapter.setVaRCalculator(std::make_shared<CommodityVaRCalculator>(config));
    adapter.setPFECalculator(std::make_shared<CommodityPFECalculator>(config));
    // The same volatility goes to the adapter as to the calculators' config, so the two cannot
    // disagree.
    adapter.setVolatility(volatility);
    adapter.setMonteCarloMetricsEnabled(true, true, true);
    adapter.setConfidenceLevels({level}, {level}, {level});
    const auto risk = adapter.calculateRiskMetrics();
    // PFE is read from the credit metrics, while VaR and ES come from the risk metrics, so both
    // calculations are needed.
    const auto credit = adapter.calculateCreditRiskMetrics();
    std::map<std::string, double> out;
    out["VAR"] = futureAdapterHookValue(risk, Metric::VAR);
    out["ES"] = futureAdapterHookValue(risk, Metric::ES);
    out["PFE"] = futureAdapterHookValue(credit, Metric::PFE);
    return out;
}
