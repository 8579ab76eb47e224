/*
 * Builds a VolSurface2 with separate bid and ask quotes from C strings, curves and a calendar, and
 * answers queries for a side named by the caller. Handle forms convert the arguments into locals
 * and create the surface last; wrapper forms confirm their objects, build a temporary through the
 * handle form and share its surface. The calendar is required in the wrapper forms, unlike in
 * MVolSurface. Those wrapper forms that take a forward curve also hold the shared recursive mutex
 * while they work. Queries go through held(), which throws when there is no surface.
 */
#include "vol/MVolSurface2.hpp"

#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/vol/ForwardCurve2.hpp"
#include "kez/vol/VolSurface2.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "fxvol/MFXCurves2.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"
#include "vol/MForwardCurves.hpp"
#include "vol/VolArguments.hpp"

namespace kez {

namespace {

using bindinghelpers::text2k;

using fxvolargs::dashed;
using fxvolargs::dateOf;
using fxvolargs::need;

// Names the class in parse errors and in the wrapper forms' type errors; the handle forms use the
// longer constructor name below, so the text shows which layer refused an argument.
constexpr const char* kVolSurface2Cls = "MVolSurface2";
constexpr const char* kVolSurface2Ctor = "MVolSurface2::MVolSurface2";

// Both sides' quote lists.
struct Sides {
    // One list serves both sides; strikes, types, premiums and volatilities exist once per side.
    std::vector<Date> expiries;
    std::vector<double> bidStrikes;
    std::vector<int> bidTypes;
    std::vector<double> bidPremiums;
    std::vector<double> askStrikes;
    std::vector<int> askTypes;
    std::vector<double> askPremiums;
    std::vector<double> bidVols;
    std::vector<double> askVols;
};

// Reads the lists in the order of the parameters, from expiries to ask volatilities, so the first
// bad one in that order is reported. All nine parameters are plain C strings, so bid and ask texts
// exchanged at a call would compile and silently swap the sides.
Sides sidesOf(const char* expiryDates, const char* bidStrikes, const char* bidOptionTypes, const char* bidPremiums,
              const char* askStrikes, const char* askOptionTypes, const char* askPremiums, const char* bidImpliedVols,
              const char* askImpliedVols) {
    Sides s;
    s.expiries = volargs::dates(expiryDates, kVolSurface2Cls, "expiryDates");
    s.bidStrikes = volargs::numbers(bidStrikes, kVolSurface2Cls, "bidStrikes");
    s.bidTypes = volargs::callPut(bidOptionTypes, kVolSurface2Cls, "bidOptionTypes");
    s.bidPremiums = volargs::numbers(bidPremiums, kVolSurface2Cls, "bidPremiums");
    s.askStrikes = volargs::numbers(askStrikes, kVolSurface2Cls, "askStrikes");
    s.askTypes = volargs::callPut(askOptionTypes, kVolSurface2Cls, "askOptionTypes");
    s.askPremiums = volargs::numbers(askPremiums, kVolSurface2Cls, "askPremiums");
    s.bidVols = volargs::numbers(bidImpliedVols, kVolSurface2Cls, "bidImpliedVols");
    s.askVols = volargs::numbers(askImpliedVols, kVolSurface2Cls, "askImpliedVols");
    return s;
}

// Null handles of the curve forms are refused with their own texts, then each is confirmed.
void refuseNull(void* handle, const char* name) {
    // With the name "calendar" the text reads "MVolSurface2::MVolSurface2: calendar is null".
    if (handle == nullptr) throw std::invalid_argument(std::string(kVolSurface2Ctor) + ": " + name + " is null");
}

// Confirms a raw handle and words the failure for the handle forms, for example
// "MVolSurface2::MVolSurface2: calendar type error! Expected Calendar*".
void requireHandle(void* handle, const std::type_info& type, const char* name, const char* expected) {
    requireRecorded(handle, type, kVolSurface2Ctor,
                    std::string(kVolSurface2Ctor) + ": " + name + " type error! Expected " + expected);
}

// The wrapper forms' registry checks, worded for the wrapper.
void requireObject(void* handle, const std::type_info& type, const char* name, const char* expected) {
    // Same check as requireHandle with the shorter prefix: "MVolSurface2: calendar type error!
    // Expected Calendar*".
    requireRecorded(handle, type, kVolSurface2Ctor,
                    std::string(kVolSurface2Cls) + ": " + name + " type error! Expected " + expected);
}

// Uses calendarOf where MVolSurface uses calendarOrEmpty: the wrapper forms here refuse a null
// calendar before they reach a handle form.
Calendar volSurface2CalendarOf(void* calendar) {
    return arguments::calendarOf(calendar, "MVolSurface2::MVolSurface2 (calendar)");
}

// Only the returned handle is tested. The wrapper is dereferenced at once, so the caller must have
// refused a null curve already; the same holds for the two helpers below.
void* yieldHandleOf(MYieldCurve2* curve) {
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MYieldCurve2 getHandler() returned null");
    return handle;
}

void* forwardHandleOf(MForwardCurve2* curve) {
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MForwardCurve2 getHandler() returned null");
    return handle;
}

// Unlike volSurfaceCalendarHandle in MVolSurface, this neither accepts a null calendar nor checks
// the type; the constructors do both around it.
void* volSurface2CalendarHandle(MCalendar* calendar) {
    void* handle = calendar->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    return handle;
}

// Turns the side into a string under its argument name. The word itself is not compared with
// anything here; the surface decides what it means.
std::string volSurface2SideOf(const char* side) { return need(side, kVolSurface2Cls, "side"); }

} // namespace

MVolSurface2::MVolSurface2() = default;

// Handle form for bid and ask spots with a risk-free curve and a dividend. Curve and calendar are
// converted first, then the quote lists, then the two dates, and the surface is created after all
// of them, so a bad argument stops the constructor before any surface exists.
MVolSurface2::MVolSurface2(const char* referenceDate, double bidSpot, double askSpot, const char* expiryDates,
                           const char* bidStrikes, const char* bidOptionTypes, const char* bidPremiums,
                           const char* askStrikes, const char* askOptionTypes, const char* askPremiums,
                           void* riskFreeRateCurve2, double dividend, int smileInterpolation, void* calendar,
                           int dateAdjusterRule, const char* bidImpliedVols, const char* askImpliedVols,
                           const char* spotDate, int miniStrikeSize) {
    const boost::shared_ptr<YieldCurve2> curve =
        yieldCurve2FromHandle(riskFreeRateCurve2, "MVolSurface2::MVolSurface2 (riskFreeRateCurve2)");
    const Calendar held = volSurface2CalendarOf(calendar);
    // Const, so the lists are passed on as they are and not moved out, as MVolSurface does with
    // its quotes.
    const Sides s = sidesOf(expiryDates, bidStrikes, bidOptionTypes, bidPremiums, askStrikes, askOptionTypes,
                            askPremiums, bidImpliedVols, askImpliedVols);
    const Date reference = dateOf(referenceDate, kVolSurface2Cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, kVolSurface2Cls, "spotDate");
    // The closing false is fixed because this form offers no usingImpVols parameter; the two-curve
    // form passes the caller's choice in that last place.
    m_surface = keepVolSurface2(new VolSurface2(reference, bidSpot, askSpot, s.expiries, s.bidStrikes, s.bidTypes,
                                                s.bidPremiums, s.askStrikes, s.askTypes, s.askPremiums, *curve,
                                                dividend, smileInterpolation, held, dateAdjusterRule, s.bidVols,
                                                s.askVols, spotDay, miniStrikeSize, false));
}

MVolSurface2::MVolSurface2(const char* referenceDate, double bidSpot, double askSpot, const char* expiryDates,
                           const char* bidStrikes, const char* bidOptionTypes, const char* bidPremiums,
                           const char* askStrikes, const char* askOptionTypes, const char* askPremiums,
                           MYieldCurve2* riskFreeRateCurve2, double dividend, int smileInterpolation,
                           MCalendar* calendar, int dateAdjusterRule, const char* bidImpliedVols,
                           const char* askImpliedVols, const char* spotDate, int miniStrikeSize) {
    // One text covers both pointers, so the message does not tell which of them was null.
    if (riskFreeRateCurve2 == nullptr || calendar == nullptr)
        throw std::invalid_argument("MVolSurface2: riskFreeRateCurve2 or calendar pointer is null");
    // Both handles are fetched before either is tested. If both come back null, the curve is the
    // one reported.
    void* curve = riskFreeRateCurve2->getHandler();
    void* cal = calendar->getHandler();
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve2 getHandler() returned null");
    if (cal == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    // The type checks run here and not only in the handle form, so that a mismatch is worded for
    // the wrapper the caller used.
    requireObject(curve, typeid(YieldCurve2), "riskFreeRateCurve2", "YieldCurve2*");
    requireObject(cal, typeid(Calendar), "calendar", "Calendar*");
    // curve and cal are void*, which selects the handle form. With the wrapper pointers themselves
    // the call would resolve to this constructor again.
    MVolSurface2 built(referenceDate, bidSpot, askSpot, expiryDates, bidStrikes, bidOptionTypes, bidPremiums,
                       askStrikes, askOptionTypes, askPremiums, curve, dividend, smileInterpolation, cal,
                       dateAdjusterRule, bidImpliedVols, askImpliedVols, spotDate, miniStrikeSize);
    // Takes a share of the surface before built is destroyed at the closing brace; without it the
    // new wrapper would stay empty.
    m_surface = built.m_surface;
}

// Handle form for a risk-free curve and a forward curve, with no spot and no dividend. It checks
// in rounds: null handles, then recorded types, then the conversions.
MVolSurface2::MVolSurface2(const char* referenceDate, const char* expiryDates, const char* bidStrikes,
                           const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                           const char* askOptionTypes, const char* askPremiums, void* riskFreeRateCurve2,
                           void* forwardCurve2, int smileInterpolation, void* calendar, int dateAdjusterRule,
                           const char* bidImpliedVols, const char* askImpliedVols, const char* spotDate,
                           int miniStrikeSize, bool usingImpVols) {
    // The three null tests come before the first type check. A risk-free handle of the wrong type
    // together with a null calendar is therefore reported as "calendar is null".
    refuseNull(riskFreeRateCurve2, "riskFreeRateCurve2");
    refuseNull(forwardCurve2, "forwardCurve2");
    refuseNull(calendar, "calendar");
    // Each handle is confirmed against the type it will be used as; a forward curve passed in the
    // risk-free place stops here.
    requireHandle(riskFreeRateCurve2, typeid(YieldCurve2), "riskFreeRateCurve2", "YieldCurve2*");
    requireHandle(forwardCurve2, typeid(ForwardCurve2), "forwardCurve2", "ForwardCurve2*");
    requireHandle(calendar, typeid(Calendar), "calendar", "Calendar*");
    // The shared pointers are locals of the constructor, so both curves stay alive until the
    // surface has been built from them.
    const boost::shared_ptr<YieldCurve2> curve =
        yieldCurve2FromHandle(riskFreeRateCurve2, "MVolSurface2::MVolSurface2 (riskFreeRateCurve2)");
    const boost::shared_ptr<ForwardCurve2> forward =
        forwardCurve2FromHandle(forwardCurve2, "MVolSurface2::MVolSurface2 (forwardCurve2)");
    const Calendar held = volSurface2CalendarOf(calendar);
    const Sides s = sidesOf(expiryDates, bidStrikes, bidOptionTypes, bidPremiums, askStrikes, askOptionTypes,
                            askPremiums, bidImpliedVols, askImpliedVols);
    const Date reference = dateOf(referenceDate, kVolSurface2Cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, kVolSurface2Cls, "spotDate");
    // The risk-free curve precedes the forward curve here, and the caller's usingImpVols is passed
    // through as the last argument.
    m_surface = keepVolSurface2(new VolSurface2(reference, s.expiries, s.bidStrikes, s.bidTypes, s.bidPremiums,
                                                s.askStrikes, s.askTypes, s.askPremiums, *curve, *forward,
                                                smileInterpolation, held, dateAdjusterRule, s.bidVols, s.askVols,
                                                spotDay, miniStrikeSize, usingImpVols));
}

MVolSurface2::MVolSurface2(const char* referenceDate, const char* expiryDates, const char* bidStrikes,
                           const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                           const char* askOptionTypes, const char* askPremiums, MYieldCurve2* riskFreeRateCurve2,
                           MForwardCurve2* forwardCurve2, int smileInterpolation, MCalendar* calendar,
                           int dateAdjusterRule, const char* bidImpliedVols, const char* askImpliedVols,
                           const char* spotDate, int miniStrikeSize, bool usingImpVols) {
    // Held until the constructor ends, including the build of the temporary, and released on a
    // throw as well. The mutex is recursive, so code called from here may lock it again on the
    // same thread without blocking itself.
    std::lock_guard<std::recursive_mutex> guard(jniMutex());
    if (riskFreeRateCurve2 == nullptr || forwardCurve2 == nullptr || calendar == nullptr)
        throw std::invalid_argument("MVolSurface2: one or more M type pointers are null");
    // Each helper tests its handle before the next wrapper is asked for one, so a curve without a
    // handle stops the constructor before the forward curve and the calendar are touched.
    void* curve = yieldHandleOf(riskFreeRateCurve2);
    void* forward = forwardHandleOf(forwardCurve2);
    void* cal = volSurface2CalendarHandle(calendar);
    requireObject(curve, typeid(YieldCurve2), "riskFreeRateCurve2", "YieldCurve2*");
    requireObject(forward, typeid(ForwardCurve2), "forwardCurve2", "ForwardCurve2*");
    requireObject(cal, typeid(Calendar), "calendar", "Calendar*");
    // The curve and forward handles are both void*, so exchanging them would compile; the handle
    // form would then refuse them by type.
    MVolSurface2 built(referenceDate, expiryDates, bidStrikes, bidOptionTypes, bidPremiums, askStrikes,
                       askOptionTypes, askPremiums, curve, forward, smileInterpolation, cal, dateAdjusterRule,
                       bidImpliedVols, askImpliedVols, spotDate, miniStrikeSize, usingImpVols);
    m_surface = built.m_surface;
}

// Handle form for a flat rate and a forward curve. The ninth argument, a double here and a pointer
// in the two-curve forms, tells the overloads apart. A single rate is passed to the surface, not
// one per side.
MVolSurface2::MVolSurface2(const char* referenceDate, const char* expiryDates, const char* bidStrikes,
                           const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                           const char* askOptionTypes, const char* askPremiums, double riskFreeRate,
                           void* forwardCurve2, int smileInterpolation, void* calendar, int dateAdjusterRule,
                           const char* bidImpliedVols, const char* askImpliedVols, const char* spotDate,
                           int miniStrikeSize) {
    // Only the curve and the calendar are handles in this form; the rate goes to the surface
    // unchecked by this constructor.
    refuseNull(forwardCurve2, "forwardCurve2");
    refuseNull(calendar, "calendar");
    requireHandle(forwardCurve2, typeid(ForwardCurve2), "forwardCurve2", "ForwardCurve2*");
    requireHandle(calendar, typeid(Calendar), "calendar", "Calendar*");
    const boost::shared_ptr<ForwardCurve2> forward =
        forwardCurve2FromHandle(forwardCurve2, "MVolSurface2::MVolSurface2 (forwardCurve2)");
    const Calendar held = volSurface2CalendarOf(calendar);
    const Sides s = sidesOf(expiryDates, bidStrikes, bidOptionTypes, bidPremiums, askStrikes, askOptionTypes,
                            askPremiums, bidImpliedVols, askImpliedVols);
    const Date reference = dateOf(referenceDate, kVolSurface2Cls, "referenceDate");
    const Date spotDay = dateOf(spotDate, kVolSurface2Cls, "spotDate");
    // As in the spot form, the last argument is fixed at false, since the caller has no
    // usingImpVols to set.
    m_surface = keepVolSurface2(new VolSurface2(reference, s.expiries, s.bidStrikes, s.bidTypes, s.bidPremiums,
                                                s.askStrikes, s.askTypes, s.askPremiums, riskFreeRate, *forward,
                                                smileInterpolation, held, dateAdjusterRule, s.bidVols, s.askVols,
                                                spotDay, miniStrikeSize, false));
}

MVolSurface2::MVolSurface2(const char* referenceDate, const char* expiryDates, const char* bidStrikes,
                           const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                           const char* askOptionTypes, const char* askPremiums, double riskFreeRate,
                           MForwardCurve2* forwardCurve2, int smileInterpolation, MCalendar* calendar,
                           int dateAdjusterRule, const char* bidImpliedVols, const char* askImpliedVols,
                           const char* spotDate, int miniStrikeSize) {
    // Covers the null tests, the handle lookups and the nested build, as in the two-curve wrapper
    // form.
    std::lock_guard<std::recursive_mutex> guard(jniMutex());
    if (forwardCurve2 == nullptr || calendar == nullptr)
        throw std::invalid_argument("MVolSurface2: forwardCurve2 or calendar pointer is null");
    void* forward = forwardHandleOf(forwardCurve2);
    void* cal = volSurface2CalendarHandle(calendar);
    // Reached only with handles that are not null, since both helpers above throw on a null one.
    requireObject(forward, typeid(ForwardCurve2), "forwardCurve2", "ForwardCurve2*");
    requireObject(cal, typeid(Calendar), "calendar", "Calendar*");
    // The forward handle is a void*, so this resolves to the handle form with a flat rate; the
    // double in front of it rules out the two-curve form.
    MVolSurface2 built(referenceDate, expiryDates, bidStrikes, bidOptionTypes, bidPremiums, askStrikes,
                       askOptionTypes, askPremiums, riskFreeRate, forward, smileInterpolation, cal, dateAdjusterRule,
                       bidImpliedVols, askImpliedVols, spotDate, miniStrikeSize);
    m_surface = built.m_surface;
}

// Used by the query methods to reach the surface. The method name goes into the error, for example
// "MVolSurface2.GetSpot: the wrapper holds no surface". The reference is meant for the length of
// one call; it does not keep the surface alive.
const VolSurface2& MVolSurface2::held(const char* method) const {
    if (!m_surface)
        throw std::invalid_argument(std::string("MVolSurface2.") + method + ": the wrapper holds no surface");
    return *m_surface;
}

double MVolSurface2::GetVolatility(double strike, const char* expiry, const char* side, int interpType,
                                   double level) {
    // Stands in its own statement, so an empty wrapper is reported before the expiry or the side
    // is read.
    const VolSurface2& s = held("GetVolatility");
    // Expiry and side are converted inside one argument list, and C++ does not fix the order of
    // such conversions. When both are bad, either may be the one reported.
    return s.GetVolatility(strike, dateOf(expiry, kVolSurface2Cls, "expiry"), volSurface2SideOf(side), interpType,
                           level);
}

double MVolSurface2::StrikeFromString(const char* quote, const char* side, int optionFlag, const char* expiry,
                                      double level, double /*extra*/) {
    const VolSurface2& s = held("StrikeFromString");
    // Converted ahead of the call, so a bad quote is reported before a bad side or expiry. The
    // unnamed last parameter is ignored.
    const std::string text = need(quote, kVolSurface2Cls, "quote");
    return s.StrikeFromString(text, volSurface2SideOf(side), optionFlag, dateOf(expiry, kVolSurface2Cls, "expiry"),
                              level);
}

const char* MVolSurface2::DeltaStringFromStrike(double strike, int optionFlag, double level) {
    // Here the surface itself works out the text, whereas MVolSurface calls a free function and
    // needs its surface only for the check.
    return text2k(held("DeltaStringFromStrike").DeltaStringFromStrike(strike, optionFlag, level));
}

double MVolSurface2::GetSpot(const char* side) { return held("GetSpot").GetSpot(volSurface2SideOf(side)); }
// Takes no side: the constructor receives a single dividend, while the spot comes as a bid and an
// ask.
double MVolSurface2::GetDividend() { return held("GetDividend").GetDividend(); }

double MVolSurface2::GetRiskFreeRate(const char* date, bool asValueDate, const char* side) {
    const VolSurface2& s = held("GetRiskFreeRate");
    // asValueDate is handed on unchanged; how the date is to be read is decided in the surface.
    return s.GetRiskFreeRate(dateOf(date, kVolSurface2Cls, "date"), asValueDate, volSurface2SideOf(side));
}

double MVolSurface2::GetForward(const char* date, bool asValueDate, const char* side) {
    const VolSurface2& s = held("GetForward");
    return s.GetForward(dateOf(date, kVolSurface2Cls, "date"), asValueDate, volSurface2SideOf(side));
}

const char* MVolSurface2::ExpiryDates(const char* side) {
    // The inner calls run first: the surface's list for this side, then its JSON text, then
    // text2k, which supplies the pointer that is returned. The three list methods below follow the
    // same path.
    return text2k(StaticParse::vecDateToJson(held("ExpiryDates").ExpiryDates(volSurface2SideOf(side))));
}
const char* MVolSurface2::ExpiryTimes(const char* side) {
    return text2k(StaticParse::vecDoubleToJson(held("ExpiryTimes").ExpiryTimes(volSurface2SideOf(side))));
}
const char* MVolSurface2::GetForwards(const char* side) {
    return text2k(StaticParse::vecDoubleToJson(held("GetForwards").ForwardRates(volSurface2SideOf(side))));
}
const char* MVolSurface2::Strikes(const char* side) {
    return text2k(StaticParse::vecDoubleToJson(held("Strikes").Strikes(volSurface2SideOf(side))));
}
const char* MVolSurface2::Volatilities(const char* side) {
    // The matrix of one side goes out through fillStr10k and not text2k, as in MVolSurface. No
    // dates or strikes can be chosen here.
    return GlobHandler::instance().fillStr10k(
        StaticParse::matrixToJson(held("Volatilities").Volatilities(volSurface2SideOf(side))));
}
const char* MVolSurface2::GetReferenceDate() { return dashed(held("GetReferenceDate").GetReferenceDate()); }
const char* MVolSurface2::GetSpotDate() { return dashed(held("GetSpotDate").GetSpotDate()); }

// Passes the shared pointer and not a raw one, and skips held(), so an empty wrapper does not
// throw at this point.
void* MVolSurface2::getHandler() { return handOutVolSurface2(m_surface); }

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

// Passes null to the writer when there is no surface, because held() is not involved.
std::string MVolSurface2::toJson() { return python_json::write(m_surface.get()); }

} // namespace kez
