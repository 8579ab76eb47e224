#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kez/engines/American.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/LeastSquaresKernels.hpp"
#include "kez/engines/LeastSquaresVanilla.hpp"
#include "kez/engines/LongstaffSchwartz.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/vol/HestonModel.hpp"
#include "support/Expect.hpp"

#if defined(KEZ_HAVE_CUDA)
#include <curand.h>
#endif

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace least_squares_monte_carlo_test {

namespace {

using namespace kez;
using kez_test::errorMessage;

void expectRelative(double actual, double expected, double tolerance) {
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected))) << "expected " << expected;
}

// --- Two-factor least squares ----------------------------------------------------------------

TEST(LeastSquaresTwoFactors, RecoversExactQuadraticAndFitsNoisyOne) {
    const std::vector<double> x = {1, 2, 3, 4, 5};
    std::vector<double> x2, exact;
    for (double v : x) {
        x2.push_back(v * v);
        exact.push_back(1 + 2 * v + 3 * v * v);
    }
    const auto b = LeastSquaresTwoFactors(exact, x, x2);
    expectRelative(b[0], 1.0, 1e-12);
    expectRelative(b[1], 2.0, 1e-12);
    expectRelative(b[2], 3.0, 1e-12);
    const auto c = LeastSquaresTwoFactors({2.0, 3.9, 8.2, 13.8, 22.1}, x, x2);
    expectRelative(c[0], 2.02, 1e-12);
    expectRelative(c[1], -1.032857142857, 1e-12);
    expectRelative(c[2], 1.007142857143, 1e-12);
    EXPECT_NE(errorMessage([&] { LeastSquaresTwoFactors({1.0}, x, x2); }), kez_test::nothingThrown);
}

// --- The moment-based regression record ------------------------------------------------------

TEST(LsmcRegressionRecord, FactorsAndProjectsTheDesignOfFivePrices) {
    const double S[5] = {80, 85, 90, 95, 99};
    const double y[5] = {20.5, 15.2, 10.9, 6.3, 2.8};
    LsmcMoments m;
    for (double s : S) m.Add(s);
    double record[kLsmcRecordSize] = {};
    LsmcRegressionRecord(m, record);
    // R: the Cholesky factor of A^T A (R00 = sqrt 5, R01 = 449 / sqrt 5, ...); R M = R^{-T}.
    const double expected[12] = {2.236067977,   200.7989044,  18134.95851,  15.19210321,
                                 2719.781417,   83.18559984,  0.4472135955, -5.910965634,
                                 95.76578764,   0.06582367076, -2.152127254, 0.0120213114};
    for (int k = 0; k < 12; ++k) expectRelative(record[k] / expected[k], 1.0, 1e-8);
    double beta[3] = {0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        double w[3];
        LsmcProjection(record, S[i], w);
        for (int j = 0; j < 3; ++j) beta[j] += w[j] * y[i];
    }
    EXPECT_NEAR(beta[0] / 132.46025922, 1.0, 1e-8);
    EXPECT_NEAR(beta[1] / -1.78615916348, 1.0, 1e-8);
    EXPECT_NEAR(beta[2] / 0.0048182330474, 1.0, 1e-8);
}

// Normal equations solved in long double by Cramer's rule, the independent reference.
std::vector<long double> normalEquations(const std::vector<double>& x, const std::vector<double>& y) {
    long double G[3][3] = {}, b[3] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long double a[3] = {1.0L, x[i], static_cast<long double>(x[i]) * x[i]};
        for (int r = 0; r < 3; ++r) {
            b[r] += a[r] * y[i];
            for (int c = 0; c < 3; ++c) G[r][c] += a[r] * a[c];
        }
    }
    auto det = [](long double M[3][3]) {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    };
    const long double d = det(G);
    std::vector<long double> out(3);
    for (int k = 0; k < 3; ++k) {
        long double H[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) H[r][c] = c == k ? b[r] : G[r][c];
        out[k] = det(H) / d;
    }
    return out;
}

