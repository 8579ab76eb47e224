#include "kez/metrics/options/AsianOptionAdapter.hpp"

#include "kez/engines/AsianOption.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/options/OptionAdapterSupport.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {
namespace AsianOptionAdapterDetail {

MetricResult asianRecord(Metric metric, double value, const std::string& description, const std::string& unit,
                         const std::string& measureCurrency) {
    MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.value_measure_ccy = value;
    r.description = description;
    r.unit_raw = unit;
    r.unit_code = parseUnitCode(unit);
    r.bucket_spec = BucketSpec("TOTAL", "", "");
    r.measure_currency = measureCurrency;
    return r;
}

} // namespace AsianOptionAdapterDetail
} // namespace

AsianOptionAdapter::AsianOptionAdapter(const boost::shared_ptr<AsianOption>& option, const std::string& instrumentId,
                                       const std::string& tradeId, const std::string& portfolioKey,
                                       const std::string& currencyPair)
    : AdapterIdentity(instrumentId, tradeId, portfolioKey), option_(option), currency_pair_(currencyPair) {}

std::string AsianOptionAdapter::getUnderlyingId() const { return normalizeCurrencyPair(currency_pair_); }

std::pair<std::string, std::string> AsianOptionAdapter::currencies() const {
    const std::string pair = getUnderlyingId();
    if (pair.size() < 6) return {std::string(), std::string()};
    return {pair.substr(0, 3), pair.substr(3, 3)};
}

double AsianOptionAdapter::getStrike() const { return option_ ? option_->Strike() : 0.0; }

std::string AsianOptionAdapter::getExpiryDate() const {
    return option_ ? optionDateText(option_->ExpiryDate()) : std::string();
}

double AsianOptionAdapter::getTimeToExpiry() const {
    return option_ ? option_->TimeToExpiry() : std::numeric_limits<double>::quiet_NaN();
}

double AsianOptionAdapter::getUnderlyingPrice() const {
    if (!option_) return 0.0;
    const double s = option_->Spot();
    return s > 0.0 ? s : 0.0;
}

OptionGreeks AsianOptionAdapter::getCurrentGreeks() const {
    OptionGreeks g;
    if (!option_) return g;
    g.delta = option_->Delta(false, true);
    g.gamma = option_->Gamma(false, true);
    g.vega = option_->Vega(false, true);
    g.theta = option_->Theta(false, true);
    g.rho = option_->Rho(false, true);
    g.price = option_->Price(option_->Method(), true);
    return g;
}

std::vector<MetricResult> AsianOptionAdapter::calculateValuationMetrics() const {
    using AsianOptionAdapterDetail::asianRecord;
    std::vector<MetricResult> out;
    if (!option_) return out;
    const auto ccy = currencies();
    auto add = [&](Metric metric, double value, const char* description, const char* unit) {
        out.push_back(asianRecord(metric, value, description, unit, ccy.second));
        out.back().risk_class = "FX";
    };
    double pv = 0.0;
    std::string failure;
    try {
        pv = option_->DiscMarketValue(true);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    add(Metric::PV, pv, "Present Value (Position, Discounted Market Value)", "currency");
    if (!failure.empty()) setProvenance(out.back(), MetricProvenance::ERROR_FALLBACK, "price failed: " + failure);
    add(Metric::MARKET_VALUE, option_->MarketValue(true), "Market Value", "currency");
    if (option_->Spot() > 0.0) {
        add(Metric::MARKET_PRICE, option_->Spot(), "Underlying Spot", "currency");
        out.back().bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "UNDERLYING_SPOT");
    }
    if (option_->Strike() > 0.0)
        add(Metric::TRADE_PRICE, option_->Strike(), "Strike Price (Trade Reference Price)", "currency");
    if (option_->FaceValue() > 0.0) {
        add(Metric::QUANTITY, option_->FaceValue(), "Quantity (Face Value)", "number");
        out.back().unit_code = UnitCode::CCY;
    }
    return out;
}

