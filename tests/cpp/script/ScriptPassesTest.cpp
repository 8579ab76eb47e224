#include "ScriptTestSupport.hpp"

#include "kez/script/DomainProcessor.hpp"
#include "kez/script/IfProcessor.hpp"
#include "kez/script/VarIndexer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using kez_script_test::compact;
using kez_script_test::repeat;
using kez_script_test::script;

TEST(ScriptDebugger, RendersTheWorkedExample) {
    kez::ScriptProduct product = script("X = Y + 1");
    kez::indevAdovazVariables(product);
    EXPECT_EQ(kez::debugText(*product.events[0][0]),
              "ASSIGN(\n"
              "\tVAR[X,0]\n"
              ",\n"
              "\tADD(\n"
              "\t\tVAR[Y,1]\n"
              "\t,\n"
              "\t\tCONST[1.000000]\n"
              "\t)\n"
              ")\n");
}

TEST(ScriptDebugger, RendersAConditionAndKeepsItsIndent) {
    kez::ScriptProduct product = script("IF A < B THEN Z = 1 ENDIF");
    kez::indevAdovazVariables(product);
    EXPECT_EQ(product.variableNames, (std::vector<std::string>{"B", "A", "Z"}));
    kez::Debugger debugger;
    debugger.indent = "\t";
    product.events[0][0]->accept(debugger);
    EXPECT_EQ(debugger.indent, "\t");
    ASSERT_EQ(debugger.texts.size(), 1u);
    EXPECT_EQ(debugger.texts[0],
              "\tIF[FIRSTELSE=-1](\n"
              "\t\tGTZERO[CONT,EPS=-1.000000](\n"
              "\t\t\tSUBTRACT(\n"
              "\t\t\t\tVAR[B,0]\n"
              "\t\t\t,\n"
              "\t\t\t\tVAR[A,1]\n"
              "\t\t\t)\n"
              "\t\t)\n"
              "\t,\n"
              "\t\tASSIGN(\n"
              "\t\t\tVAR[Z,2]\n"
              "\t\t,\n"
              "\t\t\tCONST[1.000000]\n"
              "\t\t)\n"
              "\t)\n");
    // Three arguments: the middle one is followed by its own "," line.
    EXPECT_EQ(kez::debugText(*kez::parseEventScript("X = MAX(1, 2, 3)")[0]->arguments[1]),
              "MAX(\n\tCONST[1.000000]\n,\n\tCONST[2.000000]\n,\n\tCONST[3.000000]\n)\n");
}

TEST(ScriptVarIndexer, NumbersInOrderOfFirstMeeting) {
    kez::ScriptProduct product;
    product.setEvents({{kez::Date(45001), "X = Y + 1 Y = X"}, {kez::Date(45002), "W = MAX(Y, 2) V PAYS W"}});
    kez::indevAdovazVariables(product);
    EXPECT_EQ(product.variableNames, (std::vector<std::string>{"X", "Y", "W", "V"}));
    kez::indevAdovazVariables(product);
    EXPECT_EQ(product.variableNames, (std::vector<std::string>{"X", "Y", "W", "V"}));
    kez::ScriptProduct none = script("IF SPOT() > 1 THEN ENDIF");
    kez::indevAdovazVariables(none);
    EXPECT_TRUE(none.variableNames.empty());
}

// The statement list after prepare (and folding), as compact Debugger text.
std::string prepared(const std::string& text, bool fuzzy = false) {
    kez::ScriptProduct product = script(text);
    try {
        product.prepare(fuzzy, false);
    } catch (const std::runtime_error& e) {
        return std::string("error: ") + e.what();
    }
    return compact(product.events[0]);
}

struct PassRow {
    const char* text;
    bool fuzzy;
    const char* expected; // compact tree after prepare, or "error: " and the message
};
std::ostream& operator<<(std::ostream& out, const PassRow& row) { return out << row.text; }

class ScriptPrepareTable : public ::testing::TestWithParam<PassRow> {};

