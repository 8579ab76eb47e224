#pragma once

#include <cstdint>
#include <string>

namespace kez {

// Payments (or compounding periods) a year. The underlying type is fixed because a few unnamed
// values travel as frequencies too: 260 (two-day texts) and -5, -8, -9, -11 (the month tenors
// "5m", "8m", "9m", "11m" read by stringToFrequency).
enum Frequency : std::int32_t {
    NoFrequency = -1,
    Once = 0,
    Annual = 1,
    Semiannual = 2,
    EveryFourthMonth = 3,
    Quarterly = 4,
    Bimonthly = 6,
    Monthly = 12,
    Fourweekly = 13,
    Biweekly = 26,
    Weekly = 52,
    Daily = 365,
    Continuous = 366
};

// The name of a named value; anything else raises "'<value>' is an invalid Frequency".
std::string FrequencyToString(Frequency frequency);
// Accepts the named values except Continuous, plus 260.
Frequency longToFrequency(std::int32_t value);
// The tolerant reader of names, abbreviations, tenor and day texts.
Frequency stringToFrequency(const std::string& text);
// Tenor tag of the index paying at the frequency: "6m", "3m", "1m", "ois", else "std".
std::string frequencyIndexTag(Frequency frequency);

} // namespace kez
