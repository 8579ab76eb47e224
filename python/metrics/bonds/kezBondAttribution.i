// The bond adapter's P&L attribution and Campisi methods, and the Markdown audit reporter of the
// bond VaR/ES/PFE run.

%{
#include "kez/metrics/bonds/VaRPFEAuditReporter.hpp"
#include "metrics/bonds/MBondAdapterAccess.hpp"
#include "metrics/risk/MBondRisk.hpp"
%}

%feature("docstring") kez::metrics::BondAdapter::calculateCampisiAttribution
"calculateCampisiAttribution() -> MetricResultVector: the Campisi split of the return since the previous
day's market (setPreviousMarketData), as fractions of the bond's value: RATE_LEVEL_EFFECT_PORTFOLIO
(C/2 db^2 - D db, db the benchmark yield change), CREDIT_SPREAD_EFFECT_PORTFOLIO (0 for a government
bond), CURVE_SHAPE_EFFECT_PORTFOLIO and CARRY_EFFECT_PORTFOLIO (one day), with BY_TENOR records when
cvar.BondAdapter_krd_calculation_enabled_ is on; then PRICE_CHANGE_PNL, TIME_CARRY_PNL and
TRANSACTION_COST_PNL in currency when a previous curve is set. Empty without the previous benchmark.";
%feature("docstring") kez::metrics::BondAdapter::calculateCampisiAttributionForHorizonHandles
"calculateCampisiAttributionForHorizon(start_benchmark, start_total, label) -> MetricResultVector: at most four
records (rate level, credit spread, curve shape, carry; fractions of the bond's value) in the
BY_HORIZON bucket of label, against the YieldCurves given (start_total may be None).";
%feature("docstring") kez::metrics::BondAdapter::calculateAttributionForHorizonHandles
"calculateAttributionForHorizon(label, start_curve, end_curve) -> MetricResultVector: one CURVE_PNL record
(price change per 100 of face) of the move from start_curve to end_curve in the horizon bucket of label,
or none (a missing curve, bond or valuation curve, or a failure).";
%feature("docstring") kez::metrics::BondAdapter::appendWindowedPnlResidual
"appendWindowedPnlResidual(records) -> MetricResultVector: per window (DAILY from the previous curve, then
each horizon snapshot) the seven records CURVE_PNL, COUPON_INCOME, CONVERGENCE_YIELD, ROLL_DOWN,
CONVEXITY_EFFECT, RESIDUAL_PNL and WINDOW_PNL (currency) whose first six add up to WINDOW_PNL, updated
in place in records (a MetricResultVector) and returned.";
%feature("docstring") kez::metrics::BondAdapter::syncDailyPnlFromWindowPnl
"syncDailyPnlFromWindowPnl(records) -> MetricResultVector: DAILY_PNL and DISCOUNTED_PNL (total bucket) set from
the DAILY WINDOW_PNL, in place and returned.";
%feature("docstring") kez::metrics::BondAdapter::syncHorizonPnlFromWindowPnl
"syncHorizonPnlFromWindowPnl(records) -> MetricResultVector: HORIZON_PNL and PRICE_CHANGE_PNL of the DAILY
horizon set from the DAILY WINDOW_PNL, in place and returned.";
%feature("docstring") kez::metrics::BondAdapter::eraseIncompleteWindowSchemeA
"eraseIncompleteWindowSchemeA(records) -> MetricResultVector: removes the component records of horizons
without a WINDOW_PNL record, in place, and returns the list.";

