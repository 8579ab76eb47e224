/*
 * Values an outright forward from numbers fixed at construction. The base constructor runs first
 * and sets the time, the points scale and a discount factor; each constructor here then sets the
 * forward, and the curve-based ones also replace the discount factor. MarketValue feeds
 * DiscMarketValue, which in turn feeds the discounted profit, the premium-adjusted delta and the
 * domestic rate sensitivity, so a change to its sign or units reaches them all.
 */
#include "kez/options/FXForward.hpp"

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"

namespace Experimental {

namespace {

// The continuously compounded zero rate of a curve to a date, under the curve's own day count.
double forwardZeroRate(const kez::YieldCurve& curve, const kez::Date& date) {
    return curve.ZeroRate(date, kez::DayCounter(kez::DayCounter::NONE), true, kez::Continuous);
}

// Every code other than 1 counts as a seller, which agrees with sign() in the base.
const char* forwardSideOf(std::int32_t buySell) { return buySell == 1 ? "ASK" : "BID"; }

} // namespace

FXForward::FXForward(double spot, double forwardPoints, double strike, const kez::Date& referenceDate,
                     const kez::Date& deliveryDate, std::int32_t buySell, double faceValue,
                     const kez::Calendar& calendar, const kez::DayCounter& dayCounter, double domesticRate,
                     double foreignRate, const std::string& currencyPair)
    : FXInstrument(referenceDate, deliveryDate, spot, buySell, faceValue, calendar, dayCounter, domesticRate,
                   foreignRate, currencyPair),
      m_strike(strike) {
    // The base has set the scale by now. With a scale of 10000, 25 points on a spot of 1.1000 give
    // 1.1025.
    m_forward = forwardPoints / m_scaleFactor + spot;
}

FXForward::FXForward(const kez::FXForwardPointsCurve2& pointsCurve, double strike, const kez::Date& referenceDate,
                     const kez::Date& deliveryDate, std::int32_t buySell, double faceValue,
                     const kez::Calendar& calendar, const kez::DayCounter& dayCounter,
                     const kez::YieldCurve& domesticCurve, const kez::YieldCurve& foreignCurve,
                     const std::string& currencyPair)
    : FXInstrument(referenceDate, deliveryDate, pointsCurve.FXSpotRate(forwardSideOf(buySell)), buySell, faceValue,
                   calendar, dayCounter, forwardZeroRate(domesticCurve, deliveryDate), forwardZeroRate(foreignCurve, deliveryDate),
                   currencyPair),
      m_strike(strike) {
    // Replaces the base's exp(-rd t): that t follows the product's day counter, while the zero
    // rate was read under the curve's own, so the two need not reproduce the curve's factor.
    m_discountFactor = domesticCurve.DiscountFactor(deliveryDate);
    m_forward = pointsCurve.FXForwardOutright(deliveryDate, forwardSideOf(buySell));
}

// One mid spot and one mid outright serve both directions, so buySell changes the sign of the
// figures but not the forward itself.
FXForward::FXForward(const kez::FXForwardPointsCurve& pointsCurve, double strike, const kez::Date& referenceDate,
                     const kez::Date& deliveryDate, std::int32_t buySell, double faceValue,
                     const kez::Calendar& calendar, const kez::DayCounter& dayCounter,
                     const kez::YieldCurve& domesticCurve, const kez::YieldCurve& foreignCurve,
                     const std::string& currencyPair)
    : FXInstrument(referenceDate, deliveryDate, pointsCurve.FXSpot(), buySell, faceValue, calendar, dayCounter,
                   forwardZeroRate(domesticCurve, deliveryDate), forwardZeroRate(foreignCurve, deliveryDate), currencyPair),
      m_strike(strike) {
    m_discountFactor = domesticCurve.DiscountFactor(deliveryDate);
    m_forward = pointsCurve.FXForwardOutright(deliveryDate, "MID");
}

FXForward::~FXForward() = default;

double FXForward::Price(bool) const { return m_forward; }

double FXForward::MarketValue(bool notional) const {
    if (!alive(m_deliveryDate)) return 0.0;
    // A seller of 1,000,000 with strike 1.10 and forward 1.12 gets 0.02 * -1 * 1,000,000 =
    // -20,000.
    return (m_forward - m_strike) * sign() * units(notional);
}

double FXForward::DiscMarketValue(bool notional) const { return MarketValue(notional) * m_discountFactor; }

// The premium is added as given, neither scaled nor discounted, so it must already be in the units
// the notional flag selects. It still counts after delivery, when the market value is 0.
double FXForward::PnL(bool notional, double premium) const { return MarketValue(notional) + premium; }

double FXForward::DiscPnL(bool notional, double premium) const { return DiscMarketValue(notional) + premium; }

double FXForward::Delta(bool plain, bool notional) const {
    if (!alive(m_deliveryDate)) return 0.0;
    // The premium term below turns the value into the first currency: 1,000,000 bought, worth
    // 20,000 at a spot of 1.25, leaves 1,000,000 - 16,000 = 984,000.
    double delta = sign() * units(notional);
    // A spot that is not a number leaves the premium term NaN rather than dropping it.
    if (!plain && !(m_spot <= 0.0)) delta -= DiscMarketValue(notional) / m_spot;
    return delta;
}

double FXForward::Theta(bool, bool notional) const {
    if (!alive(m_deliveryDate)) return 0.0;
    return (m_forward - m_strike) * (-m_domesticRate) * sign() / 365.0 * units(notional);
}

double FXForward::Rho(bool foreign, bool notional) const {
    // The forward comes from the points, so only the discounting moves with a rate: the domestic one.
    if (foreign) return 0.0;
    // The discount factor changes by -t times itself per unit of rate, and 100 brings that to 1%.
    // A value of 100,000 half a year out gives -500.
    return -m_timeToDelivery * DiscMarketValue(notional) / 100.0;
}

// Phi(false) asks for the foreign rate and is therefore 0; Phi(true) returns the domestic figure.
double FXForward::Phi(bool foreign, bool notional) const { return Rho(!foreign, notional); }

double FXForward::ForwardDelta(bool plain, bool notional) const { return Delta(plain, notional); }

} // namespace Experimental
