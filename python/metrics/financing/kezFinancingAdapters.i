// Python classes of the financing position adapters: total-return swaps on a price and on a bond,
// and bond lending. Swaps come in as their wrappers (or shared-pointer objects), bonds and curves as
// wrappers or their getHandler() handles.

%include "metrics/framework/kezAdapterCommon.i"

%{
#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/financing/BondTRSAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Date.hpp"
#include "CurveHandles.hpp"
#include "metrics/financing/FinancingAdaptersAccess.hpp"
#include "bonds/MSwapProducts.hpp"
%}

%feature("docstring") kez::metrics::TRSAdapter
"TRSAdapter(trs, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of a total-return
swap on an equity, fund or commodity price (an MTotalReturnSwap or its TotalReturnSwapSharedPtr, shared:
the adapter sees later changes of the swap). None raises ValueError 'TRSAdapter: trs parameter is null'.
setDiscountCurve / setFundingCurve (MYieldCurve or handle, shared; None clears) must both be set before
anything is valued. Amounts are in the swap's currency. calculateValuationMetrics(): NPV, PV,
MARKET_VALUE, FAIR_VALUE, IMPLIED_PRICE (PV per unit notional), QUANTITY, AGGREGATION_WEIGHT,
TRADE_PRICE, MARKET_PRICE (underlying price), COST_BASIS (0), UNREALIZED_PNL, MTM_PNL,
FUNDING_RATE_TRADE and FUNDING_RATE_MARKET (percent). calculateRiskMetrics(): DV01 (per 1bp of the
discount curve, positive when the position gains as rates fall) and DELTA (per unit of underlying
price); the swap's own current price is never moved. calculateAttributionMetrics(): START_MARKET_VALUE,
DAILY_PNL (against setPrevPV), MTM_PNL, PRICE_CHANGE_PNL (0, flagged PLACEHOLDER), TOTAL_PNL.
calculateCarryMetrics(): CARRY_PNL and THEORETICAL_CARRY, the funding still to be paid per remaining
day. calculateCashflows(): [total-return flows, funding flows] after the discount curve's date.
setUnderlyingPrice(p) sets the swap's current price (NaN raises ValueError); setTradePrice(p) and
setContractFixedRate(r, decimal) clear on 0 or below. setUnderlyingInfo(id, type) names the underlying
in the scenario's prices (type EQUITYSPOT/EQUITY, COMMODITYFUTURE/COMMODITY or FUND, any case).
reprice(scenario) -> float: captureBasePV()'s snapshot (else the value on the adapter's curves) for a
VaR base scenario; otherwise the swap at the scenario's underlying price (when positive) on the
scenario's '<currency>_SWAP' curve as discount and funding curve, else on the adapter's curves. The
shared swap keeps its own current price; raises RuntimeError when no curve is available.";

%feature("docstring") kez::metrics::BondTRSAdapter
"BondTRSAdapter(bond_trs, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of a bond
total-return swap (an MBondTRS or its BondTotalReturnSwapSharedPtr, shared). None raises ValueError
'BondTRSAdapter: bondTrs parameter is null'. One curve, setDiscountCurve (MYieldCurve or handle, shared;
None clears), discounts every leg. Prices are per 100 of face in the records. calculateValuationMetrics():
NPV, PV, MARKET_VALUE, IMPLIED_PRICE, AGGREGATION_WEIGHT, QUANTITY, MARKET_PRICE (full price),
TRADE_PRICE, COST_BASIS (0), MTM_PNL, FUNDING_RATE_TRADE and FUNDING_RATE_MARKET (percent).
calculateRiskMetrics(): DV01 (per 1bp) and DELTA (per point of clean price); the swap's clean price is
never moved. calculateAttributionMetrics(): DAILY_PNL once setPrevPV was called.
calculateCarryMetrics(): CARRY_PNL, one day of coupon less funding (365-day year), signed by direction.
calculateCashflows(): [capital and coupon flows, funding flows], empty legs left out.
reprice(scenario) -> float: captureBasePV()'s snapshot for a VaR base scenario; otherwise the swap at
the scenario's clean price for its bond (per 100, when positive) on its 'CNH_SWAP', else 'CNY_SWAP',
else first curve, else on the adapter's curve. The shared swap keeps its own clean price; raises
RuntimeError when no curve is available.";

