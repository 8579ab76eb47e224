#pragma once

#include "kez/core/ObjectInterface.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace kez {

// The ordered dates that cut a period into coupon, reset or observation periods. Dates are
// rolled by whole multiples of the frequency's period from an anchor (the start going forward,
// the end going backward, or an explicit anchor date); a period that does not fit becomes a
// short stub, or is merged into its neighbour as a long one. The calendar used to build the
// dates is not kept.
class Schedule : public virtual ObjectInterface {
public:
    Schedule() = default;
    // The dates as given: not sorted, de-duplicated or adjusted.
    Schedule(std::vector<Date> dates);

    // endStub: generate forward from the start (the stub falls at the end); otherwise backward
    // from the end. endOfMonth: month-end anchors keep every rolled date at a month end
    // (switched off for daily and weekly frequencies). anchorDate: the null date means the start
    // or the end. rollFromAdjustedDates: roll from the adjusted start and end (as the two adjust
    // flags say).
    Schedule(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
             DateAdjusterRule rule, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
             bool adjustFirstDate, bool adjustLastDate, const Date& anchorDate, bool rollFromAdjustedDates);
    // The end is the start advanced by the tenor (not business-day adjusted).
    Schedule(const Date& start, const Period& tenor, Frequency frequency, const Calendar& calendar,
             DateAdjusterRule rule, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
             bool adjustFirstDate, bool adjustLastDate, const Date& anchorDate, bool rollFromAdjustedDates);

    const std::type_info& GetTypeInfo() const override;
    // One column "Dates".
    ReportTable Report() const override;

    // Persistence of the dates and stub flags (SchedulePersistence.cpp); default flat prefix "sh".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // The schedules of the constructor above (dates rolled from the given bounds) under two roll
    // rules, the dates rolled once: {under rule, under otherRule}.
    static std::pair<Schedule, Schedule> UnderTwoRules(const Date& start, const Date& end, Frequency frequency,
                                                       const Calendar& calendar, DateAdjusterRule rule,
                                                       DateAdjusterRule otherRule, bool endOfMonth, bool longStub,
                                                       bool endStub, bool businessEndOfMonth, bool adjustFirstDate,
                                                       bool adjustLastDate, const Date& anchorDate);

    const std::vector<Date>& Dates() const { return m_dates; }
    bool FrontStubCreated() const { return m_frontStubCreated; }
    bool BackStubCreated() const { return m_backStubCreated; }
    std::size_t Size() const { return m_dates.size(); }

protected:
    std::vector<Date> m_dates;
    bool m_frontStubCreated = false;
    bool m_backStubCreated = false;

private:
    void Generate(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
                  DateAdjusterRule rule, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
                  bool adjustFirstDate, bool adjustLastDate, const Date& anchorDate, bool rollFromAdjustedDates);
};

// (date - base) / 365 for each date, in order; with clampNegative a negative time becomes 0.
std::vector<double> datesToTimes(const std::vector<Date>& dates, const Date& base, bool clampNegative);

// Calendar::AddPeriod over all centres.
Date addPeriod(const Calendar& calendar, const Date& date, const Period& period, bool endOfMonth,
               bool businessEndOfMonth);

} // namespace kez