TEST(LsmcRegressionRecord, RandomDesignsMatchLeastSquaresAndDegenerateOnesStayFinite) {
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> price(40.0, 160.0), noise(-5.0, 5.0);
    for (int trial = 0; trial < 20; ++trial) {
        const int n = 4 + trial * 7;
        std::vector<double> x(n), y(n);
        LsmcMoments m;
        for (int i = 0; i < n; ++i) {
            x[i] = price(engine);
            y[i] = 30.0 - 0.2 * x[i] + 0.001 * x[i] * x[i] + noise(engine);
            m.Add(x[i]);
        }
        double record[kLsmcRecordSize];
        LsmcRegressionRecord(m, record);
        double beta[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            double w[3];
            LsmcProjection(record, x[i], w);
            for (int j = 0; j < 3; ++j) beta[j] += w[j] * y[i];
        }
        const auto ref = normalEquations(x, y);
        // Compare fitted values over the range, where the coefficients' correlation cancels.
        for (double s : {50.0, 100.0, 150.0}) {
            const double fit = beta[0] + beta[1] * s + beta[2] * s * s;
            const double want = static_cast<double>(ref[0] + ref[1] * s + ref[2] * s * s);
            EXPECT_NEAR(fit, want, 1e-7 * std::max(1.0, std::fabs(want))) << "trial " << trial;
        }
    }
    // Four paths at one price: rank one. The record keeps only the lower triangle of R M, so the fit
    // is not the least-squares one there; it must stay finite and leave exercise to the payoff.
    LsmcMoments same;
    for (int i = 0; i < 4; ++i) same.Add(90.0);
    double record[kLsmcRecordSize];
    LsmcRegressionRecord(same, record);
    double beta[3] = {0, 0, 0};
    const double y[4] = {1.0, 2.0, 3.0, 6.0};
    for (double v : y) {
        double w[3];
        LsmcProjection(record, 90.0, w);
        for (int j = 0; j < 3; ++j) beta[j] += w[j] * v;
    }
    for (double b : beta) EXPECT_TRUE(std::isfinite(b));
    EXPECT_EQ(record[3], 0.0);
    EXPECT_EQ(record[5], 0.0);
}

