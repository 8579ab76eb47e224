#include "kez/metrics/risk/NormalRandomGenerator.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kez {
namespace metrics {

namespace {

std::uint32_t normalRandomGeneratorSeed(int seed) {
    if (seed != 0) return static_cast<std::uint32_t>(seed);
    return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

} // namespace

NormalRandomGenerator::NormalRandomGenerator(int seed) : seed_(seed) {
    state_[0] = normalRandomGeneratorSeed(seed);
    seeded_ = 1;
}

// The seeding recurrence of the 32-bit Mersenne Twister (as std::mt19937's seed), run up to `index`.
void NormalRandomGenerator::seedThrough(int index) {
    for (int i = seeded_; i <= index; ++i) {
        const std::uint32_t x = state_[i - 1];
        state_[i] = 1812433253u * (x ^ (x >> 30)) + static_cast<std::uint32_t>(i);
    }
    if (index >= seeded_) seeded_ = index + 1;
}

// One output of the twister. The twist of word i reads words i, i + 1 and i + 397 (mod 624), the
// last two before their own twist while they lie ahead; twisting word by word in order, as the
// standard algorithm does in place, gives the same sequence.
void NormalRandomGenerator::seedTogether(NormalRandomGenerator* const* generators, std::size_t count, int index) {
    index = std::min(index, kStateSize - 1);
    std::size_t g = 0;
    for (; g + 4 <= count; g += 4) {
        NormalRandomGenerator &a = *generators[g], &b = *generators[g + 1], &c = *generators[g + 2],
                              &d = *generators[g + 3];
        if (a.seeded_ != 1 || b.seeded_ != 1 || c.seeded_ != 1 || d.seeded_ != 1) break;
        std::uint32_t xa = a.state_[0], xb = b.state_[0], xc = c.state_[0], xd = d.state_[0];
        for (int i = 1; i <= index; ++i) {
            const std::uint32_t step = static_cast<std::uint32_t>(i);
            xa = 1812433253u * (xa ^ (xa >> 30)) + step;
            xb = 1812433253u * (xb ^ (xb >> 30)) + step;
            xc = 1812433253u * (xc ^ (xc >> 30)) + step;
            xd = 1812433253u * (xd ^ (xd >> 30)) + step;
            a.state_[i] = xa;
            b.state_[i] = xb;
            c.state_[i] = xc;
            d.state_[i] = xd;
        }
        a.seeded_ = b.seeded_ = c.seeded_ = d.seeded_ = index + 1;
    }
    for (; g < count; ++g) generators[g]->seedThrough(index);
}

std::uint32_t NormalRandomGenerator::word() {
    constexpr int n = kStateSize, m = 397;
    if (index_ == n) {
        index_ = 0;
        twisted_ = 0;
    }
    if (twisted_ == index_) {
        const int i = index_;
        seedThrough(std::min(n - 1, i + m));
        const std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % n] & 0x7fffffffu);
        state_[i] = state_[(i + m) % n] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        twisted_ = i + 1;
    }
    std::uint32_t z = state_[index_++];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9d2c5680u;
    z ^= (z << 15) & 0xefc60000u;
    z ^= z >> 18;
    return z;
}

double NormalRandomGenerator::uniform() {
    // Two 32-bit outputs make one 53-bit uniform in [0, 1): the second supplies the high 32 bits,
    // the first the low 21.
    const double a = static_cast<double>(word() >> 11);
    const double b = static_cast<double>(word());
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
