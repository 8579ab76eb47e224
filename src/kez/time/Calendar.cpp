#include "kez/time/Calendar.hpp"

// Construction, copies and the business-day arithmetic of a calendar. Its holiday files, its
// centres and the business days of a code text, and its FX dates are in CalendarHolidayFiles.cpp,
// CalendarCentres.cpp and CalendarFxDates.cpp.

#include "kez/time/CalendarDetail.hpp"
#include "kez/time/CalendarReport.hpp"
#include "kez/time/RollDates.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kez {

using namespace calendar_detail;

namespace {

// Third Wednesday of a month: the day from the weekday w (1 Sunday .. 7 Saturday) of its 1st.
Date thirdWednesdayOf(int month, int year) {
    const int w = Date(1, month, year).Weekday();
    return Date(w <= 4 ? 19 - w : 26 - w, month, year);
}

// The quarterly IMM date strictly after the date.
Date nextQuarterlyImmDate(const Date& date) {
    Date from = date;
    for (;;) {
        const int month = ((from.Month() + 2) / 3) * 3;
        const Date candidate = thirdWednesdayOf(month, from.Year());
        if (date < candidate) return candidate;
        from = candidate.Advance(1, Months);
    }
}

// The LME delivery date (third Wednesday of a month) on or after the date.
Date nextLmeDeliveryDate(const Date& date) {
    const Date candidate = thirdWednesdayOf(date.Month(), date.Year());
    if (!(candidate < date)) return candidate;
    const Date next = Date(1, date.Month(), date.Year()).Advance(1, Months);
    return thirdWednesdayOf(next.Month(), next.Year());
}

bool isMonthLike(std::int32_t length, TimeUnit unit) {
    return unit == Months || unit == Years || (unit == Days && length >= 30);
}

bool isMonthLike(const Period& tenor) { return isMonthLike(tenor.length(), tenor.units()); }

// The range errors of stepping a date past either end of the valid range, raised by the step itself.
[[noreturn]] void stepPastLastDate() {
    Date last(Date::MaxSerial);
    ++last;
    throw "unreachable"; // the step above throws
}

[[noreturn]] void stepPastFirstDate() {
    Date first(Date::MinSerial);
    --first;
    throw "unreachable";
}

using detail::DaySet;

// The last day of every month of the valid range, so that month ends are found without taking
// dates apart into year, month and day (and without the day after 2199-12-31).
const DaySet& calendarMonthEnds() {
    static const DaySet ends = [] {
        DaySet days;
        days.bits.fill(0);
        for (std::int32_t year = 1901; year <= 2199; ++year)
            for (std::int32_t month = 1; month <= 12; ++month) {
                const std::int32_t serial = Date(1, month, year).EndOfMonth().SerialNumber();
                days.bits[serial >> 6] |= 1ull << (serial & 63);
            }
        return days;
    }();
    return ends;
}

bool isCalendarMonthEnd(const Date& date) { return calendarMonthEnds().test(date.SerialNumber()); }

// Serials of the last and the first day of the month of a valid date.
std::int32_t monthEndOf(std::int32_t serial) { return calendarMonthEnds().firstIn(serial, Date::MaxSerial); }
std::int32_t monthStartOf(std::int32_t serial) {
    const std::int32_t previousEnd = calendarMonthEnds().lastIn(Date::MinSerial, serial - 1);
    return previousEnd == 0 ? Date::MinSerial : previousEnd + 1;
}

std::uint64_t nextStoreVersion() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The stores every calendar starts from: no centre at all, and the empty "Added" entry alone.
// Shared, so that making an empty calendar allocates nothing; one set per thread, because every
// copy and every release of a calendar counts its holders, and threads that make and drop curves
// by the thousand would otherwise all count on the same few words.
const std::shared_ptr<const detail::HolidayStore>& emptyStore() {
    static thread_local const auto store =
        std::make_shared<const detail::HolidayStore>(detail::HolidayStore::Holder());
    return store;
}

const std::shared_ptr<const detail::HolidayStore>& addedOnlyStore() {
    static thread_local const auto store =
        std::make_shared<const detail::HolidayStore>(detail::HolidayStore::Holder{{AddedCentre, {}}});
    return store;
}

const std::shared_ptr<const std::vector<Date>>& noDates() {
    static thread_local const auto dates = std::make_shared<const std::vector<Date>>();
    return dates;
}

} // namespace

