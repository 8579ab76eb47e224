/*
 * Values a non-deliverable FX forward and derives its risk, PnL split and settlement flow from
 * that value. Two pricing paths exist: the valuation figures reprice under a scenario built from
 * the adapter's own spot and curves, while risk and attribution call a PV function that takes
 * curves, so that one curve at a time can be bumped. Both need the forward points curve and throw
 * without it. Spot, curves, previous state and horizon anchors are adapter state that has to be in
 * place before a calculation runs. Most figures are declared first with a NaN value and then
 * filled by a small function that returns a number or the reason there is none.
 */
#include "kez/metrics/fx/FXNDFAdapter.hpp"

#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/fx/FxScenarioCurves.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

namespace {

// Discount factor of a curve from its own reference date to the date.
double fxNdfCurveDf(const YieldCurve& curve, const Date& date) { return curve.DiscountFactor(date); }

} // namespace

// A null NDF is accepted here and handled by each method, so only a held one has its rate checked.
// Writing the test as !(strike > 0) also catches NaN, which a plain strike <= 0 would let through.
FXNDFAdapter::FXNDFAdapter(const boost::shared_ptr<FXNDF>& ndf, const std::string& instrumentId,
                           const std::string& tradeId, const std::string& portfolioKey)
    : FxLinearAdapter(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey), ndf_(ndf) {
    // A deal rate of 0 or below is no rate at which the currencies were exchanged: valued, it would
    // pass for a forward far in or out of the money.
    if (ndf_ && (!(ndf_->Strike() > 0.0) || !std::isfinite(ndf_->Strike())))
        throw std::invalid_argument("FXNDFAdapter: the NDF's deal rate must be a finite number above 0, got " +
                                    std::to_string(ndf_->Strike()));
}

FXNDFAdapter::~FXNDFAdapter() = default;

// Passes the discount curve on to the held NDF, so that the product and the adapter do not work
// from different curves. With no NDF the call does nothing.
void FXNDFAdapter::handDiscountCurveToProduct(const CurvePtr& curve) {
    if (ndf_) ndf_->SetDiscountCurve(curve);
}

void FXNDFAdapter::handPointsCurveToProduct(const PointsCurvePtr& curve) {
    if (ndf_) ndf_->SetForwardPointsCurve(curve);
}

// Both checks run before the assignment, so a refused rate leaves the earlier spot in place. Only
// the adapter's spot changes here: the points curve is not touched, and a new spot reaches the PV
// through the scenario that buildAdapterBaseScenario makes from it.
void FXNDFAdapter::setFxRate(double rate) {
    if (std::isnan(rate)) throw std::invalid_argument("FXNDFAdapter::setFxRate: fx rate is not a number");
    // A zero or negative spot would pass for "not set" in the pricing fallback.
    if (!(rate > 0.0) || std::isinf(rate))
        throw std::invalid_argument("FXNDFAdapter::setFxRate: fx rate must be positive and finite, got " +
                                    std::to_string(rate));
    fx_rate_ = rate;
}

// The NDF's notional only fills a trade notional that is still 0 after the PV has been recorded,
// so one set earlier is kept.
void FXNDFAdapter::setTradeInfo(double tradePV) {
    recordTradePV(tradePV);
    if (trade_state_.trade_notional == 0.0 && ndf_) trade_state_.trade_notional = ndf_->NotionalAmount();
}

// Settlement currency first, then the term currency, then USD, so the result is never empty.
std::string FXNDFAdapter::getRepricingCurrency() const {
    if (!ndf_) return "USD";
    const std::string& ccy = ndf_->SettlementCurrency().empty() ? ndf_->TermCurrency() : ndf_->SettlementCurrency();
    return ccy.empty() ? std::string("USD") : ccy;
}

std::string FXNDFAdapter::termCurrency() const {
    return ndf_ && !ndf_->TermCurrency().empty() ? ndf_->TermCurrency() : std::string(kDefaultCurrency);
}

// The product's currencies win; the instrument id is read only when both are empty and it has the
// form of a pair. If just one currency is set the result is that one code, so callers must not
// assume six letters.
std::string FXNDFAdapter::pairText() const {
    std::string pair = ndf_ ? ndf_->BaseCurrency() + ndf_->TermCurrency() : std::string();
    if (pair.empty() && !instrument_id_.empty() && MUtilsText::isCurrencyPair(instrument_id_))
        pair = MUtilsText::baseCurrency(instrument_id_) + MUtilsText::quoteCurrency(instrument_id_);
    return pair;
}

