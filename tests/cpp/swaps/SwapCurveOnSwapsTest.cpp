#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "kez/curves/PV01Set.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"
#include "support/Expect.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swap_curve_on_swaps_test {

using namespace kez_test;
using kez::CalibrationSet;
using kez::SwapCurve;
using kez::VanillaSwap;

namespace {

const kez::Date kRef = ymd(2025, 1, 15);
const kez::DayCounter kAct360(kez::DayCounter::Act360);

kez::RateConvention annualFixedConvention() {
    kez::RateConvention c = plainConvention();
    c.fixedFrequency = kez::Annual;
    return c;
}

// Two bills, then swaps of 2, 3, 5 and 10 years quoted by their fixed rates.
boost::shared_ptr<CalibrationSet> swapSet(const std::vector<double>& swapQuotes) {
    auto set = boost::make_shared<CalibrationSet>();
    set->add(kez::CalibrationInstrumentPtr(new kez::Diro(kAct360, kRef, ymd(2025, 4, 15), 0.030)));
    set->add(kez::CalibrationInstrumentPtr(new kez::Diro(kAct360, kRef, ymd(2025, 10, 15), 0.031)));
    const kez::VanillaSwapCurveData record(kRef, {ymd(2027, 1, 15), ymd(2028, 1, 17), ymd(2030, 1, 15), ymd(2035, 1, 15)},
                                           swapQuotes, annualFixedConvention(), {}, {}, kez::Calendar("USD"));
    for (const auto& swap : record.m_instruments)
        set->add(swap);
    return set;
}

struct SolverCase {
    int variable;
    bool global;
};

class CurveOnSwaps : public ::testing::TestWithParam<SolverCase> {};

// Every swap prices to zero on the curve built on it, and its fair rate is its quote.
TEST_P(CurveOnSwaps, RepricesEverySwap) {
    const SolverCase p = GetParam();
    const std::vector<double> quotes{0.032, 0.034, 0.036, -0.001 + 0.04};
    const auto set = swapSet(quotes);
    ASSERT_EQ(set->m_vanillaSwapObjects.size(), 4u);
    EXPECT_EQ(set->FirstSwapSetting(), kez::Annual);
    EXPECT_EQ(set->FirstSwapStartLag(), 0);
    const auto curve = boost::make_shared<SwapCurve>(kRef, set, p.variable, 2, kAct360, p.global);
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        VanillaSwap& swap = *set->m_vanillaSwapObjects[i];
        // Per unit of notional: the solvers stop on the value of a 1,000,000 notional swap.
        EXPECT_NEAR(swap.Price(nullptr, curve, curve, curve, 1.0) / swap.m_notional, 0.0, 1e-10) << i;
        EXPECT_NEAR(swap.FairValue(curve, curve, curve, curve), quotes[i], 1e-12) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Solvers, CurveOnSwaps,
                         ::testing::Values(SolverCase{0, false}, SolverCase{0, true}, SolverCase{2, false},
                                           SolverCase{2, true}));

// A bumped or requoted swap must move the curve built on it: the bootstrap prices swaps on legs
// rebuilt from the kept fixed rate, which the bump used to leave behind.
TEST(CurveOnSwaps, BumpedSwapMovesItsPillar) {
    const std::vector<double> quotes{0.032, 0.034, 0.036, 0.039};
    const auto set = swapSet(quotes);
    const auto curve = boost::make_shared<SwapCurve>(kRef, set, 0, 2, kAct360, false);
    const double before = curve->DiscountFactor(ymd(2030, 1, 15));

    VanillaSwap& five = *set->m_vanillaSwapObjects[2];
    five.Bump(0.0010);
    EXPECT_NEAR(five.Quote(), 0.0370, 1e-15);
    const auto rebuilt = boost::make_shared<SwapCurve>(kRef, set, 0, 2, kAct360, false);
    EXPECT_NEAR(five.FairValue(rebuilt, rebuilt, rebuilt, rebuilt), 0.0370, 1e-12);
    EXPECT_LT(rebuilt->DiscountFactor(ymd(2030, 1, 15)), before - 1e-4);

    five.Quote(0.036);
    curve->Recalibrate(false);
    EXPECT_NEAR(curve->DiscountFactor(ymd(2030, 1, 15)), before, 1e-12);

    // A flat bump of every quote lowers every discount factor past the bills.
    const auto flat = boost::dynamic_pointer_cast<SwapCurve>(curve->bumpedCurveFlat(0.0001, false, {}));
    ASSERT_TRUE(flat);
    for (const kez::Date& d : {ymd(2027, 1, 15), ymd(2030, 1, 15), ymd(2035, 1, 15)})
        EXPECT_LT(flat->DiscountFactor(d), curve->DiscountFactor(d)) << d.SerialNumber();
    for (std::size_t i = 0; i < quotes.size(); ++i)
        EXPECT_NEAR(set->m_vanillaSwapObjects[i]->Quote(), quotes[i], 1e-15) << "quotes restored";

    // Pillar by pillar: the 10-year bump moves the 10-year point only.
    const kez::CurveMap bumped = curve->bumpedCurves(ymd(2035, 1, 15), 0.0001, kRef);
    ASSERT_FALSE(bumped.empty());
    bool movedTenYears = false;
    for (const auto& entry : bumped) {
        const auto c = boost::dynamic_pointer_cast<kez::YieldCurve>(entry.second);
        ASSERT_TRUE(c);
        if (std::fabs(c->DiscountFactor(ymd(2035, 1, 15)) - curve->DiscountFactor(ymd(2035, 1, 15))) > 1e-6)
            movedTenYears = true;
    }
    EXPECT_TRUE(movedTenYears);

    const kez::PV01_Set pv01(curve, {0.0001}, false);
    ASSERT_EQ(pv01.m_bumpedUpCurves.size(), 6u);
    // Element 0 belongs to the last pillar, the 10-year swap.
    EXPECT_LT(pv01.m_bumpedUpCurves[0]->DiscountFactor(ymd(2035, 1, 15)),
              curve->DiscountFactor(ymd(2035, 1, 15)) - 1e-5);
    EXPECT_GT(pv01.m_bumpedDownCurves[0]->DiscountFactor(ymd(2035, 1, 15)),
              curve->DiscountFactor(ymd(2035, 1, 15)) + 1e-5);
}

// The curve's own par rate over a swap's dates, on the set's fixed-leg setting, is the quote.
TEST(CurveOnSwaps, ParSwapRateIsTheQuote) {
    const auto set = swapSet({0.032, 0.034, 0.036, 0.039});
    const SwapCurve curve(kRef, set, 0, 2, kAct360, false);
    const VanillaSwap& two = *set->m_vanillaSwapObjects[0];
    const double expected = two.m_fixedRate;
    EXPECT_NEAR(curve.ParSwapRate(kRef, ymd(2027, 1, 15), kez::DayCounter(kez::DayCounter::Act365Fixed), kez::Annual),
                expected, 1e-10);
}

// A quote that is not a number cannot be solved for: the build fails or the curve says NaN.
TEST(CurveOnSwaps, NaNQuoteIsNotHidden) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorMessage([&] { swapSet({0.032, nan, 0.036, 0.039}); }), "Coupon must be a finite number!");
    const auto set = swapSet({0.032, 0.034, 0.036, 0.039});
    set->m_vanillaSwapObjects[1]->Quote(nan);
    const std::string thrown = exceptionWhat([&] {
        const SwapCurve curve(kRef, set, 0, 2, kAct360, false);
        if (std::isfinite(curve.DiscountFactor(ymd(2028, 1, 17)))) throw 1;
    });
    EXPECT_NE(thrown, nothingThrown);
}

