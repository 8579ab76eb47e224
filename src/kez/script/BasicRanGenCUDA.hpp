#pragma once

#include "kez/script/RandomGen.hpp"

#include <cstdint>
#include <vector>

namespace kez {

// The device random-number library's XORWOW generator and its double-precision normal draw,
// computed on the host: path k reads subsequence k of the seed's stream, so that CPU and GPU
// pricings of a script see the same numbers.
class BasicRanGenCUDA : public RandomGen {
public:
    explicit BasicRanGenCUDA(std::int32_t seed);

    void init(std::size_t dimension) override { initPath(dimension, 0); }
    // Positions at subsequence `path`. Moving from subsequence k to k + 1 takes one skip step
    // instead of the walk over the digits of k + 1.
    void initPath(std::size_t dimension, std::uint64_t path) override;
    void generate() override;
    const std::vector<double>& numbers() const override { return m_buffer; }
    std::unique_ptr<RandomGen> clone() const override { return std::make_unique<BasicRanGenCUDA>(*this); }
    void skipAhead(std::uint64_t count) override;

    // One raw 32-bit output of the stream (the normal draw takes four per pair).
    std::uint32_t next();
    std::int32_t seed() const { return m_seed; }

private:
    std::uint32_t step();

    std::size_t m_dimension = 0;
    std::vector<double> m_buffer;
    std::uint32_t m_d = 0;
    std::uint32_t m_v[5] = {0, 0, 0, 0, 0};
    std::int32_t m_boxmullerFlag = 0;
    std::int32_t m_boxmullerFlagDouble = 0;
    float m_boxmullerExtra = 0.0f;
    double m_boxmullerExtraDouble = 0.0;
    std::int32_t m_drawCount = 0;
    std::int32_t m_seed;
    std::int32_t m_subsequence = 0;
    std::int32_t m_positioned = 0;
    // The state at the start of the positioned subsequence, for the one-step move to the next.
    std::uint32_t m_pathStart[5] = {0, 0, 0, 0, 0};
};

// Skip matrix k (0 to 31) of the XORWOW state: 160 rows of five words; applying it advances the
// state by 4^k subsequences of 2^67 outputs. Built once, on first use, as powers of the one-step
// transition.
const std::uint32_t* xorwowSkipMatrix(std::size_t k);

} // namespace kez
