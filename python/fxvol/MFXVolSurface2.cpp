/*
 * Turns texts, numbers and opaque handles into a core FXVolSurface2 with bid and ask volatilities,
 * holds it in a shared pointer and answers queries on it. The constructors that take handles
 * parse, check, copy and build; those that take wrappers fetch the handles, run a handle
 * constructor on a temporary and share its surface. Queries take their own share through load()
 * first, so a rebind or Dispose on another thread cannot free the surface under them. Curves and
 * one-sided surfaces go out as handles to copies that m_out keeps alive. MMktVolSurface2 forwards
 * to the same constructors.
 */
#include "fxvol/MFXVolSurface2.hpp"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/MFXCurves2.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"

namespace kez {

namespace {

using bindinghelpers::parameterMap;

using namespace fxvolargs;

// The class name goes with texts that are being parsed, the constructor name with handles that are
// being confirmed in the registry.
constexpr const char* kFXVolSurface2Cls = "MFXVolSurface2";
constexpr const char* kFXVolSurface2Ctor = "MFXVolSurface2::MFXVolSurface2";

// Copies of the market objects behind four handles. With `emptyForNull` a None handle stands for an
// empty object; every other handle is confirmed in the type registry first.
struct Market2 {
    FXForwardPointsCurve2 points;
    // foreign and domestic have the same type, so neither the compiler nor the registry check
    // notices when the two are swapped. The calls below keep the order points, foreign, domestic,
    // calendar.
    YieldCurve2 foreign;
    YieldCurve2 domestic;
    Calendar calendar;
};

// Works in two passes: the handles that are present are all checked first, and read afterwards, so
// a wrong calendar handle is found before a curve is copied. With two wrong handles the message is
// that of the first one in the order points, foreign, domestic, calendar.
Market2 fxVolSurface2MarketOf(void* points, void* foreign, void* domestic, void* calendar, bool emptyForNull) {
    Market2 m;
    // With emptyForNull true, a null handle skips both the check and the copy, and the
    // default-built member of the result stays. With it false this gives false for null too, so a
    // null goes on to requireRecorded like any other handle.
    auto absent = [&](void* h) { return emptyForNull && h == nullptr; };
    if (!absent(points)) {
        requireRecorded(points, typeid(FXForwardPointsCurve2), kFXVolSurface2Ctor,
                        "MFXVolSurface2: fxForwardPointCurve2 type error! Expected FXForwardPointsCurve2*");
    }
    if (!absent(foreign))
        requireRecorded(foreign, typeid(YieldCurve2), kFXVolSurface2Ctor,
                        "MFXVolSurface2: foreignRateCurve2 type error! Expected YieldCurve2*");
    if (!absent(domestic))
        requireRecorded(domestic, typeid(YieldCurve2), kFXVolSurface2Ctor,
                        "MFXVolSurface2: domesticRateCurve2 type error! Expected YieldCurve2*");
    if (!absent(calendar))
        requireRecorded(calendar, typeid(Calendar), kFXVolSurface2Ctor,
                        "MFXVolSurface2: calendar type error! Expected Calendar*");
    // The assignment copies by value, so the core constructor is later given the objects in this
    // struct and not the ones behind the handles.
    if (!absent(points)) m.points = *points2FromHandle(points, "MFXVolSurface2::MFXVolSurface2 (fxForwardPointCurve2)");
    if (!absent(foreign)) m.foreign = *yieldCurve2FromHandle(foreign, "MFXVolSurface2::MFXVolSurface2 (foreignRateCurve2)");
    if (!absent(domestic))
        m.domestic = *yieldCurve2FromHandle(domestic, "MFXVolSurface2::MFXVolSurface2 (domesticRateCurve2)");
    if (!absent(calendar)) m.calendar = Calendar(*cloneCalendarFromHandle(calendar, "MFXVolSurface2::MFXVolSurface2 (calendar)"));
    return m;
}

struct Handles2 {
    void* points;
    void* foreign;
    void* domestic;
    void* calendar;
};

// All four wrappers must be given, even for the forms whose handle version takes None for an empty
// object. A wrapper that is there but holds nothing shows up by its null handle, and the message
// then says which one it was.
Handles2 fxVolSurface2HandlesOf(MFXForwardPointsCurve2* points, MYieldCurve2* foreign, MYieldCurve2* domestic,
                                MCalendar* calendar) {
    if (points == nullptr || foreign == nullptr || domestic == nullptr || calendar == nullptr)
        throw std::invalid_argument("MFXVolSurface2: one or more M type pointers are null");
    // A braced list is evaluated from left to right and fills the fields in their declared order.
    // They are all void*, so reordering the fields of Handles2 without changing this line would
    // compile and mix up the objects.
    Handles2 h{points->getHandler(), foreign->getHandler(), domestic->getHandler(), calendar->getHandler()};
    if (h.points == nullptr) throw std::invalid_argument("MFXForwardPointsCurve2 getHandler() returned null");
    if (h.foreign == nullptr) throw std::invalid_argument("MYieldCurve2 (foreign) getHandler() returned null");
    if (h.domestic == nullptr) throw std::invalid_argument("MYieldCurve2 (domestic) getHandler() returned null");
    if (h.calendar == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    return h;
}

// The texts every form shares.
struct Quotes2 {
    Date reference;
    std::vector<Period> tenors;
    std::vector<std::string> labels;
    XMatrix bid{0, 0};
    XMatrix ask{0, 0};
};

// Reads the five texts in a fixed order, so the first bad one decides the error. Renaming
// tenorList to tenors would hide the function tenors that is called below. The sizes of the
// matrices are not compared with the tenors and labels here; the core gets them as parsed.
Quotes2 fxVolSurface2QuotesOf(const char* referenceDate, const char* tenorList, const char* deltaStrings,
                              const char* bid, const char* ask) {
    Quotes2 q;
    q.reference = dateOf(referenceDate, kFXVolSurface2Cls, "referenceDate");
    q.tenors = tenors(tenorList, kFXVolSurface2Cls, "tenors");
    q.labels = texts(deltaStrings, kFXVolSurface2Cls, "deltaStrings");
    q.bid = matrix(bid, kFXVolSurface2Cls, "bidVolatilities");
    q.ask = matrix(ask, kFXVolSurface2Cls, "askVolatilities");
    return q;
}

// Parses into the vector of int that tryParseVecInt takes, then copies the elements into the
// int32_t vector handed to the core, with order and length unchanged.
std::vector<std::int32_t> intCodes(const char* text, const char* name) {
    std::vector<int> out;
    StaticParse::tryParseVecInt(out, need(text, kFXVolSurface2Cls, name));
    return std::vector<std::int32_t>(out.begin(), out.end());
}

// A null spot date becomes 1 January 1901 and goes to the core like an ordinary date. Other texts
// go straight to Date, without the class and argument names that dateOf is given. The two handle
// forms with wing ratios use this; the remaining forms read the spot date with dateOf.
Date spotOf(const char* spotDate) { return Date(spotDate == nullptr ? "1901-01-01" : spotDate); }

} // namespace

// Stores no surface, so a query raises through load(), while shared() and getHandler() go on with
// the empty pointer. Building from an empty FXVolSurface2SharedPtr is different: that puts a
// default-built surface in place.
MFXVolSurface2::MFXVolSurface2() = default;

namespace {
// An empty pointer is replaced by a new default-built FXVolSurface2, so that load() finds an
// object and does not raise. A filled pointer is shared, not copied, so both holders work on the
// same surface.
boost::shared_ptr<FXVolSurface2> surfaceOrEmpty(const FXVolSurface2SharedPtr& surface) {
    return surface.empty() ? keepFXVolSurface2(new FXVolSurface2()) : surface.get();
}
} // namespace

MFXVolSurface2::MFXVolSurface2(const FXVolSurface2SharedPtr& surface) { store(surfaceOrEmpty(surface)); }

// The wrapper holds a surface afterwards in either case. Handles given out earlier by the curve
// getters stay in m_out and go on naming copies taken from the former surface.
void MFXVolSurface2::assignFromSharedPtr(const FXVolSurface2SharedPtr& surface) {
    // Assigning the surface that is already held changes nothing. An empty pointer does not pass
    // this test, so two such calls in a row put in two different default-built surfaces.
    if (!surface.empty() && surface.get() == boost::atomic_load(&m_shared)) return;
    store(surfaceOrEmpty(surface));
}

// May return an empty pointer where load() would raise. Callers such as
// CreateFXVolSurface2SharedPtr and the cross of two wrappers rely on that to deal with a missing
// surface themselves.
boost::shared_ptr<FXVolSurface2> MFXVolSurface2::shared() const { return boost::atomic_load(&m_shared); }

// A null wrapper and a wrapper without a surface both give an empty pointer. Otherwise the result
// is one more holder, which keeps the surface alive after the wrapper is disposed or bound to
// another one.
FXVolSurface2SharedPtr CreateFXVolSurface2SharedPtr(MFXVolSurface2* surface) {
    if (surface == nullptr) return FXVolSurface2SharedPtr();
    return FXVolSurface2SharedPtr(surface->shared());
}

// The form with wing ratios as lists. The texts are read before the handles are looked at, so a
// bad text raises first. None for a curve, the points or the calendar stands for a default-built
// object, and a null spot date gets the default of spotOf.
MFXVolSurface2::MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                               const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                               void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget,
                               int smileInterpolation, const char* deltaTypes, const char* atmVolTypes,
                               const char* putWingRatios, const char* callWingRatios, void* calendar,
                               int dateAdjusterRule, bool premiumAdjusted, const char* spotDate, const char* pair) {
    const Quotes2 q = fxVolSurface2QuotesOf(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities);
    const std::vector<std::int32_t> deltaCodes = intCodes(deltaTypes, "deltaTypes");
    const std::vector<std::int32_t> atmCodes = intCodes(atmVolTypes, "atmVolTypes");
    const std::vector<double> puts = numbers(putWingRatios, kFXVolSurface2Cls, "putWingRatios");
    const std::vector<double> calls = numbers(callWingRatios, kFXVolSurface2Cls, "callWingRatios");
    const std::string pairText = need(pair, kFXVolSurface2Cls, "pair");
    const Market2 m =
        fxVolSurface2MarketOf(fxForwardPointCurve2, foreignRateCurve2, domesticRateCurve2, calendar, true);
    // The surface is complete and owned by a shared pointer before store() makes it visible. If
    // the core constructor throws, nothing has been stored.
    store(keepFXVolSurface2(new FXVolSurface2(q.reference, q.tenors, q.labels, q.bid, q.ask, m.points, m.foreign,
                                              m.domestic, calculatedTarget, smileInterpolation, deltaCodes, atmCodes,
                                              puts, calls, m.calendar, dateAdjusterRule, premiumAdjusted,
                                              spotOf(spotDate), pairText)));
}

// Stricter than the handle form it runs: a null wrapper, or one whose handle is null, is refused
// here, although the handle form takes None for an empty object.
MFXVolSurface2::MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                               const char* bidVolatilities, const char* askVolatilities,
                               MFXForwardPointsCurve2* fxForwardPointCurve2, MYieldCurve2* foreignRateCurve2,
                               MYieldCurve2* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                               const char* deltaTypes, const char* atmVolTypes, const char* putWingRatios,
                               const char* callWingRatios, MCalendar* calendar, int dateAdjusterRule,
                               bool premiumAdjusted, const char* spotDate, const char* pair) {
    const Handles2 h = fxVolSurface2HandlesOf(fxForwardPointCurve2, foreignRateCurve2, domesticRateCurve2, calendar);
    // The handles are void*, which does not convert to a wrapper pointer, so this picks the handle
    // constructor and does not call itself.
    MFXVolSurface2 built(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, h.points, h.foreign,
                         h.domestic, calculatedTarget, smileInterpolation, deltaTypes, atmVolTypes, putWingRatios,
                         callWingRatios, h.calendar, dateAdjusterRule, premiumAdjusted, spotDate, pair);
    // For a moment both wrappers share one surface. When built is destroyed its Dispose drops its
    // share, and this object remains as a holder; the surface itself is not copied.
    store(built.load());
}