%feature("docstring") kez::metrics::BondLendingAdapter
"BondLendingAdapter(bond, start_date, end_date, notional, lending_fee_rate, lending_price,
instrument_id='', trade_id='', portfolio_key='', currency='CNY'): the metric adapter of a fixed-rate
bond (MFixedRateBond or its handle, shared) lent from start_date to end_date (date texts) for notional
face against an annual fee lending_fee_rate (decimal) paid at the end. lending_price (per 100) of 0 or
below means 100. None raises ValueError 'BondLendingAdapter: bond parameter is null'; NaN terms, a notional
that is not a finite amount above 0 and a start after the end raise ValueError naming them. Curves (MYieldCurve or handle) are copied:
setValuationCurve values the bond, setDiscountCurve discounts the fee, SetPreviousCurve serves the daily
PnL; None clears. calculateValuationMetrics(): PV, MARKET_VALUE, AGGREGATION_WEIGHT, COLLATERAL_VALUE
(bond value), REPO_INCOME (fee PV), QUANTITY, MARKET_PRICE (dirty price, percent), TRADE_PRICE.
calculateRiskMetrics(): DV01 per 1bp of the valuation curve. calculateCashflows(discount=False): one leg,
LENDING_FEE then BOND_RETURN on the end date.";

KEZ_ADAPTER_METHOD_DOCS(TRSAdapter)
KEZ_ADAPTER_METHOD_DOCS(BondTRSAdapter)
KEZ_ADAPTER_METHOD_DOCS(trs::SwapAdapter)
KEZ_ADAPTER_METHOD_DOCS(BondLendingAdapter)
KEZ_ADAPTER_REPRICING_DOCS(TRSAdapter)
KEZ_ADAPTER_REPRICING_DOCS(BondTRSAdapter)
%pythoncode %{
# The texts of the answers the swap base gives each total-return swap adapter in its own words.
_kez_trs_base_docs = {
    "TRSAdapter": {"captureBasePV": "captureBasePV(): keeps the PV on the adapter's two curves for the VaR base scenario (nothing without both curves)."},
    "BondTRSAdapter": {"captureBasePV": "captureBasePV(): keeps the PV on the adapter's curve for the VaR base scenario (nothing without a curve)."},
}
%}
%feature("docstring") kez::metrics::TRSAdapter::setUnderlyingPrice "setUnderlyingPrice(price): the underlying's current price on the shared swap (currency per unit); NaN raises ValueError.";
%feature("docstring") kez::metrics::TRSAdapter::setTradePrice "setTradePrice(price): the underlying price at inception; 0 or below clears it.";
%feature("docstring") kez::metrics::TRSAdapter::getTradePrice "getTradePrice() -> float: the underlying price at inception (0 until set).";
%feature("docstring") kez::metrics::TRSAdapter::setContractFixedRate "setContractFixedRate(rate): the contract's fixed funding rate, decimal (0.025 is 2.5%); 0 or below clears it.";
%feature("docstring") kez::metrics::TRSAdapter::getContractFixedRate "getContractFixedRate() -> float: the contract's fixed funding rate, decimal.";
%feature("docstring") kez::metrics::TRSAdapter::setUnderlyingInfo "setUnderlyingInfo(id, type): the underlying's identifier and type texts.";
%feature("docstring") kez::metrics::trs::SwapAdapter::setPrevPV "setPrevPV(pv): yesterday's PV in currency, the start of DAILY_PNL; NaN raises ValueError.";
%feature("docstring") kez::metrics::BondTRSAdapter::setContractFixedRate "setContractFixedRate(rate): the contract's funding rate, decimal; it replaces the swap's own in FUNDING_RATE_TRADE whatever its value (0 removes the record); NaN raises ValueError.";
%feature("docstring") kez::metrics::BondTRSAdapter::getContractFixedRate "getContractFixedRate() -> float: the contract's funding rate, decimal.";
%feature("docstring") kez::metrics::trs::SwapAdapter::setPortfolioKey "setPortfolioKey(key): replaces the portfolio key.";
%feature("docstring") kez::metrics::BondTRSAdapter::setValuationDate "setValuationDate(date): a date text; also the shared swap's valuation date.";
%feature("docstring") kez::metrics::BondLendingAdapter::setPortfolioKey "setPortfolioKey(key): replaces the portfolio key.";

