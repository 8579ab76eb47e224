#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "CreditFixtures.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace repurchase_product_test {

using namespace kez;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::flatDiscount;

namespace {

const Date kValue(3, 2, 2025);
const Date kStart(2, 1, 2025);
const Date kEnd(2, 4, 2025); // a Wednesday
const double kRate = 0.02;
const double kCapital = 1e6;
const double kDirty = 101.5;
const Calendar kWeekends;
const DayCounter kAct360(DayCounter::Act360);

RepurchaseProduct repo(int kind, int method, double haircut, const BondPtr& bond = BondPtr(),
                       const Date& value = kValue, const Date& start = kStart, const Date& end = kEnd,
                       double rate = kRate) {
    return RepurchaseProduct(value, start, end, rate, 0.04, kAct360, kCapital, method, haircut, bond, kDirty, kind,
                             kWeekends, 0);
}

// A semiannual 4 % bond settled on the given date, paying on the 15th of March and September.
BondPtr bond(const Date& settle = Date(1, 12, 2024), const Date& maturity = Date(15, 3, 2030)) {
    return boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), settle, maturity, Semiannual, 0.04,
                                             DayCounter(DayCounter::ActActICMA));
}

} // namespace

TEST(RepurchaseProduct, RepoOnDirtyValueWithPercentageHaircut) {
    const RepurchaseProduct r = repo(0, 2, 95.0);
    const double start = 0.95 * 1'015'000.0; // 95 % of the dirty value of the face
    EXPECT_NEAR(r.StartNominal(), 964250.0, 1e-6);
    EXPECT_NEAR(r.StartNominal(), start, 1e-6);
    EXPECT_NEAR(r.EndNominal(), start * (1.0 + 0.02 * 90.0 / 360.0), 1e-6); // 969071.25
    EXPECT_NEAR(r.EndNominal(), 969071.25, 1e-6);
    EXPECT_NEAR(r.Interest(), 4821.25, 1e-6);
    EXPECT_NEAR(r.Accrual(), start * 0.02 * 32.0 / 360.0, 1e-6); // 1714.2222
    EXPECT_NEAR(r.Accrual(), 1714.2222, 1e-4);
    // The price on a curve is the end cash on the curve's discount factor to the end date (the start
    // cash changed hands before the curve's date); without a curve it is NPV, the start cash with its
    // accrual.
    const auto c5 = flatDiscount(kValue, 0.05);
    EXPECT_NEAR(r.Price(c5), 969071.25 * c5->DiscountFactor(kEnd), 1e-6);
    EXPECT_LT(r.Price(c5), r.Price(flatDiscount(kValue, -0.01)));
    EXPECT_DOUBLE_EQ(r.Price(boost::shared_ptr<YieldCurve>()), r.NPV());
    RepurchaseProduct copy = r;
    EXPECT_DOUBLE_EQ(copy.Price(c5, nullptr, nullptr, nullptr, 0.0), r.Price(c5));
    EXPECT_DOUBLE_EQ(r.NPV(), r.StartNominal() + r.Accrual());
    EXPECT_EQ(r.className(true), "RepurchaseProduct");
    EXPECT_EQ(r.className(false), "class kez::RepurchaseProduct");
    EXPECT_TRUE(r.GetTypeInfo() == typeid(RepurchaseProduct));
}

struct KindCase {
    const char* name;
    int kind;
    int method;
    double haircut;
    double start;  // expected start cash
    double sign;   // of accrual, interest and end cash
};

class RepurchaseKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(RepurchaseKinds, StartCashAndSigns) {
    const KindCase& c = GetParam();
    const RepurchaseProduct r = repo(c.kind, c.method, c.haircut);
    EXPECT_NEAR(r.StartNominal(), c.start, 1e-6);
    EXPECT_NEAR(r.EndNominal(), c.sign * c.start * (1.0 + 0.02 * 0.25), 1e-6);
    EXPECT_NEAR(r.Interest(), c.sign * c.start * 0.02 * 0.25, 1e-6);
    EXPECT_NEAR(r.Accrual(), c.sign * c.start * 0.02 * 32.0 / 360.0, 1e-6);
    EXPECT_NEAR(r.NPV(), r.StartNominal() + r.Accrual(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndHaircuts, RepurchaseKinds,
    ::testing::Values(KindCase{"repoAmountOff", 0, 1, 1000.0, 1'015'000.0 - 1000.0, 1.0},
                      KindCase{"reverseAmountOn", 1, 1, 1000.0, 1'015'000.0 + 1000.0, 1.0},
                      KindCase{"sellBuyBackAmountOn", 2, 1, 1000.0, 1'015'000.0 + 1000.0, 1.0},
                      KindCase{"buySellBackAmountOff", 3, 1, 1000.0, 1'015'000.0 - 1000.0, 1.0},
                      KindCase{"percentAdded", 0, 3, 2.0, 1'015'000.0 * 1.02, 1.0},
                      KindCase{"grossedUp", 1, 4, 2.0, 1'015'000.0 / 0.98, 1.0},
                      KindCase{"noHaircut", 0, 7, 50.0, 1'015'000.0, 1.0},
                      // On the face amount, whatever the dirty price, with signs reversed.
                      KindCase{"cashOnFace", 4, 0, 0.0, kCapital, -1.0},
                      KindCase{"cashOnFaceAmountOn", 5, 1, 1000.0, kCapital + 1000.0, -1.0}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(RepurchaseProduct, InterimCouponsGrownToTheEndLowerTheEndCash) {
    // The 15 March 2025 coupon (a Saturday, paid unadjusted) falls inside the term: 2 % of the face,
    // grown at 2 % over the 18 days to 2 April.
    const double grown = 0.04 / 2.0 * (1.0 + 0.02 * 18.0 / 360.0) * kCapital;
    const RepurchaseProduct plain = repo(0, 2, 95.0, bond());
    for (int kind : {2, 3}) {
        const RepurchaseProduct r = repo(kind, 2, 95.0, bond());
        EXPECT_NEAR(r.EndNominal(), plain.EndNominal() - grown, 1e-6) << kind;
        EXPECT_DOUBLE_EQ(r.Accrual(), plain.Accrual());
    }
    // Kinds 0 and 1 and a repo without bond take no coupon.
    EXPECT_NEAR(repo(0, 2, 95.0).EndNominal(), plain.EndNominal(), 1e-9);
    EXPECT_NEAR(repo(3, 2, 95.0).EndNominal(), plain.EndNominal(), 1e-9);
    // A coupon on the start date is not counted, one on the end date is (grown over no days).
    const Date march15(15, 3, 2025), june15(15, 6, 2025);
    EXPECT_NEAR(repo(3, 2, 95.0, bond(), kValue, march15, june15).EndNominal(),
                repo(0, 2, 95.0, bond(), kValue, march15, june15).EndNominal(), 1e-9);
    const Date september15(15, 9, 2025); // a Monday
    EXPECT_NEAR(repo(3, 2, 95.0, bond(), kValue, june15, september15).EndNominal(),
                repo(0, 2, 95.0, bond(), kValue, june15, september15).EndNominal() - 0.02 * kCapital, 1e-6);
}

TEST(RepurchaseProduct, TheBondsSettlementDateIsNoCoupon) {
    // The bond settles inside the term and pays nothing until September: no coupon to reinvest.
    const BondPtr lateSettled = bond(Date(1, 4, 2025));
    EXPECT_NEAR(repo(3, 2, 95.0, lateSettled).EndNominal(), repo(0, 2, 95.0).EndNominal(), 1e-9);
}

TEST(RepurchaseProduct, AccrualAroundTheTerm) {
    // Before the start: nothing accrued.
    EXPECT_DOUBLE_EQ(repo(0, 2, 95.0, BondPtr(), Date(20, 12, 2024)).Accrual(), 0.0);
    // A value date on a Saturday accrues to the Monday after it.
    EXPECT_DOUBLE_EQ(repo(0, 2, 95.0, BondPtr(), Date(1, 2, 2025)).Accrual(), repo(0, 2, 95.0).Accrual());
    // On the end date the start cash is back in the accrual; the signs turn for kinds 4 and 5.
    const RepurchaseProduct atEnd = repo(0, 2, 95.0, BondPtr(), kEnd);
    EXPECT_NEAR(atEnd.Accrual(), 964250.0 * (1.0 + 0.02 * 0.25), 1e-6);
    const RepurchaseProduct cashAtEnd = repo(4, 0, 0.0, BondPtr(), kEnd);
    EXPECT_NEAR(cashAtEnd.Accrual(), -kCapital * (1.0 + 0.02 * 0.25), 1e-6);
    // An end on a weekend runs to the Monday: 2025-04-05 is a Saturday, 92 days from the start.
    const RepurchaseProduct weekendEnd = repo(0, 2, 95.0, BondPtr(), kValue, kStart, Date(5, 4, 2025));
    EXPECT_EQ(weekendEnd.m_adjustedEndDate, Date(7, 4, 2025));
    EXPECT_NEAR(weekendEnd.Interest(), 964250.0 * 0.02 * 95.0 / 360.0, 1e-6);
    // Negative rates and NaN carry through.
    EXPECT_NEAR(repo(0, 2, 95.0, BondPtr(), kValue, kStart, kEnd, -0.01).Interest(), -964250.0 * 0.0025, 1e-6);
    EXPECT_TRUE(std::isnan(repo(0, 2, 95.0, BondPtr(), kValue, kStart, kEnd, std::nan("")).NPV()));
}

TEST(RepurchaseProduct, CloneSharesTheBondAndKeepsTheFigures) {
    const BondPtr b = bond();
    const RepurchaseProduct r = repo(3, 2, 95.0, b);
    const RepurchaseProductPtr copy = r.clone();
    EXPECT_EQ(copy->UnderlyingBond(), b);
    EXPECT_DOUBLE_EQ(copy->EndNominal(), r.EndNominal());
    EXPECT_DOUBLE_EQ(copy->NPV(), r.NPV());
    EXPECT_EQ(copy->className(true), "RepurchaseProduct");
}

TEST(RepurchaseProduct, BadTerms) {
    for (int kind : {-1, 6, 100})
        EXPECT_EQ(errorMessage([&] { repo(kind, 1, 1000.0); }), "Repo type must be 0 to 5") << kind;
    EXPECT_EQ(bareText([] { repo(0, 2, 95.0, BondPtr(), Date()); }), "Can't adjust a null date");
    EXPECT_EQ(bareText([] { repo(0, 2, 95.0, BondPtr(), kValue, kStart, Date()); }), "Can't adjust a null date");
    // A bond with no coupon frequency paying inside the term cannot have its coupons reinvested.
    const auto once = boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), Date(1, 12, 2024),
                                                        Date(15, 3, 2025), Semiannual, 0.04,
                                                        DayCounter(DayCounter::ActActICMA));
    once->m_frequency = Once;
    EXPECT_NE(errorMessage([&] { repo(3, 2, 95.0, once); }).find("no coupon frequency"), std::string::npos);
    EXPECT_NO_THROW(repo(0, 2, 95.0, once));
}

}  // namespace repurchase_product_test
}  // namespace
