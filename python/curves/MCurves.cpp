/*
 * Gives Python callers yield curves and swap curves, built from text lists, calibration sets,
 * quotes, handles, shared pointers or JSON. The curve sits in a keeper, a shared pointer whose
 * deleter also withdraws the handle, and wrappers made from one another share that keeper instead
 * of copying the curve. Rate methods go through held, which stops a call on an empty wrapper, and
 * then convert texts and integers to library types. MSwapCurve also stores a SwapCurve pointer
 * into the same object, so its two fields must change together. Bumped and cloned curves have no
 * wrapper and are kept for the rest of the process.
 */
#include "curves/MCurves.hpp"

#include <boost/make_shared.hpp>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/ParametricForm.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/CurveCalibrationSwaps.hpp"
#include "instruments/MCurveData.hpp"
#include "time/CalendarOwners.hpp"

namespace kez {

namespace {

using bindinghelpers::noCurve;

// The date is written with slashes and handed out through GlobHandler, because the string made by
// ToString is a temporary that ends with the statement.
const char* refDateText(const YieldCurve& curve) { return GlobHandler::instance().fillStr2k(curve.m_referenceDate.ToString("/")); }

// The copy of a curve with new reference and value dates, pillars unchanged.
template <class Curve>
void* cloneAt(const Curve& source, const std::string& date) {
    // The date is parsed before the copy is made, so a text that fails costs no curve. The copy
    // has the static type of the source: a SwapCurve reference gives a full SwapCurve, a
    // YieldCurve reference a plain YieldCurve, whatever the object behind it is.
    const Date when(date);
    std::unique_ptr<Curve> copy(new Curve(source));
    copy->m_referenceDate = when;
    copy->m_valueDate = when;
    // Ownership moves to the orphan list, which holds the copy until the process ends; the handle
    // therefore stays usable although no wrapper owns the curve.
    return handOutOrphan(copy.release());
}

// Null comes back both for an empty pointer and for a curve of another class, so a caller that
// needs to tell the two apart must test the shared pointer as well.
SwapCurve* asSwapCurve(const boost::shared_ptr<YieldCurve>& curve) { return dynamic_cast<SwapCurve*>(curve.get()); }

} // namespace

// ---------------------------------------------------------------- MYieldCurve

MYieldCurve::MYieldCurve() : m_curve(keepCurve(new YieldCurve())) {}

// A null handle is allowed and leaves an empty wrapper, which reports the missing curve at the
// first rate call. A handle whose curve has gone throws here.
MYieldCurve::MYieldCurve(void* curve) : m_curve(curveFromHandle(curve, "MYieldCurve::MYieldCurve (curve)", true)) {}

// If the pointer already is a keeper it is shared as it stands; otherwise a new keeper is wrapped
// around it, which releases the curve at the end instead of deleting it.
MYieldCurve::MYieldCurve(const YieldCurveSharedPtr& curve) : m_curve(keepCurve(curve.get())) {}

MYieldCurve::MYieldCurve(MYieldCurve* other) {
    if (other == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    // Recorded as the handle-taking constructors expect it, then shared.
    handOutCurve(other->m_curve);
    // Both wrappers now refer to one curve object, and it lives until the last holder lets go. An
    // empty source makes an empty wrapper.
    m_curve = other->m_curve;
}

MYieldCurve::MYieldCurve(const std::string& referenceDate, const char* dates, const char* zeroRates, int compounding,
                         int interpolatedVariable, int interpolationMethod) {
    // Texts are parsed into locals first, so a failure in any of them happens before the curve is
    // allocated. The compounding integer is cast to Frequency as given, without a range check
    // here.
    const Date reference(referenceDate);
    const std::vector<Date> pillars = arguments::dates(dates);
    const std::vector<double> values = arguments::numbers(zeroRates);
    m_curve = keepCurve(new YieldCurve(reference, pillars, values, static_cast<Frequency>(compounding),
                                       interpolatedVariable, interpolationMethod));
}

namespace {

// Shared by the two tenor constructors. The result is a bare owning pointer, so callers have to
// pass it straight to keepCurve, as both do.
YieldCurve* tenorCurve(const std::string& referenceDate, const char* tenors, const char* zeroRates,
                       int interpolationMethod, const Calendar& calendar, int dayCounter,
                       const std::string& valueDate) {
    // The value date is parsed ahead of the lists and the reference date, so if several texts are
    // bad, its error is the one reported.
    const Date value(valueDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    const std::vector<double> values = arguments::numbers(zeroRates);
    const std::vector<Period> periods = arguments::tenors(tenors, "tenors");
    const Date reference(referenceDate);
    return new YieldCurve(reference, periods, values, NoFrequency, 0, interpolationMethod, calendar, counter, value);
}

} // namespace

MYieldCurve::MYieldCurve(const std::string& referenceDate, const char* tenors, const char* zeroRates,
                         int interpolationMethod, MCalendar* calendar, int dayCounter, const std::string& valueDate) {
    // The calendar is taken by value into a local, which lasts until the curve has been built from
    // it. The overload below differs only in accepting a handle.
    const Calendar held = arguments::calendarOf(calendar, "MYieldCurve::MYieldCurve (calendar)");
    m_curve = keepCurve(tenorCurve(referenceDate, tenors, zeroRates, interpolationMethod, held, dayCounter, valueDate));
}

MYieldCurve::MYieldCurve(const std::string& referenceDate, const char* tenors, const char* zeroRates,
                         int interpolationMethod, void* calendar, int dayCounter, const std::string& valueDate) {
    const Calendar held = arguments::calendarOf(calendar, "MYieldCurve::MYieldCurve (calendar)");
    m_curve = keepCurve(tenorCurve(referenceDate, tenors, zeroRates, interpolationMethod, held, dayCounter, valueDate));
}

MYieldCurve::MYieldCurve(void* fxForwardPointsCurve, void* yieldCurve, bool isCCY2, void* calendar) {
    // Null is refused for all three handles at once, before the type checks, so those can name the
    // one argument that has the wrong type.
    if (fxForwardPointsCurve == nullptr || yieldCurve == nullptr || calendar == nullptr)
        throw std::invalid_argument(
            "MYieldCurve implied: fxForwardPointsCurve, yieldCurve and calendar must be non-null");
    if (!recordedAs(fxForwardPointsCurve, typeid(FXForwardPointsCurve)))
        KEZ_FAIL_IN("MYieldCurve::MYieldCurve", "MYieldCurve implied: fxForwardPointsCurve type error");
    if (!recordedAs(yieldCurve, typeid(YieldCurve)))
        KEZ_FAIL_IN("MYieldCurve::MYieldCurve", "MYieldCurve implied: yieldCurve type error");
    if (!recordedAs(calendar, typeid(Calendar)))
        KEZ_FAIL_IN("MYieldCurve::MYieldCurve", "MYieldCurve implied: calendar type error");
    // Held for the call, so that neither curve can go while the implied curve copies them.
    const boost::shared_ptr<FXForwardPointsCurve> points =
        pointsFromHandle(fxForwardPointsCurve, "MYieldCurve::MYieldCurve (fxForwardPointsCurve)", false);
    const boost::shared_ptr<YieldCurve> source = curveFromHandle(yieldCurve, "MYieldCurve::MYieldCurve (yieldCurve)", false);
    const Calendar held = arguments::calendarOf(calendar, "MYieldCurve::MYieldCurve (calendar)");
    // The flag and the calendar go to the library constructor along with the two held curves; the
    // wrapper keeps only the resulting curve and no share in its sources.
    m_curve = keepCurve(new YieldCurve(*points, *source, isCCY2, held));
}

// The one gate for methods that read the curve. noCurve must not return, since the next line
// dereferences the pointer. The reference is good only while the wrapper keeps this curve, so it
// must not be used after Dispose or assignFromSharedPtr.
YieldCurve& MYieldCurve::held(const char* method) const {
    if (!m_curve) noCurve("MYieldCurve", method);
    return *m_curve;
}

void* MYieldCurve::BumpCurve(double shift) {
    const YieldCurve& curve = held("BumpCurve");
    // The wrapper's own curve is unchanged, as the bump is asked of a const reference and yields a
    // new object. The handle refers to a plain YieldCurve that is kept for the rest of the
    // process.
    return handOutOrphan(new YieldCurve(curve.BumpCurve(shift)));
}

void* MYieldCurve::CloneCurve(const std::string& date) { return cloneAt(held("CloneCurve"), date); }

// Takes a time directly, so no day counter is involved; the overload below derives its figure from
// a date and the day counter given.
double MYieldCurve::DiscountFactor(double time) { return held("DiscountFactor").DiscountFactor(time); }

double MYieldCurve::DiscountFactor(const std::string& date, int dayCounter) {
    const YieldCurve& curve = held("DiscountFactor");
    return curve.DiscountFactor(Date(date), DayCounter(static_cast<std::int32_t>(dayCounter)));
}

double MYieldCurve::ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter,
                                bool compounded, int frequency) {
    const YieldCurve& curve = held("ForwardRate");
    // The flag and the frequency are both passed on, and the frequency integer is cast without a
    // check here.
    return curve.ForwardRate(Date(startDate), Date(endDate), DayCounter(static_cast<std::int32_t>(dayCounter)),
                             compounded, static_cast<Frequency>(frequency));
}

double MYieldCurve::ZeroRate(const std::string& date, int dayCounter, bool compounded, int frequency) {
    const YieldCurve& curve = held("ZeroRate");
    return curve.ZeroRate(Date(date), DayCounter(static_cast<std::int32_t>(dayCounter)), compounded,
                          static_cast<Frequency>(frequency));
}

const char* MYieldCurve::GetRefDate() { return refDateText(held("GetRefDate")); }

// An empty wrapper returns null instead of failing. The handle does not keep the curve alive: once
// the last holder lets go, the keeper's deleter withdraws it and curveFromHandle refuses it.
void* MYieldCurve::getHandler() { return handOutCurve(m_curve); }

MYieldCurve* MYieldCurve::getInstance() { return this; }

// Replaces this wrapper's share only. Wrappers made from this one earlier go on with the previous
// curve, and an empty argument empties the wrapper.
void MYieldCurve::assignFromSharedPtr(const YieldCurveSharedPtr& curve) { m_curve = keepCurve(curve.get()); }

// Gives up this wrapper's share; the curve itself goes only when no other holder is left.
// Afterwards getHandler returns null and the rate methods report a missing curve. A second call
// has no effect.
void MYieldCurve::Dispose() { m_curve.reset(); }

// ---------------------------------------------------------------- MSwapCurve

void MSwapCurve::adopt(const boost::shared_ptr<YieldCurve>& curve, const char* where) {
    // The type is tested before either field is written, so a refused curve leaves the wrapper as
    // it was. An empty pointer is accepted and sets both fields to null.
    SwapCurve* swap = asSwapCurve(curve);
    if (curve && swap == nullptr)
        throw std::invalid_argument(std::string(where) + ": the curve is not a swap curve");
    m_curve = curve;
    // A borrowed pointer without ownership: m_curve keeps the object alive, so setting one field
    // without the other would leave this one dangling or naming the wrong curve.
    m_swap = swap;
}

void MSwapCurve::buildFromSet(const std::string& referenceDate, const CalibrationSet& set, int interpolatedVariable,
                              int interpolationMethod, int dayCounter, bool useGlobalSolver, int pillarEndDate) {
    const Date reference(referenceDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    std::unique_ptr<SwapCurve> curve;
    // One integer carries two choices. Up to and including 10 it is an interpolation method; above
    // that it is a parametric model numbered from 11, so 13 selects model 3. The three empty curve
    // pointers are the same in both cases.
    if (interpolationMethod > 10)
        curve.reset(new SwapCurve(reference, set, interpolatedVariable,
                                  static_cast<ParametricCurveModel>(interpolationMethod - 10), counter,
                                  useGlobalSolver, YieldCurvePtr(), YieldCurvePtr(), YieldCurvePtr(), pillarEndDate));
    else
        curve.reset(new SwapCurve(reference, set, interpolatedVariable, interpolationMethod, counter, useGlobalSolver,
                                  YieldCurvePtr(), YieldCurvePtr(), YieldCurvePtr(), pillarEndDate));
    // The typed pointer has to be read before release(), which empties the unique_ptr. keepCurve
    // then takes ownership and returns the curve under its base type.
    m_swap = curve.get();
    m_curve = keepCurve(curve.release());
}

MSwapCurve::MSwapCurve(const std::string& referenceDate, MCalibrationSet* calibrationSet, int interpolatedVariable,
                       int interpolationMethod, int dayCounter, bool useGlobalSolver, int pillarEndDate) {
    if (calibrationSet == nullptr) throw std::invalid_argument("MCalibrationSet pointer is null");
    // The set is passed by reference and read during the call; this wrapper stores neither the set
    // nor a pointer to it.
    buildFromSet(referenceDate, calibrationSet->calibrationSet(), interpolatedVariable, interpolationMethod,
                 dayCounter, useGlobalSolver, pillarEndDate);
}

MSwapCurve::MSwapCurve(const std::string& referenceDate, void* calibrationSet, int interpolatedVariable,
                       int interpolationMethod, int dayCounter, bool useGlobalSolver, int pillarEndDate) {
    // Null is rejected, as is a handle that the registry does not record as a CalibrationSet, so
    // the dereference below has a valid target.
    const CalibrationSet* set = checkedCast<CalibrationSet>(calibrationSet, TypeSource::Registry, NullHandle::Reject,
                                                            "MSwapCurve::MSwapCurve (calibrationSet)",
                                                            "CalibrationSet*");
    buildFromSet(referenceDate, *set, interpolatedVariable, interpolationMethod, dayCounter, useGlobalSolver,
                 pillarEndDate);
}

// Turns parallel text lists into one par swap per row and calibrates a curve to them. The fixed
// and floating day counters belong to the swap legs, while dayCounter belongs to the curve.
void MSwapCurve::buildFromQuotes(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                                 int fixedDayCounter, int floatDayCounter, int dayCounter, const Calendar& calendar,
                                 const char* startDates, const char* endDates, const char* rates,
                                 const char* fixedFrequencies, const char* floatFrequencies, const char* numbers,
                                 const char* integers) {
    const std::vector<Date> starts = arguments::dates(startDates);
    const std::vector<Date> ends = arguments::dates(endDates);
    const std::vector<double> fixedRates = arguments::numbers(rates);
    const std::vector<int> fixedFrequency = arguments::integers(fixedFrequencies);
    const std::vector<int> floatFrequency = arguments::integers(floatFrequencies);
    arguments::numbers(numbers);
    std::vector<int> unusedIntegers;
    StaticParse::parseVecInt(unusedIntegers, integers);
    // The start dates set the number of rows. A shorter list would be read past its end in the
    // loop below, so it throws; extra entries are ignored. With 3 start dates, 2 rates fail, while
    // 4 rates pass and the fourth is not used.
    const auto requireEntries = [&starts](std::size_t count, const char* list) {
        if (count < starts.size())
            throw std::invalid_argument(std::string("MSwapCurve::MSwapCurve: ") + list + " holds " +
                                        std::to_string(count) + " entries for " + std::to_string(starts.size()) +
                                        " start dates");
    };
    requireEntries(ends.size(), "endDates");
    requireEntries(fixedRates.size(), "rates");
    requireEntries(fixedFrequency.size(), "fixedFrequencies");
    requireEntries(floatFrequency.size(), "floatFrequencies");

    const Date reference(referenceDate);
    const DayCounter fixedCounter(static_cast<std::int32_t>(fixedDayCounter));
    const DayCounter floatCounter(static_cast<std::int32_t>(floatDayCounter));
    CalibrationSet set;
    // Row i takes element i of each list, which the checks above have made valid. Without start
    // dates the loop does not run and the set goes on empty.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        set.add(makeSwapCurveCalibrationSwap(reference, starts[i], ends[i], fixedRates[i], calendar,
                                             static_cast<Frequency>(fixedFrequency[i]), fixedCounter,
                                             static_cast<Frequency>(floatFrequency[i]), floatCounter));
    }
    // Quote-built curves use the global solver and a pillarEndDate of 1; the quote constructors
    // offer no argument for either.
    buildFromSet(referenceDate, set, interpolatedVariable, interpolationMethod, dayCounter, true, 1);
}

