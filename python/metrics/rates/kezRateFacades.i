// Python metric-adapter classes of rate and financing positions (MVanillaSwapAdapter, MRepoAdapter,
// ...): each owns its core adapter and shares with it what it was given, so dropping a product,
// curve, calendar or calculator object never leaves the adapter pointing at nothing. The C++ side
// is MRateFacades.hpp; only what is declared here reaches Python.

%include "metrics/framework/kezFacadeCommon.i"

%{
#include "metrics/rates/MRateFacades.hpp"
%}

// ---------------------------------------------------------------- shared docstrings

%define KEZ_RATE_FACADE_DOCS(Class)
%feature("docstring") kez::Class::calculateValuationMetrics
"calculateValuationMetrics() -> tuple of MetricResult
the position's value records (PV, MARKET_VALUE,
NPV and the like) in the position's currency (getCurrency()).";
%feature("docstring") kez::Class::calculateRiskMetrics
"calculateRiskMetrics() -> tuple of MetricResult
sensitivities such as DV01 (currency per 1bp parallel
move of the curve) and durations (years).";
%feature("docstring") kez::Class::calculateAttributionMetrics
"calculateAttributionMetrics() -> tuple of MetricResult
P&L records between the previous day's and the
current market (currency); empty where the adapter lacks what it needs.";
%feature("docstring") kez::Class::calculateCarryMetrics
"calculateCarryMetrics() -> tuple of MetricResult
carry and roll-down records (currency); empty for
adapters without carry figures.";
%feature("docstring") kez::Class::calculateCashflows
"calculateCashflows(option=False) -> tuple of legs, each a tuple of CashFlow (payment date, amount in
currency, flow type, discount factor, present value); option=True discounts the flows on the adapter's
curves.";
%feature("docstring") kez::Class::getHandler
"getHandler() -> the core adapter's address as an opaque pointer object (not a registry handle); each
adapter object has its own.";
%feature("docstring") kez::Class::getProductType
"getProductType() -> int
the ProductType_* code of the position.";
%feature("docstring") kez::Class::getInstrumentId "getInstrumentId() -> str
the instrument identifier ('' when none was given).";
%feature("docstring") kez::Class::getTradeId "getTradeId() -> str
the trade identifier ('' when none was given).";
%feature("docstring") kez::Class::getPortfolioKey "getPortfolioKey() -> str
the portfolio key ('' when none was given).";
%feature("docstring") kez::Class::getCurrency "getCurrency() -> str
the currency of the figures (ISO code, 'CNY' by default).";
%feature("docstring") kez::Class::getMaturityDate "getMaturityDate() -> str
the maturity date as 'YYYY-MM-DD' ('' when there is none).";
%feature("docstring") kez::Class::getNotional "getNotional() -> float
the notional in currency units.";
%enddef

%define KEZ_RATE_FACADE_CREDIT_DOCS(Class)
%feature("docstring") kez::Class::calculateCreditRiskMetrics
"calculateCreditRiskMetrics() -> tuple of MetricResult
exposure records (DFE, EE, PFE, CVA and the like,
currency); empty where the adapter has none.";
%enddef

%define KEZ_RATE_FACADE_KRD_DOCS(Class)
%feature("docstring") kez::Class::calculateKRDMetrics
"calculateKRDMetrics() -> tuple of MetricResult
key-rate DV01 records, one per tenor bucket (currency per
1bp move of that tenor).";
%enddef

// Curve setters: every one takes an MYieldCurve, MSwapCurve or MBondCurve; the adapter keeps what it
// needs of the curve, so the curve object may be dropped afterwards.
%define KEZ_RATE_STRICT_CURVE_SETTER_DOC(Class, method)
%feature("docstring") kez::Class::method
"Sets one curve of the adapter (its role is in the class help): curve an MYieldCurve, MSwapCurve or
MBondCurve; the adapter keeps what it needs of it, so the curve object may be dropped afterwards. None raises ValueError 'MYieldCurve
pointer is null'; a disposed curve object raises ValueError '<class>::getHandler() returned null pointer.
The curve object may have been disposed or destroyed.'; another class raises TypeError.";
%enddef
%define KEZ_RATE_LENIENT_CURVE_SETTER_DOC(Class, method)
%feature("docstring") kez::Class::method
"Sets one curve of the adapter (its role is in the class help): curve an MYieldCurve, MSwapCurve or
MBondCurve; the adapter keeps what it needs of it, so the curve object may be dropped afterwards. None changes nothing; a disposed
MSwapCurve or MBondCurve raises ValueError '<class>::getHandler() returned null pointer. The curve object
may have been disposed or destroyed.'; another class raises TypeError.";
%enddef

