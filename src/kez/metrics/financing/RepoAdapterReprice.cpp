#include "kez/metrics/financing/RepoAdapter.hpp"

#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include <stdexcept>

namespace kez {
namespace metrics {

double RepoAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!repo_) throw std::runtime_error("RepoAdapter: repo is null");
    const RepurchaseProduct& repo = *repo_;
    // A repo has no separate base valuation: the base scenario is priced like any other.
    const boost::shared_ptr<YieldCurve>& curve = repricingSwapCurve(scenario, getCurrency());
    if (curve) return repo.Price(curve);
    if (valuation_curve_) return repo.Price(valuation_curve_);
    throw std::runtime_error("RepoAdapter: no yield curve in scenario for reprice");
}

std::vector<std::string> RepoAdapter::getRequiredMarketDataIDs() const { return {repricingSwapCurveId(getCurrency())}; }

} // namespace metrics
} // namespace kez
