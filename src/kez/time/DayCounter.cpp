#include "kez/time/DayCounter.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/HolidayTable.hpp"
#include "kez/time/Schedule.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace kez {

namespace {

constexpr const char* kNotImplemented = "Convention not implemented";

struct Alias {
    DayCounter::Convention convention;
    std::vector<const char*> texts;
};

// Other systems name the same convention in many ways. Each text names the convention it says:
// "30/360" alone keeps the ISDA variant that stored files were written with (the ISDA 2006
// definitions give it to bond basis, which "bond basis" and "360/360" name here). Texts for rules
// the library does not hold ("nl/360", the US rule "30/360 us" and "30u/360") are not listed, so
// that they are refused rather than read as a neighbour. The empty text names nothing. The lists
// are searched in this order.
const std::vector<Alias>& aliasTable() {
    static const std::vector<Alias> table = {
        {DayCounter::Act360,
         {"act360", "0", "actual360", "lin act/360", "act/360", "act/360.swap", "lin act/360 l+1", "lin act/360 cpn",
          "actual/360", "a360"}},
        {DayCounter::Act365Fixed,
         {"act365fixed", "1", "actual365", "act365", "exp act/365", "lin act/365", "act/365", "act/365.swap",
          "lin act/365 xcp", "lin act/365 cpn", "lin act/365 cp", "lin act/365 isd", "lin act/365 dis", "act/365f",
          "act365f", "a365f", "actual/365", "actual/365 (fixed)", "actual/365 fixed"}},
        {DayCounter::Thirty360,
         {"thirtye360", "2", "thirty360", "30360", "30e360", "lin 30e/360", "30/360.isma", "30/360.isma.swap",
          "lin 30/360 ism", "lin 30/360 cpn", "lin 30e/360 cpn", "30e/360", "eurobond basis"}},
        {DayCounter::ThirtyE360ISDA,
         {"thirtye360isda", "3", "lin 30/360 isda", "30/360", "30e/360 isda", "30e/360 (isda)"}},
        {DayCounter::ThirtyEPlus360, {"thirtyeplus360", "4", "30/360 xtr"}},
        {DayCounter::ThirtyU360, {"thirtyu360", "5", "lin 30/360", "bond basis", "360/360"}},
        {DayCounter::ActActISDA,
         {"actactisda", "6", "actact", "actualactual", "lin act/act", "lin act/act xtr", "act/act.isda",
          "act/act.isda.swap", "lin act/act isd", "lin act/act fcp", "l act/act ism 5", "lin act/act cad", "act/act",
          "act/act isda", "actual/actual", "actual/actual (isda)", "actual/actual isda"}},
        {DayCounter::ActActICMA, {"actacticma", "7", "act/act.isma", "act/act.swap"}},
        {DayCounter::Act365L, {"act365l", "8", "act/366", "act/366.swap"}},
        {DayCounter::ActActAFB, {"actactafb", "9", "act/act.france", "act/act afb", "actual/actual (afb)"}},
        {DayCounter::Act365Leap, {"act365leap", "10", "lin nl/365 xtr", "nl/365", "nl/365.swap"}},
        {DayCounter::ActActXTR, {"actactxtr", "11", "act/act xtr", "yld act/act xtr"}},
        {DayCounter::ActActICMAComplement,
         {"actacticmacomplement", "12", "lin act/act cp", "lin act/act cpn", "lin act/act ism", "lin act/act iss",
          "lin act/act xte"}},
        {DayCounter::Act252, {"act252", "13", "actual252", "lin act/252", "act/252", "yld bus/252 spb"}},
        {DayCounter::Act360Inclusive,
         {"act360inclusive", "14", "act/360.inclusive", "act360 inclusive", "act/360 inclusive"}},
        {DayCounter::Act365Inclusive,
         {"act365fixedinclusive", "15", "act365inclusive", "act/365.inclusive", "act/365 fixed inclusive",
          "act365 fixed inclusive"}},
        {DayCounter::NONE, {"none", "-1"}},
    };
    return table;
}

const char* conventionName(std::int32_t convention) {
    static const std::array<const char*, 16> names = {
        "Act360",     "Act365Fixed", "Thirty360",  "ThirtyE360ISDA",       "ThirtyEPlus360", "ThirtyU360",
        "ActActISDA", "ActActICMA",  "Act365L",    "ActActAFB",            "Act365Leap",     "ActActXTR",
        "ActActICMAComplement",      "Act252",     "Act360Inclusive",      "Act365Inclusive"};
    if (convention == DayCounter::NONE) return "NONE";
    if (convention >= 0 && convention < static_cast<std::int32_t>(names.size())) return names[convention];
    return nullptr;
}

enum class ThirtyRule { A, B, C, D };

// The leap-year rule is needed only for 28 February.
bool isMonthEnd(const Date::YMD& f) {
    if (f.month != 2) return f.day == Date::monthLength(f.month, false);
    return f.day == 29 || (f.day == 28 && !Date::isLeapYear(f.year));
}

// The fields of each date are computed once; every rule reads them from there. Reversed dates
// count the negative of the ordered count.
template <ThirtyRule Rule>
inline std::int32_t thirty360Count(const Date& date1, const Date& date2) {
    const bool reversed = date2 < date1;
    const Date::YMD a = (reversed ? date2 : date1).YearMonthDay();
    const Date::YMD b = (reversed ? date1 : date2).YearMonthDay();
    std::int32_t m2 = b.month;
    std::int32_t D1 = a.day, D2 = b.day;
    switch (Rule) {
    case ThirtyRule::A:
        D1 = a.day == 31 ? 30 : a.day;
        D2 = b.day == 31 ? 30 : b.day;
        break;
    case ThirtyRule::B:
        D1 = isMonthEnd(a) ? 30 : a.day;
        D2 = isMonthEnd(b) ? 30 : b.day;
        break;
    case ThirtyRule::C:
        D1 = a.day == 31 ? 30 : a.day;
        if (b.day == 31) {
            D2 = 1;
            ++m2;
        }
        break;
    case ThirtyRule::D:
        D1 = a.day == 31 ? 30 : a.day;
        if (b.day == 31 && (a.day == 30 || a.day == 31)) D2 = 30;
        break;
    }
    const std::int32_t count = ((b.year - a.year) * 12 + (m2 - a.month)) * 30 + D2 - D1;
    return reversed ? -count : count;
}

// Number of leap years from 1 to year (Gregorian rule).
constexpr std::int32_t gregorianLeapYearsUpTo(std::int32_t year) { return year / 4 - year / 100 + year / 400; }

// Number of 29 Februaries from 1901 up to and including the date.
std::int32_t leapDaysUpTo(const Date& date) {
    const Date::YearDay f = date.YearAndDayOfYear();
    const bool pastFebruary29 = f.yearLength == 366 && f.dayOfYear >= 31 + 29;
    return gregorianLeapYearsUpTo(f.year - 1) - gregorianLeapYearsUpTo(1900) + (pastFebruary29 ? 1 : 0);
}

// Number of 29 Februaries in (from, to], for from <= to. Every leap year counts: a list of
// selected years would make the count depend on the era of the dates.
std::int32_t leapDaysAfter(const Date& from, const Date& to) { return leapDaysUpTo(to) - leapDaysUpTo(from); }

// Number of 29 Februaries of the years firstYear to lastYear that fall in (from, to].
std::int32_t leapDaysIn(const Date& from, const Date& to, std::int32_t firstYear, std::int32_t lastYear) {
    std::int32_t count = 0;
    for (std::int32_t year = firstYear; year <= lastYear; ++year) {
        if (!Date::isLeapYear(year)) continue;
        const std::int32_t feb29 = Date::yearStart(year) + 31 + 29;
        if (feb29 > from.SerialNumber() && feb29 <= to.SerialNumber()) ++count;
    }
    return count;
}

std::int32_t act365LeapCount(const Date& date1, const Date& date2) {
    if (date2 < date1) return (date2 - date1) + leapDaysAfter(date2, date1);
    return (date2 - date1) - leapDaysAfter(date1, date2);
}

// The fixed year length of the conventions that divide their day count by one; 0 for the others.
double fixedYearLength(DayCounter::Convention convention) {
    switch (convention) {
    case DayCounter::Act360:
    case DayCounter::Thirty360:
    case DayCounter::ThirtyE360ISDA:
    case DayCounter::ThirtyEPlus360:
    case DayCounter::ThirtyU360:
    case DayCounter::Act360Inclusive:
        return 360.0;
    case DayCounter::Act365Fixed:
    case DayCounter::Act365Leap:
    case DayCounter::Act365Inclusive:
        return 365.0;
    default:
        return 0.0;
    }
}

// The coupon conventions need a reference period: the bare text `missing` names the convention
// when there is none; `function` is the caller that located errors name.
void requireCouponPeriod(const Date& nextCouponDate, Frequency frequency, const char* missing,
                         const char* function) {
    if (nextCouponDate.IsNull() || frequency == NoFrequency) throw missing;
    if (frequency == Once) KEZ_FAIL_IN(function, "Cannot day count with once frequency");
    if (frequency == Continuous) KEZ_FAIL_IN(function, "Cannot day count with continuous frequency");
}

constexpr const char* kIcmaWithoutCoupon =
    "Cannot use convention Act/Act (ICMA) without a next coupon date and a frequency";


// The holidays of "SYB" that Act252 counts with, kept between calls. They are taken from a
// calendar built from the holiday file exactly as a calendar of that centre would be, and kept
// with the generation of the process holiday table they were copied from. Any load that replaces
// the table, and any clear, moves the generation on, so the next call builds the list again; a
// holiday file that cannot be found fails that build with the calendar's own error. A file that
// changes on disk is seen once the table is reloaded.
class BusinessYearHolidays {
public:
    static std::shared_ptr<const std::vector<Date>> current() {
        static BusinessYearHolidays instance;
        const std::uint64_t generation = HolidayTable::instance().generation();
        const std::lock_guard<std::mutex> lock(instance.m_mutex);
        if (instance.m_holidays && instance.m_generation == generation) return instance.m_holidays;
        return instance.rebuild();
    }

private:
    // The list of a calendar built now. It is kept only when the table did not change while the
    // calendar was built: a table emptied or replaced meanwhile gives this call its answer but is
    // not remembered. The first build of a process loads the file itself and so moves the
    // generation on; one more build then finds the table loaded and keeps its list.
    std::shared_ptr<const std::vector<Date>> rebuild() {
        m_holidays.reset();
        std::shared_ptr<std::vector<Date>> holidays;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::uint64_t before = HolidayTable::instance().generation();
            Calendar calendar(Centre);
            const auto found = calendar.HolidayMap().find(Centre);
            holidays = std::make_shared<std::vector<Date>>();
            if (found != calendar.HolidayMap().end()) *holidays = found->second;
            std::sort(holidays->begin(), holidays->end());
            if (HolidayTable::instance().generation() == before) {
                m_holidays = holidays;
                m_generation = before;
                break;
            }
        }
        return holidays;
    }

