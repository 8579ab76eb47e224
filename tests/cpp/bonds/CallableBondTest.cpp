#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <vector>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/rateoptions/BDTTree.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace callable_bond_test {

using namespace kez;
using kez_test::errorMessage;
using kez_test::nothingThrown;
using kez_test::thrownText;

namespace {

const Date kValue(15, 1, 2025);
const DayCounter kAct365(DayCounter::Act365Fixed);
const std::vector<Date> kExercise{Date(15, 1, 2027), Date(15, 1, 2028), Date(15, 1, 2029)};
const std::vector<Date> kVolDates{Date(15, 1, 2026), Date(15, 1, 2028), Date(15, 1, 2030)};
const std::vector<double> kVols{0.15, 0.15, 0.15};

YieldCurvePtr flat(double r) {
    auto curve = boost::make_shared<YieldCurve>(kValue, std::vector<Date>{kValue + 10000}, std::vector<double>{r},
                                                Continuous, 1, 2);
    return curve;
}

// Five-year annual 4 %, settled on the valuation date.
FixedRateBond underlying() {
    return FixedRateBond(boost::make_shared<Calendar>(), kValue, Date(15, 1, 2030), Annual, 0.04, kAct365);
}

CallableBond callable(const std::vector<double>& strikes, int strikeType = 0,
                      const std::vector<Date>& volDates = kVolDates, const std::vector<double>& vols = kVols,
                      double rate = 0.03) {
    return CallableBond(kValue, underlying(), 1, kExercise, strikes, strikeType, *flat(rate), volDates, vols);
}

} // namespace

TEST(CallableBond, ConstructionTexts) {
    EXPECT_EQ(errorMessage([] {
                  CallableBond(kValue, underlying(), 1, kExercise, {100.0, 100.0}, 0, *flat(0.03), kVolDates, kVols);
              }),
              "Exercise Dates/Strikes size not equal or is null!");
    EXPECT_EQ(errorMessage([] { CallableBond(kValue, underlying(), 1, {}, {}, 0, *flat(0.03), kVolDates, kVols); }),
              "Exercise Dates/Strikes size not equal or is null!");
    EXPECT_EQ(errorMessage([] { callable({100, 100, 100}, 0, kVolDates, {0.1}); }),
              "volDates/irVols size not equal or is null!");
    EXPECT_EQ(errorMessage([] { callable({100, 100, 100}, 0, {}, {}); }), "volDates/irVols size not equal or is null!");
    // Only dates strictly after the valuation date count.
    EXPECT_EQ(errorMessage([] { callable({100, 100, 100}, 0, {kValue, kValue - 30}, {0.1, 0.1}); }),
              "CallableBond volDates must contain at least one date after valuationDate");
    // The tree's own checks pass through.
    EXPECT_EQ(errorMessage([] {
                  CallableBond(kValue, underlying(), 1, {Date(15, 1, 2031)}, {100.0}, 0, *flat(0.03), kVolDates, kVols);
              }),
              "Bond Matures before Option Expires");
}

TEST(CallableBond, VolatilitiesReachTheTreeInDateOrderOnceEach) {
    const Date d1(15, 1, 2027), d2(15, 1, 2029);
    const auto price = [](std::vector<Date> dates, std::vector<double> vols) {
        return callable({100, 100, 100}, 0, dates, vols).Price(YieldCurvePtr());
    };
    const double given = price({d2, d1}, {0.2, 0.15});
    const double ordered = price({d1, d2}, {0.15, 0.2});
    EXPECT_DOUBLE_EQ(given, ordered);
    EXPECT_GT(std::fabs(given - price({d1, d2}, {0.2, 0.15})), 1e-6);
    // [0.2, 0.1] given on [d2, d1] reaches the tree as a volatility rising from 0.1 to 0.2, which
    // this lattice cannot fit, exactly as when given in that order; falling from 0.2 it can.
    const std::string rising = thrownText([&] { price({d1, d2}, {0.1, 0.2}); });
    EXPECT_NE(rising, nothingThrown);
    EXPECT_EQ(thrownText([&] { price({d2, d1}, {0.2, 0.1}); }), rising);
    EXPECT_EQ(thrownText([&] { price({d1, d2}, {0.2, 0.1}); }), nothingThrown);
    // A date given twice reaches the tree once, with the volatility given last; dates on or
    // before the valuation date are dropped.
    EXPECT_DOUBLE_EQ(price({kValue - 10, d1, d2, d1}, {0.9, 0.3, 0.2, 0.15}), ordered);
}

TEST(CallableBond, YieldStrikesBecomeDirtyPrices) {
    const CallableBond bond = callable({3.5, 0.035, 0.035}, 1);
    FixedRateBond probe = underlying();
    const double expected = probe.dirtyPriceFromYield(0.035, true, 0, true);
    // Hand value: four coupons of 4 and 104 at 3.5 % annual, whole years from settlement.
    double hand = 0.0;
    for (int k = 1; k <= 5; ++k)
        hand += (k == 5 ? 104.0 : 4.0) / std::pow(1.035, k);
    EXPECT_NEAR(expected, hand, 1e-9);
    ASSERT_EQ(bond.m_strikes.size(), 3u);
    EXPECT_DOUBLE_EQ(bond.m_strikes[0], expected);
    EXPECT_DOUBLE_EQ(bond.m_strikes[1], expected);
    EXPECT_EQ(callable({101.0, 102.0, 103.0}).m_strikes, (std::vector<double>{101.0, 102.0, 103.0}));
}

