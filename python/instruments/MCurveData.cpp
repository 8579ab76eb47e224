/*
 * Parses Python arguments into curve data records for calibration and collects their instruments
 * in a CalibrationSet. Each builder parses its arrays, creates one record and gives it to a
 * CurveDataHolder, which owns it and hands out a tracked handle. MCalibrationSet takes builders or
 * such handles through addData, which only queues a copy of the record. The instruments enter the
 * set when addEnd is called, so it has to follow the last addData. Maturities come as dates or as
 * tenors, chosen by a form number or by looking at the text.
 */
#include "instruments/MCurveData.hpp"

#include <stdexcept>
#include <string>

#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/CurveData.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// ---------------------------------------------------------------- CurveDataHolder

CurveDataHolder::CurveDataHolder() = default;

// The registration goes first, so that the handle is refused before the record is freed.
CurveDataHolder::~CurveDataHolder() { m_registration.reset(); }

// Takes ownership of a record made with new. The old registration is dropped before the old record
// is freed, so a handle given out earlier never refers to a deleted record; the new record is
// registered only when handOut is called.
void CurveDataHolder::reset(CurveData* record) {
    m_registration.reset();
    m_record.reset(record);
}

void* CurveDataHolder::handOut() {
    // Registered under the base type CurveData whichever builder made the record.
    // MCalibrationSet::addData(void*) checks for that same type, so a handle from any of the
    // builders here fits it.
    return handOutTracked<CurveData>(m_registration, m_record.get());
}

// Lets form 1 (dates) and 2 (tenors) pass and rejects the rest, for example 0 or 3. The
// constructors rely on this: once past it, they treat anything that is not 1 as tenors.
void requireForm(int form, const char* className) {
    if (form != 1 && form != 2)
        throw std::invalid_argument(std::string(className) + ": form must be 1 (dates) or 2 (tenors), got " +
                                    std::to_string(form));
}

namespace {

using bindinghelpers::dayCounterOf;

} // namespace

// ---------------------------------------------------------------- MDiroCurveData

MDiroCurveData::MDiroCurveData(int form, int dayCounter, const std::string& referenceDate, const char* maturities,
                               const char* quotes, const char* bumps, const char* uses)
    : MDiroCurveData(form, dayCounter, referenceDate, maturities, quotes, bumps, uses, static_cast<void*>(nullptr)) {}

// Does the work for both overloads; the one without a calendar delegates here with a null pointer.
MDiroCurveData::MDiroCurveData(int form, int dayCounter, const std::string& referenceDate, const char* maturities,
                               const char* quotes, const char* bumps, const char* uses, void* calendar) {
    requireForm(form, "MDiroCurveData");
    const Date reference(referenceDate);
    const std::vector<double> rates = arguments::numbers(quotes);
    const std::vector<double> shifts = arguments::numbers(bumps);
    const std::vector<bool> used = arguments::flags(uses);
    const DayCounter counter = dayCounterOf(dayCounter);
    // Dates need no calendar, so this form returns before the calendar argument is even looked at.
    // A calendar passed along with form 1 has no effect.
    if (form == 1) {
        m_data.reset(new DiroCurveData(counter, reference, arguments::dates(maturities), rates, shifts, used));
        return;
    }
    const Calendar held = arguments::calendarOrEmpty(calendar, "MDiroCurveData::MDiroCurveData (calendar)");
    // Tenors have to be turned into dates, hence the calendar and the roll rule. Modified
    // Following moves a non-business day forward unless that enters the next month, in which case
    // it moves back: a Saturday the 31st becomes Friday the 30th.
    m_data.reset(new DiroCurveData(counter, reference, arguments::tenors(maturities, "maturities"), rates, shifts,
                                   used, held, ModifiedFollowing, true, false));
}

void* MDiroCurveData::getHandler() { return m_data.handOut(); }

// ---------------------------------------------------------------- MDiroFutureCurveData

MDiroFutureCurveData::MDiroFutureCurveData(int form, int dayCounter, const char* startDates, const char* maturities,
                                           const char* prices, const char* convexities, const char* bumps,
                                           const char* uses) {
    requireForm(form, "MDiroFutureCurveData");
    // Start dates are read as dates in both forms; the form decides only how the maturities are
    // read.
    const std::vector<Date> starts = arguments::dates(startDates);
    const std::vector<double> quotes = arguments::numbers(prices);
    const std::vector<double> adjustments = arguments::numbers(convexities);
    const std::vector<double> shifts = arguments::numbers(bumps);
    const std::vector<bool> used = arguments::flags(uses);
    const DayCounter counter = dayCounterOf(dayCounter);
    // This builder has no calendar argument, so the tenor form passes a default-constructed
    // Calendar with the same roll rule and flags as MDiroCurveData.
    if (form == 1)
        m_data.reset(new DiroFutureCurveData(counter, starts, arguments::dates(maturities), quotes, adjustments,
                                             shifts, used));
    else
        m_data.reset(new DiroFutureCurveData(counter, starts, arguments::tenors(maturities, "maturities"), quotes,
                                             adjustments, shifts, used, Calendar(), ModifiedFollowing, true, false));
}