namespace detail {

HolidayStore::HolidayStore(Holder centres) : holder(std::move(centres)), version(nextStoreVersion()) {}

HolidayStore::~HolidayStore() { delete cache.load(std::memory_order_acquire); }

SharedHolder::SharedHolder() : m_store(emptyStore()) {}

SharedHolder::SharedHolder(Holder centres) : m_store(std::make_shared<const HolidayStore>(std::move(centres))) {}

SharedHolder& SharedHolder::operator=(Holder centres) {
    m_store = std::make_shared<const HolidayStore>(std::move(centres));
    return *this;
}

SharedDates::SharedDates() : m_dates(noDates()) {}

SharedDates::SharedDates(std::vector<Date> dates)
    : m_dates(dates.empty() ? noDates() : std::make_shared<const std::vector<Date>>(std::move(dates))) {}

SharedDates& SharedDates::operator=(std::vector<Date> dates) {
    m_dates = dates.empty() ? noDates() : std::make_shared<const std::vector<Date>>(std::move(dates));
    return *this;
}

} // namespace detail

// ----------------------------------------------------------------------------------------------
// Construction and filling

Calendar::Calendar() : m_calendarHolder(addedOnlyStore()) {}

// Copies share the holidays and the business days resolved from them.
Calendar::Calendar(const Calendar& other) = default;

// A calendar moved from holds no centre.
Calendar::Calendar(Calendar&& other) noexcept
    : ObjectInterface(other), m_calendarHolder(std::move(other.m_calendarHolder)),
      m_nonUsdHolidays(std::move(other.m_nonUsdHolidays)) {
    other.m_calendarHolder = detail::SharedHolder(emptyStore());
    other.m_nonUsdHolidays = detail::SharedDates();
}

Calendar& Calendar::operator=(const Calendar& other) = default;

Calendar& Calendar::operator=(Calendar&& other) noexcept {
    if (this != &other) {
        m_calendarHolder = std::move(other.m_calendarHolder);
        m_nonUsdHolidays = std::move(other.m_nonUsdHolidays);
        other.m_calendarHolder = detail::SharedHolder(emptyStore());
        other.m_nonUsdHolidays = detail::SharedDates();
    }
    return *this;
}

Calendar::~Calendar() = default;

void Calendar::HolidaysChanged() { m_calendarHolder = Holder(m_calendarHolder.get()); }

const std::type_info& Calendar::GetTypeInfo() const { return typeid(Calendar); }

ReportTable Calendar::Report() const { return CalendarReport(*this); }

boost::shared_ptr<Calendar> Calendar::Clone() const {
    boost::shared_ptr<Calendar> copy(new Calendar());
    copy->m_calendarHolder = m_calendarHolder;
    return copy;
}

void Calendar::Reset() { m_calendarHolder = detail::SharedHolder(addedOnlyStore()); }

DateAdjusterRule Calendar::stringToDateAdjusterRule(const std::string& text) {
    return kez::stringToDateAdjusterRule(text);
}

// ----------------------------------------------------------------------------------------------
// Business-day arithmetic

