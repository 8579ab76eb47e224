/*
 * Backs the Python wrappers for bond, bond-spread and credit curves and for fixed-rate bond quote
 * records. Text lists and integer codes are parsed into dates, numbers and day counters, and a
 * library object is built from them and stored in a shared keeper. Constructors often come in
 * pairs, one taking wrapper pointers and one taking raw handles, which meet in the same helper or
 * build the same object. Queries go through a held() check, so an empty wrapper raises an error
 * naming the method instead of dereferencing null. Copies of a wrapper share one curve object, and
 * the handOut functions turn a kept curve into the handle given to the caller. The free functions
 * at the end build shared-pointer objects, and the JSON methods write curves as text and read them
 * back.
 */
#include "bonds/MBondCurves.hpp"

#include <boost/make_shared.hpp>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/FixedRateBondCurveData.hpp"
#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "GlobHandler.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"

namespace kez {

namespace {

using bindinghelpers::dayCounterOf;
using bindinghelpers::noCurve;
using bindinghelpers::slashed;

// The result is borrowed from the shared pointer and is valid only while some owner keeps the
// curve. Both a null curve and a curve of another class give null, so a caller that must tell the
// two apart has to test the shared pointer as well, as adopt does.
BondCurve* bondCurvesAsBondCurve(const boost::shared_ptr<YieldCurve>& curve) {
    return dynamic_cast<BondCurve*>(curve.get());
}

// The curve of a yield-curve wrapper; std::invalid_argument when there is none.
const boost::shared_ptr<YieldCurve>& bondCurvesCurveOf(MYieldCurve* curve, const char* what) {
    // A null wrapper and a wrapper without a curve get separate messages, and only the second
    // names the calling method. The result is a reference, which the constructors below copy into
    // a local shared_ptr, so the curve stays alive while a new one is built from it.
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    if (!curve->keeper()) throw std::invalid_argument(std::string(what) + ": the MYieldCurve holds no curve");
    return curve->keeper();
}

// The reference belongs to the wrapper, so it may be used only while that wrapper lives.
// Constructors that need the set for longer copy it, as the credit curve does.
const CalibrationSet& setOf(MCalibrationSet* set) {
    if (set == nullptr) throw std::invalid_argument("MCalibrationSet pointer is null");
    return set->calibrationSet();
}

// Handle version of the function above. Null is tested first so that it gives the same message as
// a null wrapper, and checkedCast then has to recognise the handle as a CalibrationSet before it
// is dereferenced.
const CalibrationSet& setOf(void* set, const char* where) {
    if (set == nullptr) throw std::invalid_argument("MCalibrationSet pointer is null");
    return *checkedCast<CalibrationSet>(set, TypeSource::Registry, NullHandle::Reject, where, "CalibrationSet*");
}

// Returns an owning pointer, not a reference, so the caller's local keeps the curve alive for the
// whole construction. The curve may be of any yield-curve class; callers that need a bond curve
// check for that themselves.
boost::shared_ptr<YieldCurve> bondCurvesYieldCurveOf(void* handle, const char* where) {
    if (handle == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    return curveFromHandle(handle, where, false);
}

// Builds a record for bonds described by maturity, frequency, coupon and quote alone. The result
// is a raw pointer that the caller owns and must put in a smart pointer at once, as the
// constructors and quotesCurve do.
FixedRateBondCurveData* shortRecord(const std::string& referenceDate, const char* maturities,
                                    const char* frequencies, const char* coupons, const char* quotes, int dayCounter,
                                    bool quotesAreYields, const char* bumps, const char* uses,
                                    const Calendar& calendar) {
    // Every list is parsed into a local before the record is allocated, in the order written here,
    // so with several bad texts the error reported is that of the first one in this order.
    const Date reference(referenceDate);
    const std::vector<Date> ends = arguments::dates(maturities);
    const std::vector<int> codes = arguments::integers(frequencies);
    const std::vector<double> rates = arguments::numbers(coupons);
    const std::vector<double> values = arguments::numbers(quotes);
    const std::vector<double> shifts = arguments::numbers(bumps);
    const std::vector<bool> used = arguments::flags(uses);
    return new FixedRateBondCurveData(reference, ends, codes, rates, values, dayCounterOf(dayCounter),
                                      quotesAreYields, shifts, used, calendar);
}

// Long form of shortRecord, which adds issue dates, bond types and issue prices per bond. The
// constructor takes these lists in a different order from the short one, with starts before ends
// and types and prices before the frequency codes, so the two calls must not be edited as if they
// matched.
FixedRateBondCurveData* longRecord(const std::string& referenceDate, const char* issueDates, const char* maturities,
                                   const char* bondTypes, const char* issuePrices, const char* frequencies,
                                   const char* coupons, const char* quotes, int dayCounter, bool quotesAreYields,
                                   const char* bumps, const char* uses, const Calendar& calendar) {
    const Date reference(referenceDate);
    const std::vector<Date> starts = arguments::dates(issueDates);
    const std::vector<Date> ends = arguments::dates(maturities);
    // A sized list: the record refuses one whose length differs from the other lists.
    const std::vector<int> types = arguments::integers(bondTypes);
    const std::vector<double> prices = arguments::numbers(issuePrices);
    const std::vector<int> codes = arguments::integers(frequencies);
    const std::vector<double> rates = arguments::numbers(coupons);
    const std::vector<double> values = arguments::numbers(quotes);
    const std::vector<double> shifts = arguments::numbers(bumps);
    const std::vector<bool> used = arguments::flags(uses);
    return new FixedRateBondCurveData(reference, starts, ends, types, prices, codes, rates, values,
                                      dayCounterOf(dayCounter), quotesAreYields, shifts, used, calendar);
}

} // namespace

// ---------------------------------------------------------------- MFixedRateBondCurveData

MFixedRateBondCurveData::MFixedRateBondCurveData(const std::string& referenceDate, const char* maturities,
                                                 const char* frequencies, const char* coupons, const char* quotes,
                                                 int dayCounter, bool quotesAreYields, const char* bumps,
                                                 const char* uses, MCalendar* calendar) {
    // The calendar is resolved before any of the lists, so a calendar error comes ahead of an
    // error in the quotes. The local copy stays alive while the record is built from it.
    const Calendar held = arguments::calendarOrEmpty(calendar, "MFixedRateBondCurveData::MFixedRateBondCurveData (calendar)");
    m_data.reset(shortRecord(referenceDate, maturities, frequencies, coupons, quotes, dayCounter, quotesAreYields,
                             bumps, uses, held));
}

// Same as the overload above except that the calendar comes as a raw handle; both end in
// shortRecord, so a change to the parsing belongs there and reaches both.
MFixedRateBondCurveData::MFixedRateBondCurveData(const std::string& referenceDate, const char* maturities,
                                                 const char* frequencies, const char* coupons, const char* quotes,
                                                 int dayCounter, bool quotesAreYields, const char* bumps,
                                                 const char* uses, void* calendar) {
    const Calendar held = arguments::calendarOrEmpty(calendar, "MFixedRateBondCurveData::MFixedRateBondCurveData (calendar)");
    m_data.reset(shortRecord(referenceDate, maturities, frequencies, coupons, quotes, dayCounter, quotesAreYields,
                             bumps, uses, held));
}

// The long form, with the issue data of each bond. Arguments are passed on by position and many
// share the type const char*, so a swapped pair would compile without complaint; keep the order in
// step with longRecord.
MFixedRateBondCurveData::MFixedRateBondCurveData(const std::string& referenceDate, const char* issueDates,
                                                 const char* maturities, const char* bondTypes,
                                                 const char* issuePrices, const char* frequencies,
                                                 const char* coupons, const char* quotes, int dayCounter,
                                                 bool quotesAreYields, const char* bumps, const char* uses,
                                                 MCalendar* calendar) {
    const Calendar held = arguments::calendarOrEmpty(calendar, "MFixedRateBondCurveData::MFixedRateBondCurveData (calendar)");
    m_data.reset(longRecord(referenceDate, issueDates, maturities, bondTypes, issuePrices, frequencies, coupons,
                            quotes, dayCounter, quotesAreYields, bumps, uses, held));
}

MFixedRateBondCurveData::MFixedRateBondCurveData(const std::string& referenceDate, const char* issueDates,
                                                 const char* maturities, const char* bondTypes,
                                                 const char* issuePrices, const char* frequencies,
                                                 const char* coupons, const char* quotes, int dayCounter,
                                                 bool quotesAreYields, const char* bumps, const char* uses,
                                                 void* calendar) {
    const Calendar held = arguments::calendarOrEmpty(calendar, "MFixedRateBondCurveData::MFixedRateBondCurveData (calendar)");
    m_data.reset(longRecord(referenceDate, issueDates, maturities, bondTypes, issuePrices, frequencies, coupons,
                            quotes, dayCounter, quotesAreYields, bumps, uses, held));
}

// The record goes out through its own holder m_data, not through the curve functions used by the
// wrappers below.
void* MFixedRateBondCurveData::getHandler() { return m_data.handOut(); }

MFixedRateBondCurveData* MFixedRateBondCurveData::getInstance() { return this; }

// Counts the instruments the record itself holds, not the entries of the text lists. A wrapper
// without a record gives 0 and does not raise.
int MFixedRateBondCurveData::InstrumentCount() {
    return m_data.get() == nullptr ? 0 : static_cast<int>(m_data.get()->m_instruments.size());
}

// A null argument is ignored and leaves the queue as it was, unlike the constructors here that
// raise on a null pointer.
void MCalibrationSet::addData(MFixedRateBondCurveData* data) {
    if (data != nullptr) queue(data->record());
}

// ---------------------------------------------------------------- MBondCurve

void MBondCurve::adopt(const boost::shared_ptr<YieldCurve>& curve, const char* where) {
    // Takes over a shared curve and keeps m_bond as the same object seen as a BondCurve. The class
    // is checked before either member is written, so a refused curve leaves the wrapper with what
    // it held before. A null curve is accepted and leaves both members null, and held() then
    // reports that when a query is made.
    BondCurve* bond = bondCurvesAsBondCurve(curve);
    if (curve && bond == nullptr) throw std::invalid_argument(std::string(where) + ": the curve is not a bond curve");
    m_curve = curve;
    m_bond = bond;
}

// Takes a freshly built curve, with m_curve as the owner and m_bond as a borrowed view of the same
// object. The two members must change together: replacing m_curve alone would leave m_bond
// pointing at a curve that may be gone.
void MBondCurve::own(BondCurve* curve) {
    m_bond = curve;
    m_curve = keepCurve(static_cast<YieldCurve*>(curve));
}

namespace {

// Builds a curve from points given as year fractions. Zero rates, discount factors and par yields
// are all parsed and passed on; the choice between them is left to BondCurve, which also receives
// interpolatedVariable. The caller owns the result and passes it straight to own().
BondCurve* timesCurve(const std::string& referenceDate, const char* timeToMaturities, int interpolatedVariable,
                      int interpolationMethod, const Calendar& calendar, int dayCounter, const char* zeroRates,
                      const char* discountFactors, const char* parYields) {
    const Date reference(referenceDate);
    const std::vector<double> times = arguments::numbers(timeToMaturities);
    const std::vector<double> zeros = arguments::numbers(zeroRates);
    const std::vector<double> factors = arguments::numbers(discountFactors);
    const std::vector<double> pars = arguments::numbers(parYields);
    return new BondCurve(reference, times, interpolatedVariable, interpolationMethod, calendar,
                         dayCounterOf(dayCounter), zeros, factors, pars);
}

// Counterpart of timesCurve for points given as tenors such as 6M or 10Y. They are passed on as
// periods, and the reference date and calendar go to BondCurve with them, so no date arithmetic is
// done here.
BondCurve* tenorsCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                       const Calendar& calendar, int dayCounter, const char* tenors, const char* zeroRates,
                       const char* discountFactors, const char* parYields) {
    const Date reference(referenceDate);
    const std::vector<Period> periods = arguments::tenors(tenors, "tenors");
    const std::vector<double> zeros = arguments::numbers(zeroRates);
    const std::vector<double> factors = arguments::numbers(discountFactors);
    const std::vector<double> pars = arguments::numbers(parYields);
    return new BondCurve(reference, periods, interpolatedVariable, interpolationMethod, calendar,
                         dayCounterOf(dayCounter), zeros, factors, pars);
}

// Common end of the constructors that start from a calibration set and of those that start from
// bond quotes. The final constructor argument is fixed at false for them all, and the wrapper
// gives the caller no way to change it.
BondCurve* setCurve(const std::string& referenceDate, const CalibrationSet& set, int interpolatedVariable,
                    int interpolationMethod, int dayCounter) {
    const Date reference(referenceDate);
    return new BondCurve(reference, set, interpolatedVariable, interpolationMethod, dayCounterOf(dayCounter), false);
}

// Turns quote texts into a one-record calibration set and builds the curve from that. The
// day-count code is used twice, once for the bonds in the record and once for the curve, so the
// two agree.
BondCurve* quotesCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                       int dayCounter, const char* maturities, const char* frequencies, const char* coupons,
                       const char* quotes, bool quotesAreYields, const char* bumps, const char* uses,
                       const Calendar& calendar) {
    // The unique_ptr frees the record when the function ends, also when building the set or the
    // curve throws. The set is made from the record by value, through a vector of CurveData, and
    // does not take the pointer.
    std::unique_ptr<FixedRateBondCurveData> record(shortRecord(referenceDate, maturities, frequencies, coupons,
                                                               quotes, dayCounter, quotesAreYields, bumps, uses,
                                                               calendar));
    const CalibrationSet set(std::vector<CurveData>{*record});
    return setCurve(referenceDate, set, interpolatedVariable, interpolationMethod, dayCounter);
}

// Put into the calendar errors of the MBondCurve constructors, so that the message tells which
// argument was refused.
constexpr const char* kCalendarWhere = "MBondCurve::MBondCurve (calendar)";

} // namespace

