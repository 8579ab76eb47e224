#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CreditFixtures.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fixed_rate_bond_test {

using namespace kez;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::flatDiscount;
using kez_test::thrownAs;

namespace {

const Date kSettle(15, 3, 2025);
const Date kMaturity(15, 6, 2030);

// The short-form bond: semiannual 4 %, ActActICMA, a calendar without centres.
FixedRateBondPtr shortForm(double coupon = 0.04, const Date& settle = kSettle, const Date& maturity = kMaturity) {
    return boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), settle, maturity, Semiannual, coupon,
                                             DayCounter(DayCounter::ActActICMA));
}

FixedRateBondPtr chn(const Date& settle = kSettle, const Date& maturity = kMaturity, double coupon = 0.04) {
    return boost::make_shared<FixedRateBond>(settle, maturity, Semiannual, coupon, INTEREST, Date(), 100.0,
                                             DayCounter(DayCounter::Act365Fixed));
}

// Hand calculation for these terms: eleven coupons of 2 from 2025-06-15 to 2030-06-15, the first
// 92 of 182 days away; the dirty price discounts them at (1 + y/2)^-(w + i), w = 92/182.
double handDirty(double y) {
    const double w = 92.0 / 182.0, q = 1.0 / (1.0 + y / 2.0);
    double p = 0.0;
    for (int i = 0; i < 11; ++i)
        p += 2.0 * std::pow(q, w + i);
    return p + 100.0 * std::pow(q, w + 10);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Prices and yields of the short-form bond under the general and the CHN conventions

TEST(FixedRateBond, ShortFormPricesAndYieldAtFourPercent) {
    auto bond = shortForm();
    EXPECT_NEAR(bond->DirtyPrice(0.04), 100.98406115, 1e-8);
    EXPECT_NEAR(bond->AccruedInterest(), 2.0 * 90.0 / 182.0, 1e-12);
    EXPECT_NEAR(bond->CleanPrice(0.04), 99.99505016, 1e-8);
    EXPECT_NEAR(bond->DirtyPrice(0.04), handDirty(0.04), 1e-10);
    EXPECT_NEAR(bond->Yield(99.0), 0.0442737478, 1e-9);
    EXPECT_DOUBLE_EQ(bond->m_dirtyPriceForNewton, 99.0);
    // The solve inverts the price for yields across the range users meet, negative ones included.
    for (double y : {-0.02, 0.0005, 0.04, 0.25})
        EXPECT_NEAR(bond->Yield(bond->DirtyPrice(y)), y, 1e-8) << y;
    EXPECT_NE(errorMessage([&] { bond->DirtyPrice(std::numeric_limits<double>::quiet_NaN()); })
                  .find("the yield of FixedRateBond maturing 2030-06-15 is not a number"),
              std::string::npos);
    EXPECT_NE(errorMessage([&] { bond->Yield(std::numeric_limits<double>::quiet_NaN()); }).find("dirty price nan"),
              std::string::npos);
}

TEST(FixedRateBond, ChnFormsOfTheSameTerms) {
    auto bond = chn();
    EXPECT_NEAR(bond->dirtyPriceFromYieldCHN(0.04, true, 0, true), 100.98406115, 1e-8);
    EXPECT_NEAR(bond->AccruedInterestCHN(), 0.98901099, 1e-8);
    EXPECT_NEAR(bond->CleanPriceFromYieldCHN(0.04, true, 0), 99.99505016, 1e-8);
    EXPECT_NEAR(bond->YieldFromDirtyPriceCHN(99.0, true), 0.0442737478, 1e-9);
    EXPECT_NEAR(bond->DurationCHN(0.04), 4.74552214, 1e-8);
    EXPECT_NEAR(bond->MDurationCHN(0.04), 4.65247269, 1e-8);
    EXPECT_NEAR(bond->PVBPCHN(0.04), 0.04696788, 1e-8);
    EXPECT_NEAR(bond->ConvexityCHN(0.04), 25.40313454, 1e-3);
    EXPECT_NEAR(bond->PriceCHN(0.04), 0.9999505016, 1e-10);
    for (double p : {95.0, 99.0, 104.0})
        EXPECT_NEAR(bond->YieldFromCleanPriceCHN(p, false),
                    bond->YieldFromDirtyPriceCHN(p + bond->AccruedInterestCHN(), true), 1e-12);
}

TEST(FixedRateBond, ChnMeasuresPerUnitOfFaceWhateverTheFace) {
    auto bond = chn();
    bond->SetFaceValue(200.0);
    EXPECT_NEAR(bond->dirtyPriceFromYieldCHN(0.04, true, 0, true), 2.0 * handDirty(0.04), 1e-8);
    EXPECT_NEAR(bond->ConvexityCHN(0.04), 25.40313454, 1e-3);
    EXPECT_NEAR(bond->PriceCHN(0.04), 0.9999505016, 1e-10);
    // On the maturity date the clean price is 100 per 100: 1 as a fraction of the face value.
    auto atMaturity = chn(kMaturity, kMaturity);
    EXPECT_DOUBLE_EQ(atMaturity->PriceCHN(0.04), 1.0);
    EXPECT_DOUBLE_EQ(atMaturity->CleanPriceFromYieldCHN(0.04, true, 0), 100.0);
}

TEST(FixedRateBond, GeneralFormsOfAnAnnualBondInItsLastPeriod) {
    // 5 % annual, 181 of 365 days left: t = 181/365; (5 + 100) / (1 + 0.05 t) and 105 / 1.05^t.
    const Date maturity(30, 6, 2026);
    auto bond = boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), maturity - 181, maturity, Annual,
                                                  0.05, DayCounter(DayCounter::ActActICMA));
    EXPECT_NEAR(bond->dirtyPriceFromYield(0.05, true, 0, true), 102.45956423, 1e-8);
    EXPECT_NEAR(bond->dirtyPriceFromYield(0.05, true, 0, false), 102.49005563, 1e-8);
}

