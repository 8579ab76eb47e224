/*
 * Wraps the core VanillaOption and VanillaStrategy behind constructors and methods that take plain
 * numbers, C strings and void* handles. A constructor parses the dates it is given, resolves
 * surface and calendar handles through optionargs, builds the core object and keeps it in
 * m_instance; for options that last step is adopt, which also checks the position terms and stores
 * the default method. Later calls mostly reach the object through held, which refuses an empty
 * wrapper, while the strategy's Greeks and Price sum over its legs and give 0.0 when there is no
 * strategy. Legs travel between the two wrappers through a mutex-guarded store: GetLeg puts a copy
 * in and returns its handle, and MVanillaOption(void*) takes that copy out, once.
 */
#include "options/MVanillaOptions.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/options/VanillaStrategy.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/vol/VolSurface2.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "options/OptionArguments.hpp"

KEZ_TYPE_NAME(kez::VanillaOption, "class kez::VanillaOption")
KEZ_TYPE_NAME(kez::VanillaStrategy, "class kez::VanillaStrategy")

namespace kez {

namespace {

// Two names per wrapper: the short one goes to checks on single arguments and to the empty-wrapper
// check, the Fn one to the checks that resolve a surface or calendar handle.
constexpr const char* kOpt = "MVanillaOption";
constexpr const char* kOptFn = "MVanillaOption::MVanillaOption";
constexpr const char* kStr = "MVanillaStrategy";
constexpr const char* kStrFn = "MVanillaStrategy::MVanillaStrategy";
const std::string kFxSurfaceError = "MVanillaOption: fxVolSurface type error! Expected FXVolSurface*";
const std::string kVanillaCalendarError = "MVanillaOption: calendar type error! Expected Calendar*";
// Stands for "take it from the market object" in the short FX surface form, which has no forward,
// volatility or rates of its own to pass on.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using optionargs::date;
using optionargs::handleOf;

// Binds the class name, so a constructor supplies just the text and the argument's name for the
// error message.
Date d(const char* text, const char* name) { return date(text, kOpt, name); }

// The explicit-number forms take no path count. A European option's Monte Carlo takes 500000
// paths; the least-squares methods of an American option cannot (they keep every path of every
// daily step, and 500000 paths of a year's steps exceed what one pricing may hold, besides taking
// seconds), so an American option gets 10000, which each of them runs for expiries up to 35 years.
constexpr int kExplicitEuropeanPaths = 500000;
constexpr int kExplicitAmericanPaths = 10000;
// Exercise code 1 selects the American count and any other value the European one: 0 gives 500000
// paths, 1 gives 10000.
int explicitFormPaths(int exercise) { return exercise == 1 ? kExplicitAmericanPaths : kExplicitEuropeanPaths; }

// --- leg copies that wait for an owner

struct VanillaWaiting {
    // Members are destroyed in reverse order of declaration, so the registration goes before the
    // option it tracks. Keep this order: swapped, the registry entry would outlive the object for
    // a moment.
    std::unique_ptr<VanillaOption> option;
    TypeRegistry::Registration registration;
};

// Holds leg copies that GetLeg has handed out as bare handles and that no MVanillaOption has
// claimed yet. The map owns them, keyed by registry handle, and is read or changed only with the
// mutex held.
struct UnownedOptions {
    std::mutex mutex;
    std::unordered_map<TypeRegistry::Handle, VanillaWaiting> waiting;
    // The function-local static is initialised once, even when several threads arrive together.
    // Because it is a pointer, no destructor runs for the store at exit, so its mutex and map are
    // still usable when a static destructor calls in late.
    static UnownedOptions& instance() {
        // Never destroyed: the releaser below empties it when the module unloads.
        static UnownedOptions* const store = new UnownedOptions;
        return *store;
    }
};

// The one static object of this type exists for its destructor, which frees leg copies nobody
// claimed before the module went away.
struct VanillaReleaseAtUnload {
    ~VanillaReleaseAtUnload() {
        try {
            releaseUnownedVanillaOptions();
        } catch (...) {
            // Only a failing mutex lock can get here; nothing may escape a static destructor.
        }
    }
} vanillaReleaseAtUnload;

// Registers the option, files it under its handle and returns that handle as a void*. Until the
// moves into the map, both objects belong to this function, so an exception on the way frees them:
// the local registration first, then the option parameter.
void* storeUnowned(std::unique_ptr<VanillaOption> option) {
    TypeRegistry::Registration registration = TypeRegistry::instance().track<VanillaOption>(option.get());
    // Read before the registration is moved into the map, since the moved-from local can no longer
    // be relied on for the handle.
    const TypeRegistry::Handle handle = registration.handle();
    UnownedOptions& store = UnownedOptions::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    // The subscript creates an empty entry, which the two moves then fill. The lock covers all
    // three steps, so another thread cannot find an entry that has no option yet.
    VanillaWaiting& entry = store.waiting[handle];
    entry.option = std::move(option);
    entry.registration = std::move(registration);
    return reinterpret_cast<void*>(handle);
}

// Hands ownership of a waiting leg copy to the caller and removes it from the store. A null
// handle, an unknown one and one already taken all end in the same exception, so a handle from
// GetLeg works for one claim only.
std::unique_ptr<VanillaOption> takeUnowned(void* handle) {
    // Both locals are declared outside the locked block so that what is moved out of the map
    // survives the erase and the unlock.
    std::unique_ptr<VanillaOption> option;
    TypeRegistry::Registration registration;
    // A null handle skips the lookup and falls through to the throw below with option still empty.
    if (handle != nullptr) {
        UnownedOptions& store = UnownedOptions::instance();
        std::lock_guard<std::mutex> lock(store.mutex);
        const auto it = store.waiting.find(reinterpret_cast<TypeRegistry::Handle>(handle));
        if (it != store.waiting.end()) {
            // Both members must leave the entry before the erase, which would otherwise destroy
            // the option the caller is about to receive.
            option = std::move(it->second.option);
            registration = std::move(it->second.registration);
            store.waiting.erase(it);
        }
    }
    // The lock has already been released here, so neither building the exception nor resetting the
    // registration holds up other threads.
    if (!option) throw std::invalid_argument("MVanillaOption: not an unowned VanillaOption handle");
    // Ends the store's tracking of the object before ownership moves on. The new owner makes a
    // registration of its own when getHandler is called.
    registration.reset();
    return option;
}

// Prints at most six significant digits and drops trailing zeros: 7.1 gives 7.1, 7.123456 gives
// 7.12346 and 1234567 gives 1.23457e+06. The text is for reading, and the exact double cannot be
// recovered from it.
std::string levelText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

} // namespace

// Counts leg copies still waiting for an owner. The number can change as soon as the lock is
// released, so it describes one moment when other threads call GetLeg or claim legs.
std::size_t unownedVanillaOptionCount() {
    UnownedOptions& store = UnownedOptions::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.waiting.size();
}

// Frees the leg copies that are still waiting. Their handles stop working, so a later
// MVanillaOption(void*) on one of them throws. A second call finds an empty map and does nothing.
void releaseUnownedVanillaOptions() {
    // Declared outside the inner block so that it is destroyed after the lock is gone. The option
    // destructors therefore run without the store's mutex, and other threads wait only for the
    // swap.
    std::unordered_map<TypeRegistry::Handle, VanillaWaiting> released;
    {
        UnownedOptions& store = UnownedOptions::instance();
        std::lock_guard<std::mutex> lock(store.mutex);
        released.swap(store.waiting);
    }
}

// --- MVanillaOption constructors

namespace {

// The numbers of the numeric forms: a strike that is a number not below 0, and times and rates
// that are given (the dated forms take NaN for "from the market object").
void checkNumericForm(double strike, double volatility, double timeToExpiry, double timeToDelivery, double domesticRate,
                      double foreignRate) {
    // The results of these calls are dropped: they are here for what they reject. They run before
    // the core object is built, and the first failure decides which message the caller sees.
    optionargs::strike(strike, kOpt);
    optionargs::volatility(volatility, kOpt);
    // Must come before the sign test in the loop below. NaN < 0.0 is false, so a NaN time would
    // pass that test unnoticed. Zero passes both; -0.5 for timeToExpiry throws with
    // "MVanillaOption: timeToExpiry must not be negative, got -0.500000".
    optionargs::givenNumber(timeToExpiry, kOpt, "timeToExpiry");
    optionargs::givenNumber(timeToDelivery, kOpt, "timeToDelivery");
    // An option past its expiry has no time to run: a negative time priced an American at its payoff.
    for (const auto& [value, name] : {std::pair<double, const char*>{timeToExpiry, "timeToExpiry"},
                                      std::pair<double, const char*>{timeToDelivery, "timeToDelivery"}})
        if (value < 0.0)
            throw std::invalid_argument(std::string(kOpt) + ": " + name + " must not be negative, got " +
                                        std::to_string(value));
    // Rates get no sign test, unlike the two times above, because a negative interest rate is an
    // ordinary market value.
    optionargs::givenNumber(domesticRate, kOpt, "domesticRate");
    optionargs::givenNumber(foreignRate, kOpt, "foreignRate");
}

} // namespace

// Takes ownership of a newly built or claimed option, and the constructors that do not delegate
// all end here. The check reads face value and direction back from the core object, so it also
// covers an option that came in by handle, whose terms were not arguments. Storing the pointer
// comes first: if the check throws, the already built m_instance member frees the option while the
// constructor unwinds.
void MVanillaOption::adopt(VanillaOption* option, int method) {
    m_instance.reset(option);
    optionargs::positionTerms(option->GetFaceValue(), option->GetBuySell(), kOpt);
    // Used by Price(bool), the overload without a method argument. It is the wrapper's own copy,
    // kept beside whatever method the core object was built with.
    m_defaultMethod = method;
}

// Numeric form with a stated forward: no dates, surface or calendar, so times, rates and
// volatility must all be real numbers.
MVanillaOption::MVanillaOption(int type, double strike, double volatility, double timeToExpiry,
                               double timeToDelivery, double domesticRate, double foreignRate, double spot,
                               double forward, int buySell, double notional, int exercise, int method) {
    checkNumericForm(strike, volatility, timeToExpiry, timeToDelivery, domesticRate, foreignRate);
    // The core constructor wants exercise and method before buySell, while the wrapper takes
    // buySell and notional first. They are neighbouring ints, so a mix-up would compile without
    // complaint. The path count follows from exercise, as this form has no argument for it.
    adopt(new VanillaOption(type, strike, volatility, timeToExpiry, timeToDelivery, domesticRate, foreignRate, spot,
                            forward, exercise, method, buySell, optionargs::notional(notional, kOpt),
                            explicitFormPaths(exercise)),
          method);
}

// Same as the form above but without a forward. The core gets -1.0 in its place, which lies
// outside the positive values that GetForward treats as a stated forward.
MVanillaOption::MVanillaOption(int type, double strike, double volatility, double timeToExpiry,
                               double timeToDelivery, double domesticRate, double foreignRate, double spot,
                               int buySell, double notional, int exercise, int method) {
    checkNumericForm(strike, volatility, timeToExpiry, timeToDelivery, domesticRate, foreignRate);
    adopt(new VanillaOption(type, strike, volatility, timeToExpiry, timeToDelivery, domesticRate, foreignRate, spot,
                            -1.0, exercise, method, buySell, optionargs::notional(notional, kOpt),
                            explicitFormPaths(exercise)),
          method);
}

// Main dated form for an FXVolSurface and a numeric strike; the wrapper-pointer overloads below
// delegate to it. Handles are resolved before dates are parsed, so when both are bad the caller
// hears about the surface.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, void* fxVolSurface, const char* premiumDate,
                               int buySell, double spot, double forward, double volatility, double domesticRate,
                               double foreignRate, double ignored, void* calendar, int dayCount, int exercise,
                               int method, double notional, int paths) {
    const auto surface = optionargs::fxSurface(fxVolSurface, kOptFn, kFxSurfaceError);
    const Calendar cal = optionargs::calendar(calendar, kOptFn, kVanillaCalendarError);
    // Declarators in one declaration are initialised from left to right, so the dates are checked
    // as reference, expiry, delivery, premium and the first bad one is reported.
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    // Strike and notional are checked inside the argument list. A throw from either happens before
    // adopt is entered, so m_instance is untouched and no option is left behind. The volatility
    // and rates go through without a check here because NaN is a legal value for them, meaning
    // that the surface supplies the number.
    adopt(new VanillaOption(type, reference, expiry, delivery, optionargs::strike(strike, kOpt), *surface, premium,
                            buySell, spot, forward,
                            volatility, domesticRate, foreignRate, ignored, cal, DayCounter(dayCount), exercise,
                            method, optionargs::notional(notional, kOpt), paths),
          method);
}

