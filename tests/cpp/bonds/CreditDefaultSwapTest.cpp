#include <gtest/gtest.h>

#include <cmath>

#include "bonds/CreditFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace credit_default_swap_test {

using namespace kez;
using namespace kez_test;

namespace {

struct FirstPremiumCase {
    Date trade;
    int convention;
    Date expected;
};

class FirstPremiumDate : public ::testing::TestWithParam<FirstPremiumCase> {};

TEST_P(FirstPremiumDate, IsTheFirstPaymentOfASwapValuedAtTrade) {
    const FirstPremiumCase& c = GetParam();
    const auto swap = cds(c.trade, Date(20, 12, 2027), c.trade, 0.01, c.convention);
    EXPECT_EQ(swap->m_paymentSchedule.Dates().front(), c.expected);
    EXPECT_EQ(CreditDefaultSwap::FirstPremiumDate(c.trade, c.convention), c.expected);
}

// t1 = trade + 1 day; convention 0 skips to the quarter after, convention 1 takes the next 20th.
INSTANTIATE_TEST_SUITE_P(Trades, FirstPremiumDate,
                         ::testing::Values(FirstPremiumCase{Date(1, 6, 2024), 0, Date(20, 9, 2024)},
                                           FirstPremiumCase{Date(1, 6, 2024), 1, Date(20, 6, 2024)},
                                           FirstPremiumCase{Date(19, 12, 2024), 1, Date(20, 3, 2025)},
                                           FirstPremiumCase{Date(25, 11, 2024), 0, Date(20, 3, 2025)},
                                           FirstPremiumCase{Date(18, 12, 2024), 1, Date(20, 12, 2024)}, // t1 the 19th
                                           FirstPremiumCase{Date(19, 5, 2024), 0, Date(20, 9, 2024)},   // t1 the 20th
                                           FirstPremiumCase{Date(18, 5, 2024), 0, Date(20, 6, 2024)},   // t1 the 19th
                                           FirstPremiumCase{Date(31, 12, 2024), 0,
                                                            Date(20, 3, 2025)})); // t1 in the next year

TEST(CreditDefaultSwap, AccruedPremiumAndSchedulesAtConstruction) {
    // Convention 1, traded and valued 2024-06-01: accrual from 2024-03-20 to 2024-06-02, 74 days.
    const auto swap = cds(Date(1, 6, 2024), Date(20, 12, 2027), Date(1, 6, 2024), 0.01, 1);
    EXPECT_NEAR(swap->m_accruedPremium, 74.0 / 360.0 * 1e5, 1e-6);
    EXPECT_EQ(swap->m_accrualStartSchedule.Dates().front(), Date(20, 3, 2024));
    EXPECT_EQ(swap->m_accrualEndSchedule.Dates().front(), Date(19, 6, 2024));
    EXPECT_EQ(swap->m_accrualEndSchedule.Dates().back(), Date(20, 12, 2027));
    EXPECT_EQ(swap->m_paymentSchedule.Dates().size(), 15u); // 2024-06-20 ... 2027-12-20, quarterly

    // Convention 0 accrues from t1.
    const auto zero = cds(Date(1, 6, 2024), Date(20, 12, 2027), Date(1, 6, 2024), 0.01, 0);
    EXPECT_EQ(zero->m_accrualStartSchedule.Dates().front(), Date(2, 6, 2024));
    EXPECT_NEAR(zero->m_accruedPremium, 0.0, 1e-12);

    // Valued after several premium dates: the remaining periods start at the last one passed.
    const auto later = cds(Date(1, 6, 2024), Date(20, 12, 2027), Date(1, 2, 2025), 0.01, 1);
    EXPECT_EQ(later->m_paymentSchedule.Dates().front(), Date(20, 3, 2025));
    EXPECT_EQ(later->m_accrualStartSchedule.Dates().front(), Date(20, 12, 2024));
    // 2024-12-20 to 2025-02-02: 44 days.
    EXPECT_NEAR(later->m_accruedPremium, 44.0 / 360.0 * 1e5, 1e-6);

    // A maturity before the first premium date: one period ending at maturity.
    const auto shortOne = cds(Date(1, 6, 2024), Date(10, 6, 2024), Date(1, 6, 2024), 0.01, 1);
    EXPECT_EQ(shortOne->m_paymentSchedule.Dates(), std::vector<Date>{Date(10, 6, 2024)});
    EXPECT_EQ(shortOne->m_accrualEndSchedule.Dates(), std::vector<Date>{Date(10, 6, 2024)});

    // Valued on the maturity date: accepted, one period left.
    const auto last = cds(Date(1, 6, 2024), Date(20, 12, 2027), Date(20, 12, 2027), 0.01, 1);
    EXPECT_EQ(last->m_paymentSchedule.Dates().size(), 1u);
}

TEST(CreditDefaultSwap, AnswersAndRefusals) {
    const auto swap = cds(Date(1, 6, 2024), Date(20, 12, 2027), Date(1, 6, 2024), 0.01, 1);
    EXPECT_EQ(swap->EndDate(), Date(20, 12, 2027));
    EXPECT_EQ(swap->Quote(), 0.01);
    EXPECT_EQ(swap->RiskType(), "CS01");
    EXPECT_EQ(swap->className(true), "CreditDefaultSwap");
    EXPECT_EQ(swap->className(false), "class kez::CreditDefaultSwap");
    for (const auto& [label, expected] :
         std::vector<std::pair<std::string, std::string>>{{"", ""}, {"abc", ""}, {"a!b!5Y", "5Y"}, {"x!", ""}}) {
        swap->m_label = label;
        EXPECT_EQ(swap->Label(), expected) << label;
    }
    EXPECT_EQ(errorMessage([&] { swap->LastRelevantDate(false, false, false, false); }),
              "LastRelevantDate() not implemented for class CreditDefaultSwap.");
    EXPECT_EQ(errorMessage([&] { swap->BaseLegMaturity(); }),
              "BaseLegMaturity() not implemented for class CreditDefaultSwap.");
    EXPECT_EQ(errorMessage([&] { swap->TermLegMaturity(); }),
              "TermLegMaturity() not implemented for class CreditDefaultSwap.");
    EXPECT_EQ(errorMessage([&] { swap->BaseLegLastRateEndDate(); }),
              "BaseLegLastRateEndDate() not implemented for class CreditDefaultSwap.");
    EXPECT_EQ(errorMessage([&] { swap->TermLegLastRateEndDate(); }),
              "TermLegLastRateEndDate() not implemented for class CreditDefaultSwap.");
    WrittenObjectList list;
    EXPECT_EQ(bareText([&] { swap->toMap(list, ""); }), "Function not implemented for this class");
    EXPECT_EQ(bareText([&] { swap->fromMap({}, list, ""); }), "Function not implemented for this class");

    EXPECT_EQ(bareText([&] { cds(Date(1, 6, 2024), Date(20, 12, 2027), Date(21, 12, 2027), 0.01, 1); }),
              "Valuation date is after the maturity date - the CDS has matured!");
    EXPECT_EQ(errorMessage([&] { cds(Date(1, 6, 2024), Date(20, 12, 2027), Date(1, 6, 2024), 0.01, 2); }),
              "CDS convention must be 0 or 1");

    CreditDefaultSwap empty;
    EXPECT_EQ(empty.m_notional, 0.0);
    EXPECT_EQ(empty.m_frequency, Quarterly);
    EXPECT_EQ(empty.m_rollRule, Following);
    EXPECT_EQ(exceptionWhat([&] { empty.Price(CreditCurvePtr(), boost::shared_ptr<YieldCurve>()); }),
              "CreditDefaultSwap::Price: internal legs not initialized. Ensure TradeDate/MaturityDate/ValuationDate "
              "are valid, ValuationDate <= MaturityDate, and CDS was constructed successfully.");
}

TEST(CreditDefaultSwap, BumpMovesTheLegSpreadOfSharedLegsOnly) {
    const auto swap = cds(Date(1, 6, 2024), Date(20, 12, 2027), Date(1, 6, 2024), 0.01, 1);
    const CreditDefaultSwap shared(*swap);
    const auto own = swap->CloneWithLegs();
    swap->Bump(0.0001);
    const ReportTable report = swap->Report();
    EXPECT_EQ(*report.at("1-Contract spread").at(0).get<double>(), 0.01);
    EXPECT_NEAR(*report.at("2-Leg spread").at(0).get<double>(), 0.0101, 1e-15);
    EXPECT_EQ(swap->Quote(), 0.01);
    EXPECT_NEAR(shared.m_feeLeg->m_spread, 0.0101, 1e-15); // a plain copy shares the legs
    EXPECT_EQ(own->m_feeLeg->m_spread, 0.01);              // a clone does not
}

// ---------------------------------------------------------------------------------------------

const Date kVal(17, 1, 2025);

TEST(CreditDefaultSwapLegs, ProtectionLegExactOnFlatCurves) {
    // Trade the day before, maturity 730 days on: Q(s0) = DF(s0) = 1 and
    // value = (1 - R) N h / (r + h) (1 - exp(-(r + h) 2)).
    const auto closed = [](double h, double r, double recovery) {
        return (1.0 - recovery) * 1e6 * h / (r + h) * (1.0 - std::exp(-2.0 * (r + h)));
    };
    EXPECT_NEAR(closed(0.02, 0.03, 0.4), 22839.0197, 1e-4);
    struct Case {
        double h, r, recovery;
        std::vector<Date> discountPillars;
        std::vector<Date> creditPillars{Date(20, 3, 2040)};
    };
    const std::vector<Case> cases{
        {0.02, 0.03, 0.4, {}},
        {0.02, 0.03, 1.0, {}},
        {0.3, -0.01, 0.25, {}},
        // pillars inside the life split the grid (one shared with nothing, one repeated) and
        // leave a flat curve's value unchanged
        {0.02, 0.03, 0.4, {Date(20, 6, 2025), Date(1, 1, 2026), Date(1, 1, 2040)}},
        // a pillar date of both curves enters the grid once (a repeated date would be refused)
        {0.02, 0.03, 0.4, {Date(20, 6, 2025), Date(1, 1, 2040)}, {Date(20, 6, 2025), Date(20, 3, 2040)}},
    };
    for (const Case& c : cases) {
        const auto disc = flatDiscount(kVal, c.r, c.discountPillars);
        const auto credit = flatCredit(kVal, c.h, disc, c.creditPillars);
        const auto swap = cds(kVal - 1, kVal + 730, kVal, 0.01, 1, c.recovery, 1e6);
        EXPECT_NEAR(swap->m_contingentLeg->ExactPV(credit, disc), closed(c.h, c.r, c.recovery), 1e-6) << c.h;
    }
    {
        // Valued ten days before the day after the trade: the grid starts on that day, weighted by
        // Q(s0) DF(s0) = exp(-(r + h) 10 / 365).
        const auto disc = flatDiscount(kVal, 0.03);
        const auto credit = flatCredit(kVal, 0.02, disc);
        const auto swap = cds(kVal + 9, kVal + 740, kVal, 0.01, 1, 0.4, 1e6);
        EXPECT_NEAR(swap->m_contingentLeg->ExactPV(credit, disc),
                    closed(0.02, 0.03, 0.4) * std::exp(-0.05 * 10 / 365.0), 1e-6);
    }
    // r + h = 0: the limit h Delta.
    const auto disc = flatDiscount(kVal, -0.02);
    const auto credit = flatCredit(kVal, 0.02, disc);
    const auto swap = cds(kVal - 1, kVal + 730, kVal, 0.01, 1, 0.4, 1e6);
    EXPECT_NEAR(swap->m_contingentLeg->ExactPV(credit, disc), 0.6e6 * 0.02 * 2.0, 1e-6);
}

TEST(CreditDefaultSwapLegs, FeeLegExactAccruesTheBarePremiumRate) {
    // One period (maturity before the first premium date), curves dated at the valuation date.
    // Premium N s alpha Q(T) DF(T); accrual on default
    // N s alpha / yf365(start, end) * integral over (s0, T) of tau(u) h exp(-(r + h) u) du,
    // tau(u) = yf365(start, s0) + u, integrated here by Simpson on 2000 steps.
    const double h = 0.3, r = 0.03, s = 0.05, n = 1e7;
    const Date trade(1, 2, 2025), val(2, 2, 2025), mat(10, 3, 2025);
    const auto disc = flatDiscount(val, r);
    const auto credit = flatCredit(val, h, disc);
    const auto swap = cds(trade, mat, val, s, 1, 0.4, n);
    const Date start = swap->m_accrualStartSchedule.Dates().front(); // 2024-12-20
    ASSERT_EQ(start, Date(20, 12, 2024));
    const double alpha = ((mat + 1) - start) / 360.0;
    const double bigT = (mat - val) / 365.0;
    const double tau0 = (val - start) / 365.0;
    const double premium = n * s * alpha * std::exp(-(h + r) * bigT);
    const int steps = 2000;
    double integral = 0.0;
    for (int k = 0; k <= steps; ++k) {
        const double u = bigT * k / steps;
        const double w = (k == 0 || k == steps) ? 1.0 : (k % 2 ? 4.0 : 2.0);
        integral += w * (tau0 + u) * h * std::exp(-(r + h) * u);
    }
    integral *= bigT / steps / 3.0;
    const double accrual = n * s * alpha / ((mat - start) / 365.0) * integral;
    EXPECT_NEAR(swap->m_feeLeg->ExactPV(credit, disc), premium + accrual, 1e-6 * (premium + accrual));

    // Doubling the notional doubles the value.
    const auto twice = cds(trade, mat, val, s, 1, 0.4, 2 * n);
    EXPECT_NEAR(twice->m_feeLeg->ExactPV(credit, disc), 2 * (premium + accrual), 2e-6 * (premium + accrual));
}

TEST(CreditDefaultSwapLegs, SimpsonAgreesWithExactWhateverTheCurveDates) {
    // Both curves dated a month before the valuation date.
    const Date curveDate(17, 12, 2024);
    for (const double h : {0.02, 0.3}) {
        const auto disc = flatDiscount(curveDate, 0.03);
        const auto credit = flatCredit(curveDate, h, disc);
        const auto swap = cds(kVal, Date(20, 3, 2030), kVal, 0.01, 0);
        const double exact = swap->m_contingentLeg->ExactPV(credit, disc);
        const double simpson = swap->m_contingentLeg->SimpsonPV(credit, disc);
        EXPECT_NEAR(simpson / exact, 1.0, 1e-3) << h;
        // The fee leg's Simpson accrual is a half-period approximation: it stays close too.
        EXPECT_NEAR(swap->m_feeLeg->SimpsonPV(credit, disc) / swap->m_feeLeg->ExactPV(credit, disc), 1.0, 5e-3) << h;
    }
}

TEST(CreditDefaultSwapLegs, SimpsonPieceOfZeroLengthAddsNothing) {
    // Valued on a premium date: that period's break points coincide (0 / 0 unmended).
    const Date val(20, 3, 2025);
    const auto disc = flatDiscount(val, 0.03);
    const auto credit = flatCredit(val, 0.02, disc);
    const auto swap = cds(Date(1, 6, 2024), Date(20, 3, 2030), val, 0.01, 0);
    ASSERT_EQ(swap->m_paymentSchedule.Dates().front(), val);
    const double simpson = swap->m_contingentLeg->SimpsonPV(credit, disc);
    ASSERT_TRUE(std::isfinite(simpson));
    EXPECT_NEAR(simpson / swap->m_contingentLeg->ExactPV(credit, disc), 1.0, 1e-3);
    EXPECT_TRUE(std::isfinite(swap->Price(credit, disc)));
}

TEST(CreditDefaultSwapLegs, NullCurvesAreRefused) {
    const auto swap = cds(kVal, Date(20, 3, 2030), kVal, 0.01, 1);
    EXPECT_NE(errorMessage([&] { swap->Price(CreditCurvePtr(), boost::shared_ptr<YieldCurve>()); }), nothingThrown);
}

} // namespace

}  // namespace credit_default_swap_test
}  // namespace
