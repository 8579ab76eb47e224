/*
 * Turns one structured product into metric records and option Greeks by querying a product object
 * that the adapter creates for itself. Valuation and risk both declare a record with a NaN value
 * first, then hand it to Figures with a callable that computes the number, so a failure can be
 * reported on the figure concerned. Before the product has its structure, both return no records
 * and getCurrentGreeks returns a default object. The notional and the trade state feed the
 * quantity and cost basis, so they must be set before valuation.
 */
#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"

#include "kez/metrics/framework/Figures.hpp"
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

// The product's PV. A failure is logged with the trade and propagates to the figures that read it;
// an allocation failure reads "out of memory".
double structuredPv(StructuredDerivativeProduct& p, const std::string& tradeId) {
    try {
        return p.PV(true);
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the catch-all, which would otherwise take the
        // allocation failure too. The new exception is not seen by the sibling handler, so this
        // path writes no log line.
        throw std::runtime_error("out of memory");
    } catch (...) {
        std::cerr << "[StructuredDerivativeProductAdapter] PV() failed for trade " << tradeId << ": "
                  << currentExceptionText() << std::endl;
        // A bare throw passes on the original exception with its type and text intact.
        throw;
    }
}

// Days since the last annual coupon date times the daily coupon of the notional, from the trade
// state's issue and trade dates; 0 without a coupon or either date.
double bondStyleAccrued(const TradeState& t, double notional) {
    // Written as a negated comparison so that a NaN coupon rate also gives 0.
    if (!(t.coupon_rate > 0.0) || t.trade_date.empty() || t.issue_date.empty()) return 0.0;
    long d = 0;
    try {
        d = static_cast<long>(Date(t.trade_date).SerialNumber()) - Date(t.issue_date).SerialNumber();
    } catch (...) {
        // An unreadable date text is an error naming the dates, never a cost without accrual.
        throw std::invalid_argument("StructuredDerivativeProductAdapter: the trade state's trade_date '" +
                                    t.trade_date + "' or issue_date '" + t.issue_date +
                                    "' does not read as a date: " + currentExceptionText());
    }
    // Whole years are dropped because their coupons count as paid. With 400 days since issue, a
    // notional of 1,000,000 and a rate of 0.05, 400 % 365 = 35 days accrue 35 * 50,000 / 365 =
    // 4,794.52. Day 365 itself starts again at 0, and a trade on or before the issue date accrues
    // nothing.
    return d >= 1 ? static_cast<double>(d % 365) * (notional * t.coupon_rate) / 365.0 : 0.0;
}

} // namespace StructuredAdapterDetail
} // namespace

StructuredDerivativeProductAdapter::StructuredDerivativeProductAdapter(
    const boost::shared_ptr<StructuredDerivativeProduct>& product, AssetClass assetClass,
    const std::string& underlyingId, const std::string& instrumentId, const std::string& tradeId,
    const std::string& portfolioKey)
    : AdapterIdentity(instrumentId, tradeId, portfolioKey), asset_class_(assetClass), underlying_id_(underlyingId) {
    // The null test must come before the next line, which dereferences the pointer.
    if (!product) throw std::invalid_argument("StructuredDerivativeProductAdapter: product parameter is null");
    // Later queries go to this new object, not to the one the caller passed in; getProduct hands
    // out the same object the adapter uses.
    product_.reset(new StructuredDerivativeProduct(*product));
}

ProductType StructuredDerivativeProductAdapter::getProductType() const {
    if (asset_class_ == ASSET_FOREX) return ProductType::FX_STRUCTURED;
    if (asset_class_ == ASSET_FUTURE) return ProductType::COMMODITY_STRUCTURED;
    return ProductType::EQUITY_STRUCTURED;
}

// Tests the asset class in the same way as getProductType, and the two must change together or a
// record's risk class would disagree with its product type. The text also goes into the risk
// factor id built by makeRecord.
std::string StructuredDerivativeProductAdapter::getRiskClass() const {
    if (asset_class_ == ASSET_FOREX) return "FX";
    if (asset_class_ == ASSET_FUTURE) return "COMMODITY";
    return "EQUITY";
}