%ignore kez::metrics::TRSAdapter::TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs,
                                             const std::string& instrumentId = "", const std::string& tradeId = "",
                                             const std::string& portfolioKey = "");
%ignore kez::metrics::TRSAdapter::TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs,
                                             const boost::shared_ptr<ITRSUnderlying>& underlying,
                                             const std::string& instrumentId = "", const std::string& tradeId = "",
                                             const std::string& portfolioKey = "");
%ignore kez::metrics::TRSAdapter::setFundingCurve;
%ignore kez::metrics::TRSAdapter::getTrs;
%ignore kez::metrics::TRSAdapter::calculatePriceWithCurve;
%ignore kez::metrics::TRSAdapter::reprice;
%ignore kez::metrics::BondTRSAdapter::BondTRSAdapter(const boost::shared_ptr<BondTotalReturnSwap>& bondTrs,
                                                     const std::string& instrumentId = "",
                                                     const std::string& tradeId = "",
                                                     const std::string& portfolioKey = "");
%ignore kez::metrics::BondTRSAdapter::setValuationDate(const Date& date);
%ignore kez::metrics::BondTRSAdapter::getBondTrs;
%ignore kez::metrics::BondTRSAdapter::calculatePriceWithCurve;
%ignore kez::metrics::BondTRSAdapter::reprice;
%ignore kez::metrics::BondLendingAdapter::BondLendingAdapter(
    const boost::shared_ptr<FixedRateBond>& bond, const Date& startDate, const Date& endDate, double notional,
    double lendingFeeRate, double lendingPrice, const std::string& instrumentId = "", const std::string& tradeId = "",
    const std::string& portfolioKey = "", const std::string& currency = "CNY");
%ignore kez::metrics::BondLendingAdapter::setValuationCurve;
%ignore kez::metrics::BondLendingAdapter::setDiscountCurve;
%ignore kez::metrics::BondLendingAdapter::SetPreviousCurve;
%ignore kez::metrics::BondLendingAdapter::calculatePriceWithCurve;
%ignore kez::metrics::BondLendingAdapter::getValuationCurve;
%ignore kez::metrics::BondLendingAdapter::makeLendingFlow;
%ignore kez::metrics::BondLendingAdapter::lendingYears;
%ignore kez::metrics::BondLendingAdapter::lendingDiscountFactor;
%ignore kez::metrics::BondLendingAdapter::lendingFeePV;
%ignore kez::metrics::BondLendingAdapter::checkLendingTerms;
// The swap base of the two total-return swap adapters: each shows its methods as its own (kezAdapterBases.i).
%ignore kez::metrics::trs::makeSwapRecord;
%ignore kez::metrics::trs::SwapAdapter::setDiscountCurve;
%ignore kez::metrics::trs::SwapAdapter::getValuationCurve;
%include "kez/metrics/financing/TrsAdapterSupport.hpp"
%template(TrsSwapAdapterTotalReturnSwap) kez::metrics::trs::SwapAdapter<kez::TotalReturnSwap>;
%template(TrsSwapAdapterBondTotalReturnSwap) kez::metrics::trs::SwapAdapter<kez::BondTotalReturnSwap>;
%include "kez/metrics/financing/TRSAdapter.hpp"
%include "kez/metrics/financing/BondTRSAdapter.hpp"
%include "kez/metrics/financing/BondLendingAdapter.hpp"