// The record's bump is part of the rate the swap is built at; the convention's margin is in bp.
TEST(VanillaSwapCurveData, BuildsBumpedSwapsAndChecksSizes) {
    kez::RateConvention c = annualFixedConvention();
    c.marginBps = 25.0;
    const kez::VanillaSwapCurveData record(kRef, {ymd(2027, 1, 15)}, {0.025}, c, {0.001}, {}, kez::Calendar("USD"));
    ASSERT_EQ(record.m_instruments.size(), 1u);
    const auto swap = boost::dynamic_pointer_cast<VanillaSwap>(record.m_instruments[0]);
    ASSERT_TRUE(swap);
    EXPECT_NEAR(swap->m_fixedRate, 0.026, 1e-15);
    EXPECT_NEAR(swap->m_floatingMargin, 0.0025, 1e-15);
    EXPECT_DOUBLE_EQ(swap->m_notional, 1e6);
    EXPECT_EQ(errorMessage([&] {
                  kez::VanillaSwapCurveData(kRef, {ymd(2027, 1, 15)}, {0.025, 0.03}, c, {}, {}, kez::Calendar());
              }),
              "coupons and maturityDates not same size!");
    kez::RateConvention odd = c;
    odd.fixingIndexTenor = kez::Period("2M");
    EXPECT_EQ(errorMessage([&] { kez::VanillaSwapCurveData(kRef, {ymd(2027, 1, 15)}, {0.025}, odd, {}, {}, kez::Calendar()); }),
              "not supported fixing indx!");
}

