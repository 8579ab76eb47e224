#include "time/kezTime.hpp"

#include <boost/make_shared.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/HolidayTable.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/Schedule.hpp"
#include "GlobHandler.hpp"
#include "StaticParse.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"

namespace kez {

namespace {

// The text of a date in an object's own buffer; the longest text ("YYYY-MM-DD") needs 11 bytes.
template <std::size_t N>
const char* kezTimeWriteDate(char (&buffer)[N], const Date& date, const char* separator) {
    const std::string text = date.ToString(separator);
    if (text.size() >= sizeof buffer)
        throw std::runtime_error("date text longer than its buffer: " + text);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// Serial numbers arrive as Python integers; anything beyond 32 bits cannot be a date, and
// narrowing it first could land on a valid one.
std::int32_t serialFrom(long long value) {
    if (value < INT32_MIN || value > INT32_MAX)
        KEZ_FAIL_IN("kez::Date::Date", " Date (", value, ") outside of range.");
    return static_cast<std::int32_t>(value);
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ',';
        out += texts[i];
    }
    return out;
}

// The empty text reads as the null date, whose serial 0 lies before every valid date: a count of
// days from it is no year fraction, so it is refused rather than turned into a number.
void requireDate(const Date& date, const char* method, const char* what) {
    if (date.IsNull()) throw std::invalid_argument(std::string(method) + ": the " + what + " is empty");
}

// Date arithmetic reads the null date as serial 0 and counts days from it as from any other date:
// the empty text plus 45672 days would come out as 2025-01-15. Such a result is refused; an empty
// date that the arithmetic refuses by itself keeps that error.
const Date& countedFrom(const Date& start, const Date& result, const char* method, const char* what) {
    requireDate(start, method, what);
    return result;
}

bool isPseudoCentre(const std::string& code) { return code == "NONUSD" || code == "Added" || code == "ADDED"; }

// A centre missing from the holiday file would otherwise become a centre without holidays, and
// every date in it a business day.
void requireFileCentres(const std::string& codes) {
    for (const auto& code : Calendar::SplitCentreCodes(codes))
        if (!isPseudoCentre(code) && !HolidayTable::instance().hasCentre(code))
            throw std::invalid_argument("MCalendar::MCalendar: the financial centre '" + StaticParse::quoted(code) +
                                        "' is not in the holiday file");
}

// Likewise a query naming a centre the calendar does not hold would answer as if it had no holidays.
void requireHeldCentres(const Calendar& calendar, const std::string& codes, const char* method) {
    for (const auto& code : Calendar::SplitCentreCodes(codes))
        if (calendar.HolidayMap().count(code) == 0)
            KEZ_FAIL_IN(std::string("MCalendar::") + method, "Can't find the fincancial center code '",
                        StaticParse::quoted(code),
                        "' in the calendar");
}

} // namespace

// ---------------------------------------------------------------- MDateFuntion

MDateFuntion::MDateFuntion() { m_buffer[0] = '\0'; }

const char* MDateFuntion::Add(const std::string& date, long n) {
    const long long start = Date(date).SerialNumber();
    long long serial = 0;
    // A step near the ends of the 64-bit range must be refused, not wrapped round onto a valid date.
    if (__builtin_add_overflow(start, static_cast<long long>(n), &serial))
        KEZ_FAIL_IN("kez::Date::Date", " Date (", start, " + ", n, ") outside of range.");
    return kezTimeWriteDate(m_buffer, Date(serialFrom(serial)), "-");
}

long MDateFuntion::Date2Long(const std::string& date) { return Date(date).SerialNumber(); }

const char* MDateFuntion::Date2Str(const std::string& date) { return kezTimeWriteDate(m_buffer, Date(date), "/"); }

const char* MDateFuntion::long2Date(long serial) { return kezTimeWriteDate(m_buffer, Date(serialFrom(serial)), "-"); }

// ---------------------------------------------------------------- MCalendar

using Lock = std::lock_guard<std::recursive_mutex>;

void MCalendar::adopt(const boost::shared_ptr<Calendar>& calendar) {
    m_dateBuffer[0] = '\0';
    m_ruvCal = calendar;
    // Registered before its owner: a calendar made where a disposed one lived takes a new handle
    // first, so that no handle of the old calendar leads to this one (see lockOwner).
    TypeRegistry::instance().registerObject<Calendar>(m_ruvCal.get());
    registerOwner(m_ruvCal.get(), m_ruvCal);
}

MCalendar::MCalendar() { adopt(boost::make_shared<Calendar>()); }

MCalendar::MCalendar(const Calendar& calendar) { adopt(boost::make_shared<Calendar>(calendar)); }

MCalendar::MCalendar(const std::string& codes) {
    adopt(boost::make_shared<Calendar>(codes));
    try {
        requireFileCentres(codes);
    } catch (...) {
        release();
        throw;
    }
}

MCalendar::MCalendar(const std::string& /*unused*/, const std::string& code, const char* datesJson) {
    adopt(boost::make_shared<Calendar>());
    try {
        std::vector<Date> dates;
        StaticParse::parseVecDate(dates, datesJson);
        m_ruvCal->SetHolidays(code, dates);
    } catch (...) {
        release();
        throw;
    }
}

MCalendar::MCalendar(const char* codesJson, const char* data, bool fromFile) {
    adopt(boost::make_shared<Calendar>());
    try {
        std::vector<std::string> codes;
        StaticParse::parseVecString(codes, codesJson);
        if (fromFile) {
            m_ruvCal->LoadHolidaysFromFile(data ? data : "", ";", Date(), Date());
            for (const auto& code : codes) {
                requireFileCentres(code);
                m_ruvCal->AddCentre(code);
            }
            // As the calendar built from a code text: the non-USD union serves FX spot and expiry dates.
            m_ruvCal->RebuildNonUsd();
        } else {
            // Holiday data that is no array of date arrays is refused: read leniently, a missing
            // bracket or a flat list would build centres without holidays. Codes after the last row
            // (all codes, for a null or empty text) get none.
            std::vector<std::vector<Date>> rows = StaticParse::char2MatrixDate(data, "MCalendar::MCalendar (data)");
            std::vector<std::pair<std::string, std::vector<Date>>> centres;
            centres.reserve(codes.size());
            for (std::size_t i = 0; i < codes.size(); ++i)
                centres.emplace_back(codes[i], i < rows.size() ? std::move(rows[i]) : std::vector<Date>());
            m_ruvCal->SetHolidays(centres);
        }
    } catch (...) {
        release();
        throw;
    }
}

MCalendar::~MCalendar() {
    try {
        Lock guard(jniMutex());
        release();
    } catch (...) {
        // Only a failing mutex can get here; the holds are dropped without it.
        release();
    }
}

void MCalendar::release() noexcept {
    if (!m_ruvCal) return;
    const Calendar* address = m_ruvCal.get();
    try {
        TypeRegistry::instance().unregisterObject(address);
        forgetOwner(address);
    } catch (...) {
        // Mutex failures only; the shared pointer is released regardless.
    }
    m_ruvCal.reset();
    m_heldFor = nullptr;
}

Calendar& MCalendar::held(const char* method) {
    if (!m_ruvCal) throw std::runtime_error(std::string("MCalendar::") + method + ": m_ruvCal is null");
    return *m_ruvCal;
}

Calendar& MCalendar::held(const char* method, const std::string& codes) {
    Calendar& calendar = held(method);
    // Queries repeat their code text; splitting it again each time would cost more than the query.
    // The calendar's centres only ever grow while this object holds it, so a text once found held
    // stays held; the centre count guards against any other change.
    const std::size_t centres = calendar.HolidayMap().size();
    if (m_heldFor == &calendar && m_heldCentres == centres && codes == m_heldCodes) return calendar;
    requireHeldCentres(calendar, codes, method);
    m_heldFor = &calendar;
    m_heldCentres = centres;
    m_heldCodes = codes;
    return calendar;
}

const char* MCalendar::dateText(const Date& date) { return kezTimeWriteDate(m_dateBuffer, date, "-"); }

const char* MCalendar::AddBusinessDays(const std::string& date, long n, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("AddBusinessDays", codes);
    if (n < INT_MIN || n > INT_MAX)
        throw std::out_of_range("MCalendar::AddBusinessDays: " + std::to_string(n) + " business days is out of range");
    return dateText(calendar.AddBusinessDays(Date(date), static_cast<int>(n), codes));
}

const char* MCalendar::AddPeriod(const std::string& date, const std::string& tenor, int rule, bool endOfMonth,
                                 bool businessEndOfMonth, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("AddPeriod", codes);
    const Date start(date);
    const Date result = calendar.AddPeriod(start, Period(tenor), static_cast<DateAdjusterRule>(rule), endOfMonth,
                                           businessEndOfMonth, codes);
    return dateText(countedFrom(start, result, "MCalendar::AddPeriod", "date"));
}

const char* MCalendar::AddPeriod(const std::string& date, const std::string& tenor, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("AddPeriod", codes);
    const Date start(date);
    const Date result = calendar.AddPeriod(start, Period(tenor), Actual, false, false, codes);
    return dateText(countedFrom(start, result, "MCalendar::AddPeriod", "date"));
}

const char* MCalendar::Adjust(const std::string& date, int rule, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("Adjust", codes);
    return dateText(calendar.Adjust(Date(date), static_cast<DateAdjusterRule>(rule), codes));
}

const char* MCalendar::FXODeliveryDate(const std::string& date, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("FXODeliveryDate", codes);
    return dateText(calendar.FXODeliveryDate(Date(date), codes));
}

const char* MCalendar::FXODeliveryDateFromTenor(const std::string& referenceDate, const std::string& tenor,
                                                const std::string& spotDate, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("FXODeliveryDateFromTenor", codes);
    const Date reference(referenceDate);
    const Date result = calendar.FXODeliveryExpiryDates(reference, Period(tenor), Date(spotDate), codes).first;
    return dateText(countedFrom(reference, result, "MCalendar::FXODeliveryDateFromTenor", "reference date"));
}

const char* MCalendar::FXOExpiryDate(const std::string& date, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("FXOExpiryDate", codes);
    return dateText(calendar.FXOExpiryDate(Date(date), codes));
}

const char* MCalendar::FXOExpiryDateFromTenor(const std::string& referenceDate, const std::string& tenor,
                                              const std::string& spotDate, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("FXOExpiryDateFromTenor", codes);
    const Date reference(referenceDate);
    const Date result = calendar.FXODeliveryExpiryDates(reference, Period(tenor), Date(spotDate), codes).second;
    return dateText(countedFrom(reference, result, "MCalendar::FXOExpiryDateFromTenor", "reference date"));
}

const char* MCalendar::ValueDate(const std::string& date, const std::string& tenor, const std::string& codes,
                                 bool tenorEnd) {
    Lock guard(jniMutex());
    Calendar& calendar = held("ValueDate", codes);
    return dateText(calendar.ValueDate(Date(date), Period(tenor), codes, tenorEnd));
}

const char* MCalendar::ValueDate(const std::string& date, bool forward, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("ValueDate", codes);
    return dateText(calendar.ValueDate(Date(date), forward, codes));
}

bool MCalendar::IsBusinessDay(const std::string& date, const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("IsBusinessDay", codes);
    const Date day(date);
    // The null date would be answered as a day that is no business day, as if it were a holiday.
    requireDate(day, "MCalendar::IsBusinessDay", "date");
    return calendar.IsBusinessDay(day, codes);
}

int MCalendar::GetCalendarCodeCount() {
    Lock guard(jniMutex());
    return static_cast<int>(held("GetCalendarCodeCount").HolidayMap().size());
}

const char* MCalendar::GetCalendarCodes() {
    Lock guard(jniMutex());
    std::vector<std::string> codes;
    for (const auto& entry : held("GetCalendarCodes").HolidayMap()) codes.push_back(entry.first);
    return GlobHandler::instance().fillStr2k(joined(codes));
}

int MCalendar::GetHolidayCount(const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("GetHolidayCount");
    if (!codes.empty()) return static_cast<int>(calendar.Dates(codes).size());
    // Each centre counts its own holidays: a day closed in two centres counts twice.
    std::size_t count = 0;
    std::vector<std::string> centres;
    for (const auto& entry : calendar.HolidayMap()) centres.push_back(entry.first);
    for (const auto& centre : centres) count += calendar.Dates(centre).size();
    return static_cast<int>(count);
}

const char* MCalendar::GetHolidayDates(const std::string& codes) {
    Lock guard(jniMutex());
    Calendar& calendar = held("GetHolidayDates");
    std::vector<Date> dates;
    if (!codes.empty()) {
        dates = calendar.Dates(codes);
    } else {
        std::vector<std::string> centres;
        for (const auto& entry : calendar.HolidayMap()) centres.push_back(entry.first);
        for (const auto& centre : centres) {
            const std::vector<Date> own = calendar.Dates(centre);
            dates.insert(dates.end(), own.begin(), own.end());
        }
    }
    // Written straight into one text of the final length ("YYYY-MM-DD" and a comma each): no list
    // of texts, and no regrowth of the joined one.
    std::string text;
    text.reserve(dates.size() * 11);
    for (std::size_t i = 0; i < dates.size(); ++i) {
        if (i) text += ',';
        text += dates[i].ToString("-");
    }
    return GlobHandler::instance().fillStr2k(text);
}

const char* MCalendar::GetHolidaysFileText() {
    Lock guard(jniMutex());
    m_holidaysText = held("GetHolidaysFileText").ExportHolidays(false);
    return m_holidaysText.c_str();
}

void MCalendar::LoadHolidaysFromFile(const std::string& path) {
    Lock guard(jniMutex());
    held("LoadHolidaysFromFile").LoadHolidaysFromFile(path, ";", Date(), Date());
}

void* MCalendar::getHandler() {
    Lock guard(jniMutex());
    Calendar& calendar = held("getHandler");
    const TypeRegistry::Handle handle = TypeRegistry::instance().registerObject<Calendar>(&calendar);
    registerOwner(&calendar, m_ruvCal);
    return reinterpret_cast<void*>(handle);
}

void MCalendar::Dispose() {
    Lock guard(jniMutex());
    release();
}

} // namespace kez

