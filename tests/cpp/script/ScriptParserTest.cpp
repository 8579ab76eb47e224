#include "ScriptTestSupport.hpp"

#include "kez/script/VarIndexer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kez_script_test::compact;
using kez_script_test::repeat;
using kez_script_test::script;

struct ParseRow {
    const char* text;
    // The compact Debugger text of the statements after variable numbering, or the error text.
    const char* expected;
    bool fails;
};

std::ostream& operator<<(std::ostream& out, const ParseRow& row) { return out << row.text; }

std::string parsedOrError(const std::string& text) {
    try {
        kez::ScriptProduct product = script(text);
        kez::indevAdovazVariables(product);
        return compact(product.events.at(0));
    } catch (const kez::script_error& e) {
        // Every error names its event first: the rows compare what follows.
        const std::string what = e.what(), event = "event " + kez::Date(45000).ToISOString() + ": ";
        if (what.rfind(event, 0) != 0) return "error without its event: " + what;
        return "error: " + what.substr(event.size());
    }
}

class ScriptParseTable : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ScriptParseTable, GivesTreeOrError) {
    const ParseRow& row = GetParam();
    const std::string expected = row.fails ? std::string("error: ") + row.expected : row.expected;
    EXPECT_EQ(parsedOrError(row.text), expected);
}

#define TREE(text, tree) ParseRow{text, tree, false}
#define FAILS(text, message) ParseRow{text, message, true}

INSTANTIATE_TEST_SUITE_P(
    Statements, ScriptParseTable,
    ::testing::Values(
        // An event without a statement is a text left out: refused, by its event.
        FAILS("", "the script is empty"), FAILS(" \t\r\n ", "the script is empty"),
        TREE("x = 1 y = 2", "ASSIGN(VAR[X,0],CONST[1.000000])|ASSIGN(VAR[Y,1],CONST[2.000000])"),
        TREE("X = 1 & Y = 2", "ASSIGN(VAR[X,0],CONST[1.000000])|ASSIGN(VAR[Y,1],CONST[2.000000])"),
        FAILS("X = 1 ; Y = 2", "Variable name ; is invalid"), TREE("THEN = 1", "ASSIGN(VAR[THEN,0],CONST[1.000000])"),
        TREE("MAX = 1", "ASSIGN(VAR[MAX,0],CONST[1.000000])"),
        TREE("if spot() > 100 then p pays 1 endif",
             "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(SPOT,CONST[100.000000])),"
             "PAYS(VAR[P,0],CONST[1.000000]))"),
        TREE("X.1_a = 1", "ASSIGN(VAR[X.1_A,0],CONST[1.000000])"), FAILS("X = _Y", "Variable name _Y is invalid"),
        FAILS("X", "Unexpected end of statement"), FAILS("X =", "Unexpected end of statement"),
        FAILS("X PAYS", "Unexpected end of statement"), FAILS("X Y", "Statement without an instruction"),
        FAILS("X = A AND B", "Statement without an instruction")));

