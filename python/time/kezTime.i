// Dates, calendars, day counters and schedules, and the calendar-owner functions.

%{
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"
#include "kez/time/Calendar.hpp"
%}

%include "boost_shared_ptr.i"
%include "time/kezTimeDocs.i"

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

// getInstance is "this object again": the Python object itself, so that the second reference keeps
// the object alive instead of pointing into it after the first one goes.
%feature("shadow") kez::MDayCounter::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MSchedule::getInstance %{
def getInstance(self):
    return self
%}
// Year fractions are asked for in bulk: the call goes straight to the flat wrapper (see kez.i), whose
// dispatch checks only the arguments that tell the overloads apart.
%feature("fastdispatch") kez::MDayCounter::YearFraction;
%feature("shadow") kez::MDayCounter::YearFraction %{
YearFraction = _instance_method(_kez.MDayCounter_YearFraction)
%}
%include "time/CalendarOwners.hpp"
%include "time/kezTime.hpp"
