#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class YieldCurve;

// A total-return swap on a bond position described by its coupon terms: one side receives the
// coupons and the change of the full price since the start, the other pays quarterly funding on
// the initial full price at a fixed rate. Prices are per unit of face (fractions of par); every
// leg is scaled by the notional. Coupon dates step whole months from the coupon anchor, funding
// periods three months from the start, neither on a calendar.
class BondTotalReturnSwap {
public:
    using Curve = boost::shared_ptr<YieldCurve>;

    // Raises std::invalid_argument for a coupon frequency that is not positive, and
    // std::runtime_error for schedules that would not end.
    BondTotalReturnSwap(const std::string& bondCode, double notional, const std::string& currency,
                        const Date& startDate, const Date& maturityDate, double initialCleanPrice,
                        double initialAccruedInterest, double couponRate, int couponFrequency,
                        const Date& couponStartDate, const kez::DayCounter& dayCounter, double fundingRate,
                        int direction, const boost::shared_ptr<Calendar>& calendar);
    virtual ~BondTotalReturnSwap();

    // Plain setters; the schedules stay as built.
    void setCurrentCleanPrice(double price) { m_currentCleanPrice = price; }
    void setValuationDate(const Date& date) { m_valuationDate = date; }

    // The current clean price plus the coupon accrued at the valuation date.
    double CurrentFullPrice() const;
    double InitialFullPrice() const { return m_initialCleanPrice + m_initialAccruedInterest; }
    // Coupon, price-return and funding legs discounted to the valuation date. A null curve raises
    // std::invalid_argument.
    double Price(const Curve& discountCurve) const;
    // The funding rate at which Price is 0; 0 without curve or notional.
    double MarketParRate(const Curve& discountCurve) const;
    // Price per 100 of notional; 0 for a zero notional.
    double getImpliedPrice(const Curve& discountCurve) const;
    // The future coupons and funding payments, signed by direction.
    std::vector<std::pair<Date, double>> CouponCashflows() const;
    std::vector<std::pair<Date, double>> FundingCashflows() const;

    const std::vector<Date>& CouponDates() const { return m_couponDates; }
    const std::vector<Date>& FundingStartDates() const { return m_fundingStartDates; }
    const std::vector<Date>& FundingEndDates() const { return m_fundingEndDates; }

    std::string m_bondCode;
    double m_notional = 0.0;
    std::string m_currency;
    Date m_startDate;
    Date m_maturityDate;
    double m_initialCleanPrice = 0.0;
    double m_initialAccruedInterest = 0.0;
    double m_couponRate = 0.0;
    int m_couponFrequency = 0;
    Date m_couponStartDate;
    kez::DayCounter m_dayCounter;
    double m_fundingRate = 0.0;
    int m_direction = 1;
    boost::shared_ptr<Calendar> m_calendar;
    double m_currentCleanPrice = 0.0;
    Date m_valuationDate;
    std::vector<Date> m_couponDates;
    std::vector<Date> m_fundingEndDates;
    std::vector<Date> m_fundingStartDates;
    // The bond's last coupon date on or before the start (the anchor when that lies after it).
    Date m_previousCouponDate;

private:
    void buildCouponSchedule();
    void buildFundingSchedule();
    // Coupons after the valuation date plus the price return, both unsigned.
    double returnLegs(const YieldCurve& curve) const;
};

} // namespace kez
