#include "kez/time/Schedule.hpp"

#include "kez/core/Error.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace kez {

namespace {

void checkFrequency(Frequency frequency) {
    if (frequency == NoFrequency) KEZ_FAIL_IN("kez::Schedule::Schedule", "Cannot build a schedule with no frequency");
    if (frequency == Continuous)
        KEZ_FAIL_IN("kez::Schedule::Schedule", "Cannot build a schedule with continuous frequency");
}

bool isWeeklyOrDaily(Frequency frequency) {
    return frequency == Daily || frequency == Fourweekly || frequency == Biweekly || frequency == Weekly;
}

// A rolled date beyond the range of Date lies beyond the working bounds as well, so a failure of
// the date arithmetic there ends the rolling instead of failing a schedule whose own dates are
// all valid.
bool tryAdvance(const Calendar& calendar, const Date& anchor, std::int32_t length, TimeUnit unit, bool endOfMonth,
                bool businessEndOfMonth, Date& result) {
    try {
        result = calendar.Advance(anchor, length, unit, endOfMonth, businessEndOfMonth);
        return true;
    } catch (const Error&) {
        return false;
    } catch (const char*) {
        return false;
    }
}

} // namespace

Schedule::Schedule(std::vector<Date> dates) : m_dates(std::move(dates)) {}

Schedule::Schedule(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
                   DateAdjusterRule rule, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
                   bool adjustFirstDate, bool adjustLastDate, const Date& anchorDate, bool rollFromAdjustedDates) {
    checkFrequency(frequency);
    if (start > end) KEZ_FAIL("Cannot build a schedule with start(", start, ") > end(", end, ")");
    if (isWeeklyOrDaily(frequency)) endOfMonth = false;
    Generate(start, end, frequency, calendar, rule, endOfMonth, longStub, endStub, businessEndOfMonth, adjustFirstDate,
             adjustLastDate, anchorDate, rollFromAdjustedDates);
}

Schedule::Schedule(const Date& start, const Period& tenor, Frequency frequency, const Calendar& calendar,
                   DateAdjusterRule rule, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
                   bool adjustFirstDate, bool adjustLastDate, const Date& anchorDate, bool rollFromAdjustedDates) {
    checkFrequency(frequency);
    if (tenor.units() != Months && tenor.units() != Years) endOfMonth = false;
    const Date end = calendar.Advance(start, tenor, endOfMonth, businessEndOfMonth, "");
    Generate(start, end, frequency, calendar, rule, endOfMonth, longStub, endStub, businessEndOfMonth, adjustFirstDate,
             adjustLastDate, anchorDate, rollFromAdjustedDates);
}

namespace {

// The dates of a schedule before they are adjusted: the start, the rolled dates and the working
// end, with the stubs found. Nothing here depends on the roll rule unless the dates are rolled
// from adjusted bounds.
struct Rolled {
    std::vector<Date> dates;
    bool frontStub = false, backStub = false;
};

Rolled rollUnadjusted(const Date& start, const Date& S, const Date& E, const Period& period, Frequency frequency,
                      const Calendar& calendar, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
                      const Date& anchorDate) {
    Rolled r;
    r.dates.push_back(start);
    r.dates.push_back(E);
    if (frequency == Once) return r;
    const std::int32_t n = period.length();
    const TimeUnit unit = period.units();
    const Date anchor = !anchorDate.IsNull() ? anchorDate : (endStub ? S : E);
    const bool monthEnd = endOfMonth && (businessEndOfMonth ? calendar.IsLastBusinessDayOfMonth(anchor, "")
                                                            : anchor == anchor.EndOfMonth());
    // Every date is rolled from the anchor by a multiple of the period, never from the previous
    // date, so that month-end clamping does not drift. Rolled backward, the dates are gathered
    // latest first and turned round below.
    std::vector<Date> rolled{anchor};
    if (unit == Months || unit == Years) {
        // Room for every period of the working span (a hint only; far anchors grow the vector).
        const std::int64_t days = std::int64_t(E.SerialNumber()) - S.SerialNumber();
        const std::int64_t step = std::int64_t(std::max(n, 1)) * (unit == Years ? 365 : 28);
        if (days > 0) rolled.reserve(static_cast<std::size_t>(std::min<std::int64_t>(days / step + 2, 4096)));
    }
    const std::int32_t maxSteps = std::numeric_limits<std::int32_t>::max() / std::max(n, 1);
    for (std::int32_t k = 1; k < maxSteps; ++k) {
        Date d;
        if (endStub) {
            if (!tryAdvance(calendar, anchor, k * n, unit, monthEnd, businessEndOfMonth, d) || d > E) break;
        } else {
            if (!tryAdvance(calendar, anchor, -k * n, unit, monthEnd, businessEndOfMonth, d) || d < S) break;
        }
        rolled.push_back(d);
    }
    if (!endStub) std::reverse(rolled.begin(), rolled.end());

    // An anchor outside the period is rolled towards it from the far side; the dates it leaves
    // beyond the working bounds are not schedule dates. A start adjusted back before the given
    // start is such a bound and the anchor itself: it stays, to be taken below as the repeat of
    // the start it is.
    auto first = rolled.begin();
    auto last = rolled.end();
    while (first != last && *first < S) ++first;
    while (first != last && *(last - 1) > E) --last;

    if (first == last) {
    } else if (*first > start) {
        r.frontStub = true;
        if (longStub && (anchorDate.IsNull() || *first < anchorDate)) ++first;
    } else {
        ++first;
    }
    if (first != last) {
        if (*(last - 1) >= E) {
            --last;
        } else {
            r.backStub = true;
            if (longStub && (anchorDate.IsNull() || anchorDate < *(last - 1))) --last;
        }
    }
    r.dates.reserve(2 + static_cast<std::size_t>(last - first));
    r.dates.insert(r.dates.begin() + 1, first, last);
    return r;
}

void adjustRolled(std::vector<Date>& dates, const Calendar& calendar, DateAdjusterRule rule, bool adjustFirstDate,
                  bool adjustLastDate) {
    const std::size_t count = dates.size();
    if (count == 0) return;
    Date* first = dates.data() + (adjustFirstDate ? 0 : 1);
    Date* last = dates.data() + (adjustLastDate ? count : count - 1);
    if (first < last) calendar.Adjust(first, last, rule);
}

void sortUnique(std::vector<Date>& dates) {
    // Rolled dates adjusted in order mostly stay in order.
    if (!std::is_sorted(dates.begin(), dates.end())) std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
}

} // namespace

