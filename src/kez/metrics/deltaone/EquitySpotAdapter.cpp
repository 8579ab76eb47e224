#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/deltaone/PositionRecords.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/Horizons.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/metrics/framework/SnapshotAttribution.hpp"
#include "kez/options/EquitySpot.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {
namespace equity_spot_adapter {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kRecordCurrency = kDefaultCurrency;

double directionSign(int direction) { return direction == 1 ? 1.0 : -1.0; }

void addKey(std::vector<std::string>& keys, const std::string& key) {
    if (key.empty()) return;
    for (const std::string& k : keys)
        if (k == key) return;
    keys.push_back(key);
}

// The spellings under which a scenario may quote the code: as given, with and without "FC_", and
// for "base.suffix" the base and "suffixbase"; for a six-character code its exchange forms.
std::vector<std::string> repricingKeys(const std::string& key0) {
    std::vector<std::string> keys;
    addKey(keys, key0);
    if (key0.size() >= 3 && key0.compare(0, 3, "FC_") == 0) addKey(keys, key0.substr(3));
    addKey(keys, "FC_" + key0);
    const std::size_t dot = key0.find('.');
    if (dot != std::string::npos && dot != 0 && dot + 1 != key0.size()) {
        const std::string base = key0.substr(0, dot);
        const std::string suffix = key0.substr(dot + 1);
        addKey(keys, base);
        addKey(keys, "FC_" + base);
        addKey(keys, suffix + base);
        addKey(keys, "FC_" + suffix + base);
    } else if (key0.size() == 6) {
        addKey(keys, key0 + ".SH");
        addKey(keys, key0 + ".SZ");
        addKey(keys, "FC_" + key0 + ".SH");
        addKey(keys, "FC_" + key0 + ".SZ");
    }
    return keys;
}

// YYYYMMDD of the buy date (dashes removed), else of the trade id's text after its last '-'.
double tradeDateNumber(const std::string& buyDate, const std::string& tradeId) {
    if (!buyDate.empty()) {
        std::string digits;
        for (char c : buyDate)
            if (c != '-') digits += c;
        if (digits.size() == 8) {
            bool numeric = true;
            for (char c : digits) numeric = numeric && c >= '0' && c <= '9';
            if (numeric) return std::stod(digits);
        }
    }
    const std::size_t dash = tradeId.rfind('-');
    if (dash != std::string::npos && dash + 1 < tradeId.size()) {
        const std::string tail = tradeId.substr(dash + 1);
        if (tail.size() != 8) return 0.0;
        for (char c : tail)
            if (c < '0' || c > '9') return 0.0;
        return std::stod(tail);
    }
    return 0.0;
}

std::string levelLabel(double level) {
    return std::to_string(static_cast<long long>(std::trunc(level * 100.0)));
}

} // namespace equity_spot_adapter
} // namespace

EquitySpotAdapter::EquitySpotAdapter(const boost::shared_ptr<EquitySpot>& spot, const std::string& instrumentId,
                                     const std::string& tradeId, const std::string& portfolioKey)
    : SpotPositionAdapter(RepricingNetting::OWN_FLAG, instrumentId, tradeId, portfolioKey) {
    m_product = ownCopy(spot, "EquitySpotAdapter: spot parameter is null");
    if (!m_product) throw std::runtime_error("EquitySpotAdapter: EquitySpot::clone() returned null pointer");
    const std::string& code = m_product->getUnderlying();
    m_repricingKeys = equity_spot_adapter::repricingKeys(code.empty() ? m_instrumentId : code);
    m_spotFactorId = "EQ:SPOT:" + code;
}

EquitySpotAdapter::~EquitySpotAdapter() = default;

std::string EquitySpotAdapter::getUnderlying() const { return m_product ? m_product->getUnderlying() : std::string(); }
double EquitySpotAdapter::getNotional() const { return m_product ? m_product->getNotional() : 0.0; }
int EquitySpotAdapter::getDirection() const { return m_product ? m_product->getDirection() : -1; }
double EquitySpotAdapter::getSpotPrice() const { return m_product ? m_product->getSpotPrice() : 0.0; }
double EquitySpotAdapter::getTradePrice() const { return m_product ? m_product->getTradePrice() : 0.0; }
bool EquitySpotAdapter::isStock() const { return m_product && m_product->isStock(); }
bool EquitySpotAdapter::isIndex() const { return m_product && m_product->isIndex(); }