TEST(CallableBond, HigherStrikesNeverLowerThePriceAndTheCallCapsIt) {
    const YieldCurvePtr curve = flat(0.03);
    double last = 0.0;
    for (double strike : {90.0, 95.0, 100.0, 102.0, 105.0, 110.0, 150.0}) {
        CallableBond bond = callable({strike, strike, strike});
        const double price = bond.Price(curve);
        EXPECT_GE(price, last - 1e-12) << strike;
        last = price;
    }
    // Far out of the money the call is worthless: the tree's straight bond, itself close to the
    // bond discounted at 3 % continuous (the lattice compounds per step).
    CallableBond far = callable({150, 150, 150});
    const double straight = far.m_tree->OptionFreePrice();
    EXPECT_NEAR(last, straight, 1e-9);
    double hand = 0.0;
    for (int k = 1; k <= 5; ++k)
        hand += (k == 5 ? 104.0 : 4.0) * std::exp(-0.03 * k);
    EXPECT_NEAR(straight, hand, 0.2);
    EXPECT_LT(callable({100, 100, 100}).Price(curve), straight - 1.0);
}

TEST(CallableBond, EffectiveDurationOnAFlatCurveIsPositive) {
    CallableBond bond = callable({100, 100, 100});
    const double d = bond.EffectiveDuration(flat(0.03), 0.0001);
    EXPECT_GT(d, 0.5);
    EXPECT_LT(d, 5.0);
    EXPECT_EQ(bond.EffectiveDuration(YieldCurvePtr(), 0.0001), 0.0);
    // The stored tree on the benchmark and a new one on an equal curve agree.
    EXPECT_NEAR(bond.Price(flat(0.03)), bond.Price(YieldCurvePtr()), 1e-12);
    EXPECT_GT(bond.Duration(flat(0.03)), 0.0);
}

TEST(CallableBond, ACurveOnWhichTheTreeFailsRaisesInsteadOfAnsweringTheBenchmarkPrice) {
    CallableBond bond = callable({100, 100, 100});
    // Negative rates defeat the lattice fit; so does NaN.
    for (double r : {-0.05, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_NE(thrownText([&] { bond.Price(flat(r)); }), nothingThrown) << r;
        EXPECT_NE(thrownText([&] { bond.EffectiveDuration(flat(r), 0.0001); }), nothingThrown) << r;
    }
}

TEST(CallableBond, OasAndOadFromAYieldRaiseWhatTheTreeRaises) {
    CallableBond bond = callable({100, 100, 100});
    const YieldCurvePtr curve = flat(0.03);
    const double oas = bond.OAS(0.035, curve, 1e-8, 100);
    EXPECT_NEAR(bond.OAS(0.035, curve, 1e-8, 100), oas, 0.0);
    FixedRateBond probe = underlying();
    EXPECT_DOUBLE_EQ(bond.TreeOAS(probe.dirtyPriceFromYield(0.035, true, 0, true), 1e-8, 100), oas);
    EXPECT_GT(bond.OAD(0.035, curve, 1e-4, 1e-6, 100), 0.0);
    // A search the iterations cannot finish and a price no spread reaches.
    EXPECT_EQ(thrownText([&] { bond.OAS(0.031, curve, 1e-14, 1); }), "bisection method: max number interation reached!");
    EXPECT_NE(thrownText([&] { bond.OAD(5.0, curve, 1e-4, 1e-6, 100); }), nothingThrown);
}

TEST(CallableBond, TreeMeasuresAndTheFixedRatePart) {
    CallableBond bond = callable({100, 100, 100});
    const double price = bond.Price(YieldCurvePtr());
    const double d = bond.TreeDuration(price, 1e-4, 1e-6);
    EXPECT_GT(d, 0.0);
    EXPECT_DOUBLE_EQ(bond.OAD(price, 1e-4, 1e-6, 100), d);
    EXPECT_NEAR(bond.TreeDV01(price, 1e6, 1e-4), bond.TreeDV01(price, 100.0, 1e-4) * 1e4, 1e-9);
    EXPECT_TRUE(std::isfinite(bond.TreeConvexity(price, 1e-4)));
    EXPECT_EQ(bond.Currency(), "CNY");
    EXPECT_EQ(bond.className(false), "class kez::CalibrationInstrument");
    EXPECT_EQ(bond.MaturityDate(), Date(15, 1, 2030));
    EXPECT_EQ(bond.FaceValue(), 100.0);
    EXPECT_EQ(bond.CouponFrequency(), Annual);
    // A copy shares the tree and the bond; the spread only reaches later rebuilt trees.
    std::unique_ptr<CallableBond> copy(bond.clone());
    EXPECT_EQ(copy->m_tree, bond.m_tree);
    EXPECT_EQ(copy->m_underlyingBond, bond.m_underlyingBond);
    copy->ZeroRateSpread(0.5);
    EXPECT_DOUBLE_EQ(copy->Price(YieldCurvePtr()), price);
    EXPECT_LT(copy->Price(flat(0.03)), price);
}

TEST(CallableBond, ASpreadCurveAddsItsZeroSpreadsToTheTreeRates) {
    const YieldCurvePtr benchmark = flat(0.03);
    const BondCurve above(kValue, std::vector<double>{0.5, 2.0, 10.0}, 1, 2, Calendar(), kAct365,
                          {0.04, 0.04, 0.04}, {}, {});
    const auto spread = boost::make_shared<BondSpreadCurve>(*benchmark, kValue, above);
    const CallableBond withSpread(kValue, underlying(), 1, kExercise, {100, 100, 100}, 0, *benchmark, kVolDates, kVols,
                                  spread);
    // 100 bp over 3 % equals the tree on a flat 4 % curve.
    CallableBond at4 = callable({100, 100, 100}, 0, kVolDates, kVols, 0.04);
    EXPECT_NEAR(withSpread.m_tree->Price(), at4.Price(YieldCurvePtr()), 1e-9);
}

}  // namespace callable_bond_test
}  // namespace