MSwapCurve::MSwapCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                       int fixedDayCounter, int floatDayCounter, int dayCounter, MCalendar* calendar, int /*unused*/,
                       const char* startDates, const char* endDates, const char* rates, const char* fixedFrequencies,
                       const char* floatFrequencies, const char* numbers, const char* integers) {
    // Resolved before the quotes are parsed, so a calendar error comes first. The local outlives
    // the whole bootstrap, which takes it by reference.
    const Calendar held = arguments::calendarOf(calendar, "MSwapCurve::MSwapCurve (calendar)");
    buildFromQuotes(referenceDate, interpolatedVariable, interpolationMethod, fixedDayCounter, floatDayCounter,
                    dayCounter, held, startDates, endDates, rates, fixedFrequencies, floatFrequencies, numbers,
                    integers);
}

MSwapCurve::MSwapCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                       int fixedDayCounter, int floatDayCounter, int dayCounter, void* calendar, int /*unused*/,
                       const char* startDates, const char* endDates, const char* rates, const char* fixedFrequencies,
                       const char* floatFrequencies, const char* numbers, const char* integers) {
    const Calendar held = arguments::calendarOf(calendar, "MSwapCurve::MSwapCurve (calendar)");
    buildFromQuotes(referenceDate, interpolatedVariable, interpolationMethod, fixedDayCounter, floatDayCounter,
                    dayCounter, held, startDates, endDates, rates, fixedFrequencies, floatFrequencies, numbers,
                    integers);
}