TEST(LsmcUpdateCashflow, ExercisesOnlyAboveTheThresholdAndTheContinuation) {
    const PayoffPut put{100.0};
    const double beta[3] = {5.0, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(LsmcUpdateCashflow(put, beta, 0.5, 90.0, 4.0), 10.0);  // 10 > 2.5
    EXPECT_DOUBLE_EQ(LsmcUpdateCashflow(put, beta, 0.9, 96.0, 4.0), 3.6);   // 4 <= 4.5: keep
    const double huge[3] = {-1e9, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(LsmcUpdateCashflow(put, huge, 0.5, 100.0 - 1e-9, 4.0), 2.0); // payoff <= 1e-8
}

// --- Longstaff-Schwartz host and emulated device paths ---------------------------------------

TEST(Mrg32k3a, FirstDrawsOfTheRecursionFromSeed12345) {
    // By hand: p1 = (1403580 - 810728) * 12345 mod 4294967087 = 3023790853,
    // p2 = (527612 - 1370589) * 12345 mod 4294944443 = 2478282264, u = (p1 - p2) / (m1 + 1).
    Mrg32k3a generator(12345);
    EXPECT_DOUBLE_EQ(generator.NextUniform(), 545508589.0 / 4294967088.0);
    Mrg32k3a a(12354), b(12354);
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double z = a.NextNormal();
        EXPECT_EQ(z, b.NextNormal());
        sum += z;
        squares += z * z;
    }
    EXPECT_NEAR(sum / 200000, 0.0, 0.01);
    EXPECT_NEAR(squares / 200000, 1.0, 0.01);
}

TEST(LongstaffSchwartz, HostPathPricesTheAtTheMoneyPut) {
    const double price = PriceAmericanLSMC(0, 10000, true, 100.0, 1.0, 100.0, 0.05, 0.05, 0.2);
    // True American value (fine binomial lattice): 6.0900736382.
    EXPECT_NEAR(price, 6.0900736382, 0.25);
#if defined(KEZ_HAVE_CUDA)
    EXPECT_NEAR(price, 6.1767645740, 1e-7);
    EXPECT_NEAR(PriceAmericanLSMC(0, 5000, true, 100.0, 1.5 / 365.0, 100.0, 0.05, 0.05, 0.2), 0.4927210292, 1e-7);
#endif
    EXPECT_EQ(price, PriceAmericanLSMC(1, 10000, true, 100.0, 1.0, 100.0, 0.05, 0.05, 0.2));
}

TEST(LongstaffSchwartz, OneStepIsTheDiscountedMeanPayoff) {
    const double T = 1.5 / 365.0;
    const double price = PriceAmericanLSMC(0, 5000, true, 100.0, T, 100.0, 0.05, 0.05, 0.2);
    // 5120 paths: within a few standard errors (about 0.011) of the European value.
    EXPECT_NEAR(price, BlackScholesPut(100.0, 100.0, 0.05, 0.05, 0.2, T, T), 0.05);
}

TEST(LongstaffSchwartz, CarryDrivesTheAssetAndRateDiscounts) {
    // A call with carry below the rate gains nothing from early exercise when carry >= rate; with
    // carry = rate it is worth the European price (Black-Scholes with cost of carry b).
    const double call = PriceAmericanLSMC(0, 20000, false, 100.0, 0.5, 100.0, 0.03, 0.03, 0.25);
    EXPECT_NEAR(call, BlackScholesCall(100.0, 100.0, 0.03, 0.03, 0.25, 0.5, 0.5), 0.2);
    const double fx = PriceAmericanLSMC(0, 20000, false, 100.0, 0.5, 100.0, 0.05, 0.08, 0.25);
    EXPECT_NEAR(fx, BlackScholesCall(100.0, 100.0, 0.05, 0.08, 0.25, 0.5, 0.5), 0.2);
}

TEST(LongstaffSchwartz, NormalsAreTheStartOfOneSequenceWhateverTheOrderAndThread) {
    // The process keeps one generator: every request, long or short, from any thread, in any order,
    // must see the same sequence from its start, also past the part the process keeps (about 8.4
    // million normals) and after a longer request has drawn beyond it.
    const std::vector<std::pair<int, int>> shapes = {{7, 1001}, {3, 5},       {1, 9},        {2, 4096},
                                                     {1, 9000001}, {3, 1365}, {1, 8500000}, {5, 3}};
    std::vector<std::vector<double>> got(shapes.size());
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < 4; ++k)
        workers.emplace_back([&, k] { got[k] = LsmcNormals(shapes[k].first, shapes[k].second); });
    for (auto& worker : workers) worker.join();
    for (std::size_t k = 4; k < shapes.size(); ++k) got[k] = LsmcNormals(shapes[k].first, shapes[k].second);
    const std::vector<double>& longest = got[4];
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        ASSERT_EQ(got[k].size(), static_cast<std::size_t>(shapes[k].first) * shapes[k].second);
        EXPECT_TRUE(std::equal(got[k].begin(), got[k].end(), longest.begin())) << "request " << k;
    }
}

