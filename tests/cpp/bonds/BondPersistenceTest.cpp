// The stored forms of cash-flow strips and fixed-rate, amortising and ABS bonds: keys, tree layout, round trips that
// answer as before saving, and bad documents that leave the target as it was.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <functional>
#include <string>
#include <vector>

#include "CreditFixtures.hpp"
#include "PersistenceFixtures.hpp"
#include "kez/bonds/ABSTranche.hpp"
#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/CashFlowStrip.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/persistence/Persistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bond_persistence_test {

namespace {

using boost::property_tree::ptree;
using namespace kez;
using kez_test::flatDiscount;
using kez_test::thrownText;
using Texts = std::vector<std::string>;

using kez_test::Form;
using kez_test::formName;
using kez_test::namesOf;
using kez_test::reload;
using kez_test::roundTrip;

// Builds a store catalogue name from the running test's name, so that tests sharing
// GlobalObjectStore don't meet each other's objects. In StoredCalendarComesBackShared,
// catalogue("c") gives "BP_StoredCalendarComesBackShared_c". It has to be called from inside a
// running test, since gtest returns a null test info elsewhere.
std::string catalogue(const char* name) {
    return std::string("BP_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// This is a coupon date of the ten-year bond, which pays on 15 March and 15 September. The
// hand-checked price relies on that: whole periods to each coupon and an accrued interest of
// exactly zero.
const Date kSettle(15, 3, 2025);

// Both holidays fall on a Monday, so it takes the holiday list itself, and no weekend rule, to
// close them. A calendar that lost its list on the way through a document therefore answers
// differently for 15 September 2025. Each call returns a new object, which keeps the pointer
// comparisons in the tests meaningful.
boost::shared_ptr<Calendar> holidayCalendar() {
    auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(15, 9, 2025), Date(16, 3, 2026)});
    return calendar;
}

// The 10-year semiannual bond of the benchmarks: ActActICMA, a calendar with holidays.
FixedRateBondPtr tenYear() {
    // Half-yearly dates from 2025-09-15 to 2035-03-15 make 20 coupons of 100 * 0.035 / 2 = 1.75.
    // The key, hand-check and bad-input tests depend on these terms, the count of 20 and the last
    // date included, so a change here has to be carried into them.
    return boost::make_shared<FixedRateBond>(holidayCalendar(), kSettle, Date(15, 3, 2035), Semiannual, 0.035,
                                             DayCounter(DayCounter::ActActICMA));
}

// The general form with everything set: ex-coupon days, face, rounders, issue, first-coupon and
// call dates, day-count accruals and a business-day roll.
FixedRateBondPtr everythingSet() {
    // The five rounders differ from one another in direction, precision or both, so two that
    // changed places in a document would not pass for each other.
    auto r = [](Rounder::Direction d, int p) { return boost::make_shared<Rounder>(d, p); };
    return boost::make_shared<FixedRateBond>(
        holidayCalendar(), Date(10, 4, 2025), Date(30, 6, 2031), Quarterly, 0.0275, DayCounter(DayCounter::Act360), 7,
        1000.0, Date(31, 3, 2025), Date(31, 3, 2031), "Issuer A", r(Rounder::NEAREST, 6), r(Rounder::NEAREST, 5),
        r(Rounder::FLOOR, 8), r(Rounder::NEAREST, 4), r(Rounder::NONE, 0), Date(), Date(30, 6, 2025),
        Date(30, 6, 2029), false, false, false, true, ModifiedFollowing);
}

// Uses the constructor without a calendar, which takes the coupon type, value date and issue
// price. Settlement on 20 May 2025 lies 181 days after 20 November 2024, so the accrued-interest
// questions are put in the middle of an annual period and not on a coupon date.
FixedRateBondPtr chnBond(BondCouponType type, double coupon, double issuePrice, const Date& valueDate) {
    return boost::make_shared<FixedRateBond>(Date(20, 5, 2025), Date(20, 11, 2027), Annual, coupon, type, valueDate,
                                             issuePrice, DayCounter(DayCounter::Act365Fixed));
}

// The case holds a function and not a bond, so each test builds fresh objects when it runs and can
// change them without touching another test. The name becomes part of the gtest name, so it has to
// be unique in the table and made of letters and digits.
struct BondCase {
    const char* name;
    std::function<FixedRateBondPtr()> make;
};

const BondCase kBonds[] = {
    {"TenYearSemiannual", tenYear},
    {"EverythingSet", everythingSet},
    {"ChnCoupon", [] { return chnBond(INTEREST, 0.031, 100.0, Date()); }},
    {"Bullet", [] { return chnBond(BULLET, 0.028, 100.0, Date(20, 11, 2024)); }},
    {"Discount", [] { return chnBond(DISCOUNT, 0.0, 94.5, Date(20, 11, 2024)); }},
    {"Matured",
     [] {
         // Maturity (1 January 2025) comes before settlement (20 May 2025). Questions that such a
         // bond refuses still count: the text of the refusal has to be the same after the round
         // trip.
         return boost::make_shared<FixedRateBond>(Date(20, 5, 2025), Date(1, 1, 2025), Annual, 0.03, INTEREST, Date(),
                                                  100.0, DayCounter(DayCounter::Act365Fixed));
     }},
    {"FirstDates",
     [] {
         // A settlement at the start of 1901 exercises the early end of the dates, where a date's
         // text or serial number would be likeliest to go wrong.
         return boost::make_shared<FixedRateBond>(holidayCalendar(), Date(1, 1, 1901), Date(1, 1, 1911), Annual, 0.05,
                                                  DayCounter(DayCounter::Act365Fixed));
     }},
    {"LastDates",
     [] {
         // Maturity is the same day that curveFor takes as its last pillar, so this case takes the
         // short branch there. The negative coupon also sends a minus sign through the stored
         // coupon and flows.
         return boost::make_shared<FixedRateBond>(holidayCalendar(), Date(31, 12, 2189), Date(31, 12, 2199), Quarterly,
                                                  -0.004, DayCounter(DayCounter::ActActICMA));
     }},
};

// A flat 3 % curve from the bond's settlement whose pillar stays inside the date range.
YieldCurvePtr curveFor(const FixedRateBond& bond) {
    const Date last(31, 12, 2199);
    // Ten thousand days is a little over 27 years. A bond settled in 2025 gets a pillar in 2052,
    // while one settled on 2189-12-31 has 3652 days left and gets the last date itself. Adding
    // 10000 days there would run past 2199-12-31.
    const Date pillar = last.SerialNumber() - bond.m_settlement.SerialNumber() < 10000 ? last : bond.m_settlement + 10000;
    return flatDiscount(bond.m_settlement, 0.03, {pillar});
}

// An answer as text: the number, or the text of the failure, so that a bond that refused a
// question before saving must refuse it the same way after.
template <typename F>
std::string answer(F&& ask) {
    // The conversion to text stays inside the try block, so a failure in either the question or
    // the conversion becomes part of the answer.
    try {
        return NumberToText(ask());
    } catch (...) {
        // The bare throw passes the exception being handled on to thrownText, which turns it into
        // text. It works only while this handler is active; with no exception in flight it would
        // end the program. The "failed: " prefix keeps a refusal from being mistaken for a number.
        return "failed: " + thrownText([] { throw; });
    }
}

// What a user asks of a bond; each answer must be the same after a round trip.
void expectSameAnswers(FixedRateBond& before, FixedRateBond& after) {
    // Compares the two bonds in three ways: stored members directly, questions through answer() so
    // that refusals can match too, and the lists of dates and flows. The bonds are taken as
    // non-const because the questions are put through non-const references.
    EXPECT_EQ(after.m_couponType, before.m_couponType);
    EXPECT_EQ(after.m_issuePrice, before.m_issuePrice);
    EXPECT_EQ(after.m_valueDate, before.m_valueDate);
    using Ask = std::function<double(FixedRateBond&)>;
    // Each question reads the settlement, maturity and curve from the bond it is given, not from
    // the other one. A restored bond with a wrong settlement is thus asked on its own wrong date,
    // and the difference shows in the answer.
    const std::pair<const char*, Ask> questions[] = {
        {"DirtyPrice", [](FixedRateBond& b) { return b.DirtyPrice(0.032); }},
        {"CleanPrice", [](FixedRateBond& b) { return b.CleanPrice(0.032); }},
        {"AccruedInterest", [](FixedRateBond& b) { return b.AccruedInterest(); }},
        {"AccruedDays", [](FixedRateBond& b) { return b.AccruedDays(); }},
        {"PriceCHN", [](FixedRateBond& b) { return b.PriceCHN(0.032); }},
        {"AccruedInterestCHN", [](FixedRateBond& b) { return b.AccruedInterestCHN(); }},
        {"YieldCHN", [](FixedRateBond& b) { return b.YieldFromDirtyPriceCHN(101.0, true); }},
        {"PaidInterest", [](FixedRateBond& b) { return b.ActualPaidInterest(b.m_settlement, b.m_maturity); }},
        {"Price", [](FixedRateBond& b) { return b.Price(curveFor(b)); }},
    };
    for (const auto& [name, ask] : questions)
        EXPECT_EQ(answer([&] { return ask(after); }), answer([&] { return ask(before); })) << name;
    // From here on the calls are not wrapped in answer(), so an exception fails the test outright.
    // A bond added to kBonds may refuse the questions above, but it has to be able to list its
    // dates, payments and cash flows.
    EXPECT_EQ(after.PaymentDates().Dates(), before.PaymentDates().Dates());
    EXPECT_EQ(after.Payments(), before.Payments());
    // One curve serves both bonds here, unlike in the Price question, so the rows can differ only
    // through the bonds themselves.
    const auto curve = curveFor(before);
    EXPECT_EQ(after.CashFlows(curve, YieldCurvePtr()).rows, before.CashFlows(curve, YieldCurvePtr()).rows);
    EXPECT_EQ(after.m_issuer, before.m_issuer);
    EXPECT_EQ(after.m_exInterestDays, before.m_exInterestDays);
    EXPECT_EQ(after.m_nextCallDate, before.m_nextCallDate);
    // The rounders and the calendar are dereferenced without a check, so both bonds need to have
    // them set before this function is called.
    EXPECT_EQ(after.m_cleanPriceRounder->m_precision, before.m_cleanPriceRounder->m_precision);
    EXPECT_EQ(after.m_accruedInterestRounder->m_direction, before.m_accruedInterestRounder->m_direction);
    EXPECT_NE(after.m_cleanPriceRounder, before.m_cleanPriceRounder); // a rounder of its own
    EXPECT_EQ(after.m_calendar->IsBusinessDay(Date(15, 9, 2025)), before.m_calendar->IsBusinessDay(Date(15, 9, 2025)));
}

} // namespace

