/*
 * Runs pieces of the script Monte Carlo for test code and hands back plain numbers: raw normals of
 * the script generator, normals of cuRAND's host generator, and pricing runs with their per-path
 * values. Both pricing functions turn day offsets into a date-keyed event map, call Price on a
 * local ScriptPricer and then read that pricer's pathValues, so the reading has to come after
 * Price and before the function returns. Mismatched lengths, non-positive path counts and
 * duplicate event days are refused before pricing starts. The backend chosen for an
 * emulated-device run is shared state, and a scope guard puts the former one back.
 */
#include "ScriptCrossCheckHooks.hpp"

#include "fuzz/ScriptGenerator.hpp"
#include "kez/cuda/ScriptGpuBackend.hpp"
#include "kez/script/BasicRanGenCUDA.hpp"
#include "kez/script/ScriptPricer.hpp"
#include "kez/time/Date.hpp"

#include <stdexcept>
#include <string>

#if defined(KEZ_HAVE_CUDA)
#include <curand.h>
#endif

namespace kezhooks {

// Repositions a single generator for each entry, so the results follow input order: entry k fills
// out[2k] and out[2k + 1]. For {0, 5}, the pair of subsequence 5 is out[2] and out[3].
std::vector<double> scriptXorwowFirstPairs(int seed, const std::vector<int>& subsequences) {
    kez::BasicRanGenCUDA generator(seed);
    std::vector<double> out;
    out.reserve(2 * subsequences.size());
    for (int p : subsequences) {
        // Must come before the cast below, which would turn -1 into 2^64 - 1 instead of failing.
        if (p < 0)
            throw std::invalid_argument("scriptXorwowFirstPairs: negative subsequence");
        generator.initPath(2, static_cast<std::uint64_t>(p));
        generator.generate();
        out.push_back(generator.numbers()[0]);
        out.push_back(generator.numbers()[1]);
    }
    return out;
}

// Depends on the same macro as the body of scriptCurandNormalDoubles, so a caller can ask here
// first instead of catching that function's exception.
bool scriptHostCurandAvailable() {
#if defined(KEZ_HAVE_CUDA)
    return true;
#else
    return false;
#endif
}

std::vector<double> scriptCurandNormalDoubles(unsigned long long seed, int count) {
    // Tested ahead of the #if, so a bad count gives the same invalid_argument in either build: 0
    // and 3 are refused, 4 passes. cuRAND makes pseudo-random normals in pairs by Box-Muller and
    // needs an even count.
    if (count <= 0 || count % 2 != 0)
        throw std::invalid_argument("scriptCurandNormalDoubles: count must be positive and even");
#if defined(KEZ_HAVE_CUDA)
    curandGenerator_t generator;
    curandStatus_t status = curandCreateGeneratorHost(&generator, CURAND_RNG_PSEUDO_XORWOW);
    if (status != CURAND_STATUS_SUCCESS)
        throw std::runtime_error("curandCreateGeneratorHost failed: " + std::to_string(status));
    std::vector<double> out(static_cast<std::size_t>(count));
    status = curandSetPseudoRandomGeneratorSeed(generator, seed);
    // Generation runs only after the seed was accepted, so status ends up holding the first
    // failure of the two calls.
    if (status == CURAND_STATUS_SUCCESS)
        status = curandGenerateNormalDouble(generator, out.data(), out.size(), 0.0, 1.0);
    // Destroyed before status is tested, or the throw below would leak the generator. The result
    // of this call is not stored, which keeps the earlier status intact.
    curandDestroyGenerator(generator);
    if (status != CURAND_STATUS_SUCCESS)
        throw std::runtime_error("curand host generation failed: " + std::to_string(status));
    return out;
#else
    static_cast<void>(seed);
    throw std::runtime_error("scriptCurandNormalDoubles: this build has no CUDA toolkit");
#endif
}

ScriptPricerRun scriptPricerRun(int valuationSerial, const std::vector<int>& dayOffsets,
                                const std::vector<std::string>& eventTexts, int modelType, double spot,
                                double volatility, double rate1, double rate2, double discountRate,
                                const std::vector<double>& parameters, int paths, int seed,
                                const std::string& variable, int runMode) {
    if (dayOffsets.size() != eventTexts.size())
        throw std::invalid_argument("scriptPricerRun: dayOffsets and eventTexts differ in length");
    if (paths <= 0)
        throw std::invalid_argument("scriptPricerRun: paths must be positive");
    const kez::Date valuation(valuationSerial);
    std::map<kez::Date, std::string> events;
    for (std::size_t i = 0; i < dayOffsets.size(); ++i) {
        // emplace leaves an existing entry alone and reports false, so without this test the
        // second text on a day would vanish silently. With valuationSerial 45000, offsets {0, 365}
        // give the keys 45000 and 45365.
        if (!events.emplace(kez::Date(valuationSerial + dayOffsets[i]), eventTexts[i]).second)
            throw std::invalid_argument("scriptPricerRun: two events on day offset " +
                                        std::to_string(dayOffsets[i]));
    }
    kez::ScriptPricer pricer;
    ScriptPricerRun run;
    // The arguments are positional. The empty braces after discountRate stand where
    // scriptPathTable passes its fixings, so this run has none.
    run.averages = pricer.Price(valuation, spot, volatility, rate1, rate2, modelType, events,
                                static_cast<std::uint32_t>(paths), seed, false, 0.0, false, true, runMode, 6,
                                parameters, "", "", discountRate, {}, 365, "Pseudo", true);
    // An unknown name is noticed only now, after the full pricing, because the variables are
    // looked up in what the run produced.
    const auto found = pricer.pathValues().find(variable);
    if (found == pricer.pathValues().end())
        throw std::invalid_argument("scriptPricerRun: the script has no variable " + variable);
    run.pathValues = found->second;
    return run;
}

namespace {

// Installs a GPU backend for the length of a scope. The constructor keeps the pointer that
// setForTesting returned and the destructor reinstalls it, also when the pricing in between
// throws, so one test's choice does not leak into the next.
class SelectedScriptBackend {
public:
    explicit SelectedScriptBackend(kez::ScriptGpuBackend* backend)
        : m_previous(kez::ScriptGpuBackend::setForTesting(backend)) {}
    ~SelectedScriptBackend() { kez::ScriptGpuBackend::setForTesting(m_previous); }

private:
    // Not owned: it is handed back to setForTesting and not deleted here.
    kez::ScriptGpuBackend* m_previous;
};

} // namespace

ScriptPathTable scriptPathTable(int valuationSerial, const std::vector<int>& dayOffsets,
                                const std::vector<std::string>& eventTexts, int modelType, double spot,
                                double volatility, double rate1, double rate2, double discountRate,
                                const std::vector<double>& parameters, int paths, int seed,
                                const std::vector<int>& fixingOffsets, const std::vector<double>& fixingValues,
                                bool emulatedDevice) {
    if (dayOffsets.size() != eventTexts.size())
        throw std::invalid_argument("scriptPathTable: dayOffsets and eventTexts differ in length");
    if (fixingOffsets.size() != fixingValues.size())
        throw std::invalid_argument("scriptPathTable: fixingOffsets and fixingValues differ in length");
    if (paths <= 0)
        throw std::invalid_argument("scriptPathTable: paths must be positive");
    const kez::Date valuation(valuationSerial);
    std::map<kez::Date, std::string> events;
    for (std::size_t i = 0; i < dayOffsets.size(); ++i)
        if (!events.emplace(kez::Date(valuationSerial + dayOffsets[i]), eventTexts[i]).second)
            throw std::invalid_argument("scriptPathTable: two events on day offset " + std::to_string(dayOffsets[i]));
    std::map<kez::Date, double> fixings;
    // Assignment, unlike the emplace for events, lets a repeated day through and the last value
    // wins: offsets {-30, -30} with values {1.1, 1.2} leave 1.2.
    for (std::size_t i = 0; i < fixingOffsets.size(); ++i)
        fixings[kez::Date(valuationSerial + fixingOffsets[i])] = fixingValues[i];
    kez::ScriptPricer pricer;
    std::map<std::string, double> averages;
    {
        // The inner block ends the guard as soon as Price returns, so the table is built with the
        // former backend in place. Run mode 1 also goes through the guard, with a null pointer.
        SelectedScriptBackend selected(emulatedDevice ? &kez::ScriptGpuBackend::emulated() : nullptr);
        averages = pricer.Price(valuation, spot, volatility, rate1, rate2, modelType, events,
                                static_cast<std::uint32_t>(paths), seed, false, 0.0, false, true,
                                emulatedDevice ? 3 : 1, 6, parameters, "", "", discountRate, fixings, 365, "Pseudo",
                                true);
    }
    ScriptPathTable table;
    // The map iterates in name order, which keeps names, averages and values parallel: index i is
    // the same variable in all three. The at() call throws if an averaged variable has no per-path
    // values.
    for (const auto& [name, average] : averages) {
        table.names.push_back(name);
        table.averages.push_back(average);
        table.values.push_back(pricer.pathValues().at(name));
    }
    return table;
}

std::vector<std::string> scriptGeneratedEvents(unsigned seed) {
    kez_fuzz::ScriptGenerator generator(seed);
    return generator.script();
}

} // namespace kezhooks
