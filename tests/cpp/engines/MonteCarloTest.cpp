#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kez/engines/Asian.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/European.hpp"
#include "kez/engines/GBM.hpp"
#include "kez/engines/GpuKernels.hpp"
#include "kez/engines/GpuPricer.hpp"
#include "kez/engines/MersenneTwister.hpp"
#include "kez/engines/MonteCarloBase.hpp"
#include "kez/engines/MonteCarloThreads.hpp"
#include "support/Expect.hpp"
#include "support/ScopedEnv.hpp"

#if defined(KEZ_HAVE_CUDA)
#include <curand.h>
#endif

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace monte_carlo_test {

namespace {

using namespace kez;

const double kNaN = std::nan("");

// ---------------------------------------------------------------- random sources

TEST(MersenneTwister, PublishedOutputsAndSelfSeeding) {
    // MT19937 with the default seed 5489: the published first outputs.
    MersenneTwister unseeded, seeded;
    seeded.Seed(5489U);
    EXPECT_FALSE(unseeded.Seeded());
    EXPECT_EQ(unseeded.NextUInt32(), 3499211612U);
    EXPECT_EQ(seeded.NextUInt32(), 3499211612U);
    EXPECT_EQ(unseeded.NextUInt32(), 581869302U);
    // The 10000th output of the default-seeded generator, which the C++ standard fixes.
    MersenneTwister g;
    std::uint32_t x = 0;
    for (int i = 0; i < 10000; ++i) x = g.NextUInt32();
    EXPECT_EQ(x, 4123659995U);
    for (int i = 0; i < 100000; ++i) {
        const double u = g.NextOpenUniform();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(NormalPolarGenerator, ReferenceDrawsCopiesAndCache) {
    NormalPolarGenerator g;
    g.Seed(1835156588U);
    const double expected[] = {-0.109656900737248, -1.991136075406751, -0.446510517429575, -0.937083832577349};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(g.Next(), expected[i], 1e-14) << i;
        EXPECT_EQ(g.HasCached(), i % 2 == 0) << i;
    }
    NormalPolarGenerator copy = g;
    for (int i = 0; i < 7; ++i) g.Next();
    NormalPolarGenerator copyAfterOdd = g;
    for (int i = 0; i < 7; ++i) copy.Next();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(g.Next(), copy.Next());
    for (int i = 0; i < 20; ++i) copyAfterOdd.Next();
    EXPECT_EQ(g.Next(), copyAfterOdd.Next());
    // Unseeded: as if seeded with 5489.
    NormalPolarGenerator unseeded, seeded5489;
    seeded5489.Seed(5489U);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(unseeded.Next(), seeded5489.Next());
}

TEST(RandomStandardNormal, MomentsOfFreshDraws) {
    const int n = 200000;
    double sum = 0.0, sumSq = 0.0;
    for (int i = 0; i < n; ++i) {
        const double z = RandomStandardNormal();
        sum += z;
        sumSq += z * z;
    }
    EXPECT_NEAR(sum / n, 0.0, 5.0 / std::sqrt(n));
    EXPECT_NEAR(sumSq / n, 1.0, 5.0 * std::sqrt(2.0 / n));
}

// ---------------------------------------------------------------- simulator and payoffs

TEST(GBM, ZeroVolatilityGrowsByTheDriftAndCopiesRepeat) {
    GBM flat(0.03, 0.0, 1.0 / 365.0, 7U);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flat.NextGrowth(), std::exp(0.03 / 365.0));
    GBM g(0.01, 0.3, 1.0 / 365.0, 1835156588U);
    GBM copy = g;
    NormalPolarGenerator z;
    z.Seed(1835156588U);
    const double growth = std::exp((0.01 - 0.045) / 365.0), vol = 0.3 * std::sqrt(1.0 / 365.0);
    for (int i = 0; i < 6; ++i) {
        const double expected = growth * std::exp(vol * z.Next());
        EXPECT_DOUBLE_EQ(g.NextGrowth(), expected);
        EXPECT_EQ(copy.NextGrowth(), expected);
    }
}

TEST(PayoffFunctions, LevelConditionsAndNaN) {
    EXPECT_EQ(CallPayoffAbove(110, 100, 110, true), 10.0);
    EXPECT_EQ(CallPayoffAbove(110, 100, 110, false), 0.0);
    EXPECT_EQ(CallPayoffAbove(110.0000001, 100, 110, false), 110.0000001 - 100);
    EXPECT_EQ(PutPayoffAbove(90, 100, 80, false), 10.0);
    EXPECT_EQ(PutPayoffBelow(90, 100, 90, false), 0.0);
    EXPECT_EQ(PutPayoffBelow(90, 100, 90, true), 10.0);
    EXPECT_EQ(CallPayoffBelow(120, 100, 130, false), 20.0);
    EXPECT_EQ(AssetPayoffAbove(5, 5), 5.0);
    EXPECT_EQ(AssetPayoffBelow(5, 5), 5.0);
    EXPECT_EQ(AssetPayoffBelow(6, 5), 0.0);
    EXPECT_EQ(ScaledDifferencePayoff(3, 1, 2), 0.0);
    EXPECT_EQ(ScaledDifferencePayoff(3, 1, -2), 4.0);
    EXPECT_TRUE(std::isnan(CallPayoffAbove(kNaN, 100, 90, true)));
    EXPECT_TRUE(std::isnan(AssetPayoffAbove(kNaN, 1)));
    EXPECT_TRUE(std::isnan(ScaledDifferencePayoff(kNaN, 1, 1)));
    EXPECT_TRUE(std::isnan(EuropeanPay(100, true)(kNaN)));
    EXPECT_TRUE(std::isnan(EuropeanPay(kNaN, false)(100)));
}

// ---------------------------------------------------------------- Monte Carlo engine base

TEST(MonteCarloBase, ReferenceNormalsAndCumulativeEstimate) {
    SingleCumulativeMC engine(100, 2, 100, 0.5, 4, 0.03, 0.01, 0.2, 4.0 / 365.0, 3);
    const double normals[] = {-0.146381781189722, 0.134529658472327, -1.871384310410602, 0.460650182383063};
    for (double z : normals) EXPECT_NEAR(engine.NextNormal(), z, 1e-14);

    SingleCumulativeMC fresh(100, 2, 100, 0.5, 4, 0.03, 0.01, 0.2, 4.0 / 365.0, 3);
    SingleCumulativeMC twin(100, 2, 100, 0.5, 4, 0.03, 0.01, 0.2, 4.0 / 365.0, 3);
    const double first = fresh.Price();
    EXPECT_NEAR(first, 1.332895049219601, 1e-12);
    EXPECT_EQ(twin.Price(), first);
    // The payoff counts fixings, so estimates are multiples of amount * notional * disc / 3: the
    // second pricing draws new paths yet again totals 4 fixings above the level; the third does not.
    const std::vector<double> firstPath = SingleCumulativeMC(100, 2, 100, 0.5, 4, 0.03, 0.01, 0.2, 4.0 / 365.0, 3).SimulatePath();
    std::unique_ptr<OptionBase> clone = fresh.Clone();
    const double second = fresh.Price();
    EXPECT_EQ(second, first);
    EXPECT_EQ(clone->Price(), second);
    const double third = fresh.Price();
    EXPECT_NEAR(third, 7.0 / 3.0 * std::exp(-0.03 * 4.0 / 365.0), 1e-12);
    EXPECT_EQ(clone->Price(), third);
    EXPECT_NE(fresh.SimulatePath(), firstPath);
}

TEST(MonteCarloBase, DeterministicPathsAndLevelsExactlyOn) {
    // sigma 0: S_i = spot exp((rd - rf) i dt); rd - rf = 0.02 over 10 steps of 0.1 years.
    const double spot = 100, dt = 0.1;
    int above = 0;
    for (int i = 1; i <= 10; ++i) above += spot * std::exp(0.02 * i * dt) > 101.0;
    SingleCumulativeMC single(spot, 3, 101.0, 0.25, 10, 0.05, 0.03, 0.0, 1.0, 5);
    EXPECT_NEAR(single.Price(), 0.25 * 3 * above * std::exp(-0.05), 1e-12);
    // Zero drift and volatility: every fixing is on the level and pays nothing.
    SingleCumulativeMC onLevel(100, 1, 100, 1, 10, 0.02, 0.02, 0.0, 1.0, 5);
    EXPECT_EQ(onLevel.Price(), 0.0);
    DoubleCumulativeMC onEither(100, 1, 100, 100, 1, 1, 10, 0.02, 0.02, 0.0, 1.0, 5);
    EXPECT_EQ(onEither.Price(), 0.0);
    // Below 99 never, above 100.5 from step 3 on (100 e^0.002 i > 100.5 for i >= 3).
    DoubleCumulativeMC band(100, 2, 99, 100.5, 5, 7, 10, 0.03, 0.01, 0.0, 1.0, 4);
    EXPECT_NEAR(band.Price(), 8 * 7 * 2 * std::exp(-0.03), 1e-12);
    EXPECT_EQ(SingleCumulativeMC(100, 1, 90, 1, 0, 0.02, 0.0, 0.2, 1.0, 5).Price(), 0.0);
}

TEST(MonteCarloBase, BadInput) {
    EXPECT_EQ(kez_test::errorMessage([] { SingleCumulativeMC(100, 1, 90, 1, 4, 0.02, 0.0, 0.2, 1.0, 0).Price(); }),
              "\n\t illegal number of simulations ");
    EXPECT_THROW(SingleCumulativeMC(100, 1, 90, 1, -4, 0.02, 0.0, 0.2, 1.0, 5).Price(), Error);
    EXPECT_TRUE(std::isnan(SingleCumulativeMC(kNaN, 1, 90, 1, 4, 0.02, 0.0, 0.2, 1.0, 5).Price()));
    EXPECT_TRUE(std::isnan(DoubleCumulativeMC(100, 1, 90, 110, 1, 1, 4, 0.02, 0.0, kNaN, 1.0, 5).Price()));
    EXPECT_TRUE(std::isnan(SingleCumulativeMC(100, 1, kNaN, 1, 4, 0.02, 0.0, 0.2, 1.0, 5).Price()));
}

// ---------------------------------------------------------------- threads

TEST(MonteCarloThreads, WorkerCounts) {
    struct Case {
        int paths, hardware, workers, perWorker;
    };
    for (const Case& c : {Case{100, 8, 4, 25}, Case{1000, 16, 16, 62}, Case{25, 8, 1, 25}, Case{26, 8, 2, 13},
                          Case{1, 0, 1, 1}, Case{1000, 0, 2, 500}, Case{2000000000, 8, 8, 250000000}}) {
        const int w = mc::WorkerCount(c.paths, c.hardware);
        EXPECT_EQ(w, c.workers) << c.paths << " " << c.hardware;
        EXPECT_EQ(c.paths / w, c.perWorker);
    }
    EXPECT_EQ(mc::WorkerSeed(5U, 0), 5U);
    EXPECT_EQ(mc::WorkerSeed(4000000000U, 2), static_cast<std::uint32_t>((4000000000ULL + 2ULL * 2654435761ULL) % 4294967296ULL));
}

// Counts its paths and returns the last level, so that the workers' results can be rebuilt.
struct CountingPay {
    std::atomic<int>* calls;
    int throwAt = -1;
    double PathValue(const double* levels, int count) const {
        const int seen = calls->fetch_add(1);
        if (seen == throwAt) throw std::runtime_error("path failure");
        return levels[count - 1];
    }
};

TEST(MonteCarloThreads, WorkersDrawTheirOwnStreamsAndAreSummedInOrder) {
    std::atomic<int> calls{0};
    const CountingPay payoff{&calls};
    const GBM simulator(0.02, 0.25, 1.0 / 365.0, 99U);
    const double result = mc::RunMonteCarloOnThreads(1000, payoff, simulator, 99U, 0.9, 100.0, 30, 16);
    EXPECT_EQ(calls.load(), 16 * 62);
    // Rebuilt worker by worker on this thread.
    std::atomic<int> serialCalls{0};
    const CountingPay serialPay{&serialCalls};
    double sum = 0.0;
    for (int i = 0; i < 16; ++i) {
        GBM own = simulator;
        own.Reseed(mc::WorkerSeed(99U, i));
        double s = 0.0;
        mc::SimulatePathBatch(62, serialPay, own, 100.0, 30, s);
        sum += s;
    }
    EXPECT_EQ(result, sum * 0.9 / (16.0 * 62));
    // Worker 0 draws the one-thread stream: one worker equals the calling thread bit for bit.
    EXPECT_EQ(mc::RunMonteCarloOnThreads(20, payoff, simulator, 99U, 0.9, 100.0, 30, 8),
              mc::RunMonteCarloOnOneThread(20, payoff, simulator, 0.9, 100.0, 30));
}

TEST(MonteCarloThreads, AWorkerFailureReachesTheCaller) {
    std::atomic<int> calls{0};
    CountingPay payoff{&calls};
    payoff.throwAt = 70;
    const GBM simulator(0.02, 0.25, 1.0 / 365.0, 99U);
    EXPECT_EQ(kez_test::exceptionWhat([&] { mc::RunMonteCarloOnThreads(400, payoff, simulator, 99U, 1.0, 100.0, 5, 4); }),
              "path failure");
    // Every other path still ran: the failing worker stopped at its failure, the rest finished.
    EXPECT_GE(calls.load(), 300 + 1);
    EXPECT_EQ(kez_test::errorMessage([&] { mc::RunMonteCarloOnThreads(0, payoff, simulator, 99U, 1.0, 100.0, 5, 4); }),
              "\n\t illegal number of simulations ");
    EXPECT_EQ(kez_test::errorMessage([&] { mc::RunMonteCarloOnOneThread(-3, payoff, simulator, 1.0, 100.0, 5); }),
              "\n\t illegal number of simulations ");
}

// Notes the thread of every path it values.
struct ThreadNotingPay {
    std::mutex* lock;
    std::set<std::thread::id>* seen;
    double PathValue(const double* levels, int count) const {
        const std::lock_guard<std::mutex> guard(*lock);
        seen->insert(std::this_thread::get_id());
        return levels[count - 1];
    }
};

TEST(MonteCarloThreads, RunModeVariablesBindTheDefaultModeOnly) {
    // The threads a pricing of 2000 paths uses, by KEZ_RUNMODE, KEZ_NUM_THREADS and the mode argument.
    const int H = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int threaded = std::min(80, H); // WorkerCount(2000): min(ceil(2000 / 25), H)
    struct Row {
        const char* runMode;
        const char* numThreads;
        int mode;
        int threads;
        bool onCaller;
    };
    const Row rows[] = {
        {"SINGLETHREAD", nullptr, -1, 1, true}, {"CPU", nullptr, -1, 1, true},
        {nullptr, "1", -1, 1, true},            {"CPU", "6", -1, 1, true},
        {nullptr, "3", -1, 3, false},           {nullptr, "1x", -1, 1, true},
        {"cpu", nullptr, -1, threaded, threaded == 1}, {nullptr, "0", -1, threaded, threaded == 1},
        // An explicit threaded mode keeps its own count.
        {"SINGLETHREAD", nullptr, 1, threaded, threaded == 1}, {nullptr, "1", 1, threaded, threaded == 1},
    };
    const GBM simulator(0.02, 0.25, 1.0 / 365.0, 99U);
    for (const Row& row : rows) {
        const kezsupport::ScopedEnv mode("KEZ_RUNMODE", row.runMode), count("KEZ_NUM_THREADS", row.numThreads);
        std::mutex lock;
        std::set<std::thread::id> seen;
        const ThreadNotingPay payoff{&lock, &seen};
        const int workers = mc::ThreadedWorkerCount(row.mode, 2000);
        const double value = mc::RunMonteCarloOnWorkers(workers, 2000, payoff, simulator, 99U, 1.0, 100.0, 10);
        const std::string label = std::string(row.runMode ? row.runMode : "-") + " / " +
                                  (row.numThreads ? row.numThreads : "-") + " / mode " + std::to_string(row.mode);
        EXPECT_EQ(static_cast<int>(seen.size()), row.threads) << label;
        EXPECT_EQ(seen.count(std::this_thread::get_id()) == 1, row.onCaller) << label;
        if (row.threads == 1) {
            EXPECT_EQ(value, mc::RunMonteCarloOnOneThread(2000, payoff, simulator, 1.0, 100.0, 10)) << label;
        }
    }
    // One thread: no GPU either; more than one path per worker whatever the count asked.
    {
        const kezsupport::ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
        EXPECT_FALSE(mc::DefaultModeMayUseGpu());
    }
    const kezsupport::ScopedEnv count("KEZ_NUM_THREADS", "64");
    EXPECT_EQ(mc::DefaultModeWorkerCount(5), 5);
}

TEST(MonteCarloThreads, SingleThreadModeKeepsTheEuropeanPriceOfOneWorker) {
    // Under KEZ_RUNMODE=SINGLETHREAD the default mode draws the stream of one worker over all paths,
    // past the 100000-path cap of the explicit one-thread mode.
    EuropeanCall call(0.03, 100.0, 0.1, 0.2, 100.0, 0.01, 100);
    const EuropeanPay payoff(100.0, true);
    const GBM simulator(0.02, 0.2, 1.0 / 365.0, 1835156588U);
    const double oneWorker =
        mc::RunMonteCarloOnThreads(100001, payoff, simulator, 1835156588U, std::exp(-0.03 * 0.1), 100.0, 36, 1);
    const kezsupport::ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
    EXPECT_EQ(call.PriceEuropeanOptionWithMonteCarlo(100001, -1), oneWorker);
}

TEST(MonteCarloThreads, ConcurrentPricingsShareNothing) {
    // Four callers, each fanning out its own workers, and fresh draws on each thread.
    EuropeanCall reference(0.03, 100, 0.3, 0.2, 100, 0.01, 10);
    const double expected = reference.PriceEuropeanOptionWithMonteCarlo(400, 1);
    std::vector<double> results(4, 0.0);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&results, t] {
            EuropeanCall option(0.03, 100, 0.3, 0.2, 100, 0.01, 10);
            results[static_cast<std::size_t>(t)] = option.PriceEuropeanOptionWithMonteCarlo(400, 1);
            for (int i = 0; i < 1000; ++i) RandomStandardNormal();
        });
    for (std::thread& c : callers) c.join();
    for (double r : results) EXPECT_EQ(r, expected);
}