// --- cash-flow strip --------------------------------------------------------------------------

TEST(CashFlowStripPersistence, ThreeFlowsWriteSixTextsAndReadBackInOrder) {
    // The strip is written as a flat run of date and amount pairs, so n flows give 2n texts. The
    // amounts are sums of powers of two (1.75, -0.125, 101.75), which a double holds exactly, so
    // comparing with == asks nothing of rounding.
    CashFlowStrip strip;
    strip.Add(DatedAmount(Date(1, 7, 2026), 1.75));
    strip.Add(DatedAmount(Date(1, 1, 2026), -0.125)); // stored order, not date order
    strip.Add(DatedAmount(Date(1, 1, 2027), 101.75));
    strip.m_discBaseCurveKey = "EUR.DISC";
    const FlatMap map = saveToMap(strip);
    EXPECT_EQ(map.at("st:m_strip"), (Texts{"2026-07-01", "1.75", "2026-01-01", "-0.125", "2027-01-01", "101.75"}));
    EXPECT_EQ(map.at("st:m_discBaseCurveKey"), Texts{"EUR.DISC"});
    // A base part is stored under the prefix of the object around it plus its own: "st" and "po"
    // give "st_po". The bond keys further down are built by the same nesting.
    EXPECT_EQ(map.count("st_po:m_currency"), 1u);
    for (Form form : {Form::Map, Form::Tree}) {
        const auto back = roundTrip(strip, form);
        // The assertion stops the test when the size is wrong; the loop below would otherwise
        // index past the end of a shorter strip.
        ASSERT_EQ(back->Size(), 3u) << formName(form);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ((*back)[i].GetDate(), strip[i].GetDate());
            EXPECT_EQ((*back)[i].GetAmount(), strip[i].GetAmount());
        }
        EXPECT_EQ(back->m_discBaseCurveKey, "EUR.DISC");
    }
    // In the tree the base members come first and carry no prefix, followed by the strip's own two
    // members.
    const ptree tree = saveToPtree(strip);
    EXPECT_EQ(namesOf(tree), (Texts{"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData",
                                    "m_strip", "m_discBaseCurveKey"}));
    // Each flow is a child named by its date, in stored order, so the names alone show that
    // writing did not sort them.
    EXPECT_EQ(namesOf(tree.get_child("m_strip")), (Texts{"2026-07-01", "2026-01-01", "2027-01-01"}));
}

// Flows are keyed by date in the tree, and a property tree allows several children of one name.
// Reading has to walk the children in turn: a lookup by name would find the first flow, 2.0, and
// lose 100.0 and -3.0. The map form has no such names, so the tree is the form to test.
TEST(CashFlowStripPersistence, FlowsOnOneDateAllComeBackFromTheTree) {
    CashFlowStrip strip;
    strip.Add(DatedAmount(Date(1, 7, 2026), 2.0));
    strip.Add(DatedAmount(Date(1, 7, 2026), 100.0));
    strip.Add(DatedAmount(Date(1, 7, 2026), -3.0));
    const auto back = roundTrip(strip, Form::Tree);
    ASSERT_EQ(back->Size(), 3u);
    EXPECT_EQ((*back)[0].GetAmount(), 2.0);
    EXPECT_EQ((*back)[1].GetAmount(), 100.0);
    EXPECT_EQ((*back)[2].GetAmount(), -3.0);
}

// Two cases that must stay apart: a key that is present with no texts means a strip without flows
// and clears the target, while an absent key leaves the target's flows alone.
TEST(CashFlowStripPersistence, EmptyStripEmptiesAndAbsentKeyKeeps) {
    CashFlowStrip empty;
    EXPECT_EQ(saveToMap(empty).at("st:m_strip"), Texts{});
    CashFlowStrip target;
    target.Add(DatedAmount(Date(1, 7, 2026), 2.0));
    loadFromMap(target, saveToMap(empty));
    EXPECT_TRUE(target.Empty());

    target.Add(DatedAmount(Date(1, 7, 2026), 2.0));
    // This map holds nothing but the curve key, so the flow added above has to survive while the
    // key is replaced.
    loadFromMap(target, FlatMap{{"st:m_discBaseCurveKey", {"USD.DISC"}}});
    EXPECT_EQ(target.Size(), 1u);
    EXPECT_EQ(target.m_discBaseCurveKey, "USD.DISC");
}

// --- fixed-rate bond: keys and layout ---------------------------------------------------------

