/*
 * Prices one FX forward outright or one FX swap and turns the result into metric records for
 * valuation, risk, PnL split and cashflows. Values pass through pvUnderCurves, which checks the
 * inputs, has pricingObject build a fresh Experimental object from the trade and the curves, and
 * reads its discounted market value. Scenario repricing first picks or rebuilds the curves and
 * then takes that same path. The constructor chosen fixes is_swap_, and the methods branch on it,
 * so a null product has to be tested before pricingObject is reached. Curves, spot and trade price
 * are adapter state that the setters fill before the metrics are asked for.
 */
#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"

#include "kez/core/Currency.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/fx/FxScenarioCurves.hpp"
#include "kez/options/FXForward.hpp"
#include "kez/options/FXSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

namespace {

const char* const kFxFwdSwapNoPointsCurve =
    "FXFORWARD/SWAP calculation failed: Missing required market data - FX Forward Points Curve is not set";

// A pricing object needs both currencies' curves; a missing one stands as a flat 0 % curve on the
// points curve's date. Each thread keeps the last one so that a scenario run builds it once.
const YieldCurve& fxFwdSwapCurveOrFlat(const boost::shared_ptr<YieldCurve>& curve, const Date& referenceDate) {
    if (curve) return *curve;
    // The returned reference points into this per-thread slot, so it holds only until the same
    // thread asks for another date. The builders pass the same points-curve date for both
    // currencies, so when both curves are missing the two references name one curve and neither
    // call replaces the other's.
    thread_local boost::shared_ptr<YieldCurve> flat;
    thread_local std::int32_t flatSerial = -1;
    if (!flat || flatSerial != referenceDate.SerialNumber()) {
        flat = buildFlatZeroCurve(referenceDate, 0.0);
        flatSerial = referenceDate.SerialNumber();
    }
    return *flat;
}

// The pricing object's reference date is the valuation date: the later of the trade date and the
// points curve's date, so that legs delivered before today are dead and times run from today.
Date fxFwdSwapValuationDate(const Date& tradeDate, const FXForwardPointsCurve& points) {
    const Date& ref = points.m_referenceDate;
    // A null date on one side yields the other date. With both null the result is the null trade
    // date, so the caller still gets a null date rather than an error.
    if (ref.IsNull()) return tradeDate;
    if (tradeDate.IsNull()) return ref;
    // With a trade date of 5 March and a curve date of 10 March the result is 10 March; with the
    // two swapped it is still 10 March. Equal dates fall to the curve's date, which is the same
    // day.
    return tradeDate.SerialNumber() > ref.SerialNumber() ? tradeDate : ref;
}

const Calendar& fxFwdSwapCalendar() {
    // One default-built calendar serves all pricing objects. As a function-local static it is
    // built on first use, and the language makes that first build safe when several threads arrive
    // together.
    static const Calendar calendar;
    return calendar;
}

// Builds the forward by one of two routes. When a positive spotOverride differs from the curve's
// own spot, the object gets explicit spot, points and two zero rates; otherwise it gets the points
// curve and both yield curves. An override of 0 or below therefore selects the curve route.
std::unique_ptr<Experimental::FXInstrument> fxFwdSwapBuildForwardRaw(FXForwardOutright& fwd, double strike,
                                                                  const FXForwardPointsCurve& points,
                                                                  const boost::shared_ptr<YieldCurve>& termCurve,
                                                                  const boost::shared_ptr<YieldCurve>& baseCurve,
                                                                  int dayCounter, double spotOverride) {
    const std::string pair = fwd.m_baseCcy + fwd.m_termCcy;
    const DayCounter dc(dayCounter);
    const Date start = fxFwdSwapValuationDate(fwd.m_referenceDate, points);
    const Date maturity = fwd.m_endDate;
    // The trade carries its side in the sign of the notional, while the pricing object takes a
    // size and a direction. A notional of -5,000,000 becomes 5,000,000 with direction -1; a
    // notional of 0 gets direction +1 and size 0.
    const double signedNotional = fwd.m_notional;
    const double notional = std::fabs(signedNotional);
    const std::int32_t direction = signedNotional < 0.0 ? -1 : 1;
    const double curveSpot = points.GetSpot(""); // 0 when the curve has no spot
    // The tolerance is relative above a spot of 1 and a fixed 1e-8 below it. At a curve spot of
    // 150 a difference up to 1.5e-6 counts as the same spot, at 0.8 up to 1e-8. A curve without a
    // spot (0) fails the second test, so the override is not applied to it.
    if (spotOverride > 0.0 && curveSpot > 0.0 &&
        std::fabs(spotOverride - curveSpot) > std::max(curveSpot, 1.0) * 1e-8) {
        // A forward the curve cannot give fails the price: the spot in its place would be no points.
        const double curveForward = points.FXForwardOutright(maturity, "MID");
        // The spot move shifts the forward in parallel, which keeps the curve's points. With curve
        // spot 1.10, curve forward 1.12 and override 1.15, shifted is 1.17, and the points are
        // 0.02 times the pair's scale factor, just as they were before the move.
        const double shifted = spotOverride - curveSpot + curveForward;
        const double fwdPoints = (shifted - spotOverride) * Experimental::FXInstrument::ScaleFactor(pair);
        const DayCounter none(DayCounter::NONE);
        // A missing curve counts as a rate of 0, in line with the flat 0 % curve that stands in on
        // the other route. The term currency's curve gives rd and the base currency's gives rf,
        // and the constructor takes them in that order.
        const double rd = termCurve ? termCurve->ZeroRate(maturity, none, true, Continuous) : 0.0;
        const double rf = baseCurve ? baseCurve->ZeroRate(maturity, none, true, Continuous) : 0.0;
        return std::unique_ptr<Experimental::FXInstrument>(new Experimental::FXForward(
            spotOverride, fwdPoints, strike, start, maturity, direction, notional, fxFwdSwapCalendar(), dc, rd, rf,
            pair));
    }
    // The object reads spot and points from the curve here. Either yield curve may be null, in
    // which case the flat curve dated on the points curve's reference date is handed over instead.
    return std::unique_ptr<Experimental::FXInstrument>(new Experimental::FXForward(
        points, strike, start, maturity, direction, notional, fxFwdSwapCalendar(), dc,
        fxFwdSwapCurveOrFlat(termCurve, points.m_referenceDate), fxFwdSwapCurveOrFlat(baseCurve, points.m_referenceDate),
        pair));
}

// Turns the two deal rates into a spot level and two sets of points, the form in which the pricing
// object takes a swap. The size comes from the near leg's notional and the direction from the sign
// of the far leg's. A null near or far leg cannot occur, since both are members of the swap.
std::unique_ptr<Experimental::FXInstrument> fxFwdSwapBuildSwapRaw(const FXSwap& swap, double fxRate,
                                                               const FXForwardPointsCurve& points,
                                                               const boost::shared_ptr<YieldCurve>& termCurve,
                                                               const boost::shared_ptr<YieldCurve>& baseCurve,
                                                               int dayCounter) {
    const FXForwardOutright& nearLeg = swap.m_near;
    const FXForwardOutright& farLeg = swap.m_far;
    const std::string pair = nearLeg.m_baseCcy + nearLeg.m_termCcy;
    const double factor = Experimental::FXInstrument::ScaleFactor(pair);
    const DayCounter dc(dayCounter);
    const Date start = fxFwdSwapValuationDate(nearLeg.m_referenceDate, points);
    const double notional = std::fabs(nearLeg.m_notional);
    // The pricing object's direction +1 buys the first currency on the far date; the core swap's
    // buy flag buys it on the near date, so the direction follows the far leg's sign.
    const std::int32_t direction = farLeg.m_notional < 0.0 ? -1 : 1;
    // Without a positive spot the near deal rate stands as the level, which makes the near points
    // 0 and the far points the difference of the two deal rates.
    const double x = fxRate > 0.0 ? fxRate : nearLeg.m_forwardOutright;
    // Points are measured from x, so x plus points divided by factor gives back the deal rate
    // whatever x is. With x 1.0980, near 1.1000 and far 1.1050 the points are 0.0020 and 0.0070
    // times factor. Taking one of them from a different level would change the rate the trade is
    // valued at.
    const double nearPoints = (nearLeg.m_forwardOutright - x) * factor;
    const double farPoints = (farLeg.m_forwardOutright - x) * factor;
    return std::unique_ptr<Experimental::FXInstrument>(new Experimental::FXSwap(
        points, x, nearPoints, start, farLeg.m_endDate, nearLeg.m_endDate, direction, notional, fxFwdSwapCalendar(),
        dc, fxFwdSwapCurveOrFlat(termCurve, points.m_referenceDate),
        fxFwdSwapCurveOrFlat(baseCurve, points.m_referenceDate), pair, farPoints));
}

// The currency and day-count tables throw bare texts; the callers handle standard exceptions.
template <class F>
std::unique_ptr<Experimental::FXInstrument> fxFwdSwapTextsAsErrors(F&& build) {
    try {
        // Standard exceptions pass through unchanged; only a thrown const char* is converted.
        // pvUnderCurves catches std::exception alone, so an unconverted text would go past it
        // without the calculation-failed prefix.
        return build();
    } catch (const char* text) {
        throw std::runtime_error(text ? text : "Unknown C-string exception");
    }
}

std::unique_ptr<Experimental::FXInstrument> fxFwdSwapBuildForward(FXForwardOutright& fwd, double strike,
                                                                  const FXForwardPointsCurve& points,
                                                                  const boost::shared_ptr<YieldCurve>& termCurve,
                                                                  const boost::shared_ptr<YieldCurve>& baseCurve,
                                                                  int dayCounter, double spotOverride) {
    return fxFwdSwapTextsAsErrors(
        [&] { return fxFwdSwapBuildForwardRaw(fwd, strike, points, termCurve, baseCurve, dayCounter, spotOverride); });
}

std::unique_ptr<Experimental::FXInstrument> fxFwdSwapBuildSwap(const FXSwap& swap, double fxRate,
                                                               const FXForwardPointsCurve& points,
                                                               const boost::shared_ptr<YieldCurve>& termCurve,
                                                               const boost::shared_ptr<YieldCurve>& baseCurve,
                                                               int dayCounter) {
    return fxFwdSwapTextsAsErrors(
        [&] { return fxFwdSwapBuildSwapRaw(swap, fxRate, points, termCurve, baseCurve, dayCounter); });
}

double fxFwdSwapMarketForward(const FXForwardOutright& leg, const FXForwardPointsCurve& points) {
    return points.FXForwardOutright(leg.m_endDate, "MID");
}

} // namespace

