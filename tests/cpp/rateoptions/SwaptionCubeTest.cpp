#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/SabrCalibration.hpp"
#include "kez/rateoptions/SwaptionCube.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swaption_cube_test {

using kez::Date;
using kez::Period;
using kez::SwaptionCube;

namespace {

const Date kRef("2025-01-15");
const double kNaN = std::numeric_limits<double>::quiet_NaN();

kez::YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int y = 1; y <= 30; ++y) dates.push_back(kRef + 365 * y);
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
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

// Smiles on 1Y, 2Y, 5Y expiries by 2Y, 5Y, 10Y tenors, every one [22, 21, 20, 20.5, 21.5] at
// spreads -100 .. 100 bp; a flat ATM grid of 18 on the same points.
struct CubeInputs {
    std::vector<std::string> labels;
    std::vector<double> spreads{-100, -50, 0, 50, 100};
    SwaptionCube::Grid smile;
    std::vector<std::string> expiries{"1Y", "2Y", "5Y"}, tenors{"2Y", "5Y", "10Y"};
    SwaptionCube::Grid atm{{18, 18, 18}, {18, 18, 18}, {18, 18, 18}};
    int type = SwaptionCube::LINEAR, tenorMethod = 2;
    bool useSpread = true, relative = false;

    CubeInputs() {
        for (const std::string& e : expiries)
            for (const std::string& u : tenors) {
                labels.push_back(e + "x" + u);
                smile.push_back({22, 21, 20, 20.5, 21.5});
            }
    }
    SwaptionCube build() const {
        return SwaptionCube(kRef, labels, spreads, smile, expiries, tenors, atm, useSpread, type, tenorMethod,
                            kez::DayCounter(kez::DayCounter::Act365Fixed), kez::Calendar(), kez::Annual, kez::Quarterly,
                            kez::Quarterly, flatCurve(0.03), 0, 0.01, 0.0001, 200, 0, 100, 0.001, 0.03, relative);
    }
};

} // namespace

// The smile [22, 21, 20, 20.5, 21.5] moves down by 2 onto the ATM 18: 20, 19, 18, 18.5, 19.5.
TEST(SwaptionCube, LinearSmileIsTheQuotesMovedOntoTheAtmGrid) {
    const SwaptionCube cube = CubeInputs().build();
    const Date expiry("2026-01-15");
    const Period tenor("5Y");
    const double F = cube.atmStrike(expiry, tenor);
    struct Case {
        double offset, expected;
    };
    for (const Case& c : {Case{0.005, 18.5}, Case{0.0025, 18.25}, Case{-0.0075, 19.5}, Case{0.03, 19.5},
                          Case{-0.03, 20.0}, Case{0.0, 18.0}})
        EXPECT_NEAR(cube.getVol(F + c.offset, expiry, tenor), c.expected, 1e-12) << c.offset;
    // A strike that rounds to the forward's basis point reads the ATM grid itself.
    EXPECT_EQ(cube.getVol(std::round(F * 10000.0) / 10000.0 + 0.00004, expiry, tenor), cube.atmVol(expiry, tenor));
    EXPECT_EQ(cube.atmVol(expiry, tenor), 18.0);
    // Between the smile points, at a maturity date: the same flat smile.
    const Date start = kez::Calendar().ValueDate(Date("2027-07-15"), true);
    const Date maturity = kez::Calendar().AddPeriod(start, Period("7Y"), kez::Actual, false, false);
    const double F2 = cube.atmStrike(Date("2027-07-15"), maturity);
    EXPECT_NEAR(cube.getVol(F2 - 0.0025, Date("2027-07-15"), maturity), 18.5, 1e-12);
    EXPECT_NEAR(cube.getVol(F2, Date("2027-07-15"), maturity), 18.0, 1e-12);

    const kez::SmileCurve s = cube.getSmileCurve(expiry, tenor);
    EXPECT_EQ(s.m_curveType, 1);
    EXPECT_TRUE(s.m_sabrParameters.empty());
    EXPECT_NEAR(s.Interpolate(F + 0.01), 19.5, 1e-12);
}