    static constexpr const char* Centre = "SYB";
    std::mutex m_mutex;
    std::shared_ptr<const std::vector<Date>> m_holidays;
    std::uint64_t m_generation = 0;
};

bool isBusinessDay252(const Date& date, const std::vector<Date>& holidays) {
    const std::int32_t weekday = date.Weekday();
    return !date.IsNull() && weekday != 1 && weekday != 7 && !std::binary_search(holidays.begin(), holidays.end(), date);
}

// Monday-to-Friday days with serials 1 .. serial (serial 2 is a Monday).
std::int32_t weekdaysUpTo(std::int32_t serial) { return 5 * (serial / 7) + std::max(serial % 7 - 1, 0); }

// The business days after date1 up to date2, once both are moved onto business days (date1
// forwards, date2 backwards): the count that stepping from one business day to the next gives.
// Kept out of line, so that the calls of the plain conventions do not pay for its frame.
[[gnu::noinline]] std::int32_t businessDays252(const Date& date1, const Date& date2) {
    const auto holder = BusinessYearHolidays::current();
    const std::vector<Date>& holidays = *holder;
    Date from = date1, to = date2;
    while (!isBusinessDay252(from, holidays)) ++from;
    while (!isBusinessDay252(to, holidays)) --to;
    if (to < from) throw "End date must be on or after start date";
    std::int32_t count = weekdaysUpTo(to.SerialNumber()) - weekdaysUpTo(from.SerialNumber());
    const auto first = std::upper_bound(holidays.begin(), holidays.end(), from);
    const auto last = std::upper_bound(first, holidays.end(), to);
    for (auto it = first; it != last; ++it) {
        const std::int32_t weekday = it->Weekday();
        if (weekday != 1 && weekday != 7 && (it == first || *(it - 1) != *it)) --count;
    }
    return count;
}

} // namespace

