#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class YieldCurve;

// A holding of units of a fund (type 1 exchange-traded, 2 mutual), priced at its net asset value
// (method 1) or at its market price (method 2, when that price is above 0). The discount curve is
// kept (shared with its owner) for the risk adapters; no figure here reads it.
class Fund {
public:
    Fund(const std::string& fundCode, int fundType, double quantity, int direction, const Date& referenceDate,
         double nav, double tradePrice, double marketPrice, int pricingMethod, const Calendar& calendar,
         const DayCounter& dayCounter);

    // Price per unit: the market price under method 2 when it is above 0 (NaN for a NaN market
    // price), else the net asset value.
    double FairValue() const;
    // With a trade price above 0 the profit (fair value - trade price) x quantity, else the value
    // quantity x fair value; signed by the direction. A NaN trade price gives NaN.
    double Price() const;
    double Delta() const;
    double DV01_Discounting() const { return 0.0; }

    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) { m_discountCurve = curve; }
    // A NaN, infinite or negative NAV (here and in the constructor) throws std::invalid_argument naming
    // `nav`; 0 stands for a NAV not known, which the risk adapters report as a missing price.
    void setNAV(double nav);
    void setMarketPrice(double price) { m_marketPrice = price; }

    const std::string& getFundCode() const { return m_fundCode; }
    int getFundType() const { return m_fundType == 1 ? 1 : 2; }
    double getNotional() const { return m_quantity; }
    int getDirection() const { return m_direction == 1 ? 1 : -1; }
    const Date& getReferenceDate() const { return m_referenceDate; }
    double getNAV() const { return m_nav; }
    double getTradePrice() const { return m_tradePrice; }
    double getMarketPrice() const { return m_marketPrice; }
    int getPricingMethod() const { return m_pricingMethod == 1 ? 1 : 2; }
    bool isETF() const { return m_fundType == 1; }
    bool isMutualFund() const { return m_fundType == 2; }
    const Calendar& getCalendar() const { return m_calendar; }
    const DayCounter& getDayCounter() const { return m_dayCounter; }
    const boost::shared_ptr<YieldCurve>& getDiscountCurve() const { return m_discountCurve; }

private:
    static void checkNAV(double nav);

    std::string m_fundCode;
    int m_fundType;
    double m_quantity;
    int m_direction;
    Date m_referenceDate;
    double m_nav;
    double m_tradePrice;
    double m_marketPrice;
    int m_pricingMethod;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    boost::shared_ptr<YieldCurve> m_discountCurve;
};

} // namespace kez