TEST(FixedRateBond, SimpleYieldAndTheSimpleForm) {
    // 365 days to run under Act365Fixed: T = 1, ((100 - 99) / 1 + 5) / 99.
    auto bond = boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), Date(1, 7, 2025), Date(1, 7, 2026),
                                                  Annual, 0.05, DayCounter(DayCounter::Act365Fixed));
    EXPECT_NEAR(bond->SimpleYield(99.0, false), 0.06060606, 1e-8);
    EXPECT_NEAR(bond->SimpleYield(100.0, false), 0.05, 1e-15);
    // The simple form: accrued 0 on the coupon date, 100 (1 + 0.05) / (1 + 0.04).
    EXPECT_NEAR(bond->dirtyPriceFromYield(0.04, false, 0, true), 105.0 / 1.04, 1e-10);
}

TEST(FixedRateBond, ChnLastPeriodForms) {
    // Four months to run (123 of 184 days left under Act365Fixed, 15/02 to 15/06 is 120 days):
    // semiannual coupons still discount (C + F) / (1 + y/2)^w; annual ones take (C + F) / (1 + w y).
    const Date settle(15, 2, 2030);
    const double y = 0.05;
    auto semi = chn(settle, kMaturity, 0.04);
    const double wSemi = 120.0 / 182.0; // 15/12/2029 to 15/06/2030
    EXPECT_NEAR(semi->dirtyPriceFromYieldCHN(y, true, 0, true), 102.0 / std::pow(1.0 + y / 2.0, wSemi), 1e-10);
    FixedRateBond annual(settle, kMaturity, Annual, 0.04, INTEREST, Date(), 100.0, DayCounter(DayCounter::Act365Fixed));
    const double wAnnual = 120.0 / 365.0; // 15/06/2029 to 15/06/2030
    EXPECT_NEAR(annual.dirtyPriceFromYieldCHN(y, true, 0, true), 104.0 / (1.0 + wAnnual * y), 1e-10);
    EXPECT_GT(annual.PVBPCHN(y), 0.0);
    // On a coupon date a new period has just begun and nothing has accrued: the dirty price
    // already leaves out the coupon paid that day.
    EXPECT_DOUBLE_EQ(chn(Date(15, 12, 2029))->AccruedInterestCHN(), 0.0);
}

struct DiscountCase {
    int days;
    double expected;
};

class ChnDiscountBond : public ::testing::TestWithParam<DiscountCase> {};

