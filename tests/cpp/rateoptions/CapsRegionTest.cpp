// Caplets and floorlets across the input range: one-day and fifty-year expiries, vanishing and
// huge volatilities, zero and far strikes, low and negative curves, the last dates of the range.

#include <cmath>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "kez/curves/YieldCurve.hpp"
#include "kez/rateoptions/Caps.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace caps_region_test {

using kez::CapletFloorlet;
using kez::Date;

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black-76 on a forward F; strike 0 is the forward itself for a call and nothing for a put.
double black76(double F, double K, double s, double T, int w) {
    if (K == 0.0) return w > 0 ? F : 0.0;
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT;
    return w * (F * Phi(w * d1) - K * Phi(w * (d1 - sT)));
}

kez::YieldCurve flatCurve(const Date& ref, double rate, int years) {
    std::vector<Date> dates;
    // Pillars stop at the last day of the date range.
    const Date last("2199-12-31");
    for (int y = 1; y <= years; ++y) {
        if (ref.SerialNumber() + 365 * y >= last.SerialNumber()) {
            dates.push_back(last);
            break;
        }
        dates.push_back(ref + static_cast<std::int64_t>(365 * y));
    }
    return kez::YieldCurve(ref, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

struct CapletRegion {
    const char* name;
    const char* ref;
    double rate;     // flat continuous zero rate of the curve
    int startDays;   // expiry, days after the reference date
    int tenorDays;   // accrual period
    double strikeOverF; // strike as a multiple of the forward (0 = zero strike)
    double vol;
};

std::ostream& operator<<(std::ostream& os, const CapletRegion& r) { return os << r.name; }

class CapletRegionTest : public ::testing::TestWithParam<CapletRegion> {};

TEST_P(CapletRegionTest, BlackPricesParityAndBounds) {
    const CapletRegion& r = GetParam();
    const Date ref(r.ref);
    const kez::YieldCurve curve = flatCurve(ref, r.rate, 70);
    const Date start = ref + static_cast<std::int64_t>(r.startDays);
    const Date end = start + static_cast<std::int64_t>(r.tenorDays);
    const double tau = r.tenorDays / 365.0, T = r.startDays / 365.0;
    // The simple forward over the period from the curve's discount factors (the curve counts
    // its own time, so it is read rather than rebuilt here).
    const double F = (curve.DiscountFactor(start) / curve.DiscountFactor(end) - 1.0) / tau;
    const double K = r.strikeOverF * F;
    const double N = 1e6;
    CapletFloorlet cap(0, curve, 1, K, r.vol, start, end, false, false, kez::DayCounter::Act365Fixed, N);
    CapletFloorlet floor(0, curve, 0, K, r.vol, start, end, false, false, kez::DayCounter::Act365Fixed, N);
    // Prices are PVs: the forward values below are taken to today by the payment date's factor.
    const double df = curve.DiscountFactor(end);
    const double c = cap.Price() / df, f = floor.Price() / df;
    ASSERT_TRUE(std::isfinite(c) && std::isfinite(f)) << c << " " << f;
    EXPECT_NEAR(cap.Price(), df * N * tau * black76(F, K, r.vol, T, 1), 1e-9 * df * N * tau * std::max(F, K));
    const double scale = N * tau * std::max(F, K);
    EXPECT_NEAR(c, N * tau * black76(F, K, r.vol, T, 1), 1e-9 * scale);
    EXPECT_NEAR(f, N * tau * black76(F, K, r.vol, T, -1), 1e-9 * scale);
    // Parity on forward values, and the no-arbitrage bounds of a call and a put on F.
    EXPECT_NEAR(c - f, N * tau * (F - K), 1e-9 * scale);
    EXPECT_GE(c, std::max(0.0, N * tau * (F - K)) - 1e-9 * scale);
    EXPECT_LE(c, N * tau * F + 1e-9 * scale);
    EXPECT_GE(f, std::max(0.0, N * tau * (K - F)) - 1e-9 * scale);
    EXPECT_LE(f, N * tau * K + 1e-9 * scale);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, CapletRegionTest,
    ::testing::Values(CapletRegion{"atmOneYear", "2025-01-15", 0.03, 365, 91, 1.0, 0.2},
                      CapletRegion{"oneDayExpiry", "2025-01-15", 0.03, 1, 91, 1.01, 0.2},
                      CapletRegion{"oneDayPeriod", "2025-01-15", 0.03, 30, 1, 0.9, 0.3},
                      CapletRegion{"fiftyYears", "2025-01-15", 0.04, 365 * 50, 182, 1.2, 0.25},
                      CapletRegion{"tinyVolIn", "2025-01-15", 0.03, 365, 91, 0.8, 1e-8},
                      CapletRegion{"tinyVolOut", "2025-01-15", 0.03, 365, 91, 1.2, 1e-8},
                      CapletRegion{"hugeVolLong", "2025-01-15", 0.03, 365 * 30, 182, 1.0, 5.0},
                      CapletRegion{"deepIn", "2025-01-15", 0.03, 730, 91, 0.01, 0.3},
                      CapletRegion{"deepOut", "2025-01-15", 0.03, 730, 91, 100.0, 0.3},
                      CapletRegion{"zeroStrike", "2025-01-15", 0.03, 365, 91, 0.0, 0.3},
                      CapletRegion{"lowRate", "2025-01-15", 1e-6, 365, 91, 1.0, 0.4},
                      CapletRegion{"firstYear", "1901-01-01", 0.03, 365, 91, 1.0, 0.2},
                      CapletRegion{"lastDays", "2199-06-01", 0.03, 122, 91, 1.0, 0.2}));

TEST(CapletRegionLimits, VolatilityLimitsGiveIntrinsicAndTheForwardBound) {
    const Date ref("2025-01-15");
    const kez::YieldCurve curve = flatCurve(ref, 0.03, 40);
    const Date start = ref + 3650, end = start + 182;
    const double tau = 182 / 365.0, F = (std::exp(0.03 * tau) - 1.0) / tau, N = 1.0;
    for (double K : {0.5 * F, 2.0 * F}) {
        CapletFloorlet low(0, curve, 1, K, 1e-9, start, end, false, false, kez::DayCounter::Act365Fixed, N);
        const double df = curve.DiscountFactor(end);
        EXPECT_NEAR(low.Price(), df * tau * std::max(0.0, F - K), 1e-15) << K;
        // σ √T = 30: the call is worth the whole forward, the put the whole strike.
        CapletFloorlet high(0, curve, 1, K, 30.0 / std::sqrt(10.0), start, end, false, false,
                            kez::DayCounter::Act365Fixed, N);
        CapletFloorlet highFloor(0, curve, 0, K, 30.0 / std::sqrt(10.0), start, end, false, false,
                                 kez::DayCounter::Act365Fixed, N);
        EXPECT_NEAR(high.Price(), df * tau * F, 1e-12) << K;
        EXPECT_NEAR(highFloor.Price(), df * tau * K, 1e-12) << K;
    }
}

TEST(CapletRegionLimits, NegativeForwardsAndNanStrikesRaise) {
    // A lognormal kernel has no price on a negative forward: it must say so, not price NaN.
    const Date ref("2025-01-15");
    const kez::YieldCurve curve = flatCurve(ref, -0.005, 5);
    CapletFloorlet cap(0, curve, 1, 0.001, 0.2, ref + 365, ref + 456, false, false, kez::DayCounter::Act365Fixed, 1.0);
    EXPECT_NE(kez_test::thrownText([&] { cap.Price(); }), kez_test::nothingThrown);
    EXPECT_NE(kez_test::thrownText([&] {
                  CapletFloorlet bad(0, curve, 1, NAN, 0.2, ref + 365, ref + 456, false, false,
                                     kez::DayCounter::Act365Fixed, 1.0);
              }),
              kez_test::nothingThrown);
}

TEST(CapletRegionLimits, ZeroStrikeGreeksAreTheirLimits) {
    // At a zero strike d1 is infinite: the caplet is the forward itself, its delta PF and every
    // vega-like figure, weighted by a vanished density, 0 rather than 0 x inf.
    const Date ref("2025-01-15");
    const kez::YieldCurve curve = flatCurve(ref, 0.03, 5);
    const Date start = ref + 365, end = start + 91;
    const double tau = 91 / 365.0, F = (std::exp(0.03 * tau) - 1.0) / tau, PF = 1.0 / (1.0 + tau * F);
    for (double vol : {1e-8, 0.2, 5.0}) {
        CapletFloorlet cap(0, curve, 1, 0.0, vol, start, end, false, false, kez::DayCounter::Act365Fixed, 1.0);
        EXPECT_NEAR(cap.Price(), curve.DiscountFactor(end) * tau * F, 1e-15) << vol;
        EXPECT_NEAR(cap.FwdDelta(), PF, 1e-15) << vol;
        EXPECT_EQ(cap.FwdVega(), 0.0) << vol;
        EXPECT_EQ(cap.FwdGamma(), 0.0) << vol;
        EXPECT_EQ(cap.KernelDvegaDvol(), 0.0) << vol;
        EXPECT_EQ(cap.FwdVegaDigitalAnalytical(), 0.0) << vol;
        EXPECT_EQ(cap.KernelAssetDigitalVega(), 0.0) << vol;
    }
}

// Caps and floors over a flat stripping: each is the sum of Black caplets at the flat volatility,
// and cap - floor is the sum of the forwards' distances to the strike.
struct CapRegion {
    const char* name;
    double strike, vol;
    int years;
};

std::ostream& operator<<(std::ostream& os, const CapRegion& r) { return os << r.name; }

class CapRegionTest : public ::testing::TestWithParam<CapRegion> {};

TEST_P(CapRegionTest, SumOfBlackCapletsAndParity) {
    const CapRegion& r = GetParam();
    const Date ref("2025-01-15");
    const kez::YieldCurve curve = flatCurve(ref, 0.03, 40);
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    const kez::CapVolStripping strip(ref, kez::Period("2D"), kez::Period("2D"), kez::Period("3M"), {0.02, 0.03, 0.04},
                                     {kez::Period("1Y"), kez::Period("2Y"), kez::Period("5Y")},
                                     kez::VolMatrix(3, std::vector<double>(3, r.vol)), curve, curve, kez::Calendar(),
                                     act365, 0, 0, 0, 2, 0, kez::ETOVolStripping(), 0);
    const Date start("2025-04-15"), end(15, 4, 2025 + r.years);
    kez::CapFloor cap(1, ref, start, end, 4, r.strike, 0, false, curve, strip, 0, act365, 1.0, kez::Calendar());
    kez::CapFloor floor(0, ref, start, end, 4, r.strike, 0, false, curve, strip, 0, act365, 1.0, kez::Calendar());
    const std::vector<Date> starts = cap.StartDates(), ends = cap.EndDates();
    double capRef = 0.0, floorRef = 0.0, parity = 0.0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(cap.CapletVols()[i], r.vol, 1e-12 * r.vol) << i;
        const double tau = (ends[i] - starts[i]) / 365.0, T = (starts[i] - ref) / 365.0;
        const double F = (curve.DiscountFactor(starts[i]) / curve.DiscountFactor(ends[i]) - 1.0) / tau;
        const double df = curve.DiscountFactor(ends[i]);
        capRef += df * tau * black76(F, r.strike, r.vol, T, 1);
        floorRef += df * tau * black76(F, r.strike, r.vol, T, -1);
        parity += df * tau * (F - r.strike);
    }
    const double c = cap.Price(), f = floor.Price();
    ASSERT_TRUE(std::isfinite(c) && std::isfinite(f)) << c << " " << f;
    EXPECT_NEAR(c, capRef, 1e-12 * r.years);
    EXPECT_NEAR(f, floorRef, 1e-12 * r.years);
    EXPECT_NEAR(c - f, parity, 1e-12 * r.years);
    EXPECT_GE(c, 0.0);
    EXPECT_GE(f, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Regions, CapRegionTest,
                         ::testing::Values(CapRegion{"ordinary", 0.03, 0.2, 5}, CapRegion{"tinyVol", 0.03, 1e-8, 5},
                                           CapRegion{"hugeVol", 0.03, 5.0, 5}, CapRegion{"zeroStrike", 0.0, 0.2, 5},
                                           CapRegion{"farStrike", 1.0, 0.3, 5},
                                           CapRegion{"thirtyYears", 0.035, 0.25, 30}));

} // namespace

}  // namespace caps_region_test
}  // namespace
