/*
 * Historical volatilities computed from a short price series are compared with the same estimators
 * written out by hand. Prices become returns, each window of returns gives a variance, and the
 * square root of 252 times that variance is the value expected on the window's date. The helpers
 * recompute returns and variances on their own, so the class is not measured against its own
 * arithmetic. The remaining tests cover window lengths, sorting, the lower limit on a volatility,
 * the sampled map of values and the refusal of bad input.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/math/HistVols.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace hist_vols_test {

using kez::Date;
using kez::HistVols;
using kez_test::errorMessage;
using kez_test::exceptionWhat;

namespace {

// Observation n falls on kRef + n, so the reference date itself carries no price and lies before
// the first one.
const Date kRef("2025-03-03");
const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);
// Five prices give four returns, so a window of three fits twice and a window of four once.
const std::vector<double> kPrices{100.0, 101.0, 99.0, 102.0, 100.0};

// Observations on the days after the reference date.
std::vector<Date> days(std::size_t n) {
    std::vector<Date> d;
    for (std::size_t i = 1; i <= n; ++i) d.push_back(kRef + static_cast<std::int64_t>(i));
    return d;
}

// The defaults are log returns (type 1; type 0 means simple returns) and lambda 0. The window
// counts returns, not prices.
HistVols vols(const std::vector<double>& prices, int window, int model, int returnType = 1, double lambda = 0.0) {
    return HistVols("h", kRef, days(prices.size()), prices, window, model, returnType, 252.0, lambda, 2, kAct365);
}

std::vector<double> logReturns(const std::vector<double>& q) {
    std::vector<double> r;
    // Comparing i + 1 with the size, rather than i with size - 1, keeps an empty list from
    // wrapping the unsigned subtraction.
    for (std::size_t i = 0; i + 1 < q.size(); ++i) r.push_back(std::log(q[i + 1] / q[i]));
    return r;
}

// Sample variance in two passes, not the rolling sums.
double sampleVariance(const std::vector<double>& r) {
    double mean = 0.0;
    for (double x : r) mean += x / r.size();
    double ss = 0.0;
    for (double x : r) ss += (x - mean) * (x - mean);
    // Dividing by n - 1 needs at least two returns; a single one would give 0 / 0.
    return ss / (r.size() - 1);
}

std::vector<double> slice(const std::vector<double>& r, std::size_t from, std::size_t n) {
    // Iterators do not convert to double, so the braces choose the range constructor and not a
    // list of two values. The caller must keep from + n within the size.
    return {r.begin() + from, r.begin() + from + n};
}

} // namespace

// Windows of three log returns end on days 3 and 4; the curve is linear between them and flat
// outside.
TEST(HistVols, RollingSampleDeviationOfLogReturns) {
    const std::vector<double> r = logReturns(kPrices);
    const double first = std::sqrt(252.0 * sampleVariance(slice(r, 0, 3)));
    const double second = std::sqrt(252.0 * sampleVariance(slice(r, 1, 3)));
    // The fixed numbers check the test's own helpers, so an error shared by helper and class would
    // still show.
    EXPECT_NEAR(first, 0.39837115903962245, 1e-15);
    EXPECT_NEAR(second, 0.4560112435714127, 1e-15);
    const HistVols h = vols(kPrices, 3, 0);
    EXPECT_NEAR(h.GetVol(kRef + 3), first, 1e-14);
    EXPECT_NEAR(h.GetVol(kRef + 4), second, 1e-14);
    // Day 30 lies past the last window and reads its value; the reference date lies before the
    // first and reads that one.
    EXPECT_NEAR(h.GetVol(kRef + 30), second, 1e-14);
    EXPECT_NEAR(h.GetVol(kRef), first, 1e-14);
    const std::vector<double> both = h.GetVols({kRef + 3, kRef + 4});
    EXPECT_NEAR(both[1], second, 1e-14);
}

// The other estimators against their formulas on the two windows, written out.
struct ModelCase {
    const char* name;
    int model;
    double lambda;
    // Gets the window's returns, oldest first, and the state left by the window before. Only an
    // estimator with memory writes carriedOut.
    std::function<double(const std::vector<double>& window, double carried, double& carriedOut)> variance;
};

class HistVolsModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(HistVolsModels, MatchTheirFormulas) {
    const ModelCase& c = GetParam();
    const std::vector<double> r = logReturns(kPrices);
    const HistVols h = vols(kPrices, 3, c.model, 1, c.lambda);
    // The recursion starts from the mean square of the first window's returns, without subtracting
    // their mean.
    double state = (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) / 3.0;
    for (std::size_t i = 0; i < 2; ++i) {
        // The state goes in by value and out by reference, so passing one variable for both is
        // well defined. The window starting at return i is read on day 3 + i.
        const double v = c.variance(slice(r, i, 3), state, state);
        EXPECT_NEAR(h.GetVol(kRef + static_cast<std::int64_t>(3 + i)), std::sqrt(252.0 * v), 1e-13) << i;
    }
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Models, HistVolsModels,
    ::testing::Values(
        // lambda 0: equal weights, the population variance of the window.
        ModelCase{"WeightedFlat", 2, 0.0,
                  [](const std::vector<double>& w, double, double&) { return sampleVariance(w) * 2.0 / 3.0; }},
        ModelCase{"Weighted", 2, 0.5,
                  [](const std::vector<double>& w, double, double&) {
                      // The exponents are the window length times 3, 2 and 1. With lambda 0.5 the
                      // weights are about 0.998, 0.984 and 0.875 from the oldest return to the
                      // newest, and dividing by their sum normalises them.
                      const double a = 1 - std::pow(0.5, 9), b = 1 - std::pow(0.5, 6), c = 1 - std::pow(0.5, 3);
                      const double s = a + b + c, mean = (a * w[0] + b * w[1] + c * w[2]) / s;
                      return (a * (w[0] - mean) * (w[0] - mean) + b * (w[1] - mean) * (w[1] - mean) +
                              c * (w[2] - mean) * (w[2] - mean)) / s;
                  }},
        // lambda 0: the newest return squared.
        ModelCase{"ExponentialFlat", 3, 0.0, [](const std::vector<double>& w, double, double&) { return w[2] * w[2]; }},
        ModelCase{"Exponential", 3, 0.5,
                  [](const std::vector<double>& w, double, double&) {
                      // The weights 0.5, 0.25 and 0.125 add up to 0.875 = 1 - 0.5^3, and the
                      // division brings their sum to one.
                      return 0.5 * (w[2] * w[2] + 0.5 * w[1] * w[1] + 0.25 * w[0] * w[0]) / (1 - 0.125);
                  }},
        // The recursion runs over each window in turn, from the state the last one left.
        ModelCase{"Recursion", 1, 0.5,
                  [](const std::vector<double>& w, double carried, double& out) {
                      // The windows overlap, so the second and third returns enter the state
                      // twice: once in the first window and again in the second.
                      for (double x : w) carried = 0.5 * x * x + 0.5 * carried;
                      out = carried;
                      return carried;
                  }}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

TEST(HistVols, WindowsAndReturnTypes) {
    // Simple returns.
    const HistVols simple = vols(kPrices, 4, 0, 0);
    // Each return is the price change over the earlier price, for example (99 - 101) / 101 = -2 /
    // 101.
    const std::vector<double> r{0.01, -2.0 / 101.0, 3.0 / 99.0, -2.0 / 102.0};
    EXPECT_NEAR(simple.GetVol(kRef + 4), std::sqrt(252.0 * sampleVariance(r)), 1e-14);
    // Three observations and no window: two returns, one window at the second observation.
    const HistVols three = vols({100.0, 101.0, 99.0}, 0, 0);
    EXPECT_EQ(three.SampleNum(), 2);
    EXPECT_EQ(three.GetVolMap().size(), 3u);
    EXPECT_NEAR(three.GetVol(kRef + 1), std::sqrt(252.0 * sampleVariance(logReturns({100.0, 101.0, 99.0}))), 1e-14);
    // Too long a window is cut to the returns there are.
    EXPECT_EQ(vols(kPrices, 9, 0).SampleNum(), 4);
    // Observations out of order read as sorted.
    const std::vector<Date> d = days(5);
    // Dates and prices are shuffled together, so each price keeps its day. After sorting the input
    // is identical, which is why the values can be compared exactly.
    const HistVols shuffled("h", kRef, {d[3], d[0], d[4], d[2], d[1]}, {102.0, 100.0, 100.0, 99.0, 101.0}, 3, 0, 1,
                            252.0, 0.0, 2, kAct365);
    EXPECT_EQ(shuffled.GetVol(kRef + 4), vols(kPrices, 3, 0).GetVol(kRef + 4));
}

TEST(HistVols, OtherWindowLeavesTheObjectAsItWas) {
    const HistVols h = vols(kPrices, 3, 0);
    const double before = h.GetVol(kRef + 4);
    // The second argument asks for another window for this call only. 99 is cut to the four
    // returns there are, so it gives the same value as 4.
    EXPECT_EQ(h.GetVol(kRef + 4, 4), vols(kPrices, 4, 0).GetVol(kRef + 4));
    EXPECT_EQ(h.GetVol(kRef + 4, 99), vols(kPrices, 4, 0).GetVol(kRef + 4));
    EXPECT_EQ(h.SampleNum(), 3);
    EXPECT_EQ(h.GetVol(kRef + 4), before);
}

TEST(HistVols, FloorOnlyInGetVol) {
    // Constant prices make each return exactly zero. GetVol raises the result to 0.00001, while
    // GetVols and the map show the zero itself.
    const HistVols flat = vols({100.0, 100.0, 100.0, 100.0}, 2, 0);
    EXPECT_EQ(flat.GetVol(kRef + 3), 0.00001);
    EXPECT_EQ(flat.GetVols({kRef + 3})[0], 0.0);
    EXPECT_EQ(flat.GetVolMap().at(kRef + 3), 0.0);
}

TEST(HistVols, VolMapSamplesTwentyDates) {
    std::vector<double> prices;
    for (int i = 0; i < 25; ++i) prices.push_back(100.0 + (i % 3));
    const HistVols h = vols(prices, 5, 0);
    const auto map = h.GetVolMap();
    // With 25 observations the map takes 20 evenly spread indices, from 0 to 24, so both end dates
    // stay in. The step of 24 / 19 is above one, so no two indices round to the same date.
    EXPECT_EQ(map.size(), 20u);
    EXPECT_EQ(map.begin()->first, kRef + 1);
    EXPECT_EQ(map.rbegin()->first, kRef + 25);
    // Index round(i * 24 / 19) for i = 1: 1.26 -> 1, the second date.
    EXPECT_EQ(std::next(map.begin())->first, kRef + 2);
}

TEST(HistVols, BadInput) {
    const std::vector<Date> d = days(5);
    EXPECT_EQ(errorMessage([&] { HistVols("h", kRef, d, {1.0, 2.0}, 3, 0, 1, 252.0, 0.0, 2, kAct365); }),
              "dates and quotes not same size!");
    // Two prices give a single return, from which no sample variance can be formed.
    EXPECT_EQ(errorMessage([&] { vols({100.0, 101.0}, 0, 0); }),
              "HistVols: need at least 3 price observations for historical volatility");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int returnType : {0, 1})
        for (double bad : {0.0, -1.0, nan})
            EXPECT_EQ(exceptionWhat([&] { vols({100.0, bad, 101.0, 102.0}, 2, 0, returnType); }), "Price<=0");
    // At lambda 1 the weights of models 2 and 3 sum to zero, and the recursion of model 1 would
    // never leave its starting state.
    for (int model : {1, 2, 3})
        EXPECT_EQ(errorMessage([&] { vols(kPrices, 3, model, 1, 1.0); }), "lambda must be in [0,1)") << model;
    EXPECT_EQ(errorMessage([&] { vols(kPrices, 3, 4); }), "unknown HistVols model");
    // NaN in, NaN out.
    const HistVols unscaled("h", kRef, d, kPrices, 3, 0, 1, nan, 0.0, 2, kAct365);
    // The lower limit in GetVol must not turn the NaN into 0.00001 and so hide it.
    EXPECT_TRUE(std::isnan(unscaled.GetVol(kRef + 4)));
}

}  // namespace hist_vols_test
}  // namespace