// First of three groups of constructors that take text: points by time, points by tenor, and bond
// quotes. They differ mainly in the position and type of their arguments, so when a parameter is
// added, check that no two overloads become ambiguous.
MBondCurve::MBondCurve(const std::string& referenceDate, const char* timeToMaturities, int interpolatedVariable,
                       int interpolationMethod, MCalendar* calendar, int dayCounter, const char* zeroRates,
                       const char* discountFactors, const char* parYields) {
    const Calendar held = arguments::calendarOrEmpty(calendar, kCalendarWhere);
    own(timesCurve(referenceDate, timeToMaturities, interpolatedVariable, interpolationMethod, held, dayCounter,
                   zeroRates, discountFactors, parYields));
}

MBondCurve::MBondCurve(const std::string& referenceDate, const char* timeToMaturities, int interpolatedVariable,
                       int interpolationMethod, void* calendar, int dayCounter, const char* zeroRates,
                       const char* discountFactors, const char* parYields) {
    const Calendar held = arguments::calendarOrEmpty(calendar, kCalendarWhere);
    own(timesCurve(referenceDate, timeToMaturities, interpolatedVariable, interpolationMethod, held, dayCounter,
                   zeroRates, discountFactors, parYields));
}

// Points by tenor. The tenor text comes after the day counter here, while the time-based overload
// has its points straight after the reference date.
MBondCurve::MBondCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                       MCalendar* calendar, int dayCounter, const char* tenors, const char* zeroRates,
                       const char* discountFactors, const char* parYields) {
    const Calendar held = arguments::calendarOf(calendar, kCalendarWhere);
    own(tenorsCurve(referenceDate, interpolatedVariable, interpolationMethod, held, dayCounter, tenors, zeroRates,
                    discountFactors, parYields));
}

