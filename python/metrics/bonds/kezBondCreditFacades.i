// Python classes of the metric-adapter facades of bonds, bond forwards, bond futures, CDS and
// credit-linked notes (MBondCreditFacades.hpp). Each owns its core adapter; the products they are
// given are shared with their wrappers or copied by the core adapter, so dropping a product or curve
// object never leaves a facade pointing at nothing.

%include "metrics/framework/kezFacadeCommon.i"

%{
#include "metrics/bonds/MBondCreditFacades.hpp"
#include "bonds/MBond.hpp"
#include "bonds/MBondCurves.hpp"
#include "bonds/MBondDerivatives.hpp"
#include "curves/MCurves.hpp"
#include "bonds/MFixedRateBond.hpp"
#include "bonds/MSwapProducts.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/bonds/BondForwardAdapter.hpp"
#include "kez/metrics/bonds/BondFutureAdapter.hpp"
#include "kez/metrics/bonds/CdsAdapter.hpp"
#include "kez/metrics/bonds/ClnAdapter.hpp"
%}

// A product handle (getHandler() of a product object) is a bare pointer object: any other object,
// a product object of the wrong class included, leaves the overload to SWIG's TypeError.
%typemap(typecheck, precedence=SWIG_TYPECHECK_VOIDPTR) void* cds_handle, void* bond_handle, void* future_handle {
    $1 = ($input == Py_None ||
          (SwigPyObject_Check($input) && ((SwigPyObject*)$input)->ty == $descriptor(void*))) ? 1 : 0;
}

// ---------------------------------------------------------------- docstrings

%define KEZ_BOND_CREDIT_FACADE_CREDIT_DOCS(CLASS)
%feature("docstring") kez::CLASS::calculateCreditRiskMetrics
"The credit records (default probability as a fraction,
exposures and expected loss in currency).";
%enddef

KEZ_BOND_CREDIT_FACADE_DOCS(MBondAdapter)
KEZ_BOND_CREDIT_FACADE_DOCS(MBondForwardAdapter)
KEZ_BOND_CREDIT_FACADE_DOCS(MBondFutureAdapter)
KEZ_BOND_CREDIT_FACADE_DOCS(MCdsAdapter)
KEZ_BOND_CREDIT_FACADE_DOCS(MClnAdapter)
KEZ_BOND_CREDIT_FACADE_CREDIT_DOCS(MBondAdapter)
KEZ_BOND_CREDIT_FACADE_CREDIT_DOCS(MBondForwardAdapter)
KEZ_BOND_CREDIT_FACADE_CREDIT_DOCS(MCdsAdapter)
KEZ_BOND_CREDIT_FACADE_CREDIT_DOCS(MClnAdapter)

