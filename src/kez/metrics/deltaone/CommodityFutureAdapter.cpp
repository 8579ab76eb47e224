/*
 * Values one commodity-future position, measures its sensitivities and simulated risk, and
 * reprices it under a market scenario. Setters hand the product copies of the market data, and the
 * calculate methods read it back through the shared position scale, so quantity, multiplier, sign
 * and quote are taken the same way throughout. Each method declares its records first and gives
 * them to a Figures collector with a callback that supplies the value. The simulations take the
 * adapter itself as the position and run only once a positive volatility and the matching flag
 * have been set. The calculators they store are mutable, so const methods replace them.
 */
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

// The base class holds the class name as a plain pointer, so it must point at text that outlives
// every adapter, as a string literal does.
constexpr const char* kClass = "CommodityFutureAdapter";
// Placeholder value of a declared record until its callback supplies the figure; unlike 0, it
// cannot pass for a result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps the level lists from being empty, so an enabled measure has at least one level to loop
// over.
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
    // The clone cuts the tie to the caller: later changes to the caller's curve do not reach this
    // position. After a null curve the carry metric finds no curve here and takes a financing rate
    // of 0.
    if (curve && m_product) {
        const boost::shared_ptr<YieldCurve> clone = curve->Clone();
        m_product->setDiscountCurve(clone);
        m_discountCurve = clone;
    } else {
        m_discountCurve.reset();
    }
}

void CommodityFutureAdapter::setConvenienceYieldCurve(const boost::shared_ptr<YieldCurve>& curve) {
    // A null curve is ignored and the product keeps the one it has.
    if (curve && m_product) m_product->setConvenienceYieldCurve(curve->Clone());
}

void CommodityFutureAdapter::setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) {
    // Copied so that the caller's object is not shared; null leaves the present curve in place.
    if (curve && m_product) m_product->setForwardCurve(boost::make_shared<ForwardCurve>(*curve));
}

void CommodityFutureAdapter::setTradeDates(const std::string& tradeDate, const std::string& valuationDate) {
    m_tradeDate = tradeDate;
    m_valuationDate = valuationDate;
}

// Sets all three flags at once, and omitted arguments are false: a call with only `true` turns VaR
// on and ES and PFE off.
void CommodityFutureAdapter::setMonteCarloMetricsEnabled(bool var, bool es, bool pfe) {
    m_monteCarloConfig.varEnabled = var;
    m_monteCarloConfig.esEnabled = es;
    m_monteCarloConfig.pfeEnabled = pfe;
}

void CommodityFutureAdapter::setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                                                 const std::vector<double>& pfe) {
    // Local copies take the defaults and the checked values: {NaN, 0.99} becomes {0.95, 0.99}, and
    // an empty list becomes {0.95}.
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
    // The comparison is false for NaN as well as 0, so either falls through to the next source.
    // The last source is returned untested, which is why callers check for a positive result
    // before using it as a cost.
    if (getTradePrice() > 0.0) return getTradePrice();
    if (getMarketPrice() > 0.0) return getMarketPrice();
    return calculateFairValue();
}

// ---------------------------------------------------------------- valuation