// The form with one put and one call ratio. They are passed on as they come, with no range check
// or default here. The two ratios stand after the spot date, not before the calendar as the lists
// do in the form above.
MFXVolSurface2::MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                               const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                               void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget,
                               int smileInterpolation, const char* deltaTypes, const char* atmVolTypes,
                               void* calendar, int dateAdjusterRule, bool premiumAdjusted, const char* spotDate,
                               double putWingRatio, double callWingRatio, const char* pair) {
    const Quotes2 q = fxVolSurface2QuotesOf(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities);
    const std::vector<std::int32_t> deltaCodes = intCodes(deltaTypes, "deltaTypes");
    const std::vector<std::int32_t> atmCodes = intCodes(atmVolTypes, "atmVolTypes");
    const std::string pairText = need(pair, kFXVolSurface2Cls, "pair");
    const Market2 m =
        fxVolSurface2MarketOf(fxForwardPointCurve2, foreignRateCurve2, domesticRateCurve2, calendar, true);
    store(keepFXVolSurface2(new FXVolSurface2(q.reference, q.tenors, q.labels, q.bid, q.ask, m.points, m.foreign,
                                              m.domestic, calculatedTarget, smileInterpolation, deltaCodes, atmCodes,
                                              putWingRatio, callWingRatio, m.calendar, dateAdjusterRule,
                                              premiumAdjusted, spotOf(spotDate), pairText)));
}