// Unlike pairText this never returns an empty name: it falls back to the raw instrument id, even
// one that is not a pair, and last to USDCNY.
std::vector<std::string> FXNDFAdapter::getRequiredMarketDataIDs() const {
    std::string pair = pairText();
    if (pair.empty()) pair = instrument_id_.empty() ? std::string("USDCNY") : instrument_id_;
    return {pair};
}

// PV in CCY2 under the given curves. The second curve is ignored. The first and third act only by
// shifting the forward, and the fourth only by discounting, with the adapter's discount curve used
// when it is null. A caller can therefore bump one effect without moving the other.
double FXNDFAdapter::ndfPvWithCurves(const CurvePtr& c1, const CurvePtr&, const CurvePtr& c3,
                                     const CurvePtr& c4) const {
    if (!ndf_) return 0.0;
    const CurvePtr discount = c4 ? c4 : discount_curve_;
    if (!forward_points_curve_) throw std::runtime_error("FXNDFAdapter: Missing forward points curve for PV");
    double price = ndf_->Price(forward_points_curve_);
    // Once the fixing is set the settlement amount no longer depends on the forward, so replaced
    // base or term curves leave the price as it is and only discounting still matters.
    if (!ndf_->m_fixedRateSet) {
        // Covered parity: F = S DF_base / DF_term, so a curve that replaces the adapter's own moves
        // the points curve's forward by the ratio of the discount factors to settlement.
        const Date& S = ndf_->m_settlementDate;
        double ratio = 1.0;
        // Curves are compared by pointer, not by content: passing the adapter's own curve leaves
        // the ratio at exactly 1, while a bumped copy is a new object and counts as a replacement.
        // The base curve enters as new over old and the term curve as old over new, because the
        // term factor is the divisor in parity.
        if (c1 && base_curve_ && c1 != base_curve_) ratio *= fxNdfCurveDf(*c1, S) / fxNdfCurveDf(*base_curve_, S);
        if (c3 && term_curve_ && c3 != term_curve_) ratio *= fxNdfCurveDf(*term_curve_, S) / fxNdfCurveDf(*c3, S);
        if (ratio != 1.0) {
            const double F = forward_points_curve_->FXForwardOutright(S, "MID");
            const double sign = ndf_->m_buy ? 1.0 : -1.0;
            // Adds the change of the forward times the signed notional. With F = 7.0, a ratio of
            // 0.999 and a bought notional of 1,000,000 the price moves by 7.0 * -0.001 * 1,000,000
            // = -7,000 before discounting.
            price += F * (ratio - 1.0) * sign * ndf_->m_notional;
        }
    }
    // Discounts from the NDF's reference date, not the curve's own. With no discount curve at all
    // the factor is 1 and the PV is the undiscounted price.
    const double df = discount ? discount->DiscountFactor(ndf_->m_referenceDate, ndf_->m_settlementDate) : 1.0;
    const double pv = price * df;
    if (!std::isfinite(pv))
        throw std::runtime_error("FXNDFAdapter: the present value is not finite (spot, points or discount factor is "
                                 "not a number)");
    return pv;
}

// The sources are tried in order: the fixed rate, the points curve's mid outright, parity from the
// two curves, then the plain spot. The spot argument therefore has no effect while a fixing or a
// points curve is present.
double FXNDFAdapter::ndfMarketForward(const CurvePtr& a, const CurvePtr& b, double spot) const {
    if (!ndf_) return spot;
    if (ndf_->m_fixedRateSet) return ndf_->m_fixedRate;
    if (forward_points_curve_) return forward_points_curve_->FXForwardOutright(ndf_->m_settlementDate, "MID");
    if (a && b) {
        // Parity from today (each curve's reference date) to settlement.
        const double da = fxNdfCurveDf(*a, ndf_->m_settlementDate);
        const double db = fxNdfCurveDf(*b, ndf_->m_settlementDate);
        // The first curve is the base currency's and the second the term currency's. A spot of
        // 7.00 with factors 0.98 and 0.99 gives 7.00 * 0.98 / 0.99 = 6.929. A zero divisor falls
        // through to the spot.
        if (db != 0.0) return spot * da / db;
    }
    return spot;
}