MBondCurve::MBondCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                       void* calendar, int dayCounter, const char* tenors, const char* zeroRates,
                       const char* discountFactors, const char* parYields) {
    const Calendar held = arguments::calendarOrEmpty(calendar, kCalendarWhere);
    own(tenorsCurve(referenceDate, interpolatedVariable, interpolationMethod, held, dayCounter, tenors, zeroRates,
                    discountFactors, parYields));
}

// The set is only borrowed during the call: setOf returns a reference into the wrapper and
// setCurve builds the curve from it before returning.
MBondCurve::MBondCurve(const std::string& referenceDate, MCalibrationSet* calibrationSet, int interpolatedVariable,
                       int interpolationMethod, int dayCounter) {
    own(setCurve(referenceDate, setOf(calibrationSet), interpolatedVariable, interpolationMethod, dayCounter));
}

MBondCurve::MBondCurve(const std::string& referenceDate, void* calibrationSet, int interpolatedVariable,
                       int interpolationMethod, int dayCounter) {
    own(setCurve(referenceDate, setOf(calibrationSet, "MBondCurve::MBondCurve (calibrationSet)"),
                 interpolatedVariable, interpolationMethod, dayCounter));
}

// Bond quotes given directly. This gives the same result as putting one short-form record with the
// same arguments in a set, because quotesCurve goes through shortRecord and setCurve.
MBondCurve::MBondCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                       int dayCounter, const char* maturities, const char* frequencies, const char* coupons,
                       const char* quotes, bool quotesAreYields, const char* bumps, const char* uses,
                       MCalendar* calendar) {
    const Calendar held = arguments::calendarOrEmpty(calendar, kCalendarWhere);
    own(quotesCurve(referenceDate, interpolatedVariable, interpolationMethod, dayCounter, maturities, frequencies,
                    coupons, quotes, quotesAreYields, bumps, uses, held));
}

MBondCurve::MBondCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                       int dayCounter, const char* maturities, const char* frequencies, const char* coupons,
                       const char* quotes, bool quotesAreYields, const char* bumps, const char* uses,
                       void* calendar) {
    const Calendar held = arguments::calendarOrEmpty(calendar, kCalendarWhere);
    own(quotesCurve(referenceDate, interpolatedVariable, interpolationMethod, dayCounter, maturities, frequencies,
                    coupons, quotes, quotesAreYields, bumps, uses, held));
}

// A handle may stand for any yield curve, so adopt does the second check and raises if the curve
// found is not a bond curve.
MBondCurve::MBondCurve(void* curve) {
    adopt(curveFromHandle(curve, "MBondCurve::MBondCurve (curve)", true), "MBondCurve::MBondCurve");
}

MBondCurve::MBondCurve(const YieldCurveSharedPtr& curve) { adopt(keepCurve(curve.get()), "MBondCurve::MBondCurve"); }

// The new wrapper shares the other's curve object; nothing is cloned. Both members are copied as
// they stand, with no need to repeat the class check, because the other wrapper already keeps them
// in step.
MBondCurve::MBondCurve(MBondCurve* other) {
    if (other == nullptr) throw std::invalid_argument("MBondCurve pointer is null");
    handOutCurve(other->m_curve);
    m_curve = other->m_curve;
    m_bond = other->m_bond;
}

// Gate for the query methods. It relies on noCurve not returning, since the next line dereferences
// the pointer. The method name passed in ends up in the error, so a new method should pass its own
// name.
BondCurve& MBondCurve::held(const char* method) const {
    if (m_bond == nullptr) noCurve("MBondCurve", method);
    return *m_bond;
}

double MBondCurve::DiscountFactor(const std::string& date) { return held("DiscountFactor").DiscountFactor(Date(date)); }

double MBondCurve::ZeroRate(const std::string& date, int dayCounter) {
    // Fetching the curve in a statement of its own makes an empty wrapper raise first, before a
    // bad date or an unknown day-count code can. The methods below that start with such a line
    // follow the same order.
    const BondCurve& curve = held("ZeroRate");
    // The rate is continuously compounded whatever the caller does: the wrapper takes no
    // compounding arguments, and callers who want another basis have to convert the result. With a
    // rate of 0.03 over 2 years the matching discount factor is exp(-0.06), about 0.9418.
    return curve.ZeroRate(Date(date), dayCounterOf(dayCounter), true, Continuous);
}

