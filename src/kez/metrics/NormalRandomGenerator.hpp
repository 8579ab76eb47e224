#pragma once

#include <mutex>
#include <random>

namespace kez {
namespace metrics {

// A seeded source of standard normal draws that the worker threads of one calculation may share.
// The engine is std::mt19937, whose output the standard fixes; the uniforms and the Gaussian
// transform (53-bit uniforms, Marsaglia's polar method with one cached value) are written here so
// that a seed gives the same figures with every standard library.
class NormalRandomGenerator {
public:
    // Seed 0 takes a seed from the clock (a run that does not repeat).
    explicit NormalRandomGenerator(int seed);
    NormalRandomGenerator(const NormalRandomGenerator&) = delete;
    NormalRandomGenerator& operator=(const NormalRandomGenerator&) = delete;

    // mean + stddev z for one standard normal z; a standard deviation of exactly 0 returns the
    // mean without drawing.
    double next(double mean, double stddev);

    int seed() const { return seed_; }

private:
    double uniform();

    int seed_;
    std::mt19937 engine_;
    double cached_ = 0.0;
    bool hasCached_ = false;
    std::mutex mutex_;
};

} // namespace metrics
} // namespace kez
