// Python metric-adapter classes of financing positions (MRepoAdapter, MLoanAndDeposAdapter,
// MFRAAdapter, MDiroDiscountAdapter, MDiroRepoAdapter, MBondLendingAdapter, MCommodityLendingAdapter,
// MTRSAdapter, MBondTRSAdapter): each owns its core adapter and shares with it what it was given, so
// dropping a product, curve or calendar object never leaves the adapter pointing at nothing. The C++
// side is MFinancingFacades.hpp; only what is declared here reaches Python.

%include "metrics/framework/kezFacadeCommon.i"

%{
#include "metrics/financing/MFinancingFacades.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "bonds/MFunding.hpp"
#include "bonds/MSwapProducts.hpp"
%}

// A swap handle (getHandler() of a swap object) is a bare pointer object: any other object, a swap
// object of the wrong class included, leaves the overload to SWIG's TypeError.
%typemap(typecheck, precedence=SWIG_TYPECHECK_VOIDPTR) void* trs_handle {
    $1 = ($input == Py_None ||
          (SwigPyObject_Check($input) && ((SwigPyObject*)$input)->ty == $descriptor(void*))) ? 1 : 0;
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

// ---------------------------------------------------------------- FRA

%feature("docstring") kez::MFRAAdapter
"MFRAAdapter(referenceDate, startDate, endDate, notional, fraRate, instrumentId='', tradeId='',
portfolioKey='', currency='CNY', dayCount='Act365Fixed', tenor='3M', calendar=None): the metric adapter of a
forward rate agreement (ProductType_FRA, 48) that it builds itself from startDate to endDate (date texts)
at fraRate (decimal) on the notional (currency units; getNotional() is its absolute value), the reference
rate of the tenor ('3M' when None or ''), on the calendar (an MCalendar, shared; None: a calendar of
weekdays). dayCount: a name MDayCounter takes (any case, blanks trimmed), e.g. 'Act360', 'ACT/360',
'Actual/360', 'A360', 'Act365Fixed', 'ACT/365F', '30/360' (30E/360 ISDA), 'Thirty360'; the accrual and
the forward's period run on it. None keeps Act365Fixed; a text the table lacks (or 'None') raises
ValueError naming dayCount and the text.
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

// ---------------------------------------------------------------- total-return swaps

KEZ_BOND_CREDIT_FACADE_DOCS(MTRSAdapter)
KEZ_BOND_CREDIT_FACADE_DOCS(MBondTRSAdapter)

%feature("docstring") kez::MTRSAdapter
"MTRSAdapter(trs, instrumentId='', tradeId='', portfolioKey=''): the metric adapter of a total-return swap on a
price, over the swap itself (an MTotalReturnSwap, or the TotalReturnSwap handle of its getHandler()), shared:
price changes made through the swap object reach the adapter and the reverse. None raises ValueError
'MTotalReturnSwap pointer is null' (a None handle 'TotalReturnSwap pointer is null'); a handle of another class
or of a swap object that is gone raises TypeError. getProductType() is ProductType_TRS. The metric lists never
raise: a failure of the core gives an empty tuple.";
%feature("docstring") kez::MTRSAdapter::setDiscountCurve
"The discount curve, an MYieldCurve, MSwapCurve or MBondCurve, shared with its object
(not copied). None changes nothing; an object holding no curve raises ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.'";
%feature("docstring") kez::MTRSAdapter::setFundingCurve
"The funding curve, as setDiscountCurve takes it (shared; None changes nothing).";
%feature("docstring") kez::MTRSAdapter::setUnderlyingPrice
"The underlying's current price (currency per unit) on the shared swap.";

%feature("docstring") kez::MBondTRSAdapter
"MBondTRSAdapter(bond_trs, instrumentId='', tradeId='', portfolioKey=''): the metric adapter of a bond
total-return swap (an MBondTRS), sharing its swap: clean-price and date changes made through either act on the
same swap. None raises ValueError 'MBondTRS pointer is null'. getProductType() is ProductType_BOND_TRS. The
metric lists never raise: a failure of the core gives an empty tuple. Prices are per 100 of face.";
%feature("docstring") kez::MBondTRSAdapter::setDiscountCurve
"The one curve of every leg, an MYieldCurve, MSwapCurve or MBondCurve, shared with its
object. None changes nothing; an object holding no curve raises ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.'";
%feature("docstring") kez::MBondTRSAdapter::setFundingCurve
"Accepted and ignored (an MYieldCurve or None); the swap funds at its own rate.";
%feature("docstring") kez::MBondTRSAdapter::setCurrentCleanPrice
"The bond's current clean price per 100 of face, on the shared swap.";
%feature("docstring") kez::MBondTRSAdapter::setPrevPV
"Yesterday's PV in currency, the start of the daily P&L.";
%feature("docstring") kez::MBondTRSAdapter::setValuationDate
"A date text ('2024/06/30', '2024-06-30'); moves the valuation date of the adapter and
of the shared swap. None or '' changes nothing; a text that is no date raises.";

%feature("docstring") kez::MTRSAdapter::MTRSAdapter
"Builds the adapter over the swap of an MTotalReturnSwap (shared) or of its TotalReturnSwap handle; the three
identifier texts default to ''.";
%feature("docstring") kez::MBondTRSAdapter::MBondTRSAdapter
"Builds the adapter over the swap of an MBondTRS (shared); the three identifier texts default to ''.";

namespace kez {

class MTRSAdapter {
public:
    MTRSAdapter(kez::MTotalReturnSwap* trs, const char* instrumentId = "", const char* tradeId = "",
                const char* portfolioKey = "");
    MTRSAdapter(void* trs_handle, const char* instrumentId = "", const char* tradeId = "",
                const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setFundingCurve)
    void setUnderlyingPrice(double price);
};

class MBondTRSAdapter {
public:
    MBondTRSAdapter(kez::MBondTRS* bond_trs, const char* instrumentId = "", const char* tradeId = "",
                    const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_RATE_INFO
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    void setFundingCurve(kez::MYieldCurve* curve);
    void setCurrentCleanPrice(double price);
    void setPrevPV(double pv);
    void setValuationDate(const char* date);
};

} // namespace kez
