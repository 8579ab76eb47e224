/*
 * Builds the metric records of FX linear positions, splits a window's PnL into parts that add up
 * in cents, and holds the state that concrete adapters price from. The record builders all end in
 * makeFxMetricResult, so currency and risk class are set in one place. In the adapter base,
 * setters store market inputs and pass discount and points curves to the product through two
 * virtual hooks. Set the discount curve after setCurves, because setCurves replaces or clears it.
 * windowZeroRate marks a failed rate as NaN, and decomposeWindowPnL turns a non-finite component
 * into a flagged 0.
 */
#include "kez/metrics/fx/FxLinearSupport.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/time/DayCounter.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kez {
namespace metrics {

MetricResult makeFxMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                                const std::string& currency) {
    return metrics::makeMetricResult(metric, value, description, unit,
                                     MetricRecordSpec().currency(currency).riskClass("FX"));
}

MetricResult makeFxSpotMetricResult(Metric metric, double value, const std::string& description,
                                    const std::string& unit, const std::string& leg, const std::string& termCurrency,
                                    const std::string& spotFactorId, const BumpSpec& bump) {
    MetricResult r = makeFxMetricResult(metric, value, description, unit, leg.empty() ? termCurrency : leg);
    // Only the currency falls back to the term currency; an empty leg is stored as empty, so a
    // reader can still tell a pair-level record from one currency's exposure.
    r.leg = leg;
    r.risk_factor_id = spotFactorId;
    r.bump_spec = bump;
    return r;
}

MetricResult makeFxHorizonMetricResult(Metric metric, double value, const std::string& description,
                                       const std::string& horizon, const std::string& leg,
                                       const std::string& currency) {
    MetricResult r = makeFxMetricResult(metric, value, description, "currency", currency);
    r.unit_code = UnitCode::CCY;
    r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", horizon);
    r.leg = leg;
    return r;
}

MetricResult makeFxDiscountDv01(double value, const std::string& termCurrency) {
    MetricResult r = makeFxMetricResult(Metric::DV01, value, "Discount Curve DV01", "currency per 1bp", termCurrency);
    // With termCurrency "CNY" the factor id is "IR:SWAP_CURVE:CNY". The bump of 0.0001 is an
    // absolute rate move of one basis point, matching the unit text, so the three have to change
    // together.
    r.setRiskFactor("IR:SWAP_CURVE:" + termCurrency);
    r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    return r;
}

std::vector<MetricResult> fxLinearCarryMetrics(const std::string& currency) {
    std::vector<MetricResult> out;
    Figures figures(out);
    // The record is declared with NaN and gets its number from the lambda, so the 0 comes with
    // PLACEHOLDER provenance and a reason and can't be taken for a computed carry.
    figures.add(
        makeFxMetricResult(Metric::THEORETICAL_CARRY, std::numeric_limits<double>::quiet_NaN(),
                           "Carry (Not implemented)", "currency", currency),
        [] { return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "carry of FX linear positions is not computed"); });
    return out;
}

std::string currencyOrUsd(const std::string& text) { return text.empty() ? std::string("USD") : text; }

std::string normalizeCurrencyPairText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Only slashes and whitespace go; other separators stay, so "usd-cny" becomes "USD-CNY"
        // and doesn't match "USDCNY". The casts to unsigned char matter because isspace and
        // toupper are undefined for negative char values.
        if (c == '/' || std::isspace(static_cast<unsigned char>(c))) continue;
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

