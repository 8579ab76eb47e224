/*
 * Checks how readPricingConfig turns a tree of texts into settings. A tree with one key is read,
 * so the field under test shows whether its text was taken or the default kept. A number that
 * cannot be read gives the default and raises no error.
 */
#include "kez/structured/PricingConfig.hpp"

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

namespace {

using boost::property_tree::ptree;

kez::PricingConfig readOne(const char* key, const char* text) {
    ptree node;
    node.put_child(ptree::path_type(key, '.'), ptree(text));
    return kez::readPricingConfig(node);
}

TEST(PricingConfigTest, EmptyNodeGivesDefaults) {
    const auto c = kez::readPricingConfig(ptree());
    EXPECT_EQ(c.m_numSimulation, 10000);
    EXPECT_EQ(c.m_randomSource, "Pseudo");
    EXPECT_EQ(c.m_seed, 0u);
    EXPECT_TRUE(c.m_fuzzy);
    EXPECT_DOUBLE_EQ(c.m_fuzzyEpsilon, 1e-4);
    EXPECT_FALSE(c.m_skipDomains);
    EXPECT_EQ(c.m_mcStepBasis, "");
    EXPECT_EQ(c.m_discountRateMode, "single_point_at_end");
    EXPECT_EQ(c.m_logLevel, "");
    EXPECT_TRUE(c.m_compile);
}

// Blanks around a number are accepted, but any other trailing character rejects the whole text
// instead of keeping the digits before it. A value out of range, such as 99999999999 or a negative
// seed, also ends at the default.
TEST(PricingConfigTest, NumbersNeedNothingButBlanksAfterThem) {
    EXPECT_EQ(readOne("num_simulation", "50000").m_numSimulation, 50000);
    EXPECT_EQ(readOne("num_simulation", "50000 x").m_numSimulation, 10000);
    EXPECT_EQ(readOne("num_simulation", " 50000 ").m_numSimulation, 50000);
    EXPECT_EQ(readOne("num_simulation", "99999999999").m_numSimulation, 10000);
    EXPECT_EQ(readOne("seed", "42").m_seed, 42u);
    EXPECT_EQ(readOne("seed", "-1").m_seed, 0u);
    EXPECT_DOUBLE_EQ(readOne("fuzzy_epsilon", "1e-6").m_fuzzyEpsilon, 1e-6);
    EXPECT_DOUBLE_EQ(readOne("fuzzy_epsilon", "1e-6e").m_fuzzyEpsilon, 1e-4);
}

// Apart from "no", the texts ask for the opposite of the default, so a pass proves that they were
// read. "no" does not switch fuzzy off.
TEST(PricingConfigTest, BooleansAreWordsOrDigits) {
    EXPECT_FALSE(readOne("fuzzy", "0").m_fuzzy);
    EXPECT_FALSE(readOne("fuzzy", "false").m_fuzzy);
    EXPECT_TRUE(readOne("fuzzy", "no").m_fuzzy);
    EXPECT_FALSE(readOne("compile", "false").m_compile);
    EXPECT_TRUE(readOne("skip_domains", "1").m_skipDomains);
}

// Blanks around a text are part of it, unlike those around numbers.
TEST(PricingConfigTest, TextsAreKeptAsTheyStand) {
    EXPECT_EQ(readOne("log_level", "DEBUG").m_logLevel, "DEBUG");
    EXPECT_EQ(readOne("random_source", " Sobol ").m_randomSource, " Sobol ");
    EXPECT_EQ(readOne("discount_rate_mode", "curve").m_discountRateMode, "curve");
}

}  // namespace
