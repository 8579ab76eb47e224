// Yield and spread solves of the fixed-rate and amortising bonds, the faults they once had, and
// the figures the bonds give at the edges of their inputs. Every reference is a hand formula
// written out here (or a bisection on one), never a figure read from the code under test.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CreditFixtures.hpp"
#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/FixedRateBondCurveData.hpp"
#include "kez/bonds/Ifrs9.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bond_yield_solve_test {

using namespace kez;
using kez_test::errorMessage;
using kez_test::flatDiscount;
using kez_test::nothingThrown;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const DayCounter kAct365(DayCounter::Act365Fixed);
const DayCounter kIcma(DayCounter::ActActICMA);

FixedRateBondPtr chnBond(const Date& settle, const Date& maturity, Frequency f, double coupon,
                         const DayCounter& dc = kAct365) {
    return boost::make_shared<FixedRateBond>(settle, maturity, f, coupon, INTEREST, Date(), 100.0, dc);
}

FixedRateBondPtr shortForm(const Date& settle, const Date& maturity, Frequency f, double coupon, const DayCounter& dc) {
    return boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), settle, maturity, f, coupon, dc);
}

// The fixed-rate bond the amortising constructor builds before it adds its instalments.
FixedRateBondPtr generalBond(const Date& settle, const Date& maturity, const Date& issue, Frequency f, double coupon,
                             const DayCounter& dc, bool applyDayCount) {
    return boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), settle, maturity, f, coupon, dc, 0, 100.0,
                                             Date(), Date(), "", nullptr, nullptr, nullptr, nullptr, nullptr, issue,
                                             Date(), Date(), true, false, false, applyDayCount, Actual);
}

AmortizingBondPtr amortising(const Date& settle, const Date& maturity, const Date& issue, Frequency f, double coupon,
                             const DayCounter& dc, const std::vector<PrincipalEntry>& principal,
                             bool applyDayCount = false) {
    return boost::make_shared<AmortizingBond>(boost::make_shared<Calendar>(), settle, maturity, issue, f, coupon, dc,
                                              100.0, principal, std::vector<CouponReset>{}, 0, 0, true, false, false,
                                              applyDayCount, Actual);
}

double bisect(const std::function<double(double)>& g, double a, double b) {
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b);
        (g(a) * g(m) <= 0.0 ? b : a) = m;
    }
    return 0.5 * (a + b);
}

bool mentions(const std::string& message, const std::string& words) { return message.find(words) != std::string::npos; }

} // namespace

// ---------------------------------------------------------------------------------------------
// The shared solver: roots of long zero-coupon bonds at negative yields, and the Z-spread

TEST(BondYieldSolve, LongZeroCouponBondsAtNegativeYieldsRoundTrip) {
    // 45 years semiannual from a coupon date: the CHN price is 100 / (1 + y/2)^90, and so is the
    // general one (90 regular periods).
    const Date settle(15, 1, 2025), maturity(15, 1, 2070);
    const double y = -0.002;
    const double hand = 100.0 / std::pow(1.0 + y / 2.0, 90);
    EXPECT_NEAR(hand, 109.422355551, 1e-9);
    auto chn = chnBond(settle, maturity, Semiannual, 0.0);
    ASSERT_NEAR(chn->dirtyPriceFromYieldCHN(y, true, 0, true), hand, 1e-9);
    EXPECT_NEAR(chn->YieldFromDirtyPriceCHN(hand, true), y, 1e-12); // was -1.87476
    auto icma = shortForm(settle, maturity, Semiannual, 0.0, kIcma);
    ASSERT_NEAR(icma->DirtyPrice(y), hand, 1e-9);
    EXPECT_NEAR(icma->Yield(hand), y, 1e-12);
    // Zero coupons of 30 to 50 years over [-3 %, 0]: every one comes back.
    for (int years : {30, 37, 45, 50})
        for (double r : {-0.03, -0.0217, -0.01, -0.002, -1e-6, 0.0}) {
            auto bond = chnBond(settle, Date(15, 1, 2025 + years), Semiannual, 0.0);
            const double price = 100.0 / std::pow(1.0 + r / 2.0, 2 * years);
            EXPECT_NEAR(bond->YieldFromDirtyPriceCHN(price, true), r, 1e-12) << years << " " << r;
        }
}

