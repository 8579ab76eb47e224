/*
 * Turns the date notations of a product definition into Date values. resolveScheduleDate handles a
 * single text or an "@" reference to the trade's data, while parseListText cuts a bracketed list
 * into items and hands each to appendDateItem. The two ways treat bad input differently: a plain
 * schedule text that does not read becomes the null date, whereas a bad list item or named text
 * raises an Error through readDateText.
 */
#include "kez/structured/DefinitionDates.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"
#include "kez/time/MUtilsDates.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace kez {

namespace {
namespace definition_dates {

// The trade's date under a built-in name, or nothing when the name is none of them.
const Date* aliasDate(const std::string& name, const TradeDateReferences& trade) {
    if (name == "ReferenceDate" || name == "referenceDate") return &trade.referenceDate;
    if (name == "StartDate" || name == "startDate") return &trade.startDate;
    if (name == "EndDate" || name == "endDate") return &trade.endDate;
    if (name == "ExpiryDate" || name == "expiryDate") return &trade.expiryDate;
    if (name == "PremiumDate" || name == "premiumDate") return &trade.premiumDate;
    return nullptr;
}

// Expects the name already in lower case, as the map's keys are; a null result means that there is
// no such text, not that it is empty.
const std::string* namedText(const std::string& lowerName, const TradeDateReferences& trade) {
    if (trade.namedTexts == nullptr) return nullptr;
    const auto it = trade.namedTexts->find(lowerName);
    return it == trade.namedTexts->end() ? nullptr : &it->second;
}

// The date reader throws its bare texts; callers of the definition code get them as Error.
Date readDateText(const std::string& text) {
    try {
        return Date(text);
    } catch (const char* message) {
        KEZ_FAIL_IN("kez::Date::Date", message);
    }
}

// The cast matters because std::isspace is undefined for negative values, which a plain char can
// hold for non-ASCII bytes.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The whole text as a number, in the C locale whatever the process's locale is.
bool readsAsNumber(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes a leading minus but no plus, so the plus is skipped by hand.
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const auto result = std::from_chars(first, last, value);
    // The end pointer must reach the end of the text: "2025-04-15" stops after 2025 and is
    // therefore no number.
    return result.ec == std::errc() && result.ptr == last;
}

} // namespace definition_dates
} // namespace

Date resolveScheduleDate(const std::string& text, const TradeDateReferences& trade, const PackageConfig& definition) {
    using namespace definition_dates;
    if (text.empty() || text[0] != '@') {
        try {
            return Date(text);
        } catch (const char*) {
            return Date();
        } catch (const Error&) {
            return Date();
        }
    }
    const std::string name = text.substr(1);
    const std::string lower = MUtilsText::toLower(name);
    const auto& declared = definition.m_dateFields;
    // The declared names are compared in their exact case, while the named texts and dates are
    // looked up in lower case.
    const bool isDeclared = std::find(declared.begin(), declared.end(), name) != declared.end();
    if (isDeclared) {
        // For a declared "StartDate" with a named text "20250115", that text wins over
        // trade.startDate. Undeclared, the same name gives trade.startDate and the text is not
        // consulted.
        if (const std::string* value = namedText(lower, trade)) return readDateText(*value);
        if (const Date* date = aliasDate(name, trade)) return *date;
    } else if (const Date* date = aliasDate(name, trade)) {
        return *date;
    }
    if (trade.namedDates != nullptr) {
        const auto it = trade.namedDates->find(lower);
        if (it != trade.namedDates->end()) return it->second;
    }
    if (const std::string* value = namedText(lower, trade)) return readDateText(*value);
    return Date();
}

void appendDateItem(const std::string& item, std::vector<Date>& dates) {
    const std::string text = MUtilsText::trim(item);
    if (text.empty()) return;
    // Has to come before the number test: "00045672" is a date text here, but would otherwise pass
    // as the serial 45672.
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        dates.push_back(definition_dates::readDateText(text));
        return;
    }
    double number = 0.0;
    if (definition_dates::readsAsNumber(text, number)) {
        const double rounded = std::round(number);
        // The test on the rounded value lets 29999.5 in as 30000. It also keeps the cast below
        // within int32 range and sends infinities and NaN, which from_chars can read, on to the
        // date reader.
        if (rounded >= 30000.0 && rounded <= 2000000.0) {
            dates.push_back(MUtilsDates::fromExcelDate(static_cast<std::int32_t>(rounded)));
            return;
        }
    }
    dates.push_back(definition_dates::readDateText(text));
}

std::vector<Date> parseListText(const std::string& text) {
    using definition_dates::isBlank;
    std::vector<Date> dates;
    const std::string list = MUtilsText::trim(text);
    // The size test comes first because front and back need a text that is not empty.
    if (list.size() < 2 || list.front() != '[' || list.back() != ']') return dates;
    const std::size_t end = list.size() - 1; // the closing bracket
    std::size_t i = 1;
    while (i < end) {
        const char c = list[i];
        // A stray "]" inside the list is passed over like a comma.
        if (isBlank(c) || c == ',' || c == ']') {
            ++i;
        } else if (c == '"') {
            std::string item;
            ++i;
            while (i < end && list[i] != '"') {
                // A backslash is dropped and the character after it taken literally, so an escaped
                // quote does not end the item. Right before the closing bracket the backslash
                // itself is kept.
                if (list[i] == '\\' && i + 1 < end) ++i;
                item += list[i++];
            }
            if (i < end) ++i; // the closing quote
            appendDateItem(item, dates);
        } else {
            // An unquoted item ends at a blank, so a date text that contains blanks or commas has
            // to be quoted to stay in one piece.
            const std::size_t from = i;
            while (i < end && list[i] != ',' && list[i] != ']' && !isBlank(list[i])) ++i;
            const std::string item = MUtilsText::trim(list.substr(from, i - from));
            if (!item.empty()) appendDateItem(item, dates);
        }
    }
    return dates;
}

} // namespace kez
