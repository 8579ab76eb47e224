/*
 * Gives option products default operations that refuse by throwing, and implements a portfolio
 * that forwards each request to its products and combines the answers. Products are added first,
 * under keys counting up from 0, and the loops then run over those keys. Most errors are thrown as
 * string literals, which a handler for std::exception does not catch.
 */
#include "kez/rateoptions/Portfolio.hpp"

#include <algorithm>
#include <limits>

#include "kez/core/Error.hpp"

namespace kez {

IROproduct::~IROproduct() = default;
void IROproduct::SetTerminalValues(bool) { throw " Product doesn't support this functionality"; }
int IROproduct::ExpiryLayer() { throw " Product doesn't support this functionality"; }
double IROproduct::ForwardPrice(int) {
    throw " Can't have compounds on this product at this stage. Ask the quant group if you want them.";
}
boost::shared_ptr<YieldCurve> IROproduct::GetYieldCurve() {
    throw " This product, or a product in the portfolio, hasn't got a yield curve to bump.";
}
void IROproduct::ResetYC(const YieldCurve&, bool) {
    throw " Can't re-set yield curve for this product, or a product in the portfolio.";
}

void Portfolio::Add(IROproduct* product) {
    if (!product) throw " One of the pointers in the portfolio doesn't point to a valid product.";
    // The key is the running count, so adding the same pointer twice makes it count twice in the
    // price.
    m_products[m_numProducts] = product;
    ++m_numProducts;
    if (product->Lattice()) {
        // The first lattice met becomes the portfolio's, and later ones must be the very same
        // object, compared by address. Products without a lattice are accepted beside them.
        if (!m_lattice || m_lattice == product->Lattice()) m_lattice = product->Lattice();
        else throw " A portfolio of products is only allowed to have at most 1 version of a lattice object.";
    }
}

void Portfolio::Clear() {
    // Resetting the count is enough to empty the portfolio: the old map entries are no longer
    // visited, and Add overwrites them from key 0.
    m_numProducts = 0;
    m_maxLayer = 0;
    m_layersDone = false;
}

void Portfolio::SettleLatticeMode() {
    if (m_numProducts == 0) throw " Must add some products to portfolio before you can price it.";
    m_usesLattice = m_lattice != nullptr;
    // One product without lattice use switches the mode off for the whole portfolio and ends the
    // loop.
    for (int i = 0; i < m_numProducts && m_usesLattice; ++i) {
        const IROproduct* p = m_products.at(i);
        if (!p->UsesLattice() || !p->Lattice()) m_usesLattice = false;
    }
    // A lattice is never attached here, so lattice mode (and its time step) cannot be reached.
}

double Portfolio::Price() {
    PriceProducts(nullptr);
    return m_value;
}

// The output array, when given, needs room for every product. Prices of 1.2 and 0.8 fill two slots
// and leave m_value at 2.0; an empty portfolio gives 0. An override must set m_value as well,
// because Price returns it.
void Portfolio::PriceProducts(double* output) {
    m_value = 0.0;
    for (int i = 0; i < m_numProducts; ++i) {
        const double p = m_products.at(i)->Price();
        if (output) output[i] = p;
        m_value += p;
    }
}

boost::shared_ptr<YieldCurve> Portfolio::GetYieldCurve() {
    if (m_numProducts == 0) throw " Must add some products to portfolio before you can extract a yield curve.";
    // The first product's curve stands for the whole portfolio, with no check that the others use
    // the same one.
    return m_products.at(0)->GetYieldCurve();
}

void Portfolio::ResetYC(const YieldCurve& curve, bool flag) {
    if (flag && (m_usesLattice || m_lattice))
        KEZ_FAIL_IN("Portfolio::ResetYC", "Lattice pricing not yet re-implemented. Can't reset yield curve.");
    // Passing false means that a portfolio nested inside this one skips its own lattice check.
    for (int i = 0; i < m_numProducts; ++i) m_products.at(i)->ResetYC(curve, false);
}

double Portfolio::ForwardPrice(int) {
    // Every path ends in a throw; the loop only decides which message the caller gets.
    for (int i = 0; i < m_numProducts; ++i) {
        const IROproduct* p = m_products.at(i);
        if (!p->Lattice())
            throw " Can't calculate forward price of one of the products in portfolio because it doesn't have a lattice.";
        if (p->Lattice() != m_lattice)
            throw " Can't calculate forward price of portfolio because all the products in it don't use the same lattice.";
    }
    // Rolling values back through a shared lattice is not available: no lattice exists here.
    throw " Product doesn't support this functionality";
}

void Portfolio::SetTerminalValues(bool flag) {
    // The maximum starts from the stored value and so never falls between calls until Clear resets
    // it, while the minimum starts afresh. Layers 3 and 7 on a new portfolio give a maximum of 7
    // and a minimum of 3.
    int maxLayer = m_maxLayer, minLayer = std::numeric_limits<int>::max();
    for (int i = 0; i < m_numProducts; ++i) {
        IROproduct* p = m_products.at(i);
        // Terminal values are set before the layer is read, since a nested portfolio works out its
        // layer in this step.
        p->SetTerminalValues(flag);
        const int layer = p->ExpiryLayer();
        maxLayer = std::max(maxLayer, layer);
        minLayer = std::min(minLayer, layer);
    }
    m_maxLayer = maxLayer;
    m_minLayer = minLayer;
    m_layersDone = true;
}

int Portfolio::ExpiryLayer() {
    // The layers are computed on first request and then reused until Clear lowers the flag.
    if (!m_layersDone) SetTerminalValues(false);
    return m_maxLayer;
}

} // namespace kez
