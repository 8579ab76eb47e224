// The equity and commodity option adapters, the Asian and structured-product adapters and the option
// maturity buckets.

%{
#include "kez/metrics/options/AsianOptionAdapter.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/OptionMaturityBuckets.hpp"
#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"
#include "metrics/options/OptionAdaptersAccess.hpp"
%}

// ---- maturity buckets ----
%feature("docstring") kez::metrics::MaturityBucket
"MaturityBucket(): one option maturity bucket: label, lower (years, inclusive), upper (years, exclusive),
description.";
%feature("docstring") kez::metrics::optionMaturityBuckets
"optionMaturityBuckets() -> list of MaturityBucket: the five buckets '<=1M' [0, 1/12), '1-3M', '3-6M',
'6-12M' and '>1Y' [1, 1e10) (1e10 standing for no upper bound).";
%feature("docstring") kez::metrics::bucketLabelFor
"bucketLabelFor(t, buckets) -> str: the label of the first bucket with lower <= t < upper (t in years);
a t at or above the last bucket's lower bound takes the last label; NaN, a negative t or an empty list
give ''.";
%include "kez/metrics/options/OptionMaturityBuckets.hpp"
%template(MaturityBucketVector) std::vector<kez::metrics::MaturityBucket>;
%pythoncode %{
def _kez_document_maturity_buckets():
    import re
    MaturityBucket.__init__.__doc__ = ("MaturityBucket(): an empty bucket (label '', lower 0, upper 0, description '');\n"
                                       "optionMaturityBuckets() gives the five of option risk.")
    for _name, _value in list(vars(MaturityBucketVector).items()):
        if (_name == "__init__" or not _name.startswith("_")) and callable(_value):
            _doc = _value.__doc__ or ""
            if not any(line.strip() and not re.match(r"^\s*\w+\(.*\)(\s*->\s*.+)?\s*$", line)
                       for line in _doc.splitlines()):
                try:
                    _value.__doc__ = (_doc + "\n" if _doc else "") + \
                        "List operation of MaturityBucketVector, a sequence of MaturityBucket records (as a Python list)."
                except (AttributeError, TypeError):
                    pass


_kez_document_maturity_buckets()
del _kez_document_maturity_buckets
%}

// ---- equity and commodity option adapters ----
// The handle forms below replace the C++ shared pointers and raw market-object pointers.
%define KEZ_OPTION_ADAPTER_IGNORES(CLS)
%ignore kez::metrics::CLS::CLS(const boost::shared_ptr<FXOptionBase>& option, const std::string& underlyingId,
                               const std::string& instrumentId = "", const std::string& tradeId = "",
                               const std::string& portfolioKey = "");
%ignore kez::metrics::CLS::CLS(const boost::shared_ptr<VanillaOption>& option, const std::string& underlyingId,
                               const std::string& instrumentId = "", const std::string& tradeId = "",
                               const std::string& portfolioKey = "");
%enddef
KEZ_OPTION_ADAPTER_IGNORES(EquityOptionAdapter)
KEZ_OPTION_ADAPTER_IGNORES(CommodityOptionAdapter)
%ignore kez::metrics::EquityOptionAdapter::setDividendCurve(const YieldCurve* curve);
%ignore kez::metrics::EquityOptionAdapter::setFundingCurve(const YieldCurve* curve);
%ignore kez::metrics::EquityOptionAdapter::MonteCarloConfig;
%ignore kez::metrics::EquityOptionAdapter::getMonteCarloConfig;
%ignore kez::metrics::EquityOptionAdapter::setVaRCalculator;
%ignore kez::metrics::EquityOptionAdapter::setPFECalculator;
%ignore kez::metrics::EquityOptionAdapter::getVaRCalculator;
%ignore kez::metrics::EquityOptionAdapter::getOptionDates;
%ignore kez::metrics::CommodityOptionAdapter::setConvenienceYieldCurve(const YieldCurve* curve);
%ignore kez::metrics::HeldOptionDates;

