#pragma once

// Argument readers shared by the Python-facing option classes of this folder: date texts, confirmed
// surface and calendar handles, wrapper objects turned into handles, and the texts returned.

#include <boost/shared_ptr.hpp>

#include <string>
#include <typeinfo>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"

namespace kez {

class FXVolSurface;
class FXVolSurface2;
class VolSurface;
class VolSurface2;
class MCalendar;
class MFXVolSurface;
class MFXVolSurface2;
class MVolSurface;
class MVolSurface2;

namespace optionargs {

// A None text raises ValueError "<cls>: <name> is None"; the empty text is the null date.
Date date(const char* text, const char* cls, const char* name);
// A None text raises ValueError "<cls>: <name> is None".
std::string text(const char* text, const char* cls, const char* name);

// The object behind a handle recorded as exactly the class; any other handle (null, stale, foreign,
// mistyped) raises the located error `message` of `function`.
boost::shared_ptr<FXVolSurface> fxSurface(void* handle, const char* function, const std::string& message);
boost::shared_ptr<FXVolSurface2> fxSurface2(void* handle, const char* function, const std::string& message);
boost::shared_ptr<VolSurface> volSurface(void* handle, const char* function, const std::string& message);
boost::shared_ptr<VolSurface2> volSurface2(void* handle, const char* function, const std::string& message);
Calendar calendar(void* handle, const char* function, const std::string& message);

// The handles of wrapper objects: None raises ValueError `nullText`; a null handle ValueError
// `nullHandleText` (when given) or passes the null handle on.
void* handleOf(MFXVolSurface* object, const char* nullText, const char* nullHandleText = nullptr);
void* handleOf(MFXVolSurface2* object, const char* nullText, const char* nullHandleText = nullptr);
void* handleOf(MVolSurface* object, const char* nullText, const char* nullHandleText = nullptr);
void* handleOf(MVolSurface2* object, const char* nullText, const char* nullHandleText = nullptr);
// None gives the null handle.
void* handleOf(MCalendar* object);

// "YYYY-MM-DD" (the empty text for the null date) in the calling thread's next 8 KiB slot.
const char* dashed(const Date& date);
// The notional, refused with ValueError "<cls>: notional is NaN" when it is NaN (the cores take a NaN
// notional for a negative one and would answer the unit value).
double notional(double value, const char* cls);
// A position's size and side: a negative notional raises ValueError naming it (a short is buySell
// -1), a buySell other than 1 and -1 ValueError naming buySell.
void positionTerms(double notional, int buySell, const char* cls, const char* notionalName = "notional");
// A strike: finite and not negative (0 is a forward); else ValueError naming it.
double strike(double value, const char* cls);
// A number that is given, not a stand-in: NaN raises ValueError naming it.
// A volatility that is a positive finite number; anything else raises ValueError naming volatility.
double volatility(double value, const char* cls);
double givenNumber(double value, const char* cls, const char* name);
// Raises RuntimeError "<cls>: no product" when `held` is false.
void requireProduct(bool held, const char* cls);

} // namespace optionargs
} // namespace kez
