#pragma once

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// A coupon period measured in regular periods of its schedule, the rule by which an irregular
// first period earns its coupon: a short one (an issue between two roll dates) earns the part of
// the regular coupon that its days are of the regular period ending with it; a long one earns a
// whole coupon and the part of the regular period before that. `regularStart` is the end stepped
// back one period, `earlierStart` that date stepped back one more.
struct CouponPeriodShare {
    Date referenceStart; // start of the regular period that ends with the period
    double share = 1.0;  // the period's coupon in regular coupons
    Date earlierStart;   // of a long period: the start of the regular period before that one
};

inline CouponPeriodShare couponPeriodShare(const DayCounter& dayCounter, const Date& start, const Date& end,
                                           const Date& regularStart, const Date& earlierStart, bool regular) {
    CouponPeriodShare out;
    out.referenceStart = start;
    if (regular || start == regularStart || !(start < end)) return out;
    out.referenceStart = regularStart;
    const double reference = static_cast<double>(dayCounter.DayCount(regularStart, end));
    if (!(reference > 0.0)) return CouponPeriodShare{start, 1.0, Date()};
    if (regularStart < start) {
        out.share = static_cast<double>(dayCounter.DayCount(start, end)) / reference;
        return out;
    }
    const double before = static_cast<double>(dayCounter.DayCount(earlierStart, regularStart));
    out.share = before > 0.0 ? 1.0 + static_cast<double>(dayCounter.DayCount(start, regularStart)) / before : 1.0;
    out.earlierStart = earlierStart;
    return out;
}

// Whether a date is on the coupon grid rolled back from the maturity whole periods at once (as a
// schedule is generated, so that a clamped month end does not move the dates before it). Periods
// counted in days or weeks clamp nothing: every date is taken as on the grid.
inline bool onCouponGrid(const Calendar& calendar, bool monthEnd, const Period& p, const Date& date,
                         const Date& maturity) {
    if (p.units() != Months && p.units() != Years) return true;
    const int months = p.units() == Years ? 12 * p.length() : p.length();
    if (months <= 0 || !(date < maturity)) return true;
    const int between = (maturity.Year() - date.Year()) * 12 + (maturity.Month() - date.Month());
    for (int m = between / months; m <= between / months + 1; ++m) {
        if (calendar.Advance(maturity, Period(-m * months, Months), monthEnd, false) == date) return true;
    }
    return false;
}

// The first period of unadjusted accrual schedules, stepped on the calendar as the bond rolls
// its dates (month ends kept when `monthEnd`); a bond without coupon periods has none irregular.
inline CouponPeriodShare firstCouponPeriodShare(const Calendar& calendar, bool monthEnd, Frequency frequency,
                                                const DayCounter& dayCounter, const Schedule& starts,
                                                const Schedule& ends) {
    const std::vector<Date>& s = starts.Dates();
    const std::vector<Date>& e = ends.Dates();
    if (s.empty() || e.empty() || frequency == Once) return CouponPeriodShare{s.empty() ? Date() : s[0], 1.0, Date()};
    const Period p(frequency);
    if (p.length() <= 0) return CouponPeriodShare{s[0], 1.0, Date()};
    auto step = [&](const Date& d, int periods) {
        return calendar.Advance(d, Period(p.length() * periods, p.units()), monthEnd, false);
    };
    // A start that reaches the end rolled on only by the month-end clamp (29 August on to 28 February)
    // and is not on the grid rolled back from the maturity (28 August) is a stub.
    const bool rolledOn = step(s[0], 1) == e[0] && (s[0].DayOfMonth() <= e[0].DayOfMonth() ||
                                                    onCouponGrid(calendar, monthEnd, p, s[0], e.back()));
    return couponPeriodShare(dayCounter, s[0], e[0], step(e[0], -1), step(e[0], -2), rolledOn);
}

} // namespace kez
