// Python classes of the bond risk calculators: VaR/ES and PFE/EE/CVA over PCA rate scenarios.

%{
#include "metrics/risk/MBondRisk.hpp"
%}

%rename(BondVaRCalculator) kez::MBondVaRCalculator;
%rename(BondPFECalculator) kez::MBondPFECalculator;
%feature("docstring") kez::MBondVaRCalculator
"BondVaRCalculator() or BondVaRCalculator(config): VaR and ES of a bond or bond-future position
(a RateInstrument) by Monte Carlo over PCA rate scenarios; scenario i is seeded with i + 1, so runs
repeat. A scenario curve is the valuation curve moved by the shock at every date: with DF the base
factor at a date d days after the curve's reference date and s the PCA shock there (linear in time
between the key tenors, flat before the first and after the last), DF_scen = 1 / (1 / DF + s d / 360),
the base curve's own simple Act/360 rate (1 / DF - 1) x 360 / d plus s, so a zero shock gives back the
base curve at every date. Only the dates a position reads are checked: a shock that leaves no positive
factor at one of them raises an error naming the date. Dates are 'YYYY-MM-DD' texts, horizons tenor texts ('10D'). Confidence levels are fractions:
NaN (the default) takes the configured level, a level in (0, 1] is used as given (0.99 for 99 %, 1 the
largest loss), and anything else (99, 1.5, 0, negatives, infinities) raises ValueError naming
`confidence`. Curve forms return a dict of horizon text to figure.";
%feature("docstring") kez::MBondPFECalculator
"BondPFECalculator() or BondPFECalculator(config): PFE, EE and CVA of a bond or bond-future position
over the bond VaR's PCA rate scenarios (base rates read as BondVaRCalculator says), with BondVaRCalculator's confidence rule (NaN the configured level,
(0, 1] as given, anything else ValueError naming `confidence`). calculateBondCVA takes a CreditCurve handle (None gives 0),
a recovery rate in [0, 1] and an optional list of tenor texts as the time grid.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondVaR
"calculateBondVaR(bond, valuation_date, horizon, confidence=nan) -> float: the loss quantile.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondES
"calculateBondES(bond, valuation_date, horizon, confidence=nan) -> float: mean of the positive tail losses.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondVaRCurve
"calculateBondVaRCurve(bond, valuation_date) -> dict: VaR per configured horizon (failed horizons left out).";
%feature("docstring") kez::MBondVaRCalculator::calculateBondESCurve
"calculateBondESCurve(bond, valuation_date) -> dict: ES per configured horizon (failed horizons left out).";
%feature("docstring") kez::MBondVaRCalculator::calculateBondVaRCurveOptimized
"calculateBondVaRCurveOptimized(bond, valuation_date) -> dict: VaR of every horizon from one scenario pass.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondESCurveOptimized
"calculateBondESCurveOptimized(bond, valuation_date) -> dict: ES of every horizon from one scenario pass.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondFutureVaR
"calculateBondFutureVaR(future, valuation_date, horizon, confidence=nan) -> float: VaR on the future's valuation curve.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondFutureES
"calculateBondFutureES(future, valuation_date, horizon, confidence=nan) -> float: mean of the tail losses at least the VaR.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondFutureVaRCurve
"calculateBondFutureVaRCurve(future, valuation_date) -> dict: VaR per configured horizon.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondFutureESCurve
"calculateBondFutureESCurve(future, valuation_date) -> dict: ES per configured horizon.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondValuePublic
"calculateBondValuePublic(bond, curve, date) -> float: the position's value on a YieldCurve handle.";
%feature("docstring") kez::MBondVaRCalculator::calculateBondFutureValuePublic
"calculateBondFutureValuePublic(future, curve, date) -> float: the position's value on a YieldCurve handle.";
%feature("docstring") kez::MBondVaRCalculator::generateYieldCurveScenarioPublic
"generateYieldCurveScenarioPublic(curve, valuation_date, horizon_date, simulation_index) -> handle: the
scenario YieldCurve of that index: the base curve with its simple Act/360 rate at every date moved by the
PCA shock, which is linear in time between the key tenors and flat outside them. simulationIndex
is the scenario number, 0 and up; its draws are seeded with simulationIndex + 1.";
%feature("docstring") kez::MBondVaRCalculator::getConfig
"getConfig() -> BondVaRConfig: the settings, PCA defaults completed.";
%feature("docstring") kez::MBondPFECalculator::calculateBondPFE
"calculateBondPFE(bond, valuation_date, horizon, confidence=nan) -> float: quantile of max(value, 0).";
%feature("docstring") kez::MBondPFECalculator::calculateBondPFECurve
"calculateBondPFECurve(bond, valuation_date, confidence=nan) -> dict: PFE per configured horizon.";
%feature("docstring") kez::MBondPFECalculator::calculateBondFuturePFE
"calculateBondFuturePFE(future, valuation_date, horizon, confidence=nan) -> float: PFE on the future's valuation curve.";
%feature("docstring") kez::MBondPFECalculator::calculateBondFuturePFECurve
"calculateBondFuturePFECurve(future, valuation_date, confidence=nan) -> dict: PFE per configured horizon.";
%feature("docstring") kez::MBondPFECalculator::calculateBondEE
"calculateBondEE(bond, valuation_date, horizon) -> float: mean of max(value, 0).";
%feature("docstring") kez::MBondPFECalculator::calculateBondEECurve
"calculateBondEECurve(bond, valuation_date) -> dict: EE per configured horizon.";
%feature("docstring") kez::MBondPFECalculator::calculateBondCVA
"calculateBondCVA(bond, valuation_date, credit_curve, recovery_rate, time_grid=[]) -> float: sum over the
grid (date order) of marginal default probability, (1 - R), EE and discount factor.";
%feature("docstring") kez::MBondPFECalculator::getConfig
"getConfig() -> BondPFEConfig: the settings as given.";

// The scenario curve belongs to nobody: its handle carries a lease, as those of CloneCurve do.
%typemap(out) void* generateYieldCurveScenarioPublic {
    $result = SWIG_NewPointerObj($1, SWIGTYPE_p_void, 0);
    if ($result != NULL && $1 != NULL) {
        PyObject* lease = SWIG_NewPointerObj(new kez::CurveHandleLease($1), $descriptor(kez::CurveHandleLease*),
                                             SWIG_POINTER_OWN | SWIG_POINTER_NOSHADOW);
        PyObject* appended = lease != NULL ? SwigPyObject_append($result, lease) : NULL;
        Py_XDECREF(lease);
        if (appended == NULL) {
            Py_DECREF($result);
            $result = NULL;
            SWIG_fail;
        }
        Py_DECREF(appended);
    }
}

%include "metrics/risk/MBondRisk.hpp"