// ---------------------------------------------------------------- European and Asian Monte Carlo

TEST(EuropeanMonteCarlo, ZeroVolatilityInEveryCpuMode) {
    // S 100, K 95, r 0.05, q 0.01, T 0.5: m = 182 days, exp(-rT) (S exp((r - q) 182 / 365) - K).
    const double reference = 6.84135430277348;
    EXPECT_NEAR(std::exp(-0.025) * (100 * std::exp(0.04 * 182 / 365) - 95), reference, 1e-12);
    for (int mode : {0, 1, -1, 7}) {
        EuropeanCall call(0.05, 95, 0.5, 0.0, 100, 0.01, 10);
        if (mode == -1 && HasCudaDevice()) continue;
        EXPECT_NEAR(call.PriceEuropeanOptionWithMonteCarlo(1000, mode), reference, 1e-12) << mode;
    }
    const EuropeanGpuParams record{true, 95.0f};
    const cmc::GBM_GPU gbm{static_cast<float>(std::exp(0.04 / 365.0)), 0.0f};
    DeviceAccumulator accumulator;
    const double emulated =
        PriceEuropeanOnGpu(accumulator, 512, record, gbm, std::exp(-0.025), 100.0, 182, GpuBackend::Emulated);
    // Single precision: float(exp(0.04 / 365)) = 1.00010955 against 1.0001096, about 5e-8 low, so
    // 182 steps leave the level about 1e-5 low and the price (7 of 102) about 1.1e-4 low.
    EXPECT_NEAR(emulated / reference, 1.0, 2e-4);
    EXPECT_FALSE(accumulator.Allocated());
    if (!HasCudaDevice()) {
        EuropeanCall call(0.05, 95, 0.5, 0.0, 100, 0.01, 10);
        EXPECT_EQ(kez_test::errorMessage([&] { call.PriceEuropeanOptionWithMonteCarlo(1000, 2); }), "No GPU Installed!");
        EXPECT_EQ(kez_test::errorMessage([&] {
                      PriceEuropeanOnGpu(accumulator, 512, record, gbm, 1.0, 100.0, 182, GpuBackend::Device);
                  }),
                  "No GPU Installed!");
    }
}

