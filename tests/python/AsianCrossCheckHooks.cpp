/*
 * Builds a library option from plain numbers for each call and returns one price from it, so tests
 * can drive the pricing code without building its objects.
 */
#include "AsianCrossCheckHooks.hpp"

#include <vector>

#include "kez/engines/Asian.hpp"
#include "kez/engines/AsianOption.hpp"
#include "kez/engines/AutoCall.hpp"

namespace kezhooks {

double asianPrice(bool call, double K, double sigma, double elapsed, double T, double rd, double rf, double S,
                  int numFixings, bool geometric, bool fixedStrike, int method, int paths, int mode) {
    // Flags become the constructor's codes: a put is 1, geometric is 1, a floating strike is 1.
    // Method 0 is this hook's own code for Monte Carlo: the option is built with 12 instead, and
    // mode is read in that case alone.
    kez::AsianOption option(call ? 0 : 1, K, sigma, elapsed, T, T, rd, rf, S, 0.0, numFixings, 0, geometric ? 1 : 0,
                            fixedStrike ? 0 : 1, method == 0 ? 12 : method, 1, 1.0, 10, paths);
    return method == 0 ? option.MonteCarloPrice(mode) : option.Price(method, false);
}

double asianDailyMonteCarlo(bool call, double K, double sigma, double T, double r, double q, double S, int paths) {
    if (call) return kez::AsianCall(r, K, T, sigma, S, q, true, true, 1).PriceAsianOptionWithMonteCarlo(paths);
    return kez::AsianPut(r, K, T, sigma, S, q, true, true, 1).PriceAsianOptionWithMonteCarlo(paths);
}

double autocallPrice(int type, double spot, double knockIn, double knockOut, double coupon, double noTouch,
                     double vol, double rate, double dividend, int days, int paths) {
    std::vector<int> observations;
    // Observation days are multiples of 30: days = 100 gives 30, 60 and 90, and days below 30
    // gives none.
    for (int d = 30; d <= days; d += 30) observations.push_back(d);
    kez::AutoCall note(spot, 1, knockIn, observations, 1.0, knockOut, coupon, observations, noTouch, vol, rate,
                       dividend, type, 1.0, days, paths);
    return note.Price(0);
}

} // namespace kezhooks
