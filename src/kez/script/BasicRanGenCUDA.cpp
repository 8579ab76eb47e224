/*
 * Produces XORWOW outputs and normal draws for a seed and a path. The state is five words moved by
 * XOR and shifts, plus a counter that grows by a constant per output. initPath uses skip matrices
 * to place the words at the start of a path's subsequence, and each generate call then continues
 * the stream from there. The word update appears in xorwowStepLinear, step and XorwowLocal; these
 * must stay identical, or the matrices no longer match the outputs.
 */
#include "kez/script/BasicRanGenCUDA.hpp"

#include <array>
#include <cmath>
#include <cstring>

namespace kez {

namespace {

constexpr std::size_t kXorwowWords = 5;
constexpr std::size_t kXorwowBits = 160;
constexpr std::size_t kXorwowMatrixWords = kXorwowBits * kXorwowWords;
// Each matrix takes 800 words. A 32-bit path has at most 16 base-4 digits, so initPath stays below
// this bound.
constexpr std::size_t kXorwowMatrices = 32;
// Outputs between the starts of two neighbouring subsequences: 2^67.
constexpr int kXorwowSubsequenceLog2 = 67;

// The new state is the XOR of the rows whose bit is set in the old one.
void xorwowApply(const std::uint32_t* matrix, std::uint32_t* v) {
    std::uint32_t out[kXorwowWords] = {0, 0, 0, 0, 0};
    for (std::size_t w = 0; w < kXorwowWords; ++w) {
        std::uint32_t bits = v[w];
        const std::uint32_t* row = matrix + w * 32 * kXorwowWords;
        while (bits != 0) {
            // Binary 1010 gives b = 1, then 3. The loop test keeps zero away from __builtin_ctz,
            // whose result is undefined there.
            const int b = __builtin_ctz(bits);
            bits &= bits - 1;
            const std::uint32_t* r = row + static_cast<std::size_t>(b) * kXorwowWords;
            out[0] ^= r[0];
            out[1] ^= r[1];
            out[2] ^= r[2];
            out[3] ^= r[3];
            out[4] ^= r[4];
        }
    }
    std::memcpy(v, out, sizeof out);
}

// One step without the counter. XOR and shifts are linear over bits, which lets a matrix stand for
// many steps.
void xorwowStepLinear(std::uint32_t* v) {
    const std::uint32_t t = v[0] ^ (v[0] >> 2);
    v[0] = v[1];
    v[1] = v[2];
    v[2] = v[3];
    v[3] = v[4];
    v[4] = (v[4] ^ (v[4] << 4)) ^ (t ^ (t << 1));
}

// Row r of A*A is row r of A advanced by A.
void xorwowSquare(std::uint32_t* matrix) {
    // A separate buffer is needed because every row is multiplied by the unchanged matrix.
    std::array<std::uint32_t, kXorwowMatrixWords> squared;
    for (std::size_t r = 0; r < kXorwowBits; ++r) {
        std::uint32_t* row = squared.data() + r * kXorwowWords;
        std::memcpy(row, matrix + r * kXorwowWords, kXorwowWords * sizeof(std::uint32_t));
        xorwowApply(matrix, row);
    }
    std::memcpy(matrix, squared.data(), sizeof squared);
}

std::vector<std::uint32_t> xorwowBuildMatrices() {
    std::vector<std::uint32_t> all(kXorwowMatrices * kXorwowMatrixWords);
    std::uint32_t* m = all.data();
    for (std::size_t r = 0; r < kXorwowBits; ++r) {
        std::uint32_t* row = m + r * kXorwowWords;
        // Row r starts as the state with bit r alone set (r = 37 is bit 5 of word 1), and one step
        // turns it into that bit's image.
        row[r / 32] = 1u << (r % 32);
        xorwowStepLinear(row);
    }
    for (int i = 0; i < kXorwowSubsequenceLog2; ++i)
        xorwowSquare(m);
    for (std::size_t k = 1; k < kXorwowMatrices; ++k) {
        std::uint32_t* next = m + kXorwowMatrixWords;
        std::memcpy(next, m, kXorwowMatrixWords * sizeof(std::uint32_t));
        // Each squaring doubles the steps covered, so two give the fourth power, hence 4^k
        // subsequences for matrix k.
        xorwowSquare(next);
        xorwowSquare(next);
        m = next;
    }
    return all;
}

} // namespace

const std::uint32_t* xorwowSkipMatrix(std::size_t k) {
    // A local static is initialised once even when threads arrive together. k is not checked and
    // must be below 32.
    static const std::vector<std::uint32_t> matrices = xorwowBuildMatrices();
    return matrices.data() + k * kXorwowMatrixWords;
}

// Seed 0 becomes 12345, so both give the same stream and seed() returns 12345.
BasicRanGenCUDA::BasicRanGenCUDA(std::int32_t seed) : m_seed(seed == 0 ? 12345 : seed) {}

void BasicRanGenCUDA::initPath(std::size_t dimension, std::uint64_t path) {
    m_dimension = dimension;
    m_buffer.resize(dimension);
    const auto subsequence = static_cast<std::uint32_t>(path);
    const std::uint32_t t0 = 1099087573u * (static_cast<std::uint32_t>(m_seed) ^ 0xaad26b49u);
    // m_pathStart still holds the last path's start, however much was drawn since, so one matrix
    // is enough.
    if (m_positioned && subsequence != 0 && subsequence - 1 == static_cast<std::uint32_t>(m_subsequence)) {
        // The runner's usual order: one subsequence further than the last positioning.
        xorwowApply(xorwowSkipMatrix(0), m_pathStart);
    } else {
        m_pathStart[0] = t0 + 123456789u;
        m_pathStart[1] = t0 ^ 362436069u;
        m_pathStart[2] = 0xf8a42704u;
        m_pathStart[3] = 0xdcd8f87cu;
        m_pathStart[4] = t0 + 5783321u;
        // Path 6 is 12 in base 4: matrix 0 is applied twice and matrix 1 once, 2 + 4 = 6
        // subsequences.
        std::uint32_t digits = subsequence;
        for (std::size_t k = 0; digits != 0; ++k, digits >>= 2)
            for (std::uint32_t n = digits & 3u; n > 0; --n)
                xorwowApply(xorwowSkipMatrix(k), m_pathStart);
    }
    // No path term is needed: 2^67 counter steps add a multiple of 2^32, so the counter is the
    // same at the start of each subsequence.
    m_d = t0 + 0xd9f6dc18u;
    std::memcpy(m_v, m_pathStart, sizeof m_v);
    m_boxmullerFlag = 0;
    // A normal held back from an earlier path would otherwise lead this one.
    m_boxmullerFlagDouble = 0;
    m_boxmullerExtra = 0.0f;
    m_boxmullerExtraDouble = 0.0;
    m_drawCount = 0;
    m_positioned = 1;
    m_subsequence = static_cast<std::int32_t>(subsequence);
}

std::uint32_t BasicRanGenCUDA::next() {
    if (!m_positioned)
        initPath(m_dimension, 0);
    return step();
}

std::uint32_t BasicRanGenCUDA::step() {
    const std::uint32_t t = m_v[0] ^ (m_v[0] >> 2);
    m_v[0] = m_v[1];
    m_v[1] = m_v[2];
    m_v[2] = m_v[3];
    m_v[3] = m_v[4];
    m_v[4] = (m_v[4] ^ (m_v[4] << 4)) ^ (t ^ (t << 1));
    m_d += 362437u;
    return m_v[4] + m_d;
}

namespace {

// One XORWOW output from a state held in locals.
struct XorwowLocal {
    std::uint32_t v0, v1, v2, v3, v4, d;
    std::uint32_t next() {
        const std::uint32_t t = v0 ^ (v0 >> 2);
        v0 = v1;
        v1 = v2;
        v2 = v3;
        v3 = v4;
        v4 = (v4 ^ (v4 << 4)) ^ (t ^ (t << 1));
        d += 362437u;
        return v4 + d;
    }
};

} // namespace

void BasicRanGenCUDA::generate() {
    if (!m_positioned)
        initPath(m_dimension, 0);
    constexpr double kTwoPow53Inv = 1.0 / 9007199254740992.0;
    constexpr double kPi = 3.141592653589793238462643383279502884;
    double* out = m_buffer.data();
    const std::size_t n = m_dimension;
    std::size_t i = 0;
    // With three dimensions the first call makes two pairs and keeps one normal, which opens the
    // next call.
    if (n > 0 && m_boxmullerFlagDouble == 1) {
        out[i++] = m_boxmullerExtraDouble;
        m_boxmullerFlagDouble = 0;
    }
    // The state stays in registers for the loop; each pair of normals takes four outputs.
    XorwowLocal x{m_v[0], m_v[1], m_v[2], m_v[3], m_v[4], m_d};
    while (i < n) {
        const std::uint64_t x0 = x.next();
        const std::uint64_t x1 = x.next();
        const std::uint64_t y0 = x.next();
        const std::uint64_t y1 = x.next();
        // 32 bits combined with 32 bits shifted by 21 fill 53 bits, which a double holds exactly.
        // The added half step keeps u at 2^-54 or more, so the log is finite and s stays below
        // about 8.66.
        const double u = static_cast<double>(x0 ^ (x1 << 21)) * kTwoPow53Inv + kTwoPow53Inv / 2.0;
        const double w = static_cast<double>(y0 ^ (y1 << 21)) * (2.0 * kTwoPow53Inv) + kTwoPow53Inv;
        const double s = std::sqrt(-2.0 * std::log(u));
        const double sine = std::sin(kPi * w) * s;
        const double cosine = std::cos(kPi * w) * s;
        out[i++] = sine;
        if (i < n) {
            out[i++] = cosine;
        } else {
            m_boxmullerExtraDouble = cosine;
            m_boxmullerFlagDouble = 1;
        }
    }
    // Written back so that a later next or generate continues after the last output used.
    m_v[0] = x.v0;
    m_v[1] = x.v1;
    m_v[2] = x.v2;
    m_v[3] = x.v3;
    m_v[4] = x.v4;
    m_d = x.d;
    ++m_drawCount;
}

void BasicRanGenCUDA::skipAhead(std::uint64_t) {
    throw randomgen_error("Concrete random generator cannot be used for parallel simulations");
}

} // namespace kez
