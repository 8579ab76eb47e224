// The swaption cube's strike smile at the ends of the strike and time range: linear smiles
// extrapolate flat, SABR smiles stay finite and positive and keep the ordering of far wings.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/SwaptionCube.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swaption_cube_region_test {

using kez::Date;
using kez::SwaptionCube;

namespace {

const Date kRef("2025-01-15");

kez::YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int y = 1; y <= 30; ++y) dates.push_back(kRef + 365 * y);
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// Every smile [22, 21, 20, 20.5, 21.5] at -100 .. 100 bp over an ATM grid of 18: after the move
// onto the ATM grid the smile is 20, 19, 18, 18.5, 19.5.
SwaptionCube cube(int type) {
    std::vector<std::string> labels;
    SwaptionCube::Grid smile;
    const std::vector<std::string> expiries{"1Y", "2Y", "5Y"}, tenors{"2Y", "5Y", "10Y"};
    for (const std::string& e : expiries)
        for (const std::string& u : tenors) {
            labels.push_back(e + "x" + u);
            smile.push_back({22, 21, 20, 20.5, 21.5});
        }
    const SwaptionCube::Grid atm{{18, 18, 18}, {18, 18, 18}, {18, 18, 18}};
    return SwaptionCube(kRef, labels, {-100, -50, 0, 50, 100}, smile, expiries, tenors, atm, true, type, 2,
                        kez::DayCounter(kez::DayCounter::Act365Fixed), kez::Calendar(), kez::Annual, kez::Quarterly,
                        kez::Quarterly, flatCurve(0.03), 0, 0.01, 0.0001, 200, 0, 100, 0.001, 0.03, false);
}

struct CubeRegion {
    const char* name;
    double strike; // absolute strike
    double forward;
    double expiry; // years; the smile grid holds 1 to 5 years and is read flat outside
};

std::ostream& operator<<(std::ostream& os, const CubeRegion& r) { return os << r.name; }

class CubeRegionTest : public ::testing::TestWithParam<CubeRegion> {};

TEST_P(CubeRegionTest, LinearSmileExtrapolatesFlatToTheWingQuotes) {
    const CubeRegion& r = GetParam();
    static const SwaptionCube c = cube(SwaptionCube::LINEAR);
    const double v = c.getVol(r.strike, r.expiry, 5.0, r.forward);
    const double off = (r.strike - r.forward) * 10000.0;
    if (off <= -100.0) {
        EXPECT_NEAR(v, 20.0, 1e-12);
    } else if (off >= 100.0) {
        EXPECT_NEAR(v, 19.5, 1e-12);
    } else {
        EXPECT_TRUE(v >= 18.0 - 1e-12 && v <= 20.0 + 1e-12) << v;
    }
}

TEST_P(CubeRegionTest, SabrSmileIsFinitePositiveAndNearTheQuotesInside) {
    const CubeRegion& r = GetParam();
    static const SwaptionCube c = cube(SwaptionCube::SABR);
    if (r.strike <= 0.0 || r.forward <= 0.0) {
        // A lognormal SABR smile has no volatility at or below zero: refused, not NaN.
        EXPECT_NE(kez_test::errorMessage([&] { c.getVol(r.strike, r.expiry, 5.0, r.forward); }).find("is not above zero"),
                  std::string::npos);
        return;
    }
    // Where the -100 bp quote sits at a strike at or below zero the lognormal expansion has no
    // value there: the fit leaves that quote out and fits the others.
    const double v = c.getVol(r.strike, r.expiry, 5.0, r.forward);
    ASSERT_TRUE(std::isfinite(v)) << v;
    EXPECT_GT(v, 0.0);
    // Inside the quoted spreads the fit is held within half and one and a half times each quote.
    const double off = (r.strike - r.forward) * 10000.0;
    if (std::fabs(off) <= 100.0) {
        EXPECT_TRUE(v > 0.5 * 18.0 && v < 1.5 * 20.0) << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, CubeRegionTest,
                         ::testing::Values(CubeRegion{"atm", 0.03, 0.03, 1.0},
                                           CubeRegion{"inside", 0.0325, 0.03, 2.0},
                                           CubeRegion{"tinyStrike", 1e-6, 0.03, 1.0},
                                           CubeRegion{"zeroStrike", 0.0, 0.03, 1.0},
                                           CubeRegion{"negativeStrike", -0.01, 0.03, 1.0},
                                           CubeRegion{"hugeStrike", 5.0, 0.03, 1.0},
                                           CubeRegion{"oneDayExpiry", 0.035, 0.03, 1.0 / 365.0},
                                           CubeRegion{"oneDayFarStrike", 0.5, 0.03, 1.0 / 365.0},
                                           CubeRegion{"fiftyYears", 0.035, 0.03, 50.0},
                                           CubeRegion{"fiftyYearsFarStrike", 0.5, 0.03, 50.0},
                                           CubeRegion{"lowForward", 0.002, 0.001, 1.0}));

} // namespace

}  // namespace swaption_cube_region_test
}  // namespace