double windowZeroRate(const boost::shared_ptr<YieldCurve>& curve, const Date& date) {
    if (!curve || date.IsNull()) return 0.0;
    try {
        return curve->ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous);
    } catch (...) {
        // The par rate is the other reading of the same curve; a curve that gives neither has no rate.
    }
    // Reached only when ZeroRate threw; a value it returned, even a non-finite one, has already
    // gone back to the caller.
    try {
        return curve->ParRate(date);
    } catch (...) {
        // NaN, not 0: a rate move from a failed curve is flagged where it is used, never read as none.
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool datesDiffer(const Date& a, const Date& b) { return a.SerialNumber() != b.SerialNumber(); }

namespace {

double fxLinearSupportRound2(double x) { return std::round(x * 100.0) / 100.0; }

// Rounds before the cast because a cent amount times 100 may fall just under the integer: 0.29 *
// 100 is 28.999999999999996, which a bare cast would cut to 28. Non-finite input gives 0, since
// converting it to an integer is undefined.
std::int64_t fxLinearSupportCents(double x) {
    return std::isfinite(x) ? static_cast<std::int64_t>(std::nearbyint(x * 100.0)) : 0;
}

} // namespace

// Rounds the six inputs to cents, derives the residual from the rounded figures, then attaches a
// status to each record. Example: window 100.00, spot 60.01, points 20.00, rates 5.00 and 4.00,
// time 10.00 leave a residual of 0.99. If spot were NaN it would count as 0 and the residual would
// become 61.00.
void decomposeWindowPnL(std::vector<MetricResult>& records, const std::string& horizon, double windowPnL,
                        double spotPnL, double forwardPointsPnL, double ratePnLCcy1, double ratePnLCcy2,
                        double timeCarryPnL, const std::string& ccy1, const std::string& ccy2,
                        const std::string& spotLabel, const std::string& failedWhy, const std::string& fallbackWhy) {
    const double inputs[6] = {windowPnL, spotPnL, forwardPointsPnL, ratePnLCcy1, ratePnLCcy2, timeCarryPnL};
    double v[6];
    bool bad[6];
    for (int i = 0; i < 6; ++i) {
        bad[i] = !std::isfinite(inputs[i]);
        v[i] = bad[i] ? 0.0 : fxLinearSupportRound2(inputs[i]);
    }
    // These are references into v, so the correction to T below changes the stored part; parts is
    // copied from them and must be filled after that correction.
    double &W = v[0], &S = v[1], &P = v[2], &R1 = v[3], &R2 = v[4], &T = v[5];
    const double diff = W - (P + S + R1 + R2 + T);
    // The inputs are finite by now, but scaling by 100 or summing very large amounts can still
    // overflow, hence the check before rounding.
    double E = std::isfinite(diff) ? fxLinearSupportRound2(diff) : 0.0;
    const std::int64_t d = fxLinearSupportCents(W) - fxLinearSupportCents(E) - fxLinearSupportCents(T) -
                           fxLinearSupportCents(R2) - fxLinearSupportCents(R1) - fxLinearSupportCents(P) -
                           fxLinearSupportCents(S);
    // Normally d is 0. Any cents lost in floating point go to time/carry, and the residual is
    // derived again in integer cents so that the seven still close on the window figure.
    if (d != 0) {
        const std::int64_t tc = fxLinearSupportCents(T) + d;
        T = static_cast<double>(tc) / 100.0;
        E = static_cast<double>(fxLinearSupportCents(W) - fxLinearSupportCents(R2) - fxLinearSupportCents(R1) -
                                fxLinearSupportCents(P) - fxLinearSupportCents(S) - tc) /
            100.0;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both rate records are in ccy2 as well: the leg names the currency whose rate moved, not the
    // currency of the amount. NaN stands in until the family call below supplies the value.
    const auto declared = [&](Metric metric, const std::string& description, const std::string& leg) {
        return makeFxHorizonMetricResult(metric, nan, description, horizon, leg, ccy2);
    };
    // The seven are one split, made together: each part's value and what it says of itself.
    std::vector<MetricResult> split;
    split.reserve(7);
    split.push_back(declared(Metric::WINDOW_PNL, "Window PnL", ""));
    split.push_back(declared(Metric::SPOT_PNL, spotLabel, ""));
    split.push_back(declared(Metric::FWD_PTS_PNL, "Forward Points PnL", ""));
    split.push_back(declared(Metric::RATE_PNL, "Rate PnL CCY1", ccy1));
    split.push_back(declared(Metric::RATE_PNL, "Rate PnL CCY2", ccy2));
    split.push_back(declared(Metric::TIME_CARRY_PNL, "Time/Carry PnL", ""));
    split.push_back(declared(Metric::RESIDUAL_PNL, "Residual PnL", ""));
    // Must keep the order of split and, for the first six, of inputs and bad, because the loop
    // below uses one index for all of them; 6 is the residual, which has no input.
    const double parts[7] = {W, S, P, R1, R2, T, E};
    const bool anyBad = bad[1] || bad[2] || bad[3] || bad[4] || bad[5];
    const std::string why = failedWhy.empty() ? std::string() : failedWhy + "; ";
    Figures figures(records);
    // The tests run from most to least severe: a failed window overrides everything, then a failed
    // component, then the residual that absorbed it, then the fallback route. The lambda captures
    // locals by reference, so it is valid only during this call.
    figures.family(std::move(split), [&] {
        std::vector<FigureValue> values;
        values.reserve(7);
        for (int i = 0; i < 7; ++i) {
            if (bad[0]) {
                // Without a window PnL no split means anything.
                values.push_back(FigureValue::failed(why + "window PnL is not finite"));
            } else if (i >= 1 && i <= 5 && bad[i]) {
                // The substitute is 0 (stated), so that the seven values still add up in cents.
                values.push_back(FigureValue::fallback(
                    0.0, why + "component is not finite; reported as 0 and carried by the residual"));
            } else if (i == 6 && anyBad) {
                values.push_back(
                    FigureValue::degraded(parts[i], why + "includes the share of a component that is not finite"));
            } else if (!fallbackWhy.empty()) {
                values.push_back(FigureValue::degraded(parts[i], fallbackWhy));
            } else {
                values.push_back(parts[i]);
            }
        }
        return values;
    });
}

void setScenarioFxSpot(UnifiedMarketScenario& scenario, const std::string& key, double spot) {
    // Written as a negated comparison so that NaN is refused along with zero and negative spots;
    // the scenario is then left untouched.
    if (key.empty() || !(spot > 0.0)) return;
    auto& spots = scenario.fx_spots;
    spots[key] = spot;
    const std::string k = normalizeCurrencyPairText(key);
    if (k.empty()) return;
    spots[k] = spot;
    // Only a six-character pair can be cut into two three-letter codes. Key "usd/cny" writes
    // "usd/cny", "USDCNY" and "USD/CNY".
    if (k.size() == 6) spots[k.substr(0, 3) + "/" + k.substr(3)] = spot;
    // Brings other spellings already in the map, such as "usd cny", to the same spot, so a lookup
    // under any of them can't return an old value. It only overwrites, never inserts, while
    // iterating.
    for (auto& entry : spots)
        if (normalizeCurrencyPairText(entry.first) == k) entry.second = spot;
}

namespace {

// A deleter that does nothing, letting a plain pointer travel as a shared_ptr without taking
// ownership. Copies don't prolong the object's life, including those handed to the product.
struct FxLinearNoDelete {
    template <class T>
    void operator()(T*) const {}
};

template <class T>
boost::shared_ptr<T> fxLinearBorrow(T* p) {
    return p ? boost::shared_ptr<T>(p, FxLinearNoDelete()) : boost::shared_ptr<T>();
}

} // namespace

FxLinearAdapter::FxLinearAdapter(RepricingNetting netting, const std::string& instrumentId, const std::string& tradeId,
                                 const std::string& portfolioKey)
    : Repriceable(netting, instrumentId, tradeId, portfolioKey) {}

FxLinearAdapter::~FxLinearAdapter() = default;

void FxLinearAdapter::setCurves(const CurvePtr& base, const CurvePtr& baseDiscount, const CurvePtr& term,
                                const CurvePtr& termDiscount) {
    base_curve_ = base;
    base_discount_curve_ = baseDiscount;
    term_curve_ = term;
    term_discount_curve_ = termDiscount;
    // A null termDiscount also drops a curve given earlier through setDiscountCurve.
    if (termDiscount)
        setDiscountCurve(termDiscount);
    else
        discount_curve_.reset();
}

void FxLinearAdapter::setCurves(YieldCurve* base, YieldCurve* baseDiscount, YieldCurve* term,
                                YieldCurve* termDiscount) {
    setCurves(fxLinearBorrow(base), fxLinearBorrow(baseDiscount), fxLinearBorrow(term), fxLinearBorrow(termDiscount));
}

void FxLinearAdapter::setDiscountCurve(const CurvePtr& curve) {
    discount_curve_ = curve;
    // Null clears the adapter's own pointer without calling the hook, which is promised a non-null
    // curve.
    if (curve) handDiscountCurveToProduct(curve);
}

void FxLinearAdapter::setDiscountCurve(YieldCurve* curve) { setDiscountCurve(fxLinearBorrow(curve)); }

void FxLinearAdapter::setForwardPointsCurve(const PointsCurvePtr& curve) {
    // Handed on first: a product that refuses the curve (another pair's) leaves the adapter as it was.
    if (curve) handPointsCurveToProduct(curve);
    forward_points_curve_ = curve;
}

void FxLinearAdapter::setForwardPointsCurve(FXForwardPointsCurve* curve) {
    setForwardPointsCurve(fxLinearBorrow(curve));
}

void FxLinearAdapter::setPreviousState(double spot, double pv) {
    previous_spot_ = spot;
    previous_pv_ = pv;
    // Kept apart from has_previous_market_state_, so spot and PV can be known while forward and
    // rates are not; a 0 in the fields alone doesn't tell whether they were set.
    has_previous_state_ = true;
}

void FxLinearAdapter::setPreviousMarketState(double forward, double baseRate, double termRate) {
    previous_forward_ = forward;
    previous_base_rate_ = baseRate;
    previous_term_rate_ = termRate;
    has_previous_market_state_ = true;
}

void FxLinearAdapter::setAttributionHorizons(const std::vector<std::string>& horizons,
                                             const std::map<std::string, std::string>&) {
    if (&horizons != &attribution_horizons_) attribution_horizons_ = horizons;
    // An empty list sets this flag too, yet getEffectiveHorizons still answers with its six
    // defaults. The map argument is ignored.
    attribution_horizons_set_ = true;
}

std::vector<std::string> FxLinearAdapter::getEffectiveHorizons() const {
    if (attribution_horizons_set_ && !attribution_horizons_.empty()) return attribution_horizons_;
    return {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"};
}

void FxLinearAdapter::setHorizonAnchor(const std::string& horizon, const FxLinearHorizonAnchor& anchor) {
    if (horizon.empty() || horizon == "DAILY") return;
    // A second anchor for the same horizon replaces the first, and it is stored whatever its
    // initialized flag says.
    horizon_anchors_[horizon] = anchor;
}

void FxLinearAdapter::recordTradePV(double tradePV) {
    trade_state_.initialized = true;
    // NaN means no trade PV was given: the state still counts as initialized, and a PV recorded
    // earlier is kept.
    if (!std::isnan(tradePV)) {
        trade_state_.has_trade_pv = true;
        trade_state_.trade_pv = tradePV;
    }
}

void FxLinearAdapter::recordRealizedPnL(double amount, double discountedAmount) {
    // Without a discounted amount the plain one counts for both totals. Recording 100 alone and
    // then 50 with 48 gives 150 realized and 148 discounted; calls add up and never replace.
    if (std::isnan(discountedAmount)) discountedAmount = amount;
    trade_state_.realized_pnl += amount;
    trade_state_.realized_pnl_discounted += discountedAmount;
}

} // namespace metrics
} // namespace kez
