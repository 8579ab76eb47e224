// Python classes of the portfolio bond VaR and netting-set PFE calculators (their settings record,
// PortfolioVaRConfig, is with the other calculators' settings in kezRiskConfigs.i).

%{
#include "metrics/portfolio/MPortfolioBondRisk.hpp"
%}

// A list of BondAdapter objects for one call: the Python list keeps the adapters alive while the
// call runs, so the C++ side borrows them.
%typemap(in) const std::vector<boost::shared_ptr<kez::metrics::BondAdapter>>& (std::vector<boost::shared_ptr<kez::metrics::BondAdapter>> temp) {
    if (!PySequence_Check($input) || PyUnicode_Check($input) || PyBytes_Check($input)) {
        PyErr_SetString(PyExc_TypeError, "$symname (bonds): expected a list of BondAdapter objects");
        SWIG_fail;
    }
    const Py_ssize_t count = PySequence_Size($input);
    if (count < 0) SWIG_fail;
    temp.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* item = PySequence_GetItem($input, i);
        if (item == NULL) SWIG_fail;
        void* raw = NULL;
        const int res = item == Py_None ? SWIG_ERROR
                                        : SWIG_ConvertPtr(item, &raw, $descriptor(kez::metrics::BondAdapter*), 0);
        const std::string kind = item == Py_None ? std::string("None") : std::string(Py_TYPE(item)->tp_name);
        Py_DECREF(item);
        if (!SWIG_IsOK(res) || raw == NULL) {
            const std::string text = "$symname (bonds[" + std::to_string(i) + "]): expected a BondAdapter, got " + kind;
            PyErr_SetString(kind == "None" ? PyExc_ValueError : PyExc_TypeError, text.c_str());
            SWIG_fail;
        }
        temp.push_back(boost::shared_ptr<kez::metrics::BondAdapter>(static_cast<kez::metrics::BondAdapter*>(raw),
                                                                    [](kez::metrics::BondAdapter*) {}));
    }
    $1 = &temp;
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) const std::vector<boost::shared_ptr<kez::metrics::BondAdapter>>& {
    $1 = PySequence_Check($input) && !PyUnicode_Check($input) ? 1 : 0;
}

