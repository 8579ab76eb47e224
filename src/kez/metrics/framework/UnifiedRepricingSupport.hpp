#pragma once

// What every repriceable adapter shares: its identity answers, the scenario look-ups by
// market-data id (with the checks that keep a broken scenario from reading as a value), and the
// guard that turns a non-standard exception of a product into a std::runtime_error.

#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace kez {

class YieldCurve;

namespace metrics {

using RepricingClassifications = std::map<std::string, std::string>;

// ---- identity

// The trade id when set, else the instrument id.
std::string repricingAssetId(const std::string& tradeId, const std::string& instrumentId);
// The stored value of the dimension, or the empty text.
std::string repricingClassification(const RepricingClassifications& classifications, const std::string& dimension);
// Netting counts as enabled exactly when a netting set is named.
AssetMultiDimensionalInfo repricingInfo(const std::string& portfolioKey, const std::string& counterpartyId,
                                        const std::string& nettingSetId,
                                        const RepricingClassifications& classifications);
// For the adapters that keep a netting flag of their own.
AssetMultiDimensionalInfo repricingInfo(const std::string& portfolioKey, const std::string& counterpartyId,
                                        const std::string& nettingSetId,
                                        const RepricingClassifications& classifications, bool nettingEnabled);

// ---- market-data ids

// "<currency>_SWAP", "CNY_SWAP" for an empty currency.
std::string repricingSwapCurveId(const std::string& currency);

// ---- scenario look-ups

// The curve of `id`, or an empty pointer when the scenario has no entry or the entry holds no
// curve. A curve with a pillar value that is not finite throws std::invalid_argument naming the id:
// such a curve would price every position on it as NaN, or worse as a plausible number.
const boost::shared_ptr<YieldCurve>& repricingScenarioCurve(const UnifiedMarketScenario& scenario,
                                                            const std::string& id);

// The swap curve of a currency: "<currency>_SWAP" ("CNY" for an empty currency), then, for a CNY
// position that asks for it, "CNY_SWAP_FR007". A position in one currency never prices on another
// currency's curve: the smallest key of the table or the CNY curve for a USD swap would give a
// wrong value silently, so there is no such fallback. `usedId` receives the id found.
const boost::shared_ptr<YieldCurve>& repricingSwapCurve(const UnifiedMarketScenario& scenario,
                                                        const std::string& currency, bool fr007Fallback = false,
                                                        std::string* usedId = nullptr);

// The entry `key` of one of the scenario's number tables (`table` names it in the error), when
// present. NaN or an infinite entry throws std::invalid_argument naming the table and the key.
std::optional<double> repricingScenarioNumber(const std::map<std::string, double>& values, const char* table,
                                              const std::string& key);

// The FX rate in units of `term` per unit of `base` from fx_spots: the pair "<base><term>", else
// the inverse of "<term><base>". A rate that is not finite and positive throws naming the pair.
std::optional<double> repricingScenarioFxRate(const UnifiedMarketScenario& scenario, const std::string& base,
                                              const std::string& term);

// ---- valuation base

// The adapter's own base value on the scenario marked as the valuation base, else the scenario
// value. Adapters whose base valuation is their scenario valuation (the repo) do not call it.
template <class Base, class Scenario>
double repricingOnValuationBase(const UnifiedMarketScenario& scenario, Base&& base, Scenario&& onScenario) {
    return scenario.is_var_valuation_base ? base() : onScenario();
}

// ---- failure wrapping

// What a non-standard exception escaping a repricing becomes. `Detailed` also carries the text of a
// thrown std::string or C string; `Opaque` names only the trade.
enum class RepricingWrap { Opaque, Detailed };

// Runs `body`: a std::exception passes unchanged; anything else becomes std::runtime_error
// "<adapter>::reprice unknown exception (trade_id=<id>)", or under `Detailed` for a thrown text
// "<adapter>::reprice string exception (trade_id=<id>): <text>" / "... c-string exception ...".
template <class Body>
double repricingGuard(const char* adapter, const std::string& tradeId, RepricingWrap wrap, Body&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        throw;
    } catch (const std::string& text) {
        if (wrap == RepricingWrap::Detailed)
            throw std::runtime_error(std::string(adapter) + "::reprice string exception (trade_id=" + tradeId +
                                     "): " + text);
        throw std::runtime_error(std::string(adapter) + "::reprice unknown exception (trade_id=" + tradeId + ")");
    } catch (const char* text) {
        if (wrap == RepricingWrap::Detailed)
            throw std::runtime_error(std::string(adapter) + "::reprice c-string exception (trade_id=" + tradeId +
                                     "): " + (text ? text : ""));
        throw std::runtime_error(std::string(adapter) + "::reprice unknown exception (trade_id=" + tradeId + ")");
    } catch (...) {
        throw std::runtime_error(std::string(adapter) + "::reprice unknown exception (trade_id=" + tradeId + ")");
    }
}

} // namespace metrics
} // namespace kez
