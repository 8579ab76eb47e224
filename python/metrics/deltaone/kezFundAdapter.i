// Python classes of the fund position adapter and of the wealth-management product adapter over it.

%{
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/deltaone/WMProductAdapter.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "metrics/deltaone/FundAdapterAccess.hpp"

#include <boost/make_shared.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace kez_fund_adapter_interface {

// A Python callable (code, product_type, date) -> price or None as the adapter's price source. The
// adapter may ask from any thread that uses it, so every call and the release take the GIL.
class PythonPriceSource : public kez::metrics::IPriceDataProvider {
public:
    explicit PythonPriceSource(PyObject* callable) : m_callable(callable) { Py_XINCREF(m_callable); }
    ~PythonPriceSource() override {
        const PyGILState_STATE state = PyGILState_Ensure();
        Py_XDECREF(m_callable);
        PyGILState_Release(state);
    }
    PythonPriceSource(const PythonPriceSource&) = delete;
    PythonPriceSource& operator=(const PythonPriceSource&) = delete;

    std::optional<double> getPrice(const std::string& code, const std::string& productType,
                                   const std::string& date) const override {
        return ask(code, productType, date);
    }
    std::optional<kez::metrics::PriceQuote> getQuote(const std::string& code, const std::string& productType,
                                                     const std::string& date) const override {
        return quote(ask(code, productType, date));
    }
    std::optional<kez::metrics::PriceQuote> getRecentQuote(const std::string& code, const std::string& date,
                                                           int) const override {
        return quote(ask(code, "", date));
    }

private:
    static std::optional<kez::metrics::PriceQuote> quote(const std::optional<double>& price) {
        if (!price) return std::nullopt;
        kez::metrics::PriceQuote q;
        q.value = *price;
        return q;
    }

    std::optional<double> ask(const std::string& code, const std::string& productType, const std::string& date) const {
        const PyGILState_STATE state = PyGILState_Ensure();
        std::string failure;
        std::optional<double> price;
        PyObject* result = PyObject_CallFunction(m_callable, "sss", code.c_str(), productType.c_str(), date.c_str());
        if (result == nullptr) {
            failure = "FundAdapter price provider raised for '" + code + "': " + pendingErrorText();
        } else if (result != Py_None) {
            const double value = PyFloat_AsDouble(result);
            if (value == -1.0 && PyErr_Occurred()) {
                PyErr_Clear();
                failure = std::string("FundAdapter price provider: expected a number or None for '") + code +
                          "', got " + Py_TYPE(result)->tp_name;
            } else {
                price = value;
            }
        }
        Py_XDECREF(result);
        PyGILState_Release(state);
        if (!failure.empty()) throw std::runtime_error(failure);
        return price;
    }

    // The text of the pending Python error, which is cleared.
    static std::string pendingErrorText() {
        PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        std::string text = "unknown error";
        if (value != nullptr) {
            if (PyObject* shown = PyObject_Str(value)) {
                if (const char* utf8 = PyUnicode_AsUTF8(shown)) text = utf8;
                Py_DECREF(shown);
            }
        }
        if (type != nullptr) text = std::string(reinterpret_cast<PyTypeObject*>(type)->tp_name) + ": " + text;
        PyErr_Clear();
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        return text;
    }

    PyObject* m_callable;
};

} // namespace kez_fund_adapter_interface
%}

%feature("docstring") kez::metrics::FundAdapter
"FundAdapter(fund, instrument_id='', trade_id='', portfolio_key=''): the metric adapter of one fund
position over a copy of the fund behind `fund` (an MFund or its getHandler() handle); later changes to
the MFund do not reach the adapter. None raises ValueError 'FundAdapter: fund parameter is null'; a
stale handle (the MFund was disposed) or a handle of another class raises TypeError.

Records are in CNY with risk class FUND. Prices (NAV, market price, trade price) are CNY per fund unit,
quantities in units; values (PV, market value, delta, VaR, ES, PFE) in CNY. Volatilities are annual
fractions (0.2 = 20 %), confidence levels fractions (0.95), horizons period texts ('1D', '10D', '1M').
Dates are texts 'YYYY-MM-DD'.

