#pragma once

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kez {

class LocalVol;
class YieldCurve;

// Up to three levels of one kind (barriers, strikes, yields). One value is the middle level alone,
// two are the lower and upper levels, three or more give lower, middle and upper.
struct BoundSet {
    bool hasLower = false, hasMiddle = false, hasUpper = false;
    double lower = 0.0, middle = 0.0, upper = 0.0;

    void setLowerUpper(double low, double high);
    void setLowerMiddleUpper(double low, double mid, double high);
    // absentValue fills the levels that stay absent (NaN for yields).
    static BoundSet fromValues(const std::vector<double>& values, double absentValue = 0.0);
    // (name, value) of the present levels, in ascending order of the names, for the given names of
    // the lower, middle and upper levels; NaN values are left out when skipNaN.
    std::vector<std::pair<std::string, double>> table(const char* lowerName, const char* middleName,
                                                      const char* upperName, bool skipNaN) const;
};

// The trade of one structured product: the definition's package name, the trade's dates, levels,
// market inputs, Monte Carlo settings and its named values. Named texts, numbers and dates are
// keyed by lower-case names. The LocalVol and the curve are shared, never changed.
struct ProductTradeData {
    std::string name;
    std::int32_t assetType = 0;
    Date referenceDate, startDate, endDate, expiryDate, premiumDate;
    double initialPrice = 0.0;
    BoundSet barriers;
    BoundSet strikes;
    BoundSet yields = BoundSet::fromValues({}, std::numeric_limits<double>::quiet_NaN());
    double notional = 0.0;
    double participationRate = std::numeric_limits<double>::quiet_NaN();
    boost::shared_ptr<const LocalVol> localVol;
    boost::shared_ptr<const YieldCurve> yieldCurve;
    Calendar calendar;
    std::int32_t modelType = 4;
    double volatility = 0.0;
    std::int32_t numSimulations = 10000;
    std::int32_t direction = -1;
    double rate = 0.0;             // risk-free zero rate to expiry
    double underlyingRate = 0.0;
    DayCounter dayCounter;
    std::map<Date, double> fixings;
    std::vector<double> shockedParams;
    std::int32_t logLevel = 4;
    std::map<std::string, std::string> texts;
    std::map<std::string, double> numbers;
    std::map<std::string, Date> dates;

    // "valuationspot" when positive and finite, else the initial price.
    double valuationSpot() const;
    // The named number of the lower-cased name; NaN when absent.
    double variableValue(const std::string& name) const;
    // One date token of a script: a serial from 367 to 109574 (optional sign, digits only), a
    // built-in date name with or without "@", a named date, a named text read as a date; else null.
    Date resolveDateToken(const std::string& token) const;
};
using ProductInputs = ProductTradeData;

// a-z, A-Z, 0-9 and "_".
bool isIdentifierCharacter(char c);
// True for a blank or any printable ASCII punctuation other than "_".
bool hasOperatorCharacter(const std::string& text);
inline bool hasNonIdentifierChar(const std::string& text) { return hasOperatorCharacter(text); }
// Whether a script text refers to the (lower-cased) name: "@name", "name()" or the name standing
// alone between characters outside 0-9, a-z and "_".
bool scriptMentions(const std::string& text, const std::string& name);
inline bool isMentionedInScripts(const std::string& text, const std::string& name) {
    return scriptMentions(text, name);
}
// Both texts equal after lower-casing.
bool sameProductName(const std::string& a, const std::string& b);

// A calendar whose process holiday table is loaded, with the trade's "calendar" text added as a
// centre (an unknown centre leaves it without holidays).
Calendar tradeCalendar(const ProductTradeData& trade);
// A copy of the calendar with the centre added from the loaded holiday table.
Calendar calendarWithCentre(const Calendar& calendar, const std::string& code);
// The reference date advanced by the period, rolled Following on the calendar.
Date horizonDate(const Date& referenceDate, const Period& horizon, const Calendar& calendar);

// The dates of a fixing-date list "[20240115, 45000, \"2024-03-15\"]". Never throws: an element
// that reads as no date is dropped; a text that is not a bracketed list gives no dates.
std::vector<Date> ParseFixingDates(const std::string& text);
// One element: eight digits are a date text, a number rounding into 30000 .. 109207 a spreadsheet
// serial, anything else a date text. Appends the date and returns true, or returns false.
bool ParseFixingDateElement(const std::string& text, std::vector<Date>& dates);

} // namespace kez
