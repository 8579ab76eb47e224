// Python classes of the financing position adapters: total-return swaps on a price and on a bond,
// bond lending and basis swaps. Swaps come in as their wrappers (or shared-pointer objects), bonds,
// basis swaps and curves as wrappers or their getHandler() handles.

%{
#include "kez/metrics/rates/BasisSwapAdapter.hpp"
#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/financing/BondTRSAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Date.hpp"
#include "CurveHandles.hpp"
#include "metrics/financing/FinancingAdaptersAccess.hpp"
#include "MSwapProducts.hpp"
%}

%feature("docstring") kez::metrics::TRSAdapter
"TRSAdapter(trs, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of a total-return
swap on an equity, fund or commodity price (an MTotalReturnSwap or its TotalReturnSwapSharedPtr, shared:
the adapter sees later changes of the swap). None raises ValueError 'TRSAdapter: trs parameter is null'.
setDiscountCurve / setFundingCurve (MYieldCurve or handle, shared; None clears) must both be set before
anything is valued. Amounts are in the swap's currency. calculateValuationMetrics(): NPV, PV,
MARKET_VALUE, FAIR_VALUE, IMPLIED_PRICE (PV per unit notional), QUANTITY, AGGREGATION_WEIGHT,
TRADE_PRICE, MARKET_PRICE (underlying price), COST_BASIS (0), UNREALIZED_PNL, MTM_PNL,
FUNDING_RATE_TRADE and FUNDING_RATE_MARKET (percent). calculateRiskMetrics(): DV01 (per 1bp of the
discount curve, positive when the position gains as rates fall) and DELTA (per unit of underlying
price); the swap's own current price is never moved. calculateAttributionMetrics(): START_MARKET_VALUE,
DAILY_PNL (against setPrevPV), MTM_PNL, PRICE_CHANGE_PNL (0, flagged PLACEHOLDER), TOTAL_PNL.
calculateCarryMetrics(): CARRY_PNL and THEORETICAL_CARRY, the funding still to be paid per remaining
day. calculateCashflows(): [total-return flows, funding flows] after the discount curve's date.
setUnderlyingPrice(p) sets the swap's current price (NaN raises ValueError); setTradePrice(p) and
setContractFixedRate(r, decimal) clear on 0 or below. setUnderlyingInfo(id, type) names the underlying
in the scenario's prices (type EQUITYSPOT/EQUITY, COMMODITYFUTURE/COMMODITY or FUND, any case).
reprice(scenario) -> float: captureBasePV()'s snapshot (else the value on the adapter's curves) for a
VaR base scenario; otherwise the swap at the scenario's underlying price (when positive) on the
scenario's '<currency>_SWAP' curve as discount and funding curve, else on the adapter's curves. The
shared swap keeps its own current price; raises RuntimeError when no curve is available.";

%feature("docstring") kez::metrics::BondTRSAdapter
"BondTRSAdapter(bond_trs, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of a bond
total-return swap (an MBondTRS or its BondTotalReturnSwapSharedPtr, shared). None raises ValueError
'BondTRSAdapter: bondTrs parameter is null'. One curve, setDiscountCurve (MYieldCurve or handle, shared;
None clears), discounts every leg. Prices are per 100 of face in the records. calculateValuationMetrics():
NPV, PV, MARKET_VALUE, IMPLIED_PRICE, AGGREGATION_WEIGHT, QUANTITY, MARKET_PRICE (full price),
TRADE_PRICE, COST_BASIS (0), MTM_PNL, FUNDING_RATE_TRADE and FUNDING_RATE_MARKET (percent).
calculateRiskMetrics(): DV01 (per 1bp) and DELTA (per point of clean price); the swap's clean price is
never moved. calculateAttributionMetrics(): DAILY_PNL once setPrevPV was called.
calculateCarryMetrics(): CARRY_PNL, one day of coupon less funding (365-day year), signed by direction.
calculateCashflows(): [capital and coupon flows, funding flows], empty legs left out.
reprice(scenario) -> float: captureBasePV()'s snapshot for a VaR base scenario; otherwise the swap at
the scenario's clean price for its bond (per 100, when positive) on its 'CNH_SWAP', else 'CNY_SWAP',
else first curve, else on the adapter's curve. The shared swap keeps its own clean price; raises
RuntimeError when no curve is available.";

