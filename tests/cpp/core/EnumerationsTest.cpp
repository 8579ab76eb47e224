/*
 * Checks the conversions between enumeration values and texts with four tables: members with their
 * printed texts, further accepted texts, refused texts, and numbers outside the members. The
 * constants below wrap each converter as a Parser or a Printer, so that one table can mix
 * enumerations and give their values as plain integers. A parameterised test receives the rows of
 * its table one at a time, and the row's name becomes part of the test's name. A new member
 * belongs in the first table and its other spellings in the second, and its number must then no
 * longer be listed in the last.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kez/core/Enumerations.hpp"
#include "support/EnumerationCases.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace enumerations_test {

namespace {

using kez_test::AliasCase;
using kez_test::MemberCase;
using kez_test::Parser;
using kez_test::parser;
using kez_test::Printer;
using kez_test::printer;
using kez_test::upper;

// Wrapping hides the enumeration's own type: the tests compare what a Parser returns with a plain
// number, for example the result for "pay" with -1.
const Parser payReceive = parser(kez::stringToPayReceiveType);
const Parser payment = parser(kez::stringToPaymentType);
const Parser stubMethod = parser(kez::stringToRateStubMethod);
const Parser stub = parser(kez::stringToRateStub);
const Parser compounding = parser(kez::stringToCompoundingType);
const Parser rounding = parser(kez::stringToRoundingType);
// The past-fixing rows run the InterpolationType converters, here and in printPastFixing.
const Parser pastFixing = parser(kez::stringToInterpolationType);

// A Printer goes the other way and takes a plain number, so the tables can also pass it values
// that no member has, such as 9 for a stub.
const Printer printPayReceive = printer(kez::PayReceiveTypeToString);
const Printer printPayment = printer(kez::PaymentTypeToString);
const Printer printStubMethod = printer(kez::RateStubMethodToString);
const Printer printStub = printer(kez::RateStubToString);
const Printer printCompounding = printer(kez::CompoundingTypeToString);
const Printer printRounding = printer(kez::RoundingTypeToString);
const Printer printPastFixing = printer(kez::InterpolationTypeToString);
// Asset classes and averaging methods have a printer here but no parser, so their rows carry
// nullptr in the parser's place.
const Printer printAssetClass = printer(kez::AssetClassToString);
const Printer printAveraging = printer(kez::AveragingMethodToString);

// ---------------------------------------------------------------------------------------------
// Every member prints as its table text, and that text (in any case, with blanks) reads back.

class EnumerationMember : public ::testing::TestWithParam<MemberCase> {};

// Starts from the number and the text of a row: printing must give the text exactly, and each
// altered form of the text must lead back to the same number.
TEST_P(EnumerationMember, PrintsItsTextAndReadsItBack) {
    const MemberCase& c = GetParam();
    EXPECT_EQ(c.print(c.value), c.text);
    // Rows without a parser are checked for printing alone.
    if (c.parse) {
        EXPECT_EQ(c.parse(c.text), c.value);
        // This adds a check only where the table text has small letters: "pay" becomes "PAY",
        // while "(I+M)@I" stays as it is.
        EXPECT_EQ(c.parse(upper(c.text)), c.value);
        // Two blanks before and one after, so "pay" is passed as "  pay " and has to be trimmed on
        // both sides.
        EXPECT_EQ(c.parse("  " + std::string(c.text) + " "), c.value);
    }
}

// The columns are the test's name, the printer, the parser or nullptr, the number and the printed
// text. The same text can belong to several enumerations, as "none" does for stubs, compounding,
// rounding and past fixing, so a row must pair the printer and the parser of one enumeration.
std::vector<MemberCase> memberCases() {
    // The numbers are written out and do not follow from a row's place, because the members have
    // gaps: compounding goes from 6 to 8, rounding from 32 to 1001 and from 1008 to 10000.
    return {
        {"AssetForex", printAssetClass, nullptr, 1, "Forex"},
        {"AssetEquity", printAssetClass, nullptr, 2, "Equity"},
        {"AssetFuture", printAssetClass, nullptr, 3, "Future"},
        {"AssetInterest", printAssetClass, nullptr, 4, "Interest"},
        {"Pay", printPayReceive, payReceive, -1, "pay"},
        {"Receive", printPayReceive, payReceive, 1, "receive"},
        {"InArrears", printPayment, payment, 0, "InArrears"},
        {"InAdvance", printPayment, payment, 1, "InAdvance"},
        {"InDiscount", printPayment, payment, 2, "InDiscount"},
        {"StubMethodClosest", printStubMethod, stubMethod, 0, "closest"},
        {"StubMethodInterpolated", printStubMethod, stubMethod, 1, "interpolated"},
        {"StubMethodIndex", printStubMethod, stubMethod, 2, "index"},
        {"StubMethodCurrent", printStubMethod, stubMethod, 3, "current"},
        {"StubMethodNext", printStubMethod, stubMethod, 4, "next"},
        {"StubMethodPrevious", printStubMethod, stubMethod, 5, "previous"},
        {"StubNone", printStub, stub, 0, "none"},
        {"StubUpfront", printStub, stub, 1, "upfront"},
        {"StubInArrears", printStub, stub, 2, "inarrears"},
        {"StubUpfrontLong", printStub, stub, 3, "upfront long"},
        {"StubInArrearsLong", printStub, stub, 4, "inarrears long"},
        {"StubBothBack", printStub, stub, 5, "both ends back"},
        {"StubBothFrwd", printStub, stub, 6, "both ends frwd"},
        {"StubBothBackLong", printStub, stub, 7, "both ends back long"},
        {"StubBothFrwdLong", printStub, stub, 8, "both ends frwd long"},
        {"Comp0", printCompounding, compounding, 0, "(I+M)@(I+M)"},
        {"Comp1", printCompounding, compounding, 1, "(I+M)@I"},
        {"Comp2", printCompounding, compounding, 2, "(I@I)+M"},
        {"Comp3", printCompounding, compounding, 3, "I@(I+M)"},
        {"Comp4", printCompounding, compounding, 4, "I@(I+M)+M"},
        {"Comp5", printCompounding, compounding, 5, "none"},
        {"Comp6", printCompounding, compounding, 6, "(I+M1)@(I+M2)"},
        {"Comp8", printCompounding, compounding, 8, "(I+M)@C"},
        {"AvgCompounding", printAveraging, nullptr, 1, "COMPOUNDING"},
        {"AvgSimple", printAveraging, nullptr, 2, "SIMPLE_AVERAGE"},
        {"AvgCalculate", printAveraging, nullptr, 3, "CALCULATE_AVERAGE"},
        {"AvgMax", printAveraging, nullptr, 4, "RESETRATE_MAX"},
        {"AvgMin", printAveraging, nullptr, 5, "RESETRATE_MIN"},
        {"AvgAdvMinusArr", printAveraging, nullptr, 6, "ADV_MIUNS_ARR"},
        {"AvgAdvDivideArr", printAveraging, nullptr, 7, "ADV_DIVIDE_ARR"},
        {"AvgArrDivideAdv", printAveraging, nullptr, 8, "ARR_DIVIDE_ADV"},
        {"RoundNone", printRounding, rounding, 0, "none"},
        {"RoundNearest", printRounding, rounding, 1, "nearest"},
        {"RoundEighth", printRounding, rounding, 8, "1/8 nearest"},
        {"RoundSixteenth", printRounding, rounding, 16, "1/16 nearest"},
        {"RoundThirtySecond", printRounding, rounding, 32, "1/32 nearest"},
        {"RoundByExcess", printRounding, rounding, 1001, "by excess"},
        {"RoundEighthByExcess", printRounding, rounding, 1008, "1/8 by excess"},
        {"RoundSixteenthByExcess", printRounding, rounding, 10000, "1/16 by excess"},
        {"RoundThirtySecondByExcess", printRounding, rounding, 10016, "1/32 by excess"},
        {"PastFixNone", printPastFixing, pastFixing, 0, "none"},
        {"PastFixLinear", printPastFixing, pastFixing, 1, "linear"},
        {"PastFixPiecewiseFlat", printPastFixing, pastFixing, 2, "piecewise flat"},
    };
}

// The lambda names each test by its row, as in
// All/EnumerationMember.PrintsItsTextAndReadsItBack/Pay. GoogleTest takes letters, digits and
// underscores here and refuses duplicates, so a name must be unique within its table, though it
// may return in another, as StubBothBack does.
INSTANTIATE_TEST_SUITE_P(All, EnumerationMember, ::testing::ValuesIn(memberCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Further accepted texts, fallbacks and the normalisation (lower case, spaces trimmed).

class EnumerationAlias : public ::testing::TestWithParam<AliasCase> {};

// Only parsing is checked, because several texts share one number and printing could not give the
// row's text back: "  Receiver " reads as 1, but 1 prints as "receive".
TEST_P(EnumerationAlias, ReadsTheMember) {
    const AliasCase& c = GetParam();
    // The quotes make blanks and the empty string visible in a failure report.
    EXPECT_EQ(c.parse(c.text), c.expected) << '"' << c.text << '"';
}

// What an empty text means depends on the enumeration: 0 for payment, rounding and past fixing, 5
// for compounding, whereas pay/receive and stubs refuse it in the table of refused texts.
std::vector<AliasCase> aliasCases() {
    // The whole text decides, not a word in it: "in arrears" is 0 but "LIBOR in Arrears" is 1, and
    // "Up Front" is 1 but "up front disc" is 2. Compounding also reads digits, and the texts it
    // does not know, here "7" and "x", become 5. Past fixing does the same with 0 for "cubic", so
    // with these two a misspelling shows up as a valid member and not as an error.
    return {
        {"ReceiverPadded", payReceive, "  Receiver ", 1},
        {"PayUpper", payReceive, "PAY", -1},
        {"P", payReceive, "p", -1},
        {"Payer", payReceive, "Payer", -1},
        {"R", payReceive, "R", 1},
        {"PaymentEmpty", payment, "", 0},
        {"PaymentBlanks", payment, "   ", 0},
        {"PaymentArr", payment, "arr", 0},
        {"PaymentArrears", payment, "Arrears", 0},
        {"PaymentInArrearsSpaced", payment, "in arrears", 0},
        {"PaymentLiborInArrears", payment, "LIBOR in Arrears", 1},
        {"PaymentUpFront", payment, "Up Front", 1},
        {"PaymentAdv", payment, "adv", 1},
        {"PaymentAdvance", payment, "advance", 1},
        {"PaymentInAdvanceSpaced", payment, "in advance", 1},
        {"PaymentDisc", payment, "DISC", 2},
        {"PaymentDiscount", payment, "discount", 2},
        {"PaymentInDiscountSpaced", payment, "in discount", 2},
        {"PaymentUpFrontDisc", payment, "up front disc", 2},
        {"PaymentUpFrontDiscounted", payment, "up front discounted", 2},
        {"PaymentUpfrontDiscount", payment, "upfront discount", 2},
        {"StubBoth", stub, "Both", 5},
        {"StubBothLong", stub, "both long", 7},
        {"StubUpHyphenFront", stub, "Up-Front", 1},
        {"StubUpSpaceFront", stub, "up front", 1},
        {"StubInHyphenArrears", stub, "in-arrears", 2},
        {"StubInSpaceArrears", stub, "in arrears", 2},
        {"StubUpFrontLong", stub, "up-front long", 3},
        {"StubUpSpaceFrontLong", stub, "up front long", 3},
        {"StubInArrearsLongHyphen", stub, "in-arrears long", 4},
        {"StubInArrearsLongSpace", stub, "in arrears long", 4},
        {"StubBothBack", stub, "both back", 5},
        {"StubBothFrwd", stub, "both frwd", 6},
        {"StubBothForward", stub, "both forward", 6},
        {"StubBothEndsForward", stub, "both ends forward", 6},
        {"StubBothBackLong", stub, "both back long", 7},
        {"StubBothFrwdLong", stub, "both frwd long", 8},
        {"StubBothForwardLong", stub, "both forward long", 8},
        {"StubBothEndsForwardLong", stub, "both ends forward long", 8},
        {"CompLowerCase", compounding, "(i+m)@i", 1},
        {"CompDigit0", compounding, "0", 0},
        {"CompDigit4", compounding, "4", 4},
        {"CompDigit6", compounding, "6", 6},
        {"CompDigit8", compounding, "8", 8},
        {"CompDigit5", compounding, "5", 5},
        {"CompDigit7", compounding, "7", 5},
        {"CompNone", compounding, "none", 5},
        {"CompUnknown", compounding, "x", 5},
        {"CompEmpty", compounding, "", 5},
        {"RoundEmpty", rounding, "", 0},
        {"RoundNear", rounding, "Near", 1},
        {"RoundEighthNear", rounding, "1/8 near", 8},
        {"RoundSixteenthNear", rounding, "1/16 near", 16},
        {"RoundThirtySecondNear", rounding, "1/32 NEAR", 32},
        {"RoundByexcess", rounding, "byexcess", 1001},
        {"RoundEighthByexcess", rounding, "1/8 byexcess", 1008},
        {"RoundSixteenthByExcessMixed", rounding, "1/16 By Excess", 10000},
        {"RoundSixteenthByexcess", rounding, "1/16 byexcess", 10000},
        {"RoundThirtySecondByexcess", rounding, "1/32 byexcess", 10016},
        {"PastFixDigit1", pastFixing, "1", 1},
        {"PastFixDigit2", pastFixing, "2", 2},
        {"PastFixUnknown", pastFixing, "cubic", 0},
        {"PastFixNoneText", pastFixing, "none", 0},
        {"PastFixEmpty", pastFixing, "", 0},
    };
}

// The prefix All can be used again because the suite name after the slash keeps the instantiations
// apart.
INSTANTIATE_TEST_SUITE_P(All, EnumerationAlias, ::testing::ValuesIn(aliasCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Refused texts: the message quotes the text after lower-casing and trimming.

struct RejectedTextCase {
    // Last part of the test's name, under the same rules as in the other tables.
    const char* name;
    Parser parse;
    // Handed over unchanged; lower-casing and trimming are left to the parser under test.
    std::string text;
    // The complete thrown text with the quoted input at its end, so for an empty input it ends in
    // the blank after the colon.
    const char* expected;
};

class EnumerationRejectedText : public ::testing::TestWithParam<RejectedTextCase> {};

TEST_P(EnumerationRejectedText, ThrowsTheStringMessage) {
    const RejectedTextCase& c = GetParam();
    // thrownAs turns a thrown std::string into its text. If the parser accepts the input, the
    // result is the nothing-thrown marker, which matches no row, and an exception of another type
    // passes through and fails the test.
    EXPECT_EQ(kez_test::thrownAs<std::string>([&] { c.parse(c.text); }), c.expected);
}

std::vector<RejectedTextCase> rejectedTextCases() {
    // Several rows sit next to an accepted text to show where acceptance ends: "both" and "both
    // ends back" are read but "both ends" is not, "1/16 near" is read but "1/16" is not, and the
    // digit "0" works for compounding but not for the stub method.
    return {
        {"PayReceiveEmpty", payReceive, "", "PayReceiveType is an invalid enumeration: "},
        {"PayReceiveBoth", payReceive, " BOTH ", "PayReceiveType is an invalid enumeration: both"},
        // Only spaces are trimmed, so a tab keeps the text from matching and shows in the message.
        {"PayReceiveTab", payReceive, "\tpay", "PayReceiveType is an invalid enumeration: \tpay"},
        {"PaymentUnknown", payment, "In Front", "PaymentType is an invalid enumeration: in front"},
        {"StubMethodLatest", stubMethod, "latest", "Rate Stub Method is an invalid enumeration: latest"},
        {"StubMethodDigit", stubMethod, "0", "Rate Stub Method is an invalid enumeration: 0"},
        {"StubBothEnds", stub, "both ends", "Rate Stub is an invalid enumeration: both ends"},
        {"StubEmpty", stub, "", "Rate Stub is an invalid enumeration: "},
        {"RoundingHalfUp", rounding, "  Half Up ", "Rounding Type is an invalid enumeration: half up"},
        {"RoundingOldNumber", rounding, "1/16", "Rounding Type is an invalid enumeration: 1/16"},
    };
}

INSTANTIATE_TEST_SUITE_P(All, EnumerationRejectedText, ::testing::ValuesIn(rejectedTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An embedded zero byte is part of the text, not its end.
TEST(EnumerationRejectedText, EmbeddedZeroIsQuotedWhole) {
    // Both lengths are needed because a std::string built from a literal alone stops at the first
    // zero byte. The input has 5 characters; the message has 42 up to and including the blank
    // after the colon, plus those 5, which makes 47. A parser that stopped at the zero would see
    // "pay", return -1 and throw nothing.
    EXPECT_EQ(kez_test::thrownAs<std::string>([] { kez::stringToPayReceiveType(std::string("pay\0x", 5)); }),
              std::string("PayReceiveType is an invalid enumeration: pay\0x", 47));
}

// ---------------------------------------------------------------------------------------------
// Numbers outside a table: the error, or the fallback text of the converters that never fail.

struct NumberCase {
    const char* name;
    Printer print;
    std::int32_t value;
    const char* expected; // "string: " or "text: " and the thrown text, or "printed: " and the printed one
};

class EnumerationNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EnumerationNumber, PrintsOrThrows) {
    const NumberCase& c = GetParam();
    // The converters throw std::string objects, one throws a bare text: the table names the kind.
    const std::string expected = c.expected;
    // Cuts at the first ": " only, since the message can hold another one: "string: Rate Stub is
    // an invalid enumeration: 9" gives the kind "string".
    const std::string kind = expected.substr(0, expected.find(": "));
    // Skips the colon and the blank as well: "string" has 6 characters, so the text starts at
    // position 8. In a row without ": " this start would lie past the end, and substr would throw
    // std::out_of_range.
    const std::string text = expected.substr(kind.size() + 2);
    std::string printed;
    // Stores the result outside the lambda, because the readers below return what was thrown and
    // not what the call returned.
    const auto print = [&] { printed = c.print(c.value); };
    if (kind == "string") {
        EXPECT_EQ(kez_test::thrownAs<std::string>(print), text);
    } else if (kind == "text") {
        // The rounding rows come here: their converter throws a const char*, which
        // thrownAs<std::string> would let through.
        EXPECT_EQ(kez_test::bareText(print), text);
    } else {
        // The remaining kind, "printed" in the table, ends here. This check also makes the call
        // that fills printed, so it must come before the comparison of the text. The extra
        // parentheses keep the macro from splitting its arguments at the comma between the
        // template arguments.
        EXPECT_EQ((kez_test::thrownAs<std::string, const char*>(print)), kez_test::nothingThrown);
        EXPECT_EQ(printed, text);
    }
}

std::vector<NumberCase> numberCases() {
    // The rows take numbers beside a table, such as 0 and 5 around the asset classes 1 to 4, and
    // gaps inside it. Rounding 1016 and 1032 look like successors of 1008 for sixteenths and
    // thirty-seconds, but those members are 10000 and 10016, so both are refused. The fallbacks
    // differ: averaging gives SIMPLE_AVERAGE, compounding and past fixing give none. The refusal
    // of stub method 6 spells "method" with a small letter, unlike the parser's message, and the
    // comparison is exact.
    return {
        {"AssetClass0", printAssetClass, 0, "string: AssetClass is an invalid enumeration: 0"},
        {"AssetClass5", printAssetClass, 5, "string: AssetClass is an invalid enumeration: 5"},
        {"PayReceive0", printPayReceive, 0, "string: PayReceiveType is an invalid enumeration: 0"},
        {"PayReceiveMinus2", printPayReceive, -2, "string: PayReceiveType is an invalid enumeration: -2"},
        {"Payment3", printPayment, 3, "string: PaymentType is an invalid enumeration: 3"},
        {"PaymentMinus1", printPayment, -1, "string: PaymentType is an invalid enumeration: -1"},
        {"StubMethod6", printStubMethod, 6, "string: Rate Stub method is an invalid enumeration: 6"},
        {"Stub9", printStub, 9, "string: Rate Stub is an invalid enumeration: 9"},
        {"StubMin", printStub, INT32_MIN, "string: Rate Stub is an invalid enumeration: -2147483648"},
        {"Compounding7", printCompounding, 7, "printed: none"},
        {"Compounding9", printCompounding, 9, "printed: none"},
        {"CompoundingMinus1", printCompounding, -1, "printed: none"},
        {"Averaging0", printAveraging, 0, "printed: SIMPLE_AVERAGE"},
        {"Averaging9", printAveraging, 9, "printed: SIMPLE_AVERAGE"},
        {"Rounding1016", printRounding, 1016, "text: Unknown rounding type"},
        {"Rounding1032", printRounding, 1032, "text: Unknown rounding type"},
        {"RoundingMinus1", printRounding, -1, "text: Unknown rounding type"},
        {"PastFixing3", printPastFixing, 3, "printed: none"},
        {"PastFixingMinus1", printPastFixing, -1, "printed: none"},
    };
}

INSTANTIATE_TEST_SUITE_P(All, EnumerationNumber, ::testing::ValuesIn(numberCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnumerationRoundTrip, CompoundingWithoutTextComesBackAsNone) {
    // Printing and reading back does not keep the member here: the reserved one comes back as
    // COMP_NONE, because its printed text does not tell the two apart.
    EXPECT_EQ(kez::stringToCompoundingType(kez::CompoundingTypeToString(kez::COMP_RESERVED)), kez::COMP_NONE);
}

} // namespace

}  // namespace enumerations_test
}  // namespace
