#pragma once

#include "kez/time/Date.hpp"
#include "kez/time/Frequency.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kez {

class Schedule;

// One day-count convention: turns a pair of dates into a number of days and a year fraction.
class DayCounter {
public:
    enum Convention : std::int32_t {
        NONE = -1,
        Act360 = 0,
        Act365Fixed = 1,
        Thirty360 = 2,
        ThirtyE360ISDA = 3,
        ThirtyEPlus360 = 4,
        ThirtyU360 = 5,
        ActActISDA = 6,
        ActActICMA = 7,
        Act365L = 8,
        ActActAFB = 9,
        Act365Leap = 10,
        ActActXTR = 11,
        ActActICMAComplement = 12,
        Act252 = 13,
        Act360Inclusive = 14,
        Act365Inclusive = 15
    };

    DayCounter() = default;
    // Accepts -1 and 0 .. 15; any other number raises.
    DayCounter(std::int32_t convention);
    DayCounter(const std::string& text);
    DayCounter(const char* text) : DayCounter(std::string(text ? text : "")) {}

    Convention convention() const { return m_convention; }
    std::string ToString() const;

    // Reads the library's own names, the convention numbers and other systems' codes.
    static Convention stringToConvention(const std::string& text);

    std::int32_t DayCount(const Date& date1, const Date& date2) const;

    // nextCouponDate and frequency are read only by ActActICMA, Act365L and ActActICMAComplement.
    double YearFraction(const Date& date1, const Date& date2, const Date& nextCouponDate = Date(),
                        Frequency frequency = NoFrequency) const {
        // The commonest conventions need the two serials alone; they are answered here so that a
        // caller's loop pays no call for them.
        if (m_convention == Act360) return (date2 - date1) / 360.0;
        if (m_convention == Act365Fixed) return (date2 - date1) / 365.0;
        if (m_convention == ActActISDA) return actActISDAFraction(date1, date2);
        return yearFraction(date1, date2, nextCouponDate, frequency);
    }
    // Element-wise fractions of two date lists of equal length.
    std::vector<double> YearFraction(const Schedule& startDates, const Schedule& endDates) const;
    // Fractions between consecutive dates of the schedule.
    std::vector<double> YearFractions(const Schedule& schedule) const;

    // The date whose year fraction from start is nearest to t (the earlier one on a tie).
    Date YearFractionToDate(const Date& start, double t) const;

    friend bool operator==(const DayCounter& a, const DayCounter& b) { return a.m_convention == b.m_convention; }
    friend bool operator!=(const DayCounter& a, const DayCounter& b) { return a.m_convention != b.m_convention; }

private:
    // Inline too: the curves' default convention, read on every dated query.
    static double actActISDAFraction(const Date& date1, const Date& date2) {
        const Date::YearDay a = date1.YearAndDayOfYear(), b = date2.YearAndDayOfYear();
        const double length1 = a.yearLength;
        if (a.year == b.year) return (date2 - date1) / length1;
        // Counted from the days of the year, so that a first date in the last valid year needs no
        // 1 January of the year after.
        return (a.yearLength - a.dayOfYear + 1) / length1 + (b.year - a.year - 1) +
               (b.dayOfYear - 1) / static_cast<double>(b.yearLength);
    }
    double yearFraction(const Date& date1, const Date& date2, const Date& nextCouponDate, Frequency frequency) const;
    double ActActICMAYearFraction(const Date& date1, const Date& date2, const Date& nextCouponDate,
                                  Frequency frequency) const;
    double Act365LYearFraction(const Date& date1, const Date& date2, const Date& nextCouponDate,
                               Frequency frequency) const;

    Convention m_convention = ActActISDA;
};

} // namespace kez
