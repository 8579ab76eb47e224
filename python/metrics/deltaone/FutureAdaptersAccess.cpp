#include "metrics/deltaone/FutureAdaptersAccess.hpp"

#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "vol/VolHandles.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/ForwardCurve.hpp"

#include <stdexcept>

namespace kez {

namespace {
boost::shared_ptr<YieldCurve> curveArg(void* handle, const char* where) {
    if (handle == nullptr) return boost::shared_ptr<YieldCurve>();
    return curveFromHandle(handle, where, false);
}
boost::shared_ptr<ForwardCurve> forwardArg(void* handle, const char* where) {
    if (handle == nullptr) return boost::shared_ptr<ForwardCurve>();
    return forwardCurveFromHandle(handle, where);
}
} // namespace

// which: 0 discount, 1 dividend, 2 funding.
void metricsSetFutureYieldCurve(metrics::EquityFutureAdapter& adapter, int which, void* handle, const char* where) {
    const boost::shared_ptr<YieldCurve> curve = curveArg(handle, where);
    if (which == 1)
        adapter.setDividendCurve(curve);
    else if (which == 2)
        adapter.setFundingCurve(curve);
    else
        adapter.setDiscountCurve(curve);
}

// which: 0 discount, 1 convenience yield.
void metricsSetFutureYieldCurve(metrics::CommodityFutureAdapter& adapter, int which, void* handle, const char* where) {
    const boost::shared_ptr<YieldCurve> curve = curveArg(handle, where);
    if (which == 1)
        adapter.setConvenienceYieldCurve(curve);
    else
        adapter.setDiscountCurve(curve);
}

void metricsSetFutureForwardCurve(metrics::EquityFutureAdapter& adapter, void* handle, const char* where) {
    adapter.setForwardCurve(forwardArg(handle, where));
}

void metricsSetFutureForwardCurve(metrics::CommodityFutureAdapter& adapter, void* handle, const char* where) {
    adapter.setForwardCurve(forwardArg(handle, where));
}

double metricsCommodityFuturePVWithPrices(const metrics::CommodityFutureAdapter& adapter,
                                          const std::map<std::string, double>& commodityPrices,
                                          const std::map<std::string, double>& spotPrices,
                                          const std::string& valuationDate) {
    valuation::MarketDataSnapshot snapshot;
    snapshot.commodity_prices_ = commodityPrices;
    snapshot.commodity_spot_prices_ = spotPrices;
    snapshot.valuation_date_ = valuationDate;
    return adapter.calculatePVWithSnapshot(snapshot);
}

namespace {

// The text read as a T, or ValueError "<prefix>'<text>' is not a <kind> (<reason>)".
template <class T>
T parsedOrRaise(const std::string& text, const std::string& prefix, const char* kind) {
    return bindinghelpers::parsedOrRaise<T>(text, [&](const std::string& reason) {
        std::string out = prefix + "'" + text + "' is not a " + kind;
        return reason.empty() ? out : out + " (" + reason + ")";
    });
}

metrics::CommodityVaRConfig coreSettings(const CommodityVaRSettings& settings) {
    metrics::CommodityVaRConfig config;
    config.horizons.clear();
    for (const std::string& text : settings.horizons)
        config.horizons.push_back(parsedOrRaise<Period>(text, "CommodityVaRConfig: horizons: ", "period"));
    config.confidence_level = settings.confidence_level;
    config.num_simulations = settings.num_simulations;
    config.volatility = settings.volatility;
    // The calculators' own check lets a NaN volatility through to NaN paths.
    if (!(config.volatility > 0.0))
        throw std::invalid_argument("CommodityVaRConfig: volatility must be positive, got " +
                                    std::to_string(config.volatility));
    return config;
}

CommodityVaRSettings pythonSettings(const metrics::CommodityVaRConfig& config) {
    CommodityVaRSettings settings;
    settings.horizons.clear();
    for (const Period& p : config.horizons) settings.horizons.push_back(p.text());
    settings.confidence_level = config.confidence_level;
    settings.num_simulations = config.num_simulations;
    settings.volatility = config.volatility;
    return settings;
}

const metrics::CommodityFutureAdapter& positionArg(const metrics::CommodityFutureAdapter* position,
                                                   const char* where) {
    if (!position) throw std::invalid_argument(std::string(where) + ": position is None (expects a CommodityFutureAdapter)");
    return *position;
}

Date dateArg(const std::string& text, const char* where) {
    if (text.empty())
        throw std::invalid_argument(std::string(where) + ": valuation_date is empty (expects 'YYYY-MM-DD')");
    return parsedOrRaise<Date>(text, std::string(where) + ": valuation_date ", "date");
}

Period horizonArg(const std::string& text, const char* where) {
    return parsedOrRaise<Period>(text, std::string(where) + ": horizon ", "period");
}

std::map<std::string, double> textKeys(const std::map<Period, double>& curve) {
    return bindinghelpers::tenorTexts(curve);
}

} // namespace

CommodityVaRCalculatorBinding::CommodityVaRCalculatorBinding(const CommodityVaRSettings& settings)
    : m_calculator(std::make_shared<metrics::CommodityVaRCalculator>(coreSettings(settings))) {}

CommodityVaRSettings CommodityVaRCalculatorBinding::getConfig() const { return pythonSettings(m_calculator->config); }

double CommodityVaRCalculatorBinding::calculateVaR(const metrics::CommodityFutureAdapter* position,
                                                   const std::string& valuationDate, const std::string& horizon,
                                                   double confidence) const {
    const char* where = "CommodityVaRCalculator.calculateVaR";
    return m_calculator->calculateVaR(positionArg(position, where), dateArg(valuationDate, where),
                                      horizonArg(horizon, where), confidence);
}

double CommodityVaRCalculatorBinding::calculateES(const metrics::CommodityFutureAdapter* position,
                                                  const std::string& valuationDate, const std::string& horizon,
                                                  double confidence) const {
    const char* where = "CommodityVaRCalculator.calculateES";
    return m_calculator->calculateES(positionArg(position, where), dateArg(valuationDate, where),
                                     horizonArg(horizon, where), confidence);
}

std::map<std::string, double> CommodityVaRCalculatorBinding::calculateVaRCurve(
    const metrics::CommodityFutureAdapter* position, const std::string& valuationDate) const {
    const char* where = "CommodityVaRCalculator.calculateVaRCurve";
    return textKeys(m_calculator->calculateVaRCurve(positionArg(position, where), dateArg(valuationDate, where)));
}

std::map<std::string, double> CommodityVaRCalculatorBinding::calculateESCurve(
    const metrics::CommodityFutureAdapter* position, const std::string& valuationDate) const {
    const char* where = "CommodityVaRCalculator.calculateESCurve";
    return textKeys(m_calculator->calculateESCurve(positionArg(position, where), dateArg(valuationDate, where)));
}

CommodityPFECalculatorBinding::CommodityPFECalculatorBinding(const CommodityVaRSettings& settings)
    : m_calculator(std::make_shared<metrics::CommodityPFECalculator>(coreSettings(settings))) {}

CommodityVaRSettings CommodityPFECalculatorBinding::getConfig() const { return pythonSettings(m_calculator->config); }

double CommodityPFECalculatorBinding::calculatePFE(const metrics::CommodityFutureAdapter* position,
                                                   const std::string& valuationDate, const std::string& horizon,
                                                   double confidence) const {
    const char* where = "CommodityPFECalculator.calculatePFE";
    return m_calculator->calculatePFE(positionArg(position, where), dateArg(valuationDate, where),
                                      horizonArg(horizon, where), confidence);
}

std::map<std::string, double> CommodityPFECalculatorBinding::calculatePFECurve(
    const metrics::CommodityFutureAdapter* position, const std::string& valuationDate) const {
    const char* where = "CommodityPFECalculator.calculatePFECurve";
    return textKeys(m_calculator->calculatePFECurve(positionArg(position, where), dateArg(valuationDate, where)));
}

void metricsSetCommodityFutureSnapshot(metrics::CommodityFutureAdapter& adapter,
                                       const valuation::MarketDataSnapshot* snapshot) {
    adapter.setMarketDataSnapshot(snapshot);
}

void ValuationSnapshotSet::add(const std::string& key, const valuation::MarketDataSnapshot& snapshot) {
    (*m_snapshots)[key] = std::make_shared<valuation::MarketDataSnapshot>(snapshot);
}

void metricsSetCommodityFutureBucketSnapshots(metrics::CommodityFutureAdapter& adapter,
                                              const ValuationSnapshotSet& snapshots) {
    // A fresh map per call: a later add to the set does not reach the adapter.
    if (snapshots.empty()) {
        adapter.setBucketSnapshots(nullptr);
        return;
    }
    adapter.setBucketSnapshots(std::make_shared<metrics::CommodityFutureAdapter::SnapshotMap>(*snapshots.shared()));
}

} // namespace kez
