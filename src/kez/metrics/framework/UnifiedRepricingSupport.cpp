/*
 * Answers adapters' questions about identity and scenario data under one convention: absent data
 * comes back as an empty pointer or nullopt, while data that is present but unusable throws. The
 * curve look-ups build on each other, with repricingSwapCurve forming an id and leaving the search
 * and check to repricingScenarioCurve. They return references into the scenario, so a caller that
 * outlives it must copy the pointer.
 */
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <cmath>

namespace kez {
namespace metrics {

namespace {

// The curve look-ups return by reference and need an object that outlives the call when there is
// nothing to return; this one empty pointer serves them all.
const boost::shared_ptr<YieldCurve>& unifiedRepricingNoCurve() {
    static const boost::shared_ptr<YieldCurve> none;
    return none;
}

} // namespace

std::string repricingAssetId(const std::string& tradeId, const std::string& instrumentId) {
    return tradeId.empty() ? instrumentId : tradeId;
}

std::string repricingClassification(const RepricingClassifications& classifications, const std::string& dimension) {
    const auto it = classifications.find(dimension);
    return it == classifications.end() ? std::string() : it->second;
}

AssetMultiDimensionalInfo repricingInfo(const std::string& portfolioKey, const std::string& counterpartyId,
                                        const std::string& nettingSetId,
                                        const RepricingClassifications& classifications) {
    return repricingInfo(portfolioKey, counterpartyId, nettingSetId, classifications, !nettingSetId.empty());
}

AssetMultiDimensionalInfo repricingInfo(const std::string& portfolioKey, const std::string& counterpartyId,
                                        const std::string& nettingSetId,
                                        const RepricingClassifications& classifications, bool nettingEnabled) {
    AssetMultiDimensionalInfo info;
    info.portfolio_key = portfolioKey;
    info.counterparty_id = counterpartyId;
    info.netting_set_id = nettingSetId;
    info.is_netting_enabled = nettingEnabled;
    info.classifications = classifications;
    return info;
}

std::string repricingSwapCurveId(const std::string& currency) {
    return (currency.empty() ? std::string(kDefaultCurrency) : currency) + "_SWAP";
}

const boost::shared_ptr<YieldCurve>& repricingScenarioCurve(const UnifiedMarketScenario& scenario,
                                                            const std::string& id) {
    const auto it = scenario.yield_curves.find(id);
    if (it == scenario.yield_curves.end() || !it->second) return unifiedRepricingNoCurve();
    // Runs on each look-up, so only curves that are asked for are checked, and a bad pillar in an
    // unused curve stops nothing.
    for (double v : it->second->m_variables)
        if (!std::isfinite(v))
            throw std::invalid_argument("scenario yield curve '" + id + "' holds a value that is not a finite number");
    return it->second;
}

const boost::shared_ptr<YieldCurve>& repricingSwapCurve(const UnifiedMarketScenario& scenario,
                                                        const std::string& currency, bool fr007Fallback,
                                                        std::string* usedId) {
    const std::string id = repricingSwapCurveId(currency);
    const boost::shared_ptr<YieldCurve>& own = repricingScenarioCurve(scenario, id);
    // Comparing the finished id rather than the currency lets an empty currency reach the fallback
    // as well. A CNY_SWAP with a bad value has already thrown by now, so the fallback replaces a
    // missing curve, never a broken one.
    if (own || !fr007Fallback || id != "CNY_SWAP") {
        // Cleared when nothing is found, so the caller cannot read an id left from an earlier
        // look-up.
        if (usedId) *usedId = own ? id : std::string();
        return own;
    }
    static const std::string fr007 = "CNY_SWAP_FR007";
    const boost::shared_ptr<YieldCurve>& fixing = repricingScenarioCurve(scenario, fr007);
    if (usedId) *usedId = fixing ? fr007 : std::string();
    return fixing;
}

std::optional<double> repricingScenarioNumber(const std::map<std::string, double>& values, const char* table,
                                              const std::string& key) {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (!std::isfinite(it->second))
        throw std::invalid_argument(std::string("scenario ") + table + " entry '" + key +
                                    "' is not a finite number");
    return it->second;
}

std::optional<double> repricingScenarioFxRate(const UnifiedMarketScenario& scenario, const std::string& base,
                                              const std::string& term) {
    if (base.empty() || term.empty()) return std::nullopt;
    // Needs no entry in the table, so a position in its own currency works on a scenario without
    // FX rates.
    if (base == term) return 1.0;
    auto check = [](double rate, const std::string& pair) {
        // Written as a negation so that NaN, for which every comparison is false, is refused along
        // with zero and negative rates.
        if (!(rate > 0.0) || !std::isfinite(rate))
            throw std::invalid_argument("scenario fx_spots entry '" + pair + "' is not a finite positive rate");
        return rate;
    };
    const std::string direct = base + term;
    const auto d = scenario.fx_spots.find(direct);
    // The direct pair decides once it exists: if its rate is bad the call throws and does not try
    // the inverse.
    if (d != scenario.fx_spots.end()) return check(d->second, direct);
    const std::string inverse = term + base;
    const auto i = scenario.fx_spots.find(inverse);
    // With only USDCNY at 7.25, asking for CNY in USD gives 1 / 7.25, about 0.138. The check comes
    // before the division, so a zero rate throws instead of yielding infinity.
    if (i != scenario.fx_spots.end()) return 1.0 / check(i->second, inverse);
    return std::nullopt;
}

} // namespace metrics
} // namespace kez