namespace {

// A pair whose currency the library does not know would price on made-up conventions: refused with
// the currency table's own text.
void fxFwdSwapCheckPair(const FXForwardOutright* leg) {
    // A null leg is let through because the forward constructor may be given a null pointer. The
    // metric methods then return no records for it, and the pricing methods throw.
    if (leg == nullptr) return;
    for (const std::string* ccy : {&leg->m_baseCcy, &leg->m_termCcy}) {
        bool found = false;
        stringToCurrencyCode(*ccy, found);
        // The length test matters beyond the lookup: the adapter joins the two codes into a
        // six-letter pair and later splits it after the third letter, so a code of another length
        // would be cut in the wrong place.
        if (!found || ccy->size() != 3)
            throw std::invalid_argument("Error: Ccy String does not exist: '" + *ccy + "' (pair '" + leg->m_baseCcy +
                                        "/" + leg->m_termCcy + "')");
    }
}

// A deal rate of 0 or below is no rate at which one currency was bought for the other: valued, it
// would pass for a forward far in or out of the money.
void fxFwdSwapCheckDealRate(const FXForwardOutright* leg, const char* which) {
    if (leg == nullptr) return;
    const double k = leg->m_forwardOutright;
    // Written as a negated comparison so that NaN, for which k > 0.0 is false, is refused along
    // with 0 and negative rates. The second test is needed for positive infinity, which passes the
    // first.
    if (!(k > 0.0) || !std::isfinite(k)) {
        std::ostringstream text;
        text << "FXForwardSwapAdapter: the " << which << " deal rate must be a finite number above 0, got " << k;
        throw std::invalid_argument(text.str());
    }
}

} // namespace

FXForwardSwapAdapter::FXForwardSwapAdapter(const boost::shared_ptr<FXForwardOutright>& forward,
                                           const std::string& instrumentId, const std::string& tradeId,
                                           const std::string& portfolioKey)
    : FxLinearAdapter(RepricingNetting::OWN_FLAG, instrumentId, tradeId, portfolioKey), forward_(forward),
      is_swap_(false) {
    // The checks run once the members are set and throw out of the constructor, so an adapter with
    // an unknown currency or an unusable deal rate does not come into being.
    fxFwdSwapCheckPair(forward_.get());
    fxFwdSwapCheckDealRate(forward_.get(), "forward's");
}

FXForwardSwapAdapter::FXForwardSwapAdapter(const boost::shared_ptr<FXSwap>& swap, const std::string& instrumentId,
                                           const std::string& tradeId, const std::string& portfolioKey)
    : FxLinearAdapter(RepricingNetting::OWN_FLAG, instrumentId, tradeId, portfolioKey), swap_(swap), is_swap_(true) {
    // Both legs are checked for currency and rate, since later code reads the pair from the near
    // leg only and would not notice a bad code on the far one. A null swap is accepted here and
    // handled by the methods that need it.
    if (swap_) {
        fxFwdSwapCheckPair(&swap_->m_near);
        fxFwdSwapCheckPair(&swap_->m_far);
        fxFwdSwapCheckDealRate(&swap_->m_near, "near leg's");
        fxFwdSwapCheckDealRate(&swap_->m_far, "far leg's");
    }
}

FXForwardSwapAdapter::~FXForwardSwapAdapter() = default;

