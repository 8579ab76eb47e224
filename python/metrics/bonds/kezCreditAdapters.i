// Python classes of the CDS and credit-linked note position adapters. Products and curves go in as
// the handles of their wrappers (or the wrappers themselves), confirmed in the type registry.

%include "metrics/framework/kezAdapterCommon.i"

%{
#include "kez/metrics/bonds/CdsAdapter.hpp"
#include "kez/metrics/bonds/ClnAdapter.hpp"
#include "metrics/bonds/CreditAdaptersAccess.hpp"
#include "CurveHandles.hpp"
%}

%feature("docstring") kez::metrics::CdsAdapter
"CdsAdapter(cds, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one credit
default swap position seen from the protection buyer, over a copy of the swap (an MCreditDefaultSwap
or its getHandler() handle). None raises ValueError 'CdsAdapter: cds parameter is null'; a handle that
is no longer live or of another class raises TypeError naming the argument.
Feed with setCreditCurve / setYieldCurve / setPrevCreditCurve / setPrevYieldCurve (MCreditCurve and
MYieldCurve objects or handles, copied; None clears), setCalendar (MCalendar or handle; None rolls on the
default calendar), setNotional (signed: a negative notional sells protection, i.e. a short position;
0 gives 0 figures, NaN gives NaN figures; until it is called the swap's own notional is used, and a swap
built on notional 0 gives NaN amounts marked ERROR_FALLBACK naming the notional), setCurrency,
setCreditCurveKey, setDiscountCurveKey.
Amounts are in the adapter's currency (getCurrency(), 'CNY' by default) and scale with the notional.
calculateCdsSchedule(): the premium schedule rows on the IMM quarter dates (empty without both curves),
laid out as MCreditDefaultSwap lays out its own: the first premium date by the swap's convention (1 the
20th of the quarter month on or after the step-in day, trade + 1; 0 a quarter later, see
help(MCreditCurve) cdsConvention), rolled on the calendar; the first row of a convention 1 swap starts on
the quarter date before it (rolled; on the step-in day without setCalendar), of a convention 0 swap on
the step-in day. A swap traded after the valuation date is protected and charged from its step-in day
only: its first row starts there, and its expected default settlement counts defaults from it;
each row accrues on the swap's own day count (alpha_full, alpha_rem; Act/360 for day counter 0), its
t_years is Act/365 from the valuation date. A row reads survival Q one day after its acc_end, on the next
row's acc_start (the maturity's next day for the last row), so no day of protection falls between rows;
the protection leg pays a default at the end of its period: prot_factor = (Q_prev - Q) x df(pay_date),
not at the default time or the period's mid-point, which values the protection leg a little lower than
a mid-point engine, more so the higher the rates (about 0.1 % at rates near zero, up to about 2 % at
10-15 %).
calculateValuationMetrics(): PV (the dirty value: the premium leg holds the whole current coupon), MTMs,
accrued premium (held by the premium receiver: + for the protection seller, - for the buyer; this
reverses the sign of earlier releases, which gave the buyer + and the seller -), CLEAN_MTM =
PV - ACCRUED_INTEREST on both sides, risky PV01 (per unit notional), protection and
premium legs, quantity, cost basis and P&L. calculateRiskMetrics(): CS01 (per 1bp of the running coupon at
fixed hazard rates, not a bump of the credit curve's spread quotes), DV01 and
the key-rate DV01s at 0.5, 1, 3, 5 and 10 years (per 1bp of the discount curve), which add up to the DV01.
Sign rule, as for every product: DV01 is the value lost when rates rise 1bp, (V(-1bp) - V(+1bp)) / 2, and
CS01 likewise for credit spreads (negative for a protection buyer, who gains when spreads widen).
calculateCreditRiskMetrics(): default probability, jump-to-default amount, expected loss.
calculateAttributionMetrics(): carry, rates, credit, total and residual P&L between the previous and
current curves. calculateCashflows(): accrued premium (the PREMIUM flow, with ACCRUED_INTEREST's sign)
and expected default settlement.
calculatePriceWithCurve(curve) -> float: PV on the current credit curve and the given discount curve
(NaN without a credit curve or curve). reprice(scenario) -> float: PV under a UnifiedMarketScenario
(its credit and discount curves under getRequiredMarketDataIDs(), else the adapter's own); raises when
neither pair exists.";

%feature("docstring") kez::metrics::ClnAdapter
"ClnAdapter(bond, cds, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of a
credit-linked note held as a fixed-rate bond (MFixedRateBond or its handle, shared) plus a credit default
swap (MCreditDefaultSwap or its handle, copied). None raises ValueError 'ClnAdapter: bond parameter is
null' or 'ClnAdapter: cds parameter is null'; a handle that is no longer live or of another class raises
TypeError naming the argument. Every figure is the bond position's value plus the swap's price: the
bond on the issuer curve, the swap on the swap curve when those are set, both otherwise on the yield
curve. setNotional scales the bond value to the position (the bond's face value when 0; a negative
notional is a short position; NaN gives NaN figures). Amounts are in the adapter's currency ('CNY' by
default). calculateRiskMetrics(): CS01 (per 1bp of the swap's spread) and DV01 (per 1bp of the curves).
Curves: setCreditCurve, setPrevCreditCurve, setYieldCurve, setSwapCurve, setIssuerCurve, setPrevYieldCurve
(objects or handles, copied; None clears). calculatePriceWithCurve(curve) -> float: both components on
the given curve, NaN without a credit curve or curve.";

// Python's calculateValuationMetrics builds each record in its Python object's storage.
%ignore kez::metrics::CdsAdapter::calculateValuationMetrics;
%ignore kez::metrics::CdsAdapter::calculateValuationMetricsInto;
%rename(calculateValuationMetrics) kez::metrics::CdsAdapter::calculateOwnedValuationMetrics;
%feature("autodoc", "calculateValuationMetrics(CdsAdapter self) -> MetricResultVector")
    kez::metrics::CdsAdapter::calculateOwnedValuationMetrics;
%feature("docstring") kez::metrics::CdsAdapter::calculateOwnedValuationMetrics
"calculateValuationMetrics() -> list of MetricResult: PV, DIRTY_MTM, ACCRUED_INTEREST (the premium the
first schedule row has accrued from its start through the step-in day, valuation + 1, on the swap's day
count: |notional| x spread x that fraction, held by the premium receiver as a bond holder holds its
coupon, so + for the protection seller and - for the buyer (earlier releases gave the opposite sign); 0
when the row starts later, e.g. at the step-in day without a calendar; on a pay date it is the whole
coupon paid today, which the premium leg still holds), CLEAN_MTM (PV - ACCRUED_INTEREST on both sides: the
buyer's clean value is PV + the accrued, and on a pay date the value of the coupons still to come), RPV01
(per unit notional, in years of
the swap's day count), PV_PROTECTION, PV_PREMIUM, QUANTITY,
MARKET_VALUE, AGGREGATION_WEIGHT, COST_BASIS (0), UNREALIZED_PNL, MTM_PNL; amounts in the adapter's
currency, signed by the position (negative notional: protection sold). Empty without both curves.";
%feature("docstring") kez::metrics::CdsAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> list of MetricResult: CS01 (value change per 1bp more running spread,
-1bp x notional x RPV01: negative for a buyer; a bump of the swap's coupon with the hazard rates held,
not a bump of the credit curve's spread quotes, which moves the survival too and gives a smaller figure,
by up to about half on long swaps whose coupon lies far from the quotes), DV01 (the value lost when the discount curve rises 1bp in
parallel: positive when a rise hurts the position) and the key-rate DV01s at 0.5Y, 1Y, 3Y, 5Y and 10Y with
the same sign, all in currency per 1bp (unit code 1). The DV01 is first order: notional x sum over the rows
of their flow PV x 1bp x t (t the row's Act/365 time to payment), not a revaluation on exp(-1bp t) bumped
discount factors; it agrees with (V(-1bp) - V(+1bp)) / 2 of a rebuilt curve to a few parts in a thousand.
Each schedule row's 1bp goes to the key tenors around its payment time with linear weights (all of it to
0.5Y before 0.5 years, to 10Y beyond 10 years), so the key-rate buckets do not overlap and add up to the
DV01 exactly; amounts in the adapter's currency, signed by the position.";
%feature("docstring") kez::metrics::CdsAdapter::calculateCreditRiskMetrics
"calculateCreditRiskMetrics() -> list of MetricResult: DEFAULT_PROBABILITY to maturity (a fraction,
unit 'probability'), JUMP_TO_DEFAULT (adapter currency: the change in value on an immediate default,
(1 - recovery) x notional - PV with the signed notional, accrued premium not counted; this is not the
bond adapter's one-day form; needs the yield curve) and EXPECTED_LOSS (adapter currency,
(1 - recovery) x notional x probability). No hazard-rate record is given.";
%feature("docstring") kez::metrics::CdsAdapter::setNotional
"setNotional(notional): the signed position notional in the adapter's currency, in place of the swap's
own; negative sells protection (a short position), 0 gives 0 figures, NaN gives NaN figures.";
%feature("docstring") kez::metrics::ClnAdapter::calculateValuationMetrics
"calculateValuationMetrics() -> list of MetricResult: PV (bond position plus swap price), MARKET_VALUE,
NPV, QUANTITY, AGGREGATION_WEIGHT, COST_BASIS (the notional), UNREALIZED_PNL, MTM_PNL and the swap's
ACCRUED_INTEREST with the CdsAdapter's sign for the same swap (+ when the swap sells protection, - when it
buys it: the premium receiver holds the accrued; earlier releases gave the opposite sign); amounts in the
adapter's currency. Empty without a credit curve and curves. calculateCashflows(): the PREMIUM flow
carries the same sign.";
%feature("docstring") kez::metrics::ClnAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> list of MetricResult: CS01 (the swap's value change per 1bp of its spread)
and DV01 (the note's value change per 1bp of the curves); amounts in the adapter's currency.";
%feature("docstring") kez::metrics::ClnAdapter::setNotional
"setNotional(notional): the signed position notional in the adapter's currency (the bond value is
notional / face x bond price); 0 takes the bond's face value, negative is a short position, NaN gives
NaN figures.";

// Products, curves and the calendar come in by handle (the %extend members below); the C++ forms
// taking pointers are not Python's.
%ignore kez::metrics::CdsAdapter::CdsAdapter(const boost::shared_ptr<CreditDefaultSwap>& cds,
                                             const std::string& instrumentId = "", const std::string& tradeId = "",
                                             const std::string& portfolioKey = "");
%ignore kez::metrics::CdsAdapter::getCds;
%ignore kez::metrics::CdsAdapter::setCreditCurve;
%ignore kez::metrics::CdsAdapter::setYieldCurve;
%ignore kez::metrics::CdsAdapter::setPrevCreditCurve;
%ignore kez::metrics::CdsAdapter::setPrevYieldCurve;
%ignore kez::metrics::CdsAdapter::setCalendar;
%ignore kez::metrics::CdsAdapter::buildScheduleRows;
%ignore kez::metrics::CdsAdapter::calculatePriceWithCurve;
%ignore kez::metrics::CdsAdapter::getValuationCurve;
%ignore kez::metrics::CdsAdapter::reprice;
%ignore kez::metrics::ClnAdapter::ClnAdapter(const boost::shared_ptr<FixedRateBond>& bond,
                                             const boost::shared_ptr<CreditDefaultSwap>& cds,
                                             const std::string& instrumentId = "", const std::string& tradeId = "",
                                             const std::string& portfolioKey = "");
%ignore kez::metrics::ClnAdapter::setCreditCurve;
%ignore kez::metrics::ClnAdapter::setPrevCreditCurve;
%ignore kez::metrics::ClnAdapter::setYieldCurve;
%ignore kez::metrics::ClnAdapter::setSwapCurve;
%ignore kez::metrics::ClnAdapter::setIssuerCurve;
%ignore kez::metrics::ClnAdapter::setPrevYieldCurve;
%ignore kez::metrics::ClnAdapter::calculatePriceWithCurve;
%ignore kez::metrics::ClnAdapter::getValuationCurve;

%include "kez/metrics/bonds/CdsAdapter.hpp"
%include "kez/metrics/bonds/ClnAdapter.hpp"

%define KEZ_CREDIT_ADAPTER_CURVE(CLASS, SETTER, KIND)
    void SETTER##Handle(void* curve) {
        $self->SETTER(kez::metrics##KIND##Argument(curve, #CLASS "." #SETTER " (curve)"));
    }
%enddef

%extend kez::metrics::CdsAdapter {
    CdsAdapter(void* cds, const std::string& instrumentId = "", const std::string& tradeId = "",
               const std::string& portfolioKey = "") {
        return kez::metricsNewCdsAdapter(cds, instrumentId, tradeId, portfolioKey);
    }
    kezrecords::OwnedRecords calculateOwnedValuationMetrics() const {
        kezrecords::OwnedRecords records;
        $self->calculateValuationMetricsInto(records);
        return records;
    }
    KEZ_CREDIT_ADAPTER_CURVE(CdsAdapter, setCreditCurve, CreditCurve)
    KEZ_CREDIT_ADAPTER_CURVE(CdsAdapter, setPrevCreditCurve, CreditCurve)
    KEZ_CREDIT_ADAPTER_CURVE(CdsAdapter, setYieldCurve, YieldCurve)
    KEZ_CREDIT_ADAPTER_CURVE(CdsAdapter, setPrevYieldCurve, YieldCurve)
    void setCalendarHandle(void* calendar) {
        $self->setCalendar(kez::metricsCalendarArgument(calendar, "CdsAdapter.setCalendar (calendar)"));
    }
    std::vector<kez::metrics::CdsScheduleRow> buildScheduleRowsHandles(void* credit, void* discount) const {
        return $self->buildScheduleRows(
            kez::metricsCreditCurveArgument(credit, "CdsAdapter.buildScheduleRows (credit)"),
            kez::metricsYieldCurveArgument(discount, "CdsAdapter.buildScheduleRows (discount)"));
    }
    double priceWithCurveHandle(void* curve) const {
        return $self->calculatePriceWithCurve(const_cast<kez::YieldCurve*>(
            kez::metricsYieldCurveArgument(curve, "CdsAdapter.calculatePriceWithCurve (curve)")));
    }
    // A shared pointer object keeps the adapter's copy alive for as long as Python holds it.
    kez::YieldCurveSharedPtr valuationCurveShared() const { return kez::YieldCurveSharedPtr($self->getValuationCurve()); }
    double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
        return $self->reprice(scenario);
    }
%pythoncode %{
    def reprice(self, scenario):
        """reprice(scenario) -> float: the position's PV (adapter currency) under the UnifiedMarketScenario."""
        return self.repriceScenario(scenario)

    def buildScheduleRows(self, credit, discount):
        """buildScheduleRows(credit, discount) -> list of CdsScheduleRow on the given curves (objects or
        handles); empty unless both are given."""
        return self.buildScheduleRowsHandles(_kez_credit_handle(credit, "CdsAdapter.buildScheduleRows", "credit"),
                                             _kez_credit_handle(discount, "CdsAdapter.buildScheduleRows", "discount"))

    def setCalendar(self, calendar):
        """setCalendar(calendar): a copy of the MCalendar (object or handle) for the IMM roll; None for the default."""
        self.setCalendarHandle(_kez_credit_handle(calendar, "CdsAdapter.setCalendar", "calendar"))
%}
}

%extend kez::metrics::ClnAdapter {
    ClnAdapter(void* bond, void* cds, const std::string& instrumentId = "", const std::string& tradeId = "",
               const std::string& portfolioKey = "") {
        return kez::metricsNewClnAdapter(bond, cds, instrumentId, tradeId, portfolioKey);
    }
    KEZ_CREDIT_ADAPTER_CURVE(ClnAdapter, setCreditCurve, CreditCurve)
    KEZ_CREDIT_ADAPTER_CURVE(ClnAdapter, setPrevCreditCurve, CreditCurve)
    KEZ_CREDIT_ADAPTER_CURVE(ClnAdapter, setYieldCurve, YieldCurve)
    KEZ_CREDIT_ADAPTER_CURVE(ClnAdapter, setSwapCurve, YieldCurve)
    KEZ_CREDIT_ADAPTER_CURVE(ClnAdapter, setIssuerCurve, YieldCurve)
    KEZ_CREDIT_ADAPTER_CURVE(ClnAdapter, setPrevYieldCurve, YieldCurve)
    double priceWithCurveHandle(void* curve) const {
        return $self->calculatePriceWithCurve(const_cast<kez::YieldCurve*>(
            kez::metricsYieldCurveArgument(curve, "ClnAdapter.calculatePriceWithCurve (curve)")));
    }
    // A shared pointer object keeps the adapter's copy alive for as long as Python holds it.
    kez::YieldCurveSharedPtr valuationCurveShared() const { return kez::YieldCurveSharedPtr($self->getValuationCurve()); }
}

// Objects with getHandler() go wherever a handle does (_kez_credit_handle, kezAdapterCommon.i).
%pythoncode %{
def _kez_credit_adapter_setup(cls, curves):
    _init = cls.__init__
    _names = ("bond", "cds") if cls.__name__ == "ClnAdapter" else ("cds",)

    def __init__(self, *args, **kwargs):
        args = [(_kez_credit_handle(a, cls.__name__, _names[i]) if i < len(_names) else a) for i, a in enumerate(args)]
        _init(self, *args, **kwargs)
    __init__.__doc__ = cls.__doc__
    cls.__init__ = __init__

    for _setter in curves:
        def _set(self, curve, _setter=_setter):
            getattr(self, _setter + "Handle")(_kez_credit_handle(curve, cls.__name__ + "." + _setter, "curve"))
        _set.__name__ = _setter
        _set.__doc__ = (_setter + "(curve): the curve (object or handle) is copied into the adapter; None clears it.")
        setattr(cls, _setter, _set)

    def calculatePriceWithCurve(self, curve):
        return self.priceWithCurveHandle(_kez_credit_handle(curve, cls.__name__ + ".calculatePriceWithCurve", "curve"))
    calculatePriceWithCurve.__doc__ = ("calculatePriceWithCurve(curve) -> float: the position's value (adapter "
                                       "currency) on the given discount curve; NaN without a credit curve or curve.")
    cls.calculatePriceWithCurve = calculatePriceWithCurve

    def getValuationCurve(self):
        return self.valuationCurveShared()
    getValuationCurve.__doc__ = ("getValuationCurve() -> YieldCurveSharedPtr of the adapter's copy of its yield curve "
                                 "(empty() when it has none); MYieldCurve(ptr) reads it.")
    cls.getValuationCurve = getValuationCurve


_kez_credit_adapter_setup(CdsAdapter, ["setCreditCurve", "setPrevCreditCurve", "setYieldCurve", "setPrevYieldCurve"])
_kez_credit_adapter_setup(ClnAdapter, ["setCreditCurve", "setPrevCreditCurve", "setYieldCurve", "setSwapCurve",
                                       "setIssuerCurve", "setPrevYieldCurve"])
del _kez_credit_adapter_setup
%}
