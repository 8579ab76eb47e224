/*
 * Values a forward against both sides of a quoted market. The outrights, the mid spot and the
 * discount factor are read once at construction and serve every valuation, while Forward goes back
 * to the held points curve.
 */
#include "kez/options/FXForward2.hpp"

namespace kez {

FXForward2::FXForward2(double strike, const FXForwardPointsCurve2& pointsCurve, const YieldCurve& discountCurve,
                       const Date& deliveryDate, std::int32_t buySell, double faceValue, std::int32_t quoteSide)
    : m_faceValue(faceValue),
      m_buySell(buySell),
      m_midSpot(pointsCurve.FXSpotRate("MID")),
      m_deliveryDate(deliveryDate),
      m_strike(strike),
      m_bidOutright(pointsCurve.FXForwardOutright(deliveryDate, "BID")),
      m_askOutright(pointsCurve.FXForwardOutright(deliveryDate, "ASK")),
      // A curve without pillars discounts nothing.
      m_discountFactor(discountCurve.PillarDiscountFactors().empty() ? 1.0 : discountCurve.DiscountFactor(deliveryDate)),
      m_pointsCurve(pointsCurve),
      m_discountCurve(discountCurve),
      m_quoteSide(quoteSide) {}

double FXForward2::MarketValue(bool scaled) const {
    const double f = matching() ? m_askOutright : m_bidOutright;
    return (f - m_strike) * m_buySell * units(scaled);
}

double FXForward2::PV(bool scaled) const { return MarketValue(scaled) * m_discountFactor; }

double FXForward2::Price(bool scaled) const {
    const double f = matching() ? m_bidOutright : m_askOutright;
    // Side and sign are both reversed. With buySell and quoteSide 1, strike 1.10, bid 1.11 and ask
    // 1.12, MarketValue per unit is 0.02 and this is -0.01 before discounting.
    return (f - m_strike) * -static_cast<double>(m_buySell) * units(scaled) * m_discountFactor;
}

double FXForward2::Delta(bool inSpot, bool scaled) const {
    double d = m_buySell;
    // Unscaled, the result is the bare code and inSpot has no effect.
    if (!scaled) return d;
    d *= m_faceValue;
    return inSpot ? d * m_midSpot : d;
}

double FXForward2::Forward(const std::string& side) const { return m_pointsCurve.FXForwardOutright(m_deliveryDate, side); }

} // namespace kez
