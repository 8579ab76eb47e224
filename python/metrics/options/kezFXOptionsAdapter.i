// The FX options adapter as a Python class, built from an option wrapper's handle.

%{
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "metrics/options/FXOptionsAdapterAccess.hpp"
%}

// The FX options adapter is built from an option wrapper's handle, confirmed in the type registry.
%feature("docstring") kez::metrics::FXOptionsAdapter
"FXOptionsAdapter(option, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one FX
option position over a copy of the option behind the handle (MVanillaOption, MDigitalOption,
MVanillaBarriers or MDoubleDigitalOption getHandler()); a null handle raises ValueError, a handle of
another class TypeError. Values are in the pair's second currency (CCY2); the first-currency forms (leg
CCY1: the CCY1 DELTA, GAMMA, FORWARD_DELTA, RHO, PHI, VANNA and VOLGA records and the CCY1 QUANTITY) are
amounts of CCY1 and carry CCY1 as currency; so is the CCY2 leg's FORWARD_DELTA, the plain forward delta
N N(d1) (\"plain delta, CCY1 amount\"). setPreviousStateFromScenario(scenario, snapshot_date) values the
previous state, its price and its Greeks, at the scenario's market one day before (the explain's time
step; a horizon's state the years since its snapshot date), so DAILY_PNL includes the decay THETA_PNL
charges. reprice(scenario) rebuilds the option
with its own amount, direction and pricing method at the scenario's '<pair>' spot (moved from the VaR
reference spot) and '<pair>_VOL' surface (volatility and rates) and prices it once; a scenario with
nothing for the pair raises. calculateRiskMetrics: sixteen records; DELTA, GAMMA and VEGA are central
differences of that rebuild (per unit spot, per unit spot squared, per vol point).";
%feature("docstring") kez::metrics::FXOptionsAdapter::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector: the P&L records (DAILY_PNL, DISCOUNTED_PNL, MTM_PNL,
MTM_PNL_DC, RPNL, TOTAL_PNL) and the Greeks explain against the previous state (setPreviousState,
setPreviousStateFromScenario), all in CCY2: DELTA_PNL (spot), GAMMA_PNL, VEGA_PNL (volatility),
THETA_PNL (time), RHO_PNL (the CCY2 rate) and OPTION_RESIDUAL_PNL, the rest. No term covers the CCY1
(foreign) rate: a move of it falls in OPTION_RESIDUAL_PNL.";
// The product handle replaces the C++ shared pointer (the %extend constructor below).
%ignore kez::metrics::FXOptionsAdapter::FXOptionsAdapter(const boost::shared_ptr<FXOptionBase>& option,
                                                         const std::string& instrumentId = "",
                                                         const std::string& tradeId = "",
                                                         const std::string& portfolioKey = "");
%ignore kez::metrics::FXOptionsAdapter::getOption;
%ignore kez::metrics::FXOptionsAdapter::resolveMarketInputs;
%ignore kez::metrics::FXOptionsAdapter::computeGreeksAtMarket;
%ignore kez::metrics::FXOptionsAdapter::FxOptionMarketInputs;
// Python's calculateRiskMetrics builds each record in its Python object's storage (below).
%ignore kez::metrics::FXOptionsAdapter::calculateRiskMetrics;
%ignore kez::metrics::FXOptionsAdapter::calculateRiskMetricsInto;
%rename(calculateRiskMetrics) kez::metrics::FXOptionsAdapter::calculateOwnedRiskMetrics;
%feature("autodoc", "calculateRiskMetrics(FXOptionsAdapter self) -> MetricResultVector")
    kez::metrics::FXOptionsAdapter::calculateOwnedRiskMetrics;
%include "kez/metrics/options/FXOptionsAdapter.hpp"
%extend kez::metrics::FXOptionsAdapter {
    kezrecords::OwnedRecords calculateOwnedRiskMetrics() const {
        kezrecords::OwnedRecords records;
        $self->calculateRiskMetricsInto(records);
        return records;
    }
    FXOptionsAdapter(void* option, const std::string& instrumentId = "", const std::string& tradeId = "",
                     const std::string& portfolioKey = "") {
        return kez::metricsNewFXOptionsAdapter(option, instrumentId, tradeId, portfolioKey);
    }
    double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
        return $self->reprice(scenario);
    }
%pythoncode %{
    def reprice(self, scenario):
        """reprice(scenario) -> float: the position's value under the UnifiedMarketScenario."""
        return self.repriceScenario(scenario)
%}
}