std::vector<MetricResult> AsianOptionAdapter::calculateRiskMetrics() const {
    using AsianOptionAdapterDetail::asianRecord;
    std::vector<MetricResult> out;
    if (!option_) return out;
    const auto ccy = currencies();
    const std::string factor = "FX:SPOT:" + ccy.first + ccy.second;
    const AsianOption& o = *option_;
    struct Row {
        const char* description;
        Metric metric;
        double value;
        const char* unit;
        const char* target;
        const char* bumpUnit;
        double size;
        int leg; // 0 currency 1, 1 currency 2, -1 none
    };
    const Row rows[] = {
        {"Delta CCY1", Metric::DELTA, o.Delta(false, true), "currency per 1bp", "SPOT", "BP", 1e-4, 0},
        {"Delta CCY2 (plain delta, CCY1 amount)", Metric::DELTA, o.Delta(true, true), "currency per 1bp", "SPOT", "BP",
         1e-4, 1},
        {"Gamma CCY1", Metric::GAMMA, o.Gamma(false, true), "currency per 1bp^2", "SPOT", "BP", 1e-4, 0},
        {"Gamma CCY2", Metric::GAMMA, o.Gamma(true, true), "currency per 1bp^2", "SPOT", "BP", 1e-4, 1},
        {"Vega", Metric::VEGA, o.Vega(false, true), "currency per 1bp", "VOL", "BP", 1e-4, -1},
        {"Theta", Metric::THETA, o.Theta(false, true), "currency per day", "TIME", "DAY", 1.0, -1},
        {"Forward Delta CCY1", Metric::FORWARD_DELTA, o.ForwardDelta(false, true), "currency", "SPOT", "BP", 1e-4, 0},
        {"Forward Delta CCY2 (plain delta, CCY1 amount)", Metric::FORWARD_DELTA, o.ForwardDelta(true, true), "currency",
         "SPOT", "BP", 1e-4, 1},
        {"Rho CCY1", Metric::RHO, o.Rho(false, true), "currency per 1bp", "RATE", "BP", 1e-4, 0},
        {"Rho CCY2", Metric::RHO, o.Rho(true, true), "currency per 1bp", "RATE", "BP", 1e-4, 1},
        {"Phi CCY1", Metric::PHI, o.Phi(false, true), "currency per 1bp", "RATE", "BP", 1e-4, 0},
        {"Phi CCY2", Metric::PHI, o.Phi(true, true), "currency per 1bp", "RATE", "BP", 1e-4, 1},
        {"Vanna CCY1", Metric::VANNA, o.Vanna(false, true), "currency per 1bp", "VOL", "BP", 1e-4, 0},
        {"Vanna CCY2", Metric::VANNA, o.Vanna(true, true), "currency per 1bp", "VOL", "BP", 1e-4, 1},
        {"Volga CCY1", Metric::VOLGA, o.Volga(false, true), "currency per 1bp", "VOL", "BP", 1e-4, 0},
        {"Volga CCY2", Metric::VOLGA, o.Volga(true, true), "currency per 1bp", "VOL", "BP", 1e-4, 1},
    };
    out.reserve(16);
    for (const Row& row : rows) {
        const std::string leg = row.leg == 0 ? ccy.first : row.leg == 1 ? ccy.second : std::string();
        // The plain deltas of the CCY2 leg are dV/dS, amounts of CCY1 as the first leg's are.
        const bool plainDelta = row.metric == Metric::DELTA || row.metric == Metric::FORWARD_DELTA;
        MetricResult r =
            asianRecord(row.metric, row.value, row.description, row.unit, row.leg < 0 || plainDelta ? ccy.first : leg);
        r.risk_class = "FX";
        r.risk_factor_id = factor;
        r.leg = leg;
        r.bump_spec = BumpSpec(row.target, "ABSOLUTE", row.bumpUnit, row.size);
        if (row.metric == Metric::THETA) r.time_unit = "DAY";
        if (!std::isfinite(r.value))
            setProvenance(r, MetricProvenance::ERROR_FALLBACK, std::string(row.description) + " is not a finite number");
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<MetricResult> AsianOptionAdapter::calculateAttributionMetrics() const {
    using AsianOptionAdapterDetail::asianRecord;
    std::vector<MetricResult> out;
    if (!option_) return out;
    const std::string measure = currencies().second;
    out.push_back(asianRecord(Metric::DAILY_PNL, option_->MarketValue(true), "PNL", "currency", measure));
    out.push_back(
        asianRecord(Metric::DISCOUNTED_PNL, option_->DiscMarketValue(true), "Discounted PNL", "currency", measure));
    return out;
}

} // namespace metrics
} // namespace kez
