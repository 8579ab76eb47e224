#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class ForwardCurve;
class YieldCurve;

// A commodity future held as a position. Its fair price comes from the market quote (source 1),
// from a forward curve (source 3, when one is set) or from the spot carried at the discount rate
// less the convenience yield (every other source). The curves are shared with their owners: a
// setter replaces the held pointer, and a copy of the position shares the same curves. Without
// curves the stored convenience yield and a rate of 0 apply and nothing is discounted.
class CommodityFuture {
public:
    CommodityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                    double contractMultiplier, int direction, const Date& referenceDate, const Date& deliveryDate,
                    const Date& settlementDate, double spot, double tradePrice, double marketPrice,
                    int fairValueSource, const Calendar& calendar, const DayCounter& dayCounter);

    double FairValue() const;
    double Price() const;
    double Basis() const;
    double Delta() const;
    double Theta() const;
    double DV01_Discounting() const;
    double DV01_ConvenienceYield() const;

    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) { m_discountCurve = curve; }
    void setConvenienceYieldCurve(const boost::shared_ptr<YieldCurve>& curve) { m_convenienceYieldCurve = curve; }
    void setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) { m_forwardCurve = curve; }
    void setMarketPrice(double price) { m_marketPrice = price; }
    void setSpotPrice(double price) { m_spot = price; }
    void setConvenienceYield(double rate) { m_convenienceYield = rate; }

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
    double getConvenienceYield() const { return m_convenienceYield; }
    const Calendar& getCalendar() const { return m_calendar; }
    const DayCounter& getDayCounter() const { return m_dayCounter; }
    const boost::shared_ptr<YieldCurve>& getDiscountCurve() const { return m_discountCurve; }
    const boost::shared_ptr<YieldCurve>& getConvenienceYieldCurve() const { return m_convenienceYieldCurve; }
    const boost::shared_ptr<ForwardCurve>& getForwardCurve() const { return m_forwardCurve; }

private:
    struct Terms {
        double t;
        double ts;
        double D;
        double carry;   // discount rate to delivery - convenience yield
        double fv;
    };
    Terms terms() const;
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
    boost::shared_ptr<YieldCurve> m_convenienceYieldCurve;
    boost::shared_ptr<ForwardCurve> m_forwardCurve;
    double m_convenienceYield = 0.0;
};

} // namespace kez
