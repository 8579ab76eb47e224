/*
 * Values a future from one fair price, picked by m_fairValueSource: the quote, a forward curve, or
 * the spot grown at a rate the derived class supplies through carryRate(). The constructor and the
 * two price setters refuse bad numbers up front, so the valuation methods do not repeat those
 * checks. Price, Theta and the rate sensitivities work out their terms afresh on each call, so a
 * curve or quote replaced between two calls shows in the next one. A price of 0 travels through
 * the figures as NaN, not as an exception.
 */
#include "kez/options/CarryFuture.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/PositionRates.hpp"
#include "kez/vol/ForwardCurve.hpp"

namespace kez {

CarryFuture::CarryFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                         double contractMultiplier, int direction, const Date& referenceDate, const Date& deliveryDate,
                         const Date& settlementDate, double spot, double tradePrice, double marketPrice,
                         int fairValueSource, const Calendar& calendar, const DayCounter& dayCounter)
    : m_underlying(underlying), m_contractSpec(contractSpec), m_contractQuantity(contractQuantity),
      m_contractMultiplier(contractMultiplier), m_direction(direction), m_referenceDate(referenceDate),
      m_deliveryDate(deliveryDate), m_settlementDate(settlementDate), m_spot(spot), m_marketPrice(marketPrice),
      m_tradePrice(tradePrice), m_fairValueSource(fairValueSource), m_calendar(calendar), m_dayCounter(dayCounter) {
    requireFinite(contractQuantity, "contractQuantity");
    requireFinite(contractMultiplier, "contractMultiplier");
    // A short is a negative quantity; a multiplier of 0 or below would value the contract at 0 or
    // against its side.
    if (!(contractMultiplier > 0.0))
        throw std::invalid_argument("CarryFuture: contractMultiplier must be above 0 (a short is a negative "
                                    "contractQuantity), got " +
                                    std::to_string(contractMultiplier));
    requireQuote(tradePrice, "tradePrice");
    requireQuote(spot, "spotPrice");
    requireQuote(marketPrice, "marketPrice");
    // These read the stored quantity and multiplier and follow the quote checks, so a NaN price is
    // reported as a bad quote and not as an overflow.
    requireFiniteValue(spot, "spotPrice");
    requireFiniteValue(tradePrice, "tradePrice");
    requireFiniteValue(marketPrice, "marketPrice");
}

// Quantity x multiplier x price is every amount the future reports: one that overflows would be an
// infinite PV or delta.
void CarryFuture::requireFiniteValue(double price, const char* name) const {
    const double size = std::fabs(m_contractQuantity) * m_contractMultiplier;
    // Tested before the price comes in: 1e200 x 1e200 is already infinite, and the check below
    // would then blame the price.
    if (!std::isfinite(size))
        throw std::invalid_argument("CarryFuture: contractQuantity x contractMultiplier overflows, got " +
                                    std::to_string(m_contractQuantity) + " x " + std::to_string(m_contractMultiplier));
    if (!std::isfinite(size * price))
        throw std::invalid_argument(std::string("CarryFuture: ") + name +
                                    " x contractQuantity x contractMultiplier overflows the position value, got " +
                                    std::to_string(price));
}

// NaN or an infinity would run into every figure without a word: refused where the caller can
// still tell which argument it was.
void CarryFuture::requireFinite(double value, const char* name) {
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string("CarryFuture: ") + name + " must be a finite number, got " +
                                    std::to_string(value));
}

void CarryFuture::requireQuote(double value, const char* name) {
    if (!std::isfinite(value) || value < 0.0)
        throw std::invalid_argument(std::string("CarryFuture: ") + name +
                                    " must be a finite number not below 0 (0: not known), got " +
                                    std::to_string(value));
}

void CarryFuture::setMarketPrice(double price) {
    // Both checks precede the assignment, so a refused price leaves the old one in place.
    requireQuote(price, "marketPrice");
    requireFiniteValue(price, "marketPrice");
    m_marketPrice = price;
}

