// Python classes of the vanilla and cross-currency swap adapters and of their exposure calculators.

%{
#include "metrics/rates/MSwapRisk.hpp"
%}

%rename(SwapPFECalculator) kez::MSwapPFECalculator;
%rename(XCCYPFECalculator) kez::MXCCYPFECalculator;
%feature("docstring") kez::MSwapPFECalculator
"SwapPFECalculator() or SwapPFECalculator(config): VaR, ES, EE, PFE and CVA of a VanillaSwapAdapter by
Monte Carlo over PCA scenarios of its valuation curve (one scenario curve in every curve role); scenario i
is seeded with i + 1, so runs repeat for any worker count. Losses are measured from the value on the
unshocked scenario curve, which is the base curve itself: the VaR and ES are losses from the swap's base
value. Each horizon revalues the swap as it stands today (unaged: no payment falls away and no period
fixes), so EE does not run off to zero at maturity. A scenario curve is the base curve moved by the
shock at every date: with DF the base factor at a date d days after the curve's reference date and s the
PCA shock there (linear in time between the key tenors, flat before the first and after the last),
DF_scen = 1 / (1 / DF + s d / 360), the base curve's own simple Act/360 rate plus s. A zero shock gives
back the base curve at every date. Only the dates the swap reads are checked: a scenario whose shock
leaves no positive discount factor at one of them fails with an error naming the scenario and the date. Dates are 'YYYY-MM-DD' texts, horizons tenor texts ('1Y'). confidence: NaN (the default)
means the configured level (0.95); a level in (0, 1] is used as given (1 gives the largest loss or
exposure); anything else (99 meant as 99 %, 0, negatives, infinities) raises ValueError naming
'confidence'. Figures are in the swap's currency; curve forms return a dict of horizon text to figure
(failing horizons, such as '0D', left out).";
%feature("docstring") kez::MSwapPFECalculator::calculateSwapVaR
"calculateSwapVaR(swap, valuation_date, horizon, confidence=nan) -> float: the loss quantile, linear between
order statistics at (n - 1) c.";
%feature("docstring") kez::MSwapPFECalculator::calculateSwapES
"calculateSwapES(swap, valuation_date, horizon, confidence=nan) -> float: mean of the positive losses from
index floor((n - 1) c); 0 when the VaR is 0.";
%feature("docstring") kez::MSwapPFECalculator::calculateSwapPFE
"calculateSwapPFE(swap, valuation_date, horizon, confidence=nan) -> float: nearest-rank quantile of max(value, 0)
(confidence 1: the largest exposure).";
%feature("docstring") kez::MSwapPFECalculator::calculateSwapEE
"calculateSwapEE(swap, valuation_date, horizon) -> float: mean of max(value, 0).";
%feature("docstring") kez::MSwapPFECalculator::calculateSwapExposure
"calculateSwapExposure(swap, valuation_date, horizon, confidence=nan) -> dict: {'EE': ..., 'PFE': ..., 'VaR': ...}
of the horizon from one simulation, each figure the one calculateSwapEE, calculateSwapPFE and calculateSwapVaR
give for the same arguments (the same scenarios), at the cost of one of them.";
%feature("docstring") kez::MSwapPFECalculator::calculateSwapCVA
"calculateSwapCVA(swap, valuation_date, credit_curve, recovery_rate) -> float: sum over the grid of
PD(prev, t) (1 - R) EE(t) DF(t); credit_curve a CreditCurve (or handle), None gives 0.";
%feature("docstring") kez::MSwapPFECalculator::calculateSwapCVAWithPDLGD
"calculateSwapCVAWithPDLGD(swap, valuation_date, dates, pds, lgd) -> float: sum of pd_i lgd EE(t_i) DF(t_i)
over the dates after the valuation date; 0 when the lists are empty or differ in length.";
%feature("docstring") kez::MXCCYPFECalculator
"XCCYPFECalculator() or XCCYPFECalculator(config): VaR, ES, EE, PFE and CVA of an XCurrencySwapAdapter
over PCA scenarios of both legs' estimation curves and a lognormal FX rate (fx_volatility 0.1), all from
seed i + 1; each leg's scenario curves are its curve moved by the shock at every date, as
SwapPFECalculator's are. result_in_term_currency (default True) selects the currency of every figure, losses included.
Dates are 'YYYY-MM-DD', horizons tenor texts; confidence as SwapPFECalculator.";

