// The Python class of the bond position adapter: built from a bond object (or its handle), fed with
// curves (objects or handles), prices and trade data, read as lists of metric records.

%{
#include "metrics/bonds/MBondAdapterAccess.hpp"
%}

%feature("docstring") kez::metrics::BondAdapter
"BondAdapter(bond, instrument_id='', trade_id='', product_type=0): the metric adapter of one bond
position over a copy of the bond (MFixedRateBond, MBond, MAmortizingBond or MCallableBond object, or
its getHandler() handle). None raises ValueError 'BondAdapter: bond parameter is null'; a curve or any
other object raises RuntimeError 'Type mismatch in BondAdapter constructor: Expected Bond or derived
class, but got class kez::YieldCurve' (naming its class). product_type is a ProductType_* code (0 is
ProductType_CASH_RATES). Records are in getCurrency() (setCurrency's, else the currency the bond's
calendar names: its centre that is an ISO code, of several the first in alphabetical order, as
'GBP' for a calendar of the centres USD and GBP (setCurrency names another); else, for a
calendar without such a centre, CNY), risk class RATES; prices per 100 of face, amounts for the
bond's face (signed by the position), yields in percent, spreads in bp, carry in currency per day.
A valuation curve dated after the bond's maturity makes the valuation, risk and carry lists raise
ValueError naming both dates. The price is settled from, in order: setMarketYieldFromTrade (decimal, plus setYieldBumpBps in bp),
setMarketPrice (clean, per 100), the benchmark curve (or the bond curve of the spread curve), the
valuation curve, and the model price. Records from a curve or model price (a fallback of AUTO mode)
carry provenance DEGRADED with the source in provenance_detail. Pricing modes: BondAdapter_PricingMode_AUTO
(0), _MARKET (1: market inputs only; none raises RuntimeError), _MODEL (2). Curves are copied when set.";

%constant int BondAdapter_PricingMode_AUTO = 0;
%constant int BondAdapter_PricingMode_MARKET = 1;
%constant int BondAdapter_PricingMode_MODEL = 2;

%feature("docstring") kez::metrics::BondAdapter::calculateValuationMetrics
"calculateValuationMetrics() -> MetricResultVector: prices (DIRTY_PRICE, CLEAN_PRICE per 100), YIELD
(percent, whenever the price settled one, zero and negative yields included; setMarketYieldFromTrade
of any finite yield, 0 too, prices at it), ACCRUED_INTEREST, PV and MARKET_VALUE (currency, signed by the quantity),
AGGREGATION_WEIGHT, QUANTITY (lots), TRADE_DATE (YYYYMMDD), FAIR_VALUE, MARKET_PRICE, TRADE_PRICE,
COST_BASIS, the P&L since trade, COUPON_RATE (percent), REMAINING_TENOR (years), NEXT_COUPON_DATE and
the spreads (bp) over the benchmark, swap and valuation curves. A non-finite market yield, price or
bump raises ValueError; a matured bond gives an empty list.";
%feature("docstring") kez::metrics::BondAdapter::calculateCarryMetrics
"calculateCarryMetrics() -> MetricResultVector: COUPON_INCOME, TIME_DECAY (with a curve),
THEORETICAL_CARRY, CONVERGENCE_YIELD and five tax records, each in currency per day (a one-day
amount) for the bond's face, signed by the position (a short's carry is the long's with a minus sign). The
tax records are PLACEHOLDER with value 0 when no snapshot tax rule applies.";
%feature("docstring") kez::metrics::BondAdapter::calculateCashflows
"calculateCashflows(discount=False) -> CashFlowLegVector: one list of flows ('COUPON', 'PRINCIPAL',
and 'EXERCISE' for the exercise dates inside the bond's life, CONDITIONAL), or none. With discount,
factors and present values on the valuation curve from the settlement date; else factor 1.";

// The interface's form takes a C++ curve pointer (ignored for Python); this one takes a curve handle.
%rename(calculatePriceWithCurve) kez::metrics::BondAdapter::calculatePriceWithCurveHandle;

