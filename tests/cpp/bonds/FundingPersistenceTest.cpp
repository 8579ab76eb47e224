// The stored forms of bond futures and of loans and deposits: keys, round trips, partial maps and
// bad documents that leave the target as it was.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <functional>
#include <string>
#include <vector>

#include "CreditFixtures.hpp"
#include "PersistenceFixtures.hpp"
#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/persistence/Persistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace funding_persistence_test {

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

const Date kToday(10, 3, 2025);

// Each call makes its own calendar, so two futures from this helper share none and a pointer
// comparison can tell whose calendar a future holds after a load. The tick size and the notional
// per contract are no constructor arguments here and are set afterwards.
boost::shared_ptr<BondFuture> future(const Date& month = Date(1, 6, 2025), double coupon = 0.03) {
    auto calendar = boost::make_shared<Calendar>();
    auto f = boost::make_shared<BondFuture>(calendar, kToday, Period("10Y"), month, coupon, 2,
                                            DayCounter(DayCounter::ActActICMA), 1e6);
    f->m_tickSize = 0.005;
    f->m_notionalPerContract = 1e6;
    return f;
}

const Date kStart(15, 1, 2025);
const Date kEnd(15, 1, 2027);

// The one holiday, 15 July 2025, is a Tuesday, so it can't be mistaken for a weekend;
// expectSameLoan looks for it to see that the calendar's entries came through.
boost::shared_ptr<LoanAndDepos> loan(bool isLoan, bool floating, std::vector<Period> fixings) {
    auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(15, 7, 2025)});
    // Settlement on 20 March 2025 falls inside the first quarterly period, 15 January to 15 April.
    // A floating deal therefore pays the fixing there, 0.0325 + 0.031 = 0.0635, which makes its
    // value depend on the stored fixing rate.
    return boost::make_shared<LoanAndDepos>(Date(20, 3, 2025), Date(20, 3, 2025), kStart, kEnd, 0.0325, 2.5e6, isLoan,
                                            floating, DayCounter(DayCounter::Act360), Quarterly, false, calendar,
                                            fixings, 0.031);
}

// Compares the schedule, dates and flags directly, and the remaining terms, such as the rate,
// notional and day count, through the value and the cash flow table. These are compared exactly,
// without a tolerance, so a number that lost its last digit in storage would show.
void expectSameLoan(LoanAndDepos& before, LoanAndDepos& after) {
    EXPECT_EQ(after.m_calculationSchedule.Dates(), before.m_calculationSchedule.Dates());
    EXPECT_EQ(after.m_prevCouponDate, before.m_prevCouponDate);
    EXPECT_EQ(after.m_nextCouponDate, before.m_nextCouponDate);
    EXPECT_EQ(after.m_isLoan, before.m_isLoan);
    EXPECT_EQ(after.m_isFloatingRate, before.m_isFloatingRate);
    EXPECT_EQ(after.m_frequency, before.m_frequency);
    // Must stay an ASSERT: the loop below indexes both vectors by the size of the first. On
    // failure it leaves this helper only, and the calling test goes on.
    ASSERT_EQ(after.m_fixingPeriods.size(), before.m_fixingPeriods.size());
    for (std::size_t i = 0; i < before.m_fixingPeriods.size(); ++i)
        EXPECT_EQ(after.m_fixingPeriods[i].ToString(), before.m_fixingPeriods[i].ToString());
    EXPECT_FALSE(after.m_calendar->IsBusinessDay(Date(15, 7, 2025)));
    // Both curves start on the loan's value date. Their rates differ, so the forward rates of a
    // floating deal don't simply cancel against its discounting.
    const auto est = flatDiscount(Date(20, 3, 2025), 0.028);
    const auto disc = flatDiscount(Date(20, 3, 2025), 0.03);
    EXPECT_EQ(after.Price(est, disc), before.Price(est, disc));
    EXPECT_EQ(after.CashFlows(est, disc).rows, before.CashFlows(est, disc).rows);
}

} // namespace

// --- bond future ------------------------------------------------------------------------------

