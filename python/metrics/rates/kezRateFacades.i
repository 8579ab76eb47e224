// Python metric-adapter classes of rate positions (MVanillaSwapAdapter, MXCurrencySwapAdapter,
// MBasisSwapAdapter): each owns its core adapter and shares with it what it was given, so dropping a
// product, curve, calendar or calculator object never leaves the adapter pointing at nothing. The
// C++ side is MRateFacades.hpp; only what is declared here reaches Python.

%include "metrics/framework/kezFacadeCommon.i"

%{
#include "metrics/rates/MRateFacades.hpp"
%}

// The basis swap's curve setters ignore None.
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
setTermLegEstimationCurve, setTermLegDiscountCurve (copies kept); the previous day's curves:
setPreviousBaseLegEstimationCurve, setPreviousBaseLegDiscountCurve, setPreviousTermLegEstimationCurve,
setPreviousTermLegDiscountCurve (one per role) and SetPreviousCurve (one curve for every role not given its
own, only on a swap whose four curves are one curve: on legs valued on different curves
calculateAttributionMetrics raises ValueError naming SetPreviousCurve). DAILY_PNL = PV on today's four
curves - PV on the previous four; a role with no previous curve at all (another having one) leaves it
NaN, PLACEHOLDER, naming the setters missing.";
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
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, setPreviousBaseLegEstimationCurve)
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, setPreviousBaseLegDiscountCurve)
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, setPreviousTermLegEstimationCurve)
KEZ_RATE_LENIENT_CURVE_SETTER_DOC(MBasisSwapAdapter, setPreviousTermLegDiscountCurve)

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
    KEZ_FACADE_CURVE_SETTER(setPreviousBaseLegEstimationCurve)
    KEZ_FACADE_CURVE_SETTER(setPreviousBaseLegDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setPreviousTermLegEstimationCurve)
    KEZ_FACADE_CURVE_SETTER(setPreviousTermLegDiscountCurve)
};
}
