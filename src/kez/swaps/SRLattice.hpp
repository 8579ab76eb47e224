#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// One node of a recombining trinomial short-rate lattice: child k is node
// (nodeCount of the next layer) / 2 + offsets[k] there, reached with probabilities[k].
struct SRNode {
    std::int32_t offsets[3] = {0, 0, 0};
    double probabilities[3] = {0.0, 0.0, 0.0};
    double rate = 0.0;     // continuously compounded per year
    double value = 0.0;    // deposited flows and rolled-back values
    double auxValue = 0.0; // second accumulator of the rate-option models
    double work = 0.0;     // scratch of the backward-induction discount factor
};

struct SRLayer {
    std::int32_t nodeCount = 0;
    double drift = 0.0;
    double volatility = 0.0;
    double shift = 0.0;
    std::vector<SRNode> nodes;
};

// The short-rate lattice legs and swaps are priced on. Layer i sits at time i dt from the yield
// curve's reference date; dates are placed by days / 365. The rate-option models build it.
//
// The accumulators are shared scratch state: one pricing per lattice at a time.
class SRLattice {
public:
    std::int32_t kind = 1; // 1 closed-form discount factors, 2 backward induction
    double dt = 0.0;
    std::int32_t layerCount = 0;
    std::vector<SRLayer> layers;
    YieldCurvePtr yieldCurve; // its reference date is time 0
    double endTime = 0.0;

    // Discount factors from every node of a layer over T years (from the layer's time).
    void latticeDiscountFactor(std::vector<double>& out, int layer, double T, bool shifted);
    double nodeDiscountFactor(int layer, int node, double T) const;
    double analyticExponent(int layer, double T) const;
    double timeOf(const Date& date) const;
    std::int32_t stepIndex(const Date& date) const;
    double timeFromLayer(int layer, double time) const;

    // Rolls the accumulated values back to the root and returns its value.
    double Rollback(const Date& date);
    void ResetValues();
    void ResetAuxValues();

private:
    void checkLayerAndTime(int layer, double T) const;
    const SRNode& child(int layer, const SRNode& node, int k) const;
};

using SRLatticePtr = boost::shared_ptr<SRLattice>;

} // namespace kez
