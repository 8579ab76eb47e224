/*
 * Checks two adapters that turn a total return swap, one on a priced underlying and one on a bond,
 * into metric records, cash flow rows and scenario prices. Each test builds a swap and flat
 * curves, hands them to an adapter through its setters, and compares the adapter's output with the
 * swap's own pricing calls or with a short closed form. Swap and curves are held by shared
 * pointer, so the adapter sees later changes a test makes to the swap, and several tests prove
 * that the adapter never writes to it. The last part runs both adapters on a curve that fails, one
 * parameter set per operation, and checks which records are flagged and which still carry numbers.
 */
#include "kez/metrics/financing/BondTRSAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"

#include "bonds/CreditFixtures.hpp"
#include "metrics/FailingCurve.hpp"
#include "metrics/FinancingRecordRows.hpp"
#include "support/Expect.hpp"

#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace TrsAdaptersTest {

using namespace kez::metrics;
using kez::Date;
using kez_test::expectRecords;
using kez_test::rateRow;

// From 31 January to 30 April 2025 is 89 days (28 + 31 + 30), the count used wherever a test
// discounts to the last payment.
const Date kStart(31, 1, 2025);
const Date kEnd(30, 4, 2025); // a Wednesday: the last payment stays on it
// NaN compares unequal to everything, itself included, so the tests look for it with std::isnan
// and not with EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Continuous compounding over actual days / 365, written out here so that expected factors do not
// come from the curve class. The flat curves must follow the same convention: at 2.5 % over 89
// days the factor is exp(-0.0060959), about 0.99392.
double df(double r, int days) { return std::exp(-r * days / 365.0); }

// Monthly funding over three months on 1e6, initial price 100, weekends-only calendar, Act/360.
boost::shared_ptr<kez::TotalReturnSwap> trs(double fixedRate = -1.0, int direction = 1, double notional = 1e6) {
    // The initial price 100 is the base of the return. With the current price of 105 set below,
    // the price leg pays (105 - 100) / 100 x 1e6 = 50,000.
    auto swap = boost::make_shared<kez::TotalReturnSwap>(kStart, kEnd, notional, "CNY", 100.0, "FR007", 0.001,
                                                         direction, "1M", boost::make_shared<kez::Calendar>(),
                                                         kez::DayCounter(kez::DayCounter::Act360));
    // The default of -1.0 means "leave the funding leg as constructed". A rate of 0.0 is a real
    // fixed rate and does switch the leg, hence >= and not >.
    if (fixedRate >= 0.0) swap->setFundingLegType(1, fixedRate);
    swap->setCurrentPrice(105.0);
    return swap;
}

// Market and trade for the equity-style tests. Discounting at 2.5 % and funding at 2 % differ on
// purpose, so swapping the two curves would change the results. A const Trs fixes only the
// pointers: the swap behind them can still be changed.
struct Trs {
    boost::shared_ptr<kez::TotalReturnSwap> swap = trs();
    boost::shared_ptr<kez::YieldCurve> discount = kez_test::flatDiscount(kStart, 0.025);
    boost::shared_ptr<kez::YieldCurve> funding = kez_test::flatDiscount(kStart, 0.02);
    // Builds a new adapter on each call, from whatever the pointers hold at that moment. A test
    // that wants another curve must replace the member before calling this.
    TRSAdapter adapter() const {
        TRSAdapter a(swap, "TRS1", "T1", "P1");
        a.setDiscountCurve(discount);
        a.setFundingCurve(funding);
        return a;
    }
};