TEST(BondFuturePersistence, KeysUnderItsPrefix) {
    const auto f = future();
    const FlatMap map = saveToMap(*f);
    // The future's own fields carry the prefix bnf, those of its priceable-object part bnf_po.
    for (const char* key : {"bnf:m_settlementDate", "bnf:m_tenor", "bnf:m_contractMonth", "bnf:m_standardCoupon",
                            "bnf:m_frequency", "bnf:m_contractSize", "bnf:m_deliveryDate", "bnf:m_lastTradingDate",
                            "bnf:m_tickSize", "bnf:m_notionalPerContract", "bnf_po:m_currency"})
        EXPECT_EQ(map.count(key), 1u) << key;
    // Ten fields of its own plus four of the priceable-object part. The exact size also catches an
    // extra entry, so a new stored field means changing this number and the list of names below.
    EXPECT_EQ(map.size(), 14u);
    // Seventeen significant digits, enough for any double to read back as the same value; 0.005
    // has no exact binary form, hence the trailing 1.
    EXPECT_EQ(map.at("bnf:m_tickSize"), Texts{"0.0050000000000000001"});
    EXPECT_EQ(map.at("bnf:m_tenor"), Texts{"10Y"});
    EXPECT_EQ(map.at("bnf:m_frequency"), Texts{"2"});
    WrittenObjectList list;
    // A prefix given by the caller replaces bnf in the nested part too: bnf_po becomes fut_po.
    const FlatMap prefixed = f->toMap(list, "fut");
    EXPECT_EQ(prefixed.count("fut:m_tickSize"), 1u);
    EXPECT_EQ(prefixed.count("fut_po:m_currency"), 1u);
    // The tree has no prefixes and no separate node for the priceable-object part: its four
    // children stand first, on the same level as the future's own. The comparison includes their
    // order.
    EXPECT_EQ(namesOf(saveToPtree(*f)),
              (Texts{"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData", "m_settlementDate",
                     "m_tenor", "m_contractMonth", "m_standardCoupon", "m_frequency", "m_contractSize",
                     "m_deliveryDate", "m_lastTradingDate", "m_tickSize", "m_notionalPerContract"}));
}

TEST(BondFuturePersistence, ReadIntoAnotherFutureKeepsItsCalendarAndBasket) {
    // Month, coupon and tick size differ from the target's below, so the checks on them pass only
    // if the load really replaced the values.
    const auto f = future(Date(1, 9, 2025), 0.025);
    f->m_tickSize = 0.01;
    for (Form form : {Form::Map, Form::Tree}) {
        auto target = future(Date(1, 12, 2025), 0.03);
        // Held as a pointer: the check after the load asks for the same calendar object, and a
        // rebuilt one with equal entries would fail.
        const auto calendar = target->m_calendar;
        const std::vector<FixedRateBondPtr> basket{boost::make_shared<FixedRateBond>(
            calendar, kToday, Date(15, 5, 2034), Semiannual, 0.03, DayCounter(DayCounter::ActActICMA))};
        // The basket is no part of the stored form, so a load has to leave it alone. The later
        // comparison is by pointer, bond by bond.
        target->SetDeliverableBonds(basket);
        reload(*target, *f, form);
        EXPECT_EQ(target->ContractCode(), f->ContractCode()) << formName(form);
        EXPECT_EQ(target->DeliveryDate(), f->DeliveryDate());
        EXPECT_EQ(target->LastTradingDate(), f->LastTradingDate());
        EXPECT_EQ(target->TickSize(), 0.01);
        EXPECT_EQ(target->m_notionalPerContract, f->m_notionalPerContract);
        EXPECT_EQ(target->StandardCoupon(), 0.025);
        EXPECT_EQ(target->m_calendar, calendar);
        EXPECT_EQ(target->GetDeliverableBonds(), basket);
    }
}

TEST(BondFuturePersistence, MapWithOnlyTheTickSizeChangesOnlyTheTickSize) {
    auto target = future();
    const auto before = saveToMap(*target);
    // A key missing from a map means "leave the field as it is", not an error and not a reset to a
    // default.
    loadFromMap(*target, FlatMap{{"bnf:m_tickSize", {"0.0025"}}});
    EXPECT_EQ(target->TickSize(), 0.0025);
    FlatMap after = saveToMap(*target);
    // Putting the old tick size back lets one comparison cover the other thirteen entries.
    after["bnf:m_tickSize"] = before.at("bnf:m_tickSize");
    EXPECT_EQ(after, before);
}

TEST(BondFuturePersistence, NullContractMonthIsTheEmptyText) {
    BondFuture empty;
    // A null date is one empty text, which differs from an entry with no texts at all; that one is
    // refused for a date, as the LoanEmptyEntry case shows.
    EXPECT_EQ(saveToMap(empty).at("bnf:m_contractMonth"), Texts{""});
    for (Form form : {Form::Map, Form::Tree}) {
        auto target = future();
        // The target starts with June 2025, so an empty text has to overwrite the month with a
        // null date rather than be skipped.
        reload(*target, empty, form);
        EXPECT_TRUE(target->m_contractMonth.IsNull()) << formName(form);
    }
}

