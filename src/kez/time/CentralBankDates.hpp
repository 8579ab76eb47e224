#pragma once

#include "kez/time/Date.hpp"

#include <string>

namespace kez {

// The first policy-rate announcement day of the currency's central bank on or after the date.
// "USD", "EUR", "GBP", "JPY", "CHF", "CAD" and "NZD" come from built-in lists and give the null date
// once their list has ended; "AUD" follows its monthly rule and never gives the null date. Any
// other text throws "Central bank rate announcement dates not coded for this currency yet".
Date nextRateAnnouncementDate(std::string currency, const Date& date);

} // namespace kez
