// The Python class of the basis swap adapter: built from a basis swap's handle (the adapter values its
// own copy), its curves given as objects or handles.

%include "metrics/framework/kezAdapterCommon.i"

%{
#include "kez/metrics/rates/BasisSwapAdapter.hpp"
#include "metrics/rates/BasisSwapAdapterAccess.hpp"
%}

%feature("docstring") kez::metrics::BasisSwapAdapter
"BasisSwapAdapter(basis_swap, instrument_id='', trade_id='', portfolio_key='', currency='CNY'): the
metric adapter of a basis swap (an MBasisSwap or its handle; the adapter values its own copy). None
raises ValueError 'BasisSwapAdapter: basis_swap parameter is null'. Curves (MYieldCurve or handle,
copied; None clears): setBaseLegEstimationCurve, setBaseLegDiscountCurve, setTermLegEstimationCurve,
setTermLegDiscountCurve, SetPreviousCurve, and the previous day's curve of each role:
setPreviousBaseLegEstimationCurve, setPreviousBaseLegDiscountCurve, setPreviousTermLegEstimationCurve,
setPreviousTermLegDiscountCurve. calculateValuationMetrics(): PV, NPV, the BASE and TERM leg
PVs, AGGREGATION_WEIGHT, QUANTITY, TRADE_PRICE and MARKET_PRICE (base margin, percent).
calculateRiskMetrics(): DV01, the sum of the four curves' own (P(+1bp) - P(-1bp)) / 2.
calculateAttributionMetrics(): DAILY_PNL = PV on today's four curves - PV on the previous four, each role
on its own previous curve (setPrevious...Curve) or, for a role without one, SetPreviousCurve's; one
previous curve fills roles only on a swap whose four curves are one curve: on legs valued on different
curves the call raises ValueError naming SetPreviousCurve. A role with no previous curve at all (another
having one) leaves DAILY_PNL NaN, PLACEHOLDER, naming the setters missing.
calculateCashflows(discount=False): [net FLOATING flows, BASE flows, TERM flows]. reprice(scenario) ->
float: the price on the four curves for a VaR base scenario (RuntimeError when one is not set);
otherwise each leg's estimation curve from the scenario under the swap's curve key of that leg, or
'<currency>_SWAP' when the swap has none (a leg the scenario lacks keeps its curve), a missing discount
curve replaced by its leg's scenario curve; RuntimeError when a curve is still missing. A figure the
swap cannot be priced for keeps its record, NaN with provenance ERROR_FALLBACK and the failure's text;
getNotional, getMaturityDate and calculateCashflows raise RuntimeError when the swap cannot answer.";

KEZ_ADAPTER_METHOD_DOCS(BasisSwapAdapter)
KEZ_ADAPTER_REPRICING_DOCS(BasisSwapAdapter)

%ignore kez::metrics::BasisSwapAdapter::BasisSwapAdapter(const boost::shared_ptr<BasisSwap>& basisSwap,
                                                         const std::string& instrumentId = "",
                                                         const std::string& tradeId = "",
                                                         const std::string& portfolioKey = "",
                                                         const std::string& currency = "CNY");
%ignore kez::metrics::BasisSwapAdapter::setBaseLegEstimationCurve;
%ignore kez::metrics::BasisSwapAdapter::setBaseLegDiscountCurve;
%ignore kez::metrics::BasisSwapAdapter::setTermLegEstimationCurve;
%ignore kez::metrics::BasisSwapAdapter::setTermLegDiscountCurve;
%ignore kez::metrics::BasisSwapAdapter::SetPreviousCurve;
%ignore kez::metrics::BasisSwapAdapter::setPreviousBaseLegEstimationCurve;
%ignore kez::metrics::BasisSwapAdapter::setPreviousBaseLegDiscountCurve;
%ignore kez::metrics::BasisSwapAdapter::setPreviousTermLegEstimationCurve;
%ignore kez::metrics::BasisSwapAdapter::setPreviousTermLegDiscountCurve;
%ignore kez::metrics::BasisSwapAdapter::getBasisSwap;
%ignore kez::metrics::BasisSwapAdapter::calculatePriceWithCurve;
%ignore kez::metrics::BasisSwapAdapter::getValuationCurve;
%ignore kez::metrics::BasisSwapAdapter::reprice;

%include "kez/metrics/rates/BasisSwapAdapter.hpp"

%extend kez::metrics::BasisSwapAdapter {
    BasisSwapAdapter(void* basisSwap, const std::string& instrumentId = "", const std::string& tradeId = "",
                     const std::string& portfolioKey = "", const std::string& currency = "CNY") {
        return kez::metricsNewBasisSwapAdapter(basisSwap, instrumentId, tradeId, portfolioKey, currency);
    }
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, setBaseLegEstimationCurve)
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, setBaseLegDiscountCurve)
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, setTermLegEstimationCurve)
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, setTermLegDiscountCurve)
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, SetPreviousCurve)
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, setPreviousBaseLegEstimationCurve)
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, setPreviousBaseLegDiscountCurve)
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, setPreviousTermLegEstimationCurve)
    KEZ_ADAPTER_CURVE(BasisSwapAdapter, setPreviousTermLegDiscountCurve)
    KEZ_ADAPTER_COMMON(BasisSwapAdapter)
}

%pythoncode %{
_kez_adapter_setup(BasisSwapAdapter, [("basis_swap", None)] + _KEZ_IDS + [("currency", "CNY")],
                   ["setBaseLegEstimationCurve", "setBaseLegDiscountCurve", "setTermLegEstimationCurve",
                    "setTermLegDiscountCurve", "SetPreviousCurve", "setPreviousBaseLegEstimationCurve",
                    "setPreviousBaseLegDiscountCurve", "setPreviousTermLegEstimationCurve",
                    "setPreviousTermLegDiscountCurve"])
%}