// --- loans and deposits -----------------------------------------------------------------------

class LoanRoundTrip : public ::testing::TestWithParam<Form> {};

TEST_P(LoanRoundTrip, FixedLoanWithoutFixingPeriodsAndFloatingDeposit) {
    const auto fixed = loan(true, false, {});
    const FlatMap map = saveToMap(*fixed);
    // An empty list keeps its key, with no texts under it. Without the key the reader couldn't
    // tell "no fixing periods" from "not given".
    EXPECT_EQ(map.at("ld:m_fixingPeriods"), Texts{});
    // Flags are spelled differently in the two forms: Y in the map, true in the tree. The tree
    // reader refuses Y, see LoanTreeBadFlag.
    EXPECT_EQ(map.at("ld:m_isLoan"), Texts{"Y"});
    EXPECT_EQ(saveToPtree(*fixed).get_child("m_fixingPeriods").size(), 0u);
    EXPECT_EQ(saveToPtree(*fixed).get<std::string>("m_isLoan"), "true");
    auto back = boost::make_shared<LoanAndDepos>();
    // Seeded so that the empty list has to clear something; a default object with no periods would
    // pass even if the entry were ignored.
    back->m_fixingPeriods = {Period("6M")};
    reload(*back, *fixed, GetParam());
    EXPECT_TRUE(back->m_fixingPeriods.empty());
    expectSameLoan(*fixed, *back);

    const auto floating = loan(false, true, {Period("1M"), Period("3M")});
    // Starts from a default object, so the calendar, schedule and terms have to come from the
    // document.
    auto other = boost::make_shared<LoanAndDepos>();
    reload(*other, *floating, GetParam());
    expectSameLoan(*floating, *other);
}

INSTANTIATE_TEST_SUITE_P(Forms, LoanRoundTrip, ::testing::Values(Form::Map, Form::Tree),
                         [](const auto& info) { return formName(info.param); });

TEST(LoanPersistence, TreeLayoutAndKeys) {
    const auto l = loan(false, true, {Period("3M")});
    // The calculation schedule and the calendar are children of their own here, right after the
    // four of the priceable-object part.
    EXPECT_EQ(namesOf(saveToPtree(*l)),
              (Texts{"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData",
                     "m_calculationSchedule", "m_calendar", "m_fixingRate", "m_rateOrMargin", "m_notional",
                     "m_valueDate", "m_settlement", "m_startDate", "m_endDate", "m_prevCouponDate",
                     "m_nextCouponDate", "m_dayCounter", "m_frequency", "m_isLoan", "m_isFloatingRate",
                     "m_fixingPeriods"}));
    const FlatMap map = saveToMap(*l);
    EXPECT_EQ(map.at("ld:m_notional"), Texts{"2500000"});
    EXPECT_EQ(map.at("ld:m_fixingPeriods"), Texts{"3M"});
    // Nested objects extend the prefix: ld_sc for the schedule, ld_po for the priceable-object
    // part.
    EXPECT_EQ(map.count("ld_sc:m_dates"), 1u);
    EXPECT_EQ(map.count("ld_po:m_currency"), 1u);
    // Read back with the explicit default prefix.
    auto back = boost::make_shared<LoanAndDepos>();
    WrittenObjectList list;
    back->fromMap(map, list, "ld");
    expectSameLoan(*l, *back);
}

TEST(LoanPersistence, MapWithOnlyTheNotionalChangesOnlyTheNotional) {
    auto target = loan(true, false, {});
    const FlatMap before = saveToMap(*target);
    loadFromMap(*target, FlatMap{{"ld:m_notional", {"750000"}}});
    EXPECT_EQ(target->Notional(), 750000.0);
    FlatMap after = saveToMap(*target);
    // Same device as for the future's tick size: with the old notional restored, the two maps must
    // agree in full.
    after["ld:m_notional"] = before.at("ld:m_notional");
    // The calendar is written inline again, with the same entries.
    EXPECT_EQ(after, before);
}

TEST(LoanPersistence, TreeWithoutCalendarKeepsTheCurrentOne) {
    ptree tree = saveToPtree(*loan(true, false, {}));
    // The calendar is optional in a tree, unlike a plain field: a tree without m_nextCouponDate is
    // refused, see LoanTreeMissingChild.
    tree.erase("m_calendar");
    // A deposit, while the tree holds a loan: the flag checked at the end shows that the rest of
    // the tree was applied although the calendar was absent.
    auto target = loan(false, false, {});
    const auto calendar = target->m_calendar;
    loadFromPtree(*target, tree);
    EXPECT_EQ(target->m_calendar, calendar);
    EXPECT_TRUE(target->m_isLoan);
}

