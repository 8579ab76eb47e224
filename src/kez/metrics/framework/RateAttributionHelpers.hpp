#pragma once

#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

// A daily value change of a rate position split into its effects, each as a total and by
// key-rate tenor. The caller fills it; the maps order their tenors as texts ("10Y" before "1Y").
struct RateAttributionDecomposition {
    double rate_level = 0.0;
    double curve_shape = 0.0;
    double credit_spread = 0.0;
    double carry = 0.0;
    double convexity = 0.0;
    std::map<std::string, double> rate_level_by_tenor;
    std::map<std::string, double> curve_shape_by_tenor;
    std::map<std::string, double> credit_spread_by_tenor;
    std::map<std::string, double> carry_by_tenor;
};
using RateAttributionInput = RateAttributionDecomposition;

// Makes one record from (metric, value, description, unit); the adapter fills the rest.
using RateMetricBuilder =
    std::function<MetricResult(Metric metric, double value, const std::string& description, const std::string& unit)>;

// The total records (rate level, credit spread, curve shape, carry, then convexity when it is not
// negligible), then the per-tenor records of each map in BY_TENOR buckets. An empty builder gives
// nothing; the builder's exceptions reach the caller.
std::vector<MetricResult> buildRateAttributionMetrics(const RateAttributionDecomposition& d,
                                                      const std::string& label, const std::string& unit,
                                                      const RateMetricBuilder& builder);

// Σ over the tenors with an exposure of -E (Δpar - parallel): the part of each tenor's rate move
// that the parallel move does not explain. A tenor whose date or par rates fail is left out of
// the total and of `out` (cleared first when given), and with `failures` given its tenor and the
// failure's text are added there.
double curveShapeEffect(const std::map<std::string, double>& exposures, const YieldCurve& previous,
                        const YieldCurve& current, double parallel, const Date& base,
                        const std::vector<std::string>& tenors, std::map<std::string, double>* out = nullptr,
                        std::string* failures = nullptr);

// out[t] = -E Δpar(t) for each tenor with an exposure; `out` is cleared first. A tenor the curves
// cannot answer drops out, and with `failures` given its tenor and the failure's text are added there.
void rateLevelEffectByTenor(const std::map<std::string, double>& exposures, const YieldCurve& previous,
                            const YieldCurve& current, const Date& base, const std::vector<std::string>& tenors,
                            std::map<std::string, double>& out, std::string* failures = nullptr);

// The current curve's par rate at the date minus the previous curve's.
double parRateDifference(const YieldCurve& previous, const YieldCurve& current, const Date& date);

inline double negativeProduct(double a, double b) { return -(a * b); }

// a / b with |b| floored at 1e-12; the sign of b is kept, so a small negative divisor stays
// negative (5 / -0.5 is -10, 5 / 0 is 5e12). NaN in gives NaN.
double safeDivide(double a, double b);

// The base date moved by a tenor text: "O/N" one day, "<n>D", "<n>W", "<n>M", "<n>Y" (upper-case
// unit letters). Any other text, the empty one and a lower-case unit included, throws
// std::invalid_argument naming the text.
Date advanceByTenor(const Date& base, const std::string& tenor);

} // namespace metrics
} // namespace kez
