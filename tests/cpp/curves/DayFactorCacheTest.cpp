// Dated queries are kept per day for the state of the curve they were read from: a curve read
// many times over must keep answering from its current pillars, spread and day count after any
// change, and concurrent readers must agree with one another and with the formula.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "curves/CurveFixtures.hpp"
#include "kez/curves/YieldCurve.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace day_factor_cache_test {

using namespace kez;
using kez_test::ymd;

namespace {

const Date kRef = ymd(2025, 1, 15);
const std::vector<Date> kPillars = {ymd(2026, 1, 15), ymd(2027, 1, 15), ymd(2030, 1, 15)};
const std::vector<double> kRates = {0.02, 0.025, 0.03};

// Continuous zero rates interpolated linearly in time, flat outside the pillars, plus a spread:
// DF = exp(-(r(t) + spread) t), with t in the given day count from the reference date.
double expectedFactor(const Date& date, const std::vector<double>& rates, double spread, const DayCounter& dc) {
    const double t = dc.YearFraction(kRef, date);
    if (t <= 0.0) return 1.0;
    std::vector<double> times{0.0}, values{rates.front()};
    for (std::size_t i = 0; i < kPillars.size(); ++i) {
        times.push_back(dc.YearFraction(kRef, kPillars[i]));
        values.push_back(rates[i]);
    }
    double r = values.back();
    for (std::size_t i = 0; i + 1 < times.size(); ++i)
        if (t <= times[i + 1]) {
            r = values[i] + (values[i + 1] - values[i]) * (t - times[i]) / (times[i + 1] - times[i]);
            break;
        }
    return std::exp(-(r + spread) * t);
}

// Every day of the first six years, read often enough that the curve keeps them.
std::vector<Date> queryDays() {
    std::vector<Date> days;
    for (std::int64_t d = 0; d < 6 * 366; d += 3) days.push_back(kRef + d);
    return days;
}

// Reads every day three times and counts the answers off the formula by more than 1e-14 relative.
int misses(const YieldCurve& curve, const std::vector<double>& rates, double spread, const DayCounter& dc) {
    int wrong = 0;
    for (int pass = 0; pass < 3; ++pass)
        for (const Date& d : queryDays()) {
            const double expected = expectedFactor(d, rates, spread, dc);
            if (std::fabs(curve.DiscountFactor(d) - expected) > 1e-14 * expected) ++wrong;
            if (std::fabs(curve.DiscountFactor(d, DayCounter(DayCounter::NONE)) - expected) > 1e-14 * expected)
                ++wrong;
        }
    return wrong;
}

YieldCurve curve() { return YieldCurve(kRef, kPillars, kRates, Continuous, 1, 2); }

} // namespace

TEST(DayFactorCache, KeptAnswersFollowEveryChangeOfTheCurve) {
    const DayCounter actAct(DayCounter::ActActISDA);
    YieldCurve c = curve();
    EXPECT_EQ(misses(c, kRates, 0.0, actAct), 0);

    c.SetZeroRateSpread(0.01);
    EXPECT_EQ(misses(c, kRates, 0.01, actAct), 0) << "a spread set after the days were kept";
    c.SetZeroRateSpread(0.0);

    // New pillar values, loaded as a bump or a bootstrap loads them.
    std::vector<double> bumped = kRates;
    for (double& r : bumped) r += 0.0001;
    for (std::size_t i = 0; i < c.m_variables.size(); ++i) c.m_variables[i] += 0.0001;
    c.RefreshInterpolation();
    EXPECT_EQ(misses(c, bumped, 0.0, actAct), 0) << "pillar values refreshed after the days were kept";

    // One node written in place, as a solver writes the pillar it solves.
    c.m_interpolation.Y[c.m_interpolation.Y.size() - 1] += 0.001;
    std::vector<double> lastMoved = bumped;
    lastMoved.back() += 0.001;
    EXPECT_EQ(misses(c, lastMoved, 0.0, actAct), 0) << "a node written in place";

    // Another day count: the times of the days and of the pillars change with it.
    YieldCurve other = curve();
    EXPECT_EQ(misses(other, kRates, 0.0, actAct), 0);
    other.m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    for (std::size_t i = 0; i < other.m_dates.size(); ++i)
        other.m_times[i] = other.m_dayCounter.YearFraction(kRef, other.m_dates[i]);
    other.RefreshInterpolation();
    EXPECT_EQ(misses(other, kRates, 0.0, DayCounter(DayCounter::Act365Fixed)), 0) << "another day count";
}