std::vector<MetricResult> CommodityFutureAdapter::calculateValuationMetrics() const {
    using namespace commodity_future_adapter;
    std::vector<MetricResult> out;
    if (!m_product) return out;
    // `market` is NaN, not 0, when the quote is unknown, so the figures built on it turn NaN and
    // can be flagged instead of looking like a worthless position.
    const auto [q, m, s, market] = positionScale();
    // Five short lots with multiplier 10 at 400 give 5 * 10 * 400 * -1 = -20000.
    const double pv = q * m * market * s;
    const double E = getEffectiveTradePrice();
    const std::string unknown = unknownPricesReason();
    auto declared = [&](Metric metric, const char* description, const char* unit = "currency", const char* label = "") {
        return makeFutureMetric(metric, kNaN, description, unit, label);
    };
    Figures figures(out);
    // A figure of the position, flagged when it is NaN for a price not known.
    auto add = [&](MetricResult record, auto value) {
        // The callback refers to `value` and `record`'s surroundings by reference, and `value`
        // lives only as long as this call, so the collector has to evaluate it before returning.
        figures.add(std::move(record), [&] { return readingPrices(value(), unknown); });
    };
    add(declared(Metric::PV, "Present Value (signed: long>0, short<0)"), [&] { return pv; });
    add(declared(Metric::NPV, "Net Present Value (MTM)"), [&] { return m_product->Price(); });
    add(declared(Metric::MARKET_VALUE, "Market Value"), [&] { return pv; });
    add(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Market Value)"), [&] { return pv; });
    add(declared(Metric::FAIR_VALUE, "Fair Value"), [&] { return m_product->FairValue(); });
    addTradePrice(figures, E, kClass, "trade_price not set in product fields and market_price unavailable");
    // NaN fails this test, so an unknown quote yields no MARKET_PRICE record at all, unlike the PV
    // records, which still come and are flagged.
    if (market > 0.0)
        add(declared(Metric::MARKET_PRICE, "Market Price", "currency", "MARKET_PRICE"), [&] { return market; });
    add(declared(Metric::BASIS_LEVEL, "Basis (Market - Fair)", "currency", "BASIS"),
        [&] { return m_product->Basis(); });
    if (!m_tradeDate.empty()) {
        // A record's value is a number, so the date travels as one, such as 20250115; text that
        // does not parse gives no record.
        if (const auto n = parseDateAsYyyymmdd(m_tradeDate))
            add(declared(Metric::TRADE_DATE, "Trade Date (Latest Buy Date)", "date"),
                [&] { return static_cast<double>(*n); });
    }
    add(declared(Metric::QUANTITY, "Quantity (Contract Quantity, signed lots)", "contracts"), [&] { return q * s; });
    if (m_marketDataSnapshot) {
        // The unit is looked up by instrument id first, then contract spec, then underlying.
        // Repricing starts from the underlying instead, so the two keys can differ.
        std::string code = getInstrumentId();
        if (code.empty()) code = getContractSpec();
        if (code.empty()) code = getUnderlying();
        const std::string unit = m_marketDataSnapshot->getContractUnit(code);
        if (!unit.empty()) {
            // A text figure: the unit is the record's, its value 0.
            MetricResult r = declared(Metric::CONTRACT_UNIT, "Contract Unit (交易单位)", "text");
            r.unit_raw = unit;
            add(std::move(r), [] { return 0.0; });
        }
    }
    // Stays 0 without a quantity or a positive entry price, and the unrealized P&L below then
    // equals the whole position value.
    double C = 0.0;
    if (q != 0.0 && E > 0.0) {
        // Signed like `pv`, so the difference has the right sign for a short: five short lots,
        // multiplier 10, entry 420 and market 400 give C = -21000, pv = -20000 and a gain of 1000.
        C = E * m * q * s;
        add(declared(Metric::COST_BASIS, "Cost Basis"), [&] { return C; });
        if (C != 0.0) add(declared(Metric::CLEAN_COST_BASIS, "Clean Cost Basis"), [&] { return C; });
    }
    add(declared(Metric::START_TRANSACTION_COST, "Start Transaction Cost"), [] { return 0.0; });
    // Unsigned, so a short shows a positive amount. NaN differs from 0, so an unknown quote passes
    // the test below and the record comes out flagged; only a true zero drops it.
    const double cleanMarketValue = std::fabs(q * m * market);
    if (cleanMarketValue != 0.0)
        add(declared(Metric::CLEAN_MARKET_VALUE, "Clean Market Value"), [&] { return cleanMarketValue; });
    add(declared(Metric::UNREALIZED_PNL, "Unrealized PnL (Valuation Gain/Loss)"), [&] { return pv - C; });
    return out;
}

// ---------------------------------------------------------------- risk

void CommodityFutureAdapter::addMonteCarlo(Figures& figures, Metric metric, const CommodityVaRConfig& base,
                                           const std::vector<double>& levels, const char* riskClass) const {
    // Read once, so that all levels are simulated from the same date.
    const Date today = positionToday();
    const char* word = metric == Metric::VAR ? "VaR" : (metric == Metric::ES ? "ES" : "PFE");
    // This one list orders both the declared records and the returned figures, which are matched
    // by position; filtering or sorting only one side would put values under the wrong horizon.
    const std::vector<Period> horizons = simulatedHorizons(base.horizons);
    // One family a level: a record a horizon, from one simulation.
    for (double level : levels) {
        const std::string p = confidenceLevelLabel(level);
        std::vector<MetricResult> declared;
        declared.reserve(horizons.size());
        for (const Period& h : horizons) {
            MetricResult r = positionHorizonRecord(metric, commodity_future_adapter::kNaN,
                                                   std::string(word) + " at " + h.ToString() + " (" + p + "%)",
                                                   h.ToString() + ":" + p, riskClass);
            r.confidence_level = level;
            declared.push_back(std::move(r));
        }
        figures.family(std::move(declared), [&] {
            // A fresh copy for each level leaves `base` unchanged. Two levels over three horizons
            // make two simulations and six records.
            CommodityVaRConfig config = base;
            config.confidence_level = level;
            const std::map<Period, double> values = monteCarloCurve<CommodityVaRFamily>(metric, config, *this, today);
            // A horizon the simulation could not value is reported as missing, never dropped.
            std::vector<FigureValue> got;
            got.reserve(horizons.size());
            for (const Period& h : horizons) {
                const auto it = values.find(h);
                got.push_back(it != values.end() ? FigureValue(it->second)
                                                 : FigureValue::failed("the simulation of this horizon failed"));
            }
            return got;
        });
    }
}