TEST(TRSAdapter, ValuationTable) {
    const Trs t;
    TRSAdapter a = t.adapter();
    // The TRADE_PRICE and FUNDING_RATE_TRADE rows exist only because these two values are set;
    // without them the table is two rows shorter. The rate goes in as a decimal and comes out in
    // percent, 0.025 as 2.5.
    a.setTradePrice(100.0);
    a.setContractFixedRate(0.025);
    const double V = t.swap->Price(t.discount, t.funding);
    const double par = t.swap->MarketParRate(t.discount, t.funding);
    expectRecords(a.calculateValuationMetrics(),
                  {rateRow(Metric::NPV, V, "Net Present Value", "currency", UnitCode::CCY),
                   rateRow(Metric::PV, V, "Present Value", "currency", UnitCode::CCY),
                   rateRow(Metric::MARKET_VALUE, V, "Market Value", "currency", UnitCode::CCY),
                   rateRow(Metric::FAIR_VALUE, V, "Fair Value (Discounted NPV)", "currency", UnitCode::CCY),
                   rateRow(Metric::IMPLIED_PRICE, V / 1e6, "Implied Price (PV / Notional)", "ratio", UnitCode::CCY),
                   rateRow(Metric::QUANTITY, 1e6, "Notional (Quantity)", "number", UnitCode::CCY),
                   rateRow(Metric::AGGREGATION_WEIGHT, 1e6, "Aggregation Weight (Notional)", "currency", UnitCode::CCY),
                   rateRow(Metric::TRADE_PRICE, 100.0, "Underlying Price at Inception (Trade Price)", "currency",
                           UnitCode::CCY),
                   rateRow(Metric::MARKET_PRICE, 105.0, "Underlying Current Market Price", "currency", UnitCode::CCY),
                   rateRow(Metric::COST_BASIS, 0.0, "Cost Basis (TRS zero-cost swap, inception NPV = 0)", "currency",
                           UnitCode::CCY),
                   rateRow(Metric::UNREALIZED_PNL, V, "Unrealized PnL (NPV)", "currency", UnitCode::CCY),
                   rateRow(Metric::MTM_PNL, V, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency", UnitCode::CCY),
                   rateRow(Metric::FUNDING_RATE_TRADE, 2.5, "Contract Fixed Funding Rate (Trade)", "percent",
                           UnitCode::PCT),
                   rateRow(Metric::FUNDING_RATE_MARKET, 100.0 * par, "Market Par Funding Rate (zero-PV quote)",
                           "percent", UnitCode::PCT)});
    // The market rate is the fixed funding at which the swap is worth nothing.
    const auto fixed = trs(a.calculateValuationMetrics().back().value / 100.0);
    // Takes the last record, so FUNDING_RATE_MARKET has to stay at the end of the table. Its
    // percent value is divided by 100 to give the decimal rate of a fixed-funding swap, whose
    // price must then be zero to within 0.001 on a notional of 1e6.
    EXPECT_NEAR(fixed->Price(t.discount, t.funding), 0.0, 1e-9 * 1e6);
    // Without either curve nothing is valued.
    TRSAdapter bare(t.swap);
    // Only the discount curve is given; the funding curve is still absent. The list-returning
    // calls then answer with an empty list, and the price call with 0.0, rather than throwing.
    bare.setDiscountCurve(t.discount);
    EXPECT_TRUE(bare.calculateValuationMetrics().empty());
    EXPECT_TRUE(bare.calculateRiskMetrics().empty());
    EXPECT_TRUE(bare.calculateCarryMetrics().empty());
    EXPECT_EQ(bare.calculatePriceWithCurve(t.discount.get()), 0.0);
}

// DV01 is the swap's own central difference on the shifted discount curve; DELTA is the closed
// form N / P0 x DF to the last payment (the price return is linear in the price).
TEST(TRSAdapter, SensitivitiesAgainstTheLandedSwap) {
    const Trs t;
    const TRSAdapter a = t.adapter();
    // One basis point each way on the discount curve only; the funding curve stays as it is, so
    // the projected funding flows do not move with the bump.
    const auto up = boost::make_shared<kez::YieldCurve>(t.discount->BumpCurve(0.0001));
    const auto down = boost::make_shared<kez::YieldCurve>(t.discount->BumpCurve(-0.0001));
    // Down minus up, halved, gives the change per single basis point, positive when the swap loses
    // value as rates rise.
    MetricResult dv01 = rateRow(Metric::DV01, (t.swap->Price(down, t.funding) - t.swap->Price(up, t.funding)) * 0.5,
                                "Price Value of Basis Point (PVBP)", "currency per 1bp", UnitCode::CCY_PER_BP);
    dv01.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    // 1e6 / 100 = 10,000 per unit of price, times 0.99392, is about 9,939. The current price of
    // 105 does not enter, so a delta that depended on it would fail here.
    MetricResult delta = rateRow(Metric::DELTA, 1e6 / 100.0 * df(0.025, 89),
                                 "Underlying Price Sensitivity (per unit price move)", "currency per unit", UnitCode::CCY);
    delta.risk_class = "EQUITY";
    delta.bump_spec = BumpSpec("PRICE", "RELATIVE", "PCT", 0.01);
    expectRecords(a.calculateRiskMetrics(), {dv01, delta}, 1e-10);
}

// The bumps of the delta never reach the caller's swap: a reader of its price during the risk run
// sees the price it set, and afterwards the swap follows what the caller sets next.
TEST(TRSAdapter, RiskLeavesTheSharedSwapAlone) {
    const Trs t;
    const TRSAdapter a = t.adapter();
    // Atomic because the risk thread writes it while this thread polls it; a plain bool would be a
    // data race.
    std::atomic<bool> done{false};
    std::thread risk([&] {
        for (int i = 0; i < 300; ++i) a.calculateRiskMetrics();
        done = true;
    });
    int moved = 0;
    // At least one read, even when the risk run finishes before this thread looks.
    do {
        if (t.swap->CurrentPrice() != 105.0) ++moved;
    } while (!done);
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program. It also uses locals of this test by reference.
    risk.join();
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(t.swap->CurrentPrice(), 105.0);
    t.swap->setCurrentPrice(110.0);
    const auto records = a.calculateValuationMetrics();
    // MARKET_PRICE is the eighth record only while no trade price is set; with one, TRADE_PRICE
    // would come before it and shift the index. The assertion stops the test before a wrong row is
    // compared.
    ASSERT_EQ(records.at(7).metric_, Metric::MARKET_PRICE);
    EXPECT_EQ(records.at(7).value, 110.0);
}

// Funding already paid before the curve's date is no carry: only the periods still to come count,
// spread over the remaining days.
TEST(TRSAdapter, FundingCarryCountsOnlyPeriodsStillToPay) {
    // Not const, because the discount curve is replaced below, before the adapter is built. The
    // funding curve keeps its start at kStart; only the discount curve's date moves to 10 March.
    Trs t;
    const Date ref(10, 3, 2025);
    t.discount = kez_test::flatDiscount(ref, 0.025);
    const TRSAdapter a = t.adapter();
    const std::vector<double> cf = t.swap->FundingLegCashFlows(t.funding);
    const std::vector<Date> pay = t.swap->PaymentDates();
    ASSERT_EQ(pay.size(), cf.size());
    // The sum below skips exactly the first payment, which is right only if the reference date
    // falls between the first and second payment dates.
    ASSERT_TRUE(pay[0] < ref && ref < pay[1]);
    double pv = 0.0;
    // Discounting runs from the curve's date, not from the swap's start. Flows keep the sign the
    // swap gives them, so the carry has the sign of the funding leg.
    for (std::size_t i = 1; i < pay.size(); ++i) pv += cf[i] * df(0.025, pay[i] - ref);
    // 10 March to 30 April is 51 days, so the present value of the remaining funding is divided by
    // 51 and not by the 89 days of the whole term.
    const double perDay = pv / (kEnd - ref);
    expectRecords(a.calculateCarryMetrics(),
                  {rateRow(Metric::CARRY_PNL, perDay, "Daily Funding Cost (TRS, funding PV / remaining days)",
                           "currency", UnitCode::CCY),
                   rateRow(Metric::THEORETICAL_CARRY, perDay, "Theoretical Carry (Daily Funding Cost)", "currency",
                           UnitCode::CCY)},
                  1e-12);
}

TEST(TRSAdapter, PnlAndCashFlows) {
    const Trs t;
    TRSAdapter a = t.adapter();
    const double V = t.swap->Price(t.discount, t.funding);
    // A negative previous value checks that the sign survives: the daily figure is V - (-250) = V
    // + 250.
    a.setPrevPV(-250.0);
    MetricResult change = rateRow(Metric::PRICE_CHANGE_PNL, 0.0, "Price Change P&L (Underlying)", "currency", UnitCode::CCY);
    // The zero here is a stand-alone constant, not a computed result, and the provenance mark is
    // what lets a reader of the records tell the two apart.
    change.provenance = MetricProvenance::PLACEHOLDER;
    const auto pnl = a.calculateAttributionMetrics();
    expectRecords(pnl, {rateRow(Metric::START_MARKET_VALUE, -250.0, "Start Market Value (Previous PV)", "currency",
                                UnitCode::CCY),
                        rateRow(Metric::DAILY_PNL, V + 250.0, "Daily P&L (Total Return - Funding)", "currency",
                                UnitCode::CCY),
                        rateRow(Metric::MTM_PNL, V, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency", UnitCode::CCY),
                        change, rateRow(Metric::TOTAL_PNL, V, "Total P&L (Cumulative NPV)", "currency", UnitCode::CCY)});
    const auto legs = a.calculateCashflows();
    ASSERT_EQ(legs.size(), 2u);
    const std::vector<double> funding = t.swap->FundingLegCashFlows(t.funding);
    // Both legs have one row per funding period, although the price return is paid only with the
    // last one; the earlier rows of the return leg carry 0.0, as the check on front() shows.
    ASSERT_EQ(legs[0].size(), funding.size());
    ASSERT_EQ(legs[1].size(), funding.size());
    EXPECT_EQ(legs[0].back().payment_date, "2025-04-30");
    EXPECT_EQ(legs[0].back().flow_type, "FLOATING");
    EXPECT_NEAR(legs[0].back().amount, 0.05 * 1e6, 1e-6);
    EXPECT_NEAR(legs[0].back().discount_factor, df(0.025, 89), 1e-14);
    EXPECT_EQ(legs[0].front().amount, 0.0);
    for (std::size_t i = 0; i < funding.size(); ++i) {
        EXPECT_EQ(legs[1][i].flow_type, "FIXED");
        EXPECT_EQ(legs[1][i].certainty_status, "ESTIMATED");
        // Exact equality: the adapter must pass the swap's projected amounts through without
        // rescaling or changing their sign.
        EXPECT_EQ(legs[1][i].amount, funding[i]);
    }
}

TEST(TRSAdapter, RefusesWhatItCannotValue) {
    EXPECT_EQ(kez_test::thrownText([] { TRSAdapter(boost::shared_ptr<kez::TotalReturnSwap>()); }),
              "TRSAdapter: trs parameter is null");
    const Trs t;
    TRSAdapter a = t.adapter();
    EXPECT_EQ(kez_test::thrownText([&] { a.setPrevPV(kNaN); }), "TRSAdapter.setPrevPV: pv is NaN");
    EXPECT_EQ(kez_test::thrownText([&] { a.setUnderlyingPrice(kNaN); }), "TRSAdapter.setUnderlyingPrice: price is NaN");
    // The NaN was refused before it could reach the shared swap, which still holds the 105 set
    // when it was built.
    EXPECT_EQ(t.swap->CurrentPrice(), 105.0);
    // A scenario without curves prices on the adapter's own.
    EXPECT_EQ(a.reprice(UnifiedMarketScenario()), t.swap->Price(t.discount, t.funding));
    // Unlike the two setters above, these accept NaN and treat it as "not given": the matching
    // record is left out of the table.
    a.setTradePrice(kNaN);
    a.setContractFixedRate(kNaN);
    for (const MetricResult& r : a.calculateValuationMetrics()) {
        EXPECT_NE(r.metric_, Metric::TRADE_PRICE);
        EXPECT_NE(r.metric_, Metric::FUNDING_RATE_TRADE);
    }
}

// ---------------------------------------------------------------------------------------------
// Bond total-return swap: 3 % semiannual coupon, initial clean 0.99 and accrued 0.01, funded at 2 %.

boost::shared_ptr<kez::BondTotalReturnSwap> bondTrs(int direction = 1, double notional = 1e8) {
    // Prices are fractions of par here, so 0.99 + 0.01 gives an initial full price of 1.00 and
    // funding accrues on the whole 1e8. Semiannual coupons counted from 31 July 2024 put a coupon
    // date on kStart, where accrued interest is therefore zero.
    return boost::make_shared<kez::BondTotalReturnSwap>(
        "240001.IB", notional, "CNY", kStart, Date(31, 7, 2026), 0.99, 0.01, 0.03, 2, Date(31, 7, 2024),
        kez::DayCounter(kez::DayCounter::Act365Fixed), 0.02, direction, boost::make_shared<kez::Calendar>());
}

// The bond swap is valued on a single curve, so this fixture has no funding curve to set.
struct BondTrs {
    boost::shared_ptr<kez::BondTotalReturnSwap> swap = bondTrs();
    boost::shared_ptr<kez::YieldCurve> discount = kez_test::flatDiscount(kStart, 0.025);
    BondTRSAdapter adapter() const {
        BondTRSAdapter a(swap, "BTRS1", "T1", "P1");
        a.setDiscountCurve(discount);
        return a;
    }
};

TEST(BondTRSAdapter, CarryIsCouponLessFundingPerDay) {
    for (const int direction : {1, -1}) {
        // No discount curve is set: the daily carry comes from the trade terms alone. Direction -1
        // must give the same amount with the opposite sign.
        const BondTRSAdapter a(bondTrs(direction));
        // 1e8 x 3% / 365 - 1.00 x 1e8 x 2% / 365 = 1e6 / 365
        expectRecords(a.calculateCarryMetrics(),
                      {rateRow(Metric::CARRY_PNL, direction * 2739.7260273972597,
                               "Net Daily Carry (Coupon Income - Funding Cost, Bond TRS)", "currency", UnitCode::CCY)},
                      1e-15);
    }
}

TEST(BondTRSAdapter, ValuationAndSensitivities) {
    const BondTrs t;
    BondTRSAdapter a = t.adapter();
    // Takes the place of the swap's own 2 % in the FUNDING_RATE_TRADE record, which is why 3.0 is
    // expected below.
    a.setContractFixedRate(0.03);
    const double E = t.swap->Price(t.discount);
    const double par = t.swap->MarketParRate(t.discount);
    // Implied and market price are quoted per 100 of par, while the swap works in fractions. The
    // label of IMPLIED_PRICE is split after its hex escapes because such an escape takes in every
    // hex digit that follows and would swallow the 100.
    expectRecords(a.calculateValuationMetrics(),
                  {rateRow(Metric::NPV, E, "Net Present Value", "currency", UnitCode::CCY),
                   rateRow(Metric::PV, E, "Present Value", "currency", UnitCode::CCY),
                   rateRow(Metric::MARKET_VALUE, E, "Market Value", "currency", UnitCode::CCY),
                   rateRow(Metric::IMPLIED_PRICE, E / 1e8 * 100.0, "Implied Price (PV/FaceValue\xC3\x97" "100, per 100 par)",
                           "price_per_100", UnitCode::CCY),
                   rateRow(Metric::AGGREGATION_WEIGHT, 1e8, "Aggregation Weight (Face Value)", "currency", UnitCode::CCY),
                   rateRow(Metric::QUANTITY, 1e8, "Quantity (Notional)", "currency", UnitCode::CCY),
                   rateRow(Metric::MARKET_PRICE, 100.0 * t.swap->CurrentFullPrice(),
                           "Market Price (Bond Full Price, per 100 par)", "price_per_100", UnitCode::CCY),
                   rateRow(Metric::COST_BASIS, 0.0, "Cost Basis (Bond TRS zero-cost, inception NPV=0)", "currency",
                           UnitCode::CCY),
                   rateRow(Metric::MTM_PNL, E, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency", UnitCode::CCY),
                   rateRow(Metric::FUNDING_RATE_TRADE, 3.0, "Contract Fixed Funding Rate (Trade)", "percent",
                           UnitCode::PCT),
                   rateRow(Metric::FUNDING_RATE_MARKET, 100.0 * par, "Market Par Funding Rate (zero-PV quote)",
                           "percent", UnitCode::PCT)});
    // Remembered before the risk run so that the check after it can show the price bump left
    // nothing behind on the shared swap.
    const double clean = t.swap->m_currentCleanPrice;
    const auto up = boost::make_shared<kez::YieldCurve>(t.discount->BumpCurve(0.0001));
    const auto down = boost::make_shared<kez::YieldCurve>(t.discount->BumpCurve(-0.0001));
    MetricResult dv01 = rateRow(Metric::DV01, (t.swap->Price(down) - t.swap->Price(up)) * 0.5,
                                "Rate Sensitivity (DV01)", "currency per 1bp", UnitCode::CCY_PER_BP);
    dv01.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    // One point of clean price moves the price return by N x DF to the end (546 days).
    const MetricResult delta = rateRow(Metric::DELTA, 1e8 * df(0.025, Date(31, 7, 2026) - kStart),
                                       "Bond Clean Price Sensitivity (per 1pt move)", "currency", UnitCode::CCY);
    expectRecords(a.calculateRiskMetrics(), {dv01, delta}, 1e-10);
    EXPECT_EQ(t.swap->m_currentCleanPrice, clean);
    // Without a previous value there is nothing to compare today's value with, so the list is
    // empty; once it is set, the daily figure is the only record.
    EXPECT_TRUE(a.calculateAttributionMetrics().empty());
    a.setPrevPV(1000.0);
    expectRecords(a.calculateAttributionMetrics(), {rateRow(Metric::DAILY_PNL, E - 1000.0,
                                                            "Daily P&L (Total Return - Funding)", "currency",
                                                            UnitCode::CCY)});
}

// A scenario's clean price prices a copy: the caller's swap keeps its own, and eight threads
// repricing at once all get the one answer.
TEST(BondTRSAdapter, RepriceLeavesTheSharedSwapAtItsPrice) {
    const BondTrs t;
    const BondTRSAdapter a = t.adapter();
    UnifiedMarketScenario s;
    s.yield_curves["CNY_SWAP"] = kez_test::flatDiscount(kStart, 0.03);
    // Scenario prices are per 100 of par and keyed by the bond's identifier. The adapter has to
    // divide by 100, so 99.5 matches the 0.995 set on the copy below.
    s.bond_clean_prices["240001.IB"] = 99.5;
    // The expected value comes from a separate copy, so that working it out does not alter the
    // swap the adapter holds.
    kez::BondTotalReturnSwap moved(*t.swap);
    moved.setCurrentCleanPrice(0.995);
    const double expected = moved.Price(s.yield_curves["CNY_SWAP"]);
    EXPECT_EQ(a.reprice(s), expected);
    EXPECT_EQ(t.swap->m_currentCleanPrice, 0.99);
    // The adapter's own valuation still uses its 2.5 % curve and the price 0.99; the scenario must
    // not have stuck to it.
    EXPECT_NE(a.calculateValuationMetrics().at(0).value, expected);

    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The index is captured by value because the loop variable changes while the threads
    // run.
    std::vector<double> answers(8, 0.0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) answers[i] = a.reprice(s);
        });
    // All joins come before the results are read; the join is what makes the writes visible to
    // this thread.
    for (auto& th : threads) th.join();
    for (const double v : answers) EXPECT_EQ(v, expected);
    EXPECT_EQ(t.swap->m_currentCleanPrice, 0.99);
}

TEST(BondTRSAdapter, RepriceCurveChoiceAndFailures) {
    const BondTrs t;
    BondTRSAdapter a = t.adapter();
    const auto cnh = kez_test::flatDiscount(kStart, 0.01);
    const auto cny = kez_test::flatDiscount(kStart, 0.04);
    UnifiedMarketScenario s;
    s.yield_curves["CNY_SWAP"] = cny;
    s.yield_curves["CNH_SWAP"] = cnh;
    // With both named curves present, CNH_SWAP wins over CNY_SWAP, even though the swap's currency
    // is CNY.
    EXPECT_EQ(a.reprice(s), t.swap->Price(cnh));
    s.yield_curves.clear();
    // With neither named curve present, the one with the smallest key is used: "A" is chosen
    // although "B" was added first.
    s.yield_curves["B"] = cny;
    s.yield_curves["A"] = cnh;
    EXPECT_EQ(a.reprice(s), t.swap->Price(cnh));
    s.yield_curves.clear();
    // An empty scenario falls back to the adapter's own discount curve.
    EXPECT_EQ(a.reprice(s), t.swap->Price(t.discount));
    s.is_var_valuation_base = true;
    // The snapshot must be taken before the discount curve is replaced. With the base flag set,
    // reprice returns this stored value, so moving the curve to 4 % afterwards changes nothing.
    a.captureBasePV();
    const double base = t.swap->Price(t.discount);
    a.setDiscountCurve(cny);
    EXPECT_EQ(a.reprice(s), base);

    // Has neither snapshot nor curve, so each path fails with its own message: the missing
    // snapshot while the flag is set, the missing curves once it is cleared.
    BondTRSAdapter bare(t.swap);
    EXPECT_EQ(kez_test::thrownText([&] { bare.reprice(s); }), "BondTRSAdapter: no batch base PV snapshot for reprice");
    s.is_var_valuation_base = false;
    EXPECT_EQ(kez_test::thrownText([&] { bare.reprice(s); }),
              "BondTRSAdapter: no yield curves available in scenario for reprice");
    EXPECT_EQ(kez_test::thrownText([] { BondTRSAdapter(boost::shared_ptr<kez::BondTotalReturnSwap>()); }),
              "BondTRSAdapter: bondTrs parameter is null");
    EXPECT_EQ(kez_test::thrownText([&] { bare.setPrevPV(kNaN); }), "BondTRSAdapter.setPrevPV: pv is NaN");
    // Here a NaN rate is an error, whereas TRSAdapter takes it and drops the record.
    EXPECT_EQ(kez_test::thrownText([&] { bare.setContractFixedRate(kNaN); }),
              "BondTRSAdapter.setContractFixedRate: rate is NaN");
    // Order matters in this comparison: the two curve names in the order reprice prefers them,
    // then the bond's identifier as the key of its price.
    EXPECT_EQ(bare.getRequiredMarketDataIDs(), (std::vector<std::string>{"CNH_SWAP", "CNY_SWAP", "240001.IB"}));
}

// A scenario price or curve holding NaN or an infinity is an error naming its key, never the swap's
// own price.
TEST(BondTRSAdapter, RepriceRefusesNonFiniteScenarioData) {
    const BondTrs t;
    const BondTRSAdapter a = t.adapter();
    for (const double bad : {kNaN, std::numeric_limits<double>::infinity()}) {
        UnifiedMarketScenario s;
        s.yield_curves["CNY_SWAP"] = kez_test::flatDiscount(kStart, 0.03);
        s.bond_clean_prices["240001.IB"] = bad;
        EXPECT_EQ(kez_test::thrownText([&] { a.reprice(s); }),
                  "scenario bond_clean_prices entry '240001.IB' is not a finite number");
        // The bad price is removed first, so the curve is now the only faulty entry and the error
        // can only be about it. Just the key is looked for, not the full wording.
        s.bond_clean_prices.clear();
        s.yield_curves["CNY_SWAP"] = kez_test::flatDiscount(kStart, bad);
        EXPECT_NE(kez_test::thrownText([&] { a.reprice(s); }).find("CNY_SWAP"), std::string::npos);
    }
}

TEST(BondTRSAdapter, CashFlowsAfterTheValuationDate) {
    const BondTrs t;
    // Raises the clean price from 0.99 to 1.01. Against the initial full price of 1.00 and with no
    // accrued interest, the gain is 0.01 x 1e8 = 1e6.
    t.swap->setCurrentCleanPrice(1.01);
    const BondTRSAdapter a = t.adapter();
    const auto legs = a.calculateCashflows();
    ASSERT_EQ(legs.size(), 2u);
    const double full = t.swap->CurrentFullPrice();
    EXPECT_EQ(legs[0][0].flow_type, "CAPITAL");
    EXPECT_EQ(legs[0][0].payment_date, "2026-07-31");
    EXPECT_NEAR(legs[0][0].amount, (full - 1.0) * 1e8, 1e-6);
    EXPECT_NEAR(legs[0][0].amount, 1e6, 1e-6); // no accrued on a coupon date
    EXPECT_NEAR(legs[0][0].discount_factor, df(0.025, Date(31, 7, 2026) - kStart), 1e-14);
    const auto coupons = t.swap->CouponCashflows();
    // The capital row comes first although it is paid last, so coupon i sits at row i + 1.
    ASSERT_EQ(legs[0].size(), coupons.size() + 1);
    for (std::size_t i = 0; i < coupons.size(); ++i) {
        EXPECT_EQ(legs[0][i + 1].flow_type, "COUPON");
        EXPECT_EQ(legs[0][i + 1].amount, coupons[i].second);
        EXPECT_EQ(legs[0][i + 1].certainty_status, "ESTIMATED");
    }
    EXPECT_EQ(legs[1].size(), t.swap->FundingCashflows().size());
    EXPECT_EQ(legs[1][0].flow_type, "FUNDING");
    // With direction 1 the holder receives the bond's return and pays funding, so funding amounts
    // are negative.
    EXPECT_LT(legs[1][0].amount, 0.0);
}

// A NaN inside the swap never leaves as a plain number: the record says the computation failed, and
// a rate that is not a number gives no funding-rate record.
TEST(BondTRSAdapter, NaNInsideTheSwapIsFlagged) {
    BondTrs t;
    // Written straight to the field, past any setter, to see what the adapter does when the swap
    // itself holds a NaN.
    t.swap->m_fundingRate = kNaN;
    const auto records = t.adapter().calculateValuationMetrics();
    ASSERT_FALSE(records.empty());
    for (const MetricResult& r : records) {
        EXPECT_NE(r.metric_, Metric::FUNDING_RATE_TRADE);
        // Records that do not depend on the funding rate remain ordinary numbers, so the flag is
        // demanded only where the value is NaN. The check on the first record after the loop makes
        // sure at least one such record exists.
        if (std::isnan(r.value)) {
            EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK) << r.metric_name;
        }
    }
    EXPECT_TRUE(std::isnan(records.at(0).value));
    Trs p;
    // Both risk figures scale with the notional, so here every record must be NaN and flagged,
    // with no condition.
    p.swap->m_notional = kNaN;
    for (const MetricResult& r : p.adapter().calculateRiskMetrics()) {
        EXPECT_TRUE(std::isnan(r.value)) << r.metric_name;
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
    }
}

