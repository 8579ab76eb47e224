/*
 * Wraps two bid/ask curve classes for Python, turning texts and handles into the values the C++
 * curves are built from. Every constructor ends with a curve in m_curve, and the forms that take
 * wrapper objects first reduce them to handles. Queries go through held(), which refuses an empty
 * wrapper, and read their date and side texts on the way. GetCurve hands out a one-sided copy and
 * keeps it in m_out under its side, guarded by m_outMutex. Through getHandler one wrapper feeds
 * the other: points and a second curve imply a yield curve, and two yield curves imply points.
 */
#include "fxvol/MFXCurves2.hpp"

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "Arguments.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"

namespace kez {

namespace {

using namespace fxvolargs;

// The class names start the argument errors, as in "MYieldCurve2: dates is None", while kYc2Ctor
// is the place given to requireRecorded when a handle is checked.
constexpr const char* kYc2 = "MYieldCurve2";
constexpr const char* kYc2Ctor = "MYieldCurve2::MYieldCurve2";
constexpr const char* kPts2 = "MFXForwardPointsCurve2";

// Refuses only None. A text that names no side is passed on as it stands, so judging it is left to
// the curve.
std::string fxCurves2SideOf(const char* side, const char* cls) { return need(side, cls, "side"); }

// need() runs before the parser is entered, so None ends in an error naming the class and the
// argument and never reaches parseVecDate.
std::vector<Date> fxCurves2DateList(const char* text, const char* cls, const char* name) {
    std::vector<Date> out;
    StaticParse::parseVecDate(out, need(text, cls, name));
    return out;
}

// Runs `build`, reporting any failure as "MYieldCurve2::MYieldCurve2 failed: <cause>".
template <class Build>
YieldCurve2* failedAs(Build&& build) {
    // The result of `build` is a bare pointer that the caller must put in a keeper at once. On
    // failure there is nothing to release, because the exception leaves before a pointer exists.
    try {
        return build();
    } catch (const std::exception& e) {
        // The type of the cause is not kept: a std::invalid_argument for a null handle inside
        // `build` leaves as std::runtime_error, with its text after the prefix. Exceptions not
        // derived from std::exception pass through unchanged.
        throw std::runtime_error(std::string("MYieldCurve2::MYieldCurve2 failed: ") + e.what());
    }
}

} // namespace

// ---------------------------------------------------------------- MYieldCurve2

MYieldCurve2::MYieldCurve2() : m_curve(keepYieldCurve2(new YieldCurve2())) {}

// The wrapper keeps a curve of its own, so the caller's curve may go or change afterwards without
// touching this one.
MYieldCurve2::MYieldCurve2(const YieldCurve2& curve) : m_curve(keepYieldCurve2(new YieldCurve2(curve))) {}

// Rebinds the wrapper to a copy. The null check and the copy come before the assignment, so a
// failure leaves the former curve in place. The former keeper loses this wrapper's share; when
// that was the last one, its curve goes and handles of it become stale. One-sided copies in m_out
// stay until the next GetCurve of their side.
void MYieldCurve2::assignFromSharedPtr(const boost::shared_ptr<YieldCurve2>& curve) {
    if (!curve) throw std::invalid_argument("MYieldCurve2::assignFromSharedPtr: the curve is null");
    m_curve = keepYieldCurve2(new YieldCurve2(*curve));
}

// Both handles are confirmed as YieldCurve before either is looked up, so a wrong type is reported
// with the name of the argument at fault. The bid side is checked first and is the one named when
// both are wrong.
MYieldCurve2::MYieldCurve2(void* bidCurve, void* askCurve) {
    requireRecorded(bidCurve, typeid(YieldCurve), kYc2Ctor, "MYieldCurve2: bidYieldCurve type error! Expected YieldCurve*");
    requireRecorded(askCurve, typeid(YieldCurve), kYc2Ctor, "MYieldCurve2: askYieldCurve type error! Expected YieldCurve*");
    // The local keepers hold the two one-sided curves alive until the bid/ask curve has been built
    // from them.
    const boost::shared_ptr<YieldCurve> bid = curveFromHandle(bidCurve, "MYieldCurve2::MYieldCurve2 (bidCurve)", false);
    const boost::shared_ptr<YieldCurve> ask = curveFromHandle(askCurve, "MYieldCurve2::MYieldCurve2 (askCurve)", false);
    m_curve = keepYieldCurve2(new YieldCurve2(*bid, *ask));
}

namespace {
// Every argument checks for None itself: the order in which the arguments of the delegated
// constructor are evaluated is unspecified.
void* yieldHandles(MYieldCurve* bid, MYieldCurve* ask, MYieldCurve* curve, const char* which) {
    // `curve` is either `bid` or `ask`, so testing both covers the dereference below. With ask
    // None, the call made for "ask" may run first, and without this test it would call getHandler
    // on a null pointer.
    if (bid == nullptr || ask == nullptr)
        throw std::invalid_argument("MYieldCurve2: bidYieldCurve or askYieldCurve pointer is null");
    void* handle = curve->getHandler();
    // `which` says whose handle is missing, since the same helper serves the bid and the ask
    // curve.
    if (handle == nullptr) throw std::invalid_argument(std::string("MYieldCurve (") + which + ") getHandler() returned null");
    return handle;
}
} // namespace

// yieldHandles returns void*, which selects the handle constructor above. Both helper calls finish
// before that constructor starts, so it never sees a None wrapper.
MYieldCurve2::MYieldCurve2(MYieldCurve* bidCurve, MYieldCurve* askCurve)
    : MYieldCurve2(yieldHandles(bidCurve, askCurve, bidCurve, "bid"), yieldHandles(bidCurve, askCurve, askCurve, "ask")) {}

// interpolationMethod comes first here but after interpolatedVariable in the YieldCurve2
// constructor. The three settings are all int, so a swap in that call would compile without a
// word.
MYieldCurve2::MYieldCurve2(int interpolationMethod, const char* referenceDate, const char* dates,
                           const char* bidRates, const char* askRates, int compounding, int interpolatedVariable,
                           const char* spotDate) {
    // An empty text becomes a default Date() and is passed on like that; only None is refused
    // here. The same holds for spotDate below.
    const Date reference = dateOf(referenceDate, kYc2, "referenceDate");
    const std::vector<Date> pillars = fxCurves2DateList(dates, kYc2, "dates");
    const std::vector<double> bid = numbers(bidRates, kYc2, "bidRates");
    const std::vector<double> ask = numbers(askRates, kYc2, "askRates");
    const Date spot = dateOf(spotDate, kYc2, "spotDate");
    m_curve = keepYieldCurve2(new YieldCurve2(reference, pillars, bid, ask, compounding, interpolatedVariable,
                                              interpolationMethod, spot));
}

// The list is called tenorList because a parameter named `tenors` would hide the function `tenors`
// that reads it.
MYieldCurve2::MYieldCurve2(const char* referenceDate, const char* tenorList, const char* bidRates,
                           const char* askRates, int compounding, int interpolatedVariable, int interpolationMethod,
                           void* calendar, int dayCount, const char* spotDate) {
    // The texts are read outside failedAs, so an error in one of them keeps its own type and
    // message. Only the calendar lookup and the building of the curve are reported with the
    // "failed:" prefix.
    const std::vector<Period> periods = tenors(tenorList, kYc2, "tenors");
    const std::vector<double> bid = numbers(bidRates, kYc2, "bidRates");
    const std::vector<double> ask = numbers(askRates, kYc2, "askRates");
    const Date reference = dateOf(referenceDate, kYc2, "referenceDate");
    const Date spot = dateOf(spotDate, kYc2, "spotDate");
    // The lambda borrows the locals by reference, which is fine because failedAs runs it before
    // returning.
    m_curve = keepYieldCurve2(failedAs([&] {
        const Calendar held = arguments::calendarOf(calendar, "MYieldCurve2::MYieldCurve2 (calendar)");
        return new YieldCurve2(reference, periods, bid, ask, compounding, interpolatedVariable, interpolationMethod,
                               held, dayCount, spot);
    }));
}

namespace {
// Tells a None wrapper apart from a wrapper that holds no calendar, with a message for each. It is
// called while the arguments of the delegated constructor are prepared, so either error leaves
// before any text is read.
void* fxCurves2CalendarHandle(MCalendar* calendar) {
    if (calendar == nullptr) throw std::invalid_argument("MYieldCurve2: calendar pointer is null");
    void* handle = calendar->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MYieldCurve2: MCalendar getHandler() returned null");
    return handle;
}
} // namespace

// Differs from the form above only in the calendar, which is reduced to its handle. The parameter
// may be called `tenors` here because the text is merely passed on.
MYieldCurve2::MYieldCurve2(const char* referenceDate, const char* tenors, const char* bidRates, const char* askRates,
                           int compounding, int interpolatedVariable, int interpolationMethod, MCalendar* calendar,
                           int dayCount, const char* spotDate)
    : MYieldCurve2(referenceDate, tenors, bidRates, askRates, compounding, interpolatedVariable, interpolationMethod,
                   fxCurves2CalendarHandle(calendar), dayCount, spotDate) {}

// The lookups run inside failedAs, so a stale handle, a null handle and a failure of the curve
// itself all arrive as std::runtime_error with the same prefix. `calculatedTarget` is not checked
// here.
MYieldCurve2::MYieldCurve2(void* fxForwardPointsCurve2, void* yieldCurve2, int calculatedTarget, void* calendar) {
    m_curve = keepYieldCurve2(failedAs([&] {
        const boost::shared_ptr<FXForwardPointsCurve2> points =
            points2FromHandle(fxForwardPointsCurve2, "MYieldCurve2::MYieldCurve2 (fxForwardPointsCurve2)");
        const boost::shared_ptr<YieldCurve2> other =
            yieldCurve2FromHandle(yieldCurve2, "MYieldCurve2::MYieldCurve2 (yieldCurve2)");
        const boost::shared_ptr<Calendar> held = cloneCalendarFromHandle(calendar, "MYieldCurve2::MYieldCurve2 (calendar)");
        // The points and the other curve are passed as fresh copies, not as the objects other
        // wrappers share. This form takes no spot date, so a default Date() goes in its place.
        return new YieldCurve2(FXForwardPointsCurve2(*points), YieldCurve2(*other), calculatedTarget, held, Date());
    }));
}

namespace {
// Three bare handles that own nothing. They travel together so that one call can check all of them
// before any is used.
struct ImpliedHandles {
    void* points;
    void* other;
    void* calendar;
};
// Checks in three rounds: no wrapper may be None, no handle may be null, and each handle must be
// recorded under the expected class. The first round has to come first, because the second calls
// getHandler on all three wrappers.
ImpliedHandles impliedHandles(MFXForwardPointsCurve2* points, MYieldCurve2* other, MCalendar* calendar) {
    if (points == nullptr || other == nullptr || calendar == nullptr)
        throw std::invalid_argument("MYieldCurve2: one or more M type pointers are null");
    ImpliedHandles h{points->getHandler(), other->getHandler(), calendar->getHandler()};
    if (h.points == nullptr) throw std::invalid_argument("MFXForwardPointsCurve2 getHandler() returned null");
    if (h.other == nullptr) throw std::invalid_argument("MYieldCurve2 getHandler() returned null");
    if (h.calendar == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    // This happens before the handle constructor is entered, so a wrong type is reported under the
    // argument's name and without the prefix that failedAs adds.
    requireRecorded(h.points, typeid(FXForwardPointsCurve2), kYc2Ctor,
                    "MYieldCurve2: fxForwardPointsCurve2 type error! Expected FXForwardPointsCurve2*");
    requireRecorded(h.other, typeid(YieldCurve2), kYc2Ctor, "MYieldCurve2: yieldCurve2 type error! Expected YieldCurve2*");
    requireRecorded(h.calendar, typeid(Calendar), kYc2Ctor, "MYieldCurve2: calendar type error! Expected Calendar*");
    return h;
}
} // namespace

// All three handles come from one call, so the handle form is used through a local wrapper instead
// of by delegation.
MYieldCurve2::MYieldCurve2(MFXForwardPointsCurve2* fxForwardPointsCurve2, MYieldCurve2* yieldCurve2,
                           int calculatedTarget, MCalendar* calendar) {
    const ImpliedHandles h = impliedHandles(fxForwardPointsCurve2, yieldCurve2, calendar);
    MYieldCurve2 built(h.points, h.other, calculatedTarget, h.calendar);
    // The keeper is shared, not the curve copied, so the curve stays when `built` goes at the end
    // of this body.
    m_curve = built.m_curve;
}

// The gate for the queries: after Dispose the keeper is empty and they end in this error instead
// of a null dereference. The reference is good only while m_curve holds the same curve, so it
// should not be stored.
const YieldCurve2& MYieldCurve2::held() const {
    if (!m_curve) throw std::runtime_error("MYieldCurve2: null instance");
    return *m_curve;
}

// An empty date text reaches the curve as a default Date(); None for the date or the side is
// refused first.
double MYieldCurve2::DiscountFactor(const char* date, const char* side) {
    return held().DiscountFactor(dateOf(date, kYc2, "date"), fxCurves2SideOf(side, kYc2));
}

double MYieldCurve2::ZeroRate(const char* date, const char* side) {
    return held().ZeroRate(dateOf(date, kYc2, "date"), fxCurves2SideOf(side, kYc2));
}

const char* MYieldCurve2::GetReferenceDate() { return dashed(held().GetReferenceDate()); }

// The order matters: the copy is put in a keeper, its handle is recorded, and then the keeper is
// stored in m_out. Without that last step the copy would go when this method returns, and the
// handle would be stale on arrival.
void* MYieldCurve2::GetCurve(const char* side) {
    const std::string s = fxCurves2SideOf(side, kYc2);
    const boost::shared_ptr<YieldCurve> copy = keepCurve(new YieldCurve(held().GetCurve(s)));
    void* handle = handOutCurve(copy);
    // Declared outside the locked block so that the replaced copy is released after the mutex. Its
    // deleter, which takes the handle out of the registry, then runs without m_outMutex held.
    boost::shared_ptr<void> previous;
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        // The first GetCurve("BID") creates an empty entry, so `previous` stays empty. The second
        // moves the first copy into `previous`, and the first handle ends with this call. The key
        // is the side text exactly as given.
        previous.swap(m_out[s]);
        m_out[s] = copy;
    }
    return handle;
}

// Lets go of the one-sided copies and then of the curve; a second call finds both empty and does
// nothing. The mutex covers m_out alone, so no other call may be using m_curve at this time.
void MYieldCurve2::Dispose() {
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_out.clear();
    }
    m_curve.reset();
}

