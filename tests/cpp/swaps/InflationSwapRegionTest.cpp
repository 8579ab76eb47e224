// Zero-coupon inflation swaps from one to ninety years, with negative, zero and high fixed rates
// and negative and positive discount rates: DF (end) ((1 + K)^T - I / I0) and its fair rate.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <ostream>

#include "kez/curves/InflationCurve.hpp"
#include "kez/swaps/ZeroCouponInflationSwap.hpp"
#include "support/Expect.hpp"
#include "swaps/LegFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace inflation_swap_region_test {

using namespace kez_test;

namespace {

const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);

// An index standing at `level` on every date after its base (99.5 on 2024-12-15).
kez::InflationCurvePtr flatIndex(double level) {
    kez::InflationSeasonality seasonality;
    return boost::make_shared<kez::InflationCurve>(
        ymd(2024, 12, 20), ymd(2024, 11, 15), 99.0, ymd(2024, 12, 15), 99.5, kez::Period(0, kez::Months),
        kez::Monthly, kAct365, kez::Date(), 19, seasonality, false, kAct365, false, std::vector<kez::Date>(),
        std::vector<double>(), std::vector<kez::Date>{ymd(2026, 12, 15)}, std::vector<double>{level}, 2);
}

struct InflationRegion {
    const char* name;
    int years;
    double rate;  // fixed rate of the swap
    double z;     // flat discount rate
    double level; // index level at the fixing
};

std::ostream& operator<<(std::ostream& os, const InflationRegion& r) { return os << r.name; }

class ZeroCouponInflationRegion : public ::testing::TestWithParam<InflationRegion> {};

TEST_P(ZeroCouponInflationRegion, ValueAndFairRateByHand) {
    const InflationRegion& r = GetParam();
    const kez::Date start = ymd(2025, 1, 15), end = ymd(2025 + r.years, 1, 15);
    const double T = r.years;
    kez::ZeroCouponInflationSwap swap(kez::Period(r.years, kez::Years), start, start, end, r.rate, 100.0, kAct365,
                                      kAct365, ymd(2024 + r.years, 10, 15), T);
    const kez::InflationCurvePtr index = flatIndex(r.level);
    const kez::YieldCurvePtr discount = flatCurvePtr(start, r.z);
    const double growth = r.level / 100.0;
    const double df = flatDf(r.z, start, end);
    const double npv = swap.InflationNPV(index, discount);
    ASSERT_TRUE(std::isfinite(npv)) << npv;
    EXPECT_NEAR(npv, df * (std::pow(1.0 + r.rate, T) - growth), 1e-12 * std::max(1.0, df * std::pow(1.0 + r.rate, T)));
    const double fair = std::pow(growth, 1.0 / T) - 1.0;
    EXPECT_NEAR(swap.InflationFairRate(index, discount, kez::YieldCurvePtr()), fair, 1e-13);
    swap.m_swapRate = fair;
    EXPECT_NEAR(swap.InflationNPV(index, discount), 0.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, ZeroCouponInflationRegion,
    ::testing::Values(InflationRegion{"oneYear", 1, 0.025, 0.03, 102.0},
                      InflationRegion{"thirtyYears", 30, 0.025, 0.03, 210.0},
                      InflationRegion{"fiftyYearsNegativeRates", 50, 0.02, -0.01, 270.0},
                      InflationRegion{"ninetyYears", 90, 0.03, 0.04, 1400.0},
                      InflationRegion{"deflation", 30, -0.01, 0.01, 75.0},
                      InflationRegion{"zeroRate", 50, 0.0, -0.005, 100.0},
                      InflationRegion{"hyperinflation", 20, 0.25, 0.3, 8600.0}));

} // namespace

}  // namespace inflation_swap_region_test
}  // namespace