MFXVolSurface2::MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                               const char* bidVolatilities, const char* askVolatilities,
                               MFXForwardPointsCurve2* fxForwardPointCurve2, MYieldCurve2* foreignRateCurve2,
                               MYieldCurve2* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                               const char* deltaTypes, const char* atmVolTypes, MCalendar* calendar,
                               int dateAdjusterRule, bool premiumAdjusted, const char* spotDate, double putWingRatio,
                               double callWingRatio, const char* pair) {
    const Handles2 h = fxVolSurface2HandlesOf(fxForwardPointCurve2, foreignRateCurve2, domesticRateCurve2, calendar);
    // Put comes before call, after the spot date. Both are double, so swapping them would compile
    // and exchange the wings without an error.
    MFXVolSurface2 built(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, h.points, h.foreign,
                         h.domestic, calculatedTarget, smileInterpolation, deltaTypes, atmVolTypes, h.calendar,
                         dateAdjusterRule, premiumAdjusted, spotDate, putWingRatio, callWingRatio, pair);
    store(built.load());
}

// The form without wing ratios. It passes false for emptyForNull and reads the spot date with
// dateOf, so neither a None market handle nor a null spot date gets the default that the ratio
// forms give. reservedCode goes to the core without being looked at here.
MFXVolSurface2::MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                               const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                               void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget,
                               int smileInterpolation, const char* deltaTypes, const char* atmVolTypes,
                               void* calendar, int dateAdjusterRule, bool premiumAdjusted, const char* spotDate,
                               const char* pair, int reservedCode) {
    const Quotes2 q = fxVolSurface2QuotesOf(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities);
    const std::vector<std::int32_t> deltaCodes = intCodes(deltaTypes, "deltaTypes");
    const std::vector<std::int32_t> atmCodes = intCodes(atmVolTypes, "atmVolTypes");
    const Date spot = dateOf(spotDate, kFXVolSurface2Cls, "spotDate");
    const std::string pairText = need(pair, kFXVolSurface2Cls, "pair");
    const Market2 m =
        fxVolSurface2MarketOf(fxForwardPointCurve2, foreignRateCurve2, domesticRateCurve2, calendar, false);
    store(keepFXVolSurface2(new FXVolSurface2(q.reference, q.tenors, q.labels, q.bid, q.ask, m.points, m.foreign,
                                              m.domestic, calculatedTarget, smileInterpolation, deltaCodes, atmCodes,
                                              m.calendar, dateAdjusterRule, premiumAdjusted, spot, pairText,
                                              reservedCode)));
}

