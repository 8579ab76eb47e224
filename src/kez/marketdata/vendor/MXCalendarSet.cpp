/*
 * Turns vendor tables into calendars and shifts dates by named conventions. A convention is
 * applied in one or two passes, each reading its settings from the conventions reader and choosing
 * a calendar to shift on. The reader's selected table is shared state: every pass selects its own
 * before reading. Built calendars are kept in the global object store, and a generation number per
 * name tells whether they still match the holiday tables.
 */
#include "kez/marketdata/vendor/MXCalendarSet.hpp"

#include <boost/make_shared.hpp>

#include <cstdlib>

#include "kez/core/Error.hpp"
#include "kez/persistence/ObjectStore.hpp"
#include "kez/time/HolidayTable.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

const char* const kMXCalendarCatalogue = "MX_CALENDARS";

// Only the first slash goes: "USD/EUR" becomes "USDEUR", "A/B/C" becomes "AB/C". GetCalendar also
// uses the result as its store key, so "USD/EUR" and "USDEUR" share one calendar.
std::string mxCalendarName(std::string name) {
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) name.erase(slash, 1);
    return name;
}

// Leading sign and digits; no digits count as 0.
int mxCalendarAmount(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Only the first character counts, and in upper case: "Yes" and "TRUE" are set, "yes" is not.
bool mxCalendarFlagSet(const std::string& flag) {
    return !flag.empty() && (flag[0] == '1' || flag[0] == 'Y' || flag[0] == 'T');
}

} // namespace

// An empty convention reads from the table already selected; an unknown one gives an empty text.
std::string MXCalendarSet::GetConventionValue(const std::string& column, const std::string& convention) {
    if (!convention.empty() && !conventions.SelectTable(convention)) return "";
    return conventions.GetValue(column, 1, "");
}

// Centres are added to a clone, not to the caller's base. Unlike GetCalendar, this adds centres
// without asking whether the holiday tables know them.
boost::shared_ptr<Calendar> MXCalendarSet::AddCalendarCentres(const boost::shared_ptr<Calendar>& base,
                                                              const std::string& name) {
    boost::shared_ptr<Calendar> result = base ? base->Clone() : boost::make_shared<Calendar>();
    if (name.empty()) return result;
    for (const std::string& centre : calendars.GetColumn("Centre", mxCalendarName(name)))
        if (!centre.empty()) result->AddCentre(centre);
    return result;
}

boost::shared_ptr<Calendar> MXCalendarSet::GetCalendar(const std::string& rawName) {
    if (rawName.empty()) return boost::make_shared<Calendar>();
    const std::string name = mxCalendarName(rawName);
    HolidayTable& holidays = HolidayTable::instance();
    // Vendor calendars are of no use without the holiday file: read it before building any.
    if (holidays.centreCount() == 0) Calendar loadsTheHolidayFile{std::string()};
    // Taken after the possible load above, so that the number describes the tables the calendar is
    // built from.
    const std::uint64_t generation = holidays.generation();
    const auto built = m_builtAt.find(name);
    if (built != m_builtAt.end() && built->second == generation) {
        try {
            return GlobalObjectStore->get<Calendar>(name, kMXCalendarCatalogue);
        } catch (...) {
            // Not stored (or replaced by another kind): built anew below.
        }
    }
    auto calendar = boost::make_shared<Calendar>();
    for (const std::string& centre : calendars.GetColumn("Centre", name))
        if (!centre.empty() && holidays.hasCentre(centre)) calendar->AddCentre(centre);
    GlobalObjectStore->StoreObject(name, calendar, kMXCalendarCatalogue);
    // Recorded only once storing has succeeded; a throw there leaves no new generation behind.
    m_builtAt[name] = generation;
    return calendar;
}

// An unknown convention or an empty amount leaves the date as it is.
Date MXCalendarSet::shiftOnce(const std::string& convention, const boost::shared_ptr<Calendar>& base,
                              const Date& date, bool secondPass) {
    if (!conventions.SelectTable(convention)) return date;
    const std::string check = conventions.GetValue("Calendar Check", 1, "");
    const std::string calendarName = conventions.GetValue("Calendar", 1, "");
    const std::string amount = conventions.GetValue("Adjustment Amount", 1, "");
    const std::string unit = conventions.GetValue("Adjustment Unit", 1, "");
    const std::string roll = conventions.GetValue("Date Convention", 1, "");
    if (amount.empty()) return date;
    boost::shared_ptr<Calendar> calendar;
    // "INTERNAL" ignores the base. The second pass takes the stored calendar, limited to known
    // centres; the first builds a fresh one.
    if (check == "INTERNAL")
        calendar = secondPass ? GetCalendar(calendarName) : AddCalendarCentres(boost::make_shared<Calendar>(), calendarName);
    else if (check == "EXTERNAL+")
        calendar = AddCalendarCentres(base, calendarName);
    else
        calendar = base ? base->Clone() : boost::make_shared<Calendar>();
    if (unit.empty() || unit == "BD") {
        int n = mxCalendarAmount(amount);
        // A zero shift still has to leave a non-business day: "0" on a closed Saturday becomes a
        // step of one business day.
        if (amount == "0" && !calendar->IsBusinessDay(date)) n = 1;
        if (date.IsNull()) KEZ_FAIL("Can't adjust a null date");
        return calendar->AddBusinessDays(date, n);
    }
    Period period;
    // Quarters and half-years are turned into months: "2" with "Q" is 6 months, "1" with "S" also
    // 6. Other units are joined to the amount, as in "3M".
    if (unit == "Q")
        period = Period(3 * mxCalendarAmount(amount), Months);
    else if (unit == "S")
        period = Period(6 * mxCalendarAmount(amount), Months);
    else
        period = Period(amount + unit);
    const DateAdjusterRule rule = roll.empty() ? Actual : Calendar::stringToDateAdjusterRule(roll);
    if (date.IsNull()) KEZ_FAIL("Can't adjust a null date");
    return calendar->Adjust(date + period, rule);
}

// With a relative shift, the shifter convention moves the date first and the named convention then
// starts from that result. Flag and shifter are copied out beforehand because shiftOnce selects
// another table.
Date MXCalendarSet::ApplyDateConvention(const std::string& convention, const boost::shared_ptr<Calendar>& base,
                                        const Date& date) {
    if (convention.empty()) return date;
    const std::string flag = GetConventionValue("Relative Shift Flag", convention);
    const std::string shifter = GetConventionValue("Relative Shifter", convention);
    if (mxCalendarFlagSet(flag) && !shifter.empty()) {
        const Date first = shiftOnce(shifter, base, date, false);
        return shiftOnce(convention, base, first, true);
    }
    return shiftOnce(convention, base, date, false);
}

} // namespace kez