TEST(EuropeanMonteCarlo, ModesPathCapsAndEdges) {
    EuropeanPut put(0.03, 105, 1.0, 0.25, 100, 0.01, 10);
    const double zero = put.PriceEuropeanOptionWithMonteCarlo(20, 0);
    EXPECT_EQ(put.PriceEuropeanOptionWithMonteCarlo(20, 1), zero);
    EXPECT_EQ(put.PriceEuropeanOptionWithMonteCarlo(20, 0), zero);
    EXPECT_EQ(put.PriceEuropeanOptionWithMonteCarlo(250000, 0), put.PriceEuropeanOptionWithMonteCarlo(100000, 0));
    // Statistically close to Black-Scholes: put 1y, S 100, K 105, r 3%, q 1%, sigma 25%, on 365
    // daily steps (T = 1 exactly): 11.1797 (closed form); 20000 paths, standard error about 0.1.
    const double d1 = (std::log(100.0 / 105.0) + (0.02 + 0.03125)) / 0.25, d2 = d1 - 0.25;
    const auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const double bs = 105 * std::exp(-0.03) * N(-d2) - 100 * std::exp(-0.01) * N(-d1);
    EXPECT_NEAR(put.PriceEuropeanOptionWithMonteCarlo(20000, 1), bs, 0.4);
    // Less than a day: the payoff of the spot, discounted.
    EuropeanPut shortPut(0.03, 105, 0.5 / 365, 0.25, 100, 0.01, 10);
    EXPECT_EQ(shortPut.PriceEuropeanOptionWithMonteCarlo(50, 0), 5 * std::exp(-0.03 * 0.5 / 365));
    EXPECT_EQ(shortPut.PriceEuropeanOptionWithMonteCarlo(50, 1), 5 * std::exp(-0.03 * 0.5 / 365));
    for (int mode : {0, 1}) {
        EXPECT_TRUE(std::isnan(EuropeanCall(0.05, 95, 0.5, kNaN, 100, 0.01, 10).PriceEuropeanOptionWithMonteCarlo(10, mode)));
        EXPECT_TRUE(std::isnan(EuropeanCall(0.05, 95, 0.5, 0.2, kNaN, 0.01, 10).PriceEuropeanOptionWithMonteCarlo(10, mode)));
        for (int paths : {0, -1})
            EXPECT_EQ(kez_test::errorMessage([&] { put.PriceEuropeanOptionWithMonteCarlo(paths, mode); }),
                      "\n\t illegal number of simulations ");
    }
    EXPECT_THROW(EuropeanCall(0.05, 95, -1, 0.2, 100, 0.01, 10).PriceEuropeanOptionWithMonteCarlo(10, 0), Error);
    EXPECT_THROW(EuropeanCall(0.05, 95, 1e9, 0.2, 100, 0.01, 10).PriceEuropeanOptionWithMonteCarlo(10, 0), Error);
}

