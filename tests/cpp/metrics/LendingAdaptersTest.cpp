/*
 * Checks two adapters that turn a bond lending and a commodity lending into lists of metric
 * records and cashflows. The helpers lending() and commodity() build the same 73-day trade, each
 * test hands it curves through setters, and expected rows made with lendingRow() are compared with
 * the lists that come back. Which curves are set decides which records appear and where the fee is
 * discounted, so the order of setter calls and checks inside a test matters. The curves are passed
 * as raw pointers while the test keeps the owning pointer. The last part runs both adapters on a
 * curve whose queries fail and sorts the records into failed and still given.
 */
#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/financing/CommodityLendingAdapter.hpp"

#include "FailingCurve.hpp"
#include "bonds/CreditFixtures.hpp"
#include "metrics/FinancingRecordRows.hpp"
#include "support/Expect.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {
namespace LendingAdaptersTest {

using namespace kez::metrics;
using kez::Date;
using kez_test::expectRecords;
using kez_test::lendingRow;

// The arguments are day, month, year: this is 2 January 2025, as the error texts below show.
const Date kStart(2, 1, 2025);
const Date kEnd(16, 3, 2025); // 73 days: a fee of 1% on 1e6 is exactly 2,000
// Stands for a missing or failed input; tests on it must use isnan, since NaN compares unequal to
// itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Discount factor of a flat continuous Act365Fixed rate over whole days.
double df(double r, int days) { return std::exp(-r * days / 365.0); }

// Every call builds a new bond with the same terms, so expected values are priced on a different
// object from the one inside the adapter.
boost::shared_ptr<kez::FixedRateBond> bond() {
    return boost::make_shared<kez::FixedRateBond>(boost::make_shared<kez::Calendar>(), kStart, Date(2, 1, 2030),
                                                  kez::Annual, 0.03, kez::DayCounter(kez::DayCounter::Act365Fixed));
}

// The 0.0 is the lending price. An empty currency is accepted and ends up as CNY.
BondLendingAdapter lending(double notional = 1e6, double rate = 0.01, const std::string& currency = "") {
    return BondLendingAdapter(bond(), kStart, kEnd, notional, rate, 0.0, "BL1", "T1", "P1", currency);
}

// The fee on the discount curve, the bond and the return of the bond on the valuation curve; the
// bond's value scaled from its face to the lent amount.
TEST(BondLendingAdapter, ValuationTableOnTheCurves) {
    const auto valuation = kez_test::flatDiscount(kStart, 0.025);
    const auto discount = kez_test::flatDiscount(kStart, 0.02);
    BondLendingAdapter a = lending();
    a.setValuationCurve(valuation.get());
    // The value on the valuation curve is the PV, with or without a discount curve (the fee used to be
    // left out until one was set).
    EXPECT_EQ(a.calculatePriceWithCurve(valuation.get()), a.calculateValuationMetrics().at(0).value);
    // The TRADE_PRICE row depends on this state; without it the list has no such row.
    kez::metrics::TradeState state;
    state.has_trade_price = true;
    state.trade_price = 101.5;
    a.setTradeState(state);
    const double B = a.getNotional() / bond()->FaceValue() * bond()->Price(valuation);
    // The fee is 1e6 * 0.01 * 73/365 = 2,000, and exp(-0.025 * 0.2) brings it to about 1,990.02.
    // No discount curve is set yet, so the valuation curve discounts it.
    const double feeOnValuation = 2000.0 * df(0.025, 73);
    expectRecords(a.calculateValuationMetrics(),
                  {lendingRow(Metric::PV, B - feeOnValuation, "Present Value", UnitCode::CCY),
                   lendingRow(Metric::MARKET_VALUE, B - feeOnValuation, "Market Value", UnitCode::CCY),
                   lendingRow(Metric::AGGREGATION_WEIGHT, 1e6, "Aggregation Weight (Notional)", UnitCode::CCY),
                   lendingRow(Metric::COLLATERAL_VALUE, B, "Bond Market Value", UnitCode::CCY),
                   lendingRow(Metric::REPO_INCOME, feeOnValuation, "Lending Fee PV", UnitCode::CCY),
                   lendingRow(Metric::QUANTITY, 1e6, "Quantity (Notional)", UnitCode::CCY),
                   lendingRow(Metric::MARKET_PRICE, B / 1e6 * 100.0, "Market Price (Bond Dirty Price %)", UnitCode::PCT),
                   lendingRow(Metric::TRADE_PRICE, 101.5, "Trade Price (Lending Price)", UnitCode::CCY)});
    // From here the fee in the records moves to the 2% curve and is worth about 1,992.02, while
    // the bond stays on the valuation curve.
    a.setDiscountCurve(discount.get());
    const double fee = 2000.0 * df(0.02, 73);
    expectRecords(a.calculateCreditRiskMetrics(), {lendingRow(Metric::DFE, B - fee, "Default Exposure", UnitCode::CCY)});
    // An explicit curve overrides that split: bond and fee are both valued on the curve passed in,
    // whatever discount curve is set.
    EXPECT_NEAR(a.calculatePriceWithCurve(valuation.get()), B - feeOnValuation, 1e-9);
    EXPECT_EQ(a.getMaturityDate(), "2025-03-16");
}

TEST(BondLendingAdapter, FeeThenBondReturnOnTheEndDate) {
    const auto valuation = kez_test::flatDiscount(kStart, 0.025);
    const auto discount = kez_test::flatDiscount(kStart, 0.02);
    BondLendingAdapter a = lending();
    // Without discounting no curve is needed: the factor is 1 and the present value equals the
    // amount.
    auto legs = a.calculateCashflows(false);
    ASSERT_EQ(legs.size(), 1u);
    ASSERT_EQ(legs[0].size(), 2u);
    EXPECT_EQ(legs[0][0].flow_type, "LENDING_FEE");
    EXPECT_NEAR(legs[0][0].amount, 2000.0, 1e-9);
    EXPECT_EQ(legs[0][1].flow_type, "BOND_RETURN");
    // What comes back is the notional, not the market value of the bond.
    EXPECT_EQ(legs[0][1].amount, 1e6);
    for (const CashFlow& f : legs[0]) {
        EXPECT_EQ(f.payment_date, "2025-03-16");
        EXPECT_EQ(f.currency, "CNY");
        EXPECT_EQ(f.certainty_status, "CONFIRMED");
        EXPECT_EQ(f.discount_factor, 1.0);
        EXPECT_EQ(f.present_value, f.amount);
    }
    a.setValuationCurve(valuation.get());
    a.setDiscountCurve(discount.get());
    // With discounting the two flows of one day get different factors: about 0.9960 for the fee
    // from the 2% discount curve and 0.9950 for the bond return from the 2.5% valuation curve.
    legs = a.calculateCashflows(true);
    EXPECT_NEAR(legs[0][0].discount_factor, df(0.02, 73), 1e-14);
    EXPECT_NEAR(legs[0][1].discount_factor, df(0.025, 73), 1e-14);
    EXPECT_NEAR(legs[0][1].present_value, 1e6 * df(0.025, 73), 1e-7);
}

// Bond and fee both on the shifted valuation curve, repriced with the bond itself.
TEST(BondLendingAdapter, Dv01IsTheCentralDifferenceOfTheLandedBond) {
    const auto valuation = kez_test::flatDiscount(kStart, 0.025);
    const auto discount = kez_test::flatDiscount(kStart, 0.02);
    BondLendingAdapter a = lending();
    a.setValuationCurve(valuation.get());
    // The discount curve is set although the expected value does not use it. If the fee were taken
    // from it, the fee would not move with the shift and the result would differ.
    a.setDiscountCurve(discount.get());
    // BumpCurve() returns a new curve and leaves the original as it is, so both shifts start from
    // the same 2.5% curve.
    const auto up = boost::make_shared<kez::YieldCurve>(valuation->BumpCurve(0.0001));
    const auto down = boost::make_shared<kez::YieldCurve>(valuation->BumpCurve(-0.0001));
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    const double scale = 1e6 / bond()->FaceValue();
    const double vUp = scale * bond()->Price(up) - 2000.0 * up->DiscountFactor(kStart, kEnd, act365);
    const double vDown = scale * bond()->Price(down) - 2000.0 * down->DiscountFactor(kStart, kEnd, act365);
    // The two curves lie 2 basis points apart, so half the difference is the change for one.
    expectRecords(a.calculateRiskMetrics(), {lendingRow(Metric::DV01, (vUp - vDown) * 0.5, "DV01 (1bp parallel shift)",
                                                        UnitCode::CCY_PER_BP)},
                  1e-10);
    EXPECT_LT(a.calculateRiskMetrics()[0].value, 0.0); // a bond held loses when rates rise
}

// The previous day's curve is the adapter's own: a caller that changes or drops its curve
// afterwards does not reach the daily PnL.
TEST(BondLendingAdapter, PreviousCurveIsKeptAsACopy) {
    const auto valuation = kez_test::flatDiscount(kStart, 0.025);
    auto previous = kez_test::flatDiscount(kStart, 0.026);
    BondLendingAdapter a = lending();
    a.setValuationCurve(valuation.get());
    a.SetPreviousCurve(previous.get());
    const double scale = 1e6 / bond()->FaceValue();
    // The trade and its dates are the same on both sides; only the curve differs, so no passing of
    // time enters the PnL.
    const double expected = (scale * bond()->Price(valuation) - 2000.0 * df(0.025, 73)) -
                            (scale * bond()->Price(previous) - 2000.0 * df(0.026, 73));
    // The expected value has to be computed before this line, because it reads the same curve
    // object that is changed here.
    previous->SetZeroRateSpread(0.01);
    expectRecords(a.calculateAttributionMetrics(), {lendingRow(Metric::DAILY_PNL, expected, "Daily PnL", UnitCode::CCY)},
                  1e-12);
    // Dropping the test's pointer as well shows that the adapter does not depend on the caller
    // keeping the curve alive.
    previous.reset();
    EXPECT_NEAR(a.calculateAttributionMetrics().at(0).value, expected, 1e-9 * std::fabs(expected));
}

TEST(BondLendingAdapter, RefusesWhatItCannotValue) {
    // The refusals come from the constructor, and the texts are compared in full, so each must
    // name the argument at fault.
    EXPECT_EQ(kez_test::thrownText([] { BondLendingAdapter(nullptr, kStart, kEnd, 1e6, 0.01, 100.0); }),
              "BondLendingAdapter: bond parameter is null");
    EXPECT_EQ(kez_test::thrownText([] { BondLendingAdapter(bond(), kEnd, kStart, 1e6, 0.01, 100.0); }),
              "BondLendingAdapter: start_date 2025-03-16 is after end_date 2025-01-02");
    EXPECT_EQ(kez_test::thrownText([] { lending(kNaN); }), "BondLendingAdapter: notional is NaN");
    EXPECT_EQ(kez_test::thrownText([] { lending(1e6, kNaN); }), "BondLendingAdapter: lending_fee_rate is NaN");
    EXPECT_EQ(kez_test::thrownText([] { BondLendingAdapter(bond(), kStart, kEnd, 1e6, 0.01, kNaN); }),
              "BondLendingAdapter: lending_price is NaN");
    // Without a valuation curve nothing is valued; the flows stand.
    const BondLendingAdapter a = lending();
    EXPECT_TRUE(a.calculateValuationMetrics().empty());
    EXPECT_TRUE(a.calculateRiskMetrics().empty());
    EXPECT_TRUE(a.calculateAttributionMetrics().empty());
    EXPECT_TRUE(a.calculateCreditRiskMetrics().empty());
    // A null curve is a plain 0 here and does not throw, unlike the failed bond price further
    // down, which is NaN.
    EXPECT_EQ(a.calculatePriceWithCurve(nullptr), 0.0);
    EXPECT_EQ(a.getCurrency(), "CNY");
}

// A bond that cannot be priced is no bond worth 0: its value is NaN and every record built on it
// says the computation failed.
struct UnpricedBond : kez::FixedRateBond {
    using kez::FixedRateBond::FixedRateBond;
    using kez::FixedRateBond::Price;
    // Only this overload fails. Declaring it would hide the other Price() overloads of the base,
    // so the using-declaration above brings them back.
    double Price(const kez::YieldCurvePtr&) override { throw std::runtime_error("no price"); }
};

TEST(BondLendingAdapter, AFailedBondPriceIsNaNNotZero) {
    const auto unpriced = boost::make_shared<UnpricedBond>(boost::make_shared<kez::Calendar>(), kStart,
                                                           Date(2, 1, 2030), kez::Annual, 0.03,
                                                           kez::DayCounter(kez::DayCounter::Act365Fixed));
    BondLendingAdapter a(unpriced, kStart, kEnd, 1e6, 0.01, 0.0);
    const auto curve = kez_test::flatDiscount(kStart, 0.025);
    a.setValuationCurve(curve.get());
    EXPECT_TRUE(std::isnan(a.calculatePriceWithCurve(curve.get())));
    const auto records = a.calculateValuationMetrics();
    ASSERT_EQ(records.size(), 6u); // no MARKET_PRICE of a NaN bond
    // Positions 0, 1 and 3 are PV, MARKET_VALUE and COLLATERAL_VALUE, the records built on the
    // bond price. The weight, the fee and the quantity at 2, 4 and 5 do not need it.
    for (const std::size_t i : {0u, 1u, 3u}) {
        EXPECT_TRUE(std::isnan(records[i].value)) << records[i].metric_name;
        EXPECT_EQ(records[i].provenance, MetricProvenance::ERROR_FALLBACK);
    }
    // The detail text carries the message of the exception, so the reason survives in the record.
    EXPECT_EQ(records[0].provenance_detail, "the bond could not be priced: no price");
    // The fee needs just the curve, so it keeps its value and its normal provenance.
    EXPECT_EQ(records[4].metric_, Metric::REPO_INCOME);
    EXPECT_EQ(records[4].provenance, MetricProvenance::NORMAL);
    // The failure must reach the exposure as NaN; a 0 would read as no exposure at all.
    EXPECT_TRUE(std::isnan(a.calculateCreditRiskMetrics().at(0).value));
}

// ---------------------------------------------------------------------------------------------
// Commodity lending

CommodityLendingAdapter commodity(double price = 500.0) {
    // 1,000 units at 500 are worth 500,000. The fee rate applies to the quantity and not to that
    // value, so the fee is the same at any price.
    return CommodityLendingAdapter("AU9999", kStart, kEnd, 1000.0, 0.01, price, "CL1", "T1", "P1", "");
}

TEST(CommodityLendingAdapter, PriceTimesQuantityLessTheFee) {
    CommodityLendingAdapter a = commodity();
    MetricResult price = lendingRow(Metric::MARKET_PRICE, 500.0, "Market Price (Commodity Unit Price)", UnitCode::CCY);
    // The price row is the one that carries a bucket and a risk class, so both are added to the
    // common row by hand.
    price.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
    price.risk_class = "EQUITY";
    // With no discount curve the fee counts as 0 and PV is the full 500,000. The bond adapter
    // differs: it falls back on its valuation curve.
    expectRecords(a.calculateValuationMetrics(),
                  {lendingRow(Metric::PV, 500000.0, "Present Value", UnitCode::CCY),
                   lendingRow(Metric::MARKET_VALUE, 500000.0, "Market Value", UnitCode::CCY),
                   lendingRow(Metric::AGGREGATION_WEIGHT, 500000.0, "Aggregation Weight (Notional \xC3\x97 Price)",
                              UnitCode::CCY),
                   lendingRow(Metric::COLLATERAL_VALUE, 500000.0, "Commodity Market Value", UnitCode::CCY),
                   lendingRow(Metric::REPO_INCOME, 0.0, "Lending Fee PV", UnitCode::CCY), price});
    // Delta is the quantity, since one more currency unit on the price adds 1,000 to the value.
    // DV01 is left out until there is a curve to shift.
    expectRecords(a.calculateRiskMetrics(),
                  {lendingRow(Metric::DELTA, 1000.0, "Delta (per unit commodity price)", UnitCode::CCY)});
    EXPECT_TRUE(a.calculateAttributionMetrics().empty());

    // Fee 0.01 x 1000 x 73/365 = 2 currency units, discounted.
    const auto discount = kez_test::flatDiscount(kStart, 0.02);
    a.setDiscountCurve(discount.get());
    const double fee = 2.0 * df(0.02, 73);
    EXPECT_NEAR(a.calculateValuationMetrics().at(0).value, 500000.0 - fee, 1e-9);
    const auto up = discount->BumpCurve(0.0001), down = discount->BumpCurve(-0.0001);
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    // The order is down minus up because the fee is subtracted from the value: the commodity's
    // worth cancels and what is left is fee(down) - fee(up). It is positive, about 0.00004, as
    // higher rates shrink the fee.
    const double dv01 = (2.0 * down.DiscountFactor(kStart, kEnd, act365) - 2.0 * up.DiscountFactor(kStart, kEnd, act365)) * 0.5;
    expectRecords(a.calculateRiskMetrics(),
                  {lendingRow(Metric::DELTA, 1000.0, "Delta (per unit commodity price)", UnitCode::CCY),
                   lendingRow(Metric::DV01, dv01, "DV01 (1bp parallel shift)", UnitCode::CCY_PER_BP)},
                  1e-10);
    expectRecords(a.calculateCreditRiskMetrics(),
                  {lendingRow(Metric::DFE, 500000.0 - fee, "Default Exposure", UnitCode::CCY)});
    // A fee worth more than the commodity leaves no exposure.
    CommodityLendingAdapter cheap("AU9999", kStart, kEnd, 1000.0, 0.01, 0.001);
    // The commodity is worth 1000 * 0.001 = 1 and the fee about 1.99. The difference of -0.99 is
    // cut off at 0.
    cheap.setDiscountCurve(discount.get());
    expectRecords(cheap.calculateCreditRiskMetrics(), {lendingRow(Metric::DFE, 0.0, "Default Exposure", UnitCode::CCY)});
    // Yesterday's curve is copied: dropping it leaves the PnL as it was.
    auto previous = kez_test::flatDiscount(kStart, 0.03);
    a.SetPreviousCurve(previous.get());
    previous->SetZeroRateSpread(0.05);
    previous.reset();
    // Price times quantity is the same on both days and drops out. Yesterday's fee of about
    // 1.98804 less today's 1.99202 leaves roughly -0.00398.
    expectRecords(a.calculateAttributionMetrics(),
                  {lendingRow(Metric::DAILY_PNL, 2.0 * df(0.03, 73) - fee, "Daily PnL", UnitCode::CCY)});
}

TEST(CommodityLendingAdapter, WithoutAPriceOnlyTheFlowsRemain) {
    // The constructor accepts these prices and treats the position as unpriced. A NaN quantity or
    // reversed dates, tested below the loop, are refused outright.
    for (const double price : {-5.0, 0.0, kNaN}) {
        SCOPED_TRACE(price);
        CommodityLendingAdapter a = commodity(price);
        EXPECT_TRUE(a.calculateValuationMetrics().empty());
        EXPECT_TRUE(a.calculateRiskMetrics().empty());
        EXPECT_TRUE(a.calculateCreditRiskMetrics().empty());
        const auto legs = a.calculateCashflows();
        ASSERT_EQ(legs.size(), 1u);
        ASSERT_EQ(legs[0].size(), 2u);
        EXPECT_EQ(legs[0][0].flow_type, "LENDING_FEE");
        // The fee comes from quantity, rate and time, so it is due even when the price is unknown.
        EXPECT_NEAR(legs[0][0].amount, 2.0, 1e-12);
        EXPECT_EQ(legs[0][1].flow_type, "COMMODITY_RETURN");
        EXPECT_EQ(legs[0][1].amount, 1000.0); // units, not currency
        // A bad price is refused, not ignored: the position stays unpriced.
        for (const double bad : {0.0, -3.0, kNaN, std::numeric_limits<double>::infinity()})
            EXPECT_THROW(a.setCommodityPrice(bad), std::invalid_argument);
        // It reads 0 for all three starting prices, so -5 and NaN are not kept, and the refused
        // values have left nothing behind.
        EXPECT_EQ(a.getCommodityPrice(), 0.0);
        // A valid price brings the position back to life: 1000 * 20 = 20,000, with no fee taken
        // off because no discount curve is set.
        a.setCommodityPrice(20.0);
        EXPECT_EQ(a.calculateValuationMetrics().at(0).value, 20000.0);
    }
    EXPECT_EQ(kez_test::thrownText([] { CommodityLendingAdapter("X", kStart, kEnd, kNaN, 0.01, 1.0); }),
              "CommodityLendingAdapter: quantity is NaN");
    EXPECT_EQ(kez_test::thrownText([] { CommodityLendingAdapter("X", kEnd, kStart, 1.0, 0.01, 1.0); }),
              "CommodityLendingAdapter: start_date 2025-03-16 is after end_date 2025-01-02");
}

// A curve that fails every query: each record that reads it is NaN, flagged ERROR_FALLBACK with the
// curve's failure text, and the records that read only the trade are still given (the valuation
// list used to end at the first failure).
struct FailingCurveCase {
    // Becomes the last part of the test name, so it must be unique within the suite and use
    // letters, digits or underscores.
    const char* name;
    // Builds an adapter on the failing curve and returns one of its record lists.
    std::function<std::vector<MetricResult>(const kez::YieldCurve*)> run;
    // Metrics expected as failed, in the order in which they come out of the list.
    std::vector<Metric> flagged;
    // Metrics expected with a usable value, also in order.
    std::vector<Metric> given;
};

class LendingFailingCurve : public ::testing::TestWithParam<FailingCurveCase> {};

TEST_P(LendingFailingCurve, RecordsThatReadTheCurveSayWhy) {
    const auto failing = kez_test::failingCurve(kStart);
    // The failing curve is owned by this test body and stays alive while the case runs, which
    // matters because the case gets a raw pointer.
    const std::vector<MetricResult> got = GetParam().run(failing.get());
    const kez_test::FlaggedAndGiven split = kez_test::splitOnFailingCurve(got);
    // Vectors are compared as a whole, so a missing, extra or reordered record fails as surely as
    // a wrong flag.
    EXPECT_EQ(split.flagged, GetParam().flagged);
    EXPECT_EQ(split.given, GetParam().given);
}

// The bond and the fee both on the failing valuation curve, yesterday's curve a good one.
BondLendingAdapter lendingOn(const kez::YieldCurve* failing) {
    // Built once, on the first call, and kept for later ones. Being good, it leaves today's curve
    // as the only cause of a failed PnL.
    static const auto previous = kez_test::flatDiscount(kStart, 0.02);
    BondLendingAdapter a = lending();
    a.setValuationCurve(failing);
    a.SetPreviousCurve(previous.get());
    return a;
}

// The fee on the failing discount curve; yesterday's curve a good one.
CommodityLendingAdapter commodityOn(const kez::YieldCurve* failing) {
    static const auto previous = kez_test::flatDiscount(kStart, 0.02);
    CommodityLendingAdapter a = commodity();
    // The commodity's worth comes from its price, so the fee is the one part that reads this
    // curve.
    a.setDiscountCurve(failing);
    a.SetPreviousCurve(previous.get());
    return a;
}

// MARKET_PRICE is in neither bond list, because that row is dropped when the bond value is NaN: 4
// flagged and 2 given make the 6 records of the failed-price test. For the commodity,
// COLLATERAL_VALUE is price times quantity and stands, while PV and MARKET_VALUE also contain the
// fee and fail with it. DELTA is the quantity and stands beside a failed DV01. The PnL fails
// although yesterday's side can be computed, since a difference with one NaN side is NaN. A new
// record in either adapter needs an entry here.
INSTANTIATE_TEST_SUITE_P(
    Lists, LendingFailingCurve,
    ::testing::Values(
        FailingCurveCase{"BondValuation",
                         [](const kez::YieldCurve* c) { return lendingOn(c).calculateValuationMetrics(); },
                         {Metric::PV, Metric::MARKET_VALUE, Metric::COLLATERAL_VALUE, Metric::REPO_INCOME},
                         {Metric::AGGREGATION_WEIGHT, Metric::QUANTITY}},
        FailingCurveCase{"BondPnl",
                         [](const kez::YieldCurve* c) { return lendingOn(c).calculateAttributionMetrics(); },
                         {Metric::DAILY_PNL},
                         {}},
        FailingCurveCase{"BondExposure",
                         [](const kez::YieldCurve* c) { return lendingOn(c).calculateCreditRiskMetrics(); },
                         {Metric::DFE},
                         {}},
        FailingCurveCase{"CommodityValuation",
                         [](const kez::YieldCurve* c) { return commodityOn(c).calculateValuationMetrics(); },
                         {Metric::PV, Metric::MARKET_VALUE, Metric::REPO_INCOME},
                         {Metric::AGGREGATION_WEIGHT, Metric::COLLATERAL_VALUE, Metric::MARKET_PRICE}},
        FailingCurveCase{"CommodityRisk",
                         [](const kez::YieldCurve* c) { return commodityOn(c).calculateRiskMetrics(); },
                         {Metric::DV01},
                         {Metric::DELTA}},
        FailingCurveCase{"CommodityPnl",
                         [](const kez::YieldCurve* c) { return commodityOn(c).calculateAttributionMetrics(); },
                         {Metric::DAILY_PNL},
                         {}},
        FailingCurveCase{"CommodityExposure",
                         [](const kez::YieldCurve* c) { return commodityOn(c).calculateCreditRiskMetrics(); },
                         {Metric::DFE},
                         {}}),
    [](const ::testing::TestParamInfo<FailingCurveCase>& info) { return std::string(info.param.name); });

} // namespace LendingAdaptersTest
} // namespace
