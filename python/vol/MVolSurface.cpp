/*
 * Turns quote lists, dates, curves and a calendar that arrive as C strings, handles or wrapper
 * objects into one shared VolSurface, and answers questions about it as doubles or C text.
 * Construction has two layers: the wrapper forms reduce their objects to confirmed handles, build
 * a temporary through the matching handle form and share its surface. The handle forms convert
 * every argument into a local first and create the surface last. Queries pass through held(),
 * which refuses a wrapper without a surface, before they convert their own arguments. JSON text,
 * the handle and the shared-pointer exchange work on m_surface directly.
 */
#include "vol/MVolSurface.hpp"

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/VolSurface.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "fxvol/FXVolArguments.hpp"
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

// Given to the argument parsers together with the argument's name; the registry checks get the
// constructor's name below instead.
constexpr const char* kVolSurfaceCls = "MVolSurface";
constexpr const char* kVolSurfaceCtor = "MVolSurface::MVolSurface";

// The quote lists in the order the surface reads them: premiums, strikes, option types, expiries.
struct VolSurfaceQuotes {
    std::vector<double> premiums;
    std::vector<double> strikes;
    std::vector<int> optionTypes;
    std::vector<Date> expiries;
};

// The lists are read in the reverse of the parameter order, so when both premiums and expiryDates
// are bad, the premiums are reported. All four parameters are plain C strings, which means a
// swapped pair at a call still compiles.
VolSurfaceQuotes volSurfaceQuotesOf(const char* expiryDates, const char* optionTypes, const char* strikes,
                                    const char* premiums) {
    VolSurfaceQuotes q;
    q.premiums = volargs::numbers(premiums, kVolSurfaceCls, "premiums");
    q.strikes = volargs::numbers(strikes, kVolSurfaceCls, "strikes");
    q.optionTypes = volargs::callPut(optionTypes, kVolSurfaceCls, "optionTypes");
    q.expiries = volargs::dates(expiryDates, kVolSurfaceCls, "expiryDates");
    return q;
}

std::vector<double> impliedVolsOf(const char* impliedVols) {
    return volargs::numbers(impliedVols, kVolSurfaceCls, "impliedVols");
}

// Null is a legal input here: the wrapper forms pass it on when the caller gave no calendar
// object.
Calendar volSurfaceCalendarOf(void* calendar) {
    return arguments::calendarOrEmpty(calendar, "MVolSurface::MVolSurface (calendar)");
}

// Step shared by the wrapper forms: the calendar's handle, confirmed, or null for no calendar object.
void* volSurfaceCalendarHandle(MCalendar* calendar) {
    // A missing calendar is not an error, unlike a missing curve, which checkedYield and
    // checkedForward refuse.
    if (calendar == nullptr) return nullptr;
    void* handle = calendar->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    // A void* carries no type, so the registry has to confirm it as a Calendar before the handle
    // form treats it as one.
    requireRecorded(handle, typeid(Calendar), kVolSurfaceCtor, "MVolSurface: calendar type error! Expected Calendar*");
    return handle;
}

// Dereferences the curve without a test; the caller must have ruled out null, as checkedYield
// does.
void* volSurfaceYieldHandle(MYieldCurve* curve) {
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MYieldCurve getHandler() returned null");
    return handle;
}

// Same precondition as volSurfaceYieldHandle: checkedForward tests the wrapper before it calls
// this.
void* volSurfaceForwardHandle(MForwardCurve* curve) {
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MForwardCurve getHandler() returned null");
    return handle;
}

void requireYield(void* handle) {
    requireRecorded(handle, typeid(YieldCurve), kVolSurfaceCtor,
                    "MVolSurface: riskFreeRateCurve type error! Expected YieldCurve*");
}

void requireForward(void* handle) {
    requireRecorded(handle, typeid(ForwardCurve), kVolSurfaceCtor,
                    "MVolSurface: forwardCurve type error! Expected ForwardCurve*");
}

// The order matters: the wrapper is tested before getHandler() is called on it, and the handle is
// tested for null before its type is looked up. The result is a void*, which is what later selects
// the handle form of the constructor.
void* checkedYield(MYieldCurve* curve) {
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    void* handle = volSurfaceYieldHandle(curve);
    requireYield(handle);
    return handle;
}