TEST(DayFactorCache, BumpedCopiesAndTheirSourceAnswerForThemselves) {
    const DayCounter actAct(DayCounter::ActActISDA);
    const YieldCurve source = curve();
    EXPECT_EQ(misses(source, kRates, 0.0, actAct), 0);
    const YieldCurve up = source.BumpCurve(0.0005);
    std::vector<double> shifted = kRates;
    for (double& r : shifted) r += 0.0005;
    EXPECT_EQ(misses(up, shifted, 0.0, actAct), 0);
    EXPECT_EQ(misses(source, kRates, 0.0, actAct), 0);

    // Zero and forward rates read the same kept days.
    const Date d1 = ymd(2027, 6, 30), d2 = ymd(2028, 3, 31);
    const double t1 = actAct.YearFraction(kRef, d1);
    const double df1 = expectedFactor(d1, shifted, 0.0, actAct), df2 = expectedFactor(d2, shifted, 0.0, actAct);
    EXPECT_NEAR(up.ZeroRate(d1, DayCounter(DayCounter::NONE)), -std::log(df1) / t1, 1e-14);
    const double tau = (d2 - d1) / 360.0;
    EXPECT_NEAR(up.ForwardRate(d1, d2, DayCounter(DayCounter::Act360), false, NoFrequency), (df1 / df2 - 1.0) / tau,
                1e-13);
}

// Readers on one curve at once, from a cold start: each counts its answers off the formula, and
// every day read by every thread must agree.
TEST(DayFactorCache, ConcurrentReadersAgreeWithTheFormula) {
    const DayCounter actAct(DayCounter::ActActISDA);
    const YieldCurve c = curve();
    constexpr int kThreads = 4;
    std::vector<int> wrong(kThreads, -1);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] { wrong[static_cast<std::size_t>(k)] = misses(c, kRates, 0.0, actAct); });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < kThreads; ++k) EXPECT_EQ(wrong[static_cast<std::size_t>(k)], 0) << "thread " << k;
}

// Copies share the days their source kept until one of them changes: every copy, changed in each
// way a caller changes a curve, must answer for its own pillars, and the source and the untouched
// copies for theirs.
TEST(DayFactorCache, CopiesShareTheKeptDaysUntilOneChanges) {
    const DayCounter actAct(DayCounter::ActActISDA);
    const YieldCurve source = curve();
    EXPECT_EQ(misses(source, kRates, 0.0, actAct), 0);

    YieldCurve moved = source; // one node written in place after the copy
    YieldCurve spread = source;
    YieldCurve refreshed = source;
    const YieldCurve untouched = source;
    EXPECT_EQ(misses(moved, kRates, 0.0, actAct), 0) << "a copy before any change";
    moved.m_interpolation.Y[moved.m_interpolation.Y.size() - 1] += 0.002;
    std::vector<double> lastMoved = kRates;
    lastMoved.back() += 0.002;
    EXPECT_EQ(misses(moved, lastMoved, 0.0, actAct), 0) << "a node of a copy written in place";

    spread.SetZeroRateSpread(0.003);
    EXPECT_EQ(misses(spread, kRates, 0.003, actAct), 0) << "a spread set on a copy";

    std::vector<double> bumped = kRates;
    for (double& r : bumped) r -= 0.0002;
    for (std::size_t i = 0; i < refreshed.m_variables.size(); ++i) refreshed.m_variables[i] -= 0.0002;
    refreshed.RefreshInterpolation();
    EXPECT_EQ(misses(refreshed, bumped, 0.0, actAct), 0) << "pillar values of a copy refreshed";

    EXPECT_EQ(misses(source, kRates, 0.0, actAct), 0) << "the source after its copies changed";
    EXPECT_EQ(misses(untouched, kRates, 0.0, actAct), 0) << "an untouched copy";
    // A copy of a changed copy answers for the changed pillars.
    const YieldCurve second = moved;
    EXPECT_EQ(misses(second, lastMoved, 0.0, actAct), 0) << "a copy of a changed copy";
}

// Threads copying one curve at once, each changing its own copy and reading it while the others
// read theirs and the source.
TEST(DayFactorCache, ConcurrentCopiesChangedAndReadAnswerForThemselves) {
    const DayCounter actAct(DayCounter::ActActISDA);
    const YieldCurve source = curve();
    constexpr int kThreads = 4;
    std::vector<int> wrong(kThreads, -1);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            YieldCurve copy = source;
            int bad = misses(copy, kRates, 0.0, actAct);
            const double shift = 0.0001 * (k % 2);
            std::vector<double> rates = kRates;
            rates.back() += shift;
            copy.m_interpolation.Y[copy.m_interpolation.Y.size() - 1] += shift;
            bad += misses(copy, rates, 0.0, actAct);
            bad += misses(source, kRates, 0.0, actAct);
            wrong[static_cast<std::size_t>(k)] = bad;
        });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < kThreads; ++k) EXPECT_EQ(wrong[static_cast<std::size_t>(k)], 0) << "thread " << k;
}

}  // namespace day_factor_cache_test
}  // namespace