void* MDiroFutureCurveData::getHandler() { return m_data.handOut(); }

// ---------------------------------------------------------------- MFRACurveData

namespace {

// Shared by both MFRACurveData constructors, which differ only in how the calendar arrives. The
// result is a raw pointer from new that the caller must own; both hand it straight to
// m_data.reset. The parsing comes before the allocation, so an exception there leaves nothing to
// free.
FRACurveData* fraRecord(const std::string& referenceDate, const char* labels, const char* quotes, int dayCounter,
                        const char* bumps, const char* uses, const Calendar& calendar, unsigned long dateFlags,
                        bool endFromReference, int adjusterRule, bool businessEndOfMonth, bool isUpfrontPayment,
                        double notional) {
    std::vector<std::string> names;
    StaticParse::parseVecString(names, labels);
    const std::vector<double> rates = arguments::numbers(quotes);
    const std::vector<double> shifts = arguments::numbers(bumps);
    const std::vector<bool> used = arguments::flags(uses);
    const Date reference(referenceDate);
    // The labels go in as plain strings, not as parsed tenors or dates. Where unsigned long has 64
    // bits, only the low 32 bits of dateFlags get through the cast. The adjusterRule number has to
    // be one of the DateAdjusterRule values.
    return new FRACurveData(reference, names, rates, dayCounterOf(dayCounter), shifts, used, calendar,
                            static_cast<unsigned>(dateFlags), endFromReference,
                            static_cast<DateAdjusterRule>(adjusterRule), businessEndOfMonth, isUpfrontPayment,
                            notional);
}

} // namespace

MFRACurveData::MFRACurveData(const std::string& referenceDate, const char* labels, const char* quotes, int dayCounter,
                             const char* bumps, const char* uses, MCalendar* calendar, unsigned long dateFlags,
                             bool endFromReference, int adjusterRule, bool businessEndOfMonth, bool isUpfrontPayment,
                             double notional) {
    // The calendar is resolved through calendarOf, not the calendarOrEmpty used by the deposit and
    // overnight builders, and before any of the arrays is parsed.
    const Calendar held = arguments::calendarOf(calendar, "MFRACurveData::MFRACurveData (calendar)");
    m_data.reset(fraRecord(referenceDate, labels, quotes, dayCounter, bumps, uses, held, dateFlags, endFromReference,
                           adjusterRule, businessEndOfMonth, isUpfrontPayment, notional));
}

MFRACurveData::MFRACurveData(const std::string& referenceDate, const char* labels, const char* quotes, int dayCounter,
                             const char* bumps, const char* uses, void* calendar, unsigned long dateFlags,
                             bool endFromReference, int adjusterRule, bool businessEndOfMonth, bool isUpfrontPayment,
                             double notional) {
    // Same steps as the overload above, but the calendar is an opaque handle; the pointer type
    // picks the matching calendarOf.
    const Calendar held = arguments::calendarOf(calendar, "MFRACurveData::MFRACurveData (calendar)");
    m_data.reset(fraRecord(referenceDate, labels, quotes, dayCounter, bumps, uses, held, dateFlags, endFromReference,
                           adjusterRule, businessEndOfMonth, isUpfrontPayment, notional));
}

void* MFRACurveData::getHandler() { return m_data.handOut(); }

// ---------------------------------------------------------------- MOvernightRateCurveData

namespace {

// Common to the three overnight constructors, which settle beforehand whether the maturities are
// dates. The calendar reaches the record only in the tenor case. As with fraRecord, the caller
// must take ownership of the returned pointer.
OvernightRateCurveData* overnightRecord(bool fromDates, int dayCounter, const std::string& referenceDate,
                                        const char* maturities, const char* quotes, const char* bumps,
                                        const char* uses, const Calendar& calendar) {
    const DayCounter counter = dayCounterOf(dayCounter);
    const Date reference(referenceDate);
    const std::vector<double> rates = arguments::numbers(quotes);
    const std::vector<double> shifts = arguments::numbers(bumps);
    const std::vector<bool> used = arguments::flags(uses);
    if (fromDates)
        return new OvernightRateCurveData(counter, reference, arguments::dates(maturities), rates, shifts, used);
    return new OvernightRateCurveData(counter, reference, arguments::tenors(maturities, "maturities"), rates, shifts,
                                      used, calendar);
}

} // namespace

MOvernightRateCurveData::MOvernightRateCurveData(int form, int dayCounter, const std::string& referenceDate,
                                                 const char* maturities, const char* quotes, const char* bumps,
                                                 const char* uses) {
    requireForm(form, "MOvernightRateCurveData");
    // No calendar can be given with an explicit form, so form 2 works with a default-constructed
    // one.
    m_data.reset(overnightRecord(form == 1, dayCounter, referenceDate, maturities, quotes, bumps, uses, Calendar()));
}