%ignore kez::metrics::VanillaSwapAdapter::VanillaSwapAdapter(const boost::shared_ptr<VanillaSwap>& swap,
                                                             const std::string& instrumentId = std::string(),
                                                             const std::string& tradeId = std::string(),
                                                             const std::string& portfolioKey = std::string());
%ignore kez::metrics::VanillaSwapAdapter::calculatePriceWithCurve(YieldCurve*) const;
%ignore kez::metrics::VanillaSwapAdapter::calculatePriceWithCurves;
%ignore kez::metrics::VanillaSwapAdapter::calculatePVWithSnapshot;
%ignore kez::metrics::VanillaSwapAdapter::scenarioPricer;
%ignore kez::metrics::VanillaSwapAdapter::scenarioValuer;
%ignore kez::metrics::VanillaSwapAdapter::getValuationCurve;
%ignore kez::metrics::VanillaSwapAdapter::getPreviousCurve;
%ignore kez::metrics::VanillaSwapAdapter::getSwap;
%ignore kez::metrics::VanillaSwapAdapter::getPFECalculator;
%ignore kez::metrics::VanillaSwapAdapter::setPFECalculator(const boost::shared_ptr<SwapPFECalculator>&);
%ignore kez::metrics::VanillaSwapAdapter::SetPreviousCurve(YieldCurve*);
%ignore kez::metrics::VanillaSwapAdapter::SetCreditCurve(CreditCurve*);
%ignore kez::metrics::VanillaSwapAdapter::setBucketSnapshots;
%ignore kez::metrics::VanillaSwapAdapter::setMarketDataConverter;
%ignore kez::metrics::VanillaSwapAdapter::setValuationCurve;
%ignore kez::metrics::VanillaSwapAdapter::calculateCVA(CreditCurve*, double) const;
%ignore kez::metrics::VanillaSwapAdapter::getCVATimeGrid(const Date&) const;
%ignore kez::metrics::VanillaSwapAdapter::SnapshotMap;
%ignore kez::metrics::VanillaSwapAdapter::operator=;
// The class-wide switch is reached through cvar below (a Python property over its accessors).
%ignore kez::metrics::VanillaSwapAdapter::krd_calculation_enabled_;
%ignore kez::metrics::XCurrencySwapAdapter::XCurrencySwapAdapter(const boost::shared_ptr<XCurrencySwap>& swap,
                                                                 const std::string& instrumentId = std::string(),
                                                                 const std::string& tradeId = std::string(),
                                                                 const std::string& portfolioKey = std::string());
%ignore kez::metrics::XCurrencySwapAdapter::getBaseLegEstimationCurve;
%ignore kez::metrics::XCurrencySwapAdapter::getBaseLegDiscountCurve;
%ignore kez::metrics::XCurrencySwapAdapter::getTermLegEstimationCurve;
%ignore kez::metrics::XCurrencySwapAdapter::getTermLegDiscountCurve;
%ignore kez::metrics::XCurrencySwapAdapter::getValuationCurve;
%ignore kez::metrics::XCurrencySwapAdapter::calculateNPVWithCurves;
%ignore kez::metrics::XCurrencySwapAdapter::SetCreditCurve(CreditCurve*);
%ignore kez::metrics::XCurrencySwapAdapter::setPFECalculator(const boost::shared_ptr<XCCYPFECalculator>&);
%ignore kez::metrics::XCurrencySwapAdapter::getPFECalculator;
%ignore kez::metrics::XCurrencySwapAdapter::getSwap;
%ignore kez::metrics::XCurrencySwapAdapter::operator=;