void FXForwardSwapAdapter::handDiscountCurveToProduct(const CurvePtr& curve) {
    // Each constructor fills one of the two product pointers, so at most one of these branches
    // applies and a null product is skipped.
    if (forward_) forward_->m_discountCurve = curve;
    if (swap_) swap_->SetDiscountCurve(curve);
}

// The curve is dereferenced for its pair name, so it must not be null. The pair test comes before
// either product is touched, which means a refused curve leaves the product with the one it had.
void FXForwardSwapAdapter::handPointsCurveToProduct(const PointsCurvePtr& curve) {
    // Points of another pair (the inverse one too) would value the trade in the wrong units.
    const auto bare = [](std::string pair) {
        pair.erase(std::remove(pair.begin(), pair.end(), '/'), pair.end());
        // The lambda takes an unsigned char because std::toupper is undefined for negative values
        // other than EOF, which a plain char can hold.
        std::transform(pair.begin(), pair.end(), pair.begin(), [](unsigned char c) { return std::toupper(c); });
        return pair;
    };
    std::string own;
    if (is_swap_ && swap_)
        own = swap_->m_near.m_baseCcy + swap_->m_near.m_termCcy;
    else if (forward_)
        own = forward_->m_baseCcy + forward_->m_termCcy;
    // The comparison ignores slashes and case: for a EURUSD trade a curve named eur/usd is
    // accepted, while USD/EUR reduces to USDEUR and throws. A curve with no pair name, or a trade
    // whose two codes do not add up to six letters, is not compared.
    if (!curve->m_pair.empty() && own.size() == 6 && bare(curve->m_pair) != bare(own))
        throw std::invalid_argument("FXForwardSwapAdapter::setForwardPointsCurve: the points curve is of " +
                                    curve->m_pair + ", the trade of " + own.substr(0, 3) + "/" + own.substr(3));
    if (forward_) forward_->m_fxForwardPointsCurve = curve;
    if (swap_) swap_->SetForwardPointsCurve(curve);
}

void FXForwardSwapAdapter::setFxRate(double rate) {
    // NaN is refused at the door because the later tests have the form fx_rate_ > 0.0 and would
    // take it for a spot that was not given. Zero and negative values are accepted and do mean
    // that: the code then looks for a spot elsewhere.
    if (std::isnan(rate)) throw std::invalid_argument("FXForwardSwapAdapter::setFxRate: rate is not a number");
    fx_rate_ = rate;
}

void FXForwardSwapAdapter::setVarReferenceFxSpot(double spot) {
    // This spot is a second choice, read by buildAdapterBaseScenario only when fx_rate_ is not
    // above 0. NaN would fail that test without a trace, hence the explicit refusal.
    if (std::isnan(spot))
        throw std::invalid_argument("FXForwardSwapAdapter::setVarReferenceFxSpot: spot is not a number");
    var_reference_fx_spot_ = spot;
}

void FXForwardSwapAdapter::setTradeInfo(double tradePrice, double tradePV, double notional) {
    recordTradePV(tradePV);
    trade_state_.has_trade_price = true;
    trade_state_.trade_price = tradePrice;
    // NaN is the caller's way of leaving the notional out; it is then taken from the product, or 0
    // when there is none. A notional of 0 is a real value and is stored as given.
    if (!std::isnan(notional))
        trade_state_.trade_notional = notional;
    else if (forward_)
        trade_state_.trade_notional = forward_->m_notional;
    else if (swap_)
        trade_state_.trade_notional = swap_->GetFaceValue();
    else
        trade_state_.trade_notional = 0.0;
    // The core products keep no trade price or trade PV of their own (their reference values are
    // calibration targets), so the adapter holds both.
    if (forward_) {
        // From this point pricingObject strikes the forward at this price instead of the product's
        // own outright. With a deal rate of 1.10 and a trade price of 1.12 the forward is valued
        // against 1.12. A swap keeps its two leg rates, as one price could not replace both.
        has_trade_price_ = true;
        trade_price_ = tradePrice;
    }
}

// Present values come out in the term currency, so that is the currency reported. USD stands in
// when the product is null or its term currency is empty.
std::string FXForwardSwapAdapter::getRepricingCurrency() const {
    std::string ccy;
    if (is_swap_ && swap_)
        ccy = swap_->m_near.m_termCcy;
    else if (forward_)
        ccy = forward_->m_termCcy;
    return ccy.empty() ? std::string("USD") : ccy;
}

// One id is asked for, the pair itself. When resolveCurrencyPair finds neither a pair nor an
// instrument id, its exception reaches the caller.
std::vector<std::string> FXForwardSwapAdapter::getRequiredMarketDataIDs() const { return {resolveCurrencyPair()}; }

// A swap's currencies are read from its near leg. An empty base currency goes through
// currencyOrUsd, while an empty term currency takes whatever default the caller passes.
void FXForwardSwapAdapter::currencies(std::string& ccy1, std::string& ccy2, const char* emptyTerm) const {
    const FXForwardOutright* leg = (is_swap_ && swap_) ? &swap_->m_near : forward_.get();
    ccy1 = currencyOrUsd(leg ? leg->m_baseCcy : std::string());
    ccy2 = leg ? leg->m_termCcy : std::string();
    if (ccy2.empty()) ccy2 = emptyTerm;
}

// A swap matures with its far leg. A null product gives a null date, which appendWindow tests
// before it asks the points curve for a forward.
Date FXForwardSwapAdapter::maturityDate() const {
    if (is_swap_) return swap_ ? swap_->m_far.m_endDate : Date();
    return forward_ ? forward_->m_endDate : Date();
}

std::string FXForwardSwapAdapter::resolveCurrencyPair() const {
    // An instrument id that reads as a currency pair wins over the currencies on the product. The
    // product's codes come next, and they count only when both are filled in.
    if (!instrument_id_.empty() && MUtilsText::isCurrencyPair(instrument_id_))
        return MUtilsText::baseCurrency(instrument_id_) + MUtilsText::quoteCurrency(instrument_id_);
    if (is_swap_ && swap_) {
        if (!swap_->m_near.m_baseCcy.empty() && !swap_->m_near.m_termCcy.empty())
            return swap_->m_near.m_baseCcy + swap_->m_near.m_termCcy;
    } else if (forward_) {
        if (!forward_->m_baseCcy.empty() && !forward_->m_termCcy.empty())
            return forward_->m_baseCcy + forward_->m_termCcy;
    }
    // An id that is not a pair is still returned as the last resort, so the result may have any
    // length. Code that splits it into two currencies therefore checks for six characters first.
    if (!instrument_id_.empty()) return instrument_id_;
    throw std::runtime_error("FXForwardSwapAdapter: Cannot determine currency pair. Please ensure instrument_id is a "
                             "valid currency pair (e.g., 'USDCNY').");
}

