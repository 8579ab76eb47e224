#pragma once

#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <string>

namespace kez {
namespace metrics {

// A Monte Carlo VaR, ES or PFE record of a position of this folder at one horizon: a currency
// amount in the default currency, bucketed by horizon under the label given.
inline MetricResult positionHorizonRecord(Metric metric, double value, const std::string& description,
                                          const std::string& horizonLabel, const std::string& riskClass) {
    return makeMetricResult(metric, value, description, "currency",
                            MetricRecordSpec()
                                .currency(kDefaultCurrency)
                                .measureCurrency(kDefaultCurrency)
                                .bucket("BY_HORIZON", horizonLabel)
                                .riskClass(riskClass));
}

} // namespace metrics
} // namespace kez