TEST(FixedRateBondPersistence, EmptyPrefixWritesUnderFb) {
    const auto bond = tenYear();
    const FlatMap map = saveToMap(*bond);
    // The list is checked by presence, so an additional key in the map would not fail this test,
    // but a renamed or dropped one would. The prefixes nest: "fb_ci_po" is the base part of a base
    // part of the bond.
    Texts expected = {"fb:m_settlement", "fb:m_redemptionCashFlow", "fb_st:m_strip", "fb_st:m_discBaseCurveKey",
                      "fb_st_po:m_currency", "fb_ci:m_label", "fb_ci:m_risktype", "fb_ci:m_tenor",
                      "fb_ci_po:m_currency"};
    // The four schedules and five rounders are numbered from 1 under the bond's prefix, such as
    // "fb_s1:m_dates" and "fb_r5:m_precision". Documents already saved depend on these numbers, so
    // reordering them would read one member's values into another.
    for (const char* s : {"_s1", "_s2", "_s3", "_s4"}) expected.push_back(std::string("fb") + s + ":m_dates");
    for (const char* r : {"_r1", "_r2", "_r3", "_r4", "_r5"}) {
        expected.push_back(std::string("fb") + r + ":m_direction");
        expected.push_back(std::string("fb") + r + ":m_precision");
    }
    for (const char* own :
         {"m_issuer", "m_maturity", "m_unadjustedMaturity", "m_prevCpnDate", "m_lastCpnDate", "m_issueDate",
          "m_firstCouponDate", "m_nextCallDate", "m_coupon", "m_faceValue", "m_dirtyPriceForNewton",
          "m_ZeroRateSpread", "m_exInterestDays", "m_isExInterestDays", "m_EndToEnd", "m_ApplyDayCount",
          "m_indexationToObjectReport", "m_dayCounter", "m_frequency", "m_couponType", "m_issuePrice",
          "m_valueDate", "m_unadjustedPrevCpnDate"})
        expected.push_back(std::string("fb:") + own);
    for (const auto& key : expected) EXPECT_EQ(map.count(key), 1u) << key;
    // The calendar is inline (the store does not hold it), under its member prefix.
    EXPECT_TRUE(std::any_of(map.begin(), map.end(), [](const auto& e) { return e.first.rfind("fb_ca:", 0) == 0; }));
    EXPECT_EQ(map.at("fb:m_settlement"), Texts{"2025-03-15"});
    // The redemption is one date and one amount under a single key. The tree form holds the same
    // two values as children named "0" and "1".
    EXPECT_EQ(map.at("fb:m_redemptionCashFlow"), (Texts{"2035-03-15", "100"}));
    EXPECT_EQ(map.at("fb:m_frequency"), Texts{FrequencyToString(Semiannual)});
    EXPECT_EQ(map.at("fb:m_isExInterestDays"), Texts{"N"});
    // A null previous coupon date is the empty text.
    EXPECT_EQ(map.at("fb:m_prevCpnDate"), Texts{""});
    // Twice the coupon dates' count in the strip: one date and one amount each.
    EXPECT_EQ(map.at("fb_st:m_strip").size(), 2 * bond->m_interestCashFlows.Size());

    // A given prefix takes the place of "fb" throughout, nested parts included. The list is a
    // temporary that lives until the end of this statement, long enough for the one call that uses
    // it.
    const FlatMap prefixed = bond->toMap(*boost::make_shared<WrittenObjectList>(), "bk");
    EXPECT_EQ(prefixed.count("bk:m_settlement"), 1u);
    EXPECT_EQ(prefixed.count("bk_s1:m_dates"), 1u);
    EXPECT_EQ(prefixed.count("fb:m_settlement"), 0u);
}

TEST(FixedRateBondPersistence, TreeChildrenInStoredOrder) {
    // The names are compared as an ordered list, so moving, adding or dropping a member in the
    // tree fails here. The parts inherited by the bond come first and are laid flat among its own
    // members, not nested.
    const ptree tree = saveToPtree(*tenYear());
    const Texts expected = {"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData", "m_label",
                            "m_risktype", "m_tenor", "m_paymentSchedule", "m_calculationStartSchedule",
                            "m_calculationEndSchedule", "m_unadjustedEndSchedule", "m_interestCashFlows",
                            "m_calendar", "m_redemptionCashFlow", "m_issuer", "m_coupon", "m_faceValue",
                            "m_dirtyPriceForNewton", "m_ZeroRateSpread", "m_exInterestDays", "m_settlement",
                            "m_maturity", "m_unadjustedMaturity", "m_prevCpnDate", "m_lastCpnDate", "m_issueDate",
                            "m_firstCouponDate", "m_nextCallDate", "m_dayCounter", "m_frequency",
                            "m_isExInterestDays", "m_EndToEnd", "m_ApplyDayCount", "m_indexationToObjectReport",
                            "m_dirtyPriceRounder", "m_cleanPriceRounder", "m_accruedInterestRounder",
                            "m_cashFlowsRounder", "m_redemptionRounder", "m_couponType", "m_issuePrice",
                            "m_valueDate", "m_unadjustedPrevCpnDate"};
    EXPECT_EQ(namesOf(tree), expected);
    EXPECT_EQ(namesOf(tree.get_child("m_redemptionCashFlow")), (Texts{"0", "1"}));
    EXPECT_EQ(namesOf(tree.get_child("m_dirtyPriceRounder")), (Texts{"m_direction", "m_precision"}));
    // A calendar that is not in the object store is written as its class and members alone. One
    // that is stored gets a catalogue and a handle as well, as the shared-calendar test shows.
    EXPECT_EQ(namesOf(tree.get_child("m_calendar")), (Texts{"class", "members"}));
    // The two forms spell a flag differently: "false" here, "N" in the flat map. Reading has to
    // follow the form being read.
    EXPECT_EQ(tree.get<std::string>("m_isExInterestDays"), "false");
}

// --- fixed-rate bond: round trips -------------------------------------------------------------

class BondRoundTrip : public ::testing::TestWithParam<std::tuple<BondCase, Form>> {};

// Each bond is restored twice, into a new object and over a bond with other terms. The second pass
// catches members that a load forgets to write, which a new object could hide behind its defaults.
TEST_P(BondRoundTrip, RestoredBondAnswersAsBefore) {
    const auto& [bondCase, form] = GetParam();
    const auto bond = bondCase.make();
    const auto restored = roundTrip(*bond, form);
    expectSameAnswers(*bond, *restored);
    // Read again over a bond that already holds other terms: the same answers.
    auto other = tenYear();
    // The coupon type is set apart from what most of the cases hold, so a load that skipped it
    // would leave BULLET behind and fail the first comparison.
    other->m_couponType = BULLET;
    reload(*other, *bond, form);
    expectSameAnswers(*bond, *other);
}

// Eight bonds in two forms make 16 tests, each named by its bond and its form.
INSTANTIATE_TEST_SUITE_P(Bonds, BondRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kBonds), ::testing::Values(Form::Map, Form::Tree)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + formName(std::get<1>(info.param));
                         });

// The other round trips compare a bond with itself and would pass if both sides were wrong in the
// same way. This one sets the restored price against a sum worked out without the library.
TEST(FixedRateBondPersistence, HandCheckedTenYearPriceSurvives) {
    // 20 coupons of 1.75 from 2025-09-15 to 2035-03-15 on a settlement date that starts a
    // period: the dirty price at 3.2 % is the plain annuity sum (q = 1/1.016).
    double hand = 0.0;
    const double q = 1.0 / 1.016;
    for (int i = 1; i <= 20; ++i) hand += 1.75 * std::pow(q, i);
    // The face of 100 comes back with the twentieth coupon, so it is discounted by the same power
    // of q.
    hand += 100.0 * std::pow(q, 20);
    for (Form form : {Form::Map, Form::Tree}) {
        const auto restored = roundTrip(*tenYear(), form);
        EXPECT_NEAR(restored->DirtyPrice(0.032), hand, 1e-9) << formName(form);
        EXPECT_EQ(restored->AccruedInterest(), 0.0);
    }
}

