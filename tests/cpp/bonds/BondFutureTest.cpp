#include <gtest/gtest.h>

#include "support/SourceDir.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "CreditFixtures.hpp"
#include "kez/bonds/BondFuture.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bond_future_test {

using namespace kez;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::flatDiscount;
using kez_test::nothingThrown;

namespace {

const Date kMarch2025(1, 3, 2025);
const Date kDelivery(19, 3, 2025);
const Date kToday(10, 1, 2025);
const boost::shared_ptr<YieldCurve> kNoCurve;

boost::shared_ptr<Calendar> cny() {
    ::setenv("KEZ_HOLIDAYS_PATH", kez_test::sourcePath("data/Holidays.txt").c_str(), 1);
    return boost::make_shared<Calendar>("CNY");
}

BondFuture future(const boost::shared_ptr<Calendar>& calendar, const Date& month = kMarch2025,
                  double standardCoupon = 0.03) {
    return BondFuture(calendar, kToday, Period("10Y"), month, standardCoupon, 2, DayCounter(DayCounter::ActActICMA),
                      1e7);
}

// A semiannual ActActICMA deliverable, settled today on a calendar without holidays.
FixedRateBondPtr deliverable(double coupon, const Date& maturity) {
    return boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), kToday, maturity, Semiannual, coupon,
                                             DayCounter(DayCounter::ActActICMA));
}

// The exchange's published conversion factor: the price per unit of face at the notional yield r
// of a bond with n coupons left, the next x whole months away.
double exchangeFactor(double c, double r, int f, int n, int x) {
    const double a = 1.0 + r / f;
    return (c / f + c / r + (1.0 - c / r) * std::pow(a, -(n - 1))) / std::pow(a, x * f / 12.0) -
           (c / f) * (1.0 - x * f / 12.0);
}

