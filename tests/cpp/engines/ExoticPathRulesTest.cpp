#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/engines/AutoCallPay.hpp"
#include "kez/engines/MonteCarloThreads.hpp"
#include "kez/engines/ExoticGpuPaths.hpp"
#include "kez/engines/ExoticPathRules.hpp"
#include "kez/engines/GpuPricer.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace exotic_path_rules_test {

namespace {

using namespace kez;

std::vector<double> pathOf(int days, double (*level)(int)) {
    std::vector<double> v;
    for (int d = 1; d <= days; ++d) v.push_back(level(d));
    return v;
}

double rising(int d) { return 100.0 + 0.1 * d; }
// Falls 0.25 a day to 80 on day 80, then rises 0.2 a day.
double valley(int d) { return d <= 80 ? 100.0 - 0.25 * d : 80.0 + 0.2 * (d - 80); }
double flat(int) { return 100.0; }

const int kObservations[] = {30, 60, 90, 120};

AutoCallTerms<double> terms(int type, double knockIn, double knockOut, double coupon, double noTouch, int D) {
    return AutoCallTerms<double>{0.03, knockIn, knockOut, coupon, noTouch, 0.0, 100.0, kObservations, 4,
                                 kObservations, 4, type, D};
}

double autocallValue(const AutoCallTerms<double>& t, const std::vector<double>& levels) {
    ArrayPath<double> path{levels.data(), static_cast<int>(levels.size()), 100.0};
    return AutoCallPathValue(t, path);
}

TEST(AutoCallPathRule, SnowballAndPhoenixHandValues) {
    // Knock-out on day 60 (106 >= 105): exp(-0.03 60/365) 0.2 60/365.
    const double ko = autocallValue(terms(1, 85.0, 105.0, 0.2, 0.1, 120), pathOf(120, rising));
    EXPECT_NEAR(ko, 0.0327149797, 1e-10);
    EXPECT_NEAR(ko, std::exp(-0.03 * 60 / 365.0) * 0.2 * 60 / 365.0, 1e-15);
    // Knocked in on day 60 (85 <= 85), S_T = 88: exp(-0.03 120/365) (88 - 100) / 100.
    const double ki = autocallValue(terms(1, 85.0, 105.0, 0.2, 0.1, 120), pathOf(120, valley));
    EXPECT_NEAR(ki, -0.1188222560, 1e-10);
    // Phoenix: coupons on days 30 and 120 (above 85), loss min(S_T - S0, 0) / S0.
    const double phoenix = autocallValue(terms(2, 85.0, 105.0, 0.02, 0.02, 120), pathOf(120, valley));
    EXPECT_NEAR(phoenix, -0.0792148373, 1e-10);
    EXPECT_NEAR(phoenix, std::exp(-0.03 * 120 / 365.0) * (-0.12 + 2 * 0.02), 1e-15);
    // Flat path, a year to expiry, no touch: position price -buySell * face * value.
    const double noTouch = autocallValue(terms(1, 85.0, 105.0, 0.2, 0.10, 365), pathOf(365, flat));
    EXPECT_NEAR(-1.0 * 1e6 * noTouch, -97044.553355, 1e-6);
}

TEST(AutoCallPathRule, KnockInLossHasOneSignForEveryType) {
    // The valley path knocks in and ends below S0: every type loses (S_T - S0) / S0 discounted.
    const double df = std::exp(-0.03 * 120 / 365.0);
    EXPECT_NEAR(autocallValue(terms(3, 85.0, 105.0, 0.05, 0.05, 120), pathOf(120, valley)), df * -0.12, 1e-15);
    EXPECT_NEAR(autocallValue(terms(4, 85.0, 9999999.0, 0.05, 0.0, 120), pathOf(120, valley)), df * -0.12, 1e-15);
    // Knocked in but ending above S0: the snowball loses nothing.
    std::vector<double> levels(120, 104.0);
    levels[59] = 80.0;
    EXPECT_EQ(autocallValue(terms(1, 85.0, 105.0, 0.2, 0.1, 120), levels), 0.0);
    // Barrier note knocking out on day 60 discounts on a 252-day basis.
    EXPECT_NEAR(autocallValue(terms(3, 85.0, 105.0, 0.05, 0.05, 120), pathOf(120, rising)),
                std::exp(-0.03 * 60 / 252.0) * 0.05, 1e-15);
}

TEST(AutoCallPathRule, RangesIncludeTheirBounds) {
    std::vector<double> levels(100, 90.0);
    AutoCallTerms<double> t = terms(5, 90.0, 110.0, 0.01, 0.05, 100);
    const double df = std::exp(-0.03 * 100 / 365.0);
    EXPECT_NEAR(autocallValue(t, levels), df * 100 * 0.05 / 365.0, 1e-15);
    levels.back() = 89.0;
    EXPECT_NEAR(autocallValue(t, levels), df * 100 * 0.01 / 365.0, 1e-15);
    t = terms(6, 90.0, 110.0, 0.03, 0.05, 100);
    t.extraCoupon = 0.01;
    EXPECT_NEAR(autocallValue(t, levels), df * 100 * 0.01 / 365.0, 1e-15);
    levels.back() = 110.0;
    EXPECT_NEAR(autocallValue(t, levels), df * 100 * 0.05 / 365.0, 1e-15);
    levels.back() = 111.0;
    EXPECT_NEAR(autocallValue(t, levels), df * 100 * 0.03 / 365.0, 1e-15);
    levels.back() = std::nan("");
    EXPECT_TRUE(std::isnan(autocallValue(t, levels)));
}

struct TarfCase {
    int style;
    double bonus;
    int buySell;
    bool discounted;
    double expected;
};

class TarfPathRule : public ::testing::TestWithParam<TarfCase> {};

TEST_P(TarfPathRule, FlatPathHandValues) {
    const TarfCase c = GetParam();
    const int days[] = {36, 73, 109};
    const double ones[] = {1.0, 1.0, 1.0};
    const double curve[] = {std::exp(-0.03 * 0.1), std::exp(-0.03 * 0.2), std::exp(-0.03 * 0.3)};
    const TarfTerms<double> t{98.0, 2.0, 5.0, 1.0, c.buySell, c.bonus, c.discounted ? curve : ones, days, 3, c.style};
    const std::vector<double> levels(109, 100.0);
    ArrayPath<double> path{levels.data(), 109, 100.0};
    EXPECT_NEAR(TarfPathValue(t, path), c.expected, 1e-10);
}

// Gains 2 a fixing reach 6 >= 5 at the third: style 0 keeps 6, style 1 drops the last 2, style 2
// caps at the target; buySell 1 loses 2 x 2 a fixing (the position price -buySell x value is 12).
INSTANTIATE_TEST_SUITE_P(Styles, TarfPathRule,
                         ::testing::Values(TarfCase{0, 0.0, -1, false, 6.0}, TarfCase{1, 0.0, -1, false, 4.0},
                                           TarfCase{2, 0.0, -1, false, 5.0}, TarfCase{2, 0.5, -1, false, 5.5},
                                           TarfCase{0, 0.0, 1, false, -12.0},
                                           TarfCase{0, 0.0, -1, true, 5.9641256767}));

TEST(PivotTarfPathRule, ExceedsTheTargetStrictly) {
    const int days[] = {36, 73, 109};
    const double ones[] = {1.0, 1.0, 1.0};
    const std::vector<double> levels(109, 100.0);
    ArrayPath<double> path{levels.data(), 109, 100.0};
    // Level on the pivot gains 100 - 97 = 3 a fixing; 6 does not knock out, 9 does.
    PivotTarfTerms<double> t{103.0, 100.0, 97.0, 2.0, 6.0, ones, days, 3, 0};
    EXPECT_DOUBLE_EQ(PivotTarfPathValue(t, path), 9.0);
    t.payoffStyle = 2;
    EXPECT_DOUBLE_EQ(PivotTarfPathValue(t, path), 6.0);
    t.payoffStyle = 1;
    EXPECT_DOUBLE_EQ(PivotTarfPathValue(t, path), 6.0);
}

TEST(ExoticGpuKernels, EmulationFollowsTheSharedRuleOnFloatPaths) {
    // Zero volatility: every thread's path is the flat forward, so the kernel gives the CPU rule.
    const cmc::GBM_GPU gbm{1.0f, 0.0f};
    DeviceAccumulator acc;
    static AutoCallGpuParams ac{};
    ac.accRate = 0.03f;
    ac.knockInPrice = 85.0f;
    ac.knockOutPrice = 105.0f;
    ac.knockOutCoupon = 0.2f;
    ac.noTouchCoupon = 0.1f;
    ac.observationPrice = 100.0f;
    ac.productType = 1;
    ac.daysToExpiry = 365;
    for (int i = 0; i < 4; ++i) ac.knockInDays[i] = ac.knockOutDays[i] = 90 * (i + 1);
    ac.knockInCount = ac.knockOutCount = 4;
    EXPECT_NEAR(PriceAutoCallOnGpu(acc, 300, ac, gbm, 1.0, 100.0, 365, GpuBackend::Emulated), 0.1 * std::exp(-0.03),
                1e-6);
    ac.productType = 7;
    EXPECT_THROW(PriceAutoCallOnGpu(acc, 300, ac, gbm, 1.0, 100.0, 365, GpuBackend::Emulated), Error);
    static TarfGpuParams tarf{};
    tarf.strike = 98.0f;
    tarf.leverage = 2.0f;
    tarf.target = 5.0f;
    tarf.faceValue = 1.0f;
    tarf.buySell = -1;
    tarf.fixingCount = 3;
    tarf.payoffStyle = 2;
    const int days[] = {36, 73, 109};
    for (int i = 0; i < 3; ++i) {
        tarf.fixingDays[i] = days[i];
        tarf.discounts[i] = 1.0f;
    }
    EXPECT_NEAR(PriceTarfOnGpu(acc, 257, tarf, gbm, 1.0, 100.0, 109, GpuBackend::Emulated), 5.0, 1e-6);
    tarf.fixingCount = kGpuMaxDays + 1;
    EXPECT_THROW(PriceTarfOnGpu(acc, 257, tarf, gbm, 1.0, 100.0, 109, GpuBackend::Emulated), Error);
    static PivotTarfGpuParams pivot{};
    pivot.highStrike = 103.0f;
    pivot.pivot = 100.0f;
    pivot.lowStrike = 97.0f;
    pivot.leverage = 2.0f;
    pivot.target = 6.0f;
    pivot.fixingCount = 3;
    for (int i = 0; i < 3; ++i) {
        pivot.fixingDays[i] = days[i];
        pivot.discounts[i] = 1.0f;
    }
    EXPECT_NEAR(PricePivotTarfOnGpu(acc, 100, pivot, gbm, 1.0, 100.0, 109, GpuBackend::Emulated), 9.0, 1e-6);
    if (!HasCudaDevice()) {
        EXPECT_THROW(PricePivotTarfOnGpu(acc, 100, pivot, gbm, 1.0, 100.0, 109), Error);
    }
}

TEST(ExoticGpuKernels, RandomPathsAgreeWithTheDoubleRuleOnTheSamePaths) {
    // The kernel's rule on its float path against the double rule on the same path read back.
    const cmc::GBM_GPU gbm{static_cast<float>(std::exp(0.01 / 365.0 - 0.02 / 365.0)),
                           static_cast<float>(0.2 * std::sqrt(1.0 / 365.0))};
    static AutoCallGpuParams ac{};
    ac.accRate = 0.03f;
    ac.knockInPrice = 85.0f;
    ac.knockOutPrice = 103.0f;
    ac.knockOutCoupon = 0.2f;
    ac.noTouchCoupon = 0.1f;
    ac.observationPrice = 100.0f;
    ac.productType = 2;
    ac.daysToExpiry = 240;
    for (int i = 0; i < 8; ++i) ac.knockInDays[i] = ac.knockOutDays[i] = 30 * (i + 1);
    ac.knockInCount = ac.knockOutCount = 8;
    for (unsigned g = 0; g < 64; ++g) {
        GpuPathView view(kGpuSeed + g, gbm, 100.0f);
        std::vector<double> levels;
        for (int d = 1; d <= 240; ++d) levels.push_back(view.Level(d));
        const AutoCallTerms<double> t{0.03, 85.0, 103.0, 0.2, 0.1, 0.0, 100.0, ac.knockInDays, 8,
                                      ac.knockOutDays, 8, 2, 240};
        ArrayPath<double> path{levels.data(), 240, 100.0};
        EXPECT_NEAR(AutoCallGpuPath(g, 64, kGpuSeed, ac, gbm, 100.0f, 240), AutoCallPathValue(t, path), 1e-5);
    }
}

TEST(PathPayoffs, PayoffObjectsApplyTheRulesAndRunInTheBatch) {
    const std::vector<int> obs(kObservations, kObservations + 4);
    const AutoCallPay snowball(0.03, 85.0, obs, 105.0, obs, 0.2, 0.1, 0.0, 1, 100.0, 120);
    const std::vector<double> valleyPath = pathOf(120, valley);
    EXPECT_NEAR(snowball.PathValue(valleyPath.data(), 120), -0.1188222560, 1e-10);
    const AutoCallPay copy = snowball;
    EXPECT_EQ(copy.PathValue(valleyPath.data(), 120), snowball.PathValue(valleyPath.data(), 120));
    const TarfPay tarf(98.0, 2.0, 5.0, 1.0, -1, 0.0,
                       {std::exp(-0.03 * 0.1), std::exp(-0.03 * 0.2), std::exp(-0.03 * 0.3)}, {36, 73, 109}, 0, 100.0);
    const std::vector<double> flatPath(109, 100.0);
    EXPECT_NEAR(tarf.PathValue(flatPath.data(), 109), 5.9641256767, 1e-10);
    // Zero volatility and drift: every path is flat, so the batch mean is the flat-path value and
    // repeated runs agree on one thread and on workers.
    GBM still(0.0, 0.0, 1.0 / 365.0, 7U);
    EXPECT_NEAR(mc::RunMonteCarloOnOneThread(500, tarf, still, 1.0, 100.0, 109), 5.9641256767, 1e-10);
    EXPECT_NEAR(mc::RunMonteCarloOnThreads(500, tarf, still, 7U, 1.0, 100.0, 109), 5.9641256767, 1e-10);
    GBM noisy(0.01, 0.2, 1.0 / 365.0, 7U);
    EXPECT_EQ(mc::RunMonteCarloOnThreads(800, snowball, noisy, 7U, 1.0, 100.0, 120),
              mc::RunMonteCarloOnThreads(800, snowball, noisy, 7U, 1.0, 100.0, 120));
}

} // namespace

}  // namespace exotic_path_rules_test
}  // namespace
