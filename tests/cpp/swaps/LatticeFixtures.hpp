#pragma once

#include <boost/make_shared.hpp>

#include "kez/swaps/SRLattice.hpp"
#include "swaps/LegFixtures.hpp"

namespace kez_test {

// A lattice of one node per layer at a constant short rate: every path is the same, so a
// discount factor over T is exp(-rate T).
inline kez::SRLatticePtr flatLattice(const kez::Date& ref, double rate, double dt, int layers, int kind = 1) {
    auto L = boost::make_shared<kez::SRLattice>();
    L->kind = kind;
    L->dt = dt;
    L->layerCount = layers;
    L->endTime = (layers - 1) * dt;
    L->yieldCurve = flatCurvePtr(ref, rate);
    L->layers.resize(static_cast<std::size_t>(layers));
    for (kez::SRLayer& layer : L->layers) {
        layer.nodeCount = 1;
        kez::SRNode node;
        node.rate = rate;
        node.probabilities[0] = 0.25;
        node.probabilities[1] = 0.5;
        node.probabilities[2] = 0.25;
        layer.nodes.push_back(node);
    }
    return L;
}

} // namespace kez_test