// Throws for an empty wrapper, where handOutYieldCurve2 would return null. The handle lasts as
// long as some keeper of the curve, so it may outlive this wrapper if another one shares the
// curve.
void* MYieldCurve2::getHandler() {
    if (!m_curve) throw std::runtime_error("MYieldCurve2::getHandler: m_instance is null");
    return handOutYieldCurve2(m_curve);
}

// ---------------------------------------------------------------- MFXForwardPointsCurve2

namespace {
// Returns the calendar by value, so the constructors below do not depend on the handle after this
// call.
Calendar fxCurves2CalendarCopy(void* calendar, const char* where) { return arguments::calendarOf(calendar, where); }
} // namespace

MFXForwardPointsCurve2::MFXForwardPointsCurve2() : m_curve(keepPoints2(new FXForwardPointsCurve2())) {}

MFXForwardPointsCurve2::MFXForwardPointsCurve2(const FXForwardPointsCurve2& curve)
    : m_curve(keepPoints2(new FXForwardPointsCurve2(curve))) {}

// Works as in MYieldCurve2: null is refused before anything changes, and the wrapper holds a copy,
// so later changes to the caller's curve do not show here.
void MFXForwardPointsCurve2::assignFromSharedPtr(const boost::shared_ptr<FXForwardPointsCurve2>& curve) {
    if (!curve) throw std::invalid_argument("MFXForwardPointsCurve2::assignFromSharedPtr: the curve is null");
    m_curve = keepPoints2(new FXForwardPointsCurve2(*curve));
}

