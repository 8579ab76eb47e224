/*
 * Converts date-rolling rules to names and free text back to rules. The reader normalises its text
 * once, then runs an ordered chain of listed spellings and substring searches in which the first
 * match wins, and unmatched text raises an error. Every name the writer returns reads back as the
 * same rule.
 */
#include "kez/time/DateAdjusterRule.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/time/WordMatch.hpp"

namespace kez {

using detail::isOneOf;

namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

} // namespace

std::string DateAdjusterRuleToString(DateAdjusterRule rule) {
    switch (rule) {
    case Following: return "Following";
    case Preceding: return "Preceding";
    case ModifiedFollowing: return "ModifiedFollowing";
    case ModifiedPreceding: return "ModifiedPreceding";
    case IMM: return "IMM";
    // Its own name, so that a rule written out and read back stays LME.
    case LME: return "LME";
    case Actual: break;
    }
    return "Actual";
}

DateAdjusterRule stringToDateAdjusterRule(const std::string& text) {
    const std::string t = trimBlanks(toLower(text));
    if (isOneOf(t, {"following", "fol", "f"})) return Following;
    // Found anywhere in the text, these decide before the later tests: "next imm" gives Following,
    // not IMM.
    if (contains(t, "next") || contains(t, "cal")) return Following;
    if (isOneOf(t, {"preceding", "pre", "p", "previous"})) return Preceding;
    // Spellings with "modified" do not contain "modf", so the search below misses them and the
    // list has to name them.
    if (isOneOf(t, {"modifiedfollowing", "modified following", "modfollowing", "modifiedfol", "modfol", "mf"}) ||
        contains(t, "modf"))
        return ModifiedFollowing;
    if (isOneOf(t, {"modifiedpreceding", "modified preceding", "modpreceding", "modifiedpre", "modpre", "mp"}) ||
        contains(t, "modp") || contains(t, "prec eom"))
        return ModifiedPreceding;
    if (contains(t, "imm")) return IMM;
    if (contains(t, "lme")) return LME;
    if (isOneOf(t, {"none", "unadjusted", "actual", "indifferent", ""})) return Actual;
    if (contains(t, "anniv") || contains(t, "unadj")) return Actual;
    KEZ_FAIL_IN("kez::Calendar::stringToDateAdjusterRule", "'", t, "' is an invalid date rolling convention");
}

} // namespace kez
