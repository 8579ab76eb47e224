// The core equity and commodity future adapters as Python classes: constructors over the future of
// an MEquityFuture / MCommodityFuture (or the pointer GetUnderlying... hands out), their setters,
// Monte Carlo settings, scenario repricing and horizon snapshot valuation. Curves are passed as
// handles (getHandler()) or the curve objects themselves; the adapters keep copies.

%{
#include "FutureAdaptersAccess.hpp"
#include "kez/metrics/CommodityFutureAdapter.hpp"
#include "kez/metrics/EquityFutureAdapter.hpp"
%}

%include "std_pair.i"
%template(StringPair) std::pair<std::string, std::string>;
%template(StringPairVector) std::vector<std::pair<std::string, std::string>>;

%feature("docstring") kez::metrics::EquityFutureAdapter
"EquityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one
equity (index) future position over its own copy of the future (an MEquityFuture, or the pointer
GetUnderlyingEquityFuture gives; CreateEquityFutureAdapter builds the same object). None raises
ValueError 'EquityFuture pointer is null'. Records are in CNY with risk class EQUITY and risk factor
'EQ:SPOT:<underlying>'; getProductType() is ProductType_EQUITY_FUTURES. The FutureInstrument methods give
the contract data (prices per unit, notional in units, direction 1 long / -1 short) and the metric lists
(calculateValuationMetrics, calculateRiskMetrics: cash delta and gamma in CNY, DV01 per 1bp, theta per day,
parametric VaR and ES in CNY at the TradeVaRConfig level and horizon, 95 % and 1D by default). The level
follows the one confidence rule: NaN takes 0.95, a level in (0, 1) is used as given; level 1 (whose
normal quantile is infinite) and anything outside (0, 1] (99, 1.5, 0, negatives) give the VaR and ES
records as NaN with provenance ERROR_FALLBACK and the reason, as does a horizon that does not read. setDiscountCurve, setDividendCurve, setFundingCurve (a YieldCurve: MYieldCurve or its
getHandler(); None changes nothing) and setForwardCurve (a ForwardCurve or its handle; used by fair-value
source 3) give the held future copies. reprice(scenario) -> float: the position value with the scenario's
equity price (instrument id, then the underlying code, then 'FC_<code>') as market price and spot.";
%feature("docstring") kez::metrics::CommodityFutureAdapter
"CommodityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one
commodity future position over its own copy of the future (an MCommodityFuture, or the pointer
GetUnderlyingCommodityFuture gives; CreateCommodityFutureAdapter builds the same object). None raises
ValueError 'CommodityFuture pointer is null'. Records are in CNY with risk class COMMODITY;
getProductType() is ProductType_COMMODITY_FUTURES. Monte Carlo VaR, ES (calculateRiskMetrics) and PFE
(calculateCreditRiskMetrics) records appear once setVolatility(annual price volatility, decimal) is
positive and setMonteCarloMetricsEnabled(var, es, pfe) switches them on (all off by default), at the
levels of setConfidenceLevels(var, es, pfe) (lists of decimals in (0, 1]; an empty list stands for
[0.95]). setDiscountCurve / setConvenienceYieldCurve take a YieldCurve (MYieldCurve or its getHandler();
None empties the adapter's discount curve and leaves the future's), setForwardCurve a ForwardCurve or its
handle (fair-value source 3). reprice(scenario) -> float: the position value at the scenario's commodity
price ('<code>', then 'FC_<code>'; else the adapter's spot). getHorizonSnapshotKeys() -> list of
(horizon label, snapshot key) pairs; calculatePVWithSnapshot(commodity_prices, spot_prices={},
valuation_date='') -> float: the absolute position value (CNY) at the snapshot's price of the contract
(commodity price, then spot price, under the code or 'FC_<code>'; else the current market price).";

// The declarations below list only what Python adds to FutureInstrument; the classes are concrete.
%feature("notabstract") kez::metrics::EquityFutureAdapter;
%feature("notabstract") kez::metrics::CommodityFutureAdapter;
namespace kez {
namespace metrics {
%nodefaultctor EquityFutureAdapter;
%nodefaultctor CommodityFutureAdapter;
class EquityFutureAdapter : public FutureInstrument {
public:
    ~EquityFutureAdapter();
    double getContractQuantity() const;
    double getContractMultiplier() const;
    std::vector<std::string> getRequiredMarketDataIDs() const;
    std::string getAssetID() const;
    void addClassification(const std::string& dimension, const std::string& value);
    std::string getClassification(const std::string& dimension) const;
    std::map<std::string, std::string> getAllClassifications() const;
    void setCounterpartyID(const std::string& id);
    std::string getCounterpartyID() const;
    void setNettingSetID(const std::string& id);
    std::string getNettingSetID() const;
    void setBuyDate(const std::string& date);
    void setCsvTransactionCosts(double buyCost, double sellCost);
};
class CommodityFutureAdapter : public FutureInstrument {
public:
    ~CommodityFutureAdapter();
    double getContractQuantity() const;
    double getContractMultiplier() const;
    std::vector<std::string> getRequiredMarketDataIDs() const;
    std::string getAssetID() const;
    void addClassification(const std::string& dimension, const std::string& value);
    std::string getClassification(const std::string& dimension) const;
    std::map<std::string, std::string> getAllClassifications() const;
    void setCounterpartyID(const std::string& id);
    std::string getCounterpartyID() const;
    void setNettingSetID(const std::string& id);
    std::string getNettingSetID() const;
    void setBuyDate(const std::string& date);
    void setCsvTransactionCosts(double buyCost, double sellCost);
    void setTradeDates(const std::string& tradeDate, const std::string& valuationDate);
    void setVolatility(double volatility);
    double getVolatility() const;
    void setMonteCarloMetricsEnabled(bool var = false, bool es = false, bool pfe = false);
    void setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                             const std::vector<double>& pfe);
    std::vector<double> getVaRConfidenceLevels() const;
    std::vector<double> getESConfidenceLevels() const;
    std::vector<double> getPFEConfidenceLevels() const;
    double getEffectiveTradePrice() const;
    static std::vector<std::pair<std::string, std::string>> getHorizonSnapshotKeys();
};
} // namespace metrics
} // namespace kez

