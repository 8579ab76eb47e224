// The equity spot position adapter (its snapshot record, EquityMarketSnapshot, is one of the
// attribution records).

%{
#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "metrics/deltaone/EquitySpotAdapterAccess.hpp"
#include "CurveHandles.hpp"
%}

%template(EquityMarketSnapshotMap) std::map<std::string, kez::metrics::EquityMarketSnapshot>;

%feature("docstring") kez::metrics::EquitySpotAdapter
"EquitySpotAdapter(spot, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one
holding of a share or an index held as spot, over a copy of the MEquitySpot given (object or
getHandler() handle); None raises ValueError 'EquitySpotAdapter: spot parameter is null', a handle of
another class TypeError. Records of a currency unit carry the quote currency (CNY unless
setQuoteCurrency), risk class EQUITY, risk factor 'EQ:SPOT:<code>'.
calculateValuationMetrics(): PV, MARKET_VALUE, AGGREGATION_WEIGHT, QUANTITY, MARKET_PRICE, TRADE_DATE
(YYYYMMDD as a number), TRADE_PRICE, PRICE_CHANGE_RATE (decimal), FAIR_VALUE, COST_BASIS,
UNREALIZED_PNL ((price - trade price) x quantity x direction sign), RPNL.
calculateRiskMetrics(): DELTA (quantity x sign x spot, per relative 1% bump 0.01), GAMMA (0), DV01
dividend 'EQ:DIVIDEND:<code>' and funding 'IR:SWAP_CURVE:<quote currency>' (currency per 1bp), then Monte Carlo VaR
and ES per horizon (1D, 10D, 1M, 3M at 95% unless setTradeVaRConfig says otherwise); a horizon the
simulation cannot value (no discount curve) is a NaN record of provenance ERROR_FALLBACK.
calculateCreditRiskMetrics(): PFE at 1M, 3M, 6M, 1Y. calculateCarryMetrics(): THEORETICAL_CARRY.
calculateAttributionMetrics(): DAILY_PNL, MTM_PNL, the sector (Brinson) effects by horizon
(allocation (wp - wb) rb, selection wb (rp - rb), interaction (wp - wb)(rp - rb), decimals), the
style-factor P&L (exposure x previous value x factor return) and the unified records. Without any
benchmark (factor) data the sector (factor) records are value-0 placeholders of provenance
PLACEHOLDER. reprice(scenario): quantity x the scenario's equity price x sign, looked up under
getRepricingKeys() in order; without one the own spot price, and without a positive one RuntimeError.";

%feature("docstring") kez::metrics::EquitySpotAdapter::monteCarloFlag
"One switch of the Monte Carlo records, True when on; which: 0 VaR, 1 ES, 2 PFE
(getMonteCarloConfig() gives all three).";
%feature("docstring") kez::metrics::EquitySpotAdapter::horizonSnapshotKeysFlat
"horizonSnapshotKeysFlat() -> tuple of str: label, key, label, key, ... (getHorizonSnapshotKeys() pairs them).";
%feature("docstring") kez::metrics::EquitySpotAdapter::repriceScenario
"repriceScenario(scenario) -> float: the same as reprice(scenario).";
%feature("docstring") kez::metrics::EquitySpotAdapter::setDiscountCurveFromHandle
"setDiscountCurveFromHandle(curve): the same as setDiscountCurve(curve).";
%feature("docstring") kez::metrics::EquitySpotAdapter::setMarketSnapshots
"setMarketSnapshots(snapshots): the start-of-horizon snapshots, a dict of snapshot key to
EquityMarketSnapshot (copied). A horizon whose snapshot is dated before the trade date starts from the
stored snapshot nearest the trade date, within three days, or gives no record.";
%feature("docstring") kez::metrics::EquitySpotAdapter::previousDayText
"previousDayText(date) -> str: the day before a YYYY-MM-DD or YYYYMMDD text, as YYYY-MM-DD; '' for any
other layout. A day that does not exist raises RuntimeError with the date's message.";

// The adapter answers every operation of its bases; only a few are declared again below.
%feature("notabstract") kez::metrics::EquitySpotAdapter;

namespace kez {
namespace metrics {

class EquitySpotAdapter : public FutureInstrument, public IUnifiedRepricing {
public:
    %extend {
        EquitySpotAdapter(void* spot, const std::string& instrumentId = "", const std::string& tradeId = "",
                          const std::string& portfolioKey = "") {
            return kez::metricsNewEquitySpotAdapter(spot, instrumentId, tradeId, portfolioKey);
        }
    }
    ~EquitySpotAdapter();

    ProductType getProductType() const;
    bool isStock() const;
    bool isIndex() const;
    std::vector<std::string> getRequiredMarketDataIDs() const;
    AssetMultiDimensionalInfo getMultiDimensionalInfo() const;
    std::string getAssetID() const;
    std::string getPortfolioKey() const;
    std::string getClassification(const std::string& dimension) const;
    std::map<std::string, std::string> getAllClassifications() const;
    void addClassification(const std::string& dimension, const std::string& value);
    void setCounterpartyID(const std::string& id);
    std::string getCounterpartyID() const;
    void setNettingSetID(const std::string& id);
    std::string getNettingSetID() const;
    std::string getRepricingCurrency() const;
    void setBenchmarkData(const std::map<std::string, double>& sectorWeights,
                          const std::map<std::string, double>& sectorReturns);
    void setFactorExposures(const std::map<std::string, double>& exposures);
    void setFactorReturns(const std::map<std::string, double>& returns);
    void setSector(const std::string& sector);
    void setPortfolioWeight(double weight);
    void setPortfolioKey(const std::string& key);
    void setTradeDates(const std::string& tradeDate, const std::string& valuationDate);
    void setBuyDate(const std::string& date);
    void setCsvTransactionCosts(double buyCost, double sellCost);
    void setQuoteCurrency(const std::string& currency);
    std::string getQuoteCurrency() const;
    void setMonteCarloMetricsEnabled(bool var = true, bool es = true, bool pfe = true);
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& unused = std::map<std::string, std::string>());
    std::vector<MetricResult> calculateSectorAttribution() const;
    std::vector<MetricResult> calculateHoldingPeriodSectorAttribution() const;
    std::vector<MetricResult> calculateFactorAttribution() const;
    static std::string previousDayText(const std::string& date);

