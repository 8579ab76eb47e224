/*
 * Turns one Asian option on a currency pair into metric records for value, risk and P&L, and
 * answers single queries about its strike, expiry and spot. The pair is held beside the option as
 * text; getUnderlyingId normalizes it and currencies() cuts the result into the two codes that
 * label legs and measure currencies. The three metric lists share one pattern: a record is
 * declared with a NaN value and handed to a Figures object together with a callable that reads the
 * figure from the option. A null option ends each of these lists early and empty.
 */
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

// The same number goes into value and value_measure_ccy, so no conversion takes place here:
// measureCurrency must name the currency the figure is already in. Risk class, leg and bump are
// left for the caller to set.
MetricResult asianRecord(Metric metric, double value, const std::string& description, const std::string& unit,
                         const std::string& measureCurrency) {
    MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.value_measure_ccy = value;
    r.description = description;
    r.unit_raw = unit;
    // Parsed from the same text as unit_raw, so the two agree until a caller overrides one of
    // them, as the face value's record does.
    r.unit_code = parseUnitCode(unit);
    r.bucket_spec = BucketSpec("TOTAL", "", "");
    r.measure_currency = measureCurrency;
    return r;
}

} // namespace AsianOptionAdapterDetail
} // namespace

// The pair is stored as given and normalized on each read, so a later setCurrencyPair takes effect
// at the next call.
AsianOptionAdapter::AsianOptionAdapter(const boost::shared_ptr<AsianOption>& option, const std::string& instrumentId,
                                       const std::string& tradeId, const std::string& portfolioKey,
                                       const std::string& currencyPair)
    : AdapterIdentity(instrumentId, tradeId, portfolioKey), option_(option), currency_pair_(currencyPair) {}

std::string AsianOptionAdapter::getUnderlyingId() const { return normalizeCurrencyPair(currency_pair_); }

// "USD/CNH" is normalized to "USDCNH" and gives USD and CNH. The length test comes first because
// substr(3, 3) throws on a text shorter than three characters; a short or empty pair gives two
// empty codes instead.
std::pair<std::string, std::string> AsianOptionAdapter::currencies() const {
    const std::string pair = getUnderlyingId();
    if (pair.size() < 6) return {std::string(), std::string()};
    return {pair.substr(0, 3), pair.substr(3, 3)};
}

double AsianOptionAdapter::getStrike() const { return option_ ? option_->Strike() : 0.0; }

std::string AsianOptionAdapter::getExpiryDate() const {
    return option_ ? optionDateText(option_->ExpiryDate()) : std::string();
}

// A missing option gives NaN here, unlike the 0.0 of the strike and spot queries, so that it
// cannot be taken for an option with no time left.
double AsianOptionAdapter::getTimeToExpiry() const {
    return option_ ? option_->TimeToExpiry() : std::numeric_limits<double>::quiet_NaN();
}

// A NaN spot also comes back as 0.0, since every comparison with NaN is false.
double AsianOptionAdapter::getUnderlyingPrice() const {
    if (!option_) return 0.0;
    const double s = option_->Spot();
    return s > 0.0 ? s : 0.0;
}

// Passes the same two arguments as the rows of calculateRiskMetrics whose plain flag is false. The
// figures are not checked here, so a NaN from the option reaches the caller.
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
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto ccy = currencies();
    // The measure currency is currency 2 for all valuation records. The lambda holds ccy by
    // reference and is meant for use inside this method only.
    auto declared = [&](Metric metric, const char* description, const char* unit) {
        MetricResult r = asianRecord(metric, nan, description, unit, ccy.second);
        r.risk_class = "FX";
        return r;
    };
    Figures figures(out);
    figures.add(declared(Metric::PV, "Present Value (Position, Discounted Market Value)", "currency"), "price failed",
                [&] { return option_->DiscMarketValue(true); });
    figures.add(declared(Metric::MARKET_VALUE, "Market Value", "currency"), [&] { return option_->MarketValue(true); });
    // Spot, strike and face value are read up front because they decide whether a record exists at
    // all: a zero, negative or NaN value gives no record. The callables then return the number
    // already tested and do not ask the option again.
    const double spot = option_->Spot();
    if (spot > 0.0) {
        MetricResult r = declared(Metric::MARKET_PRICE, "Underlying Spot", "currency");
        r.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "UNDERLYING_SPOT");
        figures.add(std::move(r), [spot] { return spot; });
    }
    const double strike = option_->Strike();
    if (strike > 0.0)
        figures.add(declared(Metric::TRADE_PRICE, "Strike Price (Trade Reference Price)", "currency"),
                    [strike] { return strike; });
    const double face = option_->FaceValue();
    if (face > 0.0) {
        MetricResult r = declared(Metric::QUANTITY, "Quantity (Face Value)", "number");
        // The text "number" has already set a unit code in asianRecord, so this override has to
        // come after the record is made.
        r.unit_code = UnitCode::CCY;
        figures.add(std::move(r), [face] { return face; });
    }
    return out;
}

namespace {
namespace AsianOptionAdapterDetail {

// One risk figure of the Asian option: its record's identity and the Greek it reads.
struct RiskRow {
    const char* description;
    Metric metric;
    // A pointer to member lets one loop call every Greek. A Greek added to the table needs this
    // exact signature, const included.
    double (AsianOption::*greek)(bool, bool) const;
    bool plain; // the Greek's first argument
    const char* unit;
    const char* target;
    const char* bumpUnit;
    double size;
    int leg; // 0 currency 1, 1 currency 2, -1 none
};

} // namespace AsianOptionAdapterDetail
} // namespace