// Unwraps both wrapper objects to raw handles and delegates. A null surface wrapper is refused
// with its own message, before the target constructor looks at any date. The calendar is unwrapped
// without such a message.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, MFXVolSurface* fxVolSurface,
                               const char* premiumDate, int buySell, double spot, double forward, double volatility,
                               double domesticRate, double foreignRate, double ignored, MCalendar* calendar,
                               int dayCount, int exercise, int method, double notional, int paths)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike,
                     handleOf(fxVolSurface, "MFXVolSurface pointer is null"), premiumDate, buySell, spot, forward,
                     volatility, domesticRate, foreignRate, ignored, handleOf(calendar), dayCount, exercise, method,
                     notional, paths) {}

// Wrapper surface with a raw calendar handle. The mixed pairs need overloads of their own because
// any object pointer converts silently to void*: without them the address of an MFXVolSurface or
// MCalendar wrapper could be taken for a core handle.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, MFXVolSurface* fxVolSurface,
                               const char* premiumDate, int buySell, double spot, double forward, double volatility,
                               double domesticRate, double foreignRate, double ignored, void* calendar, int dayCount,
                               int exercise, int method, double notional, int paths)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike,
                     handleOf(fxVolSurface, "MFXVolSurface pointer is null"), premiumDate, buySell, spot, forward,
                     volatility, domesticRate, foreignRate, ignored, calendar, dayCount, exercise, method, notional,
                     paths) {}

