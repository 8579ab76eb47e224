#include "kez/metrics/rates/BasisSwapAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"
#include "kez/swaps/BasisSwap.hpp"

#include <stdexcept>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

std::pair<std::string, std::string> BasisSwapAdapter::legCurveIds() const {
    // The swap's own curve key names the index a leg is fixed on; without one, the leg is taken to
    // follow the currency's swap curve.
    std::vector<std::string> keys = basis_swap_->ValuationCurveKeys();
    auto id = [&](std::string& key) { return key.empty() ? repricingSwapCurveId(currency_) : std::move(key); };
    return {id(keys[0]), id(keys[2])};
}

double BasisSwapAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!basis_swap_) throw std::runtime_error("BasisSwapAdapter: basis_swap is null");
    return repricingGuard("BasisSwapAdapter", trade_id_, RepricingWrap::Opaque, [&]() {
        // The swap is shared with the caller, who may change it between two repricings: it is read
        // as it stands at each call, and never written, so that scenarios may reprice it at once.
        auto price = [&](const CurvePtr& be, const CurvePtr& bd, const CurvePtr& te, const CurvePtr& td) {
            return static_cast<const BasisSwap&>(*basis_swap_).Value(be, bd, te, td);
        };
        if (scenario.is_var_valuation_base) {
            if (!hasCurves()) throw std::runtime_error("BasisSwapAdapter: 4 curves not set for valuation base");
            return price(base_leg_estimation_curve_, base_leg_discount_curve_, term_leg_estimation_curve_,
                         term_leg_discount_curve_);
        }
        // Each leg reads its own id only: a leg never borrows the other leg's or another currency's
        // curve.
        const std::pair<std::string, std::string> ids = legCurveIds();
        const CurvePtr& sb = repricingScenarioCurve(scenario, ids.first);
        const CurvePtr& st = repricingScenarioCurve(scenario, ids.second);
        const CurvePtr be = sb ? sb : base_leg_estimation_curve_;
        const CurvePtr te = st ? st : term_leg_estimation_curve_;
        const CurvePtr bd = base_leg_discount_curve_ ? base_leg_discount_curve_ : sb;
        const CurvePtr td = term_leg_discount_curve_ ? term_leg_discount_curve_ : st;
        if (!be || !bd || !te || !td)
            throw std::runtime_error("BasisSwapAdapter: curves unavailable for scenario reprice (trade_id=" + trade_id_ +
                                     ")");
        return price(be, bd, te, td);
    });
}

std::vector<std::string> BasisSwapAdapter::getRequiredMarketDataIDs() const {
    if (!basis_swap_) return {repricingSwapCurveId(currency_)};
    const std::pair<std::string, std::string> legs = legCurveIds();
    std::vector<std::string> ids{legs.first};
    if (legs.second != legs.first) ids.push_back(legs.second);
    return ids;
}

} // namespace metrics
} // namespace kez
