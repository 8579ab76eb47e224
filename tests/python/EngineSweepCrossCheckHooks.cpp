/*
 * Runs the Monte Carlo and grid engines on plain numbers, with a new engine for each call. Grid
 * engines built here are rolled back before they are read, whereas the Monte Carlo engines and the
 * fitted grid give their value in one call. The call flag becomes 0 for a call and 1 for a put,
 * except in the threaded European run, whose payoff takes it directly.
 */
#include "EngineSweepCrossCheckHooks.hpp"

#include <cmath>

#include "kez/engines/BarrierMC.hpp"
#include "kez/engines/DigitalMC.hpp"
#include "kez/engines/FdmBarrierEngine.hpp"
#include "kez/engines/FdmDigitalEngine.hpp"
#include "kez/engines/GBM.hpp"
#include "kez/engines/MonteCarloThreads.hpp"

namespace kezhooks {

// Types 6 and 7 use L and U and ignore H; other types use H and ignore L and U. The levels come
// before the strike here but after it in the grid engine, and since all are doubles the compiler
// would not notice a swap.
double barrierMonteCarlo(bool call, double S, double K, double H, double L, double U, double rd, double rf,
                         double sigma, double T, int barrierType, int steps, int paths) {
    const int put = call ? 0 : 1;
    if (barrierType == 6 || barrierType == 7)
        return kez::BarrierMC(S, L, U, K, put, barrierType, rd, rf, sigma, T, steps, paths).Price();
    return kez::BarrierMC(S, H, K, put, barrierType, rd, rf, sigma, T, steps, paths).Price();
}

double digitalMonteCarlo(bool call, double S, double K, double rd, double rf, double sigma, double T, int steps,
                         int paths) {
    return kez::DigitalMC(S, K, call ? 0 : 1, rd, rf, sigma, T, steps, paths).Price();
}

double barrierGridFull(bool call, double S, double K, double H, double L, double U, double rd, double rf, double sigma,
                       double T, int barrierType, int N, int M, double theta, double upperSpot) {
    const int put = call ? 0 : 1;
    if (barrierType == 6 || barrierType == 7) {
        kez::FdmBarrierEngine engine(S, K, L, U, rd, rf, sigma, T, put, barrierType, N, M, theta, upperSpot);
        engine.RollBack();
        return engine.ValueAt(S);
    }
    kez::FdmBarrierEngine engine(S, K, H, rd, rf, sigma, T, put, barrierType, N, M, theta, upperSpot);
    engine.RollBack();
    return engine.ValueAt(S);
}

// The spot is fixed in the constructor, so Price needs no argument, unlike ValueAt in the barrier
// grid.
double digitalGridUniform(bool call, bool american, double S, double K, double rd, double rf, double sigma, double T,
                          int N, int stepsPerYear, double multiple, double theta) {
    kez::FdmDigitalEngine engine(K, rd, rf, sigma, T, call ? 0 : 1, american ? 1 : 0, N, stepsPerYear, multiple,
                                 theta, S);
    engine.RollBack();
    return engine.Price();
}

double digitalFittedGrid(bool call, bool american, double S, double K, double rd, double rf, double sigma, double T) {
    return kez::FdmDigitalEngine::FittedGridValue(K, rd, rf, sigma, T, call ? 0 : 1, american ? 1 : 0, S);
}

double europeanOnThreads(bool call, double r, double K, double T, double sigma, double S, double q, int paths,
                         int hardwareThreads) {
    // The cast truncates: T = 0.5 gives 182.5 and so 182 daily steps, while the discount factor
    // uses T itself.
    const int steps = static_cast<int>(365.0 * T);
    const kez::EuropeanPay payoff(K, call);
    // The drift is r - q with a step of 1/365, matching the step count above. Simulator and runner
    // get the same fixed seed, so the random input does not change from call to call.
    const kez::GBM simulator(r - q, sigma, 1.0 / 365.0, 1835156588U);
    return kez::mc::RunMonteCarloOnThreads(paths, payoff, simulator, 1835156588U, std::exp(-r * T), S, steps,
                                           hardwareThreads);
}

} // namespace kezhooks
