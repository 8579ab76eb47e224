#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curves/CurveFixtures.hpp"
#include <boost/property_tree/ptree.hpp>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/curves/YieldCurveRuns.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace yield_curve_test {

using namespace kez;
using kez_test::ymd;

namespace {

const DayCounter kActAct(DayCounter::ActActISDA);
const DayCounter kNone(DayCounter::NONE);
const Date kRef = ymd(2025, 1, 15);

double actAct(const Date& d) { return kActAct.YearFraction(kRef, d); }

YieldCurve zeroCurve(int variable, Frequency compounding, int method = 2) {
    return YieldCurve(kRef, {ymd(2026, 1, 15), ymd(2027, 1, 15), ymd(2030, 1, 15)}, {0.02, 0.025, 0.03}, compounding,
                      variable, method);
}

// Stored value per variable from one input rate (hand conversions).
struct ConversionCase {
    int variable;
    Frequency compounding;
    double expected; // at t = 2 years from a 5 % input
};

class ZeroRateConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ZeroRateConversion, StoresTheCurveVariable) {
    const ConversionCase c = GetParam();
    const Date end = ymd(2027, 1, 15); // ActActISDA: 351/365 + 365/365 + 14/365 = 2.0
    const YieldCurve curve(kRef, {end}, {0.05}, c.compounding, c.variable, 2);
    ASSERT_EQ(curve.m_dates.size(), 2u);
    EXPECT_EQ(curve.m_dates[0], kRef);
    EXPECT_NEAR(curve.m_times[1], 2.0, 1e-15);
    EXPECT_NEAR(curve.m_variables[1], c.expected, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, ZeroRateConversion,
    ::testing::Values(ConversionCase{0, NoFrequency, 0.05}, ConversionCase{0, Continuous, (std::exp(0.1) - 1.0) / 2.0},
                      ConversionCase{1, Once, std::log(1.1) / 2.0}, ConversionCase{1, Continuous, 0.05},
                      ConversionCase{2, NoFrequency, 1.0 / 1.1}, ConversionCase{2, Continuous, std::exp(-0.1)},
                      // Annually compounded rates take a rate that is not continuous as their
                      // own; a continuous one r is stored so that (1 + v)^2 = exp(2 r).
                      ConversionCase{-1, NoFrequency, 0.05}, ConversionCase{-1, Continuous, std::exp(0.05) - 1.0}));

TEST(YieldCurve, ConstructorsRefuseBadInput) {
    using kez_test::errorMessage;
    using kez_test::bareText;
    EXPECT_EQ(errorMessage([] {
                  YieldCurve(kRef, {kRef}, {0.01, 0.02}, NoFrequency, 1, 2);
              }),
              "Must enter the same number of dates and zero rates.");
    EXPECT_EQ(errorMessage([] { YieldCurve(kRef, std::vector<Date>{}, std::vector<double>{}, NoFrequency, 1, 2); }),
              "YieldCurve: dates and zeroRates must not be empty (cannot use dates.front() on empty vector).");
    EXPECT_EQ(errorMessage([] { YieldCurve(kRef, {kRef + 10}, {0.01}, Annual, 1, 2); }),
              "Compounding frequency can only be one of Once, NoFrequency or Continuous");
    EXPECT_EQ(bareText([] { YieldCurve(kRef, {kRef + 10}, {0.01}, NoFrequency, 1, 5); }),
              "Lagrange polynomials is not available");
    EXPECT_EQ(bareText([] { YieldCurve(kRef, {kRef + 10}, {0.01}, NoFrequency, 3, 2); }),
              "Wrong spread interpolation method");
    EXPECT_EQ(errorMessage([] { YieldCurve(kRef, {kRef + 10}, {0.01}, NoFrequency, 5, 2); }),
              "Wrong interpolated variable");
    EXPECT_EQ(errorMessage([] {
                  YieldCurve(kRef, {kRef, kRef + 9}, {1.0}, 2, 2);
              }),
              "Must enter the same number of dates and discount factors.");
    EXPECT_EQ(errorMessage([] { YieldCurve(kRef, std::vector<Date>{}, std::vector<double>{}, 2, 2); }),
              "YieldCurve: dates and discountFactors must not be empty.");
    EXPECT_EQ(errorMessage([] { YieldCurve(kRef, {kRef}, {0.99}, 2, 2); }), "First discount factor must equal 1.0.");
    EXPECT_EQ(errorMessage([] {
                  YieldCurve(kRef, {kRef - 1, kRef + 9}, {1.0, 0.99}, 2, 2);
              }),
              "First discount factor must equal 1.0.");
    EXPECT_EQ(bareText([] { YieldCurve(kRef, {kRef + 9}, {0.99}, 21, 2); }), "Wrong interpolated variable");
    EXPECT_EQ(errorMessage([] {
                  YieldCurve(kRef, {Period("1Y")}, {0.01, 0.02}, NoFrequency, 1, 2, Calendar(), kActAct, Date());
              }),
              "Must enter the same number of dates and zero rates.");
    EXPECT_EQ(errorMessage([] {
                  YieldCurve(kRef, std::vector<Period>{}, std::vector<double>{}, NoFrequency, 1, 2, Calendar(), kActAct,
                             Date());
              }),
              "YieldCurve: MaturityDates(tenors) produced no pillars; check tenors/zeroRates.");
}

// Discount factors in: the stored rate at each pillar reproduces them, and the reference pillar
// takes the rate to the next pillar.
TEST(YieldCurve, DiscountFactorConstructor) {
    const Date d1 = ymd(2026, 1, 15);
    const double t1 = actAct(d1);
    const YieldCurve simple(kRef, {kRef, d1}, {1.0, 0.97}, 0, 2);
    EXPECT_NEAR(simple.m_variables[0], (1.0 / 0.97 - 1.0) / t1, 1e-15);
    const YieldCurve cont(kRef, {kRef, d1}, {1.0, 0.97}, 1, 2);
    EXPECT_NEAR(cont.m_variables[0], -std::log(0.97) * 365.0 / 365.0, 1e-15);
    EXPECT_NEAR(cont.DiscountFactor(d1), 0.97, 1e-15);
    const YieldCurve annual(kRef, {d1 + 365}, {0.95}, -1, 2);
    ASSERT_EQ(annual.m_dates.size(), 2u);
    EXPECT_NEAR(annual.DiscountFactor(d1 + 365), 0.95, 1e-14);
    // The "ffq" method stores discount factors whatever was asked for.
    EXPECT_EQ(YieldCurve(kRef, {d1}, {0.02}, NoFrequency, 0, 7).m_interpolatedVariable, 2);
}

TEST(YieldCurve, TenorConstructorKeepsDayCounterAndTenors) {
    const DayCounter act365(DayCounter::Act365Fixed);
    const std::vector<Period> tenors{Period("6M"), Period("1Y"), Period("2Y")};
    YieldCurve curve(kRef, tenors, {0.01, 0.015, 0.02}, Continuous, 1, 2, Calendar(), act365, Date());
    ASSERT_EQ(curve.m_dates.size(), 4u);
    EXPECT_EQ(curve.m_dayCounter, act365);
    EXPECT_NEAR(curve.m_times[3], static_cast<double>(curve.m_dates[3] - kRef) / 365.0, 1e-15);
    // Three tenors but four values: the stored tenors stand in for the standard grid.
    EXPECT_EQ(curve.PillarTenors().size(), 3u);
    EXPECT_FALSE(curve.m_valueDate.IsNull());
}

TEST(YieldCurve, DiscountFactorsAndZeroRates) {
    const YieldCurve simple = zeroCurve(0, NoFrequency);
    const Date d = ymd(2027, 1, 15);
    const double t = actAct(d);
    EXPECT_NEAR(simple.DiscountFactor(d), 1.0 / (1.0 + 0.025 * t), 1e-15);
    EXPECT_NEAR(simple.ZeroRate(d, kNone, false, Once), 0.025, 1e-15);
    EXPECT_NEAR(simple.ZeroRate(d, kNone, true, Continuous), std::log(1.0 + 0.025 * t) / t, 1e-15);
    EXPECT_NEAR(simple.ZeroRate(d, kNone, true, Semiannual), (std::pow(1.0 + 0.025 * t, 1.0 / (2.0 * t)) - 1.0) * 2.0,
                1e-15);
    EXPECT_EQ(kez_test::errorMessage([&] { simple.ZeroRate(d, kNone, true, Once); }),
              "Cannot compound zero rate with no frequency or frequency once");

    const YieldCurve cont = zeroCurve(1, Continuous);
    // Between pillars the continuous rate is linear in time; flat beyond the last pillar.
    const Date mid = ymd(2026, 7, 16);
    const double tm = actAct(mid), t1 = actAct(ymd(2026, 1, 15)), t2 = actAct(ymd(2027, 1, 15));
    const double r = 0.02 + (0.025 - 0.02) * (tm - t1) / (t2 - t1);
    EXPECT_NEAR(cont.DiscountFactor(mid), std::exp(-r * tm), 1e-15);
    EXPECT_NEAR(cont.ZeroRate(ymd(2040, 1, 15), kNone), 0.03, 1e-14);
    // At or before the reference date: discount factor 1, rate to the first positive pillar.
    EXPECT_DOUBLE_EQ(cont.DiscountFactor(kRef - 100), 1.0);
    EXPECT_NEAR(cont.ZeroRate(kRef, kNone), 0.02, 1e-15);
    EXPECT_NEAR(cont.InterpolatedValue(-1.0), 0.02, 1e-15);
    // Two times: order free, equal within 1e-10 gives exactly 1.
    EXPECT_DOUBLE_EQ(cont.DiscountFactor(2.0, 1.0), cont.DiscountFactor(1.0, 2.0));
    EXPECT_DOUBLE_EQ(cont.DiscountFactor(1.0, 1.0 + 1e-11), 1.0);
    // Three-argument form is directional.
    EXPECT_GT(cont.DiscountFactor(ymd(2027, 1, 15), ymd(2026, 1, 15), kNone), 1.0);

    // A spread s multiplies every discount factor by exp(-s t).
    YieldCurve spread = zeroCurve(2, Continuous);
    const double before = spread.DiscountFactor(d);
    spread.SetZeroRateSpread(0.01);
    EXPECT_NEAR(spread.DiscountFactor(d), before * std::exp(-0.01 * t), 1e-15);
    EXPECT_DOUBLE_EQ(spread.GetZeroRateSpread(), 0.01);
}

// A run of dates on a copy read without its day cache (as a bumped copy is), against the hand
// formula: continuous rates linear in time between the pillars, flat before the first pillar and
// beyond the last, factor 1 at or before the reference date, a zero-rate spread on top. The dates
// come in no order: a date earlier than the one before it starts the walk over the nodes again.
TEST(YieldCurve, DiscountFactorsOfARunWithoutTheDayCache) {
    YieldCurve curve = zeroCurve(1, Continuous);
    curve.suspendDayFactors(true);
    curve.SetZeroRateSpread(0.004);
    const Date p1 = ymd(2026, 1, 15), p2 = ymd(2027, 1, 15), p3 = ymd(2030, 1, 15);
    const auto rate = [&](const Date& d) {
        const double t = actAct(d), t1 = actAct(p1), t2 = actAct(p2), t3 = actAct(p3);
        if (t <= t1) return 0.02;
        if (t <= t2) return 0.02 + (0.025 - 0.02) * (t - t1) / (t2 - t1);
        if (t <= t3) return 0.025 + (0.03 - 0.025) * (t - t2) / (t3 - t2);
        return 0.03;
    };
    const std::vector<Date> dates = {ymd(2025, 6, 30), p2,    ymd(2028, 3, 1),  ymd(2026, 4, 1),  p1,
                                     ymd(2029, 12, 1), p3,    ymd(2041, 5, 20), ymd(2026, 10, 9), kRef,
                                     kRef - 30,        p2 + 1};
    std::vector<double> factors(dates.size());
    curve.DiscountFactors(dates.data(), dates.size(), factors.data());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double t = actAct(dates[i]);
        const double expected = t <= 0.0 ? 1.0 : std::exp(-(rate(dates[i]) + 0.004) * t);
        EXPECT_NEAR(factors[i], expected, 1e-15) << dates[i].ToString("-");
    }
}