// A discount curve that fails every query: each record that reads it is NaN and flagged
// ERROR_FALLBACK with the curve's own failure text, never an empty list or a flag that hides why,
// and the records that read only the trade are still given as numbers.
struct FailingDiscountCase {
    // Becomes the last part of the test's name, so it must be unique and may hold only letters,
    // digits and underscores.
    const char* name;
    std::function<std::vector<MetricResult>(const boost::shared_ptr<kez::YieldCurve>&)> run;
    std::vector<Metric> flagged;
    std::vector<Metric> given;
};

class TrsFailingDiscount : public ::testing::TestWithParam<FailingDiscountCase> {};

TEST_P(TrsFailingDiscount, RecordsSayWhyTheyFailed) {
    const std::vector<MetricResult> got = GetParam().run(kez_test::failingCurve(kStart));
    const kez_test::FlaggedAndGiven split = kez_test::splitOnFailingCurve(got);
    EXPECT_EQ(split.flagged, GetParam().flagged);
    EXPECT_EQ(split.given, GetParam().given);
}

// The local fixture ends on return, so the adapter must hold its own share of the swap and of the
// funding curve. Only the discount curve fails; funding stays usable, so a flagged record points
// to discounting.
TRSAdapter trsOn(const boost::shared_ptr<kez::YieldCurve>& discount) {
    const Trs t;
    TRSAdapter a(t.swap, "TRS1", "T1", "P1");
    a.setDiscountCurve(discount);
    a.setFundingCurve(t.funding);
    a.setPrevPV(1000.0);
    return a;
}