namespace kez {

namespace {

const char* const kNullText = "null";

// The calendar behind a live handle issued for a Calendar; anything else is refused.
const Calendar& calendarBehind(void* handle) {
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(handle), address, entry) ||
        *entry.type != typeid(Calendar))
        KEZ_FAIL_IN("MSchedule::MSchedule", "MSchedule: calendar type error! Expected Calendar*");
    return *static_cast<const Calendar*>(address);
}

} // namespace

// ---------------------------------------------------------------- MDayCounter

MDayCounter::MDayCounter() : m_code(DayCounter::ActActISDA), m_dayCounter(new DayCounter()) { m_text[0] = '\0'; }

MDayCounter::MDayCounter(int convention) : m_code(convention) {
    m_text[0] = '\0';
    // A number that names no convention stays unbuilt; held() raises the day counter's own error.
    try {
        m_dayCounter.reset(new DayCounter(static_cast<std::int32_t>(convention)));
    } catch (const Error&) {
        m_dayCounter.reset();
    }
}

MDayCounter::MDayCounter(const std::string& convention) {
    // A text the table does not hold (the empty text among them) is a bad argument, named as given.
    try {
        m_dayCounter.reset(new DayCounter(convention));
    } catch (const Error& e) {
        throw std::invalid_argument(e.what());
    }
    m_code = m_dayCounter->convention();
    m_text[0] = '\0';
}

