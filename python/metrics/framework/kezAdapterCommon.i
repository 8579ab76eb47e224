// What the core adapters of several families share in Python: the texts of their common methods, the
// handle forms of their curve setters (each named after its class and setter, the curve taken by its
// handle and held while the adapter needs it), and the Python set-up that lets wrappers go wherever a
// handle does. Include before the classes that use it (it is read once).

%{
#include "CurveHandles.hpp"
%}

// Method texts shared by the adapters with these methods.
%define KEZ_ADAPTER_METHOD_DOCS(CLASS)
%feature("docstring") kez::metrics::CLASS::getProductType "getProductType() -> int: the ProductType_* code of the position.";
%feature("docstring") kez::metrics::CLASS::getCurrency "getCurrency() -> str: the currency of every record and flow.";
%feature("docstring") kez::metrics::CLASS::getMaturityDate "getMaturityDate() -> str: the end date as 'YYYY-MM-DD' ('' when unknown).";
%feature("docstring") kez::metrics::CLASS::getNotional "getNotional() -> float: the position's notional (face, amount or units), in currency.";
%feature("docstring") kez::metrics::CLASS::calculateValuationMetrics "calculateValuationMetrics() -> list of MetricResult: the valuation records listed in the class text (empty without the curves it needs).";
%feature("docstring") kez::metrics::CLASS::calculateRiskMetrics "calculateRiskMetrics() -> list of MetricResult: DV01 per 1bp parallel shift and, where the class has one, the price DELTA.";
%feature("docstring") kez::metrics::CLASS::calculateAttributionMetrics "calculateAttributionMetrics() -> list of MetricResult: the daily P&L records (empty without the previous PV or curve).";
%feature("docstring") kez::metrics::CLASS::calculateCarryMetrics "calculateCarryMetrics() -> list of MetricResult: the carry records, currency per day (empty where the class has none).";
%feature("docstring") kez::metrics::CLASS::calculateCreditRiskMetrics "calculateCreditRiskMetrics() -> list of MetricResult: DFE, the positive part of the value (empty where the class has none).";
%feature("docstring") kez::metrics::CLASS::calculateCashflows "calculateCashflows(flag=False) -> list of legs, each a list of CashFlow; the flag asks for discounted flows where the class says so.";
%enddef
%define KEZ_ADAPTER_REPRICING_DOCS(CLASS)
%feature("docstring") kez::metrics::CLASS::getRequiredMarketDataIDs "getRequiredMarketDataIDs() -> tuple of str: the scenario identifiers the position reads.";
%enddef

