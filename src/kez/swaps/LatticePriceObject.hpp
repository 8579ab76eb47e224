#pragma once

#include <boost/shared_ptr.hpp>

namespace kez {

// The short-rate lattice that legs and swaps deposit their flows on; built by the rate-option
// models, so only a pointer to it passes through this area.
class SRLattice;

// A product that can be valued on a short-rate lattice.
class LatticePriceObject {
public:
    virtual ~LatticePriceObject();
    virtual double LatticePrice(const boost::shared_ptr<SRLattice>& lattice) = 0;
};

} // namespace kez
