#include "kez/metrics/risk/ScenarioWorkerPool.hpp"

#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"
#include "support/FixedRateBondPosition.hpp"
#include "support/ScopedEnv.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ScenarioWorkerPoolTest {

using kez::metrics::runScenarioBlocks;

// Each block's runs and the thread of block 0, read only after the call has returned: a block
// still running or still queued then shows as a count of 0.
struct Runs {
    explicit Runs(int blocks) : count(static_cast<std::size_t>(blocks)) {}
    std::vector<std::atomic<int>> count;
    std::thread::id first;
    void operator()(int j) {
        if (j == 0) first = std::this_thread::get_id();
        // Long enough that workers and the caller overlap.
        volatile double sink = 0.0;
        for (int i = 0; i < 20000; ++i) sink = sink + i;
        count[static_cast<std::size_t>(j)].fetch_add(1);
    }
};

class BlockCounts : public ::testing::TestWithParam<int> {};

TEST_P(BlockCounts, RunEveryBlockOnceBeforeReturning) {
    const int blocks = GetParam();
    // Calls in a row reuse the workers of the calls before: a pool sized by an earlier call, smaller
    // or larger, runs each block once.
    for (int call = 0; call < 3; ++call) {
        Runs runs(blocks);
        runScenarioBlocks(blocks, [&runs](int j) { runs(j); });
        for (int j = 0; j < blocks; ++j) EXPECT_EQ(runs.count[static_cast<std::size_t>(j)].load(), 1) << "block " << j;
        EXPECT_EQ(runs.first, std::this_thread::get_id());
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockCounts, ::testing::Values(1, 2, 3, 5, 8, 64));

struct FailureRow {
    int blocks;
    std::vector<int> failing;
    const char* raised;
};

class BlockFailures : public ::testing::TestWithParam<FailureRow> {};

TEST_P(BlockFailures, RaiseTheLowestFailingBlockAfterAllHaveEnded) {
    const FailureRow& row = GetParam();
    Runs runs(row.blocks);
    std::string raised = "(no exception)";
    try {
        runScenarioBlocks(row.blocks, [&](int j) {
            runs(j);
            for (int f : row.failing)
                if (f == j) throw std::runtime_error("block " + std::to_string(j));
        });
    } catch (const std::runtime_error& e) {
        raised = e.what();
    }
    EXPECT_EQ(raised, row.raised);
    for (int j = 0; j < row.blocks; ++j) EXPECT_EQ(runs.count[static_cast<std::size_t>(j)].load(), 1) << "block " << j;
}

INSTANTIATE_TEST_SUITE_P(Rows, BlockFailures,
                         ::testing::Values(FailureRow{1, {0}, "block 0"}, FailureRow{4, {2}, "block 2"},
                                           FailureRow{6, {4, 1}, "block 1"}, FailureRow{5, {3, 0}, "block 0"},
                                           FailureRow{8, {7}, "block 7"}));

// Several callers at once, each with a block that itself runs blocks: every caller gets its own
// blocks, and a call made from a block ends even when every worker is busy.
TEST(ScenarioWorkerPool, ConcurrentAndNestedCallsEachRunTheirOwnBlocks) {
    const int callers = 6, calls = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c)
        threads.emplace_back([&, c] {
            for (int k = 0; k < calls; ++k) {
                std::vector<long> own(5, 0);
                runScenarioBlocks(5, [&](int j) {
                    long v = 1000L * c + j;
                    if (j == 1) {
                        std::vector<long> inner(3, 0);
                        runScenarioBlocks(3, [&](int i) { inner[static_cast<std::size_t>(i)] = i + 1; });
                        v += inner[0] + inner[1] + inner[2];
                    }
                    own[static_cast<std::size_t>(j)] = v;
                });
                for (int j = 0; j < 5; ++j)
                    if (own[static_cast<std::size_t>(j)] != 1000L * c + j + (j == 1 ? 6 : 0)) wrong.fetch_add(1);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A bond whose scenarios are priced on curve objects, noting the threads that price them.
class ThreadNotingBond : public kezsupport::FixedRateBondPosition {
public:
    using FixedRateBondPosition::FixedRateBondPosition;
    double calculatePriceWithCurve(kez::YieldCurve* c) const override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            threads_.insert(std::this_thread::get_id());
        }
        return FixedRateBondPosition::calculatePriceWithCurve(c);
    }
    std::set<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::set<std::thread::id> threads_;
};

struct ModeRow {
    const char* runMode;
    const char* threads;
    std::size_t most; // threads that may price scenarios, the caller included
};

class BondVaRThreads : public ::testing::TestWithParam<ModeRow> {};

TEST_P(BondVaRThreads, StayWithinTheRunModesWorkers) {
    const ModeRow& row = GetParam();
    const kez::Date val(15, 1, 2025);
    kezsupport::ScopedEnv mode("KEZ_RUNMODE", row.runMode), count("KEZ_NUM_THREADS", row.threads);
    kez::metrics::BondVaRConfig config;
    config.pc_volatilities = {0.01, 0.0, 0.0};
    config.num_simulations = 240;
    const kez::metrics::BondVaRCalculator calculator(config);
    // A call with more workers first, so that the pool has threads that the call under test must
    // leave idle.
    {
        kezsupport::ScopedEnv wide("KEZ_NUM_THREADS", "6");
        kezsupport::ScopedEnv multi("KEZ_RUNMODE", nullptr);
        ThreadNotingBond warm(val, 0.04, 5, kezsupport::flatScenarioCurve(val, 0.03));
        calculator.calculateBondVaR(warm, val, kez::Period("10D"));
    }
    ThreadNotingBond bond(val, 0.04, 5, kezsupport::flatScenarioCurve(val, 0.03));
    calculator.calculateBondVaR(bond, val, kez::Period("10D"));
    const std::set<std::thread::id> seen = bond.threads();
    EXPECT_EQ(seen.count(std::this_thread::get_id()), 1u);
    EXPECT_LE(seen.size(), row.most);
}

INSTANTIATE_TEST_SUITE_P(Modes, BondVaRThreads,
                         ::testing::Values(ModeRow{"SINGLETHREAD", nullptr, 1}, ModeRow{"CPU", "4", 1},
                                           ModeRow{nullptr, "1", 1}, ModeRow{nullptr, "3", 3}));

} // namespace ScenarioWorkerPoolTest
} // namespace
