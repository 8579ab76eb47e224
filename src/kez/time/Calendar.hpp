#pragma once

#include "kez/core/ObjectInterface.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/SharedHolidays.hpp"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kez {

namespace detail {
struct DaySet;
} // namespace detail

// Joins two path texts with one separator between them ("/" on this platform).
std::string joinPath(const std::string& directory, const std::string& relative);

// Holiday calendar: sorted holiday lists keyed by financial-centre code. Saturday and Sunday are
// non-business days everywhere. Centre codes are normalised wherever they enter: upper-cased and
// split at any of ",/|&-+.%$#" and blank, so "usd/cny" names "USD" and "CNY"; the pseudo-centre
// "Added" (holidays added by hand) keeps its spelling. "NONUSD" holds the union of every centre
// but "USD" and serves FX spot dates. An empty code text in a query means every centre; a centre
// the calendar lacks counts as one without holidays.
//
// Queries change nothing: a calendar may be queried from several threads at once. Each code text
// is resolved once into the business days of its centres, kept in a small cache beside the
// holidays. Copies are cheap: they share the holidays and what was resolved from them, and a
// change gives the changed calendar holidays of its own (copy on write) with an empty cache; a
// change itself must not overlap with other use of the same calendar object.
class Calendar : public virtual ObjectInterface {
public:
    using Holder = std::map<std::string, std::vector<Date>>;

    Calendar();
    // Loads the holiday file found next to the module (or named by KEZ_HOLIDAYS_PATH) into the
    // process table, then copies the named centres from it.
    explicit Calendar(const std::string& codes);
    explicit Calendar(const char* codes) : Calendar(std::string(codes ? codes : "")) {}
    // The holiday file the constructor from codes reads, for a module directory: the file named by
    // KEZ_HOLIDAYS_PATH when it can be read (a relative path is taken from the directory), else
    // the first "Holidays.txt" of the search list below the directory, else the one of the place
    // fixed at build time: the source tree's data folder when the directory is the build tree's
    // library folder, the installed data folder (<prefix>/share/kez beside <prefix>/lib) otherwise.
    // Raises the not-found error, listing every candidate tried, when none can be read.
    static std::string FindHolidayFile(const std::string& baseDirectory);
    Calendar(const Calendar& other);
    Calendar(Calendar&& other) noexcept;
    Calendar& operator=(const Calendar& other);
    Calendar& operator=(Calendar&& other) noexcept;
    ~Calendar() override;

    const std::type_info& GetTypeInfo() const override;
    // One column per centre, in key order, holding its holidays.
    ReportTable Report() const override;

    // Persistence of the holiday store (CalendarPersistence.cpp); default flat prefix "cl".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // A copy of the holder; its non-USD union starts empty.
    boost::shared_ptr<Calendar> Clone() const;
    void Reset();

    // Filling.
    void AddCentre(const std::string& code);
    void SetHolidays(const std::string& code, const std::vector<Date>& dates);
    // SetHolidays for each centre in turn, with the non-USD union rebuilt once at the end rather
    // than after every centre: many centres set one by one cost the square of their holidays.
    void SetHolidays(const std::vector<std::pair<std::string, std::vector<Date>>>& centres);
    void AddHolidays(const std::vector<Date>& dates);
    void RebuildNonUsd();

    // Queries of the holder.
    // The list of one centre; for a text naming several, their sorted union. Every named centre
    // must be held.
    std::vector<Date> Dates(const std::string& code) const;
    std::vector<std::string> CentreCodes(const Holder& holder = Holder()) const;
    int CentreCount() const;
    bool IsHolidayOf(const std::string& code, const Date& date) const;
    static std::vector<std::string> SplitCentreCodes(const std::string& text);
    // The named centres with copies of their lists (all centres for an empty text); a centre the
    // calendar lacks comes with an empty list and is not added to the calendar.
    Holder SelectCentres(const std::string& text) const;
    // Valid until this calendar's holidays change; copies return the same object until then.
    const Holder& HolidayMap() const { return m_calendarHolder.get(); }
    const std::vector<Date>& NonUsdHolidays() const { return m_nonUsdHolidays.get(); }
    // Differs from the version of any other set of holidays the process has held: what was
    // derived from a calendar of the same version holds for this one.
    std::uint64_t HolidayVersion() const { return m_calendarHolder.store().version; }
    // True when no code other than the pseudo-centres (or an empty code) is held.
    bool hasNoCentre() const;

    static DateAdjusterRule stringToDateAdjusterRule(const std::string& text);

    // Holiday files. A null bound means 2000-01-01 / 2060-12-31.
    void LoadHolidaysFromFile(const std::string& path, const std::string& delimiters, const Date& startDate,
                              const Date& endDate) const;
    static void LoadMurexHolidays(const std::string& path, const std::string& delimiters, const Date& startDate,
                                  const Date& endDate);
    std::string ExportHolidays(bool includeAll) const;