// The same hand formula read at given times of the curve's own day count (the times a bumped
// copy is read at), on a curve whose day cache is live; a curve the walk does not repeat (here
// one of discount factors) is left to answer for itself.
TEST(YieldCurve, PlainDiscountFactorsAtTimes) {
    YieldCurve curve = zeroCurve(1, Continuous);
    curve.SetZeroRateSpread(-0.002);
    const double t1 = actAct(ymd(2026, 1, 15)), t2 = actAct(ymd(2027, 1, 15)), t3 = actAct(ymd(2030, 1, 15));
    const auto rate = [&](double t) {
        if (t <= t1) return 0.02;
        if (t <= t2) return 0.02 + (0.025 - 0.02) * (t - t1) / (t2 - t1);
        if (t <= t3) return 0.025 + (0.03 - 0.025) * (t - t2) / (t3 - t2);
        return 0.03;
    };
    const std::vector<double> times = {0.25, t2, 3.1, 1.2, t1, 4.9, t3, 16.3, 1.7, 0.0, -0.1, t2 + 1e-3};
    std::vector<double> factors(times.size(), -1.0);
    ASSERT_TRUE(plainDiscountFactorsAtTimes(curve, times.data(), times.size(), factors.data()));
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double expected = times[i] <= 0.0 ? 1.0 : std::exp(-(rate(times[i]) - 0.002) * times[i]);
        EXPECT_NEAR(factors[i], expected, 1e-15) << times[i];
    }
    const std::vector<double> kept = factors;
    const YieldCurve ofFactors = zeroCurve(2, Continuous);
    EXPECT_FALSE(plainDiscountFactorsAtTimes(ofFactors, times.data(), times.size(), factors.data()));
    EXPECT_EQ(factors, kept);
}

