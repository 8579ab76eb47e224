#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"

#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/options/OptionAdapterSupport.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <cmath>
#include <iostream>
#include <limits>
#include <new>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {
namespace StructuredAdapterDetail {

// Rounding-level magnitudes read as 0; NaN and infinities stay and are flagged by the caller.
double cleanStructuredValue(double x) { return std::isfinite(x) && std::fabs(x) < 1e-10 ? 0.0 : x; }

void flagStructuredNonFinite(MetricResult& r, const std::string& what) {
    if (!std::isfinite(r.value)) setProvenance(r, MetricProvenance::ERROR_FALLBACK, what + " is not a finite number");
}

} // namespace StructuredAdapterDetail
} // namespace

StructuredDerivativeProductAdapter::StructuredDerivativeProductAdapter(
    const boost::shared_ptr<StructuredDerivativeProduct>& product, AssetClass assetClass,
    const std::string& underlyingId, const std::string& instrumentId, const std::string& tradeId,
    const std::string& portfolioKey)
    : AdapterIdentity(instrumentId, tradeId, portfolioKey), asset_class_(assetClass), underlying_id_(underlyingId) {
    if (!product) throw std::invalid_argument("StructuredDerivativeProductAdapter: product parameter is null");
    product_.reset(new StructuredDerivativeProduct(*product));
}

ProductType StructuredDerivativeProductAdapter::getProductType() const {
    if (asset_class_ == ASSET_FOREX) return ProductType::FX_STRUCTURED;
    if (asset_class_ == ASSET_FUTURE) return ProductType::COMMODITY_STRUCTURED;
    return ProductType::EQUITY_STRUCTURED;
}

std::string StructuredDerivativeProductAdapter::getRiskClass() const {
    if (asset_class_ == ASSET_FOREX) return "FX";
    if (asset_class_ == ASSET_FUTURE) return "COMMODITY";
    return "EQUITY";
}

double StructuredDerivativeProductAdapter::getStrike() const { return product_->getStrike(); }
std::string StructuredDerivativeProductAdapter::getExpiryDate() const {
    return optionDateText(product_->getExpiryDate());
}
double StructuredDerivativeProductAdapter::getUnderlyingPrice() const { return product_->getUnderlyingPrice(); }

bool StructuredDerivativeProductAdapter::hasStructure() const {
    return static_cast<bool>(product_->getVAdovazStructure());
}

std::string StructuredDerivativeProductAdapter::suffix() const {
    return instrument_id_ + "] [Trade: " + trade_id_ + "] [Portfolio: " + portfolio_key_ + "]";
}

MetricResult StructuredDerivativeProductAdapter::makeRecord(Metric metric, double value, const std::string& unit,
                                                            const std::string& description) const {
    MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.value_measure_ccy = value;
    r.unit_raw = unit;
    r.unit_code = parseUnitCode(unit);
    r.currency = kDefaultCurrency;
    r.measure_currency = kDefaultCurrency;
    r.bucket_spec = BucketSpec("TOTAL", "", "");
    r.risk_class = getRiskClass();
    if (!isValueMetric(metric))
        r.risk_factor_id = makeRiskFactorId(r.risk_class, underlying_id_, "STRUCTUREDDERIVATIVE", "", "");
    r.description = description;
    return r;
}