DayCounter::DayCounter(std::int32_t convention) {
    if (!conventionName(convention)) KEZ_FAIL("'", convention, "' is an invalid day count convention.");
    m_convention = static_cast<Convention>(convention);
}

DayCounter::DayCounter(const std::string& text) : m_convention(stringToConvention(text)) {}

std::string DayCounter::ToString() const {
    const char* name = conventionName(m_convention);
    if (!name) KEZ_FAIL("'", static_cast<std::int32_t>(m_convention), "' is an invalid day count convention.");
    return name;
}

DayCounter::Convention DayCounter::stringToConvention(const std::string& text) {
    // Tabs and line ends at either end are blanks too: a text pasted from a sheet or a file keeps them.
    const std::string normalised = MUtilsText::trim(toLower(text));
    for (const Alias& alias : aliasTable())
        for (const char* candidate : alias.texts)
            if (normalised == candidate) return alias.convention;
    KEZ_FAIL("'", text, "' is an invalid day count convention.");
}

std::int32_t DayCounter::DayCount(const Date& date1, const Date& date2) const {
    switch (m_convention) {
    case Thirty360:
        return thirty360Count<ThirtyRule::A>(date1, date2);
    case ThirtyE360ISDA:
        return thirty360Count<ThirtyRule::B>(date1, date2);
    case ThirtyEPlus360:
        return thirty360Count<ThirtyRule::C>(date1, date2);
    case ThirtyU360:
        return thirty360Count<ThirtyRule::D>(date1, date2);
    case Act365Leap:
        return act365LeapCount(date1, date2);
    case Act360Inclusive:
    case Act365Inclusive:
        return (date2 - date1) + 1;
    case Act360:
    case Act365Fixed:
    case ActActISDA:
    case ActActICMA:
    case Act365L:
    case ActActAFB:
    case ActActXTR:
    case ActActICMAComplement:
    case Act252:
        return date2 - date1;
    default:
        throw kNotImplemented;
    }
}