// Describes the adapter's current market as a scenario, so that today's value and a stressed value
// go through the same repricing code. A spot that is not set is left out rather than written as 0.
UnifiedMarketScenario FXNDFAdapter::buildAdapterBaseScenario() const {
    UnifiedMarketScenario scenario;
    scenario.is_var_valuation_base = true;
    const std::string pair = pairText();
    if (fx_rate_ > 0.0 && !pair.empty()) {
        scenario.fx_spots[pair] = fx_rate_;
        // The spot is stored under both spellings, such as USDCNY and USD/CNY, so a lookup by
        // either form finds the same rate. The length test keeps a pair text with only one
        // currency from being split.
        if (pair.size() == 6) scenario.fx_spots[pair.substr(0, 3) + "/" + pair.substr(3)] = fx_rate_;
    }
    if (pair.size() >= 6) {
        if (base_curve_) scenario.yield_curves[pair.substr(0, 3) + "_SWAP"] = base_curve_;
        if (term_curve_) scenario.yield_curves[pair.substr(3, 3) + "_SWAP"] = term_curve_;
    }
    return scenario;
}

// A missing NDF throws here, whereas ndfPvWithCurves returns 0 for it, so a caller cannot take a
// position that is not there for one worth nothing.
double FXNDFAdapter::computePvUnderScenario(const UnifiedMarketScenario& scenario) const {
    if (!ndf_) throw std::runtime_error("FXNDFAdapter: ndf is null");
    std::string pair = pairText();
    if (pair.empty()) pair = "USDCNY";
    if (!forward_points_curve_)
        throw std::runtime_error("FXNDFAdapter: reprice requires forward_points_curve_, currency pair: " + pair);
    PointsCurvePtr points = forward_points_curve_;
    CurvePtr discount = term_discount_curve_ ? term_discount_curve_ : discount_curve_;
    // Curves are rebuilt only if the scenario moves this pair; otherwise the adapter's own are
    // used unchanged. Each rebuilt curve is taken only when the rebuild produced it, so a partial
    // result keeps the original for the rest.
    if (scenarioMovesPair(pair, points, scenario)) {
        RebuiltFxCurves rebuilt = rebuildFromScenario(pair, points, base_discount_curve_, term_discount_curve_,
                                                      {ndf_->m_settlementDate}, scenario);
        if (rebuilt.forward_points_curve) points = rebuilt.forward_points_curve;
        if (rebuilt.term_curve) discount = rebuilt.term_curve;
    }
    // Without a discount curve the undiscounted price stands in for the PV, matching the factor of
    // 1 in ndfPvWithCurves.
    const double pv = discount ? ndf_->NPV(points, discount) : ndf_->Price(points);
    if (!std::isfinite(pv)) throw std::runtime_error("FXNDFAdapter: the present value under the scenario is not finite");
    return pv;
}

// ---- valuation ------------------------------------------------------------------------------