#if defined(KEZ_HAVE_CUDA)
TEST(LongstaffSchwartz, NormalsAreTheDeviceLibraryHostSequence) {
    // The device library's own host MRG32k3a generator, seeded with 12354, is the reference: bit for
    // bit over several rounds of its lanes and past the part the process keeps.
    const std::size_t count = 8500002;
    std::vector<double> reference(count);
    curandGenerator_t generator;
    ASSERT_EQ(curandCreateGeneratorHost(&generator, CURAND_RNG_PSEUDO_MRG32K3A), CURAND_STATUS_SUCCESS);
    ASSERT_EQ(curandSetPseudoRandomGeneratorSeed(generator, 12354ULL), CURAND_STATUS_SUCCESS);
    ASSERT_EQ(curandGenerateNormalDouble(generator, reference.data(), 2 * 81920 * 3 + 10, 0.0, 1.0),
              CURAND_STATUS_SUCCESS);
    ASSERT_EQ(curandGenerateNormalDouble(generator, reference.data() + 2 * 81920 * 3 + 10,
                                         count - (2 * 81920 * 3 + 10), 0.0, 1.0),
              CURAND_STATUS_SUCCESS);
    curandDestroyGenerator(generator);
    for (const std::pair<int, int>& shape : {std::make_pair(3, 163847), std::make_pair(1, 8500001),
                                             std::make_pair(2, 4250001)}) {
        const std::vector<double> ours = LsmcNormals(shape.first, shape.second);
        const auto differ = std::mismatch(ours.begin(), ours.end(), reference.begin());
        EXPECT_EQ(differ.first, ours.end()) << shape.first << " x " << shape.second << ": first difference at "
                                            << (differ.first - ours.begin());
    }
}
#endif

TEST(LongstaffSchwartz, EmulatedDeviceAgreesWithHostOnTheSameNormals) {
    const int steps = 365, paths = 10240;
    const auto normals = LsmcNormals(steps, paths);
    const double dt = 1.0 / steps;
    for (bool put : {true, false}) {
        const double host = RunLongstaffSchwartzCpuOnNormals(steps, paths, put, 100.0, dt, 100.0, 0.05, 0.02, 0.2,
                                                             normals);
        const double device = RunLongstaffSchwartzEmulated(steps, paths, put, 100.0, dt, 100.0, 0.05, 0.02, 0.2,
                                                           normals);
        EXPECT_NEAR(device, host, 1e-3) << (put ? "put" : "call");
    }
}

TEST(LongstaffSchwartz, StepWithThreeInTheMoneyPathsIsOnlyDiscounted) {
    // Two steps, 8 paths, vol tiny: at step 0 paths 0..2 sit below the strike (in the money) and
    // five above; an exercise there would pay more than the discounted expiry payoff.
    const int steps = 2, paths = 8;
    std::vector<double> z(steps * paths, 0.0);
    const double vol = 0.01, dt = 1.0;
    for (int i = 0; i < 3; ++i) z[i] = -30.0; // deep in the money at step 0
    for (int i = 3; i < paths; ++i) z[i] = 10.0;
    for (int i = 0; i < 3; ++i) z[paths + i] = 60.0; // back out of the money at expiry
    for (int i = 3; i < paths; ++i) z[paths + i] = -20.0; // into the money at expiry
    const double r = 0.05, disc = std::exp(-r * dt);
    double expiry = 0.0;
    for (int i = 0; i < paths; ++i) {
        const double S = 100.0 * std::exp((0.0 - 0.5 * vol * vol) * 2.0 + vol * (z[i] + z[paths + i]));
        expiry += std::max(100.0 - S, 0.0);
    }
    const double european = expiry * disc * disc / paths;
    EXPECT_NEAR(RunLongstaffSchwartzCpuOnNormals(steps, paths, true, 100.0, dt, 100.0, r, 0.0, vol, z), european,
                1e-12);
    EXPECT_NEAR(RunLongstaffSchwartzEmulated(steps, paths, true, 100.0, dt, 100.0, r, 0.0, vol, z), european, 1e-12);
}