%feature("docstring") kez::metrics::BondLendingAdapter
"BondLendingAdapter(bond, start_date, end_date, notional, lending_fee_rate, lending_price,
instrument_id='', trade_id='', portfolio_key='', currency='CNY'): the metric adapter of a fixed-rate
bond (MFixedRateBond or its handle, shared) lent from start_date to end_date (date texts) for notional
face against an annual fee lending_fee_rate (decimal) paid at the end. lending_price (per 100) of 0 or
below means 100. None raises ValueError 'BondLendingAdapter: bond parameter is null'; NaN terms, a notional
that is not a finite amount above 0 and a start after the end raise ValueError naming them. Curves (MYieldCurve or handle) are copied:
setValuationCurve values the bond, setDiscountCurve discounts the fee, SetPreviousCurve serves the daily
PnL; None clears. calculateValuationMetrics(): PV, MARKET_VALUE, AGGREGATION_WEIGHT, COLLATERAL_VALUE
(bond value), REPO_INCOME (fee PV), QUANTITY, MARKET_PRICE (dirty price, percent), TRADE_PRICE.
calculateRiskMetrics(): DV01 per 1bp of the valuation curve. calculateCashflows(discount=False): one leg,
LENDING_FEE then BOND_RETURN on the end date.";

%feature("docstring") kez::metrics::BasisSwapAdapter
"BasisSwapAdapter(basis_swap, instrument_id='', trade_id='', portfolio_key='', currency='CNY'): the
metric adapter of a basis swap (an MBasisSwap or its handle; the adapter values its own copy). None
raises ValueError 'BasisSwapAdapter: basis_swap parameter is null'. Curves (MYieldCurve or handle,
copied; None clears): setBaseLegEstimationCurve, setBaseLegDiscountCurve, setTermLegEstimationCurve,
setTermLegDiscountCurve, SetPreviousCurve. calculateValuationMetrics(): PV, NPV, the BASE and TERM leg
PVs, AGGREGATION_WEIGHT, QUANTITY, TRADE_PRICE and MARKET_PRICE (base margin, percent).
calculateRiskMetrics(): DV01, the sum of the four curves' own (P(+1bp) - P(-1bp)) / 2.
calculateAttributionMetrics(): DAILY_PNL against the previous curve in all four roles.
calculateCashflows(discount=False): [net FLOATING flows, BASE flows, TERM flows]. reprice(scenario) ->
float: the price on the four curves for a VaR base scenario (RuntimeError when one is not set);
otherwise each leg's estimation curve from the scenario under the swap's curve key of that leg, or
'<currency>_SWAP' when the swap has none (a leg the scenario lacks keeps its curve), a missing discount
curve replaced by its leg's scenario curve; RuntimeError when a curve is still missing. A figure the
swap cannot be priced for keeps its record, NaN with provenance ERROR_FALLBACK and the failure's text;
getNotional, getMaturityDate and calculateCashflows raise RuntimeError when the swap cannot answer.";

