#pragma once

#include <string>
#include <vector>

namespace kez {

class Date;

namespace metrics {

// One maturity bucket of option risk: times to expiry in years with lower <= t < upper.
struct MaturityBucket {
    std::string label;
    double lower = 0.0;
    double upper = 0.0;
    std::string description;
};

// The five option maturity buckets "<=1M", "1-3M", "3-6M", "6-12M" and ">1Y" (upper bound 1e10
// standing for none); a copy of one table built once per process.
std::vector<MaturityBucket> optionMaturityBuckets();

// The label of the first bucket holding t; a t at or above the last bucket's lower bound takes the
// last label; anything else (NaN, a negative time, an empty list) gives "".
std::string bucketLabelFor(double t, const std::vector<MaturityBucket>& buckets);

// (expiry serial - reference serial) / 365; NaN when either date is null.
double yearsToExpiry(const Date& reference, const Date& expiry);

} // namespace metrics
} // namespace kez
