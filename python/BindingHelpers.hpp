#pragma once

// Small helpers that several Python-facing classes share: texts handed back to Python, the lists
// and maps read from argument texts, and the handle of a calendar wrapper. One definition here
// rather than a file-local copy in each source, so that the sources can share a unity batch.

#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class MCalendar;

namespace bindinghelpers {

// The text in the calling thread's next 8 KiB slot (see GlobHandler).
const char* text2k(const std::string& text);
// "YYYY-MM-DD", the empty text for the null date, in the next 8 KiB slot.
const char* dashed(const Date& date);
// "YYYY/MM/DD", the empty text for the null date, in the next 8 KiB slot.
const char* slashed(const Date& date);

// The dates or numbers of a JSON array text; None reads as the empty text.
std::vector<Date> datesOf(const char* text);
std::vector<double> numbersOf(const char* text);
// The name -> number pairs of a JSON object text; None, the empty text and text that is no such
// object give no pairs.
std::map<std::string, double> parameterMap(const char* params);

DayCounter dayCounterOf(int code);

// The handle of a calendar wrapper, read under jniMutex; None gives the null handle.
void* calendarHandleOf(MCalendar* calendar);

// A handle of the wrong kind where the method names the kind it takes: Python sees TypeError.
class HandleTypeError : public Error {
public:
    using Error::Error;
};

// A key a map does not hold: Python sees KeyError(key), as a dict raises.
class KeyNotFound : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Raises std::runtime_error "<className>::<method>: m_instance is null".
[[noreturn]] void noCurve(const char* className, const char* method);

// The object behind a live handle recorded as exactly T. The registry's own failures are runtime
// errors; Python is told TypeError naming the argument: "<argument>: not a live handle; expected a
// <expected> handle (<liveHint>)" or "<argument>: expected a <expected> handle, got <type>".
template <class T>
const T* resolveExactHandle(void* handle, const char* argument, const char* expected,
                            const char* liveHint = "getHandler() of a living object");

// The same with the caller's own texts, raised from `where`: `notLive`, or `wrongType` followed by
// the type the handle holds.
template <class T>
const T* resolveExactHandleAs(void* handle, const char* where, const std::string& notLive,
                              const std::string& wrongType) {
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(handle), address, entry))
        throw HandleTypeError(__FILE__, __LINE__, where, notLive);
    if (*entry.type != typeid(T))
        throw HandleTypeError(__FILE__, __LINE__, where, wrongType + (entry.name ? entry.name : entry.type->name()));
    return static_cast<const T*>(address);
}

template <class T>
const T* resolveExactHandle(void* handle, const char* argument, const char* expected, const char* liveHint) {
    return resolveExactHandleAs<T>(handle, argument,
                                   std::string(argument) + ": not a live handle; expected a " + expected + " handle (" +
                                       liveHint + ")",
                                   std::string(argument) + ": expected a " + expected + " handle, got ");
}

// `text` read as a T (a Date or a Period, whose constructors raise texts as well as exceptions), or
// std::invalid_argument (ValueError) with the text `message(reason)` gives: the reason is the
// failure's own text, empty when it carried none.
template <class T, class Message>
T parsedOrRaise(const std::string& text, const Message& message) {
    try {
        return T(text);
    } catch (const std::exception& e) {
        throw std::invalid_argument(message(std::string(e.what())));
    } catch (const char* e) {
        throw std::invalid_argument(message(std::string(e ? e : "")));
    } catch (...) {
        throw std::invalid_argument(message(std::string()));
    }
}

// The risk calculators' date and tenor arguments: ValueError "<argument>: not a <kind>: '<text>'",
// with " (<reason>)" when the failure gave one.
template <class T>
T argumentOrRaise(const std::string& text, const char* argument, const char* kind) {
    return parsedOrRaise<T>(text, [&](const std::string& reason) {
        std::string out = std::string(argument) + ": not a " + kind + ": '" + text + "'";
        return reason.empty() ? out : out + " (" + reason + ")";
    });
}

// A tenor-keyed profile with its tenors written as text ("1Y"), as Python reads it.
std::map<std::string, double> tenorTexts(const std::map<Period, double>& profile);

} // namespace bindinghelpers
} // namespace kez