// The ATM strike is the par rate of the swap from the value date after the expiry: annual Act/365F
// fixed against quarterly floating paying the curve's growth over each period, on dates rolled
// modified following over weekends.
TEST(SwaptionCube, AtmStrikeIsTheParRateOfTheForwardSwap) {
    const SwaptionCube cube = CubeInputs().build();
    const kez::YieldCurve curve = flatCurve(0.03);
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    const Date start("2026-01-19"); // two business days after Thursday 2026-01-15
    double floating = 0.0, annuity = 0.0;
    Date previous = start;
    for (int m = 3; m <= 60; m += 3) {
        const Date end = modifiedFollowing(start + Period(m, kez::Months));
        // Each period pays the curve's growth, whatever its index's compounding.
        floating += curve.DiscountFactor(end) * (curve.DiscountFactor(previous) / curve.DiscountFactor(end) - 1.0);
        if (m % 12 == 0) {
            const Date yearStart = m == 12 ? start : modifiedFollowing(start + Period(m - 12, kez::Months));
            annuity += dc.YearFraction(yearStart, end) * curve.DiscountFactor(end);
        }
        previous = end;
    }
    EXPECT_NEAR(cube.atmStrike(Date("2026-01-15"), Period("5Y")), floating / annuity, 1e-12);
    EXPECT_NEAR(cube.atmStrike(Date("2026-01-15"), start + Period(60, kez::Months)),
                floating / annuity, 1e-12);
}

TEST(SwaptionCube, SabrSmileAnswersOnTheQuoteScale) {
    CubeInputs in;
    in.type = SwaptionCube::SABR;
    const SwaptionCube cube = in.build();
    const Date expiry("2026-01-15");
    const Period tenor("5Y");
    const double F = cube.atmStrike(expiry, tenor);
    // Near the money the fitted smile stays near the ATM 18, in percent like the quotes.
    const double near = cube.getVol(F + 0.0002, expiry, tenor);
    EXPECT_NEAR(near, 18.0, 0.5);
    const kez::SmileCurve s = cube.getSmileCurve(expiry, tenor);
    ASSERT_EQ(s.m_curveType, 2);
    ASSERT_EQ(s.m_sabrParameters.size(), 6u);
    EXPECT_DOUBLE_EQ(s.m_sabrParameters[0], F);
    EXPECT_DOUBLE_EQ(s.m_sabrParameters[5], 0.5);
    // The parameters give fractions; the cube's grid and getVol give the same smile in percent.
    const std::vector<double>& p = s.m_sabrParameters;
    EXPECT_NEAR(100.0 * kez::sabrLognormalVol(F + 0.0002, p[0], p[1], p[2], p[3], p[4], p[5]), near, 1e-12);
    const SwaptionCube::Cube grid = cube.volCube({Period("1Y")}, {tenor}, {-100, 0, 2, 100});
    EXPECT_NEAR(grid[0][0][2], near, 1e-12);
    for (double v : grid[0][0]) EXPECT_GT(v, 15.0);
}

TEST(SwaptionCube, DefaultGridHasElevenExpiriesTenTenorsSeventeenSpreads) {
    const SwaptionCube::Cube cube = CubeInputs().build().volCube();
    ASSERT_EQ(cube.size(), 11u);
    for (const auto& byTenor : cube) {
        ASSERT_EQ(byTenor.size(), 10u);
        for (const auto& bySpread : byTenor) ASSERT_EQ(bySpread.size(), 17u);
    }
    EXPECT_EQ(cube[7], cube[8]); // "2Y" twice
    EXPECT_NEAR(cube[5][5][8], 18.0, 1e-12);  // 1Y x 2Y at the money
    EXPECT_NEAR(cube[5][5][0], 20.0, 1e-12);  // -200 bp: flat beyond the last spread
    EXPECT_NEAR(cube[5][5][10], 18.5, 1e-12); // +50 bp
}

