// Python classes MFXForwardSwapAdapter and MFXNDFAdapter: each builds and owns one core FX forward
// or NDF adapter from a product wrapper (or a bare product) and forwards the metric calls to it.

%include "metrics/framework/kezFacadeCommon.i"

%{
#include "metrics/fx/MFXLinearFacades.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "options/MFXSwaps.hpp"
%}

// ---- MFXForwardSwapAdapter ----

%feature("docstring") kez::MFXForwardSwapAdapter
"MFXForwardSwapAdapter(product, instrument_id='', trade_id='', portfolio_key='')
The metric adapter of
one FX outright forward (an MFXForwardOutright) or FX swap (an MFXSwap) position. The adapter shares the
product with its wrapper, so the wrapper may be dropped or disposed of afterwards. None, or a wrapper
that holds no product, raises ValueError 'FXForwardOutright pointer is null' (None picks the forward
form) or 'FXSwap pointer is null'; an object of another class raises TypeError. A text given as None
is ''. Values are in the pair's term currency (CCY2), rates in CCY2 per CCY1.
Feed with setDiscountCurve(curve) (the CCY2 discount curve), setForwardPointsCurve(points_curve) and
setPreviousState(previous_spot, previous_pv) (the previous day, for the P&L split).
getMaturityDate() is always '' and setPortfolioKey(key) changes nothing.
DELTA (leg CCY1) is N - PV / S in the first currency, N the signed CCY1 amount, PV the CCY2 value and S the
spot: the record keeps the value's CCY1 equivalent out of the hedge, close to a premium-adjusted delta
(N K / F) but not equal to one, and it is not dPV/dS. 'Delta CCY2' (leg CCY2) is the plain delta
N, undiscounted; dPV/dS in CCY1 units is N x DF2(delivery) with the forward points held when spot moves,
and N x DF1(delivery) with the forward moving by covered interest parity. Hedge dPV/dS with the
plain delta times that discount factor. PV, DV01 and the greeks need setForwardPointsCurve and a discount curve: without them the
valuation list holds only the QUANTITY records and the risk list DELTA, GAMMA, VEGA and FORWARD_DELTA at
0.0 marked PLACEHOLDER ('points or discount curve not set'), with no PV record.";
%feature("docstring") kez::MFXForwardSwapAdapter::MFXForwardSwapAdapter
"MFXForwardSwapAdapter(product, instrument_id='', trade_id='', portfolio_key='')
product: an MFXForwardOutright or MFXSwap (shared with it), or the bare product object (copied).
instrument_id: the pair code ('USDCNY' or 'USD/CNY') names the currencies when it is one.";
%feature("docstring") kez::MFXForwardSwapAdapter::calculateValuationMetrics
"calculateValuationMetrics() -> MetricResultVector
PV and market value (CCY2), quantities per leg, the
trade and market forward rates (CCY2 per CCY1) and the P&L records (CCY2).";
%feature("docstring") kez::MFXForwardSwapAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> MetricResultVector
Deltas, forward deltas and gammas to the spot, one
record per currency of the pair and in that currency (gamma per unit of spot, 0 for a linear position),
vega per volatility point (0.01; 0), DV01 (CCY2 per 1bp of the discount curve), the two rhos (CCY2 per
1 %, 0.01, of the domestic rate) and theta (CCY2 per day). Each record's currency field names the
currency of its figure. DELTA in CCY1 is N - PV / S, not dPV/dS; 'Delta CCY2' is the plain delta
N, undiscounted; dPV/dS is N x DF2(delivery) with the forward points held (see help(MFXForwardSwapAdapter)).";
%feature("docstring") kez::MFXForwardSwapAdapter::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector
The day's P&L (CCY2) split into spot, forward-point,
rate and time effects against the state given to setPreviousState; empty parts without one.";
%feature("docstring") kez::MFXForwardSwapAdapter::calculateCarryMetrics
"calculateCarryMetrics() -> MetricResultVector
Carry and roll-down records (CCY2).";
%feature("docstring") kez::MFXForwardSwapAdapter::setDiscountCurve
"setDiscountCurve(curve)
The CCY2 discount curve, an MYieldCurve, MSwapCurve or MBondCurve (kept
with the adapter and its product). None raises ValueError 'MYieldCurve pointer is null'; a wrapper that
holds no curve raises ValueError '<class>::getHandler() returned null pointer. The curve object may have
been disposed or destroyed.'; another class raises TypeError.";
%feature("docstring") kez::MFXForwardSwapAdapter::setForwardPointsCurve
"setForwardPointsCurve(curve)
The pair's forward-points curve, an MFXForwardPointsCurve (kept with the
adapter). None raises ValueError 'MFXForwardPointsCurve pointer is null'; a wrapper that holds no curve
clears the adapter's forward-points curve.";
%feature("docstring") kez::MFXForwardSwapAdapter::setPreviousState
"setPreviousState(previous_spot, previous_pv)
The previous day's spot (CCY2 per CCY1) and present value
(CCY2), both required; a later call replaces them.";
%feature("docstring") kez::MFXForwardSwapAdapter::getMaturityDate "getMaturityDate() -> str
Always ''.";
%feature("docstring") kez::MFXForwardSwapAdapter::setPortfolioKey
"setPortfolioKey(key)
Accepted and ignored; getPortfolioKey() keeps the constructor's key.";
KEZ_FXO_FACADE_ID_DOCS(MFXForwardSwapAdapter)