// Strike, expiry and underlying price are read from the product without asking hasStructure first,
// unlike the records and Greeks.
double StructuredDerivativeProductAdapter::getStrike() const { return product_->getStrike(); }
std::string StructuredDerivativeProductAdapter::getExpiryDate() const {
    return optionDateText(product_->getExpiryDate());
}
double StructuredDerivativeProductAdapter::getUnderlyingPrice() const { return product_->getUnderlyingPrice(); }

// The gate for calculateValuationMetrics, calculateRiskMetrics and getCurrentGreeks, which ask it
// before they query the product.
bool StructuredDerivativeProductAdapter::hasStructure() const {
    return static_cast<bool>(product_->getVAdovazStructure());
}

// Starts inside a bracket that the caller's text has opened: "Rho [Instrument: " followed by this
// gives "Rho [Instrument: I1] [Trade: T1] [Portfolio: P1]". A new description that uses it must
// end with the open "[Instrument: " part.
std::string StructuredDerivativeProductAdapter::suffix() const {
    return instrument_id_ + "] [Trade: " + trade_id_ + "] [Portfolio: " + portfolio_key_ + "]";
}

// Fills the identity shared by the records of this adapter. Callers here pass NaN as the value and
// let the figure's callable supply the number. Both currencies are the default one, so value and
// value_measure_ccy start equal with no conversion.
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
    // Only metrics that are not plain values, such as the Greeks, name the risk factor they refer
    // to.
    if (!isValueMetric(metric))
        r.risk_factor_id = makeRiskFactorId(r.risk_class, underlying_id_, "STRUCTUREDDERIVATIVE", "", "");
    r.description = description;
    return r;
}