%feature("docstring") kez::metrics::VanillaSwapAdapter
"VanillaSwapAdapter(swap, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one
vanilla swap position over its own copy of the swap (a VanillaSwap object or getHandler() handle; a
handle of another class raises TypeError). The valuation curve is the swap's float estimation curve.
Figures are in the trade currency: setTradeCurrency, else the swap's own (its 'currency' attribute, else
the one ISO currency its calendars name, e.g. 'USD' for a swap on the USD calendar), 'CNY' only where
nothing says otherwise. NPV and P&L in currency, DV01, key-rate DV01 and butterfly/curve DV01 in currency
per 1bp, convexity in currency per 1bp^2, durations in years, par rate and premium in percent.
ACCRUED_INTEREST is 0 on or before the start date. Key-rate records only while
cvar.VanillaSwapAdapter_krd_calculation_enabled_ (or setKrdCalculationEnabled(True)) is on: calculateKRDMetrics()
gives key-rate DV01s (currency per 1bp); key tenors shorter than the longer of the swap's two leg periods (3M and 6M of the
default list for a swap with an annual leg) get no bucket of their own, their risk sitting in the first bucket kept,
so no risk is left out; each key tenor moved with linear weights to its
neighbouring keys on one common grid per curve (the curve's pillar tenors and all key tenors; the
standard grid stands for the pillars of a curve built from dates), each node taking its weight's share
of the curve's own parallel shift there, so that for any key list (keys between pillars, before the
first or beyond the last) the buckets add up to the parallel DV01 (to the third order in the bump on a
curve interpolated linearly). calculateKeyRateDurationMetrics() (durations over the value) gives every tenor NaN,
ERROR_FALLBACK, for a swap: its value can be near or below zero. SetRecoveryRate(rate) raises ValueError
naming the recovery rate for NaN, infinities and values outside [0, 1]. calculateCVA(credit_curve,
recovery) simulates with the adapter's SwapPFECalculator, else a default one; a recovery outside [0, 1]
or NaN raises ValueError naming it. Records not computed as their metric defines carry provenance
PLACEHOLDER (1) or ERROR_FALLBACK (4, value NaN) with provenance_detail.";
%feature("docstring") kez::metrics::XCurrencySwapAdapter
"XCurrencySwapAdapter(swap, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one
cross-currency swap position, sharing the XCurrencySwap object given (kept alive by the adapter).
Figures are in the term leg's currency while setResultTermCurrency(True) (the default), else in the
base leg's; getCurrency() names it (setScheduleCurrencyHints(report, base, term) overrides).";

%feature("docstring") kez::metrics::VanillaSwapAdapter::reprice
"reprice(scenario) -> float: the swap's NPV (currency) under a UnifiedMarketScenario: the scenario's
'<currency>_SWAP' curve (getCurrency()) as the floating estimation curve, the swap's own discount curves
kept (all three roles when the swap lacks one). No curve of that currency raises RuntimeError
'VanillaSwapAdapter: yield curve not found in scenario: <currency>_SWAP' (the swap's own curves never
stand in: every scenario would give a loss of 0); another currency's curve is never used. The
valuation-base scenario gives the NPV on its own curves.";
%feature("docstring") kez::metrics::XCurrencySwapAdapter::reprice
"reprice(scenario) -> float: the swap's NPV in the reported currency under a UnifiedMarketScenario: each
leg's estimation curve from '<leg currency>_SWAP' (the leg's currency from its curves' labels, else the
schedule currency hints), the discount curves the swap's own, the FX rate from fx_spots ('<base><term>'
or its inverse); what the scenario lacks stays the swap's own. The valuation-base scenario gives the NPV
on its own curves.";