// A curve setter taking a handle; SHARE keeps the caller's curve, otherwise the adapter copies it.
%define KEZ_ADAPTER_CURVE(CLASS, SETTER)
    void SETTER##Handle(void* curve) {
        $self->SETTER(kez::curveFromHandle(curve, #CLASS "." #SETTER " (curve)", true).get());
    }
%enddef
%define KEZ_ADAPTER_SHARED_CURVE(CLASS, SETTER)
    void SETTER##Handle(void* curve) {
        $self->SETTER(kez::curveFromHandle(curve, #CLASS "." #SETTER " (curve)", true));
    }
%enddef
%define KEZ_ADAPTER_COMMON(CLASS)
    double priceWithCurveHandle(void* curve) const {
        return $self->calculatePriceWithCurve(
            kez::curveFromHandle(curve, #CLASS ".calculatePriceWithCurve (curve)", true).get());
    }
    // A shared pointer object keeps the adapter's curve alive for as long as Python holds it.
    kez::YieldCurveSharedPtr valuationCurveShared() const { return kez::YieldCurveSharedPtr($self->getValuationCurve()); }
    double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
        return $self->reprice(scenario);
    }
%enddef

// Objects with getHandler() go wherever a handle does; anything else that is no handle raises
// TypeError naming the argument before it reaches C++.
%pythoncode %{
def _kez_credit_handle(value, where, argument):
    if value is None:
        return None
    if hasattr(value, "getHandler"):
        return value.getHandler()
    if type(value).__name__ == "SwigPyObject":
        return value
    raise TypeError(where + ": " + argument + ": expected an object with getHandler() or its handle, got " +
                    type(value).__name__)


# The identity methods of the repriceable classes and of the bond lending adapter, and the empty
# carry or credit answer of those that have none, come from their common bases; these texts reach
# them where the base's methods are copied into each class (kezAdapterBases.i).
_kez_adapter_identity_docs = {
    "getInstrumentId": "getInstrumentId() -> str: the instrument id given to the constructor.",
    "getTradeId": "getTradeId() -> str: the trade id given to the constructor.",
    "getPortfolioKey": "getPortfolioKey() -> str: the portfolio key.",
    "getMultiDimensionalInfo": "getMultiDimensionalInfo() -> AssetMultiDimensionalInfo: portfolio key, counterparty, netting set (netting on when set) and classifications.",
    "getAssetID": "getAssetID() -> str: the trade id, else the instrument id.",
    "getClassification": "getClassification(dimension) -> str: the value stored for the dimension, '' when none.",
    "getAllClassifications": "getAllClassifications() -> StringStringMap of dimension to value.",
    "setCounterpartyID": "setCounterpartyID(id): the counterparty id.",
    "getCounterpartyID": "getCounterpartyID() -> str: the counterparty id ('' until set).",
    "setNettingSetID": "setNettingSetID(id): the netting-set id; a non-empty one turns netting on.",
    "getNettingSetID": "getNettingSetID() -> str: the netting-set id ('' until set).",
    "addClassification": "addClassification(dimension, value): stores or replaces a classification.",
    "calculateCarryMetrics": "calculateCarryMetrics() -> list of MetricResult: the carry records, currency per day (empty where the class has none).",
    "calculateCreditRiskMetrics": "calculateCreditRiskMetrics() -> list of MetricResult: DFE, the positive part of the value (empty where the class has none).",
}


# Wrappers go wherever a handle or a shared-pointer object does; anything else raises TypeError
# naming the argument before it reaches C++.
_KEZ_IDS = [("instrument_id", ""), ("trade_id", ""), ("portfolio_key", "")]


def _kez_adapter_setup(cls, parameters, curves, shared_getter=None, shared_cls=None):
    _init = cls.__init__
    product = parameters[0][0]

    def _product(value):
        if shared_getter is not None:
            if value is None:
                return shared_cls()
            if hasattr(value, shared_getter):
                return getattr(value, shared_getter)()
            if isinstance(value, shared_cls):
                return value
            raise TypeError(cls.__name__ + ": " + product + ": expected an object with " + shared_getter +
                            "() or a " + shared_cls.__name__ + ", got " + type(value).__name__)
        return _kez_credit_handle(value, cls.__name__, product)

    def __init__(self, *args, **kwargs):
        # Keywords by the documented names; one that repeats a positional argument or is unknown raises.
        values = list(args)
        for name, default in parameters[len(values):]:
            if name in kwargs:
                values.append(kwargs.pop(name))
            elif kwargs:
                values.append(default)
        if kwargs:
            raise TypeError(cls.__name__ + "() got an unexpected keyword argument '" + next(iter(kwargs)) + "'")
        if not values:
            raise TypeError(cls.__name__ + "() missing required argument '" + product + "'")
        values[0] = _product(values[0])
        _init(self, *values)
    __init__.__doc__ = cls.__doc__
    cls.__init__ = __init__

    for _setter in curves:
        def _set(self, curve, _setter=_setter):
            getattr(self, _setter + "Handle")(_kez_credit_handle(curve, cls.__name__ + "." + _setter, "curve"))
        _set.__name__ = _setter
        _set.__doc__ = (_setter + "(curve): an MYieldCurve or its handle; None clears it.")
        setattr(cls, _setter, _set)

    def calculatePriceWithCurve(self, curve):
        return self.priceWithCurveHandle(_kez_credit_handle(curve, cls.__name__ + ".calculatePriceWithCurve", "curve"))
    calculatePriceWithCurve.__doc__ = ("calculatePriceWithCurve(curve) -> float: the position's value (currency) on "
                                       "the given curve (MYieldCurve or handle); 0.0 without a curve (or without the "
                                       "funding curve of a TRSAdapter), NaN when it cannot be valued.")
    cls.calculatePriceWithCurve = calculatePriceWithCurve

    def getValuationCurve(self):
        return self.valuationCurveShared()
    getValuationCurve.__doc__ = ("getValuationCurve() -> YieldCurveSharedPtr of the adapter's valuation curve "
                                 "(empty() when it has none); MYieldCurve(ptr) reads it.")
    cls.getValuationCurve = getValuationCurve

    if hasattr(cls, "repriceScenario"):
        def reprice(self, scenario):
            if not isinstance(scenario, UnifiedMarketScenario):
                raise TypeError(cls.__name__ + ".reprice (scenario): expected a UnifiedMarketScenario, got " +
                                type(scenario).__name__)
            return self.repriceScenario(scenario)
        reprice.__doc__ = "reprice(scenario) -> float: the position's value under the UnifiedMarketScenario."
        cls.reprice = reprice
%}

// The user's guide part of the adapters' help is appended to the class help by the families'
// help files (kezRateAdapterHelp.i and its kin), with these shared pieces.
%pythoncode %{
def _kez_append_help(cls, text):
    cls.__doc__ = (cls.__doc__ or "").rstrip() + "\n\n" + text.strip("\n") + "\n"


_KEZ_RATE_CALC_NONE = """Calculators: none of the VaR, PFE or trade historical VaR engines takes this position (its core
class is not an IUnifiedRepricing); its figures come from its own calculate... methods."""

_KEZ_RECORDS_HEAD = """Records (metric name | unit | sign for a long position | definition); every amount is in
getCurrency(), a record not computed as defined carries provenance PLACEHOLDER, DEGRADED or ERROR_FALLBACK
with the reason in provenance_detail:"""
%}
