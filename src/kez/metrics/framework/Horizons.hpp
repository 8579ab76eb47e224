#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

// The number YYYYMMDD of a date text: the decimal digits of the text, when exactly eight remain
// and they read as a date between 1900 and 2100 ("2024/03/15", "2024-03-15" and "20240315" all
// give 20240315); nothing otherwise. Never throws.
std::optional<std::int64_t> parseDateAsYyyymmdd(const std::string& text);

// Trading days of a VaR horizon: n days, 5n for n weeks, 21n for n months, 252n for n years.
// Throws std::invalid_argument for a text that is not a positive tenor.
int horizonToTradingDays(const std::string& horizon);

// The one-sided normal quantile of a confidence level: the desk's rounded figures at 0.99, 0.975,
// 0.95 and 0.90 (2.326, 1.96, 1.645, 1.282), the exact quantile at every other level. Throws
// std::invalid_argument outside (0, 1).
double parametricZScore(double confidenceLevel);

// A position's attribution horizons as (label, snapshot key) pairs, each horizon its own key: the
// configured ones when they were set and are not empty, else the position's defaults.
std::vector<std::pair<std::string, std::string>> attributionHorizonPairs(bool configured,
                                                                         const std::vector<std::string>& horizons,
                                                                         std::initializer_list<const char*> defaults);

} // namespace metrics
} // namespace kez
