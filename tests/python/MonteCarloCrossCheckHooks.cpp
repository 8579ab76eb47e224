/*
 * Prices a European option by simulation in two ways, through the option classes and through the
 * device pricer in emulation.
 */
#include "MonteCarloCrossCheckHooks.hpp"

#include <cmath>

#include "kez/engines/European.hpp"
#include "kez/engines/GpuPricer.hpp"

namespace kezhooks {

double europeanMonteCarlo(bool call, double r, double K, double T, double sigma, double S, double q, int paths,
                          int mode) {
    if (call) return kez::EuropeanCall(r, K, T, sigma, S, q, 10).PriceEuropeanOptionWithMonteCarlo(paths, mode);
    return kez::EuropeanPut(r, K, T, sigma, S, q, 10).PriceEuropeanOptionWithMonteCarlo(paths, mode);
}

double emulatedEuropeanGpu(bool call, double r, double K, double T, double sigma, double S, double q, int paths,
                           int days) {
    const double dt = 1.0 / 365.0;
    // Growth factor and volatility of one daily step, computed in double and then narrowed to
    // float. With sigma 0.2 and r equal to q they are about 0.999945 and 0.010468.
    const cmc::GBM_GPU gbm{static_cast<float>(std::exp((r - q - sigma * sigma / 2.0) * dt)),
                           static_cast<float>(sigma * std::sqrt(dt))};
    const kez::EuropeanGpuParams record{call, static_cast<float>(K)};
    kez::DeviceAccumulator accumulator;
    // T enters only through the discount factor; the simulated span is days / 365, so T = 1 goes
    // with 365 days.
    return kez::PriceEuropeanOnGpu(accumulator, paths, record, gbm, std::exp(-r * T), S, days,
                                   kez::GpuBackend::Emulated);
}

} // namespace kezhooks