MOvernightRateCurveData::MOvernightRateCurveData(int dayCounter, const std::string& referenceDate,
                                                 const char* maturities, const char* quotes, const char* bumps,
                                                 const char* uses, MCalendar* calendar) {
    // There is no form argument here: the maturities text itself decides between dates and tenors.
    // The answer is kept in one variable because both the calendar lookup and the record depend on
    // it and must agree.
    const bool fromDates = arguments::looksLikeDateArray(maturities);
    const Calendar held = fromDates ? Calendar()
                                    : arguments::calendarOrEmpty(calendar,
                                                                 "MOvernightRateCurveData::MOvernightRateCurveData (calendar)");
    m_data.reset(overnightRecord(fromDates, dayCounter, referenceDate, maturities, quotes, bumps, uses, held));
}

MOvernightRateCurveData::MOvernightRateCurveData(int dayCounter, const std::string& referenceDate,
                                                 const char* maturities, const char* quotes, const char* bumps,
                                                 const char* uses, void* calendar) {
    const bool fromDates = arguments::looksLikeDateArray(maturities);
    // With date maturities the handle is never resolved, so whatever it holds has no effect on the
    // result.
    const Calendar held = fromDates ? Calendar()
                                    : arguments::calendarOrEmpty(calendar,
                                                                 "MOvernightRateCurveData::MOvernightRateCurveData (calendar)");
    m_data.reset(overnightRecord(fromDates, dayCounter, referenceDate, maturities, quotes, bumps, uses, held));
}

void* MOvernightRateCurveData::getHandler() { return m_data.handOut(); }

// ---------------------------------------------------------------- MCalibrationSet

MCalibrationSet::MCalibrationSet() : m_set(new CalibrationSet()) {}

// The handle is withdrawn before the set is emptied, so a lookup can no longer find it while it is
// being taken apart.
MCalibrationSet::~MCalibrationSet() {
    m_registration.reset();
    m_set->clear();
}

void MCalibrationSet::queue(const CurveData* record) {
    if (record == nullptr) throw std::invalid_argument("MCalibrationSet::addData: the builder holds no record");
    // Stores a copy, so the builder may be changed or destroyed before addEnd. The queue holds
    // CurveData by value, which keeps only the base part of a derived record; that is enough
    // because addEnd reads nothing but m_instruments.
    m_pending.push_back(*record);
}

// A null builder is skipped silently, here and in the typed overloads below. A builder that exists
// but has no record is an error, raised by queue.
void MCalibrationSet::addData(MDiroCurveData* data) {
    if (data != nullptr) queue(data->record());
}
void MCalibrationSet::addData(MDiroFutureCurveData* data) {
    if (data != nullptr) queue(data->record());
}
void MCalibrationSet::addData(MFRACurveData* data) {
    if (data != nullptr) queue(data->record());
}
void MCalibrationSet::addData(MOvernightRateCurveData* data) {
    if (data != nullptr) queue(data->record());
}

// Takes a handle from a builder's getHandler. Unlike the typed overloads, a null is rejected here,
// and the pointer must be known to the registry as a CurveData.
void MCalibrationSet::addData(void* data) {
    queue(checkedCast<CurveData>(data, TypeSource::Registry, NullHandle::Reject, "MCalibrationSet::addData (data)",
                                 "CurveData*"));
}

// Files the queued records into the set. It may be called again: with an empty queue it does
// nothing, and records added later are filed by the next call.
void MCalibrationSet::addEnd() {
    // Taken out first: a failing instrument leaves the ones before it filed and the queue emptied,
    // so a retry never files an instrument twice.
    std::vector<CurveData> records;
    records.swap(m_pending);
    // Keeps the order of queueing, and inside a record the order of its instruments. Two queued
    // records with 3 and 2 instruments lead to five add calls, while PendingCount drops from 2 to
    // 0.
    for (const CurveData& record : records)
        for (const CalibrationInstrumentPtr& instrument : record.m_instruments) m_set->add(instrument);
}

// Covers only what addEnd has filed; queued records do not show up here.
int MCalibrationSet::InstrumentCount() { return static_cast<int>(m_set->InstrumentCount()); }

// Counts records, not instruments: one queued builder with ten quotes counts as 1.
int MCalibrationSet::PendingCount() { return static_cast<int>(m_pending.size()); }

void* MCalibrationSet::getHandler() {
    // The handle refers to the set itself, which addEnd fills in place. One taken before addEnd
    // therefore also sees the instruments filed afterwards.
    return handOutTracked<CalibrationSet>(m_registration, m_set.get());
}

// Returns this object without passing ownership, so the pointer is good only as long as the object
// lives.
MCalibrationSet* MCalibrationSet::getInstance() { return this; }

} // namespace kez