TEST_P(ChnDiscountBond, PricesAtTwoPercent) {
    // Act360: 720 days are T = 2 (100 / 1.02^2), 180 days T = 0.5 (100 / 1.01).
    const Date settle(2, 1, 2025);
    FixedRateBond bond(settle, settle + GetParam().days, Annual, 0.05, DISCOUNT, Date(2, 1, 2024), 98.0,
                       DayCounter(DayCounter::Act360));
    EXPECT_NEAR(bond.dirtyPriceFromYieldCHN(0.02, true, 0, true), GetParam().expected, 1e-8);
    EXPECT_DOUBLE_EQ(bond.m_coupon, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Terms, ChnDiscountBond,
                         ::testing::Values(DiscountCase{720, 96.11687812}, DiscountCase{180, 99.00990099}));

TEST(FixedRateBond, BulletBondPaysAndIsPricedOnOneAmount) {
    // Value date four whole years before maturity (ActActISDA: t = 4): (1.03^4 - 1) x 100.
    FixedRateBond fourYears(Date(1, 1, 2022), Date(1, 1, 2025), Annual, 0.03, BULLET, Date(1, 1, 2021), 100.0,
                            DayCounter(DayCounter::ActActISDA));
    EXPECT_NEAR(fourYears.ActualPaidInterest(Date(1, 1, 2024), Date(1, 1, 2025)), 12.550881, 1e-6);
    EXPECT_DOUBLE_EQ(fourYears.ActualPaidInterest(Date(1, 1, 2025), Date(2, 1, 2025)), 0.0);

    // A five-year 3 % bullet bond pays 100 x 1.03^life at maturity, whether a year or more is left.
    const Date value(30, 6, 2020), maturity(30, 6, 2025);
    // ActActISDA: T = 185/366 + 180/365 from 2024-06-30, the life o = 4 + T from 2020-06-30.
    const double T = 185.0 / 366.0 + 180.0 / 365.0, y = 0.03, amount = 100.0 * std::pow(1.03, 4.0 + T);
    FixedRateBond lastYear(Date(30, 6, 2024), maturity, Annual, y, BULLET, value, 100.0, DayCounter());
    EXPECT_NEAR(lastYear.dirtyPriceFromYieldCHN(y, true, 0, true), amount / (1.0 + y * T), 1e-10);
    FixedRateBond dayBefore(Date(29, 6, 2024), maturity, Annual, y, BULLET, value, 100.0, DayCounter());
    EXPECT_NEAR(dayBefore.dirtyPriceFromYieldCHN(y, true, 0, true), lastYear.dirtyPriceFromYieldCHN(y, true, 0, true),
                0.01);
    // Without a value date the life counts one year: F (1 + c) / (1 + y T).
    FixedRateBond once(Date(30, 6, 2024), maturity, Once, y, BULLET, value, 100.0, DayCounter());
    EXPECT_GT(once.dirtyPriceFromYieldCHN(y, true, 0, true), 0.0);
}

TEST(FixedRateBond, SingleOnceBondRefusesTheGeneralForms) {
    auto bond = boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), Date(1, 3, 2025), Date(1, 9, 2025),
                                                  Once, 0.03, DayCounter(DayCounter::Act365Fixed));
    EXPECT_EQ(bond->m_issueDate, Date(1, 9, 2024));
    ASSERT_EQ(bond->m_interestCashFlows.Size(), 1u);
    EXPECT_NEAR(bond->m_interestCashFlows[0].GetAmount(), 100.0 * 0.03 * 365.0 / 365.0, 1e-12);
    const std::string text = "Frequency Once is not supported by the general bond conventions";
    EXPECT_EQ(errorMessage([&] { bond->DirtyPrice(0.03); }), text);
    EXPECT_EQ(errorMessage([&] { bond->CleanPrice(0.03); }), text);
    EXPECT_EQ(errorMessage([&] { bond->Yield(100.0); }), text);
    // The CHN forms price it: 100 x (1 + 0.03 x 1) / (1 + 0.03 x 184/365).
    EXPECT_NEAR(bond->dirtyPriceFromYieldCHN(0.03, true, 0, true), 103.0 / (1.0 + 0.03 * 184.0 / 365.0), 1e-10);
}

// ---------------------------------------------------------------------------------------------
// Curves

TEST(FixedRateBond, PriceOnAFlatCurveLeavesTheCurveSpreadAlone) {
    auto bond = shortForm();
    auto curve = flatDiscount(kSettle, 0.03);
    EXPECT_NEAR(bond->Price(curve), 105.69369156, 1e-8);
    bond->ZeroRateSpread(0.01);
    EXPECT_NEAR(bond->Price(curve), 100.78763228, 1e-8);
    EXPECT_DOUBLE_EQ(curve->GetZeroRateSpread(), 0.0);
    // The bond's spread adds to a spread the curve carries; the curve keeps its own.
    curve->SetZeroRateSpread(-0.01);
    EXPECT_NEAR(bond->Price(curve), 105.69369156, 1e-8);
    EXPECT_DOUBLE_EQ(curve->GetZeroRateSpread(), -0.01);
    // A failing valuation leaves it as well.
    auto broken = flatDiscount(kSettle, 0.03);
    broken->SetZeroRateSpread(0.002);
    broken->m_interpolatedVariable = 3;
    EXPECT_EQ(bareText([&] { bond->Price(broken); }), "Wrong interpolated variable");
    EXPECT_DOUBLE_EQ(broken->GetZeroRateSpread(), 0.002);
    EXPECT_DOUBLE_EQ(bond->DiscountedPV(curve), bond->Price(curve));
    EXPECT_DOUBLE_EQ(bond->Price(YieldCurvePtr()), 0.0);
}