std::unique_ptr<Experimental::FXInstrument> FXForwardSwapAdapter::pricingObject(const FXForwardPointsCurve& points,
                                                                                const CurvePtr& discount) const {
    // The product pointer is dereferenced without a test, so callers check it beforehand. The
    // discount argument serves as the term currency's curve; the base currency's always comes from
    // base_discount_curve_, which may be null and is then replaced by the flat curve.
    if (is_swap_) return fxFwdSwapBuildSwap(*swap_, fx_rate_, points, discount, base_discount_curve_, day_counter_);
    return fxFwdSwapBuildForward(*forward_, has_trade_price_ ? trade_price_ : forward_->m_forwardOutright, points,
                                 discount, base_discount_curve_, day_counter_, 0.0);
}

// The single point where a present value is computed, both for the adapter's own curves and for
// rebuilt ones. An override curve goes before the stored discount curve; missing inputs are
// reported before any object is built, each with its own text.
double FXForwardSwapAdapter::pvUnderCurves(const PointsCurvePtr& points, const CurvePtr& discountOverride) const {
    if (!points) throw std::runtime_error(kFxFwdSwapNoPointsCurve);
    const CurvePtr discount = discountOverride ? discountOverride : discountCurve();
    if (!discount)
        throw std::runtime_error("FXFORWARD/SWAP calculation failed: Missing required market data - term/CCY2 "
                                 "discount curve (Excel 'domesticCurve') is not set");
    if (!(is_swap_ ? static_cast<bool>(swap_) : static_cast<bool>(forward_)))
        throw std::runtime_error("FXFORWARD/SWAP calculation failed: neither forward_ nor swap_ is set");
    double pv;
    try {
        // A new pricing object is built for each call and dropped at the end of this statement, so
        // bumped and scenario values leave nothing behind that a later call could pick up.
        pv = pricingObject(*points, discount)->DiscMarketValue(true);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("FXFORWARD/SWAP calculation failed via Experimental::* path: ") +
                                 e.what());
    }
    // A NaN or infinite input can run through the arithmetic without an exception, so the result
    // is tested as well. The test stands outside the try block, which keeps its text free of the
    // pricing-path prefix.
    if (!std::isfinite(pv))
        throw std::runtime_error("FXFORWARD/SWAP calculation failed: the present value is not finite (spot, points or "
                                 "discount factor is not a number)");
    return pv;
}

// Only the term discount curve is used of the four arguments. The points curve and the base
// currency's curve are taken from the members, and a null termDiscount falls back to the stored
// discount curve inside pvUnderCurves.
double FXForwardSwapAdapter::pvWithCurves(const CurvePtr&, const CurvePtr&, const CurvePtr&,
                                          const CurvePtr& termDiscount) const {
    return pvUnderCurves(forward_points_curve_, termDiscount);
}

UnifiedMarketScenario FXForwardSwapAdapter::buildAdapterBaseScenario() const {
    UnifiedMarketScenario scenario;
    scenario.is_var_valuation_base = true;
    const std::string pair = resolveCurrencyPair();
    // The spot is looked for in a fixed order: the rate set on the adapter, the VaR reference
    // spot, then the points curve's own spot. With no rate set, a reference of 7.10 and a curve
    // spot of 7.12, the scenario carries 7.10.
    double spot = fx_rate_;
    if (!(spot > 0.0) && var_reference_fx_spot_ > 0.0) spot = var_reference_fx_spot_;
    // No spot on the curve (0): the scenario then carries none.
    if (!(spot > 0.0) && forward_points_curve_) spot = forward_points_curve_->GetSpot("");
    if (spot > 0.0 && !pair.empty()) {
        // The spot is stored under both spellings, such as USDCNY and USD/CNY, so that a lookup by
        // either one finds the same value. Updating one without the other would let a scenario
        // hold two spots for one pair.
        scenario.fx_spots[pair] = spot;
        if (pair.size() == 6) scenario.fx_spots[pair.substr(0, 3) + "/" + pair.substr(3)] = spot;
    }
    return scenario;
}

std::vector<Date> FXForwardSwapAdapter::pricingDates() const {
    // These dates go to the scenario rebuild of the curves. A swap needs both of its delivery
    // dates there, as each leg is valued on its own date.
    if (is_swap_ && swap_) return {swap_->m_near.m_endDate, swap_->m_far.m_endDate};
    if (forward_) return {forward_->m_endDate};
    return {};
}

double FXForwardSwapAdapter::computePvUnderScenario(const UnifiedMarketScenario& scenario) const {
    if (!(is_swap_ ? static_cast<bool>(swap_) : static_cast<bool>(forward_)))
        throw std::runtime_error("FXForwardSwapAdapter: forward/swap is null");
    const Tier1FxMarketScalars& t = tier1_market_scalars_;
    // Valid Tier 1 scalars take precedence: both curves are then rebuilt from them and the stored
    // points curve is not consulted. Without them the stored curves are the starting point.
    if (t.valid) {
        RebuiltFxCurves rebuilt;
        // For the valuation base the Tier 1 spot overwrites the scenario's spot, so that spot and
        // curves come from the same market data. A scenario not flagged as the base keeps its own
        // spot, since that is where its shock sits. The copy is needed because the scenario is
        // const.
        if (scenario.is_var_valuation_base && t.spot > 0.0) {
            UnifiedMarketScenario copy = scenario;
            copy.fx_spots[t.currency_pair] = t.spot;
            if (t.currency_pair.size() == 6)
                copy.fx_spots[t.currency_pair.substr(0, 3) + "/" + t.currency_pair.substr(3)] = t.spot;
            rebuilt = rebuildTier1Curves(t, copy);
        } else {
            rebuilt = rebuildTier1Curves(t, scenario);
        }
        if (!rebuilt.forward_points_curve)
            throw std::runtime_error("FXForwardSwapAdapter: Tier1 scenario curve rebuild failed for pair " +
                                     t.currency_pair);
        // A rebuild may give points but no term curve; the stored discount curve then takes its
        // place. Missing points, in contrast, fail the call above, because nothing else on this
        // route could supply them.
        const CurvePtr discount = rebuilt.term_curve ? rebuilt.term_curve : discountCurve();
        return pvUnderCurves(rebuilt.forward_points_curve, discount);
    }
    const std::string pair = resolveCurrencyPair();
    if (!forward_points_curve_)
        throw std::runtime_error("FXForwardSwapAdapter: Tier2/3 reprice requires forward_points_curve_. Currency pair: " +
                                 pair);
    PointsCurvePtr points = forward_points_curve_;
    CurvePtr discount = discountCurve();
    // A scenario that does not move this pair is valued on the stored curves as they stand, with
    // no rebuild.
    if (scenarioMovesPair(pair, points, scenario)) {
        RebuiltFxCurves rebuilt =
            rebuildFromScenario(pair, points, base_discount_curve_, term_discount_curve_, pricingDates(), scenario);
        // Each rebuilt curve replaces the stored one only if it was produced. A scenario that
        // yields new points but no term curve is thus valued with new points and the stored
        // discount curve.
        if (rebuilt.forward_points_curve) points = rebuilt.forward_points_curve;
        if (rebuilt.term_curve) discount = rebuilt.term_curve;
    }
    return pvUnderCurves(points, discount);
}

// ---- valuation ------------------------------------------------------------------------------

