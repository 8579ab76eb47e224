/*
 * Checks the conversions between property trees and C++ values: vectors, matrices, maps and single
 * scalars, and the text readers beneath them. Many tests convert a container to a tree, compare
 * the stored children as (name, text) pairs and read the tree back. Others build nodes by hand
 * with odd names or texts, to pin down what the readers accept and which exception they raise. One
 * helper flattens a node to pairs and another builds a node from such pairs, so written and
 * expected nodes can be compared in one form. The tests share only constants and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <limits>
#include <sstream>

#include "kez/persistence/PtreeConversions.hpp"
#include "kez/persistence/ValueEncoding.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace ptree_conversions_test {

namespace {

using boost::property_tree::ptree;
using boost::property_tree::ptree_bad_data;
using boost::property_tree::ptree_bad_path;
using kez_test::exceptionWhat;

// The sign of a NaN counts in these tests: -kNaN must be written as "-nan". Since a NaN equals
// nothing, not even itself, results are checked with std::isnan and std::signbit rather than
// EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// (name, text) of each direct child, in stored order.
std::vector<std::pair<std::string, std::string>> children(const ptree& node) {
    // Only the text of each direct child is kept, so a child with children of its own shows up as
    // its own text alone. That is why the matrix test calls this once per row instead of on the
    // whole matrix node.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& c : node) out.emplace_back(c.first, c.second.data());
    return out;
}

using Children = std::vector<std::pair<std::string, std::string>>;

// push_back takes the name as it stands. put would split "0.25" at the dot into a path and would
// replace a child of the same name, so nodes with duplicate, empty or dotted names could not be
// built with it.
ptree nodeOf(const Children& kids) {
    ptree node;
    for (const auto& [name, text] : kids) node.push_back(ptree::value_type(name, ptree(text)));
    return node;
}

// The readers take plain decimal texts on a quick path; every text must read exactly as the
// stream extraction (tree) and lexical_cast (flat key map) read it, or fail as they fail.
TEST(NumberTexts, QuickPathsReadAsTheStreamAndTheCastRead) {
    // The texts sit on the edges where two parsers tend to part: doubled signs, an exponent
    // without digits, a bare leading or trailing point, blanks, and the last int32 values on both
    // sides with their first neighbours outside (2147483647 and 2147483648).
    const std::vector<std::string> texts{"0",     "-0",     "+5",       "+-5",   "-+5",    "1e5",   "1E-5",   ".5",
                                         "5.",    " 2.5 ",  "2.5x",     "1e",    "1e+",    "--1",   "0.035000000000000003",
                                         "1e999", "-1e999", "4.9e-324", "1e-310", "12345678901234567890", "2147483647",
                                         "2147483648", "-2147483648", "-2147483649", "", " ",  "7 ",    "0x10"};
    for (const std::string& text : texts) {
        std::istringstream in(text);
        // The classic locale fixes "." as the decimal point, whatever global locale the test
        // process runs under.
        in.imbue(std::locale::classic());
        double streamed = 0.0;
        in >> streamed;
        // A text counts as read only if nothing but blanks follows the number: " 2.5 " passes,
        // while "2.5x" leaves the x behind and fails. eof() is asked rather than the stream's
        // state, because skipping blanks at the end of the text may itself set the fail bit.
        const bool streamReads = !in.fail() && (in >> std::ws).eof();
        // The flag drops only on ptree_bad_data. An exception of another type escapes the loop and
        // fails the test, so the type of the failure is checked along with the fact.
        bool treeReads = true;
        double tree = 0.0;
        try {
            tree = kez::ReadTreeNumber(text);
        } catch (const ptree_bad_data&) {
            treeReads = false;
        }
        // Values below the normal range read as their nearest double, where the stream reports the
        // underflow: the quick path may accept them.
        const bool subnormal = text == "4.9e-324" || text == "1e-310";
        if (!subnormal) {
            EXPECT_EQ(treeReads, streamReads) << "tree: " << text;
        }
        // The doubles must match exactly, not nearly: a quick path that rounds
        // 0.035000000000000003 to a neighbouring double fails here. Subnormal texts are compared
        // as well whenever both sides accept them.
        if (treeReads && streamReads) {
            EXPECT_EQ(tree, streamed) << "tree: " << text;
        }

        // The integer check needs a fresh stream, since the first one is already consumed and may
        // hold a fail bit. "1e5" shows the difference between the types: as a double it reads
        // whole, as an integer extraction stops after 1 and leaves "e5", so it counts as
        // unreadable.
        std::istringstream integerIn(text);
        integerIn.imbue(std::locale::classic());
        std::int32_t streamedInteger = 0;
        integerIn >> streamedInteger;
        const bool integerReads = !integerIn.fail() && (integerIn >> std::ws).eof();
        bool treeIntegerReads = true;
        std::int32_t treeInteger = 0;
        try {
            treeInteger = kez::ReadTreeInteger(text);
        } catch (const ptree_bad_data&) {
            treeIntegerReads = false;
        }
        EXPECT_EQ(treeIntegerReads, integerReads) << "tree integer: " << text;
        if (integerReads) {
            EXPECT_EQ(treeInteger, streamedInteger) << "tree integer: " << text;
        }

        // Runs a conversion and turns bad_lexical_cast into false. The converted value leaves
        // through the variable the caller's lambda captures, which keeps its initial 0 when the
        // conversion throws.
        const auto cast = [](auto convert) {
            try {
                convert();
                return true;
            } catch (const boost::bad_lexical_cast&) {
                return false;
            }
        };
        double castValue = 0.0, flatValue = 0.0;
        // lexical_cast refuses surrounding blanks that the stream skips, so " 2.5 " is a number
        // for the tree reader and an error for the flat one. Each reader is therefore held to its
        // own reference, and the two must not be merged into one.
        const bool castReads = cast([&] { castValue = boost::lexical_cast<double>(text); });
        const bool flatReads = cast([&] { flatValue = kez::TextToNumber(text); });
        if (!subnormal) {
            EXPECT_EQ(flatReads, castReads) << "flat: " << text;
        }
        if (flatReads && castReads) {
            EXPECT_EQ(flatValue, castValue) << "flat: " << text;
        }
        std::int32_t castInteger = 0, flatInteger = 0;
        const bool castIntegerReads = cast([&] { castInteger = boost::lexical_cast<std::int32_t>(text); });
        const bool flatIntegerReads = cast([&] { flatInteger = kez::TextToInteger(text); });
        EXPECT_EQ(flatIntegerReads, castIntegerReads) << "flat integer: " << text;
        if (castIntegerReads) {
            EXPECT_EQ(flatInteger, castInteger) << "flat integer: " << text;
        }
    }
}

TEST(PtreeVector, NumbersGetIndexNamesAndSeventeenDigits) {
    const ptree node = kez::VectorToPtree(std::vector<double>{1, 0.1, -2.5});
    EXPECT_EQ(node.data(), "");
    // Seventeen significant digits are enough to restore any double exactly, which is why 0.1
    // appears as 0.10000000000000001. Trailing zeros are dropped, so 1 and -2.5 stay short.
    EXPECT_EQ(children(node), (Children{{"0", "1"}, {"1", "0.10000000000000001"}, {"2", "-2.5"}}));
    EXPECT_EQ(kez::PtreeToVector<double>(node), (std::vector<double>{1, 0.1, -2.5}));
}

TEST(PtreeVector, NonFiniteNumbersRoundTrip) {
    const ptree node = kez::VectorToPtree(std::vector<double>{-kNaN, -kInf, kInf, kNaN});
    EXPECT_EQ(children(node), (Children{{"0", "-nan"}, {"1", "-inf"}, {"2", "inf"}, {"3", "nan"}}));
    const auto back = kez::PtreeToVector<double>(node);
    // An ASSERT, not an EXPECT: with fewer elements the indexing below would run past the end.
    ASSERT_EQ(back.size(), 4u);
    EXPECT_TRUE(std::isnan(back[0]) && std::signbit(back[0]));
    EXPECT_EQ(back[1], -kInf);
    EXPECT_EQ(back[2], kInf);
    EXPECT_TRUE(std::isnan(back[3]) && !std::signbit(back[3]));
}

TEST(PtreeVector, TextsSkipEmptyElementsButKeepPositions) {
    const ptree node = kez::VectorToPtree(std::vector<std::string>{"a", "", "b", ""});
    // Skipped elements still use up their index, so "b" keeps the name "2". On reading, the gap at
    // 1 is padded with "", but the empty text at 3 left no child to show it was there: four
    // elements go in and three come back.
    EXPECT_EQ(children(node), (Children{{"0", "a"}, {"2", "b"}}));
    EXPECT_EQ(kez::PtreeToVector<std::string>(node), (std::vector<std::string>{"a", "", "b"}));
}

TEST(PtreeVector, BooleansAndSizes) {
    const ptree flags = kez::VectorToPtree(std::vector<bool>{true, false});
    EXPECT_EQ(children(flags), (Children{{"0", "1"}, {"1", "0"}}));
    // The writer produces only "1" and "0", while the reader also takes the words "true" and
    // "false".
    EXPECT_EQ(kez::PtreeToVector<bool>(nodeOf({{"0", "1"}, {"1", "true"}, {"2", "0"}, {"3", "false"}})),
              (std::vector<bool>{true, true, false, false}));

    // The largest 64-bit unsigned value fits neither a signed 64-bit integer nor a double exactly,
    // so a detour through either would change it.
    const std::vector<std::uint64_t> sizes{0, 18446744073709551615ull};
    const ptree sizeNode = kez::VectorToPtree(sizes);
    EXPECT_EQ(children(sizeNode), (Children{{"0", "0"}, {"1", "18446744073709551615"}}));
    EXPECT_EQ(kez::PtreeToVector<std::uint64_t>(sizeNode), sizes);
}

TEST(PtreeVector, PlacementFollowsChildNames) {
    // "2" first pads to two zeros and appends 5; "0" then replaces element 0.
    EXPECT_EQ(kez::PtreeToVector<double>(nodeOf({{"2", "5"}, {"0", "7"}})), (std::vector<double>{7, 0, 5}));
    // Names without digits all mean position 0: the last value wins.
    EXPECT_EQ(kez::PtreeToVector<double>(nodeOf({{"", "1"}, {"", "2"}, {"x", "3"}})), (std::vector<double>{3}));
    // A node without children is an empty vector, not an error.
    EXPECT_TRUE(kez::PtreeToVector<double>(ptree()).empty());
}

TEST(PtreeVector, BadChildrenFail) {
    EXPECT_EQ(exceptionWhat([] { kez::PtreeToVector<double>(nodeOf({{"-1", "1"}})); }), "invalid vector subscript");
    // The bool vector has a message of its own for a negative position, so both texts are checked.
    EXPECT_EQ(exceptionWhat([] { kez::PtreeToVector<bool>(nodeOf({{"-1", "1"}})); }),
              "invalid vector<bool> subscript");
    EXPECT_EQ(exceptionWhat([] { kez::PtreeToVector<double>(nodeOf({{"0", "abc"}})); }),
              "conversion of data to type \"double\" failed");
    // An empty text in a child that exists is an error, unlike a missing position, which is padded
    // with 0.
    EXPECT_EQ(exceptionWhat([] { kez::PtreeToVector<double>(nodeOf({{"0", ""}})); }),
              "conversion of data to type \"double\" failed");
    for (const char* bad : {"2", "yes", ""})
        EXPECT_EQ(exceptionWhat([&] { kez::PtreeToVector<bool>(nodeOf({{"0", bad}})); }),
                  "conversion of data to type \"bool\" failed");
    // Plain stream extraction into an unsigned type accepts "-1" and wraps it to
    // 18446744073709551615. The reader has to refuse the sign instead.
    EXPECT_THROW(kez::PtreeToVector<std::uint64_t>(nodeOf({{"0", "-1"}})), ptree_bad_data);
}

TEST(PtreeVector, HugePositionsDoNotAllocateWithoutBound) {
    // Two children can not stand for two billion elements.
    for (const char* name : {"2147483647", "99999999999999999999"}) {
        // The second name is larger than any 64-bit integer, so parsing the position must not wrap
        // round to a small index. Both names have to end in out_of_range before memory is
        // requested for the elements.
        EXPECT_THROW(kez::PtreeToVector<double>(nodeOf({{"0", "1"}, {name, "2"}})), std::out_of_range) << name;
        EXPECT_THROW(kez::PtreeToVector<std::string>(nodeOf({{name, "x"}})), std::out_of_range) << name;
    }
    // A gap within the allowance still reads.
    const auto texts = kez::PtreeToVector<std::string>(nodeOf({{"1000", "x"}}));
    ASSERT_EQ(texts.size(), 1001u);
    EXPECT_EQ(texts.back(), "x");
}

// The vectors of one node share the padding allowance: rows that each pad within it alone can not
// add up to more than it (three rows padding to 40000 would ask for 120000 default elements).
TEST(PtreeVector, VectorsOfOneNodeShareThePaddingAllowance) {
    // Two thirds of the allowance lets one row pass and makes two rows together too much. With an
    // allowance of 60000, for example, each row pads 40000 elements and the second would bring the
    // sum to 80000.
    const std::string far = std::to_string(kez::kMaxVectorGap * 2 / 3);
    ptree matrix, lists;
    for (const char* name : {"0", "1", "2"}) {
        matrix.push_back(ptree::value_type("", nodeOf({{far, "1"}})));
        lists.push_back(ptree::value_type(name, nodeOf({{far, "x"}})));
    }
    // One row alone reads, padded with zeros before its element.
    ptree single;
    single.push_back(ptree::value_type("", nodeOf({{far, "1"}})));
    const auto rows = kez::PtreeToMatrix(single);
    ASSERT_EQ(rows.size(), 1u);
    // The padding fills positions 0 to far - 1 and the element itself sits at far, hence the one
    // extra.
    EXPECT_EQ(rows[0].size(), kez::kMaxVectorGap * 2 / 3 + 1);
    EXPECT_EQ(rows[0].front(), 0.0);
    EXPECT_EQ(rows[0].back(), 1.0);
    EXPECT_THROW(kez::PtreeToMatrix(matrix), std::out_of_range);
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments; the map checks further down need them for the same reason.
    EXPECT_THROW((kez::PtreeToMap<std::map<std::string, std::vector<std::string>>>(lists)), std::out_of_range);
    // Rows written without gaps never touch the allowance, however many there are.
    ptree dense;
    for (int i = 0; i < 3; ++i) dense.push_back(ptree::value_type("", nodeOf({{"0", "1"}, {"1", "2"}})));
    EXPECT_EQ(kez::PtreeToMatrix(dense), (std::vector<std::vector<double>>(3, {1, 2})));
}

TEST(PtreeVector, AbsentOptionalChildReadsAsEmpty) {
    ptree tree;
    tree.add_child("m_values", kez::VectorToPtree(std::vector<double>{2}));
    EXPECT_EQ(kez::PtreeToVector<double>(kez::ChildOrEmpty(tree, "m_values")), (std::vector<double>{2}));
    EXPECT_TRUE(kez::PtreeToVector<double>(kez::ChildOrEmpty(tree, "m_other")).empty());
    // The path "m_values.x" ends in a child that m_values does not have, and it reads as empty
    // just as a wholly absent name does.
    EXPECT_TRUE(kez::PtreeToMatrix(kez::ChildOrEmpty(tree, "m_values.x")).empty());
}

TEST(PtreeMatrix, RowsHaveTheEmptyNameAndKeepTheirLengths) {
    // Rows of lengths 3, 1 and 0 show that nothing is padded to a rectangle. The empty row must
    // still leave a child, or three rows would read back as two.
    const std::vector<std::vector<double>> m{{1, 2, 3}, {0.1}, {}};
    const ptree node = kez::MatrixToPtree(m);
    EXPECT_EQ(node.data(), "");
    std::vector<std::string> rowNames;
    std::vector<Children> rows;
    for (const auto& row : node) {
        rowNames.push_back(row.first);
        rows.push_back(children(row.second));
    }
    EXPECT_EQ(rowNames, (std::vector<std::string>{"", "", ""}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Children{{"0", "1"}, {"1", "2"}, {"2", "3"}}));
    EXPECT_EQ(rows[1], (Children{{"0", "0.10000000000000001"}}));
    EXPECT_TRUE(rows[2].empty());
    EXPECT_EQ(kez::PtreeToMatrix(node), m);
    EXPECT_TRUE(kez::PtreeToMatrix(ptree()).empty());
}

TEST(PtreeMatrix, IndexedRowNamesAlsoRead) {
    ptree node;
    node.push_back(ptree::value_type("0", kez::VectorToPtree(std::vector<double>{4, 5})));
    node.push_back(ptree::value_type("1", kez::VectorToPtree(std::vector<double>{-1})));
    EXPECT_EQ(kez::PtreeToMatrix(node), (std::vector<std::vector<double>>{{4, 5}, {-1}}));
}

TEST(PtreeMatrix, RowsWithEmptyNamesReadInStoredOrder) {
    ptree node;
    // Empty names mean different things at the two levels: elements with empty names all land on
    // position 0 and the last one wins, while rows with empty names are appended one after
    // another.
    node.push_back(ptree::value_type("", kez::VectorToPtree(std::vector<double>{4, 5})));
    node.push_back(ptree::value_type("", kez::VectorToPtree(std::vector<double>{-1})));
    EXPECT_EQ(kez::PtreeToMatrix(node), (std::vector<std::vector<double>>{{4, 5}, {-1}}));
}

TEST(PtreeMap, KeysAreChildNamesNeverPaths) {
    const std::map<double, std::string> byNumber{{0.25, "linear"}, {2.0, "cubic"}};
    const ptree numberNode = kez::MapToPtree(byNumber);
    // Written as a path, the key 0.25 would become a node "0" with a child "25". The same holds
    // for "a.b" below, so both must appear as single direct children.
    EXPECT_EQ(children(numberNode), (Children{{"0.25", "linear"}, {"2", "cubic"}}));
    EXPECT_EQ((kez::PtreeToMap<std::map<double, std::string>>(numberNode)), byNumber);

    const std::map<std::string, double> byText{{"a.b", 0.1}, {"c", -kInf}};
    const ptree textNode = kez::MapToPtree(byText);
    EXPECT_EQ(children(textNode), (Children{{"a.b", "0.10000000000000001"}, {"c", "-inf"}}));
    EXPECT_EQ((kez::PtreeToMap<std::map<std::string, double>>(textNode)), byText);

    // A map keeps an entry whose text is empty, where a vector of texts writes no child for it:
    // the key "y" would otherwise be lost.
    const std::map<std::string, std::string> texts{{"x", "1"}, {"y", ""}};
    EXPECT_EQ((kez::PtreeToMap<std::map<std::string, std::string>>(kez::MapToPtree(texts))), texts);
}

TEST(PtreeMap, NamedNumberListsKeepFirstOrderAndLastValue) {
    const kez::NamedNumberList list{{"x", 1}, {"y", 2}, {"x", 3}};
    const ptree node = kez::MapToPtree(list);
    // The first "x" fixes the place and the last one the value, so three entries become two and
    // the list does not read back as it was given.
    EXPECT_EQ(children(node), (Children{{"x", "3"}, {"y", "2"}}));
    EXPECT_EQ(kez::PtreeToMap<kez::NamedNumberList>(node), (kez::NamedNumberList{{"x", 3}, {"y", 2}}));

    // "2Y" holds an empty list and "USD" an empty map. Both keys must survive the round trip
    // although nothing lies beneath them.
    const kez::NamedNumberListMapMap nested{{"EUR", {{"1Y", {{"a", 0.5}}}, {"2Y", {}}}}, {"USD", {}}};
    EXPECT_EQ(kez::PtreeToMap<kez::NamedNumberListMapMap>(kez::MapToPtree(nested)), nested);
}

TEST(PtreeMap, TextToTextListMapRoundTrips) {
    const std::map<std::string, std::vector<std::string>> lists{{"EUR", {"TARGET", "LDN"}}, {"none", {}}};
    const ptree node = kez::MapToPtree(lists);
    // get_child throws for a missing name, so this line also proves that the key of an empty list
    // was written.
    EXPECT_EQ(node.get_child("none").size(), 0u);
    EXPECT_EQ((kez::PtreeToMap<std::map<std::string, std::vector<std::string>>>(node)), lists);
}

TEST(PtreeMap, LaterDuplicateKeysReplaceAndNumberKeysAreStrict) {
    EXPECT_EQ((kez::PtreeToMap<std::map<std::string, double>>(nodeOf({{"k", "1"}, {"k", "2"}}))),
              (std::map<std::string, double>{{"k", 2}}));
    EXPECT_EQ((kez::PtreeToMap<std::map<double, std::string>>(nodeOf({{"-inf", "a"}, {"inf", "b"}}))).size(), 2u);
    // NaN has no order: as a key it would overwrite the "-inf" entry.
    EXPECT_THROW((kez::PtreeToMap<std::map<double, std::string>>(nodeOf({{"-inf", "a"}, {"nan", "b"}}))),
                 std::invalid_argument);
    // A bad number key raises bad_lexical_cast, while a bad number value raises ptree_bad_data.
    // Code that catches only one of them lets the other through.
    for (const char* badKey : {" 1.5 ", "1e", "x"})
        EXPECT_THROW((kez::PtreeToMap<std::map<double, std::string>>(nodeOf({{badKey, "v"}}))),
                     boost::bad_lexical_cast)
            << badKey;
    // The same blank-padded text is a fine value: stream reading skips the blanks.
    EXPECT_EQ((kez::PtreeToMap<std::map<std::string, double>>(nodeOf({{"k", " 1.5 "}}))).at("k"), 1.5);
}

TEST(PtreeScalar, NumbersIntegersBooleansAndMissingChildren) {
    ptree tree;
    kez::PutNumber(tree, "m_rate", 0.1);
    kez::PutNumber(tree, "m_spread", -kNaN);
    kez::PutNumber(tree, "m_rate", 0.25); // replaces, never adds a second child
    EXPECT_EQ(children(tree), (Children{{"m_rate", "0.25"}, {"m_spread", "-nan"}}));
    EXPECT_EQ(kez::GetNumber(tree, "m_rate"), 0.25);
    EXPECT_TRUE(std::isnan(kez::GetNumber(tree, "m_spread")));

    tree.put("m_count", -7);
    tree.put("m_flag", true);
    // A single flag put directly into the tree is stored as "true", whereas a vector of flags
    // stores "1" and "0"; GetBoolean has to read this word form.
    EXPECT_EQ(tree.get<std::string>("m_flag"), "true");
    EXPECT_EQ(kez::GetInteger(tree, "m_count"), -7);
    EXPECT_TRUE(kez::GetBoolean(tree, "m_flag"));

    // exceptionWhat gives only the message, so the next line repeats the call to check the
    // exception's type.
    EXPECT_EQ(exceptionWhat([&] { kez::GetNumber(tree, "m_missing"); }), "No such node (m_missing)");
    EXPECT_THROW(kez::GetNumber(tree, "m_missing"), ptree_bad_path);
    // "1.5x" begins with a valid number, so it fails only if the readers insist on using up the
    // whole text.
    tree.put("m_bad", "1.5x");
    EXPECT_EQ(exceptionWhat([&] { kez::GetNumber(tree, "m_bad"); }), "conversion of data to type \"double\" failed");
    EXPECT_EQ(exceptionWhat([&] { kez::GetInteger(tree, "m_bad"); }), "conversion of data to type \"int\" failed");
    EXPECT_EQ(exceptionWhat([] { kez::ReadTreeInteger("2147483648"); }), "conversion of data to type \"int\" failed");
    EXPECT_EQ(kez::ReadTreeNumber(" 1.5 "), 1.5);
}

} // namespace

}  // namespace ptree_conversions_test
}  // namespace
