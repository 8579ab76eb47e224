/*
 * Builds a report from a calendar's holiday map, wrapping the dates of each centre as Any values.
 */
#include "kez/time/CalendarReport.hpp"

#include "kez/time/Calendar.hpp"

namespace kez {

ReportTable CalendarReport(const Calendar& calendar) {
    ReportTable report;
    for (const auto& [code, dates] : calendar.HolidayMap()) report[code] = std::vector<Any>(dates.begin(), dates.end());
    return report;
}

} // namespace kez
