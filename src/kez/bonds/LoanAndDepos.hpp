#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/instruments/PriceableObject.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

class YieldCurve;

// A money-market loan or deposit: the notional paid out on the start date and back on the end
// date, with interest at the end of every coupon period at a fixed rate, or at the forward rate of
// an estimation curve plus a margin (the fixing rate for periods that started before settlement).
// Valued on the estimation and a discount curve from the coupon period holding the value date on;
// a loan is worth the opposite of the deposit with the same terms.
class LoanAndDepos : public virtual PriceableObject {
public:
    using CalendarPtr = boost::shared_ptr<Calendar>;
    using Curve = boost::shared_ptr<YieldCurve>;

    LoanAndDepos() = default;
    // Raises the plain text "End date cannot be before start date". A start equal to the end has
    // no coupon period (the next coupon date is the end date). A null calendar means weekends only.
    LoanAndDepos(const Date& valueDate, const Date& settlement, const Date& startDate, const Date& endDate,
                 double rateOrMargin, double notional, bool isLoan, bool isFloatingRate,
                 const kez::DayCounter& dayCounter, Frequency frequency, bool scheduleFlag,
                 const CalendarPtr& calendar, const std::vector<Period>& fixingPeriods, double fixingRate);
    ~LoanAndDepos() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    // Both stored forms; a read changes the object only when it succeeded as a whole.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    // The value at the value date. Both curves are needed (the estimation curve only for the
    // floating periods that are not fixed yet); a missing one raises.
    double Price(const Curve& estimationCurve, const Curve& discountCurve) override;
    using PriceableObject::Price;
    // A header, one row per coupon period and the repayment, unsigned and undiscounted to the
    // value date; without a discount curve DF is 1, without an estimation curve a floating period
    // shows only its margin.
    CashFlowTable CashFlows(const Curve& estimationCurve, const Curve& discountCurve) override;
    using PriceableObject::CashFlows;
    // "yc_baseest" and "yc_basedisc", then four empty keys.
    std::vector<std::string> ValuationCurveKeys() override;
    std::vector<std::string> CurveKeys() { return ValuationCurveKeys(); }

    double Notional() const { return m_notional; }
    Date EndDate() const { return m_endDate; }
    Date GetPreviousCouponDate() const { return m_prevCouponDate; }
    Date GetNextCouponDate() const { return m_nextCouponDate; }

    // Members (the m_ names are also the stored keys).
    double m_fixingRate = 0.0;
    Date m_valueDate;
    Date m_settlement;
    Date m_startDate;
    Date m_endDate;
    Date m_prevCouponDate;
    Date m_nextCouponDate;
    Schedule m_calculationSchedule;
    double m_rateOrMargin = 0.0;
    double m_notional = 0.0;
    bool m_isLoan = false;
    bool m_isFloatingRate = false;
    kez::DayCounter m_dayCounter;
    Frequency m_frequency = Quarterly;
    CalendarPtr m_calendar;
    std::vector<Period> m_fixingPeriods;

private:
    // The coupon rate of period [s, e], the last of the schedule when `last`; null curve: the
    // margin alone for a floating period that needs the curve.
    double periodRate(const Date& s, const Date& e, bool last, const YieldCurve* estimation,
                      const Period& tenor) const;
    bool needsCurve(const Date& s) const { return m_isFloatingRate && !(s < m_settlement); }
};

using LoanAndDeposPtr = boost::shared_ptr<LoanAndDepos>;

} // namespace kez