MFXVolSurface2::MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                               const char* bidVolatilities, const char* askVolatilities,
                               MFXForwardPointsCurve2* fxForwardPointCurve2, MYieldCurve2* foreignRateCurve2,
                               MYieldCurve2* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                               const char* deltaTypes, const char* atmVolTypes, MCalendar* calendar,
                               int dateAdjusterRule, bool premiumAdjusted, const char* spotDate, const char* pair,
                               int reservedCode) {
    const Handles2 h = fxVolSurface2HandlesOf(fxForwardPointCurve2, foreignRateCurve2, domesticRateCurve2, calendar);
    // The int after the pair is what leads to the form without ratios; in the form with two
    // numbers the pair is the last argument.
    MFXVolSurface2 built(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, h.points, h.foreign,
                         h.domestic, calculatedTarget, smileInterpolation, deltaTypes, atmVolTypes, h.calendar,
                         dateAdjusterRule, premiumAdjusted, spotDate, pair, reservedCode);
    store(built.load());
}

// The conventions come as one deltaType and one isATMFwd instead of lists of codes, so there is no
// list to parse. As in the reservedCode form, None handles are not replaced by empty objects.
MFXVolSurface2::MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                               const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                               void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget,
                               int smileInterpolation, void* calendar, int dateAdjusterRule, int deltaType,
                               bool premiumAdjusted, bool isATMFwd, const char* spotDate, const char* pair,
                               int engineOption) {
    const Quotes2 q = fxVolSurface2QuotesOf(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities);
    const Date spot = dateOf(spotDate, kFXVolSurface2Cls, "spotDate");
    const std::string pairText = need(pair, kFXVolSurface2Cls, "pair");
    const Market2 m =
        fxVolSurface2MarketOf(fxForwardPointCurve2, foreignRateCurve2, domesticRateCurve2, calendar, false);
    store(keepFXVolSurface2(new FXVolSurface2(q.reference, q.tenors, q.labels, q.bid, q.ask, m.points, m.foreign,
                                              m.domestic, calculatedTarget, smileInterpolation, m.calendar,
                                              dateAdjusterRule, deltaType, premiumAdjusted, isATMFwd, spot, pairText,
                                              engineOption)));
}

MFXVolSurface2::MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                               const char* bidVolatilities, const char* askVolatilities,
                               MFXForwardPointsCurve2* fxForwardPointCurve2, MYieldCurve2* foreignRateCurve2,
                               MYieldCurve2* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                               MCalendar* calendar, int dateAdjusterRule, int deltaType, bool premiumAdjusted,
                               bool isATMFwd, const char* spotDate, const char* pair, int engineOption) {
    const Handles2 h = fxVolSurface2HandlesOf(fxForwardPointCurve2, foreignRateCurve2, domesticRateCurve2, calendar);
    // calculatedTarget and smileInterpolation are neighbouring ints, and so are dateAdjusterRule
    // and deltaType. Their order has to match the handle form exactly, since the compiler accepts
    // a swap.
    MFXVolSurface2 built(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, h.points, h.foreign,
                         h.domestic, calculatedTarget, smileInterpolation, h.calendar, dateAdjusterRule, deltaType,
                         premiumAdjusted, isATMFwd, spotDate, pair, engineOption);
    store(built.load());
}

namespace {

// A leg of a cross: the surface behind a handle recorded as FXVolSurface2.
boost::shared_ptr<FXVolSurface2> legOf(void* handle, const char* name) {
    // A void* carries no type, so the registry has to confirm the handle before it is read as an
    // FXVolSurface2. The share returned afterwards keeps the leg alive for as long as the caller
    // holds it.
    requireRecorded(handle, typeid(FXVolSurface2), kFXVolSurface2Ctor,
                    std::string("MFXVolSurface2: ") + name + " type error! Expected FXVolSurface2*");
    return fxVolSurface2FromHandle(handle, kFXVolSurface2Ctor);
}

} // namespace

// Builds a cross surface from two existing ones and their correlation. Tenors, delta strings,
// quotes and a pair text are not among its arguments, unlike in the forms above; spot rates, scale
// factor and quote unit go to the core as given.
MFXVolSurface2::MFXVolSurface2(const char* referenceDate, void* mktVolSurface2_1, void* mktVolSurface2_2,
                               double correlation, bool isCur1Direct, bool isCur2Direct, void* calendar,
                               int dateAdjusterRule, int calculatedTarget, int smileInterpolation,
                               bool useExternalForwardPoints, void* externalForwardPointCurve2, int deltaType,
                               bool premiumAdjusted, bool isATMFwd, const char* spotDate, bool crossFXSpot,
                               double bidFXSpotRate, double askFXSpotRate, double scaleFactor, double quoteUnit) {
    // Nulls are refused before a date is parsed. The external points curve counts only when it is
    // asked for: None with useExternalForwardPoints true raises here, while None with the flag
    // false passes.
    if (mktVolSurface2_1 == nullptr || mktVolSurface2_2 == nullptr || calendar == nullptr ||
        (useExternalForwardPoints && externalForwardPointCurve2 == nullptr))
        throw std::invalid_argument("MFXVolSurface2: one or more M type pointers are null");
    // A correlation outside [-1, 1] (or NaN) gives no covariance of two rates: refused, not fitted.
    if (!(correlation >= -1.0 && correlation <= 1.0))
        throw std::invalid_argument("MFXVolSurface2: correlation must lie in [-1, 1]");
    const Date reference = dateOf(referenceDate, kFXVolSurface2Cls, "referenceDate");
    const Date spot = dateOf(spotDate, kFXVolSurface2Cls, "spotDate");
    // The legs are held (not copied) for the construction: the core copies what it keeps.
    const boost::shared_ptr<FXVolSurface2> first = legOf(mktVolSurface2_1, "mktVolSurface2_1");
    // The two handles are not compared. If the same one is given twice, first and second are two
    // shares of one surface.
    const boost::shared_ptr<FXVolSurface2> second = legOf(mktVolSurface2_2, "mktVolSurface2_2");
    requireRecorded(calendar, typeid(Calendar), kFXVolSurface2Ctor,
                    "MFXVolSurface2: calendar type error! Expected Calendar*");
    // Stays default-built when the flag is false. The external handle is then neither checked nor
    // read, even if one was given, and the core receives this empty curve together with the false
    // flag.
    FXForwardPointsCurve2 points;
    if (useExternalForwardPoints) {
        requireRecorded(externalForwardPointCurve2, typeid(FXForwardPointsCurve2), kFXVolSurface2Ctor,
                        "MFXVolSurface2: externalForwardPointCurve2 type error! Expected FXForwardPointsCurve2*");
        points = *points2FromHandle(externalForwardPointCurve2, "MFXVolSurface2::MFXVolSurface2 (externalForwardPointCurve2)");
    }
    const Calendar cal(*cloneCalendarFromHandle(calendar, "MFXVolSurface2::MFXVolSurface2 (calendar)"));
    store(keepFXVolSurface2(new FXVolSurface2(reference, *first, *second, correlation, isCur1Direct, isCur2Direct, cal,
                                              dateAdjusterRule, calculatedTarget, smileInterpolation,
                                              useExternalForwardPoints, points, deltaType, premiumAdjusted, isATMFwd,
                                              spot, crossFXSpot, bidFXSpotRate, askFXSpotRate, scaleFactor,
                                              quoteUnit)));
}

