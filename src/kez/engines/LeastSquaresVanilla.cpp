/*
 * Values American options by regression on simulated spots, walking the paths back from expiry.
 * One template does the induction and reads spots through an accessor, so path-major and
 * time-major tables share the same arithmetic without being copied. The entry points check counts
 * and table shapes first, because the accessors index without bounds checks. Flat-volatility
 * pricing simulates its own table, while local-volatility pricing averages the values of two path
 * sets. No state is kept between calls.
 */
#include "kez/engines/LeastSquaresVanilla.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/vol/HestonModel.hpp"
#include "kez/vol/LocalVolModel.hpp"

namespace kez {

namespace {

constexpr std::uint32_t kVanillaLsmcSeed = 1835156588U;

// The expiry test is written as a negation so that a NaN T is refused too. The step length divides
// by steps and the final mean by paths, so neither may be zero.
void requireCounts(const char* where, int steps, int paths, double T) {
    if (paths < 1) KEZ_FAIL_IN(where, "LSMC: the path count (", paths, ") must be positive");
    if (steps < 1) KEZ_FAIL_IN(where, "LSMC: the step count (", steps, ") must be positive");
    if (!(T > 0.0) || !std::isfinite(T)) KEZ_FAIL_IN(where, "LSMC: the expiry T (", T, ") must be positive");
}

// at(i, t): the spot of path i at time index t.
template <class At>
double backward(const At& at, double K, double rd, double T, int steps, int paths, const std::string& type) {
    const bool call = type == "call";
    auto payoff = [call, K](double S) { return call ? S - K : K - S; };
    const double dt = T / steps;
    const double D = std::exp(-rd * dt);
    std::vector<double> value(paths);
    for (int i = 0; i < paths; ++i) {
        const double p = payoff(at(i, steps));
        value[i] = std::isnan(p) ? p : std::max(p, 0.0);
    }
    std::vector<int> itm;
    itm.reserve(paths);
    // Sized once for the largest possible regression; a step with n in-the-money paths overwrites
    // and reads only the first n rows.
    Eigen::MatrixXd A(paths, 3);
    Eigen::VectorXd y(paths);
    // Index 0 is left out, and the last discount to today is applied to the mean instead. With
    // steps = 1 the loop never runs and the result is the discounted mean payoff at expiry.
    for (int t = steps - 1; t >= 1; --t) {
        itm.clear();
        for (int i = 0; i < paths; ++i) {
            // Every path is discounted before the in-the-money test, so the regression's targets
            // and the payoffs they are compared with are both amounts at time t.
            value[i] *= D;
            if (payoff(at(i, t)) > 0.0) itm.push_back(i);
        }
        if (itm.empty()) continue;
        const Eigen::Index n = static_cast<Eigen::Index>(itm.size());
        for (Eigen::Index k = 0; k < n; ++k) {
            const double x = at(itm[k], t);
            A(k, 0) = 1.0;
            A(k, 1) = x;
            A(k, 2) = x * x;
            y(k) = value[itm[k]];
        }
        // Column pivoting lets the solve cope with dependent columns, as when only one or two
        // paths are in the money or their spots coincide.
        const Eigen::Vector3d c = A.topRows(n).colPivHouseholderQr().solve(y.head(n));
        for (Eigen::Index k = 0; k < n; ++k) {
            const double x = at(itm[k], t);
            // The quadratic fitted over the spread of a volatile spot runs far beyond what holding
            // the option can be worth at the ends (a call's spot, a put's strike): bounded there, or
            // a deep call at 186 % volatility came out at 4.6 times the spot.
            const double fitted = c(0) + c(1) * x + c(2) * x * x;
            const double cap = call ? x : K;
            // The path carries the bounded estimate itself to earlier steps, not its realised cash
            // flow. For a put with K = 100 at x = 80, a fit of 25 stores 25 and a fit of -3 stores
            // the payoff 20; for a call at x = 150, a fit of 400 is cut to 150.
            value[itm[k]] = std::max(payoff(x), std::min(std::max(fitted, 0.0), cap));
        }
    }
    double sum = 0.0;
    for (double v : value) sum += v;
    return D * sum / paths;
}

// Surplus paths are accepted and ignored, but each path used must have exactly steps + 1 values,
// since the last index is taken as expiry.
void requireSet(const std::vector<std::vector<double>>& set, int steps, int paths) {
    if (set.size() < static_cast<std::size_t>(paths))
        KEZ_FAIL_IN("kez::PriceAmericanLeastSquaresLocalVol", "LocalVol returned ", set.size(), " paths, ", paths,
                    " needed");
    for (int i = 0; i < paths; ++i)
        if (set[i].size() != static_cast<std::size_t>(steps) + 1)
            KEZ_FAIL_IN("kez::PriceAmericanLeastSquaresLocalVol", "LocalVol returned a path of ", set[i].size(),
                        " values, ", steps + 1, " needed");
}

} // namespace

double LeastSquaresBackwardInduction(const std::vector<std::vector<double>>& paths, double K, double rd, double T,
                                     int steps, int pathCount, const std::string& optionType) {
    requireCounts("kez::LeastSquaresBackwardInduction", steps, pathCount, T);
    requireSet(paths, steps, pathCount);
    return backward([&paths](int i, int t) { return paths[i][t]; }, K, rd, T, steps, pathCount, optionType);
}

double LeastSquaresBackwardInductionByTime(const std::vector<std::vector<double>>& rows, double K, double rd, double T,
                                           int steps, int pathCount, const std::string& optionType) {
    requireCounts("kez::LeastSquaresBackwardInduction", steps, pathCount, T);
    if (rows.size() != static_cast<std::size_t>(steps) + 1)
        KEZ_FAIL("LSMC: ", rows.size(), " time rows given, ", steps + 1, " needed");
    for (const auto& row : rows)
        if (row.size() < static_cast<std::size_t>(pathCount))
            KEZ_FAIL("LSMC: a time row holds ", row.size(), " paths, ", pathCount, " needed");
    return backward([&rows](int i, int t) { return rows[t][i]; }, K, rd, T, steps, pathCount, optionType);
}

double LsmcAmericanConstantVol(double S, double K, double rd, double rf, double sigma, double T, int steps, int paths,
                               const std::string& optionType) {
    requireCounts("kez::LsmcAmericanConstantVol", steps, paths, T);
    if (!(sigma > 0.0))
        KEZ_FAIL_IN("kez::LsmcAmericanConstantVol", "LSMC: the volatility (", sigma, ") must be positive");
    // Computed in double, so large counts cannot overflow an int, and tested before simulating. At
    // 252 steps, 253 rows of 8-byte values allow up to 530,504 paths in 1 GiB.
    if (static_cast<double>(steps + 1.0) * paths * sizeof(double) > 1024.0 * 1024.0 * 1024.0)
        KEZ_FAIL_IN("kez::LsmcAmericanConstantVol", "LSMC: ", steps, " steps x ", paths,
                    " paths exceed the memory limit");
    // Returned early because the closing std::max would drop a NaN intrinsic value, its second
    // argument.
    if (std::isnan(S) || std::isnan(K) || std::isnan(rd) || std::isnan(rf))
        return std::numeric_limits<double>::quiet_NaN();
    const auto rows = simulateGbmPaths(S, rd, rf, sigma, T, steps, paths, kVanillaLsmcSeed);
    // The paths exercise from the first step on; exercising today is the holder's choice too (a
    // deep put at a high rate came out below its intrinsic value).
    const double intrinsic = optionType == "call" ? S - K : K - S;
    return std::max(LeastSquaresBackwardInductionByTime(rows, K, rd, T, steps, paths, optionType), intrinsic);
}

double PriceAmericanLeastSquaresOnPathSets(const HestonPaths& sets, double K, double rd, double T, int steps,
                                           int paths, const std::string& optionType) {
    requireCounts("kez::PriceAmericanLeastSquaresLocalVol", steps, paths, T);
    // Both sets are checked before either is priced, so a short second set fails before any
    // regression is done. Each set then gets its own regressions, and only the two final values
    // are averaged.
    requireSet(sets.paths, steps, paths);
    requireSet(sets.antitheticPaths, steps, paths);
    const double first = LeastSquaresBackwardInduction(sets.paths, K, rd, T, steps, paths, optionType);
    const double second = LeastSquaresBackwardInduction(sets.antitheticPaths, K, rd, T, steps, paths, optionType);
    return 0.5 * (first + second);
}

double PriceAmericanLeastSquaresLocalVol(const LocalVolModel& model, double S, double K, double rd, double rf,
                                         double /*unused*/, double T, int steps, int paths,
                                         const std::string& optionType) {
    requireCounts("kez::PriceAmericanLeastSquaresLocalVol", steps, paths, T);
    const HestonPaths sets = model.SimulatePaths(S, T, rd, rf, steps, paths);
    return PriceAmericanLeastSquaresOnPathSets(sets, K, rd, T, steps, paths, optionType);
}

} // namespace kez