// The quoted rate is a simple coupon q tau of the fixed (coupon) leg, whatever the record's fixed
// compounding setting; the index pays the curve's growth DF(s) / DF(e) - 1 per period whether its
// forward is quoted continuously compounded or simple (a compounded quote pays e^(r tau) - 1).
TEST(VanillaSwapCurveData, QuoteIsASimpleFixedCouponAndTheIndexPaysTheCurvesGrowth) {
    const kez::DayCounter a365(kez::DayCounter::Act365Fixed);
    const double q = 0.04, z = 0.03, N = 1e6;
    const kez::Date end = ymd(2027, 1, 15);
    for (const bool continuous : {true, false}) {
        const kez::VanillaSwapCurveData record(
            kRef, 0, {end}, kez::Calendar(), kez::ModifiedFollowing, kez::ModifiedFollowing, {q}, kez::Annual,
            kez::Quarterly, a365, a365, kez::Period("3M"), 1, true, 0, 0.0, {0.0}, {true}, a365, continuous,
            continuous ? kez::Continuous : kez::NoFrequency, N, true, kez::Continuous);
        auto swap = boost::dynamic_pointer_cast<VanillaSwap>(record.m_instruments.at(0));
        ASSERT_TRUE(swap);
        const kez::YieldCurvePtr flat = flatCurvePtr(kRef, z), none = flatCurvePtr(kRef, 0.0);
        // Nothing to estimate: the paid fixed coupons alone, 2026-01-15 and 2027-01-15 being weekdays.
        EXPECT_NEAR(swap->NPV(flat, none, flat),
                    -N * q * (flatDf(z, kRef, ymd(2026, 1, 15)) + flatDf(z, kRef, end)), 1e-6);
        // Nothing discounted: the fixed coupons and the index flows of the eight quarters.
        double floating = 0.0;
        const std::vector<kez::Date> ends = plainQuarterEnds();
        for (std::size_t i = 1; i < ends.size(); ++i) {
            const double t = act365(ends[i - 1], ends[i]);
            floating += std::exp(z * t) - 1.0;
        }
        EXPECT_NEAR(swap->NPV(none, flat, none), N * (floating - 2.0 * q), 1e-6) << continuous;
    }
}

// Sets copy their swaps deeply: pricing the copy leaves the source's legs alone.
TEST(CalibrationSetVanillaRow, ClonesSwapsWithTheirLegs) {
    const auto set = swapSet({0.032, 0.034, 0.036, 0.039});
    const auto copy = set->clone();
    ASSERT_EQ(copy->m_vanillaSwapObjects.size(), 4u);
    EXPECT_NE(copy->m_vanillaSwapObjects[0].get(), set->m_vanillaSwapObjects[0].get());
    EXPECT_NE(copy->m_vanillaSwapObjects[0]->m_fixedLeg.get(), set->m_vanillaSwapObjects[0]->m_fixedLeg.get());
    EXPECT_EQ(set->GetAllInstruments().size(), 6u);
    const auto map = set->InstrumentsByMaturity(2, false, true, true);
    EXPECT_EQ(map.size(), 6u);
}

} // namespace

// The global solver's difference steps move one pillar at a time and take the residuals of the
// instruments that read nothing beyond the pillar before it from the last full pricing. Every
// such step must give, bit for bit, the residuals a full pricing at the moved point gives, for
// every pillar, whatever the curve variable, and also after a step that moved every pillar.
class ShiftedResiduals : public ::testing::TestWithParam<int> {};

TEST_P(ShiftedResiduals, EqualAFullPricingToTheBit) {
    const auto set = swapSet({0.032, 0.034, 0.036, 0.039});
    SwapCurve curve(kRef, set, GetParam(), 2, kAct360, true);
    std::vector<double> x(curve.m_variables.begin() + 1, curve.m_variables.end());
    if (GetParam() == 2)
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = -std::log(x[i]) / curve.m_times[i + 1];
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    int compared = 0;
    for (double move : {0.0, 0.0007}) {
        for (double& v : x) v += move;
        curve.ObjectiveFunction(x);
        for (std::size_t i = 0; i < x.size(); ++i) {
            std::vector<double> shifted = x;
            shifted[i] += 1e-4;
            const std::vector<double> fast = curve.ObjectiveFunctionShifted(shifted, i);
            SwapCurve fresh(curve);
            const std::vector<double> full = fresh.ObjectiveFunction(shifted);
            ASSERT_EQ(fast.size(), full.size());
            for (std::size_t j = 0; j < full.size(); ++j) {
                EXPECT_TRUE(same(fast[j], full[j])) << "pillar " << i << " instrument " << j << ": " << fast[j]
                                                    << " vs " << full[j];
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 2 * 6 * 6);
}

INSTANTIATE_TEST_SUITE_P(Variables, ShiftedResiduals, ::testing::Values(0, 1, 2));

}  // namespace swap_curve_on_swaps_test
}  // namespace