// Fetches handles and leaves the correlation check, the dates and the registry checks to the
// handle form. The null test has to be repeated here, because the wrappers are dereferenced before
// that form runs.
MFXVolSurface2::MFXVolSurface2(const char* referenceDate, MFXVolSurface2* mktVolSurface2_1,
                               MFXVolSurface2* mktVolSurface2_2, double correlation, bool isCur1Direct,
                               bool isCur2Direct, MCalendar* calendar, int dateAdjusterRule, int calculatedTarget,
                               int smileInterpolation, bool useExternalForwardPoints,
                               MFXForwardPointsCurve2* externalForwardPointCurve2, int deltaType,
                               bool premiumAdjusted, bool isATMFwd, const char* spotDate, bool crossFXSpot,
                               double bidFXSpotRate, double askFXSpotRate, double scaleFactor, double quoteUnit) {
    if (mktVolSurface2_1 == nullptr || mktVolSurface2_2 == nullptr || calendar == nullptr ||
        (useExternalForwardPoints && externalForwardPointCurve2 == nullptr))
        throw std::invalid_argument("MFXVolSurface2: one or more M type pointers are null");
    // Each leg is held first and its handle taken from what is held, so that a thread rebinding a leg
    // meanwhile cannot free the surface the handle names.
    const boost::shared_ptr<FXVolSurface2> holdFirst = mktVolSurface2_1->shared();
    // Both holds last to the end of this constructor, so they cover the building of the temporary
    // below, in which legOf takes shares of its own.
    const boost::shared_ptr<FXVolSurface2> holdSecond = mktVolSurface2_2->shared();
    // A wrapper without a surface gives an empty hold and so a null handle. The test that follows
    // names the leg; without it the handle form would raise its general message, which does not
    // say which argument was null.
    void* first = handOutFXVolSurface2(holdFirst);
    if (first == nullptr) throw std::invalid_argument("MFXVolSurface2 (mktVolSurface2_1) getHandler() returned null");
    void* second = handOutFXVolSurface2(holdSecond);
    if (second == nullptr) throw std::invalid_argument("MFXVolSurface2 (mktVolSurface2_2) getHandler() returned null");
    void* cal = calendar->getHandler();
    if (cal == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    // Remains null when no external points are wanted, which the handle form accepts for a false
    // flag.
    void* points = nullptr;
    if (useExternalForwardPoints) {
        points = externalForwardPointCurve2->getHandler();
        if (points == nullptr) throw std::invalid_argument("MFXForwardPointsCurve2 getHandler() returned null");
    }
    MFXVolSurface2 built(referenceDate, first, second, correlation, isCur1Direct, isCur2Direct, cal, dateAdjusterRule,
                         calculatedTarget, smileInterpolation, useExternalForwardPoints, points, deltaType,
                         premiumAdjusted, isATMFwd, spotDate, crossFXSpot, bidFXSpotRate, askFXSpotRate, scaleFactor,
                         quoteUnit);
    store(built.load());
}

// Makes a new wrapper from the surface's calendar and returns it as a raw pointer. It is not put
// into m_out as the curve copies are, so it belongs to the caller and Dispose does not end it.
MCalendar* MFXVolSurface2::GetCalendar() {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return new MCalendar(s->GetCalendar());
}

// Going through Dispose means that the copies behind the handles given out by the getters are let
// go together with the surface.
MFXVolSurface2::~MFXVolSurface2() { Dispose(); }

// The returned share is what keeps the surface alive during a query, so callers hold it until they
// are done. A raw pointer taken from it and kept longer would not stop a store() on another thread
// from freeing the surface.
boost::shared_ptr<FXVolSurface2> MFXVolSurface2::load() const {
    boost::shared_ptr<FXVolSurface2> surface = boost::atomic_load(&m_shared);
    if (!surface) throw std::runtime_error("MFXVolSurface2: null instance");
    return surface;
}

// The exchange is atomic, so a reader on another thread gets either the old pointer or the new
// one. m_out is left alone: handles to copies from the old surface go on working after a rebind,
// and Dispose is what clears them.
void MFXVolSurface2::store(boost::shared_ptr<FXVolSurface2> surface) {
    // Taken before std::move empties the parameter; afterwards surface.get() would give null.
    FXVolSurface2* address = surface.get();
    boost::shared_ptr<FXVolSurface2> old = boost::atomic_exchange(&m_shared, std::move(surface));
    // Set before the old share is dropped, so that m_instance no longer names the old surface when
    // that surface may be freed.
    m_instance = address;
    // The old surface goes (and takes its handle with it) when its last holder lets go.
    old.reset();
}

// Keeps one copy per key. A handle from GetDomesticRateCurve2, for example, is kept alive by this
// object until the same getter is called again or the object is disposed, because the next call
// puts its own copy under the same key.
void MFXVolSurface2::keepOut(const std::string& key, boost::shared_ptr<void> copy) {
    // Declared outside the locked block, so a replaced copy is destroyed after the mutex is
    // released and its destructor does not run under the lock.
    boost::shared_ptr<void> previous;
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        // For a new key, operator[] first makes an empty entry, so previous stays empty on the
        // first call. On later calls it takes over the copy that is being replaced.
        previous.swap(m_out[key]);
        m_out[key] = std::move(copy);
    }
}