boost::shared_ptr<YieldCurve> EquitySpotAdapter::getDiscountCurve() const {
    return m_product ? m_product->getDiscountCurve() : boost::shared_ptr<YieldCurve>();
}
boost::shared_ptr<YieldCurve> EquitySpotAdapter::getDividendCurve() const {
    return m_product ? m_product->getDividendCurve() : boost::shared_ptr<YieldCurve>();
}

void EquitySpotAdapter::setSpotPrice(double price) {
    if (m_product) m_product->setSpotPrice(price);
}

void EquitySpotAdapter::setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (curve && m_product) m_product->setDiscountCurve(curve->Clone());
}
void EquitySpotAdapter::setDividendCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (curve && m_product) m_product->setDividendCurve(curve->Clone());
}
void EquitySpotAdapter::setFundingCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (curve && m_product) m_product->setFundingCurve(curve->Clone());
}

void EquitySpotAdapter::setPreviousState(double price, double spot, double value) {
    m_prevState1 = price;
    m_prevState2 = spot;
    m_prevState3 = value;
    m_hasPrevState = true;
}

void EquitySpotAdapter::setBenchmarkData(const std::map<std::string, double>& sectorWeights,
                                         const std::map<std::string, double>& sectorReturns) {
    m_benchmarkSectorWeights = sectorWeights;
    m_benchmarkSectorReturns = sectorReturns;
}

void EquitySpotAdapter::setMarketSnapshots(const std::shared_ptr<SnapshotMap>& snapshots) {
    m_marketSnapshots = snapshots;
    m_marketSnapshotsVersion = nextSnapshotMapVersion();
}

void EquitySpotAdapter::setMonteCarloMetricsEnabled(bool var, bool es, bool pfe) {
    m_monteCarloConfig.varEnabled = var;
    m_monteCarloConfig.esEnabled = es;
    m_monteCarloConfig.pfeEnabled = pfe;
}

std::vector<std::pair<std::string, std::string>> EquitySpotAdapter::getHorizonSnapshotKeys() const {
    return attributionHorizonPairs(m_hasAttributionHorizons, m_attributionHorizons,
                                   {"WTD", "MTD", "YTD", "1M", "3M", "6M"});
}

std::vector<std::string> EquitySpotAdapter::getRequiredMarketDataIDs() const {
    const std::string code = getUnderlying();
    return {code.empty() ? getInstrumentId() : code};
}

std::shared_ptr<EquityMarketSnapshot>
EquitySpotAdapter::createEquitySnapshotFromMarketData(const valuation::MarketDataSnapshot& snapshot) {
    auto out = std::make_shared<EquityMarketSnapshot>();
    out->snapshot_date = snapshot.valuation_date_;
    out->benchmark_sector_weights = snapshot.benchmark_sector_weights_;
    out->benchmark_sector_returns = snapshot.sector_returns_;
    out->sector_returns = snapshot.sector_returns_;
    double market = 0.0;
    for (const auto& [sector, weight] : snapshot.benchmark_sector_weights_) {
        const auto it = snapshot.sector_returns_.find(sector);
        if (it != snapshot.sector_returns_.end()) market += weight * it->second;
    }
    out->market_return = market;
    return out;
}

std::string EquitySpotAdapter::previousDayText(const std::string& date) {
    int year = 0, month = 0, day = 0;
    if (date.size() == 10 && date[4] == '-' && date[7] == '-') {
        char tail = 0;
        if (std::sscanf(date.c_str(), "%d-%d-%d%c", &year, &month, &day, &tail) != 3) return std::string();
    } else if (date.size() == 8) {
        year = std::stoi(date.substr(0, 4));
        month = std::stoi(date.substr(4, 2));
        day = std::stoi(date.substr(6, 2));
    } else {
        return std::string();
    }
    const Date previous = Date(day, month, year).Advance(-1, Days);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(previous.Year()),
                  static_cast<int>(previous.Month()), static_cast<int>(previous.DayOfMonth()));
    return text;
}

