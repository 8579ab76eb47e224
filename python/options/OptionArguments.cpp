/*
 * Checks the raw arguments of option classes and turns them into dates, strings, surfaces,
 * calendars and handles, or throws before a bad value gets further. Text and number checks throw
 * std::invalid_argument with the caller's class name in front, while the surface and calendar
 * readers check a handle's recorded type before they resolve it. The functions do not depend on
 * each other's results, so a caller picks the ones its arguments need.
 */
#include "options/OptionArguments.hpp"

#include <cmath>
#include <stdexcept>

#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/vol/VolSurface2.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "fxvol/MFXVolSurface2.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"
#include "vol/MVolSurface.hpp"
#include "vol/MVolSurface2.hpp"
#include "vol/VolHandles.hpp"

namespace kez {
namespace optionargs {

// The empty text is answered before the parsing constructor is reached, so Date(text) sees only
// non-empty text. With cls "X" and name "maturity", a null pointer gives "X: maturity is None".
Date date(const char* text, const char* cls, const char* name) {
    if (text == nullptr) throw std::invalid_argument(std::string(cls) + ": " + name + " is None");
    if (text[0] == '\0') return Date();
    return Date(text);
}

std::string text(const char* text, const char* cls, const char* name) {
    if (text == nullptr) throw std::invalid_argument(std::string(cls) + ": " + name + " is None");
    return text;
}

// The type check has to come first: it is the step that carries `message`, and the conversion
// after it relies on the handle being an FXVolSurface. The three surface readers below keep the
// same order.
boost::shared_ptr<FXVolSurface> fxSurface(void* handle, const char* function, const std::string& message) {
    requireRecorded(handle, typeid(FXVolSurface), function, message);
    return fxVolSurfaceFromHandle(handle, function);
}

boost::shared_ptr<FXVolSurface2> fxSurface2(void* handle, const char* function, const std::string& message) {
    requireRecorded(handle, typeid(FXVolSurface2), function, message);
    return fxVolSurface2FromHandle(handle, function);
}

boost::shared_ptr<VolSurface> volSurface(void* handle, const char* function, const std::string& message) {
    requireRecorded(handle, typeid(VolSurface), function, message);
    return volSurfaceFromHandle(handle, function);
}

boost::shared_ptr<VolSurface2> volSurface2(void* handle, const char* function, const std::string& message) {
    requireRecorded(handle, typeid(VolSurface2), function, message);
    return volSurface2FromHandle(handle, function);
}

// Returns a Calendar by value, built from the clone, so the caller's calendar is separate from the
// one behind the handle.
Calendar calendar(void* handle, const char* function, const std::string& message) {
    requireRecorded(handle, typeid(Calendar), function, message);
    return Calendar(*cloneCalendarFromHandle(handle, function));
}

namespace {

// One body for the four surface wrappers. nullText must be a real string, because building an
// exception from a null pointer is undefined; nullHandleText may be null, and then a null handle
// is returned instead of refused.
template <class W>
void* objectHandle(W* object, const char* nullText, const char* nullHandleText) {
    if (object == nullptr) throw std::invalid_argument(nullText);
    void* handle = object->getHandler();
    if (handle == nullptr && nullHandleText != nullptr) throw std::invalid_argument(nullHandleText);
    return handle;
}

} // namespace

void* handleOf(MFXVolSurface* object, const char* nullText, const char* nullHandleText) {
    return objectHandle(object, nullText, nullHandleText);
}
void* handleOf(MFXVolSurface2* object, const char* nullText, const char* nullHandleText) {
    return objectHandle(object, nullText, nullHandleText);
}
void* handleOf(MVolSurface* object, const char* nullText, const char* nullHandleText) {
    return objectHandle(object, nullText, nullHandleText);
}
void* handleOf(MVolSurface2* object, const char* nullText, const char* nullHandleText) {
    return objectHandle(object, nullText, nullHandleText);
}
// A null object and an object with a null handle both give nullptr, so the caller cannot tell them
// apart.
void* handleOf(MCalendar* object) { return object == nullptr ? nullptr : object->getHandler(); }

// The string built here dies on return, so the pointer handed back is the one from GlobHandler.
// The caller must not free it, and should copy text it wants to keep.
const char* dashed(const Date& date) {
    return GlobHandler::instance().fillStr2k(date.IsNull() ? std::string() : date.ToString("-"));
}

// Only NaN is stopped; negative and infinite values come back unchanged.
double notional(double value, const char* cls) {
    if (std::isnan(value)) throw std::invalid_argument(std::string(cls) + ": notional is NaN");
    return value;
}

// NaN < 0.0 is false, so a NaN size passes this test; notional() is the check that refuses it. A
// size of 0 is accepted.
void positionTerms(double notional, int buySell, const char* cls, const char* notionalName) {
    // The cores read a negative notional as "the unit value": a short carried as a negative size
    // would be priced per unit beside Greeks of the notional.
    if (notional < 0.0)
        throw std::invalid_argument(std::string(cls) + ": " + notionalName +
                                    " must not be negative (a short is buySell -1), got " + std::to_string(notional));
    // Reached only with an accepted size, so when both arguments are bad the error names the
    // notional. A buySell of 0 is refused.
    if (buySell != 1 && buySell != -1)
        throw std::invalid_argument(std::string(cls) + ": buySell must be 1 (buy) or -1 (sell), got " +
                                    std::to_string(buySell));
}

double strike(double value, const char* cls) {
    // isfinite is false for NaN and both infinities, so `value < 0.0` only has to catch finite
    // negatives. std::to_string prints six decimals: -1e-9 is refused but shown as -0.000000.
    if (!std::isfinite(value) || value < 0.0)
        throw std::invalid_argument(std::string(cls) + ": strike must be a finite number not below 0 (0 is a forward), got " +
                                    (std::isnan(value) ? std::string("NaN") : std::to_string(value)));
    return value;
}

double volatility(double value, const char* cls) {
    // The condition is written as a negated "good" test so that NaN, which fails every comparison,
    // is refused too. Zero is refused, and there is no upper bound: 20 is accepted and means 2000
    // %.
    if (!(value > 0.0 && std::isfinite(value)))
        throw std::invalid_argument(std::string(cls) + ": volatility must be a positive finite number (a decimal, " +
                                    "0.2 for 20 %), got " +
                                    (std::isnan(value) ? std::string("NaN") : std::to_string(value)));
    return value;
}

// Infinities and negative numbers pass; a caller that needs a range must test it separately.
double givenNumber(double value, const char* cls, const char* name) {
    if (std::isnan(value)) throw std::invalid_argument(std::string(cls) + ": " + name + " is NaN");
    return value;
}

void requireProduct(bool held, const char* cls) {
    if (!held) throw std::runtime_error(std::string(cls) + ": no product");
}

} // namespace optionargs
} // namespace kez