MSwapCurve::MSwapCurve(void* curve) {
    // Null gives an empty wrapper. The handle of a plain yield curve resolves without error and is
    // then refused by adopt.
    adopt(curveFromHandle(curve, "MSwapCurve::MSwapCurve (curve)", true), "MSwapCurve::MSwapCurve");
}

MSwapCurve::MSwapCurve(const YieldCurveSharedPtr& curve) { adopt(keepCurve(curve.get()), "MSwapCurve::MSwapCurve"); }

MSwapCurve::MSwapCurve(MSwapCurve* other) {
    if (other == nullptr) throw std::invalid_argument("MSwapCurve pointer is null");
    // Records the shared curve for handle users before it is shared, as MYieldCurve does.
    handOutCurve(other->m_curve);
    m_curve = other->m_curve;
    // No cast is needed, because the other wrapper's two fields already match. An empty source
    // leaves both null here.
    m_swap = other->m_swap;
}

SwapCurve& MSwapCurve::held(const char* method) const {
    // Tests the typed pointer, which is null exactly when the wrapper is empty, as adopt refuses
    // curves of other classes.
    if (m_swap == nullptr) noCurve("MSwapCurve", method);
    return *m_swap;
}

double MSwapCurve::DiscountFactor(const std::string& date) { return held("DiscountFactor").DiscountFactor(Date(date)); }

