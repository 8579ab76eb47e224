#include "kez/engines/LongstaffSchwartz.hpp"

#include <Eigen/Dense>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/core/RunModeEnvironment.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/LeastSquaresKernels.hpp"


namespace kez {

namespace {

constexpr std::uint64_t kLsmcSeed = 12354;
constexpr double kMemoryLimitBytes = 1024.0 * 1024.0 * 1024.0;
constexpr long long kDeviceMaxPaths = 1048576;

constexpr std::int64_t kM1 = 4294967087LL;
constexpr std::int64_t kM2 = 4294944443LL;

void checkArrays(long long steps, long long paths) {
    if (static_cast<double>(steps) * static_cast<double>(paths) * sizeof(double) > kMemoryLimitBytes)
        KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: ", steps, " steps x ", paths, " paths exceed the memory limit");
}

void checkShape(int steps, int paths, const std::vector<double>* normals) {
    if (steps < 1) KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: steps (", steps, ") must be at least 1");
    if (paths < 1) KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: paths (", paths, ") must be at least 1");
    checkArrays(steps, paths);
    if (normals && normals->size() != static_cast<std::size_t>(steps) * static_cast<std::size_t>(paths))
        KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: ", normals->size(), " normals given, ",
                    static_cast<long long>(steps) * paths, " needed");
}

// Asks for large pages on the whole 2 MiB pages inside a buffer not yet touched, where the system
// offers them: a first touch then costs a fault per 2 MiB instead of one per 4 KiB.
void adviseLargePages(void* memory, std::size_t bytes) {
#if defined(__linux__)
    constexpr std::uintptr_t kPage = std::uintptr_t{1} << 21;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(memory) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

// A buffer of count doubles, not initialised, that its writer fills whole before any read.
std::unique_ptr<double[]> largeBuffer(std::size_t count) {
    std::unique_ptr<double[]> buffer(new double[std::max<std::size_t>(count, 1)]);
    adviseLargePages(buffer.get(), count * sizeof(double));
    return buffer;
}

// Rows 0 .. steps - 2 hold the prices at (t + 1) dt; the last row the payoff at expiry.
template <class Payoff>
std::unique_ptr<double[]> buildPaths(int steps, int paths, const Payoff& payoff, double dt, double spot,
                                     double carry, double vol, const double* normals) {
    std::unique_ptr<double[]> matrix = largeBuffer(static_cast<std::size_t>(steps) * paths);
    const double drift = (carry - 0.5 * vol * vol) * dt;
    const double diffusion = vol * std::sqrt(dt);
    for (int i = 0; i < paths; ++i) {
        double S = spot;
        for (int t = 0; t < steps; ++t) {
            const std::size_t at = static_cast<std::size_t>(t) * paths + i;
            S *= std::exp(drift + diffusion * normals[at]);
            matrix[at] = t + 1 < steps ? S : payoff(S);
        }
    }
    return matrix;
}

template <class Payoff>
double hostPath(int steps, int paths, const Payoff& payoff, double dt, double spot, double rate, double carry,
                double vol, const double* normals, bool debug) {
    const std::unique_ptr<double[]> matrix = buildPaths(steps, paths, payoff, dt, spot, carry, vol, normals);
    double* cash = matrix.get() + static_cast<std::size_t>(steps - 1) * paths;
    const double disc = std::exp(-rate * dt);
    // One design matrix and one decomposition serve every step: built afresh per step, their blocks
    // of a few hundred KiB went back to the system at each step's end and came back as fresh pages
    // at the next, until the allocator's thresholds had grown (only in a process's first pricing).
    Eigen::MatrixXd design;
    Eigen::JacobiSVD<Eigen::MatrixXd> svd;
    std::vector<double> prices(paths);
    std::vector<double> flows(paths);
    std::vector<int> itm(paths);
    for (int t = steps - 2; t >= 0; --t) {
        const double* row = matrix.get() + static_cast<std::size_t>(t) * paths;
        int count = 0;
        for (int i = 0; i < paths; ++i)
            if (payoff.InTheMoney(row[i])) itm[count++] = i;
        if (count < kLsmcMinInTheMoney) {
            for (int i = 0; i < paths; ++i) cash[i] *= disc;
            continue;
        }
        design.resize(count, 3);
        for (int k = 0; k < count; ++k) {
            const double S = row[itm[k]];
            prices[k] = S;
            flows[k] = cash[itm[k]];
            design(k, 0) = 1.0;
            design(k, 1) = S;
            design(k, 2) = S * S;
        }
        if (debug) DumpBinaryValues("paths", t, prices.data(), count);
        svd.compute(design, Eigen::ComputeThinU | Eigen::ComputeThinV);
        const Eigen::VectorXd& s = svd.singularValues();
        const Eigen::MatrixXd& U = svd.matrixU();
        const Eigen::MatrixXd& V = svd.matrixV();
        if (debug)
            std::printf("> Debug info          : Timestep=%3d, svd0=%.8lf svd1=%.8lf svd2=%.8lf\n", t, s[0], s[1], s[2]);
        // beta = V diag(1 / s) U^T y, with 0 for singular values below 1e-12.
        double uy[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 3; ++k) {
            const double* column = U.data() + static_cast<std::size_t>(k) * count;
            double sum = 0.0;
            for (int j = 0; j < count; ++j) sum += column[j] * flows[j];
            uy[k] = std::fabs(s[k]) < 1e-12 ? 0.0 : sum / s[k];
        }
        double beta[3];
        for (int j = 0; j < 3; ++j) beta[j] = V(j, 0) * uy[0] + V(j, 1) * uy[1] + V(j, 2) * uy[2];
        if (debug) {
            DumpBinaryValues("cashflows", t, flows.data(), count);
            std::printf("> Debug info          : Timestep=%3d, beta0=%.8lf beta1=%.8lf beta2=%.8lf\n", t, beta[0],
                        beta[1], beta[2]);
        }
        for (int i = 0; i < paths; ++i) cash[i] = LsmcUpdateCashflow(payoff, beta, disc, row[i], cash[i]);
    }
    double sum = 0.0;
    for (int i = 0; i < paths; ++i) sum += cash[i];
    return sum * disc / paths;
}

template <class Payoff>
double emulatedPath(int steps, int paths, const Payoff& payoff, double dt, double spot, double rate, double carry,
                    double vol, const double* normals) {
    const std::unique_ptr<double[]> matrix = buildPaths(steps, paths, payoff, dt, spot, carry, vol, normals);
    double* cash = matrix.get() + static_cast<std::size_t>(steps - 1) * paths;
    const double disc = std::exp(-rate * dt);
    double record[kLsmcRecordSize] = {};
    for (int t = steps - 2; t >= 0; --t) {
        const double* row = matrix.get() + static_cast<std::size_t>(t) * paths;
        LsmcMoments moments;
        for (int i = 0; i < paths; ++i)
            if (payoff.InTheMoney(row[i])) moments.Add(row[i]);
        if (moments.n < kLsmcMinInTheMoney) {
            for (int i = 0; i < paths; ++i) cash[i] *= disc;
            continue;
        }
        LsmcRegressionRecord(moments, record);
        double beta[3] = {0.0, 0.0, 0.0};
        for (int i = 0; i < paths; ++i) {
            if (!payoff.InTheMoney(row[i])) continue;
            double w[3];
            LsmcProjection(record, row[i], w);
            for (int j = 0; j < 3; ++j) beta[j] += w[j] * cash[i];
        }
        for (int i = 0; i < paths; ++i) cash[i] = LsmcUpdateCashflow(payoff, beta, disc, row[i], cash[i]);
    }
    double sum = 0.0;
    for (int i = 0; i < paths; ++i) sum += cash[i];
    return sum * disc / paths;
}

void requireInputs(int N, double T, double vol, double spot, double strike) {
    if (N <= 0) KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: the path count N (", N, ") must be positive");
    if (!(T > 0.0)) KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: the expiry T (", T, ") must be positive");
    if (!(vol > 0.0)) KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: the volatility vol (", vol, ") must be positive");
    if (spot <= 0.0) KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: the spot (", spot, ") must be positive");
    if (strike < 0.0) KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: the strike (", strike, ") cannot be negative");
    if (T * 365.0 < 1.0)
        KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: the expiry T (", T, ") is shorter than one daily step");
    if (!std::isfinite(T) || T * 365.0 > static_cast<double>(std::numeric_limits<int>::max()))
        KEZ_FAIL_IN("kez::PriceAmericanLSMC", "LSMC: the expiry T (", T, ") is too long");
}

} // namespace

Mrg32k3a::Mrg32k3a(std::uint64_t seed) {
    // The device library's seeding of MRG32k3a is its own; here every component starts at the
    // seed reduced into the component's range, as L'Ecuyer's streams take a seed (never all zero).
    std::uint64_t r1 = seed % static_cast<std::uint64_t>(kM1);
    std::uint64_t r2 = seed % static_cast<std::uint64_t>(kM2);
    if (r1 == 0) r1 = 1;
    if (r2 == 0) r2 = 1;
    const double v1 = static_cast<double>(r1);
    const double v2 = static_cast<double>(r2);
    for (int i = 0; i < 3; ++i) {
        m_s1[i] = v1;
        m_s2[i] = v2;
    }
}

double Mrg32k3a::NextUniform() {
    std::int64_t p1 = 1403580LL * static_cast<std::int64_t>(m_s1[1]) - 810728LL * static_cast<std::int64_t>(m_s1[0]);
    p1 %= kM1;
    if (p1 < 0) p1 += kM1;
    m_s1[0] = m_s1[1];
    m_s1[1] = m_s1[2];
    m_s1[2] = static_cast<double>(p1);
    std::int64_t p2 = 527612LL * static_cast<std::int64_t>(m_s2[2]) - 1370589LL * static_cast<std::int64_t>(m_s2[0]);
    p2 %= kM2;
    if (p2 < 0) p2 += kM2;
    m_s2[0] = m_s2[1];
    m_s2[1] = m_s2[2];
    m_s2[2] = static_cast<double>(p2);
    const std::int64_t d = p1 > p2 ? p1 - p2 : p1 - p2 + kM1;
    return static_cast<double>(d) / (static_cast<double>(kM1) + 1.0);
}

double Mrg32k3a::NextNormal() {
    if (m_hasCached) {
        m_hasCached = false;
        return m_cached;
    }
    const double u1 = NextUniform();
    const double u2 = NextUniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 6.283185307179586476925 * u2;
    m_cached = radius * std::sin(angle);
    m_hasCached = true;
    return radius * std::cos(angle);
}

#if defined(KEZ_HAVE_CUDA)
namespace {

// The normals of the device library's host MRG32k3a generator seeded with kLsmcSeed, computed here:
// that generator spends over a second laying out its states on its first draw in a process. It runs
// kLanes copies of the generator, lane k starting at subsequence k (2^76 draws apart), seeded as its
// device-side initialisation does, and writes pair j of its output from lane j mod kLanes by
// Box-Muller on two uniforms of 32 bits. The same numbers, bit for bit, without the set-up.
class CurandHostMrgNormals {
public:
    static constexpr std::size_t kLanes = 81920;

