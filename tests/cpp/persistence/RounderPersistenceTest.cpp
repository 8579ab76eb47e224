// Persistence forms of the rounding rule: tree children, flat-map keys and their readers.

#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "kez/core/Rounder.hpp"
#include "kez/persistence/RounderPersistence.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace rounder_persistence_test {

namespace {

using kez::Rounder;

TEST(RounderPersistence, PtreeHasBothChildrenInOrderAndReadsBack) {
    const Rounder frac(Rounder::FRAC, 32);
    const boost::property_tree::ptree tree = kez::RounderToPtree(frac);
    // This check must stop the test, not just record a failure: the lines below dereference the
    // first and second children, which a shorter tree would not have.
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree.begin()->first, "m_direction");
    // The direction is stored as the enumerator's number, not its name, so FRAC becomes the text
    // 4; renumbering the enumerators would change the meaning of saved documents.
    EXPECT_EQ(tree.begin()->second.data(), "4");
    EXPECT_EQ(std::next(tree.begin())->first, "m_precision");
    EXPECT_EQ(std::next(tree.begin())->second.data(), "32");
    Rounder read;
    kez::RounderFromPtree(read, tree);
    EXPECT_EQ(read.m_direction, Rounder::FRAC);
    EXPECT_EQ(read.m_precision, 32);
}

TEST(RounderPersistence, PtreeMissingOrBadChildRaisesTheTreeError) {
    boost::property_tree::ptree tree;
    tree.put("m_direction", "5");
    Rounder r(Rounder::NEAREST, 2);
    EXPECT_THROW(kez::RounderFromPtree(r, tree), boost::property_tree::ptree_bad_path);
    // The direction was read before the precision was found missing.
    EXPECT_EQ(r.m_direction, Rounder::FLOOR);
    // The failed read leaves a half-updated rule: the new direction FLOOR beside the old precision
    // 2.
    EXPECT_EQ(r.m_precision, 2);
    tree.put("m_precision", "2x");
    // The tree reader rejects trailing characters, while the map reader takes the digits before
    // them, as with "4x" in the cases below.
    EXPECT_THROW(kez::RounderFromPtree(r, tree), boost::property_tree::ptree_bad_data);
}

TEST(RounderPersistence, MapUsesTheDefaultPrefixAndReplacesEntries) {
    // The stale entry holds two texts, so the comparison below shows that the writer replaces the
    // whole list instead of its first element, and leaves unrelated keys alone.
    kez::FlatMap map{{"rd:m_direction", {"9", "stale"}}, {"other", {"x"}}};
    kez::RounderToMap(Rounder(Rounder::NEAREST, -2), map, "");
    const kez::FlatMap expected{{"other", {"x"}}, {"rd:m_direction", {"1"}}, {"rd:m_precision", {"-2"}}};
    EXPECT_EQ(map, expected);
    // Writing under a second prefix must not disturb the rd entries, since the read below still
    // expects NEAREST and -2 from them.
    kez::RounderToMap(Rounder(Rounder::FLOOR, 3), map, "bd_cp");
    EXPECT_EQ(map.at("bd_cp:m_direction"), std::vector<std::string>{"5"});
    EXPECT_EQ(map.at("bd_cp:m_precision"), std::vector<std::string>{"3"});

    Rounder read;
    kez::RounderFromMap(read, map, "");
    EXPECT_EQ(read.m_direction, Rounder::NEAREST);
    EXPECT_EQ(read.m_precision, -2);
}

struct MapTextCase {
    const char* direction;
    const char* precision;
    std::int32_t expectedDirection;
    std::int32_t expectedPrecision;
};

class RounderFromMapText : public ::testing::TestWithParam<MapTextCase> {};

// Read like atol: leading blanks and a sign, digits up to the first other character, 0 without
// digits; beyond the 32-bit range the value stops at the limit.
TEST_P(RounderFromMapText, ReadsTheLeadingInteger) {
    const MapTextCase& c = GetParam();
    const kez::FlatMap map{{"rd:m_direction", {c.direction}}, {"rd:m_precision", {c.precision}}};
    // No case expects a precision of 8, so a reader that left the rule untouched would fail every
    // case.
    Rounder r(Rounder::FRAC, 8);
    kez::RounderFromMap(r, map, "");
    EXPECT_EQ(r.m_direction, c.expectedDirection);
    EXPECT_EQ(r.m_precision, c.expectedPrecision);
}

INSTANTIATE_TEST_SUITE_P(Texts, RounderFromMapText,
                         ::testing::Values(MapTextCase{"1", "2", 1, 2}, MapTextCase{"  5", "-3", 5, -3},
                                           MapTextCase{"4x", "+32.9", 4, 32}, MapTextCase{"abc", "", 0, 0},
                                           MapTextCase{"\t1", "99999999999", 1, 2147483647}));

TEST(RounderPersistence, MapWithoutKeysLeavesTheRuleAndAnEmptyListThrows) {
    Rounder r(Rounder::FRAC, 16);
    // The only key has another prefix, so neither member is found; a missing entry is no error
    // here, unlike in the tree reader.
    kez::RounderFromMap(r, kez::FlatMap{{"xx:m_direction", {"1"}}}, "");
    EXPECT_EQ(r.m_direction, Rounder::FRAC);
    EXPECT_EQ(r.m_precision, 16);
    // Members are read independently: the precision goes from 16 to 4 while the direction stays
    // FRAC.
    kez::RounderFromMap(r, kez::FlatMap{{"rd:m_precision", {"4"}}}, "rd");
    EXPECT_EQ(r.m_direction, Rounder::FRAC);
    EXPECT_EQ(r.m_precision, 4);
    // A key that is present but has no text is an error, unlike an absent key.
    EXPECT_THROW(kez::RounderFromMap(r, kez::FlatMap{{"rd:m_direction", {}}}, ""), std::out_of_range);
}

} // namespace

}  // namespace rounder_persistence_test
}  // namespace
