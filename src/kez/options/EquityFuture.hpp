#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class ForwardCurve;
class YieldCurve;

// An equity index or stock future held as a position. Its fair price comes from the market quote
// (source 1), from a forward curve (source 3, when one is set) or from the spot carried at the
// funding rate less the dividend rate (every other source). The curves are shared with their
// owners: a setter replaces the held pointer, and a copy of the position shares the same curves.
// Without curves the stored funding rate and dividend yield apply and nothing is discounted.
class EquityFuture {
public:
    EquityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                 double contractMultiplier, int direction, const Date& referenceDate, const Date& deliveryDate,
                 const Date& settlementDate, double spot, double tradePrice, double marketPrice, int fairValueSource,
                 const Calendar& calendar, const DayCounter& dayCounter);

    // Price per unit of the underlying.
    double FairValue() const;
    // Contracts x multiplier x (fair value - trade price), discounted to settlement, signed.
    double Price() const;
    // Market price - fair value; 0 for source 1.
    double Basis() const;
    double Delta() const;
    // One calendar day of carry on the position.
    double Theta() const;
    // Changes of Price for one basis point (0.0001) more of each rate.
    double DV01_Discounting() const;
    double DV01_Dividend() const;
    double DV01_Funding() const;

    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) { m_discountCurve = curve; }
    void setDividendCurve(const boost::shared_ptr<YieldCurve>& curve) { m_dividendCurve = curve; }
    void setFundingCurve(const boost::shared_ptr<YieldCurve>& curve) { m_fundingCurve = curve; }
    void setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) { m_forwardCurve = curve; }
    void setMarketPrice(double price) { m_marketPrice = price; }
    void setSpotPrice(double price) { m_spot = price; }
    void setDividendYield(double rate) { m_dividendYield = rate; }
    void setFundingRate(double rate) { m_fundingRate = rate; }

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
    double getDividendYield() const { return m_dividendYield; }
    double getFundingRate() const { return m_fundingRate; }
    const Calendar& getCalendar() const { return m_calendar; }
    const DayCounter& getDayCounter() const { return m_dayCounter; }
    const boost::shared_ptr<YieldCurve>& getDiscountCurve() const { return m_discountCurve; }
    const boost::shared_ptr<YieldCurve>& getDividendCurve() const { return m_dividendCurve; }
    const boost::shared_ptr<YieldCurve>& getFundingCurve() const { return m_fundingCurve; }
    const boost::shared_ptr<ForwardCurve>& getForwardCurve() const { return m_forwardCurve; }

private:
    // Everything one valuation reads, worked out once per call.
    struct Terms {
        double t;       // reference to delivery
        double ts;      // reference to settlement
        double D;       // discount factor to settlement
        double carry;   // funding rate - dividend rate
        double fv;      // fair value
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
    boost::shared_ptr<YieldCurve> m_dividendCurve;
    boost::shared_ptr<YieldCurve> m_fundingCurve;
    boost::shared_ptr<ForwardCurve> m_forwardCurve;
    double m_dividendYield = 0.0;
    double m_fundingRate = 0.0;
};

} // namespace kez
