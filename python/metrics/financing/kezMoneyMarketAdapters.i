// Python classes of the loan/deposit, FRA, discount diro, diro repo and repo position adapters.
// Products and curves go in as the handles of their wrappers (or the wrappers themselves), confirmed
// in the type registry and copied, so that releasing a Python object never leaves an adapter
// pointing at nothing.

%{
#include "kez/metrics/financing/DiroDiscountAdapter.hpp"
#include "kez/metrics/financing/DiroRepoAdapter.hpp"
#include "kez/metrics/financing/FRAAdapter.hpp"
#include "kez/metrics/financing/LoanAndDeposAdapter.hpp"
#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "CurveHandles.hpp"
#include "BindingHelpers.hpp"
#include "metrics/financing/MoneyMarketAdaptersAccess.hpp"
%}

%feature("docstring") kez::metrics::MoneyMarketAdapter
"The common part of the loan/deposit, FRA, discount diro and diro repo adapters. Every record carries
the adapter's currency (getCurrency(), 'CNY' when given empty). Amounts are in that currency, DV01 in
currency per 1bp parallel rise of the pricing curve (positive when the position gains as rates rise),
market and trade prices in percent. A figure that could not be computed is NaN with provenance
ERROR_FALLBACK (4). Missing curves give empty lists (the default exposure a record of 0).
SetPreviousCurve(curve) copies the previous day's curve (MYieldCurve object or handle; None clears it):
calculateAttributionMetrics() gives DAILY_PNL, today's value less the value on that curve.
calculatePriceWithCurve(curve) -> float: the position's value on the curve; 0 for None, NaN from NaN
rates, and a failure of the pricing raises RuntimeError with its text. A metric list that fails part
way ends with its lead record (PV, DV01, DAILY_PNL or DFE) NaN, flagged ERROR_FALLBACK with the
failure. getValuationCurve() -> YieldCurveSharedPtr of the adapter's own curve copy.";

%feature("docstring") kez::metrics::LoanAndDeposAdapter
"LoanAndDeposAdapter(loan_and_depos, instrument_id='', trade_id='', portfolio_key='', currency='CNY'): the
metric adapter of one loan or deposit (an MLoanAndDepos or its getHandler() handle, copied). None raises
ValueError 'LoanAndDeposAdapter: loan_and_depos parameter is null'. setValuationCurve(curve) copies the
curve that both projects and discounts. calculateValuationMetrics(): PV, MARKET_VALUE, AGGREGATION_WEIGHT
(signed notional), QUANTITY, TRADE_PRICE (trade state, percent), MARKET_PRICE (zero rate to maturity,
percent). calculateRiskMetrics(): DV01. calculateCreditRiskMetrics(): DFE = max(PV, 0).
calculateCashflows(discount=False): one leg, COUPON rows then the PRINCIPAL repayment.";

%feature("docstring") kez::metrics::FRAAdapter
"FRAAdapter(fra, notional, instrument_id='', trade_id='', portfolio_key='', currency='CNY'): the metric
adapter of one forward rate agreement (a ForwardRateAgreement handle, copied) with a position notional
used for reporting (getNotional() is its absolute value) and the DV01 threshold. None raises ValueError
'FRAAdapter: fra parameter is null'. setEstimationCurve / setDiscountCurve copy the curves; one set alone
serves both roles. calculateValuationMetrics(): PV, NPV, AGGREGATION_WEIGHT, QUANTITY, TRADE_PRICE,
MARKET_PRICE (the FRA's quote in percent). calculateRiskMetrics(): DV01, one curve bumped in both roles,
or the discount and estimation sensitivities added. calculateCashflows(discount=False): one FLOATING flow
at the FRA's end (discounted: the settlement amount).";

%feature("docstring") kez::metrics::DiroDiscountAdapter
"DiroDiscountAdapter(valuation_date, start_date, maturity_date, face_value, instrument_id='', trade_id='',
portfolio_key='', currency='CNY'): the metric adapter of one discount diro held to redemption. Dates are
texts ('YYYY-MM-DD'); a start after the maturity or a face value that is not finite raises ValueError.
setValuationCurve(curve) copies the discount curve. Value = face x DF(valuation date, maturity).
calculateValuationMetrics(): PV, MARKET_VALUE, AGGREGATION_WEIGHT, MARKET_PRICE ((1/DF - 1)/T in
percent, T Act365Fixed), QUANTITY, COST_BASIS (face discounted to the start date), UNREALIZED_PNL,
MTM_PNL. calculateCashflows(discount=False): one PRINCIPAL flow of the face value.";