namespace {

// The quantities of one leg (of the whole forward when `label` is empty): its CCY1 notional and,
// with a deal rate, the CCY2 amount it is exchanged for. A leg of no notional has neither.
void fxFwdSwapAddQuantities(Figures& figures, const std::string& label, double n, double r, const std::string& ccy1,
                            const std::string& ccy2) {
    const std::string suffix = label.empty() ? std::string() : " [" + label + "]";
    const auto declared = [&](const std::string& description, const std::string& ccy) {
        // The record is declared with the value NaN and receives its number from the function
        // passed to figures.add. Until then it cannot be mistaken for a true quantity of 0.
        MetricResult m = makeFxMetricResult(Metric::QUANTITY, std::numeric_limits<double>::quiet_NaN(),
                                            description + suffix, "currency", ccy);
        m.leg = ccy;
        if (!label.empty()) m.bucket_spec = BucketSpec("SWAP_LEG", "LEG", label);
        return m;
    };
    // Amounts below 1e-15 in size count as no position. The test uses the absolute value, so short
    // legs are kept.
    const bool held = std::fabs(n) >= 1e-15;
    figures.add(declared("Quantity (Notional CCY1 / 名义本金)", ccy1), [&]() -> FigureValue {
        if (!held) return FigureValue::absent("a leg of no notional has no quantity");
        return n;
    });
    figures.add(declared("Quantity (Notional CCY2)", ccy2), [&]() -> FigureValue {
        if (!held || !(r > 0.0)) return FigureValue::absent("no notional or no deal rate to exchange it at");
        // The CCY2 amount has the opposite sign because one currency is paid for the other:
        // 1,000,000 of CCY1 bought at 1.10 gives -1,100,000 of CCY2.
        return -n * r;
    });
}

// A rate in CCY2 per CCY1, so its currency is the term currency; declared with its value NaN.
MetricResult fxFwdSwapRate(const std::string& currency, Metric metric, const std::string& description,
                           const std::string& schema, const std::string& type, const std::string& bucketValue,
                           const std::string& leg, const std::string& riskFactor = std::string()) {
    MetricResult m =
        makeFxMetricResult(metric, std::numeric_limits<double>::quiet_NaN(), description, "rate", currency);
    m.bucket_spec = BucketSpec(schema, type, bucketValue);
    m.leg = leg;
    // An empty risk factor leaves the record's field as makeFxMetricResult set it, so rates
    // without a factor of their own are not overwritten with an empty text.
    if (!riskFactor.empty()) m.risk_factor_id = riskFactor;
    return m;
}

// A rate figure given only when it is above 0 (a rate of 0 or below is no rate).
FigureValue fxFwdSwapPositiveRate(double rate) {
    // The negated comparison also sends NaN to the absent case, where rate <= 0.0 would let it
    // through as a number.
    if (!(rate > 0.0)) return FigureValue::absent("no rate above 0");
    return rate;
}

} // namespace

std::vector<MetricResult> FXForwardSwapAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    // No product means an empty list rather than an error. The quantities come first because they
    // need the trade alone and can be given when market data is missing.
    if (!(is_swap_ ? static_cast<bool>(swap_) : static_cast<bool>(forward_))) return out;
    std::string ccy1, ccy2;
    currencies(ccy1, ccy2, kDefaultCurrency);
    Figures figures(out);
    if (is_swap_) {
        fxFwdSwapAddQuantities(figures, "NEAR", swap_->m_near.m_notional, swap_->m_near.m_forwardOutright, ccy1, ccy2);
        fxFwdSwapAddQuantities(figures, "FAR", swap_->m_far.m_notional, swap_->m_far.m_forwardOutright, ccy1, ccy2);
    } else {
        fxFwdSwapAddQuantities(figures, "", forward_->m_notional, forward_->m_forwardOutright, ccy1, ccy2);
    }
    // Without the points curve only the quantities are given; with none of them either, the call fails.
    if (!forward_points_curve_) {
        if (out.empty()) throw std::runtime_error(kFxFwdSwapNoPointsCurve);
        return out;
    }
    // The value is read by three figures: a position that cannot be valued fails the call.
    const double pv = computePvUnderScenario(buildAdapterBaseScenario());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string key = "FX:FORWARD:" + ccy1 + ccy2;
    const auto value = [&](Metric metric, const char* description) {
        return makeFxMetricResult(metric, nan, description, "currency", ccy2);
    };
    figures.add(value(Metric::PV, "Present Value (Discounted Market Value) (CCY2)"), [pv] { return pv; });
    figures.add(value(Metric::MARKET_VALUE, "Market Value (CCY2)"), [pv] { return pv; });
    // The weight is the size of the market value without its side: a position worth -300 weighs
    // 300, so it does not cancel against a long one when weights are summed.
    figures.add(value(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Market Value)"), [pv] { return std::fabs(pv); });
    const FXForwardPointsCurve& pc = *forward_points_curve_;
    // This is the rate set by setFxRate, not the spot chosen for the valuation scenario. If none
    // was set the figure is absent, even where the points curve has a spot that the value was
    // based on.
    figures.add(fxFwdSwapRate(ccy2, Metric::MARKET_PRICE, "Spot Rate (FXSPOT)", "TOTAL", "PRICE_TYPE", "FXSPOT", ccy2),
                [this] { return fxFwdSwapPositiveRate(fx_rate_); });
    if (is_swap_) {
        // Each leg's market forward is read by its two rate figures and the swap points: a forward the
        // curve cannot give fails each figure that reads it.
        FigureInput nearForward([&] { return fxFwdSwapMarketForward(swap_->m_near, pc); });
        FigureInput farForward([&] { return fxFwdSwapMarketForward(swap_->m_far, pc); });
        const double tn = swap_->m_near.m_forwardOutright;
        const double tf = swap_->m_far.m_forwardOutright;
        figures.add(
            fxFwdSwapRate(ccy2, Metric::MARKET_PRICE, "Market Forward (Near)", "SWAP_LEG", "LEG", "NEAR", "NEAR"),
            [&] { return nearForward(); });
        figures.add(fxFwdSwapRate(ccy2, Metric::MARKET_PRICE, "Market Forward (Far)", "SWAP_LEG", "LEG", "FAR", "FAR"),
                    [&] { return farForward(); });
        figures.add(
            fxFwdSwapRate(ccy2, Metric::TRADE_PRICE, "Trade Price (Near Forward)", "SWAP_LEG", "LEG", "NEAR", "NEAR"),
            [tn] { return fxFwdSwapPositiveRate(tn); });
        figures.add(
            fxFwdSwapRate(ccy2, Metric::TRADE_PRICE, "Trade Price (Far Forward)", "SWAP_LEG", "LEG", "FAR", "FAR"),
            [tf] { return fxFwdSwapPositiveRate(tf); });
        figures.add(fxFwdSwapRate(ccy2, Metric::FORWARD_RATE, "Market Near Forward", "TOTAL", "PRICE_TYPE", "MARKET",
                                  "NEAR", key),
                    [&] { return nearForward(); });
        figures.add(fxFwdSwapRate(ccy2, Metric::FORWARD_RATE, "Market Far Forward", "TOTAL", "PRICE_TYPE", "MARKET",
                                  "FAR", key),
                    [&] { return farForward(); });
        // Swap points here are the plain rate difference, far minus near, not multiplied by the
        // pair's scale factor: market forwards of 1.1000 and 1.1050 give 0.0050. If either forward
        // fails, this figure fails too.
        figures.add(makeFxMetricResult(Metric::SWAP_PRICE, nan, "Market Swap Points", "rate", ccy2),
                    [&] { return farForward() - nearForward(); });
        figures.add(fxFwdSwapRate(ccy2, Metric::FORWARD_RATE, "Trade Near Forward", "TOTAL", "PRICE_TYPE", "TRADE",
                                  "NEAR", key),
                    [tn] { return tn; });
        figures.add(
            fxFwdSwapRate(ccy2, Metric::FORWARD_RATE, "Trade Far Forward", "TOTAL", "PRICE_TYPE", "TRADE", "FAR", key),
            [tf] { return tf; });
    } else {
        FigureInput market([&] { return fxFwdSwapMarketForward(*forward_, pc); });
        // The same choice as in pricingObject, so the trade price shown is the strike the value
        // was computed with. If one of the two places changes, the other has to follow. The Trade
        // Forward figure below keeps the product's own outright.
        const double t = has_trade_price_ ? trade_price_ : forward_->m_forwardOutright;
        // The market forward stands as the market price only where no spot is given.
        figures.add(fxFwdSwapRate(ccy2, Metric::MARKET_PRICE, "Market Forward Rate (FXFORWARD)", "TOTAL", "PRICE_TYPE",
                                  "MARKET_FORWARD", ccy2),
                    [&]() -> FigureValue {
                        if (fx_rate_ > 0.0) return FigureValue::absent("the spot is the market price");
                        return fxFwdSwapPositiveRate(market());
                    });
        MetricResult trade = makeFxMetricResult(Metric::TRADE_PRICE, nan, "Trade Price (Forward Rate)", "rate", ccy2);
        trade.leg = ccy2;
        figures.add(std::move(trade), [t] { return fxFwdSwapPositiveRate(t); });
        figures.add(
            fxFwdSwapRate(ccy2, Metric::FORWARD_RATE, "Market Forward", "TOTAL", "PRICE_TYPE", "MARKET", "", key),
            [&] { return market(); });
        figures.add(fxFwdSwapRate(ccy2, Metric::FORWARD_RATE, "Trade Forward", "TOTAL", "PRICE_TYPE", "TRADE", "", key),
                    [this] { return forward_->m_forwardOutright; });
    }
    return out;
}

