/*
 * Splits a rate position's value change by key-rate tenor and turns a filled decomposition into
 * metric records. The two tenor loops get a date from advanceByTenor, compare both curves' par
 * rates there and note a failing tenor as text instead of letting its exception out. Their maps
 * have the form buildRateAttributionMetrics reads, but the caller carries them into the
 * decomposition. No state is kept between calls.
 */
#include "kez/metrics/framework/RateAttributionHelpers.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

MetricResult rateAttributionHelpersTenorRecord(const RateMetricBuilder& builder, Metric metric, double value,
                                               const std::string& description, const std::string& label,
                                               const std::string& tenor, const std::string& unit) {
    MetricResult r = builder(metric, value, description + " (" + label + "- " + tenor + ")", unit);
    // Tenor records reuse the metrics of the totals, so the bucket tells the two apart. With label
    // "X" and tenor "5Y" the description ends in " (X- 5Y)".
    r.bucket_spec = BucketSpec("BY_TENOR", "TENOR", tenor);
    return r;
}

} // namespace

std::vector<MetricResult> buildRateAttributionMetrics(const RateAttributionDecomposition& d,
                                                      const std::string& label, const std::string& unit,
                                                      const RateMetricBuilder& builder) {
    std::vector<MetricResult> out;
    if (!builder) return out;
    const std::string tail = " (" + label + ")";
    out.push_back(builder(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, d.rate_level, "Rate Level Effect" + tail, unit));
    out.push_back(builder(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, d.credit_spread, "Credit Spread Effect" + tail,
                          unit));
    out.push_back(builder(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, d.curve_shape, "Curve Shape Effect" + tail, unit));
    out.push_back(builder(Metric::CARRY_EFFECT_PORTFOLIO, d.carry, "Carry Effect" + tail, unit));
    // NaN fails every comparison, so it has its own test: an unknown convexity is still reported,
    // while one of at most 1e-18 in size is left out.
    if (std::fabs(d.convexity) > 1e-18 || std::isnan(d.convexity))
        out.push_back(builder(Metric::CONVEXITY_EFFECT, d.convexity, "Convexity Effect" + tail, unit));
    const struct {
        const std::map<std::string, double>* map;
        Metric metric;
        const char* description;
    } parts[] = {{&d.rate_level_by_tenor, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "Rate Level Effect"},
                 {&d.curve_shape_by_tenor, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "Curve Shape Effect"},
                 {&d.credit_spread_by_tenor, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, "Credit Spread Effect"},
                 {&d.carry_by_tenor, Metric::CARRY_EFFECT_PORTFOLIO, "Carry Effect"}};
    for (const auto& part : parts)
        for (const auto& e : *part.map)
            out.push_back(rateAttributionHelpersTenorRecord(builder, part.metric, e.second, part.description, label,
                                                            e.first, unit));
    return out;
}

double curveShapeEffect(const std::map<std::string, double>& exposures, const YieldCurve& previous,
                        const YieldCurve& current, double parallel, const Date& base,
                        const std::vector<std::string>& tenors, std::map<std::string, double>* out,
                        std::string* failures) {
    if (out) out->clear();
    double total = 0.0;
    for (const std::string& t : tenors) {
        const auto it = exposures.find(t);
        // The tenor list drives the loop: an exposure under an unlisted tenor adds nothing, and a
        // tenor listed twice counts twice in the total but once in the map.
        if (it == exposures.end()) continue;
        double term;
        try {
            const Date d = advanceByTenor(base, t);
            // With exposure 100, par rates going from 0.030 to 0.035 and a parallel move of 0.004,
            // the term is -100 * (0.005 - 0.004) = -0.1.
            term = -it->second * (current.ParRate(d) - previous.ParRate(d) - parallel);
        } catch (...) {
            // A tenor the curves cannot answer drops out of the split only; the caller may say which.
            if (failures) *failures += (failures->empty() ? "" : "; ") + t + ": " + currentExceptionText();
            continue;
        }
        total += term;
        if (out) (*out)[t] = term;
    }
    return total;
}

void rateLevelEffectByTenor(const std::map<std::string, double>& exposures, const YieldCurve& previous,
                            const YieldCurve& current, const Date& base, const std::vector<std::string>& tenors,
                            std::map<std::string, double>& out, std::string* failures) {
    out.clear();
    for (const std::string& t : tenors) {
        const auto it = exposures.find(t);
        if (it == exposures.end()) continue;
        try {
            const Date d = advanceByTenor(base, t);
            // The whole par move counts here, the parallel part included: exposure 100 and a move
            // of 0.005 give -0.5. Since C++17 the right side is evaluated first, so a throwing
            // ParRate leaves no zero entry in the map.
            out[t] = -it->second * (current.ParRate(d) - previous.ParRate(d));
        } catch (...) {
            // The text is appended and never cleared, so one string can gather the failures of
            // several calls.
            if (failures) *failures += (failures->empty() ? "" : "; ") + t + ": " + currentExceptionText();
        }
    }
}

double parRateDifference(const YieldCurve& previous, const YieldCurve& current, const Date& date) {
    return current.ParRate(date) - previous.ParRate(date);
}

double safeDivide(double a, double b) {
    if (std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    const double m = std::max(std::fabs(b), 1e-12);
    // signbit also sees the sign of a negative zero, which a test for b < 0 would miss: 5 / -0.0
    // gives -5e12.
    return a / (std::signbit(b) ? -m : m);
}

Date advanceByTenor(const Date& base, const std::string& tenor) {
    if (tenor.empty()) throw std::invalid_argument("advanceByTenor: empty tenor ''");
    // Must come before the unit switch, which would reject the final 'N'.
    if (tenor == "O/N") return base.Advance(1, Days);
    const char unit = tenor.back();
    TimeUnit u;
    switch (unit) {
    case 'D': u = Days; break;
    case 'W': u = Weeks; break;
    case 'M': u = Months; break;
    case 'Y': u = Years; break;
    default: throw std::invalid_argument("advanceByTenor: unreadable tenor '" + tenor + "'");
    }
    const std::string number = tenor.substr(0, tenor.size() - 1);
    // strtol sets errno on overflow but never resets it, so an older ERANGE would otherwise reject
    // a good tenor.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(number.c_str(), &end, 10);
    // Rejects a unit without a number ("Y") and trailing characters ("1.5Y" stops at the point). A
    // sign is accepted, so "-3M" moves the date back.
    if (end == number.c_str() || *end != '\0')
        throw std::invalid_argument("advanceByTenor: unreadable tenor '" + tenor + "'");
    // The bound also keeps the cast to 32 bits below lossless. This case throws out_of_range, not
    // the invalid_argument of an unreadable text.
    if (errno == ERANGE || n > 100000 || n < -100000)
        throw std::out_of_range("advanceByTenor: tenor length out of range in '" + tenor + "'");
    return base.Advance(static_cast<std::int32_t>(n), u);
}

} // namespace metrics
} // namespace kez
