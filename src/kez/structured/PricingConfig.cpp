/*
 * Builds a PricingConfig from a property tree by starting with the struct's defaults and
 * overwriting a member only when its key is there and its text converts. Each key is handled
 * alone, so one bad value does not affect the others.
 */
#include "kez/structured/PricingConfig.hpp"

#include <boost/property_tree/ptree.hpp>

#include <locale>
#include <sstream>

namespace kez {

namespace {

// Stream conversion in the classic locale; the whole text must be consumed apart from blanks.
template <class T>
bool convertText(const std::string& text, T& out) {
    std::istringstream in(text);
    // A string stream starts with the global locale, which may expect a decimal comma; the classic
    // one reads "0.0001" the same everywhere.
    in.imbue(std::locale::classic());
    T value{};
    if constexpr (std::is_same_v<T, bool>) {
        // "true"/"false" as words, "1"/"0" as digits; nothing else.
        std::string word;
        if (!(in >> word)) return false;
        if (word == "true" || word == "1") value = true;
        else if (word == "false" || word == "0") value = false;
        else return false;
    } else if constexpr (std::is_unsigned_v<T>) {
        // Streams wrap "-1" around to the largest value; a sign is no unsigned number.
        in >> std::ws;
        if (in.peek() == '-') return false;
        if (!(in >> value)) return false;
    } else {
        if (!(in >> value)) return false;
    }
    in >> std::ws;
    // Catches partly read texts: "10000.5" for an integer stops at the dot and is refused.
    if (!in.eof()) return false;
    out = value;
    return true;
}

// Strings are taken as they are, even when empty.
template <class T>
void readKey(const boost::property_tree::ptree& node, const char* key, T& member) {
    const auto child = node.get_child_optional(boost::property_tree::ptree::path_type(key, '.'));
    if (!child) return;
    const std::string& text = child->data();
    if constexpr (std::is_same_v<T, std::string>) {
        member = text;
    } else {
        // The result can be ignored because convertText writes to the member only on success.
        convertText(text, member);
    }
}

}  // namespace

PricingConfig readPricingConfig(const boost::property_tree::ptree& node) {
    PricingConfig config;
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

}  // namespace kez