// The clean price per unit of face at yield y of a semiannual bond whose next coupon is a
// fraction w of a regular period away and n coupons are left (ICMA periods).
double icmaClean(double c, double y, int n, double w) {
    const double q = 1.0 / (1.0 + y / 2.0);
    double dirty = 0.0;
    for (int k = 0; k < n; ++k)
        dirty += 50.0 * c * std::pow(q, w + k);
    dirty += 100.0 * std::pow(q, w + n - 1);
    return (dirty - 50.0 * c * (1.0 - w)) / 100.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Contract code, delivery and last trading dates

struct DatesCase {
    const char* name;
    Date month;
    bool calendar;
    std::vector<Date> extraCny; // holidays added to the "CNY" centre of a hand-made calendar
    std::vector<Date> extraOther;
    Date delivery;
    Date lastTrading;
    const char* code;
};

class BondFutureDates : public ::testing::TestWithParam<DatesCase> {};

TEST_P(BondFutureDates, ThirdWednesdayRolledOnExchangeDays) {
    const DatesCase& c = GetParam();
    boost::shared_ptr<Calendar> calendar;
    if (c.calendar) {
        calendar = cny();
        if (!c.extraCny.empty() || !c.extraOther.empty()) {
            calendar = boost::make_shared<Calendar>();
            if (!c.extraCny.empty()) calendar->SetHolidays("CNY", c.extraCny);
            if (!c.extraOther.empty()) calendar->SetHolidays("USD", c.extraOther);
        }
    }
    const BondFuture f = future(calendar, c.month);
    EXPECT_EQ(f.DeliveryDate(), c.delivery);
    EXPECT_EQ(f.LastTradingDate(), c.lastTrading);
    EXPECT_EQ(f.ContractCode(), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Months, BondFutureDates,
    ::testing::Values(
        // 1 March 2025 is a Saturday.
        DatesCase{"march2025", Date(17, 3, 2025), true, {}, {}, kDelivery, Date(18, 3, 2025), "CDB10_2503"},
        // 1 January 2025 is a Wednesday (and a CNY holiday, which does not matter here).
        DatesCase{"january2025", Date(31, 1, 2025), true, {}, {}, Date(15, 1, 2025), Date(14, 1, 2025),
                  "CDB10_2501"},
        // Delivery on an exchange holiday moves on; the last trading day is the exchange day before.
        DatesCase{"holidayWednesday",
                  kMarch2025,
                  true,
                  {Date(18, 3, 2025), Date(19, 3, 2025)},
                  {},
                  Date(20, 3, 2025),
                  Date(17, 3, 2025),
                  "CDB10_2503"},
        // Only CNY holidays move the Wednesday and the last trading day; the roll itself uses every
        // centre of the calendar.
        DatesCase{"otherCentre", kMarch2025, true, {}, {Date(19, 3, 2025)}, kDelivery, Date(18, 3, 2025),
                  "CDB10_2503"},
        DatesCase{"rollOverOtherCentre",
                  kMarch2025,
                  true,
                  {Date(19, 3, 2025)},
                  {Date(20, 3, 2025)},
                  Date(21, 3, 2025),
                  Date(20, 3, 2025),
                  "CDB10_2503"},
        // Without a calendar, holidays are not looked at.
        DatesCase{"noCalendar", Date(1, 10, 2025), false, {}, {}, Date(15, 10, 2025), Date(14, 10, 2025),
                  "CDB10_2510"},
        DatesCase{"firstYear", Date(5, 1, 1901), false, {}, {}, Date(16, 1, 1901), Date(15, 1, 1901), "CDB10_0101"},
        DatesCase{"lastYear", Date(31, 12, 2199), false, {}, {}, Date(18, 12, 2199), Date(17, 12, 2199),
                  "CDB10_9912"}),
    [](const ::testing::TestParamInfo<DatesCase>& info) { return std::string(info.param.name); });

TEST(BondFuture, NullContractMonthIsRefused) {
    EXPECT_NE(errorMessage([] { future(nullptr, Date()); }), nothingThrown);
}

TEST(BondFuture, FacesAndTickValue) {
    BondFuture f = future(cny());
    EXPECT_EQ(f.className(true), "BondFuture");
    EXPECT_EQ(f.className(false), "class kez::BondFuture");
    EXPECT_EQ(std::string(f.GetTypeInfo().name()), std::string(typeid(BondFuture).name()));
    EXPECT_DOUBLE_EQ(f.TickSize(), 0.005);
    EXPECT_DOUBLE_EQ(f.TickValue(), 500.0); // 0.005 / 100 x 10,000,000
    f.SetAttribute("fut_tick_value", "250");
    EXPECT_DOUBLE_EQ(f.TickValue(99.0), 250.0);
    f.SetAttribute("fut_tick_value", "-1");
    EXPECT_DOUBLE_EQ(f.TickValue(), 500.0);
    f.SetAttribute("yc_basedisc", "CNY_DISC");
    EXPECT_EQ(f.CurveKeys(), (std::vector<std::string>{"", "CNY_DISC", "", "", "", ""}));
}

// ---------------------------------------------------------------------------------------------
// Position value from the attributes

struct PositionCase {
    const char* name;
    const char* contracts;
    const char* traded;
    const char* open;
    double price;       // Price on an empty basket (fair value 100)
    double markAt100_5; // MarkToMarket(100.5)
};

class BondFuturePosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(BondFuturePosition, TicksTimesTickValueTimesContracts) {
    const PositionCase& c = GetParam();
    BondFuture f = future(cny());
    f.SetAttribute("fut_contracts", c.contracts);
    f.SetAttribute("fut_traded_price", c.traded);
    f.SetAttribute("fut_open_price", c.open);
    EXPECT_NEAR(f.Price(flatDiscount(kToday, 0.02)), c.price, 1e-6);
    EXPECT_NEAR(f.Price(kNoCurve), c.price, 1e-6); // an empty basket needs no curve
    EXPECT_NEAR(f.MarkToMarket(100.5), c.markAt100_5, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, BondFuturePosition,
    ::testing::Values(
        // (100 - 99.5) / 0.005 x 500 x 2
        PositionCase{"openPrice", "2", "", "99.5", 100000.0, 200000.0},
        PositionCase{"tradedZeroMeansOpen", "2", "0", "99.5", 100000.0, 200000.0},
        PositionCase{"tradedPrice", "2", "99.8", "99.5", 40000.0, 140000.0},
        PositionCase{"shortPosition", "-3", "99.8", "", -60000.0, -210000.0},
        PositionCase{"oneContractByDefault", "", "", " 99.5 ", 50000.0, 100000.0},
        PositionCase{"noReference", "1", "", "", 10000000.0, 10050000.0},
        // No contracts: the fair value itself, and no mark.
        PositionCase{"zeroContracts", "0", "", "99.5", 100.0, 0.0}),
    [](const ::testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(BondFuture, AttributesThatAreNoNumbersAreRefusedByName) {
    for (const char* key : {"fut_contracts", "fut_traded_price", "fut_open_price", "fut_tick_value"}) {
        for (const char* bad : {"2x", "abc", " ", "1,5", "--1"}) {
            BondFuture f = future(cny());
            f.SetAttribute("fut_open_price", "99.5");
            f.SetAttribute(key, bad);
            const std::string message = errorMessage([&] { f.Price(kNoCurve); });
            EXPECT_NE(message.find(std::string("\"") + key + "\""), std::string::npos) << key << " " << message;
            EXPECT_NE(message.find("not a number"), std::string::npos) << message;
        }
    }
}

TEST(BondFuture, TickSizeBelowTheFloorIsRefusedAndZeroMeansNoTicks) {
    BondFuture f = future(cny());
    f.SetAttribute("fut_open_price", "99.5");
    for (double tick : {1e-9, -0.005}) {
        f.m_tickSize = tick;
        EXPECT_EQ(bareText([&] { f.Price(kNoCurve); }), "Tick Size should be greater than zero!");
        EXPECT_EQ(bareText([&] { f.MarkToMarket(101.0); }), "Tick Size should be greater than zero!");
    }
    f.m_tickSize = 0.0;
    f.SetAttribute("fut_tick_value", "500"); // tick value alone does not make a position
    EXPECT_DOUBLE_EQ(f.Price(kNoCurve), 100.0);
    EXPECT_DOUBLE_EQ(f.MarkToMarket(101.0), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Conversion factors

struct FactorCase {
    const char* name;
    double coupon;
    Date maturity;
    double standardCoupon;
    double expected;
};

class BondFutureFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(BondFutureFactor, CleanPriceAtTheNotionalYield) {
    const FactorCase& c = GetParam();
    const BondFuture f = future(cny(), kMarch2025, c.standardCoupon);
    const auto bond = deliverable(c.coupon, c.maturity);
    EXPECT_NEAR(f.ConversionFactor(bond, Date()), c.expected, 1e-9);
    EXPECT_DOUBLE_EQ(f.ConversionFactor(bond, kDelivery), f.ConversionFactor(bond, Date()));
}

INSTANTIATE_TEST_SUITE_P(
    Deliverables, BondFutureFactor,
    ::testing::Values(
        // Delivery on a coupon date: 20 coupons left, the next 6 months away; the exchange's formula
        // is exact, 1.08584319.
        FactorCase{"onCouponDate", 0.04, Date(19, 3, 2035), 0.03, exchangeFactor(0.04, 0.03, 2, 20, 6)},
        // Between coupons the ICMA fraction 149/181 of the period is left (whole months give the
        // exchange 0.95923373; both read 0.9593 at four decimals); 0.95925211.
        FactorCase{"betweenCoupons", 0.025, Date(15, 8, 2034), 0.03, icmaClean(0.025, 0.03, 19, 149.0 / 181.0)},
        // A standard coupon that is not positive prices at 3 %.
        FactorCase{"zeroStandardCoupon", 0.04, Date(19, 3, 2035), 0.0, exchangeFactor(0.04, 0.03, 2, 20, 6)},
        FactorCase{"negativeStandardCoupon", 0.04, Date(19, 3, 2035), -0.01, exchangeFactor(0.04, 0.03, 2, 20, 6)},
        FactorCase{"otherStandardCoupon", 0.04, Date(19, 3, 2035), 0.05, exchangeFactor(0.04, 0.05, 2, 20, 6)},
        // A deliverable that matures before delivery is worth nothing to the contract.
        FactorCase{"maturedAtDelivery", 0.04, Date(19, 2, 2025), 0.03, 0.0}),
    [](const ::testing::TestParamInfo<FactorCase>& info) { return std::string(info.param.name); });

TEST(BondFuture, FactorReferenceValues) {
    const BondFuture f = future(cny());
    const double onCoupon = f.ConversionFactor(deliverable(0.04, Date(19, 3, 2035)), Date());
    const double between = f.ConversionFactor(deliverable(0.025, Date(15, 8, 2034)), Date());
    EXPECT_NEAR(onCoupon, 1.08584319, 5e-9);
    EXPECT_NEAR(between, 0.95925211, 5e-9);
    EXPECT_NEAR(exchangeFactor(0.025, 0.03, 2, 19, 5), 0.95923373, 5e-9);
    EXPECT_NEAR(between, exchangeFactor(0.025, 0.03, 2, 19, 5), 5e-5);
    EXPECT_DOUBLE_EQ(f.ConversionFactor(nullptr, Date()), 0.0);
    // Another date settles the copy there: on the coupon date a year on, 18 coupons are left.
    EXPECT_NEAR(f.ConversionFactor(deliverable(0.04, Date(19, 3, 2035)), Date(19, 3, 2026)),
                exchangeFactor(0.04, 0.03, 2, 18, 6), 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Cheapest deliverable and fair value

class BondFutureBasket : public ::testing::Test {
protected:
    BondFuture f = future(cny());
    FixedRateBondPtr shortHigh = deliverable(0.05, Date(19, 3, 2032));
    FixedRateBondPtr longLow = deliverable(0.02, Date(19, 9, 2034));
};

TEST_F(BondFutureBasket, DurationDecidesAgainstTheNotionalYield) {
    f.SetDeliverableBonds({shortHigh, longLow});
    // Above the notional 3 % the long, low-coupon bond loses most and is cheapest; below it the
    // short, high-coupon one.
    EXPECT_EQ(f.CheapestToDeliver(flatDiscount(kToday, 0.07), Date()), longLow);
    EXPECT_EQ(f.CheapestToDeliver(flatDiscount(kToday, 0.005), Date()), shortHigh);
    f.SetDeliverableBonds({longLow, shortHigh});
    EXPECT_EQ(f.CheapestToDeliver(flatDiscount(kToday, 0.07), Date()), longLow);
    EXPECT_EQ(f.CheapestToDeliver(flatDiscount(kToday, 0.005), Date()), shortHigh);
    // Negative rates do not change the side.
    EXPECT_EQ(f.CheapestToDeliver(flatDiscount(kToday, -0.005), Date()), shortHigh);
}

TEST_F(BondFutureBasket, EqualBasesPickTheEarlierAndUnusableOnesAreSkipped) {
    const auto twin = deliverable(0.02, Date(19, 9, 2034));
    const auto matured = deliverable(0.09, Date(19, 2, 2025)); // conversion factor 0
    const auto curve = flatDiscount(kToday, 0.03);
    f.SetDeliverableBonds({longLow, twin});
    EXPECT_EQ(f.CheapestToDeliver(curve, Date()), longLow);
    f.SetDeliverableBonds({twin, longLow});
    EXPECT_EQ(f.CheapestToDeliver(curve, Date()), twin);
    f.SetDeliverableBonds({longLow, nullptr, matured, twin});
    EXPECT_EQ(f.CheapestToDeliver(curve, Date()), longLow);
    EXPECT_EQ(f.CheapestToDeliver(nullptr, Date()), nullptr);
    f.SetDeliverableBonds({});
    EXPECT_EQ(f.CheapestToDeliver(curve, Date()), nullptr);
    f.SetDeliverableBonds({matured});
    EXPECT_EQ(f.CheapestToDeliver(curve, Date()), nullptr);
    // A NaN curve prices no deliverable: there is no cheapest, and the fair value says so.
    f.SetDeliverableBonds({longLow, twin});
    const auto nanCurve = flatDiscount(kToday, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(f.CheapestToDeliver(nanCurve, Date()), nullptr);
    EXPECT_NE(errorMessage([&] { f.FairValue(nanCurve); }).find("can be priced"), std::string::npos);
}

TEST_F(BondFutureBasket, FairValueOfTheCheapestAtItsParYield) {
    // One deliverable on its coupon date at delivery: no accrued interest, 20 coupons left, so
    // its price at any yield is the exchange's formula at that yield.
    const auto onCoupon = deliverable(0.04, Date(19, 3, 2035));
    f.SetDeliverableBonds({onCoupon});
    for (double r : {-0.01, 0.001, 0.025, 0.08}) {
        const auto curve = flatDiscount(kToday, r);
        const double y = curve->ParRate(Date(19, 3, 2035));
        const double expected = exchangeFactor(0.04, y, 2, 20, 6) / exchangeFactor(0.04, 0.03, 2, 20, 6) * 100.0;
        EXPECT_NEAR(f.FairValue(curve), expected, 1e-8) << r;
    }
    // On a curve at the notional yield the future sits at par with the notional bond.
    f.SetDeliverableBonds({onCoupon, longLow});
    EXPECT_EQ(f.CheapestToDeliver(flatDiscount(kToday, 0.07), Date()), longLow);
    f.SetAttribute("fut_open_price", "99.5");
    const auto curve = flatDiscount(kToday, 0.07);
    EXPECT_NEAR(f.Price(curve), (f.FairValue(curve) - 99.5) / 0.005 * 500.0, 1e-6);
    EXPECT_NEAR(f.Price(curve, nullptr, nullptr, nullptr, 0.0), f.Price(curve), 1e-9);
}

TEST_F(BondFutureBasket, FairValueRaisesWhenNoDeliverableCanBePriced) {
    const auto matured = deliverable(0.09, Date(19, 2, 2025));
    f.SetAttribute("fut_open_price", "99.5");
    f.SetDeliverableBonds({matured, nullptr});
    for (const auto& curve : {flatDiscount(kToday, 0.03), boost::shared_ptr<YieldCurve>()}) {
        EXPECT_NE(errorMessage([&] { f.FairValue(curve); }).find("CDB10_2503"), std::string::npos);
        // A position is never booked against a fair value nobody computed.
        EXPECT_NE(errorMessage([&] { f.Price(curve); }), nothingThrown);
    }
    // The empty basket keeps its fair value of 100.
    f.SetDeliverableBonds({});
    EXPECT_DOUBLE_EQ(f.FairValue(nullptr), 100.0);
}

TEST_F(BondFutureBasket, ADeliverableWithoutAPriceIsSkippedWhereverItIsListed) {
    // A bond paying only at maturity has no price under the general conventions; the basket is a
    // set, so it is skipped first or last alike.
    const auto once = deliverable(0.03, Date(19, 3, 2030));
    once->m_frequency = Once;
    const auto curve = flatDiscount(kToday, 0.03);
    f.SetDeliverableBonds({once, longLow});
    EXPECT_EQ(f.CheapestToDeliver(curve, Date()), longLow);
    f.SetDeliverableBonds({longLow, once});
    EXPECT_EQ(f.CheapestToDeliver(curve, Date()), longLow);
}

}  // namespace bond_future_test
}  // namespace