// The base class's curve-pointer form is hidden from Python; the handle form takes its name.
%rename(calculatePriceWithCurve) kez::metrics::VanillaSwapAdapter::priceWithCurveHandle;
%feature("docstring") kez::metrics::VanillaSwapAdapter::priceWithCurveHandle
"calculatePriceWithCurve(curve) -> float: the swap's NPV (currency) with the curve (YieldCurve or handle) as
float estimation curve and the swap's own discount curves, every flow at its payment date after the
payment lag, as NPV() and the PV record value it. None raises ValueError naming the curve.";
// Python's valuation and risk calls build each record in its Python object's storage (below).
%ignore kez::metrics::VanillaSwapAdapter::calculateValuationMetrics;
%ignore kez::metrics::VanillaSwapAdapter::calculateValuationMetricsInto;
%ignore kez::metrics::VanillaSwapAdapter::calculateRiskMetrics;
%ignore kez::metrics::VanillaSwapAdapter::calculateRiskMetricsInto;
%rename(calculateValuationMetrics) kez::metrics::VanillaSwapAdapter::calculateOwnedValuationMetrics;
%rename(calculateRiskMetrics) kez::metrics::VanillaSwapAdapter::calculateOwnedRiskMetrics;
%feature("autodoc", "calculateValuationMetrics(VanillaSwapAdapter self) -> MetricResultVector")
    kez::metrics::VanillaSwapAdapter::calculateOwnedValuationMetrics;
%feature("autodoc", "calculateRiskMetrics(VanillaSwapAdapter self) -> MetricResultVector")
    kez::metrics::VanillaSwapAdapter::calculateOwnedRiskMetrics;
%include "kez/metrics/rates/VanillaSwapAdapter.hpp"
%include "kez/metrics/rates/XCurrencySwapAdapter.hpp"

%extend kez::metrics::VanillaSwapAdapter {
    kezrecords::OwnedRecords calculateOwnedValuationMetrics() const {
        kezrecords::OwnedRecords records;
        $self->calculateValuationMetricsInto(records);
        return records;
    }
    kezrecords::OwnedRecords calculateOwnedRiskMetrics() const {
        kezrecords::OwnedRecords records;
        $self->calculateRiskMetricsInto(records);
        return records;
    }
    VanillaSwapAdapter(void* swap, const std::string& instrumentId = "", const std::string& tradeId = "",
                       const std::string& portfolioKey = "") {
        return kez::mNewVanillaSwapAdapter(swap, instrumentId, tradeId, portfolioKey);
    }
    // A YieldCurve (or handle) cloned as the previous day's curve; None clears it.
    void SetPreviousCurve(void* curve) {
        $self->SetPreviousCurve(kez::mSwapRiskCurve(curve, "VanillaSwapAdapter.SetPreviousCurve (curve)").get());
    }
    void SetCreditCurve(void* curve) {
        $self->SetCreditCurve(kez::mSwapRiskCreditCurve(curve, "VanillaSwapAdapter.SetCreditCurve (curve)").get());
    }
    void setPFECalculator(kez::MSwapPFECalculator* calculator) {
        $self->setPFECalculator(calculator ? calculator->shared() : boost::shared_ptr<kez::metrics::SwapPFECalculator>());
    }
    // The NPV with the given curve as float estimation curve; None raises ValueError.
    double priceWithCurveHandle(void* curve) const {
        if (curve == nullptr)
            throw std::invalid_argument("VanillaSwapAdapter.calculatePriceWithCurve (curve): None is no curve");
        return $self->calculatePriceWithCurve(
            kez::mSwapRiskCurve(curve, "VanillaSwapAdapter.calculatePriceWithCurve (curve)").get());
    }
    double calculateCVA(void* creditCurve, double recoveryRate) const {
        return $self->calculateCVA(
            kez::mSwapRiskCreditCurve(creditCurve, "VanillaSwapAdapter.calculateCVA (credit_curve)").get(),
            recoveryRate);
    }
    std::vector<std::string> getCVATimeGrid(const std::string& date) const {
        std::vector<std::string> out;
        for (const kez::Date& d : $self->getCVATimeGrid(kez::mSwapRiskDate(date, "date"))) out.push_back(d.ToString("-"));
        return out;
    }
}

