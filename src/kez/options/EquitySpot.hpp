#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class YieldCurve;

// A holding of a stock or an index, valued at the spot. The curves are kept (shared with their
// owners) for the risk adapters; no figure here reads them.
class EquitySpot {
public:
    EquitySpot(const std::string& underlying, double quantity, int direction, const Date& referenceDate, double spot,
               double tradePrice, const Calendar& calendar, const DayCounter& dayCounter);

    // Spot x quantity, signed; Price is the same figure.
    double FairValue() const;
    double Price() const { return FairValue(); }
    double Delta() const;
    double DV01_Discounting() const { return 0.0; }
    // The dividend and funding sensitivities of one basis point on the position's value.
    double DV01_Dividend() const;
    double DV01_Funding() const;
    // A stock code is six decimal digits exactly; anything else names an index.
    bool isStock() const;
    bool isIndex() const { return !isStock(); }

    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) { m_discountCurve = curve; }
    void setDividendCurve(const boost::shared_ptr<YieldCurve>& curve) { m_dividendCurve = curve; }
    void setFundingCurve(const boost::shared_ptr<YieldCurve>& curve) { m_fundingCurve = curve; }
    void setDividendYield(double rate) { m_dividendYield = rate; }
    void setSpotPrice(double price) { m_spot = price; }

    const std::string& getUnderlying() const { return m_underlying; }
    double getNotional() const { return m_quantity; }
    int getDirection() const { return m_direction == 1 ? 1 : -1; }
    const Date& getReferenceDate() const { return m_referenceDate; }
    double getSpotPrice() const { return m_spot; }
    double getTradePrice() const { return m_tradePrice; }
    double getDividendYield() const { return m_dividendYield; }
    const Calendar& getCalendar() const { return m_calendar; }
    const DayCounter& getDayCounter() const { return m_dayCounter; }
    const boost::shared_ptr<YieldCurve>& getDiscountCurve() const { return m_discountCurve; }
    const boost::shared_ptr<YieldCurve>& getDividendCurve() const { return m_dividendCurve; }
    const boost::shared_ptr<YieldCurve>& getFundingCurve() const { return m_fundingCurve; }

private:
    std::string m_underlying;
    double m_quantity;
    int m_direction;
    Date m_referenceDate;
    double m_spot;
    double m_tradePrice;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    boost::shared_ptr<YieldCurve> m_discountCurve;
    boost::shared_ptr<YieldCurve> m_dividendCurve;
    boost::shared_ptr<YieldCurve> m_fundingCurve;
    double m_dividendYield = 0.0;
};

} // namespace kez
