// Parallel shifts of yield curves move zero rates, whatever variable a curve stores; discount-factor
// curves extrapolate with a flat forward; short-end instruments refuse a maturity on their
// settlement date with the library's error.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <exception>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace curve_shift_and_tail_test {

using kez::Date;
using kez::YieldCurve;

namespace {

Date ymd(int y, int m, int d) { return Date(d, m, y); }

const Date kRef = ymd(2025, 3, 12);

// Year fractions under ActActISDA, which the curves built from dates use, from 2025-03-12 (whole
// years to the 12th of March of a year that is not a leap year).
double isdaYears(const Date& d) { return kez::DayCounter(kez::DayCounter::ActActISDA).YearFraction(kRef, d); }

// A curve through continuous zero rates at 12 March of the given years, in the variable asked.
YieldCurve curveOf(const std::vector<int>& years, const std::vector<double>& rates, int variable, int method) {
    std::vector<Date> dates;
    for (int y : years) dates.push_back(ymd(y, 3, 12));
    return YieldCurve(kRef, dates, rates, kez::Continuous, variable, method);
}

struct ShiftCase {
    const char* name;
    int variable;
    int method;
    // A date between pillars where the shift is exact as well (-1 when the interpolation makes it
    // so only at the pillars).
    int exactYear;
};

std::ostream& operator<<(std::ostream& os, const ShiftCase& c) { return os << c.name; }

class ParallelShift : public ::testing::TestWithParam<ShiftCase> {};

// Every pillar's discount factor is multiplied by exp(-s t), so its continuous zero rate moves by s.
TEST_P(ParallelShift, MovesEveryPillarZeroRateByTheShift) {
    const ShiftCase c = GetParam();
    const std::vector<int> years{2026, 2027, 2030, 2035};
    const std::vector<double> rates{0.021, 0.027, -0.004, 0.045};
    const YieldCurve base = curveOf(years, rates, c.variable, c.method);
    for (double s : {1e-4, -1e-4, 0.02}) {
        const YieldCurve bumped = base.BumpCurve(s);
        for (int year : years) {
            const Date d = ymd(year, 3, 12);
            const kez::DayCounter own(kez::DayCounter::NONE);
            EXPECT_NEAR(bumped.DiscountFactor(d), base.DiscountFactor(d) * std::exp(-s * isdaYears(d)), 1e-14)
                << year << " " << s;
            EXPECT_NEAR(bumped.ZeroRate(d, own), base.ZeroRate(d, own) + s, 1e-13) << year << " " << s;
        }
        if (c.exactYear > 0) {
            const Date d = ymd(c.exactYear, 3, 12);
            EXPECT_NEAR(bumped.DiscountFactor(d), base.DiscountFactor(d) * std::exp(-s * isdaYears(d)), 1e-14);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVariable, ParallelShift,
                         ::testing::Values(ShiftCase{"AnnualZeroRates", -1, 2, -1},
                                           ShiftCase{"SimpleZeroRates", 0, 2, -1},
                                           ShiftCase{"ContinuousZeroRates", 1, 2, 2033},
                                           ShiftCase{"DiscountFactorsLinear", 2, 2, -1},
                                           ShiftCase{"DiscountFactorsLogLinear", 2, 4, 2033}),
                         [](const ::testing::TestParamInfo<ShiftCase>& info) { return info.param.name; });

// The reported case: discount factors e^-0.03 at one year and e^-0.3 at ten, log-linear. A shift
// of the stored factors gave 0.860808887 at five years; the zero-rate shift gives e^-0.1505.
TEST(ParallelShift, DiscountFactorCurveShiftsRatesNotFactors) {
    const YieldCurve curve(kRef, {ymd(2026, 3, 12), ymd(2035, 3, 12)}, {std::exp(-0.03), std::exp(-0.3)}, 2, 4);
    EXPECT_NEAR(curve.DiscountFactor(ymd(2030, 3, 12)), std::exp(-0.15), 1e-15);
    EXPECT_NEAR(curve.BumpCurve(1e-4).DiscountFactor(ymd(2030, 3, 12)), 0.860277730, 5e-10);
    EXPECT_NEAR(curve.BumpCurve(1e-4).DiscountFactor(ymd(2030, 3, 12)), std::exp(-0.1505), 1e-15);
    EXPECT_NEAR(curve.BumpCurve(-1e-4).DiscountFactor(ymd(2030, 3, 12)), std::exp(-0.1495), 1e-15);
    // A curve without pillars comes back as it is.
    const YieldCurve empty;
    EXPECT_TRUE(empty.BumpCurve(1e-4).m_variables.empty());
}

struct TailCase {
    const char* name;
    int method;
};

std::ostream& operator<<(std::ostream& os, const TailCase& c) { return os << c.name; }

class DiscountFactorTail : public ::testing::TestWithParam<TailCase> {};

// Pillars 1.0 at the reference date, 0.97 at one year and 0.5 at two: a straight line through the
// last two crosses zero at 3.03 years. The flat forward of the last segment, f = ln(0.97 / 0.5),
// gives DF(t) = 0.5 e^(-f (t - 2)) beyond two years.
TEST_P(DiscountFactorTail, ContinuesTheLastForwardRate) {
    const YieldCurve curve(kRef, {ymd(2026, 3, 12), ymd(2027, 3, 12)}, {0.97, 0.5}, 2, GetParam().method);
    const double f = std::log(0.97 / 0.5);
    for (int year : {2028, 2030, 2055, 2124}) {
        const Date d = ymd(year, 3, 12);
        const double df = curve.DiscountFactor(d);
        ASSERT_TRUE(df > 0.0) << year << ": " << df;
        EXPECT_NEAR(df / (0.5 * std::exp(-f * (isdaYears(d) - 2.0))), 1.0, 1e-12) << year;
        EXPECT_TRUE(std::isfinite(curve.ZeroRate(d, kez::DayCounter(kez::DayCounter::NONE)))) << year;
    }
    // Inside the pillars nothing changes.
    EXPECT_NEAR(curve.DiscountFactor(ymd(2027, 3, 12)), 0.5, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Methods, DiscountFactorTail,
                         ::testing::Values(TailCase{"Linear", 2}, TailCase{"LogLinear", 4}, TailCase{"Cubic", 6}),
                         [](const ::testing::TestParamInfo<TailCase>& info) { return info.param.name; });

// The reported case: a swap curve of discount factors on one overnight deposit at 5 % gave
// DF(2055-03-14) = -nan. With the deposit's factor D over its one day, the flat forward gives
// D^(n) after n days.
TEST(DiscountFactorTail, SwapCurveOnOneDepositStaysPositive) {
    const kez::DayCounter act360(kez::DayCounter::Act360);
    auto set = boost::make_shared<kez::CalibrationSet>();
    set->add(kez::CalibrationInstrumentPtr(new kez::OvernightRate(act360, kRef, kRef + 1, 0.05)));
    const kez::SwapCurve curve(kRef, set, 2, 4, act360, false);
    const double D = 1.0 / (1.0 + 0.05 / 360.0);
    ASSERT_NEAR(curve.DiscountFactor(kRef + 1), D, 1e-12);
    const Date far = ymd(2055, 3, 14);
    const double df = curve.DiscountFactor(far);
    ASSERT_TRUE(df > 0.0) << df;
    EXPECT_NEAR(df / std::pow(D, static_cast<double>(far - kRef)), 1.0, 1e-9);
    EXPECT_NEAR(curve.ZeroRate(far, act360), 360.0 * std::log(1.0 + 0.05 / 360.0), 1e-9);
}

// A short-end instrument maturing on (or before) its settlement date is refused with the
// library's error, which callers catching std::exception can read.
TEST(ShortEndInstrument, MaturityOnSettlementIsAnError) {
    const kez::DayCounter act360(kez::DayCounter::Act360);
    const std::string text = " Short end instrument maturity date must be after settlement date.";
    std::string caught;
    try {
        kez::Diro(act360, kRef, kRef, 0.01);
    } catch (const std::exception& e) {
        caught = e.what();
    }
    EXPECT_NE(caught.find(text), std::string::npos) << caught;
    EXPECT_EQ(kez_test::errorMessage([&] { kez::Diro(act360, kRef, kRef, 0.01); }), text);
    EXPECT_EQ(kez_test::errorMessage([&] { kez::OvernightRate(act360, kRef, kRef - 1, 0.01); }), text);
}

} // namespace

}  // namespace curve_shift_and_tail_test
}  // namespace