%feature("docstring") kez::metrics::BondAdapter::reprice
"reprice(scenario) -> float: the position's value under a UnifiedMarketScenario, in currency for the bond's
face. On the valuation-base scenario the PV of calculateValuationMetrics(). Under MARKET (or AUTO with a
market price or yield set) a quote for scenario_date first: the price provider's recent quote (a dirty
price per 100, or a yield), else bond_clean_prices[key] (a clean price per 100, plus accrued interest),
key being the 'Underlying' classification or the instrument id; MARKET without any quote raises
RuntimeError 'BondAdapter[MARKET]: historical price not found for instrument=<key> on/before
scenario_date=<date>'. Otherwise the bond's value on the first scenario curve of its market-data id
(CNY_SWAP then CNY_SWAP_FR007; CNY_BOND and CNY_ZERO their China bond curves); none raises RuntimeError
'BondAdapter: yield curve not found in scenario: <id>'. A NaN or infinite quote or curve value raises
ValueError naming its key.";
%feature("docstring") kez::metrics::BondAdapter::setMonteCarloSimulationCount
"setMonteCarloSimulationCount(count): the number of simulated paths (count, default 5000) of the VaR, ES and
PFE records when no calculator is attached.";
%feature("docstring") kez::metrics::BondAdapter::setPricingMode
"setPricingMode(mode): mode 0 AUTO (market inputs, then curves, then the model price), 1 MARKET (market
inputs only), 2 MODEL; any other integer raises ValueError.";
%feature("docstring") kez::metrics::BondAdapter::setBondQuantityForMetrics
"setBondQuantityForMetrics(quantity, faceValuePerUnit=100.0): the number of bond units held and the face of
one unit. Every non-zero finite quantity is a position with its sign: negative is short
(-1 is one unit short), and a short's values, risk and carry figures (PV, DELTA, DV01, ROLL_DOWN, ...)
carry the minus sign, so that a long and an equal short net to 0. Face rule: their size stays that of the bond's face,
whatever quantity x faceValuePerUnit is (a bond of face 2e8 with quantity 25 has PV 210,043,629.10 on a
flat 3.1 % curve for a unit face of 100 or of 1e6 alike); QUANTITY reports the quantity. A quantity of 0,
NaN or infinity raises ValueError naming quantity; a faceValuePerUnit that is not finite and positive
raises ValueError naming faceValuePerUnit, and nothing is changed. Until a quantity is set,
getBondQuantity() is NaN and the position is long.";
%feature("docstring") kez::metrics::BondAdapter::setCurrency
"setCurrency(currency): the currency of every record and flow (an ISO code such as 'USD'); '' goes back
to the bond's own (its calendar's currency, else 'CNY').";
%feature("docstring") kez::metrics::BondAdapter::getBondQuantity
"getBondQuantity() -> float: the quantity set by setBondQuantityForMetrics, NaN when none was set.";