std::vector<MetricResult> AsianOptionAdapter::calculateRiskMetrics() const {
    using AsianOptionAdapterDetail::asianRecord;
    using AsianOptionAdapterDetail::RiskRow;
    std::vector<MetricResult> out;
    if (!option_) return out;
    const auto ccy = currencies();
    // One id serves all rows, for example "FX:SPOT:USDCNH", also for the volatility, rate and time
    // rows; the bump's target tells those apart.
    const std::string factor = "FX:SPOT:" + ccy.first + ccy.second;
    // The member pointers are applied with .* to a plain reference, as boost::shared_ptr has no
    // ->* operator.
    const AsianOption& o = *option_;
    // Built once and shared by all adapters, so a row may hold literals and member pointers but
    // nothing that belongs to one option.
    static const RiskRow rows[] = {
        {"Delta CCY1", Metric::DELTA, &AsianOption::Delta, false, "currency per 1bp", "SPOT", "BP", 1e-4, 0},
        {"Delta CCY2 (plain delta, CCY1 amount)", Metric::DELTA, &AsianOption::Delta, true, "currency per 1bp", "SPOT",
         "BP", 1e-4, 1},
        {"Gamma CCY1", Metric::GAMMA, &AsianOption::Gamma, false, "currency per 1bp^2", "SPOT", "BP", 1e-4, 0},
        {"Gamma CCY2", Metric::GAMMA, &AsianOption::Gamma, true, "currency per 1bp^2", "SPOT", "BP", 1e-4, 1},
        {"Vega", Metric::VEGA, &AsianOption::Vega, false, "currency per 1bp", "VOL", "BP", 1e-4, -1},
        {"Theta", Metric::THETA, &AsianOption::Theta, false, "currency per day", "TIME", "DAY", 1.0, -1},
        {"Forward Delta CCY1", Metric::FORWARD_DELTA, &AsianOption::ForwardDelta, false, "currency", "SPOT", "BP", 1e-4,
         0},
        {"Forward Delta CCY2 (plain delta, CCY1 amount)", Metric::FORWARD_DELTA, &AsianOption::ForwardDelta, true,
         "currency", "SPOT", "BP", 1e-4, 1},
        {"Rho CCY1", Metric::RHO, &AsianOption::Rho, false, "currency per 1bp", "RATE", "BP", 1e-4, 0},
        {"Rho CCY2", Metric::RHO, &AsianOption::Rho, true, "currency per 1bp", "RATE", "BP", 1e-4, 1},
        {"Phi CCY1", Metric::PHI, &AsianOption::Phi, false, "currency per 1bp", "RATE", "BP", 1e-4, 0},
        {"Phi CCY2", Metric::PHI, &AsianOption::Phi, true, "currency per 1bp", "RATE", "BP", 1e-4, 1},
        {"Vanna CCY1", Metric::VANNA, &AsianOption::Vanna, false, "currency per 1bp", "VOL", "BP", 1e-4, 0},
        {"Vanna CCY2", Metric::VANNA, &AsianOption::Vanna, true, "currency per 1bp", "VOL", "BP", 1e-4, 1},
        {"Volga CCY1", Metric::VOLGA, &AsianOption::Volga, false, "currency per 1bp", "VOL", "BP", 1e-4, 0},
        {"Volga CCY2", Metric::VOLGA, &AsianOption::Volga, true, "currency per 1bp", "VOL", "BP", 1e-4, 1},
    };
    Figures figures(out);
    // Equals the number of rows above; keep it in step when a row is added.
    figures.reserve(16);
    for (const RiskRow& row : rows) {
        const std::string leg = row.leg == 0 ? ccy.first : row.leg == 1 ? ccy.second : std::string();
        // The plain deltas of the CCY2 leg are dV/dS, amounts of CCY1 as the first leg's are.
        const bool plainDelta = row.metric == Metric::DELTA || row.metric == Metric::FORWARD_DELTA;
        // For USD/CNH the CCY2 gamma is measured in CNH, while the CCY2 delta is measured in USD
        // although its leg stays CNH.
        MetricResult r = asianRecord(row.metric, std::numeric_limits<double>::quiet_NaN(), row.description, row.unit,
                                     row.leg < 0 || plainDelta ? ccy.first : leg);
        r.risk_class = "FX";
        r.risk_factor_id = factor;
        r.leg = leg;
        // Describes the unit of the figure only. No bump is applied in this loop; the Greek comes
        // ready from the option.
        r.bump_spec = BumpSpec(row.target, "ABSOLUTE", row.bumpUnit, row.size);
        if (row.metric == Metric::THETA) r.time_unit = "DAY";
        figures.add(std::move(r), [&] { return finiteOptionFigure((o.*row.greek)(row.plain, true), row.description); });
    }
    return out;
}

// These records read the same two option values as MARKET_VALUE and PV, again in currency 2. No
// earlier value is subtracted here, and no risk class is set.
std::vector<MetricResult> AsianOptionAdapter::calculateAttributionMetrics() const {
    using AsianOptionAdapterDetail::asianRecord;
    std::vector<MetricResult> out;
    if (!option_) return out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string measure = currencies().second;
    Figures figures(out);
    figures.add(asianRecord(Metric::DAILY_PNL, nan, "PNL", "currency", measure),
                [&] { return option_->MarketValue(true); });
    figures.add(asianRecord(Metric::DISCOUNTED_PNL, nan, "Discounted PNL", "currency", measure),
                [&] { return option_->DiscMarketValue(true); });
    return out;
}

} // namespace metrics
} // namespace kez