// ---------------------------------------------------------------- vanilla swap

%feature("docstring") kez::MVanillaSwapAdapter
"MVanillaSwapAdapter(swap, instrumentId='', tradeId=''): the metric adapter of one vanilla interest-rate
swap position (product type ProductType_IRS, 3). swap: an MVanillaSwap or the handle its getHandler()
gives, shared with it (the adapter stays valid after the swap object is dropped); None raises ValueError
'VanillaSwap pointer is null'. The portfolio key is ''. Figures are in the trade currency: NPV, PV and
P&L in currency, DV01 and key-rate DV01 in currency per 1bp, durations in years, par rate in percent.
Curves (strict setters): SetPreviousCurve(curve) the previous day's curve for the P&L records (a copy is
kept); setValuationCurve(curve) checks the curve and changes nothing (the swap values on its own curves).";
%feature("docstring") kez::MVanillaSwapAdapter::MVanillaSwapAdapter
"MVanillaSwapAdapter(swap, instrumentId='', tradeId=''): swap an MVanillaSwap or a VanillaSwap handle;
None for either text reads ''.";
KEZ_RATE_FACADE_DOCS(MVanillaSwapAdapter)
KEZ_RATE_FACADE_KRD_DOCS(MVanillaSwapAdapter)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MVanillaSwapAdapter, SetPreviousCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MVanillaSwapAdapter, setValuationCurve)
%feature("docstring") kez::MVanillaSwapAdapter::SetCreditCurve
"SetCreditCurve(curve): the counterparty's MCreditCurve for the CVA records (a copy is kept); None raises
ValueError 'MCreditCurve pointer is null'.";
%feature("docstring") kez::MVanillaSwapAdapter::SetRecoveryRate
"SetRecoveryRate(rate): the counterparty's recovery rate (decimal, 0.4 for 40 %) for the CVA records;
NaN, infinities and values outside [0, 1] raise ValueError naming the recovery rate.";
%feature("docstring") kez::MVanillaSwapAdapter::calculateCVA
"calculateCVA(creditCurve, recoveryRate) -> float
the credit valuation adjustment (currency) on the given
MCreditCurve with the recovery rate (decimal), simulated by the SwapPFECalculator set with
setPFECalculator, else by a default SwapPFECalculator(); 0.0 for None. A recovery that is NaN or
outside [0, 1] raises ValueError naming the recovery.";
%feature("docstring") kez::MVanillaSwapAdapter::calculateCVAWithPDLGD
"calculateCVAWithPDLGD(defaultProbability, lossGivenDefault) -> float
the CVA (currency) from one default
probability and one loss given default (both decimals).";
%feature("docstring") kez::MVanillaSwapAdapter::setPFECalculator
"setPFECalculator(calculator): the SwapPFECalculator behind the exposure records (shared with the
calculator object); None changes nothing.";

namespace kez {
class MVanillaSwapAdapter {
public:
    MVanillaSwapAdapter(kez::MVanillaSwap* swap, const char* instrumentId = "", const char* tradeId = "");
    MVanillaSwapAdapter(void* swap, const char* instrumentId = "", const char* tradeId = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_KRD
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setValuationCurve)
    void SetCreditCurve(kez::MCreditCurve* curve);
    void SetRecoveryRate(double rate);
    double calculateCVA(kez::MCreditCurve* creditCurve, double recoveryRate);
    double calculateCVAWithPDLGD(double defaultProbability, double lossGivenDefault);
    void setPFECalculator(kez::MSwapPFECalculator* calculator);
};
}

// ---------------------------------------------------------------- cross-currency swap

