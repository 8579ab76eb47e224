// The core equity and commodity future adapters as Python classes: constructors over the future of
// an MEquityFuture / MCommodityFuture (or the pointer GetUnderlying... hands out), their setters,
// Monte Carlo settings, scenario repricing and horizon snapshot valuation. Curves are passed as
// handles (getHandler()) or the curve objects themselves; the adapters keep copies.

%{
#include "metrics/deltaone/FutureAdaptersAccess.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"

// The constructors take the product pointer that GetUnderlyingEquityFuture / ...CommodityFuture hand
// out, which the adapter factories resolve (metrics/portfolio/AdapterFactories.hpp, a later level).
namespace kez {
class CommodityFuture;
class EquityFuture;
namespace adapterfactories {
metrics::CommodityFutureAdapter* CreateCommodityFutureAdapter(CommodityFuture* future, const std::string& instrumentId,
                                                              const std::string& tradeId,
                                                              const std::string& portfolioKey);
metrics::EquityFutureAdapter* CreateEquityFutureAdapter(EquityFuture* future, const std::string& instrumentId,
                                                        const std::string& tradeId, const std::string& portfolioKey);
} // namespace adapterfactories
} // namespace kez
%}

%include "std_pair.i"
// Indexing a pair wraps around (x[2] is x[0]), so iteration by index never ends: iterate the two fields.
%extend std::pair<std::string, std::string> {
%pythoncode %{
def __iter__(self):
    return iter((self.first, self.second))
%}
}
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
source 3) give the held future copies. setSpotPrice(price) and setMarketPrice(price) refuse NaN, infinite
and negative prices with ValueError naming price. A price of 0 means not known: every record it feeds
(FAIR_VALUE, NPV, BASIS_LEVEL, DELTA, MTM_PNL, carry and the like) is NaN with provenance ERROR_FALLBACK
naming spotPrice or marketPrice; without a market price PV, MARKET_VALUE and the cost-basis records are
valued at the spot, flagged DEGRADED. reprice(scenario) -> float: the position's NPV (value less the trade price, the NPV
record, not PV) with the scenario's equity price (instrument id, then the underlying code, then 'FC_<code>') as market price and spot.";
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
handle (fair-value source 3). setSpotPrice(price) and setMarketPrice(price) refuse NaN, infinite and
negative prices with ValueError naming price. A price of 0 means not known: every record it feeds (PV,
FAIR_VALUE, NPV, BASIS_LEVEL, MTM_PNL, carry and the like) is NaN with provenance ERROR_FALLBACK naming
spotPrice or marketPrice. reprice(scenario) -> float: the position's NPV (value less the trade price, the NPV
record, not PV) at the scenario's commodity price ('<code>', then 'FC_<code>'; else the adapter's spot). getHorizonSnapshotKeys() -> list of
(horizon label, snapshot key) pairs; calculatePVWithSnapshot(commodity_prices, spot_prices={},
valuation_date='') -> float (or calculatePVWithSnapshot(ValuationSnapshot)): the absolute position value
(CNY) at the snapshot's price of the contract (commodity price, then spot price, under the code or
'FC_<code>'; else the current market price). setVaRCalculator / setPFECalculator take a
CommodityVaRCalculator / CommodityPFECalculator (shared; None clears; getVaRCalculator and
getPFECalculator give them back, or None), whose horizons, level and path count serve the records;
setMarketDataSnapshot(ValuationSnapshot) and setBucketSnapshots({key: ValuationSnapshot}) feed the
price-change and horizon P&L records.";