%feature("docstring") kez::MBondAdapter
"MBondAdapter(bond, instrumentId='', tradeId='', productType=1): the metric adapter of a bond position over its
own copy of the bond (an MBond, MFixedRateBond or MAmortizingBond, or an MCallableBond). productType is the
ProductType_* code getProductType() reports (1 = ProductType_FRN). None or an object holding no bond raises
ValueError 'FixedRateBond pointer is null' ('CallableBond pointer is null' for the callable overload).
Amounts are in getCurrency(): the one setCurrency gave, else the currency the bond's calendar names (its
centre that is an ISO code, of several the first in alphabetical order: 'USD' for a calendar of 'USD',
'GBP' for one of 'USD' and 'GBP'), else 'CNY'. The curve setters copy the curve.";
%feature("docstring") kez::MBondAdapter::setCurrency
"setCurrency(currency): the currency of every record and flow (an ISO code such as 'USD'); None or ''
goes back to the bond's own (its calendar's currency, else 'CNY').";
%feature("docstring") kez::MBondAdapter::SetBenchmarkCurve
"The benchmark curve (MYieldCurve, MSwapCurve or MBondCurve), copied. None raises
ValueError '<class> pointer is null'; an object holding no curve '<class>::getHandler() returned null pointer.
The curve object may have been disposed or destroyed.'";
%feature("docstring") kez::MBondAdapter::SetSwapCurve
"The swap curve, copied; None and empty objects raise as SetBenchmarkCurve.";
%feature("docstring") kez::MBondAdapter::SetPreviousCurve
"The previous day's curve, copied; None and empty objects raise as SetBenchmarkCurve.";
%feature("docstring") kez::MBondAdapter::setValuationCurve
"The valuation curve, copied; None and empty objects raise as SetBenchmarkCurve.";
%feature("docstring") kez::MBondAdapter::SetCreditCurve
"The issuer's MCreditCurve, copied (an object holding no curve clears it). None raises
ValueError 'MCreditCurve pointer is null'.";
%feature("docstring") kez::MBondAdapter::SetSpreadCurve
"The MBondSpreadCurve, copied (an object holding no curve clears it). None raises
ValueError 'MBondSpreadCurve pointer is null'.";
%feature("docstring") kez::MBondAdapter::SetFundingRate "The funding rate, decimal (0.02 is 2 %).";
%feature("docstring") kez::MBondAdapter::SetRecoveryRate "The recovery rate, a fraction of face.";
%feature("docstring") kez::MBondAdapter::SetReinvestmentRate "The coupon reinvestment rate, decimal.";
%feature("docstring") kez::MBondAdapter::setMarketPrice "The market clean price per 100 of face.";
%feature("docstring") kez::MBondAdapter::setMarketYieldFromTrade "The traded market yield, decimal.";
%feature("docstring") kez::MBondAdapter::setOpeningTradePrice "The opening trade price per 100 of face.";
%feature("docstring") kez::MBondAdapter::setOpeningYield "The opening yield, decimal.";
%feature("docstring") kez::MBondAdapter::setPortfolioKey "Replaces the portfolio key (None is '').";
%feature("docstring") kez::MBondAdapter::addClassification
"Stores or replaces a classification (None is '').";
%feature("docstring") kez::MBondAdapter::getClassification
"The classification stored under the key, as the core adapter answers for a key it
does not hold.";
%feature("docstring") kez::MBondAdapter::calculateKRDMetrics
"Key-rate durations (years per 1 bp) by tenor bucket.";
%feature("docstring") kez::MBondAdapter::calculateCampisiAttribution
"The Campisi return components (fractions of the
bond's value) against the previous day's market data.";
%feature("docstring") kez::MBondAdapter::calculateVaR
"Value at risk in CNY over the horizon (a period text such as
'10D' or '1M'); raises RuntimeError 'VaR calculator not set' without a VaR calculator.";
%feature("docstring") kez::MBondAdapter::calculateES
"Expected shortfall in CNY over the horizon; raises
RuntimeError without a VaR calculator.";
%feature("docstring") kez::MBondAdapter::calculatePFE
"Potential future exposure in CNY at the horizon; raises
RuntimeError 'PFE calculator not set' without a PFE calculator.";
%feature("docstring") kez::MBondAdapter::setPreviousMarketData
"setPreviousMarketData(valuationCurve, benchmarkCurve, price1=0.0, price2=0.0) with two curves of one class
(MYieldCurve, MSwapCurve or MBondCurve), or
setPreviousMarketData(benchmarkCurve, spreadCurve, creditCurve=None, price1=0.0, price2=0.0) with an
MBondSpreadCurve and an optional MCreditCurve: the previous day's market data of the daily attribution, copied;
the two prices are passed on unchanged. None curves raise ValueError '<class> pointer is null' ('<class> or
MBondSpreadCurve pointer is null'); objects holding no curve raise 'prevValuationCurve::getHandler() ...',
'prevBenchmarkCurve::...', 'prevSpreadCurve::...' or 'prevCreditCurve::...'.";

%feature("docstring") kez::MBondForwardAdapter
"MBondForwardAdapter(issueDate, maturityDate, coupon, couponFrequency, issuePrice, forwardDate, notional,
instrumentId='', tradeId='', portfolioKey='', currency='CNY', dayCounter='Act365Fixed', calendar=None): the
metric adapter of a forward on a fixed-rate coupon bond that it builds from these terms. Dates are texts;
coupon is decimal (0.03 is 3 %; NaN or infinite raises ValueError naming coupon); couponFrequency a
Frequency code (1 annual, 2 semiannual, 4 quarterly; 0 Once is refused by the bond); issuePrice per 100
(0 or negative gives 100.0; NaN or infinite raises ValueError naming issuePrice); a forwardDate before
issueDate raises ValueError naming forwardDate; notional is the face amount in currency, negative for a short (PV,
QUANTITY, DV01 and the delivery flow then carry the minus sign; AGGREGATION_WEIGHT is its size); 0, NaN
or an infinite notional raises ValueError naming notional; currency None gives 'CNY'; dayCounter None or
'' gives 'Act365Fixed'.
An MCalendar is checked and takes no part. A forwardDate on or after maturityDate raises ValueError naming
both dates. MARKET_PRICE is the forward clean price per 100 of face: the bond's own flows paid after
forwardDate on the discount curve's factors, carried to forwardDate, less the coupon accrued by then (by
actual days in its period); PV is that price times notional / 100, discounted from forwardDate; DV01 is
the value lost when the discount curve rises 1bp, (PV(-1bp) - PV(+1bp)) / 2 in currency per 1bp (positive
for a long forward, negative for the short), as every DV01 of the library. getProductType() is ProductType_BONDFORWARD.";
%feature("docstring") kez::MBondForwardAdapter::setDiscountCurve
"The discount curve (MYieldCurve, MSwapCurve or MBondCurve), copied. None changes
nothing; an MYieldCurve holding no curve clears it; an MSwapCurve or MBondCurve holding none raises ValueError.";
%feature("docstring") kez::MBondForwardAdapter::SetPreviousCurve
"Accepted and ignored (MYieldCurve, MSwapCurve, MBondCurve or None).";

