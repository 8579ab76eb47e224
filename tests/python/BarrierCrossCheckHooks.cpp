/*
 * Prices barrier and digital options from plain numbers by closed form and on a grid, so a test
 * can set the two routes against each other for the same contract.
 */
#include "BarrierCrossCheckHooks.hpp"

#include "kez/engines/DigitalOptionBS.hpp"
#include "kez/engines/EuropeanBarrierBS.hpp"
#include "kez/engines/FdmBarrierEngine.hpp"
#include "kez/engines/FdmDigitalEngine.hpp"

namespace kezhooks {

double barrierClosedForm(bool call, double S, double K, double rd, double rf, double sigma, double T, double H,
                         double lower, double upper, int barrierType) {
    const int put = call ? 0 : 1;
    // Double barriers need the constructor that takes two levels; other codes use the one with H
    // alone, where lower and upper are ignored.
    if (barrierType == 6 || barrierType == 7)
        return kez::EuropeanBarrierBS(S, K, rd, rf, sigma, T, T, lower, upper, barrierType, put, 0.0, 0).Price();
    return kez::EuropeanBarrierBS(S, K, rd, rf, sigma, T, T, H, barrierType, put, 0.0, 0).Price();
}

double barrierGrid(bool call, double S, double K, double rd, double rf, double sigma, double T, double H, int barrierType,
                   int N, int M) {
    kez::FdmBarrierEngine engine(S, K, H, rd, rf, sigma, T, call ? 0 : 1, barrierType, N, M, 0.5, 0.0);
    // The roll-back has to run before ValueAt, which reads the result at S.
    engine.RollBack();
    return engine.ValueAt(S);
}

double digitalClosedForm(bool call, double S, double K, double rd, double rf, double sigma, double T, int method) {
    // This class codes a call as 1 and a put as 2, unlike the 0 and 1 used by the other engines
    // here.
    return kez::DigitalOptionBS(S, K, rd, rf, sigma, T, T, 0.0, call ? 1 : 2, method, 1e-4).Price();
}

double digitalGrid(bool call, double S, double K, double rd, double rf, double sigma, double T) {
    return kez::FdmDigitalEngine::FittedGridValue(K, rd, rf, sigma, T, call ? 0 : 1, 0, S);
}

} // namespace kezhooks