    explicit CurandHostMrgNormals(std::uint64_t seed) : m_seed(seed), m_lanes(kLanes) {
        Lane lane{};
        for (int i = 0; i < 3; ++i) lane.s1[i] = lane.s2[i] = 12345;
        if (seed != 0) {
            const std::uint64_t x1 = static_cast<std::uint32_t>(seed) ^ 0x55555555U;
            const std::uint64_t x2 = static_cast<std::uint32_t>((seed >> 32) ^ 0xAAAAAAAAU);
            lane.s1[0] = x1 * lane.s1[0] % kM1;
            lane.s1[1] = x2 * lane.s1[1] % kM1;
            lane.s1[2] = x1 * lane.s1[2] % kM1;
            lane.s2[0] = x2 * lane.s2[0] % kM2;
            lane.s2[1] = x1 * lane.s2[1] % kM2;
            lane.s2[2] = x2 * lane.s2[2] % kM2;
        }
        Matrix jump1 = step1(), jump2 = step2();
        for (int i = 0; i < 76; ++i) {
            jump1 = multiply<kM1>(jump1, jump1);
            jump2 = multiply<kM2>(jump2, jump2);
        }
        for (Lane& l : m_lanes) {
            l = lane;
            apply<kM1>(jump1, lane.s1);
            apply<kM2>(jump2, lane.s2);
        }
    }