// Method texts shared by the four classes.
%define KEZ_FINANCING_DOCS(CLASS)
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
KEZ_FINANCING_DOCS(TRSAdapter)
KEZ_FINANCING_DOCS(BondTRSAdapter)
KEZ_FINANCING_DOCS(trs::SwapAdapter)
KEZ_FINANCING_DOCS(BondLendingAdapter)
KEZ_FINANCING_DOCS(BasisSwapAdapter)
%define KEZ_FINANCING_REPRICING_DOCS(CLASS)
%feature("docstring") kez::metrics::CLASS::getRequiredMarketDataIDs "getRequiredMarketDataIDs() -> tuple of str: the scenario identifiers the position reads.";
%enddef
KEZ_FINANCING_REPRICING_DOCS(TRSAdapter)
KEZ_FINANCING_REPRICING_DOCS(BondTRSAdapter)
KEZ_FINANCING_REPRICING_DOCS(BasisSwapAdapter)
// The identity methods of the three repriceable classes and of the bond lending adapter, and the
// empty carry or credit answer of those that have none, come from their common bases; these texts
// reach them where the base's methods are copied into each class (kezMetrics.i).
%pythoncode %{
_kez_financing_identity_docs = {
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
# The texts of the answers the swap base gives each total-return swap adapter in its own words.
_kez_trs_base_docs = {
    "TRSAdapter": {"captureBasePV": "captureBasePV(): keeps the PV on the adapter's two curves for the VaR base scenario (nothing without both curves)."},
    "BondTRSAdapter": {"captureBasePV": "captureBasePV(): keeps the PV on the adapter's curve for the VaR base scenario (nothing without a curve)."},
}
%}
%feature("docstring") kez::metrics::TRSAdapter::setUnderlyingPrice "setUnderlyingPrice(price): the underlying's current price on the shared swap (currency per unit); NaN raises ValueError.";
%feature("docstring") kez::metrics::TRSAdapter::setTradePrice "setTradePrice(price): the underlying price at inception; 0 or below clears it.";
%feature("docstring") kez::metrics::TRSAdapter::getTradePrice "getTradePrice() -> float: the underlying price at inception (0 until set).";
%feature("docstring") kez::metrics::TRSAdapter::setContractFixedRate "setContractFixedRate(rate): the contract's fixed funding rate, decimal (0.025 is 2.5%); 0 or below clears it.";
%feature("docstring") kez::metrics::TRSAdapter::getContractFixedRate "getContractFixedRate() -> float: the contract's fixed funding rate, decimal.";
%feature("docstring") kez::metrics::TRSAdapter::setUnderlyingInfo "setUnderlyingInfo(id, type): the underlying's identifier and type texts.";
%feature("docstring") kez::metrics::trs::SwapAdapter::setPrevPV "setPrevPV(pv): yesterday's PV in currency, the start of DAILY_PNL; NaN raises ValueError.";
%feature("docstring") kez::metrics::BondTRSAdapter::setContractFixedRate "setContractFixedRate(rate): the contract's funding rate, decimal; it replaces the swap's own in FUNDING_RATE_TRADE whatever its value (0 removes the record); NaN raises ValueError.";
%feature("docstring") kez::metrics::BondTRSAdapter::getContractFixedRate "getContractFixedRate() -> float: the contract's funding rate, decimal.";
%feature("docstring") kez::metrics::trs::SwapAdapter::setPortfolioKey "setPortfolioKey(key): replaces the portfolio key.";
%feature("docstring") kez::metrics::BondTRSAdapter::setValuationDate "setValuationDate(date): a date text; also the shared swap's valuation date.";
%feature("docstring") kez::metrics::BondLendingAdapter::setPortfolioKey "setPortfolioKey(key): replaces the portfolio key.";

%ignore kez::metrics::TRSAdapter::TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs,
                                             const std::string& instrumentId = "", const std::string& tradeId = "",
                                             const std::string& portfolioKey = "");
%ignore kez::metrics::TRSAdapter::TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs,
                                             const boost::shared_ptr<ITRSUnderlying>& underlying,
                                             const std::string& instrumentId = "", const std::string& tradeId = "",
                                             const std::string& portfolioKey = "");
%ignore kez::metrics::TRSAdapter::setFundingCurve;
%ignore kez::metrics::TRSAdapter::getTrs;
%ignore kez::metrics::TRSAdapter::calculatePriceWithCurve;
%ignore kez::metrics::TRSAdapter::reprice;
%ignore kez::metrics::BondTRSAdapter::BondTRSAdapter(const boost::shared_ptr<BondTotalReturnSwap>& bondTrs,
                                                     const std::string& instrumentId = "",
                                                     const std::string& tradeId = "",
                                                     const std::string& portfolioKey = "");
%ignore kez::metrics::BondTRSAdapter::setValuationDate(const Date& date);
%ignore kez::metrics::BondTRSAdapter::getBondTrs;
%ignore kez::metrics::BondTRSAdapter::calculatePriceWithCurve;
%ignore kez::metrics::BondTRSAdapter::reprice;
%ignore kez::metrics::BondLendingAdapter::BondLendingAdapter(
    const boost::shared_ptr<FixedRateBond>& bond, const Date& startDate, const Date& endDate, double notional,
    double lendingFeeRate, double lendingPrice, const std::string& instrumentId = "", const std::string& tradeId = "",
    const std::string& portfolioKey = "", const std::string& currency = "CNY");
