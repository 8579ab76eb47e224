#pragma once

#include <boost/shared_ptr.hpp>

#include <limits>
#include <string>
#include <vector>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class YieldCurve;

// A total-return swap on an underlying that is not a bond (an equity, a fund, a commodity
// future): the price return on the notional paid once at the end, against funding on the
// notional period by period at a fixed rate or at the forecast curve's forward rate plus a spread.
// The caller sets the underlying's current price. Without a calendar the swap has no funding
// periods and is worth 0.
class TotalReturnSwap {
public:
    using Curve = boost::shared_ptr<YieldCurve>;

    // Raises the period reader's error for a funding tenor that is no period, and refuses one
    // that does not move forward.
    TotalReturnSwap(const Date& startDate, const Date& maturityDate, double notional, const std::string& currency,
                    double initialPrice, const std::string& floatingIndex, double spread, int direction,
                    const std::string& fundingTenor, const boost::shared_ptr<Calendar>& calendar,
                    const kez::DayCounter& dayCounter);
    virtual ~TotalReturnSwap();

    void setCurrentPrice(double price) { m_currentPrice = price; }
    double CurrentPrice() const { return m_currentPrice; }
    // Type 1 fixes the funding at the rate; any other type floats (the rate is kept).
    void setFundingLegType(int type, double rate);
    // The index fixing (decimal, before the spread) of the floating funding period that runs across
    // the forecast curve's date: a period that began before the curve cannot be projected from it.
    // NaN clears it; an infinite rate throws std::invalid_argument naming `rate`.
    void setCurrentPeriodFixing(double rate);
    double CurrentPeriodFixing() const { return m_currentPeriodFixing; }
    // True when a floating period runs across the forecast curve's date and no fixing was given:
    // that period's rate is then the curve's own, its zero rate to the period's end over the whole
    // period, an estimate of the fixing.
    bool EstimatesCurrentPeriodFixing(const Curve& forecastCurve) const;

    // Performance and funding legs discounted to the discount curve's reference date; 0 when a
    // curve is missing, there is no funding period or the initial price is not positive.
    double Price(const Curve& discountCurve, const Curve& forecastCurve) const;
    // The fixed funding rate at which Price is 0.
    double MarketParRate(const Curve& discountCurve, const Curve& forecastCurve) const;
    // Price per unit of notional; 0 for a zero notional.
    double getImpliedPrice(const Curve& discountCurve, const Curve& forecastCurve) const;
    std::vector<Date> PaymentDates() const { return m_fundingPaymentDates; }
    std::vector<Date> PerformanceDates() const { return m_performanceDates; }
    std::vector<Date> FundingStartDates() const { return m_fundingStartDates; }
    // One signed funding amount per period, whatever the valuation date; empty without a forecast
    // curve (also for a fixed leg).
    std::vector<double> FundingLegCashFlows(const Curve& forecastCurve) const;
    // 0 for every period but the last, which carries the price return.
    std::vector<double> PerformanceCashFlows() const;

    Date m_startDate;
    Date m_maturityDate;
    double m_notional = 0.0;
    std::string m_currency;
    double m_initialPrice = 0.0;
    std::string m_floatingIndex;
    double m_spread = 0.0;
    int m_direction = 1;
    std::string m_fundingTenor;
    boost::shared_ptr<Calendar> m_calendar;
    kez::DayCounter m_dayCounter;
    double m_currentPrice = 0.0;
    int m_fundingLegType = 0;
    double m_fixedFundingRate = 0.0;
    std::vector<Date> m_performanceDates;
    std::vector<double> m_performanceAmounts;
    std::vector<Date> m_fundingPaymentDates;
    std::vector<Date> m_fundingStartDates;
    double m_currentPeriodFixing = std::numeric_limits<double>::quiet_NaN();

private:
    void buildFundingSchedule();
    bool hasPeriods() const {
        return !m_fundingPaymentDates.empty() && m_fundingPaymentDates.size() == m_fundingStartDates.size();
    }
    // Period i's year fraction, floored for periods of no length.
    double accrual(std::size_t i) const;
    double fundingRate(std::size_t i, const YieldCurve* forecast) const;
    // Period i began before the forecast curve's date and is paid after it.
    bool runsAcross(std::size_t i, const YieldCurve& forecast) const;
    double performance() const;
};

} // namespace kez
