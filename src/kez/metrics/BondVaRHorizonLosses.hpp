#pragma once

#include "kez/metrics/BondVaRCalculator.hpp"

#include <vector>

namespace kez {
namespace metrics {

// The sorted losses of every distinct configured horizon of the calculator (horizons receives
// them in the order of its configuration) from one pass over the scenarios, as its optimized
// curve forms read them. They do not depend on the configured level, so that the VaR and ES of
// several levels read one run. Throws what the curve forms throw.
std::vector<std::vector<double>> bondVaRSortedLossesByHorizon(const BondVaRCalculator& calculator,
                                                              const RateInstrument& bond, const Date& valuationDate,
                                                              std::vector<Period>& horizons);

} // namespace metrics
} // namespace kez