Metrics: calculateValuationMetrics() (up to 20 records: PV, MARKET_VALUE, ... CURRENT_NAV),
calculateRiskMetrics() (DELTA in CNY for the position, bumped 1 % relative; GAMMA 0; VAR and ES per
level and horizon when enabled; fund statistics by category when a volatility is given),
calculateCreditRiskMetrics() (PFE per level and horizon when enabled), calculateCarryMetrics(),
calculateAttributionMetrics(), calculateCashflows() (no flows).
reprice(scenario): the signed value (CNY) under a UnifiedMarketScenario: fund_prices, then equity_prices,
of the fund code or 'FC_' + code; the stored fair value when none is positive. A NaN or infinite scenario
price raises ValueError naming the key; units held with no price at all (no scenario price and no NAV),
or a value that overflows, raise RuntimeError naming the fund, so that a repricing engine counts a failed
scenario rather than a value of 0 or infinity.
The VaR, ES and PFE figures need a volatility (setVolatility) and a discount curve (setDiscountCurve);
without either each enabled record is NaN with provenance ERROR_FALLBACK naming what is missing, and a NaN
input gives NaN records flagged the same way. A position with units but no price at all (NAV 0, never
given, and no market, quoted or trade price) reports PV, MARKET_VALUE, AGGREGATION_WEIGHT and
UNREALIZED_PNL as NaN, ERROR_FALLBACK, never 0. A position with no NAV, market price or quote but a trade
price is valued at the trade price: PV, MARKET_VALUE, AGGREGATION_WEIGHT, FAIR_VALUE, CLEAN_MARKET_VALUE
and UNREALIZED_PNL (0 by construction) then carry provenance DEGRADED with the reason.";
%feature("docstring") kez::metrics::FundAdapter::setPreviousState
"setPreviousState(a, b=0.0, c=0.0)
the previous day's state: c is the position's previous market value (currency), from
which DAILY_PNL and the day's return are measured; a and b are kept and not read.";
%feature("docstring") kez::metrics::FundAdapter::setNAV
"setNAV(nav): the net asset value per unit (CNY) of the adapter's fund copy. NaN, an infinity or a negative value
raises ValueError naming nav; 0 stands for a NAV not known, and while it is not known (and no other
price stands in) PV, MARKET_VALUE, AGGREGATION_WEIGHT, FAIR_VALUE, UNREALIZED_PNL and DELTA are NaN,
provenance ERROR_FALLBACK, naming nav.";
%feature("docstring") kez::metrics::FundAdapter::setVolatility
"setVolatility(v): the annual volatility (0.2 = 20 %) of the VaR, ES and PFE simulations. A value at or
below 0 raises ValueError 'volatility must be positive'; NaN gives NaN figures flagged ERROR_FALLBACK.";
%feature("docstring") kez::metrics::FundAdapter::setConfidenceLevels
"setConfidenceLevels(var, es, pfe): the confidence levels (fractions, 0.99 for 99 %) of the VAR, ES and PFE
records; an empty list stands for [0.95]. Each level follows the one confidence rule: NaN is 0.95, a level
in (0, 1] is kept (1 is the largest loss), and anything else (99, 1.5, 0, negatives, infinities) raises
ValueError naming `confidence` and leaves all three lists unchanged.";
%feature("docstring") kez::metrics::WMProductAdapter
"WMProductAdapter(fund_adapter): a wealth-management product (product type 59, ProductType_WM_PRODUCT)
whose metrics are those of the shared FundAdapter, record for record (CNY, risk class FUND). The fund
adapter is shared, not copied: inputs set on it later are seen by the next call here, and it stays
alive while this object lives. None raises ValueError 'WMProductAdapter: fund_adapter parameter is null'.";

// The C++ curve setters of the base take shared pointers and stay out of Python; these classes
// declare their Python forms below.
%feature("notabstract") kez::metrics::FundAdapter;
%newobject kez::metrics::WMProductAdapter::fundAdapterShare;

namespace kez {
namespace metrics {

class FundAdapter : public FutureInstrument, public IUnifiedRepricing {
public:
    %extend {
        FundAdapter(void* fund, const std::string& instrumentId = "", const std::string& tradeId = "",
                    const std::string& portfolioKey = "") {
            return kez::metricsNewFundAdapter(fund, instrumentId, tradeId, portfolioKey);
        }
        ~FundAdapter() { kez::metricsReleaseFundAdapter($self); }
    }

    ProductType getProductType() const;
    std::vector<MetricResult> calculateValuationMetrics() const;
    std::vector<MetricResult> calculateRiskMetrics() const;
    std::vector<MetricResult> calculateAttributionMetrics() const;
    std::vector<MetricResult> calculateCarryMetrics() const;
    std::vector<MetricResult> calculateCreditRiskMetrics() const;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const;
    std::string getInstrumentId() const;
    std::string getTradeId() const;
    std::string getPortfolioKey() const;