TEST(LongstaffSchwartz, DeviceFailuresRaiseRatherThanEndTheProcess) {
    EXPECT_NE(errorMessage([] { RunLongstaffSchwartzGpu(1, 1024, true, 100, 1.0 / 365, 100, 0.05, 0.05, 0.2); })
                  .find("at least 2 steps"),
              std::string::npos);
    EXPECT_NE(errorMessage([] { RunLongstaffSchwartzGpu(10, 2000000, true, 100, 0.1, 100, 0.05, 0.05, 0.2); })
                  .find("1048576"),
              std::string::npos);
    if (HasCudaDevice()) return;
    const std::string text =
        errorMessage([] { RunLongstaffSchwartzGpu(10, 1024, true, 100, 10.0 / 365, 100, 0.05, 0.05, 0.2); });
#if defined(KEZ_HAVE_CUDA)
    EXPECT_EQ(text.rfind("CUDA Error at line ", 0), 0U) << text;
#else
    EXPECT_EQ(text, "No GPU Installed!");
#endif
}

TEST(LongstaffSchwartz, BadInputIsRefusedByName) {
    if (!HasCudaDevice()) {
        EXPECT_EQ(errorMessage([] { PriceAmericanLSMC(2, 10000, true, 100, 1, 100, 0.05, 0.05, 0.2); }),
                  "No GPU Installed!");
    }
    EXPECT_NE(errorMessage([] { PriceAmericanLSMC(0, 0, true, 100, 1, 100, 0.05, 0.05, 0.2); }).find("N"),
              std::string::npos);
    EXPECT_NE(errorMessage([] { PriceAmericanLSMC(0, 100, true, 100, 0, 100, 0.05, 0.05, 0.2); }).find("T"),
              std::string::npos);
    EXPECT_NE(errorMessage([] { PriceAmericanLSMC(0, 100, true, 100, 1, 100, 0.05, 0.05, -0.2); }).find("vol"),
              std::string::npos);
    EXPECT_NE(errorMessage([] { PriceAmericanLSMC(0, 100, true, 100, 1, 100, 0.05, 0.05, std::nan("")); })
                  .find("vol"),
              std::string::npos);
    EXPECT_NE(errorMessage([] { PriceAmericanLSMC(0, 100, true, 100, 0.5 / 365, 100, 0.05, 0.05, 0.2); })
                  .find("T"),
              std::string::npos);
    EXPECT_EQ(errorMessage([] { PriceAmericanLSMC(0, 2000000000, true, 100, 30, 100, 0.05, 0.05, 0.2); }),
              std::string("LSMC: 10950 steps x 2048000000 paths exceed the memory limit"));
    EXPECT_TRUE(std::isnan(PriceAmericanLSMC(0, 100, true, std::nan(""), 0.1, 100, 0.05, 0.05, 0.2)));
}

// --- Slot 6: the option family's least-squares Monte Carlo -------------------------------------

TEST(AmericanLeastSquares, PutNearTheLatticeValueAndCallNearEuropean) {
    const AmericanPut put(0.05, 100.0, 1.0, 0.2, 100.0, 0.0, 100);
    const double price = put.PriceAmericanOptionWithLeastSquaresMonteCarlo(10000);
    EXPECT_NEAR(price, 6.0900736382, 0.2);
    EXPECT_EQ(price, put.PriceAmericanOptionWithLeastSquaresMonteCarlo(10000));
    // Without a yield an American call is worth its European value.
    const AmericanCall call(0.05, 100.0, 1.0, 0.2, 100.0, 0.0, 100);
    EXPECT_NEAR(call.PriceAmericanOptionWithLeastSquaresMonteCarlo(10000),
                BlackScholesCall(100.0, 100.0, 0.05, 0.05, 0.2, 1.0, 1.0), 0.35);
    // Deep out of the money: no path ever comes into the money before expiry worth exercising.
    const AmericanPut far(0.05, 20.0, 0.1, 0.1, 100.0, 0.0, 100);
    EXPECT_EQ(far.PriceAmericanOptionWithLeastSquaresMonteCarlo(1000), 0.0);
    EXPECT_NE(errorMessage([&] { put.PriceAmericanOptionWithLeastSquaresMonteCarlo(0); }), kez_test::nothingThrown);
    const AmericanPut nan(0.05, std::nan(""), 1.0, 0.2, 100.0, 0.0, 100);
    EXPECT_TRUE(std::isnan(nan.PriceAmericanOptionWithLeastSquaresMonteCarlo(100)));
}

