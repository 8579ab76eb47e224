/*
 * Builds amortising bonds from a list of principal fractions and coupon resets and checks the
 * flows, prices and yields that follow. The helper supplies a two-year semiannual 4 % bond, and
 * each test varies the one input it is about. Interest is computed on the principal still
 * outstanding, so an instalment lowers the later coupons as well as the redemption. A
 * parameterised suite then feeds in faulty schedules and compares the exact error text.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <vector>

#include "CreditFixtures.hpp"
#include "kez/bonds/AmortizingBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace amortizing_bond_test {

using namespace kez;
using kez_test::errorMessage;
using kez_test::flatDiscount;

namespace {

const Date kIssue(15, 1, 2025);
const Date kMaturity(15, 1, 2027);
// Uses kMaturity, which must stay defined above it: namespace constants in one file are
// initialised in order of definition.
const std::vector<Date> kPay{Date(15, 7, 2025), Date(15, 1, 2026), Date(15, 7, 2026), kMaturity};

// The default fractions repay 25 in January 2026 and 25 in July 2026, which leaves 50 for
// maturity.
AmortizingBondPtr amortising(const std::vector<PrincipalEntry>& principal = {{Date(15, 1, 2026), 0.25},
                                                                            {Date(15, 7, 2026), 0.25}},
                             const std::vector<CouponReset>& resets = {}, int fullFace = 0,
                             const Date& settle = kIssue) {
    return boost::make_shared<AmortizingBond>(boost::make_shared<Calendar>(), settle, kMaturity, kIssue, Semiannual,
                                              0.04, DayCounter(DayCounter::Act365Fixed), 100.0, principal, resets,
                                              fullFace, 0, true, false, false, false, Actual);
}

} // namespace

TEST(AmortizingBond, PaymentsPrincipalAndParPrice) {
    auto bond = amortising();
    // A coupon is earned on the principal before that day's instalment: 100 x 2 % + 25 = 27, then
    // 75 x 2 % + 25 = 26.5, then 50 x 2 % + 50 = 51.
    EXPECT_EQ(bond->Payments(), (std::vector<double>{2.0, 27.0, 26.5, 51.0}));
    EXPECT_EQ(bond->InterestPayments(), (std::vector<double>{2.0, 2.0, 1.5, 1.0}));
    EXPECT_EQ(bond->PrincipalPayments(), (std::vector<double>{0.0, 25.0, 25.0, 50.0}));
    // An instalment counts as repaid on its own date: 50 is left on 15 July 2026, while the day
    // before still shows 0.75 of the face.
    EXPECT_DOUBLE_EQ(bond->RemainingPrincipal(Date(15, 7, 2026)), 50.0);
    EXPECT_DOUBLE_EQ(bond->RemainingPrincipalFactor(Date(14, 7, 2026)), 0.75);
    // A bond paying its own coupon rate on what is outstanding prices at par at that yield; the
    // general price counts the first period as 181/365 years, 2 x 181/365 periods under Act365Fixed.
    const double generalPar = 100.0 * std::pow(1.02, 1.0 - 2.0 * 181.0 / 365.0);
    EXPECT_NEAR(bond->dirtyPriceFromYield(0.04, true, 0, true), generalPar, 1e-10);
    // The CHN price counts the first period as one whole period, so par comes out at 100 without
    // the correction above.
    EXPECT_NEAR(bond->dirtyPriceFromYieldCHN(0.04, true, 0, true), 100.0, 1e-10);
    EXPECT_NEAR(bond->YieldFromDirtyPriceCHN(100.0, true), 0.04, 1e-9);
    // Durations weigh the instalments too: a shorter life than the bullet bond's.
    double value = 0.0, weighted = 0.0;
    const std::vector<double> cf{2.0, 27.0, 26.5, 51.0};
    // The discounting is 1.02^(-2t) with t in Act365Fixed years, so the first flow has t = 181 /
    // 365. The weighted sum is divided by 100, the CHN price at this yield.
    for (std::size_t i = 0; i < 4; ++i) {
        const double t = static_cast<double>(kPay[i] - kIssue) / 365.0;
        value += cf[i] * std::exp(-t * 2.0 * std::log(1.02));
        weighted += t * cf[i] * std::exp(-t * 2.0 * std::log(1.02));
    }
    EXPECT_NEAR(bond->DurationCHN(0.04), weighted / 100.0, 1e-10);
    EXPECT_GT(bond->PVBPCHN(0.04), 0.0);
    // On a curve the instalments are valued too.
    const auto curve = flatDiscount(kIssue, 0.03);
    double onCurve = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        onCurve += cf[i] * std::exp(-0.03 * static_cast<double>(kPay[i] - kIssue) / 365.0);
    EXPECT_NEAR(bond->Price(curve), onCurve, 1e-10);
    EXPECT_DOUBLE_EQ(bond->PrincipalOn(Date(15, 1, 2026)), 25.0);
    // At maturity the principal is the redemption, 100 - 25 - 25 = 50.
    EXPECT_DOUBLE_EQ(bond->PrincipalOn(kMaturity), 50.0);
    EXPECT_EQ(bond->className(true), "AmortizingBond");
    EXPECT_EQ(errorMessage([&] { bond->Yield(100.0); }),
              "AmortizingBond: Yield(dirtyPrice) generic solver not supported in Phase 1; use yieldFromDirtyPriceCHN");
    EXPECT_EQ(errorMessage([&] { bond->dirtyPriceFromYield(0.04, false, 0, true); }),
              "AmortizingBond: simple-yield branch not supported in Phase 1");
}

TEST(AmortizingBond, QuoteBumpAndFaceRebuildTheAmortisingFlows) {
    auto bond = amortising();
    bond->Quote(0.05);
    // Quote replaces the coupon rate and the flows are rebuilt at once: the last period earns 50 x
    // 5 % / 2 = 1.25.
    EXPECT_DOUBLE_EQ(bond->m_interestCashFlows[3].GetAmount(), 1.25);
    EXPECT_EQ(bond->Payments(), (std::vector<double>{2.5, 27.5, 26.875, 51.25}));
    // Bump adds to the current coupon, 5 % - 1 % = 4 %, which brings the bond back to par at a 4 %
    // yield.
    bond->Bump(-0.01);
    EXPECT_NEAR(bond->dirtyPriceFromYieldCHN(0.04, true, 0, true), 100.0, 1e-10);
    bond->SetFaceValue(1000.0);
    // Instalments are fractions of the face, so they scale with it: 1000 x 0.25 + 1000 x 2 % = 270
    // on the second date.
    EXPECT_EQ(bond->Payments(), (std::vector<double>{20.0, 270.0, 265.0, 510.0}));
    std::unique_ptr<AmortizingBond> copy(bond->clone());
    EXPECT_EQ(copy->Payments(), bond->Payments());
}

TEST(AmortizingBond, ResetsFullFaceAndInstalmentsOutsideTheFlows) {
    auto reset = amortising({}, {{Date(15, 1, 2026), 0.06}});
    // A reset applies to periods starting on or after its date. The coupon paid on 15 January 2026
    // is still 2, and the next ones are 100 x 6 % / 2 = 3.
    EXPECT_EQ(reset->Payments(), (std::vector<double>{2.0, 2.0, 3.0, 103.0}));
    EXPECT_DOUBLE_EQ(reset->CouponRateOn(Date(14, 1, 2026)), 0.04);
    EXPECT_DOUBLE_EQ(reset->CouponRateOn(Date(15, 1, 2026)), 0.06);
    auto full = amortising({{Date(15, 1, 2026), 0.25}, {Date(15, 7, 2026), 0.25}}, {}, 1);
    // With the full-face flag set, interest stays on the original 100 after each instalment, so
    // the last payment is 50 + 2 = 52.
    EXPECT_EQ(full->Payments(), (std::vector<double>{2.0, 27.0, 27.0, 52.0}));
    // On the maturity date an instalment is part of the redemption, which repays all that is left.
    auto atMaturity = amortising({{kMaturity, 0.5}});
    EXPECT_TRUE(atMaturity->m_principalCashFlows.Empty());
    EXPECT_DOUBLE_EQ(atMaturity->m_redemptionCashFlow.GetAmount(), 100.0);
    // On or before settlement it reduces the redemption and later coupons without being a flow.
    auto settled = amortising({{Date(15, 7, 2025), 0.5}}, {}, 0, Date(1, 8, 2025));
    EXPECT_TRUE(settled->m_principalCashFlows.Empty());
    // Half was repaid before the settlement of 1 August 2025, so the three coupons left are 50 x 2
    // % = 1 and the redemption is 50.
    EXPECT_EQ(settled->Payments(), (std::vector<double>{1.0, 1.0, 51.0}));
    // The fractions exceed 1 by 5e-10, which is within the tolerance; the refusal list below has
    // an excess of 2e-9, which is not.
    EXPECT_NO_THROW(amortising({{Date(15, 1, 2026), 0.5}, {Date(15, 7, 2026), 0.5000000005}}));
}

// One faulty input and the full text expected for it. The other list stays empty, so the error can
// come from one schedule alone.
struct BadAmortising {
    std::vector<PrincipalEntry> principal;
    std::vector<CouponReset> resets;
    const char* message;
};

class AmortisingRefusals : public ::testing::TestWithParam<BadAmortising> {};

TEST_P(AmortisingRefusals, NameTheEntry) {
    const BadAmortising& bad = GetParam();
    EXPECT_EQ(errorMessage([&] { amortising(bad.principal, bad.resets); }), bad.message);
}

// NaN compares false with every number, so a range test that looks for values outside the bounds
// would let it through; two cases below cover this.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The dates are chosen to hit one check each: 15 February 2027 is past maturity, while 15 August
// 2025 is inside the bond's life but between coupon dates. In the sum case the excess of 2e-9 is
// lost in printing, hence the text "exceeds 1: 1".
INSTANTIATE_TEST_SUITE_P(
    Bonds, AmortisingRefusals,
    ::testing::Values(
        BadAmortising{{{Date(15, 7, 2025), 0.5}, {Date(15, 7, 2025), 0.1}}, {},
                      "AmortizingBond: principal_schedule dates must be strictly ascending; duplicate/out-of-order at "
                      "2025-07-15"},
        BadAmortising{{{Date(15, 7, 2025), 0.0}}, {}, "AmortizingBond: principal fraction must be in (0,1]; got 0 at 2025-07-15"},
        BadAmortising{{{Date(15, 7, 2025), -0.1}}, {},
                      "AmortizingBond: principal fraction must be in (0,1]; got -0.1 at 2025-07-15"},
        BadAmortising{{{Date(15, 7, 2025), 1.5}}, {}, "AmortizingBond: principal fraction must be in (0,1]; got 1.5 at 2025-07-15"},
        BadAmortising{{{Date(15, 7, 2025), kNaN}}, {},
                      "AmortizingBond: principal fraction must be in (0,1]; got nan at 2025-07-15"},
        BadAmortising{{{Date(15, 2, 2027), 0.5}}, {}, "AmortizingBond: principal date 2027-02-15 outside [issue, maturity]"},
        BadAmortising{{{Date(15, 8, 2025), 0.5}}, {},
                      "AmortizingBond: principal date 2025-08-15 is not on the coupon payment grid (not supported in "
                      "Phase 1)"},
        BadAmortising{{{Date(15, 7, 2025), 0.5}, {Date(15, 1, 2026), 0.500000002}}, {},
                      "AmortizingBond: sum of principal fractions exceeds 1: 1"},
        BadAmortising{{}, {{Date(15, 7, 2026), 0.05}, {Date(15, 7, 2025), 0.05}},
                      "AmortizingBond: coupon_schedule dates must be strictly ascending"},
        BadAmortising{{}, {{Date(1, 1, 2024), 0.05}}, "AmortizingBond: coupon reset date 2024-01-01 outside [issue, maturity]"},
        BadAmortising{{}, {{Date(15, 7, 2025), -0.01}}, "AmortizingBond: coupon rate must be finite and non-negative"},
        BadAmortising{{}, {{Date(15, 7, 2025), kNaN}}, "AmortizingBond: coupon rate must be finite and non-negative"}));

// The settlement date is given and valid, but it does not stand in for a missing issue date.
TEST(AmortizingBond, RefusesWithoutIssueDate) {
    EXPECT_EQ(errorMessage([&] {
                  AmortizingBond(boost::make_shared<Calendar>(), kIssue, kMaturity, Date(), Semiannual, 0.04,
                                 DayCounter(DayCounter::Act365Fixed), 100.0, {}, {}, 0, 0, true, false, false, false,
                                 Actual);
              }),
              "AmortizingBond: issueDate must be provided (schedule anchor).");
}

}  // namespace amortizing_bond_test
}  // namespace
