#include "kez/time/Frequency.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/core/LeadingInteger.hpp"
#include "kez/time/WordMatch.hpp"

#include <initializer_list>

namespace kez {

using detail::isOneOf;

namespace {

bool beginsWithOneOf(const std::string& text, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (text.rfind(p, 0) == 0) return true;
    return false;
}

// "<n>y" with n >= 2 as atoi reads it: a multi-year tenor is a single (zero-coupon) payment.
bool isMultiYearTenor(const std::string& text) {
    return text.size() >= 2 && text.back() == 'y' && detail::readLeadingInteger(text.substr(0, text.size() - 1)) >= 2;
}

} // namespace

std::string FrequencyToString(Frequency frequency) {
    switch (frequency) {
    case NoFrequency: return "NoFrequency";
    case Once: return "Once";
    case Annual: return "Annual";
    case Semiannual: return "Semiannual";
    case EveryFourthMonth: return "EveryFourthMonth";
    case Quarterly: return "Quarterly";
    case Bimonthly: return "Bimonthly";
    case Monthly: return "Monthly";
    case Fourweekly: return "Fourweekly";
    case Biweekly: return "Biweekly";
    case Weekly: return "Weekly";
    case Daily: return "Daily";
    case Continuous: return "Continuous";
    }
    KEZ_FAIL("'", static_cast<std::int32_t>(frequency), "' is an invalid Frequency");
}

Frequency longToFrequency(std::int32_t value) {
    switch (value) {
    case -1: case 0: case 1: case 2: case 3: case 4: case 6: case 12: case 13: case 26: case 52: case 260: case 365:
        return static_cast<Frequency>(value);
    default:
        KEZ_FAIL("'", value, "' is an invalid Frequency");
    }
}

Frequency stringToFrequency(const std::string& text) {
    const std::string t = trimBlanks(toLower(text));
    if (isOneOf(t, {"nofrequency", "nofreq", "-1", ""})) return NoFrequency;
    if (isOneOf(t, {"once", "zc", "0", "0od", "zero coupon"})) return Once;
    // The two-day texts "2 business day" and "+2 business day" have the "<n>y" shape but are 260.
    if (isMultiYearTenor(t) && !isOneOf(t, {"2 business day", "+2 business day"})) return Once;
    if (isOneOf(t, {"daily", "365", "d", "1d", "1od", "1 day ois", "1 business day"}) || beginsWithOneOf(t, {"1d"}))
        return Daily;
    if (isOneOf(t, {"2days", "260", "2d", "2 business day", "+2 business day"}) || beginsWithOneOf(t, {"2d"}))
        return static_cast<Frequency>(260);
    if (isOneOf(t, {"annual", "a", "1", "1y", "12m"}) || beginsWithOneOf(t, {"12m", "1y"})) return Annual;
    if (beginsWithOneOf(t, {"11m"})) return static_cast<Frequency>(-11);
    if (beginsWithOneOf(t, {"9m"})) return static_cast<Frequency>(-9);
    if (beginsWithOneOf(t, {"8m"})) return static_cast<Frequency>(-8);
    if (isOneOf(t, {"semi-annual", "semiannual", "s", "2", "6m", "180d"}) || beginsWithOneOf(t, {"6m", "180", "182"}))
        return Semiannual;
    if (beginsWithOneOf(t, {"5m"})) return static_cast<Frequency>(-5);
    if (isOneOf(t, {"everyfourthmonth", "3", "4m", "1x4m"}) || beginsWithOneOf(t, {"4m"})) return EveryFourthMonth;
    if (isOneOf(t, {"quarterly", "q", "4", "3m", "90d"}) || beginsWithOneOf(t, {"3m", "90", "91"})) return Quarterly;
    if (isOneOf(t, {"bimonthly", "6", "2m"}) || beginsWithOneOf(t, {"2m"})) return Bimonthly;
    if (isOneOf(t, {"monthly", "m", "12", "1m", "30d"}) || beginsWithOneOf(t, {"1m", "30"})) return Monthly;
    if (isOneOf(t, {"fourweekly", "13", "4w", "28d"}) || beginsWithOneOf(t, {"28"})) return Fourweekly;
    if (isOneOf(t, {"biweekly", "26", "2w"}) || beginsWithOneOf(t, {"2w"})) return Biweekly;
    if (isOneOf(t, {"weekly", "w", "52", "1w"}) || beginsWithOneOf(t, {"1w"})) return Weekly;
    if (isOneOf(t, {"continuous", "cont"})) return Continuous;
    KEZ_FAIL("'", t, "' is an invalid Frequency");
}

std::string frequencyIndexTag(Frequency frequency) {
    switch (frequency) {
    case Semiannual: return "6m";
    case Quarterly: return "3m";
    case Monthly: return "1m";
    case Daily: return "ois";
    default: return "std";
    }
}

} // namespace kez