std::vector<MetricResult> StructuredDerivativeProductAdapter::calculateValuationMetrics() const {
    using namespace StructuredAdapterDetail;
    std::vector<MetricResult> out;
    if (!hasStructure()) return out;
    // The method is const but the product is reached through a pointer, so the queries below may
    // call its non-const methods.
    StructuredDerivativeProduct& p = *product_;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TradeState& t = trade_state_;
    // The trade's own notional wins over the adapter's. A NaN or non-positive value fails its
    // comparison and falls through, ending at 0. This amount serves the cost basis only; the
    // QUANTITY record reads notional_ alone.
    const double n = t.trade_notional > 0.0 ? t.trade_notional : (notional_ > 0.0 ? notional_ : 0.0);
    // Bond-style cost needs the flag, an initialised trade state, a finite positive price and a
    // finite positive notional. If one of them is lacking, the zero-cost branch further down is
    // used instead.
    const bool bondStyle = bond_style_cost_basis_ && t.initialized && t.has_trade_price &&
                           std::isfinite(t.trade_price) && t.trade_price > 0.0 && std::isfinite(n) && n > 0.0;
    // The price is quoted per 100 of face value: 98.5 on a notional of 1,000,000 costs 985,000.
    const double clean = bondStyle ? t.trade_price * n / 100.0 : 0.0;
    // The accrual is computed here, outside the figures, so an unreadable trade or issue date ends
    // the whole call with an exception instead of marking one record.
    const double cost = bondStyle ? clean + bondStyleAccrued(t, n) : 0.0;

    // The PV and MTM_PNL figures read this same input, so a failing PV() reaches both of them.
    FigureInput pv([&] { return cleanStructuredValue(structuredPv(p, trade_id_)); });
    Figures figures(out);
    figures.add(makeRecord(Metric::PV, nan, "currency", "Present Value [Instrument: " + suffix()), "PV() failed",
                [&] { return finiteOptionFigure(pv(), "the present value"); });
    // Asks the product for its market value directly instead of deriving it from the present
    // value, so the two records can differ.
    figures.add(makeRecord(Metric::MARKET_VALUE, nan, "currency", "Market Value [Instrument: " + suffix()),
                "MarketValue() failed",
                [&] { return finiteOptionFigure(cleanStructuredValue(p.MarketValue(true)), "the market value"); });

    const double spot = getUnderlyingPrice();
    // A zero, negative or NaN spot leaves the MARKET_PRICE record out altogether.
    if (!std::isnan(spot) && spot > 0.0) {
        MetricResult r = makeRecord(Metric::MARKET_PRICE, nan, "currency", "Underlying Spot Price");
        r.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "UNDERLYING_SPOT");
        figures.add(std::move(r), [spot] { return spot; });
    }
    // A NaN notional fails this test as well and is reported as not set.
    if (notional_ > 0.0) {
        figures.add(makeRecord(Metric::QUANTITY, nan, "currency", "Quantity (Notional / 名义本金)"),
                    [this] { return notional_; });
    } else {
        // The record says the notional is missing and keeps the 0 a caller adding quantities reads.
        figures.add(makeRecord(Metric::QUANTITY, nan, "currency", "Quantity (Notional / ERROR: not set by factory)"),
                    [this] {
                        std::cerr << "[ERROR][StructuredDerivativeProductAdapter] QUANTITY/Notional not set for trade="
                                  << trade_id_ << " instrument=" << instrument_id_
                                  << ": ProductFactory must call adapter->setNotional(notional) after creation. "
                                     "Returning 0."
                                  << std::endl;
                        return FigureValue::fallback(0.0, "the notional was not set (setNotional) after construction");
                    });
    }
    // Depends on the price alone, not on the cost basis in use, so a trade price can be shown
    // beside a cost basis of 0.
    if (t.has_trade_price && t.trade_price > 0.0)
        figures.add(makeRecord(Metric::TRADE_PRICE, nan, "currency",
                               bond_style_cost_basis_ ? "Trade Price (clean per 100 face value)"
                                                      : "Trade Price (Agreed Strike / Premium)"),
                    [&] { return t.trade_price; });

    if (bondStyle) {
        figures.add(makeRecord(Metric::CLEAN_COST_BASIS, nan, "currency",
                               "Clean Cost Basis (convertible: trade_price per 100)"),
                    [clean] { return clean; });
        figures.add(makeRecord(Metric::COST_BASIS, nan, "currency",
                               "Cost Basis (convertible: dirty at trade date = clean + accrued)"),
                    [cost] { return cost; });
        // Gain over the dirty cost: a clean cost of 985,000 plus 4,794.52 accrued is 989,794.52,
        // so a PV of 1,000,000 shows a gain of 10,205.48.
        figures.add(makeRecord(Metric::MTM_PNL, nan, "currency", "Mark-to-Market PnL (=PV-COST_BASIS)"), "PV() failed",
                    [&] { return finiteOptionFigure(pv() - cost, "the MTM PnL"); });
    } else {
        figures.add(makeRecord(Metric::COST_BASIS, nan, "currency", "Cost Basis (SDP zero-cost at inception NPV=0)"),
                    [] { return 0.0; });
        // With a cost of 0 the gain is the present value itself, so no subtraction is needed.
        figures.add(
            makeRecord(Metric::MTM_PNL, nan, "currency", "Mark-to-Market PnL (=PV-COST_BASIS=PV zero-cost inception)"),
            "PV() failed", [&] { return finiteOptionFigure(pv(), "the MTM PnL"); });
    }
    return out;
}

namespace {
namespace StructuredAdapterDetail {

// The product's map of Greeks, or the text of its failure (the keyed records then say so).
struct GreekMap {
    std::map<std::string, double> values;
    // Kept apart from the values so that a record can tell a map that failed from a map that
    // merely lacks its key.
    std::string failure;
};

// One Greek record of the product: its identity, and the map's key for the Greeks the map gives.
struct GreekRow {
    Metric metric;
    // True where rounding-level values are to be read as 0; the higher-order Greeks keep theirs,
    // since small numbers can be meaningful there.
    bool clean;
    const char* unit;
    const char* target;
    const char* method;
    const char* bumpUnit;
    // The bump size put into the record's BumpSpec; it describes the figure and does not drive the
    // product's calculation.
    double size;
    const char* head;
    const char* key; // the Greek map's key, or none for the cash Greeks
};

} // namespace StructuredAdapterDetail
} // namespace

