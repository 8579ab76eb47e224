/*
 * Holds the lookups and text parsing behind a structured product's trade: levels, named values,
 * script date tokens, fixing-date lists and calendars. Names are lower-cased before they are
 * looked up in the trade's maps, so those maps must have lower-case keys. Unreadable dates come
 * back as null dates or are dropped from a list, not thrown. The calendar functions first make
 * sure that the process-wide holiday table is loaded, because centres are copied from it.
 */
#include "kez/structured/ProductTradeData.hpp"

#include "kez/core/Logger.hpp"

#include <spdlog/spdlog.h>
#include "kez/time/MUtilsDates.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace kez {

namespace {
namespace product_trade_data {

bool isFixingBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimFixing(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isFixingBlank(text[first])) ++first;
    while (last > first && isFixingBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Changes ASCII letters only and keeps the length, so the result does not depend on the locale and
// UTF-8 bytes pass through.
std::string lowerCopy(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The date of a text, or the null date: the reader's refusals never leave here.
Date dateOfTextOrNull(const std::string& text) {
    try {
        return Date(text);
    } catch (...) {
        return Date();
    }
}

// Returns a pointer into the trade, valid as long as the trade lives. A null pointer means the
// name is not built in, which differs from a built-in date that is itself null. Only the two
// listed spellings match; "STARTDATE" does not.
const Date* builtInDate(const std::string& name, const ProductTradeData& trade) {
    if (name == "ReferenceDate" || name == "referenceDate") return &trade.referenceDate;
    if (name == "StartDate" || name == "startDate") return &trade.startDate;
    if (name == "EndDate" || name == "endDate") return &trade.endDate;
    if (name == "ExpiryDate" || name == "expiryDate") return &trade.expiryDate;
    if (name == "PremiumDate" || name == "premiumDate") return &trade.premiumDate;
    return nullptr;
}

// Calendars built by this area copy their centres from the process holiday table, so the table is
// loaded once before the first copy: a fresh process then rolls dates as one that built a
// calendar earlier does.
void ensureHolidayTableLoaded() {
    static bool loaded = false;
    static std::mutex guard;
    // The lock is held during the load, so threads that arrive meanwhile wait for the table. The
    // flag is set only after success: a failed load is logged and tried again on the next call.
    std::lock_guard<std::mutex> lock(guard);
    if (loaded) return;
    try {
        Calendar table{std::string()};
        loaded = true;
    } catch (const std::exception& error) {
        getLogger()->warn("Holiday file could not be loaded for structured-product calendars: {}", error.what());
    } catch (...) {
        getLogger()->warn("Holiday file could not be loaded for structured-product calendars");
    }
}

} // namespace product_trade_data
} // namespace

// The old middle value is left in place, so readers must look at hasMiddle before they use middle.
void BoundSet::setLowerUpper(double low, double high) {
    hasLower = hasUpper = true;
    hasMiddle = false;
    lower = low;
    upper = high;
}

void BoundSet::setLowerMiddleUpper(double low, double mid, double high) {
    hasLower = hasMiddle = hasUpper = true;
    lower = low;
    middle = mid;
    upper = high;
}

// {90, 110} gives lower 90 and upper 110, while middle keeps absentValue with hasMiddle false.
// Values after the third are ignored, and an empty list leaves every level absent.
BoundSet BoundSet::fromValues(const std::vector<double>& values, double absentValue) {
    BoundSet set;
    set.lower = set.middle = set.upper = absentValue;
    if (values.size() == 1) {
        set.hasMiddle = true;
        set.middle = values[0];
    } else if (values.size() == 2) {
        set.setLowerUpper(values[0], values[1]);
    } else if (values.size() >= 3) {
        set.setLowerMiddleUpper(values[0], values[1], values[2]);
    }
    return set;
}

std::vector<std::pair<std::string, double>> BoundSet::table(const char* lowerName, const char* middleName,
                                                            const char* upperName, bool skipNaN) const {
    // The map does the sorting by name. If two levels are given the same name, the later one in
    // the order lower, middle, upper wins.
    std::map<std::string, double> byName;
    const auto add = [&](bool present, const char* name, double value) {
        if (present && !(skipNaN && std::isnan(value))) byName[name] = value;
    };
    add(hasLower, lowerName, lower);
    add(hasMiddle, middleName, middle);
    add(hasUpper, upperName, upper);
    return {byName.begin(), byName.end()};
}

double ProductTradeData::valuationSpot() const {
    const auto it = numbers.find("valuationspot");
    if (it != numbers.end() && std::isfinite(it->second) && it->second > 0.0) return it->second;
    return initialPrice;
}

double ProductTradeData::variableValue(const std::string& name) const {
    const auto it = numbers.find(product_trade_data::lowerCopy(name));
    return it == numbers.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

// Tries the readings in a fixed order: serial number, built-in date, named date, named text.
// Digits outside the serial range are not an error but go on as a name, so "20240115" gives the
// null date unless the trade has an entry of that name.
Date ProductTradeData::resolveDateToken(const std::string& token) const {
    using namespace product_trade_data;
    if (token.empty()) return Date();
    {
        // The check that something follows the sign is needed because std::all_of is true for an
        // empty range; a lone "-" is therefore no number.
        std::size_t i = (token[0] == '+' || token[0] == '-') ? 1 : 0;
        const bool digits = i < token.size() && std::all_of(token.begin() + static_cast<std::ptrdiff_t>(i), token.end(),
                                                            [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
            long long value = 0;
            // std::from_chars accepts a minus but no plus, so the plus is stepped over.
            const char* first = token.data() + (token[0] == '+' ? 1 : 0);
            const auto result = std::from_chars(first, token.data() + token.size(), value);
            if (result.ec == std::errc() && value >= Date::MinSerial && value <= Date::MaxSerial)
                return Date(static_cast<std::int32_t>(value));
        }
    }
    const std::string name = token[0] == '@' ? token.substr(1) : token;
    // A built-in name wins over an entry of the same name in the map, even when the built-in date
    // is null.
    if (const Date* date = builtInDate(name, *this)) return *date;
    const std::string lower = lowerCopy(name);
    const auto named = dates.find(lower);
    if (named != dates.end()) return named->second;
    const auto text = texts.find(lower);
    if (text != texts.end()) return dateOfTextOrNull(text->second);
    return Date();
}

bool isIdentifierCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Tabs, line breaks and bytes from 128 up, as in UTF-8 text, do not count as operators.
bool hasOperatorCharacter(const std::string& text) {
    for (const char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        if (c == 32 || (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 ||
            (c >= 123 && c <= 126))
            return true;
    }
    return false;
}

// Only the name is lower-cased here; the caller must pass a script text that is already in lower
// case.
bool scriptMentions(const std::string& text, const std::string& name) {
    if (text.empty() || name.empty()) return false;
    const std::string lower = product_trade_data::lowerCopy(name);
    if (text.find("@" + lower) != std::string::npos || text.find(lower + "()") != std::string::npos) return true;
    const auto outside = [](char c) { return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_'); };
    // For "spot" in "spot2+spot" the hit at 0 fails because "2" follows it; the search goes on and
    // accepts the hit at 6, which has "+" before it and the end of the text after it.
    for (std::size_t at = text.find(lower); at != std::string::npos; at = text.find(lower, at + 1)) {
        const bool before = at == 0 || outside(text[at - 1]);
        const std::size_t end = at + lower.size();
        const bool after = end >= text.size() || outside(text[end]);
        if (before && after) return true;
    }
    return false;
}

bool sameProductName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && product_trade_data::lowerCopy(a) == product_trade_data::lowerCopy(b);
}

// The calendar passed in is not changed. An exception from AddCentre reaches the caller here,
// unlike in tradeCalendar.
Calendar calendarWithCentre(const Calendar& calendar, const std::string& code) {
    product_trade_data::ensureHolidayTableLoaded();
    Calendar copy(calendar);
    copy.AddCentre(code);
    return copy;
}

Calendar tradeCalendar(const ProductTradeData& trade) {
    product_trade_data::ensureHolidayTableLoaded();
    Calendar calendar;
    // The centre comes from the named text "calendar", not from the trade's calendar member.
    const auto it = trade.texts.find("calendar");
    if (it != trade.texts.end() && !it->second.empty()) {
        try {
            calendar.AddCentre(it->second);
        } catch (...) {
            // Starting afresh makes sure that nothing of a failed addition is kept.
            calendar = Calendar();
        }
    }
    return calendar;
}

Date horizonDate(const Date& referenceDate, const Period& horizon, const Calendar& calendar) {
    const Calendar copy(calendar);
    // Advance is given no calendar, so holidays matter only for the final roll.
    return copy.Adjust(referenceDate.Advance(horizon.length(), horizon.units()), DateAdjusterRule::Following);
}

bool ParseFixingDateElement(const std::string& element, std::vector<Date>& dates) {
    using namespace product_trade_data;
    const std::string text = trimFixing(element);
    if (text.empty()) return false;
    const auto appendText = [&]() {
        const Date date = dateOfTextOrNull(text);
        if (date.IsNull()) return false;
        dates.push_back(date);
        return true;
    };
    // Must come before the number branch: "00045000" would otherwise be taken as serial 45000.
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return appendText();
    double number = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    const auto result = std::from_chars(first, last, number);
    // The number must fill the whole text. "2024-03-15" stops after 2024 and is therefore read as
    // a date text, as is "nan".
    if (result.ec != std::errc() || result.ptr != last || std::isnan(number)) return appendText();
    // Fractions go to the nearest day, so 45000.6 becomes 45001, and 29999.5 still gets into the
    // range as 30000.
    const double rounded = std::round(number);
    // Serials above 109207 are refused by the spreadsheet conversion and read as date texts.
    if (rounded >= 30000.0 && rounded <= 109207.0) {
        try {
            dates.push_back(MUtilsDates::fromExcelDate(static_cast<std::int32_t>(rounded)));
            return true;
        } catch (...) {
            return appendText();
        }
    }
    return appendText();
}

// Scans the list once from left to right and keeps the order and any duplicates. For "[20240115,
// 45000]" it cuts out positions 1 to 8 and 11 to 15 and passes over the comma and blank between
// them.
std::vector<Date> ParseFixingDates(const std::string& input) {
    std::vector<Date> dates;
    const std::string list = product_trade_data::trimFixing(input);
    if (list.size() < 2 || list.front() != '[' || list.back() != ']') return dates;
    // The closing bracket's position bounds every loop below, so it is never taken into an
    // element.
    const std::size_t end = list.size() - 1;
    const auto separator = [](char c) {
        return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    std::size_t i = 1;
    while (i < end) {
        const char c = list[i];
        if (separator(c) || c == ']') {
            ++i; // a stray "]" ends the element before it and is passed over
        } else if (c == '"') {
            // Blanks and commas inside quotes belong to the element, and a backslash takes the
            // next character literally. An unclosed quote runs up to the closing bracket.
            std::string element;
            ++i;
            while (i < end && list[i] != '"') {
                if (list[i] == '\\' && i + 1 < end) ++i;
                element += list[i++];
            }
            if (i < end) ++i;
            ParseFixingDateElement(element, dates);
        } else {
            const std::size_t from = i;
            while (i < end && !separator(list[i]) && list[i] != ']') ++i;
            ParseFixingDateElement(list.substr(from, i - from), dates);
        }
    }
    return dates;
}

} // namespace kez