    // The normals from pair `firstPair` on: count of them (even). Each lane draws only its own
    // pairs, in order, so lanes split over threads give the same numbers as one thread.
    void fill(double* out, std::size_t firstPair, std::size_t count) {
        seek(firstPair);
        const std::size_t pairs = count / 2;
        const auto lanes = [&](std::size_t from, std::size_t to) {
            LaneBlock block;
            for (std::size_t a = from; a < to;) {
                // Neighbouring lanes draw neighbouring pairs, except across lane m_next, where the
                // pair index wraps: a block of lanes never straddles it, so that each round of the
                // block writes one run of the output.
                std::size_t b = std::min(to, a + kBlock);
                if (a < m_next && b > m_next) b = m_next;
                block.load(m_lanes.data() + a, b - a);
                for (std::size_t i = (a + kLanes - m_next) % kLanes; i < pairs; i += kLanes) {
                    const std::size_t n = std::min(b - a, pairs - i);
                    block.draw(n);
                    double* pair = out + 2 * i;
                    for (std::size_t j = 0; j < n; ++j) {
                        const double x = block.x[j];
                        const double y = block.y[j] * 2.0;
                        const double radius = std::sqrt(-2.0 * std::log(x));
                        pair[2 * j] = std::sin(y * 3.1415926535897932) * radius;
                        pair[2 * j + 1] = std::cos(y * 3.1415926535897932) * radius;
                    }
                }
                block.store(m_lanes.data() + a, b - a);
                a = b;
            }
        };
        const std::size_t workers = fillWorkers(pairs);
        std::vector<std::thread> threads;
        std::size_t done = 0;
        for (std::size_t w = 1; w < workers; ++w) {
            const std::size_t from = kLanes * (w - 1) / workers, to = kLanes * w / workers;
            try {
                threads.emplace_back(lanes, from, to);
                done = to;
            } catch (...) {
                break; // no thread to be had: the calling thread draws the rest
            }
        }
        lanes(done, kLanes);
        for (std::thread& t : threads) t.join();
        m_pair = firstPair + pairs;
        m_round = m_pair / kLanes;
        m_next = m_pair % kLanes;
    }

private:
    struct Lane {
        std::uint64_t s1[3], s2[3];
    };
    struct Matrix {
        std::uint64_t a[3][3];
    };