std::function<double()> EquitySpotAdapter::feeCallback(const std::string& code, double quantity, double price,
                                                       bool isLong) const {
    const boost::shared_ptr<const valuation::MarketDataSnapshot> snapshot = m_marketDataSnapshot;
    return [snapshot, code, quantity, price, isLong]() {
        if (!snapshot) return 0.0;
        const bool hongKong = code.size() >= 3 && code.compare(code.size() - 3, 3, ".HK") == 0;
        return snapshot->getFee(code, hongKong ? "EQUITYSPOT_HK" : "EQUITYSPOT", std::fabs(quantity), price,
                                isLong ? "BUY" : "SELL");
    };
}

void EquitySpotAdapter::fillEquitySpotMetric(MetricResult& record, Metric metric, double value,
                                             std::string description, const std::string& unit,
                                             const std::string& label) const {
    const bool currencyUnit = unit.compare(0, 8, "currency") == 0;
    const std::string& currency = currencyUnit ? m_quoteCurrency : equity_spot_adapter::kRecordCurrency;
    record.setMetric(metric);
    record.value = value;
    record.description = std::move(description);
    record.unit_code = unit == "currency" ? UnitCode::CCY : parseUnitCode(unit);
    record.unit_raw = unit;
    record.currency = currency;
    if (!label.empty()) record.bucket_spec = makeBucketSpec("TOTAL", label, metric);
    record.risk_class = "EQUITY";
    if (!isValueMetric(metric)) record.risk_factor_id = m_spotFactorId;
    record.measure_currency = currency;
    record.value_measure_ccy = value;
}

MetricResult EquitySpotAdapter::makeEquitySpotMetric(Metric metric, double value, const std::string& description,
                                                     const std::string& unit, const std::string& label) const {
    MetricResult record;
    fillEquitySpotMetric(record, metric, value, description, unit, label);
    return record;
}

// ---- valuation ----

double EquitySpotAdapter::tradePriceForMetrics() const {
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0) return trade_state_.trade_price;
    if (getTradePrice() > 0.0) return getTradePrice();
    if (m_marketDataSnapshot && !m_buyDate.empty()) return m_marketDataSnapshot->getClosePrice(getUnderlying(), m_buyDate);
    return 0.0;
}

double EquitySpotAdapter::signedPresentValue() const {
    if (!m_product) return 0.0;
    return getSpotPrice() * getNotional() * equity_spot_adapter::directionSign(m_product->getDirection());
}

std::vector<MetricResult> EquitySpotAdapter::calculateValuationMetrics() const {
    using equity_spot_adapter::kNaN;
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const double q = getNotional();
    const double p = getSpotPrice();
    const double s = equity_spot_adapter::directionSign(m_product->getDirection());
    const double d = equity_spot_adapter::tradeDateNumber(m_buyDate, m_tradeId);
    const double t = tradePriceForMetrics();
    FigureInput marketValue([&] { return m_product->FairValue(); });
    auto declared = [&](Metric metric, const char* description, const char* unit = "currency", const char* label = "") {
        return makeEquitySpotMetric(metric, kNaN, description, unit, label);
    };

    Figures figures(out);
    figures.add(declared(Metric::PV, "Present Value (signed: long>0, short<0)"), [&] { return signedPresentValue(); });
    figures.add(declared(Metric::MARKET_VALUE, "Market Value"), [&] { return marketValue(); });
    figures.add(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Market Value)"),
                [&] { return marketValue(); });
    if (q != 0.0)
        figures.add(declared(Metric::QUANTITY, "Quantity (Notional, signed)", "shares"), [&] { return s * q; });
    if (p > 0.0)
        figures.add(declared(Metric::MARKET_PRICE, "Market Price", "currency", "MARKET_PRICE"), [&] { return p; });
    if (d != 0.0) figures.add(declared(Metric::TRADE_DATE, "Trade Date (Latest Buy Date)", "date"), [&] { return d; });
    if (t > 0.0) figures.add(declared(Metric::TRADE_PRICE, "Trade Price"), [&] { return t; });
    if (p > 0.0 && t > 0.0)
        figures.add(
            declared(Metric::PRICE_CHANGE_RATE, "Price Change Rate (\xe6\xb6\xa8\xe8\xb7\x8c\xe5\xb9\x85)", "fraction"),
            [&] { return (p - t) / t; });
    figures.add(declared(Metric::FAIR_VALUE, "Fair Value (Market Value)"), [&] { return marketValue(); });
    if (t > 0.0 && q != 0.0) {
        figures.add(declared(Metric::COST_BASIS, "Cost Basis (Quantity \xc3\x97 Trade Price)"),
                    [&] { return t * std::fabs(q); });
        // Gains follow the position's side, as its value does: a short loses when the price rises.
        figures.add(declared(Metric::UNREALIZED_PNL, "Unrealized PnL (Market Value - Cost)"),
                    [&] { return (p - t) * q * s; });
    }
    figures.add(declared(Metric::RPNL, "Realized PnL"),
                [&] { return trade_state_.initialized ? trade_state_.realized_pnl : 0.0; });
    return out;
}