double MSwapCurve::ZeroRate(const std::string& date, int dayCounter) {
    const SwapCurve& curve = held("ZeroRate");
    // Compounding is fixed to continuous here, unlike in MYieldCurve::ZeroRate, where the caller
    // chooses it.
    return curve.ZeroRate(Date(date), DayCounter(static_cast<std::int32_t>(dayCounter)), true, Continuous);
}

double MSwapCurve::ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter,
                               bool compounded, int frequency) {
    const SwapCurve& curve = held("ForwardRate");
    return curve.ForwardRate(Date(startDate), Date(endDate), DayCounter(static_cast<std::int32_t>(dayCounter)),
                             compounded, static_cast<Frequency>(frequency));
}

// The kind of each argument is told by its length: more than five characters is a date, fewer than
// five a tenor. So "2025/01/17" with "2026/01/17" uses two dates, "2025/01/17" with "5Y" a date
// and a tenor, and "1Y" with "5Y" two tenors. A tenor start with a date end is refused.
double MSwapCurve::ParSwapRate(const std::string& start, const std::string& end) {
    const SwapCurve& curve = held("ParSwapRate");
    if (start.size() > 5 && end.size() > 5) return curve.ParSwapRate(Date(start), Date(end));
    if (start.size() > 5 && end.size() < 5) return curve.ParSwapRate(Date(start), Period(end));
    if (start.size() < 5 && end.size() > 5)
        KEZ_FAIL_IN("MSwapCurve::ParSwapRate", "not support start tenor/end date!");
    return curve.ParSwapRate(Period(start), Period(end));
}

