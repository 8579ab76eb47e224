#pragma once

#include "kez/metrics/risk/BondVaRCalculator.hpp"

#include <cstddef>
#include <vector>

namespace kez {
namespace metrics {

// The losses, in scenario order, of every distinct configured horizon of the calculator (horizons
// receives them in the order of its configuration) from one pass over the scenarios, as its
// optimized curve forms read them. They do not depend on the configured level, so that the VaR and
// ES of several levels read one run. Throws what the curve forms throw.
std::vector<std::vector<double>> bondVaRLossesByHorizon(const BondVaRCalculator& calculator, const RateInstrument& bond,
                                                        const Date& valuationDate, std::vector<Period>& horizons);
// The same for a caller that has found the position's PV figure itself (as its valuation records
// give it, NaN for none), instead of running the valuation for it.
std::vector<std::vector<double>> bondVaRLossesByHorizon(const BondVaRCalculator& calculator, const RateInstrument& bond,
                                                        const Date& valuationDate, std::vector<Period>& horizons,
                                                        double pv);

// Orders the losses that the quantile and tail mean of a level read (from index floor((m - 1) c)
// on) ascending, as a full sort would leave them, and no others: a level reads a few hundred of
// thousands. sortedFrom is the first index already in that order (the size, for none); losses
// before it are at most the loss there. BondVaRCalculator::sortedLossQuantile and bondTailMean of
// that level, and of every higher one, then read them as sorted.
void bondVaRSortLossTail(std::vector<double>& losses, std::size_t& sortedFrom, double confidence);

} // namespace metrics
} // namespace kez