// Each spot goes directly before its own points in the call: bidSpot, bid, askSpot, ask. The two
// pairs have the same types, so swapping the sides would compile.
MFXForwardPointsCurve2::MFXForwardPointsCurve2(const char* referenceDate, double bidSpot, const char* bidPoints,
                                               double askSpot, const char* askPoints, const char* tenorList,
                                               int interpolation, void* calendar, double scaleFactor, double digits) {
    const std::vector<double> bid = numbers(bidPoints, kPts2, "bidPoints");
    const std::vector<double> ask = numbers(askPoints, kPts2, "askPoints");
    const std::vector<Period> periods = tenors(tenorList, kPts2, "tenors");
    const Date reference = dateOf(referenceDate, kPts2, "referenceDate");
    const Calendar held = fxCurves2CalendarCopy(calendar, "MFXForwardPointsCurve2::MFXForwardPointsCurve2 (calendar)");
    m_curve = keepPoints2(new FXForwardPointsCurve2(reference, bidSpot, bid, askSpot, ask, periods, interpolation, held,
                                                    scaleFactor, digits));
}

// Takes the same steps as the form without a pair. The pair text selects the other
// FXForwardPointsCurve2 constructor, where it stands between the calendar and the scale factor.
MFXForwardPointsCurve2::MFXForwardPointsCurve2(const char* referenceDate, double bidSpot, const char* bidPoints,
                                               double askSpot, const char* askPoints, const char* tenorList,
                                               int interpolation, void* calendar, const char* pair,
                                               double scaleFactor, double digits) {
    const std::vector<double> bid = numbers(bidPoints, kPts2, "bidPoints");
    const std::vector<double> ask = numbers(askPoints, kPts2, "askPoints");
    const std::vector<Period> periods = tenors(tenorList, kPts2, "tenors");
    const Date reference = dateOf(referenceDate, kPts2, "referenceDate");
    const std::string pairText = need(pair, kPts2, "pair");
    const Calendar held = fxCurves2CalendarCopy(calendar, "MFXForwardPointsCurve2::MFXForwardPointsCurve2 (calendar)");
    m_curve = keepPoints2(new FXForwardPointsCurve2(reference, bidSpot, bid, askSpot, ask, periods, interpolation, held,
                                                    pairText, scaleFactor, digits));
}