std::vector<MetricResult> CommodityFutureAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    Figures figures(out);

    // Delta per unit of price; the convenience-yield factor keeps the record's COMMODITY class, the
    // swap curve's makes it RATES.
    addFutureSensitivities(figures, unknownPricesReason(), 1.0, "Delta",
                           BumpSpec("SPOT", "RELATIVE", "PRICE_UNIT", 1.0),
                           {{"DV01 Discounting", "DISCOUNTING", "IR:SWAP_CURVE:" + futureCurrency(), "RATE",
                             &CommodityFuture::DV01_Discounting},
                            {"DV01 Convenience Yield", "CONVENIENCE_YIELD", "CO:CONVENIENCE_YIELD:" + getUnderlying(),
                             "RATE", &CommodityFuture::DV01_ConvenienceYield}});

    // Written as a negation so that a NaN volatility also stops here; the sensitivities already
    // added are still returned.
    if (!(m_volatility > 0.0)) return out;
    if (m_monteCarloConfig.varEnabled) {
        CommodityVaRConfig config;
        // Starts from the settings of a calculator supplied earlier, such as its horizons, and
        // overrides only the volatility. A new calculator is then stored, so the caller's object
        // is not modified, but getVaRCalculator returns the new one from here on.
        if (m_varCalculator) config = m_varCalculator->config;
        config.volatility = m_volatility;
        m_varCalculator = std::make_shared<CommodityVaRCalculator>(config);
        addMonteCarlo(figures, Metric::VAR, config, m_varConfidenceLevels, "COMMODITY");
    }
    if (m_varCalculator && m_monteCarloConfig.esEnabled)
        addMonteCarlo(figures, Metric::ES, m_varCalculator->config, m_esConfidenceLevels, "COMMODITY");
    return out;
}

std::vector<MetricResult> CommodityFutureAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product || !(m_volatility > 0.0) || !m_monteCarloConfig.pfeEnabled) return out;
    CommodityVaRConfig config;
    // Same pattern as for VaR, with a calculator of its own, so PFE settings stay separate from
    // those of VaR and ES.
    if (m_pfeCalculator) config = m_pfeCalculator->config;
    config.volatility = m_volatility;
    m_pfeCalculator = std::make_shared<CommodityPFECalculator>(config);
    Figures figures(out);
    addMonteCarlo(figures, Metric::PFE, config, m_pfeConfidenceLevels, "CREDIT");
    return out;
}

// ---------------------------------------------------------------- repricing

double CommodityFutureAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    // Throws where the calculate methods return an empty list, because a single number has no way
    // to say that nothing was valued.
    if (!m_product) throw std::runtime_error("CommodityFutureAdapter: future is null");
    // The base point is the position's present price, so the scenario's commodity prices are not
    // consulted.
    if (scenario.is_var_valuation_base) return m_product->Price();
    const std::string key = getUnderlying().empty() ? getInstrumentId() : getUnderlying();
    // Only the contract's own key and its "FC_" form: a longer key that merely begins with the
    // code names another contract (CU2501 is not CU, CUX is another metal).
    double P;
    if (const std::optional<double> price = scenarioPrice(scenario.commodity_prices, key,
                                                          commodity_future_adapter::kClass)) {
        P = *price;
    } else if (getSpotPrice() > 0.0) {
        // A scenario that says nothing about this commodity leaves it at its own spot.
        P = getSpotPrice();
    } else {
        throw std::runtime_error("CommodityFutureAdapter: commodity price not found in scenario (" + key +
                                 ") and adapter has no valid spot price");
    }
    // Works on a copy of the future, so the position is unchanged and each scenario starts from
    // the same state.
    return priceAtUnderlying(P);
}

} // namespace metrics
} // namespace kez