TEST(AsianMonteCarlo, ZeroVolatilityAverageAndBadInput) {
    // T 0.5: the spot and days j = 1 ... 182 below 182.5, 183 levels, averaged.
    const double g = std::exp(0.03 / 365.0);
    double sum = 100.0, level = 100.0;
    for (int j = 1; j <= 182; ++j) sum += (level *= g);
    const double expected = std::exp(-0.025) * (sum / 183.0 - 95.0);
    AsianCall call(0.05, 95, 0.5, 0.0, 100, 0.02, false, false, 3);
    EXPECT_NEAR(call.PriceAsianOptionWithMonteCarlo(7), expected, 1e-11);
    EXPECT_TRUE(std::isnan(AsianPut(0.05, 95, 0.5, kNaN, 100, 0.02, true, true, 3).PriceAsianOptionWithMonteCarlo(3)));
    EXPECT_EQ(kez_test::errorMessage([&] { call.PriceAsianOptionWithMonteCarlo(0); }),
              "\n\t illegal number of simulations ");
    EXPECT_EQ(AsianPut(0.05, 95, 0.0, 0.2, 90, 0.02, true, true, 3).PriceAsianOptionWithMonteCarlo(3), 5.0);
}

// A flat path at the strike (no volatility, r = q) averages to the strike whatever the expiry, a
// fraction of a day left over included: worth nothing (it was 0.27 at T 0.5 and 33.3 at 1.5 days
// when the sum of the levels went over 365 T).
class AsianMonteCarloFlatPath : public ::testing::TestWithParam<double> {};