%rename(PortfolioBondVaRCalculator) kez::MPortfolioBondVaRCalculator;
%rename(PortfolioBondPFECalculator) kez::MPortfolioBondPFECalculator;
%feature("docstring") kez::MPortfolioBondVaRCalculator
"PortfolioBondVaRCalculator() or PortfolioBondVaRCalculator(config): VaR of a list of BondAdapter
positions valued together over PCA curve scenarios. Scenario k moves every bond's valuation curve with
one set of draws (seeded k + 1), so runs repeat and do not depend on the worker count; a position's
value is the bond's value on its scenario curve (for the bond's face) signed by the position
(setBondQuantityForMetrics with a negative quantity holds it short), so a short offsets a long.
Losses are measured from the positions' value on their unshocked scenario curves, which are the
valuation curves themselves: a scenario curve is its valuation curve moved by the shock at every date,
DF_scen = 1 / (1 / DF + s d / 360) at a date d days after the curve's reference date, the base curve's
own simple Act/360 rate (1 / DF - 1) x 360 / d plus the PCA shock s there (linear in time between the
key tenors, flat outside them), so a zero shock gives back the base at every date; the VaR is the
interpolated order statistic at (n - 1) x confidence_level, floored at 0, in currency. Dates are
'YYYY-MM-DD' texts, horizons tenor texts ('10D'). confidence_level is a fraction in (0, 1] (0.99 for
99 %, 1 the largest loss); any other level (NaN, 0, 99, 1.5, infinities) or a negative num_simulations
raises ValueError naming the setting when the calculator is built.";
%feature("docstring") kez::MPortfolioBondVaRCalculator::calculatePortfolioVaR
"calculatePortfolioVaR(bonds, valuation_date, horizon) -> float: the VaR (currency) at one horizon; 0 for
an empty list. A bond without a valuation curve raises RuntimeError 'Valuation curve not set for bond i'.";
%feature("docstring") kez::MPortfolioBondVaRCalculator::calculatePortfolioVaRCurve
"calculatePortfolioVaRCurve(bonds, valuation_date) -> dict: VaR per configured horizon text; the horizons
whose VaR fails are left out (calculatePortfolioVaRByHorizon reports them).";
%feature("docstring") kez::MPortfolioBondVaRCalculator::calculatePortfolioVaRRecords
"calculatePortfolioVaRRecords(bonds, valuation_date) -> MetricResultVector: one Metric_PORTFOLIO_VAR record
per configured horizon (tenor order; currency, risk class RATES, bucket PORTFOLIO labelled by the
horizon, description 'Portfolio VaR at <horizon>'). The currency is the bonds' one getCurrency();
bonds in several currencies give no currency and provenance DEGRADED naming them. A horizon that fails gives NaN with provenance
ERROR_FALLBACK and the failure's text in provenance_detail.";
%feature("docstring") kez::MPortfolioBondVaRCalculator::getConfig
"getConfig() -> PortfolioVaRConfig: a copy of the settings as given.";
%feature("docstring") kez::MPortfolioBondPFECalculator
"PortfolioBondPFECalculator() or PortfolioBondPFECalculator(config): potential future exposure (currency)
of BondAdapter positions over the portfolio VaR's PCA scenarios, taking the PCA settings,
confidence_level (a fraction in (0, 1]; any other level raises ValueError naming confidence_level) and
num_simulations of a PortfolioVaRConfig. Within a netting set positions offset:
a scenario's exposure is max(0, sum of amounts); without netting each position counts max(0, amount).
Netting is off until setNettingEnabled(True); setNettingSet(id, instrument_ids) lists a set's bonds.";
%feature("docstring") kez::MPortfolioBondPFECalculator::calculatePFERecords
"calculatePFERecords(bonds, valuation_date, horizons) -> MetricResultVector: per horizon text (in the given
order) one Metric_PORTFOLIO_PFE record for all bonds ('DEFAULT') with netting off, or one per netting set
holding a bond (ascending id) with netting on; bucket PORTFOLIO labelled '<horizon>|<id>', description
'Portfolio PFE at <horizon> (Netting Set: <id>)'. A failure gives NaN, ERROR_FALLBACK, with its text.";
%feature("docstring") kez::MPortfolioBondPFECalculator::calculateNettingSetPFE
"calculateNettingSetPFE(bonds, valuation_date, horizon_date) -> float: PFE of the bonds as one netting set.";
%feature("docstring") kez::MPortfolioBondPFECalculator::calculateGroupPFE
"calculateGroupPFE(bonds, netting_set_id, valuation_date, horizon_date) -> float: netted when netting is
on and the id is not 'DEFAULT', else each position floored at 0.";

%feature("docstring") kez::MPortfolioBondVaRCalculator::unshockedScenarioCurve
"unshockedScenarioCurve(curve) -> handle: the scenario YieldCurve with every draw at zero for bonds valued
on curve: the curve itself at every date (a scenario curve is the base curve with its simple Act/360 rate
moved by the shock, interpolated linearly in time between the key tenors), so the losses are measured from
the bonds' values on the base curve.";
%apply void* generateYieldCurveScenarioPublic { void* unshockedScenarioCurve };

%rename(_portfolioVaRByHorizonFlat) kez::MPortfolioBondVaRCalculator::portfolioVaRByHorizonFlat;
%rename(_groupByNettingSetFlat) kez::MPortfolioBondPFECalculator::groupByNettingSetFlat;
%include "metrics/portfolio/MPortfolioBondRisk.hpp"

%pythoncode %{
def _kez_portfolio_var_by_horizon(self, bonds, valuation_date):
    """calculatePortfolioVaRByHorizon(bonds, valuation_date) -> list of (horizon, VaR, error) tuples, one
    per configured horizon in tenor order: VaR is NaN and error the failure's text when it failed."""
    flat = list(self._portfolioVaRByHorizonFlat(bonds, valuation_date))
    return [(flat[i], float(flat[i + 1]), flat[i + 2]) for i in range(0, len(flat), 3)]


PortfolioBondVaRCalculator.calculatePortfolioVaRByHorizon = _kez_portfolio_var_by_horizon
del _kez_portfolio_var_by_horizon


def _kez_group_by_netting_set(self, bonds):
    """groupByNettingSet(bonds) -> dict: netting-set id to the bonds in it, in list order; a bond no set
    lists (by getInstrumentId()) goes to 'DEFAULT', one listed by several to the last in id order."""
    bonds = list(bonds)
    flat = list(self._groupByNettingSetFlat(bonds))
    out = {}
    for i in range(0, len(flat), 2):
        out.setdefault(flat[i], []).append(bonds[int(flat[i + 1])])
    return out


PortfolioBondPFECalculator.groupByNettingSet = _kez_group_by_netting_set
del _kez_group_by_netting_set
%}