namespace {

bool isBusinessDay(const Date& date, const DaySet& days) { return days.test(date.SerialNumber()); }

Date adjustBy(const Date& date, DateAdjusterRule rule, const DaySet& days) {
    if (date.IsNull()) throw "Can't adjust a null date";
    const std::int32_t serial = date.SerialNumber();
    switch (rule) {
    case Actual:
        return date;
    case Following: {
        const std::int32_t found = days.firstIn(serial, Date::MaxSerial);
        if (found == 0) stepPastLastDate();
        return Date(found);
    }
    case ModifiedFollowing: {
        if (days.test(serial)) return date;
        // Searched only up to the month's end: beyond it the preceding day is taken anyway.
        const std::int32_t found = days.firstIn(serial, monthEndOf(serial));
        return found != 0 ? Date(found) : adjustBy(date, Preceding, days);
    }
    case Preceding: {
        const std::int32_t found = days.lastIn(Date::MinSerial, serial);
        if (found == 0) stepPastFirstDate();
        return Date(found);
    }
    case ModifiedPreceding: {
        if (days.test(serial)) return date;
        const std::int32_t found = days.lastIn(monthStartOf(serial), serial);
        return found != 0 ? Date(found) : adjustBy(date, Following, days);
    }
    case IMM: return nextQuarterlyImmDate(date);
    case LME: return nextLmeDeliveryDate(date);
    }
    throw "Unknown adjusting rule";
}

// The date itself is never tested; every business day after (or before) it counts.
Date addBusinessDaysBy(const Date& date, std::int64_t n, const DaySet& days) {
    if (n == 0) return date;
    if (date.IsNull()) {
        // The first step from the null date leaves the valid range; that step raises its error.
        Date d = date;
        if (n > 0) ++d;
        else --d;
    }
    if (n > 0) {
        const std::int32_t found = days.nthAfter(date.SerialNumber(), n);
        if (found == 0) stepPastLastDate();
        return Date(found);
    }
    const std::int32_t found = days.nthBefore(date.SerialNumber(), -n);
    if (found == 0) stepPastFirstDate();
    return Date(found);
}

// The next business day is found over every centre of the calendar (`all`), not only the named
// ones; none left in the month is the same as one in a later month.
bool isLastBusinessDayOfMonthBy(const Date& date, const DaySet& named, const DaySet& all) {
    if (!isBusinessDay(date, named)) return false;
    const std::int32_t serial = date.SerialNumber();
    return all.firstIn(serial + 1, monthEndOf(serial)) == 0;
}

} // namespace

bool Calendar::IsBusinessDay(const Date& date, const std::string& codes) const {
    return isBusinessDay(date, *resolve(codes));
}

Date Calendar::Adjust(const Date& date, DateAdjusterRule rule, const std::string& codes) const {
    return adjustBy(date, rule, *resolve(codes));
}

void Calendar::Adjust(Date* first, Date* last, DateAdjusterRule rule, const std::string& codes) const {
    if (first == last) return;
    const Resolved resolved = resolve(codes);
    const DaySet& days = *resolved;
    for (; first != last; ++first) *first = adjustBy(*first, rule, days);
}

Date Calendar::AddBusinessDays(const Date& date, int n, const std::string& codes) const {
    return addBusinessDaysBy(date, n, *resolve(codes));
}

void Calendar::BusinessDaysIn(const Date& from, const Date& to, std::vector<Date>& days,
                              const std::string& codes) const {
    days.clear();
    const std::int32_t lo = std::max(from.SerialNumber(), Date::MinSerial);
    const std::int32_t hi = std::min(to.SerialNumber(), Date::MaxSerial);
    if (lo > hi) return;
    const Resolved resolved = resolve(codes);
    const DaySet& set = *resolved;
    // Word by word, each business day taken off its word with one bit scan.
    const std::int32_t lastWord = hi >> 6;
    for (std::int32_t w = lo >> 6; w <= lastWord; ++w) {
        std::uint64_t word = set.bits[w];
        if (w == lo >> 6) word &= ~0ull << (lo & 63);
        if (w == lastWord) word &= DaySet::upTo(hi & 63);
        for (; word != 0; word &= word - 1) days.push_back(Date((w << 6) + __builtin_ctzll(word)));
    }
}

