#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/PositionRecords.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/vol/ForwardCurve.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace commodity_future_adapter {

constexpr const char* kClass = "CommodityFutureAdapter";

std::vector<double> levelsOrDefault(const std::vector<double>& levels) {
    return levels.empty() ? std::vector<double>{0.95} : levels;
}

} // namespace commodity_future_adapter

CommodityFutureAdapter::CommodityFutureAdapter(const boost::shared_ptr<CommodityFuture>& future,
                                               const std::string& instrumentId, const std::string& tradeId,
                                               const std::string& portfolioKey)
    : CarryFutureAdapter<CommodityFuture>(future, instrumentId, tradeId, portfolioKey,
                                          commodity_future_adapter::kClass) {}

CommodityFutureAdapter::~CommodityFutureAdapter() = default;

// ---------------------------------------------------------------- inputs

void CommodityFutureAdapter::setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (curve && m_product) {
        const boost::shared_ptr<YieldCurve> clone = curve->Clone();
        m_product->setDiscountCurve(clone);
        m_discountCurve = clone;
    } else {
        m_discountCurve.reset();
    }
}

void CommodityFutureAdapter::setConvenienceYieldCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (curve && m_product) m_product->setConvenienceYieldCurve(curve->Clone());
}

void CommodityFutureAdapter::setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) {
    if (curve && m_product) m_product->setForwardCurve(boost::make_shared<ForwardCurve>(*curve));
}

void CommodityFutureAdapter::setTradeDates(const std::string& tradeDate, const std::string& valuationDate) {
    m_tradeDate = tradeDate;
    m_valuationDate = valuationDate;
}

void CommodityFutureAdapter::setMonteCarloMetricsEnabled(bool var, bool es, bool pfe) {
    m_monteCarloConfig.varEnabled = var;
    m_monteCarloConfig.esEnabled = es;
    m_monteCarloConfig.pfeEnabled = pfe;
}

void CommodityFutureAdapter::setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                                                 const std::vector<double>& pfe) {
    std::vector<double> v = commodity_future_adapter::levelsOrDefault(var);
    std::vector<double> e = commodity_future_adapter::levelsOrDefault(es);
    std::vector<double> p = commodity_future_adapter::levelsOrDefault(pfe);
    // Checked before any list is kept, so a refused call changes nothing.
    for (std::vector<double>* levels : {&v, &e, &p})
        for (double& level : *levels) level = checkedConfidence(level, 0.95);
    m_varConfidenceLevels = std::move(v);
    m_esConfidenceLevels = std::move(e);
    m_pfeConfidenceLevels = std::move(p);
}

double CommodityFutureAdapter::getEffectiveTradePrice() const {
    if (getTradePrice() > 0.0) return getTradePrice();
    if (getMarketPrice() > 0.0) return getMarketPrice();
    return calculateFairValue();
}

// ---------------------------------------------------------------- valuation

std::vector<MetricResult> CommodityFutureAdapter::calculateValuationMetrics() const {
    using namespace commodity_future_adapter;
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const auto [q, m, s, market] = positionScale();
    const double pv = q * m * market * s;
    const double E = getEffectiveTradePrice();

    out.push_back(makeFutureMetric(Metric::PV, pv, "Present Value (signed: long>0, short<0)", "currency"));
    out.push_back(makeFutureMetric(Metric::NPV, m_product->Price(), "Net Present Value (MTM)", "currency"));
    out.push_back(makeFutureMetric(Metric::MARKET_VALUE, pv, "Market Value", "currency"));
    out.push_back(makeFutureMetric(Metric::AGGREGATION_WEIGHT, pv, "Aggregation Weight (Market Value)",
                                   "currency"));
    out.push_back(makeFutureMetric(Metric::FAIR_VALUE, m_product->FairValue(), "Fair Value", "currency"));
    appendTradePrice(out, E, kClass, "trade_price not set in product fields and market_price unavailable");
    if (market > 0.0)
        out.push_back(makeFutureMetric(Metric::MARKET_PRICE, market, "Market Price", "currency",
                                       "MARKET_PRICE"));
    out.push_back(makeFutureMetric(Metric::BASIS_LEVEL, m_product->Basis(), "Basis (Market - Fair)",
                                   "currency", "BASIS"));
    if (!m_tradeDate.empty()) {
        if (const auto n = parseDateAsYyyymmdd(m_tradeDate))
            out.push_back(makeFutureMetric(Metric::TRADE_DATE, static_cast<double>(*n),
                                           "Trade Date (Latest Buy Date)", "date"));
    }
    out.push_back(makeFutureMetric(Metric::QUANTITY, std::fabs(q) * s,
                                   "Quantity (Contract Quantity, signed lots)", "contracts"));
    if (m_marketDataSnapshot) {
        std::string code = getInstrumentId();
        if (code.empty()) code = getContractSpec();
        if (code.empty()) code = getUnderlying();
        const std::string unit = m_marketDataSnapshot->getContractUnit(code);
        if (!unit.empty()) {
            MetricResult r = makeFutureMetric(Metric::CONTRACT_UNIT, 0.0, "Contract Unit (交易单位)", "text");
            r.unit_raw = unit;
            out.push_back(r);
        }
    }
    double C = 0.0;
    if (q > 0.0 && E > 0.0) {
        C = E * m * q * s;
        out.push_back(makeFutureMetric(Metric::COST_BASIS, C, "Cost Basis", "currency"));
        if (C != 0.0) out.push_back(makeFutureMetric(Metric::CLEAN_COST_BASIS, C, "Clean Cost Basis", "currency"));
    }
    out.push_back(makeFutureMetric(Metric::START_TRANSACTION_COST, 0.0, "Start Transaction Cost", "currency"));
    const double cleanMarketValue = std::fabs(q * m * market);
    if (cleanMarketValue != 0.0)
        out.push_back(makeFutureMetric(Metric::CLEAN_MARKET_VALUE, cleanMarketValue, "Clean Market Value",
                                       "currency"));
    out.push_back(makeFutureMetric(Metric::UNREALIZED_PNL, pv - C, "Unrealized PnL (Valuation Gain/Loss)",
                                   "currency"));
    flagUnknownPrices(out);
    return out;
}

