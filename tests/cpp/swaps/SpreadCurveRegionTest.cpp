// Single-currency spread curves over negative, zero and positive base rates with negative,
// zero and positive spreads: the spread curve over a flat base must come back as their sum.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <ostream>

#include "kez/curves/CrossCurrencySpreadCurve.hpp"
#include "kez/curves/SingleCurrencySpreadCurve.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace spread_curve_region_test {

using namespace kez_test;
using kez::YieldCurvePtr;

namespace {

const kez::Date kRef = ymd(2025, 1, 15);

struct SpreadRegion {
    const char* name;
    // Decimals, not percent: a spread of -0.004 is 40 basis points below the base rate.
    double rate, spread;
    int variable; // 5: spread over the underlying curve; 1: the solved curve's own rates
};

// GoogleTest prints the parameter with this operator, so a failure shows the region's name and not
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const SpreadRegion& r) { return os << r.name; }

class SpreadCurveRegion : public ::testing::TestWithParam<SpreadRegion> {};

// The swaps are quoted from a target curve at rate + spread, so the calibration has a known
// answer. For spreadCrossesZero that is 0.002 - 0.006 = -0.004, a base rate above zero with a
// solved curve below it.
TEST_P(SpreadCurveRegion, FlatSpreadOverAFlatRateIsTheirSum) {
    const SpreadRegion& p = GetParam();
    const YieldCurvePtr market = flatCurvePtr(kRef, p.rate), target = flatCurvePtr(kRef, p.rate + p.spread);
    auto set = boost::make_shared<kez::CalibrationSet>();
    for (int y = 1; y <= 10; ++y) {
        BasisTerms terms;
        terms.end = ymd(2025 + y, 1, 15);
        auto swap = boost::make_shared<kez::BasisSwap>(terms.build());
        swap->m_tenor = kez::Period(y, kez::Years);
        // The target curve projects the base leg and the flat market curve fills the other slots.
        // Quoted at this fair value, the swap is worth zero on the target, which makes the target
        // a solution of the calibration.
        swap->Quote(swap->FairValue(target, market, market, market, 1.0));
        set->add(swap);
    }
    // The underlying curve is passed only for variable 5; variable 1 solves the rates themselves.
    // The first of the four curve slots stays empty because the solved curve takes it. The 1 after
    // false holds the spread flat outside the pillars, which the check in July 2025, before the
    // first maturity, relies on.
    const auto curve = boost::make_shared<kez::SingleCurrencySpreadCurve>(
        kRef, set, p.variable == 5 ? market : YieldCurvePtr(), p.variable, 2, false, 1, YieldCurvePtr(), market,
        market, market, 0);
    const YieldCurvePtr solved = curve;
    for (const auto& swap : set->m_basisSwapObjects) {
        // The solved curve goes into the slot that the target had when the swap was quoted.
        const double pv = swap->Price(solved, market, market, market, 1.0);
        ASSERT_TRUE(std::isfinite(pv));
        EXPECT_NEAR(pv, 0.0, 1e-8 * 1e6) << swap->Label();
    }
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    // One date before the first pillar, one on it, one between pillars and one on the last.
    for (const kez::Date& d : {ymd(2025, 7, 15), ymd(2026, 1, 15), ymd(2029, 7, 1), ymd(2035, 1, 15)}) {
        const double z = curve->ZeroRate(d, act365, true, kez::Continuous);
        EXPECT_NEAR(z, p.rate + p.spread, 1e-9) << d.ToISOString();
        // Below zero the discount factor exceeds one: bothNegative has the sum -0.007, which after
        // ten years gives about exp(0.07) = 1.073.
        EXPECT_NEAR(curve->DiscountFactor(d), std::exp(-(p.rate + p.spread) * (d - kRef) / 365.0), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, SpreadCurveRegion,
                         ::testing::Values(SpreadRegion{"negativeSpread", 0.03, -0.004, 5},
                                           SpreadRegion{"negativeSpreadOwnRates", 0.03, -0.004, 1},
                                           SpreadRegion{"bothNegative", -0.005, -0.002, 5},
                                           SpreadRegion{"bothNegativeOwnRates", -0.005, -0.002, 1},
                                           SpreadRegion{"zeroRateNegativeSpread", 0.0, -0.01, 5},
                                           SpreadRegion{"spreadCrossesZero", 0.002, -0.006, 5},
                                           SpreadRegion{"zeroSpread", 0.02, 0.0, 5},
                                           SpreadRegion{"deeplyNegative", -0.02, -0.01, 5}));

// Cross-currency spread curves whose solved base discount curve lies below its estimation curve
// (a negative basis), with negative rates on either side: swaps and forward points reprice and the
// flat target comes back.
struct XccySpreadRegion {
    const char* name;
    // target is the flat base discount rate that the curve has to find; the other rates are given
    // to it. fx counts units of the term currency for one of the base currency.
    double baseEstimation, target, termEstimation, termDiscount, fx;
};

std::ostream& operator<<(std::ostream& os, const XccySpreadRegion& r) { return os << r.name; }

class CrossCurrencySpreadRegion : public ::testing::TestWithParam<XccySpreadRegion> {};

TEST_P(CrossCurrencySpreadRegion, RepricesAndRecoversTheTarget) {
    const XccySpreadRegion& r = GetParam();
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    const YieldCurvePtr be = flatCurvePtr(kRef, r.baseEstimation), te = flatCurvePtr(kRef, r.termEstimation),
                        td = flatCurvePtr(kRef, r.termDiscount), target = flatCurvePtr(kRef, r.target);
    auto set = boost::make_shared<kez::CalibrationSet>();
    // Forward points cover the months before the first swap, which matures after one year, so each
    // instrument has a pillar date to itself.
    for (int m : {3, 6, 9}) {
        const kez::Date end = kRef.Advance(m, kez::Months);
        const double t = (end - kRef) / 365.0;
        // Points so that (S + P) / S = DF_base / DF_term.
        const double p = r.fx * (std::exp(-r.target * t) / std::exp(-r.termDiscount * t) - 1.0);
        auto point = boost::make_shared<kez::FXForwardPoint>(kRef, kRef, kRef, end, 0.0, 0.0, 0.0, p, p, p, 1.0, true,
                                                             std::to_string(m) + "M");
        point->m_tenor = kez::Period(m, kez::Months);
        set->add(point);
    }
    const auto cal = boost::make_shared<kez::Calendar>();
    for (int y : {1, 2, 3, 5, 10}) {
        auto swap = boost::make_shared<kez::CrossCurrencySwap>(
            kRef, kRef, ymd(2025 + y, 1, 15), cal, act365, 0.0, r.fx, kez::Quarterly, kez::Quarterly, cal, nullptr,
            nullptr, 1e6, 0, 0, 0, cal, cal, nullptr, 0, 0, -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing,
            kez::ModifiedFollowing, false, false, true, 0, 0, cal, cal, true, 0, 0, cal, cal, act365);
        swap->m_tenor = kez::Period(y, kez::Years);
        // The target sits in the second slot, base discounting, which is the slot that the spread
        // curve solves.
        swap->Quote(swap->FairValue(be, target, te, td, r.fx));
        set->add(swap);
    }
    // Among the four curves near the end, the empty one is the base discount slot. Variable 1
    // without an underlying curve solves the rates directly.
    const auto curve = boost::make_shared<kez::CrossCurrencySpreadCurve>(kRef, set, YieldCurvePtr(), 1, 2, false, 0, be,
                                                                         YieldCurvePtr(), te, td, r.fx);
    const YieldCurvePtr solved = curve;
    // The last two arguments are the curves for the FX side: the solved one for the base currency
    // and the term discount curve for the other.
    for (const auto& s : set->m_xccySwapObjects)
        EXPECT_NEAR(s->Price(be, solved, te, td, r.fx, solved, td), 0.0, 1e-8 * 1e6) << s->Label();
    for (const auto& p : set->m_FXForwardPointObjects) EXPECT_NEAR(p->Price(be, solved, te, td, r.fx), 0.0, 1e-8);
    // The first three dates are pillars: a forward point and the swaps of one and five years. The
    // last lies between the pillars of five and ten years and so tests the interpolation.
    for (const kez::Date& d : {ymd(2025, 4, 15), ymd(2026, 1, 15), ymd(2030, 1, 15), ymd(2034, 7, 15)})
        EXPECT_NEAR(curve->ZeroRate(d, act365, true, kez::Continuous), r.target, 1e-9) << d.ToISOString();
}

INSTANTIATE_TEST_SUITE_P(Regions, CrossCurrencySpreadRegion,
                         ::testing::Values(XccySpreadRegion{"negativeBasis", 0.03, 0.026, 0.04, 0.035, 1.25},
                                           XccySpreadRegion{"negativeBaseRates", -0.005, -0.008, 0.02, 0.018, 1.1},
                                           XccySpreadRegion{"negativeTermRates", 0.01, 0.007, -0.006, -0.007, 130.0},
                                           XccySpreadRegion{"allNegative", -0.004, -0.009, -0.002, -0.003, 0.95}));

} // namespace

}  // namespace spread_curve_region_test
}  // namespace