int Calendar::BusinessDaysBetween(const Date& start, const Date& end, const std::string& codes) const {
    const Resolved resolved = resolve(codes);
    const DaySet& days = *resolved;
    if (!isBusinessDay(start, days)) throw "Input 1: Start Date is not a business day";
    if (!isBusinessDay(end, days)) throw "Input 2: End Date is not a business day";
    if (end < start) throw "End date must be on or after start date";
    // Each step to the next business day counts one: the business days after the start up to the end.
    return static_cast<int>(days.countIn(start.SerialNumber() + 1, end.SerialNumber()));
}

bool Calendar::IsLastBusinessDayOfMonth(const Date& date, const std::string& codes) const {
    return isLastBusinessDayOfMonthBy(date, *resolve(codes), *resolve(""));
}

Date Calendar::advance(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth,
                       const DaySet& named) const {
    return advance(date, tenor.length(), tenor.units(), endOfMonth, businessEndOfMonth, named);
}

Date Calendar::advance(const Date& date, std::int32_t length, TimeUnit unit, bool endOfMonth, bool businessEndOfMonth,
                       const DaySet& named) const {
    Date r = date.Advance(length, unit);
    if (!endOfMonth || !isMonthLike(length, unit)) return r;
    if (businessEndOfMonth) {
        const Resolved resolved = resolve("");
        const DaySet& all = *resolved;
        if (isLastBusinessDayOfMonthBy(date, named, all)) {
            r = adjustBy(r, ModifiedFollowing, named);
            while (!isLastBusinessDayOfMonthBy(r, named, all)) ++r;
        }
    } else if (isCalendarMonthEnd(date) && !isCalendarMonthEnd(r)) {
        r = Date(monthEndOf(r.SerialNumber()));
    }
    return r;
}

Date Calendar::Advance(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth,
                       const std::string& codes) const {
    return advance(date, tenor, endOfMonth, businessEndOfMonth, *resolve(codes));
}

Date Calendar::Advance(const Date& date, std::int32_t length, TimeUnit unit, bool endOfMonth,
                       bool businessEndOfMonth) const {
    const Resolved resolved = resolve(std::string());
    return advance(date, length, unit, endOfMonth, businessEndOfMonth, *resolved);
}

Date Calendar::AddPeriod(const Date& date, const Period& tenor, DateAdjusterRule rule, bool endOfMonth,
                         bool businessEndOfMonth, const std::string& codes) const {
    const Resolved resolved = resolve(codes);
    const DaySet& named = *resolved;
    return adjustBy(advance(date, tenor, endOfMonth, businessEndOfMonth, named), rule, named);
}

Date Calendar::AddPeriod(const Date& date, const Period& tenor, bool endOfMonth, bool businessEndOfMonth) const {
    const Resolved resolved = resolve("");
    const DaySet& all = *resolved;
    const Date r = advance(date, tenor, endOfMonth, businessEndOfMonth, all);
    return adjustBy(r, isMonthLike(tenor) ? ModifiedFollowing : Following, all);
}

Date Calendar::AdvanceAdjusted(const Date& date, const Period& tenor, DateAdjusterRule rule, bool endOfMonth,
                               bool businessEndOfMonth) const {
    const Resolved resolved = resolve("");
    const DaySet& all = *resolved;
    const Date x = advance(date, tenor, endOfMonth, businessEndOfMonth, all);
    const Date result = adjustBy(x, rule, all);
    return date < result ? result : adjustBy(x, Following, all);
}

// ----------------------------------------------------------------------------------------------
// Futures and commodity roll dates

Date Calendar::NextFutureRollDate(const std::string& market, const Date& date) const {
    return kez::NextFutureRollDate(*this, market, date);
}

Date Calendar::NextCommodityDeliveryDate(const std::string& market, const Date& date) {
    return kez::NextCommodityDeliveryDate(market, date);
}

Date Calendar::MonthEnd(const Date& date) { return kez::MonthEnd(date); }

Date Calendar::NextFriday(const Date& date) { return kez::NextFriday(date); }

} // namespace kez