INSTANTIATE_TEST_SUITE_P(
    Conditions, ScriptParseTable,
    ::testing::Values(
        TREE("IF A < B THEN Z = 1 ENDIF",
             "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[B,0],VAR[A,1])),"
             "ASSIGN(VAR[Z,2],CONST[1.000000]))"),
        TREE("IF A <= B THEN Z = 1 ENDIF",
             "IF[FIRSTELSE=-1](GTEQUALZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[B,0],VAR[A,1])),"
             "ASSIGN(VAR[Z,2],CONST[1.000000]))"),
        TREE("IF A != B; 0.5 THEN Z = 1 ENDIF",
             "IF[FIRSTELSE=-1](NOT(EQUALZERO[CONT,EPS=0.500000](SUBTRACT(VAR[A,0],VAR[B,1]))),"
             "ASSIGN(VAR[Z,2],CONST[1.000000]))"),
        TREE("IF A > B ; 1 : 2 THEN Z = 1 ENDIF",
             "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=2.000000](SUBTRACT(VAR[A,0],VAR[B,1])),"
             "ASSIGN(VAR[Z,2],CONST[1.000000]))"),
        TREE("IF A >= 1 OR A = 2 AND B = 3 THEN Z = 1 ENDIF",
             "IF[FIRSTELSE=-1](OR(GTEQUALZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[A,0],CONST[1.000000])),"
             "AND(EQUALZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[A,0],CONST[2.000000])),"
             "EQUALZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[B,1],CONST[3.000000])))),"
             "ASSIGN(VAR[Z,2],CONST[1.000000]))"),
        TREE("IF (A > 1 OR B > 1) AND C > 1 THEN ENDIF",
             "IF[FIRSTELSE=-1](AND(OR(GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[A,0],CONST[1.000000])),"
             "GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[B,1],CONST[1.000000]))),"
             "GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[C,2],CONST[1.000000]))))"),
        TREE("IF C > 0 THEN ELSE ENDIF",
             "IF[FIRSTELSE=1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[C,0],CONST[0.000000])))"),
        TREE("IF C > 0 THEN X = 1 ELSE ENDIF",
             "IF[FIRSTELSE=2](GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[C,0],CONST[0.000000])),"
             "ASSIGN(VAR[X,1],CONST[1.000000]))"),
        TREE("IF C > 0 THEN IF D > 0 THEN X = 1 ENDIF ELSE X = 2 ENDIF",
             "IF[FIRSTELSE=2](GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[C,0],CONST[0.000000])),"
             "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(VAR[D,1],CONST[0.000000])),"
             "ASSIGN(VAR[X,2],CONST[1.000000])),ASSIGN(VAR[X,2],CONST[2.000000]))"),
        TREE("IF 2 * (A + 1) > 0 THEN Z = 1 ENDIF",
             "IF[FIRSTELSE=-1](GTZERO[CONT,EPS=-1.000000](SUBTRACT(MULT(CONST[2.000000],"
             "ADD(VAR[A,0],CONST[1.000000])),CONST[0.000000])),ASSIGN(VAR[Z,1],CONST[1.000000]))"),
        FAILS("IF A == B THEN Z = 1 ENDIF", "Variable name = is invalid"),
        FAILS("IF A <> B THEN Z = 1 ENDIF", "Variable name > is invalid"),
        FAILS("IF (A + 1) * 2 > 0 THEN Z = 1 ENDIF", "Unexpected end of expression"),
        FAILS("IF (A > 1 B) THEN Z = 1 ENDIF", "Unexpected token B"),
        FAILS("IF A THEN Z = 1 ENDIF", "Elementary condition has no valid comparator"),
        FAILS("IF A > B ; X THEN Z = 1 ENDIF", "Invalid number X"),
        FAILS("IF A > B ; THEN Z = 1 ENDIF", "Invalid number THEN"),
        FAILS("IF A > B ;", "Unexpected end of expression"),
        FAILS("IF A >", "Unexpected end of expression"),
        FAILS("IF A", "Unexpected end of expression"),
        FAILS("IF A > 1 OR", "Unexpected end of expression"),
        FAILS("IF", "'If' is not followed by 'then'"),
        FAILS("IF A > 0 Z = 1 ENDIF", "'If' is not followed by 'then'"),
        FAILS("IF A > 0 THEN Z = 1", "'If/then' is not followed by 'else' or 'endIf'"),
        FAILS("IF A > 0 THEN Z = 1 ELSE", "'If/then/else' is not followed by 'endIf'"),
        FAILS("IF A > 0 THEN ELSE Z = 1", "'If/then/else' is not followed by 'endIf'"),
        FAILS("IF A > 0 THEN ELSE = 1 ENDIF", "Variable name = is invalid"),
        FAILS("IF A > 0 THEN IF B > 0 THEN Z = 1 ENDIF", "'If/then' is not followed by 'else' or 'endIf'")));

