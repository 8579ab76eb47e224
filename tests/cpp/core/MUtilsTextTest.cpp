/*
 * Checks the text helpers of kez and kez::MUtils: case mapping, trimming, splitting, replacing,
 * duplicate detection, number formatting and currency pairs. Splitting and pair recognition are
 * table-driven, with one struct per table row and one parameterised suite per function. The rest
 * are plain tests on literals, and the number test switches the process locale and puts it back.
 */
#include <gtest/gtest.h>

#include "kez/time/MUtils.hpp"
#include "support/Expect.hpp"

#include <clocale>
#include <string>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace m_utils_text_test {

namespace {

using kez::MUtils;
using Strings = std::vector<std::string>;

// The byte \xC4 must come through unchanged; a mapping that used a Latin-1 locale would turn it
// into \xE4.
TEST(MUtilsText, CaseMappingIsAsciiOnly) {
    EXPECT_EQ(kez::toLower("AbC-1\xC4"), "abc-1\xC4");
    EXPECT_EQ(kez::toUpper("usd/cny"), "USD/CNY");
    EXPECT_EQ(MUtils::toLower("MoDiFiEd"), "modified");
}

// trimBlanks strips spaces only and stops at the first other character, so a tab shields whatever
// lies behind it. trim also removes tabs, carriage returns and line feeds.
TEST(MUtilsText, TrimmingSets) {
    EXPECT_EQ(kez::trimBlanks("  a b \t "), "a b \t");
    EXPECT_EQ(kez::trimBlanks("\ta "), "\ta");
    EXPECT_EQ(MUtils::trim(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(MUtils::trim(" \t\r\n"), "");
    EXPECT_EQ(MUtils::trim(""), "");
}

struct SplitCase {
    std::string text;
    std::string delimiters;
    Strings expected;
};

class SplitByAny : public ::testing::TestWithParam<SplitCase> {};
// Each character of the delimiter text separates on its own. In 2024/01//15 the double slash
// encloses an empty piece, which is dropped. Pieces keep their spaces, as " a " shows.
TEST_P(SplitByAny, DropsEmptyPieces) {
    EXPECT_EQ(kez::splitByAny(GetParam().text, GetParam().delimiters), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, SplitByAny,
                         ::testing::Values(SplitCase{"2024/01//15", "/-", {"2024", "01", "15"}},
                                           SplitCase{"/", "/-", {}}, SplitCase{"", ",", {}},
                                           SplitCase{" a ,b", ",", {" a ", "b"}},
                                           SplitCase{"USD GBP,EUR", ", ", {"USD", "GBP", "EUR"}}));

class SplitAndTrim : public ::testing::TestWithParam<SplitCase> {};
// Blankness is judged after trimming: " USD / CNY ,, " cuts into " USD ", " CNY ", an empty piece
// and a single space, and only the first two survive.
TEST_P(SplitAndTrim, TrimsAndDropsBlankPieces) {
    EXPECT_EQ(MUtils::splitAndTrim(GetParam().text, GetParam().delimiters), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, SplitAndTrim,
                         ::testing::Values(SplitCase{" USD / CNY ,, ", "/,", {"USD", "CNY"}},
                                           SplitCase{"\t,\n", ",", {}}, SplitCase{"a", ",", {"a"}}));

struct CodesCase {
    std::string text;
    Strings expected;
};
class SplitString : public ::testing::TestWithParam<CodesCase> {};
// The length is tested on the raw text: exactly six characters are cut three and three, anything
// else is split at separators and trimmed. " EUR " has five characters and so gives EUR.
TEST_P(SplitString, ReadsCodeLists) { EXPECT_EQ(MUtils::splitString(GetParam().text), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Cases, SplitString,
                         ::testing::Values(CodesCase{"EURUSD", {"EUR", "USD"}}, CodesCase{"EUR", {"EUR"}},
                                           CodesCase{"EUR;USD|JPY", {"EUR", "USD", "JPY"}},
                                           CodesCase{"  ", {}}, CodesCase{"", {}},
                                           // six characters but not a pair: cut all the same, untrimmed
                                           CodesCase{" eurus", {" eu", "rus"}},
                                           CodesCase{" EUR ", {"EUR"}}));

TEST(MUtilsText, RemoveAndReplace) {
    EXPECT_EQ(MUtils::removeChar("2024-01-15", '-'), "20240115");
    // Inserted text is not searched again; otherwise replacing a by aa would never end.
    EXPECT_EQ(MUtils::replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(MUtils::replaceAll("a.b.c", ".", ""), "abc");
    // Matches are taken from the left and do not overlap: aba becomes x and the remaining b stays.
    EXPECT_EQ(MUtils::replaceAll("abab", "aba", "x"), "xb");
    EXPECT_EQ(MUtils::replaceAll("abc", "", "x"), "abc");
}

// The check rewrites the caller's vector in place, trimmed and in upper case. The rewriting also
// holds when it raises: x, which stands behind the duplicates, still comes out as X.
TEST(MUtilsText, DuplicatesFoundAfterNormalisation) {
    Strings ok{" 25d", "10d ", "ATM"};
    EXPECT_NO_THROW(MUtils::checkNoDuplicates(ok));
    EXPECT_EQ(ok, (Strings{"25D", "10D", "ATM"}));

    Strings dup{"25d ", "25D", "x"};
    EXPECT_EQ(kez_test::bareText([&] { MUtils::checkNoDuplicates(dup); }),
              "Error: Duplicate strings exist in the vector.");
    EXPECT_EQ(dup, (Strings{"25D", "25D", "X"}));
}

TEST(MUtilsText, NumberFormatsIgnoreLocale) {
    // A comma-decimal locale, when present, must not leak into the texts.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because the text setlocale returns may be overwritten by the next call to it.
    const std::string saved = previous ? previous : "C";
    // If the locale is not installed, the call returns null and changes nothing, and the checks
    // then run under the previous one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(MUtils::joinValues({1, 0.5, 1e-7}), "1,0.5,1e-07");
    EXPECT_EQ(MUtils::joinValues({}), "");
    // Six significant digits are kept, so 1234567 loses its last digit to rounding.
    EXPECT_EQ(MUtils::joinValues({1234567.0}), "1.23457e+06");
    EXPECT_EQ(MUtils::formatFixed2(25, 'C'), "25.00C");
    // -0.125 is exact in binary and lies halfway between two results; the tie goes to the even
    // digit, giving -0.12.
    EXPECT_EQ(MUtils::formatFixed2(-0.125, 'P'), "-0.12P");
    // The locale belongs to the whole process. The checks above are EXPECTs, which do not return
    // on failure, so this line is still reached.
    std::setlocale(LC_ALL, saved.c_str());
}

struct PairCase {
    std::string text;
    bool isPair;
    std::string base;
    std::string quote;
};
class CurrencyPair : public ::testing::TestWithParam<PairCase> {};
// Six letters are needed, with at most one slash among the accepted forms. A slash decides the
// cut, so AB/CDEF gives AB and CDEF, while without one the text is cut after three letters. Outer
// spaces are dropped but a leading tab is not, and the case of the letters is kept.
TEST_P(CurrencyPair, RecognisesAndCuts) {
    const auto& c = GetParam();
    EXPECT_EQ(MUtils::isCurrencyPair(c.text), c.isPair);
    EXPECT_EQ(MUtils::baseCurrency(c.text), c.base);
    EXPECT_EQ(MUtils::quoteCurrency(c.text), c.quote);
}
INSTANTIATE_TEST_SUITE_P(Cases, CurrencyPair,
                         ::testing::Values(PairCase{" USDCNY ", true, "USD", "CNY"},
                                           PairCase{"USD/CNY", true, "USD", "CNY"},
                                           PairCase{"usdcny", true, "usd", "cny"},
                                           PairCase{"AB/CDEF", true, "AB", "CDEF"},
                                           PairCase{"A/B/CDE", false, "", ""},
                                           PairCase{"US/CNY", false, "", ""},
                                           PairCase{"USD1NY", false, "", ""},
                                           PairCase{"USDCNH1", false, "", ""},
                                           PairCase{"\tUSDCNY", false, "", ""},
                                           PairCase{"", false, "", ""}));

} // namespace

}  // namespace m_utils_text_test
}  // namespace