TEST(BondYieldSolve, HighPricesOfLongHighCouponBondsComeBack) {
    // 48 years semiannual from a coupon date, 20 % coupons: 96 coupons of 10 then 100, each at
    // (1 + y/2)^-i. From a start at the coupon the Newton steps overshoot to yields near -200 %,
    // where the price is some 1e90, and crawled back a factor e a step until they ran out.
    const Date settle(15, 1, 2025), maturity(15, 1, 2073);
    for (double y : {0.0, -0.02, -0.045}) {
        double hand = 0.0;
        for (int i = 1; i <= 96; ++i)
            hand += (10.0 + (i == 96 ? 100.0 : 0.0)) * std::pow(1.0 + y / 2.0, -i);
        if (y == 0.0) {
            EXPECT_NEAR(hand, 1060.0, 1e-9);
        }
        auto chn = chnBond(settle, maturity, Semiannual, 0.2);
        ASSERT_NEAR(chn->dirtyPriceFromYieldCHN(y, true, 0, true), hand, 1e-9 * hand);
        EXPECT_NEAR(chn->YieldFromDirtyPriceCHN(hand, true), y, 1e-11) << y; // raised "no point reproduces"
        auto icma = shortForm(settle, maturity, Semiannual, 0.2, kIcma);
        ASSERT_NEAR(icma->DirtyPrice(y), hand, 1e-9 * hand);
        EXPECT_NEAR(icma->Yield(hand), y, 1e-11) << y; // raised "no point reproduces"
    }
}

TEST(BondYieldSolve, ZSpreadFindsTheRootFarBelowZero) {
    // 25 annual coupons of 2.5 from a coupon date; the CHN price 160.85366031 is the yield 0.05 %.
    const Date settle(15, 1, 2025);
    auto bond = chnBond(settle, Date(15, 1, 2050), Annual, 0.025);
    double chnAt = 0.0;
    for (int i = 1; i <= 25; ++i)
        chnAt += 2.5 / std::pow(1.0005, i);
    chnAt += 100.0 / std::pow(1.0005, 25);
    EXPECT_NEAR(chnAt, 160.85366031, 1e-8);
    // Every flow at (1 + r + s)^-t, t in days / 365, r = 5.5 % flat.
    const auto value = [&](double s) {
        double v = 0.0, t = 0.0;
        for (int year = 2026; year <= 2050; ++year) {
            t = static_cast<double>(Date(15, 1, year) - settle) / 365.0;
            v += 2.5 * std::pow(1.0 + 0.055 + s, -t);
        }
        return v + 100.0 * std::pow(1.0 + 0.055 + s, -t) - chnAt;
    };
    const double expected = bisect(value, -1.0, 0.5);
    EXPECT_NEAR(expected, -0.0545, 5e-5);
    EXPECT_NEAR(bond->ZSpread(0.0005, flatDiscount(settle, 0.055)), expected, 1e-9); // was -0.8415
}

// ---------------------------------------------------------------------------------------------
// Act/Act (ICMA): the paths that raised or returned 0

