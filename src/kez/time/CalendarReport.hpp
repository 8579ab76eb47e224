#pragma once

#include "kez/core/ObjectInterface.hpp"

namespace kez {

class Calendar;

// The report view of a calendar: one column per centre, in key order, holding its holiday dates
// in list order; a centre without holidays gives an empty column. Calendar::Report answers this.
ReportTable CalendarReport(const Calendar& calendar);

} // namespace kez