%feature("docstring") kez::MBondFutureAdapter
"MBondFutureAdapter(future, instrumentId='', tradeId='', productType=2): the metric adapter of a bond-futures
position over its own copy of the contract (an MBondFuture, or the BondFuture handle of its getHandler()).
productType is the ProductType_* code getProductType() reports (2 by default). None, or an object holding no
contract, raises ValueError 'BondFuture pointer is null'. Amounts are CNY.";
%feature("docstring") kez::MBondFutureAdapter::setValuationCurve
"The valuation MYieldCurve, copied (an object holding no curve clears it). None raises
ValueError 'MYieldCurve pointer is null'.";
%feature("docstring") kez::MBondFutureAdapter::setPortfolioKey
"Accepted and ignored; the portfolio key stays as the contract's trade fields give it.";

%feature("docstring") kez::MCdsAdapter
"MCdsAdapter(cds, instrumentId='', tradeId='', portfolioKey=''): the metric adapter of a credit default swap
position (protection buyer), sharing the swap of an MCreditDefaultSwap (or of the CreditDefaultSwap handle of
its getHandler()): the swap lives as long as either. None raises ValueError 'MCreditDefaultSwap pointer is null'
(a None handle 'CreditDefaultSwap pointer is null'). Curves are copied: None changes nothing, an object holding
no curve raises ValueError '<class>::getHandler() returned null pointer. The curve object may have been
disposed or destroyed.' Amounts are in getCurrency() ('CNY' by default).";
%feature("docstring") kez::MClnAdapter
"MClnAdapter(bond, cds, instrumentId='', tradeId='', portfolioKey=''): the metric adapter of a credit-linked
note held as a fixed-rate bond (an MFixedRateBond) plus a credit default swap (an MCreditDefaultSwap), both
shared with their objects; or the two handles of their getHandler(). None raises ValueError 'MFixedRateBond
pointer is null' or 'MCreditDefaultSwap pointer is null' ('FixedRateBond pointer is null', 'CreditDefaultSwap
pointer is null' for handles). Curves are copied, as MCdsAdapter takes them.";