double MBondCurve::ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter,
                               bool compounded, int frequency) {
    const BondCurve& curve = held("ForwardRate");
    // The frequency number is cast directly to the enum, so callers must pass the value of a
    // Frequency enumerator. The day-count code is different, as it goes through dayCounterOf.
    return curve.ForwardRate(Date(startDate), Date(endDate), dayCounterOf(dayCounter), compounded,
                             static_cast<Frequency>(frequency));
}

double MBondCurve::ParRate(const std::string& date) { return held("ParRate").ParRate(Date(date)); }

const char* MBondCurve::GetReferenceDate() { return slashed(held("GetReferenceDate").m_referenceDate); }

// The held curve is not changed; the shift goes into a new curve. That curve leaves through
// handOutOrphan and no member here refers to it, so it does not depend on the life of this
// wrapper.
void* MBondCurve::BumpCurve(double shift) {
    const BondCurve& curve = held("BumpCurve");
    return handOutOrphan(new BondCurve(curve.ShiftedCurve(shift)));
}

void* MBondCurve::CloneCurve(const std::string& date) {
    const BondCurve& curve = held("CloneCurve");
    // The date is read before the new curve is made, so a bad date raises with nothing allocated.
    const Date when(date);
    return handOutOrphan(new BondCurve(curve.CloneCurve(when)));
}

// Hands out the shared keeper m_curve, not m_bond, because only the keeper carries ownership.
void* MBondCurve::getHandler() { return handOutCurve(m_curve); }

MBondCurve* MBondCurve::getInstance() { return this; }

// Replaces the held curve. If the new one is not a bond curve, adopt raises and the old curve
// stays in place.
void MBondCurve::assignFromSharedPtr(const YieldCurveSharedPtr& curve) {
    adopt(keepCurve(curve.get()), "MBondCurve::assignFromSharedPtr");
}

// ---------------------------------------------------------------- shared-pointer objects

BondSpreadCurveSharedPtr::BondSpreadCurveSharedPtr(const boost::shared_ptr<BondSpreadCurve>& curve)
    : m_curve(keepSpreadCurve(curve)) {}

CreditCurveSharedPtr::CreditCurveSharedPtr(const boost::shared_ptr<CreditCurve>& curve)
    : m_curve(keepCreditCurve(curve)) {}

// ---------------------------------------------------------------- MBondSpreadCurve

MBondSpreadCurve::MBondSpreadCurve(const std::string& referenceDate, MCalibrationSet* calibrationSet,
                                   MYieldCurve* benchmarkCurve, int interpolatedVariable, int interpolationMethod,
                                   int dayCounter, bool useGlobalSolver, int /*unused*/) {
    // Both inputs are checked before the benchmark is handed out, so a null set or an empty
    // benchmark wrapper raises with nothing done.
    const CalibrationSet& set = setOf(calibrationSet);
    // A copy of the shared pointer, not a reference, so the benchmark cannot disappear while the
    // spread curve is being built from it.
    const boost::shared_ptr<YieldCurve> benchmark =
        bondCurvesCurveOf(benchmarkCurve, "MBondSpreadCurve::MBondSpreadCurve");
    handOutCurve(benchmark);
    const Date reference(referenceDate);
    m_curve = keepSpreadCurve(new BondSpreadCurve(reference, set, *benchmark, interpolatedVariable,
                                                  interpolationMethod, dayCounterOf(dayCounter), useGlobalSolver));
}

// Same construction from raw handles. The benchmark is already outside as a handle, and there is
// no handOutCurve call here as there is in the overload above.
MBondSpreadCurve::MBondSpreadCurve(const std::string& referenceDate, void* calibrationSet, void* benchmarkCurve,
                                   int interpolatedVariable, int interpolationMethod, int dayCounter,
                                   bool useGlobalSolver, int /*unused*/) {
    const CalibrationSet& set = setOf(calibrationSet, "MBondSpreadCurve::MBondSpreadCurve (calibrationSet)");
    const boost::shared_ptr<YieldCurve> benchmark =
        bondCurvesYieldCurveOf(benchmarkCurve, "MBondSpreadCurve::MBondSpreadCurve (benchmarkCurve)");
    const Date reference(referenceDate);
    m_curve = keepSpreadCurve(new BondSpreadCurve(reference, set, *benchmark, interpolatedVariable,
                                                  interpolationMethod, dayCounterOf(dayCounter), useGlobalSolver));
}

// Builds the spread curve from two finished curves instead of calibrating to a set, so there are
// no interpolation, day-count or solver arguments.
MBondSpreadCurve::MBondSpreadCurve(MYieldCurve* benchmarkCurve, const std::string& referenceDate,
                                   MBondCurve* bondCurve) {
    const boost::shared_ptr<YieldCurve> benchmark =
        bondCurvesCurveOf(benchmarkCurve, "MBondSpreadCurve::MBondSpreadCurve");
    if (bondCurve == nullptr) throw std::invalid_argument("MBondCurve pointer is null");
    if (bondCurve->bondCurve() == nullptr)
        throw std::invalid_argument("MBondSpreadCurve::MBondSpreadCurve: the MBondCurve holds no curve");
    // The date is read after the null checks but before either curve is handed out, so a bad date
    // leaves both curves as they were.
    const Date date(referenceDate);
    handOutCurve(benchmark);
    handOutCurve(bondCurve->keeper());
    m_curve = keepSpreadCurve(new BondSpreadCurve(*benchmark, date, *bondCurve->bondCurve()));
}

MBondSpreadCurve::MBondSpreadCurve(void* benchmarkCurve, const std::string& referenceDate, void* bondCurve) {
    const boost::shared_ptr<YieldCurve> benchmark =
        bondCurvesYieldCurveOf(benchmarkCurve, "MBondSpreadCurve::MBondSpreadCurve (benchmarkCurve)");
    if (bondCurve == nullptr) throw std::invalid_argument("MBondCurve pointer is null");
    const boost::shared_ptr<YieldCurve> bond = curveFromHandle(bondCurve, "MBondSpreadCurve::MBondSpreadCurve (bondCurve)", false);
    // The handle only guarantees a yield curve, hence the class check. asBond is borrowed from
    // bond, so bond has to stay in scope until the spread curve is built.
    const BondCurve* asBond = bondCurvesAsBondCurve(bond);
    if (asBond == nullptr)
        throw std::invalid_argument("MBondSpreadCurve::MBondSpreadCurve (bondCurve): the curve is not a bond curve");
    const Date date(referenceDate);
    m_curve = keepSpreadCurve(new BondSpreadCurve(*benchmark, date, *asBond));
}

MBondSpreadCurve::MBondSpreadCurve(void* curve)
    : m_curve(spreadCurveFromHandle(curve, "MBondSpreadCurve::MBondSpreadCurve (curve)", true)) {}

MBondSpreadCurve::MBondSpreadCurve(const BondSpreadCurveSharedPtr& curve) : m_curve(keepSpreadCurve(curve.get())) {}