%extend kez::metrics::XCurrencySwapAdapter {
    XCurrencySwapAdapter(void* swap, const std::string& instrumentId = "", const std::string& tradeId = "",
                         const std::string& portfolioKey = "") {
        return kez::mNewXCurrencySwapAdapter(swap, instrumentId, tradeId, portfolioKey);
    }
    void SetCreditCurve(void* curve) {
        $self->SetCreditCurve(kez::mSwapRiskCreditCurve(curve, "XCurrencySwapAdapter.SetCreditCurve (curve)").get());
    }
    void setPFECalculator(kez::MXCCYPFECalculator* calculator) {
        $self->setPFECalculator(calculator ? calculator->shared() : boost::shared_ptr<kez::metrics::XCCYPFECalculator>());
    }
}

%include "metrics/rates/MSwapRisk.hpp"

%feature("docstring") kez::advanceByTenor
"advanceByTenor(base, tenor) -> str: the date text ('YYYY-MM-DD') of base moved by 'O/N', '<n>D', '<n>W', '<n>M'
or '<n>Y'; any other text, the empty one included, raises ValueError naming it.";

%pythoncode %{
def _kez_swap_adapter_handles(cls, keep):
    _init = cls.__init__
    def __init__(self, swap, *args, **kwargs):
        handle = swap.getHandler() if hasattr(swap, "getHandler") else swap
        if keep and not hasattr(swap, "getHandler"):
            raise TypeError(cls.__name__ + ": swap must be an XCurrencySwap object (its handle alone is not kept alive)")
        _init(self, handle, *args, **kwargs)
        if keep:
            self._kez_swap = swap
    __init__.__doc__ = _init.__doc__
    cls.__init__ = __init__
    for _name in ("SetPreviousCurve", "SetCreditCurve", "calculatePriceWithCurve", "calculateCVA"):
        if hasattr(cls, _name):
            _original = getattr(cls, _name)
            def _wrapped(self, first, *args, _original=_original):
                return _original(self, first.getHandler() if hasattr(first, "getHandler") else first, *args)
            _wrapped.__doc__ = _original.__doc__
            setattr(cls, _name, _wrapped)

_kez_swap_adapter_handles(VanillaSwapAdapter, False)
_kez_swap_adapter_handles(XCurrencySwapAdapter, True)
del _kez_swap_adapter_handles

def _kez_swap_credit_handle(cls, names):
    for _name in names:
        _original = getattr(cls, _name)
        def _wrapped(self, swap, date, curve, *args, _original=_original):
            return _original(self, swap, date, curve.getHandler() if hasattr(curve, "getHandler") else curve, *args)
        _wrapped.__doc__ = _original.__doc__
        setattr(cls, _name, _wrapped)

# The module-wide switches live on one `cvar` object (as SWIG shows global variables); an interface
# read earlier may have made it, so the switch is added to its class.
try:
    _kez_cvar_class = type(cvar)
except NameError:
    class _KezModuleSwitches(object):
        __slots__ = ()
    cvar = _KezModuleSwitches()
    _kez_cvar_class = _KezModuleSwitches
_kez_cvar_class.VanillaSwapAdapter_krd_calculation_enabled_ = property(
    lambda self: VanillaSwapAdapter.isKrdCalculationEnabled(),
    lambda self, value: VanillaSwapAdapter.setKrdCalculationEnabled(bool(value)),
    doc="VanillaSwapAdapter_krd_calculation_enabled_ (bool, default False) turns the vanilla swap adapter's "
        "key-rate records (and their butterfly and curve DV01s) on for every adapter.")
del _kez_cvar_class

_kez_swap_credit_handle(SwapPFECalculator, ["calculateSwapCVA"])
_kez_swap_credit_handle(XCCYPFECalculator, ["calculateXCCYCVA"])
del _kez_swap_credit_handle
%}
