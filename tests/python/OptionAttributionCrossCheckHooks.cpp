/*
 * Fills a stub option with the given market values and Greeks, runs the attribution against a
 * start snapshot and flattens the records into seven numbers. Input sizes are checked first
 * because the later reads index without bounds checks. The output order is fixed whatever order
 * the records come in: six PnL values, then the fallback flag.
 */
#include "OptionAttributionCrossCheckHooks.hpp"

#include "kez/metrics/options/OptionAttributionCalculator.hpp"
#include "cpp/support/StubOptionInstrument.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>

std::vector<double> optionAttributionExplain(const std::string& underlying, const std::vector<double>& current,
                                             const std::vector<double>& greeks, const std::string& snapshotUnderlying,
                                             const std::vector<double>& start) {
    using namespace kez::metrics;
    if (current.size() != 3) throw std::invalid_argument("current: expected spot, volatility and rate");
    if (greeks.size() != 6) throw std::invalid_argument("greeks: expected delta, gamma, vega, theta, rho and price");
    if (start.size() != 3) throw std::invalid_argument("start: expected spot, volatility and rate");
    auto option = boost::make_shared<kezsupport::StubOptionInstrument>();
    option->underlying = underlying;
    option->riskClass = "EQUITY";
    option->productType = ProductType::EQUITY_OPTIONS;
    option->spot = current[0];
    option->vol = current[1];
    option->rate = current[2];
    option->current = {greeks[0], greeks[1], greeks[2], greeks[3], greeks[4], greeks[5]};
    OptionMarketSnapshot snapshot;
    // NaN leaves the map without an entry for the underlying. The rate has no such test and is
    // stored as given, NaN included.
    if (!std::isnan(start[0])) snapshot.underlying_prices[snapshotUnderlying] = start[0];
    if (!std::isnan(start[1])) snapshot.implied_volatilities[snapshotUnderlying] = start[1];
    snapshot.risk_free_rate = start[2];
    const std::vector<MetricResult> records =
        OptionAttributionCalculator::calculateOptionAttribution(option, snapshot, OptionMarketSnapshot());
    const Metric order[] = {Metric::DELTA_PNL, Metric::GAMMA_PNL, Metric::VEGA_PNL,
                            Metric::THETA_PNL, Metric::RHO_PNL,   Metric::OPTION_RESIDUAL_PNL};
    std::vector<double> out;
    for (Metric m : order) {
        // NaN stays when the metric has no record; with several, the first one counts.
        double v = std::nan("");
        for (const MetricResult& r : records)
            if (r.metric_ == m) {
                v = r.value;
                break;
            }
        out.push_back(v);
    }
    // Starts false for an empty result, so that no records at all do not count as a fallback. One
    // record of another provenance, or one whose detail lacks the underlying, turns the flag off
    // for good.
    bool allFallback = !records.empty();
    for (const MetricResult& r : records)
        allFallback = allFallback && r.provenance == MetricProvenance::ERROR_FALLBACK &&
                      r.provenance_detail.find(underlying) != std::string::npos;
    out.push_back(allFallback ? 1.0 : 0.0);
    return out;
}