TEST(FixedRateBond, ConcurrentPricesOnOneCurveDoNotRace) {
    auto curve = flatDiscount(kSettle, 0.03);
    const double spreads[] = {0.0, 0.01, -0.005, 0.02};
    std::vector<FixedRateBondPtr> bonds;
    std::vector<double> expected;
    for (double s : spreads) {
        bonds.push_back(shortForm());
        bonds.back()->ZeroRateSpread(s);
        expected.push_back(bonds.back()->Price(curve));
    }
    EXPECT_NEAR(expected[1], 100.78763228, 1e-8);
    // Two threads per bond, all on the one curve.
    std::vector<int> mismatches(2 * bonds.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < mismatches.size(); ++k)
        threads.emplace_back([&, k] {
            const std::size_t b = k % bonds.size();
            for (int i = 0; i < 2000; ++i)
                if (bonds[b]->Price(curve) != expected[b]) ++mismatches[k];
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
    EXPECT_DOUBLE_EQ(curve->GetZeroRateSpread(), 0.0);
}

TEST(FixedRateBond, CurveValueOfAnExCouponBondLeavesOutTheNextCoupon) {
    // Three days before a 182-day coupon with five ex-coupon days: the seller keeps the coupon.
    auto calendar = boost::make_shared<Calendar>();
    FixedRateBond bond(calendar, Date(12, 6, 2025), kMaturity, Semiannual, 0.05, DayCounter(DayCounter::Act365Fixed), 5,
                       100.0, Date(), Date(), "", nullptr, nullptr, nullptr, nullptr, nullptr, Date(), Date(), Date(),
                       true, false, false, false, Actual);
    EXPECT_TRUE(bond.m_isExInterestDays);
    EXPECT_NEAR(bond.AccruedInterest(), 2.5 * (0.0 - 3.0 / 182.0), 1e-12);
    EXPECT_LT(bond.AccruedInterestCHN(), 0.0);
    EXPECT_GT(bond.CleanPriceFromYieldCHN(0.05, true, 0), bond.dirtyPriceFromYieldCHN(0.05, true, 0, true));
    auto curve = flatDiscount(Date(12, 6, 2025), 0.03);
    FixedRateBond cum(calendar, Date(12, 6, 2025), kMaturity, Semiannual, 0.05, DayCounter(DayCounter::Act365Fixed));
    const double df = std::exp(-0.03 * 3.0 / 365.0);
    EXPECT_NEAR(bond.Price(curve), cum.Price(curve) - 2.5 * df, 1e-10);
}

TEST(FixedRateBond, CashFlowsShowTheCurvesAndTermsOfEachCall) {
    auto bond = shortForm();
    EXPECT_EQ(errorMessage([&] { bond->DiscountFactors(); }), "No discount curve: call CashFlows first");
    auto at3 = flatDiscount(kSettle, 0.03), at5 = flatDiscount(kSettle, 0.05);
    CashFlowTable first = bond->CashFlows(at3, YieldCurvePtr());
    ASSERT_EQ(first.rows.size(), 12u);
    EXPECT_EQ(first.rows[0], (std::vector<std::pair<std::string, double>>{{"CashFlows", 0.0}, {"FIXED", 0.0}}));
    const auto& row1 = first.rows[1];
    ASSERT_EQ(row1.size(), 9u);
    EXPECT_EQ(row1[0].first, "Payment");
    EXPECT_EQ(row1[0].second, Date(15, 6, 2025).SerialNumber());
    EXPECT_EQ(row1[1].second, kSettle.SerialNumber());
    EXPECT_EQ(row1[3].second, 92.0);
    EXPECT_NEAR(row1[4].second, 92.0 / 182.0 / 2.0, 1e-15); // against the regular period to 2025-06-15
    EXPECT_EQ(row1[6].first, "Payment");
    EXPECT_DOUBLE_EQ(row1[6].second, 2.0);
    EXPECT_NEAR(row1[7].second, std::exp(-0.03 * 92.0 / 365.0), 1e-14);
    EXPECT_DOUBLE_EQ(first.rows[11][6].second, 102.0);
    // New curves, new factors and values.
    CashFlowTable second = bond->CashFlows(at3, at5);
    EXPECT_NEAR(second.rows[1][7].second, std::exp(-0.05 * 92.0 / 365.0), 1e-14);
    EXPECT_NEAR(second.rows[1][8].second, 2.0 * std::exp(-0.05 * 92.0 / 365.0), 1e-13);
    // A new coupon shows in the rates, amounts and values.
    bond->Quote(0.05);
    CashFlowTable third = bond->CashFlows(at5, YieldCurvePtr());
    EXPECT_DOUBLE_EQ(third.rows[1][5].second, 0.05);
    EXPECT_DOUBLE_EQ(third.rows[1][6].second, 2.5);
    EXPECT_NEAR(third.rows[1][8].second, 2.5 * std::exp(-0.05 * 92.0 / 365.0), 1e-13);
    EXPECT_TRUE(bond->CashFlows(YieldCurvePtr(), at3).rows.empty());
}

TEST(FixedRateBond, NpvFormsLessTheSolveTarget) {
    auto bond = shortForm();
    auto curve = flatDiscount(kSettle, 0.03);
    bond->Yield(101.0);
    EXPECT_NEAR(bond->NPV(curve, curve, curve, curve, 1.0), 105.69369156 - 101.0, 1e-8);
    auto chnBond = chn();
    chnBond->YieldFromDirtyPriceCHN(101.0, true);
    EXPECT_NEAR(chnBond->NPV(0.04), handDirty(0.04) - 101.0, 1e-10);
    EXPECT_DOUBLE_EQ(chn(kMaturity, kMaturity)->NPV(0.04), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Construction, dates and accruals

TEST(FixedRateBond, ScheduleCutAtSettlement) {
    auto bond = shortForm();
    EXPECT_EQ(bond->PreviousCouponDate(), Date(15, 12, 2024));
    EXPECT_EQ(bond->NextCouponDate(0), kSettle);
    EXPECT_EQ(bond->NextCouponDate(1), Date(15, 6, 2025));
    EXPECT_EQ(bond->PaymentSchedule().Size(), 12u);
    EXPECT_EQ(bond->PaymentDates().Size(), 11u);
    EXPECT_EQ(bond->m_interestCashFlows.Size(), 11u);
    EXPECT_EQ(bond->m_redemptionCashFlow.GetDate(), kMaturity);
    EXPECT_EQ(errorMessage([&] { bond->NextCouponDate(12); }), "Index is over the number of coupon payment date.");
    EXPECT_EQ(bond->Label(), "2030-06-15");
    EXPECT_EQ(bond->className(true), "FixedRateBond");
    EXPECT_EQ(bond->className(false), "class kez::FixedRateBond");
    EXPECT_DOUBLE_EQ(bond->AccruedDays(), 90.0);
    EXPECT_EQ(bond->AccrDays().front(), 92);
    EXPECT_EQ(bond->ActualPaidInterest(Date(15, 6, 2025), Date(15, 12, 2025)), 2.0);
    EXPECT_EQ(bond->ActualPaidInterest(Date(14, 6, 2025), Date(15, 12, 2025)), 4.0);
    // Settled on a coupon date: the new period starts there and nothing has accrued.
    auto onCoupon = shortForm(0.04, Date(15, 12, 2025));
    EXPECT_EQ(onCoupon->PreviousCouponDate(), Date(15, 12, 2025));
    EXPECT_EQ(onCoupon->NextCouponDate(1), Date(15, 6, 2026));
    EXPECT_DOUBLE_EQ(onCoupon->AccruedInterest(), 0.0);
}

TEST(FixedRateBond, MonthEndMaturityRollsWithEndToEnd) {
    auto build = [](bool endToEnd) {
        return FixedRateBond(boost::make_shared<Calendar>(), Date(15, 12, 2029), Date(30, 4, 2030), Semiannual, 0.04,
                             DayCounter(DayCounter::Act365Fixed), 0, 100.0, Date(), Date(), "", nullptr, nullptr,
                             nullptr, nullptr, nullptr, Date(), Date(), Date(), endToEnd, false, false, false, Actual);
    };
    EXPECT_EQ(build(true).PreviousCouponDate(), Date(31, 10, 2029));
    EXPECT_EQ(build(false).PreviousCouponDate(), Date(30, 10, 2029));
}

// A maturity that is a month end only because the month is short, for a bond whose first accrual
// start is on that day of the month: the schedule once rolled to month ends anyway, so a bond issued
// on 28 February 2008 paid a full coupon on 29 February. And a last period from a clamped February
// end was priced as a stub (91/365) although it is one quarter rolled back from the maturity.
struct ShortMonthCase {
    FixedRateBond bond;
    Date start;                     // the first accrual start
    std::vector<Date> payments;     // the payment schedule after settlement
    std::vector<double> coupons;    // hand values: coupon x face / frequency for regular periods
    bool backStub;
};

class ShortMonthSchedule : public ::testing::TestWithParam<int> {};

ShortMonthCase shortMonthCase(int which) {
    const auto cal = boost::make_shared<Calendar>();
    switch (which) {
    case 0:
        return {FixedRateBond(Date(28, 2, 2008), Date(28, 2, 2009), Annual, 0.045, INTEREST, Date(28, 2, 2008), 100.0,
                              DayCounter(DayCounter::ActActICMA)),
                Date(28, 2, 2008), {Date(28, 2, 2009)}, {4.5}, false};
    case 1:
        // Act365Fixed: a stub would be paid 91/365 of the coupon.
        return {FixedRateBond(cal, Date(17, 8, 2038), Date(30, 5, 2039), Quarterly, 0.062,
                              DayCounter(DayCounter::Act365Fixed)),
                Date(30, 5, 2038), {Date(30, 8, 2038), Date(30, 11, 2038), Date(28, 2, 2039), Date(30, 5, 2039)}, {1.55, 1.55, 1.55, 1.55},
                false};
    case 2:
        // Issued on 30 January, maturing on 30 April: rolls on the 30th, not to month ends.
        return {FixedRateBond(cal, Date(15, 12, 2029), Date(30, 4, 2030), Semiannual, 0.04,
                              DayCounter(DayCounter::ActActICMA), 0, 100.0, Date(), Date(), "", nullptr, nullptr,
                              nullptr, nullptr, nullptr, Date(30, 1, 2027), Date(), Date(), true, false, false, false,
                              Actual),
                Date(30, 10, 2029), {Date(30, 4, 2030)}, {2.0}, false};
    default:
        // A real stub still is one: issued on 15 March for a 30 May maturity, 76 of 92 days.
        return {FixedRateBond(cal, Date(15, 3, 2039), Date(30, 5, 2039), Quarterly, 0.062,
                              DayCounter(DayCounter::ActActICMA), 0, 100.0, Date(), Date(), "", nullptr, nullptr,
                              nullptr, nullptr, nullptr, Date(15, 3, 2039), Date(), Date(), true, false, false, false,
                              Actual),
                Date(15, 3, 2039), {Date(30, 5, 2039)}, {6.2 * 76.0 / 91.0 / 4.0}, true};
    }
}

TEST_P(ShortMonthSchedule, PaysRegularCouponsOnRegularPeriods) {
    ShortMonthCase c = shortMonthCase(GetParam());
    EXPECT_EQ(c.bond.m_calculationStartSchedule.Dates().front(), c.start);
    const std::vector<Date>& pay = c.bond.m_paymentSchedule.Dates();
    ASSERT_EQ(pay.size(), c.payments.size() + 1);
    EXPECT_EQ(std::vector<Date>(pay.begin() + 1, pay.end()), c.payments);
    ASSERT_EQ(c.bond.m_interestCashFlows.Size(), c.coupons.size());
    for (std::size_t i = 0; i < c.coupons.size(); ++i)
        EXPECT_NEAR(c.bond.m_interestCashFlows[i].GetAmount(), c.coupons[i], 1e-12) << i;
    EXPECT_EQ(c.bond.HasBackStub(), c.backStub);
    // The curve value is the bond's own flows discounted: coupons, then the redemption.
    const auto curve = flatDiscount(c.bond.m_settlement, 0.02);
    double flows = 100.0 * curve->DiscountFactor(c.payments.back());
    for (std::size_t i = 0; i < c.coupons.size(); ++i) flows += c.coupons[i] * curve->DiscountFactor(c.payments[i]);
    EXPECT_NEAR(c.bond.Price(*curve), flows / curve->DiscountFactor(c.bond.m_settlement), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(FixedRateBond, ShortMonthSchedule, ::testing::Range(0, 4));

TEST(FixedRateBond, CallDateEndsTheSchedule) {
    FixedRateBond bond(boost::make_shared<Calendar>(), kSettle, kMaturity, Semiannual, 0.04,
                       DayCounter(DayCounter::ActActICMA), 0, 100.0, Date(), Date(), "", nullptr, nullptr, nullptr,
                       nullptr, nullptr, Date(), Date(), Date(1, 9, 2026), true, false, false, false, Actual);
    const std::vector<Date> pay = bond.PaymentSchedule().Dates();
    ASSERT_EQ(pay.size(), 5u);
    EXPECT_EQ(pay[3], Date(15, 6, 2026));
    EXPECT_EQ(pay.back(), Date(1, 9, 2026));
    EXPECT_EQ(bond.m_calculationEndSchedule.Dates().back(), Date(1, 9, 2026));
    EXPECT_EQ(bond.m_redemptionCashFlow.GetDate(), Date(1, 9, 2026));
    // The short last period pays its share of the regular period that ends on the call date:
    // 78 days of the 184 from 2026-03-01 to 2026-09-01.
    EXPECT_NEAR(bond.m_interestCashFlows[3].GetAmount(), 2.0 * 78.0 / 184.0, 1e-12);
}

TEST(FixedRateBond, CouponAndFaceChangesRebuildTheFlows) {
    auto bond = shortForm(0.03);
    bond->Bump(0.0001);
    EXPECT_DOUBLE_EQ(bond->m_coupon, 0.0301);
    EXPECT_DOUBLE_EQ(bond->m_interestCashFlows[1].GetAmount(), 1.505);
    EXPECT_EQ(bond->PeriodRates(), std::vector<double>(11, 0.0301));
    bond->SetFaceValue(200.0);
    EXPECT_DOUBLE_EQ(bond->m_interestCashFlows[1].GetAmount(), 3.01);
    EXPECT_DOUBLE_EQ(bond->m_redemptionCashFlow.GetAmount(), 200.0);
    EXPECT_DOUBLE_EQ(bond->Payments().back(), 203.01);
    // The clean price takes its accrued interest on the bond's own face value.
    EXPECT_NEAR(bond->CleanPrice(0.05), bond->DirtyPrice(0.05) - 200.0 * 0.0301 / 2.0 * 90.0 / 182.0, 1e-10);
}

TEST(FixedRateBond, MaturedBonds) {
    auto atMaturity = shortForm(0.04, kMaturity);
    EXPECT_TRUE(atMaturity->m_matured);
    EXPECT_DOUBLE_EQ(atMaturity->DirtyPrice(0.04), 100.0);
    EXPECT_DOUBLE_EQ(atMaturity->CleanPrice(0.04), 100.0);
    EXPECT_DOUBLE_EQ(atMaturity->SimpleYield(99.0, true), 0.0);
    EXPECT_DOUBLE_EQ(atMaturity->AccruedInterest(), 0.0);
    // A CHN bond past its maturity still has its calendar and rounders and answers its matured values.
    FixedRateBond past(Date(1, 7, 2030), kMaturity, Semiannual, 0.04, INTEREST, Date(), 100.0,
                       DayCounter(DayCounter::Act365Fixed));
    ASSERT_TRUE(past.m_calendar);
    for (const auto& r : {past.m_dirtyPriceRounder, past.m_cleanPriceRounder, past.m_accruedInterestRounder,
                          past.m_cashFlowsRounder, past.m_redemptionRounder})
        ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(past.dirtyPriceFromYieldCHN(0.04, true, 0, true), 0.0);
    EXPECT_DOUBLE_EQ(past.PriceCHN(0.04), 0.0);
    EXPECT_DOUBLE_EQ(past.Price(flatDiscount(kSettle, 0.03)), 0.0);
    EXPECT_TRUE(past.Payments().empty());
    EXPECT_EQ(past.CashFlows(flatDiscount(kSettle, 0.03), YieldCurvePtr()).rows.size(), 1u);
    EXPECT_EQ(past.ToFixedRateBond(Date(1, 1, 2030)).m_settlement, Date(1, 1, 2030));
}

TEST(FixedRateBond, BadInputTexts) {
    auto calendar = boost::make_shared<Calendar>();
    const DayCounter dc(DayCounter::Act365Fixed);
    EXPECT_EQ(errorMessage([&] { FixedRateBond(calendar, Date(16, 6, 2030), kMaturity, Semiannual, 0.04, dc); }),
              "Bond has matured. Settlement: 16/06/2030 >= to maturity: 15/06/2030.");
    // 2030-06-15 is a Saturday: Preceding rolls it to the Friday before the settlement date.
    EXPECT_EQ(errorMessage([&] {
                  FixedRateBond(calendar, kMaturity, kMaturity, Semiannual, 0.04, dc, 0, 100.0, Date(), Date(), "",
                                nullptr, nullptr, nullptr, nullptr, nullptr, Date(), Date(), Date(), true, false, false,
                                false, Preceding);
              }),
              "Bond cannot be settled prior to adjusted maturity date. Settlement: 15/06/2030 >= adjusted maturity: "
              "14/06/2030.");
    EXPECT_EQ(errorMessage([&] { FixedRateBond(kSettle, kMaturity, Annual, 0.0, DISCOUNT, Date(), 98.0, dc); }),
              "issue price and value date need for discount bond!");
    EXPECT_EQ(errorMessage([&] { FixedRateBond(kSettle, kMaturity, Annual, 0.0, DISCOUNT, kSettle, 0.0, dc); }),
              "issue price and value date need for discount bond!");
    EXPECT_EQ(errorMessage([&] { FixedRateBond(kSettle, kMaturity, Annual, 0.03, BULLET, Date(), 100.0, dc); }),
              "issue price/value date and frequency=once need for bullet bond!");
    EXPECT_EQ(errorMessage([&] { FixedRateBond(kSettle, kMaturity, Once, 0.03, INTEREST, Date(), 100.0, dc); }),
              "Fixed Rate bond payment frequency cannot be Once!");
    EXPECT_EQ(errorMessage([&] { FixedRateBond(calendar, kSettle, kMaturity, NoFrequency, 0.04, dc); }),
              "Cannot build a schedule with no frequency");
    EXPECT_EQ(bareText([&] { FixedRateBond(calendar, kSettle, kMaturity, static_cast<Frequency>(5), 0.04, dc); }),
              "unknown frequency");

    // A bond read back without its value date cannot say what a single payment pays.
    FixedRateBond empty;
    EXPECT_EQ(errorMessage([&] { empty.ActualPaidInterest(Date(1, 1, 2020), Date(1, 1, 2021)); }),
              "Value date required for Bullet or Once payment bond!");
    // Nor can a coupon bond without its schedules be priced by the CHN conventions.
    empty.m_couponType = INTEREST;
    empty.m_frequency = Semiannual;
    empty.m_settlement = kSettle;
    empty.m_maturity = kMaturity;
    EXPECT_EQ(thrownAs<std::out_of_range>([&] { empty.dirtyPriceFromYieldCHN(0.04, true, 0, true); }),
              "invalid vector subscript");
    EXPECT_EQ(thrownAs<std::out_of_range>([&] { empty.DirtyPrice(0.04); }), "invalid vector subscript");
}

TEST(FixedRateBond, RangeEndsOfDates) {
    auto early = shortForm(0.04, Date(1, 1, 1901), Date(1, 1, 1903));
    EXPECT_EQ(early->PreviousCouponDate(), Date(1, 1, 1901));
    EXPECT_TRUE(std::isfinite(early->DirtyPrice(0.04)));
    auto late = shortForm(0.04, Date(15, 1, 2199), Date(31, 12, 2199));
    EXPECT_EQ(late->NextCouponDate(1), Date(30, 6, 2199));
    EXPECT_NEAR(late->Yield(late->DirtyPrice(0.03)), 0.03, 1e-8);
}

TEST(FixedRateBond, BondFaceRefusalsAndDefaults) {
    auto bond = shortForm();
    Bond& asBond = *bond;
    EXPECT_EQ(bareText([&] { asBond.Currency(); }), "Currency() not implemented for this bond type");
    EXPECT_EQ(bareText([&] { asBond.CS01(flatDiscount(kSettle, 0.03), 1e-4); }),
              "CS01(spreadCurve, bumpSize) not implemented for this bond type");
    EXPECT_DOUBLE_EQ(asBond.PriceChangeDuration(-0.5, 100.0), 0.5);
    EXPECT_TRUE(std::isinf(asBond.PriceChangeDuration(-0.5, 0.0)));
    CalibrationInstrument& asInstrument = *bond;
    EXPECT_EQ(asInstrument.MaturityDate(), kMaturity);
    bond->SetAttribute("yc_basedisc", "CNY-BOND");
    EXPECT_EQ(bond->CurveKeys(), (std::vector<std::string>{"", "CNY-BOND", "", "", "", ""}));
    ReportTable report = bond->Report();
    EXPECT_EQ(report.size(), 6u);
    ASSERT_NE(report["4-ZCSpread"].front().get<double>(), nullptr);
    EXPECT_DOUBLE_EQ(*report["4-ZCSpread"].front().get<double>(), 0.0);
}

TEST(FixedRateBond, ClonesAndResettledCopies) {
    auto bond = shortForm();
    bond->ZeroRateSpread(0.01);
    std::unique_ptr<Bond> copy(static_cast<const Bond&>(*bond).clone());
    auto* typed = dynamic_cast<FixedRateBond*>(copy.get());
    ASSERT_NE(typed, nullptr);
    typed->Quote(0.05);
    EXPECT_DOUBLE_EQ(bond->m_coupon, 0.04);
    EXPECT_DOUBLE_EQ(typed->m_ZeroRateSpread, 0.01);
    EXPECT_EQ(typed->m_calendar, bond->m_calendar);

    FixedRateBond resettled = bond->ToFixedRateBond(Date(15, 9, 2025));
    EXPECT_EQ(resettled.m_settlement, Date(15, 9, 2025));
    EXPECT_EQ(resettled.m_couponType, INTEREST);
    // A coupon-bearing CHN copy pays the regular coupon c / f each period, not the day count.
    EXPECT_FALSE(resettled.m_ApplyDayCount);
    EXPECT_NE(resettled.m_calendar, bond->m_calendar);
    // Every CHN bond shares the one "CNY" calendar.
    EXPECT_EQ(resettled.m_calendar, chn()->m_calendar);
}

TEST(FixedRateBond, CalibrationSetFilesAndClonesBonds) {
    auto set = boost::make_shared<CalibrationSet>();
    auto bond = shortForm();
    set->add(bond);
    EXPECT_TRUE(set->HasFixedRateBonds());
    EXPECT_EQ(set->InstrumentCount(), 1u);
    auto copy = set->clone();
    ASSERT_EQ(copy->m_FixedRateBondObjects.size(), 1u);
    EXPECT_NE(copy->m_FixedRateBondObjects[0], bond);
    copy->m_FixedRateBondObjects[0]->Bump(0.01);
    EXPECT_DOUBLE_EQ(bond->m_coupon, 0.04);
    EXPECT_DOUBLE_EQ(copy->m_FixedRateBondObjects[0]->m_coupon, 0.05);
    // A bond curve's pillars: a bond maturing on a bill's date wins over the bill.
    set->add(CalibrationInstrumentPtr(new Diro(DayCounter(DayCounter::Act360), kSettle, kMaturity, 0.02)));
    set->add(CalibrationInstrumentPtr(new Diro(DayCounter(DayCounter::Act360), kSettle, kSettle + 91, 0.02)));
    const InstrumentsByDate pillars = set->InstrumentsByMaturity();
    ASSERT_EQ(pillars.size(), 2u);
    EXPECT_EQ(pillars.at(kMaturity), bond);
    EXPECT_EQ(bond->m_label, "2030-06-15");
    const std::vector<CalibrationInstrumentPtr> all = set->GetAllInstruments();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.back(), bond);
}

TEST(FixedRateBond, YieldToWorstOverACallSchedule) {
    // The work-out bonds are CHN bonds of the same terms priced by the general conventions, so a
    // CHN bond's own price at 5 % gives back 5 % to maturity.
    auto bond = chn();
    const double price = bond->DirtyPrice(0.05);
    const YieldToWorstResult toMaturity = bond->YieldToWorst(price, {}, {});
    ASSERT_TRUE(toMaturity.found);
    EXPECT_TRUE(toMaturity.workoutIsMaturity);
    EXPECT_EQ(toMaturity.workoutDate, kMaturity);
    EXPECT_DOUBLE_EQ(toMaturity.redemptionPrice, 100.0);
    EXPECT_NEAR(toMaturity.yield, 0.05, 1e-8);
    EXPECT_NEAR(toMaturity.macaulayDuration, toMaturity.modifiedDuration * 1.025, 1e-12);
    // A call at par two years early on a bond priced below par gives a higher yield: maturity stays worst.
    const YieldToWorstResult called = bond->YieldToWorst(price, {Date(15, 6, 2028), kSettle}, {100.0, 100.0});
    EXPECT_EQ(called.workoutDate, kMaturity);
    // Priced above par, the early call is the worst case.
    const double rich = bond->DirtyPrice(0.02);
    const YieldToWorstResult richCalled = bond->YieldToWorst(rich, {Date(15, 6, 2028)}, {100.0});
    EXPECT_EQ(richCalled.workoutDate, Date(15, 6, 2028));
    EXPECT_FALSE(richCalled.workoutIsMaturity);
    EXPECT_LT(richCalled.yield, 0.02);
    EXPECT_FALSE(bond->YieldToWorst(0.0, {}, {}).found);
}

}  // namespace fixed_rate_bond_test
}  // namespace