%feature("docstring") kez::metrics::EquityOptionAdapter
"EquityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key=''): the metric
adapter of one option on an equity or index, over a copy of the option behind the handle
(MVanillaOption, MDigitalOption, MVanillaBarriers or MDoubleDigitalOption, or its getHandler()); None
raises ValueError, another class TypeError. Values are in the option's currency: the one given to
setCurrency(code) (a three-letter ISO code, else ValueError naming currency), else the calendar's when the
option is built on a calendar of one currency (MCalendar('[\"USD\"]', ...) gives USD), else CNY; every
valuation, risk, explain and cash-flow record carries it. Signed as the discounted market value (a
bought option is positive). setVolSurface(surface) and setDividendCurve(curve) keep copies and
re-create a held vanilla Black-Scholes on the surface's spot, volatility at strike and expiry, risk-free
zero rate and dividend yield (continuous). reprice(scenario) reads the scenario's surface (surface key,
else '<u>_VOL', the id getRequiredMarketDataIDs lists, else the bare '<u>'; a scenario that carries
surfaces but none of these raises RuntimeError naming them, one without surfaces keeps the adapter's),
spot ('FC_<u>' or the forward-curve key, '<u>', index aliases) and '<u>_DIVIDEND' curve and re-creates
the option the same way; an unchanged market gives the base value.
calculateRiskMetrics: DELTA cash (S dV/dS, currency), GAMMA cash (S d2V/dS2), VEGA per vol point, THETA
per day, VOLGA per vol point and 1bp (UnitCode_CCY_PER_PCT_BP; N d2V/dsigma2 x 1e-6: the change of the
per-point vega for 1bp of volatility),
DV01 per 1bp, and one VAR and one ES record per horizon that is NaN with provenance ERROR_FALLBACK
(option VaR comes from full repricing). getCurrentGreeks() (the explain's input) is per unit: delta
dV/dS, gamma d2V/dS2, vega dV/dsigma, theta dV/dt per year, theta_delivery (a vanilla's part of theta from
its time to delivery alone, -dV/dTd per year), rho dV/dr, price = PV; the explain's theta term covers the
time since the previous state's snapshot_date (one day without one), each of the option's two times by its
own days: the expiry time by the days between the two dates, the time to delivery of a vanilla built on
dates (which runs from its spot date on its calendar) by the days its spot date moved, so that a weekend
or a holiday leaves a residual of second order only.
getCurrentVolatility() and getCurrentRate() are the surface's volatility and the discount curve's
zero rate when set, else the option's own volatility and rate; the rate is the continuously compounded
one the option prices at (an option built from dates converts its money-market rate), the one
OptionPreviousState.rate takes. An American vanilla prices
Barone-Adesi-Whaley: close to a finite-difference value at short expiries (+0.14 % on a one-year ATM
put) and increasingly above it for long ones (+4.0 % at twelve years, S 80, r 4.5 %, q 2 %, 27 %); a
negative rate with early exercise raises RuntimeError.";
%feature("docstring") kez::metrics::CommodityOptionAdapter
"CommodityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key=''): the
metric adapter of one commodity option (same products as EquityOptionAdapter), keyed by the underlying id
or, when empty, the instrument id. Base and scenario values come from one route: Black-Scholes on the
price with the convenience yield as the underlying's yield (Black-76 when it equals the rate).
reprice(scenario): price '<key>' else 'FC_<key>' (a NaN raises naming the key), volatility from
'<key>_VOL' else '<key>' else the adapter's surface (none raises naming '<key>_VOL'), rate from the
scenario's 'CNY_...SWAP/BOND' curve, else the discount curve, else the held option's. A scenario that
carries surfaces but neither '<key>_VOL' nor '<key>' raises RuntimeError naming them. getCurrentGreeks()
is per unit as for EquityOptionAdapter (delta dV/dP, gamma d2V/dP2, vega dV/dsigma, theta per year, rho
dV/dr, price = PV). QUANTITY is the option's units signed by the position, as the PV (negative for a sold
option). Currency as for EquityOptionAdapter (setCurrency, else the option's calendar of one
currency, else CNY).";
%define KEZ_SPOT_PRICE_DOC(CLS)
%feature("docstring") kez::metrics::CLS::setSpotPrice
"setSpotPrice(price): the underlying price the records report (the MARKET_PRICE 'Underlying Spot' record
and the explain's spot): reported underlying only; reprice through setVolSurface or reprice, the value
follows the surface. 0 reverts to the option's own spot; NaN, an infinite or a negative price raises
ValueError naming price.";
%feature("docstring") kez::metrics::CLS::setReportedContractQuantity
"setReportedContractQuantity(quantity): the contracts the QUANTITY and MARKET_PRICE records report; 0
reverts to the option's notional (so does a negative one); NaN or infinite raises ValueError naming
quantity.";
%feature("docstring") kez::metrics::CLS::setCurrency
"setCurrency(currency): the currency of every record and cash flow, a three-letter ISO code (any case);
anything else raises ValueError naming currency. getCurrency() -> str gives it.";
%feature("docstring") kez::metrics::CLS::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector: the Greeks explain against the previous state
(DELTA_PNL, GAMMA_PNL, VEGA_PNL, THETA_PNL, RHO_PNL, OPTION_RESIDUAL_PNL, then the unified records), RPNL
and TOTAL_PNL; EquityOptionAdapter adds START_MARKET_VALUE. TOTAL_PNL is RPNL + the valuation's MTM_PNL;
where the valuation gives none (the commodity adapter keeps no premium) it is NaN, PLACEHOLDER. Without a
previous state the split's records are NaN, PLACEHOLDER ('no previous option state'). Moves are measured from the previous state's
spot, volatility and rate to the current ones (getCurrentVolatility, getCurrentRate). No term covers the
underlying's yield: a move of the dividend yield (equity) or the convenience yield (commodity) falls in
OPTION_RESIDUAL_PNL.";
%feature("docstring") kez::metrics::CLS::getCurrentRate
"getCurrentRate() -> float: the continuously compounded rate (a decimal, 0.03 for 3 %) the option prices
at, a dated form's simple money-market rate converted; the rate OptionPreviousState.rate takes for the
explain's RHO_PNL.";
%enddef
KEZ_SPOT_PRICE_DOC(HeldOptionAdapter)
%feature("docstring") kez::metrics::FXOptionsAdapter::getCurrentRate
"getCurrentRate() -> float: the continuously compounded domestic rate (a decimal, 0.03 for 3 %) the option
prices at, a dated form's simple money-market rate converted; the rate OptionPreviousState.rate takes for
the explain's RHO_PNL.";
%feature("docstring") kez::metrics::EquityOptionAdapter::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector: the Greeks explain against the previous state
(DELTA_PNL, GAMMA_PNL, VEGA_PNL, THETA_PNL, RHO_PNL, OPTION_RESIDUAL_PNL, then the unified records), RPNL,
TOTAL_PNL (RPNL + the valuation's MTM_PNL) and START_MARKET_VALUE (the previous state's price), in the
adapter's currency. Without a previous state the split's records are NaN, PLACEHOLDER ('no previous
option state'), and so are the unified records made of them and START_MARKET_VALUE. Moves are measured from the previous state's
spot, volatility and rate to the current ones (getCurrentVolatility, getCurrentRate). No term covers the
dividend yield: a move of the dividend yield falls in OPTION_RESIDUAL_PNL.";
%feature("docstring") kez::metrics::EquityOptionAdapter::setTradePremium
"setTradePremium(premium): the premium paid (bought) or received (sold) per contract. COST_BASIS is
premium x contracts with the position's sign (+ paid for a bought option, - received for a sold one), so
MTM_PNL = PV - COST_BASIS and UNREALIZED_PNL = market value - COST_BASIS, and TOTAL_PNL of the attribution
is RPNL + MTM_PNL. 0 for none (so does a negative one): TRADE_PRICE falls back on the strike (DEGRADED),
and no cost is known, so COST_BASIS, MTM_PNL, UNREALIZED_PNL and TOTAL_PNL are NaN, PLACEHOLDER ('no trade
premium given'). NaN or infinite raises ValueError naming premium.";
%feature("docstring") kez::metrics::EquityOptionAdapter::setContractMultiplier
"setContractMultiplier(multiplier): units of the underlying per contract. It scales the contracts of
setReportedContractQuantity into units (MARKET_PRICE, the premium per unit of the underlying, is |PV| /
(contracts x multiplier), or |PV| / the option's notional, which counts units, without a reported
quantity) and the premium per contract into TRADE_PRICE points (premium / multiplier); PV, the Greeks and
QUANTITY do not move. 0 or a negative one counts as 1; NaN or infinite raises ValueError naming multiplier.";

// The base of the two: the shared accessors and settings reach Python through it.
%ignore kez::metrics::HeldOptionAssetClass;
%ignore kez::metrics::HeldOptionAdapter::getOption;
%ignore kez::metrics::HeldOptionAdapter::setDiscountCurve(const YieldCurve* curve);
%ignore kez::metrics::HeldOptionAdapter::setVolSurface(const VolSurface* surface);
%ignore kez::metrics::HeldOptionAdapter::makeOptionMetric;
%include "kez/metrics/options/HeldOptionAdapter.hpp"
%include "kez/metrics/options/EquityOptionAdapter.hpp"
%include "kez/metrics/options/CommodityOptionAdapter.hpp"
// The base is not a product of its own: Python names only the two adapters, each with every method
// of the base in its own class (as before the base existed), its help naming the adapter.
%pythoncode %{
_kez_repriceable_identity(RepriceableOptionInstrument, (OptionInstrument, IUnifiedRepricing), (
    (HeldOptionAdapter, "dimension", (), {}),
))


def _kez_held_option_methods():
    import types
    for _cls in (EquityOptionAdapter, CommodityOptionAdapter):
        for _name, _value in list(vars(HeldOptionAdapter).items()):
            if _name.startswith("_") or not isinstance(_value, types.FunctionType) or _name in vars(_cls):
                continue
            _copy = types.FunctionType(_value.__code__, _value.__globals__, _name, _value.__defaults__,
                                       _value.__closure__)
            _copy.__doc__ = (_value.__doc__ or "").replace("HeldOptionAdapter self", _cls.__name__ + " self")
            _copy.__qualname__ = _cls.__name__ + "." + _name
            setattr(_cls, _name, _copy)


_kez_held_option_methods()
del _kez_held_option_methods, HeldOptionAdapter
%}

%define KEZ_OPTION_ADAPTER_EXTEND(CLS)
%extend kez::metrics::CLS {
    CLS(void* option, const std::string& underlyingId, const std::string& instrumentId = "",
        const std::string& tradeId = "", const std::string& portfolioKey = "") {
        return kez::metricsNew##CLS(option, underlyingId, instrumentId, tradeId, portfolioKey, false);
    }
    double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
        return $self->reprice(scenario);
    }
    // None empties the curve; a handle of another class raises.
    void setDiscountCurve(void* curve) {
        $self->setDiscountCurve(kez::metricsOptionCurveArg(curve, #CLS ".setDiscountCurve (expects a YieldCurve handle)"));
    }
    void setVolSurface(void* surface) {
        $self->setVolSurface(kez::metricsOptionSurfaceArg(surface, #CLS ".setVolSurface (expects a VolSurface handle)"));
    }
%pythoncode %{
    def reprice(self, scenario):
        """reprice(scenario) -> float: the position's value under the UnifiedMarketScenario (CNY)."""
        return self.repriceScenario(scenario)
%}
}
%enddef
KEZ_OPTION_ADAPTER_EXTEND(EquityOptionAdapter)
KEZ_OPTION_ADAPTER_EXTEND(CommodityOptionAdapter)

%extend kez::metrics::EquityOptionAdapter {
    void setDividendCurve(void* curve) {
        $self->setDividendCurve(kez::metricsOptionCurveArg(curve, "EquityOptionAdapter.setDividendCurve (expects a YieldCurve handle)"));
    }
    void setFundingCurve(void* curve) {
        $self->setFundingCurve(kez::metricsOptionCurveArg(curve, "EquityOptionAdapter.setFundingCurve (expects a YieldCurve handle)"));
    }
    bool isVaREnabled() const { return const_cast<kez::metrics::EquityOptionAdapter*>($self)->getMonteCarloConfig().varEnabled; }
    bool isESEnabled() const { return const_cast<kez::metrics::EquityOptionAdapter*>($self)->getMonteCarloConfig().esEnabled; }
    bool isPFEEnabled() const { return const_cast<kez::metrics::EquityOptionAdapter*>($self)->getMonteCarloConfig().pfeEnabled; }
%pythoncode %{
    def getMonteCarloConfig(self):
        """getMonteCarloConfig() -> dict: the flags varEnabled, esEnabled and pfeEnabled."""
        return {"varEnabled": self.isVaREnabled(), "esEnabled": self.isESEnabled(), "pfeEnabled": self.isPFEEnabled()}
%}
}

%extend kez::metrics::CommodityOptionAdapter {
    void setConvenienceYieldCurve(void* curve) {
        $self->setConvenienceYieldCurve(kez::metricsOptionCurveArg(curve, "CommodityOptionAdapter.setConvenienceYieldCurve (expects a YieldCurve handle)"));
    }
}

// The handle forms of the module factories (CreateEquityOptionAdapter and
// CreateCommodityOptionAdapter, which take a VanillaOption handle among other forms).
%newobject createEquityOptionAdapterFromHandle;
%newobject createCommodityOptionAdapterFromHandle;
%rename(_createEquityOptionAdapterFromHandle) createEquityOptionAdapterFromHandle;
%rename(_createCommodityOptionAdapterFromHandle) createCommodityOptionAdapterFromHandle;
%inline %{
inline kez::metrics::EquityOptionAdapter* createEquityOptionAdapterFromHandle(void* option,
                                                                       const std::string& underlyingId,
                                                                       const std::string& instrumentId = "",
                                                                       const std::string& tradeId = "",
                                                                       const std::string& portfolioKey = "") {
    return kez::metricsNewEquityOptionAdapter(option, underlyingId, instrumentId, tradeId, portfolioKey, true);
}
inline kez::metrics::CommodityOptionAdapter* createCommodityOptionAdapterFromHandle(void* option,
                                                                             const std::string& underlyingId,
                                                                             const std::string& instrumentId = "",
                                                                             const std::string& tradeId = "",
                                                                             const std::string& portfolioKey = "") {
    return kez::metricsNewCommodityOptionAdapter(option, underlyingId, instrumentId, tradeId, portfolioKey, true);
}
%}

// ---- Asian and structured-product adapters ----
%ignore kez::metrics::AsianOptionAdapter::AsianOptionAdapter(const boost::shared_ptr<AsianOption>& option,
                                                             const std::string& instrumentId,
                                                             const std::string& tradeId,
                                                             const std::string& portfolioKey,
                                                             const std::string& currencyPair = "");
%ignore kez::metrics::StructuredDerivativeProductAdapter::StructuredDerivativeProductAdapter(
    const boost::shared_ptr<StructuredDerivativeProduct>& product, AssetClass assetClass,
    const std::string& underlyingId, const std::string& instrumentId = "", const std::string& tradeId = "",
    const std::string& portfolioKey = "");
%ignore kez::metrics::StructuredDerivativeProductAdapter::getProduct;
%feature("docstring") kez::metrics::AsianOptionAdapter
"AsianOptionAdapter(option, instrument_id, trade_id, portfolio_key, currency_pair=''): the metric adapter
of one Asian option (the MAsianOption object itself; None gives empty lists), shared with that wrapper: the
adapter keeps it alive and raises once it has been disposed. currency_pair ('USD/CNH' or 'USDCNH') names the risk factor
'FX:SPOT:<pair>' and the legs; PV is the position's discounted market value in currency 2.";
%feature("docstring") kez::metrics::StructuredDerivativeProductAdapter
"StructuredDerivativeProductAdapter(product, asset_class, underlying_id, instrument_id='', trade_id='',
portfolio_key=''): the metric adapter of one position in a structured product (MStructuredDerivativeProduct
or its handle), over its own copy. assetClass (asset_class): 1 Forex (FX_STRUCTURED), 3 Future (COMMODITY_STRUCTURED),
any other value EQUITY_STRUCTURED. Call setNotional(notional) after construction; without it the
QUANTITY record is 0 with provenance ERROR_FALLBACK and one line goes to standard error.
setBondStyleCostBasisFromTrade(True) reads the trade price as clean per 100 of face value.
calculateRiskMetrics() ends with the VAR and ES records of the product's simulation (NaN with provenance
ERROR_FALLBACK and the cause when the definition gives none).";
%include "kez/metrics/options/AsianOptionAdapter.hpp"
%include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"
%extend kez::metrics::AsianOptionAdapter {
    AsianOptionAdapter(void* option, const std::string& instrumentId, const std::string& tradeId,
                       const std::string& portfolioKey, const std::string& currencyPair = "") {
        return kez::metricsNewAsianOptionAdapter(option, instrumentId, tradeId, portfolioKey, currencyPair);
    }
}
%extend kez::metrics::StructuredDerivativeProductAdapter {
    StructuredDerivativeProductAdapter(void* product, int assetClass, const std::string& underlyingId,
                                       const std::string& instrumentId = "", const std::string& tradeId = "",
                                       const std::string& portfolioKey = "") {
        return kez::metricsNewStructuredDerivativeProductAdapter(product, assetClass, underlyingId, instrumentId,
                                                                 tradeId, portfolioKey);
    }
}
%pythoncode %{
# The two keep the identity answers as their own methods, as for the repriceable adapters.
_kez_repriceable_identity(AdapterIdentityOptionInstrument, (OptionInstrument,), (
    (AsianOptionAdapter, "name", (), {}),
    (StructuredDerivativeProductAdapter, "name", (), {}),
))


def _kez_option_adapter_handle(value):
    return value.getHandler() if hasattr(value, "getHandler") else value


def _kez_option_adapter_takes_objects(cls, names):
    # Products, curves and surfaces may come as wrapper objects or their getHandler() handles; the
    # adapters copy what they are given at once.
    for name in names:
        original = getattr(cls, name)
        def wrapped(self, *args, _original=original):
            return _original(self, *[_kez_option_adapter_handle(a) for a in args])
        wrapped.__doc__ = original.__doc__
        setattr(cls, name, wrapped)


_kez_option_adapter_takes_objects(EquityOptionAdapter, ["__init__", "setVolSurface", "setDiscountCurve",
                                                        "setDividendCurve", "setFundingCurve"])
_kez_option_adapter_takes_objects(CommodityOptionAdapter, ["__init__", "setVolSurface", "setDiscountCurve",
                                                           "setConvenienceYieldCurve"])
_kez_option_adapter_takes_objects(StructuredDerivativeProductAdapter, ["__init__"])


def _kez_asian_adapter_shares_option(cls):
    # The adapter shares the option with its MAsianOption wrapper: it takes the wrapper itself (not a
    # bare handle), keeps it alive, and refuses to read an option that the wrapper has disposed.
    init = cls.__init__
    def __init__(self, option, *args):
        if option is not None and not hasattr(option, "HasOption"):
            raise TypeError("AsianOptionAdapter: option: expected an MAsianOption object (the adapter shares the "
                            "option with it), not a handle")
        init(self, None if option is None else option.getHandler(), *args)
        self._kez_option_ref = option
    __init__.__doc__ = init.__doc__
    cls.__init__ = __init__
    for name, method in list(vars(cls).items()):
        if name.startswith("_") or not callable(method):
            continue
        def guarded(self, *args, _method=method, _name=name):
            option = getattr(self, "_kez_option_ref", None)
            if option is not None and not option.HasOption():
                raise RuntimeError("AsianOptionAdapter." + _name + ": its MAsianOption was disposed")
            return _method(self, *args)
        guarded.__doc__ = method.__doc__
        setattr(cls, name, guarded)


_kez_asian_adapter_shares_option(AsianOptionAdapter)
del _kez_asian_adapter_shares_option
%}
