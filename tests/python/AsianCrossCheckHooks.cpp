#include "AsianCrossCheckHooks.hpp"

#include "kez/engines/AsianOption.hpp"

namespace kezhooks {

double asianPrice(bool call, double K, double sigma, double elapsed, double T, double rd, double rf, double S,
                  int numFixings, bool geometric, bool fixedStrike, int method, int paths, int mode) {
    kez::AsianOption option(call ? 0 : 1, K, sigma, elapsed, T, T, rd, rf, S, 0.0, numFixings, 0, geometric ? 1 : 0,
                            fixedStrike ? 0 : 1, method == 0 ? 12 : method, 1, 1.0, 10, paths);
    return method == 0 ? option.MonteCarloPrice(mode) : option.Price(method, false);
}

} // namespace kezhooks
