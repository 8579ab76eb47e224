/*
 * Puts one fund position and its benchmark data into an adapter, runs the attribution and picks
 * three figures out of the returned records. The previous value, benchmark return and both
 * histories are set before the calculation, which reads them from the adapter.
 */
#include "FundAttributionCrossCheckHooks.hpp"

#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

std::vector<double> fundAttributionTracking(double nav, double units, double previousValue, double benchmarkReturn,
                                            const std::vector<double>& etfHistory,
                                            const std::vector<double>& benchmarkHistory) {
    using namespace kez::metrics;
    const auto fund = boost::make_shared<kez::Fund>("510300", 1, units, 1, kez::Date(15, 1, 2025), nav, 0.0, 0.0, 1,
                                                    kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed));
    FundAdapter adapter(fund);
    adapter.setPreviousState(0.0, 0.0, previousValue);
    adapter.setBenchmarkReturn(benchmarkReturn);
    adapter.setETFReturnHistory(etfHistory);
    adapter.setBenchmarkReturnHistory(benchmarkHistory);
    std::vector<double> out(3, 0.0);
    // Counts the matched records, so an attribution that yields none of them returns an empty list
    // and not three zeros that look like results.
    int seen = 0;
    for (const MetricResult& r : adapter.calculateAttributionMetrics()) {
        // The comma keeps the assignment and the count in one statement, so both depend on the
        // condition.
        if (r.metric_ == Metric::TRACKING_DIFFERENCE) out[0] = r.value, ++seen;
        else if (r.metric_ == Metric::EXCESS_RETURN) out[1] = r.value, ++seen;
        else if (r.metric_ == Metric::TRACKING_ERROR) out[2] = r.value, ++seen;
    }
    return seen == 3 ? out : std::vector<double>();
}