// ---- risk ----

std::vector<MetricResult> EquitySpotAdapter::monteCarloRecords(Metric metric, const char* word, bool pfe) const {
    std::vector<MetricResult> out;
    const double level = pfe ? m_pfeCalculator->config.confidence_level : m_varCalculator->config.confidence_level;
    const std::vector<Period>& configured = pfe ? m_pfeCalculator->config.horizons : m_varCalculator->config.horizons;
    const std::string p = equity_spot_adapter::levelLabel(level);
    auto record = [&](const Period& h, double value) {
        const std::string text = h.ToString();
        MetricResult r = pfe ? positionHorizonRecord(metric, value, std::string(word) + " at " + text, text, "CREDIT")
                             : positionHorizonRecord(metric, value, std::string(word) + " at " + text + " (" + p + "%)",
                                                     text + ":" + p, "EQUITY");
        if (!pfe) r.confidence_level = level;
        return r;
    };
    // One record a horizon, in the order of the calculators' maps, equal horizons once.
    const std::vector<Period> horizons = simulatedHorizons(configured);
    std::vector<MetricResult> declared;
    declared.reserve(horizons.size());
    for (const Period& h : horizons) declared.push_back(record(h, equity_spot_adapter::kNaN));
    Figures figures(out);
    figures.family(std::move(declared), [&] {
        const Date today = positionToday();
        const std::map<Period, double> values = pfe ? m_pfeCalculator->calculatePFECurve(*this, today)
                                                : metric == Metric::ES
                                                    ? m_varCalculator->calculateESCurve(*this, today)
                                                    : m_varCalculator->calculateVaRCurve(*this, today);
        const std::string missing = getDiscountCurve()
                                        ? std::string("the simulation of this horizon failed")
                                        : std::string("Discount curve not set for equity: the simulation has no drift");
        // A horizon the simulation could not value is reported as missing, never dropped silently.
        std::vector<FigureValue> got;
        got.reserve(horizons.size());
        for (const Period& h : horizons) {
            const auto it = values.find(h);
            got.push_back(it != values.end() ? FigureValue(it->second) : FigureValue::failed(missing));
        }
        return got;
    });
    return out;
}

