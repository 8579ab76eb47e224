/*
 * Checks the functions that turn curve and volatility surface settings from text to a number and
 * back, and those that refuse a number out of range. Parser and printer objects give the library's
 * conversions one shape, so that a table row can carry the function under test beside its input
 * and expected result. One table drives printing and reading back, one further spellings, and one
 * the exact error messages. The extrapolation and smile methods do not fit the first table and
 * have loops of their own. The tables hold literal numbers and texts, so renumbering or rewording
 * a member makes a test fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kez/core/CurveEnumerations.hpp"
#include "support/EnumerationCases.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace curve_enumerations_test {

namespace {

using kez_test::AliasCase;
using kez_test::MemberCase;
using kez_test::Parser;
using kez_test::parser;
using kez_test::Printer;
using kez_test::printer;
using kez_test::upper;

// Which parser a row names matters, because the same word has different numbers in different
// enumerations: "flat" is 0 for interpolation but 1 for both extrapolation and spread
// extrapolation, and "cubic" is 6 for interpolation but 4 for extrapolation.
const Parser extrapolation = parser(kez::stringToExtrapolationMethod);
const Parser interpolation = parser(kez::stringToInterpolationMethod);
const Parser curveVariable = parser(kez::stringToCurveVariable);
const Parser spreadExtrapolation = parser(kez::stringToSpreadExtrapolationMethod);
// The smile method has a parser here but no printer, so its texts are derived from the printed
// surface types instead of being read back from its own.
const Parser smileMethod = parser(kez::stringToFXSmileMethod);

const Printer printExtrapolation = printer(kez::ExtrapolationMethodToString);
const Printer printInterpolation = printer(kez::InterpolationMethodToString);
const Printer printCurveVariable = printer(kez::CurveVariableToString);
const Printer printSpreadExtrapolation = printer(kez::SpreadExtrapolationMethodToString);
// The surface type is the reverse case: it is printed here but has no parser, so its rows in the
// member table carry nullptr in that place.
const Printer printSurfaceType = printer(kez::FXVolatilitySurfaceTypeToString);

// ---------------------------------------------------------------------------------------------
// Every member prints its text, and the printed text reads back in any case and with blanks.

class CurveEnumerationMember : public ::testing::TestWithParam<MemberCase> {};

TEST_P(CurveEnumerationMember, PrintsItsTextAndReadsItBack) {
    const MemberCase& c = GetParam();
    // A mismatch here does not end the test, as EXPECT_EQ is not fatal. The reads below start from
    // the row's own text and not from what was printed, so a wrong printer and a wrong parser show
    // up separately.
    EXPECT_EQ(c.print(c.value), c.text);
    // Rows without a parser, those of the surface type, stop after the print check. Calling the
    // empty parser would fail for a reason that has nothing to do with the enumeration.
    if (c.parse) {
        EXPECT_EQ(c.parse(c.text), c.value);
        EXPECT_EQ(c.parse(upper(c.text)), c.value);
        // One blank in front and two behind, so trimming has to work at both ends and for more
        // than one character. Blanks inside a text such as "Discount Factors" stay as they are.
        EXPECT_EQ(c.parse(" " + std::string(c.text) + "  "), c.value);
        // The member's number written as text must read as that member: "10" gives 10 for the
        // curve variable "Overnight rates". An enumeration that refuses digits therefore cannot
        // have parsed rows in this table.
        EXPECT_EQ(c.parse(std::to_string(c.value)), c.value) << "digit form";
    }
}

// Builds the rows in the order name, printer, parser, number, printed text. The surface type rows
// jump from 4 to 10, and 7, inside that gap, is expected to throw in the failure table. A new
// member needs a row here, and the failure row for the first number past the end, such as 9 for
// interpolation, has to move with it.
std::vector<MemberCase> memberCases() {
    std::vector<MemberCase> cases = {
        {"InterpFlat", printInterpolation, interpolation, 0, "flat"},
        {"InterpClosest", printInterpolation, interpolation, 1, "closest"},
        {"InterpLinear", printInterpolation, interpolation, 2, "linear"},
        {"InterpLinearXY", printInterpolation, interpolation, 3, "linearxy"},
        {"InterpLogLinear", printInterpolation, interpolation, 4, "loglinear"},
        {"InterpLagrange", printInterpolation, interpolation, 5, "lagrange"},
        {"InterpCubic", printInterpolation, interpolation, 6, "cubic"},
        {"InterpFfq", printInterpolation, interpolation, 7, "ffq"},
        {"InterpClampedCubic", printInterpolation, interpolation, 8, "clampedcubic"},
        {"Var0", printCurveVariable, curveVariable, 0, "Simple Zero Rates"},
        {"Var1", printCurveVariable, curveVariable, 1, "Continuous Zero Rates"},
        {"Var2", printCurveVariable, curveVariable, 2, "Discount Factors"},
        {"Var3", printCurveVariable, curveVariable, 3, "Hazard rates"},
        {"Var4", printCurveVariable, curveVariable, 4, "No Default Probability"},
        {"Var5", printCurveVariable, curveVariable, 5, "Continuous Zero Rate Spreads"},
        {"Var6", printCurveVariable, curveVariable, 6, "Yield vols"},
        {"Var7", printCurveVariable, curveVariable, 7, "Price vols"},
        {"Var8", printCurveVariable, curveVariable, 8, "Total yield variance"},
        {"Var9", printCurveVariable, curveVariable, 9, "Total price variance"},
        {"Var10", printCurveVariable, curveVariable, 10, "Overnight rates"},
        {"Var11", printCurveVariable, curveVariable, 11, "Normalised yield vol"},
        {"Var12", printCurveVariable, curveVariable, 12, "Normalised price vol"},
        {"Var13", printCurveVariable, curveVariable, 13, "Yield vol pts per day"},
        {"Var14", printCurveVariable, curveVariable, 14, "Price vol pts per day"},
        {"Var15", printCurveVariable, curveVariable, 15, "Simple inflation rate"},
        {"Var16", printCurveVariable, curveVariable, 16, "Simple inflation rate time"},
        {"Var17", printCurveVariable, curveVariable, 17, "Continuous inflation rate"},
        {"Var18", printCurveVariable, curveVariable, 18, "Continuous inflation rate time"},
        {"Var19", printCurveVariable, curveVariable, 19, "Inflation index"},
        {"Var20", printCurveVariable, curveVariable, 20, "Fxforwardpoints"},
        {"SpreadNone", printSpreadExtrapolation, spreadExtrapolation, 0, "none"},
        {"SpreadFlat", printSpreadExtrapolation, spreadExtrapolation, 1, "flat"},
        {"Surface0", printSurfaceType, nullptr, 0, "LINEAR"},
        {"Surface1", printSurfaceType, nullptr, 1, "SVI"},
        {"Surface2", printSurfaceType, nullptr, 2, "CUBICSPLINE"},
        {"Surface3", printSurfaceType, nullptr, 3, "VANNAVOLGA"},
        {"Surface4", printSurfaceType, nullptr, 4, "SABR"},
        {"Surface10", printSurfaceType, nullptr, 10, "Q_VARIANCE_ON_LOG_MONEYNESS"},
        {"Surface11", printSurfaceType, nullptr, 11, "Q_ORIGINAL_RUV"},
        {"Surface12", printSurfaceType, nullptr, 12, "Q_FORWARD_DELTA_NATURAL_SPLINE"},
        {"Surface13", printSurfaceType, nullptr, 13, "Q_MODIFIED_RUV"},
        {"Surface14", printSurfaceType, nullptr, 14, "Q_FORWARD_DELTA_IMPLICIT_SPLINE"},
        {"Surface15", printSurfaceType, nullptr, 15, "Q_STRIKE_NATURAL_SPLINE"},
        {"Surface16", printSurfaceType, nullptr, 16, "Q_INVERTED_SURFACE_LOG_MONEYNESS"},
        {"Surface17", printSurfaceType, nullptr, 17, "Q_INVERTED_SURFACE"},
        {"Surface18", printSurfaceType, nullptr, 18, "Q_STRIKE_EXTENDED_SPLINE"},
        {"Surface19", printSurfaceType, nullptr, 19, "Q_VARIANCE_EXTENDED_SPLINE"},
        {"Surface20", printSurfaceType, nullptr, 20, "Q_MUREX_LOG_MONEYNESS"},
    };
    return cases;
}

// The lambda makes the row's name the last part of the test's name, as in
// All/CurveEnumerationMember.PrintsItsTextAndReadsItBack/InterpFlat. GoogleTest requires these
// names to be unique within the table and made of letters, digits and underscores, so the printed
// texts with their blanks could not serve.
INSTANTIATE_TEST_SUITE_P(All, CurveEnumerationMember, ::testing::ValuesIn(memberCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The extrapolation method has no digit forms, so it gets its own table.
TEST(CurveEnumerationMember, ExtrapolationMethods) {
    // The position in the array is the expected number, so the order must be that of the
    // enumeration: "taylor" stands at index 3 and must read as 3.
    const char* texts[] = {"none", "flat", "linear", "taylor", "cubic"};
    // The bound must equal the number of texts. Raising it alone would read past the end of the
    // array, and adding a text alone would leave that text untested.
    for (std::int32_t v = 0; v < 5; ++v) {
        EXPECT_EQ(printExtrapolation(v), texts[v]);
        EXPECT_EQ(extrapolation(upper(texts[v])), v);
    }
    // Mixed case, beside the lower case that is printed and the upper case read in the loop.
    EXPECT_EQ(extrapolation("Taylor"), 3);
}

// A quoted surface finds its smile method by dropping "Q_" from its printed type.
TEST(CurveEnumerationMember, SmileMethodFromQuotedSurfaceType) {
    // The quoted types run from 10 to 20 without a gap and the smile methods from 0 to 10 in the
    // same order, which is why one number follows from the other by taking away 10.
    for (std::int32_t t = 10; t <= 20; ++t) {
        // Type 11 prints "Q_ORIGINAL_RUV"; cutting two characters leaves "ORIGINAL_RUV", which
        // must read as method 1. The cut is needed, since the parser refuses the text with its
        // prefix. It is made by position, so it relies on the types in this range all starting
        // with "Q_".
        const std::string method = printSurfaceType(t).substr(2);
        EXPECT_EQ(smileMethod(method), t - 10) << method;
        // The same name without its underscores must give the same method: "ORIGINALRUV" is 1 too.
        // The type's number is streamed in neither check, but the text tried is, which tells the
        // two spellings apart.
        std::string squeezed;
        for (char ch : method)
            if (ch != '_') squeezed += ch;
        EXPECT_EQ(smileMethod(squeezed), t - 10) << squeezed;
    }
}

// ---------------------------------------------------------------------------------------------
// Further accepted texts.

class CurveEnumerationAlias : public ::testing::TestWithParam<AliasCase> {};

TEST_P(CurveEnumerationAlias, ReadsTheMember) {
    const AliasCase& c = GetParam();
    // The quotes around the streamed text make leading and trailing blanks visible in a failure,
    // as in " Overnight ".
    EXPECT_EQ(c.parse(c.text), c.expected) << '"' << c.text << '"';
}

// Rows hold name, parser, text and expected number. They cover short forms, singular and plural,
// spaced and joined words, and several spellings of one member: "explicitcubic" and "clamped
// cubic" are both 8. These are read only, as a member prints just one text. Dropping a spelling
// from a parser breaks its row here even though printing and reading back still agree.
std::vector<AliasCase> aliasCases() {
    return {
        {"InterpClosestCap", interpolation, "Closest", 1},
        {"InterpFlatUpper", interpolation, "FLAT", 0},
        {"InterpFlatLong", interpolation, "FlatInterpolation", 0},
        {"InterpClosestLong", interpolation, "closestinterpolation", 1},
        {"InterpLinearLong", interpolation, "linearinterpolation", 2},
        {"InterpLagrangeLong", interpolation, "LagrangePolynomial", 5},
        {"InterpCubicLong", interpolation, "cubicinterpolation", 6},
        {"InterpClampedSpaced", interpolation, "clamped cubic", 8},
        {"InterpExplicitCubic", interpolation, "explicitcubic", 8},
        {"InterpExplicitClamped", interpolation, "explicitclampedcubic", 8},
        {"InterpExplicitClampedSpaced", interpolation, "Explicit Clamped Cubic", 8},
        {"VarSimple", curveVariable, "simple", 0},
        {"VarSimpleRate", curveVariable, "simplerate", 0},
        {"VarSimpleRates", curveVariable, "simplerates", 0},
        {"VarSimpleRateSpaced", curveVariable, "simple rate", 0},
        {"VarSimpleRatesSpaced", curveVariable, "simple rates", 0},
        {"VarSimpleZeroRate", curveVariable, "simplezerorate", 0},
        {"VarSimpleZeroRates", curveVariable, "simplezerorates", 0},
        {"VarSimpleZeroRateSpaced", curveVariable, "simple zero rate", 0},
        {"VarContinuous", curveVariable, "Continuous", 1},
        {"VarContinuousRate", curveVariable, "continuousrate", 1},
        {"VarContinuousRates", curveVariable, "continuousrates", 1},
        {"VarContinuousRateSpaced", curveVariable, "continuous rate", 1},
        {"VarContinuousRatesSpaced", curveVariable, "continuous rates", 1},
        {"VarContinuousZeroRate", curveVariable, "continuouszerorate", 1},
        {"VarContinuousZeroRates", curveVariable, "continuouszerorates", 1},
        {"VarContinuousZeroRateSpaced", curveVariable, "continuous zero rate", 1},
        {"VarDF", curveVariable, "DF", 2},
        {"VarDiscountFactor", curveVariable, "discount factor", 2},
        {"VarHazard", curveVariable, "hazard", 3},
        {"VarHazardRate", curveVariable, "hazard rate", 3},
        {"VarPnd", curveVariable, "pnd", 4},
        {"VarProbability", curveVariable, "probability", 4},
        {"VarProbabilityNonDefault", curveVariable, "probability of non default", 4},
        {"VarSpreads", curveVariable, "spreads", 5},
        {"VarZeroRateSpreads", curveVariable, "zero rate spreads", 5},
        {"VarYieldVol", curveVariable, "yield vol", 6},
        {"VarYieldVolatility", curveVariable, "yield volatility", 6},
        {"VarYieldVolatilities", curveVariable, "yield volatilities", 6},
        {"VarPriceVol", curveVariable, "price vol", 7},
        {"VarPriceVolatility", curveVariable, "price volatility", 7},
        {"VarPriceVolatilities", curveVariable, "price volatilities", 7},
        {"VarYieldVariance", curveVariable, "yield variance", 8},
        {"VarYieldTotalVariance", curveVariable, "yield total variance", 8},
        {"VarPriceVariance", curveVariable, "price variance", 9},
        {"VarPriceTotalVariance", curveVariable, "price total variance", 9},
        {"VarOvernightPadded", curveVariable, " Overnight ", 10},
        {"VarOvernightRate", curveVariable, "overnight rate", 10},
        {"VarYieldPpd", curveVariable, "yield ppd", 13},
        {"VarYieldPointsPerDay", curveVariable, "yield points per day", 13},
        {"VarPricePpd", curveVariable, "price ppd", 14},
        {"VarPricePointsPerDay", curveVariable, "price points per day", 14},
        {"VarSimpleInflation", curveVariable, "simpleinflationrate", 15},
        {"VarSimpleInflationTime", curveVariable, "simpleinflationratetime", 16},
        {"VarContinuousInflation", curveVariable, "continuousinflationrate", 17},
        {"VarContinuousInflationTime", curveVariable, "continuousinflationratetime", 18},
        {"VarInflationIndex", curveVariable, "inflationindex", 19},
        {"VarFxForwardPts", curveVariable, "fxforwardpts", 20},
        {"VarFxFwdPoints", curveVariable, "fxfwdpoints", 20},
        {"VarFxFwdPts", curveVariable, "fxfwdpts", 20},
        {"VarForwardPoints", curveVariable, "ForwardPoints", 20},
        {"VarFwdPoints", curveVariable, "fwdpoints", 20},
        {"VarFwdPts", curveVariable, "fwdpts", 20},
        {"SmileMurexUpper", smileMethod, "MUREX_LOG_MONEYNESS", 10},
    };
}

// Names need to be unique only within this suite, so a name may also occur in the member or
// failure table.
INSTANTIATE_TEST_SUITE_P(All, CurveEnumerationAlias, ::testing::ValuesIn(aliasCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Failures: every one a std::string with the number or the normalised text.

struct FailureCase {
    const char* name;
    // Takes no arguments and drops the result, so parsers, printers and the check functions, which
    // differ in their signatures, fit in one table.
    std::function<void()> call;
    const char* expected;
};

class CurveEnumerationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CurveEnumerationFailure, ThrowsTheStringMessage) {
    const FailureCase& c = GetParam();
    // The whole message is compared, so the enumeration's name, the wording and the offending
    // value are all fixed. An exception type other than std::string is not what the row expects,
    // even if it carries the same text.
    EXPECT_EQ(kez_test::thrownAs<std::string>(c.call), c.expected);
}

// Numbers are mostly tried just outside the valid range: 9 and -1 for interpolation, whose members
// are 0 to 8. Texts come back trimmed and in lower case, with inner blanks and underscores kept: "
// Zero Rates " is reported as "zero rates" and "Q_SABR" as "q_sabr". Smile method errors carry the
// surface type's name. The lambdas need no captures because the parsers and printers are
// namespace-scope objects.
std::vector<FailureCase> failureCases() {
    return {
        {"InterpSpline", [] { interpolation("spline"); }, "Interpolation method is an invalid enumeration: spline"},
        {"InterpNine", [] { interpolation("9"); }, "Interpolation method is an invalid enumeration: 9"},
        {"InterpPrint9", [] { printInterpolation(9); }, "Interpolation method is an invalid enumeration: 9"},
        {"InterpPrintMinus1", [] { printInterpolation(-1); },
         "Interpolation method is an invalid enumeration: -1"},
        {"ExtrapDigit", [] { extrapolation("1"); }, "Extrapolation method is an invalid enumeration: 1"},
        {"ExtrapPrint5", [] { printExtrapolation(5); }, "Extrapolation method is an invalid enumeration: 5"},
        {"Var21", [] { curveVariable("21"); }, "Interpolated variable is an invalid enumeration: 21"},
        {"VarPadded", [] { curveVariable("  Zero Rates "); }, "Interpolated variable is an invalid enumeration: zero rates"},
        {"VarPrint21", [] { printCurveVariable(21); }, "Interpolated variable is an invalid enumeration: 21"},
        {"SpreadLinear", [] { spreadExtrapolation("linear"); },
         "Spread extrapolation method is an invalid enumeration: linear"},
        {"SpreadPrint2", [] { printSpreadExtrapolation(2); }, "Spread extrapolation method is an invalid enumeration: 2"},
        {"SurfacePrint7", [] { printSurfaceType(7); }, "FXVolatilitySurfaceType is an invalid enumeration: 7"},
        {"SurfacePrint21", [] { printSurfaceType(21); }, "FXVolatilitySurfaceType is an invalid enumeration: 21"},
        {"SmileQSabr", [] { smileMethod("Q_SABR"); }, "FXVolatilitySurfaceType is an invalid enumeration: q_sabr"},
        {"SmileWithPrefix", [] { smileMethod("Q_ORIGINAL_RUV"); },
         "FXVolatilitySurfaceType is an invalid enumeration: q_original_ruv"},
        {"DeltaType2", [] { kez::checkDeltaType(2); }, "DeltaType is an invalid enumeration: 2"},
        {"DeltaTypeMinus1", [] { kez::checkDeltaType(-1); }, "DeltaType is an invalid enumeration: -1"},
        {"ATMVolType0", [] { kez::checkATMVolType(0); }, "ATMVolType is an invalid enumeration: 0"},
        {"ATMVolType4", [] { kez::checkATMVolType(4); }, "ATMVolType is an invalid enumeration: 4"},
        {"Butterfly0", [] { kez::checkButterflySpreadType(0); }, "ButterflySpreadType is an invalid enumeration: 0"},
        {"Butterfly3", [] { kez::checkButterflySpreadType(3); }, "ButterflySpreadType is an invalid enumeration: 3"},
    };
}

INSTANTIATE_TEST_SUITE_P(All, CurveEnumerationFailure, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the failure rows for the check functions, which together pin both ends of
// each range. The at-the-money and butterfly types start at 1, so 0 is refused there, while the
// delta type accepts 0 and 1.
TEST(CurveEnumerationChecks, AcceptTheirMembers) {
    for (std::int32_t v : {1, 2, 3}) EXPECT_NO_THROW(kez::checkATMVolType(v));
    for (std::int32_t v : {1, 2}) EXPECT_NO_THROW(kez::checkButterflySpreadType(v));
    for (std::int32_t v : {0, 1}) EXPECT_NO_THROW(kez::checkDeltaType(v));
}

} // namespace

}  // namespace curve_enumerations_test
}  // namespace