// This form reads both texts as dates whatever their length, and lets the caller set the day
// counter and frequency.
double MSwapCurve::ParSwapRate(int frequency, const std::string& startDate, const std::string& endDate,
                               int dayCounter) {
    const SwapCurve& curve = held("ParSwapRate");
    return curve.ParSwapRate(Date(startDate), Date(endDate), DayCounter(static_cast<std::int32_t>(dayCounter)),
                             static_cast<Frequency>(frequency));
}

double MSwapCurve::Carry(const std::string& start, const std::string& maturity) {
    const SwapCurve& curve = held("Carry");
    // The maturity must be a tenor of at most three characters: "10Y" passes, while "120M" and
    // full dates are refused before anything is parsed.
    if (maturity.size() >= 4) KEZ_FAIL_IN("MSwapCurve::Carry", "Error maturity Period");
    // A start longer than five characters is a date; a shorter one such as "3M" is read as a
    // tenor.
    if (start.size() > 5) return curve.Carry(Date(start), Period(maturity));
    return curve.Carry(Period(start), Period(maturity));
}

double MSwapCurve::Carry(int dayCounter, int frequency, const std::string& start, const std::string& maturity) {
    const SwapCurve& curve = held("Carry");
    // No length test is made in this overload: both texts are read as tenors, so dates do not
    // belong here.
    return curve.Carry(Period(start), Period(maturity), DayCounter(static_cast<std::int32_t>(dayCounter)),
                       static_cast<Frequency>(frequency));
}

