#pragma once

// The shared market-object tables of a UnifiedMarketScenario as Python reaches them: by handles
// that the type registry confirms, the scenario sharing the objects with their wrappers.

#include <string>
#include <vector>

namespace kez {
namespace metrics {
struct UnifiedMarketScenario;
}

void metricsScenarioSetYieldCurve(metrics::UnifiedMarketScenario& s, const std::string& id, void* handle);
void metricsScenarioSetCreditCurve(metrics::UnifiedMarketScenario& s, const std::string& id, void* handle);
void metricsScenarioSetFXVolSurface(metrics::UnifiedMarketScenario& s, const std::string& id, void* handle);
void metricsScenarioSetEquityVolSurface(metrics::UnifiedMarketScenario& s, const std::string& id, void* handle);
void* metricsScenarioYieldCurve(const metrics::UnifiedMarketScenario& s, const std::string& id);
void* metricsScenarioCreditCurve(const metrics::UnifiedMarketScenario& s, const std::string& id);
// The identifiers of one table: "yield_curves", "credit_curves", "fx_vol_surfaces" or
// "equity_vol_surfaces"; another name raises ValueError naming it.
std::vector<std::string> metricsScenarioKeys(const metrics::UnifiedMarketScenario& s, const std::string& table);
void metricsScenarioClear(metrics::UnifiedMarketScenario& s, const std::string& table);
// The handle of one entry; None for an identifier not in the table, and for a surface that was
// never handed to Python (it has no handle to give).
void* metricsScenarioHandle(const metrics::UnifiedMarketScenario& s, const std::string& table, const std::string& id);

} // namespace kez
