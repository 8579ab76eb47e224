#pragma once

#include <cstdint>

namespace kez {

// The published 32-bit Mersenne Twister (MT19937), a plain value: a copy continues the sequence of
// the object it was copied from. Never seeded, it seeds itself with 5489 on its first draw.
class MersenneTwister {
public:
    static constexpr int kWords = 624;

    void Seed(std::uint32_t seed);
    // Inline: Monte Carlo loops in other sources draw several words per step.
    std::uint32_t NextUInt32() {
        if (m_index >= kWords) {
            if (m_index == kWords + 1) Seed(5489U);
            regenerate();
        }
        std::uint32_t y = m_state[m_index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680U;
        y ^= (y << 15) & 0xefc60000U;
        y ^= y >> 18;
        return y;
    }
    // (NextUInt32 + 0.5) / 2^32: strictly between 0 and 1.
    double NextOpenUniform() { return (static_cast<double>(NextUInt32()) + 0.5) / 4294967296.0; }

    bool Seeded() const { return m_index != kWords + 1; }

private:
    void regenerate();

    std::uint32_t m_state[kWords] = {};
    std::int32_t m_index = kWords + 1;
};

// Standard normal draws by the polar method over a MersenneTwister. Each accepted pair (x, y) gives
// y f now and keeps x f for the next call. Copying the object copies the whole state.
class NormalPolarGenerator {
public:
    void Seed(std::uint32_t seed) {
        m_generator.Seed(seed);
        m_hasCached = 0;
        m_cached = 0.0;
    }
    double Next();
    bool HasCached() const { return m_hasCached != 0; }

private:
    std::int32_t m_hasCached = 0;
    double m_cached = 0.0;
    MersenneTwister m_generator;
};

// One standard normal draw that nothing repeats: each thread keeps one generator, seeded once from
// the system's random device, and draws from it by the polar method. Safe from any thread.
double RandomStandardNormal();

} // namespace kez