    std::string getUnderlying() const;
    std::string getContractSpec() const;
    double getNotional() const;
    int getDirection() const;
    std::string getDeliveryDate() const;
    std::string getSettlementDate() const;
    double getSpotPrice() const;
    double getTradePrice() const;
    double getMarketPrice() const;
    double calculateFairValue() const;
    double calculateBasis() const;
    void setSpotPrice(double price);
    void setMarketPrice(double price);
    void setPreviousState(double a, double b = 0.0, double c = 0.0);

    std::vector<std::string> getRequiredMarketDataIDs() const;
    AssetMultiDimensionalInfo getMultiDimensionalInfo() const;
    std::string getAssetID() const;
    std::string getClassification(const std::string& key) const;
    std::map<std::string, std::string> getAllClassifications() const;
    void setCounterpartyID(const std::string& id);
    std::string getCounterpartyID() const;
    void setNettingSetID(const std::string& id);
    std::string getNettingSetID() const;

    void setNAV(double nav);
    double getNAV() const;
    void setVolatility(double v);
    double getVolatility() const;
    void setFundVolatility(double v);
    double getFundVolatility() const;
    void setBeta(double v);
    double getBeta() const;
    void setAlpha(double v);
    double getAlpha() const;
    void setSortinoRatio(double v);
    double getSortinoRatio() const;
    void setFundDuration(double v);
    double getFundDuration() const;
    void setFundConvexity(double v);
    double getFundConvexity() const;
    void setDuration(double v);
    double getDuration() const;
    void setBenchmarkReturn(double v);
    double getBenchmarkReturn() const;
    void setBenchmarkCode(const std::string& code);
    std::string getBenchmarkCode() const;
    void setFundCategory(const std::string& category);
    std::string getFundCategory() const;
    void setBuyDate(const std::string& date);
    void setTradeDates(const std::string& tradeDate, const std::string& valuationDate);
    void setBenchmarkReturnHistory(const std::vector<double>& history);
    void setETFReturnHistory(const std::vector<double>& history);
    void setKRD(const std::map<std::string, double>& krd);
    std::map<std::string, double> getKRD() const;
    void setCsvTransactionCosts(double buyCost, double sellCost);
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& unused = std::map<std::string, std::string>());
    void setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                             const std::vector<double>& pfe);
    void setMonteCarloMetricsEnabled(bool var = false, bool es = false, bool pfe = false);
    void addClassification(const std::string& key, const std::string& value);
    void setPortfolioKey(const std::string& key);
    bool isETF() const;
    bool isMutualFund() const;
    double computeBatchAlignedSignedPv() const;

    %extend {
        double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
            return $self->reprice(scenario);
        }
        void setDiscountCurveHandle(void* curve) {
            $self->setDiscountCurve(kez::metricsFundCurveFromHandle(curve, "FundAdapter.setDiscountCurve (curve)"));
        }
        void setForwardCurveHandle(void* curve) {
            // Accepted and ignored, as the fund has no forward curve; the handle is still checked.
            kez::metricsFundCurveFromHandle(curve, "FundAdapter.setForwardCurve (curve)");
        }
        void setPreviousMarketDataHandles(void* curve1, void* curve2) {
            $self->setPreviousMarketData(
                kez::metricsFundCurveFromHandle(curve1, "FundAdapter.setPreviousMarketData (curve1)"),
                kez::metricsFundCurveFromHandle(curve2, "FundAdapter.setPreviousMarketData (curve2)"));
        }
        bool hasDiscountCurve() const { return static_cast<bool>($self->getDiscountCurve()); }
        void setPriceDataProviderCallable(PyObject* provider) {
            if (provider == nullptr || provider == Py_None) {
                $self->setPriceDataProvider(boost::shared_ptr<const kez::metrics::IPriceDataProvider>());
                return;
            }
            $self->setPriceDataProvider(
                boost::make_shared<kez_fund_adapter_interface::PythonPriceSource>(provider));
        }
        void setLiquidityAdjustment(const std::string& startDate, const std::string& endDate, double haircut = 0.95,
                                    const std::string& label = "", double negativeValueFactor = 1.0) {
            $self->setLiquidityAdjustment(
                kez::metricsFundDateFromText(startDate, "FundAdapter.setLiquidityAdjustment (start_date)"),
                kez::metricsFundDateFromText(endDate, "FundAdapter.setLiquidityAdjustment (end_date)"), haircut,
                label, negativeValueFactor);
        }
        std::vector<std::string> liquidityAdjustmentTexts() const {
            const auto a = $self->getLiquidityAdjustment();
            return {a.start_date.IsNull() ? std::string() : a.start_date.ToISOString(),
                    a.end_date.IsNull() ? std::string() : a.end_date.ToISOString(), a.label};
        }
        std::vector<double> liquidityAdjustmentNumbers() const {
            const auto a = $self->getLiquidityAdjustment();
            return {a.haircut, a.negative_value_factor};
        }
        std::vector<double> monteCarloFlags() const {
            const auto c = $self->getMonteCarloConfig();
            return {c.varEnabled ? 1.0 : 0.0, c.esEnabled ? 1.0 : 0.0, c.pfeEnabled ? 1.0 : 0.0};
        }
        std::vector<std::string> effectiveHorizonTexts() const {
            std::vector<std::string> out;
            for (const auto& p : $self->getEffectiveHorizons()) {
                out.push_back(p.first);
                out.push_back(p.second);
            }
            return out;
        }
    }
};

