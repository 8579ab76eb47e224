/*
 * Prices a one-event option through VAdovazStructure, asks it for its Greeks, and then measures
 * the sampling error of those figures. The errors come from separate ScriptPricer runs that reuse
 * the structure's own bumps, path count and Greek seed, so the structure has to be priced and
 * queried before they start.
 */
#include "StructureCrossCheckHooks.hpp"

#include "kez/script/ScriptPricer.hpp"
#include "kez/structured/VAdovazStructure.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kezhooks {

namespace {

// Standard error of the mean: the sample variance (divisor n - 1) over n, then the root. {1, 3}
// has mean 2 and squares 2, giving sqrt(2 / 1 / 2) = 1. It needs two values or more, since one
// gives 0 / 0.
double structureHooksError(const std::vector<double>& values) {
    const double n = static_cast<double>(values.size());
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= n;
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (n - 1) / n);
}

} // namespace

StructureGreekRun structureGreeksRun(int valuationSerial, int expiryOffset, int assetType, int direction, double spot,
                                     double strike, bool call, double volatility, double rate1, double rate2,
                                     int paths) {
    if (paths < 2 || expiryOffset < 1)
        throw std::invalid_argument("structureGreeksRun: paths must exceed 1 and the expiry follow the valuation");
    const kez::Date ref(valuationSerial), expiry(valuationSerial + expiryOffset);
    char text[128];
    // The strike enters the script as text with twelve decimals: a call at 100 reads "OPT PAYS
    // MAX(SPOT() - 100.000000000000, 0)". snprintf cuts the text at the buffer's size.
    std::snprintf(text, sizeof text, call ? "OPT PAYS MAX(SPOT() - %.12f, 0)" : "OPT PAYS MAX(%.12f - SPOT(), 0)",
                  strike);
    const std::map<kez::Date, std::string> events{{expiry, text}};
    kez::VAdovazStructure s(ref, spot, ref, expiry, events, 1, rate1, rate2, ref, 1.0, paths, volatility, {}, 6,
                            direction, rate1, kez::DayCounter(kez::DayCounter::Act365Fixed), assetType, {});
    StructureGreekRun run;
    run.price = s.Price(true);
    run.priceError = structureHooksError(s.CollectedValues("OPT"));
    run.delta = s.Delta(true);
    run.gamma = s.Gamma(true);
    run.vega = s.Vega(true);
    run.spotBump = s.spotBump();
    run.volatilityBump = s.volatilityBump();

    // The repricings again, keeping every path: the Greek seed, 365 days a year, the structure's
    // own path count (rounded as it rounds).
    const auto n = static_cast<std::uint32_t>(s.GetNumSimulations());
    // A new pricer for each repricing, with the same n and seed, so entry i of every returned
    // vector belongs to the same random path.
    const auto perPath = [&](double S, double sigma) {
        kez::ScriptPricer pricer;
        pricer.Price(ref, S, sigma, rate1, rate2, 1, events, n, s.GetGreekSeed(), true, 1e-4, false, true, 2, 6, {},
                     "", "", rate1, {}, 365, "Pseudo", true);
        return pricer.pathValues().at("OPT");
    };
    const double hS = run.spotBump, hV = run.volatilityBump;
    const std::vector<double> up = perPath(spot + hS, volatility), down = perPath(spot - hS, volatility);
    const std::vector<double> base = perPath(spot, volatility);
    const std::vector<double> volUp = perPath(spot, volatility + hV), volDown = perPath(spot, volatility - hV);
    std::vector<double> d(n), g(n), v(n);
    // The finite differences are taken path by path before the error is computed, so noise common
    // to the bumped runs cancels. With up 12, base 10, down 9 and hS 1, delta is 1.5 and gamma is
    // 1.
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = (up[i] - down[i]) / (2 * hS);
        g[i] = (up[i] - 2 * base[i] + down[i]) / (hS * hS);
        v[i] = (volUp[i] - volDown[i]) / (2 * hV);
    }
    run.deltaError = structureHooksError(d);
    run.gammaError = structureHooksError(g);
    run.vegaError = structureHooksError(v);
    return run;
}

} // namespace kezhooks