// The parameter texts are read before the surface is loaded, so an error in them comes before
// "null instance". Expiry and side are read as arguments of the core call; the language does not
// fix their order, so with both bad either error may be raised.
double MFXVolSurface2::GetVolatility(double strike, const char* expiry, const char* side, double forward,
                                     const char* bidParams, const char* askParams) {
    const std::map<std::string, double> bid = parameterMap(bidParams), ask = parameterMap(askParams);
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->GetVolatility(strike, dateOf(expiry, kFXVolSurface2Cls, "expiry"), need(side, kFXVolSurface2Cls, "side"),
                            forward, bid, ask);
}

double MFXVolSurface2::GetVolatility(const char* quote, const char* expiry, const char* side, double forward,
                                     const char* bidParams, const char* askParams) {
    const std::map<std::string, double> bid = parameterMap(bidParams), ask = parameterMap(askParams);
    const boost::shared_ptr<FXVolSurface2> s = load();
    // Passing a std::string picks the core's overload for quote texts and not the one that takes a
    // strike as a number.
    return s->GetVolatility(std::string(need(quote, kFXVolSurface2Cls, "quote")),
                            dateOf(expiry, kFXVolSurface2Cls, "expiry"), need(side, kFXVolSurface2Cls, "side"), forward,
                            bid, ask);
}

double MFXVolSurface2::GetATMVol(const char* expiry, const char* side) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->GetATMVol(dateOf(expiry, kFXVolSurface2Cls, "expiry"), need(side, kFXVolSurface2Cls, "side"));
}

// The second argument is a tenor, turned into a Period, whereas the volatility queries and
// StrikeFromString take an expiry date. The two kinds of text are not interchangeable.
double MFXVolSurface2::GetStrike(const char* quote, const char* tenor, const char* side) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->GetStrike(need(quote, kFXVolSurface2Cls, "quote"),
                        Period(std::string(need(tenor, kFXVolSurface2Cls, "tenor"))),
                        need(side, kFXVolSurface2Cls, "side"));
}

// Spot and forward come from the caller and are passed on unchanged. The wrapper must still hold a
// surface, since the conversion is a method of the core object.
double MFXVolSurface2::StrikeFromString(const char* quote, const char* side, int optionType, const char* expiry,
                                        double spot, double forward) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->StrikeFromString(need(quote, kFXVolSurface2Cls, "quote"), need(side, kFXVolSurface2Cls, "side"),
                               optionType, dateOf(expiry, kFXVolSurface2Cls, "expiry"), spot, forward);
}

// side stands between the two flags, here and in the core call. A const char* converts to bool
// without an error, so a side text put in the place of asValueDate would compile and count as
// true.
double MFXVolSurface2::GetDomesticRate(const char* date, bool asValueDate, const char* side, bool forceQuoted) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->GetDomesticRate(dateOf(date, kFXVolSurface2Cls, "date"), asValueDate,
                              need(side, kFXVolSurface2Cls, "side"), forceQuoted);
}

double MFXVolSurface2::GetForeignRate(const char* date, bool asValueDate, const char* side, bool forceQuoted) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->GetForeignRate(dateOf(date, kFXVolSurface2Cls, "date"), asValueDate,
                             need(side, kFXVolSurface2Cls, "side"), forceQuoted);
}

double MFXVolSurface2::GetForward(const char* date, bool asValueDate, const char* side, bool forceQuoted) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->GetForward(dateOf(date, kFXVolSurface2Cls, "date"), asValueDate, need(side, kFXVolSurface2Cls, "side"),
                         forceQuoted);
}

double MFXVolSurface2::GetForwardPoint(const char* date, bool asValueDate, const char* side, bool forceQuoted) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->GetForwardPoint(dateOf(date, kFXVolSurface2Cls, "date"), asValueDate,
                              need(side, kFXVolSurface2Cls, "side"), forceQuoted);
}

double MFXVolSurface2::GetSpot(const char* side) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return s->GetSpot(need(side, kFXVolSurface2Cls, "side"));
}

