/*
 * Checks four text helpers for definitions: cutting comments from a whole text, cutting one from a
 * single value, normalising YAML text, and the rule for field names. Comment and name rules are
 * tables of rows fed to parameterised tests, so a new case is one more row. Results are compared
 * as whole strings, so a lost blank or line break fails a row. The last test calls the name rule
 * from eight threads at once.
 */
#include "kez/structured/DefinitionText.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace definition_text_test {

// keepEmpty decides whether a line left empty stays in the result; trimEnds decides whether the
// blanks before a cut comment go too. "strike: 100 # at the money" gives "strike: 100" with
// trimEnds and keeps the blank after 100 without it.
struct StripCase {
    const char* input;
    bool keepEmpty;
    bool trimEnds;
    const char* expected;
};

class StripCommentsTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripCommentsTest, CutsOutsideQuotes) {
    const StripCase& c = GetParam();
    // The input is streamed so that a failing row can be recognised by its text.
    EXPECT_EQ(kez::stripComments(c.input, c.keepEmpty, c.trimEnds), c.expected) << c.input;
}

// A doubled single quote, or a backslash before a double quote, does not end the quoted part, so a
// "#" after it is still text. Outside quotes a "#" cuts even without a blank before it: "a#b"
// gives "a". Non-empty input comes back with a final newline, while empty input stays empty. In
// the last row the block opener is indented by two: the comment at four belongs to the block and
// vanishes, the one at two ends the block and leaves an empty line.
INSTANTIATE_TEST_SUITE_P(
    Rows, StripCommentsTest,
    ::testing::Values(StripCase{"strike: 100 # at the money", true, true, "strike: 100\n"},
                      StripCase{"strike: 100 # at the money", true, false, "strike: 100 \n"},
                      StripCase{"name: 'a#b' # note", true, true, "name: 'a#b'\n"},
                      StripCase{"name: \"it's #1\" # note", true, true, "name: \"it's #1\"\n"},
                      StripCase{"note: 'it''s' # x", true, true, "note: 'it''s'\n"},
                      StripCase{"esc: \"a\\\"#b\" # x", true, true, "esc: \"a\\\"#b\"\n"},
                      StripCase{"colour: #fff", true, true, "colour:\n"},
                      StripCase{"a#b", true, true, "a\n"},
                      // A comment line keeps the line count when empty lines are kept.
                      StripCase{"a: 1\n# note\nb: 2\n", true, true, "a: 1\n\nb: 2\n"},
                      StripCase{"a: 1\n# note\nb: 2\n", false, true, "a: 1\nb: 2\n"},
                      StripCase{"a: 1", true, true, "a: 1\n"},
                      StripCase{"", true, true, ""},
                      // Quotes end with their line.
                      StripCase{"a: 'open\nb: 2 # c", true, true, "a: 'open\nb: 2\n"},
                      // A block opened by "|" drops its more-indented comment lines without a trace,
                      // and the first line not more indented ends it.
                      StripCase{"|\n  x # y\n  # gone\n\n  z\nnext: 1 # c\n  # back\n", true, true,
                                "|\n  x\n\n  z\nnext: 1\n\n"},
                      StripCase{"  >\n    # gone\n  # kept empty\n", true, true, "  >\n\n"}));

// Unlike stripComments, this judges the first "#" alone: if that one is quoted, the value is kept
// whole, even with a real comment behind it. Blanks and tabs go from both ends, and no newline is
// added.
TEST(StripValueCommentTest, TrailingCommentAndBlanks) {
    EXPECT_EQ(kez::stripValueComment("  K1   # first strike"), "K1");
    EXPECT_EQ(kez::stripValueComment("# none"), "");
    EXPECT_EQ(kez::stripValueComment("'a # b'"), "'a # b'");
    EXPECT_EQ(kez::stripValueComment("\"a # b\" # c"), "\"a # b\" # c"); // the first "#" is quoted
    EXPECT_EQ(kez::stripValueComment("\\'a # b"), "\\'a");              // an escaped quote opens nothing
    EXPECT_EQ(kez::stripValueComment(" \t "), "");
    EXPECT_EQ(kez::stripValueComment(""), "");
    EXPECT_EQ(kez::stripValueComment("\tB1\t"), "B1");
}

