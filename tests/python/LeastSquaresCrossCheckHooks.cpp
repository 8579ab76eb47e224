/*
 * Forwards plain numbers to several least-squares Monte Carlo pricers for American options. Most
 * functions are a single library call; one generates the normals itself before pricing, and one
 * rescales the Greeks it reads from an option object. No state is kept between calls.
 */
#include "LeastSquaresCrossCheckHooks.hpp"

#include <vector>

#include "kez/engines/American.hpp"
#include "kez/engines/LeastSquaresVanilla.hpp"
#include "kez/engines/LongstaffSchwartz.hpp"
#include "kez/options/VanillaOption.hpp"

namespace kezhooks {

double longstaffSchwartz(int mode, int N, bool isPut, double K, double T, double S, double rate, double carry,
                         double vol) {
    return kez::PriceAmericanLSMC(mode, N, isPut, K, T, S, rate, carry, vol, false);
}

double longstaffSchwartzOwnNormals(bool isPut, double K, double T, double S, double rate, double carry, double vol,
                                   int paths) {
    // The cast truncates: T = 0.5 gives 182 steps. Passing T / steps as the step length keeps the
    // horizon at T. T must span at least one step, or that division is by zero.
    const int steps = static_cast<int>(T * 365.0);
    kez::Mrg32k3a generator(12354);
    // The cast comes first so that the product is formed in size_t and cannot overflow int.
    std::vector<double> normals(static_cast<std::size_t>(steps) * paths);
    for (double& z : normals) z = generator.NextNormal();
    return kez::RunLongstaffSchwartzCpuOnNormals(steps, paths, isPut, K, T / steps, S, rate, carry, vol, normals);
}

double lsmcConstantVol(double S, double K, double rd, double rf, double sigma, double T, int steps, int paths,
                       const std::string& type) {
    return kez::LsmcAmericanConstantVol(S, K, rd, rf, sigma, T, steps, paths, type);
}

std::map<std::string, double> vanillaLeastSquaresGreeks(int callPut, double K, double vol, double T, double S,
                                                        double rd, double rf, int method, int paths) {
    // For the scaling below, with S = 100 a raw Rho of 0.005 becomes 0.005 * 100 * 100 = 50.
    kez::VanillaOption o(callPut, K, vol, T, T, rd, rf, S, 1, method, 1, 1.0, paths);
    // Rho and Phi per 1 % and per unit of spot; Phi with the sign opposite to dP/drf.
    return {{"price", o.Price(method, false)},
            {"delta", o.Delta(true, method, false)},
            {"rho", o.Rho(false, method, false, false) * S * 100.0},
            {"dividendRho", -o.Phi(false, method, false, false) * S * 100.0}};
}

double familyLeastSquares(bool isPut, double r, double K, double T, double sigma, double S, double q, int paths) {
    if (isPut) return kez::AmericanPut(r, K, T, sigma, S, q, 100).PriceAmericanOptionWithLeastSquaresMonteCarlo(paths);
    return kez::AmericanCall(r, K, T, sigma, S, q, 100).PriceAmericanOptionWithLeastSquaresMonteCarlo(paths);
}

} // namespace kezhooks