TEST(SwaptionCube, GapsAreFilledAndLabelsSplitAtTheFirstSeparator) {
    CubeInputs in;
    in.labels = {"1Y X 2Y", "1Y x 5Y", "1Y/10Y", "2Y - 2Y", "2Y 5Y", "2Y-10Y", "5Yx2Y", "5Y x 5Y", "5Y / 10Y"};
    // A NaN quote is filled at construction, a zero one at query time: both from the row.
    in.smile[4] = {kNaN, 21, 20, 20.5, 21.5};
    in.smile[5] = {22, 21, 20, 0.0, 21.5};
    const SwaptionCube cube = in.build();
    EXPECT_EQ(cube.SmileExpiryTimes(), (std::vector<double>{1, 2, 5}));
    EXPECT_EQ(cube.SmileTenorTimes(), (std::vector<double>{2, 5, 10}));
    EXPECT_NEAR(cube.SmileVols()[0][1][1], 22.0, 1e-12);
    EXPECT_EQ(cube.SmileVols()[3][1][2], 0.0);
    const double F = cube.atmStrike(Date("2027-01-15"), Period("10Y"));
    EXPECT_NEAR(cube.getVol(F + 0.005, Date("2027-01-15"), Period("10Y")), 18.5, 1e-12);

    // Relative smiles are differences to the zero-spread quote.
    CubeInputs rel;
    rel.relative = true;
    for (auto& row : rel.smile) row = {2, 1, 20, 0.5, 1.5};
    const SwaptionCube relative = rel.build();
    EXPECT_NEAR(relative.getVol(F + 0.005, Date("2027-01-15"), Period("10Y")), 18.5, 1e-12);

    // Fill by hand: the zero cell of a row of known neighbours is linear between them.
    const SwaptionCube::Grid g{{1, 0, 3}, {2, 4, 6}, {3, 6, 9}};
    const SwaptionCube::Grid filled = SwaptionCube::fillgrid({1, 2, 3}, {1, 2, 3}, g, 0.0, 1);
    EXPECT_EQ(filled[0][1], 2.0);
    EXPECT_EQ(SwaptionCube::countSparseCells({{0, 0, 1}, {1, 2, 3}}, 2, 0.0), 3);
    EXPECT_EQ(SwaptionCube::transpose({{1, 2, 3}}), (SwaptionCube::Grid{{1}, {2}, {3}}));
}

TEST(SwaptionCube, RefusesBadInputs) {
    struct Case {
        std::string expected;
        void (*edit)(CubeInputs&);
    };
    const std::vector<Case> cases{
        {"exiry x maturity should be same size with atm vols!", [](CubeInputs& c) { c.atm.pop_back(); }},
        {"ATM size should be great than zero!",
         [](CubeInputs& c) {
             c.expiries.clear();
             c.atm.clear();
         }},
        {"Support using spread only!", [](CubeInputs& c) { c.useSpread = false; }},
        {"Strike or Spread must contain Zero(ATM)!", [](CubeInputs& c) { c.spreads[2] = 1; }},
        {"Strike interpolation type support LINEAR or SABR only!", [](CubeInputs& c) { c.type = 2; }},
        {"Maturity or Tenor interpolation support LINEAR only!", [](CubeInputs& c) { c.tenorMethod = 1; }},
        {"ATM volatility row 1 has 2 values for 3 ATM tenors", [](CubeInputs& c) { c.atm[1].pop_back(); }},
        {"The ATM grid needs at least two expiries and two tenors, not 1 x 3",
         [](CubeInputs& c) {
             c.expiries = {"1Y"};
             c.atm = {{18, 18, 18}};
         }},
        {"Smile volatilities have 8 rows for 9 smile labels", [](CubeInputs& c) { c.smile.pop_back(); }},
        {"Smile row 2 (1Yx10Y) has 4 values for 5 strike spreads", [](CubeInputs& c) { c.smile[2].pop_back(); }},
        {"Smile label '1YX5Y' has no separator between expiry and tenor", [](CubeInputs& c) { c.labels[1] = "1YX5Y"; }},
        {"The smile grid needs at least two expiries and two tenors, not 1 x 3",
         [](CubeInputs& c) {
             c.labels.resize(3);
             c.smile.resize(3);
         }},
        {"Cannot convert Weeks into Months", [](CubeInputs& c) { c.tenors[0] = "2W"; }},
    };
    for (const Case& c : cases) {
        CubeInputs in;
        c.edit(in);
        EXPECT_EQ(kez_test::thrownText([&] { in.build(); }), c.expected);
    }
    const SwaptionCube cube = CubeInputs().build();
    EXPECT_EQ(kez_test::errorMessage([&] { cube.atmStrike(Date("2026-01-15"), Date("2026-01-15")); }),
              "maturity must after expiry!");
    EXPECT_EQ(kez_test::errorMessage([&] { cube.getVol(0.03, Date("2026-01-15"), Date("2025-01-15")); }),
              "maturity must after expiry!");
    EXPECT_EQ(kez_test::errorMessage([&] { cube.atmVol(Date("2026-01-15"), Date("2026-01-15")); }),
              "maturity must after expiry!");
    EXPECT_EQ(kez_test::errorMessage([&] { cube.volCube({}, {Period("1Y")}, {0.0}); }), "x,y,z size is null!");

    // A 2 x 2 smile grid builds, answers ATM queries, and refuses every smile query.
    CubeInputs small;
    small.labels = {"1Yx2Y", "1Yx5Y", "2Yx2Y", "2Yx5Y"};
    small.smile.resize(4);
    const SwaptionCube two = small.build();
    EXPECT_EQ(two.atmVol(Date("2026-01-15"), Period("5Y")), 18.0);
    EXPECT_EQ(kez_test::errorMessage([&] { two.getVol(0.05, Date("2026-01-15"), Period("5Y")); }),
              "x or y dimension size must be greater than 2!");
    EXPECT_EQ(kez_test::errorMessage([&] { two.volCube(); }), "x or y dimension size must be greater than 2!");
}

