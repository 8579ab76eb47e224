#include "kez/metrics/NormalRandomGenerator.hpp"

#include <chrono>
#include <cmath>

namespace kez {
namespace metrics {

namespace {

std::mt19937::result_type normalRandomGeneratorSeed(int seed) {
    if (seed != 0) return static_cast<std::mt19937::result_type>(seed);
    return static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count());
}

} // namespace

NormalRandomGenerator::NormalRandomGenerator(int seed) : seed_(seed), engine_(normalRandomGeneratorSeed(seed)) {}

double NormalRandomGenerator::uniform() {
    // Two 32-bit outputs make one 53-bit uniform in [0, 1): the second supplies the high 32 bits,
    // the first the low 21.
    const double a = static_cast<double>(engine_() >> 11);
    const double b = static_cast<double>(engine_());
    return (b * 2097152.0 + a) * (1.0 / 9007199254740992.0);
}

double NormalRandomGenerator::next(double mean, double stddev) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stddev == 0.0) return mean;
    double z;
    if (hasCached_) {
        z = cached_;
        hasCached_ = false;
    } else {
        double u, v, s;
        do {
            u = 2.0 * uniform() - 1.0;
            v = 2.0 * uniform() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || u == 0.0 || v == 0.0);
        // For tiny s the logarithm loses digits relative to s itself; scaling u and v by a power of
        // two keeps ln(s) exact and leaves u/sqrt(s) and v/sqrt(s) unchanged.
        if (s <= 1e-4) {
            int exponent = 0;
            std::frexp(s, &exponent);
            const int half = -exponent / 2;
            u = std::ldexp(u, half);
            v = std::ldexp(v, half);
            const double scaled = u * u + v * v;
            const double f = std::sqrt(-2.0 * (std::log(scaled) - 2.0 * half * std::log(2.0)) / scaled);
            z = u * f;
            cached_ = v * f;
        } else {
            const double f = std::sqrt(-2.0 * std::log(s) / s);
            z = u * f;
            cached_ = v * f;
        }
        hasCached_ = true;
    }
    return mean + stddev * z;
}

} // namespace metrics
} // namespace kez