MDayCounter::~MDayCounter() { release(); }

void MDayCounter::release() noexcept {
    if (m_dayCounter) {
        try {
            TypeRegistry::instance().unregisterObject(m_dayCounter.get());
        } catch (...) {
            // Called from the destructor: an object the registry no longer holds needs no unregistering.
        }
    }
    m_dayCounter.reset();
}

const DayCounter& MDayCounter::held(const char* method) {
    if (!m_live) throw std::runtime_error(std::string("MDayCounter::") + method + ": day counter is null");
    if (!m_dayCounter) {
        // Raises the day counter's own invalid-convention error.
        static_cast<void>(DayCounter(static_cast<std::int32_t>(m_code)));
        throw std::runtime_error("MDayCounter::" + std::string(method) + ": no day counter");
    }
    return *m_dayCounter;
}

const char* MDayCounter::ToString() {
    const std::string name = held("ToString").ToString();
    if (name.size() >= sizeof m_text) throw std::runtime_error("MDayCounter::ToString: name too long: " + name);
    std::memcpy(m_text, name.c_str(), name.size() + 1);
    return m_text;
}

double MDayCounter::YearFraction(const std::string& start, const std::string& end) {
    const DayCounter& dayCounter = held("YearFraction");
    const Date first(start), last(end);
    requireDate(first, "MDayCounter::YearFraction", "start date");
    requireDate(last, "MDayCounter::YearFraction", "end date");
    return dayCounter.YearFraction(first, last, Date(), NoFrequency);
}

