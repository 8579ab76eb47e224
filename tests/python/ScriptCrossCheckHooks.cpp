#include "ScriptCrossCheckHooks.hpp"

#include "kez/script/BasicRanGenCUDA.hpp"

#include <stdexcept>
#include <string>

#if defined(KEZ_HAVE_CUDA)
#include <curand.h>
#endif

namespace kezhooks {

std::vector<double> scriptXorwowFirstPairs(int seed, const std::vector<int>& subsequences) {
    kez::BasicRanGenCUDA generator(seed);
    std::vector<double> out;
    out.reserve(2 * subsequences.size());
    for (int p : subsequences) {
        if (p < 0)
            throw std::invalid_argument("scriptXorwowFirstPairs: negative subsequence");
        generator.initPath(2, static_cast<std::uint64_t>(p));
        generator.generate();
        out.push_back(generator.numbers()[0]);
        out.push_back(generator.numbers()[1]);
    }
    return out;
}

bool scriptHostCurandAvailable() {
#if defined(KEZ_HAVE_CUDA)
    return true;
#else
    return false;
#endif
}

std::vector<double> scriptCurandNormalDoubles(unsigned long long seed, int count) {
    if (count <= 0 || count % 2 != 0)
        throw std::invalid_argument("scriptCurandNormalDoubles: count must be positive and even");
#if defined(KEZ_HAVE_CUDA)
    curandGenerator_t generator;
    curandStatus_t status = curandCreateGeneratorHost(&generator, CURAND_RNG_PSEUDO_XORWOW);
    if (status != CURAND_STATUS_SUCCESS)
        throw std::runtime_error("curandCreateGeneratorHost failed: " + std::to_string(status));
    std::vector<double> out(static_cast<std::size_t>(count));
    status = curandSetPseudoRandomGeneratorSeed(generator, seed);
    if (status == CURAND_STATUS_SUCCESS)
        status = curandGenerateNormalDouble(generator, out.data(), out.size(), 0.0, 1.0);
    curandDestroyGenerator(generator);
    if (status != CURAND_STATUS_SUCCESS)
        throw std::runtime_error("curand host generation failed: " + std::to_string(status));
    return out;
#else
    static_cast<void>(seed);
    throw std::runtime_error("scriptCurandNormalDoubles: this build has no CUDA toolkit");
#endif
}

} // namespace kezhooks