// The base curve goes before the term curve, and both are YieldCurve2, so only their order tells
// them apart. Each is copied, and the new points curve is not built from the objects the two
// handles name.
MFXForwardPointsCurve2::MFXForwardPointsCurve2(const char* referenceDate, double bidSpot, double askSpot,
                                               void* baseCurve, void* termCurve, void* calendar, double scaleFactor,
                                               double digits) {
    const Date reference = dateOf(referenceDate, kPts2, "referenceDate");
    const boost::shared_ptr<YieldCurve2> base =
        yieldCurve2FromHandle(baseCurve, "MFXForwardPointsCurve2::MFXForwardPointsCurve2 (baseCurve)");
    const boost::shared_ptr<YieldCurve2> term =
        yieldCurve2FromHandle(termCurve, "MFXForwardPointsCurve2::MFXForwardPointsCurve2 (termCurve)");
    const Calendar held = fxCurves2CalendarCopy(calendar, "MFXForwardPointsCurve2::MFXForwardPointsCurve2 (calendar)");
    m_curve = keepPoints2(new FXForwardPointsCurve2(reference, bidSpot, askSpot, YieldCurve2(*base), YieldCurve2(*term),
                                                    held, scaleFactor, digits));
}

// Each leg is looked up and copied by itself, so one handle given for both legs still yields two
// separate copies.
MFXForwardPointsCurve2::MFXForwardPointsCurve2(const char* referenceDate, void* leg1, void* leg2, bool leg1Inverted,
                                               bool leg2Inverted, double bidSpot, double askSpot, bool impliedSpot,
                                               void* calendar, const char* spotDate, double scaleFactor,
                                               double digits, double leg1Units, double leg2Units) {
    const Date reference = dateOf(referenceDate, kPts2, "referenceDate");
    // An empty spotDate becomes a default Date(). In the call below the spot date follows the
    // calendar, away from the reference date; both are of type Date, so their places matter.
    const Date spot = dateOf(spotDate, kPts2, "spotDate");
    const boost::shared_ptr<FXForwardPointsCurve2> first =
        points2FromHandle(leg1, "MFXForwardPointsCurve2::MFXForwardPointsCurve2 (leg1)");
    const boost::shared_ptr<FXForwardPointsCurve2> second =
        points2FromHandle(leg2, "MFXForwardPointsCurve2::MFXForwardPointsCurve2 (leg2)");
    const Calendar held = fxCurves2CalendarCopy(calendar, "MFXForwardPointsCurve2::MFXForwardPointsCurve2 (calendar)");
    m_curve = keepPoints2(new FXForwardPointsCurve2(reference, FXForwardPointsCurve2(*first),
                                                    FXForwardPointsCurve2(*second), leg1Inverted, leg2Inverted,
                                                    bidSpot, askSpot, impliedSpot, held, spot, scaleFactor, digits,
                                                    leg1Units, leg2Units));
}