TEST_P(ScriptPrepareTable, SettlesConditionsFromDomains) {
    EXPECT_EQ(prepared(GetParam().text, GetParam().fuzzy), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Domains, ScriptPrepareTable,
    ::testing::Values(
        // An unassigned variable is 0 on every path.
        PassRow{"IF X > 0 THEN Z = 1 ELSE Z = 2 ENDIF", false, "COLLECT(ASSIGN(VAR[Z,1],CONST[2.000000]))"},
        PassRow{"IF X = 0 THEN Z = 1 ENDIF", false, "COLLECT(ASSIGN(VAR[Z,1],CONST[1.000000]))"},
        PassRow{"IF 1 < 0 THEN Z = 1 ENDIF", false, "COLLECT"},
        PassRow{"IF MAX(SPOT(), 1) > 0 THEN Z = 1 ENDIF", false, "COLLECT(ASSIGN(VAR[Z,0],CONST[1.000000]))"},
        PassRow{"IF MAX(SPOT(), 1) * 0 = 0 THEN Z = 1 ENDIF", false, "COLLECT(ASSIGN(VAR[Z,0],CONST[1.000000]))"},
        PassRow{"IF 1 / (X + 1) = 1 THEN Z = 1 ENDIF", false, "COLLECT(ASSIGN(VAR[Z,1],CONST[1.000000]))"},
        PassRow{"Y = 1 / X", false, "error: Division by {0}"},
        PassRow{"Y = SMOOTH(X, 1, 0, 1)", false, "error: Smooth called with discrete x"},
        PassRow{"Y = SMOOTH(SPOT(), 1, 0, 1) IF Y >= 0 THEN Z = 1 ENDIF", false,
                "ASSIGN(VAR[Y,0],SMOOTH(SPOT,CONST[1.000000],CONST[0.000000],CONST[1.000000]))|"
                "COLLECT(ASSIGN(VAR[Z,1],CONST[1.000000]))"},
        // LOG and SQRT of a value that can only lie outside their domain refuse, naming the function.
        PassRow{"Y = LOG(0 - 1)", false, "error: LOG of -1: its argument must be above 0"},
        PassRow{"Y = LOG(X)", false, "error: LOG of 0: its argument must be above 0"},
        PassRow{"Y = SQRT(0 - 4)", false, "error: SQRT of -4: its argument must be 0 or above"},
        // A continuous domain wholly outside refuses; one that reaches inside leaves it to the paths.
        PassRow{"IF SQRT(0 - MAX(SPOT(), 1)) >= 0 THEN Z = 1 ENDIF", false,
                "error: SQRT of a value that is never 0 or above: its argument must be 0 or above"},
        PassRow{"Y = LOG(MIN(SPOT(), 0))", false,
                "error: LOG of a value that is never above 0: its argument must be above 0"},
        PassRow{"IF SQRT(MAX(SPOT(), 0)) >= 0 THEN Z = 1 ENDIF", false, "COLLECT(ASSIGN(VAR[Z,0],CONST[1.000000]))"},
        // A payment of [1, 5] into {0} leaves [0, +inf): >= 0 is settled, > 0 is not.
        PassRow{"X PAYS MAX(MIN(SPOT(), 5), 1) IF X >= 0 THEN Z = 1 ENDIF IF X > 0 THEN W = 1 ENDIF", false,
                "PAYS(VAR[X,0],MAX(MIN(SPOT,CONST[5.000000]),CONST[1.000000]))|"
                "COLLECT(ASSIGN(VAR[Z,1],CONST[1.000000]))|"
                "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[X,0],CONST[0.000000])),"
                "ASSIGN(VAR[W,2],CONST[1.000000]))"},
        // The ELSE of an always-true IF is never visited, so Z stays {1}.
        PassRow{"IF 1 > 0 THEN Z = 1 ELSE Z = 5 ENDIF IF Z = 1 THEN W = 1 ENDIF", false,
                "COLLECT(ASSIGN(VAR[Z,0],CONST[1.000000]))|COLLECT(ASSIGN(VAR[W,1],CONST[1.000000]))"},
        // A settled half of an AND is replaced on its own.
        PassRow{"IF SPOT() > 1 AND X = 0 THEN Z = 1 ENDIF", false,
                "IF[FIRSTELSE=-1](AND(GTZERO[CONT,EPS=-1.000000](SUBTRACT(SPOT,CONST[1.000000])),TRUE),"
                "ASSIGN(VAR[Z,1],CONST[1.000000]))"},
        PassRow{"IF SPOT() > 1 OR X != 0 THEN Z = 1 ENDIF", false,
                "IF[FIRSTELSE=-1](OR(GTZERO[CONT,EPS=-1.000000](SUBTRACT(SPOT,CONST[1.000000])),FALSE),"
                "ASSIGN(VAR[Z,1],CONST[1.000000]))"},
        // A counter raised in two spot-dependent IFs holds {0, 1, 2}.
        PassRow{"IF SPOT() > 1 THEN N = N + 1 ENDIF IF SPOT() > 2 THEN N = N + 1 ENDIF "
                "IF N >= 2 THEN Z = 1 ENDIF IF N > 0 THEN Z = 2 ENDIF IF N = 1 THEN Z = 3 ENDIF",
                true,
                "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(SPOT,CONST[1.000000])),"
                "ASSIGN(VAR[N,0],ADD(VAR[N,0],CONST[1.000000])))|"
                "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(SPOT,CONST[2.000000])),"
                "ASSIGN(VAR[N,0],ADD(VAR[N,0],CONST[1.000000])))|"
                "IF[FIRSTELSE=-1](GTEQUALZERO[DISCRETE,BOUNDS=-1.000000,0.000000](SUBTRACT(VAR[N,0],"
                "CONST[2.000000])),ASSIGN(VAR[Z,1],CONST[1.000000]))|"
                "IF[FIRSTELSE=-1](GTZERO[DISCRETE,BOUNDS=0.000000,1.000000](SUBTRACT(VAR[N,0],"
                "CONST[0.000000])),ASSIGN(VAR[Z,1],CONST[2.000000]))|"
                "IF[FIRSTELSE=-1](EQUALZERO[DISCRETE,BOUNDS=-1.000000,1.000000](SUBTRACT(VAR[N,0],"
                "CONST[1.000000])),ASSIGN(VAR[Z,1],CONST[3.000000]))"},
        // Without fuzzy evaluation the comparison stays continuous.
        PassRow{"IF SPOT() > 1 THEN N = 1 ENDIF IF N > 0 THEN Z = 2 ENDIF", false,
                "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(SPOT,CONST[1.000000])),"
                "ASSIGN(VAR[N,0],CONST[1.000000]))|"
                "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[N,0],CONST[0.000000])),"
                "ASSIGN(VAR[Z,1],CONST[2.000000]))"},
        // Continuous across 0: SPOT() - 1 takes every value.
        PassRow{"IF SPOT() = 1 THEN Z = 1 ENDIF", true,
                "IF[FIRSTELSE=-1](EQUALZERO[CONT,EPS=-1.000000](SUBTRACT(SPOT,CONST[1.000000])),"
                "ASSIGN(VAR[Z,0],CONST[1.000000]))"}));

TEST(ScriptPasses, CounterDomainIsZeroOneTwo) {
    kez::ScriptProduct product =
        script("IF SPOT() > 1 THEN N = N + 1 ENDIF IF SPOT() > 2 THEN N = N + 1 ENDIF");
    kez::indevAdovazVariables(product);
    kez::IfProcessor ifs;
    for (auto& statement : product.events[0])
        statement->accept(ifs);
    kez::DomainProcessor domains(product.variableNames.size(), true);
    for (auto& statement : product.events[0])
        domains.processStatement(*statement);
    const kez::Domain& n = domains.variableDomain(0);
    ASSERT_EQ(n.parts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(n.parts[i].left.value, i);
        EXPECT_EQ(n.parts[i].right.value, i);
    }
}

TEST(ScriptPasses, IfRecordsAssignedVariablesAndDepth) {
    kez::ScriptProduct product = script(
        "C = 1 IF SPOT() > 0 THEN A = 1 IF SPOT() > 1 THEN B PAYS 1 ENDIF ELSE C = 2 ENDIF");
    EXPECT_EQ(product.prepare(true, false), 2u);
    const auto& outer = static_cast<const kez::NodeIf&>(*product.events[0][1]);
    EXPECT_EQ(outer.assignedVariables, (std::vector<std::uint64_t>{0, 1, 2}));
    const auto& inner = static_cast<const kez::NodeIf&>(*outer.arguments[2]);
    EXPECT_EQ(inner.assignedVariables, (std::vector<std::uint64_t>{2}));
}

TEST(ScriptPasses, SkippingDomainsKeepsTheTreeAsParsed) {
    kez::ScriptProduct product = script("IF 1 > 0 THEN Z = 1 ENDIF");
    EXPECT_EQ(product.prepare(false, true), 0u);
    EXPECT_EQ(compact(product.events[0]),
              "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(CONST[1.000000],CONST[0.000000])),"
              "ASSIGN(VAR[Z,0],CONST[1.000000]))");
}

const kez::exprNode& assignedExpression(const kez::ScriptProduct& product, std::size_t i) {
    return static_cast<const kez::exprNode&>(*product.events[0][i]->arguments[1]);
}

TEST(ScriptPasses, FoldsConstantsInOrderOfExecution) {
    kez::ScriptProduct outside = script("X = 2 Y = X * 3 Z = Y + SPOT() W = MAX(1, 3, 2) - U");
    outside.prepare(false, false);
    outside.foldConstants();
    EXPECT_TRUE(assignedExpression(outside, 1).isConstant);
    EXPECT_EQ(assignedExpression(outside, 1).constantValue, 6.0);
    EXPECT_FALSE(assignedExpression(outside, 2).isConstant);
    EXPECT_EQ(assignedExpression(outside, 3).constantValue, 3.0);

    kez::ScriptProduct inside = script("IF SPOT() > 0 THEN X = 2 ENDIF Y = X * 3");
    inside.prepare(false, false);
    inside.foldConstants();
    EXPECT_FALSE(assignedExpression(inside, 1).isConstant);

    // Decided IFs are gone before folding: the THEN assignment counts as outside any IF.
    kez::ScriptProduct decided = script("IF 1 > 0 THEN X = 2 ENDIF Y = X * 3");
    decided.prepare(false, false);
    decided.foldConstants();
    EXPECT_TRUE(assignedExpression(decided, 1).isConstant);

    kez::ScriptProduct paid = script("X PAYS 2 Y = X * 3");
    paid.prepare(false, false);
    paid.foldConstants();
    EXPECT_FALSE(assignedExpression(paid, 1).isConstant);
}

struct FoldRow {
    const char* expression;
    double value;
};
std::ostream& operator<<(std::ostream& out, const FoldRow& row) { return out << row.expression; }
class ScriptFoldTable : public ::testing::TestWithParam<FoldRow> {};

TEST_P(ScriptFoldTable, FoldsWithTheEvaluatorsArithmetic) {
    kez::ScriptProduct product = script(std::string("X = ") + GetParam().expression);
    product.prepare(false, true);
    product.foldConstants();
    ASSERT_TRUE(assignedExpression(product, 0).isConstant);
    EXPECT_DOUBLE_EQ(assignedExpression(product, 0).constantValue, GetParam().value);
}

// SMOOTH(x, 10, 0, 2): half width 1, the line from 0 at x = -1 to 10 at x = 1.
INSTANTIATE_TEST_SUITE_P(
    Constants, ScriptFoldTable,
    ::testing::Values(FoldRow{"SMOOTH(0.5, 10, 0, 2)", 7.5}, FoldRow{"SMOOTH(0 - 1, 10, 0, 2)", 0.0},
                      FoldRow{"SMOOTH(1, 10, 0, 2)", 10.0}, FoldRow{"SMOOTH(3, 10, 0, 2)", 10.0},
                      FoldRow{"SMOOTH(0 - 3, 10, 0, 2)", 0.0}, FoldRow{"2 ^ 3 ^ 2", 64.0},
                      FoldRow{"-2 ^ 2", 4.0}, FoldRow{"MIN(4, SQRT(9), 5) / 2", 1.5},
                      FoldRow{"LOG(1) + +1 - -1", 2.0}, FoldRow{"Y + 7", 7.0}));

// k nested groups "SPOT() + (SPOT() + (...))" hold k + 2 values at once.
TEST(ScriptPrepare, RefusesWhatTheEvaluationStacksCannotHold) {
    auto chain = [](std::size_t groups) {
        std::string text = "X = SPOT() + SPOT()";
        for (std::size_t i = 0; i < groups; ++i)
            text = "X = SPOT() + (" + text.substr(4) + ")";
        return text;
    };
    EXPECT_NO_THROW(script(chain(62)).prepare(false, true));
    EXPECT_EQ(prepared(chain(63)), "error: Script needs more than 64 evaluation stack entries");
    // The compiled SMOOTH holds three values while it computes its width: k nested widths need
    // 3k + 1 entries.
    auto smooths = [](std::size_t k) {
        return "X = " + repeat("SMOOTH(SPOT(), 1, 0, ", k) + "1" + repeat(")", k);
    };
    EXPECT_EQ(prepared(smooths(21)).rfind("ASSIGN(", 0), 0u);
    EXPECT_EQ(prepared(smooths(22)), "error: Script needs more than 64 evaluation stack entries");

    const std::string nestedIfs = repeat("IF A > 0 THEN ", 64) + "Z = 1" + repeat(" ENDIF", 64);
    kez::ScriptProduct deep = script(nestedIfs);
    EXPECT_EQ(deep.prepare(true, false), 64u);
    // With ELSE every level is also a frame of the compiled form, beside the event's own.
    const std::string nestedElses = repeat("IF A > 0 THEN ", 64) + "Z = 1" + repeat(" ELSE ENDIF", 64);
    EXPECT_EQ(prepared(nestedElses), "error: Script needs more than 64 IF levels");
    const std::string fewerElses = repeat("IF A > 0 THEN ", 63) + "Z = 1" + repeat(" ELSE ENDIF", 63);
    EXPECT_NO_THROW(script(fewerElses).prepare(true, false));

    // A long chain of operators needs two values, however long.
    kez::ScriptProduct sum = script("X = 1" + repeat(" + 1", 200000));
    sum.prepare(true, false);
    sum.foldConstants();
    EXPECT_EQ(assignedExpression(sum, 0).constantValue, 200001.0);
}

} // namespace