// The opposite mix: the surface handle passes through as it is and only the calendar is unwrapped.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, void* fxVolSurface, const char* premiumDate,
                               int buySell, double spot, double forward, double volatility, double domesticRate,
                               double foreignRate, double ignored, MCalendar* calendar, int dayCount, int exercise,
                               int method, double notional, int paths)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, fxVolSurface, premiumDate, buySell, spot,
                     forward, volatility, domesticRate, foreignRate, ignored, handleOf(calendar), dayCount, exercise,
                     method, notional, paths) {}

// Takes the strike as text, which the core constructor interprets, so the numeric strike check
// does not apply. The overloads with a const char* strike and an FXVolSurface wrapper end up here.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, const char* strikeText, void* fxVolSurface,
                               const char* premiumDate, int buySell, double spot, double forward, double volatility,
                               double domesticRate, double foreignRate, double ignored, void* calendar, int dayCount,
                               int exercise, int method, double notional, int paths) {
    // This form reads its dates before it checks its handles.
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate");
    // Order of failure in this form: the three dates above, then surface, calendar, strike text
    // and last the premium date. Callers that look at the message see a different first error than
    // in the numeric-strike form, which begins with the handles.
    const auto surface = optionargs::fxSurface(fxVolSurface, kOptFn, "FXVolSurface2 type error!");
    const Calendar cal = optionargs::calendar(calendar, kOptFn, kVanillaCalendarError);
    const std::string strikeNotation = optionargs::text(strikeText, kOpt, "strike");
    const Date premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(type, reference, expiry, delivery, strikeNotation, *surface, premium, buySell, spot,
                            forward, volatility, domesticRate, foreignRate, ignored, cal, DayCounter(dayCount),
                            exercise, method, optionargs::notional(notional, kOpt), paths),
          method);
}

// Text-strike counterpart of the overload that takes two wrapper objects. The type of the fifth
// argument, double or const char*, selects between the two families.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, const char* strikeText, MFXVolSurface* fxVolSurface,
                               const char* premiumDate, int buySell, double spot, double forward, double volatility,
                               double domesticRate, double foreignRate, double ignored, MCalendar* calendar,
                               int dayCount, int exercise, int method, double notional, int paths)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strikeText,
                     handleOf(fxVolSurface, "MFXVolSurface pointer is null"), premiumDate, buySell, spot, forward,
                     volatility, domesticRate, foreignRate, ignored, handleOf(calendar), dayCount, exercise, method,
                     notional, paths) {}

MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, const char* strikeText, MFXVolSurface* fxVolSurface,
                               const char* premiumDate, int buySell, double spot, double forward, double volatility,
                               double domesticRate, double foreignRate, double ignored, void* calendar, int dayCount,
                               int exercise, int method, double notional, int paths)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strikeText,
                     handleOf(fxVolSurface, "MFXVolSurface pointer is null"), premiumDate, buySell, spot, forward,
                     volatility, domesticRate, foreignRate, ignored, calendar, dayCount, exercise, method, notional,
                     paths) {}

// Needed for the same reason as in the numeric-strike family: without it an MCalendar* would
// convert to void* and the wrapper itself would be read as a calendar handle.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, const char* strikeText, void* fxVolSurface,
                               const char* premiumDate, int buySell, double spot, double forward, double volatility,
                               double domesticRate, double foreignRate, double ignored, MCalendar* calendar,
                               int dayCount, int exercise, int method, double notional, int paths)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strikeText, fxVolSurface, premiumDate, buySell,
                     spot, forward, volatility, domesticRate, foreignRate, ignored, handleOf(calendar), dayCount,
                     exercise, method, notional, paths) {}

// Form for an FXVolSurface2. It has a side and a same-day time, and no calendar or day count,
// because the core constructor for this surface takes none.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, void* fxVolSurface2, int side, int buySell,
                               const char* premiumDate, double sameDayTime, double spot, double forward,
                               double volatility, double domesticRate, double foreignRate, int exercise, int method,
                               double notional, int paths) {
    // The handle is a void*, so the compiler cannot tell one surface class from another. This call
    // is where a handle of the wrong kind is turned into an error.
    const auto surface = optionargs::fxSurface2(fxVolSurface2, kOptFn, "FXVolSurface2 type error!");
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(type, reference, expiry, delivery, optionargs::strike(strike, kOpt), *surface, side,
                            buySell, premium, sameDayTime,
                            spot, forward, volatility, domesticRate, foreignRate, exercise, method, optionargs::notional(notional, kOpt), paths),
          method);
}

// Unwraps the MFXVolSurface2 and delegates. Without this overload the wrapper's own address would
// convert to void* and be looked up as a surface handle.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, MFXVolSurface2* fxVolSurface2, int side,
                               int buySell, const char* premiumDate, double sameDayTime, double spot, double forward,
                               double volatility, double domesticRate, double foreignRate, int exercise, int method,
                               double notional, int paths)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike,
                     handleOf(fxVolSurface2, "MFXVolSurface2 pointer is null"), side, buySell, premiumDate,
                     sameDayTime, spot, forward, volatility, domesticRate, foreignRate, exercise, method, notional,
                     paths) {}

// Text-strike form for an FXVolSurface2. It checks the surface, then the strike text, then the
// dates, which is not the sequence used by the text-strike form for an FXVolSurface.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, const char* strikeText, void* fxVolSurface2, int side,
                               int buySell, const char* premiumDate, double sameDayTime, double spot, double forward,
                               double volatility, double domesticRate, double foreignRate, int exercise, int method,
                               double notional, int paths) {
    const auto surface = optionargs::fxSurface2(fxVolSurface2, kOptFn, "FXVolSurface2 type error!");
    const std::string strikeNotation = optionargs::text(strikeText, kOpt, "strike");
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(type, reference, expiry, delivery, strikeNotation, *surface, side, buySell, premium,
                            sameDayTime, spot, forward, volatility, domesticRate, foreignRate, exercise, method,
                            optionargs::notional(notional, kOpt), paths),
          method);
}

MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, const char* strikeText, MFXVolSurface2* fxVolSurface2,
                               int side, int buySell, const char* premiumDate, double sameDayTime, double spot,
                               double forward, double volatility, double domesticRate, double foreignRate,
                               int exercise, int method, double notional, int paths)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strikeText,
                     handleOf(fxVolSurface2, "MFXVolSurface2 pointer is null"), side, buySell, premiumDate,
                     sameDayTime, spot, forward, volatility, domesticRate, foreignRate, exercise, method, notional,
                     paths) {}

// Here the surface is the one market input: there is no argument for spot, forward, volatility or
// rates. Exercise and method come before side and buySell, the reverse of the FXVolSurface2 form.
// All four are ints, so copying a call from one form to the other compiles and silently changes
// its meaning.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, void* volSurface2, const char* premiumDate,
                               int exercise, int method, int side, int buySell, double notional, int paths,
                               double sameDayTime) {
    const auto surface = optionargs::volSurface2(volSurface2, kOptFn,
                                                 "MVanillaOption: volSurface2 type error! Expected VolSurface2*");
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    // The same-day time goes last, after notional and paths, whereas the FXVolSurface2 constructor
    // takes it straight after the premium date.
    adopt(new VanillaOption(type, reference, expiry, delivery, optionargs::strike(strike, kOpt), *surface, premium,
                            exercise, method, side,
                            buySell, optionargs::notional(notional, kOpt), paths, sameDayTime),
          method);
}

MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, MVolSurface2* volSurface2,
                               const char* premiumDate, int exercise, int method, int side, int buySell,
                               double notional, int paths, double sameDayTime)
    : MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike,
                     handleOf(volSurface2, "MVolSurface2 pointer is null"), premiumDate, exercise, method, side,
                     buySell, notional, paths, sameDayTime) {}

// Flat-market form with a forward price and no spot. No surface can fill a gap here, so the
// volatility goes through its check instead of being allowed to stay NaN.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                               double volatility, const char* premiumDate, double forwardPrice, void* calendar,
                               int dayCount, int exercise, int method, int buySell, double notional, int paths,
                               double sameDayTime) {
    const Calendar cal = optionargs::calendar(calendar, kOptFn, kVanillaCalendarError);
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(type, reference, expiry, delivery, optionargs::strike(strike, kOpt), domesticRate,
                            foreignRate, optionargs::volatility(volatility, kOpt), premium, forwardPrice, cal,
                            DayCounter(dayCount), exercise, method, buySell, optionargs::notional(notional, kOpt),
                            paths, sameDayTime),
          method);
}

// Flat-market form with a spot and no forward. The calendar is the last parameter here, unlike in
// its neighbours, and the core call below puts it back in front of the day count.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                               const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                               double volatility, const char* premiumDate, int dayCount, int exercise, int method,
                               int buySell, double notional, int paths, double sameDayTime, void* calendar) {
    const Calendar cal = optionargs::calendar(calendar, kOptFn, kVanillaCalendarError);
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(type, reference, spot, expiry, delivery, optionargs::strike(strike, kOpt), domesticRate,
                            foreignRate, optionargs::volatility(volatility, kOpt), premium, cal, DayCounter(dayCount),
                            exercise, method, buySell, optionargs::notional(notional, kOpt), paths, sameDayTime),
          method);
}

// Fullest flat-market form: spot and forward together, plus a rate mode and a currency pair. The
// shorter overload that follows fills in the missing values and delegates to it.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                               const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                               double forward, double volatility, const char* premiumDate, void* calendar,
                               int dayCount, int exercise, int method, int buySell, double notional, int paths,
                               double sameDayTime, int rateMode, const char* pair) {
    const Calendar cal = optionargs::calendar(calendar, kOptFn, kVanillaCalendarError);
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    const std::string pairText = optionargs::text(pair, kOpt, "pair");
    // The wrapper takes forward and then volatility, but the core constructor takes volatility,
    // premium date and then forward. Both are doubles, so exchanging them would compile and price
    // with the wrong inputs.
    adopt(new VanillaOption(type, reference, spot, expiry, delivery, optionargs::strike(strike, kOpt), domesticRate,
                            foreignRate, optionargs::volatility(volatility, kOpt), premium, forward, cal,
                            DayCounter(dayCount), exercise, method, buySell, optionargs::notional(notional, kOpt),
                            paths, sameDayTime, rateMode, pairText),
          method);
}

// Delegates with fixed values for what it does not take: forward -1.0, same-day time 0.0, rate
// mode 2 and pair USD/CNY. An option on another pair needs the full form.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                               const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                               double volatility, const char* premiumDate, void* calendar, int dayCount,
                               int exercise, int method, int buySell, double notional, int paths)
    : MVanillaOption(type, referenceDate, spot, expiryDate, deliveryDate, strike, domesticRate, foreignRate, -1.0,
                     volatility, premiumDate, calendar, dayCount, exercise, method, buySell, notional, paths, 0.0, 2,
                     "USD/CNY") {}

// Text-strike version of the full flat-market form. After the calendar and the dates, the pair
// text is checked before the strike text, so a bad pair is the one reported when both are wrong.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                               const char* deliveryDate, const char* strikeText, double domesticRate,
                               double foreignRate, double forward, double volatility, const char* premiumDate,
                               void* calendar, int dayCount, int exercise, int method, int buySell, double notional,
                               int paths, double sameDayTime, int rateMode, const char* pair) {
    const Calendar cal = optionargs::calendar(calendar, kOptFn, kVanillaCalendarError);
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    const std::string pairText = optionargs::text(pair, kOpt, "pair");
    const std::string strikeNotation = optionargs::text(strikeText, kOpt, "strike");
    adopt(new VanillaOption(type, reference, spot, expiry, delivery, strikeNotation, domesticRate, foreignRate,
                            volatility, premium, forward, cal, DayCounter(dayCount), exercise, method, buySell,
                            optionargs::notional(notional, kOpt), paths, sameDayTime, rateMode, pairText),
          method);
}

// Short form without premium date, notional or path count. Further fixed values are rate mode 2
// and pair USD/CNY.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                               const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                               double forward, double volatility, void* calendar, int dayCount, int exercise,
                               int method, int buySell, double sameDayTime) {
    const Calendar cal = optionargs::calendar(calendar, kOptFn, kVanillaCalendarError);
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate");
    // The reference date also serves as premium date, so the premium is treated as due on the
    // valuation day. The notional is 1.0, which makes scaled figures refer to one unit, and Monte
    // Carlo gets 5000 paths.
    adopt(new VanillaOption(type, reference, spot, expiry, delivery, optionargs::strike(strike, kOpt), domesticRate,
                            foreignRate, optionargs::volatility(volatility, kOpt), reference, forward, cal,
                            DayCounter(dayCount), exercise, method, buySell, 1.0, 5000, sameDayTime, 2, "USD/CNY"),
          method);
}

// Has no forward and delegates with -1.0 for it and 0.0 for the same-day time. The calendar stands
// before the volatility here, and that position is part of what tells this overload from the one
// it calls.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, double spot, const char* expiryDate,
                               const char* deliveryDate, double strike, double domesticRate, double foreignRate,
                               void* calendar, double volatility, int dayCount, int exercise, int method,
                               int buySell)
    : MVanillaOption(type, referenceDate, spot, expiryDate, deliveryDate, strike, domesticRate, foreignRate, -1.0,
                     volatility, calendar, dayCount, exercise, method, buySell, 0.0) {}

// Direction comes right after the spot in this form. The unnamed double keeps a place in the
// argument list and is dropped: whatever a caller passes there has no effect on the option.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, double spot, int buySell,
                               const char* expiryDate, const char* deliveryDate, double strike, double domesticRate,
                               double foreignRate, double forward, double volatility, double /*ignored*/,
                               void* calendar, int exercise, int method, int dayCount) {
    const Calendar cal = optionargs::calendar(calendar, kOptFn, kVanillaCalendarError);
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate");
    // Like the short form above it uses the reference date as premium date and a notional of 1.0,
    // but with 500000 paths instead of 5000. An equal contract built through the two forms can
    // therefore differ in its Monte Carlo price.
    adopt(new VanillaOption(type, reference, spot, expiry, delivery, optionargs::strike(strike, kOpt), domesticRate,
                            foreignRate, optionargs::volatility(volatility, kOpt), reference, forward, cal,
                            DayCounter(dayCount), exercise, method, buySell, 1.0, 500000, 0.0, 2, "USD/CNY"),
          method);
}

