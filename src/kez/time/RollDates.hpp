#pragma once

#include "kez/time/Date.hpp"

#include <string>

namespace kez {

class Calendar;

// Futures and commodity roll dates. The markets are exact, case-sensitive texts; every roll
// inside them uses all centres of the calendar.

// The roll date of the money-market or bond futures market strictly after the date: "IMM" (third
// Wednesday of the quarter month), "AU" (second Friday), "NZ" and "NZBOND" (first Wednesday from
// the 10th), "AUBOND" (the 15th rolled Following), "USTBOND" and "LIFFEBOND" (seven and two
// business days before the last business day), "EURBOND" (two business days before the 10th
// rolled Following) and "CASH" (the end of the month). Any other market raises
// "Unknown money market".
Date NextFutureRollDate(const Calendar& calendar, const std::string& market, const Date& date);

// The delivery date of the commodity market ("LME": third Wednesday of the month) on or after
// the date. Any other market raises "Unknown commodity market".
Date NextCommodityDeliveryDate(const std::string& market, const Date& date);

// The last calendar day of the date's month.
Date MonthEnd(const Date& date);
// The date itself when it is a Friday, else the first Friday after it.
Date NextFriday(const Date& date);

} // namespace kez
