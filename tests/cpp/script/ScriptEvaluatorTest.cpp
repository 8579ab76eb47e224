/*
 * Checks script evaluation against numbers worked out by hand. A script text becomes a product,
 * the product is prepared, and then it is either walked as a tree by an evaluator or compiled and
 * run into a vector of variables. The parameterised cases demand the same value from both forms,
 * while the fuzzy cases check how both branches of an IF are blended by weight. The remaining
 * tests pin what is particular to the compiled form: its instruction streams, its tolerance and
 * precision, its frame count, its record rows and its refusals.
 */
#include "ScriptTestSupport.hpp"

#include "kez/script/ScriptInterpreter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using kez::EventState;
using kez::ScriptProduct;

// Preparation comes before an evaluator is made or the product is compiled. Its result, the
// nesting depth of the IFs, is what makeFuzzyEvaluator needs, so fuzzy tests pass a pointer to
// receive it. skipDomains switches off the domain pass for tests whose conditions it would
// otherwise settle from constants before evaluation.
ScriptProduct preparedScript(const std::string& text, bool fuzzy = false, std::size_t* depth = nullptr,
                             bool skipDomains = false) {
    ScriptProduct product = kez_script_test::script(text);
    const std::size_t nesting = product.prepare(fuzzy, skipDomains);
    if (depth)
        *depth = nesting;
    return product;
}

// Looks names up so that the tests need not assume how variables are numbered. An unknown name
// marks the test as failed and yields 0, so the test runs on with the first variable's value.
std::size_t variableIndex(const ScriptProduct& product, const std::string& name) {
    for (std::size_t i = 0; i < product.variableNames.size(); ++i)
        if (product.variableNames[i] == name)
            return i;
    ADD_FAILURE() << "no variable " << name;
    return 0;
}

// Makes a fresh evaluator per call, so nothing carries over from an earlier value. Reuse of one
// evaluator over several paths is checked by VariablesStartAtZeroOnEveryPath.
double treeValue(const ScriptProduct& product, const std::vector<EventState>& states, const std::string& name) {
    kez::Evaluator<double> evaluator = product.makeEvaluator();
    product.evaluate(states, evaluator);
    return evaluator.variables()[variableIndex(product, name)];
}

// Compiles on each call, which changes the product and is why it is not const here. The vector
// goes in empty and evaluateCompiled gives it one entry per variable.
double compiledValue(ScriptProduct& product, const std::vector<EventState>& states, const std::string& name) {
    product.compile();
    std::vector<double> variables;
    product.evaluateCompiled(states, variables);
    return variables[variableIndex(product, name)];
}

// One-event scripts whose result both the tree and the compiled form must give.
struct ExactCase {
    const char* text;
    double spot;
    double discount;
    const char* variable;
    double expected;
    // googletest prints a failing parameter through this operator; without it the report would
    // show the struct's raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ExactCase& c) {
        return out << '"' << c.text << "\" at spot " << c.spot;
    }
};

class ScriptExactValue : public ::testing::TestWithParam<ExactCase> {};

