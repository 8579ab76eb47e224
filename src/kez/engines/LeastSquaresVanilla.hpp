#pragma once

#include <string>
#include <vector>

namespace kez {

class LocalVolModel;
struct HestonPaths;

// Least-squares Monte Carlo value of an American option on given paths: backward induction from
// expiry over t = steps - 1 .. 1, regressing the discounted path values of the in-the-money paths
// on 1, x, x^2 (column-pivoting Householder QR) and keeping the larger of the payoff and the fitted
// value on those paths; the result is the one-step discounted mean. The type "call" (exactly)
// selects S - K, any other text K - S. Path-major: paths[i][t], t = 0 .. steps.
double LeastSquaresBackwardInduction(const std::vector<std::vector<double>>& paths, double K, double rd, double T,
                                     int steps, int pathCount, const std::string& optionType);
// The same on the time-major table of the GBM simulator: rows[t][i].
double LeastSquaresBackwardInductionByTime(const std::vector<std::vector<double>>& rows, double K, double rd, double T,
                                           int steps, int pathCount, const std::string& optionType);

// Flat volatility: GBM paths with drift rd - rf, seeded 1835156588 at every pricing so that bumped
// prices differ by the bump only. Error for a non-positive path or step count, T or volatility.
double LsmcAmericanConstantVol(double S, double K, double rd, double rf, double sigma, double T, int steps, int paths,
                               const std::string& optionType);
inline double PriceAmericanLeastSquares(double S, double K, double rd, double rf, double sigma, double T, int steps,
                                        int paths, const std::string& optionType) {
    return LsmcAmericanConstantVol(S, K, rd, rf, sigma, T, steps, paths, optionType);
}

// Local volatility: the mean of the values of the model's two path sets. Each set must hold at
// least `paths` paths of steps + 1 values: Error "LocalVol returned <n> paths, <m> needed".
double PriceAmericanLeastSquaresLocalVol(const LocalVolModel& model, double S, double K, double rd, double rf,
                                         double unused, double T, int steps, int paths, const std::string& optionType);
// The same on two given path sets.
double PriceAmericanLeastSquaresOnPathSets(const HestonPaths& sets, double K, double rd, double T, int steps,
                                           int paths, const std::string& optionType);

} // namespace kez