%define KEZ_FUTURE_ADAPTER_EXTEND(CLS, PRODUCT, FACTORY)
%extend kez::metrics::CLS {
    CLS(kez::PRODUCT* future, const std::string& instrumentId = "", const std::string& tradeId = "",
        const std::string& portfolioKey = "") {
        return kez::adapterfactories::FACTORY(future, instrumentId, tradeId, portfolioKey);
    }
    double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
        return $self->reprice(scenario);
    }
    void setDiscountCurveHandle(void* curve) {
        kez::metricsSetFutureYieldCurve(*$self, 0, curve, #CLS ".setDiscountCurve (expects a YieldCurve handle)");
    }
    void setForwardCurveHandle(void* curve) {
        kez::metricsSetFutureForwardCurve(*$self, curve, #CLS ".setForwardCurve (expects a ForwardCurve handle)");
    }
}
%enddef
KEZ_FUTURE_ADAPTER_EXTEND(EquityFutureAdapter, EquityFuture, CreateEquityFutureAdapter)
KEZ_FUTURE_ADAPTER_EXTEND(CommodityFutureAdapter, CommodityFuture, CreateCommodityFutureAdapter)

%extend kez::metrics::EquityFutureAdapter {
    void setDividendCurveHandle(void* curve) {
        kez::metricsSetFutureYieldCurve(*$self, 1, curve, "EquityFutureAdapter.setDividendCurve (expects a YieldCurve handle)");
    }
    void setFundingCurveHandle(void* curve) {
        kez::metricsSetFutureYieldCurve(*$self, 2, curve, "EquityFutureAdapter.setFundingCurve (expects a YieldCurve handle)");
    }
}
%extend kez::metrics::CommodityFutureAdapter {
    void setConvenienceYieldCurveHandle(void* curve) {
        kez::metricsSetFutureYieldCurve(*$self, 1, curve, "CommodityFutureAdapter.setConvenienceYieldCurve (expects a YieldCurve handle)");
    }
    bool isVaREnabled() const { return $self->getMonteCarloConfig().varEnabled; }
    bool isESEnabled() const { return $self->getMonteCarloConfig().esEnabled; }
    bool isPFEEnabled() const { return $self->getMonteCarloConfig().pfeEnabled; }
    double pvWithPrices(const std::map<std::string, double>& commodityPrices,
                        const std::map<std::string, double>& spotPrices, const std::string& valuationDate) const {
        return kez::metricsCommodityFuturePVWithPrices(*$self, commodityPrices, spotPrices, valuationDate);
    }
}

%pythoncode %{
def _kez_bind_future_adapters():
    def _handle(value):
        # A curve object gives its handle; a handle or None passes as it is.
        getter = getattr(value, "getHandler", None)
        return getter() if callable(getter) else value

    def _product(value, wrapper, underlying):
        # Looked up at call time: the factories' module functions are defined further down.
        g = globals()
        return g[underlying](value) if isinstance(value, g[wrapper]) else value

    for cls, wrapper, underlying in ((EquityFutureAdapter, "MEquityFuture", "GetUnderlyingEquityFuture"),
                                     (CommodityFutureAdapter, "MCommodityFuture", "GetUnderlyingCommodityFuture")):
        def _make_init(original, wrapper, underlying):
            def __init__(self, future, instrument_id="", trade_id="", portfolio_key=""):
                original(self, _product(future, wrapper, underlying), instrument_id, trade_id, portfolio_key)
                # The held product shares its curves with the given future's owner.
                self._kez_future = future
            __init__.__doc__ = original.__doc__
            return __init__
        cls.__init__ = _make_init(cls.__init__, wrapper, underlying)

        def reprice(self, scenario):
            """reprice(scenario) -> float: the position's value (CNY) under the UnifiedMarketScenario."""
            return self.repriceScenario(scenario)
        cls.reprice = reprice

        def setDiscountCurve(self, curve):
            """setDiscountCurve(curve): the discount curve (MYieldCurve or its getHandler()); the adapter keeps a copy."""
            self.setDiscountCurveHandle(_handle(curve))
        cls.setDiscountCurve = setDiscountCurve

        def setForwardCurve(self, curve):
            """setForwardCurve(curve): the forward curve of fair-value source 3 (a ForwardCurve or its handle); a copy is kept; None changes nothing."""
            self.setForwardCurveHandle(_handle(curve))
        cls.setForwardCurve = setForwardCurve

    def setDividendCurve(self, curve):
        """setDividendCurve(curve): the dividend-yield curve of the held future (a copy); None changes nothing."""
        self.setDividendCurveHandle(_handle(curve))
    EquityFutureAdapter.setDividendCurve = setDividendCurve

    def setFundingCurve(self, curve):
        """setFundingCurve(curve): the funding curve of the held future (a copy); None changes nothing."""
        self.setFundingCurveHandle(_handle(curve))
    EquityFutureAdapter.setFundingCurve = setFundingCurve

    def setConvenienceYieldCurve(self, curve):
        """setConvenienceYieldCurve(curve): the convenience-yield curve of the held future (a copy); None changes nothing."""
        self.setConvenienceYieldCurveHandle(_handle(curve))
    CommodityFutureAdapter.setConvenienceYieldCurve = setConvenienceYieldCurve

    def getMonteCarloConfig(self):
        """getMonteCarloConfig() -> dict: the flags varEnabled, esEnabled and pfeEnabled."""
        return {"varEnabled": self.isVaREnabled(), "esEnabled": self.isESEnabled(), "pfeEnabled": self.isPFEEnabled()}
    CommodityFutureAdapter.getMonteCarloConfig = getMonteCarloConfig

    def calculatePVWithSnapshot(self, commodity_prices, spot_prices=None, valuation_date=""):
        """calculatePVWithSnapshot(commodity_prices, spot_prices=None, valuation_date='') -> float: the absolute
        position value (CNY) on a snapshot holding these prices (dicts of code to price per unit)."""
        return self.pvWithPrices(dict(commodity_prices), dict(spot_prices or {}), valuation_date)
    CommodityFutureAdapter.calculatePVWithSnapshot = calculatePVWithSnapshot

    def getHorizonSnapshotKeys(*_ignored):
        """getHorizonSnapshotKeys() -> list of (horizon label, snapshot key): WTD, MTD, YTD, 1M, 3M, 6M."""
        return [tuple(p) for p in CommodityFutureAdapter._getHorizonSnapshotKeys()]
    CommodityFutureAdapter._getHorizonSnapshotKeys = staticmethod(CommodityFutureAdapter.getHorizonSnapshotKeys)
    CommodityFutureAdapter.getHorizonSnapshotKeys = staticmethod(getHorizonSnapshotKeys)


_kez_bind_future_adapters()
del _kez_bind_future_adapters
%}