// The same gate as in MYieldCurve2, with this class's name in the error.
const FXForwardPointsCurve2& MFXForwardPointsCurve2::held() const {
    if (!m_curve) throw std::runtime_error("MFXForwardPointsCurve2: null instance");
    return *m_curve;
}

double MFXForwardPointsCurve2::FXForwardOutright(const char* date, const char* side) {
    return held().FXForwardOutright(dateOf(date, kPts2, "date"), fxCurves2SideOf(side, kPts2));
}

double MFXForwardPointsCurve2::FXForwardPoints(const char* date, const char* side) {
    return held().FXForwardPoints(dateOf(date, kPts2, "date"), fxCurves2SideOf(side, kPts2));
}

double MFXForwardPointsCurve2::FXSpotRate(const char* side) { return held().FXSpotRate(fxCurves2SideOf(side, kPts2)); }

double MFXForwardPointsCurve2::ScaleFactor(const char* side) {
    return held().ScaleFactor(fxCurves2SideOf(side, kPts2));
}

const char* MFXForwardPointsCurve2::GetReferenceDate() { return dashed(held().GetReferenceDate()); }

const char* MFXForwardPointsCurve2::SpotDate() { return dashed(held().GetSpotDate()); }

// Follows the steps of MYieldCurve2::GetCurve with a forward-points curve: record the copy, swap
// it into m_out under the lock, and release the replaced one after the lock.
void* MFXForwardPointsCurve2::GetCurve(const char* side) {
    const std::string s = fxCurves2SideOf(side, kPts2);
    const boost::shared_ptr<FXForwardPointsCurve> copy = keepPoints(new FXForwardPointsCurve(held().GetCurve(s)));
    void* handle = handOutPoints(copy);
    boost::shared_ptr<void> previous;
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        previous.swap(m_out[s]);
        m_out[s] = copy;
    }
    return handle;
}

