/*
 * Converts between the plain values Python passes or receives and the library's own types. Results
 * returned as const char* are first written to a GlobHandler slot, while lists and maps are
 * returned by value.
 */
#include "BindingHelpers.hpp"

#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "GlobHandler.hpp"
#include "StaticParse.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"

namespace kez {
namespace bindinghelpers {

const char* text2k(const std::string& text) { return GlobHandler::instance().fillStr2k(text); }

// ToString's result is a temporary that ends with this statement, so the pointer returned has to
// be the slot's, not the string's.
const char* dashed(const Date& date) { return GlobHandler::instance().fillStr2k(date.ToString("-")); }

const char* slashed(const Date& date) { return GlobHandler::instance().fillStr2k(date.ToString("/")); }

std::vector<Date> datesOf(const char* text) {
    std::vector<Date> dates;
    StaticParse::parseVecDate(dates, text == nullptr ? "" : text);
    return dates;
}

std::vector<double> numbersOf(const char* text) {
    std::vector<double> numbers;
    StaticParse::parseVecDouble(numbers, text == nullptr ? "" : text);
    return numbers;
}

std::map<std::string, double> parameterMap(const char* params) {
    std::map<std::string, double> out;
    if (params != nullptr && params[0] != '\0') StaticParse::tryParseStringMap(out, params);
    return out;
}

DayCounter dayCounterOf(int code) { return DayCounter(static_cast<std::int32_t>(code)); }

void* calendarHandleOf(MCalendar* calendar) {
    if (calendar == nullptr) return nullptr;
    // The lock covers only the read of the handle and is released on return, before the caller
    // uses it.
    std::lock_guard<std::recursive_mutex> guard(jniMutex());
    return calendar->getHandler();
}

void noCurve(const char* className, const char* method) {
    // Must leave by throwing: the function is declared noreturn, so returning would be undefined
    // behaviour.
    throw std::runtime_error(std::string(className) + "::" + method + ": m_instance is null");
}

std::map<std::string, double> tenorTexts(const std::map<Period, double>& profile) {
    std::map<std::string, double> out;
    // Keys now sort as text, so "10Y" comes before "2Y"; periods with the same text would share
    // one entry, the last one winning.
    for (const auto& entry : profile) out[entry.first.text()] = entry.second;
    return out;
}

} // namespace bindinghelpers
} // namespace kez
