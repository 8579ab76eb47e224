/*
 * Values a holding as a straight multiple of its spot. Delta and the basis point figures are
 * worked out from the current members on each call, so a new spot set on the position shows in the
 * next figure.
 */
#include "kez/options/EquitySpot.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/PositionRates.hpp"

namespace kez {

EquitySpot::EquitySpot(const std::string& underlying, double quantity, int direction, const Date& referenceDate,
                       double spot, double tradePrice, const Calendar& calendar, const DayCounter& dayCounter)
    : m_underlying(underlying),
      m_quantity(quantity),
      m_direction(direction),
      m_referenceDate(referenceDate),
      m_spot(spot),
      m_tradePrice(tradePrice),
      m_calendar(calendar),
      m_dayCounter(dayCounter) {}

double EquitySpot::FairValue() const { return m_spot * m_quantity * positions::sign(m_direction); }
double EquitySpot::Delta() const { return m_quantity * positions::sign(m_direction); }
// On a FairValue of 1,000,000 this gives -100, and the funding figure gives +100.
double EquitySpot::DV01_Dividend() const { return -0.0001 * FairValue(); }
double EquitySpot::DV01_Funding() const { return 0.0001 * FairValue(); }

// The whole text must match: "123456" is a stock, while "12345", "12345A" and an empty name are
// indexes.
bool EquitySpot::isStock() const {
    if (m_underlying.size() != 6) return false;
    for (const char c : m_underlying)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace kez