class WMProductAdapter : public Instrument {
public:
    %extend {
        WMProductAdapter(FundAdapter* fundAdapter) { return kez::metricsNewWMProductAdapter(fundAdapter); }
        // A second Python owner of the shared fund adapter.
        FundAdapter* fundAdapterShare() const { return kez::metricsAddFundAdapterOwner($self->getFundAdapter()); }
    }
    ~WMProductAdapter();
    ProductType getProductType() const;
    std::vector<MetricResult> calculateValuationMetrics() const;
    std::vector<MetricResult> calculateRiskMetrics() const;
    std::vector<MetricResult> calculateAttributionMetrics() const;
    std::vector<MetricResult> calculateCarryMetrics() const;
    std::vector<MetricResult> calculateCreditRiskMetrics() const;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const;
    std::string getInstrumentId() const;
    std::string getTradeId() const;
    std::string getPortfolioKey() const;
};

} // namespace metrics
} // namespace kez

%pythoncode %{
def _kez_fund_adapter_setup():
    import types as _types

    def _handle(value, where):
        if value is None:
            return None
        if hasattr(value, "getHandler"):
            return value.getHandler()
        if isinstance(value, (bool, int, float, str, bytes, list, tuple, dict)):
            raise TypeError(where + ": expected an object with getHandler() or its handle, got " +
                            type(value).__name__)
        return value

    def _number(value, where):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise TypeError(where + ": expected a number, got " + type(value).__name__)
        return float(value)

    _init = FundAdapter.__init__

    def __init__(self, fund, instrument_id="", trade_id="", portfolio_key=""):
        _init(self, _handle(fund, "FundAdapter (fund)"), instrument_id, trade_id, portfolio_key)
    __init__.__doc__ = FundAdapter.__doc__
    FundAdapter.__init__ = __init__

    for _name, _inner, _args in (("setDiscountCurve", "setDiscountCurveHandle", ("curve",)),
                                 ("setForwardCurve", "setForwardCurveHandle", ("curve",)),
                                 ("setPreviousMarketData", "setPreviousMarketDataHandles", ("curve1", "curve2"))):
        def _make(original, name, args):
            def method(self, *values):
                if len(values) != len(args):
                    raise TypeError("FundAdapter." + name + " takes " + ", ".join(args))
                return original(self, *[_handle(v, "FundAdapter." + name + " (" + a + ")")
                                        for v, a in zip(values, args)])
            method.__name__ = name
            return method
        setattr(FundAdapter, _name, _make(getattr(FundAdapter, _inner), _name, _args))
    FundAdapter.setDiscountCurve.__doc__ = (
        "setDiscountCurve(curve): the fund's discount curve (MYieldCurve or handle), copied; None empties the "
        "adapter's curve (the fund copy keeps the one it had). The VaR, ES and PFE calculators discount with it.")
    FundAdapter.setForwardCurve.__doc__ = "setForwardCurve(curve): accepted and not used (a fund has no forward curve)."
    FundAdapter.setPreviousMarketData.__doc__ = (
        "setPreviousMarketData(curve1, curve2): copies of the previous day's curves (MYieldCurve, handle or None).")

    # Numeric setters refuse what is not a number with the argument's name; NaN passes to the core
    # (a NaN NAV is refused there, other NaN inputs give flagged NaN records, never 0).
    for _name in ("setNAV", "setSpotPrice", "setMarketPrice", "setVolatility", "setFundVolatility", "setBeta",
                  "setAlpha", "setSortinoRatio", "setFundDuration", "setFundConvexity", "setDuration",
                  "setBenchmarkReturn"):
        def _make(original, name):
            def method(self, value):
                return original(self, _number(value, "FundAdapter." + name + " (value)"))
            method.__name__ = name
            method.__doc__ = original.__doc__
            return method
        setattr(FundAdapter, _name, _make(getattr(FundAdapter, _name), _name))

    def reprice(self, scenario):
        """reprice(scenario) -> float: the position's signed value (CNY) under the UnifiedMarketScenario:
        quantity x the scenario's fund price (fund_prices, then equity_prices; the fund code, then 'FC_' +
        code), the stored fair value when none is positive; negative for direction -1. A NaN or infinite
        scenario price raises ValueError naming the key; units held with no price at all (no scenario
        price and no NAV), or a value that overflows, raise RuntimeError naming the fund."""
        if not isinstance(scenario, UnifiedMarketScenario):
            raise TypeError("FundAdapter.reprice (scenario): expected a UnifiedMarketScenario, got " +
                            type(scenario).__name__)
        return self.repriceScenario(scenario)
    FundAdapter.reprice = reprice

    def setPriceDataProvider(self, provider):
        """setPriceDataProvider(provider): the price source asked when the fund has no positive price:
        a callable provider(code, product_type, date) -> price (CNY per unit) or None, called with the
        fund code, 'FUND' and the valuation date text (then with the code cut before its last '.');
        None removes it. The adapter keeps the callable alive. An exception it raises, or an answer that
        is no number, raises RuntimeError from the metric call."""
        if provider is not None and not callable(provider):
            raise TypeError("FundAdapter.setPriceDataProvider (provider): expected a callable "
                            "(code, product_type, date) -> price or None, got " + type(provider).__name__)
        self.setPriceDataProviderCallable(provider)
    FundAdapter.setPriceDataProvider = setPriceDataProvider

    def getLiquidityAdjustment(self):
        """getLiquidityAdjustment() -> namespace(start_date, end_date, haircut, label, negative_value_factor):
        the liquidity window ('' for no date), the haircut (fraction of the value kept when sold in the
        window) and the factor applied to a negative value."""
        texts, numbers = self.liquidityAdjustmentTexts(), self.liquidityAdjustmentNumbers()
        return _types.SimpleNamespace(start_date=texts[0], end_date=texts[1], haircut=numbers[0], label=texts[2],
                                      negative_value_factor=numbers[1])
    FundAdapter.getLiquidityAdjustment = getLiquidityAdjustment

    def getMonteCarloConfig(self):
        """getMonteCarloConfig() -> namespace(varEnabled, esEnabled, pfeEnabled)."""
        flags = self.monteCarloFlags()
        return _types.SimpleNamespace(varEnabled=bool(flags[0]), esEnabled=bool(flags[1]), pfeEnabled=bool(flags[2]))
    FundAdapter.getMonteCarloConfig = getMonteCarloConfig

    def getEffectiveHorizons(self):
        """getEffectiveHorizons() -> list of (horizon name, horizon key): the horizons given to
        setAttributionHorizons, else DAILY, WTD, MTD, QTD, YTD and SINCE_TRADE."""
        t = list(self.effectiveHorizonTexts())
        return [(t[i], t[i + 1]) for i in range(0, len(t), 2)]
    FundAdapter.getEffectiveHorizons = getEffectiveHorizons

    _wm_init = WMProductAdapter.__init__

    def _wm_init_checked(self, fund_adapter):
        if fund_adapter is not None and not isinstance(fund_adapter, FundAdapter):
            raise TypeError("WMProductAdapter (fund_adapter): expected a FundAdapter, got " + type(fund_adapter).__name__)
        _wm_init(self, fund_adapter)
    _wm_init_checked.__doc__ = WMProductAdapter.__doc__
    WMProductAdapter.__init__ = _wm_init_checked

    def getFundAdapter(self):
        """getFundAdapter() -> FundAdapter: the shared fund adapter (the same object, not a copy)."""
        return self.fundAdapterShare()
    WMProductAdapter.getFundAdapter = getFundAdapter

_kez_fund_adapter_setup()
del _kez_fund_adapter_setup

%}
