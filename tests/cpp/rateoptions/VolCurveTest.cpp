/*
 * Checks a volatility curve that converts between yield and price volatilities, using a caplet
 * rebuilt by hand. The helpers lay flat volatilities over a flat 4 % curve, so interpolation
 * returns the input and what remains to test is the conversion. The duration forms are compared
 * with their closed expressions, the Black form through equal caplet and bond put prices and then
 * a round trip. The last test pins the refusals and the report of an empty curve.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/VolCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace vol_curve_test {

using kez::Date;
using kez::Period;
using kez::VolCurve;

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
// Undiscounted Black: w = 1 is the call, -1 the put. F, K, s and T must be above zero, since the
// logarithm and the division by sT have no limit case here.
double black(double F, double K, double s, double T, int w) {
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT;
    return w * (F * Phi(w * d1) - K * Phi(w * (d1 - sT)));
}

const Date kRef("2025-01-15");

kez::YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int y = 1; y <= 16; ++y) dates.push_back(kRef + 365 * y);
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// Variable 6 reads the yield volatilities and 7 the price volatilities; 8 and 9 do the same
// through total variances. Conversion 0 is the Black price match, 1 to 3 the duration orders.
VolCurve curveOf(int variable, int conversion, double yieldVol = 0.2, double priceVol = 0.003) {
    const std::vector<Date> dates{kRef + 365, kRef + 730, kRef + 1825};
    return VolCurve(kez::Calendar(), flatCurve(0.04), flatCurve(0.04), kRef, dates, std::vector<double>(3, priceVol),
                    std::vector<double>(3, yieldVol), kez::DayCounter(kez::DayCounter::Act365Fixed), Period("3M"), 0,
                    variable, 2, conversion);
}

// The caplet period of a query at t: start on day floor(365 t), three months long.
struct Caplet {
    double F, tau, PS, PE;
};
Caplet capletAt(double t) {
    const kez::YieldCurve c = flatCurve(0.04);
    const Date S = kRef + static_cast<int>(365 * t), E = kez::Calendar().AddPeriod(S, Period("3M"), true, false);
    Caplet k;
    k.tau = (E.SerialNumber() - S.SerialNumber()) / 365.0;
    k.PS = c.DiscountFactor(S);
    k.PE = c.DiscountFactor(E);
    // Makes 1 + F τ equal PS / PE, the identity behind the bond put check.
    k.F = (k.PS / k.PE - 1) / k.tau;
    return k;
}

constexpr double kT = 1.5 + 0.5 / 365; // half a day past a whole day

} // namespace

TEST(VolCurve, DurationConversionsOfEachOrder) {
    const Caplet k = capletAt(kT);
    // With F τ near 0.0101, x is about 0.002, so the x² term is near 4e-6 and the x³ term near
    // 8e-9: both far above the 1e-15 tolerance, which therefore tells the orders apart.
    const double x = 0.2 * k.F * k.tau, g = 1 + k.F * k.tau;
    EXPECT_NEAR(curveOf(6, 1).PriceVol(kT), x / g, 1e-15);
    EXPECT_NEAR(curveOf(6, 2).PriceVol(kT), (x - x * x) / g, 1e-15);
    EXPECT_NEAR(curveOf(6, 3).PriceVol(kT), (x - x * x + x * x * x) / g, 1e-15);
    EXPECT_NEAR(curveOf(7, 1).YieldVol(kT), 0.003 * g / (k.F * k.tau), 1e-12);
    // Total variances interpolate to the same flat volatility.
    EXPECT_NEAR(curveOf(8, 1).YieldVol(kT), 0.2, 1e-15);
    // The second argument replaces the curve's own variable for this query.
    EXPECT_NEAR(curveOf(8, 1).PriceVol(kT, 9), 0.003, 1e-15);
    EXPECT_NEAR(curveOf(9, 1).PriceVol(kT, 6), x / g, 1e-15);
}

TEST(VolCurve, BlackPriceConversionMatchesCapletAndBondPuts) {
    const Caplet k = capletAt(kT);
    const double g = 1 + k.F * k.tau;
    for (double sigma : {0.005, 0.2, 0.9}) {
        const double sp = curveOf(6, 0, sigma).PriceVol(kT);
        // P_E τ Black(F, F, σ) = (1 + Fτ) P_S Put(1/g, 1/g, σp).
        EXPECT_NEAR(k.PE * k.tau * black(k.F, k.F, sigma, kT, 1), g * k.PS * black(1 / g, 1 / g, sp, kT, -1), 1e-12)
            << sigma;
        // The price volatility just found goes back in as a flat input and must return the σ it
        // came from.
        EXPECT_NEAR(curveOf(7, 0, 0.2, sp).YieldVol(kT), sigma, 1e-8) << sigma;
    }
}

TEST(VolCurve, Refusals) {
    const VolCurve empty;
    EXPECT_EQ(kez_test::bareText([&] { empty.YieldVol(1.0); }), " Interpolation variable not set correctly");
    EXPECT_EQ(kez_test::bareText([&] { curveOf(6, 1).YieldVol(0.0); }), " Can't get vol before value date.");
    EXPECT_EQ(kez_test::bareText([&] { curveOf(6, 1).PriceVol(0.0); }), " Can't get vol before value date.");
    // Only zero itself is refused above; the smallest positive time still gets a volatility.
    EXPECT_NO_THROW(curveOf(6, 1).YieldVol(1e-10));
    EXPECT_EQ(kez_test::bareText([&] { curveOf(7, 2).YieldVol(kT); }),
              " Price vol to yield vol using second order duration not yet implemented");
    EXPECT_EQ(kez_test::bareText([&] { curveOf(7, 3).YieldVol(kT); }),
              " Price vol to yield vol using third order duration not yet implemented");
    EXPECT_EQ(kez_test::bareText([&] { curveOf(6, 5).PriceVol(kT); }), " Yield/price vol conversion method not set");
    const kez::ReportTable report = empty.Report();
    ASSERT_EQ(report.size(), 4u);
    for (const char* label : {"1 - Dates", "2 - Times", "3 - Price vols", "4 - Yield vols"}) {
        ASSERT_EQ(report.count(label), 1u) << label;
        EXPECT_TRUE(report.at(label).empty());
    }
}

}  // namespace vol_curve_test
}  // namespace
