/*
 * Anchors the abstract curve-lookup interface by defining its virtual destructor out of line.
 */
#include "kez/instruments/MarketCurveSet.hpp"

namespace kez {

MarketCurveSet::~MarketCurveSet() = default;

} // namespace kez
