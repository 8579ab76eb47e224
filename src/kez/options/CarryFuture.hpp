#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class ForwardCurve;
class YieldCurve;

// A future held as a position whose fair price comes from the market quote (source 1), from a
// forward curve (source 3, when one is set) or from the spot carried at a carry rate (every other
// source); the kind of future says which rates make up the carry. The curves are shared with their
// owners: a setter replaces the held pointer, and a copy of the position shares the same curves.
// Without a discount curve nothing is discounted.
class CarryFuture {
public:
    virtual ~CarryFuture() = default;

    // Price per unit of the underlying.
    double FairValue() const;
    // Contracts x multiplier x (fair value - trade price), discounted to settlement, signed.
    double Price() const;
    // Market price - fair value; 0 for source 1 (NaN when the quote is not known).
    double Basis() const;
    double Delta() const;
    // One calendar day of carry on the position.
    double Theta() const;
    // Change of Price for one basis point (0.0001) more of the discount rate.
    double DV01_Discounting() const;

    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) { m_discountCurve = curve; }
    void setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) { m_forwardCurve = curve; }
    // A price of 0 is one not known (every figure it feeds is NaN); NaN, an infinity or a negative
    // price is refused with std::invalid_argument naming it.
    void setMarketPrice(double price);
    void setSpotPrice(double price);

    const std::string& getUnderlying() const { return m_underlying; }
    const std::string& getContractSpec() const { return m_contractSpec; }
    double getContractQuantity() const { return m_contractQuantity; }
    double getContractMultiplier() const { return m_contractMultiplier; }
    double getNotional() const { return m_contractQuantity * m_contractMultiplier; }
    int getDirection() const { return m_direction == 1 ? 1 : -1; }
    const Date& getReferenceDate() const { return m_referenceDate; }
    const Date& getDeliveryDate() const { return m_deliveryDate; }
    const Date& getSettlementDate() const { return m_settlementDate; }
    double getSpotPrice() const { return m_spot; }
    double getMarketPrice() const { return m_marketPrice; }
    double getTradePrice() const { return m_tradePrice; }
    int getFairValueSource() const { return m_fairValueSource; }
    const Calendar& getCalendar() const { return m_calendar; }
    const DayCounter& getDayCounter() const { return m_dayCounter; }
    const boost::shared_ptr<YieldCurve>& getDiscountCurve() const { return m_discountCurve; }
    const boost::shared_ptr<ForwardCurve>& getForwardCurve() const { return m_forwardCurve; }

protected:
    CarryFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                double contractMultiplier, int direction, const Date& referenceDate, const Date& deliveryDate,
                const Date& settlementDate, double spot, double tradePrice, double marketPrice, int fairValueSource,
                const Calendar& calendar, const DayCounter& dayCounter);
    CarryFuture(const CarryFuture&) = default;
    CarryFuture& operator=(const CarryFuture&) = default;

    // A future that delivers before its reference date would carry over negative time and price as
    // if time ran backwards: std::invalid_argument naming the product and both dates. Null dates pass.
    void requireDeliveryOnOrAfterReference(const char* product) const;

    // The continuously compounded carry rate to delivery.
    virtual double carryRate() const = 0;
    // Change of Price for one basis point (0.0001) more of the carry rate.
    double carryDV01() const;

private:
    // Everything one valuation reads, worked out once per call.
    struct Terms {
        double t;       // reference to delivery
        double ts;      // reference to settlement
        double D;       // discount factor to settlement
        double carry;   // carry rate
        double fv;      // fair value
    };
    Terms terms() const;
    static double known(double price);
    static void requireFinite(double value, const char* name);
    static void requireQuote(double value, const char* name);
    // The position value quantity x multiplier x price must be finite; else ValueError naming price.
    void requireFiniteValue(double price, const char* name) const;
    double carryPrice(double t, double carry) const;

    std::string m_underlying;
    std::string m_contractSpec;
    double m_contractQuantity;
    double m_contractMultiplier;
    int m_direction;
    Date m_referenceDate;
    Date m_deliveryDate;
    Date m_settlementDate;
    double m_spot;
    double m_marketPrice;
    double m_tradePrice;
    int m_fairValueSource;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    boost::shared_ptr<YieldCurve> m_discountCurve;
    boost::shared_ptr<ForwardCurve> m_forwardCurve;
};

} // namespace kez
