// Swap risk and valuation found wrong beside a peer library: PV01 on discount-factor curves,
// seasoned swaps' fair rates, negative swap quotes, the swaps' risk type, and instruments that
// share a maturity in a calibration set.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "kez/core/Logger.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"
#include "support/Expect.hpp"
#include "support/ProcessLogCapture.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swap_risk_mends_test {

using namespace kez_test;
using kez::Date;
using kez::VanillaSwap;
using kez::YieldCurve;

namespace {

const Date kRef = ymd(2025, 1, 15);
const kez::DayCounter kIsda(kez::DayCounter::ActActISDA);

// ------------------------------------------------------------------------------------------------
// PV01 against a central difference on curves shifted by hand

// Pillars and continuous zero rates of the test curves; the first pillar is a month out, before
// every cash flow of the swaps below.
const std::vector<Date> kPillars{ymd(2025, 2, 14), ymd(2026, 1, 15), ymd(2027, 1, 15), ymd(2030, 1, 15),
                                 ymd(2035, 1, 15)};
const std::vector<double> kZeros{0.021, 0.026, 0.031, 0.034, 0.041};

// The curve whose continuous zero rates (ActActISDA, as the curves from dates count) are
// kZeros + s, written in the curve's own variable by hand: a discount factor exp(-z t); a simple
// rate (e^(z t) - 1) / t; an annual rate e^z - 1; the continuous rate itself.
YieldCurve shiftedByHand(int variable, int method, double s) {
    std::vector<double> values;
    for (std::size_t i = 0; i < kPillars.size(); ++i) {
        const double t = kIsda.YearFraction(kRef, kPillars[i]);
        const double z = kZeros[i] + s;
        switch (variable) {
        case -1: values.push_back(std::exp(z) - 1.0); break;
        case 0: values.push_back((std::exp(z * t) - 1.0) / t); break;
        case 1: values.push_back(z); break;
        default: values.push_back(std::exp(-z * t)); break;
        }
    }
    if (variable == 2) return YieldCurve(kRef, kPillars, values, 2, method);
    return YieldCurve(kRef, kPillars, values, variable == 1 ? kez::Continuous : kez::NoFrequency, variable, method);
}

struct Pv01Case {
    const char* name;
    int variable;
    int method;
};

std::ostream& operator<<(std::ostream& os, const Pv01Case& c) { return os << c.name; }

class SwapPv01 : public ::testing::TestWithParam<Pv01Case> {};

// A two-year swap on the plain convention telescopes on one curve: the receiver's value is
// N (c sum tau_i DF(e_i) - (1 - DF(T))). PV01 is the value change for 1 % taken from a
// two-basis-point central difference, (NPV(z + 1bp) - NPV(z - 1bp)) / 0.02 = 100 x the per-basis-
// point difference (NPV(z + 1bp) - NPV(z - 1bp)) / 2.
TEST_P(SwapPv01, IsTheCentralDifferenceOfShiftedZeroRates) {
    const Pv01Case c = GetParam();
    const std::vector<Date> q = plainQuarterEnds();
    const auto npv = [&](const YieldCurve& curve, int payReceive) {
        double annuity = 0.0;
        for (std::size_t i = 1; i < q.size(); ++i) annuity += act365(q[i - 1], q[i]) * curve.DiscountFactor(q[i]);
        return payReceive * 1e6 * (0.04 * annuity - (1.0 - curve.DiscountFactor(q.back())));
    };
    const YieldCurve base = shiftedByHand(c.variable, c.method, 0.0);
    const YieldCurve up = shiftedByHand(c.variable, c.method, 1e-4);
    const YieldCurve down = shiftedByHand(c.variable, c.method, -1e-4);
    for (int payReceive : {1, -1}) {
        VanillaSwap swap(kRef, kRef, ymd(2027, 1, 15), payReceive, plainConvention(), 0.04, 1e6, base, base, base,
                         kez::Calendar(), {});
        ASSERT_NEAR(swap.NPV(), npv(base, payReceive), 1e-6) << "the swap telescopes on its curve";
        const double perBasisPoint = (npv(up, payReceive) - npv(down, payReceive)) / 2.0;
        EXPECT_NEAR(swap.PV01() / 100.0 / perBasisPoint, 1.0, 1e-6) << payReceive;
        // Receiving fixed loses when rates rise.
        EXPECT_EQ(swap.PV01() < 0.0, payReceive == 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, SwapPv01,
                         ::testing::Values(Pv01Case{"DiscountFactorsLogLinear", 2, 4},
                                           Pv01Case{"DiscountFactorsLinear", 2, 2},
                                           Pv01Case{"ContinuousZeroRates", 1, 2},
                                           Pv01Case{"SimpleZeroRates", 0, 2}, Pv01Case{"AnnualZeroRates", -1, 2}),
                         [](const ::testing::TestParamInfo<Pv01Case>& info) { return info.param.name; });

// The reported case: a five-year receiver on discount factors e^-0.03 at one year and e^-0.3 at
// ten (log-linear) from 2025-03-12 had PV01 +23,352 where the zero-rate difference is negative.
// Here the values on the shifted curves are those of fresh swaps built on them.
TEST(SwapPv01, FiveYearReceiverOnDiscountFactors) {
    const Date ref = ymd(2025, 3, 12);
    const auto curve = [&](double s) {
        return YieldCurve(ref, {ymd(2026, 3, 12), ymd(2035, 3, 12)}, {std::exp(-0.03 - s), std::exp(-0.3 - 10.0 * s)},
                          2, 4);
    };
    const auto swapOn = [&](const YieldCurve& c) {
        return VanillaSwap(ref, ref, ymd(2030, 3, 12), 1, plainConvention(), 0.03, 1e7, c, c, c, kez::Calendar(), {});
    };
    VanillaSwap swap = swapOn(curve(0.0));
    VanillaSwap up = swapOn(curve(1e-4));
    VanillaSwap down = swapOn(curve(-1e-4));
    const double expected = (up.NPV() - down.NPV()) / 0.02;
    EXPECT_LT(expected, 0.0);
    EXPECT_NEAR(swap.PV01() / expected, 1.0, 1e-6) << swap.PV01() << " against " << expected;
    // Each leg's own DV01 on its own shifted curves.
    EXPECT_NEAR(swap.m_fixedLeg->DV01(), (up.m_fixedLeg->Premium() - down.m_fixedLeg->Premium()) / 0.02, 1e-6);
    EXPECT_NEAR(swap.m_floatingLeg->DV01(), (up.m_floatingLeg->Premium() - down.m_floatingLeg->Premium()) / 0.02,
                1e-6);
}

// ------------------------------------------------------------------------------------------------
// A seasoned swap leaves the periods already paid out of its fair rate and basis-point values

// The quarter dates (weekends-only calendar, modified following) of a swap from 2020-03-12 to
// 2030-03-12 that are still to come on 2025-03-12, the valuation date first.
const std::vector<Date> kRemaining{
    ymd(2025, 3, 12), ymd(2025, 6, 12), ymd(2025, 9, 12), ymd(2025, 12, 12), ymd(2026, 3, 12), ymd(2026, 6, 12),
    ymd(2026, 9, 14), ymd(2026, 12, 14), ymd(2027, 3, 12), ymd(2027, 6, 14), ymd(2027, 9, 13), ymd(2027, 12, 13),
    ymd(2028, 3, 13), ymd(2028, 6, 12), ymd(2028, 9, 12), ymd(2028, 12, 12), ymd(2029, 3, 12), ymd(2029, 6, 12),
    ymd(2029, 9, 12), ymd(2029, 12, 12), ymd(2030, 3, 12)};

// The reported case: a ten-year payer from 2020-03-12 valued on 2025-03-12 on a flat 3 % curve had
// FairValue 0.01454 against MarketParRate 0.03041, the twenty paid periods counted in the annuity
// at DF = 1. On this convention the fair rate was about 0.0145 and is 0.03011.
TEST(SeasonedSwap, FairRateAndBasisPointValuesCountOnlyPeriodsToCome) {
    const Date ref = kRemaining.front();
    const YieldCurve flat = flatCurve(ref, 0.03);
    const auto c = boost::make_shared<YieldCurve>(flat);
    VanillaSwap swap(ref, ymd(2020, 3, 12), ymd(2030, 3, 12), -1, plainConvention(), 0.03, 1e6, flat, flat, flat,
                     kez::Calendar(), {});
    // Index periods that end off the accrual dates (a weekend roll) keep the floating leg from
    // telescoping exactly; the tolerance covers that day's forward difference.
    const double annuity = flatAnnuity(0.03, kRemaining);
    const double par = (1.0 - flatDf(0.03, ref, kRemaining.back())) / annuity;
    EXPECT_NEAR(swap.FairValue(c, c, c, c), par, 2e-6);
    EXPECT_NEAR(swap.FairValue(c, c, c, c), swap.MarketParRate(), 1e-9);
    EXPECT_NEAR(par, 0.030113, 5e-7);
    // A basis point on the fixed leg moves only the coupons to come; paying, it is negative.
    EXPECT_NEAR(swap.m_fixedLeg->PVBP(c, c), -1e-4 * 1e6 * annuity, 1e-8);
    EXPECT_NEAR(swap.FixedLegPVBP(), -1e-4 * 1e6 * annuity, 1e-8);
    // The floating leg receives: its rates and the raised ones over the periods to come.
    EXPECT_NEAR(swap.FloatingLegPVBP(), 1e-4 * 1e6 * annuity, 1e-8);
}

// ------------------------------------------------------------------------------------------------
// Swap curves in a negative-rate market

const kez::DayCounter kAct360(kez::DayCounter::Act360);

kez::RateConvention annualFixedConvention() {
    kez::RateConvention c = plainConvention();
    c.fixedFrequency = kez::Annual;
    return c;
}

boost::shared_ptr<kez::CalibrationSet> swapSet(double deposit, const std::vector<double>& swapQuotes) {
    auto set = boost::make_shared<kez::CalibrationSet>();
    set->add(kez::CalibrationInstrumentPtr(new kez::Diro(kAct360, kRef, ymd(2025, 4, 15), deposit)));
    const kez::VanillaSwapCurveData record(kRef, {ymd(2027, 1, 15), ymd(2028, 1, 17), ymd(2030, 1, 15), ymd(2035, 1, 15)},
                                           swapQuotes, annualFixedConvention(), {}, {}, kez::Calendar("USD"));
    for (const auto& swap : record.m_instruments) set->add(swap);
    return set;
}

class NegativeRates : public ::testing::TestWithParam<int> {};

// Swaps quoted below zero used to be refused ("Coupon must not be negative!"): a curve on them
// now prices each back to its quote.
TEST_P(NegativeRates, SwapCurveRepricesNegativeQuotes) {
    const std::vector<double> quotes{-0.0045, -0.0032, -0.0011, 0.0006};
    const auto set = swapSet(-0.005, quotes);
    const auto curve = boost::make_shared<kez::SwapCurve>(kRef, set, GetParam(), 2, kAct360, false);
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        VanillaSwap& swap = *set->m_vanillaSwapObjects[i];
        EXPECT_NEAR(swap.FairValue(curve, curve, curve, curve), quotes[i], 1e-12) << i;
    }
    EXPECT_GT(curve->DiscountFactor(ymd(2027, 1, 15)), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Variables, NegativeRates, ::testing::Values(0, 1, 2));

TEST(NegativeRates, FixedRateMayBeNegativeButNotNaN) {
    FixedTerms t;
    t.coupon = -0.0025;
    t.curveRate = -0.004;
    kez::FixedLeg leg = t.build();
    const auto c = flatCurvePtr(t.reference, t.curveRate);
    // Receiving a negative coupon: N c sum tau_i DF(e_i) on the quarter ends.
    EXPECT_NEAR(leg.Price(c), 1e6 * -0.0025 * flatAnnuity(-0.004, plainQuarterEnds()), 1e-8);
    t.coupon = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorMessage([&] { t.build(); }), "Coupon must be a finite number!");
}

// ------------------------------------------------------------------------------------------------
// Inputs that are no numbers

struct NaNQuote {
    const char* name;
    kez::CalibrationInstrumentPtr (*instrument)(double quote);
    const char* named; // how the failure names the instrument
};

std::ostream& operator<<(std::ostream& os, const NaNQuote& c) { return os << c.name; }

class NaNQuotes : public ::testing::TestWithParam<NaNQuote> {};

// A quote that is no number cannot be fitted: every solver refuses it by the instrument's name
// (the failures used to be anonymous solver texts).
TEST_P(NaNQuotes, AreRefusedByName) {
    const NaNQuote c = GetParam();
    for (int variable : {0, 2}) {
        for (bool global : {false, true}) {
            auto set = swapSet(0.03, {0.032, 0.034, 0.037, 0.039});
            set->add(c.instrument(std::numeric_limits<double>::quiet_NaN()));
            const std::string text =
                errorMessage([&] { kez::SwapCurve(kRef, set, variable, 2, kAct360, global); });
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
            EXPECT_NE(text.find("is not a finite number"), std::string::npos) << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, NaNQuotes,
    ::testing::Values(
        NaNQuote{"Deposit",
                 [](double q) {
                     return kez::CalibrationInstrumentPtr(new kez::Diro(kAct360, kRef, ymd(2025, 7, 15), q));
                 },
                 "Diro '181D' maturing on 2025-07-15"},
        NaNQuote{"Overnight",
                 [](double q) { return kez::CalibrationInstrumentPtr(new kez::OvernightRate(kAct360, kRef, kRef + 1, q)); },
                 "OvernightRate '1D' maturing on 2025-01-16"},
        NaNQuote{"Future",
                 [](double q) {
                     return kez::CalibrationInstrumentPtr(
                         new kez::DiroFuture(kAct360, ymd(2025, 6, 18), ymd(2025, 9, 18), q, 0.0));
                 },
                 "DiroFuture 'Jun 25' maturing on 2025-09-18"},
        NaNQuote{"Swap",
                 [](double q) {
                     const kez::VanillaSwapCurveData record(kRef, {ymd(2032, 1, 15)}, {0.03}, plainConvention(), {},
                                                            {}, kez::Calendar());
                     // Requoted after it was built: the legs refuse a NaN rate themselves.
                     record.m_instruments.at(0)->Quote(q);
                     return record.m_instruments.at(0);
                 },
                 "VanillaSwap '' maturing on 2032-01-15"}),
    [](const ::testing::TestParamInfo<NaNQuote>& info) { return info.param.name; });

// A known fixing that is no number used to read as a missing one and be replaced by the curve's
// forward (a finite value came out); a margin that is no number gave NaN values.
TEST(NaNInputs, FixingsAndMarginsAreRefusedByName) {
    FloatTerms t;
    t.reference = ymd(2025, 3, 1);
    t.known = {{ymd(2025, 1, 15), std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_EQ(errorMessage([&] { t.build(); }), "The known fixing on 2025-01-15 is not a finite number: nan");
    t.known = {{ymd(2025, 1, 15), 0.031}};
    EXPECT_NO_THROW(t.build());
    t.margin = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorMessage([&] { t.build(); }), "The margin is not a finite number: nan");
}

// ------------------------------------------------------------------------------------------------
// Risk type and the bumped curves of swap curves

// An empty risk type reads "PV01"; the reported keys were "-VanillaSwap--46093".
TEST(SwapRiskType, EmptyMeansPV01) {
    VanillaSwap swap = plainSwap(0.03);
    EXPECT_EQ(swap.RiskType(), "PV01");
    swap.m_risktype = "BS01";
    EXPECT_EQ(swap.RiskType(), "BS01");
}

TEST(SwapRiskType, BumpedCurvesAreKeyedAndMovedAsPV01) {
    const auto set = swapSet(0.030, {0.032, 0.034, 0.037, 0.039});
    const auto curve = boost::make_shared<kez::SwapCurve>(kRef, set, 0, 2, kAct360, false);
    const kez::CurveMap bumped = curve->bumpedCurves(ymd(2035, 1, 15), 0.0001, kRef);
    std::vector<std::string> keys;
    for (const auto& entry : bumped) keys.push_back(entry.first);
    std::size_t swaps = 0;
    for (const auto& pillar : curve->PillarInstruments()) {
        if (pillar.second->className(true) != "VanillaSwap") continue;
        ++swaps;
        const std::string key =
            "PV01-VanillaSwap-" + pillar.second->Label() + "-" + std::to_string(pillar.first.SerialNumber());
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    }
    EXPECT_EQ(swaps, 4u);
    // The reported case: with the PV01-only flag the five-year fair rate stayed 0.0370.
    VanillaSwap& five = *set->m_vanillaSwapObjects[2];
    for (bool pv01Only : {true, false}) {
        const auto flat = boost::dynamic_pointer_cast<kez::SwapCurve>(curve->bumpedCurveFlat(0.0001, pv01Only, {}));
        ASSERT_TRUE(flat);
        EXPECT_NEAR(five.FairValue(flat, flat, flat, flat), 0.0371, 1e-12) << pv01Only;
    }
}

// ------------------------------------------------------------------------------------------------
// Instruments that share a maturity

// The reported case: a one-year deposit at 3 % and a one-year swap at 5 % in one set. The deposit
// is fed last and keeps the date (the rule stays); the swap, left out, misprices by 1.9 % of its
// notional. That is no longer silent: the process logger names both, and the curve's pillars are
// the deposit's alone.
// A deposit and a swap maturing on one date cannot both be pillars: the curve is refused naming
// both (the later one used to win with a warning, the deposit's quote left unfitted).
TEST(SharedMaturity, TwoInstrumentsOnOnePillarAreRefusedNamingBoth) {
    const Date end = ymd(2026, 1, 15);
    auto set = boost::make_shared<kez::CalibrationSet>();
    set->add(kez::CalibrationInstrumentPtr(new kez::Diro(kAct360, kRef, end, 0.03)));
    const kez::VanillaSwapCurveData record(kRef, {end}, {0.05}, annualFixedConvention(), {}, {}, kez::Calendar());
    set->add(record.m_instruments.at(0));
    for (const bool global : {false, true}) {
        try {
            kez::SwapCurve curve(kRef, set, 2, 4, kAct360, global);
            ADD_FAILURE() << "a shared pillar was accepted";
        } catch (const std::invalid_argument& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("Diro"), std::string::npos) << text;
            EXPECT_NE(text.find("VanillaSwap"), std::string::npos) << text;
            EXPECT_NE(text.find("0.03"), std::string::npos) << text;
            EXPECT_NE(text.find("0.05"), std::string::npos) << text;
            EXPECT_NE(text.find("2026-01-15"), std::string::npos) << text;
        }
    }
}

} // namespace

}  // namespace swap_risk_mends_test
}  // namespace
