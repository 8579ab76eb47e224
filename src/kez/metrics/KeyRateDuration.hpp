#pragma once

#include "kez/metrics/MetricResult.hpp"

#include <vector>

namespace kez {
namespace metrics {

class RateInstrument;

// Key-rate durations by full revaluation: for each of the instrument's key-rate tenors, the price
// on the curve with that pillar's zero rate shifted by +bump and -bump, and
// KRD = (P_down - P_up) / (2 bump P0), in years. No curve, no tenors, an unset reference date, a
// null instrument or a base price that is zero or not a number give no records; a tenor whose
// bumped prices are not numbers, or whose figure exceeds 100 in magnitude, is left out.
std::vector<MetricResult> calculateKeyRateDurationMetrics(const RateInstrument* instrument, double bump);

} // namespace metrics
} // namespace kez