// With a rate convention the swap starts the convention's lag after the expiry and follows it;
// the tenor of the grids is measured from that start too.
TEST(SwaptionCube, RateConventionSetsTheSwapAndItsStart) {
    const CubeInputs in;
    kez::RateConvention rc;
    rc.swapStartLag = 3;
    rc.fixedFrequency = kez::Annual;
    rc.floatFrequency = kez::Quarterly;
    rc.fixingIndexTenor = Period("3M");
    const kez::YieldCurve estimation = flatCurve(0.03), discount = flatCurve(0.025);
    const SwaptionCube cube(kRef, in.labels, in.spreads, in.smile, in.expiries, in.tenors, in.atm, true,
                            SwaptionCube::LINEAR, 2, rc, kez::Calendar(), discount, estimation, discount);
    const Date expiry("2026-01-15"); // a Thursday: three business days on is Tuesday the 20th
    const Date start("2026-01-20"), maturity = start + Period(5, kez::Years);
    kez::VanillaSwap swap(kRef, start, maturity, start, -1, rc, 0.02, 1.0, discount, estimation, discount,
                          kez::Calendar(), {});
    EXPECT_NEAR(cube.atmStrike(expiry, maturity), swap.CalculateSwapRateFromNPV(0.0), 1e-15);
    EXPECT_NEAR(cube.atmStrike(expiry, Period("5Y")), swap.CalculateSwapRateFromNPV(0.0), 1e-15);
    // An ATM grid rising in tenor shows where the tenor is measured from.
    CubeInputs sloped = in;
    sloped.atm = {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}};
    const SwaptionCube c2(kRef, sloped.labels, sloped.spreads, sloped.smile, sloped.expiries, sloped.tenors,
                          sloped.atm, true, SwaptionCube::LINEAR, 2, rc, kez::Calendar(), discount, estimation,
                          discount);
    const double u = (maturity.SerialNumber() - start.SerialNumber()) / 365.0;
    EXPECT_GT(u, 5.0); // a leap day inside
    EXPECT_NEAR(c2.atmVol(expiry, maturity), 20 + 10 * (u - 5) / 5, 1e-12);
}

// Queries change nothing, so threads reading one cube see what one thread sees.
TEST(SwaptionCube, ConcurrentReadersAgreeWithASequentialRead) {
    const SwaptionCube cube = CubeInputs().build();
    const Date expiry("2026-07-15");
    std::vector<double> strikes;
    for (int i = 0; i < 16; ++i) strikes.push_back(0.015 + 0.002 * i);
    std::vector<double> expected;
    for (double K : strikes) expected.push_back(cube.getVol(K, expiry, Period("7Y")));
    std::vector<std::vector<double>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            for (double K : strikes) seen[t].push_back(cube.getVol(K, expiry, Period("7Y")));
        });
    for (std::thread& th : threads) th.join();
    for (const std::vector<double>& s : seen) EXPECT_EQ(s, expected);
}

}  // namespace swaption_cube_test
}  // namespace