TEST(YieldCurve, NegativeRatesAndNaN) {
    const YieldCurve negative(kRef, {ymd(2026, 1, 15)}, {-0.006}, Continuous, 1, 2);
    EXPECT_NEAR(negative.DiscountFactor(ymd(2026, 1, 15)), std::exp(0.006), 1e-15);
    const YieldCurve nan(kRef, {ymd(2026, 1, 15)}, {std::nan("")}, Continuous, 1, 2);
    EXPECT_TRUE(std::isnan(nan.DiscountFactor(ymd(2026, 1, 15))));
}

// Every variable and method gives back, at a pillar, the discount factor its input rate stands for
// (1 / (1 + R t) for simple input, exp(-r t) for continuous input; annually compounded rates take
// a rate that is not continuous as their own, (1 + R)^(-t)). A continuous rate for annually
// compounded rates was stored as the simple rate (exp(r t) - 1) / t and read as annual: 5 % over
// ten years discounted by 0.5334, not exp(-0.5) = 0.6065.
class PillarFactors : public ::testing::TestWithParam<std::tuple<int, int, Frequency>> {};

TEST_P(PillarFactors, ReproduceTheInputRates) {
    const auto [variable, method, compounding] = GetParam();
    const std::vector<Date> pillars{ymd(2026, 1, 15), ymd(2030, 1, 15), ymd(2035, 1, 15), ymd(2045, 1, 15)};
    const std::vector<double> rates{0.03, -0.004, 0.05, 0.02};
    const YieldCurve curve(kRef, pillars, rates, compounding, variable, method);
    for (std::size_t i = 0; i < pillars.size(); ++i) {
        const double t = actAct(pillars[i]);
        const double expected = compounding == Continuous ? std::exp(-rates[i] * t)
                                : variable == -1          ? std::pow(1.0 + rates[i], -t)
                                                          : 1.0 / (1.0 + rates[i] * t);
        EXPECT_NEAR(curve.DiscountFactor(pillars[i]), expected, 1e-14) << "pillar " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(VariablesAndMethods, PillarFactors,
                         ::testing::Combine(::testing::Values(-1, 0, 1, 2), ::testing::Values(0, 2, 6),
                                            ::testing::Values(NoFrequency, Continuous)));

// Inputs and interpolations that have no positive discount factor are refused with a message,
// never answered with a negative factor or NaN.
TEST(YieldCurve, NoNonPositiveDiscountFactors) {
    using kez_test::errorMessage;
    // A simple rate of -4 % over 30 years: 1 + R t = -0.2 (was a factor of -5 at the pillar).
    EXPECT_NE(errorMessage([] { YieldCurve(kRef, {ymd(2055, 1, 15)}, {-0.04}, NoFrequency, 2, 2); })
                  .find("gives no positive discount factor"),
              std::string::npos);
    EXPECT_NE(errorMessage([] { YieldCurve(kRef, {ymd(2055, 1, 15)}, {-0.04}, NoFrequency, 1, 2); })
                  .find("gives no positive discount factor"),
              std::string::npos);
    // Log-linear interpolation of a negative rate (was NaN everywhere past the reference date).
    EXPECT_NE(errorMessage([] { YieldCurve(kRef, {ymd(2026, 1, 15), ymd(2030, 1, 15)}, {0.01, -0.002}, Continuous, 1, 4); })
                  .find("log-linear interpolation needs positive rates"),
              std::string::npos);
    // Discount factors must be positive (a negative one was taken and read as NaN): a bad argument.
    EXPECT_NE(kez_test::thrownAs<std::invalid_argument>([] {
                  YieldCurve(kRef, {ymd(2026, 1, 15), ymd(2030, 1, 15)}, {0.98, -0.5}, 1, 2);
              }).find("discountFactors: the discount factor at 2030-01-15 is -0.5; discount factors must be positive"),
              std::string::npos);
    // A valid -4 % simple rate at 20 years (1 + R t = 0.2) held flat past its pillar reaches
    // 1 + R t = 0 at 25 years: the factor there was negative (1 / (1 - 0.04 x 30) = -5 at 30 years).
    const YieldCurve flat(kRef, {ymd(2045, 1, 15)}, {-0.04}, NoFrequency, 0, 2);
    EXPECT_NEAR(flat.DiscountFactor(ymd(2045, 1, 15)), 1.0 / (1.0 - 0.04 * actAct(ymd(2045, 1, 15))), 1e-13);
    EXPECT_NE(errorMessage([&] { flat.DiscountFactor(ymd(2055, 1, 15)); }).find("gives no positive discount factor"),
              std::string::npos);
    // A natural spline through discount factors dips below zero between close, steep pillars
    // (was NaN).
    const YieldCurve spline(kRef, {ymd(2025, 1, 16), ymd(2025, 1, 17), ymd(2045, 1, 15)}, {0.0, 3.0, 0.05},
                            Continuous, 2, 6);
    bool refused = false;
    for (int year = 2026; year < 2045; ++year) {
        try {
            const double D = spline.DiscountFactor(ymd(year, 1, 15));
            EXPECT_GT(D, 0.0) << year;
        } catch (const std::exception&) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    // NaN stays NaN.
    EXPECT_TRUE(std::isnan(flat.DiscountFactor(std::nan(""))));
}

// Linear-xy runs a straight line through t v between pillars. On the reference pillar's segment
// every variable starts from a discount factor of 1 at the zero rate of the first pillar: for
// rates the copied reference value does that, for discount factors t D is 0 at the reference
// pillar whatever its factor (the factor sat at the first pillar's 0.97 from the first day).
// Pillars 2026-01-15 and 2027-01-15 are exactly 1 and 2 years (ActActISDA) from 2025-01-15.
struct LinearXyCase {
    int variable;
    int year, month, day;
    double expected; // hand formula below
};

class LinearXyFromTheReferenceDate : public ::testing::TestWithParam<LinearXyCase> {};

TEST_P(LinearXyFromTheReferenceDate, StartsFromOneAtTheFirstPillarsRate) {
    const LinearXyCase c = GetParam();
    // Discount factors 0.97 and 0.93 in, each variable storing its own form of them.
    const YieldCurve curve(kRef, {ymd(2026, 1, 15), ymd(2027, 1, 15)}, {0.97, 0.93}, c.variable, 3);
    const Date d = ymd(c.year, c.month, c.day);
    EXPECT_NEAR(curve.DiscountFactor(d), c.expected, 1e-15) << c.variable << " " << d.ToISOString();
}

// t = 181 / 365 in the first segment, 1 + 181 / 365 in the second.
const double kH = 181.0 / 365.0;
// Flat first-pillar rate: 0.97^t for every variable.
const double kFirst = std::pow(0.97, kH);
// Second segment: t D linear from 0.97 (t 1) to 1.86 (t 2); t r = -ln D linear; t R linear with
// R = 1 / D - 1 per year of the simple rate; annual rates (1 + v) = D^(-1 / t) at the pillars.
const double kT2 = 1.0 + kH;
const double kSimple1 = 1.0 / 0.97 - 1.0, kSimple2 = (1.0 / 0.93 - 1.0) / 2.0;
const double kAnnual1 = 1.0 / 0.97 - 1.0, kAnnual2 = std::pow(0.93, -0.5) - 1.0;

INSTANTIATE_TEST_SUITE_P(
    Variables, LinearXyFromTheReferenceDate,
    ::testing::Values(LinearXyCase{2, 2025, 7, 15, kFirst}, LinearXyCase{1, 2025, 7, 15, kFirst},
                      LinearXyCase{0, 2025, 7, 15, 1.0 / (1.0 + kSimple1 * kH)},
                      LinearXyCase{-1, 2025, 7, 15, std::pow(1.0 + kAnnual1, -kH)},
                      LinearXyCase{2, 2025, 1, 16, std::pow(0.97, 1.0 / 365.0)},
                      LinearXyCase{2, 2026, 7, 15, (0.97 + (1.86 - 0.97) * kH) / kT2},
                      LinearXyCase{1, 2026, 7, 15, std::exp(std::log(0.97) + (std::log(0.93) - std::log(0.97)) * kH)},
                      LinearXyCase{0, 2026, 7, 15, 1.0 / (1.0 + kSimple1 + (2.0 * kSimple2 - kSimple1) * kH)},
                      LinearXyCase{-1, 2026, 7, 15,
                                   std::pow(1.0 + (kAnnual1 + (2.0 * kAnnual2 - kAnnual1) * kH) / kT2, -kT2)}));

TEST(YieldCurve, LinearXyDiscountFactorsRefuseNonPositiveFactors) {
    // A bootstrap's trial factor at the first pillar that no rate stands for is refused, not read.
    YieldCurve curve(kRef, {ymd(2026, 1, 15)}, {0.97}, 2, 3);
    curve.m_variables[1] = -0.5;
    curve.RefreshInterpolation();
    EXPECT_THROW(curve.DiscountFactor(ymd(2025, 7, 15)), std::exception);
    curve.m_variables[1] = std::nan("");
    curve.RefreshInterpolation();
    EXPECT_TRUE(std::isnan(curve.DiscountFactor(ymd(2025, 7, 15))));
}

TEST(YieldCurve, ForwardAndParRates) {
    const YieldCurve cont = zeroCurve(1, Continuous);
    const Date a = ymd(2026, 1, 15), b = ymd(2027, 1, 15);
    const DayCounter act360(DayCounter::Act360);
    const double F = cont.DiscountFactor(a) / cont.DiscountFactor(b);
    const double tau = 365.0 / 360.0;
    EXPECT_NEAR(cont.ForwardRate(a, b, act360, false, Once), (F - 1.0) / tau, 1e-15);
    EXPECT_NEAR(cont.ForwardRate(a, b, act360, true, Continuous), std::log(F) / tau, 1e-15);
    EXPECT_NEAR(cont.ForwardRate(a, b, act360, true, Quarterly), (std::pow(F, 1.0 / (4.0 * tau)) - 1.0) * 4.0, 1e-15);
    EXPECT_DOUBLE_EQ(cont.ForwardRate(a, a, act360, false, Once), 0.0);
    EXPECT_EQ(kez_test::errorMessage([&] { cont.ForwardRate(a, b, act360, true, NoFrequency); }),
              "Cannot compound a forward rate with no frequency or frequency once");
    EXPECT_EQ(kez_test::bareText([&] { cont.ForwardRate(a, b, kNone, false, Once); }), "Convention not implemented");

    const auto df = [&](double t) { return cont.DiscountFactor(t); };
    EXPECT_NEAR(cont.ParRate(2.5), (1.0 - df(2.5)) / (df(1) + df(2) + 0.5 * df(2.5)), 1e-15);
    EXPECT_NEAR(cont.ParRate(3.0), (1.0 - df(3)) / (df(1) + df(2) + df(3)), 1e-15);
    EXPECT_NEAR(cont.ParRate(0.5), (1.0 - df(0.5)) / (0.5 * df(0.5)), 1e-15);
    EXPECT_TRUE(std::isnan(cont.ParRate(0.0)));
    // Times past any curve's reach are refused at once rather than stepped through a year at a time.
    EXPECT_TRUE(std::isnan(cont.ParRate(std::nan(""))));
    EXPECT_NE(kez_test::errorMessage([&] { cont.ParRate(1e300); }).find("beyond"), std::string::npos);
    EXPECT_NE(kez_test::errorMessage([&] { cont.ParRate(HUGE_VAL); }).find("beyond"), std::string::npos);
    EXPECT_GT(cont.ParRate(999.5), 0.0);
}

// Forward rates from a spline table: a0 + a1 h + a2 h^2 + a3 h^3 of the segment below the date.
TEST(YieldCurve, SplineForwardRates) {
    YieldCurve curve = zeroCurve(1, Continuous);
    curve.m_interpolationMethod = 9;
    const double n0 = kRef.SerialNumber(), n1 = n0 + 100, n2 = n0 + 200;
    curve.m_spline_lower_nodes = {n0, n1, n2};
    curve.m_spline_table = {{0, 0, 0.01, 1e-4, 0, 0}, {0, 0, 0.02, 0, 1e-6, 0}, {0, 0, 0.03, 0, 0, 1e-8}};
    curve.m_first_time = n0;
    curve.m_last_time = n2 + 50;
    curve.m_rate_value_at_first_time = 0.005;
    EXPECT_DOUBLE_EQ(curve.ForwardRate(kRef - 5, kRef, kNone, false, Once), 0.005);
    EXPECT_NEAR(curve.ForwardRate(kRef + 150, kRef, kNone, false, Once), 0.02 + 1e-6 * 50 * 50, 1e-15);
    // At or after the last node the last segment is evaluated at its end (n2 + 50 - n1 = 150).
    EXPECT_NEAR(curve.ForwardRate(kRef + 400, kRef, kNone, false, Once), 0.02 + 1e-6 * 150 * 150, 1e-15);
}

TEST(YieldCurve, PillarViews) {
    YieldCurve curve = zeroCurve(1, Continuous);
    const std::vector<double> rates = curve.PillarZeroRates(true);
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_NEAR(rates[2], 0.03, 1e-15);
    EXPECT_EQ(curve.PillarZeroRates(false).size(), 4u);
    EXPECT_EQ(curve.PillarDiscountFactors().front(), 1.0);
    EXPECT_TRUE(curve.m_pillarTenors.empty());
    const auto pillars = curve.GetPillars();
    ASSERT_EQ(pillars.first.size(), 19u);
    EXPECT_EQ(pillars.first.front().text(), "ON");
    EXPECT_EQ(pillars.first.back().text(), "30Y");
    EXPECT_EQ(curve.m_pillarTenors.size(), 19u);
    EXPECT_TRUE(curve.m_calendar);
}

TEST(YieldCurve, CrossRate) {
    EXPECT_DOUBLE_EQ(CrossRate(7.2, 1.1, 0), 7.2 / 1.1);
    EXPECT_DOUBLE_EQ(CrossRate(7.2, 1.1, 1), 1.1 / 7.2);
    EXPECT_DOUBLE_EQ(CrossRate(7.2, 1.1, 2), 7.92);
    EXPECT_DOUBLE_EQ(CrossRate(2.0, 4.0, 3), 0.125);
    // Unadjusted tenor dates: 2025-01-15 + 6M is 2025-07-15, 181 days.
    const TenorTimes times({Period("6M"), Period("1Y")}, boost::make_shared<Calendar>(), kRef,
                           DayCounter(DayCounter::Act365Fixed));
    EXPECT_EQ(times(), (std::vector<double>{181.0 / 365.0, 1.0}));
}

// A shift moves the curve's own variable and keeps its day counter: a zero shift gives the same
// curve back for every variable (it used to re-read every value as a simple rate).
TEST(YieldCurve, BumpCurveShiftsTheOwnVariable) {
    for (int variable : {0, 1, 2}) {
        YieldCurve curve = zeroCurve(variable, Continuous);
        curve.m_dayCounter = DayCounter(DayCounter::Act365Fixed);
        const YieldCurve same = curve.BumpCurve(0.0);
        EXPECT_EQ(same.m_variables, curve.m_variables);
        EXPECT_EQ(same.m_dayCounter, curve.m_dayCounter);
        EXPECT_DOUBLE_EQ(same.DiscountFactor(ymd(2028, 3, 1)), curve.DiscountFactor(ymd(2028, 3, 1)));
    }
    const YieldCurve cont = zeroCurve(1, Continuous);
    const YieldCurve up = cont.BumpCurve(0.0001);
    EXPECT_NEAR(up.ZeroRate(ymd(2028, 3, 1), kNone), cont.ZeroRate(ymd(2028, 3, 1), kNone) + 0.0001, 1e-15);
    const YieldCurve empty;
    EXPECT_TRUE(empty.BumpCurve(0.01).m_variables.empty());
}

TEST(YieldCurve, BumpPillarsShiftsOneTenor) {
    YieldCurve curve = zeroCurve(1, Continuous);
    const YieldCurve bumped = curve.BumpPillars(Period("12Y"), 0.001);
    ASSERT_EQ(bumped.m_pillarTenors.size(), 20u);
    EXPECT_EQ(bumped.m_pillarTenors[16].text(), "12Y");
    Calendar calendar;
    const Date d5 = calendar.AddPeriod(kRef, Period("5Y"), Actual, false, false, "");
    const Date d12 = calendar.AddPeriod(kRef, Period("12Y"), Actual, false, false, "");
    EXPECT_NEAR(bumped.ZeroRate(d5, kNone), curve.ZeroRate(d5, kNone), 1e-14);
    EXPECT_NEAR(bumped.ZeroRate(d12, kNone), curve.ZeroRate(d12, kNone) + 0.001, 1e-14);
    EXPECT_EQ(bumped.m_interpolatedVariable, 1);
}

TEST(YieldCurve, ReportAndClone) {
    const YieldCurve curve = zeroCurve(1, Continuous);
    const ReportTable report = curve.Report();
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report.at("1 - Dates").size(), 4u);
    EXPECT_EQ(*report.at("3 - Interpolation Variable")[0].get<std::string>(), "Continuous Zero Rates");
    EXPECT_EQ(*report.at("4 - Interpolation Method")[0].get<std::string>(), "linear");
    const auto clone = curve.CloneAsYieldCurve();
    EXPECT_EQ(clone->m_selfPtr.get(), clone.get());
    EXPECT_EQ(clone->m_variables, curve.m_variables);
    EXPECT_EQ(curve.className(true), "GenericCurve");
    EXPECT_EQ(curve.CloneAsGenericCurve()->m_dates, curve.m_dates);
}

// Pillar weights of dated amounts on an Act/365 axis (the reference pillar is pillar 0).
TEST(YieldCurve, SensitivityWeights) {
    const Date ref = ymd(2025, 1, 1);
    GenericCurve curve(ref, 1, 2);
    curve.m_times = {0.0, 1.0, 2.0, 3.0};
    curve.m_interpolation.m_extrapolation = EXTRAP_FLAT;
    const std::vector<double> w = curve.SensitivityToPillars({{ref + 547, 10.0}, {ref + 100, 1.0}});
    // 547 / 365 = 1.4986: split between pillars 1 and 2 (entries 0 and 1).
    const double d = 547.0 / 365.0 - 1.0;
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[0], 10.0 * (1.0 - d) + 1.0, 1e-12);
    EXPECT_NEAR(w[1], 10.0 * d, 1e-12);
    curve.m_solvedIndex = 2;
    EXPECT_NEAR(curve.SensitivityToSolvedPillar({{ref + 547, 10.0}}), 10.0 * d, 1e-12);
    EXPECT_NEAR(curve.SensitivityToSolvedPillar({{ref + 4000, 3.0}}), 3.0, 1e-12);
    curve.m_interpolationMethod = 4;
    EXPECT_DOUBLE_EQ(curve.SensitivityToSolvedPillar({{ref + 547, 10.0}}), 0.0);
}

} // namespace

