#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace kez {
namespace metrics {

// A seeded source of standard normal draws that the worker threads of one calculation may share.
// The engine is the 32-bit Mersenne Twister (the output of std::mt19937, which the standard fixes);
// the uniforms and the Gaussian transform (53-bit uniforms, Marsaglia's polar method with one cached
// value) are written here so that a seed gives the same figures with every standard library.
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

    // Runs the seeding of each of `count` generators not yet drawn from through word `index`, as
    // their first draws would. Each generator's seeding is a chain of dependent multiplications:
    // run side by side, several chains cost little more than one. The draws are unchanged.
    static void seedTogether(NormalRandomGenerator* const* generators, std::size_t count, int index);

private:
    static constexpr int kStateSize = 624;

    double uniform();
    std::uint32_t word();
    void seedThrough(int index);

    int seed_;
    // The twister's state, seeded and twisted only as far as the draws so far have needed: a
    // scenario seeded by its index draws a handful of numbers, and the full state would cost
    // more than all of them.
    std::uint32_t state_[kStateSize];
    int seeded_ = 0;  // state_[0, seeded_) holds the seeding sequence (or later values)
    int twisted_ = 0; // state_[0, twisted_) holds the current round's twisted words
    int index_ = 0;   // the next word of the current round to hand out
    double cached_ = 0.0;
    bool hasCached_ = false;
    std::mutex mutex_;
};

} // namespace metrics
} // namespace kez
