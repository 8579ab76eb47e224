/*
 * Prices on a short-rate lattice whose nodes branch three ways into the next layer. Discount
 * factors come from a closed formula for kind 1 and from backward induction through the nodes'
 * work fields for kind 2. Rollback instead discounts the value fields from a date's layer down to
 * the root, adding what each earlier node already holds. Callers therefore place cash flows in
 * value before Rollback and call ResetValues before reusing the lattice.
 */
#include "kez/swaps/SRLattice.hpp"

#include <cmath>

#include "kez/core/Error.hpp"

namespace kez {

// The range errors are thrown as string literals, so a handler for std::exception does not catch
// them. With endTime 2, dt 0.25 and r = 3, T may reach 1.25, give or take 1e-10 for rounding.
void SRLattice::checkLayerAndTime(int r, double T) const {
    if (r < 0) throw " layerNumber must be 0 or more.";
    if (r > layerCount - 1) throw " layerNumber too high.";
    if (T < -1e-10) throw " TimeToMaturity must be positive.";
    if (T > endTime - r * dt + 1e-10) throw " Can't calc DF beyond lattice end.";
    // A lattice whose layer array is shorter than its count would be read past its end.
    if (static_cast<std::size_t>(layerCount) > layers.size())
        KEZ_FAIL("The lattice holds ", layers.size(), " layers but counts ", layerCount);
}

const SRNode& SRLattice::child(int layer, const SRNode& node, int k) const {
    const SRLayer& next = layers[static_cast<std::size_t>(layer) + 1];
    // Offsets count from the middle of the next layer: with nodeCount 5 the middle is 2, so an
    // offset of -1 leads to node 1. The layer passed in must not be the last.
    const long index = next.nodeCount / 2 + node.offsets[k];
    if (index < 0 || index >= static_cast<long>(next.nodes.size()))
        KEZ_FAIL("A lattice node of layer ", layer, " has a child outside the next layer");
    return next.nodes[static_cast<std::size_t>(index)];
}

double SRLattice::analyticExponent(int r, double T) const {
    const int m = static_cast<int>(std::floor(T / dt));
    const auto layer = [&](int i) -> const SRLayer& {
        if (i < 0 || static_cast<std::size_t>(i) >= layers.size()) KEZ_FAIL("Layer ", i, " is outside the lattice");
        return layers[static_cast<std::size_t>(i)];
    };
    double A = 0.0;
    for (int k = 0; k < m; ++k) {
        const SRLayer& L = layer(r + k);
        const double a = T - k * dt, b = T - (k + 1) * dt;
        A += L.volatility * L.volatility * (a * a * a - b * b * b) / 6.0 - L.drift * dt * (T - (k + 0.5) * dt);
    }
    const double y = T - m * dt;
    // Skipping a negligible remainder also avoids asking for a layer past the end when T stops
    // exactly there.
    if (y > 1e-10) {
        const SRLayer& L = layer(r + m);
        A += L.volatility * L.volatility * y * y * y / 6.0 - L.drift * y * y / 2.0;
    }
    return A;
}

// Fills out with one factor per node of layer r. The kind 2 branch overwrites work in the layers
// it crosses, so two such calls must not run on one lattice at once.
void SRLattice::latticeDiscountFactor(std::vector<double>& out, int r, double T, bool shifted) {
    checkLayerAndTime(r, T);
    SRLayer& layer = layers[static_cast<std::size_t>(r)];
    out.assign(layer.nodes.size(), 1.0);
    if (T < 1e-10) return;
    if (kind == 1) {
        const double A = analyticExponent(r, T);
        const double s = shifted ? layer.shift : 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::exp(A - (layer.nodes[i].rate - s) * T);
        return;
    }
    if (kind != 2) KEZ_FAIL("Lattice kind ", kind, " has no discount factors");
    // The 1e-4 lifts a maturity just short of a layer onto it: T = 0.49995 with dt = 0.25 gives
    // two steps, and the slightly negative remainder is then cut to 0.
    const int f = r + static_cast<int>(std::floor((T + 1e-4) / dt));
    if (f > layerCount - 1) throw " Can't calc DF beyond lattice end.";
    const double x = std::max(0.0, T - (f - r) * dt);
    {
        SRLayer& last = layers[static_cast<std::size_t>(f)];
        const double s = shifted ? last.shift : 0.0;
        for (SRNode& n : last.nodes) n.work = std::exp(-(n.rate - s) * x);
    }
    // Runs backwards because a node's work needs the finished work of its children in the layer
    // after it.
    for (int i = f - 1; i >= r; --i) {
        SRLayer& L = layers[static_cast<std::size_t>(i)];
        const SRLayer& next = layers[static_cast<std::size_t>(i) + 1];
        const SRNode* children = next.nodes.data();
        const long centre = next.nodeCount / 2, size = static_cast<long>(next.nodes.size());
        const double s = shifted ? L.shift : 0.0;
        for (SRNode& n : L.nodes) {
            double expected = 0.0;
            for (int k = 0; k < 3; ++k) {
                const long c = centre + n.offsets[k];
                if (c < 0 || c >= size) child(i, n, k); // raises: the child lies outside the next layer
                expected += n.probabilities[k] * children[c].work;
            }
            n.work = std::exp(-(n.rate - s) * dt) * expected;
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = layer.nodes[i].work;
}

// Uses the closed formula with the unshifted rate, matching the kind 1 result of
// latticeDiscountFactor when shifted is false.
double SRLattice::nodeDiscountFactor(int r, int n, double T) const {
    checkLayerAndTime(r, T);
    const SRLayer& layer = layers[static_cast<std::size_t>(r)];
    if (n < 0) throw " Node number must be 0 or more.";
    if (n > layer.nodeCount - 1 || static_cast<std::size_t>(n) >= layer.nodes.size()) throw " Node number too high.";
    if (T < 1e-10) return 1.0;
    return std::exp(analyticExponent(r, T) - layer.nodes[static_cast<std::size_t>(n)].rate * T);
}

double SRLattice::timeOf(const Date& date) const {
    if (!yieldCurve) KEZ_FAIL("The lattice has no yield curve to date it");
    return static_cast<double>(date.SerialNumber() - yieldCurve->m_referenceDate.SerialNumber()) / 365.0;
}

std::int32_t SRLattice::stepIndex(const Date& date) const {
    // A tenth of a day is added so that rounding cannot drop a date on a layer to the one before:
    // 365 days with dt = 0.25 gives step 4, not 3.
    return static_cast<std::int32_t>(std::floor((timeOf(date) + 1.0 / 3650.0) / dt));
}

double SRLattice::timeFromLayer(int layer, double time) const { return time - layer * dt; }

double SRLattice::Rollback(const Date& date) {
    if (date.IsNull()) KEZ_FAIL_IN("SRLattice::Rollback", "Have not work a way to find last date of lattice for rollback yet");
    const int c = stepIndex(date);
    if (c > layerCount - 1 || static_cast<std::size_t>(c) > layers.size() || layers.empty())
        KEZ_FAIL_IN("SRLattice::Rollback", "The rollback date lies beyond the lattice");
    for (int i = c - 1; i >= 0; --i) {
        for (SRNode& n : layers[static_cast<std::size_t>(i)].nodes) {
            double expected = 0.0;
            for (int k = 0; k < 3; ++k) expected += n.probabilities[k] * child(i, n, k).value;
            // The node's own value is added undiscounted, as a flow at its layer's time. The sum
            // replaces it, so a second Rollback without a reset would count flows again.
            n.value = std::exp(-n.rate * dt) * expected + n.value;
        }
    }
    if (layers[0].nodes.empty()) KEZ_FAIL_IN("SRLattice::Rollback", "The lattice has no root node");
    return layers[0].nodes[0].value;
}

void SRLattice::ResetValues() {
    for (SRLayer& L : layers)
        for (SRNode& n : L.nodes) n.value = 0.0;
}

void SRLattice::ResetAuxValues() {
    for (SRLayer& L : layers)
        for (SRNode& n : L.nodes) n.auxValue = 0.0;
}

} // namespace kez
