// The rounding rule's tree reader fails on a bad integer text with the same words as every other
// tree integer reader: "conversion of data to type \"int\" failed".

#include <gtest/gtest.h>

#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ptree.hpp>

#include <string>

#include "kez/persistence/RounderPersistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace rounder_tree_text_test {

namespace {

struct TreeTextCase {
    const char* direction;
    const char* precision;
};

class RounderTreeBadText : public ::testing::TestWithParam<TreeTextCase> {};

TEST_P(RounderTreeBadText, FailsWithTheIntegerConversionText) {
    boost::property_tree::ptree tree;
    tree.put("m_direction", GetParam().direction);
    tree.put("m_precision", GetParam().precision);
    kez::Rounder r(kez::Rounder::NEAREST, 2);
    EXPECT_EQ(kez_test::thrownAs<boost::property_tree::ptree_bad_data>([&] { kez::RounderFromPtree(r, tree); }),
              "conversion of data to type \"int\" failed");
}

// A text that is no decimal integer, an empty text, and a value beyond the 32-bit range, in
// either child.
INSTANTIATE_TEST_SUITE_P(Texts, RounderTreeBadText,
                         ::testing::Values(TreeTextCase{"x", "2"}, TreeTextCase{"1", "2x"}, TreeTextCase{"", "2"},
                                           TreeTextCase{"1", "2147483648"}, TreeTextCase{"1.5", "2"}));

TEST(RounderTreeText, BlanksAroundTheIntegerAreRead) {
    boost::property_tree::ptree tree;
    tree.put("m_direction", " 4 ");
    tree.put("m_precision", "-2");
    kez::Rounder r;
    kez::RounderFromPtree(r, tree);
    EXPECT_EQ(r.m_direction, kez::Rounder::FRAC);
    EXPECT_EQ(r.m_precision, -2);
}

} // namespace

}  // namespace rounder_tree_text_test
}  // namespace