TEST(BondYieldSolve, IcmaBondsPriceSpreadAndDurationOnTheirReferencePeriods) {
    // Semiannual 4 % from 2025-03-15 to 2030-06-15: 92 of 182 days left in the current period,
    // then ten whole periods, so T = (92/182 + 10) / 2 years.
    const Date settle(15, 3, 2025), maturity(15, 6, 2030);
    auto bond = shortForm(settle, maturity, Semiannual, 0.04, kIcma);
    const double w = 92.0 / 182.0, T = (w + 10.0) / 2.0;
    const double accrued = 2.0 * 90.0 / 182.0;
    // The simple form: accrued + F (1 + c T) / (1 + y T).
    EXPECT_NEAR(bond->dirtyPriceFromYield(0.05, false, 0, true), accrued + 100.0 * (1.0 + 0.04 * T) / (1.0 + 0.05 * T),
                1e-10);
    // SimpleYield without solving: ((F - P) / T + 100 c) / P.
    EXPECT_NEAR(bond->SimpleYield(99.0, false), ((100.0 - 99.0) / T + 4.0) / 99.0, 1e-12);
    // The CHN Macaulay duration at the curve's par rate, from the same times (w + i) / 2.
    const auto curve = flatDiscount(settle, 0.03);
    const double y = curve->ParRate(maturity);
    double value = 0.0, weighted = 0.0;
    for (int i = 0; i < 11; ++i) {
        const double flow = 2.0 + (i == 10 ? 100.0 : 0.0), tau = (w + i) / 2.0;
        value += flow * std::pow(1.0 + y / 2.0, -(w + i));
        weighted += flow * tau * std::pow(1.0 + y / 2.0, -(w + i));
    }
    EXPECT_NEAR(bond->Duration(curve), weighted / value, 1e-10); // was 0
    EXPECT_NEAR(bond->MDuration(curve), weighted / value / (1.0 + y / 2.0), 1e-10);
    // The Z-spread of the CHN price at 4 %, flows at (1 + (r + s)/2)^(-2t), t in days / 365.
    double target = 0.0;
    for (int i = 0; i < 11; ++i)
        target += (2.0 + (i == 10 ? 100.0 : 0.0)) * std::pow(1.02, -(w + i));
    const auto spreadValue = [&](double s) {
        double v = 0.0;
        for (int i = 0; i < 11; ++i) {
            const Date pay = Date(15, 6, 2025).Advance(6 * i, Months);
            const double t = static_cast<double>(pay - settle) / 365.0;
            v += (2.0 + (i == 10 ? 100.0 : 0.0)) * std::pow(1.0 + (0.03 + s) / 2.0, -2.0 * t);
        }
        return v - target;
    };
    EXPECT_NEAR(bond->ZSpread(0.04, curve), bisect(spreadValue, -0.5, 0.5), 1e-9);
    // A single payment accrues over yearly reference periods: issued a year before maturity, it
    // pays a whole year's 6 %.
    auto once = shortForm(Date(1, 6, 2026), Date(15, 3, 2027), Once, 0.06, kIcma);
    EXPECT_NEAR(once->ActualPaidInterest(Date(1, 6, 2026), Date(31, 12, 2027)), 6.0, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// The amortising bond solves on its own flows

TEST(BondYieldSolve, AmortisingYieldsInvertTheirOwnPrices) {
    // Issued and settled 2025-01-15, semiannual 4 %, a quarter repaid on 2026-01-15 and on
    // 2026-07-15: flows 2, 27, 26.5 and 51 a period apart from a coupon date.
    const Date settle(15, 1, 2025);
    auto bond = amortising(settle, Date(15, 1, 2027), settle, Semiannual, 0.04, kAct365,
                           {{Date(15, 1, 2026), 0.25}, {Date(15, 7, 2026), 0.25}});
    const std::vector<double> flows{2.0, 27.0, 26.5, 51.0};
    double hand = 0.0;
    for (std::size_t k = 0; k < flows.size(); ++k)
        hand += flows[k] / std::pow(1.03, static_cast<double>(k + 1));
    EXPECT_NEAR(hand, 96.955930536, 1e-9);
    EXPECT_NEAR(bond->dirtyPriceFromYieldCHN(0.06, true, 0, true), hand, 1e-10);
    EXPECT_NEAR(bond->YieldFromDirtyPriceCHN(hand, true), 0.06, 1e-12); // was 0.0563065
    // The general price discounts the same flows per period from the first period's Act/365
    // fraction, 181/365 of a year; its yield comes back.
    double general = 0.0;
    for (std::size_t k = 0; k < flows.size(); ++k)
        general += flows[k] * std::pow(1.03, -(2.0 * 181.0 / 365.0 + static_cast<double>(k)));
    EXPECT_NEAR(bond->dirtyPriceFromYield(0.06, true, 0, true), general, 1e-10);
    EXPECT_NEAR(bond->SimpleYield(bond->dirtyPriceFromYield(0.04, true, 0, true), true), 0.04, 1e-12); // was -0.2779
    // So do the measures built on them: OAD from a clean price, and the IFRS 9 rate.
    EXPECT_NEAR(bond->OAD(bond->CleanPrice(0.05), 0.0, 0.0, 0), bond->OAD(0.05, YieldCurvePtr(), 0.0, 0.0, 0), 1e-9);
    EXPECT_NEAR(bond->YieldFromCleanPriceCHN(bond->CleanPriceFromYieldCHN(0.045, true, 0), true), 0.045, 1e-12);
    // The Z-spread of that price discounts the same four flows at (1 + (r + s)/2)^(-2t).
    const Date pays[] = {Date(15, 7, 2025), Date(15, 1, 2026), Date(15, 7, 2026), Date(15, 1, 2027)};
    const auto spreadValue = [&](double s) {
        double v = 0.0;
        for (std::size_t k = 0; k < flows.size(); ++k)
            v += flows[k] * std::pow(1.0 + (0.03 + s) / 2.0, -2.0 * static_cast<double>(pays[k] - settle) / 365.0);
        return v - hand;
    };
    EXPECT_NEAR(bond->ZSpread(0.06, flatDiscount(settle, 0.03)), bisect(spreadValue, -0.5, 0.5), 1e-9);
}

TEST(BondYieldSolve, EffectiveInterestRatesSolveOnTheBondsOwnFlows) {
    // The amortising bond of the test above: its IFRS 9 rate is the yield of its own CHN price.
    const Date settle(15, 1, 2025);
    auto amort = amortising(settle, Date(15, 1, 2027), settle, Semiannual, 0.04, kAct365,
                            {{Date(15, 1, 2026), 0.25}, {Date(15, 7, 2026), 0.25}});
    const double price = amort->CleanPriceFromYieldCHN(0.06, true, 0);
    EXPECT_NEAR(amort->AmortizedCostSchedule(settle, Date(15, 3, 2025), price).eir, 0.06, 1e-12);
    // An ICMA bond accrues its interest income over ICMA reference periods: 92 of 182 days and 92
    // of 183 days, half a year each (the year fraction raised without a reference period).
    auto icma = shortForm(Date(15, 3, 2025), Date(15, 6, 2030), Semiannual, 0.04, kIcma);
    const double clean = icma->ToFixedRateBond(Date(15, 3, 2025)).CleanPriceFromYieldCHN(0.05, true, 0);
    const AmortizationResult r = icma->AmortizedCostSchedule(Date(15, 3, 2025), Date(15, 9, 2025), clean);
    EXPECT_NEAR(r.eir, 0.05, 1e-12);
    EXPECT_NEAR(r.interestIncome, (92.0 / 182.0 + 92.0 / 183.0) / 2.0 * 0.05 * clean, 1e-10);
}

// A bond without instalments is the fixed-rate bond: every figure agrees, stubs and day-count
// coupons included.
struct PlainCase {
    const char* name;
    Date settle, maturity, issue;
    Frequency frequency;
    DayCounter::Convention convention;
    bool applyDayCount;
};

class AmortisingWithoutInstalments : public ::testing::TestWithParam<PlainCase> {};

TEST_P(AmortisingWithoutInstalments, EqualsTheFixedRateBond) {
    const PlainCase k = GetParam();
    const DayCounter dc(k.convention);
    auto fixed = generalBond(k.settle, k.maturity, k.issue, k.frequency, 0.04, dc, k.applyDayCount);
    auto amort = amortising(k.settle, k.maturity, k.issue, k.frequency, 0.04, dc, {}, k.applyDayCount);
    ASSERT_EQ(amort->m_interestCashFlows.Size(), fixed->m_interestCashFlows.Size());
    for (std::size_t i = 0; i < fixed->m_interestCashFlows.Size(); ++i) {
        EXPECT_EQ(amort->m_interestCashFlows[i].GetDate(), fixed->m_interestCashFlows[i].GetDate()) << i;
        EXPECT_NEAR(amort->m_interestCashFlows[i].GetAmount(), fixed->m_interestCashFlows[i].GetAmount(), 1e-13) << i;
    }
    EXPECT_EQ(amort->m_redemptionCashFlow.GetAmount(), fixed->m_redemptionCashFlow.GetAmount());
    EXPECT_NEAR(amort->AccruedInterest(), fixed->AccruedInterest(), 1e-13);
    EXPECT_NEAR(amort->AccruedInterestCHN(), fixed->AccruedInterestCHN(), 1e-13);
    for (double y : {-0.01, 0.0, 0.035, 0.12}) {
        EXPECT_NEAR(amort->DirtyPrice(y), fixed->DirtyPrice(y), 1e-11) << y;
        EXPECT_NEAR(amort->dirtyPriceFromYieldCHN(y, true, 0, true), fixed->dirtyPriceFromYieldCHN(y, true, 0, true),
                    1e-11)
            << y;
        EXPECT_NEAR(amort->CleanPriceFromYieldCHN(y, true, 0), fixed->CleanPriceFromYieldCHN(y, true, 0), 1e-11) << y;
        EXPECT_NEAR(amort->DurationCHN(y), fixed->DurationCHN(y), 1e-11) << y;
        EXPECT_NEAR(amort->MDurationCHN(y), fixed->MDurationCHN(y), 1e-11) << y;
        EXPECT_NEAR(amort->PVBPCHN(y), fixed->PVBPCHN(y), 1e-11) << y;
        EXPECT_NEAR(amort->OAD(y, YieldCurvePtr(), 0.0, 0.0, 0), fixed->OAD(y, YieldCurvePtr(), 0.0, 0.0, 0), 1e-10);
        EXPECT_NEAR(amort->YieldFromDirtyPriceCHN(fixed->dirtyPriceFromYieldCHN(y, true, 0, true), true), y, 1e-12);
        EXPECT_NEAR(amort->SimpleYield(fixed->DirtyPrice(y), true), y, 1e-12);
    }
    // The clean prices differ only in rounding, which neither bond applies here.
    EXPECT_NEAR(amort->CleanPrice(0.03), fixed->CleanPrice(0.03), 1e-11);
    // And on a curve.
    const auto curve = flatDiscount(k.settle, 0.03);
    EXPECT_NEAR(amort->Price(curve), fixed->Price(curve), 1e-11);
    EXPECT_NEAR(amort->ZSpread(0.04, curve), fixed->ZSpread(0.04, curve), 1e-12);
    EXPECT_NEAR(amort->Duration(curve), fixed->Duration(curve), 1e-11);
    EXPECT_NEAR(amort->MDuration(curve), fixed->MDuration(curve), 1e-11);
    EXPECT_NEAR(amort->EffectiveDuration(curve, 1e-4), fixed->EffectiveDuration(curve, 1e-4), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Bonds, AmortisingWithoutInstalments,
    ::testing::Values(
        // The front stub of 106 days against the regular 182 pays 2 x 106/182 = 1.16483516 under
        // ICMA (it paid a whole 2.0).
        PlainCase{"IcmaFrontStub", Date(1, 3, 2025), Date(15, 6, 2027), Date(1, 3, 2025), Semiannual,
                  DayCounter::ActActICMA, false},
        PlainCase{"IcmaSettledLater", Date(20, 8, 2025), Date(15, 6, 2027), Date(1, 3, 2025), Semiannual,
                  DayCounter::ActActICMA, true},
        PlainCase{"Act365DayCount", Date(1, 3, 2025), Date(15, 6, 2028), Date(1, 3, 2025), Quarterly,
                  DayCounter::Act365Fixed, true},
        PlainCase{"Act360Regular", Date(15, 1, 2025), Date(15, 1, 2030), Date(15, 1, 2025), Annual,
                  DayCounter::Act360, false},
        PlainCase{"Thirty360Stub", Date(10, 2, 2025), Date(30, 5, 2031), Date(10, 2, 2025), Semiannual,
                  DayCounter::Thirty360, false}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

TEST(BondYieldSolve, AmortisingIcmaStubPaysItsFraction) {
    auto amort = amortising(Date(1, 3, 2025), Date(15, 6, 2027), Date(1, 3, 2025), Semiannual, 0.04, kIcma, {});
    EXPECT_NEAR(amort->m_interestCashFlows[0].GetAmount(), 2.0 * 106.0 / 182.0, 1e-12);
    EXPECT_NEAR(amort->m_interestCashFlows[0].GetAmount(), 1.16483516, 1e-8);
}

// ---------------------------------------------------------------------------------------------
// Closed-form duration at zero yield, par coupon of a zero-coupon bond

TEST(BondYieldSolve, ClosedFormDurationIsSmoothThroughZero) {
    // Semiannual 4 % from 2025-03-15 to 2030-06-15: flows 2 (and 102) at (92/182 + i) periods; the
    // modified duration is sum(t x PV) / P / (1 + y/2) with t in years.
    auto bond = shortForm(Date(15, 3, 2025), Date(15, 6, 2030), Semiannual, 0.04, kIcma);
    const double w = 92.0 / 182.0;
    for (double y : {0.0, 1e-9, 1e-7, -1e-7, 1e-4}) {
        double value = 0.0, weighted = 0.0;
        for (int i = 0; i < 11; ++i) {
            const double pv = (2.0 + (i == 10 ? 100.0 : 0.0)) * std::pow(1.0 + y / 2.0, -(w + i));
            value += pv;
            weighted += (w + i) / 2.0 * pv;
        }
        // was 4.9615 at 1e-7, 18.98 at 1e-9 and NaN at 0
        EXPECT_NEAR(bond->OAD(y, YieldCurvePtr(), 0.0, 0.0, 0), weighted / value / (1.0 + y / 2.0), 1e-11) << y;
    }
}

TEST(BondYieldSolve, ParCouponOfAZeroCouponBondComesFromTheAnnuity) {
    // On a flat continuous 3 % curve: par coupon = (1 - d_N) / sum(0.5 d_i), d_i from settlement.
    const Date settle(15, 3, 2025);
    const auto curve = flatDiscount(settle, 0.03);
    double annuity = 0.0, last = 0.0;
    for (int i = 0; i < 11; ++i) {
        const Date pay = Date(15, 6, 2025).Advance(6 * i, Months);
        last = std::exp(-0.03 * static_cast<double>(pay - settle) / 365.0);
        annuity += 0.5 * last;
    }
    const double par = (1.0 - last) / annuity;
    for (double coupon : {0.0, 0.04})
        EXPECT_NEAR(shortForm(settle, Date(15, 6, 2030), Semiannual, coupon, kAct365)->FairValue(curve), par, 1e-10)
            << coupon; // was NaN at coupon 0
}

// ---------------------------------------------------------------------------------------------
// Accrual on a coupon date, and dates the accrual cannot start from

TEST(BondYieldSolve, CleanPriceIsContinuousThroughACouponDate) {
    // A 4 % semiannual bond at 4 % on its coupon date is a par bond: dirty = clean = 100.
    const Date maturity(15, 6, 2030);
    auto on = chnBond(Date(15, 6, 2025), maturity, Semiannual, 0.04);
    EXPECT_EQ(on->AccruedInterestCHN(), 0.0);
    EXPECT_NEAR(on->CleanPriceFromYieldCHN(0.04, true, 0), 100.0, 1e-10); // was 98
    const double before = chnBond(Date(14, 6, 2025), maturity, Semiannual, 0.04)->CleanPriceFromYieldCHN(0.04, true, 0);
    const double after = chnBond(Date(16, 6, 2025), maturity, Semiannual, 0.04)->CleanPriceFromYieldCHN(0.04, true, 0);
    EXPECT_NEAR(before, 100.0, 2e-4);
    EXPECT_NEAR(after, 100.0, 2e-4);
}

TEST(BondYieldSolve, BackPeriodsOnNonMonthEndMaturitiesAreRegular) {
    // 30 November to 30 May is a whole half year when the bond matures on the 30th: the last
    // coupon is c / 2, not c x 181/365.
    auto may = shortForm(Date(15, 1, 2030), Date(30, 5, 2030), Semiannual, 0.04, kAct365);
    EXPECT_FALSE(may->HasBackStub());
    EXPECT_EQ(may->m_interestCashFlows[0].GetAmount(), 2.0);
    auto mayLong = shortForm(Date(15, 1, 2027), Date(30, 5, 2030), Semiannual, 0.04, kAct365);
    EXPECT_FALSE(mayLong->HasBackStub());
    EXPECT_FALSE(mayLong->HasFrontStub());
    EXPECT_EQ(mayLong->m_interestCashFlows[mayLong->m_interestCashFlows.Size() - 1].GetAmount(), 2.0);
    // 28 February 2027 to 28 February 2028 is a whole year for a bond maturing on the 28th.
    auto feb = shortForm(Date(1, 6, 2027), Date(28, 2, 2028), Annual, 0.04, kAct365);
    EXPECT_FALSE(feb->HasBackStub());
    EXPECT_EQ(feb->m_interestCashFlows[0].GetAmount(), 4.0);
    // A month-end maturity keeps month ends: 31 October to 30 April is regular.
    auto april = shortForm(Date(15, 12, 2029), Date(30, 4, 2030), Semiannual, 0.04, kAct365);
    EXPECT_FALSE(april->HasBackStub());
    EXPECT_EQ(april->m_interestCashFlows[0].GetAmount(), 2.0);
    // A real short stub earns its part of the regular coupon, whatever the day count: issued
    // 2025-03-01, the first coupon to 2025-06-15 is 106 of the 182 days of the regular period from
    // 2024-12-15 (QuantLib's ActualActual(ISMA) gives the same 1.16483516).
    auto stub = generalBond(Date(1, 3, 2025), Date(15, 6, 2027), Date(1, 3, 2025), Semiannual, 0.04, kAct365, false);
    EXPECT_TRUE(stub->HasFrontStub());
    EXPECT_NEAR(stub->m_interestCashFlows[0].GetAmount(), 2.0 * 106.0 / 182.0, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Inputs out of range raise naming the input; nothing becomes 0

struct RefusalCase {
    const char* name;
    std::function<void()> call;
    const char* words;
};

class BondRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BondRefusals, RaiseNamingTheInput) {
    const RefusalCase& k = GetParam();
    const std::string message = errorMessage(k.call);
    EXPECT_TRUE(mentions(message, k.words)) << k.name << ": " << message;
}

namespace {

FixedRateBondPtr semi() { return shortForm(Date(15, 3, 2025), Date(15, 6, 2030), Semiannual, 0.04, kAct365); }
FixedRateBondPtr chnSemi() { return chnBond(Date(15, 3, 2025), Date(15, 6, 2030), Semiannual, 0.04); }

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Bonds, BondRefusals,
    ::testing::Values(
        // Yields at or below -f: the per-period discount factor 1 / (1 + y/f) has no meaning.
        RefusalCase{"GeneralAtMinusFrequency", [] { semi()->DirtyPrice(-2.0); }, "must lie above -2"},
        RefusalCase{"GeneralBelowMinusFrequency", [] { semi()->DirtyPrice(-2.5); }, "must lie above -2"},
        RefusalCase{"ChnAtMinusFrequency", [] { chnSemi()->dirtyPriceFromYieldCHN(-2.0, true, 0, true); },
                    "must lie above -2"},
        RefusalCase{"InfiniteYield", [] { semi()->DirtyPrice(std::numeric_limits<double>::infinity()); },
                    "must be finite"},
        RefusalCase{"NaNYieldChn", [] { chnSemi()->CleanPriceFromYieldCHN(kNaN, true, 0); }, "yield"},
        RefusalCase{"NaNYieldDuration", [] { chnSemi()->DurationCHN(kNaN); }, "is not a number"},
        RefusalCase{"NaNYieldOad", [] { semi()->OAD(kNaN, YieldCurvePtr(), 0.0, 0.0, 0); }, "is not a number"},
        RefusalCase{"NegativePrice", [] { chnSemi()->YieldFromDirtyPriceCHN(-5.0, true); }, "dirty price -5"},
        RefusalCase{"NaNPrice", [] { semi()->Yield(kNaN); }, "dirty price nan"},
        RefusalCase{"NaNSpreadYield", [] { chnSemi()->ZSpread(kNaN, flatDiscount(Date(15, 3, 2025), 0.03)); },
                    "ZSpread: the yield"},
        RefusalCase{"NaNCurveSpread", [] { chnSemi()->ZSpread(0.04, flatDiscount(Date(15, 3, 2025), kNaN)); },
                    "is not a number"},
        // A NaN curve gave an effective duration of 0.
        RefusalCase{"NaNCurveEffectiveDuration",
                    [] { semi()->EffectiveDuration(flatDiscount(Date(15, 3, 2025), kNaN), 1e-4); }, "NaN"},
        RefusalCase{"NaNCurveDuration", [] { semi()->Duration(flatDiscount(Date(15, 3, 2025), kNaN)); },
                    "is not a number"},
        RefusalCase{"NaNBumpEffectiveDuration",
                    [] { semi()->EffectiveDuration(flatDiscount(Date(15, 3, 2025), 0.03), kNaN); }, "bump size"},
        // A single payment without issue date accrues from a year before maturity: settled three
        // years before, it accrued -17.67.
        RefusalCase{"SettledBeforeTheFirstPeriod",
                    [] { shortForm(Date(15, 3, 2025), Date(15, 3, 2028), Once, 0.06, kAct365)->AccruedInterest(); },
                    "precedes the start of its first accrual period 2027-03-15"},
        // A bullet bond valued from after its settlement accrued -0.648.
        RefusalCase{"SettledBeforeTheValueDate",
                    [] {
                        FixedRateBond(Date(15, 3, 2025), Date(15, 3, 2028), Annual, 0.04, BULLET, Date(1, 5, 2025),
                                      100.0, kAct365)
                            .AccruedInterestCHN();
                    },
                    "precedes the start of its first accrual period 2025-05-01"},
        RefusalCase{"NaNGSpreadYield", [] { semi()->GSpread(kNaN, flatDiscount(Date(15, 3, 2025), 0.03)); },
                    "GSpread: the yield"},
        RefusalCase{"NaNZeroRateSpread", [] { semi()->ZeroRateSpread(kNaN); }, "the spread nan"},
        RefusalCase{"NaNFaceValue", [] { semi()->SetFaceValue(kNaN); }, "the face value nan"},
        // A coupon without a value: the solver halved its start onto the yield floor and raised
        // "the yield -2 ... must lie above -2", which names the wrong input.
        RefusalCase{"NaNCouponYield",
                    [] { shortForm(Date(15, 3, 2025), Date(15, 6, 2030), Semiannual, kNaN, kAct365)->Yield(100.0); },
                    "price is not a finite number"},
        RefusalCase{"NaNCouponYieldChn",
                    [] { chnBond(Date(15, 3, 2025), Date(15, 6, 2030), Semiannual, kNaN)->YieldFromDirtyPriceCHN(100.0, true); },
                    "price is not a finite number"},
        RefusalCase{"UnreachablePrice", [] { chnSemi()->YieldFromDirtyPriceCHN(1e6, true); },
                    "Newton: can not calibrate FixedRateBond maturing 2030-06-15"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A failed pillar bump leaves every quote as it was

TEST(BondYieldSolve, FailedPillarBumpsRestoreEveryCoupon) {
    const Date settle(15, 1, 2025);
    std::vector<Date> maturities;
    for (int y = 1; y <= 5; ++y)
        maturities.push_back(Date(15, 1, 2025 + y));
    const FixedRateBondCurveData record(settle, maturities, std::vector<int>(5, Annual),
                                        {0.02, 0.025, 0.03, 0.035, 0.04}, {0.021, 0.026, 0.029, 0.034, 0.0385}, kAct365,
                                        true, {}, {}, Calendar());
    const CalibrationSet set({record});
    const auto curve = boost::make_shared<BondCurve>(settle, set, 1, 2, kAct365, false);
    std::vector<double> coupons;
    for (const auto& bond : set.m_FixedRateBondObjects)
        coupons.push_back(bond->m_coupon);
    const auto sameCoupons = [&] {
        for (std::size_t i = 0; i < coupons.size(); ++i)
            EXPECT_EQ(set.m_FixedRateBondObjects[i]->m_coupon, coupons[i]) << i; // bit for bit
    };
    // A NaN size is refused before any bond is bumped (it left the first coupon NaN).
    EXPECT_TRUE(mentions(errorMessage([&] { curve->bumpedCurves(Date(15, 1, 2040), kNaN, settle); }),
                         "must be a finite number"));
    sameCoupons();
    // A size no curve fits fails in the rebuild; a bump that works is undone exactly.
    EXPECT_NE(errorMessage([&] { curve->bumpedCurves(Date(15, 1, 2040), -10.0, settle); }), nothingThrown);
    sameCoupons();
    EXPECT_EQ(curve->bumpedCurves(Date(15, 1, 2040), 0.00013, settle).size(), 5u);
    sameCoupons();
    // The set still builds.
    EXPECT_NO_THROW(BondCurve(settle, set, 1, 2, kAct365, false));
}

// ---------------------------------------------------------------------------------------------
// Seeded random round trips: every day count, zero and low coupons, 1 to 50 years, -3 % to 30 %

// The first period's terms and the time to run are kept on the bond from the last price: a
// settlement date moved in place (as a horizon copy moves it) must be priced from that date. The
// ten-year annual 4 % bond's first period runs 2025-01-02 to 2026-01-02 (365 days); from a
// settlement d in it the CHN price at 3.5 % is Σ_{i<10} 4 q^(w+i) + 100 q^(w+9), q = 1/1.035,
// w = days(d, 2026-01-02) / 365.
struct MovedSettlementCase {
    const char* name;
    Date settle;
    double daysLeft;
};

class SettlementMovedInPlace : public ::testing::TestWithParam<MovedSettlementCase> {};

TEST_P(SettlementMovedInPlace, PricesAndSolvesFromTheNewDate) {
    const MovedSettlementCase& c = GetParam();
    const auto bond = shortForm(Date(2, 1, 2025), Date(2, 1, 2035), Annual, 0.04, kIcma);
    const double onIssue = bond->dirtyPriceFromYieldCHN(0.035, true, 0, true);
    EXPECT_NEAR(bond->YieldFromDirtyPriceCHN(onIssue, true), 0.035, 1e-12);
    bond->m_settlement = c.settle;
    const double q = 1.0 / 1.035, w = c.daysLeft / 365.0;
    double hand = 100.0 * std::pow(q, w + 9);
    for (int i = 0; i < 10; ++i) hand += 4.0 * std::pow(q, w + i);
    EXPECT_NEAR(bond->dirtyPriceFromYieldCHN(0.035, true, 0, true), hand, 1e-9);
    EXPECT_NEAR(bond->YieldFromDirtyPriceCHN(hand, true), 0.035, 1e-10);
    // Back on the first date, the first figures again.
    bond->m_settlement = Date(2, 1, 2025);
    EXPECT_EQ(bond->dirtyPriceFromYieldCHN(0.035, true, 0, true), onIssue);
}

INSTANTIATE_TEST_SUITE_P(BondYieldSolve, SettlementMovedInPlace,
                         ::testing::Values(MovedSettlementCase{"July", Date(2, 7, 2025), 184.0},
                                           MovedSettlementCase{"October", Date(2, 10, 2025), 92.0},
                                           MovedSettlementCase{"DayBeforeCoupon", Date(1, 1, 2026), 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BondYieldSolve, RandomBondsRoundTripPriceAndYieldOrRaise) {
    std::mt19937 rng(20251217);
    auto uniform = [&](double a, double b) { return a + (b - a) * (static_cast<double>(rng() >> 5) / 134217728.0); };
    const std::vector<DayCounter::Convention> conventions{
        DayCounter::Act360,    DayCounter::Act365Fixed, DayCounter::Thirty360,  DayCounter::ThirtyE360ISDA,
        DayCounter::ActActISDA, DayCounter::ActActICMA, DayCounter::Act365L,    DayCounter::ActActXTR,
        DayCounter::ActActICMAComplement, DayCounter::ThirtyU360, DayCounter::ThirtyEPlus360,
        DayCounter::Act365Leap, DayCounter::Act360Inclusive, DayCounter::Act365Inclusive};
    const std::vector<Frequency> frequencies{Annual, Semiannual, Quarterly, Monthly};
    int solved = 0, refused = 0;
    for (int n = 0; n < 400; ++n) {
        const DayCounter dc(conventions[static_cast<std::size_t>(n) % conventions.size()]);
        const Frequency f = frequencies[rng() % frequencies.size()];
        const Date settle = Date(1, 1, 2025) + static_cast<std::int64_t>(rng() % 365);
        const int years = 1 + static_cast<int>(rng() % 50);
        const Date maturity = settle.Advance(years, Years) + static_cast<std::int64_t>(rng() % 200);
        const double coupons[] = {0.0, 0.0001, 0.001, uniform(0.0, 0.08)};
        const double coupon = coupons[rng() % 4];
        const double y = uniform(-0.03, 0.30);
        const bool chn = n % 2 == 0;
        FixedRateBondPtr bond = chn ? chnBond(settle, maturity, f, coupon, dc) : shortForm(settle, maturity, f, coupon, dc);
        const double price = chn ? bond->dirtyPriceFromYieldCHN(y, true, 0, true) : bond->DirtyPrice(y);
        ASSERT_TRUE(std::isfinite(price) && price > 0.0) << n;
        double back = kNaN;
        try {
            back = chn ? bond->YieldFromDirtyPriceCHN(price, true) : bond->Yield(price);
        } catch (const Error& e) {
            ++refused;
            EXPECT_TRUE(mentions(e.what(), "Newton: can not calibrate")) << n << ": " << e.what();
            continue;
        }
        ++solved;
        const double again = chn ? bond->dirtyPriceFromYieldCHN(back, true, 0, true) : bond->DirtyPrice(back);
        // A root: the price at the yield found is the price given.
        EXPECT_NEAR(again, price, 1e-10 * std::max(1.0, price)) << n;
        // And the yield itself, wherever the price moves enough with it to tell yields apart.
        const auto at = [&](double r) { return chn ? bond->dirtyPriceFromYieldCHN(r, true, 0, true) : bond->DirtyPrice(r); };
        const double slope = std::fabs(at(y - 1e-6) - at(y + 1e-6)) / 2e-6;
        if (slope > 1e-2) {
            EXPECT_NEAR(back, y, 1e-10) << n << " " << dc.ToString() << " " << years << "y " << y;
        }
    }
    EXPECT_GT(solved, 390);
    EXPECT_EQ(solved + refused, 400);
}

}  // namespace bond_yield_solve_test
}  // namespace
