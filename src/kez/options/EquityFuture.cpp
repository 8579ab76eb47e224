/*
 * Supplies the equity-specific carry, funding less dividend yield, to the shared carry future,
 * together with the two rate sensitivities that follow from it.
 */
#include "kez/options/EquityFuture.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/PositionRates.hpp"

namespace kez {

EquityFuture::EquityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                           double contractMultiplier, int direction, const Date& referenceDate,
                           const Date& deliveryDate, const Date& settlementDate, double spot, double tradePrice,
                           double marketPrice, int fairValueSource, const Calendar& calendar,
                           const DayCounter& dayCounter)
    : CarryFuture(underlying, contractSpec, contractQuantity, contractMultiplier, direction, referenceDate,
                  deliveryDate, settlementDate, spot, tradePrice, marketPrice, fairValueSource, calendar,
                  dayCounter) {
    // Runs once the base is constructed; the name passed identifies this class to the check.
    requireDeliveryOnOrAfterReference("EquityFuture");
}

double EquityFuture::carryRate() const {
    // Both rates are taken at the delivery date: funding 0.05 and dividends 0.02 give a carry of
    // 0.03.
    return positions::zeroRateOr(m_fundingCurve, getDeliveryDate(), m_fundingRate) -
           positions::zeroRateOr(m_dividendCurve, getDeliveryDate(), m_dividendYield);
}

// Dividends enter the carry with a minus sign, so this sensitivity mirrors the funding one.
double EquityFuture::DV01_Dividend() const { return -DV01_Funding(); }

double EquityFuture::DV01_Funding() const { return carryDV01(); }

} // namespace kez