// Shares the other wrapper's spread curve. A region adjustment or a new benchmark set through one
// wrapper is therefore seen through the other.
MBondSpreadCurve::MBondSpreadCurve(MBondSpreadCurve* other) {
    if (other == nullptr) throw std::invalid_argument("MBondSpreadCurve pointer is null");
    handOutSpreadCurve(other->m_curve);
    m_curve = other->m_curve;
}

// Stricter than the check in MBondCurve: the spread curve must also have its inner bond curve,
// because the methods taking a time dereference m_bondCurve directly. A spread curve without one
// is reported as holding no curve.
BondSpreadCurve& MBondSpreadCurve::held(const char* method) const {
    if (!m_curve || !m_curve->m_bondCurve) noCurve("MBondSpreadCurve", method);
    return *m_curve;
}

// Queries by time go to the inner bond curve, whereas queries by date go to the spread curve,
// which also gets the day counter.
double MBondSpreadCurve::DiscountFactor(double time) {
    return held("DiscountFactor").m_bondCurve->DiscountFactor(time);
}

double MBondSpreadCurve::DiscountFactor(const std::string& date, int dayCounter) {
    const BondSpreadCurve& curve = held("DiscountFactor");
    return curve.DiscountFactor(Date(date), dayCounterOf(dayCounter));
}

// Reads the value the inner bond curve interpolates at this time. No day counter or compounding is
// involved, unlike in the overload by date.
double MBondSpreadCurve::ZeroRate(double time) { return held("ZeroRate").m_bondCurve->InterpolatedValue(time); }

double MBondSpreadCurve::ZeroRate(const std::string& date, int dayCounter, bool compounded, int frequency) {
    const BondSpreadCurve& curve = held("ZeroRate");
    return curve.ZeroRate(Date(date), dayCounterOf(dayCounter), compounded, static_cast<Frequency>(frequency));
}

double MBondSpreadCurve::ParRate(double time) {
    const BondSpreadCurve& curve = held("ParRate");
    // The par rate sums a discount factor per whole year up to the time: a time past any date the
    // library knows (1901 to 2199) would run for ever. NaN goes through and comes back as NaN.
    if (std::isinf(time) || std::fabs(time) > 300.0)
        throw std::invalid_argument("MBondSpreadCurve::ParRate: time must be within 300 years, got " +
                                    std::to_string(time));
    // The limit counts in both directions and includes its ends: 300 and -300 get here, while
    // 300.5 and -301 raise. NaN gets here because isinf is false for it and so is every
    // greater-than comparison.
    return curve.m_bondCurve->ParRate(time);
}

double MBondSpreadCurve::ParRate(const std::string& date) { return held("ParRate").ParRate(Date(date)); }

double MBondSpreadCurve::ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter,
                                     bool compounded, int frequency) {
    const BondSpreadCurve& curve = held("ForwardRate");
    return curve.ForwardRate(Date(startDate), Date(endDate), dayCounterOf(dayCounter), compounded,
                             static_cast<Frequency>(frequency));
}

namespace {

// Called after held() by the four spread methods, which compare against the benchmark. The other
// queries do not call it, so a spread curve without a benchmark can still answer for discount
// factors and rates.
void requireBenchmark(const BondSpreadCurve& curve, const char* method) {
    if (!curve.m_benchmarkCurve)
        throw std::runtime_error(std::string("MBondSpreadCurve::") + method + ": the spread curve has no benchmark");
}

} // namespace

double MBondSpreadCurve::yieldSpread(const std::string& date) {
    const BondSpreadCurve& curve = held("yieldSpread");
    requireBenchmark(curve, "yieldSpread");
    return curve.yieldSpread(Date(date));
}

// Takes a text list of dates and returns a text list of numbers. The curve and its benchmark are
// checked before the dates are parsed, so a missing benchmark is reported ahead of a bad date.
const char* MBondSpreadCurve::yieldSpreads(const char* dates) {
    const BondSpreadCurve& curve = held("yieldSpreads");
    requireBenchmark(curve, "yieldSpreads");
    return StaticParse::vecDoubleToText(curve.yieldSpreads(arguments::dates(dates)));
}

double MBondSpreadCurve::zeroSpread(const std::string& date) {
    const BondSpreadCurve& curve = held("zeroSpread");
    requireBenchmark(curve, "zeroSpread");
    return curve.zeroSpread(Date(date));
}

const char* MBondSpreadCurve::zeroSpreads(const char* dates) {
    const BondSpreadCurve& curve = held("zeroSpreads");
    requireBenchmark(curve, "zeroSpreads");
    return StaticParse::vecDoubleToText(curve.zeroSpreads(arguments::dates(dates)));
}

double MBondSpreadCurve::getRegionAdjustment(const std::string& region) {
    return held("getRegionAdjustment").getRegionAdjustment(region);
}

// Changes the held spread curve in place, so every wrapper sharing that curve sees the new value.
void MBondSpreadCurve::setRegionAdjustment(const std::string& region, double value) {
    held("setRegionAdjustment").setRegionAdjustment(region, value);
}

// Does nothing when the argument is null, the argument holds no curve, or this wrapper is empty.
// The constructors raise for a missing benchmark, so a caller who needs to know whether the change
// took place has to check beforehand.
void MBondSpreadCurve::setBenchmarkCurve(MYieldCurve* curve) {
    if (curve == nullptr || !curve->keeper() || !m_curve) return;
    handOutCurve(curve->keeper());
    m_curve->setBenchmarkCurve(*curve->keeper());
}

// Returns a new wrapper that shares the benchmark, or null when there is no spread curve or no
// benchmark. Nothing here keeps the wrapper, so the receiver must delete it.
MYieldCurve* MBondSpreadCurve::getBenchmarkCurve() {
    if (!m_curve || !m_curve->m_benchmarkCurve) return nullptr;
    return new MYieldCurve(YieldCurveSharedPtr(m_curve->m_benchmarkCurve));
}

void* MBondSpreadCurve::getHandler() { return handOutSpreadCurve(m_curve); }

MBondSpreadCurve* MBondSpreadCurve::getInstance() { return this; }

// Replaces the held curve only in this wrapper; copies made earlier go on sharing the previous
// one.
void MBondSpreadCurve::assignFromSharedPtr(const BondSpreadCurveSharedPtr& curve) {
    m_curve = keepSpreadCurve(curve.get());
}

// ---------------------------------------------------------------- MCreditCurve

namespace {

// True for null, for empty text and for text made only of white space. The cast to unsigned char
// is needed because isspace has undefined behaviour for negative values, which a plain char can
// have for non-ASCII bytes.
bool blank(const char* text) {
    if (text == nullptr) return true;
    for (; *text != '\0'; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text))) return false;
    return true;
}

