/*
 * Prices one barrier option by building the grid engine, rolling it back, then reading the grid at
 * the spot itself.
 */
#include "GridsCrossCheckHooks.hpp"

#include "kez/engines/FdmBarrierEngine.hpp"

namespace kezhooks {

double barrierProductGrid(bool call, double S, double K, double rd, double rf, double sigma, double T, double H,
                          int barrierType) {
    kez::FdmBarrierEngine engine(S, K, H, rd, rf, sigma, T, call ? 0 : 1, barrierType, 800, 365, 1.0, 2.0);
    engine.RollBack();
    return engine.ValueAt(S);
}

} // namespace kezhooks
