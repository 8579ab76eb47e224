#pragma once

// Interest-rate option products and the portfolio made of them. The short-rate lattice mode is
// only checked and refused here: no product is ever given a lattice.

#include <map>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace kez {

class SRLattice;
class YieldCurve;

class IROproduct {
public:
    IROproduct() = default;
    virtual ~IROproduct();
    virtual void SetTerminalValues(bool flag);
    virtual int ExpiryLayer();
    virtual double Price() = 0;
    virtual double ForwardPrice(int layer);
    virtual boost::shared_ptr<YieldCurve> GetYieldCurve();
    virtual void ResetYC(const YieldCurve& curve, bool flag);

    double Value() const { return m_value; }
    const SRLattice* Lattice() const { return m_lattice; }
    bool UsesLattice() const { return m_usesLattice; }

protected:
    double m_value = 0.0;
    const SRLattice* m_lattice = nullptr;
    double m_latticeTimeStep = 0.0;
    bool m_usesLattice = false;
};

// The products are not owned: their owner keeps them alive while the portfolio prices them.
class Portfolio : public IROproduct {
public:
    Portfolio() = default;
    void Add(IROproduct* product);
    void Clear();
    void SettleLatticeMode();
    int NumProducts() const { return m_numProducts; }

    void SetTerminalValues(bool flag) override;
    int ExpiryLayer() override;
    double Price() override;
    double ForwardPrice(int layer) override;
    boost::shared_ptr<YieldCurve> GetYieldCurve() override;
    void ResetYC(const YieldCurve& curve, bool flag) override;
    virtual void PriceProducts(double* output);

protected:
    std::map<int, IROproduct*> m_products;
    int m_numProducts = 0;
    std::vector<double> m_forwardValues;
    int m_maxLayer = 0;
    int m_minLayer = 0;
    bool m_layersDone = false;
};

} // namespace kez
