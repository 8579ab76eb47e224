#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "bonds/CreditFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace credit_curve_test {

using namespace kez;
using namespace kez_test;

namespace {

const Date kRef(17, 1, 2025);

// A discount curve on discount factors exp(-r t) at a few pillars, for survival-probability curves.
boost::shared_ptr<YieldCurve> dfDiscount(const Date& ref, double r) {
    std::vector<Date> dates{ref + 365, ref + 1826, ref + 3652, ref + 7305};
    std::vector<double> dfs;
    for (const Date& d : dates)
        dfs.push_back(std::exp(-r * (d - ref) / 365.0));
    return boost::make_shared<YieldCurve>(ref, dates, dfs, 2, 2);
}

TEST(CreditCurve, OneFiveYearSwapBootstrapsItsFlatHazard) {
    // Quotes of a five-year swap on a flat 2 % and 30 % hazard (3 % continuous discounting).
    struct Case {
        double spreadBp, hazard, tolerance;
    };
    for (const Case& c : {Case{118.883, 0.02, 0.002}, Case{1783.44, 0.30, 0.003}}) {
        const auto disc = flatDiscount(kRef, 0.03);
        const auto swap = cds(kRef, Date(20, 3, 2030), kRef, c.spreadBp / 1e4, 1);
        const CreditCurve curve(kRef, setOf({swap}), disc, 3, 2);
        ASSERT_EQ(curve.m_hazardRates.size(), 1u);
        EXPECT_NEAR(curve.m_hazardRates[0] / c.hazard, 1.0, c.tolerance) << c.spreadBp;
    }
}

TEST(CreditCurve, ZeroSpreadsSurviveWithCertaintyNotAbove) {
    // Quotes of 0: no default is priced, so every survival probability is 1. Newton's root was a
    // hazard of about -2e-11, inside the tolerance, and survival rose to 1.0000000001.
    const auto disc = dfDiscount(kRef, -0.01);
    const auto curve = boost::make_shared<CreditCurve>(
        kRef, setOf({cds(kRef, Date(20, 3, 2026), kRef, 0.0, 1), cds(kRef, Date(20, 3, 2030), kRef, 0.0, 1)}), disc,
        4, 2);
    for (const double h : curve->m_hazardRates)
        EXPECT_GE(h, 0.0);
    for (const double t : {0.5, 1.0, 5.0, 10.0, 40.0})
        EXPECT_LE(curve->NoDefaultProbability(t), 1.0) << t;
}

// A steeply inverted strip, 300bp at one year and 100bp at five: interpolating the average hazard
// (the default step method held the one-year hazard until the five-year pillar, then dropped to its
// lower average) let survival jump from 0.7598 at 5.5 years to 0.9030 at 7. Survival now falls
// day by day, ln S is linear in time between the pillars and beyond the last (a flat forward hazard,
// the ISDA model's), and both swaps reprice on the finished curve.
TEST(CreditCurve, InvertedStripKeepsSurvivalFallingUnderTheStepMethod) {
    const Date ref(10, 6, 2025);
    const auto disc = flatDiscount(ref, 0.03);
    disc->m_interpolationMethod = 0; // the credit curve takes its discount curve's method
    const auto curve = boost::make_shared<CreditCurve>(ref, std::map<std::string, double>{{"1Y", 300.0}, {"5Y", 100.0}},
                                                       disc, 0.4, 3, 0, nullptr, 1, 1);
    ASSERT_EQ(curve->m_times.size(), 2u);
    const double t1 = curve->m_times[0], t2 = curve->m_times[1];
    const double H1 = curve->m_hazardRates[0] * t1, H2 = curve->m_hazardRates[1] * t2;
    EXPECT_GT(H2, H1);
    double previous = 1.0;
    for (int day = 1; day <= 15 * 365; ++day) {
        const double t = day / 365.0, S = curve->NoDefaultProbability(t);
        ASSERT_LE(S, previous) << day;
        previous = S;
        // -ln S: H1 t / t1 up to the first pillar, then straight through the second and on.
        const double H = t <= t1 ? H1 * t / t1 : H1 + (H2 - H1) * (t - t1) / (t2 - t1);
        ASSERT_NEAR(-std::log(S), H, 1e-12) << day;
    }
    for (std::uint32_t i = 0; i < 2; ++i) {
        const CreditDefaultSwapPtr swap = curve->m_instrumentsPortfolio->CreditDefaultSwap(i);
        EXPECT_NEAR(swap->Price(curve, disc) + swap->m_accruedPremium, 0.0, 1e-6) << i;
    }
}

// Every method on both variables, on the rising strip 100, 120, 140 and 160 bp at one, two, three
// and five years (3 % discounting on the variable and method the credit curve must share):
// - the splines (6, 8) on the cumulative hazard missed the early quotes on the finished curve
//   (the one-year swap by 102, then 256 currency units), each later pillar bending the segments
//   solved before it; the bootstrap now passes over all pillars until every swap reprices;
// - linear-xy (3) on the survival probability interpolated S t, which is 0 at the reference date
//   whatever S: S sat at its first pillar's 0.3099 from the first day, every default of that
//   segment on the reference date; flat (0) put every default on a pillar date. Both now give the
//   flat forward hazard (-ln S linear in t), as linear-xy on the average hazard (h t linear) does;
//   there linear-xy had interpolated t h t, 0.96695 at one year for the flat forward 0.98127.
struct MethodRow {
    int variable, method;
    bool flatForward; // -ln S linear between pillars
};

std::ostream& operator<<(std::ostream& os, const MethodRow& r) { return os << r.variable << "/" << r.method; }

class EveryMethod : public ::testing::TestWithParam<MethodRow> {};

TEST_P(EveryMethod, RepricesTheStripWithSurvivalFalling) {
    const MethodRow& r = GetParam();
    const Date ref(10, 6, 2025);
    std::vector<Date> dates;
    for (int k : {1, 2, 3, 5, 7, 10, 20})
        dates.push_back(Date(10, 6, 2025 + k));
    const auto disc = boost::make_shared<YieldCurve>(ref, dates, std::vector<double>(dates.size(), 0.03), Continuous,
                                                     r.variable == 3 ? 1 : 2, r.method);
    const auto curve = boost::make_shared<CreditCurve>(
        ref, std::map<std::string, double>{{"1Y", 100.0}, {"2Y", 120.0}, {"3Y", 140.0}, {"5Y", 160.0}}, disc, 0.4,
        r.variable, r.method, nullptr, 0, 1);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const CreditDefaultSwapPtr swap = curve->m_instrumentsPortfolio->CreditDefaultSwap(i);
        EXPECT_LE(std::fabs(swap->Price(curve, disc) + swap->m_accruedPremium), 1e-8 * swap->m_notional) << i;
    }
    std::vector<double> T, H; // pillars as (time, -ln S), the reference date first
    T.push_back(0.0), H.push_back(0.0);
    for (std::size_t i = 0; i < curve->m_times.size(); ++i)
        if (curve->m_times[i] > 0.0) T.push_back(curve->m_times[i]), H.push_back(curve->m_hazardRates[i] * T.back());
    double previous = 1.0;
    for (int day = 1; day <= 6 * 365; ++day) {
        const double t = day / 365.0, S = curve->NoDefaultProbability(t);
        ASSERT_LE(S, previous) << day;
        previous = S;
        if (!r.flatForward || t > T.back()) continue;
        std::size_t k = 1;
        while (T[k] < t) ++k;
        ASSERT_NEAR(-std::log(S), H[k - 1] + (H[k] - H[k - 1]) * (t - T[k - 1]) / (T[k] - T[k - 1]), 1e-12) << day;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryMethod,
                         ::testing::Values(MethodRow{3, 0, true}, MethodRow{3, 2, true}, MethodRow{3, 3, true},
                                           MethodRow{3, 4, false}, MethodRow{3, 6, false}, MethodRow{3, 8, false},
                                           MethodRow{4, 0, true}, MethodRow{4, 1, true}, MethodRow{4, 2, false},
                                           MethodRow{4, 3, true}, MethodRow{4, 4, true}));

// Quotes that fall so steeply that the two-year cumulative hazard lies below the one-year one
// (500 bp, then 50 bp: about 0.10 against 0.04) cannot be repriced with survival that never
// rises. Every local method (found at its pillars, then searched day by day for the day) refuses
// them, naming the first day past the one-year pillar (20 December 2025, 337 days out).
class FallingHazard : public ::testing::TestWithParam<MethodRow> {};

TEST_P(FallingHazard, IsRefusedNamingTheFirstDayItRises) {
    const MethodRow& r = GetParam();
    const Date ref(17, 1, 2025);
    std::vector<Date> dates;
    for (int k : {1, 2, 3, 5, 10})
        dates.push_back(Date(17, 1, 2025 + k));
    const auto disc = boost::make_shared<YieldCurve>(ref, dates, std::vector<double>(dates.size(), 0.03), Continuous,
                                                     r.variable == 3 ? 1 : 2, r.method);
    const std::string message = errorMessage([&] {
        CreditCurve(ref, std::map<std::string, double>{{"1Y", 500.0}, {"2Y", 50.0}}, disc, 0.4, r.variable,
                    r.method, nullptr, 0, 1);
    });
    EXPECT_NE(message.find("CreditCurve: survival rises from "), std::string::npos) << message;
    EXPECT_NE(message.find(" at 338 days, before the pillar of CDS "), std::string::npos) << message;
    EXPECT_NE(message.find("interpolation method " + std::to_string(r.method)), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Rows, FallingHazard,
                         ::testing::Values(MethodRow{3, 0, true}, MethodRow{3, 2, true}, MethodRow{3, 4, false},
                                           MethodRow{4, 0, true}, MethodRow{4, 2, false}, MethodRow{4, 4, true}));

class RepricingCurve : public ::testing::TestWithParam<int> {};

TEST_P(RepricingCurve, RepricesEverySwapAndAnswersConsistently) {
    const int variable = GetParam();
    const auto disc = variable == 3 ? flatDiscount(kRef, 0.03) : dfDiscount(kRef, 0.03);
    const std::vector<CreditDefaultSwapPtr> swaps{
        cds(kRef, Date(20, 3, 2026), kRef, 0.0060, 1), cds(kRef, Date(20, 3, 2028), kRef, 0.0100, 1),
        cds(kRef, Date(20, 3, 2028), kRef, 0.0500, 1), // same maturity: no pillar
        cds(kRef, Date(20, 3, 2030), kRef, 0.0150, 1)};
    const auto curve = boost::make_shared<CreditCurve>(kRef, setOf(swaps), disc, variable, 2);
    const std::size_t pillars = variable == 4 ? 4 : 3;
    ASSERT_EQ(curve->m_dates.size(), pillars);
    EXPECT_EQ(curve->m_recoveryRates.size(), 3u);
    EXPECT_EQ(curve->m_cdsIndex, 4u);
    for (std::size_t i : {0u, 1u, 3u})
        EXPECT_LE(std::fabs(swaps[i]->Price(curve, disc) + swaps[i]->m_accruedPremium), 1e-6 * 1e7) << i;
    for (const double t : {0.0, 0.5, 2.0, 4.9, 12.0}) {
        EXPECT_NEAR(curve->DefaultProbability(t) + curve->NoDefaultProbability(t), 1.0, 1e-14) << t;
        // S = exp(-H t) with H the average hazard
        EXPECT_NEAR(curve->NoDefaultProbability(t), std::exp(-curve->HazardRate(t) * t), 1e-12) << t;
    }
    const Date d1(1, 6, 2026), d2(1, 6, 2027);
    EXPECT_NEAR(curve->ForwardHazardRate(d1, d2),
                std::log(curve->NoDefaultProbability(d1) / curve->NoDefaultProbability(d2)) / ((d2 - d1) / 365.0),
                1e-14);
    EXPECT_EQ(errorMessage([&] { curve->ForwardHazardRate(1.0, 1.0); }), "ForwardHazardRate needs two different times");
    // Rising spreads: survival falls.
    EXPECT_GT(curve->NoDefaultProbability(1.0), curve->NoDefaultProbability(3.0));

    // A rebuilt curve on a cloned set solves the same; bumping the clone's swaps leaves ours.
    const BootstrappedCurvePtr rebuilt = curve->cloneRebootstrapCurve();
    const auto& again = dynamic_cast<const CreditCurve&>(*rebuilt);
    ASSERT_EQ(again.m_hazardRates.size(), curve->m_hazardRates.size());
    for (std::size_t i = 0; i < again.m_hazardRates.size(); ++i)
        EXPECT_NEAR(again.m_hazardRates[i], curve->m_hazardRates[i], 1e-12);
    again.m_instrumentsPortfolio->CreditDefaultSwap(0)->Bump(0.0001);
    EXPECT_EQ(swaps[0]->m_feeLeg->m_spread, 0.0060);

    const auto copy = curve->Clone();
    EXPECT_NEAR(copy->NoDefaultProbability(2.5), curve->NoDefaultProbability(2.5), 0.0);
    const ReportTable report = curve->Report();
    EXPECT_EQ(report.at("1 - Dates").size(), pillars);
    EXPECT_EQ(report.at("3 - Survival probabilities ").size(), pillars);
}

INSTANTIATE_TEST_SUITE_P(Variables, RepricingCurve, ::testing::Values(3, 4));

TEST(CreditCurve, SurvivalCurveStartsAtTheReferenceDate) {
    const auto disc = dfDiscount(kRef, 0.03);
    const CreditCurve curve(kRef, setOf({cds(kRef, Date(20, 3, 2030), kRef, 0.01, 1)}), disc, 4, 2);
    EXPECT_EQ(curve.m_dates.front(), kRef);
    EXPECT_EQ(curve.NoDefaultProbability(0.0), 1.0);
    EXPECT_EQ(curve.HazardRate(0.0), 0.0);
}

TEST(CreditCurve, RefusesBadInput) {
    const auto zeroDisc = flatDiscount(kRef, 0.03);
    const auto dfDisc = dfDiscount(kRef, 0.03);
    const auto good = setOf({cds(kRef, Date(20, 3, 2030), kRef, 0.01, 1)});
    EXPECT_EQ(bareText([&] { CreditCurve(kRef + 1, good, zeroDisc, 3, 2); }),
              "Reference dates of credit curve and yield curve must be the same");
    const std::string pairing = "Interpolation should be on hazard rates (for credit curve) and zero rates (for yield "
                                "curve) or pnd (for credit curve)  and df (for yield curve)";
    EXPECT_EQ(bareText([&] { CreditCurve(kRef, good, dfDisc, 3, 2); }), pairing);
    EXPECT_EQ(bareText([&] { CreditCurve(kRef, good, zeroDisc, 4, 2); }), pairing);
    EXPECT_EQ(bareText([&] { CreditCurve(kRef, good, zeroDisc, 2, 2); }), pairing);
    EXPECT_EQ(bareText([&] { CreditCurve(kRef, good, zeroDisc, 3, 6); }),
              "Interpolation methods of credit curve and yield curve must be the same");
    EXPECT_EQ(errorMessage([&] { CreditCurve(kRef, setOf({}), zeroDisc, 3, 2); }),
              "The calibration set is not valid for a credit curve");
    EXPECT_EQ(bareText([&] {
                  CreditCurve(kRef, setOf({cds(kRef - 1, Date(20, 3, 2030), kRef - 1, 0.01, 1)}), zeroDisc, 3, 2);
              }),
              "Reference date of the curve and valuation dates of the cds must be equal");
    EXPECT_EQ(
        bareText([&] { CreditCurve(kRef, setOf({cds(kRef, Date(21, 3, 2030), kRef, 0.01, 1)}), zeroDisc, 3, 2); }),
        "Maturity of the CDS must be a 20th of March, June, September or December for the credit curve "
        "building");
    EXPECT_EQ(errorMessage([&] { good->CreditDefaultSwap(7); }), "Cannot find credit default swap # 7");
    // Spreads no hazard rate reaches (a negative premium, NaN) are refused with the swap.
    EXPECT_EQ(errorMessage([&] { cds(kRef, Date(20, 3, 2030), kRef, -0.5, 1); }),
              "CDS 'test': spread must be a number >= 0: -0.5");
    EXPECT_EQ(errorMessage([&] { cds(kRef, Date(20, 3, 2030), kRef, std::nan(""), 1); }),
              "CDS 'test': spread must be a number >= 0: nan");

    CreditCurve curve(kRef, good, zeroDisc, 3, 2);
    EXPECT_EQ(errorMessage([&] { curve.GlobalBootstrap(); }),
              "Global bootstrap not yet implemented for credit curves.");
    EXPECT_EQ(errorMessage([&] { curve.bumpedCurves(kRef, 1e-4, kRef); }),
              "Bumping not implemented for Credit curves yet");
    EXPECT_EQ(errorMessage([&] { curve.bumpedCurveFlat(1e-4, false, {}); }),
              "Bumping flat not implemented for Credit curves yet");
    WrittenObjectList list;
    EXPECT_EQ(bareText([&] { curve.toMap(list, ""); }), "Function not implemented for this class");
}

TEST(CreditCurve, CfetsSpreadsBecomeSwapsInMaturityOrder) {
    const auto set =
        CreditCurve::CfetsCalibrationSet(Date(10, 5, 2024), {{"1Y", 100.0}, {"6M", 50.0}}, 0.4, nullptr, 0, 1);
    ASSERT_EQ(set->CreditDefaultSwapCount(), 2u);
    EXPECT_EQ(set->CreditDefaultSwap(0)->m_maturityDate, Date(20, 6, 2024));
    EXPECT_DOUBLE_EQ(set->CreditDefaultSwap(0)->m_spread, 0.005);
    EXPECT_EQ(set->CreditDefaultSwap(1)->m_maturityDate, Date(20, 12, 2024));
    EXPECT_DOUBLE_EQ(set->CreditDefaultSwap(1)->m_spread, 0.01);
    EXPECT_EQ(set->CreditDefaultSwap(1)->m_notional, 1e6);

    struct Case {
        std::string tenor;
        Date ref, maturity;
    };
    for (const Case& c :
         {Case{"3M", Date(1, 7, 2024), Date(20, 6, 2025)}, Case{"3M", Date(25, 3, 2024), Date(20, 6, 2024)},
          Case{"9M", Date(20, 12, 2024), Date(20, 12, 2025)}, Case{"1Y", Date(20, 12, 2024), Date(20, 12, 2025)},
          Case{"4Y", Date(10, 5, 2024), Date(20, 12, 2028)}}) {
        const auto one = CreditCurve::CfetsCalibrationSet(c.ref, {{c.tenor, 100.0}}, 0.4, nullptr, 0, 1);
        EXPECT_EQ(one->CreditDefaultSwap(0)->m_maturityDate, c.maturity) << c.tenor;
    }
    // A quote the tenor table does not read is refused by name; it was dropped without a word (and
    // a set of such quotes alone said only that no spread was valid).
    // A day count that lands off a quarterly 20th is refused by name too, with the date it reaches.
    const auto refusal = [](const std::map<std::string, double>& quotes) {
        try {
            CreditCurve::CfetsCalibrationSet(Date(10, 5, 2024), quotes, 0.4, nullptr, 0, 1);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("(no refusal)");
    };
    for (const char* tenor : {"7Y", "10Y"})
        EXPECT_NE(refusal({{"1Y", 100.0}, {tenor, 100.0}})
                      .find(std::string("the quote '") + tenor + "' is not a tenor the curve reads"),
                  std::string::npos)
            << tenor;
    // 30 days from 2024-05-10 is 2024-06-09.
    EXPECT_NE(refusal({{"30D", 100.0}}).find("the quote '30D' reaches 2024-06-09, not 20 March, June"),
              std::string::npos)
        << refusal({{"30D", 100.0}});
    EXPECT_EQ(errorMessage([&] {
                  CreditCurve::CfetsCalibrationSet(Date(10, 5, 2024), {{"1Y", 100.0}}, 0.4, nullptr, 0, 5);
              }),
              "CDS convention must be 0 or 1");

    // The whole constructor, convention 0 (Simpson): it reprices its swaps too.
    const auto disc = flatDiscount(Date(10, 5, 2024), 0.03);
    const auto curve = boost::make_shared<CreditCurve>(
        Date(10, 5, 2024), std::map<std::string, double>{{"1Y", 100.0}, {"3Y", 150.0}}, disc, 0.4, 3, 2, nullptr, 0, 0);
    ASSERT_EQ(curve->m_hazardRates.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto swap = curve->m_instrumentsPortfolio->CreditDefaultSwap(i);
        EXPECT_LE(std::fabs(swap->Price(curve, disc) + swap->m_accruedPremium), 1e-6 * 1e6) << i;
    }
}

TEST(CreditCurve, CalibrationSetFilesClonesAndOrdersSwaps) {
    const auto late = cds(kRef, Date(20, 3, 2030), kRef, 0.015, 1);
    const auto early = cds(kRef, Date(20, 3, 2026), kRef, 0.006, 1);
    const auto set = setOf({late, early});
    EXPECT_EQ(set->InstrumentCount(), 2u);
    const InstrumentsByDate byDate = set->InstrumentsByMaturityCredit();
    ASSERT_EQ(byDate.size(), 2u);
    EXPECT_EQ(byDate.begin()->second.get(), early.get());
    EXPECT_EQ(set->GetAllInstruments().size(), 2u);
    const auto copy = set->clone();
    ASSERT_EQ(copy->CreditDefaultSwapCount(), 2u);
    EXPECT_NE(copy->CreditDefaultSwap(0).get(), late.get());
    copy->CreditDefaultSwap(0)->Bump(0.01);
    EXPECT_EQ(late->m_feeLeg->m_spread, 0.015);
    EXPECT_EQ(copy->CreditDefaultSwap(0)->m_spread, 0.015);
}

} // namespace

}  // namespace credit_curve_test
}  // namespace