std::vector<MetricResult> StructuredDerivativeProductAdapter::calculateValuationMetrics() const {
    using namespace StructuredAdapterDetail;
    std::vector<MetricResult> out;
    if (!hasStructure()) return out;
    StructuredDerivativeProduct& p = *product_;

    double pv = 0.0;
    std::string pvFailure;
    try {
        pv = p.PV(true);
    } catch (const std::bad_alloc&) {
        pvFailure = "out of memory";
    } catch (...) {
        pvFailure = currentExceptionText();
        std::cerr << "[StructuredDerivativeProductAdapter] PV() failed for trade " << trade_id_ << ": " << pvFailure
                  << std::endl;
    }
    pv = cleanStructuredValue(pv);
    double mv = 0.0;
    std::string mvFailure;
    try {
        mv = p.MarketValue(true);
    } catch (...) {
        mvFailure = currentExceptionText();
    }
    mv = cleanStructuredValue(mv);

    out.push_back(makeRecord(Metric::PV, pv, "currency", "Present Value [Instrument: " + suffix()));
    if (!pvFailure.empty()) setProvenance(out.back(), MetricProvenance::ERROR_FALLBACK, "PV() failed: " + pvFailure);
    flagStructuredNonFinite(out.back(), "the present value");
    out.push_back(makeRecord(Metric::MARKET_VALUE, mv, "currency", "Market Value [Instrument: " + suffix()));
    if (!mvFailure.empty())
        setProvenance(out.back(), MetricProvenance::ERROR_FALLBACK, "MarketValue() failed: " + mvFailure);
    flagStructuredNonFinite(out.back(), "the market value");

    const double spot = getUnderlyingPrice();
    if (!std::isnan(spot) && spot > 0.0) {
        out.push_back(makeRecord(Metric::MARKET_PRICE, spot, "currency", "Underlying Spot Price"));
        out.back().bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "UNDERLYING_SPOT");
    }
    if (notional_ > 0.0) {
        out.push_back(makeRecord(Metric::QUANTITY, notional_, "currency", "Quantity (Notional / 名义本金)"));
    } else {
        std::cerr << "[ERROR][StructuredDerivativeProductAdapter] QUANTITY/Notional not set for trade=" << trade_id_
                  << " instrument=" << instrument_id_
                  << ": ProductFactory must call adapter->setNotional(notional) after creation. Returning 0."
                  << std::endl;
        out.push_back(
            makeRecord(Metric::QUANTITY, 0.0, "currency", "Quantity (Notional / ERROR: not set by factory)"));
        out.back().provenance = MetricProvenance::ERROR_FALLBACK;
        out.back().provenance_detail = "the notional was not set (setNotional) after construction";
    }
    const TradeState& t = trade_state_;
    if (t.has_trade_price && t.trade_price > 0.0)
        out.push_back(makeRecord(Metric::TRADE_PRICE, t.trade_price, "currency",
                                 bond_style_cost_basis_ ? "Trade Price (clean per 100 face value)"
                                                        : "Trade Price (Agreed Strike / Premium)"));

    const double n = t.trade_notional > 0.0 ? t.trade_notional : (notional_ > 0.0 ? notional_ : 0.0);
    const bool bondStyle = bond_style_cost_basis_ && t.initialized && t.has_trade_price &&
                           std::isfinite(t.trade_price) && t.trade_price > 0.0 && std::isfinite(n) && n > 0.0;
    if (bondStyle) {
        const double clean = t.trade_price * n / 100.0;
        double accrued = 0.0;
        if (t.coupon_rate > 0.0 && !t.trade_date.empty() && !t.issue_date.empty()) {
            try {
                const long d = static_cast<long>(Date(t.trade_date).SerialNumber()) - Date(t.issue_date).SerialNumber();
                // Days since the last annual coupon date, as the coupon accrues.
                if (d >= 1) accrued = static_cast<double>(d % 365) * (n * t.coupon_rate) / 365.0;
            } catch (...) {
                // An unreadable date text is an error naming the dates, never a cost without accrual.
                throw std::invalid_argument("StructuredDerivativeProductAdapter: the trade state's trade_date '" +
                                            t.trade_date + "' or issue_date '" + t.issue_date +
                                            "' does not read as a date: " + currentExceptionText());
            }
        }
        const double cost = clean + accrued;
        out.push_back(makeRecord(Metric::CLEAN_COST_BASIS, clean, "currency",
                                 "Clean Cost Basis (convertible: trade_price per 100)"));
        out.push_back(makeRecord(Metric::COST_BASIS, cost, "currency",
                                 "Cost Basis (convertible: dirty at trade date = clean + accrued)"));
        out.push_back(makeRecord(Metric::MTM_PNL, pv - cost, "currency", "Mark-to-Market PnL (=PV-COST_BASIS)"));
    } else {
        out.push_back(makeRecord(Metric::COST_BASIS, 0.0, "currency", "Cost Basis (SDP zero-cost at inception NPV=0)"));
        out.push_back(makeRecord(Metric::MTM_PNL, pv, "currency", "Mark-to-Market PnL (=PV-COST_BASIS=PV zero-cost inception)"));
    }
    if (!pvFailure.empty()) setProvenance(out.back(), MetricProvenance::ERROR_FALLBACK, "PV() failed: " + pvFailure);
    flagStructuredNonFinite(out.back(), "the MTM PnL");
    return out;
}