    typedef double Pair __attribute__((vector_size(16)));

    // One step of both components and the uniform, on one lane or on two lanes at once. The
    // states are integers below 2^32 held in doubles: the products stay below 2^53 and every
    // remainder is formed exactly, so the draws are those of the integer recursion, two lanes at
    // a time and with selects in place of the branches on the signs.
    template <class T>
    static T mrgStep(T& s10, T& s11, T& s12, T& s20, T& s21, T& s22) {
        constexpr double m1 = static_cast<double>(kM1), m2 = static_cast<double>(kM2);
        // Adding and taking away 1.5 * 2^52 rounds a quotient below 2^51 to an integer.
        constexpr double round = 6755399441055744.0;
        const T zero{};
        T p1 = 1403580.0 * s11 - 810728.0 * s10;
        p1 -= ((p1 * (1.0 / m1) + round) - round) * m1;
        p1 = p1 < zero ? p1 + m1 : p1;
        s10 = s11;
        s11 = s12;
        s12 = p1;
        T p2 = 527612.0 * s22 - 1370589.0 * s20;
        p2 -= ((p2 * (1.0 / m2) + round) - round) * m2;
        p2 = p2 < zero ? p2 + m2 : p2;
        s20 = s21;
        s21 = s22;
        s22 = p2;
        const T r = p1 - p2;
        return (r <= zero ? r + m1 : r) * 2.3283065498378288e-10;
    }