%feature("docstring") kez::MXCurrencySwapAdapter
"MXCurrencySwapAdapter(swap, instrumentId='', tradeId='', portfolioKey=''): the metric adapter of one
cross-currency swap position (ProductType_XCCY_IRS, 5). swap: an MXCurrencySwap, shared with it (past
fixings set on it later reach the adapter; the adapter stays valid after the object is dropped), or a
live XCurrencySwap handle, of whose swap the adapter takes a copy. None, or an MXCurrencySwap without a
swap, raises ValueError 'XCurrencySwap pointer is null'. Figures are in the term leg's currency while
setResultTermCurrency(True) (the default), else in the base leg's; getCurrency() names it, getNotional()
is the swap's notional and getMaturityDate() its maturity ('YYYY-MM-DD').";
%feature("docstring") kez::MXCurrencySwapAdapter::MXCurrencySwapAdapter
"MXCurrencySwapAdapter(swap, instrumentId='', tradeId='', portfolioKey=''): swap an MXCurrencySwap or an
XCurrencySwap handle; None for a text reads ''.";
KEZ_RATE_FACADE_DOCS(MXCurrencySwapAdapter)
KEZ_RATE_FACADE_CREDIT_DOCS(MXCurrencySwapAdapter)
%feature("docstring") kez::MXCurrencySwapAdapter::SetCreditCurve
"SetCreditCurve(curve): the counterparty's MCreditCurve for the CVA records (a copy is kept); None raises
ValueError 'MCreditCurve pointer is null'.";
%feature("docstring") kez::MXCurrencySwapAdapter::SetRecoveryRate
"SetRecoveryRate(rate): the counterparty's recovery rate (decimal, 0.4 for 40 %).";
%feature("docstring") kez::MXCurrencySwapAdapter::setPFECalculator
"setPFECalculator(calculator): the XCCYPFECalculator behind the exposure records (shared with the
calculator object); None changes nothing.";
%feature("docstring") kez::MXCurrencySwapAdapter::setResultTermCurrency
"setResultTermCurrency(flag): True reports every figure in the term leg's currency, False in the base leg's.";

namespace kez {
class MXCurrencySwapAdapter {
public:
    MXCurrencySwapAdapter(kez::MXCurrencySwap* swap, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    MXCurrencySwapAdapter(void* swap, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    void SetCreditCurve(kez::MCreditCurve* curve);
    void SetRecoveryRate(double rate);
    void setPFECalculator(kez::MXCCYPFECalculator* calculator);
    void setResultTermCurrency(bool flag);
};
}

// ---------------------------------------------------------------- repo

%feature("docstring") kez::MRepoAdapter
"MRepoAdapter(repo, instrumentId='', tradeId=''): the metric adapter of one repo position
(ProductType_REPO, 31) over the repo of an MRepurchaseProduct, shared with it (the adapter stays valid
after the object is dropped). None raises ValueError 'MRepurchaseProduct pointer is null'; an
MRepurchaseProduct without a repo raises ValueError 'MRepurchaseProduct::getHandler() returned null
pointer'. The portfolio key is ''. Figures in CNY: PV, nominals, interest and P&L in currency, DV01 per 1bp,
duration in years. Curves (strict setters, each keeps a copy): SetRepoCurve(curve) the repo-rate curve,
SetCollateralCurve(curve) the collateral's curve, setValuationCurve(curve) the discount curve.";
%feature("docstring") kez::MRepoAdapter::MRepoAdapter
"MRepoAdapter(repo, instrumentId='', tradeId=''): repo an MRepurchaseProduct; None for a text reads ''.";
KEZ_RATE_FACADE_DOCS(MRepoAdapter)
KEZ_RATE_FACADE_KRD_DOCS(MRepoAdapter)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MRepoAdapter, SetRepoCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MRepoAdapter, SetCollateralCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MRepoAdapter, setValuationCurve)
%feature("docstring") kez::MRepoAdapter::SetPreviousRepoRate
"SetPreviousRepoRate(rate): the previous day's repo rate (decimal, 0.02 for 2 %) for the P&L records.";

namespace kez {
class MRepoAdapter {
public:
    MRepoAdapter(kez::MRepurchaseProduct* repo, const char* instrumentId = "", const char* tradeId = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_KRD
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetRepoCurve)
    KEZ_FACADE_CURVE_SETTER(SetCollateralCurve)
    KEZ_FACADE_CURVE_SETTER(setValuationCurve)
    void SetPreviousRepoRate(double rate);
};
}

// ---------------------------------------------------------------- loan and deposit

%feature("docstring") kez::MLoanAndDeposAdapter
"MLoanAndDeposAdapter(loanAndDepos, instrumentId='', tradeId='', portfolioKey='', currency='CNY'): the
metric adapter of one loan or deposit (ProductType_DEPOSIT_LOAN, 47) over the product of an
MLoanAndDepos, shared with it. None raises ValueError 'MLoanAndDepos pointer is null'; an MLoanAndDepos
without a product raises ValueError 'MLoanAndDepos::getHandler() returned null pointer'. currency None or
'' reads 'CNY'. Figures in currency (a loan is negative). Curves (strict setters): SetPreviousCurve(curve)
the previous day's curve, setValuationCurve(curve) the valuation curve (estimation and discounting).";
%feature("docstring") kez::MLoanAndDeposAdapter::MLoanAndDeposAdapter
"MLoanAndDeposAdapter(loanAndDepos, instrumentId='', tradeId='', portfolioKey='', currency='CNY'): None for a
text reads '' (currency: 'CNY').";
KEZ_RATE_FACADE_DOCS(MLoanAndDeposAdapter)
KEZ_RATE_FACADE_CREDIT_DOCS(MLoanAndDeposAdapter)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MLoanAndDeposAdapter, SetPreviousCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MLoanAndDeposAdapter, setValuationCurve)