// ---- MFXNDFAdapter ----

%feature("docstring") kez::MFXNDFAdapter
"MFXNDFAdapter(ndf, instrument_id='', trade_id='', portfolio_key='')
The metric adapter of one
non-deliverable forward position (an MFXNDF, shared with it, so the wrapper may be dropped afterwards).
None raises ValueError 'FXNDF pointer is null'; another class TypeError; a text given as None is ''.
PV in the term currency (CCY2), also when the NDF settles in another currency, and every value record's
currency field says CCY2; the settlement flow is labelled with the settlement currency.
Feed with setDiscountCurve(curve), setForwardPointsCurve(points_curve), setFxRate(spot) and
setPreviousState(previous_spot, previous_pv). getMaturityDate() is always '' and setPortfolioKey(key)
changes nothing.";
%feature("docstring") kez::MFXNDFAdapter::MFXNDFAdapter
"MFXNDFAdapter(ndf, instrument_id='', trade_id='', portfolio_key='')
ndf: an MFXNDF (shared with it) or the bare product object (copied).";
%feature("docstring") kez::MFXNDFAdapter::calculateValuationMetrics
"calculateValuationMetrics() -> MetricResultVector
PV and market value (CCY2), notional, the contract and
market forward rates (CCY2 per CCY1) and the P&L records (CCY2).";
%feature("docstring") kez::MFXNDFAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> MetricResultVector
Spot deltas and gammas, one record per currency of the
pair and in that currency (gamma per unit of spot, 0), vega per volatility point (0.01; 0), DV01 and one
rho per currency (CCY2 per 1bp, 0.0001, of the bumped curve) and theta (CCY2 per day).";
%feature("docstring") kez::MFXNDFAdapter::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector
The day's P&L (CCY2) split against the state given
to setPreviousState.";
%feature("docstring") kez::MFXNDFAdapter::calculateCarryMetrics
"calculateCarryMetrics() -> MetricResultVector
Carry records (CCY2).";
%feature("docstring") kez::MFXNDFAdapter::setDiscountCurve
"setDiscountCurve(curve)
The settlement discount curve, an MYieldCurve, MSwapCurve or MBondCurve (kept
with the adapter and its product). None raises ValueError 'MYieldCurve pointer is null'; a wrapper that
holds no curve raises ValueError '<class>::getHandler() returned null pointer. The curve object may have
been disposed or destroyed.'; another class raises TypeError.";
%feature("docstring") kez::MFXNDFAdapter::setForwardPointsCurve
"setForwardPointsCurve(curve)
The pair's forward-points curve, an MFXForwardPointsCurve (kept with the
adapter). None raises ValueError 'MFXForwardPointsCurve pointer is null'; a wrapper that holds no curve
clears the adapter's forward-points curve.";
%feature("docstring") kez::MFXNDFAdapter::setPreviousState
"setPreviousState(previous_spot, previous_pv)
The previous day's spot (CCY2 per CCY1) and present value
(CCY2), both required; a later call replaces them.";
%feature("docstring") kez::MFXNDFAdapter::setFxRate
"setFxRate(rate)
The current spot (CCY2 per CCY1); NaN, zero, negative and infinite rates raise ValueError naming the
fx rate. Until it is set the spot comes from the points curve.";
%feature("docstring") kez::MFXNDFAdapter::getMaturityDate "getMaturityDate() -> str
Always ''.";
%feature("docstring") kez::MFXNDFAdapter::setPortfolioKey
"setPortfolioKey(key)
Accepted and ignored; getPortfolioKey() keeps the constructor's key.";
KEZ_FXO_FACADE_ID_DOCS(MFXNDFAdapter)

// ---- the classes as Python sees them ----

namespace kez {

class FXForwardOutright;
class FXSwap;
class FXNDF;

class MFXForwardSwapAdapter {
public:
    MFXForwardSwapAdapter(kez::MFXForwardOutright* forward, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    MFXForwardSwapAdapter(kez::FXForwardOutright* forward, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    MFXForwardSwapAdapter(kez::MFXSwap* swap, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    MFXForwardSwapAdapter(kez::FXSwap* swap, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    void setForwardPointsCurve(kez::MFXForwardPointsCurve* curve);
    void setPreviousState(double previousSpot, double previousPv);
    const char* getMaturityDate();
    void setPortfolioKey(const char* key);
};

class MFXNDFAdapter {
public:
    MFXNDFAdapter(kez::MFXNDF* ndf, const char* instrumentId = "", const char* tradeId = "",
                  const char* portfolioKey = "");
    MFXNDFAdapter(kez::FXNDF* ndf, const char* instrumentId = "", const char* tradeId = "",
                  const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    void setForwardPointsCurve(kez::MFXForwardPointsCurve* curve);
    void setPreviousState(double previousSpot, double previousPv);
    void setFxRate(double rate);
    const char* getMaturityDate();
    void setPortfolioKey(const char* key);
};

} // namespace kez