std::vector<MetricResult> FXNDFAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!ndf_) return out;
    const std::string ccy1 = ndf_->BaseCurrency().empty() ? std::string("USD") : ndf_->BaseCurrency();
    const std::string ccy2 = ndf_->TermCurrency().empty() ? std::string(kDefaultCurrency) : ndf_->TermCurrency();
    const std::string key = "FX:FORWARD:" + ccy1 + ccy2;
    // The value is read by three figures: an NDF that cannot be valued fails the call.
    const double pv = computePvUnderScenario(buildAdapterBaseScenario());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN is a placeholder: the function given to figures.add supplies the value, so a figure
    // that gets none cannot be read as zero.
    const auto declared = [&](Metric metric, const char* description, const char* unit, const std::string& ccy,
                              const std::string& leg) {
        MetricResult r = makeFxMetricResult(metric, nan, description, unit, ccy);
        r.leg = leg;
        return r;
    };
    const auto priceType = [&](Metric metric, const char* description, const char* type, const std::string& leg,
                               const std::string& factor) {
        MetricResult r = declared(metric, description, "rate", ccy2, leg);
        r.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", type);
        if (!factor.empty()) r.risk_factor_id = factor;
        return r;
    };
    const double n = ndf_->NotionalAmount();
    const double k = ndf_->Strike();
    // Notionals within 1e-15 of zero count as no position, and both quantity records are then
    // absent instead of 0.
    const bool held = std::fabs(n) > 1e-15;
    Figures figures(out);
    figures.add(declared(Metric::PV, "Present Value (NDF Settlement CCY2)", "currency", ccy2, ""), [pv] { return pv; });
    figures.add(declared(Metric::MARKET_VALUE, "Market Value (CCY2)", "currency", ccy2, ""), [pv] { return pv; });
    figures.add(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Market Value)", "currency", ccy2, ""),
                [pv] { return std::fabs(pv); });
    figures.add(priceType(Metric::MARKET_PRICE, "Spot Rate (FXSPOT)", "FXSPOT", ccy2, ""), [this]() -> FigureValue {
        if (!(fx_rate_ > 0.0)) return FigureValue::absent("no spot given");
        return fx_rate_;
    });
    figures.add(declared(Metric::QUANTITY, "Quantity (Notional CCY1 / 名义本金)", "currency", ccy1, ccy1),
                [&]() -> FigureValue {
                    if (!held) return FigureValue::absent("an NDF of no notional has no quantity");
                    return n;
                });
    figures.add(declared(Metric::QUANTITY, "Quantity (Notional CCY2)", "currency", ccy2, ccy2), [&]() -> FigureValue {
        if (!held || !(k > 0.0)) return FigureValue::absent("no notional or no strike to exchange it at");
        // The CCY2 leg is the amount exchanged at the strike, with the opposite sign of the CCY1
        // leg: 1,000,000 at 7.10 gives -7,100,000.
        return -n * k;
    });
    figures.add(declared(Metric::TRADE_PRICE, "Trade Price (Strike)", "rate", ccy2, ccy2), [k]() -> FigureValue {
        if (!(k > 0.0)) return FigureValue::absent("no strike above 0");
        return k;
    });
    figures.add(priceType(Metric::FORWARD_RATE, "Market Forward", "MARKET", "", key),
                [this] { return ndfMarketForward(base_curve_, term_curve_, fx_rate_); });
    figures.add(priceType(Metric::FORWARD_RATE, "Trade Strike", "TRADE", "", key), [k] { return k; });
    return out;
}

// ---- risk -----------------------------------------------------------------------------------

double FXNDFAdapter::thetaFromPv(double pv) const {
    if (!discount_curve_ || !ndf_) return 0.0;
    const Date& start = ndf_->m_referenceDate;
    const Date& settle = ndf_->m_settlementDate;
    if (start.IsNull() || settle.IsNull() || settle.SerialNumber() <= start.SerialNumber()) return 0.0;
    const double T = (settle.SerialNumber() - start.SerialNumber()) / 365.0;
    if (!(T > 0.0)) return 0.0;
    const double df = discount_curve_->DiscountFactor(start, settle);
    if (!(df > 0.0 && df < 1.0)) return 0.0;
    // Continuously compounded zero rate to settlement on a 365-day year. Over 73 days T is 0.2, so
    // a factor of 0.99 gives -ln(0.99) / 0.2, about 5.03% a year; the return line divides by 365
    // to get one day.
    const double r = -std::log(df) / T;
    return -r * pv / 365.0;
}