// ---------------------------------------------------------------- risk

std::vector<MetricResult> CommodityFutureAdapter::monteCarloRecords(Metric metric, const CommodityVaRConfig& base,
                                                                    const std::vector<double>& levels,
                                                                    const char* riskClass) const {
    std::vector<MetricResult> out;
    const Date today = positionToday();
    const char* word = metric == Metric::VAR ? "VaR" : (metric == Metric::ES ? "ES" : "PFE");
    const std::vector<Period> horizons = simulatedHorizons(base.horizons);
    for (double level : levels) {
        CommodityVaRConfig config = base;
        config.confidence_level = level;
        const std::string p = confidenceLevelLabel(level);
        std::map<Period, double> values;
        std::string failure;
        try {
            values = monteCarloCurve<CommodityVaRFamily>(metric, config, *this, today);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        for (const Period& h : horizons) {
            const auto it = values.find(h);
            const double value = it != values.end() ? it->second : std::numeric_limits<double>::quiet_NaN();
            MetricResult r =
                positionHorizonRecord(metric, value, std::string(word) + " at " + h.ToString() + " (" + p + "%)",
                                      h.ToString() + ":" + p, riskClass);
            r.confidence_level = level;
            if (it == values.end())
                setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                              failure.empty() ? std::string("the simulation of this horizon failed") : failure);
            out.push_back(r);
        }
    }
    return out;
}

std::vector<MetricResult> CommodityFutureAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;

    // Delta per unit of price; the convenience-yield factor keeps the record's COMMODITY class, the
    // swap curve's makes it RATES.
    appendFutureSensitivities(
        out, m_product->Delta(), "Delta", BumpSpec("SPOT", "RELATIVE", "PRICE_UNIT", 1.0),
        {makeFutureDV01(m_product->DV01_Discounting(), "DV01 Discounting", "DISCOUNTING", "IR:SWAP_CURVE:CNY", "RATE"),
         makeFutureDV01(m_product->DV01_ConvenienceYield(), "DV01 Convenience Yield", "CONVENIENCE_YIELD",
                        "CO:CONVENIENCE_YIELD:" + getUnderlying(), "RATE")});

    flagUnknownPrices(out);
    if (!(m_volatility > 0.0)) return out;
    if (m_monteCarloConfig.varEnabled) {
        CommodityVaRConfig config;
        if (m_varCalculator) config = m_varCalculator->config;
        config.volatility = m_volatility;
        m_varCalculator = std::make_shared<CommodityVaRCalculator>(config);
        for (MetricResult& r : monteCarloRecords(Metric::VAR, config, m_varConfidenceLevels, "COMMODITY"))
            out.push_back(std::move(r));
    }
    if (m_varCalculator && m_monteCarloConfig.esEnabled) {
        for (MetricResult& r : monteCarloRecords(Metric::ES, m_varCalculator->config, m_esConfidenceLevels, "COMMODITY"))
            out.push_back(std::move(r));
    }
    return out;
}

std::vector<MetricResult> CommodityFutureAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product || !(m_volatility > 0.0) || !m_monteCarloConfig.pfeEnabled) return out;
    CommodityVaRConfig config;
    if (m_pfeCalculator) config = m_pfeCalculator->config;
    config.volatility = m_volatility;
    m_pfeCalculator = std::make_shared<CommodityPFECalculator>(config);
    return monteCarloRecords(Metric::PFE, config, m_pfeConfidenceLevels, "CREDIT");
}

// ---------------------------------------------------------------- repricing

double CommodityFutureAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!m_product) throw std::runtime_error("CommodityFutureAdapter: future is null");
    if (scenario.is_var_valuation_base) return m_product->Price();
    const std::string key = getUnderlying().empty() ? getInstrumentId() : getUnderlying();
    // Only the contract's own key and its "FC_" form: a longer key that merely begins with the
    // code names another contract (CU2501 is not CU, CUX is another metal).
    double P;
    if (const std::optional<double> price = scenarioPrice(scenario.commodity_prices, key,
                                                          commodity_future_adapter::kClass)) {
        P = *price;
    } else if (getSpotPrice() > 0.0) {
        P = getSpotPrice();
    } else {
        throw std::runtime_error("CommodityFutureAdapter: commodity price not found in scenario (" + key +
                                 ") and adapter has no valid spot price");
    }
    return priceAtUnderlying(P);
}

} // namespace metrics
} // namespace kez