// The tree value is taken before compiledValue compiles the product, so the first check sees the
// product as preparation left it. EXPECT_DOUBLE_EQ allows 4 units in the last place, which the LOG
// case needs room for since its spot is itself a rounded exp(4).
TEST_P(ScriptExactValue, TreeAndCompiledForms) {
    const ExactCase& c = GetParam();
    ScriptProduct product = preparedScript(c.text);
    const std::vector<EventState> states{{c.spot, c.discount}};
    EXPECT_DOUBLE_EQ(treeValue(product, states, c.variable), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(compiledValue(product, states, c.variable), c.expected) << c.text;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Several cases separate two readings of the same text. "OPT PAYS SPOT() - 1" at spot 3 and
// discount 0.5 gives (3 - 1) * 0.5 = 1; discounting just the first term would give 0.5. "Y = X +
// 3" after the ">=" case is 4 if the boundary counts as true and 3 if not. At spot 0.7 neither
// side of the OR holds, so the ELSE value 2 comes out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptExactValue,
    ::testing::Values(
        ExactCase{"X = 1E5", 1.0, 1.0, "X", 100000.0},
        ExactCase{"X = -2 ^ 2", 1.0, 1.0, "X", 4.0},       // the sign binds first
        ExactCase{"X = 2 ^ 3 ^ 2", 1.0, 1.0, "X", 64.0},   // (2^3)^2
        ExactCase{"X = MAX(1, 2,)", 1.0, 1.0, "X", 2.0},
        ExactCase{"X = 1 - - 1", 1.0, 1.0, "X", 2.0},
        // x = 1, h = 2: 0 + (10 - 0) * 0.5 / 2 * (2 + 1) = 7.5; x = +h gives the value above,
        // x = -h the value below.
        ExactCase{"X = SMOOTH(SPOT() - 100, 10, 0, 4)", 101.0, 1.0, "X", 7.5},
        ExactCase{"X = SMOOTH(SPOT() - 100, 10, 0, 4)", 102.0, 1.0, "X", 10.0},
        ExactCase{"X = SMOOTH(SPOT() - 100, 10, 0, 4)", 98.0, 1.0, "X", 0.0},
        ExactCase{"X = SMOOTH(SPOT() - 100, 10, 0, 4)", 90.0, 1.0, "X", 0.0},
        ExactCase{"X = SMOOTH(SPOT() - 100, 10, 0, 4)", 130.0, 1.0, "X", 10.0},
        ExactCase{"OPT PAYS 10", 1.0, 0.9, "OPT", 9.0},
        ExactCase{"OPT PAYS SPOT() - 1", 3.0, 0.5, "OPT", 1.0},
        // MAX keeps its first argument against a NaN, whichever side the constant stands on.
        ExactCase{"X = MAX(1, SPOT())", kNaN, 1.0, "X", 1.0},
        ExactCase{"X = MIN(1, SPOT())", kNaN, 1.0, "X", 1.0},
        ExactCase{"X = MAX(1, SPOT(), 7, SPOT() + 1)", 9.0, 1.0, "X", 10.0},
        ExactCase{"X = MIN(SPOT(), 4, 2 * SPOT(), 3)", 5.0, 1.0, "X", 3.0},
        // The condition's operand is -0.0 here: it equals 0.
        ExactCase{"IF SPOT() = 0 THEN X = 1 ELSE X = 2 ENDIF", -0.0, 1.0, "X", 1.0},
        ExactCase{"IF SPOT() = 0 THEN X = 1 ELSE X = 2 ENDIF", kNaN, 1.0, "X", 2.0},
        ExactCase{"IF SPOT() > 1 OR SPOT() < 0.5 THEN X = 1 ELSE X = 2 ENDIF", 0.7, 1.0, "X", 2.0},
        ExactCase{"IF SPOT() > 1 AND SPOT() < 3 THEN X = 1 ELSE X = 2 ENDIF", 2.0, 1.0, "X", 1.0},
        ExactCase{"IF SPOT() >= 2 THEN X = 1 ENDIF\nY = X + 3", 2.0, 1.0, "Y", 4.0},
        ExactCase{"X = LOG(SPOT()) / 2 + 1", std::exp(4.0), 1.0, "X", 3.0}));

// Y reads X before X is assigned. If X = 5 survived from the first path, Y would be 6 on the
// second; likewise OPT, 2 * 0.5 = 1 per path, would have grown to 2. Both forms reuse their
// storage across the two paths to bring this out.
TEST(ScriptEvaluator, VariablesStartAtZeroOnEveryPath) {
    ScriptProduct product = preparedScript("Y = X + 1\nX = 5\nOPT PAYS SPOT()");
    const std::vector<EventState> states{{2.0, 0.5}};
    kez::Evaluator<double> evaluator = product.makeEvaluator();
    for (int path = 0; path < 2; ++path) {
        product.evaluate(states, evaluator);
        EXPECT_EQ(evaluator.variables()[variableIndex(product, "Y")], 1.0);
        EXPECT_EQ(evaluator.variables()[variableIndex(product, "OPT")], 1.0);
    }
    product.compile();
    std::vector<double> variables;
    for (int path = 0; path < 2; ++path) {
        product.evaluateCompiled(states, variables);
        EXPECT_EQ(variables[variableIndex(product, "Y")], 1.0);
        EXPECT_EQ(variables[variableIndex(product, "OPT")], 1.0);
    }
}

// Operator chains as long as the text: neither evaluator may recurse down them.
TEST(ScriptEvaluator, LongOperatorChains) {
    // The values stay exact in double: X is 20000.5, and taking 20000 off again leaves 0.5 > 0.
    // That first condition alone makes Y = 1, because spot 0.5 fails each of the SPOT() > 10 terms
    // behind it.
    const std::size_t n = 20000;
    ScriptProduct product = preparedScript("X = SPOT()" + kez_script_test::repeat(" + 1", n) +
                                           "\nIF X" + kez_script_test::repeat(" - 1", n) +
                                           " > 0 OR SPOT() > 10" + kez_script_test::repeat(" OR SPOT() > 10", 200) +
                                           " THEN Y = 1 ENDIF");
    const std::vector<EventState> states{{0.5, 1.0}};
    EXPECT_EQ(treeValue(product, states, "X"), 0.5 + static_cast<double>(n));
    EXPECT_EQ(treeValue(product, states, "Y"), 1.0);
    EXPECT_EQ(compiledValue(product, states, "Y"), 1.0);
}

struct FuzzyCase {
    const char* text;
    double spot;
    double expected;
    friend std::ostream& operator<<(std::ostream& out, const FuzzyCase& c) {
        return out << '"' << c.text << "\" at spot " << c.spot;
    }
};

// With THEN giving 1 and ELSE giving 3, a weight w shows as X = 3 - 2w, so each expected X names
// one weight: 1.5 is 0.75, 2 is 0.5, 1 is full and 3 is none.
const char* const kSup = "IF SPOT() > 100; 2 THEN X = 1 ELSE X = 3 ENDIF";
const char* const kSupEqual = "IF SPOT() >= 100; 2 THEN X = 1 ELSE X = 3 ENDIF";
const char* const kEqual = "IF SPOT() = 100; 2 THEN X = 1 ELSE X = 3 ENDIF";

class ScriptFuzzyValue : public ::testing::TestWithParam<FuzzyCase> {};

// Spread 2 (h = 1): at spot 100.5 the weight is (1 + 0.5) / 2 = 0.75, so X = 0.75 * 1 + 0.25 * 3;
// ">=" is smoothed as ">" is. "=" with spread 2 at spot 100.5: (1 - 0.5) / 1 = 0.5, X = 2.
TEST_P(ScriptFuzzyValue, BlendsAcrossTheBoundary) {
    std::size_t depth = 0;
    ScriptProduct product = preparedScript(GetParam().text, true, &depth);
    // The script's own "; 2" has to win over the 0.5 passed here. With a spread of 0.5, spot 100.5
    // would lie beyond the smoothed zone and X would be 1 instead of 1.5.
    kez::FuzzyEvaluator<double> evaluator = product.makeFuzzyEvaluator(depth, 0.5);
    const std::vector<EventState> states{{GetParam().spot, 1.0}};
    product.evaluateFuzzy(states, evaluator);
    EXPECT_DOUBLE_EQ(evaluator.variables()[variableIndex(product, "X")], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptFuzzyValue,
                         ::testing::Values(FuzzyCase{kSup, 100.5, 1.5}, FuzzyCase{kSup, 102.0, 1.0},
                                           FuzzyCase{kSup, 99.0, 3.0}, FuzzyCase{kSup, 100.0, 2.0},
                                           FuzzyCase{kSupEqual, 100.5, 1.5}, FuzzyCase{kSupEqual, 99.0, 3.0},
                                           FuzzyCase{kEqual, 100.5, 2.0}, FuzzyCase{kEqual, 100.0, 1.0},
                                           FuzzyCase{kEqual, 98.5, 3.0}));

TEST(ScriptFuzzyEvaluator, WeightJustBelowOneStillBlends) {
    // Spot 2c makes the operand 2c - 1 exactly and the weight (1 + 2c - 1) / 2 = c exactly.
    const double c = 0.999999999999;
    std::size_t depth = 0;
    ScriptProduct product = preparedScript("IF SPOT() > 1; 2 THEN X = 1 ELSE X = 3 ENDIF", true, &depth);
    kez::FuzzyEvaluator<double> evaluator(product.variableNames.size(), depth, 1.0);
    const std::vector<EventState> states{{2.0 * c, 1.0}};
    product.evaluateFuzzy(states, evaluator);
    const double x = evaluator.variables()[variableIndex(product, "X")];
    // Compared exactly, with the blend written out as weight times THEN plus the rest times ELSE.
    // X is about 1 + 2e-12 here; an evaluator that rounded weights near 1 up to 1 would skip the
    // ELSE branch and return 1.
    EXPECT_EQ(x, c * 1.0 + (1.0 - c) * 3.0);
    EXPECT_NE(x, 1.0);
}

TEST(ScriptFuzzyEvaluator, NestedBlendsKeepTheirOwnLevels) {
    // Outer weight 0.75 (spot 100.5 against 100, spread 2), inner weight 0.25 (against 101):
    // inner X = 0.25 * 1 + 0.75 * 2 = 1.75; outer X = 0.75 * 1.75 + 0.25 * 5 = 2.5625; payments
    // inside count with their weights: 0.75 * 0.25 * 8 * 0.5 = 0.75.
    std::size_t depth = 0;
    ScriptProduct product = preparedScript(
        "IF SPOT() > 100; 2 THEN IF SPOT() > 101; 2 THEN X = 1\nOPT PAYS 8 ELSE X = 2 ENDIF ELSE X = 5 ENDIF", true,
        &depth);
    // The depth sizes the evaluator's storage, one level for each IF inside another, so the test
    // stops here if it is wrong. If the inner IF reused the outer one's level, the values kept for
    // the outer blend would be lost.
    ASSERT_EQ(depth, 2u);
    kez::FuzzyEvaluator<double> evaluator = product.makeFuzzyEvaluator(depth, 1.0);
    const std::vector<EventState> states{{100.5, 0.5}};
    product.evaluateFuzzy(states, evaluator);
    EXPECT_DOUBLE_EQ(evaluator.variables()[variableIndex(product, "X")], 2.5625);
    EXPECT_DOUBLE_EQ(evaluator.variables()[variableIndex(product, "OPT")], 0.75);
}

// Pins the exact numbers the compiler emits, so a change in the instruction set or in operand
// order shows up here even when the results stay the same. The first case also shows folding: 2 +
// 3 leaves the single constant 5. Equal constants are not shared, as the IF cases list 1.0 twice.
TEST(ScriptCompiler, InstructionStreams) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> code;
        std::vector<double> constants;
    };
    // X is variable 0 throughout.
    const Case cases[] = {
        {"X = 2 + 3", {21, 0, 0}, {5.0}},
        {"X = SPOT() - 1", {17, 3, 0, 20, 0}, {1.0}},
        {"X = 1 - SPOT()", {17, 4, 0, 20, 0}, {1.0}},
        {"X = MAX(1, SPOT())", {19, 0, 17, 13, 20, 0}, {1.0}},
        {"X = MIN(SPOT(), 2)", {17, 16, 0, 20, 0}, {2.0}},
        {"X PAYS SPOT() * 2", {17, 6, 0, 22, 0}, {2.0}},
        {"IF SPOT() > 1 THEN X = 1 ENDIF", {17, 3, 0, 27, 24, 9, 21, 1, 0}, {1.0, 1.0}},
        {"IF SPOT() > 1 THEN X = 1 ELSE X = 2 ENDIF", {17, 3, 0, 27, 25, 10, 13, 21, 1, 0, 21, 2, 0},
         {1.0, 1.0, 2.0}},
    };
    for (const Case& c : cases) {
        ScriptProduct product = preparedScript(c.text, false);
        product.compile();
        ASSERT_EQ(product.code.size(), 1u);
        EXPECT_EQ(product.code[0], c.code) << c.text;
        EXPECT_EQ(product.constants[0], c.constants) << c.text;
    }
}