namespace kez {
class MLoanAndDeposAdapter {
public:
    MLoanAndDeposAdapter(kez::MLoanAndDepos* loanAndDepos, const char* instrumentId = "", const char* tradeId = "",
                         const char* portfolioKey = "", const char* currency = "CNY");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setValuationCurve)
};
}

// ---------------------------------------------------------------- basis swap

%feature("docstring") kez::MBasisSwapAdapter
"MBasisSwapAdapter(referenceDate, startDate, endDate, notional, baseLegMargin, termLegMargin,
instrumentId='', tradeId='', portfolioKey='', currency='CNY', dayCount='Act365Fixed',
baseLegFrequency='Quarterly', termLegFrequency='Quarterly', calendar=None): the metric adapter of a basis
swap of two floating legs (ProductType_BASIS_SWAP, 49) that it builds itself: the base leg paid, the term
leg received, both from startDate to endDate (date texts) on the calendar (an MCalendar, shared; None: a
calendar of weekdays) with modified-following rolls, on the notional (currency units); margins are
decimals (0.001 for 10bp). dayCount (a day-count text) and the frequencies ('Quarterly', 'Semiannual',
'3M', ...) read their defaults when None or ''; currency None reads 'CNY'. Figures in currency, DV01 per
1bp. Curves (lenient setters, None changes nothing): setBaseLegEstimationCurve, setBaseLegDiscountCurve,
setTermLegEstimationCurve, setTermLegDiscountCurve (copies kept), SetPreviousCurve (the previous day's
curve).";
%feature("docstring") kez::MBasisSwapAdapter::MBasisSwapAdapter
"See the class help. A schedule of a single date raises; a calendar object without a calendar raises
RuntimeError 'MCalendar::getHandler: m_ruvCal is null'.";
KEZ_RATE_FACADE_DOCS(MBasisSwapAdapter)
KEZ_RATE_FACADE_CREDIT_DOCS(MBasisSwapAdapter)
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, SetPreviousCurve)
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, setBaseLegDiscountCurve)
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, setBaseLegEstimationCurve)
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, setTermLegDiscountCurve)
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, setTermLegEstimationCurve)

namespace kez {
class MBasisSwapAdapter {
public:
    MBasisSwapAdapter(const char* referenceDate, const char* startDate, const char* endDate, double notional,
                      double baseLegMargin, double termLegMargin, const char* instrumentId = "",
                      const char* tradeId = "", const char* portfolioKey = "", const char* currency = "CNY",
                      const char* dayCount = "Act365Fixed", const char* baseLegFrequency = "Quarterly",
                      const char* termLegFrequency = "Quarterly", kez::MCalendar* calendar = nullptr);
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setBaseLegDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setBaseLegEstimationCurve)
    KEZ_FACADE_CURVE_SETTER(setTermLegDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setTermLegEstimationCurve)
};
}

// ---------------------------------------------------------------- FRA