double DayCounter::yearFraction(const Date& date1, const Date& date2, const Date& nextCouponDate,
                                Frequency frequency) const {
    switch (m_convention) {
    case Act360:
        return (date2 - date1) / 360.0;
    case Act365Fixed:
        return (date2 - date1) / 365.0;
    case Thirty360:
        return thirty360Count<ThirtyRule::A>(date1, date2) / 360.0;
    case ThirtyE360ISDA:
        return thirty360Count<ThirtyRule::B>(date1, date2) / 360.0;
    case ThirtyEPlus360:
        return thirty360Count<ThirtyRule::C>(date1, date2) / 360.0;
    case ThirtyU360:
        return thirty360Count<ThirtyRule::D>(date1, date2) / 360.0;
    case Act360Inclusive:
        return ((date2 - date1) + 1) / 360.0;
    case Act365Inclusive:
        return ((date2 - date1) + 1) / 365.0;
    case Act365Leap:
        return act365LeapCount(date1, date2) / 365.0;
    case ActActISDA:
        return actActISDAFraction(date1, date2);
    case ActActICMA:
        return ActActICMAYearFraction(date1, date2, nextCouponDate, frequency);
    case ActActICMAComplement:
        if (nextCouponDate.IsNull() || frequency == NoFrequency) throw kIcmaWithoutCoupon;
        return 1.0 / static_cast<double>(frequency) -
               ActActICMAYearFraction(date1, date2, nextCouponDate, frequency);
    case Act365L:
        return Act365LYearFraction(date1, date2, nextCouponDate, frequency);
    case ActActAFB:
        throw "ActActAFB convention not implemented";
    case ActActXTR: {
        const Date::YMD a = date1.YearMonthDay(), b = date2.YearMonthDay();
        std::int32_t n = b.year - a.year;
        if (b.month < a.month || (b.month == a.month && b.day < a.day)) --n;
        const std::int32_t anchorYear = a.year + n;
        const std::int32_t anchorDay = (a.month == 2 && a.day == 29 && !Date::isLeapYear(anchorYear)) ? 28 : a.day;
        const Date anchor(anchorDay, a.month, anchorYear);
        return n + (date2 - anchor) / 365.0;
    }
    case Act252:
        return businessDays252(date1, date2) / 252.0;
    default:
        throw kNotImplemented;
    }
}