// Puts -1.0 in the forward's place. The ignored value is handed on just to fill its position and
// is dropped by the target.
MVanillaOption::MVanillaOption(int type, const char* referenceDate, double spot, int buySell,
                               const char* expiryDate, const char* deliveryDate, double strike, double domesticRate,
                               double foreignRate, double volatility, double ignored, void* calendar, int exercise,
                               int method, int dayCount)
    : MVanillaOption(type, referenceDate, spot, buySell, expiryDate, deliveryDate, strike, domesticRate, foreignRate,
                     -1.0, volatility, ignored, calendar, exercise, method, dayCount) {}

// Form for a VolSurface, with strike and surface in front. It has no method argument, so 1 becomes
// the default that Price(bool) uses.
MVanillaOption::MVanillaOption(double strike, void* volSurface, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, int type, const char* premiumDate, int buySell,
                               double notional, double dividendRate) {
    const auto surface = optionargs::volSurface(volSurface, kOptFn, "VolSurface type error!");
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(strike, *surface, reference, expiry, delivery, type, premium, buySell, optionargs::notional(notional, kOpt),
                            dividendRate, 0, 1),
          1);
}

// Builds the option itself instead of delegating to the void* form. The type check carries a
// longer message here, and delegation would replace it with the short one.
MVanillaOption::MVanillaOption(double strike, MVolSurface* volSurface, const char* referenceDate,
                               const char* expiryDate, const char* deliveryDate, int type, const char* premiumDate,
                               int buySell, double notional, double dividendRate) {
    // Two separate failures, each with its own text: no wrapper at all, and a wrapper that holds
    // no surface, for instance after it was disposed.
    void* handle = handleOf(volSurface, "MVolSurface pointer is null", "MVolSurface getHandler() returned null");
    const auto surface =
        optionargs::volSurface(handle, kOptFn, "MVanillaOption: volSurface type error! Expected VolSurface*");
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(strike, *surface, reference, expiry, delivery, type, premium, buySell, optionargs::notional(notional, kOpt),
                            dividendRate, 0, 1),
          1);
}

// Same inputs as the strike-first form apart from the dividend rate, which it lacks. The leading
// void* is what separates it from the forms that begin with a type or a strike.
MVanillaOption::MVanillaOption(void* volSurface, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, int type, const char* premiumDate,
                               int buySell, double notional) {
    const auto surface = optionargs::volSurface(volSurface, kOptFn, "VolSurface type error!");
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(*surface, reference, expiry, delivery, optionargs::strike(strike, kOpt), type, premium, buySell, optionargs::notional(notional, kOpt), 0, 1), 1);
}

// Follows the strike-first wrapper form: unwrap with two distinct null messages, then a type check
// with the longer text. Handles are settled before any date is parsed.
MVanillaOption::MVanillaOption(MVolSurface* volSurface, const char* referenceDate, const char* expiryDate,
                               const char* deliveryDate, double strike, int type, const char* premiumDate,
                               int buySell, double notional) {
    void* handle = handleOf(volSurface, "MVolSurface pointer is null", "MVolSurface getHandler() returned null");
    const auto surface =
        optionargs::volSurface(handle, kOptFn, "MVanillaOption: volSurface type error! Expected VolSurface*");
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    adopt(new VanillaOption(*surface, reference, expiry, delivery, optionargs::strike(strike, kOpt), type, premium, buySell, optionargs::notional(notional, kOpt), 0, 1), 1);
}

// Short FXVolSurface form: the caller gives the contract, the direction and a spot, and the rest
// is fixed in the call below.
MVanillaOption::MVanillaOption(const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                               double strike, int type, void* fxVolSurface, const char* premiumDate, int buySell,
                               double spot) {
    const auto surface = optionargs::fxSurface(fxVolSurface, kOptFn, "FXVolSurface type error!");
    const Date reference = d(referenceDate, "referenceDate"), expiry = d(expiryDate, "expiryDate"),
               delivery = d(deliveryDate, "deliveryDate"), premium = d(premiumDate, "premiumDate");
    // The four NaNs are forward, volatility, domestic rate and foreign rate, so these come from
    // the surface. Then follow 0.0 for the ignored slot, a default calendar and day counter,
    // exercise 0, method 1, notional 1.0 and 5000 paths. The order has to match the long form's
    // call exactly, because neighbouring numbers convert to one another without an error.
    adopt(new VanillaOption(type, reference, expiry, delivery, optionargs::strike(strike, kOpt), *surface, premium,
                            buySell, spot, kNaN, kNaN,
                            kNaN, kNaN, 0.0, Calendar(), DayCounter(), 0, 1, 1.0, 5000),
          1);
}

MVanillaOption::MVanillaOption(const char* referenceDate, const char* expiryDate, const char* deliveryDate,
                               double strike, int type, MFXVolSurface* fxVolSurface, const char* premiumDate,
                               int buySell, double spot)
    : MVanillaOption(referenceDate, expiryDate, deliveryDate, strike, type,
                     handleOf(fxVolSurface, "MFXVolSurface pointer is null", "MFXVolSurface getHandler() returned null"),
                     premiumDate, buySell, spot) {}

// Claims a leg that MVanillaStrategy::GetLeg left in the store. The handle is used up by this:
// constructing a second wrapper from it throws. release gives up ownership in the same expression
// in which adopt takes it, and the default method becomes 1.
MVanillaOption::MVanillaOption(void* vanillaOption) { adopt(takeUnowned(vanillaOption).release(), 1); }

MVanillaOption::~MVanillaOption() = default;

// Gate for the methods below: it throws when there is no option, which is the state after Dispose.
// The parameter is unnamed and unused, so the method name passed in does not reach the message.
// The returned reference is mutable although held is const, as constness of the wrapper does not
// extend to the object it points to.
VanillaOption& MVanillaOption::held(const char*) const {
    optionargs::requireProduct(m_instance != nullptr, kOpt);
    return *m_instance;
}

// --- valuation

double MVanillaOption::Price(int method, bool scaled) { return held("Price").Price(method, scaled); }
// Prices with the method stored by adopt, whereas the overload above takes the method from the
// caller.
double MVanillaOption::Price(bool scaled) { return held("Price").Price(m_defaultMethod, scaled); }
double MVanillaOption::MarketValue(bool scaled) { return held("MarketValue").MarketValue(scaled); }
double MVanillaOption::DiscMarketValue(bool scaled) { return held("DiscMarketValue").DiscMarketValue(scaled); }
// Another name for DiscMarketValue: both return the same figure for the same flag.
double MVanillaOption::PV(bool scaled) { return held("PV").DiscMarketValue(scaled); }
double MVanillaOption::PnL(bool scaled, double premium) { return held("PnL").PnL(scaled, premium); }
double MVanillaOption::DiscPnL(bool scaled, double premium) { return held("DiscPnL").DiscPnL(scaled, premium); }

