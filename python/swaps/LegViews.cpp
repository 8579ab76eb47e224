/*
 * Turns the raw handles and texts given to the swap wrappers into checked C++ values, and leg
 * columns back into JSON text. Objects behind handles are returned as copies, so a caller's result
 * is separate from the object it came from. Fixing texts are checked for their JSON shape as well
 * as read, because a reader that finds nothing usable may simply yield an empty result. The only
 * state shared between calls is GlobHandler's text slots.
 */
#include "swaps/LegViews.hpp"

#include <cjson/cJSON.h>

#include <stdexcept>
#include <string>

#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "StaticParse.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/RateConvention.hpp"

namespace kez {
namespace legviews {

// The result is dereferenced without a test here, which relies on NullHandle::Reject to keep null
// out.
RateConvention conventionOf(void* handle, const char* where) {
    return *checkedCast<RateConvention>(handle, TypeSource::Registry, NullHandle::Reject, where);
}

YieldCurve curveOf(void* handle, const char* where) { return YieldCurve(*curveFromHandle(handle, where, false)); }

Frequency listedCompoundingFrequency(int code, const char* where, const char* argument) {
    // The cast below accepts any int, so this list is the actual check: 12 passes, while 5 is
    // refused.
    static const int listed[] = {-1, 0, 1, 2, 3, 4, 6, 12, 13, 26, 52, 365, 366};
    for (int c : listed)
        if (c == code) return static_cast<Frequency>(code);
    throw std::invalid_argument(std::string(where) + ": " + argument + " " + std::to_string(code) +
                                " is not a listed frequency code (-1, 0, 1, 2, 3, 4, 6, 12, 13, 26, 52, 365, 366)");
}

const char* required(const char* text, const char* where) {
    if (text == nullptr) throw std::invalid_argument(std::string(where) + " is None");
    return text;
}

void requireJsonArray(const char* text, const char* where) {
    try {
        // The parse is run only for its exception; the tree is freed at once.
        cJSON_Delete(StaticParse::validateAndParseJsonArray(text, where));
    } catch (const std::exception&) {
        // Whatever the parser threw is replaced, so callers see one exception type with the
        // offending text quoted.
        throw std::invalid_argument(std::string(where) + " is not a JSON array: " + StaticParse::quoted(text));
    }
}

std::map<Date, double> pairedFixings(const char* datesText, const char* ratesText, const char* where) {
    std::map<Date, double> table;
    if (datesText == nullptr || datesText[0] == '\0') return table;
    requireJsonArray(datesText, where);
    std::vector<double> rates;
    StaticParse::parseVecDouble(rates, ratesText);
    std::vector<Date> dates;
    StaticParse::parseVecExcelDate(dates, datesText);
    // Three dates with two rates give two entries; the third date is dropped.
    const std::size_t n = dates.size() < rates.size() ? dates.size() : rates.size();
    for (std::size_t i = 0; i < n; ++i)
        table[dates[i]] = rates[i];
    return table;
}

std::map<Date, double> fixingMap(const char* text, const char* where) {
    std::map<Date, double> table;
    if (text == nullptr || text[0] == '\0') return table;
    bool read = false;
    try {
        read = StaticParse::tryParseDateMap(table, text);
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string(where) + ": " + e.what());
    }
    // Success with an empty table is ambiguous, so the text is parsed again. "{}" has no child and
    // stays a valid empty table, while {"a":"b"} has one and is refused below.
    if (read && table.empty()) {
        // Members that are no date-rate pairs are skipped by the reader; pairs were meant.
        cJSON* json = cJSON_Parse(text);
        read = json != nullptr && json->child == nullptr;
        cJSON_Delete(json);
    }
    if (!read)
        throw std::invalid_argument(std::string(where) +
                                    ": not a JSON object of date-rate pairs: " + StaticParse::quoted(text));
    return table;
}

const char* column(const std::vector<std::int32_t>& values) {
    // The text lives in the handler's slot, so the caller must not free the returned pointer.
    return GlobHandler::instance().fillStr2k(StaticParse::vecIntToJson(std::vector<int>(values.begin(), values.end())));
}
const char* column(const std::vector<double>& values) {
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(values));
}
const char* column(const std::vector<Date>& values) {
    return GlobHandler::instance().fillStr2k(StaticParse::vecDateToJson(values));
}
const char* column(const std::vector<char>& values) {
    return GlobHandler::instance().fillStr2k(StaticParse::vecCharToJson(values));
}
const char* column(const std::vector<std::string>& values) {
    return GlobHandler::instance().fillStr2k(StaticParse::vecStringToJson(values));
}

} // namespace legviews
} // namespace kez
