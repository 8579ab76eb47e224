// The parts of the bond adapter that later work fills in: the risk, attribution and credit
// metrics. Until then those metric lists are empty.
#include "kez/metrics/BondAdapter.hpp"

#include <stdexcept>

namespace kez {
namespace metrics {

std::vector<MetricResult> BondAdapter::calculateRiskMetrics() const { return {}; }
std::vector<MetricResult> BondAdapter::calculateAttributionMetrics() const { return {}; }
std::vector<MetricResult> BondAdapter::calculateCreditRiskMetrics() const { return {}; }

} // namespace metrics
} // namespace kez
