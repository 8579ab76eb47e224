#include "kez/options/Fund.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/PositionRates.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace kez {

Fund::Fund(const std::string& fundCode, int fundType, double quantity, int direction, const Date& referenceDate,
           double nav, double tradePrice, double marketPrice, int pricingMethod, const Calendar& calendar,
           const DayCounter& dayCounter)
    : m_fundCode(fundCode),
      m_fundType(fundType),
      m_quantity(quantity),
      m_direction(direction),
      m_referenceDate(referenceDate),
      m_nav(nav),
      m_tradePrice(tradePrice),
      m_marketPrice(marketPrice),
      m_pricingMethod(pricingMethod),
      m_calendar(calendar),
      m_dayCounter(dayCounter) {
    checkNAV(nav);
    // A short is direction -1: a negative unit count would flip the sign of some figures only.
    if (!std::isfinite(quantity) || quantity < 0.0)
        throw std::invalid_argument("Fund: quantity (notional, units held) must be a finite number >= 0 (a short is "
                                    "direction -1), got " +
                                    std::to_string(quantity));
    if (direction != 1 && direction != -1)
        throw std::invalid_argument("Fund: direction must be 1 (long) or -1 (short), got " + std::to_string(direction));
}

void Fund::checkNAV(double nav) {
    // An infinite NAV would value every unit at infinity and pass for a price.
    if (!std::isfinite(nav) || nav < 0.0)
        throw std::invalid_argument("Fund: nav must be a finite number >= 0 (0 when not known), got " +
                                    std::to_string(nav));
}

void Fund::setNAV(double nav) {
    checkNAV(nav);
    m_nav = nav;
}

// "Not at or below 0" rather than "above 0", so that a NaN price reaches the result.
double Fund::FairValue() const { return m_pricingMethod == 2 && !(m_marketPrice <= 0.0) ? m_marketPrice : m_nav; }

double Fund::Price() const {
    const double fv = FairValue();
    const double s = positions::sign(m_direction);
    return !(m_tradePrice <= 0.0) ? (fv - m_tradePrice) * m_quantity * s : m_quantity * fv * s;
}

double Fund::Delta() const { return m_quantity * positions::sign(m_direction); }

} // namespace kez