// --- The vanilla option's regression branch ---------------------------------------------------

const std::vector<std::vector<double>> kEightPaths = {
    {100, 98, 96, 99},  {100, 103, 107, 110}, {100, 95, 90, 88}, {100, 101, 97, 95},
    {100, 97, 99, 104}, {100, 92, 94, 91},    {100, 99, 93, 97}, {100, 104, 101, 96}};

TEST(LeastSquaresBackwardInduction, EightGivenPaths) {
    EXPECT_NEAR(LeastSquaresBackwardInduction(kEightPaths, 100, 0.05, 0.75, 3, 8, "put"), 4.5282401458, 1e-9);
    EXPECT_NEAR(LeastSquaresBackwardInduction(kEightPaths, 100, 0.05, 0.75, 3, 8, "Call"), 4.5282401458, 1e-9);
    std::vector<std::vector<double>> cut;
    for (const auto& p : kEightPaths) cut.push_back({p.front(), p.back()});
    EXPECT_NEAR(LeastSquaresBackwardInduction(cut, 100, 0.05, 0.75, 1, 8, "put"), 4.0935762753, 1e-9);
    // Two identical sets average to the value of one.
    HestonPaths sets{kEightPaths, kEightPaths};
    EXPECT_NEAR(PriceAmericanLeastSquaresOnPathSets(sets, 100, 0.05, 0.75, 3, 8, "put"), 4.5282401458, 1e-9);
}

TEST(LeastSquaresBackwardInduction, RefusesShortPathSetsAndZeroPaths) {
    HestonPaths empty;
    EXPECT_EQ(errorMessage([&] { PriceAmericanLeastSquaresOnPathSets(empty, 100, 0.05, 0.75, 3, 8, "put"); }),
              "LocalVol returned 0 paths, 8 needed");
    HestonPaths shortSecond{kEightPaths, {kEightPaths.begin(), kEightPaths.begin() + 5}};
    EXPECT_EQ(errorMessage([&] { PriceAmericanLeastSquaresOnPathSets(shortSecond, 100, 0.05, 0.75, 3, 8, "put"); }),
              "LocalVol returned 5 paths, 8 needed");
    EXPECT_NE(errorMessage([&] { PriceAmericanLeastSquaresOnPathSets(HestonPaths{kEightPaths, kEightPaths}, 100, 0.05, 0.75, 4, 8, "put"); }),
              kez_test::nothingThrown);
    EXPECT_NE(errorMessage([] { LsmcAmericanConstantVol(100, 100, 0.05, 0.0, 0.2, 1.0, 500, 0, "put"); }),
              kez_test::nothingThrown);
}

TEST(LsmcAmericanConstantVol, SeededNearTheLatticeAndEuropeanForOneStep) {
    const double a = LsmcAmericanConstantVol(100, 100, 0.05, 0.0, 0.2, 1.0, 100, 10000, "put");
    EXPECT_EQ(a, LsmcAmericanConstantVol(100, 100, 0.05, 0.0, 0.2, 1.0, 100, 10000, "put"));
    EXPECT_NEAR(a, 6.0900736382, 0.25);
    const double european = LsmcAmericanConstantVol(100, 100, 0.05, 0.02, 0.2, 1.0, 1, 20000, "call");
    EXPECT_NEAR(european, BlackScholesCall(100, 100, 0.05, 0.03, 0.2, 1.0, 1.0), 0.3);
}