std::vector<MetricResult> StructuredDerivativeProductAdapter::calculateRiskMetrics() const {
    using namespace StructuredAdapterDetail;
    std::vector<MetricResult> out;
    if (!hasStructure()) return out;
    StructuredDerivativeProduct& p = *product_;
    std::map<std::string, double> greeks;
    std::string mapFailure;
    // The adapter's value is the product's PV(), whose changes the product's Greeks are.
    try {
        greeks = p.AllGreeks(true);
    } catch (const std::exception& e) {
        mapFailure = e.what();
        greeks.clear();
    }
    auto fromMap = [&](const char* key, bool& found) {
        auto it = greeks.find(key);
        found = it != greeks.end();
        return found ? it->second : 0.0;
    };
    double delta = 0.0, gamma = 0.0;
    bool cashFromMap = false;
    try {
        delta = p.EquityDeltaCash(true);
        gamma = p.EquityGammaCash(true);
    } catch (const std::exception&) {
        cashFromMap = true;
    }
    bool found = false;
    if (cashFromMap) {
        delta = fromMap("delta", found);
        gamma = fromMap("gamma", found);
    }
    struct Row {
        Metric metric;
        double value;
        bool clean;
        const char* unit;
        const char* target;
        const char* method;
        const char* bumpUnit;
        double size;
        const char* head;
        const char* key; // the Greek map's key, or none for the cash Greeks
    };
    const Row rows[] = {
        {Metric::DELTA, delta, true, "currency", "SPOT", "RELATIVE", "PCT", 0.01,
         "Delta (Cash) [EquityDeltaCash Instrument: ", nullptr},
        {Metric::GAMMA, gamma, true, "currency", "SPOT", "RELATIVE", "PCT", 0.01,
         "Gamma (Cash) [EquityGammaCash Instrument: ", nullptr},
        {Metric::VEGA, 0, true, "currency per 1%", "VOL", "ABSOLUTE", "PCT", 0.01, "Vega [Instrument: ", "vega"},
        {Metric::THETA, 0, true, "currency per day", "TIME", "ABSOLUTE", "DAY", 1.0, "Theta [Instrument: ", "theta"},
        {Metric::RHO, 0, true, "currency per 1bp curve shift", "DISCOUNT_CURVE", "ABSOLUTE", "BP", 1.0,
         "Rho [Instrument: ", "rho"},
        {Metric::VANNA, 0, false, "currency", "SPOT", "RELATIVE", "PRICE_UNIT", 1.0, "Vanna [Instrument: ", "vanna"},
        {Metric::VOLGA, 0, false, "currency per 1%", "VOL", "RELATIVE", "PCT", 0.01, "Volga [Instrument: ", "volga"},
        {Metric::CHARM, 0, false, "currency", "SPOT", "RELATIVE", "PRICE_UNIT", 1.0, "Charm [Instrument: ", "charm"},
        {Metric::SPEED, 0, false, "currency", "SPOT", "RELATIVE", "PRICE_UNIT", 1.0, "Speed [Instrument: ", "speed"},
        {Metric::COLOR, 0, false, "currency", "SPOT", "RELATIVE", "PRICE_UNIT", 1.0, "Color [Instrument: ", "color"},
        {Metric::ULTIMA, 0, false, "currency per 1%", "VOL", "RELATIVE", "PCT", 0.01, "Ultima [Instrument: ",
         "ultima"},
    };
    out.reserve(11);
    for (const Row& row : rows) {
        double v = row.value;
        bool present = true;
        if (row.key) v = fromMap(row.key, present);
        // The map's vega is per unit of volatility; the record is per vol point, as its unit says.
        if (row.metric == Metric::VEGA) v *= 0.01;
        if (row.clean) v = cleanStructuredValue(v);
        MetricResult r = makeRecord(row.metric, v, row.unit, row.head + suffix());
        r.bump_spec = BumpSpec(row.target, row.method, row.bumpUnit, row.size);
        if (row.metric == Metric::THETA) r.time_unit = "DAY";
        if (row.key && !present)
            setProvenance(r, MetricProvenance::PLACEHOLDER,
                          mapFailure.empty() ? std::string("the product reports no '") + row.key + "'"
                                             : "AllGreeks() failed: " + mapFailure);
        flagStructuredNonFinite(r, r.metric_name);
        out.push_back(std::move(r));
    }
    appendVaRRecords(out);
    return out;
}