%define KEZ_BOND_CREDIT_FACADE_CURVE_DOCS(CLASS)
%feature("docstring") kez::CLASS::setYieldCurve
"The discount curve (MYieldCurve, MSwapCurve or MBondCurve), copied; None changes nothing.";
%feature("docstring") kez::CLASS::setPrevYieldCurve
"The previous day's discount curve, copied; None changes nothing.";
%feature("docstring") kez::CLASS::setCreditCurve
"The MCreditCurve, copied; None changes nothing.";
%feature("docstring") kez::CLASS::setPrevCreditCurve
"The previous day's MCreditCurve, copied; None changes nothing.";
%feature("docstring") kez::CLASS::setNotional
"The signed notional in currency (negative: a short position).";
%feature("docstring") kez::CLASS::setCurrency "The currency of the amounts (None is '').";
%feature("docstring") kez::CLASS::setPortfolioKey "Replaces the portfolio key (None is '').";
%enddef
KEZ_BOND_CREDIT_FACADE_CURVE_DOCS(MCdsAdapter)
KEZ_BOND_CREDIT_FACADE_CURVE_DOCS(MClnAdapter)
%feature("docstring") kez::MCdsAdapter::setCreditCurveKey
"The market-data identifier of the credit curve in scenarios (None is '').";
%feature("docstring") kez::MCdsAdapter::setDiscountCurveKey
"The market-data identifier of the discount curve in scenarios (None is '').";
%feature("docstring") kez::MCdsAdapter::calculateCdsSchedule
"The premium and protection schedule, in the core's order.";

%feature("docstring") kez::MBondAdapter::MBondAdapter
"Builds the adapter over a copy of the bond of an MBond, MFixedRateBond or MCallableBond; productType is a
ProductType_* code (1 by default).";
%feature("docstring") kez::MBondForwardAdapter::MBondForwardAdapter
"Builds the fixed-rate coupon bond from the terms and the forward adapter over it (see the class text for the
substitutions).";
%feature("docstring") kez::MBondFutureAdapter::MBondFutureAdapter
"Builds the adapter over a copy of the contract of an MBondFuture or of its BondFuture handle; productType is a
ProductType_* code (2 by default).";
%feature("docstring") kez::MCdsAdapter::MCdsAdapter
"Builds the adapter over the swap of an MCreditDefaultSwap or of its handle (shared); the three identifier texts
default to ''.";
%feature("docstring") kez::MClnAdapter::MClnAdapter
"Builds the adapter over the bond of an MFixedRateBond and the swap of an MCreditDefaultSwap (both shared), or
over their two handles; the three identifier texts default to ''.";

// ---------------------------------------------------------------- classes