namespace {

// Curves store their interpolator with the keys "m_X", "m_Y", "m_Z"; documents written with
// the former keys "X", "Y", "Z" still read.
TEST(CurveInterpolationTree, WritesMemberKeysAndReadsBoth) {
    WrittenObjectList scratch;
    const YieldCurve curve(kRef, {ymd(2026, 1, 15), ymd(2027, 1, 15)}, {0.02, 0.025}, Continuous, 1, 2);
    boost::property_tree::ptree tree = curve.m_interpolation.toPtree(scratch);
    EXPECT_TRUE(tree.get_child_optional("m_X"));
    EXPECT_TRUE(tree.get_child_optional("m_Z"));
    EXPECT_FALSE(tree.get_child_optional("X"));
    boost::property_tree::ptree old;
    for (const auto& [key, child] : tree)
        old.push_back({key == "m_X" ? "X" : key == "m_Y" ? "Y" : key == "m_Z" ? "Z" : key, child});
    CurveInterpolation back;
    back.fromPtree(old, scratch);
    EXPECT_EQ(back.X, curve.m_times);
    EXPECT_EQ(back.Y, curve.m_variables);
    EXPECT_EQ(back.m_extrapolation, EXTRAP_FLAT);
}

} // namespace

}  // namespace yield_curve_test
}  // namespace