%feature("docstring") kez::MFRAAdapter
"MFRAAdapter(referenceDate, startDate, endDate, notional, fraRate, instrumentId='', tradeId='',
portfolioKey='', currency='CNY', dayCount='Act365Fixed', tenor='3M', calendar=None): the metric adapter of a
forward rate agreement (ProductType_FRA, 48) that it builds itself from startDate to endDate (date texts)
at fraRate (decimal) on the notional (currency units; getNotional() is its absolute value), the reference
rate of the tenor ('3M' when None or ''), on the calendar (an MCalendar, shared; None: a calendar of
weekdays). Day count: Act360 when dayCount contains 'Act360', 'act360' or '30/360', else Act365Fixed.
currency None reads 'CNY'. Figures in currency, DV01 per 1bp. Curves (strict setters):
setValuationCurve(curve) serves as estimation and discount curve (copies kept), SetPreviousCurve(curve)
the previous day's curve.";
%feature("docstring") kez::MFRAAdapter::MFRAAdapter
"See the class help. A calendar object without a calendar raises RuntimeError 'MCalendar::getHandler:
m_ruvCal is null'.";
KEZ_RATE_FACADE_DOCS(MFRAAdapter)
KEZ_RATE_FACADE_CREDIT_DOCS(MFRAAdapter)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MFRAAdapter, SetPreviousCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MFRAAdapter, setValuationCurve)

namespace kez {
class MFRAAdapter {
public:
    MFRAAdapter(const char* referenceDate, const char* startDate, const char* endDate, double notional,
                double fraRate, const char* instrumentId = "", const char* tradeId = "",
                const char* portfolioKey = "", const char* currency = "CNY", const char* dayCount = "Act365Fixed",
                const char* tenor = "3M", kez::MCalendar* calendar = nullptr);
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setValuationCurve)
};
}

// ---------------------------------------------------------------- discount diro

%feature("docstring") kez::MDiroDiscountAdapter
"MDiroDiscountAdapter(valuationDate, startDate, maturityDate, faceNotional, instrumentId='', tradeId='',
portfolioKey='', currency='CNY'): the metric adapter of a discount diro (ProductType_DIRO_DISCOUNT, 54)
paying faceNotional (currency units) at maturityDate. Dates are texts; startDate None reads valuationDate,
'' is no date. currency None or '' reads 'CNY'. Curves (strict setters): setValuationCurve(curve) the
discount curve (a copy kept), SetPreviousCurve(curve) the previous day's curve.";
%feature("docstring") kez::MDiroDiscountAdapter::MDiroDiscountAdapter "See the class help.";
KEZ_RATE_FACADE_DOCS(MDiroDiscountAdapter)
KEZ_RATE_FACADE_CREDIT_DOCS(MDiroDiscountAdapter)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MDiroDiscountAdapter, SetPreviousCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MDiroDiscountAdapter, setValuationCurve)

namespace kez {
class MDiroDiscountAdapter {
public:
    MDiroDiscountAdapter(const char* valuationDate, const char* startDate, const char* maturityDate,
                         double faceNotional, const char* instrumentId = "", const char* tradeId = "",
                         const char* portfolioKey = "", const char* currency = "CNY");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setValuationCurve)
};
}

// ---------------------------------------------------------------- diro repo

%feature("docstring") kez::MDiroRepoAdapter
"MDiroRepoAdapter(valuationDate, repoStartDate, repoEndDate, notional, repoRate, diroMaturityDate,
diroFaceAmount, instrumentId='', tradeId='', portfolioKey='', currency='CNY', direction='Repo'): the metric
adapter of a repo collateralised by a discount diro (ProductType_DIRO_REPO, 55): notional (currency units)
lent from repoStartDate to repoEndDate at repoRate (decimal, simple Act365Fixed interest).
diroMaturityDate None reads repoEndDate; a diroFaceAmount not above 0 (or NaN) reads the notional.
direction 'Repo' (the default, also for None or '') is the cash borrower, 'ReverseRepo' the lender.
currency None or '' reads 'CNY'. Curves (strict setters): setDiscountCurve(curve) and setDiroCurve(curve)
(copies kept), SetPreviousCurve(curve) the previous day's curve.";
%feature("docstring") kez::MDiroRepoAdapter::MDiroRepoAdapter "See the class help.";
KEZ_RATE_FACADE_DOCS(MDiroRepoAdapter)
KEZ_RATE_FACADE_CREDIT_DOCS(MDiroRepoAdapter)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MDiroRepoAdapter, SetPreviousCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MDiroRepoAdapter, setDiscountCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MDiroRepoAdapter, setDiroCurve)