const char* MDayCounter::fractions(const Schedule& schedule) {
    return StaticParse::vecDoubleToText(held("YearFraction").YearFractions(schedule));
}

const char* MDayCounter::YearFraction(MSchedule* schedule) {
    held("YearFraction");
    if (schedule == nullptr || !schedule->m_schedule) return kNullText;
    return fractions(*schedule->m_schedule);
}

const char* MDayCounter::YearFraction(void* scheduleHandle) {
    held("YearFraction");
    if (scheduleHandle == nullptr) return kNullText;
    const Schedule* schedule = checkedCast<Schedule>(scheduleHandle, TypeSource::Registry, NullHandle::Reject,
                                                     "MDayCounter::YearFraction (schedule)", "Schedule*");
    return fractions(*schedule);
}

const char* MDayCounter::YearFractionToDate(const std::string& start, double t) {
    const DayCounter& dayCounter = held("YearFractionToDate");
    if (!std::isfinite(t))
        throw std::invalid_argument("MDayCounter::YearFractionToDate: the year fraction must be a finite number");
    const Date first(start);
    const Date result = dayCounter.YearFractionToDate(first, t);
    return kezTimeWriteDate(m_text, countedFrom(first, result, "MDayCounter::YearFractionToDate", "start date"), "-");
}