BondTRSAdapter bondTrsOn(const boost::shared_ptr<kez::YieldCurve>& discount) {
    BondTRSAdapter a(bondTrs(), "BTRS1", "T1", "P1");
    a.setDiscountCurve(discount);
    // Needed for the attribution case: without a previous value this adapter returns an empty list
    // and there would be no record to flag.
    a.setPrevPV(1000.0);
    return a;
}

// The adapters are built without a trade price or contract rate, so the first case lists neither
// TRADE_PRICE nor FUNDING_RATE_TRADE. The bond case does list FUNDING_RATE_TRADE, since that
// adapter falls back on the rate stored in the swap. A new record must be added to the matching
// list, at its place in the output.
INSTANTIATE_TEST_SUITE_P(
    Operations, TrsFailingDiscount,
    ::testing::Values(
        FailingDiscountCase{"TrsValuation",
                            [](const auto& c) { return trsOn(c).calculateValuationMetrics(); },
                            {Metric::NPV, Metric::PV, Metric::MARKET_VALUE, Metric::FAIR_VALUE, Metric::IMPLIED_PRICE,
                             Metric::UNREALIZED_PNL, Metric::MTM_PNL, Metric::FUNDING_RATE_MARKET},
                            {Metric::QUANTITY, Metric::AGGREGATION_WEIGHT, Metric::MARKET_PRICE, Metric::COST_BASIS}},
        FailingDiscountCase{"TrsRisk",
                            [](const auto& c) { return trsOn(c).calculateRiskMetrics(); },
                            {Metric::DV01, Metric::DELTA},
                            {}},
        FailingDiscountCase{"TrsPnl",
                            [](const auto& c) { return trsOn(c).calculateAttributionMetrics(); },
                            {Metric::DAILY_PNL, Metric::MTM_PNL, Metric::TOTAL_PNL},
                            {Metric::START_MARKET_VALUE, Metric::PRICE_CHANGE_PNL}},
        FailingDiscountCase{"TrsCarry",
                            [](const auto& c) { return trsOn(c).calculateCarryMetrics(); },
                            {Metric::CARRY_PNL, Metric::THEORETICAL_CARRY},
                            {}},
        FailingDiscountCase{"BondTrsValuation",
                            [](const auto& c) { return bondTrsOn(c).calculateValuationMetrics(); },
                            {Metric::NPV, Metric::PV, Metric::MARKET_VALUE, Metric::IMPLIED_PRICE, Metric::MTM_PNL,
                             Metric::FUNDING_RATE_MARKET},
                            {Metric::AGGREGATION_WEIGHT, Metric::QUANTITY, Metric::MARKET_PRICE, Metric::COST_BASIS,
                             Metric::FUNDING_RATE_TRADE}},
        FailingDiscountCase{"BondTrsRisk",
                            [](const auto& c) { return bondTrsOn(c).calculateRiskMetrics(); },
                            {Metric::DV01, Metric::DELTA},
                            {}},
        FailingDiscountCase{"BondTrsPnl",
                            [](const auto& c) { return bondTrsOn(c).calculateAttributionMetrics(); },
                            {Metric::DAILY_PNL},
                            {}}),
    [](const ::testing::TestParamInfo<FailingDiscountCase>& info) { return std::string(info.param.name); });

} // namespace TrsAdaptersTest
} // namespace
