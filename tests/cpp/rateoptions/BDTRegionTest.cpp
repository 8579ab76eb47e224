// The BDT lattice across its yield and volatility range: near-zero, low and very high flat zero
// yields, vanishing and very high short-rate volatilities, short and long bonds. Flat zero bonds
// have closed forms: the lattice reprices 100 (1 + y/2)^(-2T), and a call struck 90 at maturity
// pays 10 in every state, so it is worth a tenth of the bond.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/BDTTree.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bdt_region_test {

namespace {

struct BDTRegion {
    const char* name;
    double yield; // flat semiannual zero yield, fraction
    double vol;   // short-rate volatility, fraction
    double maturity;
    int points;
};

std::ostream& operator<<(std::ostream& os, const BDTRegion& r) { return os << r.name; }

class BDTRegionTest : public ::testing::TestWithParam<BDTRegion> {};

TEST_P(BDTRegionTest, FlatZeroBondAndItsSureCall) {
    const BDTRegion& r = GetParam();
    const std::vector<double> times{0.5, r.maturity + 1.0}, yields{r.yield, r.yield}, vols{r.vol, r.vol};
    kez::BDTTree t(0.0, 2, r.maturity, 1, false, 100.0, {90.0}, {r.maturity}, times, yields, vols, 0, 0, r.yield, r.vol,
                   0.0001, 1.0, 0.0, r.points, {true});
    const double zero = 100.0 * std::pow(1.0 + r.yield / 2.0, -2.0 * r.maturity);
    ASSERT_TRUE(std::isfinite(t.OptionFreePrice())) << t.OptionFreePrice();
    EXPECT_NEAR(t.OptionFreePrice(), zero, 1e-4 * zero);
    EXPECT_NEAR(t.OptionPrice(), 0.1 * t.OptionFreePrice(), 1e-10 * zero);
    // A put struck 90 at maturity is never exercised.
    kez::BDTTree put(0.0, 2, r.maturity, 0, false, 100.0, {90.0}, {r.maturity}, times, yields, vols, 0, 0, r.yield,
                     r.vol, 0.0001, 1.0, 0.0, r.points, {true});
    EXPECT_NEAR(put.OptionPrice(), 0.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Regions, BDTRegionTest,
                         ::testing::Values(BDTRegion{"ordinary", 0.04, 0.15, 5.0, 40},
                                           BDTRegion{"tinyYield", 1e-6, 0.15, 5.0, 40},
                                           BDTRegion{"lowYield", 0.001, 0.2, 10.0, 40},
                                           BDTRegion{"highYield", 0.3, 0.15, 5.0, 40},
                                           BDTRegion{"tinyVol", 0.04, 1e-8, 5.0, 40},
                                           BDTRegion{"highVol", 0.04, 1.5, 5.0, 40},
                                           BDTRegion{"shortBond", 0.04, 0.15, 0.5, 10},
                                           BDTRegion{"longBond", 0.04, 0.15, 30.0, 60}));

} // namespace

namespace {

// A lognormal lattice holds no zero rate: a zero curve is refused naming the rate, before any fit.
TEST(BDTRegionLimits, ZeroYieldsAreRefused) {
    const std::string text = kez_test::errorMessage([] {
        kez::BDTTree(0.0, 2, 2.0, 4, false, 100.0, {0.0}, {2.0}, {0.5, 5.0}, {0.0, 0.0}, {0.1, 0.1}, 0, 0, 0.0, 0.15,
                     0.0001, 1.0, 0.0, 10, {true});
    });
    EXPECT_EQ(text, "BDT rates must be positive: yield 0% at 0.5 years");
}

} // namespace

}  // namespace bdt_region_test
}  // namespace
