#pragma once

// Python-facing date, calendar, day-counter and schedule classes. Dates come in as texts in any
// layout the date parser reads; single dates go out as "YYYY-MM-DD".
//
// Handles (getHandler) are type-registry handles of the core objects, recorded under their exact
// class for as long as the object behind them lives; a handle that comes back is resolved there
// before use, and one whose object is gone never resolves again.

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace kez {

class Calendar;
class Date;
class DayCounter;
class Schedule;

// Conversions between date texts, serial numbers and day offsets. The returned text lives in the
// object's own buffer until its next call, so one object must not be shared between threads.
class MDateFuntion {
public:
    MDateFuntion();

    const char* Add(const std::string& date, long n);
    long Date2Long(const std::string& date);
    const char* Date2Str(const std::string& date);
    const char* long2Date(long serial);

private:
    char m_buffer[16];
};

// Owns one shared core calendar. Every method runs under jniMutex. The calendar's handle (getHandler)
// is what other Python-facing classes take; it stays valid until Dispose or destruction.
class MCalendar {
public:
    // A calendar of no centre: every weekday is a business day.
    MCalendar();
    explicit MCalendar(const Calendar& calendar);
    explicit MCalendar(const std::string& codes);
    // An empty calendar given the holidays of one centre; the first text is not used.
    MCalendar(const std::string& unused, const std::string& code, const char* datesJson);
    // Centres from a JSON array of codes, with holidays either read from the holiday file at `data`
    // or given in `data` as a JSON array of date arrays, one per code in order.
    MCalendar(const char* codesJson, const char* data, bool fromFile);
    ~MCalendar();

    MCalendar(const MCalendar&) = delete;
    MCalendar& operator=(const MCalendar&) = delete;

    const char* AddBusinessDays(const std::string& date, long n, const std::string& codes = "");
    const char* AddPeriod(const std::string& date, const std::string& tenor, int rule, bool endOfMonth = false,
                          bool businessEndOfMonth = false, const std::string& codes = "");
    const char* AddPeriod(const std::string& date, const std::string& tenor, const std::string& codes = "");
    const char* Adjust(const std::string& date, int rule, const std::string& codes = "");
    const char* FXODeliveryDate(const std::string& date, const std::string& codes);
    const char* FXODeliveryDateFromTenor(const std::string& referenceDate, const std::string& tenor,
                                         const std::string& spotDate = "", const std::string& codes = "");
    const char* FXOExpiryDate(const std::string& date, const std::string& codes = "");
    const char* FXOExpiryDateFromTenor(const std::string& referenceDate, const std::string& tenor,
                                       const std::string& spotDate = "", const std::string& codes = "");
    const char* ValueDate(const std::string& date, const std::string& tenor, const std::string& codes = "",
                          bool tenorEnd = true);
    const char* ValueDate(const std::string& date, bool forward = true, const std::string& codes = "");
    bool IsBusinessDay(const std::string& date, const std::string& codes);

    int GetCalendarCodeCount();
    const char* GetCalendarCodes();
    int GetHolidayCount(const std::string& codes = "");
    const char* GetHolidayDates(const std::string& codes = "");
    const char* GetHolidaysFileText();
    void LoadHolidaysFromFile(const std::string& path);

    void* getHandler();
    // Releases this object's hold on the calendar; holders that share it keep it intact.
    void Dispose();

private:
    void adopt(const boost::shared_ptr<Calendar>& calendar);
    Calendar& held(const char* method);
    // The calendar, after checking that it holds every centre the code text names.
    Calendar& held(const char* method, const std::string& codes);
    const char* dateText(const Date& date);
    void release() noexcept;

    boost::shared_ptr<Calendar> m_ruvCal;
    char m_dateBuffer[16];
    std::string m_holidaysText;
    // The last code text found held by the calendar, and the calendar and centre count it was
    // checked against.
    std::string m_heldCodes;
    const Calendar* m_heldFor = nullptr;
    std::size_t m_heldCentres = 0;
};

class MSchedule;

// One day-count convention. A number that names no convention is accepted when the object is made
// and refused by every method that needs the convention.
class MDayCounter {
public:
    MDayCounter();
    explicit MDayCounter(int convention);
    explicit MDayCounter(const std::string& convention);
    ~MDayCounter();

    MDayCounter(const MDayCounter&) = delete;
    MDayCounter& operator=(const MDayCounter&) = delete;

    const char* ToString();
    double YearFraction(const std::string& start, const std::string& end);
    // Fractions of the periods of a schedule as a JSON array; "null" for no schedule.
    const char* YearFraction(MSchedule* schedule);
    const char* YearFraction(void* scheduleHandle);
    const char* YearFractionToDate(const std::string& start, double t);

    void* getHandler();
    MDayCounter* getInstance();
    void Dispose();

private:
    const DayCounter& held(const char* method);
    const char* fractions(const Schedule& schedule);
    void release() noexcept;

    bool m_live = true;
    int m_code;
    std::unique_ptr<DayCounter> m_dayCounter;
    char m_text[32];
};

// A coupon schedule, or none when it was built from a null calendar.
class MSchedule {
public:
    MSchedule();
    explicit MSchedule(const char* datesJson);
    MSchedule(const std::string& start, const std::string& end, int frequency, MCalendar* calendar, int rule,
              bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth, bool adjustFirstDate,
              bool adjustLastDate, const std::string& anchorDate, bool rollFromAdjustedDates);
    MSchedule(const std::string& start, const std::string& end, int frequency, void* calendarHandle, int rule,
              bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth, bool adjustFirstDate,
              bool adjustLastDate, const std::string& anchorDate, bool rollFromAdjustedDates);
    ~MSchedule();

    MSchedule(const MSchedule&) = delete;
    MSchedule& operator=(const MSchedule&) = delete;

    const char* dates();
    const char* asTimes(const std::string& referenceDate, bool clampNegative = false);
    void* getHandler();
    MSchedule* getInstance();

private:
    friend class MDayCounter;
    void build(const std::string& start, const std::string& end, int frequency, const Calendar& calendar, int rule,
               bool endOfMonth, bool longStub, bool endStub, bool businessEndOfMonth, bool adjustFirstDate,
               bool adjustLastDate, const std::string& anchorDate, bool rollFromAdjustedDates);

    std::unique_ptr<Schedule> m_schedule;
};

} // namespace kez
