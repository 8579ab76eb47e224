/*
 * Turns Python arguments (date texts, plain numbers and opaque handles) into an FX swap, a
 * non-deliverable forward or an outright forward, and passes valuation calls on to the object
 * built. The swap constructors all end in one build step that needs two outright rates: the points
 * form works them out from spot, the curve forms read them off a points curve, and the object
 * forms first unwrap their arguments into handles. Valuation takes its curves afresh on each call,
 * because a swap keeps only its agreed rates and dates. Handles are type-checked before they are
 * converted, and where a None curve has a neutral answer it is dealt with before those checks,
 * which would refuse it.
 */
#include "options/MFXSwaps.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Currency.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "fxvol/MFXCurves2.hpp"
#include "options/HeldProduct.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"

#include "options/FXLinearHandles.hpp"

namespace kez {

namespace {

using bindinghelpers::slashed;
using bindinghelpers::text2k;

using fxvolargs::need;

using fxvolargs::dateArg;

// Points curve and discount curve behind two handles, each exactly of its class (a derived curve such
// as a swap curve is refused), held for the call.
struct CurvePair {
    // Shared pointers keep both curves alive until the valuation that uses the pair has returned.
    boost::shared_ptr<FXForwardPointsCurve> points;
    boost::shared_ptr<YieldCurve> discount;
};

// Checks both handles first and converts them afterwards, so a wrong second handle is reported
// before either curve is converted. Null is refused here; callers that answer 0.0 for None must
// test for it before calling. The role text only names the argument in the error message.
CurvePair curvePair(void* pointsHandle, void* curveHandle, const std::string& method, const char* curveRole) {
    const std::string pointsWhere = method + " (fxForwardPointsCurve)";
    const std::string curveWhere = method + " (" + curveRole + ")";
    // The cast result is dropped on purpose: the call is made for the exception it raises when the
    // handle is null or not exactly of this class.
    checkedCast<FXForwardPointsCurve>(pointsHandle, TypeSource::DynamicType, NullHandle::Reject, pointsWhere.c_str(),
                                      "kez::FXForwardPointsCurve");
    checkedCast<YieldCurve>(curveHandle, TypeSource::DynamicType, NullHandle::Reject, curveWhere.c_str(),
                            "kez::YieldCurve");
    CurvePair pair{pointsFromHandle(pointsHandle, pointsWhere.c_str(), false),
                   curveFromHandle(curveHandle, curveWhere.c_str(), false)};
    // A conversion can still come back empty after the checks, and the valuations use both
    // pointers without testing them again.
    if (!pair.points || !pair.discount) throw std::runtime_error("Failed to convert void* to curve pointers");
    return pair;
}

// Runs a valuation, reporting any failure as "<method> failed: <cause>".
template <class F>
double reported(const std::string& method, F&& f) {
    // Only exceptions derived from std::exception gain the prefix; anything else passes through
    // unchanged. A failure "bad date" inside MFXSwap::NPV reaches the caller as the runtime_error
    // "MFXSwap::NPV failed: bad date", so the original exception type is lost.
    try {
        return f();
    } catch (const std::exception& e) {
        throw std::runtime_error(method + " failed: " + e.what());
    }
}

// Gives the swap its own calendar by value: a default Calendar for None, otherwise a copy of the
// recorded one. The type check has to come before the clone, which works from an untyped pointer.
// The second argument is the full error message for a handle of the wrong type.
Calendar swapCalendar(void* handle, const char* line) {
    if (handle == nullptr) return Calendar();
    requireRecorded(handle, typeid(Calendar), "MFXSwap::MFXSwap", line);
    return Calendar(*cloneCalendarFromHandle(handle, "MFXSwap::MFXSwap"));
}

// None is accepted because the constructors only check the type of the domestic and foreign
// curves; neither curve enters the near or far rate.
void requireCurveOrNone(void* handle, const char* message) {
    if (handle != nullptr) requireRecorded(handle, typeid(YieldCurve), "MFXSwap::MFXSwap", message);
}

// Used where a curve is mandatory, so null raises here instead of giving a neutral value. Callers
// can then dereference what they get for a null handle check already made.
boost::shared_ptr<YieldCurve> yieldCurveArg(void* handle, const char* where) {
    if (handle == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    return curveFromHandle(handle, where, false);
}

// The pair's currencies, read once for the points divisor and the swap itself: a text that names no
// two currencies would otherwise fall back to the default divisor and a wrong outright.
std::string swapPair(const char* currencyPair) {
    // Splits the text into base and term, then tests each half by constructing a Currency from it.
    // The text is returned as it was given, not normalised, so later callers split it again with
    // the same MUtilsText functions.
    const std::string pair = need(currencyPair, "MFXSwap", "currencyPair");
    const std::string base = MUtilsText::baseCurrency(pair);
    const std::string term = MUtilsText::quoteCurrency(pair);
    bool readable = !base.empty() && !term.empty();
    if (readable) {
        // The two temporaries exist only to see whether construction throws. Every kind of failure
        // is caught, so an unknown code and a missing half end in the same message, which quotes
        // the caller's text.
        try {
            (void)Currency(base);
            (void)Currency(term);
        } catch (...) {
            readable = false;
        }
    }
    if (!readable)
        throw std::invalid_argument("MFXSwap: currencyPair '" + pair +
                                    "' does not name two currencies (e.g. \"USDJPY\" or \"USD/JPY\")");
    return pair;
}

// Expects a pair that swapPair has accepted; otherwise the Currency constructors can throw their
// own, less specific errors.
double swapPointsFactor(const std::string& pair) {
    return forwardPointsFactor(Currency(MUtilsText::baseCurrency(pair)), Currency(MUtilsText::quoteCurrency(pair)));
}

} // namespace

// --- MFXSwap

MFXSwap::MFXSwap() = default;
MFXSwap::~MFXSwap() = default;

// Common last step of the constructors. Both rates are full outrights, not points. The instance is
// assigned on the last line, so a bad date, pair, face or calendar throws before any swap exists.
// The face test is written as a negated comparison so that NaN fails it too: NaN >= 0.0 is false,
// while a plain faceValue < 0.0 would let NaN through. A face of 0 is accepted.
void MFXSwap::build(double nearRate, double farRate, double faceValue, const char* referenceDate,
                    const char* nearDate, const char* farDate, void* calendar, const char* currencyPair,
                    int buySell) {
    const Date reference = dateArg(referenceDate, "MFXSwap", "referenceDate");
    const Date nearDay = dateArg(nearDate, "MFXSwap", "nearDate");
    const Date farDay = dateArg(farDate, "MFXSwap", "farDate");
    const std::string pair = swapPair(currencyPair);
    // buySell carries the side, so a signed face would be a second, conflicting side.
    if (!(faceValue >= 0.0) || std::isinf(faceValue))
        throw std::invalid_argument(
            "MFXSwap: faceValue must be a finite amount of 0 or more (the side is buySell), got " +
            std::to_string(faceValue));
    const Calendar cal = swapCalendar(calendar, "MFXSwap: calendar type error! Expected Calendar*");
    // The spot date is always two business days after the reference date on the chosen calendar,
    // whatever the pair. On a calendar closed only at weekends, a Thursday reference gives the
    // following Monday.
    const Date spotDate = cal.AddBusinessDays(reference, 2);
    // Any positive buySell is a buy; zero and negative values are sells. A swap built with 0
    // therefore reports -1 from GetBuySell.
    m_instance.reset(new FXSwap(nearRate, farRate, faceValue, reference, spotDate, nearDay, farDay, pair, buySell > 0));
}

MFXSwap::MFXSwap(double spot, double farPoints, double, double, const char* referenceDate, const char* nearDate,
                 const char* farDate, int buySell, double faceValue, void* calendar, int, double, double,
                 const char* currencyPair, double nearPoints, double) {
    // Checked ahead of the pair and the dates, so a wrong calendar handle is the first error
    // reported. None passes and leads to the default calendar in build.
    if (calendar != nullptr)
        requireRecorded(calendar, typeid(Calendar), "MFXSwap::MFXSwap", "MFXSwap: calendar type error! Expected Calendar*");
    // The pair is validated before the divisor is looked up, since both rates depend on that
    // divisor.
    const double factor = swapPointsFactor(swapPair(currencyPair));
    // Both sets of points are measured from spot; the far points are not added to the near rate.
    // With a divisor of 100, spot 150.00, near points 5 and far points 25 give outrights of 150.05
    // and 150.25.
    build(spot + nearPoints / factor, spot + farPoints / factor, faceValue, referenceDate, nearDate, farDate, calendar,
          currencyPair, buySell);
}

// Reads both rates from the points curve instead of taking a spot. The unnamed numeric arguments
// have no effect on the swap. All the curve handles are type-checked before any date is parsed.
MFXSwap::MFXSwap(void* fxForwardPointsCurve, double, double, const char* referenceDate, const char* nearDate,
                 const char* farDate, int buySell, double faceValue, void* calendar, int, void* domesticCurve,
                 void* foreignCurve, const char* currencyPair, double) {
    requireRecorded(fxForwardPointsCurve, typeid(FXForwardPointsCurve), "MFXSwap::MFXSwap",
                    "MFXSwap: fxForwardPointsCurve type error! Expected FXForwardPointsCurve*");
    requireCurveOrNone(domesticCurve, "MFXSwap: domesticCurve type error! Expected YieldCurve*");
    requireCurveOrNone(foreignCurve, "MFXSwap: foreignCurve type error! Expected YieldCurve*");
    // The curve is held only while the constructor runs. The swap receives two numbers, so a later
    // change to the curve does not move the agreed rates.
    const boost::shared_ptr<FXForwardPointsCurve> points =
        pointsFromHandle(fxForwardPointsCurve, "MFXSwap::MFXSwap (fxForwardPointsCurve)", false);
    // Both legs use the MID side, so buySell does not influence the rates. The dates are parsed
    // again in build, from the same texts.
    const double nearRate = points->FXForwardOutright(dateArg(nearDate, "MFXSwap", "nearDate"), "MID");
    const double farRate = points->FXForwardOutright(dateArg(farDate, "MFXSwap", "farDate"), "MID");
    build(nearRate, farRate, faceValue, referenceDate, nearDate, farDate, calendar, currencyPair, buySell);
}

// Same steps as the other handle form, but for the second points curve class. Having the dates
// first is what separates the two overloads, because both take the curve as an untyped handle.
MFXSwap::MFXSwap(const char* referenceDate, const char* nearDate, const char* farDate, void* fxForwardPointsCurve2,
                 double, double, int buySell, double faceValue, void* calendar, int, void* domesticCurve,
                 void* foreignCurve, const char* currencyPair, double) {
    requireRecorded(fxForwardPointsCurve2, typeid(FXForwardPointsCurve2), "MFXSwap::MFXSwap",
                    "MFXSwap: fxForwardPointsCurve2 type error! Expected FXForwardPointsCurve2*");
    requireCurveOrNone(domesticCurve, "MFXSwap: domesticCurve type error! Expected YieldCurve*");
    requireCurveOrNone(foreignCurve, "MFXSwap: foreignCurve type error! Expected YieldCurve*");
    const boost::shared_ptr<FXForwardPointsCurve2> points =
        points2FromHandle(fxForwardPointsCurve2, "MFXSwap::MFXSwap (fxForwardPointsCurve2)");
    const double nearRate = points->FXForwardOutright(dateArg(nearDate, "MFXSwap", "nearDate"), "MID");
    const double farRate = points->FXForwardOutright(dateArg(farDate, "MFXSwap", "farDate"), "MID");
    build(nearRate, farRate, faceValue, referenceDate, nearDate, farDate, calendar, currencyPair, buySell);
}

namespace {

// Keeps two cases apart: a None object becomes a null handle, which the handle constructor then
// judges, while an existing object that yields no handle raises with the given text. Without the
// second case an empty calendar or curve object would be taken for None.
template <class M>
void* swapHandleOf(M* object, const char* nullText) {
    if (object == nullptr) return nullptr;
    void* handle = object->getHandler();
    if (handle == nullptr) throw std::invalid_argument(nullText);
    return handle;
}

} // namespace

// The points handle is fetched while the delegate's arguments are evaluated, so a failure there
// throws before any part of the swap is built. The calendar and yield curves are already handles
// and pass straight through.
MFXSwap::MFXSwap(MFXForwardPointsCurve* fxForwardPointsCurve, double u1, double u2, const char* referenceDate,
                 const char* nearDate, const char* farDate, int buySell, double faceValue, void* calendar, int u3,
                 void* domesticCurve, void* foreignCurve, const char* currencyPair, double u4)
    : MFXSwap(swapHandleOf(fxForwardPointsCurve, "MFXForwardPointsCurve getHandler() returned null"), u1, u2,
              referenceDate, nearDate, farDate, buySell, faceValue, calendar, u3, domesticCurve, foreignCurve,
              currencyPair, u4) {}

MFXSwap::MFXSwap(const char* referenceDate, const char* nearDate, const char* farDate,
                 MFXForwardPointsCurve2* fxForwardPointsCurve2, double u1, double u2, int buySell, double faceValue,
                 void* calendar, int u3, void* domesticCurve, void* foreignCurve, const char* currencyPair, double u4)
    : MFXSwap(referenceDate, nearDate, farDate,
              swapHandleOf(fxForwardPointsCurve2, "MFXForwardPointsCurve2 getHandler() returned null"), u1, u2,
              buySell, faceValue, calendar, u3, domesticCurve, foreignCurve, currencyPair, u4) {}

namespace {

// Carries borrowed pointers only; nothing here owns or frees the objects behind them.
struct SwapHandles {
    void* points;
    void* calendar;
    void* domestic;
    void* foreign;
};

// The objects' handles, taken one after the other (a delegating constructor's arguments are not).
template <class P>
SwapHandles swapHandles(P* points, const char* pointsNull, MCalendar* calendar, MYieldCurve* domestic,
                        MYieldCurve* foreign) {
    // Separate statements fix the order of failure as points, calendar, domestic, foreign. Inside
    // one argument list C++ leaves the order open, and with several empty objects the reported one
    // could vary.
    SwapHandles h{};
    h.points = swapHandleOf(points, pointsNull);
    h.calendar = swapHandleOf(calendar, "MCalendar getHandler() returned null");
    h.domestic = swapHandleOf(domestic, "MYieldCurve (domestic) getHandler() returned null");
    h.foreign = swapHandleOf(foreign, "MYieldCurve (foreign) getHandler() returned null");
    return h;
}

} // namespace

MFXSwap::MFXSwap(MFXForwardPointsCurve* fxForwardPointsCurve, double u1, double u2, const char* referenceDate,
                 const char* nearDate, const char* farDate, int buySell, double faceValue, MCalendar* calendar, int u3,
                 MYieldCurve* domesticCurve, MYieldCurve* foreignCurve, const char* currencyPair, double u4) {
    const SwapHandles h = swapHandles(fxForwardPointsCurve, "MFXForwardPointsCurve getHandler() returned null",
                                      calendar, domesticCurve, foreignCurve);
    // A temporary runs the handle constructor with all its checks, and its swap is then moved into
    // this object. The temporary never hands out a handle, so there is no registration to carry
    // over; this object makes its own in getHandler.
    MFXSwap built(h.points, u1, u2, referenceDate, nearDate, farDate, buySell, faceValue, h.calendar, u3, h.domestic,
                  h.foreign, currencyPair, u4);
    m_instance = std::move(built.m_instance);
}

MFXSwap::MFXSwap(const char* referenceDate, const char* nearDate, const char* farDate,
                 MFXForwardPointsCurve2* fxForwardPointsCurve2, double u1, double u2, int buySell, double faceValue,
                 MCalendar* calendar, int u3, MYieldCurve* domesticCurve, MYieldCurve* foreignCurve,
                 const char* currencyPair, double u4) {
    const SwapHandles h = swapHandles(fxForwardPointsCurve2, "MFXForwardPointsCurve2 getHandler() returned null",
                                      calendar, domesticCurve, foreignCurve);
    // As in the other object form, only the built swap is taken over from the temporary, which is
    // destroyed empty.
    MFXSwap built(referenceDate, nearDate, farDate, h.points, u1, u2, buySell, faceValue, h.calendar, u3, h.domestic,
                  h.foreign, currencyPair, u4);
    m_instance = std::move(built.m_instance);
}

// Gate for methods that have no neutral answer: it raises when no swap is held, as after default
// construction or Dispose. NPV and PV test the instance themselves and return 0.0 instead.
const FXSwap& MFXSwap::held(const char* method) const {
    return wrappers::held(m_instance, "MFXSwap", method, "the object holds no swap");
}

// A result of 0.0 can mean an empty object or a None curve as well as a swap worth nothing.
// Handles of the wrong type do raise, and because curvePair runs inside the lambda those errors
// carry the method prefix too.
double MFXSwap::NPV(void* fxForwardPointsCurve, void* discountCurve) {
    if (!m_instance || fxForwardPointsCurve == nullptr || discountCurve == nullptr) return 0.0;
    return reported("MFXSwap::NPV", [&] {
        const CurvePair c = curvePair(fxForwardPointsCurve, discountCurve, "MFXSwap::NPV", "ccy2DiscountCurve");
        return m_instance->NPV(c.points, c.discount);
    });
}

double MFXSwap::PV(bool total) { return m_instance ? m_instance->PV(total) : 0.0; }
const char* MFXSwap::GetNearDate() { return slashed(held("GetNearDate").m_near.m_endDate); }
const char* MFXSwap::GetFarDate() { return slashed(held("GetFarDate").m_far.m_endDate); }
const char* MFXSwap::GetReferenceDate() { return slashed(held("GetReferenceDate").m_near.m_referenceDate); }
// The day count is fixed at Act/Act ISDA, which divides the days in each calendar year by that
// year's length. From 1 December 2023 to 30 January 2024 it gives 31/365 + 29/366, about 0.1642.
double MFXSwap::GetTimeToNear() {
    const FXSwap& s = held("GetTimeToNear");
    return DayCounter(DayCounter::ActActISDA).YearFraction(s.m_near.m_referenceDate, s.m_near.m_endDate);
}
double MFXSwap::GetTimeToFar() {
    const FXSwap& s = held("GetTimeToFar");
    return DayCounter(DayCounter::ActActISDA).YearFraction(s.m_far.m_referenceDate, s.m_far.m_endDate);
}
// This is the far leg's agreed outright, not the near one and not a market forward. In the points
// form it equals spot + farPoints / factor.
double MFXSwap::GetForward() { return held("GetForward").m_far.m_forwardOutright; }
double MFXSwap::GetFaceValue() { return held("GetFaceValue").GetFaceValue(); }
int MFXSwap::GetBuySell() { return held("GetBuySell").m_buy ? 1 : -1; }
// The pair's points per unit of its rate, the divisor the points form applied.
double MFXSwap::ScaleFactor() {
    // Looked up again from the currencies stored on the near leg, as the divisor itself is not
    // kept. Multiplying a rate difference by it gives points: 0.25 at a factor of 100 is 25
    // points.
    const FXSwap& s = held("ScaleFactor");
    return forwardPointsFactor(Currency(s.m_near.m_baseCcy), Currency(s.m_near.m_termCcy));
}
// The figures below are constant for a swap valued only through NPV.
double MFXSwap::GetSpot() { return held("GetSpot"), 0.0; }
// In these one-liners the comma operator runs held() for its exception and discards the result. An
// empty object therefore raises, and the constant is returned only when a swap is held.
double MFXSwap::GetTradeSpot() { return held("GetTradeSpot"), 0.0; }
double MFXSwap::GetTradeFwdPoints() { return held("GetTradeFwdPoints"), 0.0; }
double MFXSwap::GetDomesticRate() { return held("GetDomesticRate"), 0.0; }
double MFXSwap::GetForeignRate() { return held("GetForeignRate"), 0.0; }
double MFXSwap::Price(bool) { return held("Price"), 0.0; }
double MFXSwap::MarketValue(bool) { return held("MarketValue"), 0.0; }
double MFXSwap::DiscMarketValue(bool) { return held("DiscMarketValue"), 0.0; }
// A NaN premium stays visible rather than vanishing into the constant.
double MFXSwap::PnL(bool, double premium) { return held("PnL"), std::isnan(premium) ? premium : 0.0; }
// Only NaN passes through; any other premium, infinite ones included, gives 0.0.
double MFXSwap::DiscPnL(bool, double premium) { return held("DiscPnL"), std::isnan(premium) ? premium : 0.0; }
double MFXSwap::Delta(bool, bool) { return held("Delta"), 0.0; }
double MFXSwap::ForwardDelta(bool, bool) { return held("ForwardDelta"), 0.0; }
double MFXSwap::Gamma(bool, bool) { return held("Gamma"), 0.0; }
double MFXSwap::Vega(bool, bool) { return held("Vega"), 0.0; }
double MFXSwap::Theta(bool, bool) { return held("Theta"), 0.0; }
double MFXSwap::Rho(bool, bool) { return held("Rho"), 0.0; }
double MFXSwap::Vanna(bool, bool) { return held("Vanna"), 0.0; }
double MFXSwap::Volga(bool, bool) { return held("Volga"), 0.0; }
// Returns null without consulting held(), so unlike its neighbours it does not raise on an empty
// object. The calendar passed at construction is used to find the spot date and is not kept by the
// wrapper.
void* MFXSwap::GetCalendar() { return nullptr; }
// Hands out a raw pointer while ownership stays with this object, so the handle must not be used
// after Dispose or destruction.
void* MFXSwap::getHandler() { return handOutTracked<FXSwap>(m_registration, m_instance.get()); }
// The registration goes first so that the registry never lists a swap that has already been
// destroyed. Afterwards the held() getters raise, and NPV and PV return 0.0.
void MFXSwap::Dispose() {
    m_registration.reset();
    m_instance.reset();
}

// --- MFXNDF

MFXNDF::MFXNDF(const char* referenceDate, const char* secondDate, const char* settlementDate, double strike,
               double notional, bool buy, const char* currencyPair, const char* settlementCurrency) {
    // Dates are parsed from settlement back to reference, so with several bad texts the settlement
    // date is the one reported. The order passed to FXNDF below is the reverse.
    const Date settlement = dateArg(settlementDate, "MFXNDF", "settlementDate");
    const Date second = dateArg(secondDate, "MFXNDF", "secondDate");
    const Date reference = dateArg(referenceDate, "MFXNDF", "referenceDate");
    const std::string pair = need(currencyPair, "MFXNDF", "currencyPair");
    // Requires both halves of the pair to be present; unlike swapPair, it does not construct a
    // Currency from each half.
    if (MUtilsText::baseCurrency(pair).empty() || MUtilsText::quoteCurrency(pair).empty())
        throw std::invalid_argument("FXNDF: invalid currency pair " + pair);
    // The constructor either reaches this assignment or throws, which is why the methods below use
    // m_instance without testing it.
    m_instance.reset(new FXNDF(reference, second, settlement, strike, notional, buy, pair,
                               need(settlementCurrency, "MFXNDF", "settlementCurrency")));
}

MFXNDF::~MFXNDF() = default;

double MFXNDF::Price(void* fxForwardPointsCurve) {
    if (fxForwardPointsCurve == nullptr) return 0.0;
    return reported("MFXNDF::Price", [&] {
        // Repeats for a single curve the exact-class check that curvePair does for two, and again
        // only the exception matters. It sits inside the lambda so that a type error gets the
        // method prefix.
        checkedCast<FXForwardPointsCurve>(fxForwardPointsCurve, TypeSource::DynamicType, NullHandle::Reject,
                                          "MFXNDF::Price (fxForwardPointsCurve)", "kez::FXForwardPointsCurve");
        return m_instance->Price(pointsFromHandle(fxForwardPointsCurve, "MFXNDF::Price (fxForwardPointsCurve)", false));
    });
}

double MFXNDF::NPV(void* fxForwardPointsCurve, void* discountCurve) {
    // None has to be caught here, because curvePair would turn it into an error instead of 0.0.
    if (fxForwardPointsCurve == nullptr || discountCurve == nullptr) return 0.0;
    return reported("MFXNDF::NPV", [&] {
        const CurvePair c = curvePair(fxForwardPointsCurve, discountCurve, "MFXNDF::NPV", "discountCurve");
        return m_instance->NPV(c.points, c.discount);
    });
}

double MFXNDF::Price(MFXForwardPointsCurve* fxForwardPointsCurve) {
    if (fxForwardPointsCurve == nullptr) return 0.0;
    // Goes on to the handle overload, so a curve object whose handle is null also ends in 0.0, not
    // in an exception.
    return Price(fxForwardPointsCurve->getHandler());
}

double MFXNDF::NPV(MFXForwardPointsCurve* fxForwardPointsCurve, MYieldCurve* discountCurve) {
    if (fxForwardPointsCurve == nullptr || discountCurve == nullptr) return 0.0;
    // Both handles go through the checks of the handle overload; a null from either object gives
    // 0.0.
    return NPV(fxForwardPointsCurve->getHandler(), discountCurve->getHandler());
}

double MFXNDF::Strike() { return m_instance->Strike(); }
double MFXNDF::Notional() { return m_instance->NotionalAmount(); }
const char* MFXNDF::BaseCurrency() { return text2k(m_instance->BaseCurrency()); }
const char* MFXNDF::TermCurrency() { return text2k(m_instance->TermCurrency()); }
const char* MFXNDF::SettlementCurrency() { return text2k(m_instance->SettlementCurrency()); }
void* MFXNDF::getHandler() { return handOutTracked<FXNDF>(m_registration, m_instance.get()); }

// --- MFXForwardOutright

MFXForwardOutright::MFXForwardOutright(double strike, double notional, const char* referenceDate,
                                       const char* spotDate, const char* deliveryDate, const char* currencyPair) {
    // The last date is parsed first here too, which decides which error a caller with several bad
    // dates sees.
    const Date delivery = dateArg(deliveryDate, "MFXForwardOutright", "deliveryDate");
    const Date spot = dateArg(spotDate, "MFXForwardOutright", "spotDate");
    const Date reference = dateArg(referenceDate, "MFXForwardOutright", "referenceDate");
    m_instance.reset(new FXForwardOutright(strike, notional, reference, spot, delivery,
                                           need(currencyPair, "MFXForwardOutright", "currencyPair")));
}

MFXForwardOutright::~MFXForwardOutright() = default;

double MFXForwardOutright::NPV(void* fxForwardPointsCurve, void* discountCurve) {
    // A None handle gives 0.0 here, while the object overload below raises for a None object.
    if (fxForwardPointsCurve == nullptr || discountCurve == nullptr) return 0.0;
    return reported("MFXForwardOutright::NPV", [&] {
        const CurvePair c = curvePair(fxForwardPointsCurve, discountCurve, "MFXForwardOutright::NPV", "ccy2DiscountCurve");
        return m_instance->NPV(c.points, c.discount);
    });
}

double MFXForwardOutright::NPV(MFXForwardPointsCurve* fxForwardPointsCurve, MYieldCurve* discountCurve) {
    if (fxForwardPointsCurve == nullptr || discountCurve == nullptr)
        throw std::invalid_argument("MFXForwardPointsCurve or MYieldCurve pointer is null");
    return NPV(fxForwardPointsCurve->getHandler(), discountCurve->getHandler());
}

double MFXForwardOutright::Price(MYieldCurve* curve1, MYieldCurve* curve2, MYieldCurve* curve3, MYieldCurve* curve4,
                                 double spot) {
    // All four objects are tested before any handle is requested. If an object then returns a null
    // handle, yieldCurveArg raises the same message.
    for (MYieldCurve* c : {curve1, curve2, curve3, curve4})
        if (c == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    return Price(curve1->getHandler(), curve2->getHandler(), curve3->getHandler(), curve4->getHandler(), spot);
}

double MFXForwardOutright::PV(bool total) { return m_instance->PV(total); }

// Converts the handles one at a time, so the first bad curve stops the call before pricing. There
// is no reported() wrapper, so errors arrive without the "failed" prefix that NPV adds.
double MFXForwardOutright::Price(void* curve1, void* curve2, void* curve3, void* curve4, double spot) {
    static const char* const kWhere = "MFXForwardOutright::Price (curve)";
    // Copies, so that pricing never changes the caller's curves.
    const PriceableObject::Curve c1(new YieldCurve(*yieldCurveArg(curve1, kWhere)));
    // The handle's curve is only borrowed for the copy. What is passed on is a new, plain
    // YieldCurve owned by the local pointer.
    const PriceableObject::Curve c2(new YieldCurve(*yieldCurveArg(curve2, kWhere)));
    const PriceableObject::Curve c3(new YieldCurve(*yieldCurveArg(curve3, kWhere)));
    const PriceableObject::Curve c4(new YieldCurve(*yieldCurveArg(curve4, kWhere)));
    return m_instance->Price(c1, c2, c3, c4, spot);
}

double MFXForwardOutright::FrtbFxDelta(double rate, bool direct, double factor) {
    return m_instance->FrtbFxDelta(rate, direct, factor);
}

const char* MFXForwardOutright::FrtbFxDeltas(double a, double b, double c) {
    const std::pair<double, double> d = m_instance->FrtbFxDeltas(a, b, c);
    // The pair becomes a two-element JSON array, first value then second; callers depend on that
    // order because the numbers carry no labels.
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson({d.first, d.second}));
}

const char* MFXForwardOutright::FrtbGirrDeltas(void* curve1, void* curve2, void* curve3, void* curve4, double spot,
                                               double scale) {
    static const char* const kWhere = "MFXForwardOutright::FrtbGirrDeltas (curve)";
    // Private copies as in Price, so whatever the sensitivity run does to its curves, the caller's
    // stay as they were. A null handle raises before any calculation starts.
    const PriceableObject::Curve c1(new YieldCurve(*yieldCurveArg(curve1, kWhere)));
    const PriceableObject::Curve c2(new YieldCurve(*yieldCurveArg(curve2, kWhere)));
    const PriceableObject::Curve c3(new YieldCurve(*yieldCurveArg(curve3, kWhere)));
    const PriceableObject::Curve c4(new YieldCurve(*yieldCurveArg(curve4, kWhere)));
    return GlobHandler::instance().fillStr10k(StaticParse::matrixToJson(m_instance->FrtbGirrDeltas(c1, c2, c3, c4, spot, scale)));
}

void* MFXForwardOutright::getHandler() {
    // The wrapper keeps ownership, so the pointer handed out is valid only as long as this object
    // lives.
    return handOutTracked<FXForwardOutright>(m_registration, m_instance.get());
}

} // namespace kez
