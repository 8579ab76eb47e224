/*
 * Pins the text forms that the persistence code uses for single values and for flat lists of
 * strings. Numbers, integers, sizes and booleans are checked first, then the containers built from
 * them, mostly by comparing the exact list and reading it back. The last test feeds in malformed
 * lists and tells layout errors, std::invalid_argument, from a bad value text,
 * boost::bad_lexical_cast.
 */
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <limits>

#include "kez/persistence/ValueEncoding.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace value_encoding_test {

namespace {

using kez::NumberToText;
using kez::TextToNumber;

// The sign bit of this NaN is clear, so -kNaN has it set; that is how the cases below get both
// "nan" and "-nan".
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The text serves twice: as the output expected for the value and as the input that must read back
// to it.
struct NumberText {
    double value;
    const char* text;
};

class NumberTextTest : public ::testing::TestWithParam<NumberText> {};

// Expected texts are C's "%.17g": 0.1 is 0x3FB999999999999A = 0.1000000000000000055511151231257827...,
// so 17 significant digits round to ...0001; 1e-5 likewise reads 1.0000000000000001e-05.
TEST_P(NumberTextTest, PrintsSeventeenSignificantDigitsAndReadsBackExactly) {
    const auto& c = GetParam();
    EXPECT_EQ(NumberToText(c.value), c.text);
    const double back = TextToNumber(c.text);
    // NaN is unequal even to itself, so it needs its own check. The sign bit is compared in both
    // branches because == cannot tell -0.0 from 0.0.
    if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(back));
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    } else {
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    }
}

// The cases sit on the edges of %.17g, which turns to exponent form when the exponent is below -4
// or at least 17: 1e16 prints all its digits, 1e17 does not, and 0.00001 has exponent -5.
// 4.94e-324 is the smallest subnormal double.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberTextTest,
    ::testing::Values(NumberText{1.0, "1"}, NumberText{0.25, "0.25"}, NumberText{0.1, "0.10000000000000001"},
                      NumberText{0.00001, "1.0000000000000001e-05"}, NumberText{1e20, "1e+20"},
                      NumberText{45291.0, "45291"}, NumberText{-2.5, "-2.5"}, NumberText{-0.0, "-0"},
                      NumberText{1e16, "10000000000000000"}, NumberText{1e17, "1e+17"},
                      NumberText{4.9406564584124654e-324, "4.9406564584124654e-324"},
                      NumberText{kNaN, "nan"}, NumberText{-kNaN, "-nan"}, NumberText{kInf, "inf"},
                      NumberText{-kInf, "-inf"}));

TEST(ValueEncoding, StrictNumberReadingRefusesWhatIsNotOneWholeNumber) {
    // C's strtod would take " 1.5" and "0x10" whole and stop early in "1.5 " or "1,5"; the strict
    // reader must refuse them all. The quotes in the failure message make empty and padded texts
    // visible.
    for (const char* bad : {"", " 1.5", "1.5 ", "1e", "1E", "1e+", "2-", "abc", "1,5", "0x10"})
        EXPECT_THROW(TextToNumber(bad), boost::bad_lexical_cast) << '"' << bad << '"';
    EXPECT_TRUE(std::isinf(TextToNumber("-Infinity")));
    EXPECT_TRUE(std::isnan(TextToNumber("NaN")));
}

TEST(ValueEncoding, LenientNumberReadingTakesTheLeadingNumber) {
    EXPECT_EQ(kez::TextToNumberLenient("2.5abc"), 2.5);
    // Leading blanks are skipped and the exponent belongs to the number: -3e2 is -300, and reading
    // stops at x. Text with no leading number gives 0 instead of throwing.
    EXPECT_EQ(kez::TextToNumberLenient("  -3e2x"), -300.0);
    EXPECT_EQ(kez::TextToNumberLenient("abc"), 0.0);
    EXPECT_EQ(kez::TextToNumberLenient(""), 0.0);
}

TEST(ValueEncoding, IntegersAndSizesAreStrictDecimal) {
    EXPECT_EQ(kez::IntegerToText(-42), "-42");
    EXPECT_EQ(kez::TextToInteger("-2147483648"), std::numeric_limits<std::int32_t>::min());
    // One past the largest 32-bit integer, 2147483647, so it must throw rather than wrap.
    EXPECT_THROW(kez::TextToInteger("2147483648"), boost::bad_lexical_cast);
    EXPECT_THROW(kez::TextToInteger("1.0"), boost::bad_lexical_cast);
    EXPECT_EQ(kez::SizeToText(18446744073709551615ull), "18446744073709551615");
    EXPECT_EQ(kez::TextToSize("18446744073709551615"), 18446744073709551615ull);
    // A plain lexical_cast to an unsigned type accepts "-1" and wraps it to the largest value, so
    // the refusal of signs is checked on its own. The last case is 2^64, one more than the largest
    // size.
    EXPECT_THROW(kez::TextToSize("-1"), boost::bad_lexical_cast);
    EXPECT_THROW(kez::TextToSize("+1"), boost::bad_lexical_cast);
    EXPECT_THROW(kez::TextToSize("18446744073709551616"), boost::bad_lexical_cast);
}