// ---- risk, key-rate, VaR/ES, accounting and credit metrics and the calculator hooks
%{
#include "metrics/bonds/BondAdapterRiskAccess.hpp"
%}
%feature("docstring") kez::metrics::BondAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> MetricResultVector, in this order: DELTA (currency per 1bp, -modified
duration x price x 1e-4), EFFECTIVE_DURATION (years; for a bond without an option it is the modified
duration, described so) and DURATION (years), CONVEXITY (years^2 for a fixed-rate bond, the same ratio
for every face), DV01 ((P(curve - 1bp) - P(curve + 1bp)) / 2, currency per 1bp), CS01 (currency per 1bp
over the bond spread curve; without one a PLACEHOLDER record of NaN), OASD (years), ROLL_DOWN (currency: the bond one day on, at the curve's par rate for its remaining life,
less today's bond at the par rate to maturity), the KRD records (when
cvar.BondAdapter_krd_calculation_enabled_), VAR then ES per confidence level and horizon (bucket
'<h>:<k>', e.g. '1D:95', '1D:100' at level 1; a short's losses are the long's gains; a level that cannot
be simulated gives NaN records with provenance ERROR_FALLBACK and the reason), and the benchmark comparisons REFERENCE_YIELD, YIELD_SPREAD_TO_BENCHMARK
(fractions), DURATION_DIFF (years), DV01_DIFF. Installs a default VaR calculator (setMonteCarloSimulationCount
paths; horizons 1D, 10D, 1M, 3M) when none is attached and VaR is enabled. The amounts (DELTA, DV01, CS01,
ROLL_DOWN, DV01_DIFF) are for the bond's face and carry the position's sign: a short's are the long's
with a minus sign. Durations and convexity are ratios and keep their sign. A figure that no route could
make stays in the list as NaN, flagged ERROR_FALLBACK with the failures; one made by a fallback route
after a failure is DEGRADED with them.";
%feature("docstring") kez::metrics::BondAdapter::calculateCreditRiskMetrics
"calculateCreditRiskMetrics() -> MetricResultVector: with a credit curve DEFAULT_PROBABILITY (fraction),
EXPECTED_LOSS and JUMP_TO_DEFAULT (currency); with a valuation curve too, CVA (simulated; else PD x (1 - R)
x max(price, 0), provenance DEGRADED with the reason) and DFE; then the EE profile and the PFE profile per
level (currency, bucket '<h>' and '<h>:<k>'). Exposures (CVA, DFE, EE, PFE) are of the position's signed
value: a short holds no claim on the issuer and gives 0. Installs a default PFE calculator (horizons 1M, 3M, 6M, 1Y)
when none is attached and PFE is enabled.";
%feature("docstring") kez::metrics::BondAdapter::calculateKRDMetrics
"calculateKRDMetrics() -> MetricResultVector: KRD per key-rate tenor (years per 1bp, 1bp pillar bumps) when
cvar.BondAdapter_krd_calculation_enabled_ is True; else empty.";
%feature("docstring") kez::metrics::BondAdapter::calculateAccountingMetrics
"calculateAccountingMetrics() -> MetricResultVector: twelve IFRS 9 records (amortised cost per 100, EIR as
a rate, currency amounts) for a fixed-rate bond whose 'AccountingClassification' classification reads as
FVTPL, FVOCI or AC; else empty. 'PreviousCleanPrice', 'AverageCost' and 'AmortizedCostBalance'
classifications (per 100) are used when they read as numbers. IMPAIRMENT_ALLOWANCE is a stub of 0 with
provenance PLACEHOLDER in every category.";
%feature("docstring") kez::metrics::BondAdapter::calculateVaR
"calculateVaR(horizon, confidence=0.95) -> float: the VaR (currency) at the horizon (tenor text, '10D')
from the attached or installed VaR calculator, valued at the valuation curve's reference date (today
without one). The level follows the one confidence rule: NaN takes the calculator's configured level, a
level in (0, 1] is used as given (1 is the largest loss), anything else (99, 1.5, 0, negatives,
infinities) raises ValueError naming `confidence`. A short position's losses are the long's gains (its
values carry the position's sign). No calculator raises RuntimeError.";
%feature("docstring") kez::metrics::BondAdapter::calculateES
"calculateES(horizon, confidence=0.95) -> float: the expected shortfall (currency), as calculateVaR.";
%feature("docstring") kez::metrics::BondAdapter::calculatePFE
"calculatePFE(horizon, confidence=0.95) -> float: the PFE (currency) from the PFE calculator, level as
calculateVaR. The exposure is the positive part of the position's signed value: a short has none (0).";
%feature("docstring") kez::metrics::BondAdapter::calculateEE
"calculateEE(horizon) -> float: the expected positive exposure (currency) from the PFE calculator.";
%feature("docstring") kez::metrics::BondAdapter::calculateEECurve
"calculateEECurve() -> dict: EE (currency) per configured horizon text.";
%feature("docstring") kez::metrics::BondAdapter::calculatePFECurve
"calculatePFECurve(confidence=0.95) -> dict: PFE (currency) per configured horizon text, level as
calculateVaR.";
%feature("docstring") kez::metrics::BondAdapter::calculateVaRCurve
"calculateVaRCurve(confidence=0.95) -> dict: VaR (currency) per configured horizon text at that level (the
rule of calculateVaR: NaN the calculator's level, (0, 1] as given, else ValueError naming `confidence`).";
%feature("docstring") kez::metrics::BondAdapter::setVaRCalculator
"setVaRCalculator(calculator): the adapter keeps a calculator with the settings of this BondVaRCalculator
(None detaches).";
%feature("docstring") kez::metrics::BondAdapter::setPFECalculator
"setPFECalculator(calculator): the adapter keeps a calculator with the settings of this BondPFECalculator
(None detaches).";
%feature("docstring") kez::metrics::BondAdapter::hasVaRCalculator "hasVaRCalculator() -> bool";
%feature("docstring") kez::metrics::BondAdapter::hasPFECalculator "hasPFECalculator() -> bool";
%feature("docstring") kez::metrics::BondAdapter::setConfidenceLevels
"setConfidenceLevels(var, es, pfe): the confidence levels (fractions, 0.99 for 99 %) of the VAR, ES and PFE
records. Each level follows the one confidence rule: NaN takes the installed calculator's level (0.95
without one), a level in (0, 1] is kept (1 is the largest loss), and anything else (99, 1.5, 0,
negatives, infinities) raises ValueError naming `confidence` and leaves all three lists unchanged.";
%extend kez::metrics::BondAdapter {
    std::vector<kez::metrics::MetricResult> calculateKRDMetrics() const { return $self->calculateKRDMetrics(); }
    std::vector<kez::metrics::MetricResult> calculateAccountingMetrics() const {
        return $self->calculateAccountingMetrics();
    }
    double calculateVaR(const std::string& horizon, double confidence = 0.95) const {
        return $self->calculateVaR(kez::mBondRiskPeriod(horizon, "BondAdapter.calculateVaR (horizon)"), confidence);
    }
    double calculateES(const std::string& horizon, double confidence = 0.95) const {
        return $self->calculateES(kez::mBondRiskPeriod(horizon, "BondAdapter.calculateES (horizon)"), confidence);
    }
    double calculatePFE(const std::string& horizon, double confidence = 0.95) const {
        return $self->calculatePFE(kez::mBondRiskPeriod(horizon, "BondAdapter.calculatePFE (horizon)"), confidence);
    }
    double calculateEE(const std::string& horizon) const {
        return $self->calculateEE(kez::mBondRiskPeriod(horizon, "BondAdapter.calculateEE (horizon)"));
    }
    std::map<std::string, double> calculateEECurve() const {
        return kez::mBondRiskTexts($self->calculateEECurve());
    }
    std::map<std::string, double> calculatePFECurve(double confidence = 0.95) const {
        return kez::mBondRiskTexts($self->calculatePFECurve(confidence));
    }
    std::map<std::string, double> calculateVaRCurve(double confidence = 0.95) const {
        return kez::mBondRiskTexts($self->calculateVaRCurve(confidence));
    }
    void setVaRCalculator(const kez::MBondVaRCalculator* calculator) {
        kez::bondAdapterAttachVaRCalculator(*$self, calculator);
    }
    void setPFECalculator(const kez::MBondPFECalculator* calculator) {
        kez::bondAdapterAttachPFECalculator(*$self, calculator);
    }
    bool hasVaRCalculator() const { return static_cast<bool>($self->getVaRCalculator()); }
    bool hasPFECalculator() const { return static_cast<bool>($self->getPFECalculator()); }
}