double MVanillaOption::Delta(bool plain, int method, bool scaled) { return held("Delta").Delta(plain, method, scaled); }
// The cast makes name lookup start in FXOptionBase. Looked up in VanillaOption, the name finds the
// overload with a method in second place, and a bool converts to int without warning, so scaled
// could end up as a method number.
double MVanillaOption::Delta(bool plain, bool scaled) {
    return static_cast<FXOptionBase&>(held("Delta")).Delta(plain, scaled);
}
double MVanillaOption::ForwardDelta(bool flag, bool scaled) {
    return static_cast<FXOptionBase&>(held("ForwardDelta")).ForwardDelta(flag, scaled);
}
// The int overload selects a pricing method and fixes the trailing flag at true, so a caller who
// needs to set that flag has to use the two-bool overload.
double MVanillaOption::Gamma(int method) { return held("Gamma").GammaWithMethod(method, true); }
double MVanillaOption::Gamma(bool flag, bool scaled) {
    return static_cast<FXOptionBase&>(held("Gamma")).Gamma(flag, scaled);
}
double MVanillaOption::Vega(int method) { return held("Vega").VegaWithMethod(method, true); }
double MVanillaOption::Vega(bool flag, bool scaled) {
    return static_cast<FXOptionBase&>(held("Vega")).Vega(flag, scaled);
}
// As with Gamma and Vega, choosing a method gives up control of the trailing flags, which are both
// fixed at true.
double MVanillaOption::Theta(int method) { return held("Theta").Theta(method, true, true); }
double MVanillaOption::Theta(bool flag, bool scaled) {
    return static_cast<FXOptionBase&>(held("Theta")).Theta(flag, scaled);
}
// The type of the second argument alone picks the overload: Rho(true, 1) runs with method 1, while
// Rho(true, true) goes to the base class with scaled set. Bindings must keep int and bool apart
// for this to work.
double MVanillaOption::Rho(bool flag, int method) { return held("Rho").Rho(flag, method, true, true); }
double MVanillaOption::Rho(bool flag, bool scaled) {
    return static_cast<FXOptionBase&>(held("Rho")).Rho(flag, scaled);
}
double MVanillaOption::Phi(bool flag, bool scaled) {
    return static_cast<FXOptionBase&>(held("Phi")).Phi(flag, scaled);
}
double MVanillaOption::Vanna(bool flag, bool scaled) {
    return static_cast<FXOptionBase&>(held("Vanna")).Vanna(flag, scaled);
}
double MVanillaOption::Volga(bool flag, bool scaled) {
    return static_cast<FXOptionBase&>(held("Volga")).Volga(flag, scaled);
}

double MVanillaOption::DvegaDspot() { return held("DvegaDspot").DvegaDspot(); }
double MVanillaOption::DvegaDvol() { return held("DvegaDvol").DvegaDvol(); }
// The per-unit value is zero; scaling a zero keeps it zero.
double MVanillaOption::DvegaDvol2() { return held("DvegaDvol2"), 0.0; }
// The comma operator runs held first and then yields 0.0, so a disposed option still throws
// instead of answering with a plausible zero.
double MVanillaOption::Dd1Dvol() { return held("Dd1Dvol"), 0.0; }
double MVanillaOption::VegaDigital() { return held("VegaDigital").VegaDigital(); }
double MVanillaOption::VegaIDDigital() { return held("VegaIDDigital").VegaIDDigital(); }

// The solver's last argument is fixed at 1e-10 in this and the other three root searches below
// that take one, so callers cannot change it.
double MVanillaOption::StrikeImpliedFromPrice(double price, bool flag) {
    return held("StrikeImpliedFromPrice").StrikeImpliedFromPrice(price, flag, 1e-10);
}
double MVanillaOption::StrikeImpliedFromDelta(double delta, bool plain, bool scaled) {
    return held("StrikeImpliedFromDelta").StrikeImpliedFromDelta(delta, plain, scaled, 1e-10);
}
double MVanillaOption::StrikeImpliedFromForwardDelta(double delta, bool plain, bool scaled) {
    return held("StrikeImpliedFromForwardDelta").StrikeImpliedFromForwardDelta(delta, plain, scaled, 1e-10);
}
double MVanillaOption::VolImpliedFromPrice(double price) {
    return held("VolImpliedFromPrice").VolImpliedFromPrice(price, 1e-10);
}
// Unlike the methods above, this one takes no price or delta: the strike is the input. Its
// trailing flag is fixed at true.
double MVanillaOption::DeltaImpliedFromStrike(double strike) {
    return held("DeltaImpliedFromStrike").DeltaImpliedFromStrike(strike, true);
}

// --- getters

double MVanillaOption::GetAccRate() { return held("GetAccRate").GetAccRate(); }
double MVanillaOption::GetUndRate() { return held("GetUndRate").GetUndRate(); }
int MVanillaOption::GetBuySell() { return held("GetBuySell").GetBuySell(); }
int MVanillaOption::GetCallPutType() { return held("GetCallPutType").GetCallPutType(); }
double MVanillaOption::GetFaceValue() { return held("GetFaceValue").GetFaceValue(); }
double MVanillaOption::GetSpot() { return held("GetSpot").GetSpot(); }
double MVanillaOption::GetStrike() { return held("GetStrike").GetStrike(); }
double MVanillaOption::GetVol() { return held("GetVol").GetVol(); }
// Returns the stated forward when there is one, otherwise the forward implied by spot and rates.
// The answer is then a positive level even for options built with -1.0 in the forward's place.
double MVanillaOption::GetForward() {
    const VanillaOption& o = held("GetForward");
    // Only a positive value counts as stated. Zero, a negative placeholder and NaN all fail this
    // comparison and lead to the formula below.
    if (o.GetForward() > 0.0) return o.GetForward();
    const double T = o.GetTimeToExpiry();
    // Equals spot * exp((accRate - undRate) * T). With spot 7.0, accRate 0.03, undRate 0.01 and T
    // 1 it gives 7.0 * exp(0.02), about 7.1414. T is the time to expiry, not to delivery, and at T
    // = 0 the result is the spot.
    return o.GetSpot() * std::exp(-o.GetUndRate() * T) / std::exp(-o.GetAccRate() * T);
}
double MVanillaOption::GetTimeToExpiry() { return held("GetTimeToExpiry").GetTimeToExpiry(); }
double MVanillaOption::GetTimeToDelivery() { return held("GetTimeToDelivery").GetTimeToDelivery(); }
// Settlement is the same as delivery in this wrapper, so this always equals GetTimeToDelivery.
// GetSettlementDate follows the same rule.
double MVanillaOption::GetTimeToSettlement() { return held("GetTimeToSettlement").GetTimeToDelivery(); }
const char* MVanillaOption::GetExpiryDate() { return optionargs::dashed(held("GetExpiryDate").GetExpiryDate()); }
const char* MVanillaOption::GetDeliveryDate() {
    return optionargs::dashed(held("GetDeliveryDate").GetDeliveryDate());
}
const char* MVanillaOption::GetSettlementDate() {
    return optionargs::dashed(held("GetSettlementDate").GetDeliveryDate());
}
const char* MVanillaOption::GetReferenceDate() {
    return optionargs::dashed(held("GetReferenceDate").GetReferenceDate());
}
const char* MVanillaOption::GetPremiumDate() { return optionargs::dashed(held("GetPremiumDate").GetPremiumDate()); }

