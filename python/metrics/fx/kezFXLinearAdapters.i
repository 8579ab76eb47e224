// Python classes of the FX forward, swap and NDF position adapters: products and curves go in as
// registry handles or the objects that hold them.

%{
#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"
#include "kez/metrics/fx/FXNDFAdapter.hpp"
#include "kez/metrics/fx/FxLinearSupport.hpp"
#include "metrics/fx/MetricsFxLinearAccess.hpp"
%}

%feature("docstring") kez::metrics::FxLinearHorizonAnchor
"FxLinearHorizonAnchor(): market state at the start of an attribution horizon: spot and
forward_outright (CCY2 per CCY1), pv (CCY2), base_rate and term_rate (continuous zero rates,
decimal), initialized (the anchor holds data).";
%feature("docstring") kez::metrics::FXForwardSwapAdapter
"FXForwardSwapAdapter(product, instrument_id='', trade_id='', portfolio_key=''): position adapter of an
FX outright forward (MFXForwardOutright) or an FX swap (MFXSwap), given as object or getHandler() handle;
the product is copied; a pair with a currency the library does not know raises ValueError 'Error: Ccy
String does not exist: ...'. Values are in the term currency (CCY2), rates in CCY2 per CCY1; a record's
currency field is CCY2, except the quantity, delta, forward delta and gamma records of one currency of
the pair, which are in that currency (their leg).
Feed with setCurves(base, base_discount, term, term_discount), setDiscountCurve(curve),
setForwardPointsCurve(curve) (MYieldCurve / MFXForwardPointsCurve objects, handles or None),
setFxRate(spot), setPreviousState(spot, pv=0), setPreviousMarketState(forward, base_rate, term_rate),
setHorizonAnchor(horizon, FxLinearHorizonAnchor), setTradeInfo(trade_price, trade_pv=nan, notional=nan),
recordRealizedPnL(amount, discounted=nan), setDayCounter(convention) (convention is the DayCounter
number of the pricing objects' day count: 1 Act/365 fixed, the default; 0 Act/360; 6 Act/Act ISDA).
Metrics: calculateValuationMetrics(), calculateRiskMetrics()
(11 records: deltas, gammas per unit of spot (0), vega per volatility point 0.01 (0, unit code
UnitCode_CCY_PER_PCT), DV01 per 1bp, rhos, theta per day, forward deltas; the two RHO
records are the value change for 1 % (0.01) of the domestic rate, unit code UnitCode_CCY_PER_PCT beside
the unit text 'currency', their bump spec RATE/ABSOLUTE/UNIT 1.0 as written),
calculateAttributionMetrics(), calculateCarryMetrics(), calculateCashflows() (one list per leg);
buildAdapterBaseScenario(), computePvUnderScenario(scenario) and reprice(scenario) (PV in CCY2).
DELTA (leg CCY1) is N - PV / S in the first currency, N the signed CCY1 amount, PV the CCY2 value and S the
spot: the record keeps the value's CCY1 equivalent out of the hedge, close to a premium-adjusted delta
(N K / F) but not equal to one, and it is not dPV/dS. 'Delta CCY2' (leg CCY2) is the plain delta
N, undiscounted; dPV/dS in CCY1 units is N x DF2(delivery) with the forward points held when spot moves,
and N x DF1(delivery) with the forward moving by covered interest parity. Hedge dPV/dS with the
plain delta times that discount factor. PV, DV01 and the greeks need setForwardPointsCurve and a discount curve: without them the
valuation list holds only the QUANTITY records and the risk list DELTA, GAMMA, VEGA and FORWARD_DELTA at
0.0 marked PLACEHOLDER ('points or discount curve not set'), with no PV record.";
%feature("docstring") kez::metrics::FXNDFAdapter
"FXNDFAdapter(ndf, instrument_id='', trade_id='', portfolio_key=''): position adapter of a
non-deliverable forward (MFXNDF object or handle; copied). PV in CCY2, also when it settles in another
currency, and the records' currency fields follow FXForwardSwapAdapter's; the settlement flow is
labelled with the settlement currency. Setters and metrics as FXForwardSwapAdapter; rho and DV01
records are per 1bp (0.0001) of the bumped curve.";

// What Python sees of the adapters: products and curves go in as registry handles.
namespace kez {
namespace metrics {

struct FxLinearHorizonAnchor {
    double spot;
    double pv;
    double forward_outright;
    double base_rate;
    double term_rate;
    bool initialized;
};

%define KEZ_FX_LINEAR_COMMON(CLASS)
    void setFxRate(double rate);
    void setPreviousState(double spot, double pv = 0.0);
    void setPreviousMarketState(double forward, double baseRate, double termRate);
    std::vector<std::string> getEffectiveHorizons() const;
    void setHorizonAnchor(const std::string& horizon, const FxLinearHorizonAnchor& anchor);
    void setTradeDate(const std::string& date);
    void recordRealizedPnL(double amount, double discountedAmount = std::numeric_limits<double>::quiet_NaN());
    ProductType getProductType() const;
    std::vector<MetricResult> calculateValuationMetrics() const;
    std::vector<MetricResult> calculateRiskMetrics() const;
    std::vector<MetricResult> calculateAttributionMetrics() const;
    std::vector<MetricResult> calculateCarryMetrics() const;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const;
    std::string getInstrumentId() const;
    std::string getTradeId() const;
    std::string getPortfolioKey() const;
    double reprice(const UnifiedMarketScenario& scenario) const;
    std::vector<std::string> getRequiredMarketDataIDs() const;
    AssetMultiDimensionalInfo getMultiDimensionalInfo() const;
    std::string getClassification(const std::string& dimension) const;
    std::map<std::string, std::string> getAllClassifications() const;
    std::string getAssetID() const;
    void setCounterpartyID(const std::string& id);
    std::string getCounterpartyID() const;
    void setNettingSetID(const std::string& id);
    std::string getNettingSetID() const;
    std::string getRepricingCurrency() const;
    UnifiedMarketScenario buildAdapterBaseScenario() const;
    double computePvUnderScenario(const UnifiedMarketScenario& scenario) const;
    double getFxRate() const;
    %extend {
        void setCurves(void* base, void* baseDiscount, void* term, void* termDiscount) {
            $self->setCurves(kez::metricsFxCurveFromHandle(base, #CLASS ".setCurves (base)"),
                             kez::metricsFxCurveFromHandle(baseDiscount, #CLASS ".setCurves (baseDiscount)"),
                             kez::metricsFxCurveFromHandle(term, #CLASS ".setCurves (term)"),
                             kez::metricsFxCurveFromHandle(termDiscount, #CLASS ".setCurves (termDiscount)"));
        }
        void setDiscountCurve(void* curve) {
            $self->setDiscountCurve(kez::metricsFxCurveFromHandle(curve, #CLASS ".setDiscountCurve (curve)"));
        }
        void setForwardPointsCurve(void* curve) {
            $self->setForwardPointsCurve(
                kez::metricsFxPointsFromHandle(curve, #CLASS ".setForwardPointsCurve (curve)"));
        }
        void setAttributionHorizons(const std::vector<std::string>& horizons) {
            $self->setAttributionHorizons(horizons);
        }
    }
%enddef

// The repricing interface is a base here too, so that the adapters go wherever a position that
// reprices is taken (the trade historical VaR).
class FXForwardSwapAdapter : public IUnifiedRepricing {
public:
    %extend {
        FXForwardSwapAdapter(void* product, const std::string& instrumentId = "", const std::string& tradeId = "",
                             const std::string& portfolioKey = "") {
            if (product == nullptr) throw std::invalid_argument("FXForwardSwapAdapter: product is None");
            // Only the handle's kind decides between the two products; the adapter's own checks
            // (the currency pair) reach the caller.
            boost::shared_ptr<kez::FXForwardOutright> outright;
            try {
                outright = kez::metricsFxOutrightFromHandle(product, "FXForwardSwapAdapter (product)");
            } catch (const std::exception&) {
                // Not an outright: the swap's reading below refuses what is neither.
            }
            if (outright) return new kez::metrics::FXForwardSwapAdapter(outright, instrumentId, tradeId, portfolioKey);
            return new kez::metrics::FXForwardSwapAdapter(
                kez::metricsFxSwapFromHandle(product, "FXForwardSwapAdapter (product: FXForwardOutright or FXSwap)"),
                instrumentId, tradeId, portfolioKey);
        }
    }
    ~FXForwardSwapAdapter();
    KEZ_FX_LINEAR_COMMON(FXForwardSwapAdapter)
    void setVarReferenceFxSpot(double spot);
    void setDayCounter(int convention);
    bool hasTier1MarketScalars() const;
    void setTradeInfo(double tradePrice, double tradePV = std::numeric_limits<double>::quiet_NaN(),
                      double notional = std::numeric_limits<double>::quiet_NaN());
    std::string resolveCurrencyPair() const;
    bool isSwap() const;
};

class FXNDFAdapter : public IUnifiedRepricing {
public:
    %extend {
        FXNDFAdapter(void* ndf, const std::string& instrumentId = "", const std::string& tradeId = "",
                     const std::string& portfolioKey = "") {
            return new kez::metrics::FXNDFAdapter(kez::metricsFxNdfFromHandle(ndf, "FXNDFAdapter (ndf)"),
                                                  instrumentId, tradeId, portfolioKey);
        }
    }
    ~FXNDFAdapter();
    KEZ_FX_LINEAR_COMMON(FXNDFAdapter)
    void setTradeInfo(double tradePV = std::numeric_limits<double>::quiet_NaN());
};

} // namespace metrics
} // namespace kez

// Objects with getHandler() are accepted wherever a handle is.
%pythoncode %{
def _kez_fx_linear_handles(cls, names):
    def _handle(value):
        return value.getHandler() if hasattr(value, "getHandler") else value
    for _name in names:
        _original = getattr(cls, _name)
        def _wrapped(self, *args, _original=_original, **kwargs):
            return _original(self, *[_handle(a) for a in args], **kwargs)
        _wrapped.__doc__ = _original.__doc__
        _wrapped.__name__ = _name
        setattr(cls, _name, _wrapped)

for _cls in (FXForwardSwapAdapter, FXNDFAdapter):
    _kez_fx_linear_handles(_cls, ["__init__", "setCurves", "setDiscountCurve", "setForwardPointsCurve"])
del _cls, _kez_fx_linear_handles
%}