// --- bad documents ----------------------------------------------------------------------------

struct BadFunding {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    bool isFuture;
    // Chooses which of the two documents is loaded; spoil must damage that one, or the load
    // succeeds and the case fails.
    Form form;
    // Gets both documents of a valid source object and damages one entry, so the failure has a
    // single cause.
    std::function<void(FlatMap&, ptree&)> spoil;
    // Searched for within the error text, so a key alone is enough; a longer text also fixes part
    // of the wording.
    const char* expected;
};

class FundingBadInput : public ::testing::TestWithParam<BadFunding> {};

// Loading must be all or nothing: entries that read well may not stay in the target when another
// one fails. Source and target differ in several terms, so a half-applied document would show.
TEST_P(FundingBadInput, FailsNamingTheKeyAndLeavesTheObjectAsItWas) {
    const BadFunding& c = GetParam();
    if (c.isFuture) {
        const auto source = future(Date(1, 9, 2025), 0.025);
        FlatMap map = saveToMap(*source);
        ptree tree = saveToPtree(*source);
        c.spoil(map, tree);
        auto target = future();
        const FlatMap before = saveToMap(*target);
        const std::string text = c.form == Form::Map ? thrownText([&] { loadFromMap(*target, map); })
                                                     : thrownText([&] { loadFromPtree(*target, tree); });
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // The whole stored form is compared, so this covers each of the future's fourteen entries.
        EXPECT_EQ(saveToMap(*target), before);
    } else {
        const auto source = loan(false, true, {Period("3M")});
        FlatMap map = saveToMap(*source);
        ptree tree = saveToPtree(*source);
        c.spoil(map, tree);
        // A fixed loan without fixing periods, against a floating deposit with one: the flag and
        // the empty list below would reveal values taken from the source.
        auto target = loan(true, false, {});
        // The loan's map and tree carry a calendar, so a failed load could also have swapped this
        // pointer.
        const auto calendar = target->m_calendar;
        const double notional = target->Notional();
        const std::string text = c.form == Form::Map ? thrownText([&] { loadFromMap(*target, map); })
                                                     : thrownText([&] { loadFromPtree(*target, tree); });
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_EQ(target->m_calendar, calendar);
        EXPECT_EQ(target->Notional(), notional);
        EXPECT_TRUE(target->m_isLoan);
        EXPECT_TRUE(target->m_fixingPeriods.empty());
    }
}

