#pragma once

#include <cstdint>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

namespace kez {

// How one package's scripted structure is simulated. A plain value: the definition keeps one per
// package and every structure built from it receives a copy.
struct PricingConfig {
    int32_t m_numSimulation = 10000;
    std::string m_randomSource = "Pseudo";
    uint32_t m_seed = 0;
    bool m_fuzzy = true;
    double m_fuzzyEpsilon = 0.0001;
    bool m_skipDomains = false;
    std::string m_mcStepBasis;
    std::string m_discountRateMode = "single_point_at_end";
    std::string m_logLevel;
    bool m_compile = true;
};

// Reads the "pricing_config" node of a JSON definition. Never fails on content: an absent key or
// a value that does not convert (in the classic locale, nothing but blanks after it) keeps the
// default.
PricingConfig readPricingConfig(const boost::property_tree::ptree& node);

}  // namespace kez