std::vector<MetricResult> FXNDFAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!ndf_) return out;
    const std::string ccy1 = currencyOrUsd(ndf_->BaseCurrency());
    const std::string ccy2 = ndf_->TermCurrency().empty() ? std::string(kDefaultCurrency) : ndf_->TermCurrency();
    const std::string spotId = "FX:SPOT:" + ccy1 + ccy2;
    const double df =
        discount_curve_ ? discount_curve_->DiscountFactor(ndf_->m_referenceDate, ndf_->m_settlementDate) : 1.0;
    // Signed, discounted CCY1 notional, positive when bought. Both spot deltas and the forward
    // deltas start from it.
    const double N = (ndf_->m_buy ? 1.0 : -1.0) * ndf_->NotionalAmount() * df;
    double pv = 0.0;
    std::string pvFailure;
    // A PV that cannot be formed must not stop the whole risk sheet. Its message is kept so that
    // the delta records can carry it, and the other figures still run.
    try {
        pv = ndfPvWithCurves(base_curve_, base_discount_curve_, term_curve_, term_discount_curve_);
    } catch (...) {
        pv = 0.0;
        pvFailure = currentExceptionText();
    }
    const bool pvOk = pvFailure.empty();
    double S = fx_rate_;
    if (!(S > 0.0) && forward_points_curve_) S = forward_points_curve_->GetSpot(""); // 0 when it has none
    // Premium-adjusted delta: the PV, turned into CCY1 at spot, is taken off the notional. With N
    // = 980,000, a PV of 70,000 and a spot of 7.0 it is 980,000 - 10,000 = 970,000. Without a spot
    // the PV term is dropped, which also avoids a division by zero.
    const double delta1 = S > 0.0 ? N - pv / S : N;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto declared = [&](Metric m, const char* desc, const char* unit, const std::string& leg,
                              const BumpSpec& bump) {
        return makeFxSpotMetricResult(m, nan, desc, unit, leg, ccy2, spotId, bump);
    };
    const BumpSpec unitSpot("SPOT", "ABSOLUTE", "UNIT", 1.0);
    // Without a PV the CCY1 delta is the notional's alone, and says so.
    const auto ccy1Delta = [&]() -> FigureValue {
        if (!pvOk) return FigureValue::degraded(delta1, "PV not available; the PV term is left out: " + pvFailure);
        if (!std::isfinite(delta1)) return FigureValue::failed("delta is not finite");
        return delta1;
    };
    // The CCY2 leg's delta is the plain (not premium-adjusted) delta s N: an amount of CCY1, and its
    // record says so in its currency.
    const auto plain = [&](MetricResult r) {
        r.currency = ccy1;
        return r;
    };
    Figures figures(out);
    figures.add(declared(Metric::DELTA, "Delta CCY1", "currency", ccy1, unitSpot), ccy1Delta);
    figures.add(plain(declared(Metric::DELTA, "Delta CCY2 (plain delta, CCY1 amount)", "currency", ccy2, unitSpot)),
                [N] { return N; });
    // A linear position has neither: the records say so in the units of the forward adapter and of the
    // option adapters (gamma per unit of spot, vega per volatility point), so that a book adds them up.
    figures.add(declared(Metric::GAMMA, "Gamma CCY1", "currency", ccy1, unitSpot), [] { return 0.0; });
    figures.add(declared(Metric::GAMMA, "Gamma CCY2", "currency", ccy2, unitSpot), [] { return 0.0; });
    figures.add(declared(Metric::VEGA, "Vega", "currency per 1%", "", BumpSpec("VOL", "ABSOLUTE", "PCT", 0.01)),
                [] { return 0.0; });
    if (discount_curve_)
        figures.add(makeFxDiscountDv01(nan, ccy2), "the bumped discount curves gave no value", [&] {
            const CurvePtr up = boost::make_shared<YieldCurve>(discount_curve_->BumpCurve(0.0001));
            const CurvePtr down = boost::make_shared<YieldCurve>(discount_curve_->BumpCurve(-0.0001));
            // Half the difference between the one-basis-point-down and one-basis-point-up values,
            // so the figure is per basis point and positive when the value falls as rates rise.
            // The points curve stays the same in both, which leaves discounting as the only effect
            // measured.
            return (ndf_->NPV(forward_points_curve_, down) - ndf_->NPV(forward_points_curve_, up)) / 2.0;
        });
    // A failed bump is no zero sensitivity: its record says it failed.
    const auto rho = [&](bool first, const char* desc, const std::string& ccy) {
        const CurvePtr& curve = first ? base_curve_ : term_curve_;
        if (!curve) return;
        MetricResult r = makeFxMetricResult(Metric::RHO, nan, desc, "currency per 1bp", ccy2);
        r.leg = ccy;
        r.setRiskFactor("IR:SWAP_CURVE:" + ccy);
        r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
        figures.add(std::move(r), "the bumped curve gave no value", [&] {
            const CurvePtr up = boost::make_shared<YieldCurve>(curve->BumpCurve(0.0001));
            const CurvePtr down = boost::make_shared<YieldCurve>(curve->BumpCurve(-0.0001));
            const double pvUp = first ? ndfPvWithCurves(up, base_discount_curve_, term_curve_, term_discount_curve_)
                                      : ndfPvWithCurves(base_curve_, base_discount_curve_, up, term_discount_curve_);
            const double pvDown = first
                                      ? ndfPvWithCurves(down, base_discount_curve_, term_curve_, term_discount_curve_)
                                      : ndfPvWithCurves(base_curve_, base_discount_curve_, down, term_discount_curve_);
            return (pvDown - pvUp) / 2.0;
        });
    };
    rho(true, "Rho CCY1", ccy1);
    rho(false, "Rho CCY2", ccy2);
    MetricResult theta =
        declared(Metric::THETA, "Theta", "currency per day", "", BumpSpec("TIME", "ABSOLUTE", "DAY", 1.0 / 365.0));
    theta.time_unit = "DAY";
    figures.add(std::move(theta), "no PV to age", [&] {
        // The PV is computed again inside the figure, so a pricing failure marks the theta record
        // itself; the zero left in pv after a failure above would otherwise age into a plausible
        // theta of 0.
        return thetaFromPv(ndfPvWithCurves(base_curve_, base_discount_curve_, term_curve_, term_discount_curve_));
    });
    figures.add(declared(Metric::FORWARD_DELTA, "Forward Delta CCY1", "currency", ccy1, unitSpot), ccy1Delta);
    figures.add(plain(declared(Metric::FORWARD_DELTA, "Forward Delta CCY2 (plain delta, CCY1 amount)", "currency", ccy2,
                               unitSpot)),
                [N] { return N; });
    return out;
}