    static constexpr std::size_t kBlock = 256;

    // The states of up to kBlock neighbouring lanes, component by component, and one round of
    // their uniforms.
    struct LaneBlock {
        alignas(16) double s[6][kBlock];
        alignas(16) double x[kBlock];
        alignas(16) double y[kBlock];

        void load(const Lane* lanes, std::size_t n) {
            for (std::size_t j = 0; j < n; ++j)
                for (int c = 0; c < 3; ++c) {
                    s[c][j] = static_cast<double>(lanes[j].s1[c]);
                    s[3 + c][j] = static_cast<double>(lanes[j].s2[c]);
                }
        }
        void store(Lane* lanes, std::size_t n) const {
            for (std::size_t j = 0; j < n; ++j)
                for (int c = 0; c < 3; ++c) {
                    lanes[j].s1[c] = static_cast<std::uint64_t>(s[c][j]);
                    lanes[j].s2[c] = static_cast<std::uint64_t>(s[3 + c][j]);
                }
        }
        // Two uniforms from each of lanes 0 .. n - 1: the first into x, the second into y.
        void draw(std::size_t n) {
            const auto at = [](const double* p) {
                Pair v;
                std::memcpy(&v, p, sizeof v);
                return v;
            };
            const auto put = [](double* p, const Pair& v) { std::memcpy(p, &v, sizeof v); };
            std::size_t j = 0;
            for (; j + 2 <= n; j += 2) {
                Pair s10 = at(s[0] + j), s11 = at(s[1] + j), s12 = at(s[2] + j);
                Pair s20 = at(s[3] + j), s21 = at(s[4] + j), s22 = at(s[5] + j);
                put(x + j, mrgStep(s10, s11, s12, s20, s21, s22));
                put(y + j, mrgStep(s10, s11, s12, s20, s21, s22));
                put(s[0] + j, s10);
                put(s[1] + j, s11);
                put(s[2] + j, s12);
                put(s[3] + j, s20);
                put(s[4] + j, s21);
                put(s[5] + j, s22);
            }
            if (j < n) {
                x[j] = mrgStep(s[0][j], s[1][j], s[2][j], s[3][j], s[4][j], s[5][j]);
                y[j] = mrgStep(s[0][j], s[1][j], s[2][j], s[3][j], s[4][j], s[5][j]);
            }
        }
    };

