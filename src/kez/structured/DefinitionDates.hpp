#pragma once

#include "kez/time/Date.hpp"

#include <map>
#include <string>
#include <vector>

namespace kez {

struct PackageConfig;

// The dates and named values of one trade that a definition's date references may name. The two
// maps are keyed by lower-case names; a null pointer stands for an empty map.
struct TradeDateReferences {
    Date referenceDate;
    Date startDate;
    Date endDate;
    Date expiryDate;
    Date premiumDate;
    const std::map<std::string, Date>* namedDates = nullptr;
    const std::map<std::string, std::string>* namedTexts = nullptr;
};

// A schedule's "start" or "end": a date text (the null date when it does not read), or "@" and a
// name. A name declared among the definition's date fields takes the trade's text of that name
// first; otherwise the built-in names (ReferenceDate/referenceDate, StartDate, EndDate, ExpiryDate,
// PremiumDate, compared exactly) give the trade's date, then the named dates and the named texts
// (read as dates: a text that does not read raises the date reader's text as Error). Anything else
// is the null date.
Date resolveScheduleDate(const std::string& text, const TradeDateReferences& trade, const PackageConfig& definition);

// Appends the date of one list item: eight digits are a YYYYMMDD text, a number from 30000 to
// 2000000 (rounded) a spreadsheet serial, anything else a date text; an empty item adds nothing.
void appendDateItem(const std::string& item, std::vector<Date>& dates);

// The dates of a bracketed list text "[20250115, 2025-04-15, \"45672\"]"; a text that is not a
// bracketed list gives no dates. An item that is no readable date raises the date reader's text as
// Error.
std::vector<Date> parseListText(const std::string& text);

} // namespace kez
