/*
 * Sorts option times to expiry into labelled maturity ranges. A caller can feed yearsToExpiry into
 * bucketLabelFor with the table from optionMaturityBuckets: 73 days give 73 / 365 = 0.2, which
 * falls in "1-3M".
 */
#include "kez/metrics/options/OptionMaturityBuckets.hpp"

#include "kez/time/Date.hpp"

#include <limits>

namespace kez {
namespace metrics {

std::vector<MaturityBucket> optionMaturityBuckets() {
    static const std::vector<MaturityBucket> table = {
        {"<=1M", 0.0, 1.0 / 12.0, "Less than or equal to 1 Month"},
        {"1-3M", 1.0 / 12.0, 0.25, "1-3 Months"},
        {"3-6M", 0.25, 0.5, "3-6 Months"},
        {"6-12M", 0.5, 1.0, "6-12 Months"},
        {">1Y", 1.0, 1e10, "Greater than 1 Year"},
    };
    return table;
}

std::string bucketLabelFor(double t, const std::vector<MaturityBucket>& buckets) {
    // The upper bound is exclusive, so a time of exactly 0.25 misses "1-3M" and takes "3-6M".
    for (const MaturityBucket& b : buckets)
        if (b.lower <= t && t < b.upper) return b.label;
    // NaN fails this comparison too, so it never lands in the open-ended last bucket.
    if (!buckets.empty() && t >= buckets.back().lower) return buckets.back().label;
    return std::string();
}

double yearsToExpiry(const Date& reference, const Date& expiry) {
    if (reference.IsNull() || expiry.IsNull()) return std::numeric_limits<double>::quiet_NaN();
    // An expiry before the reference gives a negative time, for which bucketLabelFor finds no
    // label in the standard table.
    return static_cast<double>(expiry.SerialNumber() - reference.SerialNumber()) / 365.0;
}

} // namespace metrics
} // namespace kez