    // Business-day arithmetic.
    bool IsBusinessDay(const Date& date, const std::string& codes = "") const;
    Date Adjust(const Date& date, DateAdjusterRule rule, const std::string& codes = "") const;
    // Adjust(*d, rule, codes) in place for each date of [first, last), the codes resolved once.
    void Adjust(Date* first, Date* last, DateAdjusterRule rule, const std::string& codes = "") const;
    Date AddBusinessDays(const Date& date, int n, const std::string& codes = "") const;
    int BusinessDaysBetween(const Date& start, const Date& end, const std::string& codes = "") const;
    // Replaces the contents of `days` with the business days from `from` to `to`, both included, in
    // rising order: the days that stepping one business day at a time would visit, found with one
    // resolution of the codes. Dates outside the valid range are left out.
    void BusinessDaysIn(const Date& from, const Date& to, std::vector<Date>& days,
                        const std::string& codes = "") const;
    bool IsLastBusinessDayOfMonth(const Date& date, const std::string& codes = "") const;
    Date Advance(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth,
                 const std::string& codes = "") const;
    // The same step of `length` units over every centre, without building a period (schedule rolls).
    Date Advance(const Date& date, std::int32_t length, TimeUnit unit, bool endOfMonth, bool businessEndOfMonth) const;
    Date AddPeriod(const Date& date, const Period& tenor, DateAdjusterRule rule, bool endOfMonth,
                   bool businessEndOfMonth, const std::string& codes = "") const;
    Date AddPeriod(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth) const;
    Date AdvanceAdjusted(const Date& date, const Period& tenor, DateAdjusterRule rule, bool endOfMonth,
                         bool businessEndOfMonth) const;

    // Futures and commodity roll dates; see RollDates.hpp. The rolls inside them use every centre
    // of the calendar.
    Date NextFutureRollDate(const std::string& market, const Date& date) const;
    static Date NextCommodityDeliveryDate(const std::string& market, const Date& date);
    static Date MonthEnd(const Date& date);
    static Date NextFriday(const Date& date);

    // FX dates.
    Date ValueDate(const Date& date, bool forward, const std::string& codes = "") const;
    Date ValueDate(const Date& date, const Period& tenor, const std::string& codes, bool tenorEnd) const;
    Date FXODeliveryDate(const Date& date, const std::string& codes = "") const;
    Date FXOExpiryDate(const Date& deliveryDate, const std::string& codes = "") const;
    // (delivery, expiry) of an FX option quoted by tenor; a null spot date is computed.
    std::pair<Date, Date> FXODeliveryExpiryDates(const Date& referenceDate, const Period& tenor, const Date& spotDate,
                                                 const std::string& codes = "") const;
    Date FXODeliveryDateFromTenor(const Date& referenceDate, const Period& tenor, const Date& spotDate,
                                  const std::string& codes = "") const;
    Date FXOExpiryDateFromTenor(const Date& referenceDate, const Period& tenor, const Date& spotDate,
                                const std::string& codes = "") const;

protected:
    // Both read like the map and list they hold; assigning to them installs new ones.
    detail::SharedHolder m_calendarHolder;
    detail::SharedDates m_nonUsdHolidays;

    // Gives the calendar a fresh store of the same holidays (a new version, nothing resolved).
    // Assignments to m_calendarHolder do so already.
    void HolidaysChanged();

private:
    using DaySet = detail::DaySet;
    // The business days of a code text, and what keeps them alive when the cache did not take them.
    struct Resolved {
        const DaySet* days;
        std::shared_ptr<const DaySet> kept;
        const DaySet& operator*() const { return *days; }
    };

    // Adds the dates to the named centres of the holder; true when the non-USD union must be rebuilt.
    static bool addToCentres(Holder& holder, const std::string& code, const std::vector<Date>& dates);
    // Sets the "NONUSD" entry of the holder and the union member from the holder's other centres.
    void rebuildNonUsd(Holder& holder);
    // The business days of the centres the text names (all centres when it names none). They stay
    // valid until the holidays change.
    Resolved resolve(const std::string& codes) const;
    Resolved resolveAndCache(const detail::HolidayStore& store, const std::string& codes) const;
    Date advance(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth,
                 const DaySet& named) const;
    Date advance(const Date& date, std::int32_t length, TimeUnit unit, bool endOfMonth, bool businessEndOfMonth,
                 const DaySet& named) const;
    // Whether the text names the centre; a text naming none names every centre held.
    bool namesCentre(const std::string& codes, const char* centre) const;
};

} // namespace kez
