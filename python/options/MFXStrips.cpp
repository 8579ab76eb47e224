/*
 * Builds par, ratio and scheduled-strip forwards for Python from numbers, date texts and handles,
 * and returns their figures as numbers or JSON texts. A constructor first resolves its handles
 * through the type registry, copies out the calendar, day counter and smile engine, and then
 * creates the product that the wrapper holds. With a null handle the handle-based constructors
 * leave the wrapper empty instead of raising. Later calls on an empty wrapper either raise through
 * held() or answer 0 or the text null, depending on the method. Texts go back through a shared
 * slot in GlobHandler, and the strike solvers turn the product's plain-text errors into located
 * ones.
 */
#include "options/MFXStrips.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/fxvol/VolatilitySurfaceAdapter.hpp"
#include "kez/options/ParForward.hpp"
#include "kez/options/RatioForward.hpp"
#include "kez/options/SchedVanillaCompound.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "BindingHelpers.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "options/HeldProduct.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"

KEZ_TYPE_NAME(kez::ParForward, "class kez::ParForward")
KEZ_TYPE_NAME(kez::RatioForward, "class kez::RatioForward")
KEZ_TYPE_NAME(kez::SchedVanillaCompound, "class kez::SchedVanillaCompound")

namespace kez {

namespace {

using bindinghelpers::dashed;

using fxvolargs::need;

// These names go into the argument helpers as cls and end up in the error texts, for example
// "MParForward: dayCounter type error! Expected DayCounter*". Changing one changes messages that
// callers can see.
constexpr const char* kPar = "MParForward";
constexpr const char* kRatio = "MRatioForward";
constexpr const char* kSched = "MSchedRatioForward";

// Gives the constructor's name, such as MParForward::MParForward. The handle helpers use it
// wherever they are called from, so a mistyped handle given to StrikeImpliedFromPrice is also
// reported under the constructor.
std::string located(const char* cls) { return std::string(cls) + "::" + cls; }

using fxvolargs::dateArg;

// The empty text is the null date.
Date optionalDate(const char* text, const char* cls, const char* name) {
    // need has to run first, because the next line reads text[0] without a null test of its own.
    need(text, cls, name);
    return text[0] == '\0' ? Date() : Date(text);
}

// The smile engine of an FX surface; ValueError when it has none.
VolatilitySurface engineOf(const FXVolSurface& surface, const char* cls) {
    // The adapter is tested here because the return below dereferences it. Both conditions share
    // one message, so the caller can't tell a surface of another form from one without an adapter.
    if (!surface.IsEngineForm() || !surface.Adapter())
        throw std::invalid_argument(std::string(cls) + ": the FX surface has no smile engine");
    return VolatilitySurface(surface.Adapter()->Engine());
}

// A copy of the smile engine behind a live, non-null handle: one recorded as VolatilitySurface
// (MVolatilitySurface.getHandler()) or the handle of an FX surface with a smile engine.
VolatilitySurface fxStripsSurfaceArg(void* handle, const char* cls) {
    // The registry is asked for the plain engine first and for the FX surface second; a null
    // answer means that the handle isn't recorded under that type. A handle that matches neither
    // reaches KEZ_FAIL_IN, which must throw, since no return follows it.
    if (const VolatilitySurface* engine = resolveAs<VolatilitySurface>(handle)) return VolatilitySurface(*engine);
    if (const FXVolSurface* surface = resolveAs<FXVolSurface>(handle)) return engineOf(*surface, cls);
    KEZ_FAIL_IN(located(cls).c_str(), std::string(cls) + ": volSurface type error! Expected VolatilitySurface*");
}

// The name argument changes nothing but the message: the dated MParForward constructors pass
// "pcalendar", the other callers keep "calendar".
Calendar fxStripsCalendarArg(void* handle, const char* cls, const char* name = "calendar") {
    // Kept as a named string because its c_str() is handed to both calls below and has to stay
    // valid for the two of them.
    const std::string function = located(cls);
    // The recorded type is confirmed before the handle is cloned, so a pointer of another type is
    // rejected before it is read as a Calendar.
    requireRecorded(handle, typeid(Calendar), function.c_str(),
                    std::string(cls) + ": " + name + " type error! Expected Calendar*");
    return Calendar(*cloneCalendarFromHandle(handle, function.c_str()));
}

// Callers test for a null handle beforehand, so what fails here is a handle not recorded as a
// DayCounter. The product gets its own DayCounter object, not a reference to the registered one.
DayCounter dayCounterArg(void* handle, const char* cls) {
    const DayCounter* counter = resolveAs<DayCounter>(handle);
    if (counter == nullptr)
        KEZ_FAIL_IN(located(cls).c_str(), std::string(cls) + ": dayCounter type error! Expected DayCounter*");
    return DayCounter(*counter);
}

// Fetches the handle of an M object that the caller has already found to be non-null. A null
// handle raises invalid_argument with the given text, so a wrapper that has nothing to hand out is
// reported differently from a handle of the wrong type.
template <class M>
void* fxStripsHandleOf(M* object, const char* nullText) {
    void* handle = object->getHandler();
    if (handle == nullptr) throw std::invalid_argument(nullText);
    return handle;
}

// The smile engine of an MFXVolSurface object, whose handle is confirmed first.
VolatilitySurface engineOfObject(MFXVolSurface* surface, const char* cls) {
    // A null object raises here, whereas a null handle in the void* constructor leaves the wrapper
    // empty. The object-based solvers test for null before they come here and return 0.0.
    if (surface == nullptr) throw std::invalid_argument("MFXVolSurface pointer is null");
    void* handle = fxStripsHandleOf(surface, "MFXVolSurface getHandler() returned null");
    const FXVolSurface* held = resolveAs<FXVolSurface>(handle);
    if (held == nullptr)
        KEZ_FAIL_IN(located(cls).c_str(), std::string(cls) + ": volSurface type error! Expected VolatilitySurface*");
    return engineOf(*held, cls);
}

// A default-constructed date becomes an empty text, so a product without that date shows "" in the
// JSON instead of a made-up day.
std::string dateString(const Date& date) { return date == Date() ? std::string() : date.ToString("-"); }

// printf into a buffer of the text's own length: "%f" of a large number runs to hundreds of digits.
template <class... A>
std::string format(const char* pattern, A... values) {
    // The first call has no buffer and just measures. The length leaves out the terminator, hence
    // the extra character below and the resize after it: "%d" with 125 measures 3, needs a buffer
    // of 4 and ends as a text of 3. The values pass through C varargs, so they must be plain
    // numbers or char pointers that match the pattern in type and order.
    const int length = std::snprintf(nullptr, 0, pattern, values...);
    if (length < 0) throw std::runtime_error("text format error");
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), pattern, values...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Shared by legObject and baseObject, so a product and its legs have the same keys. The twelve
// placeholders are filled by position; a key added or moved here needs the same change in both
// argument lists. %f keeps six decimals, so a rate of 0.0312345678 is written as 0.031235.
constexpr const char* kObject =
    "{\"AccRate\":%f,\"BuySell\":%d,\"ExpiryDate\":\"%s\",\"Forward\":%f,\"ReferenceDate\":\"%s\","
    "\"SettlementDate\":\"%s\",\"Spot\":%f,\"Strike\":%f,\"TimeToExpiry\":%f,\"TimeToSettlement\":%f,"
    "\"UndRate\":%f,\"Vol\":%f}";

// Writes one vanilla leg in the kObject layout. The texts made by dateString are temporaries, and
// their c_str() pointers stay valid because format finishes within the same expression.
std::string legObject(const VanillaOption& leg) {
    const double T = leg.GetTimeToExpiry();
    // A positive stored forward is used as it is; otherwise it is derived from spot and the two
    // discount factors, which equals spot x exp((ra - ru) x T). With spot 100, accrual rate 0.05,
    // underlying rate 0.02 and T = 1 this gives 100 x 0.980199 / 0.951229, about 103.05.
    const double forward = leg.GetForward() > 0.0
                               ? leg.GetForward()
                               : leg.GetSpot() * std::exp(-leg.GetUndRate() * T) / std::exp(-leg.GetAccRate() * T);
    return format(kObject, leg.GetAccRate(), leg.GetBuySell(), dateString(leg.GetExpiryDate()).c_str(), forward,
                  dateString(leg.GetReferenceDate()).c_str(), dateString(leg.GetDeliveryDate()).c_str(),
                  leg.GetSpot(), leg.GetStrike(), T, leg.GetTimeToDelivery(), leg.GetUndRate(), leg.GetVol());
}

// The compound has no stored forward: spot x exp((ra - ru) x Texp).
double fxStripsForwardOf(const RatioForward& f) {
    return f.GetSpot() * std::exp((f.GetAccrualRate() - f.GetUnderlyingRate()) * f.GetTimeToExpiry());
}

// Writes the ratio forward itself in the layout used for its legs. The forward is computed on the
// spot by fxStripsForwardOf, and the argument order must follow kObject.
std::string baseObject(const RatioForward& f) {
    return format(kObject, f.GetAccrualRate(), f.GetSide(), dateString(f.GetExpiryDate()).c_str(), fxStripsForwardOf(f),
                  dateString(f.GetReferenceDate()).c_str(), dateString(f.GetSettlementDate()).c_str(), f.GetSpot(),
                  f.GetStrike(), f.GetTimeToExpiry(), f.GetTimeToSettlement(), f.GetUnderlyingRate(),
                  f.GetVolatility());
}

// The comma goes in front of the second and later legs, so one leg gives "[{...}]" without a
// trailing comma and a product without legs gives "[]".
std::string legsArray(const RatioForward& f) {
    std::string text = "[";
    const std::vector<VanillaOption>& legs = f.GetLegs();
    for (std::size_t i = 0; i < legs.size(); ++i) {
        if (i > 0) text += ",";
        text += legObject(legs[i]);
    }
    return text + "]";
}

// The slot keeps its own storage for texts longer than 8 KiB.
const char* slotText(const std::string& text) { return GlobHandler::instance().fillStr2k(text); }
// The JSON null that text methods return for an empty wrapper. It goes through the slot like other
// results, so the returned pointer refers to storage of GlobHandler and not to a temporary string.
const char* nullText() { return slotText("null"); }

// Shared by the two Payoff methods. A null spots pointer means that no levels are given and passes
// an empty list to the product, while a non-null text is parsed as a list of numbers. The date
// goes in as its serial number and the resulting matrix comes back as JSON.
const char* payoffText(const RatioForward& f, const char* date, const char* spots, const char* cls) {
    const Date day = dateArg(date, cls, "date");
    const std::vector<double> levels = spots == nullptr ? std::vector<double>() : fxvolargs::numbers(spots, cls, "spots");
    return slotText(StaticParse::matrixToJson(f.Payoff(day.SerialNumber(), levels, {})));
}

// The product's own diagnostics (plain texts) become located errors.
template <class F>
auto guarded(const char* function, F&& f) -> decltype(f()) {
    // Catches just the diagnostics thrown as const char*, which Python could not otherwise see as
    // a normal exception with a message; exceptions of other types pass through unchanged.
    // KEZ_FAIL_IN must throw, since the function has a value to return and no return after the
    // catch.
    try {
        return f();
    } catch (const char* text) {
        KEZ_FAIL_IN(function, text);
    }
}

} // namespace

// --- MParForward

MParForward::MParForward() = default;

// Times are given directly, so there is no calendar, and the day counter is fixed to Act365Fixed.
// With a null surface the object stays empty: Price then answers 0.0, while the numeric getters
// raise.
MParForward::MParForward(double spot, int buySell, double timeToExpiry, double timeToSettlement, double strike,
                         void* volSurface) {
    if (volSurface == nullptr) return;
    m_instance.reset(new ParForward(spot, buySell, timeToExpiry, timeToSettlement, strike,
                                    fxStripsSurfaceArg(volSurface, kPar), DayCounter(DayCounter::Act365Fixed)));
}

// Built in the initializer list, so a null or unusable surface raises before the object exists and
// this form can't produce an empty wrapper.
MParForward::MParForward(double spot, int buySell, double timeToExpiry, double timeToSettlement, double strike,
                         MFXVolSurface* volSurface)
    : m_instance(new ParForward(spot, buySell, timeToExpiry, timeToSettlement, strike,
                                engineOfObject(volSurface, kPar), DayCounter(DayCounter::Act365Fixed))) {}

// The three handles are tested before a date is parsed, so with a null handle the object stays
// empty without an error even if a date text is malformed. After that the dates are checked first,
// then calendar, surface and day counter. An empty premiumDate is allowed and gives the null date.
MParForward::MParForward(const char* referenceDate, double spot, int buySell, const char* expiryDate, double strike,
                         void* volSurface, const char* deliveryDate, const char* premiumDate, void* calendar,
                         void* dayCounter) {
    if (volSurface == nullptr || calendar == nullptr || dayCounter == nullptr) return;
    const Date reference = dateArg(referenceDate, kPar, "referenceDate");
    const Date expiry = dateArg(expiryDate, kPar, "expiryDate");
    const Date delivery = dateArg(deliveryDate, kPar, "deliveryDate");
    const Date premium = optionalDate(premiumDate, kPar, "premiumDate");
    const Calendar cal = fxStripsCalendarArg(calendar, kPar, "pcalendar");
    VolatilitySurface surface = fxStripsSurfaceArg(volSurface, kPar);
    const DayCounter counter = dayCounterArg(dayCounter, kPar);
    m_instance.reset(new ParForward(reference, spot, buySell, expiry, strike, std::move(surface), delivery, premium,
                                    cal, counter));
}

// Unlike the handle form, a null argument raises here. The handles are also resolved before the
// dates are parsed, so when both a surface and a date are bad, the surface is the one reported.
MParForward::MParForward(const char* referenceDate, double spot, int buySell, const char* expiryDate, double strike,
                         MFXVolSurface* volSurface, const char* deliveryDate, const char* premiumDate,
                         MCalendar* calendar, MDayCounter* dayCounter) {
    if (volSurface == nullptr || calendar == nullptr || dayCounter == nullptr)
        throw std::invalid_argument("M type pointer is null");
    void* cal = fxStripsHandleOf(calendar, "MCalendar getHandler() returned null");
    void* fx = fxStripsHandleOf(volSurface, "MFXVolSurface getHandler() returned null");
    void* dc = fxStripsHandleOf(dayCounter, "MDayCounter getHandler() returned null");
    const Calendar calendarCopy = fxStripsCalendarArg(cal, kPar, "pcalendar");
    // The handle comes from an MFXVolSurface, so it is looked up as an FXVolSurface alone; the
    // fallback to a bare VolatilitySurface in fxStripsSurfaceArg isn't needed.
    const FXVolSurface* surface = resolveAs<FXVolSurface>(fx);
    if (surface == nullptr)
        KEZ_FAIL_IN(located(kPar).c_str(), "MParForward: volSurface type error! Expected VolatilitySurface*");
    VolatilitySurface engine = engineOf(*surface, kPar);
    const DayCounter counter = dayCounterArg(dc, kPar);
    const Date reference = dateArg(referenceDate, kPar, "referenceDate");
    const Date expiry = dateArg(expiryDate, kPar, "expiryDate");
    const Date delivery = dateArg(deliveryDate, kPar, "deliveryDate");
    const Date premium = optionalDate(premiumDate, kPar, "premiumDate");
    m_instance.reset(new ParForward(reference, spot, buySell, expiry, strike, std::move(engine), delivery, premium,
                                    calendarCopy, counter));
}

MParForward::~MParForward() = default;

// The gate for methods that can't answer without a product. The method name is passed along so
// that the error tells which call was made on the empty object.
ParForward& MParForward::held(const char* method) const {
    return wrappers::held(m_instance, "MParForward", method, "the object holds no product");
}

// A ParForward keeps a RatioForward inside. Rates, volatility, times and dates are read from that
// inner product, while spot, strike and side come from the ParForward itself.
double MParForward::GetAccRate() { return held("GetAccRate").Inner().GetAccrualRate(); }
double MParForward::GetUndRate() { return held("GetUndRate").Inner().GetUnderlyingRate(); }
double MParForward::GetVol() { return held("GetVol").Inner().GetVolatility(); }
double MParForward::GetSpot() { return held("GetSpot").GetSpot(); }
double MParForward::GetStrike() { return held("GetStrike").GetStrike(); }
int MParForward::GetBuySell() { return held("GetBuySell").GetSide(); }
double MParForward::GetTimeToExpiry() { return held("GetTimeToExpiry").Inner().GetTimeToExpiry(); }
double MParForward::GetTimeToSettlement() { return held("GetTimeToSettlement").Inner().GetTimeToSettlement(); }
// Delivery and settlement are one and the same time here; the separate name in held() serves the
// error message.
double MParForward::GetTimeToDelivery() { return held("GetTimeToDelivery").Inner().GetTimeToSettlement(); }
double MParForward::GetForward() { return fxStripsForwardOf(held("GetForward").Inner()); }
// The text getters don't go through held(): an empty object answers with the text null, where the
// numeric getters raise. Callers may rely on that difference.
const char* MParForward::GetReferenceDate() {
    return m_instance ? dashed(m_instance->Inner().GetReferenceDate()) : nullText();
}
const char* MParForward::GetExpiryDate() {
    return m_instance ? dashed(m_instance->Inner().GetExpiryDate()) : nullText();
}
const char* MParForward::GetSettlementDate() {
    return m_instance ? dashed(m_instance->Inner().GetSettlementDate()) : nullText();
}
const char* MParForward::GetDeliveryDate() { return GetSettlementDate(); }
const char* MParForward::GetLegs() { return m_instance ? slotText(legsArray(m_instance->Inner())) : nullText(); }
// 0.0 can mean an empty object as well as a product worth nothing. MRatioForward::Price raises in
// the empty case instead.
double MParForward::Price() { return m_instance ? m_instance->Price() : 0.0; }
const char* MParForward::Payoff(const char* date) {
    if (!m_instance) return nullText();
    return payoffText(m_instance->Inner(), date, nullptr, kPar);
}

// The strike solvers work from their arguments and don't touch m_instance, so they need no
// product. A null surface or day counter gives 0.0, not an error, so callers have to read 0.0 as
// "not solved". Tolerance and iteration limit are the caller's.
double MParForward::StrikeImpliedFromPrice(double spot, double price, double timeToExpiry, double timeToSettlement,
                                           MFXVolSurface* volSurface, int buySell, MDayCounter* dayCounter,
                                           bool flag, double tolerance, int maxIterations) {
    if (volSurface == nullptr || dayCounter == nullptr) return 0.0;
    const VolatilitySurface engine = engineOfObject(volSurface, kPar);
    const DayCounter counter =
        dayCounterArg(fxStripsHandleOf(dayCounter, "MDayCounter getHandler() returned null"), kPar);
    return guarded("MParForward::StrikeImpliedFromPrice", [&] {
        return ParForward::StrikeImpliedFromPrice(spot, price, timeToExpiry, timeToSettlement, engine, buySell,
                                                  counter, flag, tolerance, maxIterations);
    });
}

// Same calculation as the object form, but the surface handle may be either a bare
// VolatilitySurface or an FX surface with an engine.
double MParForward::StrikeImpliedFromPrice(double spot, double price, double timeToExpiry, double timeToSettlement,
                                           void* volSurface, int buySell, void* dayCounter, bool flag,
                                           double tolerance, int maxIterations) {
    if (volSurface == nullptr || dayCounter == nullptr) return 0.0;
    const VolatilitySurface engine = fxStripsSurfaceArg(volSurface, kPar);
    const DayCounter counter = dayCounterArg(dayCounter, kPar);
    return guarded("MParForward::StrikeImpliedFromPrice", [&] {
        return ParForward::StrikeImpliedFromPrice(spot, price, timeToExpiry, timeToSettlement, engine, buySell,
                                                  counter, flag, tolerance, maxIterations);
    });
}

// Does no solving of its own: it turns the three objects into handles and leaves dates, copies and
// the solver to the handle overload below.
double MParForward::StrikeImpliedFromPrice(const char* referenceDate, double spot, int buySell, double price,
                                           const char* expiryDate, const char* settlementDate,
                                           const char* ignoredDate, MFXVolSurface* volSurface, MCalendar* calendar,
                                           MDayCounter* dayCounter) {
    if (volSurface == nullptr || calendar == nullptr || dayCounter == nullptr) return 0.0;
    void* cal = fxStripsHandleOf(calendar, "MCalendar getHandler() returned null");
    void* fx = fxStripsHandleOf(volSurface, "MFXVolSurface getHandler() returned null");
    void* dc = fxStripsHandleOf(dayCounter, "MDayCounter getHandler() returned null");
    // Confirmed before the call is passed on, so a surface of the wrong type is reported ahead of
    // a bad date.
    if (resolveAs<FXVolSurface>(fx) == nullptr)
        KEZ_FAIL_IN(located(kPar).c_str(), "MParForward: volSurface type error! Expected VolatilitySurface*");
    // The overload is chosen by fx, cal and dc being void*. Passing the M pointers instead would
    // select this same method again and recurse without end.
    return StrikeImpliedFromPrice(referenceDate, spot, buySell, price, expiryDate, settlementDate, ignoredDate, fx,
                                  cal, dc);
}

// As in the constructor, null handles are tested before the dates are parsed, but the answer is
// then 0.0. ignoredDate is still parsed and passed on: an empty text is fine, while a text that
// Date rejects stops the call.
double MParForward::StrikeImpliedFromPrice(const char* referenceDate, double spot, int buySell, double price,
                                           const char* expiryDate, const char* settlementDate,
                                           const char* ignoredDate, void* volSurface, void* calendar,
                                           void* dayCounter) {
    if (volSurface == nullptr || calendar == nullptr || dayCounter == nullptr) return 0.0;
    const Date reference = dateArg(referenceDate, kPar, "referenceDate");
    const Date expiry = dateArg(expiryDate, kPar, "expiryDate");
    const Date settlement = dateArg(settlementDate, kPar, "settlementDate");
    const Date ignored = optionalDate(ignoredDate, kPar, "ignoredDate");
    const VolatilitySurface engine = fxStripsSurfaceArg(volSurface, kPar);
    const Calendar cal = fxStripsCalendarArg(calendar, kPar);
    const DayCounter counter = dayCounterArg(dayCounter, kPar);
    return guarded("MParForward::StrikeImpliedFromPrice", [&] {
        // The dated form fixes what the numeric forms leave to the caller: flag true, tolerance
        // 1e-10 and at most 100 iterations.
        return ParForward::StrikeImpliedFromPrice(reference, spot, buySell, price, expiry, settlement, ignored, engine,
                                                  cal, counter, true, 1e-10, 100);
    });
}

// Passes on the pointer of the held product itself, not of a copy, recorded under ParForward. The
// product belongs to this wrapper, so whoever uses the handle must keep the wrapper alive.
void* MParForward::getHandler() { return handOutTracked<ParForward>(m_registration, m_instance.get()); }

// --- MRatioForward

MRatioForward::MRatioForward() = default;

// leverage sits between strike and surface. As with MParForward a null surface leaves the object
// empty, but here Price raises afterwards instead of giving 0.0.
MRatioForward::MRatioForward(double spot, int buySell, double timeToExpiry, double timeToSettlement, double strike,
                             double leverage, void* volSurface) {
    if (volSurface == nullptr) return;
    m_instance.reset(new RatioForward(spot, buySell, timeToExpiry, timeToSettlement, strike, leverage,
                                      fxStripsSurfaceArg(volSurface, kRatio), DayCounter(DayCounter::Act365Fixed)));
}

// Follows the dated MParForward form with leverage added, except that the surface is resolved
// before the calendar. If both handles are bad, the surface is reported here and the calendar
// there.
MRatioForward::MRatioForward(const char* referenceDate, double spot, int buySell, const char* expiryDate,
                             double strike, double leverage, void* volSurface, const char* deliveryDate,
                             const char* premiumDate, void* calendar, void* dayCounter) {
    if (volSurface == nullptr || calendar == nullptr || dayCounter == nullptr) return;
    const Date reference = dateArg(referenceDate, kRatio, "referenceDate");
    const Date expiry = dateArg(expiryDate, kRatio, "expiryDate");
    const Date delivery = dateArg(deliveryDate, kRatio, "deliveryDate");
    const Date premium = optionalDate(premiumDate, kRatio, "premiumDate");
    VolatilitySurface surface = fxStripsSurfaceArg(volSurface, kRatio);
    const Calendar cal = fxStripsCalendarArg(calendar, kRatio);
    const DayCounter counter = dayCounterArg(dayCounter, kRatio);
    m_instance.reset(new RatioForward(reference, spot, buySell, expiry, strike, leverage, std::move(surface), delivery,
                                      premium, cal, counter));
}

MRatioForward::~MRatioForward() = default;

RatioForward& MRatioForward::held(const char* method) const {
    return wrappers::held(m_instance, "MRatioForward", method, "the object holds no product");
}

// The RatioForward is held directly, so these getters read it without the Inner() step of
// MParForward.
double MRatioForward::GetAccRate() { return held("GetAccRate").GetAccrualRate(); }
double MRatioForward::GetUndRate() { return held("GetUndRate").GetUnderlyingRate(); }
double MRatioForward::GetVol() { return held("GetVol").GetVolatility(); }
double MRatioForward::GetSpot() { return held("GetSpot").GetSpot(); }
double MRatioForward::GetStrike() { return held("GetStrike").GetStrike(); }
double MRatioForward::GetLever() { return held("GetLever").GetLeverage(); }
int MRatioForward::GetBuySell() { return held("GetBuySell").GetSide(); }
double MRatioForward::GetTimeToExpiry() { return held("GetTimeToExpiry").GetTimeToExpiry(); }
double MRatioForward::GetTimeToSettlement() { return held("GetTimeToSettlement").GetTimeToSettlement(); }
double MRatioForward::GetForward() { return fxStripsForwardOf(held("GetForward")); }
const char* MRatioForward::GetReferenceDate() {
    return m_instance ? dashed(m_instance->GetReferenceDate()) : nullText();
}
const char* MRatioForward::GetExpiryDate() { return m_instance ? dashed(m_instance->GetExpiryDate()) : nullText(); }
const char* MRatioForward::GetSettlementDate() {
    return m_instance ? dashed(m_instance->GetSettlementDate()) : nullText();
}
const char* MRatioForward::GetLegs() { return m_instance ? slotText(legsArray(*m_instance)) : nullText(); }
double MRatioForward::Price() { return held("Price").Price(); }
// spots may be null, which hands the product an empty list of levels; MParForward::Payoff does the
// same for its callers. On an empty object the arguments aren't looked at.
const char* MRatioForward::Payoff(const char* date, const char* spots) {
    if (!m_instance) return nullText();
    return payoffText(*m_instance, date, spots, kRatio);
}

double MRatioForward::StrikeImpliedFromPrice(double spot, double price, double timeToExpiry, double timeToSettlement,
                                             double ratio, void* volSurface, int buySell, void* dayCounter, bool flag,
                                             double tolerance, int maxIterations) {
    if (volSurface == nullptr || dayCounter == nullptr) return 0.0;
    const VolatilitySurface engine = fxStripsSurfaceArg(volSurface, kRatio);
    const DayCounter counter = dayCounterArg(dayCounter, kRatio);
    return guarded("MRatioForward::StrikeImpliedFromPrice", [&] {
        return RatioForward::StrikeImpliedFromPrice(spot, price, timeToExpiry, timeToSettlement, ratio, engine,
                                                    buySell, counter, flag, tolerance, maxIterations);
    });
}

// Same order of checks as the dated MParForward solver, apart from the surface and calendar
// arguments' messages, and the same fixed settings of true, 1e-10 and 100. The ratio follows the
// three dates, both here and in the product's solver.
double MRatioForward::StrikeImpliedFromPrice(const char* referenceDate, double spot, int buySell, double price,
                                             const char* expiryDate, const char* settlementDate,
                                             const char* ignoredDate, double ratio, void* volSurface, void* calendar,
                                             void* dayCounter) {
    if (volSurface == nullptr || calendar == nullptr || dayCounter == nullptr) return 0.0;
    const Date reference = dateArg(referenceDate, kRatio, "referenceDate");
    const Date expiry = dateArg(expiryDate, kRatio, "expiryDate");
    const Date settlement = dateArg(settlementDate, kRatio, "settlementDate");
    const Date ignored = optionalDate(ignoredDate, kRatio, "ignoredDate");
    const VolatilitySurface engine = fxStripsSurfaceArg(volSurface, kRatio);
    const Calendar cal = fxStripsCalendarArg(calendar, kRatio);
    const DayCounter counter = dayCounterArg(dayCounter, kRatio);
    return guarded("MRatioForward::StrikeImpliedFromPrice", [&] {
        return RatioForward::StrikeImpliedFromPrice(reference, spot, buySell, price, expiry, settlement, ignored,
                                                    ratio, engine, cal, counter, true, 1e-10, 100);
    });
}

void* MRatioForward::getHandler() { return handOutTracked<RatioForward>(m_registration, m_instance.get()); }

// --- MSchedRatioForward

namespace {

// Parallel lists for the strip, used by the numeric constructor and by StrikeImpliedFromPrice.
// Their lengths are not compared here.
struct StripArrays {
    std::vector<double> expiries, settlements, accRates, undRates, vols;
};

// Parsed in the order vols, expiry times, settlement times, accrual rates, underlying rates.
StripArrays stripArrays(const char* expiryTimes, const char* settlementTimes, const char* accRates,
                        const char* undRates, const char* vols) {
    // The parsing order decides which text is reported when several are bad. The five members have
    // the same type, so a mix-up between them would compile; assigning them by name keeps each
    // text with its own list.
    StripArrays a;
    a.vols = fxvolargs::numbers(vols, kSched, "vols");
    a.expiries = fxvolargs::numbers(expiryTimes, kSched, "expiryTimes");
    a.settlements = fxvolargs::numbers(settlementTimes, kSched, "settlementTimes");
    a.accRates = fxvolargs::numbers(accRates, kSched, "accRates");
    a.undRates = fxvolargs::numbers(undRates, kSched, "undRates");
    return a;
}

} // namespace

MSchedRatioForward::MSchedRatioForward() = default;

// Takes no handles, so there is no path that quietly leaves the object empty: it either holds a
// strip or raises. Note that the product expects strike, leverage and extraValue in that order,
// which differs from the parameter order here.
MSchedRatioForward::MSchedRatioForward(double spot, int buySell, const char* expiryTimes, const char* settlementTimes,
                                       double extraValue, double strike, double leverage, const char* accRates,
                                       const char* undRates, const char* vols) {
    const StripArrays a = stripArrays(expiryTimes, settlementTimes, accRates, undRates, vols);
    m_instance.reset(new SchedVanillaCompound(spot, buySell, a.expiries, a.settlements, strike, leverage, extraValue,
                                              a.accRates, a.undRates, a.vols));
}

// A null calendar or surface leaves the strip empty before a date is read. prevSettlementDate and
// premiumDate may be empty texts and then become null dates.
MSchedRatioForward::MSchedRatioForward(const char* referenceDate, const char* maturityDate, int frequency,
                                       double spot, int buySell, double leverage, double unused, double strike,
                                       void* calendar, void* volSurface, const char* prevSettlementDate,
                                       const char* firstSettlementDate, const char* premiumDate) {
    if (calendar == nullptr || volSurface == nullptr) return;
    const Date reference = dateArg(referenceDate, kSched, "referenceDate");
    const Date maturity = dateArg(maturityDate, kSched, "maturityDate");
    const Date previous = optionalDate(prevSettlementDate, kSched, "prevSettlementDate");
    const Date first = dateArg(firstSettlementDate, kSched, "firstSettlementDate");
    const Date premium = optionalDate(premiumDate, kSched, "premiumDate");
    const Calendar cal = fxStripsCalendarArg(calendar, kSched);
    VolatilitySurface surface = fxStripsSurfaceArg(volSurface, kSched);
    // Here the product takes leverage, unused and strike, while the list-based constructor takes
    // strike, leverage and extraValue. All are doubles, so a swapped pair would compile and
    // misprice. Despite its name, unused is passed on to the product.
    m_instance.reset(new SchedVanillaCompound(reference, maturity, frequency, spot, buySell, leverage, unused, strike,
                                              cal, std::move(surface), previous, first, premium,
                                              DayCounter(DayCounter::Act365Fixed), true, false, false, false));
}

MSchedRatioForward::~MSchedRatioForward() = default;

SchedVanillaCompound& MSchedRatioForward::held(const char* method) const {
    return wrappers::held(m_instance, "MSchedRatioForward", method, "the object holds no product");
}

// For an empty strip the numeric getters answer 0 and the text getters null; GetLeverage is the
// exception and raises through held().
double MSchedRatioForward::GetSpot() { return m_instance ? m_instance->GetSpot() : 0.0; }
double MSchedRatioForward::GetStrike() { return m_instance ? m_instance->GetStrike() : 0.0; }
double MSchedRatioForward::GetLeverage() { return held("GetLeverage").GetLeverage(); }
int MSchedRatioForward::GetBuySell() { return m_instance ? m_instance->GetSide() : 0; }
int MSchedRatioForward::GetFrequency() { return m_instance ? m_instance->GetFrequency() : 0; }
const char* MSchedRatioForward::GetReferenceDate() {
    return m_instance ? dashed(m_instance->ReferenceDate()) : nullText();
}
const char* MSchedRatioForward::GetMaturityDate() {
    return m_instance ? dashed(m_instance->MaturityDate()) : nullText();
}
const char* MSchedRatioForward::GetFirstSettlementDate() {
    return m_instance ? dashed(m_instance->FirstSettlementDate()) : nullText();
}
// Returns the previous settlement date, the one given to the dated constructor as
// prevSettlementDate.
const char* MSchedRatioForward::GetPriceSettlementDate() {
    return m_instance ? dashed(m_instance->PreviousSettlementDate()) : nullText();
}
const char* MSchedRatioForward::GetAccRates() {
    return m_instance ? slotText(StaticParse::vecDoubleToJson(m_instance->AccrualRates())) : nullText();
}
const char* MSchedRatioForward::GetUndRates() {
    return m_instance ? slotText(StaticParse::vecDoubleToJson(m_instance->UnderlyingRates())) : nullText();
}
const char* MSchedRatioForward::GetVols() {
    return m_instance ? slotText(StaticParse::vecDoubleToJson(m_instance->Volatilities())) : nullText();
}
// Sets the bound for GetRatioForward: valid indices run from 0 to this count less one, and 0 means
// that there is nothing to ask for.
int MSchedRatioForward::GetRatioForwardsSize() {
    return m_instance ? static_cast<int>(m_instance->Forwards().size()) : 0;
}

// Returns one forward of the strip as {"Base":{...},"Legs":[...]}, with the base and its legs in
// the same layout. An empty object answers null before the index is checked.
const char* MSchedRatioForward::GetRatioForward(int index) {
    if (!m_instance) return nullText();
    const auto& forwards = m_instance->Forwards();
    // With three forwards, index 3 raises "index 3 is outside 0 to 2". The size is cast to long
    // before 1 is taken off, because an unsigned 0 would wrap to a huge number; a strip without
    // forwards reads "0 to -1".
    if (index < 0 || static_cast<std::size_t>(index) >= forwards.size())
        throw std::out_of_range("MSchedRatioForward::GetRatioForward: index " + std::to_string(index) +
                                " is outside 0 to " + std::to_string(static_cast<long>(forwards.size()) - 1));
    const RatioForward& f = *forwards[static_cast<std::size_t>(index)];
    return slotText("{\"Base\":" + baseObject(f) + ",\"Legs\":" + legsArray(f) + "}");
}

double MSchedRatioForward::Price() { return m_instance ? m_instance->Price() : 0.0; }

// Solves on the strip held by this object, so an empty one raises instead of giving 0.0. The
// solver settings are fixed at 1e-6 and 100.
double MSchedRatioForward::StrikeFromPrice(double price) {
    SchedVanillaCompound& strip = held("StrikeFromPrice");
    return guarded("MSchedRatioForward::StrikeFromPrice", [&] { return strip.StrikeFromPrice(price, 1e-6, 100); });
}

// Solves on a temporary strip built from the arguments, so the product held by this object plays
// no part.
double MSchedRatioForward::StrikeImpliedFromPrice(double spot, int buySell, const char* expiryTimes,
                                                  const char* settlementTimes, double extraValue, double price,
                                                  double leverage, const char* accRates, const char* undRates,
                                                  const char* vols) {
    const StripArrays a = stripArrays(expiryTimes, settlementTimes, accRates, undRates, vols);
    // The strike is the unknown, so spot fills its place in the constructor: with spot 7.1 the
    // temporary strip starts with strike 7.1, and StrikeFromPrice then looks for the strike that
    // matches price.
    SchedVanillaCompound strip(spot, buySell, a.expiries, a.settlements, spot, leverage, extraValue, a.accRates,
                               a.undRates, a.vols);
    return guarded("MSchedRatioForward::StrikeImpliedFromPrice",
                   [&] { return strip.StrikeFromPrice(price, 1e-6, 100); });
}

void* MSchedRatioForward::getHandler() {
    return handOutTracked<SchedVanillaCompound>(m_registration, m_instance.get());
}

} // namespace kez
