/*
 * Starts from a default PricingConfig and overwrites one member per recognised key, so members
 * whose keys are absent stay as constructed.
 */
#include "kez/structured/YamlPricingConfig.hpp"

#include <yaml-cpp/yaml.h>

namespace kez {

namespace {
namespace yaml_pricing_config {

template <class T>
void readKey(const YAML::Node& node, const char* key, T& member) {
    const YAML::Node value = node[key];
    // The member's current value is the fallback of the conversion: a fuzzy_epsilon of "abc"
    // writes the old number back instead of throwing.
    if (value.IsDefined()) member = value.as<T>(member);
}

} // namespace yaml_pricing_config
} // namespace

PricingConfig parsePricingConfig(const YAML::Node& node) {
    using yaml_pricing_config::readKey;
    PricingConfig config;
    // This check must precede the reads, because yaml-cpp throws when a scalar is indexed by key.
    if (!node.IsDefined() || !node.IsMap()) return config;
    readKey(node, "num_simulation", config.m_numSimulation);
    readKey(node, "random_source", config.m_randomSource);
    readKey(node, "seed", config.m_seed);
    readKey(node, "fuzzy", config.m_fuzzy);
    readKey(node, "fuzzy_epsilon", config.m_fuzzyEpsilon);
    readKey(node, "skip_domains", config.m_skipDomains);
    readKey(node, "mc_step_basis", config.m_mcStepBasis);
    readKey(node, "discount_rate_mode", config.m_discountRateMode);
    readKey(node, "log_level", config.m_logLevel);
    readKey(node, "compile", config.m_compile);
    return config;
}

} // namespace kez
