#pragma once

// Argument readers shared by the Python-facing classes of every area.

#include <string>
#include <vector>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class MCalendar;

namespace arguments {

// A copy of the calendar of an MCalendar object, or of the calendar behind a live calendar handle;
// std::invalid_argument "MCalendar pointer is null" for a null object or handle, the calendar
// owners' errors for a stale or foreign handle. `where` names the method and argument.
Calendar calendarOf(MCalendar* calendar, const char* where);
Calendar calendarOf(void* calendar, const char* where);
// The same, an empty calendar standing for a null object or handle.
Calendar calendarOrEmpty(MCalendar* calendar, const char* where);
Calendar calendarOrEmpty(void* calendar, const char* where);

std::vector<Date> dates(const char* text);
std::vector<double> numbers(const char* text);
std::vector<int> integers(const char* text);
std::vector<bool> flags(const char* text);
// Tenors of a JSON array; text that is no JSON array of period texts raises std::invalid_argument
// naming `what`, instead of reading as no tenors.
std::vector<Period> tenors(const char* text, const char* what);

// True when the first quoted element of a JSON array text is longer than three characters (a date
// rather than a tenor); false without a quoted element.
bool looksLikeDateArray(const char* text);

} // namespace arguments
} // namespace kez