// A private copy of the yield curve, of its own class, held by a keeper so that its handle can be
// handed out while the credit curve keeps it.
boost::shared_ptr<YieldCurve> discountCopy(const YieldCurve& curve) { return keepCurve(curve.Clone()); }

// Shared by the two constructors that take quotes. The credit curve gets its own clone of the
// yield curve and its own copy of the calendar, so later changes to the caller's objects do not
// reach it.
CreditCurve* quotedCurve(const Date& reference, const std::map<std::string, double>& spreads,
                         const YieldCurve& yieldCurve, double recoveryRate, int interpolatedVariable,
                         int interpolationMethod, const Calendar& calendar, int dayCounter, int cdsConvention) {
    // The credit curve takes the day-count code as it is; an unknown one is refused here.
    dayCounterOf(dayCounter);
    return new CreditCurve(reference, spreads, discountCopy(yieldCurve), recoveryRate, interpolatedVariable,
                           interpolationMethod, boost::make_shared<Calendar>(calendar), dayCounter, cdsConvention);
}

// The quotes, or false for a null or blank text; other text that is no map of quotes raises.
bool creditQuotesOf(const char* text, std::map<std::string, double>& spreads) {
    // False tells the constructor to leave the wrapper empty, which is a different outcome from an
    // error. The map is not touched in that case.
    if (blank(text)) return false;
    if (!StaticParse::tryParseStringMap(spreads, text))
        throw std::invalid_argument("MCreditCurve::MCreditCurve: quotes is not a JSON object of tenor quotes: " +
                                    StaticParse::quoted(text));
    // The map above keeps only the numbers: a quote given as other text, null or true would drop out
    // and the curve be built on the rest without a word. A number written as text reads as the
    // number, as the day files read it.
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    // With exceptions turned off, a failed parse gives a discarded value, for which is_object is
    // false. The second pass is then skipped and the map stays as tryParseStringMap filled it.
    if (object.is_object()) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Take {"1Y": 86.88, "2Y": "99.62 ", "3Y": null}. The 1Y entry is a number and is
            // skipped, as the map already has it. The 2Y text reads as 99.62 and is stored below.
            // The 3Y entry is neither number nor string, stays NaN and raises.
            const nlohmann::json& value = it.value();
            if (value.is_number()) continue;
            // Starting from NaN makes refusal the default: null, true, arrays and nested objects
            // never get a number and fail the finite check.
            double number = std::nan("");
            if (value.is_string()) {
                const std::string& quote = value.get_ref<const std::string&>();
                char* end = nullptr;
                // strtod reads the longest numeric start of the text and sets end to the first
                // character it did not use. For "12abc" it gives 12 with end at the letter a, so
                // the value counts only if nothing but white space follows.
                number = std::strtod(quote.c_str(), &end);
                while (end != nullptr && std::isspace(static_cast<unsigned char>(*end))) ++end;
                // The test for an empty text is needed because strtod gives 0 for it with end
                // already at the terminator, which would otherwise pass as a quote of zero.
                if (quote.empty() || end == nullptr || *end != '\0') number = std::nan("");
            }
            // The finite check also refuses texts that strtod reads without complaint, such as
            // "inf", "nan" or "1e999", which overflows to infinity. The error names the tenor and
            // shows the value as written.
            if (!std::isfinite(number))
                throw std::invalid_argument("MCreditCurve::MCreditCurve: quotes: the quote of tenor '" + it.key() +
                                            "' is not a number: " + value.dump());
            spreads[it.key()] = number;
        }
    }
    return true;
}

} // namespace

MCreditCurve::MCreditCurve(const std::string& referenceDate, const char* quotes, MYieldCurve* yieldCurve,
                           double recoveryRate, int interpolatedVariable, int interpolationMethod,
                           MCalendar* calendar, int dayCounter, int cdsConvention) {
    // The reference date is read first, so a bad date raises even when the quotes are blank.
    const Date reference(referenceDate);
    std::map<std::string, double> spreads;
    // Blank quotes give an empty wrapper, not an error, and the yield curve and calendar are not
    // looked at. Queries on such a wrapper raise through held().
    if (!creditQuotesOf(quotes, spreads)) return;
    const boost::shared_ptr<YieldCurve> source = bondCurvesCurveOf(yieldCurve, "MCreditCurve::MCreditCurve");
    handOutCurve(source);
    const Calendar held = arguments::calendarOrEmpty(calendar, "MCreditCurve::MCreditCurve (calendar)");
    m_curve = keepCreditCurve(quotedCurve(reference, spreads, *source, recoveryRate, interpolatedVariable,
                                          interpolationMethod, held, dayCounter, cdsConvention));
}

// Same steps and order as the overload above with raw handles, including the early return for
// blank quotes; a change to one should be made in both.
MCreditCurve::MCreditCurve(const std::string& referenceDate, const char* quotes, void* yieldCurve,
                           double recoveryRate, int interpolatedVariable, int interpolationMethod, void* calendar,
                           int dayCounter, int cdsConvention) {
    const Date reference(referenceDate);
    std::map<std::string, double> spreads;
    if (!creditQuotesOf(quotes, spreads)) return;
    const boost::shared_ptr<YieldCurve> source =
        bondCurvesYieldCurveOf(yieldCurve, "MCreditCurve::MCreditCurve (yieldCurve)");
    const Calendar held = arguments::calendarOrEmpty(calendar, "MCreditCurve::MCreditCurve (calendar)");
    m_curve = keepCreditCurve(quotedCurve(reference, spreads, *source, recoveryRate, interpolatedVariable,
                                          interpolationMethod, held, dayCounter, cdsConvention));
}

// Calibrates to a set instead of a map of quotes, so no recovery rate, calendar or day-count code
// is passed here. No blank input is accepted: a null set raises.
MCreditCurve::MCreditCurve(const std::string& referenceDate, MCalibrationSet* calibrationSet,
                           MYieldCurve* yieldCurve, int interpolatedVariable, int interpolationMethod) {
    const CalibrationSet& set = setOf(calibrationSet);
    const boost::shared_ptr<YieldCurve> source = bondCurvesCurveOf(yieldCurve, "MCreditCurve::MCreditCurve");
    handOutCurve(source);
    const Date reference(referenceDate);
    // The credit curve receives its own copy of the set and a clone of the yield curve, so it does
    // not depend on the wrappers passed in after the constructor returns.
    m_curve = keepCreditCurve(new CreditCurve(reference, boost::make_shared<CalibrationSet>(set),
                                              discountCopy(*source), interpolatedVariable, interpolationMethod));
}

