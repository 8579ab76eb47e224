/*
 * Lets the binding fill, read, list and clear the four market-object maps of a scenario by
 * identifier and opaque handle. Setters resolve a handle to a shared pointer and store it in the
 * map. Readers go the other way, and they differ by kind: curves are passed through the keep and
 * hand-out helpers, while surfaces are only looked up in the type registry. Functions that take a
 * table name compare it with four fixed strings and throw on any other.
 */
#include "metrics/framework/MetricsScenarioAccess.hpp"

#include "CurveHandles.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "vol/VolHandles.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/vol/VolSurface.hpp"

#include <stdexcept>

namespace kez {

namespace {

// Keys come out in the map's own iteration order, and an empty map gives an empty list. Entries
// holding a null pointer are listed too, although reading them gives a null handle.
template <class Map>
std::vector<std::string> metricsScenarioKeysOf(const Map& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// Never returns normally. The names in the message repeat those tested in metricsScenarioKeys,
// metricsScenarioClear and metricsScenarioHandle, so a new table has to be added in all four
// places.
void metricsScenarioUnknownTable(const std::string& table) {
    throw std::invalid_argument("UnifiedMarketScenario: unknown table '" + table +
                                "' (yield_curves, credit_curves, fx_vol_surfaces, equity_vol_surfaces)");
}

// A surface held only by the library has no registration to hand out; one that came in through a
// handle still has its handle while it lives.
template <class T>
void* metricsScenarioRegisteredHandle(const boost::shared_ptr<T>& object) {
    if (!object) return nullptr;
    // This is a lookup by address and registers nothing.
    return reinterpret_cast<void*>(TypeRegistry::instance().handleOf(object.get()));
}

} // namespace

void metricsScenarioSetYieldCurve(metrics::UnifiedMarketScenario& s, const std::string& id, void* handle) {
    // Setting an identifier that is already present replaces its curve and drops the scenario's
    // share in the old one.
    s.yield_curves[id] = curveFromHandle(handle, "UnifiedMarketScenario.setYieldCurve (expects a YieldCurve handle)", false);
}
void metricsScenarioSetCreditCurve(metrics::UnifiedMarketScenario& s, const std::string& id, void* handle) {
    s.credit_curves[id] =
        creditCurveFromHandle(handle, "UnifiedMarketScenario.setCreditCurve (expects a CreditCurve handle)", false);
}
void metricsScenarioSetFXVolSurface(metrics::UnifiedMarketScenario& s, const std::string& id, void* handle) {
    s.fx_vol_surfaces[id] =
        fxVolSurfaceFromHandle(handle, "UnifiedMarketScenario.setFXVolSurface (expects an FXVolSurface handle)");
}
void metricsScenarioSetEquityVolSurface(metrics::UnifiedMarketScenario& s, const std::string& id, void* handle) {
    s.equity_vol_surfaces[id] =
        volSurfaceFromHandle(handle, "UnifiedMarketScenario.setEquityVolSurface (expects a VolSurface handle)");
}

void* metricsScenarioYieldCurve(const metrics::UnifiedMarketScenario& s, const std::string& id) {
    const auto it = s.yield_curves.find(id);
    // A missing identifier and an entry with an empty pointer give the same null result. Using
    // find keeps the read from adding an entry, which operator[] would do.
    if (it == s.yield_curves.end() || !it->second) return nullptr;
    return handOutCurve(keepCurve(it->second));
}
void* metricsScenarioCreditCurve(const metrics::UnifiedMarketScenario& s, const std::string& id) {
    const auto it = s.credit_curves.find(id);
    if (it == s.credit_curves.end() || !it->second) return nullptr;
    return handOutCreditCurve(keepCreditCurve(it->second));
}

std::vector<std::string> metricsScenarioKeys(const metrics::UnifiedMarketScenario& s, const std::string& table) {
    if (table == "yield_curves") return metricsScenarioKeysOf(s.yield_curves);
    if (table == "credit_curves") return metricsScenarioKeysOf(s.credit_curves);
    if (table == "fx_vol_surfaces") return metricsScenarioKeysOf(s.fx_vol_surfaces);
    if (table == "equity_vol_surfaces") return metricsScenarioKeysOf(s.equity_vol_surfaces);
    metricsScenarioUnknownTable(table);
    // Not reached, since the call above throws; it only gives the compiler a return value on this
    // path.
    return {};
}

void metricsScenarioClear(metrics::UnifiedMarketScenario& s, const std::string& table) {
    // Clearing releases the scenario's shares only, so an object that has another owner lives on.
    // The other three tables are untouched.
    if (table == "yield_curves") s.yield_curves.clear();
    else if (table == "credit_curves") s.credit_curves.clear();
    else if (table == "fx_vol_surfaces") s.fx_vol_surfaces.clear();
    else if (table == "equity_vol_surfaces") s.equity_vol_surfaces.clear();
    else metricsScenarioUnknownTable(table);
}

// The two kinds of miss differ: an unknown identifier in a known table returns null, while an
// unknown table name throws. For example, "yield_curves" with an absent id gives null, but
// "curves" raises whatever the id is.
void* metricsScenarioHandle(const metrics::UnifiedMarketScenario& s, const std::string& table, const std::string& id) {
    if (table == "yield_curves") return metricsScenarioYieldCurve(s, id);
    if (table == "credit_curves") return metricsScenarioCreditCurve(s, id);
    if (table == "fx_vol_surfaces") {
        const auto it = s.fx_vol_surfaces.find(id);
        // No separate test for an empty pointer is needed here, because
        // metricsScenarioRegisteredHandle returns null for one.
        return it == s.fx_vol_surfaces.end() ? nullptr : metricsScenarioRegisteredHandle(it->second);
    }
    if (table == "equity_vol_surfaces") {
        const auto it = s.equity_vol_surfaces.find(id);
        return it == s.equity_vol_surfaces.end() ? nullptr : metricsScenarioRegisteredHandle(it->second);
    }
    metricsScenarioUnknownTable(table);
    return nullptr;
}

} // namespace kez