double DayCounter::ActActICMAYearFraction(const Date& date1, const Date& date2, const Date& nextCouponDate,
                                          Frequency frequency) const {
    requireCouponPeriod(nextCouponDate, frequency, kIcmaWithoutCoupon, "kez::DayCounter::ActActICMAYearFraction");
    // An empty reference period would divide by zero days.
    if (nextCouponDate == date1)
        KEZ_FAIL("The next coupon date must differ from the start date (", date1, ")");
    return (date2 - date1) / (static_cast<double>(frequency) * (nextCouponDate - date1));
}

double DayCounter::Act365LYearFraction(const Date& date1, const Date& date2, const Date& nextCouponDate,
                                       Frequency frequency) const {
    requireCouponPeriod(nextCouponDate, frequency,
                        "Cannot use convention Act/365L without a next coupon date and a frequency",
                        "kez::DayCounter::Act365LYearFraction");
    // Annual coupons count 366 days when a 29 February up to the next coupon's year falls in the
    // period; other frequencies look at the next coupon's year alone.
    const bool leap = frequency == Annual ? leapDaysIn(date1, date2, date1.Year(), nextCouponDate.Year()) > 0
                                          : Date::isLeapYear(nextCouponDate.Year());
    return (date2 - date1) / (leap ? 366.0 : 365.0);
}

std::vector<double> DayCounter::YearFraction(const Schedule& startDates, const Schedule& endDates) const {
    const std::vector<Date>& starts = startDates.Dates();
    const std::vector<Date>& ends = endDates.Dates();
    if (starts.size() != ends.size())
        KEZ_FAIL("Number of start dates (", starts.size(), ") must equal number of end dates(", ends.size(), ")");
    std::vector<double> fractions;
    fractions.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) fractions.push_back(YearFraction(starts[i], ends[i]));
    return fractions;
}

std::vector<double> DayCounter::YearFractions(const Schedule& schedule) const {
    const std::vector<Date>& dates = schedule.Dates();
    std::vector<double> fractions;
    if (dates.size() < 2) return fractions;
    fractions.reserve(dates.size() - 1);
    for (std::size_t i = 1; i < dates.size(); ++i) fractions.push_back(YearFraction(dates[i - 1], dates[i]));
    return fractions;
}

Date DayCounter::YearFractionToDate(const Date& start, double t) const {
    if (!std::isfinite(t)) KEZ_FAIL("The year fraction must be a finite number");
    if (std::fabs(t) < 1e-14) return start;
    double basis = m_convention == Act252 ? 252.0 : fixedYearLength(m_convention);
    if (basis == 0.0) basis = 365.0;
    // Rounded half away from zero; a value far outside the date range is clipped so that the
    // serial stays an integer and the date constructor reports the range.
    double days = std::round(basis * t);
    const double limit = 1.0e6;
    if (days > limit) days = limit;
    if (days < -limit) days = -limit;
    const std::int32_t c = static_cast<std::int32_t>(days);
    // The two spare days of the bracket stop at the ends of the valid range, so that a date near
    // 2199-12-31 or 1901-01-01 can be found; a t beyond the range still fails below, when the far
    // end has to be pushed past it.
    Date low, high;
    if (t > 0) {
        low = start;
        high = Date(std::min(start.SerialNumber() + c + 2, Date::MaxSerial));
    } else {
        low = Date(std::max(start.SerialNumber() + c - 2, Date::MinSerial));
        high = start;
    }
    if (high < low) std::swap(low, high);
    // The bracket assumes basis days a year; 30/360 and business-day counts run slower than the
    // calendar over long spans, so the far end is pushed out until it encloses t.
    if (t > 0) {
        while (YearFraction(start, high) < t)
            high = Date(high.SerialNumber() + std::max<std::int32_t>(2, (high - low) / 16));
    } else {
        while (YearFraction(start, low) > t)
            low = Date(low.SerialNumber() - std::max<std::int32_t>(2, (high - low) / 16));
    }
    // Bisection over the serial gap: the 30/360 and inclusive day counts can exceed the gap of two
    // neighbouring dates, and a test on them would never end.
    while (high - low > 1) {
        const Date mid(low.SerialNumber() + (high - low) / 2);
        if (t > YearFraction(start, mid))
            low = mid;
        else
            high = mid;
    }
    const double lowDistance = std::fabs(YearFraction(start, low) - t);
    const double highDistance = std::fabs(YearFraction(start, high) - t);
    return highDistance < lowDistance ? high : low;
}

} // namespace kez