TEST(ValueEncoding, FlatBooleansAreYOrN) {
    EXPECT_EQ(kez::BooleanToFlatText(true), "Y");
    EXPECT_EQ(kez::BooleanToFlatText(false), "N");
    // Only the first text counts, and only a capital "Y" is true. Anything else, even an empty
    // list, reads as false without an error.
    EXPECT_TRUE(kez::FlatListToBoolean({"Y", "N"}));
    EXPECT_FALSE(kez::FlatListToBoolean({"y"}));
    EXPECT_FALSE(kez::FlatListToBoolean({"true"}));
    EXPECT_FALSE(kez::FlatListToBoolean({}));
}

TEST(FlatList, VectorsAndMapsRoundTripInTheirLayout) {
    const std::vector<double> v{1, 0.1, -kInf};
    const auto flat = kez::VectorToFlatList(v);
    EXPECT_EQ(flat, (std::vector<std::string>{"1", "0.10000000000000001", "-inf"}));
    EXPECT_EQ(kez::FlatListToVector<double>(flat), v);

    const std::vector<bool> flags{true, false};
    EXPECT_EQ(kez::VectorToFlatList(flags), (std::vector<std::string>{"Y", "N"}));
    EXPECT_EQ(kez::FlatListToVector<bool>({"Y", "N"}), flags);

    // Keys and values alternate in the map's own order, so 0.25 comes first although it is listed
    // second here.
    const std::map<double, std::string> byNumber{{2.0, "b"}, {0.25, "a"}};
    const auto flatByNumber = kez::MapToFlatList(byNumber);
    EXPECT_EQ(flatByNumber, (std::vector<std::string>{"0.25", "a", "2", "b"}));
    EXPECT_EQ((kez::FlatListToMap<std::map<double, std::string>>(flatByNumber)), byNumber);

    const std::map<std::string, double> byText{{"x", 1.5}, {"a.b", -1}};
    EXPECT_EQ((kez::FlatListToMap<std::map<std::string, double>>(kez::MapToFlatList(byText))), byText);
}

TEST(FlatList, NestedContainersArePrecededByTheirCount) {
    // Each row is its count followed by its values: "2" 1 2, then "0", then "1" 3. The number of
    // rows is not stored, so the reader goes on until the texts run out.
    const std::vector<std::vector<double>> m{{1, 2}, {}, {3}};
    const auto flat = kez::MatrixToFlatList(m);
    EXPECT_EQ(flat, (std::vector<std::string>{"2", "1", "2", "0", "1", "3"}));
    EXPECT_EQ(kez::FlatListToMatrix(flat), m);

    // The outer map has no count, but each nested level has one: "EUR" holds 2 entries, "1Y" holds
    // 2 pairs and "2Y" none. The repeated "x" must survive, so the innermost level cannot be read
    // into a map with unique keys.
    const kez::NamedNumberListMapMap nested{{"EUR", {{"1Y", {{"x", 1}, {"x", 2}}}, {"2Y", {}}}}};
    const auto flatNested = kez::MapToFlatList(nested);
    EXPECT_EQ(flatNested,
              (std::vector<std::string>{"EUR", "2", "1Y", "2", "x", "1", "x", "2", "2Y", "0"}));
    EXPECT_EQ(kez::FlatListToMap<kez::NamedNumberListMapMap>(flatNested), nested);

    // The empty string between "p" and "q" is an element like the others and is included in the
    // count of 3.
    const std::map<std::string, std::vector<std::string>> lists{{"a", {"p", "", "q"}}, {"b", {}}};
    const auto flatLists = kez::MapToFlatList(lists);
    EXPECT_EQ(flatLists, (std::vector<std::string>{"a", "3", "p", "", "q", "b", "0"}));
    EXPECT_EQ((kez::FlatListToMap<std::map<std::string, std::vector<std::string>>>(flatLists)), lists);
}

TEST(FlatList, MalformedListsFailBeforeAllocating) {
    // A count larger than the texts that follow is refused outright, whatever its size.
    EXPECT_THROW(kez::FlatListToMatrix({"3", "1", "2"}), std::invalid_argument);
    // The count is 2^64 - 1, which would be ruinous if storage were reserved before comparing it
    // with the one text left.
    EXPECT_THROW(kez::FlatListToMatrix({"18446744073709551615", "1"}), std::invalid_argument);
    // A count that is no valid size is reported as a malformed list, not with the bad_lexical_cast
    // that TextToSize itself throws for "-1".
    EXPECT_THROW(kez::FlatListToMatrix({"-1"}), std::invalid_argument);
    EXPECT_THROW(kez::FlatListToMatrix({"x"}), std::invalid_argument);
    // The key "y" has no value after it, so an odd number of texts is refused.
    EXPECT_THROW(kez::FlatListToMap<kez::NamedNumberList>({"x", "1", "y"}), std::invalid_argument);
    EXPECT_THROW((kez::FlatListToMap<std::map<std::string, double>>({"x", "bad"})), boost::bad_lexical_cast);
    // The count is in pairs, not texts: 2 pairs need four texts and only two follow, although 2 is
    // not more than the texts left.
    EXPECT_THROW(kez::FlatListToMap<kez::NamedNumberListMap>({"k", "2", "x", "1"}), std::invalid_argument);
    // NaN is neither less nor greater than any key, which breaks the ordering std::map relies on,
    // so it is refused as a key.
    EXPECT_THROW((kez::FlatListToMap<std::map<double, std::string>>({"nan", "a"})), std::invalid_argument);
}

} // namespace

}  // namespace value_encoding_test
}  // namespace
