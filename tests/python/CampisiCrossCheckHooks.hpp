#pragma once

// Test hooks of the Campisi portfolio attribution: annual fixed-rate bonds on flat curves, so that
// a test can redo the portfolio arithmetic from each bond's own figures.

#include <string>
#include <vector>

// Bond i pays `coupons[i]` yearly for `years[i]` years, is valued on a flat curve at
// `ownRates[i]` and held at `marketValues[i]` in bucket `buckets[i]`; the start and end benchmark
// curves are flat at r0 and r1. Returns the 18 attribution values in their record order (none when
// the attribution is empty), then per key tenor the par-rate change of the benchmark, then per bond
// [price on start, price on end, modified duration on start, modified duration on its own curve,
// coupon income, key-rate duration per key tenor (NaN without one)].
std::vector<double> campisiPortfolioFigures(const std::vector<double>& coupons, const std::vector<int>& years,
                                            const std::vector<double>& ownRates,
                                            const std::vector<double>& marketValues,
                                            const std::vector<std::string>& buckets, double r0, double r1,
                                            const std::vector<std::string>& keyTenors);
