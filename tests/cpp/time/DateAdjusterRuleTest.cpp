/*
 * Checks that rule texts read as the expected rules, that rule names survive a round trip, and
 * that unknown texts are refused with a message quoting them. The parameterised table covers
 * spellings accepted on input, while the two plain tests tie the writer to the reader and look at
 * the error.
 */
#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "support/Expect.hpp"

#include <string>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace date_adjuster_rule_test {

namespace {

// The rule is kept as a plain int, which compares with the returned enumerator through its
// implicit conversion.
struct RuleCase {
    const char* text;
    int rule;
};
class RuleText : public ::testing::TestWithParam<RuleCase> {};
TEST_P(RuleText, Reads) { EXPECT_EQ(kez::stringToDateAdjusterRule(GetParam().text), GetParam().rule) << GetParam().text; }
INSTANTIATE_TEST_SUITE_P(
    Table, RuleText,
    ::testing::Values(RuleCase{"Modified Following", 2}, RuleCase{" MODIFIEDFOLLOWING ", 2}, RuleCase{"ModFol", 2},
                      RuleCase{"MF", 2}, RuleCase{"modfl", 2}, RuleCase{"Modified Preceding", 3}, RuleCase{"MP", 3},
                      RuleCase{"PREC EOM", 3}, RuleCase{"modpr", 3}, RuleCase{"F", 0}, RuleCase{"fol", 0},
                      RuleCase{"FOLLOWING", 0}, RuleCase{"next business day", 0}, RuleCase{"calendar days", 0},
                      RuleCase{"P", 1}, RuleCase{"pre", 1}, RuleCase{"Previous", 1}, RuleCase{"", 5},
                      RuleCase{"   ", 5}, RuleCase{"None", 5}, RuleCase{"Unadjusted", 5}, RuleCase{"Actual", 5},
                      RuleCase{"Indifferent", 5}, RuleCase{"anniversary", 5}, RuleCase{"unadj", 5},
                      RuleCase{"IMM", 4}, RuleCase{"immediate", 4}, RuleCase{"LME", 6}));

TEST(DateAdjusterRule, NamesReadBackToTheSameRule) {
    // The loop covers 0 to 6 and 7 is asserted below to have no name of its own, so adding a rule
    // means moving both.
    for (int r = 0; r <= 6; ++r) {
        const auto rule = static_cast<kez::DateAdjusterRule>(r);
        EXPECT_EQ(kez::stringToDateAdjusterRule(kez::DateAdjusterRuleToString(rule)), rule);
    }
    EXPECT_EQ(kez::DateAdjusterRuleToString(kez::LME), "LME");
    EXPECT_EQ(kez::DateAdjusterRuleToString(kez::ModifiedPreceding), "ModifiedPreceding");
    // Values outside the range fall back to "Actual", which the table above reads as 5, so they do
    // not round-trip.
    EXPECT_EQ(kez::DateAdjusterRuleToString(static_cast<kez::DateAdjusterRule>(7)), "Actual");
    EXPECT_EQ(kez::DateAdjusterRuleToString(static_cast<kez::DateAdjusterRule>(-1)), "Actual");
}

TEST(DateAdjusterRule, UnknownTextsQuoteTheNormalisedText) {
    // Blanks are trimmed and case is folded before quoting, so " XYZ " is quoted as 'xyz'. A tab
    // is kept, so "\tfollowing" is refused although "FOLLOWING" reads as 0.
    for (const char* text : {"modified", "prec", "following eom", "\tfollowing", " XYZ "}) {
        const kez::Error e = kez_test::errorOf([&] { kez::stringToDateAdjusterRule(text); });
        std::string normalised = text;
        if (normalised == " XYZ ") normalised = "xyz";
        EXPECT_EQ(e.message(), "'" + normalised + "' is an invalid date rolling convention") << text;
        EXPECT_NE(std::string(e.what()).find("kez::Calendar::stringToDateAdjusterRule"), std::string::npos);
    }
}

} // namespace

}  // namespace date_adjuster_rule_test
}  // namespace