// ---- risk -----------------------------------------------------------------------------------

std::vector<MetricResult> FXForwardSwapAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!(is_swap_ ? static_cast<bool>(swap_) : static_cast<bool>(forward_))) return out;
    std::string ccy1, ccy2;
    currencies(ccy1, ccy2, kDefaultCurrency);
    const std::string spotId = "FX:SPOT:" + ccy1 + ccy2;
    const CurvePtr discount = discountCurve();
    // This flag guards each use of greeks() below: the function dereferences the points curve and
    // would not survive a null one.
    const bool haveCurves = forward_points_curve_ && discount;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Greeks {
        double d1, d2, theta, r1, r2, f1, f2;
    };
    // All Greeks are read from one pricing object, so they belong to the same market state. In the
    // paired calls the flag false goes to the CCY1 records and true to the CCY2 records. A new
    // figure that reads them needs the haveCurves test in front of it.
    FigureInput greeks([&] {
        const auto p = pricingObject(*forward_points_curve_, discount);
        return Greeks{p->Delta(false, true),      p->Delta(true, true), p->Theta(false, true),
                      p->Rho(false, true),        p->Rho(true, true),   p->ForwardDelta(false, true),
                      p->ForwardDelta(true, true)};
    });
    // Without the points or the discount curve no Greek is computed: the spot figures say so and
    // hold 0, the others are not given.
    const auto spotGreek = [&](double Greeks::*field) {
        // The field is captured by value because it is a parameter of spotGreek and is gone once
        // that returns, while the inner function is called later. The rest can be held by
        // reference, as those are locals of the enclosing method.
        return [&, field]() -> FigureValue {
            if (!haveCurves) return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "points or discount curve not set");
            return greeks().*field;
        };
    };
    // A linear position has no gamma and no vega: 0 once its pricing object prices.
    const auto none = [&]() -> FigureValue {
        if (!haveCurves) return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "points or discount curve not set");
        // Called for its failure, not its value: if the pricing object cannot be built, gamma and
        // vega fail with it instead of reporting a 0 that nothing supports.
        greeks();
        return 0.0;
    };
    const auto declared = [&](Metric m, const char* desc, const char* unit, const std::string& leg,
                              const BumpSpec& bump) {
        return makeFxSpotMetricResult(m, nan, desc, unit, leg, ccy2, spotId, bump);
    };
    // The CCY2 leg's delta is the plain (not premium-adjusted) delta: an amount of CCY1, and its record
    // says so in its currency.
    const auto plain = [&](MetricResult r) {
        r.currency = ccy1;
        return r;
    };
    const BumpSpec spotUnit("SPOT", "ABSOLUTE", "UNIT", 1.0);
    const BumpSpec rel("SPOT", "RELATIVE", "BP", 0.0001);
    Figures figures(out);
    figures.onFailure([](const std::string& text) { return "the pricing object failed: " + text; });
    figures.add(declared(Metric::DELTA, "Delta CCY1", "currency", ccy1, spotUnit), spotGreek(&Greeks::d1));
    figures.add(plain(declared(Metric::DELTA, "Delta CCY2 (plain delta, CCY1 amount)", "currency", ccy2, spotUnit)),
                spotGreek(&Greeks::d2));
    figures.add(declared(Metric::GAMMA, "Gamma CCY1", "currency", ccy1, spotUnit), none);
    figures.add(declared(Metric::GAMMA, "Gamma CCY2", "currency", ccy2, spotUnit), none);
    // Per volatility point (0.01), as the option adapters give vega.
    figures.add(declared(Metric::VEGA, "Vega", "currency per 1%", "", BumpSpec("VOL", "ABSOLUTE", "PCT", 0.01)), none);
    if (haveCurves) {
        // The term discount curve is moved by 0.0001 each way and the trade is revalued in full on
        // both, with points and base curve held still. A failing bump affects this one record.
        figures.add(makeFxDiscountDv01(nan, ccy2), "the bumped discount curves gave no value", [&] {
            const CurvePtr up = boost::make_shared<YieldCurve>(discount->BumpCurve(0.0001));
            const CurvePtr down = boost::make_shared<YieldCurve>(discount->BumpCurve(-0.0001));
            const double pvUp = pvWithCurves(base_curve_, base_discount_curve_, term_curve_, up);
            const double pvDown = pvWithCurves(base_curve_, base_discount_curve_, term_curve_, down);
            // Half the difference of the two values is the change for one basis point, and down
            // minus up makes it positive when value rises as rates fall. Values of 99.99 up and
            // 100.01 down give 0.01.
            return (pvDown - pvUp) / 2.0;
        });
        // The pricing objects' rho is the value change for 1 % (0.01) of the domestic rate, so the code
        // says per percent beside the unit text the record has always carried.
        const auto rho = [&](const char* desc, const std::string& leg) {
            MetricResult r = makeFxMetricResult(Metric::RHO, nan, desc, "currency", ccy2);
            r.unit_code = UnitCode::CCY_PER_PCT;
            r.leg = leg;
            r.setRiskFactor("IR:SWAP_CURVE:" + leg);
            r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "UNIT", 1.0);
            return r;
        };
        figures.add(rho("Rho CCY1", ccy1), [&] { return greeks().r1; });
        figures.add(rho("Rho CCY2", ccy2), [&] { return greeks().r2; });
        MetricResult t = makeFxMetricResult(Metric::THETA, nan, "Theta", "currency per day", ccy2);
        t.leg = ccy1;
        t.risk_factor_id = spotId;
        t.bump_spec = BumpSpec("TIME", "ABSOLUTE", "DAY", 1.0 / 365.0);
        t.time_unit = "DAY";
        figures.add(std::move(t), [&] { return greeks().theta; });
    }
    figures.add(declared(Metric::FORWARD_DELTA, "Forward Delta CCY1", "currency", ccy1, rel), spotGreek(&Greeks::f1));
    figures.add(
        plain(declared(Metric::FORWARD_DELTA, "Forward Delta CCY2 (plain delta, CCY1 amount)", "currency", ccy2, rel)),
        spotGreek(&Greeks::f2));
    return out;
}