void* MDayCounter::getHandler() {
    const DayCounter& dayCounter = held("getHandler");
    return reinterpret_cast<void*>(TypeRegistry::instance().registerObject<DayCounter>(&dayCounter));
}

MDayCounter* MDayCounter::getInstance() { return this; }

void MDayCounter::Dispose() {
    release();
    m_live = false;
}

// ---------------------------------------------------------------- MSchedule

MSchedule::MSchedule() : m_schedule(new Schedule()) {}

MSchedule::MSchedule(const char* datesJson) {
    if (datesJson == nullptr || datesJson[0] == '\0') {
        m_schedule.reset(new Schedule());
        return;
    }
    std::vector<Date> dates;
    StaticParse::parseVecDate(dates, datesJson);
    for (std::size_t i = 0; i < dates.size(); ++i)
        if (dates[i].IsNull())
            throw std::invalid_argument("MSchedule::MSchedule: the date at index " + std::to_string(i) +
                                        " is empty");
    m_schedule.reset(new Schedule(std::move(dates)));
}

MSchedule::MSchedule(const std::string& start, const std::string& end, int frequency, MCalendar* calendar, int rule,
                     bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth, bool adjustFirstDate,
                     bool adjustLastDate, const std::string& anchorDate, bool rollFromAdjustedDates) {
    if (calendar == nullptr) return;
    std::unique_ptr<Calendar> copy;
    {
        Lock guard(jniMutex());
        // Copied under the lock, so that no Dispose in another thread can clear it half-way.
        copy.reset(new Calendar(calendarBehind(calendar->getHandler())));
    }
    build(start, end, frequency, *copy, rule, endOfMonth, longStub, endStub, businessEndOfMonth, adjustFirstDate,
          adjustLastDate, anchorDate, rollFromAdjustedDates);
}

MSchedule::MSchedule(const std::string& start, const std::string& end, int frequency, void* calendarHandle, int rule,
                     bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth, bool adjustFirstDate,
                     bool adjustLastDate, const std::string& anchorDate, bool rollFromAdjustedDates) {
    if (calendarHandle == nullptr) return;
    std::unique_ptr<Calendar> copy;
    {
        Lock guard(jniMutex());
        // Registered calendars are alive (MCalendar unregisters before it lets go), and under the lock
        // none can be disposed of while it is copied.
        copy.reset(new Calendar(calendarBehind(calendarHandle)));
    }
    build(start, end, frequency, *copy, rule, endOfMonth, longStub, endStub, businessEndOfMonth, adjustFirstDate,
          adjustLastDate, anchorDate, rollFromAdjustedDates);
}

void MSchedule::build(const std::string& start, const std::string& end, int frequency, const Calendar& calendar,
                      int rule, bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth,
                      bool adjustFirstDate, bool adjustLastDate, const std::string& anchorDate,
                      bool rollFromAdjustedDates) {
    const Date first(start), last(end), anchor(anchorDate);
    m_schedule.reset(new Schedule(first, last, static_cast<Frequency>(frequency), calendar,
                                  static_cast<DateAdjusterRule>(rule), endOfMonth, longStub, endStub,
                                  businessEndOfMonth, adjustFirstDate, adjustLastDate, anchor,
                                  rollFromAdjustedDates));
}

MSchedule::~MSchedule() {
    if (m_schedule) {
        try {
            TypeRegistry::instance().unregisterObject(m_schedule.get());
        } catch (...) {
            // A destructor must not throw: an object the registry no longer holds needs no unregistering.
        }
    }
}

const char* MSchedule::dates() {
    if (!m_schedule) return kNullText;
    return GlobHandler::instance().fillStr2k(StaticParse::vecDateToJson(m_schedule->Dates()));
}

const char* MSchedule::asTimes(const std::string& referenceDate, bool clampNegative) {
    if (!m_schedule) return kNullText;
    const Date reference(referenceDate);
    requireDate(reference, "MSchedule::asTimes", "reference date");
    return StaticParse::vecDoubleToText(datesToTimes(m_schedule->Dates(), reference, clampNegative));
}

void* MSchedule::getHandler() {
    if (!m_schedule) return nullptr;
    return reinterpret_cast<void*>(TypeRegistry::instance().registerObject<Schedule>(m_schedule.get()));
}

MSchedule* MSchedule::getInstance() { return this; }

} // namespace kez