void* checkedForward(MForwardCurve* curve) {
    if (curve == nullptr) throw std::invalid_argument("MForwardCurve pointer is null");
    void* handle = volSurfaceForwardHandle(curve);
    requireForward(handle);
    return handle;
}

// Both-curves wrapper form: both null tests, both handles, then both registry checks.
struct BothHandles {
    void* riskFree;
    void* forward;
};

// Differs from calling checkedYield and then checkedForward in which error wins. With a risk-free
// wrapper that has no handle and a null forward wrapper, this reports the null MForwardCurve
// pointer, while the two separate calls would stop at the risk-free handle.
BothHandles checkedBoth(MYieldCurve* riskFree, MForwardCurve* forward) {
    if (riskFree == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    if (forward == nullptr) throw std::invalid_argument("MForwardCurve pointer is null");
    // Both handles are fetched before either is tested; a braced list is evaluated left to right,
    // so the risk-free one comes first.
    BothHandles h{riskFree->getHandler(), forward->getHandler()};
    if (h.riskFree == nullptr) throw std::invalid_argument("MYieldCurve getHandler() returned null");
    if (h.forward == nullptr) throw std::invalid_argument("MForwardCurve getHandler() returned null");
    requireYield(h.riskFree);
    requireForward(h.forward);
    return h;
}

// Used by the handle forms, where the caller may pass a raw handle that no wrapper has checked.
// The caller keeps the returned pointer in a local, so the curve stays alive while the surface is
// being built from it.
boost::shared_ptr<YieldCurve> riskFreeOf(void* handle) {
    if (handle == nullptr) throw std::invalid_argument("riskFreeRateCurve pointer is null");
    return curveFromHandle(handle, "MVolSurface::MVolSurface (riskFreeRateCurve)", false);
}

boost::shared_ptr<ForwardCurve> volSurfaceForwardOf(void* handle) {
    if (handle == nullptr) throw std::invalid_argument("forwardCurve pointer is null");
    return forwardCurveFromHandle(handle, "MVolSurface::MVolSurface (forwardCurve)");
}

} // namespace

// Leaves m_surface empty, so queries throw from held() until assignFromSharedPtr supplies a
// surface.
MVolSurface::MVolSurface() = default;

MVolSurface::MVolSurface(void* surface) {
    // Null is refused here, whereas the shared-pointer constructor below accepts an empty pointer
    // and simply holds nothing.
    if (surface == nullptr) throw std::invalid_argument("MVolSurface: instance pointer is null");
    m_surface = volSurfaceFromHandle(surface, "MVolSurface::MVolSurface (surface)");
}

// Copies the boost pointer, not the surface: two wrappers made from one pointer answer from the
// same object.
MVolSurface::MVolSurface(const VolSurfaceSharedPtr& surface) : m_surface(surface.get()) {}

// Handle form for a spot and a risk-free curve. Arguments are converted in the order curve,
// implied volatilities, spot date, calendar, quotes, reference date, and this order decides which
// of several bad arguments is reported. The surface is created only after the last of them has
// succeeded, so a bad argument leaves no half-built object.
MVolSurface::MVolSurface(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                         const char* strikes, const char* premiums, void* riskFreeRateCurve, double dividend,
                         int smileInterpolation, void* calendar, int calendarConvention, const char* spotDate,
                         const char* impliedVols, int miniStrikeSize, bool usingImpVols) {
    const boost::shared_ptr<YieldCurve> curve = riskFreeOf(riskFreeRateCurve);
    const std::vector<double> vols = impliedVolsOf(impliedVols);
    const Date spotDay = dateOf(spotDate, kVolSurfaceCls, "spotDate");
    const Calendar held = volSurfaceCalendarOf(calendar);
    // Not const, because the four lists are moved into the surface below; q must not be read after
    // that.
    VolSurfaceQuotes q = volSurfaceQuotesOf(expiryDates, optionTypes, strikes, premiums);
    const Date reference = dateOf(referenceDate, kVolSurfaceCls, "referenceDate");
    // The surface keeps its own copy of the curve (of its YieldCurve part).
    m_surface = keepVolSurface(new VolSurface(reference, spot, std::move(q.expiries), std::move(q.optionTypes),
                                              std::move(q.strikes), std::move(q.premiums), *curve, dividend, smileInterpolation, held, calendarConvention,
                                              spotDay, vols, miniStrikeSize, usingImpVols));
}

