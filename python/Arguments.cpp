/*
 * Turns raw arguments, that is calendar objects, calendar handles and JSON array texts, into owned
 * values for the Python-facing classes. The calendar readers end in one clone step, and the
 * OrEmpty pair only puts a null check in front of it. The text readers fill a local vector through
 * StaticParse, and several raise std::invalid_argument quoting the text they could not read.
 */
#include "Arguments.hpp"

#include <mutex>
#include <stdexcept>

#include "StaticParse.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"

namespace kez {
namespace arguments {

Calendar calendarOf(void* calendar, const char* where) {
    if (calendar == nullptr) throw std::invalid_argument("MCalendar pointer is null");
    return Calendar(*cloneCalendarFromHandle(calendar, where));
}

Calendar calendarOf(MCalendar* calendar, const char* where) {
    if (calendar == nullptr) throw std::invalid_argument("MCalendar pointer is null");
    // Held until the clone below is complete, so the handle is read and copied under one lock. The
    // mutex is recursive, so code called from here may lock it again on this thread.
    std::lock_guard<std::recursive_mutex> guard(jniMutex());
    return calendarOf(calendar->getHandler(), where);
}

Calendar calendarOrEmpty(void* calendar, const char* where) {
    return calendar == nullptr ? Calendar() : calendarOf(calendar, where);
}

Calendar calendarOrEmpty(MCalendar* calendar, const char* where) {
    return calendar == nullptr ? Calendar() : calendarOf(calendar, where);
}

std::vector<Date> dates(const char* text) {
    std::vector<Date> out;
    StaticParse::parseVecDate(out, text);
    return out;
}

std::vector<double> numbers(const char* text) {
    std::vector<double> out;
    StaticParse::parseVecDouble(out, text);
    return out;
}

std::vector<int> integers(const char* text) {
    std::vector<int> out;
    // Null and empty text skip the parser and give an empty vector; only other text can raise.
    if (text != nullptr && text[0] != '\0' && !StaticParse::tryParseVecInt(out, text))
        throw std::invalid_argument("Invalid JSON array of integers: " + StaticParse::quoted(text));
    return out;
}

std::vector<bool> flags(const char* text) {
    std::vector<bool> out;
    if (text != nullptr && text[0] != '\0' && !StaticParse::parseVecBool(out, text))
        throw std::invalid_argument("Invalid JSON array of use flags: " + StaticParse::quoted(text));
    return out;
}

std::vector<Period> tenors(const char* text, const char* what) {
    std::vector<Period> out;
    if (text == nullptr || text[0] == '\0') return out;
    std::vector<std::string> texts;
    if (!StaticParse::parseVecString(texts, text))
        throw std::invalid_argument(std::string("Invalid JSON array of tenors (") + what +
                                    "): " + StaticParse::quoted(text));
    out.reserve(texts.size());
    // The error above covers the array itself. Whatever Period's constructor raises for a single
    // element passes through unchanged.
    for (const std::string& tenor : texts) out.emplace_back(tenor);
    return out;
}

// Scans to the first quote and counts characters up to the next one, without parsing the JSON:
// ["10Y"] counts 3 and gives false, ["2024-01-15"] counts 10 and gives true.
bool looksLikeDateArray(const char* text) {
    if (text == nullptr) return false;
    const char* p = text;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '\0') return false;
    ++p;
    std::size_t length = 0;
    while (*p != '\0' && *p != '"') {
        // A backslash and the character after it count as one, so an escaped quote does not end
        // the element.
        if (*p == '\\' && p[1] != '\0') ++p;
        ++length;
        ++p;
    }
    return length > 3;
}

} // namespace arguments
} // namespace kez
