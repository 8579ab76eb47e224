#pragma once

#include "kez/metrics/framework/AttributionRecords.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/framework/OptionInstrument.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {
namespace metrics {

// The daily PnL explain of one option against a start-of-period market snapshot.
class OptionAttributionCalculator {
public:
    OptionAttributionCalculator() = default;

    // Sets the option's previous state from the start snapshot (spot and volatility of its
    // underlying, the snapshot's rate, the option's current Greeks and price) and returns the
    // option's own attribution. Without the underlying's price in the snapshot there is no move to
    // explain: the records are NaN, ERROR_FALLBACK, naming the underlying. Empty for a null option.
    // The end snapshot is not read.
    static std::vector<MetricResult> calculateOptionAttribution(const boost::shared_ptr<OptionInstrument>& option,
                                                                const OptionMarketSnapshot& start,
                                                                const OptionMarketSnapshot& end);
    static SimplifiedAttributionResult summarizeToSimpleFramework(const std::vector<MetricResult>& records,
                                                                  ProductType productType,
                                                                  const std::string& instrumentId = std::string());
};

} // namespace metrics
} // namespace kez
