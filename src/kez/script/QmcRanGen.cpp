/*
 * Produces quasi-random normal vectors by writing a point number in one prime base per dimension,
 * mirroring the digits and mapping the result through the inverse normal. init or initPath sets
 * the point number and the bases; each generate then fills the buffer and moves on one point.
 */
#include "kez/script/QmcRanGen.hpp"

#include "kez/math/NormalDistribution.hpp"

#include <algorithm>

namespace kez {

std::vector<std::uint32_t> firstPrimes(std::size_t count) {
    std::vector<std::uint32_t> primes;
    primes.reserve(count);
    if (count == 0)
        return primes;
    primes.push_back(2);
    for (std::uint32_t n = 3; primes.size() < count; n += 2) {
        bool prime = true;
        // Trial division up to the square root: 9 is rejected at d = 3, while 7 passes untested
        // since 3 * 3 exceeds it.
        for (std::uint32_t d = 3; d * d <= n; d += 2) {
            if (n % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime)
            primes.push_back(n);
    }
    return primes;
}

QmcRanGen::QmcRanGen(std::int32_t seed) : m_seed(seed == 0 ? 12345 : seed) {}

void QmcRanGen::setDimension(std::size_t dimension) {
    m_dimension = dimension;
    m_buffer.resize(dimension);
    const std::size_t bases = std::max<std::size_t>(dimension, 1);
    // Primes are recomputed only when the dimension changes, which keeps repeated initPath calls
    // cheap.
    if (m_bases.size() != bases)
        m_bases = firstPrimes(bases);
}

void QmcRanGen::init(std::size_t dimension) {
    setDimension(dimension);
    m_index = static_cast<std::size_t>(static_cast<std::int64_t>(m_seed));
}

// Jumps straight to a path, giving the numbers that init followed by path earlier generate calls
// would reach.
void QmcRanGen::initPath(std::size_t dimension, std::uint64_t path) {
    setDimension(dimension);
    m_index = static_cast<std::size_t>(static_cast<std::int64_t>(m_seed)) + static_cast<std::size_t>(path);
}

void QmcRanGen::generate() {
    const std::size_t n = m_index + 1;
    for (std::size_t i = 0; i < m_dimension; ++i) {
        const std::size_t base = m_bases[i];
        // Radical inverse: the base-b digits of n, least significant first, after the point.
        double x = 0.0;
        double scale = 1.0 / static_cast<double>(base);
        // For n = 6 in base 2 the digits 0, 1, 1 add 0 + 0.25 + 0.125 = 0.375.
        for (std::size_t rest = n; rest != 0; rest /= base) {
            x += static_cast<double>(rest % base) * scale;
            scale /= static_cast<double>(base);
        }
        // Kept off 0 and 1, where the inverse normal is infinite.
        const double u = std::min(x > 1e-12 ? x : 1e-12, 0.999999999999);
        m_buffer[i] = inverseNormalCdf(u);
    }
    ++m_index;
}

std::unique_ptr<RandomGen> QmcRanGen::clone() const {
    auto copy = std::make_unique<QmcRanGen>(m_seed);
    copy->init(m_dimension);
    return copy;
}

void QmcRanGen::skipAhead(std::uint64_t) {
    throw randomgen_error("Concrete random generator cannot be used for parallel simulations");
}

} // namespace kez