// The two dates are not compared here; a window whose end lies before its start goes to the curve
// as given.
double MFXForwardPointsCurve2::TOForwardOutright(const char* startDate, const char* endDate, bool useMax,
                                                 const char* side) {
    return held().TOForwardOutright(dateOf(startDate, kPts2, "startDate"), dateOf(endDate, kPts2, "endDate"), useMax,
                                    fxCurves2SideOf(side, kPts2));
}

double MFXForwardPointsCurve2::TOForwardPoint(const char* startDate, const char* endDate, bool useMax,
                                              const char* side) {
    return held().TOForwardPoint(dateOf(startDate, kPts2, "startDate"), dateOf(endDate, kPts2, "endDate"), useMax,
                                 fxCurves2SideOf(side, kPts2));
}

// The answer is a date, returned as text through dashed(), like the other dates of this class.
const char* MFXForwardPointsCurve2::TimeOptionDate(const char* startDate, const char* endDate, bool useMax,
                                                   const char* side) {
    return dashed(held().TimeOptionDate(dateOf(startDate, kPts2, "startDate"), dateOf(endDate, kPts2, "endDate"),
                                        useMax, fxCurves2SideOf(side, kPts2)));
}

// Makes no check of its own: an empty keeper gives a null handle, which impliedHandles then
// reports in its own words.
void* MFXForwardPointsCurve2::getHandler() { return handOutPoints2(m_curve); }

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

// Only lends the curve to the writer for the length of the call; m_curve goes on owning it.
std::string MFXForwardPointsCurve2::toJson() { return python_json::write(m_curve.get()); }

} // namespace kez
