/*
 * Anchors the abstract lattice product's virtual destructor in one source file.
 */
#include "kez/swaps/LatticePriceObject.hpp"

namespace kez {

LatticePriceObject::~LatticePriceObject() = default;

} // namespace kez
