/*
 * Checks how environment variables choose between single and multi-threaded running and set the
 * number of threads, and that the seeded normal generator follows a fixed, reproducible sequence.
 * The environment tests set one variable per scope through ScopedEnv and query the function while
 * that scope is open. The generator is compared with an independent polar method over
 * std::mt19937, with stored values, and with its own serial output when several threads share it.
 */
#include "kez/metrics/risk/NormalRandomGenerator.hpp"
#include "kez/metrics/risk/RunMode.hpp"

#include "support/ScopedEnv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace RunModeTest {

using kez::metrics::NormalRandomGenerator;
using kez::metrics::isMultiThreadedRunMode;
using kez::metrics::resolveThreadCount;

using kezsupport::ScopedEnv;

TEST(RunMode, OnlyCpuAndSingleThreadAreSingle) {
    struct Row {
        const char* value;
        bool multi;
    };
    // The match is exact and case-sensitive: "cpu" counts as multi-threaded, as do an empty and an
    // unset variable.
    const Row rows[] = {{nullptr, true}, {"CPU", false}, {"SINGLETHREAD", false}, {"cpu", true},
                        {"GPU", true},   {"MULTITHREADCPU", true}, {"", true}};
    for (const Row& row : rows) {
        ScopedEnv env("KEZ_RUNMODE", row.value);
        EXPECT_EQ(isMultiThreadedRunMode(), row.multi) << (row.value ? row.value : "<unset>");
    }
}

TEST(RunMode, ThreadCountFromEnvironmentAndLoad) {
    const unsigned reported = std::thread::hardware_concurrency();
    // The standard allows hardware_concurrency() to return 0 when the count is unknown; 4 is then
    // the expected ceiling.
    const int H = reported == 0 ? 4 : static_cast<int>(reported);
    {
        ScopedEnv env("KEZ_NUM_THREADS", nullptr);
        EXPECT_EQ(resolveThreadCount(0), 1);
        EXPECT_EQ(resolveThreadCount(49), 1);
        EXPECT_EQ(resolveThreadCount(50), 1);
        // The load rule gives one thread per 50 items, rounded up, so 51 items need 2 and 1000
        // need 20. The result is capped at 64 and at the hardware count.
        EXPECT_EQ(resolveThreadCount(51), std::min(2, H));
        EXPECT_EQ(resolveThreadCount(1000), std::min(20, H));
        EXPECT_EQ(resolveThreadCount(2147483647), std::min(64, H));
    }
    struct Row {
        const char* value;
        int n;
        int expected; // 0: the load rule
    };
    // A leading integer from 1 to 64 wins over both load and hardware, so "12abc" gives 12. Zero,
    // negative, too large or non-numeric text falls back to the load rule.
    const Row rows[] = {{"8", 3, 8},     {"12abc", 3, 12}, {" +7", 3, 7},  {"64", 3, 64},
                        {"abc", 3, 0},   {"0", 3, 0},      {"65", 3, 0},   {"-3", 3, 0},
                        {"", 3, 0},      {"99999999999999999999", 3, 0}, {"abc", 1000, 0}};
    for (const Row& row : rows) {
        ScopedEnv env("KEZ_NUM_THREADS", row.value);
        // Adding 49 would overflow int for the largest n, so that case is checked above with a
        // literal instead of in this table.
        const int load = row.n < 50 ? 1 : std::min((row.n + 49) / 50, H);
        EXPECT_EQ(resolveThreadCount(row.n), row.expected ? row.expected : load) << row.value;
    }
}

