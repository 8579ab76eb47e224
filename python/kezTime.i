// Dates, calendars, day counters and schedules, and the calendar-owner functions.

%{
#include "CalendarOwners.hpp"
#include "kezTime.hpp"
#include "kez/time/Calendar.hpp"
%}

%include "boost_shared_ptr.i"

// A core calendar reaches Python only through lockOwner, as a shared owner that lets go of the
// calendar when the Python object goes; it has no Python-facing operations of its own.
%shared_ptr(kez::Calendar)
namespace kez {
%nodefaultctor Calendar;
class Calendar {
public:
    ~Calendar();
};
}

%ignore kez::cloneCalendarFromHandle;
%include "CalendarOwners.hpp"
%include "kezTime.hpp"