// A bond keeps what its yield solve reads of its first period and settlement; terms read over a
// bond that has been priced and solved before must be priced on their own dates, not the old ones.
struct ReadOverCase {
    const char* name;
    Date settle, maturity;
    Frequency frequency;
    double hand; // dirty CHN price at 3.5 %, written out below
};

// Here w is the part of the first period still to run, and q the discount factor of one whole
// period. With w = 1 and 5 periods the powers are 1 to 5; with w = 184/365 and 10 periods they run
// from about 0.504 to 9.504. It needs at least one period, because the face is tied to the last
// coupon.
double annuity(int periods, double coupon, double q, double w) {
    // Σ coupon q^(w+i) for i < periods, and the face with the last coupon.
    double sum = 0.0;
    for (int i = 0; i < periods; ++i) sum += coupon * std::pow(q, w + i);
    return sum + 100.0 * std::pow(q, w + periods - 1);
}

class BondReadOver : public ::testing::TestWithParam<std::tuple<ReadOverCase, Form>> {};

TEST_P(BondReadOver, PricesAndSolvesOnTheTermsRead) {
    const auto& [c, form] = GetParam();
    const DayCounter icma(DayCounter::ActActICMA);
    auto target = boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), Date(2, 1, 2025), Date(2, 1, 2035),
                                                    Annual, 0.04, icma);
    // These two calls are part of the set-up and not just checks: they make the target price and
    // solve on its old terms first. Without them there would be nothing left over from the old
    // dates for the load to clear, and the test would prove little.
    const double before = target->dirtyPriceFromYieldCHN(0.035, true, 0, true);
    EXPECT_NEAR(target->YieldFromDirtyPriceCHN(before, true), 0.035, 1e-12);
    const auto source = boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), c.settle, c.maturity,
                                                          c.frequency, 0.04, icma);
    reload(*target, *source, form);
    // The expected value is the hand sum and not the source's own answer, so the target and source
    // cannot agree on a wrong price unnoticed.
    EXPECT_NEAR(target->dirtyPriceFromYieldCHN(0.035, true, 0, true), c.hand, 1e-9) << c.name;
    // The solve runs the other way, from the hand price back to 3.5 %. A first period left over
    // from the old terms would give another yield even if the price above were right.
    EXPECT_NEAR(target->YieldFromDirtyPriceCHN(c.hand, true), 0.035, 1e-10) << c.name;
    EXPECT_NEAR(target->DirtyPrice(0.035), source->DirtyPrice(0.035), 1e-12) << c.name;
}

// One period's discount factor at a yield of 3.5 %: a full year for the annual bonds, and half of
// it, 1.75 %, for the half-yearly one.
const double kQ1 = 1.0 / 1.035, kQ2 = 1.0 / 1.0175;

INSTANTIATE_TEST_SUITE_P(
    Bonds, BondReadOver,
    ::testing::Combine(
        ::testing::Values(
            // Settled on 2025-07-02: 184 of the 365 days of the period to 2026-01-02 are left, then
            // nine whole years of coupons of 4.
            ReadOverCase{"MidPeriod", Date(2, 7, 2025), Date(2, 1, 2035), Annual, annuity(10, 4.0, kQ1, 184.0 / 365.0)},
            // Twenty half-yearly coupons of 2 from a coupon date.
            ReadOverCase{"Semiannual", Date(2, 1, 2025), Date(2, 1, 2035), Semiannual, annuity(20, 2.0, kQ2, 1.0)},
            // Five annual coupons of 4.
            ReadOverCase{"ShorterLife", Date(2, 1, 2025), Date(2, 1, 2030), Annual, annuity(5, 4.0, kQ1, 1.0)}),
        ::testing::Values(Form::Map, Form::Tree)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + formName(std::get<1>(info.param)); });

// Sets one flag at a time and expects the other three to stay off. With all four equal, two flags
// stored under each other's keys would come back looking right; with a single one on, it would
// turn up in the wrong place.
TEST(FixedRateBondPersistence, FlagsComeBackIndependently) {
    bool FixedRateBond::*flags[] = {&FixedRateBond::m_isExInterestDays, &FixedRateBond::m_EndToEnd,
                                    &FixedRateBond::m_ApplyDayCount, &FixedRateBond::m_indexationToObjectReport};
    for (std::size_t on = 0; on < 4; ++on) {
        auto bond = tenYear();
        // The flags are reached through pointers to members, which need the bond itself and not
        // the smart pointer, hence the dereference before the operator.
        for (std::size_t k = 0; k < 4; ++k) (*bond).*flags[k] = k == on;
        for (Form form : {Form::Map, Form::Tree}) {
            const auto restored = roundTrip(*bond, form);
            for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ((*restored).*flags[k], k == on) << on << k << formName(form);
        }
    }
}

TEST(FixedRateBondPersistence, StoredCalendarComesBackShared) {
    // Follows a calendar kept in the object store through both forms. The tree load finds the
    // stored object again, while the flat load replaces it, so the order of the steps below
    // matters: the tree is checked while the original calendar is still in the store.
    const auto calendar = holidayCalendar();
    GlobalObjectStore->StoreObject("cal", calendar, catalogue("c"));
    auto bond = boost::make_shared<FixedRateBond>(calendar, kSettle, Date(15, 3, 2030), Semiannual, 0.03,
                                                  DayCounter(DayCounter::ActActICMA));
    const ptree tree = saveToPtree(*bond);
    EXPECT_EQ(namesOf(tree.get_child("m_calendar")), (Texts{"catalogue", "handle", "class", "members"}));
    const auto fromTree = roundTrip(*bond, Form::Tree);
    // The pointers are compared, not the holidays: an equal copy would not do, since the bond has
    // to share the object in the store.
    EXPECT_EQ(fromTree->m_calendar.get(), calendar.get());

    const FlatMap map = saveToMap(*bond);
    EXPECT_EQ(map.count("fb_ca:objinterface"), 1u);
    const auto fromMap = roundTrip(*bond, Form::Map);
    // A flat load puts the calendar it read in the store in place of the one saved.
    EXPECT_EQ(fromMap->m_calendar, GlobalObjectStore->get<Calendar>("cal", catalogue("c")));
    // The calendar that took the stored one's place still has to know its holidays, so the content
    // is checked as well as the identity.
    EXPECT_FALSE(fromMap->m_calendar->IsBusinessDay(Date(15, 9, 2025)));

    // Two bonds written in one save: the second refers to the first one's calendar, and both
    // read back sharing one.
    GlobalObjectStore->StoreObject("cal", calendar, catalogue("c"));
    // One list serves both writes, which is how the second bond learns that its calendar has
    // already been written and stores a reference to it. With a list for each bond, "b" would have
    // nothing to refer to.
    WrittenObjectList list;
    FlatMap both = bond->toMap(list, "a");
    mergeFlatMap(both, bond->toMap(list, "b"));
    EXPECT_EQ(both.count("b_ca:byreference"), 1u);
    FixedRateBond a, b;
    {
        // Reading mirrors writing: one list, with "a" read before "b" because the calendar is
        // written out under "a" and "b" holds a reference to it. The commit follows both reads, so
        // they complete together.
        WrittenObjectList readList;
        LoadScope scope(&readList);
        a.fromMap(both, readList, "a");
        b.fromMap(both, readList, "b");
        scope.commit();
    }
    EXPECT_EQ(a.m_calendar, b.m_calendar);
}