// The valuation-side market snapshot as the commodity future adapter reads it (prices, closes,
// contract units); the members are copied in and out.
%rename(ValuationSnapshot) kez::valuation::MarketDataSnapshot;
%feature("docstring") kez::valuation::MarketDataSnapshot
"ValuationSnapshot(): the market state of one date as the commodity future adapter reads it, empty to
start with. valuation_date ('YYYY-MM-DD'), label, commodity_prices and commodity_spot_prices (dicts of
code to price per unit), contract_units (dict of code to unit text); setClosePrices(code, {date: close})
files a close-price history, getClosePrice(code, date) reads the latest close on or before the date (0.0
when there is none). Properties hand out copies: assign a whole dict to change one.";
namespace kez {
namespace valuation {
class MarketDataSnapshot {
public:
    MarketDataSnapshot();
    double getClosePrice(const std::string& code, const std::string& date) const;
};
} // namespace valuation
} // namespace kez
// The horizon snapshots on their way to setBucketSnapshots, copied one by one.
%rename(_ValuationSnapshotSet) kez::ValuationSnapshotSet;
namespace kez {
class ValuationSnapshotSet {
public:
    ValuationSnapshotSet();
    void add(const std::string& key, const kez::valuation::MarketDataSnapshot& snapshot);
};
} // namespace kez
%extend kez::valuation::MarketDataSnapshot {
    std::string getValuationDate() const { return $self->valuation_date_; }
    void setValuationDate(const std::string& date) { $self->valuation_date_ = date; }
    std::string getLabel() const { return $self->label_; }
    void setLabel(const std::string& label) { $self->label_ = label; }
    std::map<std::string, double> getCommodityPrices() const { return $self->commodity_prices_; }
    void setCommodityPrices(const std::map<std::string, double>& prices) { $self->commodity_prices_ = prices; }
    std::map<std::string, double> getCommoditySpotPrices() const { return $self->commodity_spot_prices_; }
    void setCommoditySpotPrices(const std::map<std::string, double>& prices) { $self->commodity_spot_prices_ = prices; }
    std::map<std::string, std::string> getContractUnits() const { return $self->contract_units_; }
    void setContractUnits(const std::map<std::string, std::string>& units) { $self->contract_units_ = units; }
    void setClosePrices(const std::string& code, const std::map<std::string, double>& closes) {
        $self->close_price_history_[code] = closes;
        $self->price_history_loaded_ = true;
        $self->refreshIndex();
    }
}
%pythoncode %{
for _kez_name, _kez_get, _kez_set in (("valuation_date", "getValuationDate", "setValuationDate"),
                                      ("label", "getLabel", "setLabel"),
                                      ("commodity_prices", "getCommodityPrices", "setCommodityPrices"),
                                      ("commodity_spot_prices", "getCommoditySpotPrices", "setCommoditySpotPrices"),
                                      ("contract_units", "getContractUnits", "setContractUnits")):
    def _kez_put(self, value, _name=_kez_name, _set=_kez_set):
        if value is None:
            raise TypeError("ValuationSnapshot.%s refuses None" % _name)
        getattr(self, _set)(value)
    setattr(ValuationSnapshot, _kez_name, property(getattr(ValuationSnapshot, _kez_get), _kez_put))
del _kez_name, _kez_get, _kez_set, _kez_put
%}

// The Monte Carlo calculators of the commodity future (CommodityVaRCalculator, CommodityPFECalculator)
// and their settings.
%rename(CommodityVaRConfig) kez::CommodityVaRSettings;
%rename(CommodityVaRCalculator) kez::CommodityVaRCalculatorBinding;
%rename(CommodityPFECalculator) kez::CommodityPFECalculatorBinding;
%feature("docstring") kez::CommodityVaRSettings
"CommodityVaRConfig(): the settings of the commodity future's Monte Carlo VaR, ES and PFE: horizons (list
of period texts, default ['1D', '10D', '1M', '3M']), confidence_level (decimal in (0, 1], default 0.95),
num_simulations (paths, default 10000) and volatility (annual, decimal, default 0.2). Checked when a
calculator is built from it: an unreadable horizon, a level outside (0, 1], a negative path count or a
volatility that is not positive raise ValueError naming the field.";
%feature("docstring") kez::CommodityVaRCalculatorBinding
"CommodityVaRCalculator(config): Monte Carlo VaR and expected shortfall of a commodity future position
(a CommodityFutureAdapter): the price is lognormal at the configured volatility, drifting at the
adapter's discount curve's value at the horizon (0 without a curve); path i draws its normal from seed
i + 1, so results repeat. Losses are positive, in CNY, for quantity x multiplier units of the spot.
calculateVaR(position, valuation_date, horizon, confidence=nan) and calculateES(...) -> float (the
horizon a period text, '10D'; NaN confidence takes the configured level); calculateVaRCurve(position,
valuation_date) and calculateESCurve(...) -> dict of horizon text to figure over the configured
horizons. An unreadable date or horizon, a level outside (0, 1] or a None position raise ValueError
naming the argument. Handed to CommodityFutureAdapter.setVaRCalculator, its horizons, level and path
count serve the adapter's VaR records (the adapter's volatility replaces its own).
Takes: position is the CommodityFutureAdapter object itself, not a handle (a handle or any other
object raises TypeError). Example:
    calc = kez.CommodityVaRCalculator(kez.CommodityVaRConfig())
    calc.calculateVaR(adapter, '2025-06-10', '10D')  # adapter: a CommodityFutureAdapter object";
