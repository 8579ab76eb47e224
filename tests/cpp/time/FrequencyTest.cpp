/*
 * Checks the conversions between Frequency values, their names, free text and index tags, by
 * comparing results with literal tables. The three conversions accept different sets: 366 has a
 * name but fails the integer check, 260 passes that check but has no name, and text can yield
 * negative month counts that both others reject. Rejected input must raise an error whose message
 * quotes the value or the normalised text.
 */
#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Frequency.hpp"
#include "support/Expect.hpp"

#include <functional>
#include <string>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace frequency_test {

namespace {

using kez::Frequency;

using kez_test::errorMessage;

TEST(Frequency, NamesReadBack) {
    const std::pair<int, const char*> named[] = {
        {-1, "NoFrequency"}, {0, "Once"},      {1, "Annual"},     {2, "Semiannual"}, {3, "EveryFourthMonth"},
        {4, "Quarterly"},    {6, "Bimonthly"}, {12, "Monthly"},   {13, "Fourweekly"}, {26, "Biweekly"},
        {52, "Weekly"},      {365, "Daily"},   {366, "Continuous"}};
    for (const auto& [value, name] : named) {
        EXPECT_EQ(kez::FrequencyToString(static_cast<Frequency>(value)), name);
        // The trailing name identifies the failing row, since the values alone would not show
        // which text was read.
        EXPECT_EQ(kez::stringToFrequency(name), value) << name;
    }
}

TEST(Frequency, CheckedValues) {
    for (int v : {-1, 0, 1, 2, 3, 4, 6, 12, 13, 26, 52, 260, 365}) EXPECT_EQ(kez::longToFrequency(v), v);
    // 366 is refused here although it reads back as "Continuous", and -5 although
    // stringToFrequency returns it for "5m".
    for (int v : {366, 5, -5, 7, 100})
        EXPECT_EQ(errorMessage([&] { kez::longToFrequency(v); }),
                  "'" + std::to_string(v) + "' is an invalid Frequency");
    // 260 has no name, so it cannot join the round-trip table above.
    for (int v : {260, 5, -5})
        EXPECT_EQ(errorMessage([&] { kez::FrequencyToString(static_cast<Frequency>(v)); }),
                  "'" + std::to_string(v) + "' is an invalid Frequency");
    EXPECT_NE(kez_test::errorWhat([] { kez::longToFrequency(366); }).find("kez::longToFrequency"), std::string::npos);
}

struct TextCase {
    const char* text;
    int value;
};
class FrequencyText : public ::testing::TestWithParam<TextCase> {};
TEST_P(FrequencyText, Reads) { EXPECT_EQ(kez::stringToFrequency(GetParam().text), GetParam().value) << GetParam().text; }
// Months with no matching frequency come back negated, so "5m" gives -5 and "11m" gives -11, while
// "4m" gives 3. Day counts allow some slack: "90" and "91d" both give 4. Blank text gives -1 and
// raises no error.
INSTANTIATE_TEST_SUITE_P(
    Table, FrequencyText,
    ::testing::Values(TextCase{"  Quarterly ", 4}, TextCase{"QUARTERLY", 4}, TextCase{"3M", 4}, TextCase{"3months", 4},
                      TextCase{"90", 4}, TextCase{"91d", 4}, TextCase{"12m", 1}, TextCase{"12months", 1},
                      TextCase{"1y", 1}, TextCase{"1year", 1}, TextCase{"2y", 0}, TextCase{"10Y", 0},
                      TextCase{"30 y", 0}, TextCase{"1m", 12}, TextCase{"11m", -11}, TextCase{"9m", -9},
                      TextCase{"8m", -8}, TextCase{"5m", -5}, TextCase{"182d", 2}, TextCase{"180", 2},
                      TextCase{"30", 12}, TextCase{"30/360", 12}, TextCase{"28d", 13}, TextCase{"1d", 365},
                      TextCase{"1day", 365}, TextCase{"2d", 260}, TextCase{"2days", 260},
                      TextCase{"2 business day", 260}, TextCase{"+2 business day", 260},
                      TextCase{"1 business day", 365}, TextCase{"", -1}, TextCase{"   ", -1}, TextCase{"cont", 366},
                      TextCase{"zero coupon", 0}, TextCase{"2w", 26}, TextCase{"4m", 3}, TextCase{"S", 2}));

TEST(Frequency, UnknownTextsQuoteTheNormalisedText) {
    // One day past "91d", which still reads as quarterly.
    EXPECT_EQ(errorMessage([] { kez::stringToFrequency("92d"); }), "'92d' is an invalid Frequency");
    EXPECT_EQ(errorMessage([] { kez::stringToFrequency(" X "); }), "'x' is an invalid Frequency");
    EXPECT_EQ(kez::stringToFrequency("1yx"), kez::Annual); // a prefix match, not an error
    // The minus sign stays in the quoted text and is an error, unlike the plus in "+2 business
    // day".
    EXPECT_EQ(errorMessage([] { kez::stringToFrequency("-2y"); }), "'-2y' is an invalid Frequency");
}

TEST(Frequency, IndexTags) {
    EXPECT_EQ(kez::frequencyIndexTag(kez::Semiannual), "6m");
    EXPECT_EQ(kez::frequencyIndexTag(kez::Quarterly), "3m");
    EXPECT_EQ(kez::frequencyIndexTag(kez::Monthly), "1m");
    EXPECT_EQ(kez::frequencyIndexTag(kez::Daily), "ois");
    EXPECT_EQ(kez::frequencyIndexTag(kez::Annual), "std");
}

} // namespace

}  // namespace frequency_test
}  // namespace
