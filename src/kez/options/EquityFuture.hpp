#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/options/CarryFuture.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class YieldCurve;

// An equity index or stock future held as a position. Its fair price comes from the market quote
// (source 1), from a forward curve (source 3, when one is set) or from the spot carried at the
// funding rate less the dividend rate (every other source). The curves are shared with their
// owners: a setter replaces the held pointer, and a copy of the position shares the same curves.
// Without curves the stored funding rate and dividend yield apply and nothing is discounted.
class EquityFuture : public CarryFuture {
public:
    EquityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                 double contractMultiplier, int direction, const Date& referenceDate, const Date& deliveryDate,
                 const Date& settlementDate, double spot, double tradePrice, double marketPrice, int fairValueSource,
                 const Calendar& calendar, const DayCounter& dayCounter);

    // Changes of Price for one basis point (0.0001) more of each rate.
    double DV01_Dividend() const;
    double DV01_Funding() const;

    void setDividendCurve(const boost::shared_ptr<YieldCurve>& curve) { m_dividendCurve = curve; }
    void setFundingCurve(const boost::shared_ptr<YieldCurve>& curve) { m_fundingCurve = curve; }
    void setDividendYield(double rate) { m_dividendYield = rate; }
    void setFundingRate(double rate) { m_fundingRate = rate; }

    double getDividendYield() const { return m_dividendYield; }
    double getFundingRate() const { return m_fundingRate; }
    const boost::shared_ptr<YieldCurve>& getDividendCurve() const { return m_dividendCurve; }
    const boost::shared_ptr<YieldCurve>& getFundingCurve() const { return m_fundingCurve; }

protected:
    // Funding rate - dividend rate.
    double carryRate() const override;

private:
    boost::shared_ptr<YieldCurve> m_dividendCurve;
    boost::shared_ptr<YieldCurve> m_fundingCurve;
    double m_dividendYield = 0.0;
    double m_fundingRate = 0.0;
};

} // namespace kez