%feature("docstring") kez::CommodityPFECalculatorBinding
"CommodityPFECalculator(config): potential future exposure of a commodity future position: the (1 - c)
upper quantile of the positive part of the simulated position value (CNY), same simulation as
CommodityVaRCalculator. calculatePFE(position, valuation_date, horizon, confidence=nan) -> float;
calculatePFECurve(position, valuation_date) -> dict of horizon text to PFE. Handed to
CommodityFutureAdapter.setPFECalculator, its horizons and path count serve the adapter's PFE records.
Takes: position is the CommodityFutureAdapter object itself, not a handle (a handle or any other
object raises TypeError). Example:
    calc = kez.CommodityPFECalculator(kez.CommodityVaRConfig())
    calc.calculatePFE(adapter, '2025-06-10', '1M')  # adapter: a CommodityFutureAdapter object";
namespace kez {
struct CommodityVaRSettings {
    std::vector<std::string> horizons;
    double confidence_level;
    int num_simulations;
    double volatility;
};
class CommodityVaRCalculatorBinding {
public:
    explicit CommodityVaRCalculatorBinding(const CommodityVaRSettings& config);
    CommodityVaRSettings getConfig() const;
    double calculateVaR(const kez::metrics::CommodityFutureAdapter* position, const std::string& valuation_date,
                        const std::string& horizon, double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateES(const kez::metrics::CommodityFutureAdapter* position, const std::string& valuation_date,
                       const std::string& horizon, double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculateVaRCurve(const kez::metrics::CommodityFutureAdapter* position,
                                                    const std::string& valuation_date) const;
    std::map<std::string, double> calculateESCurve(const kez::metrics::CommodityFutureAdapter* position,
                                                   const std::string& valuation_date) const;
};
class CommodityPFECalculatorBinding {
public:
    explicit CommodityPFECalculatorBinding(const CommodityVaRSettings& config);
    CommodityVaRSettings getConfig() const;
    double calculatePFE(const kez::metrics::CommodityFutureAdapter* position, const std::string& valuation_date,
                        const std::string& horizon, double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculatePFECurve(const kez::metrics::CommodityFutureAdapter* position,
                                                    const std::string& valuation_date) const;
};
} // namespace kez
%pythoncode %{
def _kez_bind_var_config():
    raw = CommodityVaRConfig.__dict__["horizons"]

    def put(self, value):
        if value is None or isinstance(value, str):
            raise TypeError("CommodityVaRConfig.horizons expects a list of period texts ('10D'), got %r" % (value,))
        raw.fset(self, StringVector([str(v) for v in value]))
    # A copy: the list handed out does not point into the settings.
    CommodityVaRConfig.horizons = property(lambda self: list(raw.fget(self)), put,
                                           doc="horizons: list of period texts ('1D', '10D', '1M')")


_kez_bind_var_config()
del _kez_bind_var_config
CommodityVaRCalculator.config = property(CommodityVaRCalculator.getConfig)
CommodityPFECalculator.config = property(CommodityPFECalculator.getConfig)
%}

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
%newobject kez::metrics::CommodityFutureAdapter::getVaRCalculator;
%newobject kez::metrics::CommodityFutureAdapter::getPFECalculator;
%extend kez::metrics::CommodityFutureAdapter {
    // The adapter and the Python object share the calculator; None clears it.
    void setVaRCalculator(const kez::CommodityVaRCalculatorBinding* calculator) {
        $self->setVaRCalculator(calculator ? calculator->shared() : std::shared_ptr<kez::metrics::CommodityVaRCalculator>());
    }
    void setPFECalculator(const kez::CommodityPFECalculatorBinding* calculator) {
        $self->setPFECalculator(calculator ? calculator->shared() : std::shared_ptr<kez::metrics::CommodityPFECalculator>());
    }
    kez::CommodityVaRCalculatorBinding* getVaRCalculator() const {
        auto c = $self->getVaRCalculator();
        return c ? new kez::CommodityVaRCalculatorBinding(c) : nullptr;
    }
    kez::CommodityPFECalculatorBinding* getPFECalculator() const {
        auto c = $self->getPFECalculator();
        return c ? new kez::CommodityPFECalculatorBinding(c) : nullptr;
    }
    void setMarketDataSnapshotPointer(const kez::valuation::MarketDataSnapshot* snapshot) {
        kez::metricsSetCommodityFutureSnapshot(*$self, snapshot);
    }
    void setBucketSnapshotSet(const kez::ValuationSnapshotSet& snapshots) {
        kez::metricsSetCommodityFutureBucketSnapshots(*$self, snapshots);
    }
    double pvWithSnapshot(const kez::valuation::MarketDataSnapshot& snapshot) const {
        return $self->calculatePVWithSnapshot(snapshot);
    }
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
            """reprice(scenario) -> float: the position's NPV (CNY) under the UnifiedMarketScenario, its value
            less the trade price, contracts x multiplier x (scenario price - trade price) x direction: the
            NPV record, not PV (the market value); a VaR loss, a difference of two repricings, is the same."""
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
        """calculatePVWithSnapshot(snapshot) or calculatePVWithSnapshot(commodity_prices, spot_prices=None,
        valuation_date='') -> float: the absolute position value (CNY) on a ValuationSnapshot, or on a snapshot
        holding these prices (dicts of code to price per unit)."""
        if isinstance(commodity_prices, ValuationSnapshot):
            return self.pvWithSnapshot(commodity_prices)
        if commodity_prices is None:
            raise TypeError("calculatePVWithSnapshot: commodity_prices is None (expects a ValuationSnapshot or a dict)")
        return self.pvWithPrices(dict(commodity_prices), dict(spot_prices or {}), valuation_date)

    def setMarketDataSnapshot(self, snapshot):
        """setMarketDataSnapshot(snapshot): the ValuationSnapshot of the valuation date (close prices of the
        price-change records, contract units); kept, not copied, so later changes reach the adapter; None clears."""
        if snapshot is not None and not isinstance(snapshot, ValuationSnapshot):
            raise TypeError("setMarketDataSnapshot: snapshot must be a ValuationSnapshot or None")
        self.setMarketDataSnapshotPointer(snapshot)
        self._kez_snapshot = snapshot
    CommodityFutureAdapter.setMarketDataSnapshot = setMarketDataSnapshot

    def setBucketSnapshots(self, snapshots):
        """setBucketSnapshots(snapshots): the snapshots of earlier dates for the horizon P&L, a dict of snapshot
        key (getHorizonSnapshotKeys: 'WTD', 'MTD', 'YTD', '1M', '3M', '6M') to ValuationSnapshot, copied; None or {}
        clears them."""
        chosen = _ValuationSnapshotSet()
        for key, value in dict(snapshots or {}).items():
            if not isinstance(value, ValuationSnapshot):
                raise TypeError("setBucketSnapshots: snapshots[%r] must be a ValuationSnapshot" % (key,))
            chosen.add(key, value)
        self.setBucketSnapshotSet(chosen)
    CommodityFutureAdapter.setBucketSnapshots = setBucketSnapshots
    CommodityFutureAdapter.calculatePVWithSnapshot = calculatePVWithSnapshot

    def getHorizonSnapshotKeys(*_ignored):
        """getHorizonSnapshotKeys() -> list of (horizon label, snapshot key): WTD, MTD, YTD, 1M, 3M, 6M."""
        return [tuple(p) for p in CommodityFutureAdapter._getHorizonSnapshotKeys()]
    CommodityFutureAdapter._getHorizonSnapshotKeys = staticmethod(CommodityFutureAdapter.getHorizonSnapshotKeys)
    CommodityFutureAdapter.getHorizonSnapshotKeys = staticmethod(getHorizonSnapshotKeys)


_kez_bind_future_adapters()
del _kez_bind_future_adapters
%}