%feature("docstring") kez::metrics::DiroRepoAdapter
"DiroRepoAdapter(valuation_date, start_date, end_date, cash_amount, repo_rate, diro_maturity_date,
diro_face_value, instrument_id='', trade_id='', portfolio_key='', currency='CNY', repo_type='Repo'): the
metric adapter of one repo against a discount diro. Dates are texts; repo_rate is a decimal (0.02 is 2%);
a diro face value of 0 or below values the collateral on the cash amount. repo_type 'ReverseRepo' is the
cash lender (every sign reversed), any other text the borrower. A start after the end, or a non-finite
amount or rate, raises ValueError. setDiscountCurve prices the repo, setDiroCurve values the collateral
(else the discount curve). calculateValuationMetrics(): PV, MARKET_VALUE, AGGREGATION_WEIGHT,
REPO_INCOME (simple Act365Fixed interest), COLLATERAL_VALUE, MARKET_PRICE (the curve's forward rate
between the settlements, else the contract rate, percent), TRADE_PRICE (contract rate, percent).
calculateCashflows(discount=False): the two SETTLEMENT flows.";

%feature("docstring") kez::metrics::RepoAdapter
"RepoAdapter(repo, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one repurchase
agreement over its own copy of the repo (an MRepurchaseProduct or its getHandler() handle). None raises
ValueError 'RepoAdapter: repo parameter is null'. Every record is in 'CNY' with risk class RATES. The
direction sign s is -1 for repo types 1, 2 and 5, else +1. Curves (objects or handles, copied; None
clears): setValuationCurve, SetRepoCurve (fair and current repo rates), SetCollateralCurve,
SetPreviousCurve; SetPreviousRepoRate(rate) takes a decimal. calculateValuationMetrics(): PV,
MARKET_VALUE, AGGREGATION_WEIGHT, ACCRUED_INTEREST, REPO_INCOME, START_NOMINAL, END_NOMINAL,
COLLATERAL_VALUE, HAIRCUT_VALUE, PAR_RATE (percent; DEGRADED contract rate without a repo curve, NaN
ERROR_FALLBACK when the curve cannot give it), QUANTITY, MARKET_PRICE, TRADE_PRICE.
calculateRiskMetrics(): DELTA and DV01 = -s N T per 1bp of repo rate, DURATION = s YF(value, end) /
(1 + r YF) in years. calculateCarryMetrics(): THEORETICAL_CARRY and FUNDING_COST.
calculateAttributionMetrics(): repo-rate, daily (today less the previous curve's value), discounted,
mark-to-market, realised and horizon P&L, rate attribution. calculateCashflows(discount=False):
REPO_START and REPO_MATURITY. reprice(scenario) -> float: the repo on the scenario's 'CNY_SWAP' curve,
else on its valuation curve (a VaR base scenario is priced the same way); RuntimeError without either.";

// The ids come from the adapters' identity base; these texts reach them where its methods are copied
// into the class (kezAdapterBases.i).
%pythoncode %{
_kez_money_market_identity_docs = {
    "getInstrumentId": "The instrument id given at construction (a text).",
    "getTradeId": "The trade id given at construction (a text).",
    "getPortfolioKey": "The portfolio key given at construction or by setPortfolioKey (a text).",
}
%}
%feature("docstring") kez::metrics::MoneyMarketAdapter::getCurrency
"The currency stamped on every record and cash flow, a text ('CNY' when given empty).";
%feature("docstring") kez::metrics::MoneyMarketAdapter::setPortfolioKey
"Replaces the portfolio key with the given text.";
%ignore kez::metrics::MoneyMarketAdapter::SetPreviousCurve;
%ignore kez::metrics::MoneyMarketAdapter::getPreviousCurve;
%ignore kez::metrics::MoneyMarketAdapter::guarded;
%ignore kez::metrics::money_market;
%ignore kez::metrics::money_market::cloneCurve;
%ignore kez::metrics::money_market::borrowCurve;
%ignore kez::metrics::money_market::dateText;
%ignore kez::metrics::money_market::requireOrdered;
%ignore kez::metrics::money_market::requireFinite;
%ignore kez::metrics::money_market::centralDifference;
%ignore kez::metrics::money_market::flow;
%ignore kez::metrics::money_market::discountFlow;
%ignore kez::metrics::LoanAndDeposAdapter::LoanAndDeposAdapter(const boost::shared_ptr<LoanAndDepos>&, const std::string&,
                                                               const std::string&, const std::string&,
                                                               const std::string&);
%ignore kez::metrics::LoanAndDeposAdapter::setValuationCurve;
%ignore kez::metrics::LoanAndDeposAdapter::getProduct;
%ignore kez::metrics::FRAAdapter::FRAAdapter(const boost::shared_ptr<ForwardRateAgreement>&, double, const std::string&,
                                             const std::string&, const std::string&, const std::string&);
%ignore kez::metrics::FRAAdapter::setEstimationCurve;
%ignore kez::metrics::FRAAdapter::setDiscountCurve;
%ignore kez::metrics::FRAAdapter::getHandler;
%rename(getHandler) kez::metrics::FRAAdapter::handlerHandle;
%feature("docstring") kez::metrics::FRAAdapter::handlerHandle
"The handle of the adapter's own copy of the FRA (recorded as ForwardRateAgreement while the adapter
lives); another FRAAdapter built from it copies that FRA.";
%ignore kez::metrics::DiroDiscountAdapter::DiroDiscountAdapter(const Date&, const Date&, const Date&, double,
                                                               const std::string&, const std::string&,
                                                               const std::string&, const std::string&);