// The regressions exercise from the first step on: a put deep enough to be exercised today came out
// below its intrinsic value (K 101.4175, S 100, r 8.5 %, q -0.16 %, sigma 1.61 %, 79 days, 50 steps:
// 1.3826 where the peer's American tree, QuantLib Leisen-Reimer 2001 steps, gives 1.4175, the
// intrinsic value). Deep puts at a high rate are worth their intrinsic value (peer: 40.0).
TEST(LeastSquaresAmerican, NeverBelowTheIntrinsicValue) {
    EXPECT_NEAR(LsmcAmericanConstantVol(100, 101.4175, 0.085, -0.0016, 0.0161, 79 / 365.0, 50, 2000, "put"), 1.4175,
                1e-9);
    EXPECT_GE(LsmcAmericanConstantVol(100, 140, 0.12, 0.0, 0.25, 0.4, 50, 2000, "put"), 40.0);
    EXPECT_GE(AmericanPut(0.12, 140, 0.4, 0.25, 100, 0.0, 100).PriceAmericanOptionWithLeastSquaresMonteCarlo(2000),
              40.0);
    EXPECT_GE(PriceAmericanLSMC(0, 1000, true, 140, 0.4, 100, 0.12, 0.12, 0.25), 40.0);
    EXPECT_GE(AmericanCall(0.01, 60, 0.4, 0.25, 100, 0.2, 100).PriceAmericanOptionWithLeastSquaresMonteCarlo(2000),
              40.0);
}

// The flat-volatility pricer keeps fitted continuation values; the quadratic fitted over a spot at
// 186 % volatility ran far past the spot: a call struck at 0.577 (S 100, r 7.05 %, q 13.0 %, 782 days)
// came out near 460, above the spot that bounds any call. The peer's American tree (QuantLib
// Leisen-Reimer, 1001 steps) gives 99.4228, its intrinsic value.
TEST(LeastSquaresAmerican, FittedContinuationStaysWithinTheOptionsBounds) {
    const double v = LsmcAmericanConstantVol(100, 0.5772050241432797, 0.07045087092055045, 0.1300740607662801,
                                             1.8579548543879838, 782 / 365.0, 50, 2000, "call");
    EXPECT_LE(v, 100.0);
    EXPECT_NEAR(v, 99.42279497585672, 1e-6);
}

// The debug dump writes "<name>-<step>.bin" in the working directory: a link planted there under that
// name is replaced, and a name that could leave the folder is refused.
TEST(LongstaffSchwartz, DebugDumpReplacesAPlantedLinkAndRefusesNamesThatLeave) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kez_lsmc_dump_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "cwd");
    std::ofstream(dir / "outside.bin") << "keep";
    fs::create_symlink(dir / "outside.bin", dir / "cwd" / "paths-3.bin");
    const fs::path old = fs::current_path();
    fs::current_path(dir / "cwd");
    const double values[2] = {1.5, -2.25};
    testing::internal::CaptureStdout();
    DumpBinaryValues("paths", 3, values, 2);
    for (const char* name : {"../paths", "a/b", "new\nline"})
        EXPECT_THROW(DumpBinaryValues(name, 3, values, 2), std::invalid_argument) << name;
    testing::internal::GetCapturedStdout();
    fs::current_path(old);
    std::ifstream outside(dir / "outside.bin");
    std::string kept;
    outside >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "cwd" / "paths-3.bin"));
    std::ifstream dumped(dir / "cwd" / "paths-3.bin", std::ios::binary);
    double back[3] = {0, 0, 0};
    dumped.read(reinterpret_cast<char*>(back), sizeof back);
    EXPECT_EQ(dumped.gcount(), static_cast<std::streamsize>(2 * sizeof(double)));
    EXPECT_EQ(back[0], 1.5);
    EXPECT_EQ(back[1], -2.25);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cwd"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

} // namespace

}  // namespace least_squares_monte_carlo_test
}  // namespace
