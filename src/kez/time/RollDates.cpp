/*
 * Finds the next futures roll, commodity delivery, month end or Friday for a date. The two market
 * searches compute one candidate per quarter month or month and move on until it is late enough: a
 * futures roll must fall after the date, a delivery may fall on it. The calendar matters only to
 * the bond markets other than "NZBOND"; the remaining rules are pure weekday or month arithmetic.
 */
#include "kez/time/RollDates.hpp"

#include "kez/core/Error.hpp"
#include "kez/time/Calendar.hpp"

namespace kez {

namespace {

constexpr std::int32_t kWednesday = 4;
constexpr std::int32_t kFriday = 6;

// Day of the month of the third Wednesday, from the weekday of the 1st (1 Sunday .. 7 Saturday).
std::int32_t thirdWednesday(std::int32_t weekdayOfFirst) {
    // The first Wednesday is day 5 - w, or 12 - w when the 1st falls after Wednesday; two weeks
    // more give days 15 to 21. A 1st on a Friday (6) gives 26 - 6 = 20.
    return weekdayOfFirst <= kWednesday ? 19 - weekdayOfFirst : 26 - weekdayOfFirst;
}

Date lastBusinessDayFrom24th(const Calendar& calendar, std::int32_t month, std::int32_t year) {
    Date d(24, month, year);
    while (!calendar.IsLastBusinessDayOfMonth(d, "")) ++d;
    return d;
}

bool isQuarterlyMarket(const std::string& market) {
    // The branch chain in the search ends in a plain else for "EURBOND", so a market added here
    // needs its own branch there.
    return market == "IMM" || market == "AU" || market == "NZ" || market == "NZBOND" || market == "AUBOND" ||
           market == "USTBOND" || market == "LIFFEBOND" || market == "EURBOND";
}

} // namespace

Date NextFutureRollDate(const Calendar& calendar, const std::string& market, const Date& date) {
    if (market == "CASH") {
        const Date monthEnd = date.EndOfMonth();
        if (date < monthEnd) return monthEnd;
        // Stepping from the 1st keeps the move inside the next month: 31 January goes to 1
        // January, 1 February, then the end of February.
        return Date(1, date.Month(), date.Year()).Advance(1, Months).EndOfMonth();
    }
    if (!isQuarterlyMarket(market)) KEZ_FAIL_IN("kez::Calendar::NextFutureRollDate", "Unknown money market");

    // Each round looks at one quarter month; the next round starts one month after the candidate,
    // which lies in a later quarter month. A candidate that a heavy holiday list pushed into an
    // earlier month could lead back to the same quarter, so the quarter is forced forward.
    Date from = date;
    std::int32_t lastQuarter = 0;
    for (;;) {
        std::int32_t year = from.Year();
        // Rounds up to March, June, September or December: January gives 3 / 3 * 3 = 3, and April
        // gives 6 / 3 * 3 = 6.
        std::int32_t month = ((from.Month() + 2) / 3) * 3;
        if (year * 12 + month <= lastQuarter) {
            // A December key is year * 12 + 12, so its remainder is 0 and its quotient is already
            // the next year: the result is March of that year.
            month = lastQuarter % 12 + 3;
            year = lastQuarter / 12;
            if (month > 12) {
                month -= 12;
                ++year;
            }
            from = Date(1, month, year);
        }
        lastQuarter = year * 12 + month;
        const Date first(1, month, year);
        const std::int32_t w = first.Weekday();

        Date candidate;
        if (market == "IMM") {
            candidate = Date(thirdWednesday(w), month, year);
        } else if (market == "AU") {
            // The first Friday is day 7 - w, or the 7th when the 1st is a Saturday (7); one week
            // more gives days 8 to 14.
            candidate = Date(w < 7 ? 14 - w : 14, month, year);
        } else if (market == "NZ" || market == "NZBOND") {
            candidate = Date(10, month, year);
            while (candidate.Weekday() != kWednesday) ++candidate;
        } else if (market == "AUBOND") {
            candidate = calendar.Adjust(Date(15, month, year), Following, "");
        } else if (market == "USTBOND") {
            candidate = calendar.AddBusinessDays(lastBusinessDayFrom24th(calendar, month, year), -7, "");
        } else if (market == "LIFFEBOND") {
            candidate = calendar.AddBusinessDays(lastBusinessDayFrom24th(calendar, month, year), -2, "");
        } else { // EURBOND
            // The 10th is moved to a business day first, and the two days are counted back from
            // there.
            candidate = calendar.AddBusinessDays(calendar.Adjust(Date(10, month, year), Following, ""), -2, "");
        }
        // Strict, so a date that is itself a roll gets the following one: for "IMM", 20 March 2024
        // leads to 19 June 2024.
        if (from < candidate) return candidate;
        from = candidate.Advance(1, Months);
    }
}

Date NextCommodityDeliveryDate(const std::string& market, const Date& date) {
    if (market != "LME") KEZ_FAIL_IN("kez::Calendar::NextCommodityDeliveryDate", "Unknown commodity market");
    Date from = date;
    for (;;) {
        const Date first(1, from.Month(), from.Year());
        const Date candidate(thirdWednesday(first.Weekday()), first.Month(), first.Year());
        if (!(candidate < from)) return candidate;
        // Restarting from the 1st means the next candidate, the 15th at the earliest, is accepted,
        // so there are at most two rounds.
        from = first.Advance(1, Months);
    }
}

Date MonthEnd(const Date& date) { return date.EndOfMonth(); }

Date NextFriday(const Date& date) {
    // Takes at most six steps.
    Date d = date;
    while (d.Weekday() != kFriday) ++d;
    return d;
}

} // namespace kez
