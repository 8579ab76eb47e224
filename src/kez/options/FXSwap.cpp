/*
 * Values an FX swap as two forwards of opposite sign on one face value. The base carries the near
 * leg's date, time and discount factor, and this class adds the far leg's. A leg drops out of the
 * values, delta and rho once its date is no longer after the reference date, so after the near
 * date these figures are those of a single far forward.
 */
#include "kez/options/FXSwap.hpp"

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace Experimental {

namespace {

double fxSwapZeroRate(const kez::YieldCurve& curve, const kez::Date& date) {
    return curve.ZeroRate(date, kez::DayCounter(kez::DayCounter::NONE), true, kez::Continuous);
}

} // namespace

FXSwap::FXSwap(const kez::FXForwardPointsCurve& pointsCurve, double swapRate, double nearPoints,
               const kez::Date& referenceDate, const kez::Date& farDate, const kez::Date& nearDate,
               std::int32_t buySell, double faceValue, const kez::Calendar& calendar,
               const kez::DayCounter& dayCounter, const kez::YieldCurve& domesticCurve,
               const kez::YieldCurve& foreignCurve, const std::string& currencyPair, double farPoints)
    : FXInstrument(referenceDate, nearDate, pointsCurve.FXSpot(), buySell, faceValue, calendar, dayCounter,
                   fxSwapZeroRate(domesticCurve, nearDate), fxSwapZeroRate(foreignCurve, nearDate), currencyPair),
      m_farDate(farDate) {
    // Replaces the base's exp(-rd t), so that both legs discount on the domestic curve's own
    // factors.
    m_discountFactor = domesticCurve.DiscountFactor(nearDate);
    m_nearForward = pointsCurve.FXForwardOutright(nearDate, "MID");
    m_farForward = pointsCurve.FXForwardOutright(farDate, "MID");
    // With a scale of 10000, a swap rate of 1.1000, 5 near points and 30 far points, the strikes
    // are 1.1005 and 1.1030.
    m_nearStrike = nearPoints / m_scaleFactor + swapRate;
    m_farStrike = farPoints / m_scaleFactor + swapRate;
    m_farDiscountFactor = domesticCurve.DiscountFactor(farDate);
    m_farTimeToDelivery = m_dayCounter.YearFraction(m_referenceDate, m_farDate);
}

FXSwap::~FXSwap() = default;

// Forwards of 1.1005 near and 1.1030 far at a scale of 10000 give -25; direction and strikes play
// no part.
double FXSwap::Price(bool) const { return (m_nearForward - m_farForward) * m_scaleFactor; }

double FXSwap::MarketValue(bool notional) const {
    double value = 0.0;
    // With buySell 1, a far forward 0.0020 above its strike and a near one 0.0005 above its own
    // give 0.0020 - 0.0005 = 0.0015 per unit.
    if (alive(m_farDate)) value += (m_farForward - m_farStrike) * sign();
    if (alive(m_deliveryDate)) value += (m_nearForward - m_nearStrike) * (-sign());
    return value * units(notional);
}

double FXSwap::DiscMarketValue(bool notional) const {
    double value = 0.0;
    // Each leg has its own discount factor, so this cannot be derived from the MarketValue total.
    if (alive(m_farDate)) value += (m_farForward - m_farStrike) * sign() * m_farDiscountFactor;
    if (alive(m_deliveryDate)) value += (m_nearForward - m_nearStrike) * (-sign()) * m_discountFactor;
    return value * units(notional);
}

double FXSwap::PnL(bool notional, double premium) const { return MarketValue(notional) + premium; }

double FXSwap::DiscPnL(bool notional, double premium) const { return DiscMarketValue(notional) + premium; }

double FXSwap::Delta(bool plain, bool notional) const {
    double delta = 0.0;
    // While both legs live they cancel to 0, and only the premium term below can remain; once the
    // near leg is gone the far leg's sign() stands alone.
    if (alive(m_farDate)) delta += sign();
    if (alive(m_deliveryDate)) delta -= sign();
    delta *= units(notional);
    // DiscMarketValue applies the face value itself, so the term is subtracted after delta has
    // been scaled. The negated test lets a NaN spot show in the result.
    if (!plain && !(m_spot <= 0.0)) delta -= DiscMarketValue(notional) / m_spot;
    return delta;
}

double FXSwap::Theta(bool, bool notional) const {
    const double carry = m_domesticRate - m_foreignRate;
    double theta = 0.0;
    if (alive(m_farDate))
        theta = carry * (m_farStrike - m_nearStrike) * sign();
    else if (alive(m_deliveryDate))
        theta = -carry * m_nearStrike * sign();
    return theta / 365.0 * units(notional);
}

double FXSwap::Rho(bool foreign, bool notional) const {
    if (foreign) return 0.0;
    double far = 0.0, near = 0.0;
    // The legs stay apart because each is weighted by its own time. A far value of 100 at 1 year
    // and a near value of -40 at 0.25 years give -(100 - 10) / 100 = -0.9.
    if (alive(m_farDate)) far = (m_farForward - m_farStrike) * sign() * m_farDiscountFactor;
    if (alive(m_deliveryDate)) near = (m_nearForward - m_nearStrike) * (-sign()) * m_discountFactor;
    return -(m_farTimeToDelivery * far + m_timeToDelivery * near) / 100.0 * units(notional);
}

double FXSwap::Phi(bool foreign, bool notional) const { return Rho(!foreign, notional); }

double FXSwap::ForwardDelta(bool plain, bool notional) const { return Delta(plain, notional); }

} // namespace Experimental