MCreditCurve::MCreditCurve(const std::string& referenceDate, void* calibrationSet, void* yieldCurve,
                           int interpolatedVariable, int interpolationMethod) {
    const CalibrationSet& set = setOf(calibrationSet, "MCreditCurve::MCreditCurve (calibrationSet)");
    const boost::shared_ptr<YieldCurve> source =
        bondCurvesYieldCurveOf(yieldCurve, "MCreditCurve::MCreditCurve (yieldCurve)");
    const Date reference(referenceDate);
    m_curve = keepCreditCurve(new CreditCurve(reference, boost::make_shared<CalibrationSet>(set),
                                              discountCopy(*source), interpolatedVariable, interpolationMethod));
}

MCreditCurve::MCreditCurve(void* curve)
    : m_curve(creditCurveFromHandle(curve, "MCreditCurve::MCreditCurve (curve)", true)) {}

MCreditCurve::MCreditCurve(const CreditCurveSharedPtr& curve) : m_curve(keepCreditCurve(curve.get())) {}

// Shares the credit curve and also the keeper of its yield curve, so YieldCurveHandle on the copy
// can use the keeper already made.
MCreditCurve::MCreditCurve(MCreditCurve* other) {
    if (other == nullptr) throw std::invalid_argument("MCreditCurve pointer is null");
    m_curve = other->m_curve;
    m_yieldKeeper = other->m_yieldKeeper;
}

// Checks only that a credit curve is present. A missing yield curve is a separate case, which
// discounting() reports, so default and hazard queries do not raise for it here.
CreditCurve& MCreditCurve::held(const char* method) const {
    if (!m_curve) noCurve("MCreditCurve", method);
    return *m_curve;
}

// Gate for the methods answered by the yield curve. It goes through held() first, so an empty
// wrapper and a credit curve without a yield curve give different errors. The reference belongs to
// the credit curve and must not outlive it.
const YieldCurve& MCreditCurve::discounting(const char* method) const {
    const CreditCurve& curve = held(method);
    if (!curve.DiscountCurve())
        throw std::runtime_error(std::string("MCreditCurve::") + method + ": the credit curve has no yield curve");
    return *curve.DiscountCurve();
}

double MCreditCurve::NoDefaultProbability(double time) { return held("NoDefaultProbability").NoDefaultProbability(time); }

double MCreditCurve::NoDefaultProbability(const std::string& date) {
    const CreditCurve& curve = held("NoDefaultProbability");
    return curve.NoDefaultProbability(Date(date));
}

double MCreditCurve::DefaultProbability(double time) { return held("DefaultProbability").DefaultProbability(time); }

double MCreditCurve::DefaultProbability(double time1, double time2) {
    return held("DefaultProbability").DefaultProbability(time1, time2);
}

double MCreditCurve::DefaultProbability(const std::string& date) {
    const CreditCurve& curve = held("DefaultProbability");
    return curve.DefaultProbability(Date(date));
}

double MCreditCurve::DefaultProbability(const std::string& date1, const std::string& date2) {
    const CreditCurve& curve = held("DefaultProbability");
    return curve.DefaultProbability(Date(date1), Date(date2));
}

double MCreditCurve::HazardRate(double time) { return held("HazardRate").HazardRate(time); }

double MCreditCurve::HazardRate(const std::string& date) {
    const CreditCurve& curve = held("HazardRate");
    return curve.HazardRate(Date(date));
}

double MCreditCurve::ForwardHazardRate(double time1, double time2) {
    return held("ForwardHazardRate").ForwardHazardRate(time1, time2);
}

double MCreditCurve::ForwardHazardRate(const std::string& date1, const std::string& date2) {
    const CreditCurve& curve = held("ForwardHazardRate");
    return curve.ForwardHazardRate(Date(date1), Date(date2));
}

// Answered by the yield curve alone; the default probabilities of the credit curve play no part in
// this number.
double MCreditCurve::DiscountFactor(double time) { return discounting("DiscountFactor").DiscountFactor(time); }

double MCreditCurve::DiscountFactor(const std::string& date) {
    const YieldCurve& curve = discounting("DiscountFactor");
    return curve.DiscountFactor(Date(date));
}

// The value the yield curve interpolates at this time, taken without a day counter or compounding
// choice, unlike in the overload by date.
double MCreditCurve::ZeroRate(double time) { return discounting("ZeroRate").InterpolatedValue(time); }

double MCreditCurve::ZeroRate(const std::string& date, int dayCounter) {
    const YieldCurve& curve = discounting("ZeroRate");
    // Continuous compounding is fixed here too, as in MBondCurve::ZeroRate, so the two wrappers
    // quote zero rates by date on the same basis.
    return curve.ZeroRate(Date(date), dayCounterOf(dayCounter), true, Continuous);
}

// Gives the handle of the credit curve's own yield curve. A credit curve without one gives null,
// where discounting() would raise; only an empty wrapper raises here.
void* MCreditCurve::YieldCurveHandle() {
    const CreditCurve& curve = held("YieldCurve");
    const boost::shared_ptr<YieldCurve>& own = curve.DiscountCurve();
    if (!own) return nullptr;
    // The credit curve's own pointer is a keeper when this library built it (keepCurve then gives it
    // back, same owner); otherwise the wrapper keeps one for as long as it lives.
    const boost::shared_ptr<YieldCurve> kept = keepCurve(own);
    // Comparing the pointers would show only that both refer to the same object. Neither pointer
    // ordering before the other by owner means that they share one reference count, which is the
    // question here.
    const bool sameOwner = !kept.owner_before(own) && !own.owner_before(kept);
    if (sameOwner) return handOutCurve(own);
    // A keeper made by an earlier call is used again as long as it refers to the same yield curve,
    // so repeated calls hand out from one keeper. It is replaced once the credit curve points at
    // another yield curve.
    if (!m_yieldKeeper || m_yieldKeeper.get() != own.get()) m_yieldKeeper = kept;
    return handOutCurve(m_yieldKeeper);
}

const char* MCreditCurve::recoveryRates() { return StaticParse::vecDoubleToText(held("recoveryRates").RecoveryRates()); }

void* MCreditCurve::getHandler() { return handOutCreditCurve(m_curve); }

MCreditCurve* MCreditCurve::getInstance() { return this; }

// The keeper belongs to the yield curve of the previous credit curve, so it is dropped here;
// otherwise it would hold that yield curve for as long as the wrapper lives or until another
// handle is asked for.
void MCreditCurve::assignFromSharedPtr(const CreditCurveSharedPtr& curve) {
    m_curve = keepCreditCurve(curve.get());
    m_yieldKeeper.reset();
}

// ---------------------------------------------------------------- shared-pointer functions

YieldCurveSharedPtr CreateYieldCurveSharedPtrFromMBondCurve(MBondCurve* curve) {
    // A missing wrapper or an empty one gives an empty shared-pointer object, so callers should
    // test the result for emptiness and not wait for an exception.
    if (curve == nullptr || !curve->keeper()) return YieldCurveSharedPtr();
    handOutCurve(curve->keeper());
    return YieldCurveSharedPtr(curve->keeper());
}