%ignore kez::metrics::BondLendingAdapter::setValuationCurve;
%ignore kez::metrics::BondLendingAdapter::setDiscountCurve;
%ignore kez::metrics::BondLendingAdapter::SetPreviousCurve;
%ignore kez::metrics::BondLendingAdapter::calculatePriceWithCurve;
%ignore kez::metrics::BondLendingAdapter::getValuationCurve;
%ignore kez::metrics::BondLendingAdapter::makeLendingRecord;
%ignore kez::metrics::BondLendingAdapter::makeLendingFlow;
%ignore kez::metrics::BondLendingAdapter::lendingYears;
%ignore kez::metrics::BondLendingAdapter::lendingDiscountFactor;
%ignore kez::metrics::BondLendingAdapter::lendingFeePV;
%ignore kez::metrics::BondLendingAdapter::checkLendingTerms;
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
%ignore kez::metrics::BasisSwapAdapter::getBasisSwap;
%ignore kez::metrics::BasisSwapAdapter::calculatePriceWithCurve;
%ignore kez::metrics::BasisSwapAdapter::getValuationCurve;
%ignore kez::metrics::BasisSwapAdapter::reprice;

// The swap base of the two total-return swap adapters: each shows its methods as its own (kezMetrics.i).
%ignore kez::metrics::trs::makeSwapRecord;
%ignore kez::metrics::trs::appendFundingRates;
%ignore kez::metrics::trs::rateBumpDv01;
%ignore kez::metrics::trs::kFailedFigure;
%ignore kez::metrics::trs::SwapAdapter::setDiscountCurve;
%ignore kez::metrics::trs::SwapAdapter::getValuationCurve;
%include "kez/metrics/financing/TrsAdapterSupport.hpp"
%template(TrsSwapAdapterTotalReturnSwap) kez::metrics::trs::SwapAdapter<kez::TotalReturnSwap>;
%template(TrsSwapAdapterBondTotalReturnSwap) kez::metrics::trs::SwapAdapter<kez::BondTotalReturnSwap>;
%include "kez/metrics/financing/TRSAdapter.hpp"
%include "kez/metrics/financing/BondTRSAdapter.hpp"
%include "kez/metrics/financing/BondLendingAdapter.hpp"
%include "kez/metrics/rates/BasisSwapAdapter.hpp"

