#pragma once

#include "kez/time/Period.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// Principal-component settings of the simulated rate moves. Empty vectors are completed to the
// built-in three-component model by the bond VaR calculator; a configuration never fills them.
struct PCAConfig {
    std::int32_t num_components = 3;
    std::vector<double> pc_volatilities;          // per component, rate units per sqrt(year)
    std::vector<std::vector<double>> pc_vectors;  // per component, one loading per key tenor
    std::vector<double> key_tenors;               // years
};

namespace riskconfigdetail {
inline std::vector<Period> periods(std::initializer_list<const char*> texts) {
    std::vector<Period> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
}
} // namespace riskconfigdetail

// The PCA block opens each record (a base here). Rate models: 0 parallel, 1 PCA, 2 key-rate, 3 Vasicek, 4 CIR; only PCA is simulated.
struct BondVaRConfig : PCAConfig {
    // Kept with the record for callers that tag a run; no calculation reads them.
    std::vector<Period> tag_periods;
    std::vector<double> tag_values;
    std::map<std::string, double> tag_map;
    std::vector<Period> horizons = riskconfigdetail::periods({"1D", "10D", "1M", "3M"});
    double confidence_level = 0.95;
    std::int32_t num_simulations = 10000;
    std::int32_t rate_model = 1;
};

struct BondPFEConfig : PCAConfig {
    std::vector<Period> horizons = riskconfigdetail::periods({"1M", "3M", "6M", "1Y"});
    double confidence_level = 0.95;
    std::int32_t num_simulations = 10000;
    std::int32_t rate_model = 1;
};

struct SwapPFEConfig : PCAConfig {
    std::vector<Period> horizons = riskconfigdetail::periods({"1M", "3M", "6M", "1Y"});
    // Exposure dates of the swap CVA; empty means the adapter's own grid, then the horizons.
    std::vector<Period> time_grid;
    double confidence_level = 0.95;
    std::int32_t num_simulations = 10000;
    std::int32_t rate_model = 1;
};

struct XCCYPFEConfig : PCAConfig {
    std::vector<Period> horizons = riskconfigdetail::periods({"1M", "3M", "6M", "1Y"});
    double confidence_level = 0.95;
    std::int32_t num_simulations = 10000;
    std::int32_t rate_model = 1;
    double fx_volatility = 0.10; // annual, lognormal FX next to the rate scenarios
};

struct PortfolioVaRConfig : PCAConfig {
    // Per-position weights and a blending factor kept with the record; no calculation reads them.
    std::map<std::string, double> position_weights;
    double blend_factor = 0.3;
    std::vector<Period> horizons = riskconfigdetail::periods({"1D", "10D"});
    double confidence_level = 0.95;
    std::int32_t num_simulations = 10000;
    std::int32_t rate_model = 1;
};

// The settings of the inner bond VaR calculator that another calculator runs its scenarios
// through: a default record with the caller's horizons, level, count, model and PCA block.
template <class Config>
BondVaRConfig deriveBondVaRConfig(const Config& config) {
    BondVaRConfig out;
    static_cast<PCAConfig&>(out) = static_cast<const PCAConfig&>(config);
    out.horizons = config.horizons;
    out.confidence_level = config.confidence_level;
    out.num_simulations = config.num_simulations;
    out.rate_model = config.rate_model;
    return out;
}

} // namespace metrics
} // namespace kez