namespace kez {

class MBondAdapter {
public:
    MBondAdapter(kez::MBond* bond, const char* instrumentId = "", const char* tradeId = "", int productType = 1);
    MBondAdapter(kez::MFixedRateBond* bond, const char* instrumentId = "", const char* tradeId = "",
                 int productType = 1);
    MBondAdapter(kez::MCallableBond* bond, const char* instrumentId = "", const char* tradeId = "",
                 int productType = 1);
    KEZ_FACADE_IDS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_KRD
    KEZ_FACADE_PORTFOLIO_KEY
    KEZ_FACADE_CURVE_SETTER(SetBenchmarkCurve)
    KEZ_FACADE_CURVE_SETTER(SetSwapCurve)
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
    KEZ_FACADE_CURVE_SETTER(setValuationCurve)
    void SetCreditCurve(kez::MCreditCurve* curve);
    void SetSpreadCurve(kez::MBondSpreadCurve* curve);
    void setCurrency(const char* currency);
    void SetFundingRate(double rate);
    void SetRecoveryRate(double rate);
    void SetReinvestmentRate(double rate);
    void setMarketPrice(double price);
    void setMarketYieldFromTrade(double yield);
    void setOpeningTradePrice(double price);
    void setOpeningYield(double yield);
    void addClassification(const char* key, const char* value);
    const char* getClassification(const char* key);
    std::vector<kez::metrics::MetricResult> calculateCampisiAttribution();
    double calculateVaR(const char* horizon, double confidence = 0.95);
    double calculateES(const char* horizon, double confidence = 0.95);
    double calculatePFE(const char* horizon, double confidence = 0.95);
    void setPreviousMarketData(kez::MYieldCurve* valuationCurve, kez::MYieldCurve* benchmarkCurve,
                               double price1 = 0.0, double price2 = 0.0);
    void setPreviousMarketData(kez::MSwapCurve* valuationCurve, kez::MSwapCurve* benchmarkCurve,
                               double price1 = 0.0, double price2 = 0.0);
    void setPreviousMarketData(kez::MBondCurve* valuationCurve, kez::MBondCurve* benchmarkCurve,
                               double price1 = 0.0, double price2 = 0.0);
    void setPreviousMarketData(kez::MYieldCurve* benchmarkCurve, kez::MBondSpreadCurve* spreadCurve,
                               kez::MCreditCurve* creditCurve = nullptr, double price1 = 0.0, double price2 = 0.0);
    void setPreviousMarketData(kez::MSwapCurve* benchmarkCurve, kez::MBondSpreadCurve* spreadCurve,
                               kez::MCreditCurve* creditCurve = nullptr, double price1 = 0.0, double price2 = 0.0);
    void setPreviousMarketData(kez::MBondCurve* benchmarkCurve, kez::MBondSpreadCurve* spreadCurve,
                               kez::MCreditCurve* creditCurve = nullptr, double price1 = 0.0, double price2 = 0.0);
};

class MBondForwardAdapter {
public:
    MBondForwardAdapter(const char* issueDate, const char* maturityDate, double coupon, int couponFrequency,
                        double issuePrice, const char* forwardDate, double notional, const char* instrumentId = "",
                        const char* tradeId = "", const char* portfolioKey = "", const char* currency = "CNY",
                        const char* dayCounter = "Act365Fixed", kez::MCalendar* calendar = nullptr);
    KEZ_FACADE_IDS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(SetPreviousCurve)
};

class MBondFutureAdapter {
public:
    MBondFutureAdapter(kez::MBondFuture* future, const char* instrumentId = "", const char* tradeId = "",
                       int productType = 2);
    MBondFutureAdapter(void* future_handle, const char* instrumentId = "", const char* tradeId = "",
                       int productType = 2);
    KEZ_FACADE_IDS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    void setValuationCurve(kez::MYieldCurve* curve);
    void setPortfolioKey(const char* key);
};

class MCdsAdapter {
public:
    MCdsAdapter(kez::MCreditDefaultSwap* cds, const char* instrumentId = "", const char* tradeId = "",
                const char* portfolioKey = "");
    MCdsAdapter(void* cds_handle, const char* instrumentId = "", const char* tradeId = "",
                const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_PORTFOLIO_KEY
    KEZ_FACADE_CURVE_SETTER(setYieldCurve)
    KEZ_FACADE_CURVE_SETTER(setPrevYieldCurve)
    void setCreditCurve(kez::MCreditCurve* curve);
    void setPrevCreditCurve(kez::MCreditCurve* curve);
    void setNotional(double notional);
    void setCurrency(const char* currency);
    void setCreditCurveKey(const char* key);
    void setDiscountCurveKey(const char* key);
    std::vector<kez::metrics::CdsScheduleRow> calculateCdsSchedule();
};

class MClnAdapter {
public:
    MClnAdapter(kez::MFixedRateBond* bond, kez::MCreditDefaultSwap* cds, const char* instrumentId = "",
                const char* tradeId = "", const char* portfolioKey = "");
    MClnAdapter(void* bond_handle, void* cds_handle, const char* instrumentId = "", const char* tradeId = "",
                const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_PORTFOLIO_KEY
    KEZ_FACADE_CURVE_SETTER(setYieldCurve)
    KEZ_FACADE_CURVE_SETTER(setPrevYieldCurve)
    void setCreditCurve(kez::MCreditCurve* curve);
    void setPrevCreditCurve(kez::MCreditCurve* curve);
    void setNotional(double notional);
    void setCurrency(const char* currency);
};

} // namespace kez

%clear void* trs_handle, void* cds_handle, void* bond_handle, void* future_handle;