std::vector<MetricResult> StructuredDerivativeProductAdapter::calculateRiskMetrics() const {
    using namespace StructuredAdapterDetail;
    std::vector<MetricResult> out;
    if (!hasStructure()) return out;
    StructuredDerivativeProduct& p = *product_;
    // The adapter's value is the product's PV(), whose changes the product's Greeks are. The map and
    // the cash Greeks are asked once each, in this order, before the figures read them.
    GreekMap greeks;
    // A failure here is stored, not thrown, so the cash Greeks and the VaR figures are still
    // attempted. An exception not derived from std::exception would leave the method.
    try {
        greeks.values = p.AllGreeks(true);
    } catch (const std::exception& e) {
        // Each keyed figure says the map failed.
        greeks.failure = e.what();
    }
    // Returns null for an absent key, which lets the caller tell a Greek the product does not
    // report from one it reports as 0.
    auto fromMap = [&](const char* key) -> const double* {
        auto it = greeks.values.find(key);
        return it == greeks.values.end() ? nullptr : &it->second;
    };
    double cash[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    std::string cashFailure;
    // Delta and gamma stand or fall together: if the gamma query throws after delta has succeeded,
    // cashFailure marks both records.
    try {
        cash[0] = p.EquityDeltaCash(true);
        cash[1] = p.EquityGammaCash(true);
    } catch (const std::exception& e) {
        // The map's per-unit delta and gamma are not cash figures: both records say the query failed.
        cashFailure = std::string("EquityDeltaCash/EquityGammaCash failed: ") + e.what();
    }
    // The delta and gamma rows must stay first and in this order, because a row without a key
    // reads cash at its own row index. A row added here also needs the count of 11 raised in the
    // reserve call and the loop below.
    static const GreekRow rows[] = {
        {Metric::DELTA, true, "currency", "SPOT", "RELATIVE", "PCT", 0.01,
         "Delta (Cash) [EquityDeltaCash Instrument: ", nullptr},
        {Metric::GAMMA, true, "currency", "SPOT", "RELATIVE", "PCT", 0.01,
         "Gamma (Cash) [EquityGammaCash Instrument: ", nullptr},
        {Metric::VEGA, true, "currency per 1%", "VOL", "ABSOLUTE", "PCT", 0.01, "Vega [Instrument: ", "vega"},
        {Metric::THETA, true, "currency per day", "TIME", "ABSOLUTE", "DAY", 1.0, "Theta [Instrument: ", "theta"},
        {Metric::RHO, true, "currency per 1bp curve shift", "DISCOUNT_CURVE", "ABSOLUTE", "BP", 1.0,
         "Rho [Instrument: ", "rho"},
        {Metric::VANNA, false, "currency", "SPOT", "RELATIVE", "PRICE_UNIT", 1.0, "Vanna [Instrument: ", "vanna"},
        {Metric::VOLGA, false, "currency per 1%", "VOL", "RELATIVE", "PCT", 0.01, "Volga [Instrument: ", "volga"},
        {Metric::CHARM, false, "currency", "SPOT", "RELATIVE", "PRICE_UNIT", 1.0, "Charm [Instrument: ", "charm"},
        {Metric::SPEED, false, "currency", "SPOT", "RELATIVE", "PRICE_UNIT", 1.0, "Speed [Instrument: ", "speed"},
        {Metric::COLOR, false, "currency", "SPOT", "RELATIVE", "PRICE_UNIT", 1.0, "Color [Instrument: ", "color"},
        {Metric::ULTIMA, false, "currency per 1%", "VOL", "RELATIVE", "PCT", 0.01, "Ultima [Instrument: ", "ultima"},
    };
    const std::string instrument = suffix();
    Figures figures(out);
    figures.reserve(11);
    for (std::size_t i = 0; i < 11; ++i) {
        const GreekRow& row = rows[i];
        MetricResult r =
            makeRecord(row.metric, std::numeric_limits<double>::quiet_NaN(), row.unit, row.head + instrument);
        r.bump_spec = BumpSpec(row.target, row.method, row.bumpUnit, row.size);
        if (row.metric == Metric::THETA) r.time_unit = "DAY";
        // The callable refers to the loop's local variables, so it has to run before the iteration
        // ends.
        figures.add(std::move(r), [&]() -> FigureValue {
            if (!row.key && !cashFailure.empty()) return FigureValue::failed(cashFailure);
            const double* mapped = row.key ? fromMap(row.key) : nullptr;
            // An absent key starts from 0 and is flagged further down. For vega, a map value of
            // 250,000 per unit of volatility becomes 2,500 per point.
            double v = row.key ? (mapped ? *mapped : 0.0) : cash[i];
            // The map's vega is per unit of volatility; the record is per vol point, as its unit says.
            if (row.metric == Metric::VEGA) v *= 0.01;
            // Runs after the vega scaling, so the 1e-10 threshold applies to the number that is
            // published.
            if (row.clean) v = cleanStructuredValue(v);
            // A missing Greek keeps its 0 but is marked PLACEHOLDER, with a detail saying whether
            // the key was absent or the whole map failed.
            if (row.key && !mapped)
                return FigureValue(v, MetricProvenance::PLACEHOLDER,
                                   greeks.failure.empty() ? std::string("the product reports no '") + row.key + "'"
                                                          : "AllGreeks() failed: " + greeks.failure);
            return finiteOptionFigure(v, getMetricNameView(row.metric));
        });
    }
    appendVaRFigures(figures);
    return out;
}

// Adds one VaR and one ES figure for each pair of confidence level and horizon. Bad configuration
// does not stop the run: the text of the problem is kept and becomes the failure of the records it
// affects. If the product supplies the horizons and has none, nothing is added.
void StructuredDerivativeProductAdapter::appendVaRFigures(Figures& figures) const {
    StructuredDerivativeProduct& p = *product_;
    const TradeVaRConfig& config = getTradeVaRConfig();
    std::vector<Period> horizons;
    std::string horizonFailure;
    if (hasTradeVaRConfig()) {
        try {
            // Building the period is what validates the configured text; on a throw the list stays
            // empty and horizonFailure is set.
            horizons.emplace_back(config.horizon);
        } catch (const std::exception& e) {
            // Each level's VaR and ES say the horizon is no period.
            horizonFailure = "the trade VaR horizon '" + config.horizon + "' is not a period (" + e.what() + ")";
        }
    } else {
        horizons = p.VaRHorizons();
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Builds the identity of a record before its number is known, so failed figures carry the same
    // horizon and level labels as good ones.
    auto declared = [&](Metric metric, const std::string& horizon, double level, const std::string& percent) {
        const std::string name = metric == Metric::VAR ? "VaR" : "ES";
        MetricResult r = makeRecord(metric, nan, "currency",
                                    name + " at " + horizon + " (" + percent + "%) [Instrument: " + suffix());
        r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", horizon + ":" + percent);
        r.confidence_level = level;
        return r;
    };
    for (double configured : config.effectiveConfidenceLevels()) {
        // Stays NaN when the level is refused, and the records are still produced with "nan" in
        // their labels.
        double level = nan;
        std::string levelFailure;
        try {
            level = checkedConfidence(configured, 0.99, "confidence_level");
        } catch (const std::exception& e) {
            // The level's records say it is no confidence level.
            levelFailure = e.what();
        }
        // The finite test must come first, since converting NaN to int is undefined. The
        // conversion drops decimals: 0.975 is labelled "97", while confidence_level keeps 0.975.
        const std::string percent =
            std::isfinite(level) ? std::to_string(static_cast<int>(level * 100.0)) : std::string("nan");
        // Without a usable period there is nothing to loop over, so each level gets its VaR and ES
        // records here under the configured text. This cause is reported even if the level was
        // refused too.
        if (!horizonFailure.empty()) {
            for (Metric metric : {Metric::VAR, Metric::ES})
                figures.add(declared(metric, config.horizon, level, percent),
                            [&] { return FigureValue::failed(horizonFailure); });
            continue;
        }
        for (const Period& h : horizons) {
            // A horizon the simulation does not value is NaN with the product's own account of why.
            std::string failure = levelFailure;
            // An empty reason means the product can value this horizon. A refused level skips the
            // question, so its own message is the one reported.
            if (failure.empty()) failure = p.RiskUnavailableReason(h.text(), false);
            for (Metric metric : {Metric::VAR, Metric::ES})
                figures.add(declared(metric, h.text(), level, percent), [&]() -> FigureValue {
                    if (!failure.empty()) return FigureValue::failed(failure);
                    // The ES figure is the product's CVaR at the same horizon and level.
                    const double v = metric == Metric::VAR ? p.VaR(h, level) : p.CVaR(h, level);
                    return finiteOptionFigure(v, getMetricNameView(metric));
                });
        }
    }
}

// Asks the product for each number separately and passes it on as returned, without the rounding
// to 0 or the vega scaling that calculateRiskMetrics applies. OptionAttributionCalculator stores
// the result as the previous state's Greeks and takes the price field as its price.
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