// The result is handed to GlobHandler because a const char* into a local string would dangle as
// soon as this method returns. The other getters that return a text built here do the same.
const char* MFXVolSurface2::DeltaStringFromStrike(double strike, int optionFlag, bool isForward, double level) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return GlobHandler::instance().fillStr2k(s->DeltaStringFromStrike(strike, optionFlag, isForward, level));
}

const char* MFXVolSurface2::GetDeltaStrings() {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return GlobHandler::instance().fillStr2k(StaticParse::vecStringToJson(s->GetDeltaStrings()));
}

const char* MFXVolSurface2::GetTenors() {
    const boost::shared_ptr<FXVolSurface2> s = load();
    // The texts are made from the Period objects, so they have the form ToString gives and need
    // not match what the constructor was given. Inside this method the local name also hides the
    // function texts used for parsing.
    std::vector<std::string> texts;
    for (const Period& p : s->GetTenors()) texts.push_back(p.ToString());
    return GlobHandler::instance().fillStr2k(StaticParse::vecStringToJson(texts));
}

const char* MFXVolSurface2::GetParams(const char* expiry, const char* side) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(
        s->GetParams(dateOf(expiry, kFXVolSurface2Cls, "expiry"), need(side, kFXVolSurface2Cls, "side"))));
}

// The whole matrix of one side as JSON. It goes through fillStr10k, while the lists of labels,
// tenors and parameters go through fillStr2k.
const char* MFXVolSurface2::GetVolatilities(const char* side) {
    const boost::shared_ptr<FXVolSurface2> s = load();
    return GlobHandler::instance().fillStr10k(
        StaticParse::matrixToJson(s->GetVolatilities(need(side, kFXVolSurface2Cls, "side"))));
}

// The share from load() is a temporary that lives to the end of the full expression, so the
// surface is still held while dashed works on its date.
const char* MFXVolSurface2::GetReferenceDate() { return dashed(load()->GetReferenceDate()); }

const char* MFXVolSurface2::GetSpotDate() { return dashed(load()->GetSpotDate()); }

// Gives out a handle to a new copy of the curve, so the handle does not depend on how long the
// surface lives. The local share holds the copy while the handle is made, and keepOut takes over
// from there; without that step the copy would be freed on return and the handle would name a dead
// object.
void* MFXVolSurface2::GetDomesticRateCurve2() {
    const boost::shared_ptr<FXVolSurface2> s = load();
    const boost::shared_ptr<YieldCurve2> copy = keepYieldCurve2(new YieldCurve2(*s->GetDomesticRateCurve2()));
    void* handle = handOutYieldCurve2(copy);
    keepOut("GetDomesticRateCurve2", copy);
    return handle;
}

void* MFXVolSurface2::GetAccRateCurve2() {
    const boost::shared_ptr<FXVolSurface2> s = load();
    const boost::shared_ptr<YieldCurve2> copy = keepYieldCurve2(new YieldCurve2(*s->GetAccRateCurve2()));
    void* handle = handOutYieldCurve2(copy);
    // The key is the method's own name. With a key shared between getters, this call would drop
    // the copy behind a handle that another getter gave out.
    keepOut("GetAccRateCurve2", copy);
    return handle;
}

void* MFXVolSurface2::GetForeignRateCurve2() {
    const boost::shared_ptr<FXVolSurface2> s = load();
    const boost::shared_ptr<YieldCurve2> copy = keepYieldCurve2(new YieldCurve2(*s->GetForeignRateCurve2()));
    void* handle = handOutYieldCurve2(copy);
    keepOut("GetForeignRateCurve2", copy);
    return handle;
}

void* MFXVolSurface2::GetUndCurve2() {
    const boost::shared_ptr<FXVolSurface2> s = load();
    const boost::shared_ptr<YieldCurve2> copy = keepYieldCurve2(new YieldCurve2(*s->GetUndCurve2()));
    void* handle = handOutYieldCurve2(copy);
    keepOut("GetUndCurve2", copy);
    return handle;
}

// Copies the two-sided points curve. ForwardPointsCurve below gives the one-sided curve of one
// side instead, as a different type with its own keep and hand-out functions.
void* MFXVolSurface2::GetFXForwardPointsCurve2() {
    const boost::shared_ptr<FXVolSurface2> s = load();
    const boost::shared_ptr<FXForwardPointsCurve2> copy =
        keepPoints2(new FXForwardPointsCurve2(*s->GetFXForwardPointsCurve2()));
    void* handle = handOutPoints2(copy);
    keepOut("GetFXForwardPointsCurve2", copy);
    return handle;
}

// Takes one side out of the surface as an FXVolSurface of its own. The side is read before the
// surface is loaded, because the text is needed for the core call and again for the key.
void* MFXVolSurface2::GetFXVolSurface(const char* side) {
    const std::string which = need(side, kFXVolSurface2Cls, "side");
    const boost::shared_ptr<FXVolSurface2> s = load();
    const boost::shared_ptr<FXVolSurface> copy = keepFXVolSurface(new FXVolSurface(s->SideSurface(which)));
    void* handle = handOutFXVolSurface(copy);
    // The side is part of the key, so asking for the ask surface leaves the handle of the bid
    // surface alive. Asking for the same side again replaces that side's copy.
    keepOut("GetFXVolSurface " + which, copy);
    return handle;
}