// Asks for the payoff without levels of the caller's own; the two-argument form accepts the null
// pointer.
const char* MVanillaOption::Payoff(const char* date) { return Payoff(date, nullptr); }

// Evaluates the payoff on one date for a list of spot levels and returns JSON text with two rows:
// the first half of the pair the core returns, then the second.
const char* MVanillaOption::Payoff(const char* dateText, const char* spots) {
    VanillaOption& o = held("Payoff");
    const Date day = date(dateText, kOpt, "date");
    // A null list is replaced before parsing, so the parser is given a real string in either case.
    std::vector<double> levels = parseVecDoubleToVector(spots == nullptr ? "" : spots);
    auto table = o.Payoff(day, std::move(levels), 1);
    // The two vectors are moved into the matrix, so table must not be read after this. The JSON
    // goes through the 2k text slot, which limits how many levels one call can report.
    return GlobHandler::instance().fillStr2k(
        StaticParse::matrixToJson({std::move(table.first), std::move(table.second)}));
}

// Writes the boundary as one JSON object from date to level, in the order of the map's keys. Two
// entries give the shape {"day1":7.1,"day2":7.12} and an empty map gives {}. Levels pass through
// levelText and so carry six significant digits.
const char* MVanillaOption::AmericanExerciseBoundaries() {
    const std::map<Date, double> boundaries = held("AmericanExerciseBoundaries").AmericanExerciseBoundaries();
    std::string text = "{";
    bool first = true;
    for (const auto& entry : boundaries) {
        // The comma goes in front of every entry except the first, which avoids a trailing comma
        // that JSON does not allow.
        if (!first) text += ",";
        first = false;
        text += "\"" + entry.first.ToString("-") + "\":" + levelText(entry.second);
    }
    text += "}";
    // Uses the 10k slot rather than the 2k one, since the text grows by one entry per boundary
    // date.
    return GlobHandler::instance().fillStr10k(text);
}

// Lends the core pointer out under m_registration, while m_instance stays the owner. Whoever
// receives the handle must not free it, and Dispose on this wrapper ends its use.
void* MVanillaOption::getHandler() { return handOutTracked(m_registration, m_instance.get()); }

// Withdraws the registration while the option still exists, then destroys it. In the opposite
// order the registry would for a moment track a freed object. Later calls that go through held
// throw.
void MVanillaOption::Dispose() {
    m_registration.reset();
    m_instance.reset();
}

// --- MVanillaStrategy

namespace {

// Counterpart of d for the strategy, so that date errors name MVanillaStrategy.
Date sd(const char* text, const char* name) { return date(text, kStr, name); }

// Turns the tenor text into a Period. Forms with a tenor give it to the core constructor as first
// argument, in place of an expiry date.
Period tenorOf(const char* text) { return Period(optionargs::text(text, kStr, "tenor")); }

} // namespace

// The eight constructors cover three choices: FXVolSurface or FXVolSurface2, expiry date or tenor,
// and with or without a numeric strategy type. Both surface kinds arrive as void*, so the position
// of the handle tells them apart: after the reference date it is an FXVolSurface, as first
// argument or right behind a leading tenor it is an FXVolSurface2.
MVanillaStrategy::MVanillaStrategy(int strategyType, const char* strategy, const char* referenceDate,
                                   const char* expiryDate, void* fxVolSurface, double spot, double forwardPoints,
                                   double volatility, double wingVolatility) {
    const Date reference = sd(referenceDate, "referenceDate"), expiry = sd(expiryDate, "expiryDate");
    const auto surface = optionargs::fxSurface(fxVolSurface, kStrFn, "FXVolSurface2 type error!");
    // There is no adopt step for strategies: the object goes straight into m_instance, with no
    // check of position terms and no default method. If the text check or the core constructor
    // throws, the wrapper is not created.
    m_instance.reset(new VanillaStrategy(strategyType, optionargs::text(strategy, kStr, "strategy"), reference, expiry,
                                         *surface, spot, forwardPoints, volatility, wingVolatility));
}

// Leaves out the numeric type, so the strategy text alone tells the core constructor what to
// build.
MVanillaStrategy::MVanillaStrategy(const char* strategy, const char* referenceDate, const char* expiryDate,
                                   void* fxVolSurface, double spot, double forwardPoints, double volatility,
                                   double wingVolatility) {
    const Date reference = sd(referenceDate, "referenceDate"), expiry = sd(expiryDate, "expiryDate");
    const auto surface = optionargs::fxSurface(fxVolSurface, kStrFn, "FXVolSurface2 type error!");
    m_instance.reset(new VanillaStrategy(optionargs::text(strategy, kStr, "strategy"), reference, expiry, *surface,
                                         spot, forwardPoints, volatility, wingVolatility));
}

// The tenor follows the surface handle here. A const char* does not convert to void*, so the
// compiler notices when those two are exchanged.
MVanillaStrategy::MVanillaStrategy(int strategyType, const char* strategy, const char* referenceDate,
                                   void* fxVolSurface, const char* tenor, double spot, double forwardPoints,
                                   double volatility, double wingVolatility) {
    const Date reference = sd(referenceDate, "referenceDate");
    const auto surface = optionargs::fxSurface(fxVolSurface, kStrFn, "FXVolSurface2 type error!");
    // The tenor is parsed inside the argument list, so a bad reference date or surface is reported
    // before a bad tenor.
    m_instance.reset(new VanillaStrategy(tenorOf(tenor), strategyType, optionargs::text(strategy, kStr, "strategy"),
                                         reference, *surface, spot, forwardPoints, volatility, wingVolatility));
}

MVanillaStrategy::MVanillaStrategy(const char* strategy, const char* referenceDate, void* fxVolSurface,
                                   const char* tenor, double spot, double forwardPoints, double volatility,
                                   double wingVolatility) {
    const Date reference = sd(referenceDate, "referenceDate");
    const auto surface = optionargs::fxSurface(fxVolSurface, kStrFn, "FXVolSurface2 type error!");
    m_instance.reset(new VanillaStrategy(tenorOf(tenor), optionargs::text(strategy, kStr, "strategy"), reference,
                                         *surface, spot, forwardPoints, volatility, wingVolatility));
}

// First of the four FXVolSurface2 forms. Apart from where the handle stands, it takes the same
// inputs as the first constructor.
MVanillaStrategy::MVanillaStrategy(void* fxVolSurface2, int strategyType, const char* strategy,
                                   const char* referenceDate, const char* expiryDate, double spot,
                                   double forwardPoints, double volatility, double wingVolatility) {
    const Date reference = sd(referenceDate, "referenceDate"), expiry = sd(expiryDate, "expiryDate");
    // Catches an FXVolSurface handle passed to the wrong overload, which the compiler lets through
    // because both are void*.
    const auto surface = optionargs::fxSurface2(fxVolSurface2, kStrFn, "FXVolSurface2 type error!");
    m_instance.reset(new VanillaStrategy(strategyType, optionargs::text(strategy, kStr, "strategy"), reference, expiry,
                                         *surface, spot, forwardPoints, volatility, wingVolatility));
}

