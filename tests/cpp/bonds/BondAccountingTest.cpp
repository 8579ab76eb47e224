#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/BondInstrument.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/Ifrs9.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bond_accounting_test {

using namespace kez;

namespace {

const Date kSettle(15, 3, 2025);
const Date kMaturity(15, 6, 2030);

FixedRateBondPtr chn(Frequency f = Semiannual, double coupon = 0.04, const Date& maturity = kMaturity) {
    return boost::make_shared<FixedRateBond>(kSettle, maturity, f, coupon, INTEREST, Date(), 100.0,
                                             DayCounter(DayCounter::Act365Fixed));
}

boost::shared_ptr<FixedRateBond> amortising() {
    return boost::make_shared<AmortizingBond>(
        boost::make_shared<Calendar>(), Date(15, 1, 2025), Date(15, 1, 2027), Date(15, 1, 2025), Semiannual, 0.04,
        DayCounter(DayCounter::Act365Fixed), 100.0,
        std::vector<PrincipalEntry>{{Date(15, 1, 2026), 0.25}, {Date(15, 7, 2026), 0.25}}, std::vector<CouponReset>{},
        0, 0, true, false, false, false, Actual);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The instrument view

TEST(BondInstrument, AccrualIncomeOverTwoCouponPeriods) {
    const BondInstrument view(chn());
    // Accrual to the June coupon (92 of 182 days still to come at settlement), then 92 of the 183
    // days of the next period.
    EXPECT_NEAR(view.AccrualIncome(kSettle, Date(15, 9, 2025)), 184.0 / 182.0 + 184.0 / 183.0, 1e-12);
    EXPECT_NEAR(view.AccrualIncome(kSettle, Date(15, 9, 2025)), 2.01645349, 1e-8);
}

struct AccrualWindow {
    int bond; // 0 semiannual, 1 annual, 2 amortising
    Date from;
    Date to;
};

class AccrualIncomeClosedForm : public ::testing::TestWithParam<AccrualWindow> {};

// The closed form sums the same accruals the day-by-day rule does.
TEST_P(AccrualIncomeClosedForm, EqualsTheDayByDayRule) {
    const AccrualWindow w = GetParam();
    const BondInstrument view(w.bond == 0 ? chn() : w.bond == 1 ? chn(Annual) : amortising());
    EXPECT_NEAR(view.AccrualIncome(w.from, w.to), view.AccrualIncomeDayByDay(w.from, w.to), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Bonds, AccrualIncomeClosedForm,
    ::testing::Values(AccrualWindow{0, Date(15, 3, 2025), Date(15, 9, 2025)},
                      AccrualWindow{0, Date(1, 4, 2025), Date(10, 5, 2025)},   // inside one period
                      AccrualWindow{0, Date(15, 6, 2025), Date(15, 12, 2025)}, // from and to on coupon dates
                      AccrualWindow{0, Date(14, 6, 2025), Date(16, 6, 2025)},  // across one coupon date
                      AccrualWindow{0, Date(1, 1, 2025), Date(1, 1, 2026)},    // from before settlement
                      AccrualWindow{0, Date(1, 1, 2030), Date(1, 1, 2031)},    // to after maturity
                      AccrualWindow{1, Date(15, 3, 2025), Date(15, 3, 2027)},
                      AccrualWindow{2, Date(1, 3, 2025), Date(1, 3, 2026)},
                      AccrualWindow{2, Date(15, 1, 2025), Date(15, 1, 2027)}));

TEST(BondInstrument, EmptyWindowsAndCashFlows) {
    const BondInstrument view(chn());
    EXPECT_EQ(view.AccrualIncome(kSettle, kSettle), 0.0);
    EXPECT_EQ(view.AccrualIncome(Date(1, 7, 2030), Date(1, 8, 2030)), 0.0);

    const BondInstrument annual(chn(Annual, 0.05));
    EXPECT_DOUBLE_EQ(annual.CashFlowOn(kMaturity), -105.0);
    EXPECT_DOUBLE_EQ(annual.CashFlowOn(Date(15, 6, 2026)), -5.0);
    EXPECT_EQ(annual.CashFlowOn(Date(16, 6, 2026)), 0.0);
    // A single-payment bond pays its whole amount at maturity: 100 x (1 + 0.05 x 1).
    const BondInstrument once(boost::make_shared<FixedRateBond>(kSettle, Date(15, 3, 2026), Once, 0.05, BULLET, kSettle,
                                                                100.0, DayCounter(DayCounter::Act365Fixed)));
    EXPECT_NEAR(once.CashFlowOn(Date(15, 3, 2026)), -105.0, 1e-10);
    EXPECT_EQ(once.CashFlowOn(Date(15, 9, 2025)), 0.0);

    const BondInstrument amort(amortising());
    EXPECT_DOUBLE_EQ(amort.CashFlowOn(Date(15, 1, 2026)), -27.0);
    EXPECT_DOUBLE_EQ(amort.CashFlowOn(Date(15, 1, 2027)), -51.0);
    EXPECT_EQ(amort.CashFlowOn(Date(16, 1, 2026)), 0.0);

    // The yield of the bond re-settled at the date, from its clean price there.
    FixedRateBond later(Date(15, 9, 2025), kMaturity, Semiannual, 0.04, INTEREST, Date(), 100.0,
                        DayCounter(DayCounter::Act365Fixed));
    const double clean = later.CleanPriceFromYieldCHN(0.035, true, 0);
    EXPECT_NEAR(view.YieldFromCleanPrice(Date(15, 9, 2025), clean), 0.035, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// IFRS 9

struct ClassificationCase {
    const char* text;
    Ifrs9Classification expected;
};

class Ifrs9Texts : public ::testing::TestWithParam<ClassificationCase> {};

TEST_P(Ifrs9Texts, ReadTheClassification) {
    EXPECT_EQ(Ifrs9ClassificationFromString(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Bonds, Ifrs9Texts,
    ::testing::Values(ClassificationCase{"available for sale", FVOCI}, ClassificationCase{" htm ", AC},
                      ClassificationCase{"摊余成本", AC}, ClassificationCase{"摊余 成本", AC},
                      ClassificationCase{"fv tpl", FVTPL}, ClassificationCase{"交易性金融资产", FVTPL},
                      ClassificationCase{"Held-To-Maturity", AC}, ClassificationCase{"其他债权投资", FVOCI},
                      ClassificationCase{"FV-TPL", UNKNOWN}, ClassificationCase{"trading securities", UNKNOWN},
                      ClassificationCase{"amortised cost", UNKNOWN}, ClassificationCase{"", UNKNOWN},
                      ClassificationCase{" \t\n", UNKNOWN}, ClassificationCase{"\xff\xfe\x80", UNKNOWN}));

TEST(Ifrs9, NamesOfTheClassifications) {
    EXPECT_EQ(Ifrs9ClassificationToString(FVTPL), "FVTPL");
    EXPECT_EQ(Ifrs9ClassificationToString(FVOCI), "FVOCI");
    EXPECT_EQ(Ifrs9ClassificationToString(AC), "AC");
    EXPECT_EQ(Ifrs9ClassificationToString(7), "UNKNOWN");
}

TEST(Ifrs9, AmortisedCostSchedule) {
    auto bond = chn();
    const Date end(15, 9, 2025);
    // A fixed EIR of 5 % on 99 over 184 days, less the coupon accrued.
    const AmortizationResult r = bond->AmortizedCostSchedule(kSettle, end, 99.0, 0.05);
    const double income = 184.0 / 365.0 * 0.05 * 99.0;
    const double accrual = 184.0 / 182.0 + 184.0 / 183.0;
    EXPECT_NEAR(r.interestIncome, income, 1e-12);
    EXPECT_NEAR(r.couponAccrual, accrual, 1e-12);
    EXPECT_NEAR(r.amortizedCost, 99.0 + income - accrual, 1e-12);
    EXPECT_EQ(r.cashFlow, 0.0);
    EXPECT_EQ(r.eir, 0.05);
    // Solved EIR: the CHN yield of the bond settled at the start from the price as a clean price.
    const AmortizationResult solved = bond->AmortizedCostSchedule(kSettle, end, 99.0);
    EXPECT_NEAR(solved.eir, bond->YieldFromCleanPriceCHN(99.0, true), 1e-12);
    // A price of 0 earns on 100.
    EXPECT_NEAR(bond->AmortizedCostSchedule(kSettle, end, 0.0, 0.05).interestIncome, 184.0 / 365.0 * 0.05 * 100.0,
                1e-12);
    // At maturity the carrying amount is exactly par.
    ::testing::internal::CaptureStderr();
    const AmortizationResult last = bond->AmortizedCostSchedule(Date(15, 12, 2029), kMaturity, 99.5, 0.05);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(last.amortizedCost, 100.0);
    EXPECT_EQ(reported.rfind("Adjusted rounding error at maturity: ", 0), 0u) << reported;
    EXPECT_DOUBLE_EQ(last.cashFlow, -102.0);
    const AmortizationResult none = bond->AmortizedCostSchedule(kSettle, kSettle, 99.0, 0.05);
    EXPECT_EQ(none.amortizedCost, 0.0);
    EXPECT_EQ(bond->AmortizedCostSchedule(kSettle, Date(16, 6, 2030), 99.0, 0.05).amortizedCost, 0.0);
}

TEST(Ifrs9, BondAccountingByClassification) {
    auto bond = chn();
    BondAccountingInput in;
    in.bond = bond.get();
    in.startDate = kSettle;
    in.endDate = Date(16, 3, 2025);
    in.averageCost = in.amortizedCostBalance = in.previousCleanPrice = 100.5;
    in.cleanPrice = 101.0;
    in.positionFace = 1e6;
    in.dailyCouponAccrual = 100.0;
    in.classification = Ifrs9ClassificationFromString("fv tpl");
    const BondAccountingResult tpl = ComputeBondAccounting(in);
    EXPECT_NEAR(tpl.pnlImpact, 5100.0, 1e-8);
    EXPECT_NEAR(tpl.marketValue, 1.01e6, 1e-6);
    EXPECT_EQ(tpl.ociImpact, 0.0);

    in.classification = AC;
    const BondAccountingResult ac = ComputeBondAccounting(in);
    EXPECT_NEAR(ac.pnlImpact, ac.interestIncome, 1e-12);
    EXPECT_NEAR(ac.interestIncome, 1e4 * ac.summary.interestIncome, 1e-8);

    // FVOCI with the clean prices on the amortised cost at both dates: nothing goes to OCI.
    in.classification = FVOCI;
    in.cleanPrice = ac.amortizedCostPer100;
    const BondAccountingResult oci = ComputeBondAccounting(in);
    EXPECT_NEAR(oci.ociImpact, 0.0, 1e-8);
    EXPECT_NEAR(oci.accountingPnl, oci.interestIncome, 1e-8);

    in.classification = UNKNOWN;
    const BondAccountingResult unknown = ComputeBondAccounting(in);
    EXPECT_EQ(unknown.pnlImpact, 0.0);
    EXPECT_NEAR(unknown.fairValueChange, 0.0, 0.0);
    // Without a face the amounts stay per 100.
    in.classification = FVTPL;
    in.cleanPrice = 101.0;
    in.positionFace = 0.0;
    EXPECT_NEAR(ComputeBondAccounting(in).pnlImpact, 0.5 + 100.0, 1e-12);
}

}  // namespace bond_accounting_test
}  // namespace