// The generator against std::mt19937 with the same 53-bit uniforms and polar method written out
// here: long runs cross the twister's first partial round (word 227) and its full rounds (624).
TEST(NormalGenerator, LongRunsFollowTheStandardTwister) {
    for (int seed : {1, 7, 42, 123457, -5, 2147483647}) {
        // The cast wraps a negative seed modulo 2^32, so -5 becomes 4294967291.
        std::mt19937 engine(static_cast<std::mt19937::result_type>(seed));
        auto uniform = [&engine]() {
            // The 21 low bits are drawn before the 32 high ones, in separate statements, because
            // swapping the two draws would change every uniform. The result is (b x 2^21 + a) /
            // 2^53.
            const double a = static_cast<double>(engine() >> 11);
            const double b = static_cast<double>(engine());
            return (b * 2097152.0 + a) / 9007199254740992.0;
        };
        NormalRandomGenerator g(seed);
        for (int pair = 0; pair < 700; ++pair) {
            double u, v, s;
            do {
                u = 2.0 * uniform() - 1.0;
                v = 2.0 * uniform() - 1.0;
                s = u * u + v * v;
            } while (s >= 1.0 || u == 0.0 || v == 0.0);
            const double f = std::sqrt(-2.0 * std::log(s) / s);
            // One accepted (u, v) yields two normals, u's first. The second call returns the
            // cached half, so the pairs stay aligned with the loop.
            const double z1 = g.next(0.0, 1.0), z2 = g.next(0.0, 1.0);
            if (s > 1e-4) {
                ASSERT_EQ(z1, u * f) << "seed " << seed << ", pair " << pair;
                ASSERT_EQ(z2, v * f) << "seed " << seed << ", pair " << pair;
            } else {
                // The generator rescales a tiny s before its logarithm; the plain form is close.
                ASSERT_NEAR(z1, u * f, 1e-12 * std::fabs(u * f)) << "seed " << seed << ", pair " << pair;
                ASSERT_NEAR(z2, v * f, 1e-12 * std::fabs(v * f)) << "seed " << seed << ", pair " << pair;
            }
        }
    }
}

TEST(NormalGenerator, SeededSequences) {
    NormalRandomGenerator g(42);
    const double expected42[] = {0.5154330696912014, -0.550234494420494, 1.3684501222160759, 0.47386085566622227};
    for (double e : expected42) EXPECT_NEAR(g.next(0.0, 1.0), e, 1e-15);

    NormalRandomGenerator g7(7);
    EXPECT_NEAR(g7.next(0.0, 1.0), -1.0846691555199397, 1e-15);
    EXPECT_NEAR(g7.next(0.0, 1.0), -0.7201444092534747, 1e-15);

    // A zero deviation consumes no draw, cached half included.
    NormalRandomGenerator a(42), b(42);
    // Tried before any draw, and again at the later call while a cached half is waiting. In both
    // places a must stay in step with b.
    EXPECT_EQ(a.next(5.0, 0.0), 5.0);
    EXPECT_EQ(a.next(0.0, 1.0), b.next(0.0, 1.0));
    EXPECT_EQ(a.next(5.0, 0.0), 5.0);
    EXPECT_EQ(a.next(0.0, 1.0), b.next(0.0, 1.0));
    EXPECT_EQ(a.next(1.0, 2.0), b.next(1.0, 2.0));
    EXPECT_EQ(a.seed(), 42);
    EXPECT_EQ(NormalRandomGenerator(0).seed(), 0);
}

// Shared by threads, the generator hands out each draw of the sequence exactly once.
TEST(NormalGenerator, SharedAcrossThreadsLosesNoDraw) {
    const int perThread = 2000, threads = 4;
    std::vector<double> serial;
    {
        NormalRandomGenerator g(11);
        for (int i = 0; i < perThread * threads; ++i) serial.push_back(g.next(0.0, 1.0));
    }
    NormalRandomGenerator shared(11);
    // Sized before the workers start, so each thread appends to its own vector without locking.
    std::vector<std::vector<double>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) got[t].push_back(shared.next(0.0, 1.0));
        });
    for (auto& w : workers) w.join();
    std::vector<double> all;
    for (const auto& g : got) all.insert(all.end(), g.begin(), g.end());
    // Which thread gets which draw varies from run to run, so both sides are sorted. Equality then
    // means that no draw was lost, repeated or altered.
    std::sort(all.begin(), all.end());
    std::sort(serial.begin(), serial.end());
    EXPECT_EQ(all, serial);
}

} // namespace RunModeTest
} // namespace