namespace kez {
class MDiroRepoAdapter {
public:
    MDiroRepoAdapter(const char* valuationDate, const char* repoStartDate, const char* repoEndDate,
                     double notional, double repoRate, const char* diroMaturityDate, double diroFaceAmount,
                     const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "",
                     const char* currency = "CNY", const char* direction = "Repo");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setDiroCurve)
};
}

// ---------------------------------------------------------------- bond lending

%feature("docstring") kez::MBondLendingAdapter
"MBondLendingAdapter(bondIssueDate, lendingStartDate, lendingEndDate, bondMaturityDate, couponRate,
couponFrequency, notional, lendingFeeRate, bondPrice, instrumentId='', tradeId='', portfolioKey='',
currency='CNY'): the metric adapter of a bond lent (ProductType_BOND_LENDING, 56) from lendingStartDate to
lendingEndDate against an annual fee (lendingFeeRate, decimal) on the notional (currency units; one that is
not a finite amount above 0 raises ValueError naming notional). The bond,
built by the adapter, is a coupon-paying fixed-rate bond (Act365Fixed, issue price 100) from bondIssueDate
('2025-01-17' when None or '') to bondMaturityDate (the issue date when None or ''), paying couponRate
(decimal; 0.03 when not above 0) couponFrequency times a year (2 when below 1). bondPrice is per 100 face
(100 when not above 0). currency None or '' reads 'CNY'. Curves (strict setters): setDiscountCurve(curve)
and setValuationCurve(curve) (copies kept), SetPreviousCurve(curve) the previous day's curve.";
%feature("docstring") kez::MBondLendingAdapter::MBondLendingAdapter "See the class help.";
KEZ_RATE_FACADE_DOCS(MBondLendingAdapter)
KEZ_RATE_FACADE_CREDIT_DOCS(MBondLendingAdapter)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MBondLendingAdapter, SetPreviousCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MBondLendingAdapter, setDiscountCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MBondLendingAdapter, setValuationCurve)

namespace kez {
class MBondLendingAdapter {
public:
    MBondLendingAdapter(const char* bondIssueDate, const char* lendingStartDate, const char* lendingEndDate,
                        const char* bondMaturityDate, double couponRate, int couponFrequency, double notional,
                        double lendingFeeRate, double bondPrice, const char* instrumentId = "",
                        const char* tradeId = "", const char* portfolioKey = "", const char* currency = "CNY");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setValuationCurve)
};
}

// ---------------------------------------------------------------- commodity lending

%feature("docstring") kez::MCommodityLendingAdapter
"MCommodityLendingAdapter(commodity, tradeDate, lendingStartDate, lendingEndDate, quantity, lendingFeeRate,
unitPrice, instrumentId='', tradeId='', portfolioKey='', currency='CNY'): the metric adapter of a quantity
of a commodity ('AU' when None or '') lent from lendingStartDate to lendingEndDate against an annual fee
(lendingFeeRate, decimal) (ProductType_COMMODITY_LENDING, 57). tradeDate ('2025-01-17' when None or '')
must be a readable date but no figure depends on it. unitPrice is in currency per unit; one that is not a
finite number above 0 raises ValueError naming unitPrice. getNotional() is the quantity, getMaturityDate() the lending end date. currency None or ''
reads 'CNY'. Curves (strict setters): setDiscountCurve(curve) (a copy kept), SetPreviousCurve(curve) the
previous day's curve.";
%feature("docstring") kez::MCommodityLendingAdapter::MCommodityLendingAdapter "See the class help.";
KEZ_RATE_FACADE_DOCS(MCommodityLendingAdapter)
KEZ_RATE_FACADE_CREDIT_DOCS(MCommodityLendingAdapter)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MCommodityLendingAdapter, SetPreviousCurve)
KEZ_RATE_STRICT_CURVE_SETTER_DOC(MCommodityLendingAdapter, setDiscountCurve)
%feature("docstring") kez::MCommodityLendingAdapter::setCommodityPrice
"setCommodityPrice(price): the unit price (currency per unit); a price that is not a finite number above 0
raises ValueError naming price (the price held stays).";

namespace kez {
class MCommodityLendingAdapter {
public:
    MCommodityLendingAdapter(const char* commodity, const char* tradeDate, const char* lendingStartDate,
                             const char* lendingEndDate, double quantity, double lendingFeeRate, double unitPrice,
                             const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "",
                             const char* currency = "CNY");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    void setCommodityPrice(double price);
};
}