// A curve setter taking a handle; SHARE keeps the caller's curve, otherwise the adapter copies it.
%define KEZ_FINANCING_CURVE(CLASS, SETTER)
    void SETTER##Handle(void* curve) {
        $self->SETTER(kez::metricsFinancingCurve(curve, #CLASS "." #SETTER " (curve)").get());
    }
%enddef
%define KEZ_FINANCING_SHARED_CURVE(CLASS, SETTER)
    void SETTER##Handle(void* curve) {
        $self->SETTER(kez::metricsFinancingCurve(curve, #CLASS "." #SETTER " (curve)"));
    }
%enddef
%define KEZ_FINANCING_COMMON(CLASS)
    double priceWithCurveHandle(void* curve) const {
        return $self->calculatePriceWithCurve(
            kez::metricsFinancingCurve(curve, #CLASS ".calculatePriceWithCurve (curve)").get());
    }
    // A shared pointer object keeps the adapter's curve alive for as long as Python holds it.
    kez::YieldCurveSharedPtr valuationCurveShared() const { return kez::YieldCurveSharedPtr($self->getValuationCurve()); }
    double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
        return $self->reprice(scenario);
    }
%enddef

%extend kez::metrics::TRSAdapter {
    TRSAdapter(const kez::TotalReturnSwapSharedPtr& trs, const std::string& instrumentId = "",
               const std::string& tradeId = "", const std::string& portfolioKey = "") {
        return kez::metricsNewTRSAdapter(trs, instrumentId, tradeId, portfolioKey);
    }
    KEZ_FINANCING_SHARED_CURVE(TRSAdapter, setDiscountCurve)
    KEZ_FINANCING_SHARED_CURVE(TRSAdapter, setFundingCurve)
    KEZ_FINANCING_COMMON(TRSAdapter)
}

%extend kez::metrics::BondTRSAdapter {
    BondTRSAdapter(const kez::BondTotalReturnSwapSharedPtr& bondTrs, const std::string& instrumentId = "",
                   const std::string& tradeId = "", const std::string& portfolioKey = "") {
        return kez::metricsNewBondTRSAdapter(bondTrs, instrumentId, tradeId, portfolioKey);
    }
    KEZ_FINANCING_SHARED_CURVE(BondTRSAdapter, setDiscountCurve)
    KEZ_FINANCING_COMMON(BondTRSAdapter)
    void setValuationDate(const std::string& date) {
        $self->setValuationDate(kez::metricsFinancingDate(date, "BondTRSAdapter.setValuationDate (date)"));
    }
}

%extend kez::metrics::BondLendingAdapter {
    BondLendingAdapter(void* bond, const std::string& startDate, const std::string& endDate, double notional,
                       double lendingFeeRate, double lendingPrice, const std::string& instrumentId = "",
                       const std::string& tradeId = "", const std::string& portfolioKey = "",
                       const std::string& currency = "CNY") {
        return kez::metricsNewBondLendingAdapter(bond, startDate, endDate, notional, lendingFeeRate, lendingPrice,
                                                 instrumentId, tradeId, portfolioKey, currency);
    }
    KEZ_FINANCING_CURVE(BondLendingAdapter, setValuationCurve)
    KEZ_FINANCING_CURVE(BondLendingAdapter, setDiscountCurve)
    KEZ_FINANCING_CURVE(BondLendingAdapter, SetPreviousCurve)
    double priceWithCurveHandle(void* curve) const {
        return $self->calculatePriceWithCurve(
            kez::metricsFinancingCurve(curve, "BondLendingAdapter.calculatePriceWithCurve (curve)").get());
    }
    kez::YieldCurveSharedPtr valuationCurveShared() const { return kez::YieldCurveSharedPtr($self->getValuationCurve()); }
}

%extend kez::metrics::BasisSwapAdapter {
    BasisSwapAdapter(void* basisSwap, const std::string& instrumentId = "", const std::string& tradeId = "",
                     const std::string& portfolioKey = "", const std::string& currency = "CNY") {
        return kez::metricsNewBasisSwapAdapter(basisSwap, instrumentId, tradeId, portfolioKey, currency);
    }
    KEZ_FINANCING_CURVE(BasisSwapAdapter, setBaseLegEstimationCurve)
    KEZ_FINANCING_CURVE(BasisSwapAdapter, setBaseLegDiscountCurve)
    KEZ_FINANCING_CURVE(BasisSwapAdapter, setTermLegEstimationCurve)
    KEZ_FINANCING_CURVE(BasisSwapAdapter, setTermLegDiscountCurve)
    KEZ_FINANCING_CURVE(BasisSwapAdapter, SetPreviousCurve)
    KEZ_FINANCING_COMMON(BasisSwapAdapter)
}

// Wrappers go wherever a handle or a shared-pointer object does; anything else raises TypeError
// naming the argument before it reaches C++.
%pythoncode %{
_KEZ_IDS = [("instrument_id", ""), ("trade_id", ""), ("portfolio_key", "")]


def _kez_financing_setup(cls, parameters, curves, shared_getter=None, shared_cls=None):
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


_kez_financing_setup(TRSAdapter, [("trs", None)] + _KEZ_IDS, ["setDiscountCurve", "setFundingCurve"],
                     "getTrsSharedPtr", TotalReturnSwapSharedPtr)
_kez_financing_setup(BondTRSAdapter, [("bond_trs", None)] + _KEZ_IDS, ["setDiscountCurve"], "getBondTrsSharedPtr",
                     BondTotalReturnSwapSharedPtr)
_kez_financing_setup(BondLendingAdapter,
                     [("bond", None), ("start_date", None), ("end_date", None), ("notional", None),
                      ("lending_fee_rate", None), ("lending_price", None)] + _KEZ_IDS + [("currency", "CNY")],
                     ["setValuationCurve", "setDiscountCurve", "SetPreviousCurve"])
_kez_financing_setup(BasisSwapAdapter, [("basis_swap", None)] + _KEZ_IDS + [("currency", "CNY")],
                     ["setBaseLegEstimationCurve", "setBaseLegDiscountCurve", "setTermLegEstimationCurve",
                      "setTermLegDiscountCurve", "SetPreviousCurve"])
del _kez_financing_setup, _KEZ_IDS
%}
