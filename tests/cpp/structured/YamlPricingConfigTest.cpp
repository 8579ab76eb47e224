/*
 * Feeds small YAML texts through kez::parsePricingConfig and checks the fields of the resulting
 * config. A value that cannot be read leaves its field at the default instead of throwing, so most
 * refusals show up as a default value. Each test parses its own text and shares no state with the
 * others.
 */
#include "kez/structured/YamlPricingConfig.hpp"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <limits>
#include <string>

namespace {
namespace yaml_pricing_config_test {

kez::PricingConfig parse(const std::string& yaml) { return kez::parsePricingConfig(YAML::Load(yaml)["pricing_config"]); }

// The other tests take these values as the sign of a refused text, so a changed default must be
// changed there too, such as 10000 for num_simulation.
void expectDefaults(const kez::PricingConfig& c) {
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

TEST(ParsePricingConfigTest, NoUsableSectionGivesDefaults) {
    expectDefaults(parse("other: 1"));
    expectDefaults(parse("pricing_config: 5"));
    expectDefaults(parse("pricing_config: [1, 2]"));
    // A key with nothing after it is a null node, unlike the empty map below.
    expectDefaults(parse("pricing_config:"));
    expectDefaults(parse("pricing_config: {}"));
    expectDefaults(kez::parsePricingConfig(YAML::Node()));
}

struct CountCase {
    const char* text;
    int expected;
};

class NumSimulationTest : public ::testing::TestWithParam<CountCase> {};

// 2.5e4 must give the default 10000, not 2 from its leading digit, and 99999999999 exceeds the
// 32-bit int maximum of 2147483647. Quotes do not stop '7' from being read as a number.
TEST_P(NumSimulationTest, BaseFromPrefixWholeTextOnly) {
    EXPECT_EQ(parse(std::string("pricing_config: {num_simulation: ") + GetParam().text + "}").m_numSimulation,
              GetParam().expected)
        << GetParam().text;
}

// 020000 octal = 2*8^4 = 8192; 0x2710 = 2*16^3 + 7*16^2 + 1*16 = 10000.
INSTANTIATE_TEST_SUITE_P(Rows, NumSimulationTest,
                         ::testing::Values(CountCase{"50000", 50000}, CountCase{"020000", 8192},
                                           CountCase{"0x2710", 10000}, CountCase{"2.5e4", 10000},
                                           CountCase{"abc", 10000}, CountCase{"'7'", 7}, CountCase{"~", 10000},
                                           CountCase{"99999999999", 10000}));

TEST(ParsePricingConfigTest, SeedIsUnsigned) {
    // A negative seed falls back to 0 and does not wrap to a huge unsigned value.
    EXPECT_EQ(parse("pricing_config: {seed: -1}").m_seed, 0u);
    EXPECT_EQ(parse("pricing_config: {seed: 42}").m_seed, 42u);
}

TEST(ParsePricingConfigTest, BooleansAreYamlWords) {
    EXPECT_FALSE(parse("pricing_config: {fuzzy: off}").m_fuzzy);
    // 0 is not a boolean word, so fuzzy keeps its default of true.
    EXPECT_TRUE(parse("pricing_config: {fuzzy: 0}").m_fuzzy);
    EXPECT_FALSE(parse("pricing_config: {compile: No}").m_compile);
    EXPECT_TRUE(parse("pricing_config: {skip_domains: Y}").m_skipDomains);
    EXPECT_FALSE(parse("pricing_config: {skip_domains: maybe}").m_skipDomains);
}

TEST(ParsePricingConfigTest, DoublesTextsAndNull) {
    EXPECT_EQ(parse("pricing_config: {fuzzy_epsilon: .inf}").m_fuzzyEpsilon, std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse("pricing_config: {fuzzy_epsilon: -.INF}").m_fuzzyEpsilon, -std::numeric_limits<double>::infinity());
    // NaN compares unequal even to itself, so an equality check would fail here.
    EXPECT_TRUE(std::isnan(parse("pricing_config: {fuzzy_epsilon: .NaN}").m_fuzzyEpsilon));
    EXPECT_DOUBLE_EQ(parse("pricing_config: {fuzzy_epsilon: 1e-6}").m_fuzzyEpsilon, 1e-6);
    // The trailing x rejects the whole text, giving 1e-4 and not 1e-6.
    EXPECT_DOUBLE_EQ(parse("pricing_config: {fuzzy_epsilon: 1e-6x}").m_fuzzyEpsilon, 1e-4);
    const auto c = parse("pricing_config:\n  random_source:\n  log_level: DEBUG\n  mc_step_basis: [a]\n"
                         "  discount_rate_mode: curve\n  unknown: 3\n");
    // A null text field reads as the word null, whereas a sequence leaves the default and an
    // unknown key is ignored.
    EXPECT_EQ(c.m_randomSource, "null");
    EXPECT_EQ(c.m_logLevel, "DEBUG");
    EXPECT_EQ(c.m_mcStepBasis, "");
    EXPECT_EQ(c.m_discountRateMode, "curve");
}

} // namespace yaml_pricing_config_test
} // namespace
