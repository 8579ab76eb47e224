#include "kez/engines/LongstaffSchwartz.hpp"

#include <Eigen/Dense>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/LeastSquaresKernels.hpp"

#if defined(KEZ_HAVE_CUDA)
#include <curand.h>
#endif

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

// Rows 0 .. steps - 2 hold the prices at (t + 1) dt; the last row the payoff at expiry.
template <class Payoff>
std::vector<double> buildPaths(int steps, int paths, const Payoff& payoff, double dt, double spot, double carry,
                               double vol, const std::vector<double>& normals) {
    std::vector<double> matrix(static_cast<std::size_t>(steps) * paths);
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
                double vol, const std::vector<double>& normals, bool debug) {
    std::vector<double> matrix = buildPaths(steps, paths, payoff, dt, spot, carry, vol, normals);
    double* cash = matrix.data() + static_cast<std::size_t>(steps - 1) * paths;
    const double disc = std::exp(-rate * dt);
    std::vector<double> A(static_cast<std::size_t>(paths) * 3);
    std::vector<double> U(static_cast<std::size_t>(paths) * 3);
    std::vector<double> prices(paths);
    std::vector<double> flows(paths);
    std::vector<int> itm(paths);
    double s[3];
    double VT[9];
    for (int t = steps - 2; t >= 0; --t) {
        const double* row = matrix.data() + static_cast<std::size_t>(t) * paths;
        int count = 0;
        for (int i = 0; i < paths; ++i)
            if (payoff.InTheMoney(row[i])) itm[count++] = i;
        if (count < kLsmcMinInTheMoney) {
            for (int i = 0; i < paths; ++i) cash[i] *= disc;
            continue;
        }
        for (int k = 0; k < count; ++k) {
            const double S = row[itm[k]];
            prices[k] = S;
            flows[k] = cash[itm[k]];
            A[k] = 1.0;
            A[paths + k] = S;
            A[2 * static_cast<std::size_t>(paths) + k] = S * S;
        }
        if (debug) DumpBinaryValues("paths", t, prices.data(), count);
        const int n = 3;
        const int ldvt = 3;
        const int lwork = paths + 9;
        int info = 0;
        ComputeSvd("S", "S", &count, &n, A.data(), &paths, s, U.data(), &paths, VT, &ldvt, nullptr, &lwork, &info);
        if (info != 0) KEZ_FAIL_IN("kez::RunLongstaffSchwartzCpu", "LAPACK error at line ", __LINE__, ": ", info);
        if (debug)
            std::printf("> Debug info          : Timestep=%3d, svd0=%.8lf svd1=%.8lf svd2=%.8lf\n", t, s[0], s[1], s[2]);
        // beta = V diag(1 / s) U^T y, with 0 for singular values below 1e-12.
        double uy[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 3; ++k) {
            const double* column = U.data() + static_cast<std::size_t>(k) * paths;
            double sum = 0.0;
            for (int j = 0; j < count; ++j) sum += column[j] * flows[j];
            uy[k] = std::fabs(s[k]) < 1e-12 ? 0.0 : sum / s[k];
        }
        double beta[3];
        for (int j = 0; j < 3; ++j) beta[j] = VT[0 + 3 * j] * uy[0] + VT[1 + 3 * j] * uy[1] + VT[2 + 3 * j] * uy[2];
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
                    double vol, const std::vector<double>& normals) {
    std::vector<double> matrix = buildPaths(steps, paths, payoff, dt, spot, carry, vol, normals);
    double* cash = matrix.data() + static_cast<std::size_t>(steps - 1) * paths;
    const double disc = std::exp(-rate * dt);
    double record[kLsmcRecordSize] = {};
    for (int t = steps - 2; t >= 0; --t) {
        const double* row = matrix.data() + static_cast<std::size_t>(t) * paths;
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

// The device library's host generator spends over a second laying out its states each time it is
// seeded, whatever the count drawn, while drawing on from where it stopped is cheap and gives the
// same numbers however the draws are split. So one generator serves the process: seeded once, it
// hands out the start of its sequence, kept here up to a bound, and draws on past it. Only a
// request beyond the bound after an even longer one reseeds.
class HostNormalStream {
public:
    static HostNormalStream& instance() {
        // Never destroyed: the device library may be gone by the time static objects are.
        static HostNormalStream* stream = new HostNormalStream;
        return *stream;
    }

    void fill(double* out, std::size_t count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_generator) {
            check(curandCreateGeneratorHost(&m_generator, CURAND_RNG_PSEUDO_MRG32K3A), __LINE__);
            reseed();
        }
        std::size_t have = std::min(count, m_start.size());
        if (count > have && m_drawn != m_start.size()) {
            reseed();
            have = 0;
        }
        std::copy(m_start.begin(), m_start.begin() + static_cast<std::ptrdiff_t>(have), out);
        if (count == have) return;
        const curandStatus_t status = curandGenerateNormalDouble(m_generator, out + have, count - have, 0.0, 1.0);
        if (status != CURAND_STATUS_SUCCESS) {
            // Where the generator stands after a failed draw is unknown: start again next time.
            m_drawn = std::numeric_limits<std::size_t>::max();
            check(status, __LINE__);
        }
        m_drawn = count;
        const std::size_t keep = std::min(count, kKeptNormals);
        if (keep > m_start.size()) m_start.insert(m_start.end(), out + m_start.size(), out + keep);
    }

private:
    // 64 MiB: a year of daily steps on 20,480 paths.
    static constexpr std::size_t kKeptNormals = std::size_t{1} << 23;

    void reseed() {
        m_start.clear();
        m_drawn = std::numeric_limits<std::size_t>::max();
        check(curandSetPseudoRandomGeneratorSeed(m_generator, kLsmcSeed), __LINE__);
        check(curandSetGeneratorOffset(m_generator, 0), __LINE__);
        m_drawn = 0;
    }

    static void check(curandStatus_t status, int line) {
        if (status == CURAND_STATUS_SUCCESS) return;
        KEZ_FAIL_IN("kez::RunLongstaffSchwartzCpu", "CURAND Error at line ", line, " in ", __FILE__, ": ",
                    static_cast<int>(status));
    }

    std::mutex m_mutex;
    curandGenerator_t m_generator = nullptr;
    std::vector<double> m_start; // the first m_start.size() normals of the seeded sequence
    std::size_t m_drawn = 0;     // normals drawn since the last seeding
};

} // namespace
#endif

std::vector<double> LsmcNormals(int steps, int paths) {
    checkShape(steps, paths, nullptr);
    const std::size_t count = static_cast<std::size_t>(steps) * static_cast<std::size_t>(paths);
    // Normals come in pairs: an odd count draws one more.
    std::vector<double> normals(count + (count & 1U));
#if defined(KEZ_HAVE_CUDA)
    HostNormalStream::instance().fill(normals.data(), normals.size());
#else
    Mrg32k3a generator(kLsmcSeed);
    for (double& z : normals) z = generator.NextNormal();
#endif
    normals.resize(count);
    return normals;
}

double RunLongstaffSchwartzCpuOnNormals(int steps, int paths, bool isPut, double strike, double dt, double spot,
                                        double rate, double carry, double vol, const std::vector<double>& normals,
                                        bool debug) {
    checkShape(steps, paths, &normals);
    if (isPut) return hostPath(steps, paths, PayoffPut{strike}, dt, spot, rate, carry, vol, normals, debug);
    return hostPath(steps, paths, PayoffCall{strike}, dt, spot, rate, carry, vol, normals, debug);
}

double RunLongstaffSchwartzCpu(int steps, int paths, bool isPut, double strike, double dt, double spot, double rate,
                               double carry, double vol, bool debug) {
    const std::vector<double> normals = LsmcNormals(steps, paths);
    return RunLongstaffSchwartzCpuOnNormals(steps, paths, isPut, strike, dt, spot, rate, carry, vol, normals, debug);
}

double RunLongstaffSchwartzEmulated(int steps, int paths, bool isPut, double strike, double dt, double spot,
                                    double rate, double carry, double vol, const std::vector<double>& normals) {
    checkShape(steps, paths, &normals);
    if (isPut) return emulatedPath(steps, paths, PayoffPut{strike}, dt, spot, rate, carry, vol, normals);
    return emulatedPath(steps, paths, PayoffCall{strike}, dt, spot, rate, carry, vol, normals);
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
