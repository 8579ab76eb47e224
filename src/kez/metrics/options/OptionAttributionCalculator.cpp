/*
 * Explains one option's profit and loss by turning a start-of-period snapshot into the option's
 * previous state and letting the option do the arithmetic. The state has to be set before
 * calculateAttributionMetrics is called, and it stays on the option after the call returns.
 * Summarising is passed straight on to UnifiedAttributionCalculator.
 */
#include "kez/metrics/options/OptionAttributionCalculator.hpp"

#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"

#include <limits>

namespace kez {
namespace metrics {

std::vector<MetricResult>
OptionAttributionCalculator::calculateOptionAttribution(const boost::shared_ptr<OptionInstrument>& option,
                                                        const OptionMarketSnapshot& start,
                                                        const OptionMarketSnapshot&) {
    if (!option) return {};
    const std::string underlying = option->getUnderlyingId();

    OptionPreviousState state;
    const auto spot = start.underlying_prices.find(underlying);
    const bool spotKnown = spot != start.underlying_prices.end();
    // An unknown start spot stays unknown: any stand-in would be explained as a delta PnL.
    state.spot = spotKnown ? spot->second : std::numeric_limits<double>::quiet_NaN();
    const auto vol = start.implied_volatilities.find(underlying);
    // A missing volatility is replaced by the option's current one, unlike a missing spot, so it
    // neither becomes NaN nor marks the records as failed.
    state.volatility = vol != start.implied_volatilities.end() ? vol->second : option->getCurrentVolatility();
    state.rate = start.risk_free_rate;
    state.greeks = option->getCurrentGreeks();
    // Price and Greeks come from the same getCurrentGreeks result, so they describe one valuation.
    state.price = state.greeks.price;
    state.snapshot_date = start.snapshot_date;
    state.initialized = true;
    option->setPreviousState(state);

    std::vector<MetricResult> records = option->calculateAttributionMetrics();
    if (!spotKnown) {
        const std::string detail = "start snapshot has no price for underlying '" + underlying + "'";
        // The flag goes on whatever records the option returned, replacing the provenance it gave
        // them.
        for (MetricResult& r : records) setProvenance(r, MetricProvenance::ERROR_FALLBACK, detail);
    }
    return records;
}

SimplifiedAttributionResult OptionAttributionCalculator::summarizeToSimpleFramework(
    const std::vector<MetricResult>& records, ProductType productType, const std::string& instrumentId) {
    return UnifiedAttributionCalculator::summarizeToSimpleFramework(records, productType, instrumentId);
}

} // namespace metrics
} // namespace kez