// Compiled comparisons of a constant: ">=" holds above -1e-12, "=" and ">" do not; the tree
// compares exactly. (The domain pass is skipped: it would decide these conditions itself.)
TEST(ScriptCompiler, ConstantComparisonJustBelowZero) {
    ScriptProduct product = preparedScript("A = -0.0000000000001\nIF A >= 0 THEN X = 1 ENDIF\n"
                                           "IF A > 0 THEN Y = 1 ENDIF\nIF A = 0 THEN Z = 1 ENDIF",
                                           false, nullptr, true);
    // A is -1e-13, which is below zero but above -1e-12. The tree therefore finds A >= 0 false and
    // leaves X at 0, while the compiled form below sets it to 1.
    EXPECT_EQ(treeValue(product, {{1.0, 1.0}}, "X"), 0.0);
    product.compile();
    std::vector<double> variables;
    product.evaluateCompiled({{1.0, 1.0}}, variables);
    EXPECT_EQ(variables[variableIndex(product, "X")], 1.0);
    EXPECT_EQ(variables[variableIndex(product, "Y")], 0.0);
    EXPECT_EQ(variables[variableIndex(product, "Z")], 0.0);
}

// Both expectations are exact. The compiled value is the float nearest to the square root of 2,
// about 2.4e-8 below the double, and that gap is why the differential test lets scripts with SQRT
// differ.
TEST(ScriptCompiler, SquareRootInSinglePrecision) {
    ScriptProduct product = preparedScript("X = SQRT(SPOT())");
    const std::vector<EventState> states{{2.0, 1.0}};
    EXPECT_EQ(treeValue(product, states, "X"), 1.4142135623730951);
    EXPECT_EQ(compiledValue(product, states, "X"), 1.4142135381698608);
}