void StructuredDerivativeProductAdapter::appendVaRRecords(std::vector<MetricResult>& out) const {
    using namespace StructuredAdapterDetail;
    StructuredDerivativeProduct& p = *product_;
    const TradeVaRConfig& config = getTradeVaRConfig();
    std::vector<Period> horizons;
    std::string horizonFailure;
    if (hasTradeVaRConfig()) {
        try {
            horizons.emplace_back(config.horizon);
        } catch (const std::exception& e) {
            horizonFailure = "the trade VaR horizon '" + config.horizon + "' is not a period (" + e.what() + ")";
        }
    } else {
        horizons = p.VaRHorizons();
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto record = [&](Metric metric, const std::string& horizon, double level, const std::string& percent,
                      double value, const std::string& failure) {
        const std::string name = metric == Metric::VAR ? "VaR" : "ES";
        MetricResult r = makeRecord(metric, value, "currency",
                                    name + " at " + horizon + " (" + percent + "%) [Instrument: " + suffix());
        r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", horizon + ":" + percent);
        r.confidence_level = level;
        if (!failure.empty())
            setProvenance(r, MetricProvenance::ERROR_FALLBACK, failure);
        else
            flagStructuredNonFinite(r, r.metric_name);
        out.push_back(std::move(r));
    };
    for (double configured : config.effectiveConfidenceLevels()) {
        double level = nan;
        std::string levelFailure;
        try {
            level = checkedConfidence(configured, 0.99, "confidence_level");
        } catch (const std::exception& e) {
            levelFailure = e.what();
        }
        const std::string percent =
            std::isfinite(level) ? std::to_string(static_cast<int>(level * 100.0)) : std::string("nan");
        if (!horizonFailure.empty()) {
            record(Metric::VAR, config.horizon, level, percent, nan, horizonFailure);
            record(Metric::ES, config.horizon, level, percent, nan, horizonFailure);
            continue;
        }
        for (const Period& h : horizons) {
            // A horizon the simulation does not value is NaN with the product's own account of why.
            std::string failure = levelFailure;
            if (failure.empty()) failure = p.RiskUnavailableReason(h.text(), false);
            for (Metric metric : {Metric::VAR, Metric::ES}) {
                double v = nan;
                std::string why = failure;
                if (why.empty()) {
                    try {
                        v = metric == Metric::VAR ? p.VaR(h, level) : p.CVaR(h, level);
                    } catch (const std::exception& e) {
                        why = e.what();
                    }
                }
                record(metric, h.text(), level, percent, why.empty() ? v : nan, why);
            }
        }
    }
}

OptionGreeks StructuredDerivativeProductAdapter::getCurrentGreeks() const {
    OptionGreeks g;
    if (!hasStructure()) return g;
    StructuredDerivativeProduct& p = *product_;
    // A failing query propagates: the greeks carry no flag that could say a field is missing.
    // Changes of PV() = -Price(True), as the records and the product's own Greeks are.
    g.delta = p.EquityDeltaCash(true);
    g.gamma = p.EquityGammaCash(true);
    g.vega = p.Vega(true);
    g.theta = p.Theta(true);
    g.rho = p.Rho(true);
    g.price = p.PV(true);
    return g;
}

} // namespace metrics
} // namespace kez