MVanillaStrategy::MVanillaStrategy(void* fxVolSurface2, const char* strategy, const char* referenceDate,
                                   const char* expiryDate, double spot, double forwardPoints, double volatility,
                                   double wingVolatility) {
    const Date reference = sd(referenceDate, "referenceDate"), expiry = sd(expiryDate, "expiryDate");
    const auto surface = optionargs::fxSurface2(fxVolSurface2, kStrFn, "FXVolSurface2 type error!");
    m_instance.reset(new VanillaStrategy(optionargs::text(strategy, kStr, "strategy"), reference, expiry, *surface,
                                         spot, forwardPoints, volatility, wingVolatility));
}

// With the tenor in front, the void* in second place marks this as an FXVolSurface2 form. The core
// constructor receives the Period first as well.
MVanillaStrategy::MVanillaStrategy(const char* tenor, void* fxVolSurface2, const char* strategy,
                                   const char* referenceDate, double spot, double forwardPoints, double volatility,
                                   double wingVolatility) {
    const Date reference = sd(referenceDate, "referenceDate");
    const auto surface = optionargs::fxSurface2(fxVolSurface2, kStrFn, "FXVolSurface2 type error!");
    m_instance.reset(new VanillaStrategy(tenorOf(tenor), optionargs::text(strategy, kStr, "strategy"), reference,
                                         *surface, spot, forwardPoints, volatility, wingVolatility));
}

MVanillaStrategy::MVanillaStrategy(const char* tenor, void* fxVolSurface2, int strategyType, const char* strategy,
                                   const char* referenceDate, double spot, double forwardPoints, double volatility,
                                   double wingVolatility) {
    const Date reference = sd(referenceDate, "referenceDate");
    const auto surface = optionargs::fxSurface2(fxVolSurface2, kStrFn, "FXVolSurface2 type error!");
    m_instance.reset(new VanillaStrategy(tenorOf(tenor), strategyType, optionargs::text(strategy, kStr, "strategy"),
                                         reference, *surface, spot, forwardPoints, volatility, wingVolatility));
}

// Defined here, where VanillaStrategy is a complete type, as the unique_ptr needs in order to
// delete it.
MVanillaStrategy::~MVanillaStrategy() = default;

// Throws on a disposed strategy. The getters use it, but the Greeks and Price do not: they go
// through legSum, which answers 0.0 instead. Unlike the option's version it returns a const
// reference.
const VanillaStrategy& MVanillaStrategy::held(const char*) const {
    optionargs::requireProduct(m_instance != nullptr, kStr);
    return *m_instance;
}

namespace {

// Adds up one figure over the legs. It takes the unique_ptr itself so that a disposed strategy can
// give 0.0 rather than an exception, and it skips legs without an option. No weight or sign is
// applied here, so each leg's figure must already carry its direction: 0.4 and -0.1 with one empty
// leg give 0.3.
template <class Greek>
double legSum(const std::unique_ptr<VanillaStrategy>& strategy, Greek greek) {
    if (!strategy) return 0.0;
    double sum = 0.0;
    // The cast to FXOptionBase in the loop gives the callables the base overloads, the same ones
    // the two-bool methods of MVanillaOption use.
    for (const StrategyLeg& leg : strategy->Legs())
        if (leg.option) sum += greek(static_cast<FXOptionBase&>(*leg.option));
    return sum;
}

} // namespace

// The lambda captures the flags by reference, which holds because legSum has finished calling it
// before this method returns. The other Greeks below follow the same pattern.
double MVanillaStrategy::Delta(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.Delta(flag, scaled); });
}
double MVanillaStrategy::ForwardDelta(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.ForwardDelta(flag, scaled); });
}
double MVanillaStrategy::Gamma(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.Gamma(flag, scaled); });
}
double MVanillaStrategy::Vega(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.Vega(flag, scaled); });
}
double MVanillaStrategy::Theta(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.Theta(flag, scaled); });
}
double MVanillaStrategy::Rho(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.Rho(flag, scaled); });
}
double MVanillaStrategy::Phi(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.Phi(flag, scaled); });
}
double MVanillaStrategy::Vanna(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.Vanna(flag, scaled); });
}
double MVanillaStrategy::Volga(bool flag, bool scaled) {
    return legSum(m_instance, [&](FXOptionBase& o) { return o.Volga(flag, scaled); });
}
// Sums the legs' prices with the base overload's flag fixed at true. A result of 0.0 can mean legs
// that cancel out, no legs, or a disposed strategy.
double MVanillaStrategy::Price() {
    return legSum(m_instance, [](FXOptionBase& o) { return o.Price(true); });
}

double MVanillaStrategy::Volatility() {
    const VanillaStrategy& s = held("Volatility");
    // Having no legs is an error here, while the sums above would report 0.0: a quote of zero
    // would look like a real volatility.
    if (s.Legs().empty()) throw std::invalid_argument("MVanillaStrategy: strategy has no legs");
    // The quote as the market states it, the core's answer: a risk reversal is the call's
    // volatility less the put's, a butterfly the wings' mean less the at-the-money mean.
    return s.Volatility();
}

// Answers -1 for a disposed strategy instead of throwing, unlike the getters that follow.
int MVanillaStrategy::GetStrategyType() { return m_instance ? m_instance->GetStrategyType() : -1; }
double MVanillaStrategy::GetSpot() { return held("GetSpot").GetSpot(); }
double MVanillaStrategy::GetForward() { return held("GetForward").GetForward(); }
double MVanillaStrategy::GetFwdPoints() { return held("GetFwdPoints").GetFwdPoints(); }
const char* MVanillaStrategy::GetReferenceDate() {
    return optionargs::dashed(held("GetReferenceDate").GetReferenceDate());
}
const char* MVanillaStrategy::GetExpiryDate() { return optionargs::dashed(held("GetExpiryDate").GetExpiryDate()); }
const char* MVanillaStrategy::GetDeliveryDate() {
    return optionargs::dashed(held("GetDeliveryDate").GetDeliveryDate());
}
// Returned whole through the text slots (whose length check refuses what does not fit).
const char* MVanillaStrategy::GetDeltaString() {
    return GlobHandler::instance().fillStr2k(held("GetDeltaString").GetDeltaString());
}
const char* MVanillaStrategy::GetLegNames() {
    return GlobHandler::instance().fillStr2k(StaticParse::vecStringToJson(held("GetLegNames").GetLegNames()));
}
// Copies the named leg into the store and returns the handle under which it waits. The copy is an
// object of its own, so the wrapper that claims it has its own lifetime. Every call stores a
// further copy, and one that is not passed to MVanillaOption(void*) stays in memory until
// releaseUnownedVanillaOptions runs.
void* MVanillaStrategy::GetLeg(const char* name) {
    const VanillaStrategy& s = held("GetLeg");
    return storeUnowned(std::make_unique<VanillaOption>(s.GetLeg(optionargs::text(name, kStr, "name"))));
}

void* MVanillaStrategy::getHandler() { return handOutTracked(m_registration, m_instance.get()); }

// Same order as for the option: the registration goes first, then the object. Afterwards the
// Greeks and Price return 0.0, GetStrategyType returns -1, and the methods that use held throw.
// Leg copies already taken with GetLeg are not affected, since the store or their wrapper owns
// them.
void MVanillaStrategy::Dispose() {
    m_registration.reset();
    m_instance.reset();
}

} // namespace kez
