/*
 * Prices European and Asian options by Monte Carlo on daily steps. The European pricer checks its
 * input, builds a payoff, a simulator and a discount factor, and hands them to a GPU,
 * multi-threaded or single-threaded runner picked by mode. The Asian pricer walks its own paths on
 * the calling thread and averages their levels. Both return NaN when the option holds a NaN.
 */
#include <climits>
#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/engines/Asian.hpp"
#include "kez/engines/European.hpp"
#include "kez/engines/GBM.hpp"
#include "kez/engines/GpuPricer.hpp"
#include "kez/engines/MersenneTwister.hpp"
#include "kez/engines/MonteCarloThreads.hpp"

namespace kez {

namespace {

constexpr std::uint32_t kOptionSeed = 1835156588U;
constexpr double kMcDay = 1.0 / 365.0;
constexpr int kOneThreadCap = 100000;
constexpr int kGpuFloor = 50000;

// floor(365 T) days, refused beyond what a path buffer should hold.
int dailySteps(double T, const char* what) {
    const double days = 365.0 * T;
    if (days >= static_cast<double>(mc::kMaxSteps) + 1.0)
        KEZ_FAIL(what, ": expiry of ", T, " years is more than ", mc::kMaxSteps, " daily steps");
    // The cast truncates toward zero, so T = -0.001 (-0.365 days) would become 0 steps; -1 keeps a
    // negative expiry visible to the caller.
    return days < 0.0 ? -1 : static_cast<int>(days);
}

} // namespace

double European::PriceEuropeanOptionWithMonteCarlo(int paths, int mode) {
    mc::CheckPathCount(paths);
    const Option& o = m_option;
    if (mode == 2 && !HasCudaDevice())
        KEZ_FAIL_IN("kez::European::PriceEuropeanOptionWithMonteCarlo", "No GPU Installed!");
    if (o.hasNaN()) return std::numeric_limits<double>::quiet_NaN();
    const int steps = dailySteps(o.T, "European Monte Carlo");
    if (steps < 0) KEZ_FAIL("European Monte Carlo: negative expiry ", o.T);

    const EuropeanPay payoff(o.K, m_call);
    const GBM simulator(o.r - o.q, o.sigma, kMcDay, kOptionSeed);
    const double scale = std::exp(-o.r * o.T);

    // Mode -1 takes the GPU only if allowed and present, and otherwise falls through to the
    // threads; mode 2 has already failed without a device.
    const bool gpu = mode == 2 || (mode == -1 && mc::DefaultModeMayUseGpu() && HasCudaDevice());
    if (gpu) {
        const EuropeanGpuParams record{m_call, static_cast<float>(o.K)};
        const cmc::GBM_GPU gbm{static_cast<float>(simulator.StepGrowth()), static_cast<float>(simulator.StepVol())};
        return PriceEuropeanOnGpu(m_accumulator, paths < kGpuFloor ? kGpuFloor : paths, record, gbm, scale, o.S,
                                  steps);
    }
    if (mode == 1 || mode == -1)
        return mc::RunMonteCarloOnWorkers(mc::ThreadedWorkerCount(mode, paths),
                                          paths, payoff, simulator, kOptionSeed, scale, o.S, steps);
    // Every other mode runs here on at most 100000 paths: a request for 250000 is cut, whereas the
    // GPU branch raises 1000 to 50000.
    return mc::RunMonteCarloOnOneThread(paths < kOneThreadCap ? paths : kOneThreadCap, payoff, simulator, scale, o.S,
                                        steps);
}

double Asian::PriceAsianOptionWithMonteCarlo(int paths) const {
    mc::CheckPathCount(paths);
    const Option& o = m_option;
    if (o.hasNaN()) return std::numeric_limits<double>::quiet_NaN();
    if (!(o.T > 0.0)) return TerminalPayoff(o.S);
    const double days = 365.0 * o.T;
    // Called only to refuse too long an expiry; the loop below compares with the fractional days
    // instead.
    dailySteps(o.T, "Asian Monte Carlo");
    const double growth = (o.r - o.q - o.sigma * o.sigma / 2.0) / 365.0;
    const double vol = o.sigma * std::sqrt(kMcDay);
    const double discount = std::exp(-o.r * o.T);
    double total = 0.0;
    for (int p = 0; p < paths; ++p) {
        double level = o.S, sum = o.S;
        int levels = 1;
        // With days = 2.5 or 3, j takes 1 and 2, which makes three levels with the spot.
        for (int j = 1; j < days; ++j, ++levels) {
            level *= std::exp(growth + RandomStandardNormal() * vol);
            sum += level;
        }
        // The mean of the levels summed (the spot and the whole days before expiry), not the sum
        // over 365 T: a fraction of a day left over (or an expiry within a day) would scale the
        // average away from the levels.
        total += TerminalPayoff(sum / levels) * discount;
    }
    return total / paths;
}

} // namespace kez
