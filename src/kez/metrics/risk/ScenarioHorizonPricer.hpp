#pragma once

#include "kez/metrics/risk/PcaRateScenarios.hpp"
#include "kez/metrics/risk/ScenarioFlowPricer.hpp"

#include <cstddef>
#include <vector>

namespace kez {
namespace metrics {

// One position's prices on the rate scenarios of several horizons, a few scenarios at a time: the
// key-tenor shocks from the component draws and the flow pricer's discounting, each step the same
// operations in the same order as PcaRateScenarios::scenarioShocksAtHorizons, ScenarioPillars::load
// and ScenarioFlowPricer::price, so that every price it gives is theirs to the bit. Everything that
// depends only on the position and the knots (flow times, base factors, the segment each flow falls
// in, which slopes a price reads) is found once, here. A scenario it cannot price cleanly (a factor
// that is not positive, a price the flow pricer would refuse) is left to the caller's general route.
class ScenarioHorizonPricer {
public:
    ScenarioHorizonPricer() = default;
    // The generator, plan and horizon roots of a run, and the knots and flow pricer of its
    // unshocked scenario curve. Not usable when the pricer is not, when the position's flows are
    // discounted with a rate spread, or the run is larger than the fixed working space of a block
    // of scenarios.
    ScenarioHorizonPricer(const PcaRateScenarios& scenarios, const PcaRateScenarios::ScenarioPlan& plan,
                          const std::vector<double>& roots, const ScenarioPillars& pillars,
                          const ScenarioFlowPricer& pricer);

    bool usable() const { return usable_; }
    // The steps of one scenario at one horizon: its flows and key tenors, a measure of its cost.
    std::size_t width() const { return flows_.size() + tenors_; }

    // Scenarios priced side by side.
    static constexpr int kLanes = 4;
    // The prices of count (1 .. kLanes) scenarios from their component draws: prices[kLanes j + w]
    // that of draws[w] at horizon j. Returns which are priced, bit w for draws[w]; the prices of
    // the others are not to be used.
    unsigned priceBlock(const std::vector<double>* draws, int count, double* prices) const;

    // Largest working space: components x key tenors, and key tenors.
    static constexpr std::size_t kMaxLoadings = 256;
    static constexpr std::size_t kMaxTenors = 64;

private:
    friend struct ScenarioHorizonKernel;

    // A discount factor the price reads: where it lies among the knots, as ScenarioFlowPricer
    // found it, with the slope dropped where the flow sits on a knot (a finite slope times 0 adds
    // nothing that could change the factor).
    struct Factor {
        double t = 0.0, dx = 0.0, inverseBase = 1.0;
        std::size_t segment = 0;
        int side = 0;
        bool one = false;      // t <= 0: the factor is exactly 1
        bool onPillar = false; // between knots with dx == 0
    };
    static Factor factorOf(const ScenarioFlowPricer::Point& p);
    // How a flow's factor reads the reference date's, as ScenarioFlowPricer has it.
    enum : unsigned char { kSame, kLater, kEarlier };
    static unsigned char betweenOf(ScenarioFlowPricer::Between b);

    std::size_t components_ = 0, tenors_ = 0;
    std::vector<double> vectors_; // component k's loading at tenor i at k * tenors_ + i
    std::vector<double> roots_, spacing_;
    std::vector<std::size_t> slopes_; // segments whose slope a price multiplies by a non-zero dx
    std::vector<Factor> flows_;
    std::vector<unsigned char> between_; // kSame, kLater or kEarlier per flow
    std::vector<double> amounts_;
    Factor reference_, settlement_, exDate_;
    unsigned char exBetween_ = 0;
    double exAmount_ = 0.0;
    bool exCoupon_ = false;
    bool usable_ = false;
};

} // namespace metrics
} // namespace kez