// ---- PnL split and attribution --------------------------------------------------------------

bool FXForwardSwapAdapter::computeFullRevalSpotPnL(std::vector<MetricResult>& records, const std::string& horizon,
                                                   double windowPnL, double startPV,
                                                   const UnifiedMarketScenario& scenario, double spot,
                                                   const std::string& ccy1, const std::string& ccy2) const {
    // False means that no spot was usable and no record was written. In the other case the start
    // market is repriced with only the spot moved to today's level, and the change from the start
    // value is the spot part. The remaining named parts are 0.
    if (!(spot > 0.0)) return false;
    UnifiedMarketScenario copy = scenario;
    // Only the copy is changed. The scenario belongs to the stored start of the window and has to
    // stay as it was for the next calculation.
    setScenarioFxSpot(copy, resolveCurrencyPair(), spot);
    // Repricing comes before any record is written, so if it throws, the records are untouched and
    // the caller can write the split from Greeks instead. With a start value of 500, a repriced
    // value of 580 and a window PnL of 100, the spot part is 80, and 20 are left over.
    const double pv = reprice(copy);
    decomposeWindowPnL(records, horizon, windowPnL, pv - startPV, 0, 0, 0, 0, ccy1, ccy2, "Spot PnL (full-reval)");
    return true;
}

void FXForwardSwapAdapter::appendWindow(std::vector<MetricResult>& records, const std::string& horizon,
                                        double windowPnL, double startSpot, double startPV, double startForward,
                                        bool useForwardMove, double startBaseRate, double startTermRate,
                                        bool useRateMoves,
                                        const boost::shared_ptr<const UnifiedMarketScenario>& scenario) const {
    // Splits the PnL of one window, daily or longer, into parts. Three routes are tried in order:
    // full revaluation when a start scenario is kept, Greeks times market moves, and a split with
    // no usable parts. Each window gets its split from one route only.
    std::string ccy1, ccy2;
    currencies(ccy1, ccy2, "USD");
    const Date maturity = maturityDate();
    const CurvePtr discount = discountCurve();
    bool greeks = false;
    std::string greeksFailure;
    double delta = 0, fdelta = 0, theta = 0, rho1 = 0, rho2 = 0;
    if (forward_points_curve_ && discount) {
        try {
            const auto p = pricingObject(*forward_points_curve_, discount);
            delta = p->Delta(true, true);
            fdelta = p->ForwardDelta(true, true);
            theta = p->Theta(false, true);
            rho1 = p->Rho(false, true);
            rho2 = p->Rho(true, true);
            // Set last, so that it is true only when all five figures were read from the object.
            greeks = true;
        } catch (...) {
            // The failure is kept as text and not rethrown, because the window's PnL is known
            // without the Greeks and still has to be recorded.
            greeks = false;
            greeksFailure = "greeks failed: " + currentExceptionText();
        }
    }
    const double dS = fx_rate_ - startSpot;
    // Starting from the window's opening forward means that with no points curve or no maturity
    // the forward is taken not to have moved, which gives a dF of 0 when forward moves are in use.
    double F = startForward;
    std::string forwardFailure;
    if (forward_points_curve_ && !maturity.IsNull()) {
        try {
            F = forward_points_curve_->FXForwardOutright(maturity, "MID");
        } catch (...) {
            // Not the start forward in its place: that would read as no move of the points.
            F = std::numeric_limits<double>::quiet_NaN();
            forwardFailure = "the forward outright failed: " + currentExceptionText();
        }
    }
    // Without a usable opening forward, dF is set to the spot move. The points part is built from
    // dF - dS and thus becomes 0, so an unknown forward move is not reported as a gain or loss.
    const double dF = (useForwardMove && startForward > 0.0) ? F - startForward : dS;
    // The rates are read at the trade's maturity, from the discount curve if there is one and
    // otherwise from the currency's plain curve.
    const double r1 = windowZeroRate(base_discount_curve_ ? base_discount_curve_ : base_curve_, maturity);
    const double r2 = windowZeroRate(discount ? discount : term_curve_, maturity);
    // Where no opening rates were kept the move is 0. Subtracting an unset opening rate would show
    // the whole level of the rate as its change.
    const double dr1 = useRateMoves ? r1 - startBaseRate : 0.0;
    const double dr2 = useRateMoves ? r2 - startTermRate : 0.0;
    std::string fullRevalFailure;
    if (scenario && fx_rate_ > 0.0) {
        try {
            // A successful revaluation ends the method here; going on would write a second split
            // for the same window.
            if (computeFullRevalSpotPnL(records, horizon, windowPnL, startPV, *scenario, fx_rate_, ccy1, ccy2)) return;
        } catch (...) {
            // The greeks split below is the other route; its records say why it stands in.
            fullRevalFailure = "the full revaluation failed, the split is from greeks: " + currentExceptionText();
        }
    }
    // The delta is an amount of CCY1, so its product with a spot move is in CCY2. With delta
    // 1,000,000, forward delta 990,000, a spot move of 0.005 and a forward move of 0.007, the spot
    // part is 5,000 and the points part 990,000 times 0.002, or 1,980. Splitting off dS keeps the
    // spot move from being counted twice.
    if (greeks) {
        // A forward that failed is the failure of the parts it made NaN; a split from greeks in
        // place of the full revaluation says so in each part it leaves unflagged.
        decomposeWindowPnL(records, horizon, windowPnL, delta * dS, fdelta * (dF - dS), rho1 * dr1, rho2 * dr2, theta,
                           ccy1, ccy2, "Spot PnL", std::isnan(dF) ? forwardFailure : std::string(), fullRevalFailure);
    } else if (!greeksFailure.empty()) {
        // Components that could not be formed: flagged with the failure, the residual then carries the window.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        decomposeWindowPnL(records, horizon, windowPnL, nan, nan, nan, nan, nan, ccy1, ccy2,
                           "Spot PnL (greeks unavailable)", greeksFailure);
    } else {
        // Reached when the points or discount curve is missing, so no Greeks were attempted. That
        // is no failure of a calculation: the parts are 0 and carry no failure text.
        decomposeWindowPnL(records, horizon, windowPnL, 0, 0, 0, 0, 0, ccy1, ccy2, "Spot PnL (greeks unavailable)");
    }
}