double MSwapCurve::Roll(const std::string& horizon, const std::string& maturity) {
    const SwapCurve& curve = held("Roll");
    // Applies the same limits as Carry: three characters at most for the maturity, and a horizon
    // of more than five characters is taken as a date.
    if (maturity.size() >= 4) KEZ_FAIL_IN("MSwapCurve::Roll", "Error maturity Period");
    if (horizon.size() > 5) return curve.Roll(Date(horizon), Period(maturity));
    return curve.Roll(Period(horizon), Period(maturity));
}

double MSwapCurve::Roll(int dayCounter, int frequency, const std::string& horizon, const std::string& maturity) {
    const SwapCurve& curve = held("Roll");
    // As with the matching Carry overload, horizon and maturity are both tenors here.
    return curve.Roll(Period(horizon), Period(maturity), DayCounter(static_cast<std::int32_t>(dayCounter)),
                      static_cast<Frequency>(frequency));
}

// held returns a SwapCurve, so the copy is one too, and its handle can be given to the MSwapCurve
// constructor that takes a handle.
void* MSwapCurve::CloneCurve(const std::string& date) { return cloneAt(held("CloneCurve"), date); }

const char* MSwapCurve::GetRefDate() { return refDateText(held("GetRefDate")); }

void* MSwapCurve::getHandler() { return handOutCurve(m_curve); }