void CarryFuture::setSpotPrice(double price) {
    requireQuote(price, "spotPrice");
    requireFiniteValue(price, "spotPrice");
    m_spot = price;
}

void CarryFuture::requireDeliveryOnOrAfterReference(const char* product) const {
    // Delivery on the reference date itself passes; only an earlier one throws.
    if (m_referenceDate.IsNull() || m_deliveryDate.IsNull() || !(m_deliveryDate < m_referenceDate)) return;
    throw std::invalid_argument(std::string(product) + ": delivery date " + m_deliveryDate.ToISOString() +
                                " is before the reference date " + m_referenceDate.ToISOString());
}

// A price of 0 is one not known: what is worked out from it is not known either.
double CarryFuture::known(double price) { return price > 0.0 ? price : std::numeric_limits<double>::quiet_NaN(); }

double CarryFuture::carryPrice(double t, double carry) const { return known(m_spot) * std::exp(carry * t); }

CarryFuture::Terms CarryFuture::terms() const {
    Terms x;
    x.t = m_dayCounter.YearFraction(m_referenceDate, m_deliveryDate);
    x.ts = m_dayCounter.YearFraction(m_referenceDate, m_settlementDate);
    x.D = m_discountCurve ? std::exp(-positions::zeroRateOr(m_discountCurve, m_settlementDate, 0.0) * x.ts) : 1.0;
    x.carry = carryRate();
    // Source 3 without a forward curve falls through to the carried spot, as does any other
    // source. FairValue makes the same choice on its own, so the two must change together.
    if (m_fairValueSource == 1)
        x.fv = known(m_marketPrice);
    else if (m_fairValueSource == 3 && m_forwardCurve)
        x.fv = m_forwardCurve->ForwardRate(m_deliveryDate);
    else
        x.fv = carryPrice(x.t, x.carry);
    return x;
}

double CarryFuture::FairValue() const {
    if (m_fairValueSource == 1) return known(m_marketPrice);
    if (m_fairValueSource == 3 && m_forwardCurve) return m_forwardCurve->ForwardRate(m_deliveryDate);
    const double t = m_dayCounter.YearFraction(m_referenceDate, m_deliveryDate);
    return carryPrice(t, carryRate());
}

double CarryFuture::Price() const {
    const Terms x = terms();
    // With 10 contracts x 300, fair value 4050, trade price 4000 and D 0.99, the amount before the
    // sign is 3000 x 50 x 0.99 = 148500.
    return getNotional() * (x.fv - m_tradePrice) * x.D * positions::sign(m_direction);
}

double CarryFuture::Basis() const { return known(m_marketPrice) - FairValue(); }

double CarryFuture::Delta() const { return getNotional() * positions::sign(m_direction); }

double CarryFuture::Theta() const {
    const Terms x = terms();
    // The yearly carry on the fair value spread over 365 days: 3000 x 0.02 x 4000 with D 1 is
    // 240000 a year, about 657.5 a day.
    return getNotional() * x.carry * x.fv * x.D * positions::sign(m_direction) / 365.0;
}

double CarryFuture::DV01_Discounting() const {
    const Terms x = terms();
    // First-order: D falls by ts x D per unit of rate, with the fair value held fixed. A notional
    // of 3000, a gain of 50, D 1 and ts 0.5 give -7.5; a position at a loss gets the opposite
    // sign.
    return -getNotional() * (x.fv - m_tradePrice) * x.D * positions::sign(m_direction) * x.ts * 0.0001;
}

double CarryFuture::carryDV01() const {
    const Terms x = terms();
    // The slope of spot x exp(carry x t) in the carry is t times the carried price: 0.0001 x 0.5 x
    // 4000 x 3000 with D 1 is 600.
    return 0.0001 * x.t * carryPrice(x.t, x.carry) * getNotional() * x.D * positions::sign(m_direction);
}

} // namespace kez