TEST(FixedRateBondPersistence, TreeWithoutCalendarKeepsTheCurrentOne) {
    ptree tree = saveToPtree(*tenYear());
    tree.erase("m_calendar");
    FixedRateBond target;
    // The calendar is the exception among the tree's members: it may be absent, and the target's
    // own stays in place. A missing coupon or interest strip is refused, as the bad-document cases
    // show.
    const auto before = target.m_calendar;
    loadFromPtree(target, tree);
    EXPECT_EQ(target.m_calendar, before);
}

TEST(FixedRateBondPersistence, DocumentWithoutTheNewKeysReadsAsBefore) {
    const auto bullet = chnBond(BULLET, 0.028, 100.0, Date(20, 11, 2024));
    FlatMap map = saveToMap(*bullet);
    // A document without these three keys still loads. The target is built by default, so the
    // values expected are a coupon type of 0, an issue price of 0 and a null value date, not the
    // terms of the bullet bond that was saved.
    for (const char* k : {"fb:m_couponType", "fb:m_issuePrice", "fb:m_valueDate"}) map.erase(k);
    FixedRateBond restored;
    loadFromMap(restored, map);
    EXPECT_EQ(static_cast<int>(restored.m_couponType), 0);
    EXPECT_EQ(restored.m_issuePrice, 0.0);
    EXPECT_TRUE(restored.m_valueDate.IsNull());
    // With them, the bullet bond's interest reads its value date again.
    FixedRateBond full;
    loadFromMap(full, saveToMap(*bullet));
    EXPECT_EQ(full.m_couponType, BULLET);
    EXPECT_EQ(full.m_valueDate, Date(20, 11, 2024));
    EXPECT_EQ(full.m_issuePrice, 100.0);
}

// --- bad documents ----------------------------------------------------------------------------

struct BadBond {
    // The spoil function is handed both stored forms and damages the one that its case loads. The
    // other stays whole and goes unused in that test.
    const char* name;
    Form form;
    std::function<void(FlatMap&, ptree&)> spoil;
    const char* expected; // a part of the failure's text: the key, or what is wrong
};

class BondBadInput : public ::testing::TestWithParam<BadBond> {};

