#pragma once

#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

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

// The horizons of a simulation in the order of the calculators' maps, equal ones once.
inline std::vector<Period> simulatedHorizons(const std::vector<Period>& configured) {
    const std::set<Period> order(configured.begin(), configured.end());
    return std::vector<Period>(order.begin(), order.end());
}

// One Monte Carlo measure of a position by horizon: PFE from the PFE calculator, ES or VaR from the
// VaR calculator, each built on the config.
template <class Family>
std::map<Period, double> monteCarloCurve(Metric metric, const typename PositionVaRCalculator<Family>::VaRConfig& config,
                                         const IMonteCarloPosition& position, const Date& today) {
    if (metric == Metric::PFE) return PositionPFECalculator<Family>(config).calculatePFECurve(position, today);
    if (metric == Metric::ES) return PositionVaRCalculator<Family>(config).calculateESCurve(position, today);
    return PositionVaRCalculator<Family>(config).calculateVaRCurve(position, today);
}

} // namespace metrics
} // namespace kez
