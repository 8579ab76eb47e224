#include "kez/time/Schedule.hpp"

#include "kez/core/Error.hpp"

#include <algorithm>
#include <deque>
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

void Schedule::Generate(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
                        DateAdjusterRule rule, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
                        bool adjustFirstDate, bool adjustLastDate, const Date& anchorDate,
                        bool rollFromAdjustedDates) {
    // Looked up first so that an unknown frequency is refused even when the period is degenerate.
    const Period period = frequency == Once ? Period() : Period(frequency);

    std::vector<Date> dates{start};
    bool frontStub = false, backStub = false;

    const Date adjustedEnd = calendar.Adjust(end, rule, "");
    const Date adjustedStart = calendar.Adjust(start, rule, "");
    if (adjustedStart == adjustedEnd) {
        dates.push_back(calendar.Adjust(end, Following, ""));
    } else {
        const Date S = rollFromAdjustedDates && adjustFirstDate ? adjustedStart : start;
        const Date E = rollFromAdjustedDates && adjustLastDate ? adjustedEnd : end;
        dates.push_back(E);

        if (frequency != Once) {
            const std::int32_t n = period.length();
            const TimeUnit unit = period.units();
            const Date anchor = !anchorDate.IsNull() ? anchorDate : (endStub ? S : E);
            const bool monthEnd = endOfMonth && (businessEndOfMonth ? calendar.IsLastBusinessDayOfMonth(anchor, "")
                                                                    : anchor == anchor.EndOfMonth());
            // Every date is rolled from the anchor by a multiple of the period, never from the
            // previous date, so that month-end clamping does not drift.
            std::deque<Date> rolled{anchor};
            const std::int32_t maxSteps = std::numeric_limits<std::int32_t>::max() / std::max(n, 1);
            for (std::int32_t k = 1; k < maxSteps; ++k) {
                Date d;
                if (endStub) {
                    if (!tryAdvance(calendar, anchor, k * n, unit, monthEnd, businessEndOfMonth, d) || d > E)
                        break;
                    rolled.push_back(d);
                } else {
                    if (!tryAdvance(calendar, anchor, -k * n, unit, monthEnd, businessEndOfMonth, d) || d < S)
                        break;
                    rolled.push_front(d);
                }
            }

            // An anchor outside the period is rolled towards it from the far side; the dates it
            // leaves beyond the working bounds are not schedule dates. A start adjusted back
            // before the given start is such a bound and the anchor itself: it stays, to be taken
            // below as the repeat of the start it is.
            while (!rolled.empty() && rolled.front() < S) rolled.pop_front();
            while (!rolled.empty() && rolled.back() > E) rolled.pop_back();

            if (rolled.empty()) {
            } else if (rolled.front() > start) {
                frontStub = true;
                if (longStub && (anchorDate.IsNull() || rolled.front() < anchorDate)) rolled.pop_front();
            } else {
                rolled.pop_front();
            }
            if (!rolled.empty()) {
                if (rolled.back() >= E) {
                    rolled.pop_back();
                } else {
                    backStub = true;
                    if (longStub && (anchorDate.IsNull() || anchorDate < rolled.back())) rolled.pop_back();
                }
            }
            dates.insert(dates.begin() + 1, rolled.begin(), rolled.end());
        }

        static const std::string everyCentre;
        const std::size_t count = dates.size();
        for (std::size_t i = 0; i < count; ++i)
            if ((i > 0 || adjustFirstDate) && (i + 1 < count || adjustLastDate))
                dates[i] = calendar.Adjust(dates[i], rule, everyCentre);
    }

    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    m_dates = std::move(dates);
    m_frontStubCreated = frontStub;
    m_backStubCreated = backStub;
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
