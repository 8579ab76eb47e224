/*
 * Prices an American option by regression on simulated paths. All paths are drawn first into one
 * block, then the levels are walked backwards, and at each one the discounted cash flows of the
 * in-the-money paths are fitted on the spot and its square. The fit serves to decide whether a
 * path exercises there; the amounts averaged at the end are the paths' own payoffs, read at the
 * exercise level kept in tau. The call or put enters through IsInTheMoney, ExerciseValue and
 * NodeValue.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/engines/American.hpp"
#include "kez/engines/MersenneTwister.hpp"

namespace kez {

namespace {
// Set anew on each pricing, so equal inputs give an equal price.
constexpr std::uint32_t kLeastSquaresSeed = 1835156588U;
}

std::vector<double> LeastSquaresTwoFactors(std::vector<double> y, std::vector<double> x1, std::vector<double> x2) {
    if (y.size() != x1.size() || y.size() != x2.size())
        KEZ_FAIL("LeastSquaresTwoFactors: vectors of unequal length (", y.size(), ", ", x1.size(), ", ", x2.size(),
                 ")");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Leaves before the first elements are read as the shift below.
    if (y.empty()) return {nan, nan, nan};
    // One pass over values shifted by the first point (centred sums without a second pass over the
    // data): S_ab = sum a b - sum a sum b / n, the shift keeping the cancellation small.
    const double n = static_cast<double>(y.size());
    const double cy = y[0], c1 = x1[0], c2 = x2[0];
    double sy = 0.0, sa = 0.0, sb = 0.0, saa = 0.0, sbb = 0.0, sab = 0.0, say = 0.0, sby = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double a = x1[i] - c1;
        const double b = x2[i] - c2;
        const double c = y[i] - cy;
        sy += c;
        sa += a;
        sb += b;
        saa += a * a;
        sbb += b * b;
        sab += a * b;
        say += a * c;
        sby += b * c;
    }
    const double my = cy + sy / n, m1 = c1 + sa / n, m2 = c2 + sb / n;
    // For x1 = 3, 5 the shifted values are 0 and 2, so saa = 4, sa = 2 and s11 = 4 - 4 / 2 = 2,
    // the squared deviations 1 + 1 from the mean 4.
    const double s11 = saa - sa * sa / n;
    const double s22 = sbb - sb * sb / n;
    const double s12 = sab - sa * sb / n;
    const double s1y = say - sa * sy / n;
    const double s2y = sby - sb * sy / n;
    const double det = s11 * s22 - s12 * s12;
    const double b1 = (s22 * s1y - s12 * s2y) / det;
    const double b2 = (s11 * s2y - s12 * s1y) / det;
    return {my - b1 * m1 - b2 * m2, b1, b2};
}

double American::PriceAmericanOptionWithLeastSquaresMonteCarlo(int paths) const {
    const Option& o = m_option;
    if (paths < 1) KEZ_FAIL("least-squares Monte Carlo: the path count (", paths, ") must be positive");
    if (o.hasNaN()) return std::numeric_limits<double>::quiet_NaN();
    // At least one day makes m at least 1, so dt does not divide by zero; an infinite T could not
    // be converted to int.
    if (!(o.T * 365.0 >= 1.0) || !std::isfinite(o.T))
        KEZ_FAIL("least-squares Monte Carlo: the expiry T (", o.T, ") must be at least one day and finite");
    if (!(o.sigma >= 0.0)) KEZ_FAIL("least-squares Monte Carlo: the volatility (", o.sigma, ") cannot be negative");
    const double levels = o.T * 365.0;
    // The product is formed in double, so it cannot overflow int; 1e8 doubles take about 800 MB.
    if (levels * paths > 1.0e8)
        KEZ_FAIL("least-squares Monte Carlo: ", paths, " paths of ", static_cast<long long>(levels),
                 " steps exceed the memory limit");
    // T = 0.5 gives 182.5, so m = 182 and dt = 0.5 / 182: the steps are slightly longer than a day
    // and the last one ends on expiry.
    const int m = static_cast<int>(levels);
    const double dt = o.T / m;
    const double growth = (o.r - o.q - 0.5 * o.sigma * o.sigma) * dt;
    const double diffusion = o.sigma * std::sqrt(dt);
    const std::size_t width = static_cast<std::size_t>(m) + 1;
    std::vector<double> level(width * paths);
    NormalPolarGenerator normals;
    normals.Seed(kLeastSquaresSeed);
    for (int i = 0; i < paths; ++i) {
        double* path = level.data() + width * i;
        path[0] = o.S;
        for (int k = 1; k <= m; ++k) path[k] = path[k - 1] * std::exp(growth + diffusion * normals.Next());
    }
    // Each path starts out as held to expiry, and the backward walk moves its exercise earlier.
    std::vector<int> tau(paths, m);
    std::vector<double> y, x1, x2;
    std::vector<int> itm;
    for (int k = m - 1; k >= 1; --k) {
        y.clear();
        x1.clear();
        x2.clear();
        itm.clear();
        for (int i = 0; i < paths; ++i) {
            const double* path = level.data() + width * i;
            const double x = path[k];
            if (!IsInTheMoney(x)) continue;
            itm.push_back(i);
            // The cash flow under the decisions taken so far, discounted from its level tau[i]
            // back to k; a path that ends out of the money contributes 0 through NodeValue.
            y.push_back(NodeValue(path[tau[i]], 0.0) * std::exp(-o.r * dt * (tau[i] - k)));
            x1.push_back(x);
            x2.push_back(x * x);
        }
        // Three coefficients need three points. With fewer, or with a fit that is not finite, the
        // level is passed over and tau stays as it was.
        if (itm.size() < 3) continue;
        const std::vector<double> b = LeastSquaresTwoFactors(y, x1, x2);
        if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2])) continue;
        for (std::size_t j = 0; j < itm.size(); ++j) {
            const double x = x1[j];
            // Entry j of x1 belongs to path itm[j]. Overwriting tau drops that path's later
            // exercise, so it still pays once.
            if (ExerciseValue(x) > b[0] + b[1] * x + b[2] * x * x) tau[itm[j]] = k;
        }
    }
    double sum = 0.0;
    for (int i = 0; i < paths; ++i)
        sum += std::exp(-o.r * dt * tau[i]) * NodeValue(level[width * i + tau[i]], 0.0);
    // The paths exercise from the first step on; exercising today is the holder's choice too.
    return std::max(sum / paths, NodeValue(o.S, 0.0));
}

} // namespace kez