TEST_P(AsianMonteCarloFlatPath, AveragesToTheStrike) {
    const double T = GetParam();
    EXPECT_NEAR(AsianCall(0.03, 100, T, 0.0, 100, 0.03, true, true, 3).PriceAsianOptionWithMonteCarlo(5), 0.0, 1e-12);
    EXPECT_NEAR(AsianPut(0.03, 100, T, 0.0, 100, 0.03, true, true, 3).PriceAsianOptionWithMonteCarlo(5), 0.0, 1e-12);
    // Struck 10 below: the average exceeds the strike by 10 exactly, discounted.
    EXPECT_NEAR(AsianCall(0.03, 90, T, 0.0, 100, 0.03, true, true, 3).PriceAsianOptionWithMonteCarlo(5),
                10.0 * std::exp(-0.03 * T), 1e-11);
}

INSTANTIATE_TEST_SUITE_P(Expiries, AsianMonteCarloFlatPath,
                         ::testing::Values(0.5, 1.5 / 365.0, 0.5 / 365.0, 1.0, 2.2, 10.0 / 365.0));

// ---------------------------------------------------------------- GPU kernels' CPU side

TEST(Xorwow, ReferenceOutputsAndNormals) {
    XorwowState s;
    XorwowInit(kGpuSeed, s);
    EXPECT_EQ(XorwowNext(s), 2372982012U);
    EXPECT_EQ(XorwowNext(s), 146543033U);
    XorwowState t;
    XorwowInit(kGpuSeed, t);
    const float normals[] = {0.2317418f, 1.064372f, 0.2125899f, -0.5600935f};
    for (float z : normals) EXPECT_NEAR(XorwowNormal(t), z, 1e-6);
#if defined(KEZ_HAVE_CUDA)
    // The host generator of the device library lays out 4096 streams: elements 0 and 4096 are the
    // first two outputs of stream 0.
    curandGenerator_t generator;
    if (curandCreateGeneratorHost(&generator, CURAND_RNG_PSEUDO_XORWOW) != CURAND_STATUS_SUCCESS)
        GTEST_SKIP() << "host XORWOW generator unavailable";
    std::vector<unsigned> out(4097);
    ASSERT_EQ(curandSetPseudoRandomGeneratorSeed(generator, kGpuSeed), CURAND_STATUS_SUCCESS);
    ASSERT_EQ(curandGenerate(generator, out.data(), out.size()), CURAND_STATUS_SUCCESS);
    curandDestroyGenerator(generator);
    EXPECT_EQ(out[0], 2372982012U);
    EXPECT_EQ(out[4096], 146543033U);
#endif
}