// The literals are split after \xBF and \xA0 because the "a" and "1" that follow are hex digits
// and would otherwise be read into the escape. A tab becomes two spaces, the no-break space one.
TEST(NormalizeYamlTextTest, MarkReturnsNoBreakSpacesAndTabs) {
    EXPECT_EQ(kez::normalizeYamlText("\xEF\xBB\xBF" "a:\r\n\tb:\xC2\xA0" "1\r\n"), "a:\n  b: 1\n");
    // Only a leading mark goes; a lone C2 stays.
    EXPECT_EQ(kez::normalizeYamlText("x\xEF\xBB\xBF\xC2"), "x\xEF\xBB\xBF\xC2");
}

struct NameCase {
    const char* name;
    bool valid;
};

class FieldNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FieldNameTest, Rule) { EXPECT_EQ(kez::isValidFieldName(GetParam().name), GetParam().valid) << GetParam().name; }

// Reserved words are matched whole and in any case: "Spot", "SPOT" and "spot" are refused, "spot1"
// and "ifDate" pass. An underscore is refused anywhere in the name, as is a letter outside ASCII.
INSTANTIATE_TEST_SUITE_P(Rows, FieldNameTest,
                         ::testing::Values(NameCase{"K1", true}, NameCase{"b2b", true}, NameCase{"a1b2", true},
                                           NameCase{"spot1", true}, NameCase{"maxStrike", true},
                                           NameCase{"ifDate", true}, NameCase{"Spot", false},
                                           NameCase{"SPOT", false}, NameCase{"spot", false},
                                           NameCase{"EndIf", false}, NameCase{"ENDIF", false},
                                           NameCase{"True", false}, NameCase{"NULL", false},
                                           NameCase{"pays", false}, NameCase{"knock_in", false},
                                           NameCase{"_x", false}, NameCase{"barrier 1", false},
                                           NameCase{"2ndStrike", false}, NameCase{"", false},
                                           NameCase{"a.b", false}, NameCase{"K\xC3\xA9", false}));

// An empty list passes. Names are checked in order, so "2ndStrike" is reported and the equally
// invalid "_y" is not.
TEST(CheckFieldNamesTest, FirstInvalidNameIsReported) {
    EXPECT_NO_THROW(kez::checkFieldNames({}, "strike"));
    try {
        kez::checkFieldNames({"K1", "2ndStrike", "_y"}, "strike");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid strike field name '2ndStrike': must start with a letter (a-z, A-Z) and can "
                               "contain letters and numbers, and cannot be a script keyword (if, else, then, endIf, "
                               "opt, pays, max, min, Spot, etc.)");
    }
    try {
        kez::checkFieldNames({""}, "date");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("Invalid date field name '': must", 0), 0u);
    }
}

TEST(CheckFieldNamesTest, FirstUseFromManyThreads) {
    // The reserved set is built on first use; threads racing to it must all see it whole.
    std::vector<int> results(8, -1);
    std::vector<std::thread> threads;
    // t is captured by value since the loop changes it while threads run. Each thread writes only
    // its own slot, so no lock is needed, and a slot still at -1 would show a thread that stored
    // nothing.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&results, t] {
            int refused = 0;
            for (const char* name : {"spot", "ENDIF", "K1", "null"}) refused += kez::isValidFieldName(name) ? 0 : 1;
            results[t] = refused;
        });
    for (auto& thread : threads) thread.join();
    // "spot", "ENDIF" and "null" are refused and "K1" is accepted, which makes three.
    for (int refused : results) EXPECT_EQ(refused, 3);
}

} // namespace definition_text_test
} // namespace