TEST(ScriptCompiler, NestedElseBranchesUseThreeFrames) {
    ScriptProduct product = preparedScript(
        "IF SPOT() > 1 THEN IF SPOT() > 2 THEN X = 1 ELSE X = 2 ENDIF\nY = 7 ELSE X = 3 ENDIF\nZ = X + Y");
    product.compile();
    // The interpreter is called directly, without evaluateCompiled, so the test itself must size
    // the variables and set them to zero.
    std::vector<double> variables(product.variableNames.size(), 0.0);
    const EventState state{5.0, 1.0};
    const auto& code = product.code[0];
    const int frames = kez::runScriptEvent(code.data(), static_cast<std::uint32_t>(code.size()),
                                           product.constants[0].data(), variables.data(),
                                           static_cast<std::uint32_t>(variables.size()), state, nullptr);
    // At spot 5 both conditions hold, so X = 1 and Y = 7, both ELSE parts are skipped and Z = 1 +
    // 7 = 8. Z also proves that execution resumes after the outer ENDIF.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(variables[variableIndex(product, "X")], 1.0);
    EXPECT_EQ(variables[variableIndex(product, "Z")], 8.0);
}

TEST(ScriptCompiler, RecordBufferGetsOneRowPerEvent) {
    ScriptProduct product;
    product.setEvents({{kez::Date(45000), "X = SPOT()"},
                       {kez::Date(45001), "Y = X + SPOT()"},
                       {kez::Date(45002), "X = 0\nOPT PAYS Y"}});
    product.prepare(false, false);
    product.compile();
    ASSERT_EQ(product.variableNames.size(), 3u);
    const std::vector<EventState> states{{1.0, 1.0}, {2.0, 1.0}, {4.0, 0.5}};
    // Three events by three variables; the -99 filling would expose a cell that was never written.
    std::vector<double> record(9, -99.0);
    std::vector<double> variables;
    product.evaluateCompiled(states, variables, record.data());
    const std::size_t x = variableIndex(product, "X"), y = variableIndex(product, "Y"),
                      opt = variableIndex(product, "OPT");
    // Each row holds all variables as they stand after that event, not just those it assigns: X =
    // 1 is repeated in the second row, and its reset to 0 appears in the third alone. OPT is Y
    // times the discount, 3 * 0.5 = 1.5.
    const double rows[3][3] = {{1.0, 0.0, 0.0}, {1.0, 3.0, 0.0}, {0.0, 3.0, 1.5}}; // X, Y, OPT
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(record[i * 3 + x], rows[i][0]) << "event " << i;
        EXPECT_EQ(record[i * 3 + y], rows[i][1]) << "event " << i;
        EXPECT_EQ(record[i * 3 + opt], rows[i][2]) << "event " << i;
    }
    EXPECT_EQ(product.makeEventStates().size(), 3u);
}

TEST(ScriptProductEvaluation, RefusesShortRecordsAndUncompiledScripts) {
    ScriptProduct product;
    product.setEvents({{kez::Date(45000), "X = 1"}, {kez::Date(45001), "X = 2"}});
    product.prepare(false, false);
    kez::Evaluator<double> evaluator = product.makeEvaluator();
    std::vector<double> variables;
    // One state for two events.
    EXPECT_THROW(product.evaluate({{1.0, 1.0}}, evaluator), std::invalid_argument);
    // A full set of states is passed so that their number cannot be the cause. This matters
    // because std::invalid_argument derives from std::logic_error and would satisfy this check
    // too.
    EXPECT_THROW(product.evaluateCompiled(product.makeEventStates(), variables), std::logic_error);
}

} // namespace
