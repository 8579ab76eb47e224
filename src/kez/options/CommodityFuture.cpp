/*
 * Supplies the carry for a commodity: the discount curve's zero rate less a convenience yield,
 * both taken at delivery. The base class turns that rate into prices and sensitivities.
 */
#include "kez/options/CommodityFuture.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/PositionRates.hpp"

namespace kez {

CommodityFuture::CommodityFuture(const std::string& underlying, const std::string& contractSpec,
                                 double contractQuantity, double contractMultiplier, int direction,
                                 const Date& referenceDate, const Date& deliveryDate, const Date& settlementDate,
                                 double spot, double tradePrice, double marketPrice, int fairValueSource,
                                 const Calendar& calendar, const DayCounter& dayCounter)
    : CarryFuture(underlying, contractSpec, contractQuantity, contractMultiplier, direction, referenceDate,
                  deliveryDate, settlementDate, spot, tradePrice, marketPrice, fairValueSource, calendar,
                  dayCounter) {
    // Runs in the body because the check reads dates the base constructor has stored.
    requireDeliveryOnOrAfterReference("CommodityFuture");
}

double CommodityFuture::carryRate() const {
    // A rate of 0.03 against a yield of 0.01 carries the spot at 0.02.
    return positions::zeroRateOr(getDiscountCurve(), getDeliveryDate(), 0.0) -
           positions::zeroRateOr(m_convenienceYieldCurve, getDeliveryDate(), m_convenienceYield);
}

// The yield enters the carry with a minus, so one basis point more of it is one less of carry.
double CommodityFuture::DV01_ConvenienceYield() const { return -carryDV01(); }

} // namespace kez