%extend kez::metrics::TRSAdapter {
    TRSAdapter(const kez::TotalReturnSwapSharedPtr& trs, const std::string& instrumentId = "",
               const std::string& tradeId = "", const std::string& portfolioKey = "") {
        return kez::metricsNewTRSAdapter(trs, instrumentId, tradeId, portfolioKey);
    }
    KEZ_ADAPTER_SHARED_CURVE(TRSAdapter, setDiscountCurve)
    KEZ_ADAPTER_SHARED_CURVE(TRSAdapter, setFundingCurve)
    KEZ_ADAPTER_COMMON(TRSAdapter)
}

%extend kez::metrics::BondTRSAdapter {
    BondTRSAdapter(const kez::BondTotalReturnSwapSharedPtr& bondTrs, const std::string& instrumentId = "",
                   const std::string& tradeId = "", const std::string& portfolioKey = "") {
        return kez::metricsNewBondTRSAdapter(bondTrs, instrumentId, tradeId, portfolioKey);
    }
    KEZ_ADAPTER_SHARED_CURVE(BondTRSAdapter, setDiscountCurve)
    KEZ_ADAPTER_COMMON(BondTRSAdapter)
    void setValuationDate(const std::string& date) {
        $self->setValuationDate(kez::metricsFinancingDate(date, "BondTRSAdapter.setValuationDate (date)"));
    }
}

%extend kez::metrics::BondLendingAdapter {
    BondLendingAdapter(void* bond, const std::string& startDate, const std::string& endDate, double notional,
                       double lendingFeeRate, double lendingPrice, const std::string& instrumentId = "",
                       const std::string& tradeId = "", const std::string& portfolioKey = "",
                       const std::string& currency = "CNY") {
        return kez::metricsNewBondLendingAdapter(bond, startDate, endDate, notional, lendingFeeRate, lendingPrice,
                                                 instrumentId, tradeId, portfolioKey, currency);
    }
    KEZ_ADAPTER_CURVE(BondLendingAdapter, setValuationCurve)
    KEZ_ADAPTER_CURVE(BondLendingAdapter, setDiscountCurve)
    KEZ_ADAPTER_CURVE(BondLendingAdapter, SetPreviousCurve)
    double priceWithCurveHandle(void* curve) const {
        return $self->calculatePriceWithCurve(
            kez::curveFromHandle(curve, "BondLendingAdapter.calculatePriceWithCurve (curve)", true).get());
    }
    kez::YieldCurveSharedPtr valuationCurveShared() const { return kez::YieldCurveSharedPtr($self->getValuationCurve()); }
}

// Wrappers go wherever a handle or a shared-pointer object does; anything else raises TypeError
// naming the argument before it reaches C++.
%pythoncode %{
_kez_adapter_setup(TRSAdapter, [("trs", None)] + _KEZ_IDS, ["setDiscountCurve", "setFundingCurve"],
                   "getTrsSharedPtr", TotalReturnSwapSharedPtr)
_kez_adapter_setup(BondTRSAdapter, [("bond_trs", None)] + _KEZ_IDS, ["setDiscountCurve"], "getBondTrsSharedPtr",
                   BondTotalReturnSwapSharedPtr)
_kez_adapter_setup(BondLendingAdapter,
                   [("bond", None), ("start_date", None), ("end_date", None), ("notional", None),
                    ("lending_fee_rate", None), ("lending_price", None)] + _KEZ_IDS + [("currency", "CNY")],
                   ["setValuationCurve", "setDiscountCurve", "SetPreviousCurve"])
%}