// The class is tested here because the MBondCurve constructor would raise on a curve that is not a
// bond curve, while this function answers null. The caller owns the wrapper it gets.
MBondCurve* CreateMBondCurveFromYieldCurveSharedPtr(YieldCurveSharedPtr* curve) {
    if (curve == nullptr || curve->empty() || bondCurvesAsBondCurve(curve->get()) == nullptr) return nullptr;
    return new MBondCurve(*curve);
}

// Builds a spread curve on the given benchmark from four fixed bonds of 1, 2, 3 and 5 years. Each
// is quoted by yield, with the coupon slightly below it: the 1-year bond has a coupon of 2.5% and
// a yield of 2.8%. Missing input, or a curve that fails the checks below, gives an empty object.
// Errors thrown by the library still pass through.
BondSpreadCurveSharedPtr CreateBondSpreadCurve(const char* referenceDate, MYieldCurve* benchmark) {
    if (benchmark == nullptr || !benchmark->keeper() || referenceDate == nullptr) return BondSpreadCurveSharedPtr();
    handOutCurve(benchmark->keeper());
    // The braces matter: with round brackets this line would declare a function named reference
    // that takes a string, not a date.
    const Date reference{std::string(referenceDate)};
    const Calendar calendar;
    // Adds a tenor to the reference date on a default calendar. The lambda captures by reference
    // and is used only inside this function, while both objects are alive.
    const auto after = [&](const char* tenor) { return calendar.AddPeriod(reference, Period(tenor), Actual, false, false); };
    const std::vector<Date> maturities{after("1Y"), after("2Y"), after("3Y"), after("5Y")};
    // The lists run in parallel, one entry per maturity, so a bond added to or taken from the
    // maturities has to be changed in each of them.
    const FixedRateBondCurveData record(reference, maturities, {1, 1, 1, 1}, {0.025, 0.03, 0.035, 0.04},
                                       {0.028, 0.032, 0.036, 0.042}, DayCounter(DayCounter::ActActXTR), true,
                                       {0.0, 0.0, 0.0, 0.0}, {true, true, true, true}, calendar);
    const CalibrationSet set(std::vector<CurveData>{record});
    if (!set.HasFixedRateBonds()) return BondSpreadCurveSharedPtr();
    // One month lies well before the first bond at one year, so the checks below test the short
    // end of the curve, where no bond matures.
    const Date probe = after("1M");
    // The spread curve bootstraps the same bond curve from the same set that a separate probe
    // curve would, so its own bond curve serves for the zero-rate probe.
    const boost::shared_ptr<BondSpreadCurve> spread = boost::make_shared<BondSpreadCurve>(
        reference, set, *benchmark->keeper(), -1, 2, DayCounter(DayCounter::ActActXTR), false);
    // The order matters: the null test comes first so that the inner curve is dereferenced only
    // when it exists. A bootstrap that ends in NaN or infinity is turned into an empty result
    // here.
    if (!spread->m_bondCurve ||
        !std::isfinite(spread->m_bondCurve->ZeroRate(probe, DayCounter(-1), true, Continuous)))
        return BondSpreadCurveSharedPtr();
    // The bond curve may be finite while the spread is not, because the spread also depends on the
    // benchmark, so it is checked separately.
    if (!std::isfinite(spread->zeroSpread(probe))) return BondSpreadCurveSharedPtr();
    return BondSpreadCurveSharedPtr(spread);
}

// Builds a credit curve from six fixed tenor quotes, 3M to 3Y, with a recovery rate of 0.4. Unlike
// the MCreditCurve constructors, it does not clone the yield curve, so both sides refer to one
// object. Missing input gives an empty object.
CreditCurveSharedPtr CreateCreditCurve(const char* referenceDate, MYieldCurve* discountCurve) {
    if (discountCurve == nullptr || !discountCurve->keeper() || referenceDate == nullptr) return CreditCurveSharedPtr();
    handOutCurve(discountCurve->keeper());
    // Braces again, so that this defines a date and does not declare a function.
    const Date reference{std::string(referenceDate)};
    const std::map<std::string, double> spreads{{"3M", 62.15}, {"6M", 76.45}, {"9M", 77.62},
                                                {"1Y", 86.88}, {"2Y", 99.62}, {"3Y", 108.35}};
    // Shares the wrapper's curve, so the credit curve keeps it alive whatever becomes of the wrapper.
    return CreditCurveSharedPtr(boost::make_shared<CreditCurve>(reference, spreads, discountCurve->keeper(), 0.4, 3, 2,
                                                                boost::make_shared<Calendar>(),
                                                                static_cast<int>(DayCounter::ActActISDA), 1));
}

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

// There is no held() check, so for an empty wrapper the cast gives null and write receives that
// null pointer.
std::string MBondCurve::toJson() { return python_json::write(dynamic_cast<const BondCurve*>(m_curve.get())); }

// Reads the text as a BondCurve, so the class check in the constructor is met by the type read.
// The new wrapper belongs to the caller.
MBondCurve* MBondCurve::fromJson(const std::string& text) {
    const boost::shared_ptr<YieldCurve> curve = python_json::read<BondCurve>(text);
    return new MBondCurve(YieldCurveSharedPtr(curve));
}

} // namespace kez

namespace kez {

std::string MBondSpreadCurve::toJson() { return python_json::write(m_curve.get()); }

// The held spread curve serves as the template onto which the text is read, and the result goes
// into a new wrapper that the caller owns. No held() check is made, so an empty wrapper passes a
// null template on to readOnto.
MBondSpreadCurve* MBondSpreadCurve::fromJsonTemplate(const std::string& text) {
    return new MBondSpreadCurve(BondSpreadCurveSharedPtr(python_json::readOnto<BondSpreadCurve>(text, m_curve.get())));
}

// The template is checked before the call through its pointer on the next line, so these two
// statements must stay in this order.
MBondSpreadCurve* MBondSpreadCurve::fromJsonWithTemplate(const std::string& text, MBondSpreadCurve* templateCurve) {
    python_json::requireTemplate(templateCurve);
    return templateCurve->fromJsonTemplate(text);
}

std::string MCreditCurve::toJson() { return python_json::write(m_curve.get()); }

// Same pattern as for the spread curve. The new wrapper starts without a yield-curve keeper, and
// one is made only if YieldCurveHandle needs it.
MCreditCurve* MCreditCurve::fromJsonTemplate(const std::string& text) {
    return new MCreditCurve(CreditCurveSharedPtr(python_json::readOnto<CreditCurve>(text, m_curve.get())));
}

MCreditCurve* MCreditCurve::fromJsonWithTemplate(const std::string& text, MCreditCurve* templateCurve) {
    python_json::requireTemplate(templateCurve);
    return templateCurve->fromJsonTemplate(text);
}

} // namespace kez