// Wrapper form of the constructor above. It does no parsing itself; the texts go unchanged to the
// handle form, after the curve and the calendar have been checked.
MVolSurface::MVolSurface(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                         const char* strikes, const char* premiums, MYieldCurve* riskFreeRateCurve, double dividend,
                         int smileInterpolation, MCalendar* calendar, int calendarConvention, const char* spotDate,
                         const char* impliedVols, int miniStrikeSize, bool usingImpVols) {
    void* curve = checkedYield(riskFreeRateCurve);
    void* cal = volSurfaceCalendarHandle(calendar);
    // curve and cal are declared void*, and C++ does not convert void* to MYieldCurve* implicitly,
    // so this picks the handle form. Passing riskFreeRateCurve itself would select this same
    // constructor again and recurse without end.
    MVolSurface built(referenceDate, spot, expiryDates, optionTypes, strikes, premiums, curve, dividend,
                      smileInterpolation, cal, calendarConvention, spotDate, impliedVols, miniStrikeSize,
                      usingImpVols);
    // Sharing the pointer is what keeps the surface when built is destroyed at the closing brace.
    // A wrapper cannot be copied whole, since its copy operations are deleted.
    m_surface = built.m_surface;
}

// Handle form for a flat rate and a forward curve. It takes neither spot nor dividend. The
// overload is told from the two-curve form by the sixth argument, a double here and a pointer
// there.
MVolSurface::MVolSurface(const char* referenceDate, const char* expiryDates, const char* optionTypes,
                         const char* strikes, const char* premiums, double riskFreeRate, void* forwardCurve,
                         int smileInterpolation, void* calendar, int calendarConvention, const char* spotDate,
                         const char* impliedVols, int miniStrikeSize, bool usingImpVols) {
    const boost::shared_ptr<ForwardCurve> curve = volSurfaceForwardOf(forwardCurve);
    const std::vector<double> vols = impliedVolsOf(impliedVols);
    const Date spotDay = dateOf(spotDate, kVolSurfaceCls, "spotDate");
    const Calendar held = volSurfaceCalendarOf(calendar);
    VolSurfaceQuotes q = volSurfaceQuotesOf(expiryDates, optionTypes, strikes, premiums);
    const Date reference = dateOf(referenceDate, kVolSurfaceCls, "referenceDate");
    // The flat rate and the curve stand after the quote lists in this VolSurface constructor,
    // while the spot form passes its spot right after the reference date.
    m_surface = keepVolSurface(new VolSurface(reference, std::move(q.expiries), std::move(q.optionTypes),
                                              std::move(q.strikes), std::move(q.premiums), riskFreeRate, *curve, smileInterpolation, held, calendarConvention,
                                              spotDay, vols, miniStrikeSize, usingImpVols));
}

MVolSurface::MVolSurface(const char* referenceDate, const char* expiryDates, const char* optionTypes,
                         const char* strikes, const char* premiums, double riskFreeRate, MForwardCurve* forwardCurve,
                         int smileInterpolation, MCalendar* calendar, int calendarConvention, const char* spotDate,
                         const char* impliedVols, int miniStrikeSize, bool usingImpVols) {
    // From here on only the void* is used, so that the call below resolves to the handle form and
    // not back to this one.
    void* curve = checkedForward(forwardCurve);
    void* cal = volSurfaceCalendarHandle(calendar);
    MVolSurface built(referenceDate, expiryDates, optionTypes, strikes, premiums, riskFreeRate, curve,
                      smileInterpolation, cal, calendarConvention, spotDate, impliedVols, miniStrikeSize,
                      usingImpVols);
    m_surface = built.m_surface;
}