void* MFXVolSurface2::ForwardPointsCurve(const char* side) {
    const std::string which = need(side, kFXVolSurface2Cls, "side");
    const boost::shared_ptr<FXVolSurface2> s = load();
    const boost::shared_ptr<FXForwardPointsCurve> copy = keepPoints(new FXForwardPointsCurve(s->ForwardPointsCurve(which)));
    void* handle = handOutPoints(copy);
    // The method name in front of the side keeps this entry apart from the one GetFXVolSurface
    // makes for the same side.
    keepOut("ForwardPointsCurve " + which, copy);
    return handle;
}

// Names the held surface itself and not a copy, so nothing goes into m_out and the handle lasts as
// long as the surface has a holder. m_shared is read directly because load() would raise on a
// wrapper without a surface. After a rebind the next call hands out the new surface.
void* MFXVolSurface2::getHandler() {
    const boost::shared_ptr<FXVolSurface2> surface = boost::atomic_load(&m_shared);
    return handOutFXVolSurface2(surface);
}

// Lets go of the copies behind the getters' handles first, then of the surface. Another wrapper or
// an FXVolSurface2SharedPtr that shares the surface keeps it alive. A second call finds an empty
// map and an empty pointer; a query after Dispose raises "null instance".
void MFXVolSurface2::Dispose() {
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_out.clear();
    }
    store(boost::shared_ptr<FXVolSurface2>());
}

// ---------------------------------------------------------------- MMktVolSurface2

MMktVolSurface2::MMktVolSurface2() = default;

// Has no pair argument and gives the base USD/CNY in its place. As in the base form with lists,
// None for a market handle stands for an empty object.
MMktVolSurface2::MMktVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                                 const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                                 void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget,
                                 int smileInterpolation, const char* deltaTypes, const char* atmVolTypes,
                                 const char* putWingRatios, const char* callWingRatios, void* calendar,
                                 int dateAdjusterRule, bool premiumAdjusted, const char* spotDate)
    : MFXVolSurface2(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointCurve2,
                     foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, deltaTypes,
                     atmVolTypes, putWingRatios, callWingRatios, calendar, dateAdjusterRule, premiumAdjusted, spotDate,
                     "USD/CNY") {}

// The ratios stand before the calendar here but after the spot date in the base constructor, so
// the arguments are reordered on the way and cannot be passed straight through.
MMktVolSurface2::MMktVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                                 const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                                 void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget,
                                 int smileInterpolation, const char* deltaTypes, const char* atmVolTypes,
                                 double putWingRatio, double callWingRatio, void* calendar, int dateAdjusterRule,
                                 bool premiumAdjusted, const char* spotDate)
    : MFXVolSurface2(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointCurve2,
                     foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, deltaTypes,
                     atmVolTypes, calendar, dateAdjusterRule, premiumAdjusted, spotDate, putWingRatio, callWingRatio,
                     "USD/CNY") {}

// The fixed pair has to stand before reservedCode: a text followed by an int selects the base form
// without wing ratios, which does not replace None handles by empty objects.
MMktVolSurface2::MMktVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                                 const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                                 void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget,
                                 int smileInterpolation, const char* deltaTypes, const char* atmVolTypes,
                                 void* calendar, int dateAdjusterRule, bool premiumAdjusted, const char* spotDate,
                                 int reservedCode)
    : MFXVolSurface2(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointCurve2,
                     foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, deltaTypes,
                     atmVolTypes, calendar, dateAdjusterRule, premiumAdjusted, spotDate, "USD/CNY", reservedCode) {}

// Selects the base form with one deltaType and one isATMFwd. The calendar follows
// smileInterpolation directly, where the other quote forms have their lists of codes.
MMktVolSurface2::MMktVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                                 const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                                 void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget,
                                 int smileInterpolation, void* calendar, int dateAdjusterRule, int deltaType,
                                 bool premiumAdjusted, bool isATMFwd, const char* spotDate, int engineOption)
    : MFXVolSurface2(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointCurve2,
                     foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, calendar,
                     dateAdjusterRule, deltaType, premiumAdjusted, isATMFwd, spotDate, "USD/CNY", engineOption) {}

// The cross form of the base takes no pair, so USD/CNY is not passed here as it is in the four
// constructors above. Null handles and the correlation are checked in the base.
MMktVolSurface2::MMktVolSurface2(const char* referenceDate, void* mktVolSurface2_1, void* mktVolSurface2_2,
                                 double correlation, bool isCur1Direct, bool isCur2Direct, void* calendar,
                                 int dateAdjusterRule, int calculatedTarget, int smileInterpolation,
                                 bool useExternalForwardPoints, void* externalForwardPointCurve2, int deltaType,
                                 bool premiumAdjusted, bool isATMFwd, const char* spotDate, bool crossFXSpot,
                                 double bidFXSpotRate, double askFXSpotRate, double scaleFactor, double quoteUnit)
    : MFXVolSurface2(referenceDate, mktVolSurface2_1, mktVolSurface2_2, correlation, isCur1Direct, isCur2Direct,
                     calendar, dateAdjusterRule, calculatedTarget, smileInterpolation, useExternalForwardPoints,
                     externalForwardPointCurve2, deltaType, premiumAdjusted, isATMFwd, spotDate, crossFXSpot,
                     bidFXSpotRate, askFXSpotRate, scaleFactor, quoteUnit) {}

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

// The share returned by shared() is a temporary that lives until write has returned, so the raw
// pointer stays valid for the call. A wrapper without a surface passes a null pointer on to write,
// where load() would have raised here.
std::string MFXVolSurface2::toJson() { return python_json::write(shared().get()); }

} // namespace kez
