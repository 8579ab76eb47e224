/*
 * Turns 32-bit words into standard normal draws. Seeding fills the state and marks it as used up,
 * so the next draw first regenerates all 624 words. The polar step takes two uniforms per attempt
 * and yields two normals, one returned and one kept for the next call.
 */
#include "kez/engines/MersenneTwister.hpp"

#include <cmath>
#include <random>

namespace kez {

void MersenneTwister::Seed(std::uint32_t seed) {
    m_state[0] = seed;
    for (int i = 1; i < kWords; ++i) {
        const std::uint32_t previous = m_state[i - 1];
        m_state[i] = 1812433253U * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
    }
    m_index = kWords;
}

// Works in place, so the loop order matters: up to i = 226 the far word is still old, from i = 227
// it is word i - 227, already renewed, and the last word pairs with the new word 0.
void MersenneTwister::regenerate() {
    constexpr int kShift = 397;
    constexpr std::uint32_t kMatrix = 0x9908b0dfU, kUpper = 0x80000000U, kLower = 0x7fffffffU;
    const auto twist = [](std::uint32_t current, std::uint32_t next, std::uint32_t far) {
        const std::uint32_t y = (current & kUpper) | (next & kLower);
        return far ^ (y >> 1) ^ ((y & 1U) ? kMatrix : 0U);
    };
    int i = 0;
    for (; i < kWords - kShift; ++i) m_state[i] = twist(m_state[i], m_state[i + 1], m_state[i + kShift]);
    for (; i < kWords - 1; ++i) m_state[i] = twist(m_state[i], m_state[i + 1], m_state[i + kShift - kWords]);
    m_state[kWords - 1] = twist(m_state[kWords - 1], m_state[0], m_state[kShift - 1]);
    m_index = 0;
}

double NormalPolarGenerator::Next() {
    if (m_hasCached == 1) {
        m_hasCached = 0;
        return m_cached;
    }
    double x, y, s;
    // Redraws at s > 1, where the root's argument would be negative, and at s = 0, where the log
    // is infinite.
    do {
        x = 2.0 * m_generator.NextOpenUniform() - 1.0;
        y = 2.0 * m_generator.NextOpenUniform() - 1.0;
        s = x * x + y * y;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    m_cached = x * f;
    m_hasCached = 1;
    return y * f;
}

double RandomStandardNormal() {
    // One generator per thread, seeded once: a fresh seed per draw would cost a full generator
    // initialisation each time and draw from nearly correlated starts of the sequence.
    thread_local NormalPolarGenerator generator = [] {
        NormalPolarGenerator g;
        std::random_device device;
        g.Seed(static_cast<std::uint32_t>(device()));
        return g;
    }();
    return generator.Next();
}

} // namespace kez