MVolSurface::MVolSurface(const char* referenceDate, const char* expiryDates, const char* optionTypes,
                         const char* strikes, const char* premiums, void* riskFreeRateCurve, void* forwardCurve,
                         int smileInterpolation, void* calendar, int calendarConvention, const char* spotDate,
                         const char* impliedVols, int miniStrikeSize, bool usingImpVols) {
    // Both handles are tested for null before anything is built.
    if (riskFreeRateCurve == nullptr) throw std::invalid_argument("riskFreeRateCurve pointer is null");
    // Tested ahead of the risk-free conversion, so a null forward curve is reported even when the
    // risk-free handle is of the wrong type. The same tests inside riskFreeOf and
    // volSurfaceForwardOf can no longer fire on this path.
    if (forwardCurve == nullptr) throw std::invalid_argument("forwardCurve pointer is null");
    const boost::shared_ptr<YieldCurve> riskCurve = riskFreeOf(riskFreeRateCurve);
    const boost::shared_ptr<ForwardCurve> fwdCurve = volSurfaceForwardOf(forwardCurve);
    const std::vector<double> vols = impliedVolsOf(impliedVols);
    const Date spotDay = dateOf(spotDate, kVolSurfaceCls, "spotDate");
    const Calendar held = volSurfaceCalendarOf(calendar);
    VolSurfaceQuotes q = volSurfaceQuotesOf(expiryDates, optionTypes, strikes, premiums);
    const Date reference = dateOf(referenceDate, kVolSurfaceCls, "referenceDate");
    // Both curves are dereferenced here, risk-free first. The two shared pointers above live until
    // the constructor ends, which covers the whole build.
    m_surface = keepVolSurface(new VolSurface(reference, std::move(q.expiries), std::move(q.optionTypes),
                                              std::move(q.strikes), std::move(q.premiums), *riskCurve,
                                              *fwdCurve, smileInterpolation, held, calendarConvention, spotDay, vols,
                                              miniStrikeSize, usingImpVols));
}

MVolSurface::MVolSurface(const char* referenceDate, const char* expiryDates, const char* optionTypes,
                         const char* strikes, const char* premiums, MYieldCurve* riskFreeRateCurve,
                         MForwardCurve* forwardCurve, int smileInterpolation, MCalendar* calendar,
                         int calendarConvention, const char* spotDate, const char* impliedVols, int miniStrikeSize,
                         bool usingImpVols) {
    // Settles both curves before the calendar is looked at, so a curve error is reported ahead of
    // a calendar error.
    const BothHandles h = checkedBoth(riskFreeRateCurve, forwardCurve);
    void* cal = volSurfaceCalendarHandle(calendar);
    // h.riskFree and h.forward are both void*, so the compiler would not notice if they were
    // exchanged; keep the risk-free handle first.
    MVolSurface built(referenceDate, expiryDates, optionTypes, strikes, premiums, h.riskFree, h.forward,
                      smileInterpolation, cal, calendarConvention, spotDate, impliedVols, miniStrikeSize,
                      usingImpVols);
    m_surface = built.m_surface;
}

// Gate for the query methods: returns the surface or throws with the method's name in the text,
// for example "MVolSurface.GetSpot: the wrapper holds no surface". The reference owns nothing, so
// it must not be kept beyond the call; assignFromSharedPtr may release the surface it points to.
const VolSurface& MVolSurface::held(const char* method) const {
    if (!m_surface) throw std::invalid_argument(std::string("MVolSurface.") + method + ": the wrapper holds no surface");
    return *m_surface;
}

double MVolSurface::GetVolatility(double strike, const char* expiryDate, double modelSwitch) {
    // Runs before the date is read, so an empty wrapper is reported as such even when the date
    // text is bad too.
    const VolSurface& s = held("GetVolatility");
    return s.GetVolatility(strike, dateOf(expiryDate, kVolSurfaceCls, "expiryDate"), modelSwitch);
}

// The last parameter is accepted and ignored: it has no name and does not reach the surface.
double MVolSurface::StrikeFromString(const char* moneyness, int optionFlag, const char* expiryDate, double level,
                                     double /*extra*/) {
    const VolSurface& s = held("StrikeFromString");
    const std::string text = need(moneyness, kVolSurfaceCls, "moneyness");
    return s.StrikeFromString(text, optionFlag, dateOf(expiryDate, kVolSurfaceCls, "expiryDate"), level);
}

const char* MVolSurface::DeltaStringFromStrike(double strike, int optionFlag, double level) {
    // Called only for its exception. The result depends on the three arguments alone, yet an empty
    // wrapper is still refused like in the other queries.
    held("DeltaStringFromStrike");
    // The kez:: prefix is required: without it the name would resolve to this member function, not
    // to the free function.
    return text2k(kez::DeltaStringFromStrike(strike, optionFlag, level));
}

double MVolSurface::GetForward(const char* date, bool asValueDate) {
    const VolSurface& s = held("GetForward");
    return s.GetForward(dateOf(date, kVolSurfaceCls, "date"), asValueDate);
}

