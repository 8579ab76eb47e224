#pragma once

#include "kez/metrics/options/HeldOptionAdapter.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {
namespace metrics {

// The metric adapter of one listed option on an equity or equity index (vanilla, digital, barrier or
// double digital). It keeps its own copy of the option and of every market object it is given.
//
// A vanilla option is priced Black-Scholes on continuously compounded inputs read from the
// volatility surface: spot, the volatility at the strike and expiry, the surface's risk-free zero
// rate to delivery and the dividend yield (the dividend curve's zero rate to expiry when there is
// one). setVolSurface and setDividendCurve re-create the held vanilla from them; `reprice` reads the
// same inputs from the scenario and re-creates the option the same way, so an unchanged market gives
// the base value exactly and any moved input (spot, surface, rate, dividend) moves the value.
// Values are in the option's currency (setCurrency, else the currency its calendar names, else CNY),
// signed as DiscMarketValue (a bought option is positive).
class EquityOptionAdapter : public HeldOptionAdapter {
public:
    struct MonteCarloConfig {
        bool varEnabled = true;
        bool esEnabled = true;
        bool pfeEnabled = true;
    };

    // std::invalid_argument "EquityOptionAdapter: option parameter is null" for a null option;
    // std::runtime_error for an unsupported kind.
    EquityOptionAdapter(const boost::shared_ptr<FXOptionBase>& option, const std::string& underlyingId,
                        const std::string& instrumentId = "", const std::string& tradeId = "",
                        const std::string& portfolioKey = "");
    EquityOptionAdapter(const boost::shared_ptr<VanillaOption>& option, const std::string& underlyingId,
                        const std::string& instrumentId = "", const std::string& tradeId = "",
                        const std::string& portfolioKey = "");
    ~EquityOptionAdapter() override;

    // ---- Instrument --------------------------------------------------------------------------
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const override;

    // ---- IUnifiedRepricing -------------------------------------------------------------------
    // The position value under the scenario. Surface: the scenario's under the surface key, else
    // under "<u>_VOL" (the id getRequiredMarketDataIDs lists), else under "<u>"; a scenario that
    // carries surfaces but none of these raises naming them; one without surfaces takes the
    // adapter's (none anywhere raises naming the key). Spot: the
    // first price found under the forward-curve key (else "FC_<u>"), "<u>" and the index aliases;
    // else the surface's. Dividend: the scenario curve "<u>_DIVIDEND", else as the base. A NaN price
    // raises naming its key.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // ---- settings ----------------------------------------------------------------------------
    // Each stores a clone (null empties); the dividend curve re-creates a held vanilla.
    void setDividendCurve(const YieldCurve* curve) { setUnderlyingYieldCurve(curve); }
    void setFundingCurve(const YieldCurve* curve);
    // Not above 0 means none (the records fall back on the strike); NaN or infinite raises
    // std::invalid_argument naming `premium`.
    void setTradePremium(double premium);
    // Not above 0 counts as 1; NaN or infinite raises std::invalid_argument naming `multiplier`.
    void setContractMultiplier(double multiplier);
    void setVolSurfaceKey(const std::string& key) { vol_surface_key_ = key; }
    void setForwardCurveKey(const std::string& key) { forward_curve_key_ = key; }
    void setMonteCarloMetricsEnabled(bool var = true, bool es = true, bool pfe = true);
    MonteCarloConfig& getMonteCarloConfig() { return monte_carlo_config_; }
    void setVaRCalculator(const boost::shared_ptr<EquityVaRCalculator>& calculator) { var_calculator_ = calculator; }
    void setPFECalculator(const boost::shared_ptr<EquityPFECalculator>& calculator) { pfe_calculator_ = calculator; }
    boost::shared_ptr<EquityVaRCalculator> getVaRCalculator() const { return var_calculator_; }

    // Re-creates a held vanilla option from the adapter's surface (nothing without one, or for
    // another kind). Errors of the inputs propagate and leave the held option as it was.
    void rebuildOption() override;
    std::vector<MetricResult> calculateDividendDV01() const;
    // The PV record's value; the held option's DiscMarketValue(true) when the valuation fails.
    double computeBatchAlignedPv() const;

    const HeldOptionDates& getOptionDates() const { return dates_; }

private:
    double effectiveMultiplier() const { return contract_multiplier_ > 0.0 ? contract_multiplier_ : 1.0; }
    // The yield of the base valuation: the dividend curve's zero rate to expiry, else the surface's.
    double baseDividendYield(const VolSurface& surface) const;
    // Volatility at the strike and expiry, rate to delivery, yield as given, on `surface` with its
    // spot moved to `spot` (a copy only when the surface's smiles move with the spot).
    OptionRepricingPoint pointOnSurface(const VolSurface& surface, double spot, double yield) const;

    boost::shared_ptr<YieldCurve> funding_curve_;
    std::string vol_surface_key_;
    std::string forward_curve_key_;
    mutable boost::shared_ptr<EquityVaRCalculator> var_calculator_;
    boost::shared_ptr<EquityPFECalculator> pfe_calculator_;
    MonteCarloConfig monte_carlo_config_;
    double trade_premium_ = 0.0;
    double contract_multiplier_ = 1.0;
};

} // namespace metrics
} // namespace kez