%extend kez::metrics::BondAdapter {
    std::vector<kez::metrics::MetricResult> calculateCampisiAttribution() const {
        return $self->calculateCampisiAttribution();
    }
    std::vector<kez::metrics::MetricResult> calculateCampisiAttributionForHorizonHandles(void* start_benchmark,
                                                                                       void* start_total,
                                                                                       const std::string& label) const {
        return $self->calculateCampisiAttributionForHorizon(
            kez::bondAdapterCurve(start_benchmark, "BondAdapter.calculateCampisiAttributionForHorizon (start_benchmark)"),
            kez::bondAdapterCurve(start_total, "BondAdapter.calculateCampisiAttributionForHorizon (start_total)"), label);
    }
    std::vector<kez::metrics::MetricResult> calculateAttributionForHorizonHandles(const std::string& label,
                                                                                void* start_curve,
                                                                                void* end_curve) const {
        return $self->calculateAttributionForHorizon(
            label, kez::bondAdapterCurve(start_curve, "BondAdapter.calculateAttributionForHorizon (start_curve)"),
            kez::bondAdapterCurve(end_curve, "BondAdapter.calculateAttributionForHorizon (end_curve)"));
    }
    std::vector<kez::metrics::MetricResult> appendWindowedPnlResidual(std::vector<kez::metrics::MetricResult>& records) const {
        $self->appendWindowedPnlResidual(records);
        return records;
    }
    std::vector<kez::metrics::MetricResult> syncDailyPnlFromWindowPnl(std::vector<kez::metrics::MetricResult>& records) const {
        $self->syncDailyPnlFromWindowPnl(records);
        return records;
    }
    std::vector<kez::metrics::MetricResult> syncHorizonPnlFromWindowPnl(std::vector<kez::metrics::MetricResult>& records) const {
        $self->syncHorizonPnlFromWindowPnl(records);
        return records;
    }
    std::vector<kez::metrics::MetricResult> eraseIncompleteWindowSchemeA(std::vector<kez::metrics::MetricResult>& records) const {
        $self->eraseIncompleteWindowSchemeA(records);
        return records;
    }
    void setPreviousMarketDataCurves(void* valuation_curve, void* benchmark_curve, double dirty_price = 0.0,
                                     double spread = -1.0) {
        $self->setPreviousMarketData(
            kez::bondAdapterCurve(valuation_curve, "BondAdapter.setPreviousMarketData (valuation_curve)"),
            kez::bondAdapterCurve(benchmark_curve, "BondAdapter.setPreviousMarketData (benchmark_curve)"),
            dirty_price, spread);
    }
    void setPreviousMarketDataSpread(void* benchmark_curve, void* spread_curve, void* credit_curve = NULL,
                                     double dirty_price = 0.0, double spread = -1.0) {
        $self->setPreviousMarketData(
            kez::bondAdapterCurve(benchmark_curve, "BondAdapter.setPreviousMarketData (benchmark_curve)"),
            kez::bondAdapterSpreadCurve(spread_curve, "BondAdapter.setPreviousMarketData (spread_curve)"),
            kez::bondAdapterCreditCurve(credit_curve, "BondAdapter.setPreviousMarketData (credit_curve)"),
            dirty_price, spread);
    }
    // True for the handle of a BondSpreadCurve (the spread form of setPreviousMarketData).
    static bool isSpreadCurveHandle(void* handle) {
        if (handle == NULL) return false;
        try {
            return static_cast<bool>(kez::bondAdapterSpreadCurve(handle, "BondAdapter.setPreviousMarketData"));
        } catch (const std::exception&) { // not a spread curve handle
            return false;
        }
    }
    double getPreviousSpread() const { return $self->getPreviousSpread(); }
    bool hasPreviousValuationCurve() const { return static_cast<bool>($self->getPreviousValuationCurve()); }
    bool hasPreviousBenchmarkCurve() const { return static_cast<bool>($self->getPreviousBenchmarkCurve()); }
    bool hasPreviousSpreadCurve() const { return static_cast<bool>($self->getPreviousSpreadCurve()); }
    bool hasPreviousCreditCurve() const { return static_cast<bool>($self->getPreviousCreditCurve()); }
}