%ignore kez::metrics::DiroDiscountAdapter::setValuationCurve;
%ignore kez::metrics::DiroRepoAdapter::DiroRepoAdapter(const Date&, const Date&, const Date&, double, double, const Date&,
                                                       double, const std::string&, const std::string&,
                                                       const std::string&, const std::string&, const std::string&);
%ignore kez::metrics::DiroRepoAdapter::setDiscountCurve;
%ignore kez::metrics::DiroRepoAdapter::setDiroCurve;
%ignore kez::metrics::RepoAdapter::RepoAdapter(const boost::shared_ptr<RepurchaseProduct>&, const std::string&,
                                               const std::string&, const std::string&);
%ignore kez::metrics::RepoAdapter::RepoAdapter(const RepoAdapter&);
%ignore kez::metrics::RepoAdapter::setValuationCurve;
%ignore kez::metrics::RepoAdapter::SetRepoCurve;
%ignore kez::metrics::RepoAdapter::SetCollateralCurve;
%ignore kez::metrics::RepoAdapter::SetPreviousCurve;
%ignore kez::metrics::RepoAdapter::getPreviousCurve;
%ignore kez::metrics::RepoAdapter::getRepo;
%ignore kez::metrics::RepoAdapter::calculatePVWithSnapshot;
%ignore kez::metrics::RepoAdapter::setBucketSnapshots;
%ignore kez::metrics::RepoAdapter::setMarketDataConverter;
%ignore kez::metrics::RepoAdapter::SnapshotMap;
%ignore kez::metrics::RepoAdapter::operator=;

%include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"
%include "kez/metrics/financing/LoanAndDeposAdapter.hpp"
%include "kez/metrics/financing/FRAAdapter.hpp"
%include "kez/metrics/financing/DiroDiscountAdapter.hpp"
%include "kez/metrics/financing/DiroRepoAdapter.hpp"
%include "kez/metrics/financing/RepoAdapter.hpp"

