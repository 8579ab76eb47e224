#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/curves/YieldCurve.hpp"
#include "kez/rateoptions/IROHistVols.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace iro_hist_vols_test {

using kez::Date;
using kez::IROHistVols;
using kez::Period;
using kez::YieldCurve;
using kez_test::errorMessage;
using kez_test::exceptionWhat;

namespace {

const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);
const kez::Calendar kNoHolidays;
// Monday 2025-03-03 onwards, one curve a day.
const Date kFirst("2025-03-03");

std::vector<YieldCurve> flatCurves(const std::vector<double>& rates) {
    std::vector<YieldCurve> curves;
    for (std::size_t k = 0; k < rates.size(); ++k) {
        const Date d = kFirst + static_cast<std::int64_t>(k);
        curves.emplace_back(d, std::vector<Date>{d + 365, d + 3650}, std::vector<double>{rates[k], rates[k]},
                            kez::Continuous, 1, 2);
    }
    return curves;
}

IROHistVols history(const std::vector<YieldCurve>& curves, int sampleDays = 4, double annualFactor = 252.0,
                    const Period& swapTenor = Period("2Y"), int frequency = kez::Annual) {
    return IROHistVols("swap 1y2y", kFirst, Period("1Y"), swapTenor, curves, frequency, sampleDays, 0, 1,
                       annualFactor, 0.0, 2, kAct365, kNoHolidays);
}

// The 1y2y annual forward swap rate of a flat continuous curve, by hand from the curve's date
// (accruals Actual/365), the last period running to the adjusted end:
// (DF(A) - DF(B)) / (tau1 DF(A + 1Y) + tau2 DF(B)).
double handRate(const Date& d, double c) {
    // Weekends roll forward; the coupon date in between is not adjusted.
    const auto following = [](Date x) {
        while (x.Weekday() == 1 || x.Weekday() == 7) x += 1;
        return x;
    };
    const Date A = following(d.Advance(1, kez::Years)), A1 = A.Advance(1, kez::Years);
    const Date B = following(A.Advance(2, kez::Years));
    // The curves count their time Actual/Actual (ISDA).
    const kez::DayCounter curveTime(kez::DayCounter::ActActISDA);
    const auto df = [&](const Date& x) { return std::exp(-c * curveTime.YearFraction(d, x)); };
    return (df(A) - df(B)) / ((A1 - A) / 365.0 * df(A1) + (B - A1) / 365.0 * df(B));
}

} // namespace

TEST(IROHistVols, VolatilityOfTheForwardSwapRates) {
    const std::vector<double> c{0.030, 0.031, 0.0295, 0.032, 0.0305};
    const std::vector<YieldCurve> curves = flatCurves(c);
    std::vector<double> rates;
    for (std::size_t k = 0; k < c.size(); ++k) {
        rates.push_back(handRate(curves[k].m_referenceDate, c[k]));
        EXPECT_NEAR(IROHistVols::ForwardSwapRate(curves[k], Period("1Y"), Period("2Y"), kez::Annual, kAct365,
                                                 kNoHolidays),
                    rates.back(), 1e-15);
    }
    // One window of four log returns, sample deviation, 252 a year.
    double mean = 0.0, ss = 0.0;
    std::vector<double> r;
    for (std::size_t k = 0; k + 1 < rates.size(); ++k) r.push_back(std::log(rates[k + 1] / rates[k]));
    for (double x : r) mean += x / 4.0;
    for (double x : r) ss += (x - mean) * (x - mean);
    const IROHistVols h = history(curves);
    EXPECT_NEAR(h.GetVol(kFirst + 4), std::sqrt(252.0 * ss / 3.0), 1e-12);
    EXPECT_EQ(h.Dates().front(), kFirst);
    EXPECT_NEAR(h.Quotes()[2], rates[2], 1e-15);
}

TEST(IROHistVols, BadInput) {
    const std::vector<YieldCurve> five = flatCurves({0.03, 0.031, 0.0295, 0.032, 0.0305});
    const std::vector<YieldCurve> four(five.begin(), five.begin() + 4);
    EXPECT_EQ(errorMessage([&] { history(five, 3); }), "sample number(in days) must > 3!");
    EXPECT_NO_THROW(history(five, 4));
    EXPECT_EQ(errorMessage([&] { history(four, 4); }), "size of historical yield curve nust > sample number! ");
    EXPECT_EQ(errorMessage([&] { history(five, 4, 365.0); }), "Annual Factor should be 252 or 250!");
    EXPECT_NO_THROW(history(five, 4, 250.0));
    EXPECT_EQ(errorMessage([&] { history(five, 4, 252.0, Period("6M"), kez::Annual); }),
              "underlying frequency should be smaller than maturity tenor!");
    // A rate that turns negative is no price.
    EXPECT_EQ(exceptionWhat([&] { history(flatCurves({0.03, 0.031, -0.01, 0.032, 0.0305})); }), "Price<=0");
}

}  // namespace iro_hist_vols_test
}  // namespace