    static Matrix step1() { return Matrix{{{0, 1, 0}, {0, 0, 1}, {kM1 - 810728, 1403580, 0}}}; }
    static Matrix step2() { return Matrix{{{0, 1, 0}, {0, 0, 1}, {kM2 - 1370589, 0, 527612}}}; }
    // Entries and states lie below the modulus (under 2^32): a product fits in 64 bits, and the
    // modulus as a constant turns each reduction into multiplications.
    template <std::int64_t M>
    static std::uint64_t mulMod(std::uint64_t a, std::uint64_t b) {
        return a * b % static_cast<std::uint64_t>(M);
    }
    template <std::int64_t M>
    static Matrix multiply(const Matrix& x, const Matrix& y) {
        Matrix r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.a[i][j] = (mulMod<M>(x.a[i][0], y.a[0][j]) + mulMod<M>(x.a[i][1], y.a[1][j]) +
                             mulMod<M>(x.a[i][2], y.a[2][j])) %
                            static_cast<std::uint64_t>(M);
        return r;
    }
    template <std::int64_t M>
    static void apply(const Matrix& x, std::uint64_t* v) {
        std::uint64_t r[3];
        for (int i = 0; i < 3; ++i)
            r[i] = (mulMod<M>(x.a[i][0], v[0]) + mulMod<M>(x.a[i][1], v[1]) + mulMod<M>(x.a[i][2], v[2])) %
                   static_cast<std::uint64_t>(M);
        for (int i = 0; i < 3; ++i) v[i] = r[i];
    }
    template <std::int64_t M>
    static Matrix power(Matrix base, std::uint64_t n) {
        Matrix r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        for (; n; n >>= 1, base = multiply<M>(base, base))
            if (n & 1U) r = multiply<M>(r, base);
        return r;
    }

    // The threads that share a fill of this many pairs: one where the run mode asks for one, or
    // where the fill is too short to pay for starting threads.
    static std::size_t fillWorkers(std::size_t pairs) {
        if (pairs < (std::size_t{1} << 18) || runmode::singleThreadRequested()) return 1;
        const int requested = runmode::requestedThreadCount();
        const unsigned hardware = std::thread::hardware_concurrency();
        const std::size_t cap = requested > 0 ? static_cast<std::size_t>(requested) : std::max(1U, hardware);
        return std::min<std::size_t>(cap, 8);
    }

    // Lanes below m_next have drawn m_round + 1 pairs, the others m_round.
    void seek(std::size_t pair) {
        if (pair == m_pair) return;
        const std::size_t round = pair / kLanes, next = pair % kLanes;
        if (pair < m_pair) {
            // Back to the start: the lanes are rebuilt from the seed (only the first request of a
            // shorter stream after a longer one comes here).
            *this = CurandHostMrgNormals(m_seed);
        }
        for (std::size_t k = 0; k < kLanes; ++k) {
            const std::size_t have = m_round + (k < m_next ? 1 : 0);
            const std::size_t want = round + (k < next ? 1 : 0);
            if (want > have) advance(m_lanes[k], 2 * (want - have));
        }
        m_round = round;
        m_next = next;
        m_pair = pair;
    }
    static void advance(Lane& lane, std::uint64_t draws) {
        apply<kM1>(power<kM1>(step1(), draws), lane.s1);
        apply<kM2>(power<kM2>(step2(), draws), lane.s2);
    }

    std::uint64_t m_seed;
    std::vector<Lane> m_lanes;
    std::size_t m_next = 0, m_round = 0, m_pair = 0;
};

// One generator serves the process: the start of its sequence is kept here up to a bound, and a
// longer request draws on past it.
class HostNormalStream {
public:
    static HostNormalStream& instance() {
        static HostNormalStream* stream = new HostNormalStream;
        return *stream;
    }

    // A buffer that starts with the first count normals of the sequence (count even): the kept
    // start itself when it holds them, so that a pricing reads them without a copy; buffers that a
    // longer request replaces stay alive with their readers.
    std::shared_ptr<const double> start(std::size_t count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (count <= m_kept) return m_start;
        const std::size_t size = count;
        std::shared_ptr<double> grown(largeBuffer(size).release(), std::default_delete<double[]>());
        std::copy(m_start.get(), m_start.get() + m_kept, grown.get());
        m_generator.fill(grown.get() + m_kept, m_kept / 2, size - m_kept);
        if (size <= kKeptNormals) {
            m_start = grown;
            m_kept = size;
        }
        return grown;
    }

private:
    // 64 MiB: a year of daily steps on 20,480 paths.
    static constexpr std::size_t kKeptNormals = std::size_t{1} << 23;