// Several values are nearly right on purpose. June has 30 days and 2027 is no leap year, so both
// dates have a valid pattern but don't exist; 1e6x starts with a good number, so the reader has to
// use up the whole text; in 3M, 3Q only the second period is bad. An entry with no texts is an
// error for a date, while a missing key is not.
const BadFunding kBadFunding[] = {
    {"FutureBadDate", true, Form::Map, [](FlatMap& m, ptree&) { m["bnf:m_deliveryDate"] = {"2025-06-31"}; },
     "bnf:m_deliveryDate"},
    {"FutureBadTenor", true, Form::Map, [](FlatMap& m, ptree&) { m["bnf:m_tenor"] = {"ten years"}; }, "bnf:m_tenor"},
    {"FutureBadNumber", true, Form::Map, [](FlatMap& m, ptree&) { m["bnf:m_tickSize"] = {"half a tick"}; },
     "bnf:m_tickSize"},
    {"FutureBadFrequency", true, Form::Map, [](FlatMap& m, ptree&) { m["bnf:m_frequency"] = {"2.5"}; },
     "bnf:m_frequency"},
    {"FutureTreeBadNumber", true, Form::Tree, [](FlatMap&, ptree& t) { t.put("m_contractSize", "big"); },
     "m_contractSize"},
    {"FutureTreeBadDate", true, Form::Tree, [](FlatMap&, ptree& t) { t.put("m_lastTradingDate", "tomorrow"); },
     "m_lastTradingDate"},
    {"LoanBadNumber", false, Form::Map, [](FlatMap& m, ptree&) { m["ld:m_notional"] = {"1e6x"}; }, "ld:m_notional"},
    {"LoanBadDate", false, Form::Map, [](FlatMap& m, ptree&) { m["ld:m_endDate"] = {"2027-02-29"}; }, "ld:m_endDate"},
    {"LoanBadDayCount", false, Form::Map, [](FlatMap& m, ptree&) { m["ld:m_dayCounter"] = {"30/999"}; },
     "ld:m_dayCounter"},
    {"LoanBadFrequency", false, Form::Map, [](FlatMap& m, ptree&) { m["ld:m_frequency"] = {"sometimes"}; },
     "ld:m_frequency"},
    {"LoanBadPeriod", false, Form::Map, [](FlatMap& m, ptree&) { m["ld:m_fixingPeriods"] = {"3M", "3Q"}; },
     "ld:m_fixingPeriods"},
    {"LoanEmptyEntry", false, Form::Map, [](FlatMap& m, ptree&) { m["ld:m_startDate"] = {}; },
     "invalid vector subscript (ld:m_startDate)"},
    {"LoanUnknownHandle", false, Form::Map,
     [](FlatMap& m, ptree&) {
         // Removes the calendar written inline, so that only the reference below is left to read.
         // The search at position 0 is a prefix test, and erase returns the next iterator, since
         // the erased one can't be advanced.
         for (auto it = m.begin(); it != m.end();) it = it->first.rfind("ld_ca", 0) == 0 ? m.erase(it) : std::next(it);
         m["ld_ca:byreference"] = {"no such catalogue", "nohandle"};
     },
     "Member ld_ca: Handle 'nohandle' not found"},
    {"LoanTreeMissingChild", false, Form::Tree, [](FlatMap&, ptree& t) { t.erase("m_nextCouponDate"); },
     "m_nextCouponDate"},
    {"LoanTreeBadFlag", false, Form::Tree, [](FlatMap&, ptree& t) { t.put("m_isLoan", "Y"); }, "m_isLoan"},
    {"LoanTreeBadPeriod", false, Form::Tree, [](FlatMap&, ptree& t) { t.put("m_fixingPeriods.0", "x"); },
     "m_fixingPeriods"},
    {"LoanTreeCalendarNotInStore", false, Form::Tree,
     [](FlatMap&, ptree& t) {
         // The same dangling reference in tree form. It replaces the inline calendar: leaving the
         // child out would keep the target's own calendar and raise no error.
         ptree node;
         node.put("catalogue", "no such catalogue");
         node.put("handle", "nohandle");
         node.put("class", "kez::Calendar");
         t.put_child("m_calendar", node);
     },
     "nohandle"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FundingBadInput, ::testing::ValuesIn(kBadFunding),
                         [](const auto& info) { return std::string(info.param.name); });

// --- repo: its priceable-object part only ------------------------------------------------------

TEST(RepurchaseProductPersistence, WritesAndReadsItsPriceableObjectPartOnly) {
    const auto cny = boost::make_shared<Calendar>();
    const auto bond = boost::make_shared<FixedRateBond>(cny, Date(2, 1, 2025), Date(15, 8, 2034), Semiannual, 0.025,
                                                        DayCounter(DayCounter::ActActICMA));
    // Repos from this helper differ only in their rate, so the interest tells whether a load
    // carried the rate over.
    auto repo = [&](double rate) {
        return RepurchaseProduct(Date(3, 2, 2025), Date(2, 1, 2025), Date(2, 4, 2025), rate, 0.025,
                                 DayCounter(DayCounter::Act360), 1e6, 2, 95.0, bond, 101.5, 3, *cny, 0);
    };
    RepurchaseProduct source = repo(0.02);
    // Currency and attribute are set on the source alone, so the target can only get them from the
    // document.
    source.m_currency = "CNY";
    source.SetAttribute("desk", "funding");
    const FlatMap map = saveToMap(source);
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    // An exact list, so none of the repo's own terms may appear. The prefix is plain po, as there
    // is no outer prefix to extend, and the keys come in alphabetical order.
    EXPECT_EQ(keys, (Texts{"po:m_additionalFlows", "po:m_currency", "po:m_referenceData", "po:m_valuationData"}));
    for (Form form : {Form::Map, Form::Tree}) {
        RepurchaseProduct target = repo(0.03);
        // Taken at the target's own 3 percent before the load; it must not move to the source's 2
        // percent.
        const double interest = target.Interest();
        reload(target, source, form);
        EXPECT_EQ(target.m_currency, "CNY") << formName(form);
        EXPECT_EQ(target.GetAttribute("desk"), "funding");
        EXPECT_EQ(target.Interest(), interest);
    }
}

}  // namespace funding_persistence_test
}  // namespace
