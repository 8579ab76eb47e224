#pragma once

#include <map>
#include <string>
#include <vector>

// Entry points of kez_testhooks for the cross-checks of the script Monte Carlo: its XORWOW
// generator against the device library's host generator (tests/crosscheck/test_script_generators.py)
// and its prices against closed forms (tests/crosscheck/test_script_pricer.py).

namespace kezhooks {

// The first two normals of each subsequence of the script generator with `seed` (0 for 12345).
std::vector<double> scriptXorwowFirstPairs(int seed, const std::vector<int>& subsequences);
// Whether this build links the device random-number library.
bool scriptHostCurandAvailable();
// The first `count` (even) numbers of the library's host XORWOW generator's normal-double stream
// for `seed`; a build without the library, or a failing call, throws.
std::vector<double> scriptCurandNormalDoubles(unsigned long long seed, int count);

// One script Monte Carlo run and what it gives back.
struct ScriptPricerRun {
    // Each script variable's average over the paths.
    std::map<std::string, double> averages;
    // The values of the variable asked for, one per path, in path order.
    std::vector<double> pathValues;
};

// Prices the script whose i-th event text falls `dayOffsets[i]` calendar days after the valuation
// date (serial number `valuationSerial`) with the model `modelType` (1 Black-Scholes, 2 Bachelier,
// 3 Heston, 4 Dupire) on pseudo-random numbers from `seed`, 365 days a year, compiled evaluation,
// run mode `runMode` (1 one thread, 2 worker threads), and keeps `variable`'s per-path values.
ScriptPricerRun scriptPricerRun(int valuationSerial, const std::vector<int>& dayOffsets,
                                const std::vector<std::string>& eventTexts, int modelType, double spot,
                                double volatility, double rate1, double rate2, double discountRate,
                                const std::vector<double>& parameters, int paths, int seed,
                                const std::string& variable, int runMode = 1);

// Every variable's average and per-path values of one run.
struct ScriptPathTable {
    std::vector<std::string> names;
    std::vector<double> averages;
    std::vector<std::vector<double>> values; // one row per variable, in path order
};

// Prices like scriptPricerRun with fixings (day offsets and values; past events read them) and
// returns every variable: run mode 1, or run mode 3 on the emulated device when emulatedDevice.
ScriptPathTable scriptPathTable(int valuationSerial, const std::vector<int>& dayOffsets,
                                const std::vector<std::string>& eventTexts, int modelType, double spot,
                                double volatility, double rate1, double rate2, double discountRate,
                                const std::vector<double>& parameters, int paths, int seed,
                                const std::vector<int>& fixingOffsets, const std::vector<double>& fixingValues,
                                bool emulatedDevice);

// The event texts of the script generator of the evaluator tests for `seed` (one to three events).
std::vector<std::string> scriptGeneratedEvents(unsigned seed);

} // namespace kezhooks