    std::mutex m_mutex;
    CurandHostMrgNormals m_generator{kLsmcSeed};
    std::shared_ptr<double> m_start; // the first m_kept normals of the seeded sequence (m_kept even)
    std::size_t m_kept = 0;
};

} // namespace
#endif

namespace {

// The normals of steps x paths daily steps (time-major) and where they lie.
struct LsmcDraws {
    std::shared_ptr<const double> shared;
    std::vector<double> own;
    const double* data() const { return shared ? shared.get() : own.data(); }
};

LsmcDraws lsmcDraws(int steps, int paths) {
    checkShape(steps, paths, nullptr);
    const std::size_t count = static_cast<std::size_t>(steps) * static_cast<std::size_t>(paths);
    LsmcDraws draws;
#if defined(KEZ_HAVE_CUDA)
    // Normals come in pairs: an odd count draws one more.
    draws.shared = HostNormalStream::instance().start(count + (count & 1U));
#else
    draws.own.resize(count + (count & 1U));
    Mrg32k3a generator(kLsmcSeed);
    for (double& z : draws.own) z = generator.NextNormal();
    draws.own.resize(count);
#endif
    return draws;
}

} // namespace

std::vector<double> LsmcNormals(int steps, int paths) {
    LsmcDraws draws = lsmcDraws(steps, paths);
    if (!draws.shared) return std::move(draws.own);
    const std::size_t count = static_cast<std::size_t>(steps) * static_cast<std::size_t>(paths);
    return std::vector<double>(draws.shared.get(), draws.shared.get() + count);
}

double RunLongstaffSchwartzCpuOnNormals(int steps, int paths, bool isPut, double strike, double dt, double spot,
                                        double rate, double carry, double vol, const std::vector<double>& normals,
                                        bool debug) {
    checkShape(steps, paths, &normals);
    if (isPut) return hostPath(steps, paths, PayoffPut{strike}, dt, spot, rate, carry, vol, normals.data(), debug);
    return hostPath(steps, paths, PayoffCall{strike}, dt, spot, rate, carry, vol, normals.data(), debug);
}

double RunLongstaffSchwartzCpu(int steps, int paths, bool isPut, double strike, double dt, double spot, double rate,
                               double carry, double vol, bool debug) {
    const LsmcDraws draws = lsmcDraws(steps, paths);
    if (isPut) return hostPath(steps, paths, PayoffPut{strike}, dt, spot, rate, carry, vol, draws.data(), debug);
    return hostPath(steps, paths, PayoffCall{strike}, dt, spot, rate, carry, vol, draws.data(), debug);
}

double RunLongstaffSchwartzEmulated(int steps, int paths, bool isPut, double strike, double dt, double spot,
                                    double rate, double carry, double vol, const std::vector<double>& normals) {
    checkShape(steps, paths, &normals);
    if (isPut) return emulatedPath(steps, paths, PayoffPut{strike}, dt, spot, rate, carry, vol, normals.data());
    return emulatedPath(steps, paths, PayoffCall{strike}, dt, spot, rate, carry, vol, normals.data());
}

double PriceAmericanLSMC(int mode, int N, bool isPut, double strike, double T, double spot, double rate,
                         double carry, double vol, bool debug) {
    requireInputs(N, T, vol, spot, strike);
    if (std::isnan(strike) || std::isnan(spot) || std::isnan(rate) || std::isnan(carry))
        return std::numeric_limits<double>::quiet_NaN();
    const bool device = HasCudaDevice();
    if (mode == 2 && !device) KEZ_FAIL_IN("kez::PriceAmericanLSMC", "No GPU Installed!");
    const int steps = static_cast<int>(T * 365.0);
    const double dt = T / steps;
    // The paths exercise from the first step on; exercising today is the holder's choice too.
    const double intrinsic = isPut ? strike - spot : spot - strike;
    if (device && (mode == -1 || mode == 2)) {
        const long long paths = static_cast<long long>(std::max(N, 10000) / 1000) * 1024;
        if (steps >= 2 && paths <= kDeviceMaxPaths) {
            checkArrays(steps, paths);
            return std::max(
                RunLongstaffSchwartzGpu(steps, static_cast<int>(paths), isPut, strike, T, spot, rate, carry, vol),
                intrinsic);
        }
    }
    const long long paths = static_cast<long long>(std::max(N, 5000) / 1000) * 1024;
    checkArrays(steps, paths);
    return std::max(RunLongstaffSchwartzCpu(steps, static_cast<int>(paths), isPut, strike, dt, spot, rate, carry, vol,
                                            debug),
                    intrinsic);
}

#if !defined(KEZ_HAVE_CUDA)
double RunLongstaffSchwartzGpu(int, int, bool, double, double, double, double, double, double) {
    KEZ_FAIL_IN("kez::RunLongstaffSchwartzGpu", "No GPU Installed!");
}
#endif

void ComputeSvd(const char* jobu, const char* jobvt, const int* m, const int* n, double* A, const int* lda, double* s,
                double* U, const int* ldu, double* VT, const int* ldvt, double* /*work*/, const int* /*lwork*/,
                int* info) {
    *info = 0;
    const int rows = *m;
    const int cols = *n;
    if (rows <= 0 || cols <= 0) return;
    Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>> a(A, rows, cols, Eigen::OuterStride<>(*lda));
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd& values = svd.singularValues();
    const int k = static_cast<int>(values.size());
    const int full = std::min(rows, cols);
    for (int i = 0; i < full; ++i) s[i] = i < k ? values[i] : 0.0;
    const char u = jobu ? jobu[0] : '\0';
    const char vt = jobvt ? jobvt[0] : '\0';
    const Eigen::MatrixXd& uMatrix = svd.matrixU();
    const Eigen::MatrixXd& vMatrix = svd.matrixV();
    auto writeU = [&](double* target, int ld, int columns) {
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                target[r + static_cast<std::size_t>(c) * ld] = c < uMatrix.cols() ? uMatrix(r, c) : 0.0;
    };
    if (u == 'A' || u == 'a') writeU(U, *ldu, rows);
    else if (u == 'S' || u == 's') writeU(U, *ldu, k);
    else if (u == 'O' || u == 'o') writeU(A, *lda, std::min(k, cols));
    const int vRows = (vt == 'A' || vt == 'a') ? cols : ((vt == 'S' || vt == 's') ? k : 0);
    for (int r = 0; r < vRows; ++r)
        for (int c = 0; c < cols; ++c)
            VT[r + static_cast<std::size_t>(c) * *ldvt] = r < vMatrix.cols() ? vMatrix(c, r) : 0.0;
}

void DumpBinaryValues(const char* name, int timestep, const double* values, int count) {
    if (name == nullptr) throw std::invalid_argument("DumpBinaryValues: name must not be null");
    checkFileNamePart(name, "DumpBinaryValues: name");
    char file[256];
    std::snprintf(file, sizeof file, "%s-%d.bin", name, timestep);
    // Beside the final name and renamed over it: a link planted under the name is replaced, not followed.
    ReplacingFile out;
    if (!out.open(file)) KEZ_FAIL_IN("kez::DumpBinaryValues", "Error cannot open file ", file);
    std::printf("> Debug info          : Writing %s to binary file %s\n", name, file);
    if (count > 0)
        out.write(reinterpret_cast<const char*>(values), static_cast<std::streamsize>(sizeof(double)) * count);
    if (!out.close()) KEZ_FAIL_IN("kez::DumpBinaryValues", "Error when dumping the binary values to ", file);
}

} // namespace kez