namespace kez {
namespace metrics {

%nodefaultctor BondAdapter;
class BondAdapter : public RateInstrument, public IUnifiedRepricing {
public:
    %extend {
        BondAdapter(void* bond, const std::string& instrument_id = "", const std::string& trade_id = "",
                    int product_type = 0) {
            if (product_type < 0 || product_type > 61)
                throw std::invalid_argument("BondAdapter (product_type): expected a ProductType_* code 0..61, got " +
                                            std::to_string(product_type));
            return kez::bondAdapterFromHandle(bond, instrument_id, trade_id, product_type);
        }
        void setValuationCurve(void* curve) {
            $self->setValuationCurve(kez::bondAdapterCurve(curve, "BondAdapter.setValuationCurve (curve)"));
        }
        void SetBenchmarkCurve(void* curve) {
            $self->SetBenchmarkCurve(kez::bondAdapterCurve(curve, "BondAdapter.SetBenchmarkCurve (curve)"));
        }
        void SetSwapCurve(void* curve) {
            $self->SetSwapCurve(kez::bondAdapterCurve(curve, "BondAdapter.SetSwapCurve (curve)"));
        }
        void SetPreviousCurve(void* curve) {
            $self->SetPreviousCurve(kez::bondAdapterCurve(curve, "BondAdapter.SetPreviousCurve (curve)"));
        }
        void SetCreditCurve(void* curve) {
            $self->SetCreditCurve(kez::bondAdapterCreditCurve(curve, "BondAdapter.SetCreditCurve (curve)"));
        }
        void SetSpreadCurve(void* curve) {
            $self->SetSpreadCurve(kez::bondAdapterSpreadCurve(curve, "BondAdapter.SetSpreadCurve (curve)"));
        }
        // The bond's value on a YieldCurve (object or handle); NaN when no price can be made, and a
        // failure of the bond or the curve raises.
        double calculatePriceWithCurveHandle(void* curve) const {
            const boost::shared_ptr<kez::YieldCurve> held =
                kez::bondAdapterCurve(curve, "BondAdapter.calculatePriceWithCurve (curve)", false);
            return $self->calculatePriceWithCurve(held.get());
        }
        void setExerciseSchedule(const std::vector<std::string>& dates, const std::vector<double>& prices) {
            $self->setExerciseSchedule(kez::bondAdapterDates(dates, "BondAdapter.setExerciseSchedule (dates)"),
                                       prices);
        }
        void setPricingMode(int mode) {
            if (mode < 0 || mode > 2)
                throw std::invalid_argument("BondAdapter.setPricingMode (mode): expected 0 AUTO, 1 MARKET or 2 MODEL, got " +
                                            std::to_string(mode));
            $self->setPricingMode(static_cast<kez::metrics::BondAdapter::PricingMode>(mode));
        }
        int getPricingMode() const { return static_cast<int>($self->getPricingMode()); }
        void setAttributionHorizons(const std::vector<std::string>& horizons) { $self->setAttributionHorizons(horizons); }
        // Label, key, label, key, ... (getHorizonSnapshotKeys pairs them).
        std::vector<std::string> horizonSnapshotKeysFlat() const {
            std::vector<std::string> out;
            for (const auto& p : $self->getHorizonSnapshotKeys()) {
                out.push_back(p.first);
                out.push_back(p.second);
            }
            return out;
        }
        static int parsePricingMode(const std::string& text) {
            return static_cast<int>(kez::metrics::BondAdapter::parsePricingMode(text));
        }
    }
    ~BondAdapter();

