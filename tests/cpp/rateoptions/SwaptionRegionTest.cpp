// Black-76 swaptions across strikes and volatilities: zero and far strikes, vanishing and huge
// volatilities, checked against Black on a hand-built forward and annuity, parity and bounds.

#include <cmath>
#include <ostream>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/rateoptions/Swaption.hpp"

using kez::Black76Swaption;
using kez::Date;
using kez::Period;

namespace {

const Date kRef("2025-01-15");
const Date kExpiry("2026-01-15");
const Date kStart("2026-01-19");
const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double black76(double F, double K, double s, double T, int w) {
    // A lognormal rate stays above a strike at or below zero: the call is the forward less the
    // strike, the put nothing.
    if (K <= 0.0) return w > 0 ? F - K : 0.0;
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT;
    return w * (F * Phi(w * d1) - K * Phi(w * (d1 - sT)));
}

kez::SwapCurve depositCurve() {
    auto set = boost::make_shared<kez::CalibrationSet>();
    for (int i = 1; i <= 20; ++i)
        set->add(boost::make_shared<kez::Diro>(kAct365, kRef, kRef + static_cast<std::int64_t>(182 * i),
                                               0.025 + 0.0004 * i));
    return kez::SwapCurve(kRef, set, 1, 2, kAct365, false);
}

bool isWeekend(const Date& d) { return d.Weekday() == 1 || d.Weekday() == 7; }

Date modifiedFollowing(const Date& d) {
    Date a = d;
    while (isWeekend(a)) a = a + 1;
    if (a.Month() == d.Month()) return a;
    a = d;
    while (isWeekend(a)) a = a - 1;
    return a;
}

kez::VanillaSwap swapOn(const kez::YieldCurve& c) {
    const kez::Calendar cal;
    return kez::VanillaSwap(kRef, kStart, kStart + Period(5, kez::Years), 0.02, cal, kez::Annual, kAct365, false,
                            kez::Quarterly, kAct365, c, c, c, c, boost::make_shared<kez::Calendar>(cal), -99.9, -99.9,
                            1, kez::Once, 100.0, "", 2, 0.0, kez::ModifiedFollowing, kez::ModifiedFollowing, false,
                            false, -1, true, 0, 4, cal, cal, false, 0, 0, false, false, false, std::vector<double>(),
                            1.0);
}

// Forward swap rate and annuity by hand: Σ τ DF over the annual dates, and the floating leg's
// continuously compounded quarterly projections discounted on the same curve.
struct Forward {
    double F, A;
};

Forward byHand(const kez::YieldCurve& c) {
    double floating = 0.0, A = 0.0;
    Date previous = kStart, yearStart = kStart;
    for (int m = 3; m <= 60; m += 3) {
        const Date end = modifiedFollowing(kStart + Period(m, kez::Months));
        floating += c.DiscountFactor(end) * std::log(c.DiscountFactor(previous) / c.DiscountFactor(end));
        if (m % 12 == 0) {
            A += kAct365.YearFraction(yearStart, end) * c.DiscountFactor(end);
            yearStart = end;
        }
        previous = end;
    }
    return {floating / A, A};
}

struct SwaptionRegion {
    const char* name;
    double strikeOverF; // 0 = zero strike
    double vol;
};

std::ostream& operator<<(std::ostream& os, const SwaptionRegion& r) { return os << r.name; }

class SwaptionRegionTest : public ::testing::TestWithParam<SwaptionRegion> {};

TEST_P(SwaptionRegionTest, BlackOnTheForwardParityAndBounds) {
    const SwaptionRegion& r = GetParam();
    static const kez::SwapCurve curve = depositCurve();
    static const Forward h = byHand(curve);
    const kez::YieldCurvePtr c = boost::make_shared<kez::SwapCurve>(curve);
    const double K = r.strikeOverF * h.F, T = 1.0;
    Black76Swaption payer(swapOn(curve), kExpiry, r.vol, kRef, 0, -1, K, 0, 1e6, curve, curve);
    Black76Swaption receiver(swapOn(curve), kExpiry, r.vol, kRef, 0, 1, K, 0, 1e6, curve, curve);
    const double p = payer.Price(c, c, c, c), q = receiver.Price(c, c, c, c);
    ASSERT_TRUE(std::isfinite(p) && std::isfinite(q)) << p << " " << q;
    const double scale = h.A * std::max(h.F, std::fabs(K));
    EXPECT_NEAR(p, h.A * black76(h.F, K, r.vol, T, 1), 1e-10 * scale);
    EXPECT_NEAR(q, h.A * black76(h.F, K, r.vol, T, -1), 1e-10 * scale);
    EXPECT_NEAR(p - q, h.A * (h.F - K), 1e-10 * scale);
    EXPECT_GE(p, h.A * std::max(0.0, h.F - K) - 1e-10 * scale);
    EXPECT_LE(p, h.A * (h.F - std::min(K, 0.0)) + 1e-10 * scale);
    EXPECT_GE(q, h.A * std::max(0.0, K - h.F) - 1e-10 * scale);
    EXPECT_LE(q, h.A * std::max(K, 0.0) + 1e-10 * scale);
    if (K <= 0.0) {
        EXPECT_NEAR(payer.Vega(), 0.0, 1e-9);
        EXPECT_NEAR(receiver.Vega(), 0.0, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, SwaptionRegionTest,
                         ::testing::Values(SwaptionRegion{"atm", 1.0, 0.2}, SwaptionRegion{"tinyVolIn", 0.9, 1e-8},
                                           SwaptionRegion{"tinyVolOut", 1.1, 1e-8},
                                           SwaptionRegion{"tinyVolAtm", 1.0, 1e-8},
                                           SwaptionRegion{"hugeVol", 1.0, 5.0},
                                           SwaptionRegion{"hugeVolOut", 3.0, 5.0},
                                           SwaptionRegion{"deepIn", 0.01, 0.3}, SwaptionRegion{"deepOut", 100.0, 0.3},
                                           SwaptionRegion{"zeroStrike", 0.0, 0.3},
                                           SwaptionRegion{"negativeStrike", -0.5, 0.3},
                                           SwaptionRegion{"tinyNegativeStrike", -1e-7, 5.0}));

} // namespace
