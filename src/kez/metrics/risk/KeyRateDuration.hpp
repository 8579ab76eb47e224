#pragma once

#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

class RateInstrument;

// The key-rate shifts of one list of key tenors, all on one common grid: the curve's pillar tenors
// (the standard grid on a curve built from dates, as BumpPillars takes it) together with every key
// tenor. The shift of a key tenor reaches each grid node with a weight that is 1 at that key, falls
// linearly (in days) to 0 at the neighbouring keys and stays 1 beyond the first and the last key,
// so that at every node the weights of all keys add up to 1. What a key's weights share out is the
// curve's own parallel shift (BumpCurve) read at each node, so that the buckets of any list, keys on
// pillars or between, before the first or beyond the last, add up to the parallel figure (to the
// third order in the bump) wherever the curve interpolates linearly in its variable; a spline through
// the extra nodes is another curve. (BumpPillars bumps one tenor on a grid of its own, inserting a
// key that is not a pillar as a lone node, so that its buckets overlap.)
class KeyRateGrid {
public:
    // Throws std::invalid_argument for an empty key list or a curve without a reference date.
    KeyRateGrid(const YieldCurve& curve, const std::vector<Period>& keyTenors);
    std::size_t keyCount() const { return keys_.size(); }
    // Continuous zero rates on the grid, key `key` (an index into the key list) shifted by `shift`;
    // the result interpolates the curve's own variable and keeps its day counter and calendar.
    YieldCurve bumped(std::size_t key, double shift) const;

private:
    boost::shared_ptr<YieldCurve> curve_;
    std::vector<Period> keys_;
    std::vector<Period> tenors_;
    std::vector<Date> dates_;
    std::vector<double> rates_;
    // dates_ starts with the curve's own node at its reference date, which no tenor names.
    bool referenceNode_ = false;
    // weights_[k][i]: the share of key k's shift at grid node i.
    std::vector<std::vector<double>> weights_;
};

// Key-rate durations by full revaluation on the common grid above: for each of the instrument's
// key-rate tenors, the price with that key shifted by +bump and -bump, and
// KRD = (P_down - P_up) / (2 bump P0), in years. No curve, no tenors, an unset reference date or a
// null instrument give no records. A duration relative to a value that can be near or below zero
// means nothing: for a swap-like product (IRS, OIS, cross-currency, inflation and commodity swaps,
// CDS, FX forwards, swaps and NDFs), for a base price that is not a positive number, and where a
// figure exceeds 100 years in magnitude (the base is then small against the rate risk), every tenor
// is NaN, ERROR_FALLBACK, with the base value in the detail; such positions give their key-rate
// DV01s (currency per 1bp) through calculateKRDMetrics. A tenor whose bumped prices are not
// numbers is NaN, ERROR_FALLBACK, naming the tenor. No tenor is left out.
std::vector<MetricResult> calculateKeyRateDurationMetrics(const RateInstrument* instrument, double bump);

} // namespace metrics
} // namespace kez
