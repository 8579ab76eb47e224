#pragma once

#include <cstdint>
#include <string>

namespace kez {

// How a date that is not a business day is moved to one. The numbers are part of the external
// interface (Python passes them as integers); Calendar::Adjust refuses any other value.
enum DateAdjusterRule : std::int32_t {
    Following = 0,
    Preceding = 1,
    ModifiedFollowing = 2,
    ModifiedPreceding = 3,
    IMM = 4,
    Actual = 5,
    LME = 6
};

// The rule's name; values outside 0..6 give "Actual". Never fails.
std::string DateAdjusterRuleToString(DateAdjusterRule rule);
// The forgiving reader behind Calendar::stringToDateAdjusterRule.
DateAdjusterRule stringToDateAdjusterRule(const std::string& text);

} // namespace kez
