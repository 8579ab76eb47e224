#pragma once

// What the total-return swap and bond total-return swap adapters share: the record form, the two
// funding-rate records, the parallel DV01 and the state each keeps beside its swap.

#include "kez/metrics/framework/Instrument.hpp"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

namespace trs {

// The owner's rate record, a NaN value flagged as failed.
MetricResult makeSwapRecord(const RateInstrument& owner, Metric metric, double value, const std::string& description,
                            const std::string& unit);
// FUNDING_RATE_TRADE when the trade rate is positive, FUNDING_RATE_MARKET when the par rate is
// finite; both decimals reported in percent.
void appendFundingRates(const RateInstrument& owner, double tradeRate, double parRate, std::vector<MetricResult>& out);
// DV01 as (price(curve - 1bp) - price(curve + 1bp)) / 2 on shifted copies of the curve.
MetricResult rateBumpDv01(const RateInstrument& owner, const YieldCurve& curve,
                          const std::function<double(const boost::shared_ptr<YieldCurve>&)>& price,
                          const std::string& description);

// The curve that discounts the swap, yesterday's PV and the value kept for the VaR base scenario.
class SwapAdapterState {
protected:
    // Refuses a NaN with std::invalid_argument "<adapter>.setPrevPV: pv is NaN".
    void storePrevPV(double pv, const char* adapter);

    boost::shared_ptr<YieldCurve> discount_curve_;
    std::optional<double> prev_pv_;
    std::optional<double> base_pv_;
};

} // namespace trs

} // namespace metrics
} // namespace kez
