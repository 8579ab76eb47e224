/*
 * Turns the texts and levels that describe a risk horizon into numbers or label pairs. The
 * functions share no state; the date parser answers bad text with an empty result, while the tenor
 * and quantile functions throw.
 */
#include "kez/metrics/framework/Horizons.hpp"

#include "kez/math/NormalDistribution.hpp"
#include "kez/time/Period.hpp"

#include <cmath>
#include <stdexcept>

namespace kez {
namespace metrics {

std::optional<std::int64_t> parseDateAsYyyymmdd(const std::string& text) {
    std::int64_t n = 0;
    int digits = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') continue;
        // Stopping at the ninth digit also keeps n from overflowing on a long text.
        if (++digits > 8) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (digits != 8 || n < 19000000 || n > 21009999) return std::nullopt;
    // For 20240315, n / 100 is 202403, whose last two digits give month 3; n % 100 gives day 15.
    const std::int64_t month = n / 100 % 100;
    const std::int64_t day = n % 100;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    return n;
}

int horizonToTradingDays(const std::string& horizon) {
    const Period period(horizon);
    const std::int64_t n = period.length();
    if (n <= 0) throw std::invalid_argument("horizon must be a positive tenor: '" + horizon + "'");
    std::int64_t days = 0;
    switch (period.units()) {
    case Days: days = n; break;
    case Weeks: days = 5 * n; break;
    case Months: days = 21 * n; break;
    case Years: days = 252 * n; break;
    default: throw std::invalid_argument("horizon must be a tenor in days, weeks, months or years: '" + horizon + "'");
    }
    // Compared in 64 bits, before the narrowing cast: 396 years is 99792 days and passes, 400
    // years is 100800 and throws.
    if (days > 100000) throw std::invalid_argument("horizon is too long: '" + horizon + "'");
    return static_cast<int>(days);
}

double parametricZScore(double c) {
    // Written as a negated range so that a NaN level throws too.
    if (!(c > 0.0 && c < 1.0)) throw std::invalid_argument("confidence level must lie strictly between 0 and 1");
    // The desk quotes these four levels with its rounded quantiles; the records must agree with it.
    static const double kLevels[4][2] = {{0.99, 2.326}, {0.975, 1.96}, {0.95, 1.645}, {0.90, 1.282}};
    // The tolerance lets a level reached by arithmetic, such as 1 - 0.05, still match its row.
    for (const auto& level : kLevels)
        if (std::fabs(c - level[0]) <= 1e-12) return level[1];
    // The rational approximation is good to about 1e-9; one Halley step on the distribution
    // function brings it to machine precision.
    const double x = inverseNormalCdf(c);
    const double e = normalCdf(x) - c;
    // u is the error divided by the normal density at x, which is the Newton step; the divisor
    // below adds the curvature term.
    const double u = e * std::sqrt(2.0 * M_PI) * std::exp(0.5 * x * x);
    return x - u / (1.0 + 0.5 * x * u);
}

std::vector<std::pair<std::string, std::string>> attributionHorizonPairs(bool configured,
                                                                         const std::vector<std::string>& horizons,
                                                                         std::initializer_list<const char*> defaults) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (configured && !horizons.empty()) {
        for (const std::string& h : horizons) pairs.emplace_back(h, h);
        return pairs;
    }
    for (const char* h : defaults) pairs.emplace_back(h, h);
    return pairs;
}

} // namespace metrics
} // namespace kez