%feature("docstring") kez::metrics::VaRPFEAuditReporter
"VaRPFEAuditReporter(output_directory='reports', enabled=True): writes one UTF-8 Markdown audit report per
generateBondReport call under output_directory (created with its parents when missing), named
'<local time %Y%m%d%H%M%S>_VaRPFE_BOND.md' (or '<report_name>_VaRPFE_BOND.md'); a time-stamped name
already taken gets '_2', '_3', ... before '.md'. A report that cannot be written (its folder cannot be
made, its file cannot be opened or written, a figure fails) raises RuntimeError naming the path, after
logging it; once the file is open the failure is also written in its error section. A report_name holding '/', '\\', '..', a control character or a drive prefix ('C:') raises
ValueError naming report_name (enabled or not) and nothing is written. Each file is written beside its final name and renamed over it, so a link planted
under that name is replaced, never written through.";
%feature("docstring") kez::metrics::VaRPFEAuditReporter::generateBondReportWith
"generateBondReport(adapter, var_calculator, pfe_calculator, valuation_date, report_name='') -> None: the
configuration, inputs, VaR/ES/PFE profiles (recomputed with copies of the calculators' settings),
quality checks and audit facts of one BondAdapter; valuation_date is a 'YYYY-MM-DD' text (a text that is
no date raises ValueError). Nothing happens while the reporter is disabled. RuntimeError naming the path
when the report was not written; getCurrentReportPath() is then '' unless the file holds the error
section. (From BondAdapter.calculateRiskMetrics, a report that fails goes to the log with its path and
the records stand.)";
%feature("docstring") kez::metrics::VaRPFEAuditReporter::rateModelName
"The report's name (str) of the rate-model code model: 0 parallel shift, 1 PCA, 2 key-rate (KRD),
3 Vasicek, 4 CIR, any other '未知模型'.";
%feature("docstring") kez::metrics::VaRPFEAuditReporter::buildReportPath
"buildReportPath(reportName, productType) -> str: the file a report of that name ('' for the time stamp)
and product type ('BOND') would be written to now; a name or type that is no plain file-name part
raises ValueError naming it.";
%feature("docstring") kez::metrics::VaRPFEAuditReporter::getCurrentReportPath
"getCurrentReportPath() -> str: the file of the last report written, '' before the first and after a call
that wrote none.";

namespace kez {
namespace metrics {

%rename(generateBondReport) VaRPFEAuditReporter::generateBondReportWith;
class VaRPFEAuditReporter {
public:
    VaRPFEAuditReporter(const std::string& output_directory = std::string("reports"), bool enabled = true);
    ~VaRPFEAuditReporter();
    void setEnabled(bool on);
    bool isEnabled() const;
    void setOutputDirectory(const std::string& directory);
    const std::string& getOutputDirectory() const;
    const std::string& getCurrentReportPath() const;
    std::string buildReportPath(const std::string& reportName, const std::string& productType) const;
    static std::string rateModelName(int model);
    %extend {
        void generateBondReportWith(const kez::metrics::BondAdapter& adapter, const kez::MBondVaRCalculator& var_calculator,
                                    const kez::MBondPFECalculator& pfe_calculator, const std::string& valuation_date,
                                    const std::string& report_name = std::string()) {
            const kez::Date date = kez::bondAdapterDates({valuation_date}, "VaRPFEAuditReporter.generateBondReport (valuation_date)")
                                       .front();
            const kez::metrics::BondVaRCalculator var(var_calculator.getConfig());
            const kez::metrics::BondPFECalculator pfe(pfe_calculator.getConfig());
            $self->generateBondReport(adapter, var, pfe, date, report_name);
        }
    }
};

} // namespace metrics
} // namespace kez

%pythoncode %{
import numbers as _numbers


def _kez_bond_attribution_install():
    def _handle(value):
        return value.getHandler() if hasattr(value, "getHandler") else value

    def calculateCampisiAttributionForHorizon(self, start_benchmark, start_total, label):
        return self.calculateCampisiAttributionForHorizonHandles(_handle(start_benchmark), _handle(start_total), label)
    calculateCampisiAttributionForHorizon.__doc__ = BondAdapter.calculateCampisiAttributionForHorizonHandles.__doc__

    def calculateAttributionForHorizon(self, label, start_curve, end_curve):
        return self.calculateAttributionForHorizonHandles(label, _handle(start_curve), _handle(end_curve))
    calculateAttributionForHorizon.__doc__ = BondAdapter.calculateAttributionForHorizonHandles.__doc__

    def setPreviousMarketData(self, first, second, *args, **kwargs):
        """setPreviousMarketData(valuation_curve, benchmark_curve, dirty_price=0.0, spread=-1.0) or
        setPreviousMarketData(benchmark_curve, spread_curve, credit_curve=None, dirty_price=0.0, spread=-1.0):
        copies of the previous day's market for the Campisi attribution. The curve form forgets any previous
        spread and credit curve, the spread form (a BondSpreadCurve second) the previous valuation curve.
        dirty_price is per 100 of face; spread is a decimal, a negative one meaning none was given."""
        # The objects given stay referenced here until the copies are made: their handles are only
        # valid while they live.
        second_handle = _handle(second)
        spread_form = BondAdapter.isSpreadCurveHandle(second_handle)
        names = ("credit_curve", "dirty_price", "spread") if spread_form else ("dirty_price", "spread")
        where = "BondAdapter.setPreviousMarketData"
        if len(args) > len(names):
            raise TypeError(where + ": takes at most " + str(2 + len(names)) + " arguments, got " + str(2 + len(args)))
        values = dict(zip(names, args))
        for name, value in kwargs.items():
            if name not in names or name in values:
                raise TypeError(where + ": unexpected or repeated argument '" + name + "'")
            values[name] = value
        for name in ("dirty_price", "spread"):
            value = values.get(name, 0.0)
            if isinstance(value, bool) or not isinstance(value, _numbers.Real):
                raise TypeError(where + " (" + name + "): expected a number, got " + type(value).__name__)
        dirty, spread = float(values.get("dirty_price", 0.0)), float(values.get("spread", -1.0))
        if spread_form:
            credit = values.get("credit_curve")
            return self.setPreviousMarketDataSpread(_handle(first), second_handle, _handle(credit), dirty, spread)
        return self.setPreviousMarketDataCurves(_handle(first), second_handle, dirty, spread)

    BondAdapter.calculateAttributionMetrics.__doc__ = """calculateAttributionMetrics() -> MetricResultVector: the P&L
        explain of the position. Daily: CURVE_PNL and the window records of DAILY (BY_HORIZON) from the previous curve
        (SetPreviousCurve), DAILY_PNL and DISCOUNTED_PNL (total bucket, currency), or PLACEHOLDER zeros without it;
        INTEREST_INCOME (currency per day), RPNL; the Campisi records (fractions, calculateCampisiAttribution and one
        set per horizon snapshot); per horizon snapshot HORIZON_PNL and, for each window that starts before the
        settlement date, CURVE_PNL, COUPON_INCOME, CONVERGENCE_YIELD, ROLL_DOWN, CONVEXITY_EFFECT, RESIDUAL_PNL and
        WINDOW_PNL in currency (the first six add up to WINDOW_PNL); then the unified attribution records.
        Empty without a bond or a valuation curve."""
    # The post-processors change a MetricResultVector in place; any other sequence of records is
    # copied into one, which is returned.
    def _list_form(name):
        method = getattr(BondAdapter, name)

        def processed(self, records):
            if records is None:
                raise TypeError("BondAdapter." + name + " (records): expected a MetricResultVector or a list of "
                                "MetricResult, got None")
            if not isinstance(records, MetricResultVector):
                records = MetricResultVector(list(records))
            return method(self, records)
        processed.__doc__ = method.__doc__
        processed.__name__ = name
        return processed

    for _name in ("appendWindowedPnlResidual", "syncDailyPnlFromWindowPnl", "syncHorizonPnlFromWindowPnl",
                  "eraseIncompleteWindowSchemeA"):
        setattr(BondAdapter, _name, _list_form(_name))
    BondAdapter.calculateCampisiAttributionForHorizon = calculateCampisiAttributionForHorizon
    BondAdapter.calculateAttributionForHorizon = calculateAttributionForHorizon
    BondAdapter.setPreviousMarketData = setPreviousMarketData

_kez_bond_attribution_install()
del _kez_bond_attribution_install
%}
