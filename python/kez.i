%module(docstring="kez: quantitative-finance analytics: calendars, curves, swaps, rate options, bonds, FX and equity
volatility, options and FX products.

Where to start:
  calendars    MCalendar (holidays, rolling), MDayCounter, MSchedule, MDateFuntion
  curves       MYieldCurve from zero rates; MSwapCurve bootstrapped from an MCalibrationSet of
               MDiroCurveData (deposits) and MVanillaSwapCurveData (par swaps); MFXForwardPointsCurve
  swaps        MRateConvention, MVanillaSwap (NPV, MarketParRate, DV01, PV01, Carry, Roll),
               MBasisSwap, MCurrencySwapLeg, MXCurrencySwap
  rate options MCapVolStripping, MCapFloor, MCapletFloorlet, MSwaptionCube, MBlack76Swaption, MBDTData,
               MBDTTree
  bonds        MFixedRateBond, MAmortizingBond, MABSTranche, MBond, MRounder, MFixedRateBondCurveData,
               MRepurchaseProduct, MLoanAndDepos, MBondFuture, MCallableBond, MBondTRS,
               MCreditDefaultSwap, MTotalReturnSwap,
               MBondCurve, MBondSpreadCurve, MCreditCurve
  positions    MEquityFuture, MCommodityFuture, MEquitySpot, MFund, MTRSUnderlyingWrapper
  FX vol       MFXVolSurface (delta quotes, strikes, forwards), MMktVolSurface, MVolatilitySurface (smile
               engine), bid/ask: MYieldCurve2, MFXForwardPointsCurve2, MFXVolSurface2
  equity vol   MForwardCurve, MVolSurface (option quotes), MHestonModel, MLocalVol; bid/ask:
               MForwardCurve2, MVolSurface2
  options      MVanillaOption, MVanillaStrategy, MVanillaBarriers, MDigitalOption, MDoubleDigitalOption,
               MSingleCumulative, MDoubleCumulative; kernels MDigitals, MBSVanilla
  FX products  MFXForward, EMFXForward, MFXForward2, MFXSwap, MFXNDF, MFXForwardOutright; strips of
               vanilla legs: MParForward, MRatioForward, MSchedRatioForward
  exotics      MAsianOption, MAsianSchedule, MAutoCall, MSnowBall, MPhenix, MBarrierAutoCall,
               MTovrelAutoCall, MDoubleRanges, MTrippleRanges, MTargetRedemptionForward (TarfArgs),
               MPivotTargetRedemptionForward (PivotTarfArgs), MAdjustmentTable
  history      MHistVols (prices), MIROHistVols (swap rates off curve histories)
  risk records adapters over one product (MBondAdapter, MVanillaSwapAdapter, MCdsAdapter,
               MFXOptionsAdapter, MEquityOptionAdapter, MStructuredDerivativeProductAdapter, ... or
               CreateBondAdapter and the other Create<Product>Adapter factories), whose lists
               (calculateValuationMetrics, calculateRiskMetrics, ...) give MetricResult records;
               books of them: MBondPortfolioAdapter, MRatePortfolioAdapter, MFXPortfolioAdapter,
               MOptionPortfolioAdapter, MEquityPortfolioAdapter, MFundPortfolioAdapter,
               MFuturePortfolioAdapter
  VaR, exposure BondVaRCalculator, PortfolioBondVaRCalculator, MTradeHistoricalVaR (historical VaR
               and ES from day files), BondPFECalculator, PortfolioBondPFECalculator,
               SwapPFECalculator, XCCYPFECalculator, CommodityVaRCalculator; scenarios:
               UnifiedMarketScenario

Conventions: dates go in as texts (\"2025-01-15\" or \"2025/01/15\"); lists go in and come out as
JSON-array texts; rates, yields and volatilities are decimals (0.03 for 3%) unless a docstring says
basis points or percent; integer arguments are codes that each docstring lists (day counts,
frequencies, roll rules, interpolation). Objects and handles: where a signature names a class
(MYieldCurve curve), pass that object or its handle (getHandler()); where it shows void *, pass the
handle. An object of another class is refused there: the bond methods (Price, FairValue, ZSpread, ...)
take an MYieldCurve object or the handle of any yield curve, so an MSwapCurve or MBondCurve goes in as
curve.getHandler(). help(kez.MSwapCurve) shows a class with its codes and units.") kez

// help() shows every signature with its argument names, types and defaults.
%feature("autodoc", "1");

%include "exceptions.i"
%include "kezContainers.i"
%include "kezRecordGuards.i"
%include "std_string.i"
%include "strings.i"
%include "kezCodes.i"

// Proxy methods that are the flat wrapper itself, bound as a method, instead of a Python function
// that calls it: what SWIG's -fastproxy option does for every method. It spares each call a Python
// frame and, for overloaded methods, the packing of *args; used where calls are many and cheap.
%{
static PyObject* kez_instance_method(PyObject*, PyObject* args) {
    PyObject* function = NULL;
    if (!PyArg_UnpackTuple(args, "_instance_method", 1, 1, &function)) return NULL;
    return PyInstanceMethod_New(function);
}
%}
%native(_instance_method) PyObject* kez_instance_method(PyObject*, PyObject*);

%include "time/kezTime.i"
%include "instruments/kezInstruments.i"
%include "swaps/kezSwaps.i"
%include "curves/kezCurves.i"
%include "rateoptions/kezRateOptions.i"
%include "bonds/kezBonds.i"
%include "fxvol/kezFXVol.i"
%include "vol/kezVol.i"
%include "options/kezPositions.i"
%include "options/kezHistVols.i"
%include "options/kezExotics.i"
%include "options/kezFXForwards.i"
%include "options/kezOptions.i"
%include "options/kezFXStrips.i"
%include "marketdata/kezRegistry.i"
%include "marketdata/kezRawMarket.i"
%include "marketdata/kezValuation.i"
%include "marketdata/kezVendorData.i"
%include "structured/kezStructured.i"
// The risk layer, by level: the vocabulary and records, the risk rules and calculators, the
// product families (each after the classes its blocks name), then the portfolios and factories
// over them. A class is declared to SWIG before a later block uses it.
%include "metrics/framework/kezMetrics.i"
%include "metrics/risk/kezRiskRules.i"
%include "metrics/risk/kezRiskConfigs.i"
%include "metrics/risk/kezBondRisk.i"
%include "metrics/risk/kezTradeHistoricalVaR.i"
%include "metrics/options/kezFXOptionsAdapter.i"
%include "metrics/fx/kezFXLinearAdapters.i"
%include "metrics/bonds/kezBondAdapter.i"
%include "metrics/rates/kezSwapRisk.i"
%include "metrics/deltaone/kezEquitySpot.i"
%include "metrics/options/kezOptionAdapters.i"
%include "metrics/deltaone/kezFundAdapter.i"
%include "metrics/bonds/kezCreditAdapters.i"
%include "metrics/financing/kezMoneyMarketAdapters.i"
%include "metrics/financing/kezFinancingAdapters.i"
%include "metrics/rates/kezBasisSwapAdapter.i"
%include "metrics/bonds/kezBondAttribution.i"
%include "metrics/bonds/kezBondFutureAdapter.i"
%include "metrics/rates/kezRateFacades.i"
%include "metrics/rates/kezRateAdapterHelp.i"
%include "metrics/financing/kezFinancingFacades.i"
%include "metrics/financing/kezFinancingAdapterHelp.i"
%include "metrics/bonds/kezBondCreditFacades.i"
%include "metrics/bonds/kezBondAdapterHelp.i"
%include "metrics/fx/kezFXLinearFacades.i"
%include "metrics/options/kezFXOptionFacades.i"
%include "metrics/deltaone/kezEquityFundFacades.i"
%include "metrics/deltaone/kezFutureAdapters.i"
%include "metrics/portfolio/kezAggregation.i"
%include "metrics/portfolio/kezPortfolioVaR.i"
%include "metrics/portfolio/kezAdapterFactories.i"
%include "metrics/portfolio/kezPortfolioFacades.i"
%include "metrics/portfolio/kezPortfolioAdapterHelp.i"
// repr() and to_dict() of the result records, the help of the helper records, and (in portfolio, the
// level that sees every family) the last step of the adapters' classes.
%include "metrics/framework/kezRecordViews.i"
%include "metrics/framework/kezRecordHelp.i"
%include "metrics/portfolio/kezAdapterBases.i"

// The module class and the trade historical VaR result record.
%{
#include "MKez.hpp"
%}
%include "std_map.i"
%template(StringDoubleMap) std::map<std::string, double>;
%template(StringDoubleMapMap) std::map<std::string, std::map<std::string, double>>;
%feature("docstring") kez::MKEZ::KezVersion "KezVersion() -> str
The library version: '<major>.<minor>.<patch>_<YYYY-MM-DD>_<hh:mm:ss>_<git short hash or local>' of the build.";
%feature("docstring") kez::MTradeHistoricalVaRResult
"MTradeHistoricalVaRResult: the figures of one calculation.

var_95_1d, es_95_1d, var_99_1d, es_99_1d: VaR and ES at the levels 0.95 and 0.99 of the horizon
'1D', in the position's currency (a loss is the base value minus the scenario value); 0 when not
computed. num_scenarios: the historical scenarios priced (the retained change records less the failed
ones). error: '' after success, else the reason. diagnostic: 'base_snapshot: equity=<E> commodity=<C>
fx=<F> scenarios=<N>; base_pv=<value>; fast=<price-only scenarios> slow=<rebuilt scenarios>
failed=<scenarios left out because they could not be built or priced> substituted=<curves a scenario
took unshocked from the base day because the shocked entry did not build>; loss[min,max,mean,std];
loss_samples=[first three losses]', with a warning when every loss is 0, then 'delta_horizon=<n>D: ...'
naming the change horizon that every horizon's figures are for. var_map, es_map: level key
('0.95') -> horizon ('1D') -> figure. After a failed base repricing the figures are NaN.
The record belongs to its Python object.";

%feature("docstring") kez::MKEZ::MKEZ "MKEZ(): the module class; it holds nothing, KezVersion is static.";
%feature("docstring") kez::MTradeHistoricalVaRResult::MTradeHistoricalVaRResult "MTradeHistoricalVaRResult(): zeros, empty texts and empty maps.";
%include "MKez.hpp"

// getInstance is written in Python (see the areas' shadow code) and so has no generated docstring.
%pythoncode %{
for _kez_class in list(globals().values()):
    if isinstance(_kez_class, type) and _kez_class.__name__.startswith("M"):
        _kez_method = _kez_class.__dict__.get("getInstance")
        if _kez_method is not None and not getattr(_kez_method, "__doc__", None):
            _kez_method.__doc__ = "This object itself (a second reference that keeps the object alive)."
del _kez_class
%}

// Every class exists now: the record and list guards of kezRecordGuards.i go on.
%pythoncode %{
_kez_guard_classes(globals())
%}

// The guides of the market adapters and of the risk calculators go on the finished classes.
%include "metrics/portfolio/kezRiskGuides.i"

// The list, map and pair classes say what they hold.
%include "kezContainerHelp.i"

// Constructors with many forms name the argument that matched none.
%include "kezOverloadErrors.i"

// Classes without a Python constructor say what to build instead.
%include "kezNoConstructor.i"