    std::vector<MetricResult> calculateValuationMetrics() const;
    std::vector<MetricResult> calculateRiskMetrics() const;
    std::vector<MetricResult> calculateAttributionMetrics() const;
    std::vector<MetricResult> calculateCarryMetrics() const;
    std::vector<MetricResult> calculateCreditRiskMetrics() const;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const;
    ProductType getProductType() const;
    std::string getInstrumentId() const;
    std::string getTradeId() const;
    std::string getPortfolioKey() const;
    double getNotional() const;
    std::string getCurrency() const;
    std::string getMaturityDate() const;
    std::vector<std::string> getDefaultKrdTenors() const;
    double computeBatchAlignedPv() const;
    double reprice(const UnifiedMarketScenario& scenario) const;

    std::vector<std::string> getRequiredMarketDataIDs() const;
    AssetMultiDimensionalInfo getMultiDimensionalInfo() const;
    std::string getAssetID() const;
    std::string getClassification(const std::string& name) const;
    std::map<std::string, std::string> getAllClassifications() const;
    void setCounterpartyID(const std::string& id);
    std::string getCounterpartyID() const;
    void setNettingSetID(const std::string& id);
    std::string getNettingSetID() const;

    void SetFundingRate(double rate);
    void SetRecoveryRate(double rate);
    void SetReinvestmentRate(double rate);
    void setMarketPrice(double price);
    void setMarketYieldFromTrade(double yield);
    void setOpeningTradePrice(double price);
    void setOpeningYield(double yield);
    void setYieldBumpBps(double bps);
    void setBondQuantityForMetrics(double quantity, double faceValuePerUnit = 100.0);
    void setTradeDates(const std::string& tradeDate, const std::string& valuationDate);
    void setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                             const std::vector<double>& pfe);
    void setMonteCarloMetricsEnabled(bool var = true, bool es = true, bool pfe = true);
    void setMonteCarloSimulationCount(int count);
    std::string getValuationCurveKey() const;
    void setBenchmarkCurveKey(const std::string& key);
    void setPortfolioKey(const std::string& key);
    void setCurrency(const std::string& currency);
    void addClassification(const std::string& name, const std::string& value);
    double getPreviousDirtyPrice() const;
    double getBondQuantity() const;
    double getFaceValuePerUnit() const;
    double getRecoveryRate() const;