// ---- PnL split and attribution --------------------------------------------------------------

void FXNDFAdapter::appendWindow(std::vector<MetricResult>& records, const std::string& horizon, double windowPnL,
                                double startSpot, double startForward, bool useForwardMove, double startBaseRate,
                                double startTermRate, bool useRateMoves) const {
    const std::string ccy1 = ndf_->BaseCurrency().empty() ? std::string("USD") : ndf_->BaseCurrency();
    const std::string ccy2 = ndf_->TermCurrency().empty() ? std::string(kDefaultCurrency) : ndf_->TermCurrency();
    const Date& settle = ndf_->m_settlementDate;
    std::string blockFailure;
    double N = 0, theta = 0, rho1 = 0, rho2 = 0;
    // The sensitivities succeed or fail together: an exception in any one of them discards the
    // whole set, so a split is never built from a mix of real values and leftover zeros.
    try {
        const double df =
            discount_curve_ ? discount_curve_->DiscountFactor(ndf_->m_referenceDate, ndf_->m_settlementDate) : 1.0;
        N = (ndf_->m_buy ? 1.0 : -1.0) * ndf_->NotionalAmount() * df;
        const double pv = ndfPvWithCurves(base_curve_, base_discount_curve_, term_curve_, term_discount_curve_);
        theta = thetaFromPv(pv);
        if (base_curve_) {
            const CurvePtr up = boost::make_shared<YieldCurve>(base_curve_->BumpCurve(0.0001));
            const CurvePtr down = boost::make_shared<YieldCurve>(base_curve_->BumpCurve(-0.0001));
            // Dividing by 0.0002, the full width of the two bumps, gives a sensitivity per unit of
            // rate, to match rate moves held as decimals. The rho records divide by 2 and are per
            // basis point: a difference of 20 is 100,000 here and 10 there.
            rho1 = (ndfPvWithCurves(down, base_discount_curve_, term_curve_, term_discount_curve_) -
                    ndfPvWithCurves(up, base_discount_curve_, term_curve_, term_discount_curve_)) /
                   0.0002;
        }
        if (term_curve_) {
            const CurvePtr up = boost::make_shared<YieldCurve>(term_curve_->BumpCurve(0.0001));
            const CurvePtr down = boost::make_shared<YieldCurve>(term_curve_->BumpCurve(-0.0001));
            rho2 = (ndfPvWithCurves(base_curve_, base_discount_curve_, down, term_discount_curve_) -
                    ndfPvWithCurves(base_curve_, base_discount_curve_, up, term_discount_curve_)) /
                   0.0002;
        }
    } catch (...) {
        blockFailure = currentExceptionText();
    }
    const double dS = fx_rate_ - startSpot;
    const double F = ndfMarketForward(base_curve_, term_curve_, fx_rate_);
    // Without a usable starting forward the forward is taken to have moved with spot, which makes
    // the forward part N * (dF - dS) zero. With N = 1,000,000, spot from 7.00 to 7.05 and forward
    // from 7.10 to 7.12, the spot part is 50,000 and the forward part -30,000.
    const double dF = (useForwardMove && startForward > 0.0) ? F - startForward : dS;
    const double r1 = windowZeroRate(base_curve_, settle);
    const double r2 = windowZeroRate(term_curve_, settle);
    // A start rate that was never recorded would make the whole rate level look like a move, so
    // the flag sets the change to 0 instead.
    const double dr1 = useRateMoves ? r1 - startBaseRate : 0.0;
    const double dr2 = useRateMoves ? r2 - startTermRate : 0.0;
    if (blockFailure.empty()) {
        decomposeWindowPnL(records, horizon, windowPnL, N * dS, N * (dF - dS), rho1 * dr1, rho2 * dr2, theta, ccy1,
                           ccy2, "Spot PnL");
    } else {
        // Components that could not be formed: flagged with the failure, the residual carries the window.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        decomposeWindowPnL(records, horizon, windowPnL, nan, nan, nan, nan, nan, ccy1, ccy2, "Spot PnL",
                           "sensitivities failed: " + blockFailure);
    }
}