double MVolSurface::GetRiskFreeRate(const char* date, bool asValueDate) {
    const VolSurface& s = held("GetRiskFreeRate");
    return s.GetRiskFreeRate(dateOf(date, kVolSurfaceCls, "date"), asValueDate);
}

double MVolSurface::GetDividend() { return held("GetDividend").GetDividend(); }
double MVolSurface::GetSpot() { return held("GetSpot").GetSpot(); }
const char* MVolSurface::GetReferenceDate() { return dashed(held("GetReferenceDate").GetReferenceDate()); }
const char* MVolSurface::GetSpotDate() { return dashed(held("GetSpotDate").GetSpotDate()); }
// The JSON text is made for this call, so it leaves through text2k and not as a pointer into a
// local string. The list methods below do the same.
const char* MVolSurface::ExpiryDates() { return text2k(StaticParse::vecDateToJson(held("ExpiryDates").ExpiryDates())); }
const char* MVolSurface::ExpiryTimes() {
    return text2k(StaticParse::vecDoubleToJson(held("ExpiryTimes").ExpiryTimes()));
}
const char* MVolSurface::Strikes() { return text2k(StaticParse::vecDoubleToJson(held("Strikes").Strikes())); }
const char* MVolSurface::GetForwards() {
    const VolSurface& s = held("GetForwards");
    if (s.HasForwardCurve()) return text2k(StaticParse::vecDoubleToJson(s.ForwardRates()));
    // The surface's own list reads only a forward curve; a surface on a spot answers its forward at
    // each quote's value date instead of failing on the missing curve.
    std::vector<double> forwards;
    // Adds one number per entry of the expiry list, in its order and without merging repeats:
    // expiries A, A, B give three forwards, the first two equal. An empty list gives an empty
    // array.
    for (const Date& expiry : s.GetConstructionData().expiryDates) forwards.push_back(s.GetForward(expiry, false));
    return text2k(StaticParse::vecDoubleToJson(forwards));
}

const char* MVolSurface::Volatilities(const char* dates, const char* strikes) {
    const VolSurface& s = held("Volatilities");
    // Strikes are read before dates, although dates come first in the parameters and in the call
    // to the surface.
    const std::vector<double> ks = volargs::numbers(strikes, kVolSurfaceCls, "strikes");
    const std::vector<Date> ds = volargs::dates(dates, kVolSurfaceCls, "dates");
    // The matrix goes out through GlobHandler's fillStr10k, where the single lists use text2k.
    return GlobHandler::instance().fillStr10k(StaticParse::matrixToJson(s.Volatilities(ds, ks)));
}

// Two empty JSON arrays take the same path as the caller's lists; what an empty grid means is left
// to the surface.
const char* MVolSurface::Volatilities() { return Volatilities("[]", "[]"); }

void MVolSurface::Dispose() {}

void* MVolSurface::getHandler() { return handOutVolSurface(m_surface); }

// Returns the wrapper itself, not a new object, so the caller gains nothing to delete.
MVolSurface* MVolSurface::getInstance() { return this; }

// Drops this wrapper's share of its former surface, which is destroyed if no one else holds it.
void MVolSurface::assignFromSharedPtr(const VolSurfaceSharedPtr& surface) { m_surface = surface.get(); }

// Counterpart of the shared-pointer constructor: a wrapper built from the result shares the
// surface with the one passed in.
VolSurfaceSharedPtr CreateVolSurfaceSharedPtr(MVolSurface* surface) {
    return surface == nullptr ? VolSurfaceSharedPtr() : VolSurfaceSharedPtr(surface->keeper());
}

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

// Does not go through held(), so a wrapper without a surface passes a null pointer to the writer.
std::string MVolSurface::toJson() { return python_json::write(m_surface.get()); }

// Returns a newly allocated wrapper around the surface that was read, and the caller takes it
// over. This wrapper keeps pointing at its own surface.
MVolSurface* MVolSurface::fromJsonTemplate(const std::string& text) {
    return new MVolSurface(VolSurfaceSharedPtr(python_json::readOnto<VolSurface>(text, m_surface.get())));
}

MVolSurface* MVolSurface::fromJsonWithTemplate(const std::string& text, MVolSurface* templateSurface) {
    // Must stay ahead of the next line, which dereferences the template.
    python_json::requireTemplate(templateSurface);
    return templateSurface->fromJsonTemplate(text);
}

} // namespace kez
