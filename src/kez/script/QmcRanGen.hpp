#pragma once

#include "kez/script/RandomGen.hpp"

#include <cstdint>
#include <vector>

namespace kez {

// Quasi-random normals: point seed + k + 1 of the Halton sequence for path k, dimension i in the
// i-th prime base, through Acklam's inverse normal.
class QmcRanGen : public RandomGen {
public:
    explicit QmcRanGen(std::int32_t seed);

    void init(std::size_t dimension) override;
    void initPath(std::size_t dimension, std::uint64_t path) override;
    void generate() override;
    const std::vector<double>& numbers() const override { return m_buffer; }
    // A fresh generator of the same seed and dimension: it restarts, it does not continue.
    std::unique_ptr<RandomGen> clone() const override;
    void skipAhead(std::uint64_t count) override;

private:
    void setDimension(std::size_t dimension);

    std::size_t m_dimension = 0;
    std::vector<double> m_buffer;
    std::size_t m_index = 0;
    std::int32_t m_seed;
    std::vector<std::uint32_t> m_bases;
};

// The first `count` primes.
std::vector<std::uint32_t> firstPrimes(std::size_t count);

} // namespace kez