    %extend {
        std::vector<std::string> getRepricingKeys() const { return $self->getRepricingKeys(); }
        double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
            return $self->reprice(scenario);
        }
        void setDiscountCurveFromHandle(void* curve) {
            $self->setDiscountCurve(kez::curveFromHandle(curve, "EquitySpotAdapter.setDiscountCurve (curve)", true));
        }
        void setDividendCurve(void* curve) {
            $self->setDividendCurve(kez::curveFromHandle(curve, "EquitySpotAdapter.setDividendCurve (curve)", true));
        }
        void setFundingCurve(void* curve) {
            $self->setFundingCurve(kez::curveFromHandle(curve, "EquitySpotAdapter.setFundingCurve (curve)", true));
        }
        // The snapshots are copied: a later change of the Python records does not reach the adapter.
        void setMarketSnapshots(const std::map<std::string, kez::metrics::EquityMarketSnapshot>& snapshots) {
            auto map = std::make_shared<kez::metrics::EquitySpotAdapter::SnapshotMap>();
            for (const auto& entry : snapshots)
                (*map)[entry.first] = std::make_shared<kez::metrics::EquityMarketSnapshot>(entry.second);
            $self->setMarketSnapshots(map);
        }
        void setPreviousMarketSnapshot(const kez::metrics::EquityMarketSnapshot* snapshot) {
            $self->setPreviousMarketSnapshot(snapshot ? std::make_shared<kez::metrics::EquityMarketSnapshot>(*snapshot)
                                                      : std::shared_ptr<kez::metrics::EquityMarketSnapshot>());
        }
        void setCurrentMarketSnapshot(const kez::metrics::EquityMarketSnapshot* snapshot) {
            $self->setCurrentMarketSnapshot(snapshot ? std::make_shared<kez::metrics::EquityMarketSnapshot>(*snapshot)
                                                     : std::shared_ptr<kez::metrics::EquityMarketSnapshot>());
        }
        std::vector<kez::metrics::MetricResult> calculateSnapshotSectorAttribution(
            const std::string& label, const kez::metrics::EquityMarketSnapshot* start,
            const kez::metrics::EquityMarketSnapshot* end) const {
            auto copy = [](const kez::metrics::EquityMarketSnapshot* s) {
                return s ? std::make_shared<kez::metrics::EquityMarketSnapshot>(*s)
                         : std::shared_ptr<kez::metrics::EquityMarketSnapshot>();
            };
            return $self->calculateSnapshotSectorAttribution(label, copy(start), copy(end));
        }
        std::vector<std::string> horizonSnapshotKeysFlat() const {
            std::vector<std::string> flat;
            for (const auto& pair : $self->getHorizonSnapshotKeys()) {
                flat.push_back(pair.first);
                flat.push_back(pair.second);
            }
            return flat;
        }
        bool monteCarloFlag(int which) const {
            const auto config = $self->getMonteCarloConfig();
            return which == 0 ? config.varEnabled : which == 1 ? config.esEnabled : config.pfeEnabled;
        }
    }
%pythoncode %{
    def setDiscountCurve(self, curve):
        """setDiscountCurve(curve): the position's discount curve becomes a clone of the MYieldCurve (or
        handle) given, which drifts the Monte Carlo VaR, ES and PFE; None changes nothing."""
        return self.setDiscountCurveFromHandle(curve)

    def reprice(self, scenario):
        """reprice(scenario) -> float: quantity x the scenario's equity price x direction sign (currency)."""
        return self.repriceScenario(scenario)

    def getHorizonSnapshotKeys(self):
        """getHorizonSnapshotKeys() -> list of (label, snapshot key) tuples: the labels set with
        setAttributionHorizons, else WTD, MTD, YTD, 1M, 3M, 6M."""
        flat = list(self.horizonSnapshotKeysFlat())
        return list(zip(flat[0::2], flat[1::2]))

    def getMonteCarloConfig(self):
        """getMonteCarloConfig() -> (var_enabled, es_enabled, pfe_enabled)."""
        return (self.monteCarloFlag(0), self.monteCarloFlag(1), self.monteCarloFlag(2))
%}
};

} // namespace metrics
} // namespace kez

// Objects with getHandler() are accepted wherever a handle is.
%pythoncode %{
def _kez_equity_spot_handles(cls, names):
    def _handle(value):
        return value.getHandler() if hasattr(value, "getHandler") else value
    for _name in names:
        _original = getattr(cls, _name)
        def _wrapped(self, *args, _original=_original, **kwargs):
            return _original(self, *[_handle(a) for a in args], **kwargs)
        _wrapped.__doc__ = _original.__doc__
        _wrapped.__name__ = _name
        setattr(cls, _name, _wrapped)

_kez_equity_spot_handles(EquitySpotAdapter, ["__init__", "setDiscountCurveFromHandle", "setDividendCurve", "setFundingCurve"])
del _kez_equity_spot_handles

%}