// One curve argument: the curve behind a live YieldCurve handle (None clears), held for the call.
%define KEZ_MM_CURVE_SETTER(CLASS, SETTER)
    void SETTER##Handle(void* curve) {
        $self->SETTER(kez::curveFromHandle(curve, #CLASS "." #SETTER " (curve)", true).get());
    }
%enddef
%define KEZ_MM_CURVE_READERS(CLASS)
    double priceWithCurveHandle(void* curve) const {
        return $self->calculatePriceWithCurve(
            kez::curveFromHandle(curve, #CLASS ".calculatePriceWithCurve (curve)", true).get());
    }
    // A shared pointer object keeps the adapter's copy alive for as long as Python holds it.
    kez::YieldCurveSharedPtr valuationCurveShared() const { return kez::YieldCurveSharedPtr($self->getValuationCurve()); }
%enddef

%extend kez::metrics::LoanAndDeposAdapter {
    LoanAndDeposAdapter(void* loan_and_depos, const std::string& instrument_id = "", const std::string& trade_id = "",
                        const std::string& portfolio_key = "", const std::string& currency = "CNY") {
        return kez::metricsNewLoanAndDeposAdapter(loan_and_depos, instrument_id, trade_id, portfolio_key, currency);
    }
    KEZ_MM_CURVE_SETTER(LoanAndDeposAdapter, setValuationCurve)
    KEZ_MM_CURVE_SETTER(LoanAndDeposAdapter, SetPreviousCurve)
    KEZ_MM_CURVE_READERS(LoanAndDeposAdapter)
}

%extend kez::metrics::FRAAdapter {
    FRAAdapter(void* fra, double notional, const std::string& instrument_id = "", const std::string& trade_id = "",
               const std::string& portfolio_key = "", const std::string& currency = "CNY") {
        return kez::metricsNewFRAAdapter(fra, notional, instrument_id, trade_id, portfolio_key, currency);
    }
    void* handlerHandle() const { return kez::metricsFRAAdapterHandler(*$self); }
    KEZ_MM_CURVE_SETTER(FRAAdapter, setEstimationCurve)
    KEZ_MM_CURVE_SETTER(FRAAdapter, setDiscountCurve)
    KEZ_MM_CURVE_SETTER(FRAAdapter, SetPreviousCurve)
    KEZ_MM_CURVE_READERS(FRAAdapter)
}

%extend kez::metrics::DiroDiscountAdapter {
    DiroDiscountAdapter(const std::string& valuation_date, const std::string& start_date,
                        const std::string& maturity_date, double face_value, const std::string& instrument_id = "",
                        const std::string& trade_id = "", const std::string& portfolio_key = "",
                        const std::string& currency = "CNY") {
        return new kez::metrics::DiroDiscountAdapter(
            kez::bindinghelpers::argumentOrRaise<kez::Date>(valuation_date, "DiroDiscountAdapter (valuation_date)", "date"),
            kez::bindinghelpers::argumentOrRaise<kez::Date>(start_date, "DiroDiscountAdapter (start_date)", "date"),
            kez::bindinghelpers::argumentOrRaise<kez::Date>(maturity_date, "DiroDiscountAdapter (maturity_date)", "date"), face_value, instrument_id,
            trade_id, portfolio_key, currency);
    }
    KEZ_MM_CURVE_SETTER(DiroDiscountAdapter, setValuationCurve)
    KEZ_MM_CURVE_SETTER(DiroDiscountAdapter, SetPreviousCurve)
    KEZ_MM_CURVE_READERS(DiroDiscountAdapter)
}

%extend kez::metrics::DiroRepoAdapter {
    DiroRepoAdapter(const std::string& valuation_date, const std::string& start_date, const std::string& end_date,
                    double cash_amount, double repo_rate, const std::string& diro_maturity_date,
                    double diro_face_value, const std::string& instrument_id = "", const std::string& trade_id = "",
                    const std::string& portfolio_key = "", const std::string& currency = "CNY",
                    const std::string& repo_type = "Repo") {
        return new kez::metrics::DiroRepoAdapter(
            kez::bindinghelpers::argumentOrRaise<kez::Date>(valuation_date, "DiroRepoAdapter (valuation_date)", "date"),
            kez::bindinghelpers::argumentOrRaise<kez::Date>(start_date, "DiroRepoAdapter (start_date)", "date"),
            kez::bindinghelpers::argumentOrRaise<kez::Date>(end_date, "DiroRepoAdapter (end_date)", "date"), cash_amount, repo_rate,
            kez::bindinghelpers::argumentOrRaise<kez::Date>(diro_maturity_date, "DiroRepoAdapter (diro_maturity_date)", "date"), diro_face_value,
            instrument_id, trade_id, portfolio_key, currency, repo_type);
    }
    KEZ_MM_CURVE_SETTER(DiroRepoAdapter, setDiscountCurve)
    KEZ_MM_CURVE_SETTER(DiroRepoAdapter, setDiroCurve)
    KEZ_MM_CURVE_SETTER(DiroRepoAdapter, SetPreviousCurve)
    KEZ_MM_CURVE_READERS(DiroRepoAdapter)
}

%extend kez::metrics::RepoAdapter {
    RepoAdapter(void* repo, const std::string& instrument_id = "", const std::string& trade_id = "",
                const std::string& portfolio_key = "") {
        return kez::metricsNewRepoAdapter(repo, instrument_id, trade_id, portfolio_key);
    }
    KEZ_MM_CURVE_SETTER(RepoAdapter, setValuationCurve)
    KEZ_MM_CURVE_SETTER(RepoAdapter, SetRepoCurve)
    KEZ_MM_CURVE_SETTER(RepoAdapter, SetCollateralCurve)
    KEZ_MM_CURVE_SETTER(RepoAdapter, SetPreviousCurve)
    KEZ_MM_CURVE_READERS(RepoAdapter)
}

// Objects with getHandler() go wherever a handle does.
%pythoncode %{
def _kez_mm_handle(value):
    return value.getHandler() if hasattr(value, "getHandler") else value


def _kez_mm_adapter_setup(cls, takes_product, curve_setters):
    if takes_product:
        _init = cls.__init__

        def __init__(self, product, *args, **kwargs):
            _init(self, _kez_mm_handle(product), *args, **kwargs)
        __init__.__doc__ = cls.__doc__
        cls.__init__ = __init__

    for _setter in curve_setters:
        def _set(self, curve, _setter=_setter):
            getattr(self, _setter + "Handle")(_kez_mm_handle(curve))
        _set.__name__ = _setter
        _set.__doc__ = (_setter + "(curve): a copy of the curve (MYieldCurve object or handle) goes into the "
                        "adapter; None clears it.")
        setattr(cls, _setter, _set)

    def calculatePriceWithCurve(self, curve):
        return self.priceWithCurveHandle(_kez_mm_handle(curve))
    calculatePriceWithCurve.__doc__ = ("calculatePriceWithCurve(curve) -> float: the position's value (adapter "
                                       "currency) on the curve; 0 for None; a failure of the pricing raises "
                                       "RuntimeError with its text.")
    cls.calculatePriceWithCurve = calculatePriceWithCurve

    def getValuationCurve(self):
        return self.valuationCurveShared()
    getValuationCurve.__doc__ = ("getValuationCurve() -> YieldCurveSharedPtr of the adapter's copy of its pricing "
                                 "curve (empty() when it has none).")
    cls.getValuationCurve = getValuationCurve


MoneyMarketAdapter.__init__.__doc__ = ("MoneyMarketAdapter is the common base of LoanAndDeposAdapter, FRAAdapter, "
                                       "DiroDiscountAdapter and DiroRepoAdapter; build one of those.")
_kez_mm_adapter_setup(LoanAndDeposAdapter, True, ["setValuationCurve", "SetPreviousCurve"])
_kez_mm_adapter_setup(FRAAdapter, True, ["setEstimationCurve", "setDiscountCurve", "SetPreviousCurve"])
_kez_mm_adapter_setup(DiroDiscountAdapter, False, ["setValuationCurve", "SetPreviousCurve"])
_kez_mm_adapter_setup(DiroRepoAdapter, False, ["setDiscountCurve", "setDiroCurve", "SetPreviousCurve"])
_kez_mm_adapter_setup(RepoAdapter, True, ["setValuationCurve", "SetRepoCurve", "SetCollateralCurve",
                                          "SetPreviousCurve"])
del _kez_mm_adapter_setup
%}
