/*
 * Wraps two curve classes for Python: one of FX forward points, one parametric zero curve.
 * Constructors turn texts and handles into dates, tenors, numbers and calendars, then build the
 * library object; queries parse their own dates and forward to it. The points wrapper holds its
 * curve through a shared pointer that can be empty or replaced, so its curve queries go through
 * held(). The parametric wrapper builds its curve once and keeps it until destruction. The
 * implied-rate functions work from their arguments alone and need no curve.
 */
#include "curves/MFXCurves.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kez/core/Currency.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/ParametricCurve.hpp"
#include "kez/curves/ParametricForm.hpp"
#include "kez/time/DayCounter.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"

namespace kez {

namespace {

using bindinghelpers::dashed;

// The calendar behind a handle recorded as Calendar, copied; the located error otherwise.
Calendar checkedCalendar(void* handle, const char* text) {
    // A void pointer carries no type, so the recorded type is tested before the handle is used as
    // a Calendar. The caller supplies the text so that the cross constructor can report its own
    // message. Since the result is a copy, the new curve does not depend on the handle staying
    // alive.
    if (!recordedAs(handle, typeid(Calendar))) KEZ_FAIL_IN("MFXForwardPointsCurve::MFXForwardPointsCurve", text);
    return Calendar(*cloneCalendarFromHandle(handle, "MFXForwardPointsCurve::MFXForwardPointsCurve (calendar)"));
}

// Shared by the three constructors that take tenors; the cross constructor passes its own text.
const char* const kFXPointsCalendarError = "MFXForwardPointsCurve: calendar type error! Expected Calendar*";

constexpr const char* kFXPointsConstructor = "MFXForwardPointsCurve::MFXForwardPointsCurve";

// A spot that is not a positive number would give a curve whose outrights and implied rates are
// finite but meaningless.
void requireSpot(double spot) {
    // Both tests are needed: infinity is above 0 and would pass the comparison alone. So 1.085
    // passes, while 0, -1.2, infinity and NaN are refused.
    if (!(std::isfinite(spot) && spot > 0.0))
        KEZ_FAIL_IN(kFXPointsConstructor, "MFXForwardPointsCurve: spot must be a finite number above 0, not ", spot);
}

// 0 takes the pair's scale.
void requireScaleFactor(double scaleFactor) {
    // Unlike the spot, 0 is accepted here: 0 and 10000 pass, -1 and NaN are refused.
    if (!(std::isfinite(scaleFactor) && scaleFactor >= 0.0))
        KEZ_FAIL_IN(kFXPointsConstructor,
                    "MFXForwardPointsCurve: scaleFactor must be a finite number, 0 or above, not ", scaleFactor);
}

// The two currencies of a pair with the length of a period, as the four implied-rate functions
// need them.
struct PairDays {
    Currency base;
    Currency term;
    double days;
};

PairDays pairDays(const std::string& pair, const std::string& startDate, const std::string& endDate) {
    PairDays out{Currency(MUtilsText::baseCurrency(pair)), Currency(MUtilsText::quoteCurrency(pair)), 0.0};
    // Each serial number becomes a double before the subtraction, so a reversed period gives a
    // negative count whatever integer type the serials have. Serials 45322 and 45352 give 30.0,
    // and swapped they give -30.0. No calendar adjustment or day-count convention is applied.
    out.days = static_cast<double>(Date(endDate).SerialNumber()) - static_cast<double>(Date(startDate).SerialNumber());
    return out;
}

} // namespace

// ---------------------------------------------------------------- MFXForwardPointsCurve

MFXForwardPointsCurve::MFXForwardPointsCurve() = default;

MFXForwardPointsCurve::MFXForwardPointsCurve(const FXForwardPointsCurveSharedPtr& curve)
    : m_curve(keepPoints(curve.get())) {}

MFXForwardPointsCurve::MFXForwardPointsCurve(void* curve)
    : m_curve(pointsFromHandle(curve, "MFXForwardPointsCurve::MFXForwardPointsCurve (curve)", false)) {}

// The calendar, spot and scale are checked in that order before anything is built, so the first
// bad one decides the error. Tenors and points are parsed as arguments of one constructor call,
// and C++ does not fix which goes first; with both texts bad, either error may be the one raised.
MFXForwardPointsCurve::MFXForwardPointsCurve(const std::string& referenceDate, const char* tenors, const char* points,
                                             double spot, int interpolation, void* calendar, double scaleFactor) {
    Calendar held = checkedCalendar(calendar, kFXPointsCalendarError);
    requireSpot(spot);
    requireScaleFactor(scaleFactor);
    const Date reference(referenceDate);
    m_curve = keepPoints(new FXForwardPointsCurve(reference, arguments::tenors(tenors, "tenors"),
                                                  arguments::numbers(points), spot, interpolation, std::move(held),
                                                  scaleFactor));
}

// Same checks and order as the overload above, but the pair is given by the caller and handed to
// the curve just before the scale factor.
MFXForwardPointsCurve::MFXForwardPointsCurve(const std::string& referenceDate, const char* tenors, const char* points,
                                             double spot, int interpolation, void* calendar, const std::string& pair,
                                             double scaleFactor) {
    Calendar held = checkedCalendar(calendar, kFXPointsCalendarError);
    requireSpot(spot);
    requireScaleFactor(scaleFactor);
    const Date reference(referenceDate);
    m_curve = keepPoints(new FXForwardPointsCurve(reference, arguments::tenors(tenors, "tenors"),
                                                  arguments::numbers(points), spot, interpolation, std::move(held),
                                                  pair, scaleFactor));
}

// Takes full forward prices instead of points. The price list comes before the tenors here, the
// reverse of the overloads above; both are plain char pointers, so the compiler does not notice a
// swap.
MFXForwardPointsCurve::MFXForwardPointsCurve(const std::string& referenceDate, const char* outrights,
                                             const char* tenors, int interpolation, void* calendar, double spot,
                                             double scaleFactor) {
    Calendar held = checkedCalendar(calendar, kFXPointsCalendarError);
    requireSpot(spot);
    requireScaleFactor(scaleFactor);
    const Date reference(referenceDate);
    m_curve = keepPoints(new FXForwardPointsCurve(reference, arguments::numbers(outrights),
                                                  arguments::tenors(tenors, "tenors"), interpolation,
                                                  std::move(held), spot, scaleFactor));
}

MFXForwardPointsCurve::MFXForwardPointsCurve(void* leg1, void* leg2, void* calendar, const char* referenceDate,
                                             const char* crossPair, double scaleFactor, double spot) {
    // The legs are tested for null first, so that the message says which one is absent.
    if (leg1 == nullptr) KEZ_FAIL_IN("MFXForwardPointsCurve::MFXForwardPointsCurve", "MFXForwardPointsCurve cross: leg1 is null");
    if (leg2 == nullptr) KEZ_FAIL_IN("MFXForwardPointsCurve::MFXForwardPointsCurve", "MFXForwardPointsCurve cross: leg2 is null");
    // Held for the call, so that neither leg can go while the cross is built from it.
    const boost::shared_ptr<FXForwardPointsCurve> first =
        pointsFromHandle(leg1, "MFXForwardPointsCurve::MFXForwardPointsCurve (leg1)", false);
    const boost::shared_ptr<FXForwardPointsCurve> second =
        pointsFromHandle(leg2, "MFXForwardPointsCurve::MFXForwardPointsCurve (leg2)", false);
    // The calendar is optional for a cross: a null handle leaves this default-constructed one in
    // place, while a handle of another type still fails.
    Calendar held;
    if (calendar != nullptr) held = checkedCalendar(calendar, "MFXForwardPointsCurve cross: calendar type error");
    // A spot not above 0 asks for the legs' cross; one that is not a number asks for nothing.
    if (!std::isfinite(spot))
        KEZ_FAIL_IN(kFXPointsConstructor, "MFXForwardPointsCurve cross: spot must be a finite number, not ", spot);
    requireScaleFactor(scaleFactor);
    // The null test has to come before the first character is read. A null or empty text both give
    // a default Date.
    const Date reference = (referenceDate == nullptr || referenceDate[0] == '\0') ? Date() : Date(referenceDate);
    // Building a std::string from a null pointer is undefined, so a null cross pair is turned into
    // an empty string first.
    m_curve = keepPoints(new FXForwardPointsCurve(*first, *second, std::move(held), reference,
                                                  crossPair == nullptr ? std::string() : std::string(crossPair),
                                                  scaleFactor, spot));
}

// Gives the curve queries their access to the curve, turning an empty wrapper into a
// std::runtime_error instead of a null dereference. The reference is good only while the curve is
// still held, so use it within the call and do not store it.
FXForwardPointsCurve& MFXForwardPointsCurve::held() const {
    if (!m_curve) throw std::runtime_error("MFXForwardPointsCurve: null instance");
    return *m_curve;
}

// The side is fixed to "MID" here and for the points below; only GetSpot lets the caller choose
// it.
double MFXForwardPointsCurve::FXForwardOutright(const std::string& date) {
    return held().FXForwardOutright(Date(date), "MID");
}

double MFXForwardPointsCurve::FXForwardPoints(const std::string& date) {
    return held().FXForwardPoints(Date(date), "MID");
}

double MFXForwardPointsCurve::GetSpot(const std::string& side) { return held().GetSpot(side); }

const char* MFXForwardPointsCurve::GetSpotDate() { return dashed(held().m_spotDate); }

const char* MFXForwardPointsCurve::GetReferenceDate() { return dashed(held().m_referenceDate); }

const char* MFXForwardPointsCurve::GetPair() { return GlobHandler::instance().fillStr2k(held().m_pair); }

// Hands out the curve's own calendar, not a copy, and returns null when the curve has none. The
// wrapper keeps a share of the calendar it last handed out, so that calendar outlives a change of
// curve until the next call replaces it.
void* MFXForwardPointsCurve::GetCalendar() {
    const boost::shared_ptr<Calendar>& calendar = held().m_calendar;
    if (!calendar) return nullptr;
    // Covers the comparison, the swap and the registration as one step, so two threads cannot
    // replace the calendar at the same time.
    std::lock_guard<std::recursive_mutex> guard(jniMutex());
    // True on the first call and after the wrapper has moved to a curve with another calendar.
    // Repeated calls on the same curve skip the block and reuse the existing registration.
    if (m_calendarOut != calendar) {
        // The old registration and owner entry must go while m_calendarOut still points to the old
        // calendar. Assigning first would lose the address to forget and could free the calendar
        // while it is still registered.
        m_calendarRegistration.reset();
        if (m_calendarOut) forgetOwner(m_calendarOut.get());
        m_calendarOut = calendar;
    }
    void* handle = handOutTracked<Calendar>(m_calendarRegistration, m_calendarOut.get());
    registerOwner(m_calendarOut.get(), m_calendarOut);
    return handle;
}

double MFXForwardPointsCurve::TOForwardOutright(const std::string& startDate, const std::string& endDate,
                                                bool useMax) {
    return held().TOForwardOutright(Date(startDate), Date(endDate), useMax);
}

double MFXForwardPointsCurve::TOForwardPoint(const std::string& startDate, const std::string& endDate, bool useMax) {
    return held().TOForwardPoint(Date(startDate), Date(endDate), useMax);
}

const char* MFXForwardPointsCurve::TimeOptionDate(const std::string& startDate, const std::string& endDate,
                                                  bool useMax) {
    return dashed(held().TimeOptionDate(Date(startDate), Date(endDate), useMax));
}

// Solves for the base currency's rate from the forward, the spot and the quote currency's rate.
// The single day count from pairDays fills both day arguments, so they are equal in all four
// functions of this group.
double MFXForwardPointsCurve::Forward2ImpliedBaseRate(const std::string& pair, double forward, double spot,
                                                      double quoteRate, const std::string& startDate,
                                                      const std::string& endDate) {
    const PairDays p = pairDays(pair, startDate, endDate);
    return FXForwardPointsCurve::Forward2ImpliedBaseRate(p.base, p.term, forward, spot, quoteRate, p.days, p.days, 0.0);
}

// Mirror of the function above: the base rate is given and the term currency's rate is solved for.
double MFXForwardPointsCurve::Forward2ImpliedTermRate(const std::string& pair, double forward, double spot,
                                                      double baseRate, const std::string& startDate,
                                                      const std::string& endDate) {
    const PairDays p = pairDays(pair, startDate, endDate);
    return FXForwardPointsCurve::Forward2ImpliedTermRate(p.base, p.term, forward, spot, baseRate, p.days, p.days, 0.0);
}

double MFXForwardPointsCurve::ImpliedForward(const std::string& pair, double baseRate, double quoteRate, double spot,
                                             const std::string& startDate, const std::string& endDate) {
    const PairDays p = pairDays(pair, startDate, endDate);
    return FXForwardPointsCurve::ImpliedForward(p.base, p.term, baseRate, quoteRate, spot, p.days, p.days, 0.0);
}

// Takes the same inputs as ImpliedForward but returns the forward points rather than the outright.
double MFXForwardPointsCurve::ImpliedFwdPoints(const std::string& pair, double baseRate, double quoteRate,
                                               double spot, const std::string& startDate,
                                               const std::string& endDate) {
    const PairDays p = pairDays(pair, startDate, endDate);
    return FXForwardPointsCurve::ImpliedFwdPoints(p.base, p.term, baseRate, quoteRate, spot, p.days, p.days, 0.0);
}

// Does not go through held(), so an empty wrapper does not raise the null instance error here.
void* MFXForwardPointsCurve::getHandler() { return handOutPoints(m_curve); }

MFXForwardPointsCurve* MFXForwardPointsCurve::getInstance() { return this; }

// Replaces only the curve. A calendar already handed out stays registered until GetCalendar is
// next called and finds a different one.
void MFXForwardPointsCurve::assignFromSharedPtr(const FXForwardPointsCurveSharedPtr& curve) {
    m_curve = keepPoints(curve.get());
}

FXForwardPointsCurveSharedPtr CreateFXForwardPointsCurveSharedPtr(MFXForwardPointsCurve* curve) {
    if (curve == nullptr || !curve->keeper()) return FXForwardPointsCurveSharedPtr();
    // The returned handle is not used; the call is made for its effect on the curve before the
    // shared pointer goes out.
    handOutPoints(curve->keeper());
    return FXForwardPointsCurveSharedPtr(curve->keeper());
}

void* GetRawPointerFromFXForwardPointsCurveSharedPtr(FXForwardPointsCurveSharedPtr* curve) {
    if (curve == nullptr || curve->empty()) return nullptr;
    return handOutPoints(curve->get());
}

// ---------------------------------------------------------------- MParametricCurve

MParametricCurve::MParametricCurve(const std::string& referenceDate, const char* dates, const char* zeroRates,
                                   int modelType, int dayCounter) {
    const std::vector<Date> maturities = arguments::dates(dates);
    const std::vector<double> rates = arguments::numbers(zeroRates);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    const Date reference(referenceDate);
    // Comes last, so a text that fails to parse raises before any curve exists.
    m_instance.reset(new ParametricCurve(reference, maturities, rates, modelType, counter, -99.0));
}

// The destructor body runs before the members are destroyed, so the handle's registration ends
// while the curve still exists, whatever order the members are declared in.
MParametricCurve::~MParametricCurve() { m_registration.reset(); }

double MParametricCurve::DiscountFactor(const std::string& date, int dayCounter) {
    return m_instance->DiscountFactor(Date(date), DayCounter(static_cast<std::int32_t>(dayCounter)));
}

double MParametricCurve::ZeroRate(const std::string& date, int dayCounter, bool compounded, int frequency) {
    return m_instance->ZeroRate(Date(date), DayCounter(static_cast<std::int32_t>(dayCounter)), compounded,
                                static_cast<Frequency>(frequency));
}

double MParametricCurve::ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter,
                                     bool compounded, int frequency) {
    return m_instance->ForwardRate(Date(startDate), Date(endDate), DayCounter(static_cast<std::int32_t>(dayCounter)),
                                   compounded, static_cast<Frequency>(frequency));
}

const char* MParametricCurve::Parameters() {
    // A curve without a fitted form gives the text of an empty list, not a null pointer.
    if (!m_instance->m_form) return StaticParse::vecDoubleToText({});
    return StaticParse::vecDoubleToText(m_instance->m_form->Parameters());
}

// The handle refers to the inner ParametricCurve, not to this wrapper, and its registration ends
// with the wrapper. Keep the wrapper alive while the handle is in use.
void* MParametricCurve::getHandler() { return handOutTracked<ParametricCurve>(m_registration, m_instance.get()); }

MParametricCurve* MParametricCurve::getInstance() { return this; }

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

std::string MFXForwardPointsCurve::toJson() { return python_json::write(m_curve.get()); }

MFXForwardPointsCurve* MFXForwardPointsCurve::fromJson(const std::string& text) {
    // The wrapper is returned as a raw new object, so the caller takes ownership of it.
    return new MFXForwardPointsCurve(FXForwardPointsCurveSharedPtr(python_json::read<FXForwardPointsCurve>(text)));
}

} // namespace kez
