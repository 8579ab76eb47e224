#pragma once

#include <string>

namespace kez {

class Date;
struct ProductTradeData;

// Replaces every occurrence left to right; the search goes on behind each inserted text, so a
// replacement holding the search text is not replaced again. An empty search text changes nothing.
void replaceAllInPlace(std::string& text, const std::string& from, const std::string& to);
std::string replacedCopy(std::string text, const std::string& from, const std::string& to);

// Numbers written into payoff scripts: fixed point, six decimals, whatever the process locale.
std::string scriptNumberText(double value);

// A trade text written into a payoff script must be one number or one name, so that a field
// cannot add statements to the script: returns the text, or throws std::runtime_error
// "Text field '<name>' cannot be written into a payoff script".
const std::string& checkedScriptText(const std::string& name, const std::string& value);

// Writes the trade's notional, barrier, strike and yield levels, participation rate and named
// texts into their "@" placeholders; placeholders without a value stay.
std::string substituteFieldPlaceholders(const std::string& script, const ProductTradeData& trade);

// Rewrites the date expressions of one event's script: currentDate(), the trade's dates by name,
// monthsBetween, daysBetween and t() become numbers. Throws std::runtime_error for a count whose
// dates do not resolve and for more than 1000 counts of one function in the text.
std::string preprocessDateExpressions(const std::string& script, const Date& eventDate,
                                      const ProductTradeData& trade);

} // namespace kez
