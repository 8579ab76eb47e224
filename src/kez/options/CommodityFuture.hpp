#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/options/CarryFuture.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class YieldCurve;

// A commodity future held as a position. Its fair price comes from the market quote (source 1),
// from a forward curve (source 3, when one is set) or from the spot carried at the discount rate
// less the convenience yield (every other source). The curves are shared with their owners: a
// setter replaces the held pointer, and a copy of the position shares the same curves. Without
// curves the stored convenience yield and a rate of 0 apply and nothing is discounted.
class CommodityFuture : public CarryFuture {
public:
    CommodityFuture(const std::string& underlying, const std::string& contractSpec, double contractQuantity,
                    double contractMultiplier, int direction, const Date& referenceDate, const Date& deliveryDate,
                    const Date& settlementDate, double spot, double tradePrice, double marketPrice,
                    int fairValueSource, const Calendar& calendar, const DayCounter& dayCounter);

    double DV01_ConvenienceYield() const;

    void setConvenienceYieldCurve(const boost::shared_ptr<YieldCurve>& curve) { m_convenienceYieldCurve = curve; }
    void setConvenienceYield(double rate) { m_convenienceYield = rate; }

    double getConvenienceYield() const { return m_convenienceYield; }
    const boost::shared_ptr<YieldCurve>& getConvenienceYieldCurve() const { return m_convenienceYieldCurve; }

protected:
    // Discount rate to delivery - convenience yield.
    double carryRate() const override;

private:
    boost::shared_ptr<YieldCurve> m_convenienceYieldCurve;
    double m_convenienceYield = 0.0;
};

} // namespace kez
