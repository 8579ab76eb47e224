#pragma once

#include "kez/metrics/options/HeldOptionAdapter.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {
namespace metrics {

// The metric adapter of one option on a commodity (vanilla, digital, barrier or double digital),
// keyed by its underlying id, or by its instrument id when that is empty.
//
// Base and scenario values come from one route: the held option re-created at (price, volatility,
// rate, convenience yield), Black-Scholes on the price with the convenience yield as the
// underlying's yield (Black-76 when the yield equals the rate). Volatility: the surface at the
// strike and expiry, the scenario's "<key>_VOL" (else "<key>") before the adapter's. Rate: the
// scenario's curve of the option currency ("CNY_..." with SWAP or BOND in its key, the first in key
// order), else the adapter's discount curve, else the held option's own rate (the surface's after
// setVolSurface). Values in the option's currency (setCurrency, else the currency its calendar
// names, else CNY), signed as DiscMarketValue.
class CommodityOptionAdapter : public HeldOptionAdapter {
public:
    CommodityOptionAdapter(const boost::shared_ptr<FXOptionBase>& option, const std::string& underlyingId,
                           const std::string& instrumentId = "", const std::string& tradeId = "",
                           const std::string& portfolioKey = "");
    CommodityOptionAdapter(const boost::shared_ptr<VanillaOption>& option, const std::string& underlyingId,
                           const std::string& instrumentId = "", const std::string& tradeId = "",
                           const std::string& portfolioKey = "");
    ~CommodityOptionAdapter() override;

    // ---- Instrument --------------------------------------------------------------------------
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const override;

    // ---- IUnifiedRepricing -------------------------------------------------------------------
    // The position value under the scenario: price "<key>" else "FC_<key>" (else the current
    // price); a NaN or non-positive price raises naming its key, no volatility anywhere raises
    // naming "<key>_VOL".
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // ---- settings ----------------------------------------------------------------------------
    void setConvenienceYieldCurve(const YieldCurve* curve) { setUnderlyingYieldCurve(curve); }

    // Re-creates a held vanilla option from the adapter's surface and curves, keeping its exercise
    // style, pricing method and path count (nothing without a surface, or for another kind).
    void rebuildOption() override;
    std::vector<MetricResult> calculateConvenienceYieldDV01() const;

    // The market-data key: the underlying id, else the instrument id.
    std::string marketKey() const { return underlying_id_.empty() ? instrument_id_ : underlying_id_; }

private:
    // The rate and yield of the base valuation: the curves' zero rates to expiry, else the held
    // option's own.
    double baseRate() const;
    double baseYield() const;
    double valueAt(const OptionRepricingPoint& point) const;
};

} // namespace metrics
} // namespace kez