void MSwapCurve::assignFromSharedPtr(const YieldCurveSharedPtr& curve) {
    // If the new curve is not a swap curve this throws and the wrapper keeps the curve it had.
    adopt(keepCurve(curve.get()), "MSwapCurve::assignFromSharedPtr");
}

// ---------------------------------------------------------------- shared-pointer functions

YieldCurveSharedPtr CreateYieldCurveSharedPtr(MYieldCurve* curve) {
    // A null or empty wrapper gives an empty result instead of an error. Otherwise the curve is
    // recorded first, so it can also be found by handle, and the result becomes one more holder.
    if (curve == nullptr || !curve->keeper()) return YieldCurveSharedPtr();
    handOutCurve(curve->keeper());
    return YieldCurveSharedPtr(curve->keeper());
}

YieldCurveSharedPtr CreateYieldCurveSharedPtrFromMSwapCurve(MSwapCurve* curve) {
    if (curve == nullptr || !curve->keeper()) return YieldCurveSharedPtr();
    handOutCurve(curve->keeper());
    return YieldCurveSharedPtr(curve->keeper());
}

YieldCurveSharedPtr EnsureYieldCurveSharedPtrType(YieldCurveSharedPtr* curve) {
    // Returns another holder of the same curve, and turns a null argument into an empty pointer.
    return curve == nullptr ? YieldCurveSharedPtr() : YieldCurveSharedPtr(curve->get());
}

void* GetRawPointerFromYieldCurveSharedPtr(YieldCurveSharedPtr* curve) {
    if (curve == nullptr || curve->empty()) return nullptr;
    return handOutCurve(keepCurve(curve->get()));
}

MSwapCurve* CreateMSwapCurveFromYieldCurveSharedPtr(YieldCurveSharedPtr* curve) {
    // The class is tested beforehand, so a plain yield curve gives null here, where the
    // constructor would throw.
    if (curve == nullptr || curve->empty() || asSwapCurve(curve->get()) == nullptr) return nullptr;
    // The wrapper is newly allocated and belongs to the caller; it shares the curve with the
    // argument.
    return new MSwapCurve(*curve);
}

MYieldCurve* CreateMYieldCurveFromYieldCurveSharedPtr(YieldCurveSharedPtr* curve) {
    if (curve == nullptr || curve->empty()) return nullptr;
    // Accepts swap curves too, as they are yield curves; the caller owns the returned wrapper.
    return new MYieldCurve(*curve);
}

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

std::string MYieldCurve::toJson() { return python_json::write(m_curve.get()); }

MYieldCurve* MYieldCurve::fromJson(const std::string& text) {
    // The parsed curve passes through a shared pointer into a keeper, so it can be handed out like
    // a curve built from lists. The caller owns the wrapper.
    return new MYieldCurve(YieldCurveSharedPtr(python_json::read<YieldCurve>(text)));
}

// m_curve has the base type, so the cast is what makes the writer receive a SwapCurve pointer.
std::string MSwapCurve::toJson() { return python_json::write(dynamic_cast<const SwapCurve*>(m_curve.get())); }

MSwapCurve* MSwapCurve::fromJson(const std::string& text) {
    const boost::shared_ptr<YieldCurve> curve = python_json::read<SwapCurve>(text);
    // The curve travels as a base pointer, and the constructor's adopt call finds the SwapCurve
    // again and sets both fields.
    return new MSwapCurve(YieldCurveSharedPtr(curve));
}

} // namespace kez