INSTANTIATE_TEST_SUITE_P(
    Expressions, ScriptParseTable,
    ::testing::Values(
        TREE("X = 2 ^ 3 ^ 2", "ASSIGN(VAR[X,0],POW(POW(CONST[2.000000],CONST[3.000000]),CONST[2.000000]))"),
        TREE("X = -2 ^ 2", "ASSIGN(VAR[X,0],POW(UMINUS(CONST[2.000000]),CONST[2.000000]))"),
        TREE("X = 1 - - 1", "ASSIGN(VAR[X,0],SUBTRACT(CONST[1.000000],UMINUS(CONST[1.000000])))"),
        TREE("X = +-A", "ASSIGN(VAR[X,0],UPLUS(UMINUS(VAR[A,1])))"),
        TREE("X = 1 + 2 * 3 / 4 - 5",
             "ASSIGN(VAR[X,0],SUBTRACT(ADD(CONST[1.000000],DIV(MULT(CONST[2.000000],CONST[3.000000]),"
             "CONST[4.000000])),CONST[5.000000]))"),
        TREE("X = (1 + 2) * 3", "ASSIGN(VAR[X,0],MULT(ADD(CONST[1.000000],CONST[2.000000]),CONST[3.000000]))"),
        TREE("X = MAX(1, 2,)", "ASSIGN(VAR[X,0],MAX(CONST[1.000000],CONST[2.000000]))"),
        TREE("X = min(log(2), sqrt(4), 3)",
             "ASSIGN(VAR[X,0],MIN(LOG(CONST[2.000000]),SQRT(CONST[4.000000]),CONST[3.000000]))"),
        TREE("X = SMOOTH(SPOT(), 1, 0, .5)",
             "ASSIGN(VAR[X,0],SMOOTH(SPOT,CONST[1.000000],CONST[0.000000],CONST[0.500000]))"),
        TREE("X = 1E5", "ASSIGN(VAR[X,0],CONST[100000.000000])"), TREE("X = 2.", "ASSIGN(VAR[X,0],CONST[2.000000])"),
        TREE("X = 0.25e2", "ASSIGN(VAR[X,0],CONST[25.000000])"), TREE("X = 1E-3", "ASSIGN(VAR[X,0],CONST[0.001000])"),
        TREE("X = 2.5E+2 - 1E-1", "ASSIGN(VAR[X,0],SUBTRACT(CONST[250.000000],CONST[0.100000]))"),
        FAILS("X = 1E-", "Invalid number 1E"), FAILS("X = 2.5.1", "Invalid number 2.5.1"),
        FAILS("X = 0X10", "Invalid number 0X10"), FAILS("X = 1ABC", "Invalid number 1ABC"),
        FAILS("X = 1E400", "Invalid number 1E400"), FAILS("X = .", "Invalid number ."),
        FAILS("X = 1_0", "Invalid number 1_0"), FAILS("X = (1", "Opening ( has not matching closing )"),
        FAILS("X = (1 2)", "Unexpected token 2"), FAILS("X = ()", "Variable name ) is invalid"),
        FAILS("X = MAX(1)", "Function MAX: wrong number of arguments"),
        FAILS("X = SPOT(1)", "Function SPOT: wrong number of arguments"),
        FAILS("X = SMOOTH(1, 2, 3)", "Function SMOOTH: wrong number of arguments"),
        FAILS("X = MAX(1 2)", "Arguments must be separated by commas"),
        FAILS("X = SPOT", "No opening ( following function name"), FAILS("X = FOO(1)", "Unknown function FOO"),
        FAILS("X = 2 * exp(SPOT())", "Unknown function EXP"),
        FAILS("X = LOG 2", "No opening ( following function name"), FAILS("X = 1 +", "Unexpected end of expression"),
        FAILS("X = -", "Unexpected end of expression"), FAILS("X = 2 ^", "Unexpected end of expression")));

#undef TREE
#undef FAILS

TEST(ScriptParser, MaxTakesUpToOneHundredArguments) {
    const std::string hundred = "X = MAX(" + repeat("1, ", 99) + "1)";
    EXPECT_EQ(kez::parseEventScript(hundred).at(0)->arguments.at(1)->arguments.size(), 100u);
    EXPECT_EQ(parsedOrError("X = MAX(" + repeat("1, ", 100) + "1)"),
              "error: Function MAX: wrong number of arguments");
}