void Schedule::Generate(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
                        DateAdjusterRule rule, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
                        bool adjustFirstDate, bool adjustLastDate, const Date& anchorDate,
                        bool rollFromAdjustedDates) {
    // Looked up first so that an unknown frequency is refused even when the period is degenerate.
    const Period period = frequency == Once ? Period() : Period(frequency);

    std::vector<Date> dates;
    bool frontStub = false, backStub = false;

    const Date adjustedEnd = calendar.Adjust(end, rule, "");
    const Date adjustedStart = calendar.Adjust(start, rule, "");
    if (adjustedStart == adjustedEnd) {
        dates = {start, calendar.Adjust(end, Following, "")};
    } else {
        const Date S = rollFromAdjustedDates && adjustFirstDate ? adjustedStart : start;
        const Date E = rollFromAdjustedDates && adjustLastDate ? adjustedEnd : end;
        Rolled rolled = rollUnadjusted(start, S, E, period, frequency, calendar, endOfMonth, longStub, endStub,
                                       businessEndOfMonth, anchorDate);
        dates = std::move(rolled.dates);
        frontStub = rolled.frontStub;
        backStub = rolled.backStub;
        adjustRolled(dates, calendar, rule, adjustFirstDate, adjustLastDate);
    }

    sortUnique(dates);
    m_dates = std::move(dates);
    m_frontStubCreated = frontStub;
    m_backStubCreated = backStub;
}

std::pair<Schedule, Schedule> Schedule::UnderTwoRules(const Date& start, const Date& end, Frequency frequency,
                                                      const Calendar& calendar, DateAdjusterRule rule,
                                                      DateAdjusterRule otherRule, bool endOfMonth, bool longStub,
                                                      bool endStub, bool businessEndOfMonth, bool adjustFirstDate,
                                                      bool adjustLastDate, const Date& anchorDate) {
    checkFrequency(frequency);
    if (start > end) KEZ_FAIL("Cannot build a schedule with start(", start, ") > end(", end, ")");
    if (isWeeklyOrDaily(frequency)) endOfMonth = false;
    const Period period = frequency == Once ? Period() : Period(frequency);
    // A degenerate period under either rule takes the general path.
    if (rule == otherRule || calendar.Adjust(start, rule, "") == calendar.Adjust(end, rule, "") ||
        calendar.Adjust(start, otherRule, "") == calendar.Adjust(end, otherRule, "")) {
        std::pair<Schedule, Schedule> both;
        both.first.Generate(start, end, frequency, calendar, rule, endOfMonth, longStub, endStub, businessEndOfMonth,
                            adjustFirstDate, adjustLastDate, anchorDate, false);
        if (rule == otherRule) {
            both.second = both.first;
        } else {
            both.second.Generate(start, end, frequency, calendar, otherRule, endOfMonth, longStub, endStub,
                                 businessEndOfMonth, adjustFirstDate, adjustLastDate, anchorDate, false);
        }
        return both;
    }
    Rolled rolled = rollUnadjusted(start, start, end, period, frequency, calendar, endOfMonth, longStub, endStub,
                                   businessEndOfMonth, anchorDate);
    std::pair<Schedule, Schedule> both;
    both.second.m_dates = rolled.dates;
    adjustRolled(rolled.dates, calendar, rule, adjustFirstDate, adjustLastDate);
    sortUnique(rolled.dates);
    both.first.m_dates = std::move(rolled.dates);
    adjustRolled(both.second.m_dates, calendar, otherRule, adjustFirstDate, adjustLastDate);
    sortUnique(both.second.m_dates);
    both.first.m_frontStubCreated = both.second.m_frontStubCreated = rolled.frontStub;
    both.first.m_backStubCreated = both.second.m_backStubCreated = rolled.backStub;
    return both;
}

const std::type_info& Schedule::GetTypeInfo() const { return typeid(Schedule); }

ReportTable Schedule::Report() const {
    std::vector<Any> cells(m_dates.begin(), m_dates.end());
    return ReportTable{{"Dates", std::move(cells)}};
}

std::vector<double> datesToTimes(const std::vector<Date>& dates, const Date& base, bool clampNegative) {
    std::vector<double> times;
    times.reserve(dates.size());
    for (const Date& date : dates) {
        const double t = (date.SerialNumber() - base.SerialNumber()) / 365.0;
        times.push_back(clampNegative && t < 0.0 ? 0.0 : t);
    }
    return times;
}

Date addPeriod(const Calendar& calendar, const Date& date, const Period& period, bool endOfMonth,
               bool businessEndOfMonth) {
    return calendar.AddPeriod(date, period, endOfMonth, businessEndOfMonth);
}

} // namespace kez