std::vector<MetricResult> EquitySpotAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const std::string code = getUnderlying();
    const double p = getSpotPrice();
    auto sensitivity = [&](Metric metric, const char* description, const char* unit, const char* label,
                           const char* bumpTarget, const char* method, const char* bumpUnit, double size) {
        MetricResult r = makeEquitySpotMetric(metric, equity_spot_adapter::kNaN, description, unit, label);
        r.bump_spec = BumpSpec(bumpTarget, method, bumpUnit, size);
        return r;
    };
    Figures figures(out);
    figures.add(
        sensitivity(Metric::DELTA, "Delta (Cash = Qty \xc3\x97 Spot)", "currency", "", "SPOT", "RELATIVE", "PCT", 0.01),
        [&] { return m_product->Delta() * p; });
    figures.add(sensitivity(Metric::GAMMA, "Gamma", "currency", "", "SPOT", "RELATIVE", "PCT", 0.01),
                [] { return 0.0; });
    MetricResult dividend = sensitivity(Metric::DV01, "DV01 Dividend", "currency per 1bp", "DIVIDEND", "DIVIDEND",
                                        "ABSOLUTE", "BP", 0.0001);
    dividend.risk_factor_id = "EQ:DIVIDEND:" + code;
    figures.add(std::move(dividend), [&] { return m_product->DV01_Dividend(); });
    MetricResult funding =
        sensitivity(Metric::DV01, "DV01 Funding", "currency per 1bp", "FUNDING", "FUNDING", "ABSOLUTE", "BP", 0.0001);
    funding.setRiskFactor("IR:SWAP_CURVE:" + m_quoteCurrency);
    figures.add(std::move(funding), [&] { return m_product->DV01_Funding(); });

    if (!m_varCalculator && m_monteCarloConfig.varEnabled) {
        EquityVaRCalculator::VaRConfig config;
        config.confidence_level = 0.95;
        config.num_simulations = 10000;
        config.horizons = {Period("1D"), Period("10D"), Period("1M"), Period("3M")};
        if (trade_var_config_.initialized) {
            config.confidence_level =
                checkedConfidence(trade_var_config_.confidence_level, config.confidence_level, "confidence_level");
            if (trade_var_config_.mc_paths > 0) config.num_simulations = trade_var_config_.mc_paths;
            if (!trade_var_config_.horizon.empty()) config.horizons = {Period(trade_var_config_.horizon)};
        }
        m_varCalculator = std::make_shared<EquityVaRCalculator>(config);
    }
    if (m_monteCarloConfig.varEnabled && m_varCalculator) {
        appendRecords(out, monteCarloRecords(Metric::VAR, "VaR", false));
    }
    if (m_monteCarloConfig.esEnabled && m_varCalculator) {
        appendRecords(out, monteCarloRecords(Metric::ES, "ES", false));
    }
    return out;
}

std::vector<MetricResult> EquitySpotAdapter::calculateCreditRiskMetrics() const {
    if (!m_product) return {};
    if (!m_pfeCalculator && m_monteCarloConfig.pfeEnabled) {
        EquityVaRCalculator::VaRConfig config;
        config.confidence_level = 0.95;
        config.num_simulations = 10000;
        config.horizons = {Period("1M"), Period("3M"), Period("6M"), Period("1Y")};
        m_pfeCalculator = std::make_shared<EquityPFECalculator>(config);
    }
    if (!m_monteCarloConfig.pfeEnabled || !m_pfeCalculator) return {};
    return monteCarloRecords(Metric::PFE, "PFE", true);
}

std::vector<MetricResult> EquitySpotAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const double base = std::fabs(getNotional()) * getSpotPrice();
    Figures figures(out);
    figures.add(makeEquitySpotMetric(Metric::THEORETICAL_CARRY, equity_spot_adapter::kNaN,
                                     "Theoretical Carry (Daily Dividend Yield)", "currency"),
                "the dividend yield lookup failed", [&] {
                    const double y = m_marketDataSnapshot
                                         ? m_marketDataSnapshot->getDividendYield(getUnderlying(), m_valuationDate)
                                         : 0.0;
                    return y > 0.0 && base > 0.0 ? y * base / 365.0 : 0.0;
                });
    return out;
}

// ---- repricing ----

double EquitySpotAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!m_product) throw std::runtime_error("EquitySpotAdapter: spot is null");
    const std::map<std::string, double>& prices = scenario.equity_prices;
    double p = 0.0;
    bool found = false;
    for (const std::string& key : m_repricingKeys) {
        const auto it = prices.find(key);
        if (it == prices.end()) continue;
        // An infinite price is as unusable as NaN: it would read as an infinite P&L.
        if (!std::isfinite(it->second))
            throw std::invalid_argument("EquitySpotAdapter::reprice: scenario equity price of '" + key +
                                        "' is not a finite number");
        p = it->second;
        found = true;
        break;
    }
    if (!found) {
        p = getSpotPrice();
        if (!(p > 0.0)) {
            std::string keys;
            for (std::size_t i = 0; i < m_repricingKeys.size() && i < 4; ++i)
                keys += (i ? ", " : "") + m_repricingKeys[i];
            const std::string code = getUnderlying();
            throw std::runtime_error("EquitySpotAdapter: equity price not found in scenario (lookup keys: " + keys +
                                     ") and adapter has no valid spot price for equity: " +
                                     (code.empty() ? m_instrumentId : code));
        }
    }
    return getNotional() * p * equity_spot_adapter::directionSign(m_product->getDirection());
}

} // namespace metrics
} // namespace kez