void FXForwardSwapAdapter::appendDailyPnLDecomposition(std::vector<MetricResult>& records, double dailyPnL) const {
    // Without a previous state there is nothing to compare with, and no split is written. The flag
    // for the previous market state is passed twice, as it decides both whether the forward move
    // and whether the rate moves may be used.
    if (!has_previous_state_) return;
    appendWindow(records, "DAILY", dailyPnL, previous_spot_, previous_pv_, previous_forward_,
                 has_previous_market_state_, previous_base_rate_, previous_term_rate_, has_previous_market_state_,
                 previous_attribution_scenario_);
}

void FXForwardSwapAdapter::appendHorizonPnLDecomposition(std::vector<MetricResult>& records,
                                                         const std::string& horizon, double currentPV,
                                                         const FxLinearHorizonAnchor& a) const {
    // An anchor that was never set has no opening value, so its horizon is left out. A set anchor
    // supplies its own forward and rates, which is why both move flags are true here.
    if (!a.initialized) return;
    appendWindow(records, horizon, currentPV - a.pv, a.spot, a.pv, a.forward_outright, true, a.base_rate,
                 a.term_rate, true, a.scenario);
}

std::vector<MetricResult> FXForwardSwapAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!(is_swap_ ? static_cast<bool>(swap_) : static_cast<bool>(forward_))) return out;
    // Unlike the valuation metrics, which can still give quantities, the figures here start from a
    // present value, so a missing points curve fails the whole call.
    if (!forward_points_curve_) throw std::runtime_error(kFxFwdSwapNoPointsCurve);
    double pv;
    try {
        pv = pvWithCurves(base_curve_, base_discount_curve_, term_curve_, term_discount_curve_);
    } catch (const std::exception& e) {
        // The three handlers give all failures one type and one prefix. The bare-text handler must
        // stand before the catch-all, which would otherwise take such a throw and lose its text.
        throw std::runtime_error(std::string("FXFORWARD/SWAP calculateAttributionMetrics failed: ") + e.what());
    } catch (const char* text) {
        throw std::runtime_error(std::string("FXFORWARD/SWAP calculateAttributionMetrics failed: ") +
                                 (text ? text : "Unknown C-string exception"));
    } catch (...) {
        throw std::runtime_error("FXFORWARD/SWAP calculateAttributionMetrics failed: Unknown exception");
    }
    std::string ccy1, ccy2;
    currencies(ccy1, ccy2, "USD");
    // The previous PV is the stored one; a zero stored PV is taken as given (a flat position).
    const double daily = has_previous_state_ ? pv - previous_pv_ : 0.0;
    // A trade value that was not recorded counts as 0, so the mark-to-market PnL is then the whole
    // present value. With a value of 120, a trade value of 100 and 5 realized, mark-to-market is
    // 20 and the total 25.
    const double tradePV = (trade_state_.initialized && trade_state_.has_trade_pv) ? trade_state_.trade_pv : 0.0;
    const double realized = trade_state_.initialized ? trade_state_.realized_pnl : 0.0;
    const double mtm = pv - tradePV;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto declared = [&](Metric metric, const char* description) {
        return makeFxMetricResult(metric, nan, description, "currency", ccy2);
    };
    Figures figures(out);
    figures.add(declared(Metric::DAILY_PNL, "Daily PnL (CCY2)"), [daily] { return daily; });
    // The split of each window: its seven records, made together.
    appendDailyPnLDecomposition(out, daily);
    // The splits go straight into the same list that figures writes to, so the order of these
    // calls is the order of the records: daily PnL, its split, the horizons, then the totals. Each
    // horizon measures today's value against its own anchor.
    for (const auto& entry : horizon_anchors_) appendHorizonPnLDecomposition(out, entry.first, pv, entry.second);
    figures.add(declared(Metric::MTM_PNL, "Mark-to-market PnL (CCY2)"), [mtm] { return mtm; });
    figures.add(declared(Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL (CCY2)"), [mtm] { return mtm; });
    figures.add(declared(Metric::RPNL, "Realized PnL (CCY2)"), [realized] { return realized; });
    figures.add(declared(Metric::TOTAL_PNL, "Total PnL (MTM + RPNL) (CCY2)"), [=] { return realized + mtm; });
    return out;
}

std::vector<MetricResult> FXForwardSwapAdapter::calculateCarryMetrics() const {
    if (!(is_swap_ ? static_cast<bool>(swap_) : static_cast<bool>(forward_))) return {};
    // Carry is left to the shared FX linear code, which is told only the currency to report in.
    return fxLinearCarryMetrics(getRepricingCurrency());
}

std::vector<std::vector<CashFlow>> FXForwardSwapAdapter::calculateCashflows(bool) const {
    std::vector<std::vector<CashFlow>> out;
    auto legFlows = [&](const FXForwardOutright& leg, const std::string& termCcy, const std::string& baseCcy) {
        const std::string date = leg.m_endDate.ToString("-");
        std::vector<CashFlow> group;
        // The term amount has the opposite sign of the notional because the two are exchanged on
        // the same date: 1,000,000 at 1.10 gives -1,100,000 of the term currency and +1,000,000 of
        // the base currency.
        group.emplace_back(date, -(leg.m_notional * leg.m_forwardOutright), termCcy, "PRINCIPAL");
        group.emplace_back(date, leg.m_notional, baseCcy, "PRINCIPAL");
        out.push_back(group);
    };
    if (is_swap_) {
        if (!swap_) return out;
        // The currencies are taken once, from the near leg, and used for both legs. The output
        // holds one group for each leg, near before far, and a null swap gives an empty list.
        const std::string term = getRepricingCurrency();
        const std::string base = currencyOrUsd(swap_->m_near.m_baseCcy);
        legFlows(swap_->m_near, term, base);
        legFlows(swap_->m_far, term, base);
    } else {
        if (!forward_) return out;
        legFlows(*forward_, getRepricingCurrency(), currencyOrUsd(forward_->m_baseCcy));
    }
    return out;
}

} // namespace metrics
} // namespace kez