std::vector<MetricResult> FXNDFAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!ndf_) return out;
    // Computed outside any figure, so a PV failure ends the call: every PnL number below except
    // the realized one depends on it.
    const double pv = ndfPvWithCurves(base_curve_, base_discount_curve_, term_curve_, term_discount_curve_);
    // With no previous state the daily PnL is still reported, as 0, but its split is left out.
    const double daily = has_previous_state_ ? pv - previous_pv_ : 0.0;
    // Without a recorded trade PV the starting value is 0, so the mark-to-market PnL is the full
    // present value.
    const double tradePV = (trade_state_.initialized && trade_state_.has_trade_pv) ? trade_state_.trade_pv : 0.0;
    const double realized = trade_state_.initialized ? trade_state_.realized_pnl : 0.0;
    const double mtm = pv - tradePV;
    const std::string ccy = termCurrency();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto declared = [&](Metric metric, const char* description) {
        return makeFxMetricResult(metric, nan, description, "currency", ccy);
    };
    Figures figures(out);
    figures.add(declared(Metric::DAILY_PNL, "Daily PnL (CCY2)"), [daily] { return daily; });
    // The split of each window: its seven records, made together.
    if (has_previous_state_)
        appendWindow(out, "DAILY", daily, previous_spot_, previous_forward_, has_previous_market_state_,
                     previous_base_rate_, previous_term_rate_, has_previous_market_state_);
    for (const auto& entry : horizon_anchors_) {
        const FxLinearHorizonAnchor& a = entry.second;
        if (!a.initialized) continue;
        // An anchor brings its own spot, forward and rates, so both move flags are on; a stored
        // forward of 0 or below still falls back to the spot move inside appendWindow.
        appendWindow(out, entry.first, pv - a.pv, a.spot, a.forward_outright, true, a.base_rate, a.term_rate, true);
    }
    figures.add(declared(Metric::MTM_PNL, "Mark-to-market PnL (CCY2)"), [mtm] { return mtm; });
    figures.add(declared(Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL (CCY2)"), [mtm] { return mtm; });
    figures.add(declared(Metric::RPNL, "Realized PnL (CCY2)"), [realized] { return realized; });
    figures.add(declared(Metric::TOTAL_PNL, "Total PnL (MTM + RPNL) (CCY2)"), [=] { return realized + mtm; });
    return out;
}

std::vector<MetricResult> FXNDFAdapter::calculateCarryMetrics() const {
    if (!ndf_) return {};
    return fxLinearCarryMetrics(termCurrency());
}

// Projects the single net settlement. A position has one flow dated on settlement, and no exchange
// of the two notionals appears.
std::vector<std::vector<CashFlow>> FXNDFAdapter::calculateCashflows(bool) const {
    std::vector<std::vector<CashFlow>> out;
    if (!ndf_) return out;
    const double rate =
        ndf_->m_fixedRateSet ? ndf_->m_fixedRate : ndfMarketForward(base_curve_, term_curve_, fx_rate_);
    // The difference between the fixing, or the forward before it, and the strike is paid on the
    // notional. At 7.20 against a strike of 7.10, 1,000,000 bought receives 100,000 and the same
    // amount sold pays 100,000.
    double amount = (rate - ndf_->Strike()) * ndf_->NotionalAmount();
    if (!ndf_->m_buy) amount = -amount;
    CashFlow flow(ndf_->m_settlementDate.ToString("-"), amount, getRepricingCurrency(), "NDF_SETTLEMENT");
    // Until the fixing is set the rate is a market forward and can still change, so the flow is
    // marked as an estimate.
    if (!ndf_->m_fixedRateSet) flow.certainty_status = "ESTIMATED";
    out.push_back({flow});
    return out;
}

} // namespace metrics
} // namespace kez