TEST(GpuPathView, LaterDaysAdvanceAndEarlierDaysReplay) {
    const cmc::GBM_GPU gbm{1.0001f, 0.012f};
    GpuPathView path(kGpuSeed + 3U, gbm, 50.0f);
    const float day5 = path.Level(5);
    const float day9 = path.Level(9);
    EXPECT_EQ(path.Level(3), GpuPathView(kGpuSeed + 3U, gbm, 50.0f).Level(3));
    EXPECT_EQ(path.Level(5), day5);
    EXPECT_EQ(path.Level(9), day9);
    EXPECT_EQ(path.Level(0), 50.0f);
    // Hand-built first day: spot * growth * exp(vol z1).
    XorwowState s;
    XorwowInit(kGpuSeed + 3U, s);
    EXPECT_EQ(GpuPathView(kGpuSeed + 3U, gbm, 50.0f).Level(1), 50.0f * 1.0001f * expf(0.012f * XorwowNormal(s)));
}

TEST(GpuEmulation, EuropeanReferenceBlockSumsAndErrors) {
    const double growth = std::exp((0.05 - 0.02 - 0.02) / 365.0), vol = 0.2 * std::sqrt(1.0 / 365.0);
    const cmc::GBM_GPU gbm{static_cast<float>(growth), static_cast<float>(vol)};
    const EuropeanGpuParams call{true, 100.0f};
    DeviceAccumulator accumulator;
    EXPECT_NEAR(PriceEuropeanOnGpu(accumulator, 512, call, gbm, std::exp(-0.05), 100.0, 365, GpuBackend::Emulated) /
                    9.118908876,
                1.0, 1e-5);
    // 300 paths: the threads beyond 300 add nothing, so the mean is over exactly those paths.
    double direct = 0.0;
    for (unsigned g = 0; g < 300; ++g) direct += EuropeanGpuPath(g, 300, kGpuSeed, call, gbm, 100.0f, 30);
    EXPECT_NEAR(PriceEuropeanOnGpu(accumulator, 300, call, gbm, 1.0, 100.0, 30, GpuBackend::Emulated), direct / 300,
                1e-5 * direct / 300);
    EXPECT_EQ(EuropeanGpuPath(300, 300, kGpuSeed, call, gbm, 100.0f, 30), 0.0f);
    // A day count below 1 still simulates one day.
    EXPECT_EQ(EuropeanGpuPath(4, 300, kGpuSeed, call, gbm, 100.0f, 0), EuropeanGpuPath(4, 300, kGpuSeed, call, gbm, 100.0f, 1));
    EXPECT_TRUE(std::isnan(EuropeanGpuPayoff(call, std::nanf(""))));
    EXPECT_EQ(kez_test::errorMessage([&] {
                  PriceEuropeanOnGpu(accumulator, 0, call, gbm, 1.0, 100.0, 30, GpuBackend::Emulated);
              }),
              "\n\t illegal number of simulations ");
}

TEST(GpuEmulation, BlockSumFollowsTheWarpTree) {
    float values[kGpuBlockSize];
    for (unsigned i = 0; i < kGpuBlockSize; ++i) values[i] = 1.0f;
    EXPECT_EQ(EmulatedBlockSum(values), 256.0f);
    // One large value and small ones: pairwise within the warp keeps 1 + 1 that a running sum from
    // 2^24 would round away.
    values[0] = 16777216.0f;
    float running = 0.0f;
    for (unsigned i = 0; i < kGpuWarpSize; ++i) running += values[i];
    EXPECT_EQ(running, 16777216.0f);
    float warp0 = 16777216.0f + 1.0f;  // (2^24 + 1) rounds to 2^24 ...
    warp0 = 16777216.0f + 2.0f + 4.0f + 8.0f + 16.0f;  // ... but the pair sums 2, 4, 8, 16 survive
    EXPECT_EQ(EmulatedBlockSum(values), warp0 + 224.0f);
}

} // namespace

}  // namespace monte_carlo_test
}  // namespace