// Signs, bracket groups, calls and IF blocks count one nesting level each.
TEST(ScriptParser, NestingStopsAfterSixtyFourLevels) {
    const std::string tooDeep = "error: Script nesting deeper than 64 levels";
    auto brackets = [](std::size_t n) { return "X = " + repeat("(", n) + "1" + repeat(")", n); };
    auto signs = [](std::size_t n) { return "X = " + repeat("-", n) + "1"; };
    auto calls = [](std::size_t n) { return "X = " + repeat("LOG(", n) + "1" + repeat(")", n); };
    auto ifs = [](std::size_t n) {
        return repeat("IF A > 0 THEN ", n) + "Z = 1" + repeat(" ENDIF", n);
    };
    auto conditionGroups = [](std::size_t n) {
        return "IF " + repeat("(", n) + "A > 0" + repeat(")", n) + " THEN ENDIF";
    };
    for (auto make : {+brackets, +signs, +calls}) {
        EXPECT_EQ(parsedOrError(make(64)).rfind("ASSIGN(", 0), 0u) << make(64);
        EXPECT_EQ(parsedOrError(make(65)), tooDeep);
    }
    EXPECT_EQ(parsedOrError(ifs(64)).rfind("IF[", 0), 0u);
    EXPECT_EQ(parsedOrError(ifs(65)), tooDeep);
    // The IF block is one level, its bracketed condition the other 63.
    EXPECT_EQ(parsedOrError(conditionGroups(63)).rfind("IF[", 0), 0u);
    EXPECT_EQ(parsedOrError(conditionGroups(64)), tooDeep);
    EXPECT_EQ(parsedOrError("X = " + repeat("(", 1 << 19) + "1" + repeat(")", 1 << 19)), tooDeep);
    EXPECT_EQ(parsedOrError("X = " + repeat("(", 1 << 20)), "error: Opening ( has not matching closing )");
    EXPECT_EQ(parsedOrError("X = " + repeat("- ", 100000) + "1"), tooDeep);
}

TEST(ScriptParser, LongTokensAndOperatorChainsParse) {
    EXPECT_EQ(parsedOrError("X = " + repeat("1", 50000)), "error: Invalid number " + repeat("1", 50000));
    const std::string name = repeat("A", 50000);
    EXPECT_EQ(parsedOrError(name + " = 1"), "ASSIGN(VAR[" + name + ",0],CONST[1.000000])");
    // A chain as long as the text is a tree as deep: building and dropping it must not recurse.
    const kez::StatementList chain = kez::parseEventScript("X = 1" + repeat(" + 1", 300000));
    ASSERT_EQ(chain.size(), 1u);
}

TEST(ScriptProduct, SetEventsOrdersByDateAndKeepsTheScriptOnError) {
    kez::ScriptProduct product;
    product.setEvents({{kez::Date(45002), "B = 2"}, {kez::Date(45001), "A = 1 C = 3"}});
    ASSERT_EQ(product.eventDates.size(), 2u);
    EXPECT_EQ(product.eventDates[0], kez::Date(45001));
    EXPECT_EQ(product.events[0].size(), 2u);
    EXPECT_EQ(product.events[1].size(), 1u);
    EXPECT_THROW(product.setEvents({{kez::Date(45003), "D = 4"}, {kez::Date(45004), "E ="}}),
                 kez::script_error);
    EXPECT_EQ(product.eventDates.size(), 2u);
    EXPECT_EQ(product.events.size(), 2u);
}

TEST(ScriptNodes, BuiltValues) {
    auto constant = kez::newNode<kez::NodeConst>();
    EXPECT_TRUE(constant->isConstant);
    auto add = kez::newBinaryNode<kez::NodeAdd>(std::move(constant), kez::newNode<kez::NodeSpot>());
    EXPECT_FALSE(add->isConstant);
    EXPECT_EQ(add->constantValue, 0.0);
    EXPECT_EQ(add->arguments.size(), 2u);
    EXPECT_TRUE(kez::NodeTrue().knownTrue);
    EXPECT_FALSE(kez::NodeTrue().knownFalse);
    EXPECT_TRUE(kez::NodeFalse().knownFalse);
    EXPECT_EQ(kez::NodeSup().epsilon, -1.0);
    EXPECT_EQ(kez::NodeIf().firstElse, -1);
}

} // namespace