// The document comes from everythingSet and the target from tenYear. They differ in settlement,
// maturity, frequency, coupon and calendar object, so a load that wrote some members before it
// failed would be seen in the checks at the end.
TEST_P(BondBadInput, FailsNamingTheKeyAndLeavesTheBondAsItWas) {
    const BadBond& c = GetParam();
    FlatMap map = saveToMap(*everythingSet());
    ptree tree = saveToPtree(*everythingSet());
    c.spoil(map, tree);
    auto target = tenYear();
    // The price and the calendar pointer are taken before the load. Afterwards they have to be
    // exactly equal, with no tolerance, since nothing in the bond may have been written.
    const double price = target->DirtyPrice(0.032);
    const auto calendar = target->m_calendar;
    const std::string text = c.form == Form::Map ? thrownText([&] { loadFromMap(*target, map); })
                                                 : thrownText([&] { loadFromPtree(*target, tree); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_EQ(target->DirtyPrice(0.032), price);
    EXPECT_EQ(target->m_settlement, kSettle);
    EXPECT_EQ(target->m_calendar, calendar);
    EXPECT_EQ(target->m_paymentSchedule.Dates().back(), Date(15, 3, 2035));
    EXPECT_EQ(target->m_interestCashFlows.Size(), 20u);
}

// Covers wrong counts, unreadable values, missing members and references that lead nowhere. The
// map cases are expected to name the full key with its prefix, and most of the tree cases just the
// member.
const BadBond kBadBonds[] = {
    {"MapShortRedemption", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_redemptionCashFlow"] = {"2031-06-30"}; },
     "invalid vector subscript (fb:m_redemptionCashFlow)"},
    {"MapEmptyKey", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_issuer"] = {}; },
     "invalid vector subscript (fb:m_issuer)"},
    {"MapBadDate", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_settlement"] = {"2025-13-40"}; }, "fb:m_settlement"},
    {"MapBadNumber", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_coupon"] = {"3%"}; }, "fb:m_coupon"},
    {"MapBadDays", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_exInterestDays"] = {"seven"}; }, "fb:m_exInterestDays"},
    // A stored short face would value the short as a long: refused as the constructors refuse it.
    {"MapNegativeFace", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_faceValue"] = {"-1000000"}; },
     "fb:m_faceValue (faceValue)"},
    {"MapBadDayCount", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_dayCounter"] = {"Act/999"}; }, "fb:m_dayCounter"},
    {"MapBadFrequency", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_frequency"] = {"now and then"}; },
     "fb:m_frequency"},
    {"MapBadPeriod", Form::Map, [](FlatMap& m, ptree&) { m["fb_ci:m_tenor"] = {"7Q"}; }, "fb_ci:m_tenor"},
    {"MapOddStrip", Form::Map,
     [](FlatMap& m, ptree&) {
         // Three texts make one whole pair and a date without an amount. The odd count has to be
         // refused; dropping the last date would lose a flow in silence.
         m["fb_st:m_strip"] = {"2026-01-01", "1", "2026-07-01"};
     },
     "invalid vector subscript (fb_st:m_strip)"},
    {"MapBadStripAmount", Form::Map,
     [](FlatMap& m, ptree&) {
         // The count is right here, so the failure has to come from reading the amount "x" as a
         // number.
         m["fb_st:m_strip"] = {"2026-01-01", "x"};
     },
     "fb_st:m_strip"},
    {"MapBadRounder", Form::Map, [](FlatMap& m, ptree&) { m["fb_r2:m_precision"] = {"five"}; }, "fb_r2:m_precision"},
    {"MapBadCouponType", Form::Map, [](FlatMap& m, ptree&) { m["fb:m_couponType"] = {"bullet"}; }, "fb:m_couponType"},
    {"MapUnknownHandle", Form::Map,
     [](FlatMap& m, ptree&) {
         // Removes the keys of the inline calendar, leaving the reference set below as the one
         // source for it. Erasing returns the next valid iterator, which is why the loop header
         // has no increment of its own.
         for (auto it = m.begin(); it != m.end();) it = it->first.rfind("fb_ca", 0) == 0 ? m.erase(it) : std::next(it);
         m["fb_ca:byreference"] = {"no such catalogue", "nohandle"};
     },
     "Member fb_ca: Handle 'nohandle' not found"},
    {"TreeMissingCoupon", Form::Tree, [](FlatMap&, ptree& t) { t.erase("m_coupon"); }, "m_coupon"},
    {"TreeMissingStrip", Form::Tree, [](FlatMap&, ptree& t) { t.erase("m_interestCashFlows"); }, "m_interestCashFlows"},
    {"TreeBadNumber", Form::Tree, [](FlatMap&, ptree& t) { t.put("m_faceValue", "lots"); }, "m_faceValue"},
    {"TreeNegativeFace", Form::Tree, [](FlatMap&, ptree& t) { t.put("m_faceValue", "-100"); },
     "m_faceValue (faceValue)"},
    {"TreeBadFlag", Form::Tree, [](FlatMap&, ptree& t) { t.put("m_EndToEnd", "maybe"); }, "m_EndToEnd"},
    {"TreeBadDays", Form::Tree, [](FlatMap&, ptree& t) { t.put("m_exInterestDays", "nan"); }, "m_exInterestDays"},
    {"TreeBadDate", Form::Tree, [](FlatMap&, ptree& t) { t.put("m_maturity", "31/02/2031"); }, "m_maturity"},
    {"TreeBadFrequency", Form::Tree, [](FlatMap&, ptree& t) { t.put("m_frequency", "often"); }, "m_frequency"},
    {"TreeShortRedemption", Form::Tree, [](FlatMap&, ptree& t) { t.get_child("m_redemptionCashFlow").erase("1"); },
     "m_redemptionCashFlow"},
    {"TreeBadStripDate", Form::Tree,
     [](FlatMap&, ptree& t) {
         // Adds one flow to an otherwise good strip, dated on a day that February 2026 doesn't
         // have. The flows ahead of it read well, so this also shows that they are not kept when a
         // later one fails.
         t.get_child("m_interestCashFlows.m_strip").push_back({"2026-02-30", ptree("1")});
     },
     "m_strip"},
    {"TreeBadRounder", Form::Tree, [](FlatMap&, ptree& t) { t.put("m_cashFlowsRounder.m_direction", "up"); },
     "m_direction"},
    {"TreeCalendarNotInStore", Form::Tree,
     [](FlatMap&, ptree& t) {
         // The node names a class but has no members, so the calendar can come from nowhere but
         // the store, and the store doesn't hold this handle.
         ptree node;
         node.put("catalogue", "no such catalogue");
         node.put("handle", "nohandle");
         node.put("class", "kez::Calendar");
         t.put_child("m_calendar", node);
     },
     "nohandle"},
    {"TreeBadCalendarMembers", Form::Tree,
     [](FlatMap&, ptree& t) {
         // The whole node goes first, because putting a child by path would replace the members
         // and leave the old class name beside them. What remains is a calendar node holding
         // nothing but members with the bare text "x".
         t.erase("m_calendar");
         t.put_child("m_calendar.members", ptree("x"));
     },
     "Member m_calendar: No such node (m_calendarHolder)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BondBadInput, ::testing::ValuesIn(kBadBonds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CashFlowStripPersistence, BadDocumentsLeaveTheStripAsItWas) {
    CashFlowStrip target;
    target.Add(DatedAmount(Date(1, 7, 2026), 2.0));
    target.m_discBaseCurveKey = "K";
    FlatMap map = saveToMap(target);
    map["st:m_strip"] = {"2026-01-01", "1", "2026-07-01"};
    EXPECT_EQ(thrownText([&] { loadFromMap(target, map); }), "invalid vector subscript (st:m_strip)");
    ptree tree = saveToPtree(target);
    tree.erase("m_discBaseCurveKey");
    // The tree gets an additional flow as well as losing a key. A load that wrote the strip before
    // it noticed the missing curve key would leave two flows in the target, and the size check
    // below would catch it.
    tree.get_child("m_strip").push_back({"2027-01-01", ptree("5")});
    EXPECT_NE(thrownText([&] { loadFromPtree(target, tree); }).find("m_discBaseCurveKey"), std::string::npos);
    ASSERT_EQ(target.Size(), 1u);
    EXPECT_EQ(target[0].GetAmount(), 2.0);
    EXPECT_EQ(target.m_discBaseCurveKey, "K");
}

// --- calibration sets of bonds ----------------------------------------------------------------

namespace {

// The sample bonds of the bond curves: annual, 1, 2, 3 and 5 years, coupons 2.5 % to 4 %, each
// carrying the dirty price at its quoted yield (2.8 % to 4.2 %).
boost::shared_ptr<CalibrationSet> sampleBondSet(const Date& reference) {
    // The four bonds share one calendar and settle on the reference date. A test can pass another
    // reference to get a set whose settlement dates tell it apart from the one in a document.
    auto set = boost::make_shared<CalibrationSet>();
    const struct {
        int years;
        double coupon, yield;
    } rows[] = {{1, 0.025, 0.028}, {2, 0.03, 0.032}, {3, 0.035, 0.036}, {5, 0.04, 0.042}};
    const auto calendar = boost::make_shared<Calendar>();
    for (const auto& row : rows) {
        auto bond = boost::make_shared<FixedRateBond>(calendar, reference, reference.Advance(row.years, Years), Annual,
                                                      row.coupon, DayCounter(DayCounter::ActActXTR));
        // The price is computed from the quoted yield after the bond is built, so it is not one of
        // the constructor's terms. It survives a round trip only if the member itself is stored.
        bond->m_dirtyPriceForNewton = bond->DirtyPrice(row.yield);
        set->add(bond);
    }
    return set;
}

} // namespace

class BondSetRoundTrip : public ::testing::TestWithParam<Form> {};

TEST_P(BondSetRoundTrip, SampleBondsComeBackInOrder) {
    const auto set = sampleBondSet(Date(2, 6, 2025));
    const auto restored = roundTrip(*set, GetParam());
    ASSERT_EQ(restored->m_FixedRateBondObjects.size(), 4u);
    EXPECT_EQ(restored->InstrumentCount(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        auto& before = *set->m_FixedRateBondObjects[i];
        auto& after = *restored->m_FixedRateBondObjects[i];
        EXPECT_EQ(after.m_maturity, before.m_maturity);
        EXPECT_EQ(after.m_dirtyPriceForNewton, before.m_dirtyPriceForNewton);
        expectSameAnswers(before, after);
    }
    // The loop walks both maps in step but stops at the end of the first alone, so the sizes have
    // to be shown equal before it starts.
    const auto pillarsBefore = set->InstrumentsByMaturity();
    const auto pillarsAfter = restored->InstrumentsByMaturity();
    ASSERT_EQ(pillarsAfter.size(), pillarsBefore.size());
    for (auto b = pillarsBefore.begin(), a = pillarsAfter.begin(); b != pillarsBefore.end(); ++a, ++b)
        EXPECT_EQ(a->first, b->first);
}

// The instantiation covers each TEST_P of this fixture, including the bond curve test written
// further down.
INSTANTIATE_TEST_SUITE_P(Forms, BondSetRoundTrip, ::testing::Values(Form::Map, Form::Tree),
                         [](const auto& info) { return formName(info.param); });

TEST(BondSetPersistence, KeysOfTheBondCollection) {
    const FlatMap map = saveToMap(*sampleBondSet(Date(2, 6, 2025)));
    // The collection's own key holds the number of bonds. The bonds follow under prefixes numbered
    // from 1, so the fourth is "cs_fb4" and there is no fifth. The tree numbers its children from
    // 0.
    EXPECT_EQ(map.at("cs:m_FixedRateBondObjects"), Texts{"4"});
    EXPECT_EQ(map.count("cs_fb1:m_settlement"), 1u);
    EXPECT_EQ(map.count("cs_fb4_s1:m_dates"), 1u);
    EXPECT_EQ(map.count("cs_fb5:m_settlement"), 0u);
    const ptree tree = saveToPtree(*sampleBondSet(Date(2, 6, 2025)));
    EXPECT_EQ(namesOf(tree.get_child("m_FixedRateBondObjects")), (Texts{"0", "1", "2", "3"}));
    EXPECT_EQ(tree.get<std::string>("m_FixedRateBondObjects.0.class"), "kez::FixedRateBond");
}

TEST(BondSetPersistence, CountBeyondTheElementsPresentFailsAndKeepsTheSet) {
    FlatMap map = saveToMap(*sampleBondSet(Date(2, 6, 2025)));
    // The count is the largest 32-bit signed integer, while the map holds four bonds. The load has
    // to stop at the first one it can't find, "cs_fb5", and not trust the number as a size to work
    // through.
    map["cs:m_FixedRateBondObjects"] = {"2147483647"};
    // The target settles a year earlier than the bonds in the document, so the settlement date at
    // the end shows whose bonds it holds.
    auto target = sampleBondSet(Date(3, 6, 2024));
    const std::string text = thrownText([&] { loadFromMap(*target, map); });
    EXPECT_NE(text.find("cs_fb5"), std::string::npos) << text;
    ASSERT_EQ(target->m_FixedRateBondObjects.size(), 4u);
    EXPECT_EQ(target->m_FixedRateBondObjects[0]->m_settlement, Date(3, 6, 2024));
}

TEST(BondSetPersistence, SetHoldingACreditDefaultSwapIsRefused) {
    auto set = sampleBondSet(Date(2, 6, 2025));
    // One swap is enough to have the whole set refused in both forms, even though its four bonds
    // could be written.
    set->m_creditDefaultSwaps.push_back(boost::make_shared<CreditDefaultSwap>());
    EXPECT_EQ(thrownText([&] { saveToMap(*set); }), "Function not implemented for this class");
    EXPECT_EQ(thrownText([&] { saveToPtree(*set); }), "Function not implemented for this class");
    FlatMap map = saveToMap(*sampleBondSet(Date(2, 6, 2025)));
    // A map that claims a swap is made by hand, as a set holding one can't be saved. The bonds in
    // it are sound, yet none of them may reach the target when the swap is refused.
    map["cs:m_creditDefaultSwaps"] = {"1"};
    map["cs_cd1:m_label"] = {"CDS 5Y"};
    auto target = sampleBondSet(Date(3, 6, 2024));
    EXPECT_EQ(thrownText([&] { loadFromMap(*target, map); }), "Function not implemented for this class");
    EXPECT_EQ(target->m_FixedRateBondObjects[0]->m_settlement, Date(3, 6, 2024));
    EXPECT_TRUE(target->m_creditDefaultSwaps.empty());
}

TEST_P(BondSetRoundTrip, BondCurveRebuiltFromTheRestoredSetGivesTheSameDiscountFactors) {
    const Date reference(2, 6, 2025);
    const auto set = sampleBondSet(reference);
    const auto restored = roundTrip(*set, GetParam());
    const DayCounter xtr(DayCounter::ActActXTR);
    // Both curves are built with the same settings, so the restored set is the one thing that can
    // make them differ.
    const BondCurve before(reference, *set, -1, 2, xtr, false);
    const BondCurve after(reference, *restored, -1, 2, xtr, false);
    // The times lie before the first maturity of about one year, on and between the later ones,
    // and past the last at five years. The factors are compared exactly, which holds only if the
    // numbers the curve is built from came back unchanged.
    for (double t : {0.1, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0}) {
        EXPECT_EQ(after.DiscountFactor(t), before.DiscountFactor(t)) << t;
        // The curve reprices: a discount factor strictly between 0 and 1 that falls with time.
        EXPECT_GT(before.DiscountFactor(t), 0.0);
        EXPECT_LT(before.DiscountFactor(t), 1.0);
    }
    EXPECT_GT(before.DiscountFactor(2.0), before.DiscountFactor(3.0));
}

// --- callable bond: its calibration-instrument part only ----------------------------------------

TEST(CallableBondPersistence, WritesAndReadsItsCalibrationInstrumentPartOnly) {
    const Date value(15, 1, 2025);
    const FixedRateBond underlying(boost::make_shared<Calendar>(), value, Date(15, 1, 2030), Annual, 0.04,
                                   DayCounter(DayCounter::Act365Fixed));
    const auto curve = flatDiscount(value, 0.03);
    // Makes bonds with identical terms, so the label and risk type set below are what distinguish
    // the saved bond from the target.
    auto make = [&] {
        return CallableBond(value, underlying, 1, {Date(15, 1, 2027), Date(15, 1, 2028)}, {100.0, 100.0}, 0, *curve,
                            {Date(15, 1, 2026), Date(15, 1, 2030)}, {0.15, 0.15});
    };
    CallableBond bond = make();
    bond.m_label = "CB 5Y";
    bond.m_risktype = "PV01";
    WrittenObjectList list;
    const FlatMap map = bond.toMap(list, "");
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    // The keys are compared as a complete list, so storing any term of the callable bond would
    // fail here. They come in the map's sorted order, where ':' sorts before '_' and "ci:"
    // therefore precedes "ci_po:".
    EXPECT_EQ(keys, (Texts{"ci:m_label", "ci:m_risktype", "ci:m_tenor", "ci_po:m_additionalFlows", "ci_po:m_currency",
                           "ci_po:m_referenceData", "ci_po:m_valuationData"}));
    EXPECT_EQ(namesOf(bond.toPtree(list)), (Texts{"m_currency", "m_additionalFlows", "m_referenceData",
                                                  "m_valuationData", "m_label", "m_risktype", "m_tenor"}));
    CallableBond target = make();
    const double price = target.Price(curve);
    WrittenObjectList readList;
    target.fromPtree(bond.toPtree(list), readList);
    EXPECT_EQ(target.m_label, "CB 5Y");
    // The stored part holds no terms of the bond, so reading it has to leave the price exactly as
    // it was.
    EXPECT_EQ(target.Price(curve), price);
}

// --- amortising bond: the fixed-rate part in the flat map, no tree ----------------------------

namespace {

const Date kAmIssue(15, 1, 2025);
const Date kAmMaturity(15, 1, 2027);

// Each principal entry gives a date and the share of the face repaid on it: 0.25 on a face of 100
// repays 25.
struct AmortisingCase {
    const char* name;
    std::vector<PrincipalEntry> principal;
    std::vector<CouponReset> resets;
    int fullFace;
};

const AmortisingCase kAmortising[] = {
    {"TwoInstalments", {{Date(15, 1, 2026), 0.25}, {Date(15, 7, 2026), 0.25}}, {}, 0},
    {"CouponReset", {{Date(15, 1, 2026), 0.25}, {Date(15, 7, 2026), 0.25}}, {{Date(15, 1, 2026), 0.055}}, 0},
    {"InterestOnFullFace", {{Date(15, 1, 2026), 0.5}}, {}, 1},
    {"NoInstalments", {}, {}, 0},
};

// The defaults settle the bond on its issue date at a face of 100, so that all its instalments are
// still to come. Tests that need a target with other terms pass a later settlement and a face of
// 1000.
AmortizingBondPtr amortising(const AmortisingCase& c, const Date& settle = kAmIssue, double face = 100.0) {
    return boost::make_shared<AmortizingBond>(boost::make_shared<Calendar>(), settle, kAmMaturity, kAmIssue,
                                              Semiannual, 0.04, DayCounter(DayCounter::Act365Fixed), face,
                                              c.principal, c.resets, c.fullFace, 0, true, false, false, false, Actual);
}

void expectSameAmortisingAnswers(AmortizingBond& before, AmortizingBond& after) {
    using Ask = std::function<double(AmortizingBond&)>;
    const std::pair<const char*, Ask> questions[] = {
        {"DirtyPrice", [](AmortizingBond& b) { return b.DirtyPrice(0.032); }},
        {"CleanPrice", [](AmortizingBond& b) { return b.CleanPrice(0.032); }},
        {"AccruedInterest", [](AmortizingBond& b) { return b.AccruedInterest(); }},
        {"PriceCHN", [](AmortizingBond& b) { return b.dirtyPriceFromYieldCHN(0.032, true, 0, true); }},
        {"AccruedInterestCHN", [](AmortizingBond& b) { return b.AccruedInterestCHN(); }},
        {"Price", [](AmortizingBond& b) { return b.Price(flatDiscount(b.m_settlement, 0.03)); }},
    };
    for (const auto& [name, ask] : questions)
        EXPECT_EQ(answer([&] { return ask(after); }), answer([&] { return ask(before); })) << name;
    // Interest and principal are compared separately as well as in total. A split that moved an
    // amount from one to the other would leave the total payments unchanged.
    EXPECT_EQ(after.Payments(), before.Payments());
    EXPECT_EQ(after.InterestPayments(), before.InterestPayments());
    EXPECT_EQ(after.PrincipalPayments(), before.PrincipalPayments());
}

} // namespace

TEST(AmortizingBondPersistence, TreeFormsAreRefusedAndChangeNothing) {
    const auto bond = amortising(kAmortising[0]);
    WrittenObjectList list;
    EXPECT_EQ(thrownText([&] { bond->toPtree(list); }), "getMemberTree not implemented for AmortizingBond");
    EXPECT_EQ(thrownText([&] { saveToPtree(*bond); }), "getMemberTree not implemented for AmortizingBond");
    // A refused write must leave the list empty, or a later save using it could refer to an object
    // that was not written.
    EXPECT_TRUE(list.empty());
    // The tree is a good one for a fixed-rate bond, so the refusal below comes from the class of
    // the target and not from a fault in the document.
    const ptree fixedRateTree = saveToPtree(*tenYear());
    EXPECT_EQ(thrownText([&] { bond->fromPtree(fixedRateTree, list); }),
              "setMemberTree not implemented for AmortizingBond");
    EXPECT_EQ(thrownText([&] { loadFromPtree(*bond, fixedRateTree); }),
              "setMemberTree not implemented for AmortizingBond");
    EXPECT_EQ(bond->m_settlement, kAmIssue);
    // At 2 % a half-year on 100, the payments are 2, then 2 + 25 = 27, then 1.5 on the remaining
    // 75 + 25 = 26.5, and finally 1 on 50 + 50 = 51.
    EXPECT_EQ(bond->Payments(), (std::vector<double>{2.0, 27.0, 26.5, 51.0}));
}

TEST(AmortizingBondPersistence, MapHoldsTheFixedRateKeysOnly) {
    const auto bond = amortising(kAmortising[0]);
    const FlatMap map = saveToMap(*bond);
    const FixedRateBond plain(boost::make_shared<Calendar>(), kAmIssue, kAmMaturity, Semiannual, 0.04,
                              DayCounter(DayCounter::Act365Fixed));
    Texts keys, fixedRateKeys;
    for (const auto& entry : map) keys.push_back(entry.first);
    for (const auto& entry : saveToMap(plain)) fixedRateKeys.push_back(entry.first);
    // Equal key lists mean that the instalment and reset schedules are not in the map. A bond read
    // from it has to get them from the target, which is why the round trips below load into a bond
    // built with the same schedules.
    EXPECT_EQ(keys, fixedRateKeys);
    // The stored flows are the amortising ones: 2 % a half-year on 100, 100, 75 and 50
    // outstanding, and the half of the face that is left at maturity.
    EXPECT_EQ(map.at("fb_st:m_strip"), (Texts{"2025-07-15", "2", "2026-01-15", "2", "2026-07-15", "1.5",
                                               "2027-01-15", "1"}));
    EXPECT_EQ(map.at("fb:m_redemptionCashFlow"), (Texts{"2027-01-15", "50"}));
}

class AmortizingBondRoundTrip : public ::testing::TestWithParam<AmortisingCase> {};

TEST_P(AmortizingBondRoundTrip, MapIntoABondOfTheSameSchedulesAnswersAsBefore) {
    // The first target matches the source in everything, and the second only in its schedules. The
    // second shows that the flows are worked out again from the settlement and face that were
    // read.
    const auto source = amortising(GetParam());
    const FlatMap map = saveToMap(*source);
    const auto same = amortising(GetParam());
    loadFromMap(*same, map);
    expectSameAmortisingAnswers(*source, *same);
    // Over a bond settled later at another face: the instalments follow the settlement and face
    // read, so none is lost (2026-01-15 precedes the target's settlement) or paid on 1000.
    const auto other = amortising(GetParam(), Date(1, 3, 2026), 1000.0);
    loadFromMap(*other, map);
    EXPECT_EQ(other->m_settlement, kAmIssue);
    EXPECT_EQ(other->m_faceValue, 100.0);
    expectSameAmortisingAnswers(*source, *other);
}

INSTANTIATE_TEST_SUITE_P(Cases, AmortizingBondRoundTrip, ::testing::ValuesIn(kAmortising),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AmortizingBondPersistence, BadMapLeavesTheBondAsItWas) {
    FlatMap map = saveToMap(*amortising(kAmortising[0]));
    map["fb:m_settlement"] = {"2025-13-40"};
    // Settled on 1 March 2026, this bond has one of its two instalments ahead of it, that of 15
    // July. The count of one at the end shows that the failed load did not bring back the
    // instalment of January.
    const auto target = amortising(kAmortising[0], Date(1, 3, 2026), 1000.0);
    const auto payments = target->Payments();
    EXPECT_NE(thrownText([&] { loadFromMap(*target, map); }).find("fb:m_settlement"), std::string::npos);
    EXPECT_EQ(target->m_settlement, Date(1, 3, 2026));
    EXPECT_EQ(target->Payments(), payments);
    EXPECT_EQ(target->m_principalCashFlows.Size(), 1u);
}

// --- ABS tranche: its priceable-object part only -----------------------------------------------

TEST(ABSTranchePersistence, WritesAndReadsItsPriceableObjectPartOnly) {
    const auto underlying = tenYear();
    auto tranche = [&](int type, double liquidityDiscount) {
        ABSTranche t(type, 7, underlying, kSettle, 1e6, "CNY");
        t.setLiquidityDiscount(liquidityDiscount);
        return t;
    };
    ABSTranche source = tranche(2, 0.1);
    // The base has a currency of its own, apart from the one the tranche was built with. The
    // qualified name sets the stored one, and Currency() goes on answering "CNY".
    source.PriceableObject::m_currency = "EUR";
    source.SetAttribute("pool", "auto loans");
    const FlatMap map = saveToMap(source);
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    EXPECT_EQ(keys, (Texts{"po:m_additionalFlows", "po:m_currency", "po:m_referenceData", "po:m_valuationData"}));
    EXPECT_EQ(namesOf(saveToPtree(source)),
              (Texts{"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData"}));
    const auto curve = flatDiscount(kSettle, 0.03);
    for (Form form : {Form::Map, Form::Tree}) {
        // The target has another type and discount than the source (0 and 0.0 against 2 and 0.1),
        // so a tranche member that found its way into the document would change it visibly.
        ABSTranche target = tranche(0, 0.0);
        const double price = target.Price(curve);
        reload(target, source, form);
        EXPECT_EQ(target.PriceableObject::m_currency, "EUR") << formName(form);
        EXPECT_EQ(target.GetAttribute("pool"), "auto loans");
        // No tranche member is stored: the target keeps its type, discount and own currency.
        EXPECT_EQ(target.m_trancheType, 0);
        EXPECT_EQ(target.m_liquidityDiscount, 0.0);
        EXPECT_EQ(target.Currency(), "CNY");
        // The price was taken before the reload and has to match exactly, although the base's
        // currency has changed in between.
        EXPECT_EQ(target.Price(curve), price);
    }
}

}  // namespace bond_persistence_test
}  // namespace