    static std::string pricingModeToString(int mode);
    static bool isKrdCalculationEnabled();
    static void setKrdCalculationEnabled(bool on);
    static bool isConvergenceFormulaYieldGap();
    static void setConvergenceFormulaYieldGap(bool on);
};

} // namespace metrics
} // namespace kez

// Objects with getHandler() are accepted wherever a handle is.
%pythoncode %{
def _kez_bond_adapter_handles(cls, names):
    def _handle(value):
        return value.getHandler() if hasattr(value, "getHandler") else value
    for _name in names:
        _original = getattr(cls, _name)
        def _wrapped(self, *args, _original=_original, **kwargs):
            return _original(self, *[_handle(a) for a in args], **kwargs)
        _wrapped.__doc__ = _original.__doc__
        _wrapped.__name__ = _name
        setattr(cls, _name, _wrapped)

_kez_bond_adapter_handles(BondAdapter, ["__init__", "setValuationCurve", "SetBenchmarkCurve", "SetSwapCurve",
                                        "SetPreviousCurve", "SetCreditCurve", "SetSpreadCurve",
                                        "calculatePriceWithCurve"])
del _kez_bond_adapter_handles

def _kez_bond_adapter_horizon_keys(self):
    """getHorizonSnapshotKeys() -> list of (horizon label, snapshot key) tuples: the attribution horizons
    when set, else DAILY, WTD, MTD, QTD, YTD, SINCE_TRADE."""
    flat = list(self.horizonSnapshotKeysFlat())
    return list(zip(flat[0::2], flat[1::2]))

BondAdapter.getHorizonSnapshotKeys = _kez_bond_adapter_horizon_keys
del _kez_bond_adapter_horizon_keys


# The process-wide switches of the bond adapters, read and written as attributes of `cvar` (as SWIG
# shows global variables) through the adapter's static accessors.
def _kez_bond_adapter_switch(name, getter, setter):
    def _set(self, value):
        if not isinstance(value, bool):
            raise TypeError("cvar." + name + ": expected True or False, got " + type(value).__name__)
        setter(value)
    return property(lambda self: getter(), _set, doc=name + " (bool), shared by every bond adapter of the process")


class _KezBondAdapterSwitches(object):
    __slots__ = ()
    BondAdapter_krd_calculation_enabled_ = _kez_bond_adapter_switch(
        "BondAdapter_krd_calculation_enabled_", BondAdapter.isKrdCalculationEnabled,
        BondAdapter.setKrdCalculationEnabled)
    BondAdapter_convergence_formula_yield_gap_ = _kez_bond_adapter_switch(
        "BondAdapter_convergence_formula_yield_gap_", BondAdapter.isConvergenceFormulaYieldGap,
        BondAdapter.setConvergenceFormulaYieldGap)


cvar = _KezBondAdapterSwitches()
del _kez_bond_adapter_switch
%}
