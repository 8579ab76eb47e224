/*
 * Checks the figures that four money market adapters report: loan or deposit, forward rate
 * agreement, discount diro and diro repo. Each adapter is given terms and a flat curve, and its
 * record lists are compared row by row, in order, with closed formulas worked out in the test. The
 * tests after the four products cover what the adapters share: refused terms, curves that yield
 * NaN, curves that throw, and the ownership of the previous day's curve. The curve has to be set
 * before the calculation, as without one the valuation lists checked here are empty.
 */
#include "kez/metrics/financing/DiroDiscountAdapter.hpp"
#include "kez/metrics/financing/DiroRepoAdapter.hpp"
#include "kez/metrics/financing/FRAAdapter.hpp"
#include "kez/metrics/financing/LoanAndDeposAdapter.hpp"

#include "FailingCurve.hpp"
#include "bonds/CreditFixtures.hpp"

#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace MoneyMarketAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez::YieldCurve;
using kez_test::flatDiscount;
using CurvePtr = boost::shared_ptr<YieldCurve>;

// Serves as a bad contract term and as a curve spread in the tests near the end.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The loan accrues its coupons on this basis while the curve discounts on a 365-day year, so the
// two day counts must not be merged in the formulas below.
const kez::DayCounter kAct360(kez::DayCounter::Act360);
const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);

// What a table row of the adapters fixes; everything else of the record must keep its default.
struct Row {
    // Metric, value, description and unit are stated in each row; the fields with initialisers are
    // written out where a row departs from them.
    Metric metric;
    double value;
    std::string description;
    UnitCode unit;
    // Marks a quoted rate, which is expected in a PRICE_TYPE bucket with the value MARKET_PRICE
    // and the risk class RATES. Other rows must have these texts empty.
    bool marketPrice = false;
    MetricProvenance provenance = MetricProvenance::NORMAL;
};

// Order matters: record i is held against row i. The tolerance is relative for values above one
// and absolute below, so 1e-9 allows 0.001 on a notional of 1e6 and 1e-9 on a value of zero.
void expectRecords(const std::vector<MetricResult>& got, const std::vector<Row>& want, const std::string& currency,
                   double tolerance = 1e-9) {
    // Ends this helper before got[i] could be read past its end. The calling test goes on, as a
    // fatal assertion returns just from the function it stands in.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Adds the row's index and wording to a failure, since the assertions below look the same
        // for each record.
        SCOPED_TRACE("record " + std::to_string(i) + " " + want[i].description);
        const MetricResult& r = got[i];
        EXPECT_EQ(r.metric_, want[i].metric);
        EXPECT_EQ(r.metric_id, static_cast<int>(want[i].metric));
        // NaN is unequal to itself and would fail a nearness check, so an expected NaN is tested
        // by kind.
        if (std::isnan(want[i].value))
            EXPECT_TRUE(std::isnan(r.value));
        else
            EXPECT_NEAR(r.value, want[i].value, tolerance * std::max(1.0, std::abs(want[i].value)));
        EXPECT_EQ(r.description, want[i].description);
        EXPECT_EQ(r.unit_code, want[i].unit);
        EXPECT_EQ(r.currency, currency);
        EXPECT_EQ(r.bucket_spec.bucket_schema, "TOTAL");
        EXPECT_EQ(r.bucket_spec.bucket_type, want[i].marketPrice ? "PRICE_TYPE" : "");
        EXPECT_EQ(r.bucket_spec.bucket_value, want[i].marketPrice ? "MARKET_PRICE" : "");
        EXPECT_EQ(r.risk_class, want[i].marketPrice ? "RATES" : "");
        EXPECT_EQ(r.risk_factor_id, "");
        EXPECT_TRUE(r.bump_spec.isEmpty());
        EXPECT_EQ(r.provenance, want[i].provenance);
    }
}

// ------------------------------------------------------------------------------------------------
// Loan and deposit: quarterly Act360 coupons of 90, 91, 92 and 92 days on a flat continuous
// Act365Fixed curve, valued at the start.

const Date kLoanStart(15, 1, 2025);
// Dates are given as day, month, year. The loan runs 365 days, which makes the discounting time at
// its end exactly 1.
const Date kLoanEnd(15, 1, 2026);

// Both directions have the same terms, 3% on 1e6, and differ in one flag, so their values can be
// compared sign for sign.
boost::shared_ptr<kez::LoanAndDepos> deposit(bool isLoan, double notional = 1e6) {
    return boost::make_shared<kez::LoanAndDepos>(kLoanStart, kLoanStart, kLoanStart, kLoanEnd, 0.03, notional, isLoan,
                                                 false, kAct360, kez::Quarterly, false,
                                                 boost::make_shared<kez::Calendar>(), std::vector<kez::Period>{}, 0.0);
}

// N x (sum of coupon x DF + DF(end) - 1), the sign flipped for a loan.
double depositValue(double r, double notional = 1e6, bool isLoan = false) {
    // The day counts add up to 365, the full term, and t below reaches 365 at the last coupon.
    const int days[] = {90, 91, 92, 92};
    double value = 0.0, t = 0.0;
    for (int d : days) {
        t += d;
        // Accrual divides by 360 and discounting by 365. The first coupon is 0.03 x 90 / 360 =
        // 0.0075 of the notional, discounted over 90/365 of a year.
        value += 0.03 * d / 360.0 * std::exp(-r * t / 365.0);
    }
    // The repayment at the end less the amount placed at the start. The start is the valuation
    // date, so that amount is not discounted.
    value += std::exp(-r * 365.0 / 365.0) - 1.0;
    return (isLoan ? -1.0 : 1.0) * notional * value;
}

TEST(LoanAndDeposAdapterTest, RecordTablesOnAFlatCurve) {
    const CurvePtr curve = flatDiscount(kLoanStart, 0.025);
    // The last argument is an empty text, and the records are still expected in CNY.
    LoanAndDeposAdapter a(deposit(false), "DEP1", "T1", "P1", "");
    a.setValuationCurve(curve.get());
    kez::metrics::TradeState state;
    // The flag goes with the price: together they supply the TRADE_PRICE row below, which reports
    // 3.0 as a percentage without rescaling.
    state.has_trade_price = true;
    state.trade_price = 3.0;
    a.setTradeState(state);

    // About 5,256: the coupons are worth some 29,946 and discounting the repayment costs 24,690.
    const double P = depositValue(0.025);
    expectRecords(a.calculateValuationMetrics(),
                  {{Metric::PV, P, "Present Value", UnitCode::CCY},
                   {Metric::MARKET_VALUE, P, "Market Value", UnitCode::CCY},
                   {Metric::AGGREGATION_WEIGHT, 1e6, "Aggregation Weight (Notional)", UnitCode::CCY},
                   {Metric::QUANTITY, 1e6, "Quantity (Notional)", UnitCode::CCY},
                   {Metric::TRADE_PRICE, 3.0, "Trade Price (Agreed Rate %)", UnitCode::PCT},
                   {Metric::MARKET_PRICE, 2.5, "Market Price (Current Zero Rate %)", UnitCode::PCT, true}},
                  "CNY");
    // A position that gains when rates rise has a positive DV01: the deposit loses.
    const double dv01 = (depositValue(0.0251) - depositValue(0.0249)) * 0.5;
    // Half the difference between a curve one basis point up and one down, about -99.4. The sign
    // is asserted first, so that a formula with its direction reversed cannot agree with an
    // adapter reversed the same way.
    ASSERT_LT(dv01, 0.0);
    expectRecords(a.calculateRiskMetrics(), {{Metric::DV01, dv01, "DV01 (1bp parallel shift)", UnitCode::CCY_PER_BP}},
                  "CNY", 1e-7);
    // Exposure is the value floored at zero. The deposit is worth more than zero here, so the two
    // are equal; the loan in the next test shows the floor.
    expectRecords(a.calculateCreditRiskMetrics(), {{Metric::DFE, std::max(P, 0.0), "Default Exposure", UnitCode::CCY}},
                  "CNY");
    // Daily P&L needs two curves. With today's alone the list is empty rather than holding a zero
    // that would read as "no change".
    EXPECT_TRUE(a.calculateAttributionMetrics().empty());
    const CurvePtr previous = flatDiscount(kLoanStart, 0.024);
    a.SetPreviousCurve(previous.get());
    // Both values are taken at the same date, so the difference is due to the curve alone: ten
    // basis points more, about ten times the DV01.
    expectRecords(a.calculateAttributionMetrics(),
                  {{Metric::DAILY_PNL, P - depositValue(0.024), "Daily PnL", UnitCode::CCY}}, "CNY");
    EXPECT_NEAR(a.calculatePriceWithCurve(curve.get()), P, 1e-9);
    // A null curve gives a price of 0.0 and no exception, so a caller of this method cannot tell a
    // missing curve from a worthless deposit.
    EXPECT_EQ(a.calculatePriceWithCurve(nullptr), 0.0);
    EXPECT_EQ(a.getMaturityDate(), "2026-01-15");
    EXPECT_EQ(a.getProductType(), ProductType::DEPOSIT_LOAN);
}

TEST(LoanAndDeposAdapterTest, LoanMissingCurveZeroNotionalAndCashFlows) {
    const CurvePtr curve = flatDiscount(kLoanStart, 0.025);
    LoanAndDeposAdapter loan(deposit(true), "L1");
    // No curve has been set yet. Valuation and risk have nothing to report, whereas the credit
    // list keeps its one record with an exposure of zero.
    EXPECT_TRUE(loan.calculateValuationMetrics().empty());
    EXPECT_TRUE(loan.calculateRiskMetrics().empty());
    expectRecords(loan.calculateCreditRiskMetrics(), {{Metric::DFE, 0.0, "Default Exposure", UnitCode::CCY}}, "CNY");
    // Undiscounted without a curve: four coupons then the repayment.
    const auto plain = loan.calculateCashflows(false);
    // The outer list holds one leg and the inner one its flows. Both sizes are asserted before the
    // indexing that follows.
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(plain[0].size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(plain[0][i].flow_type, i == 4 ? "PRINCIPAL" : "COUPON");
        EXPECT_EQ(plain[0][i].discount_factor, 1.0);
        // With a factor of one, present value and amount are the same number, so equality can be
        // exact.
        EXPECT_EQ(plain[0][i].present_value, plain[0][i].amount);
        EXPECT_EQ(plain[0][i].currency, "CNY");
    }
    EXPECT_EQ(plain[0][4].payment_date, "2026-01-15");
    // The first coupon is 7,500, positive on the loan as well, although the loan's present value
    // has the opposite sign to the deposit's.
    EXPECT_NEAR(plain[0][0].amount, 0.03 * 90 / 360.0 * 1e6, 1e-9);
    loan.setValuationCurve(curve.get());
    // A loan is worth the opposite of the deposit: no exposure.
    EXPECT_NEAR(loan.calculateValuationMetrics()[0].value, depositValue(0.025, 1e6, true), 1e-9);
    // The loan is worth about -5,256, which the floor turns into an exposure of exactly zero.
    EXPECT_EQ(loan.calculateCreditRiskMetrics()[0].value, 0.0);
    const auto discounted = loan.calculateCashflows(true);
    // Index 4 is the repayment, one year out, hence exp(-0.025), about 0.9753.
    EXPECT_NEAR(discounted[0][4].discount_factor, std::exp(-0.025), 1e-12);

    LoanAndDeposAdapter zero(deposit(false, 0.0));
    zero.setValuationCurve(curve.get());
    // A zero quantity is left out of the list instead of being reported as 0, and the DV01 record
    // is dropped likewise, even though a curve is set.
    for (const MetricResult& r : zero.calculateValuationMetrics()) EXPECT_NE(r.metric_, Metric::QUANTITY);
    EXPECT_TRUE(zero.calculateRiskMetrics().empty());

    // A try block rather than EXPECT_THROW, because the wording of the message is checked along
    // with its type.
    try {
        LoanAndDeposAdapter(nullptr);
        FAIL() << "a null product was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "LoanAndDeposAdapter: loan_and_depos parameter is null");
    }
}

// ------------------------------------------------------------------------------------------------
// FRA 3x6, K 2%, N 1e6 from 2025-01-02: the rate runs from day 90 to day 181, paid at its end.

const Date kFraRef(2, 1, 2025);

// The agreement itself is for 1e6 at the strike, and the adapter receives a notional of its own as
// a second argument. The strike is a parameter so that a test can take the quote down to zero.
boost::shared_ptr<kez::ForwardRateAgreement> fra(double strike = 0.02) {
    return boost::make_shared<kez::ForwardRateAgreement>(kFraRef, Date(2, 4, 2025), Date(2, 7, 2025),
                                                         kez::Period("3M"), "3m-6m", strike, kAct365,
                                                         boost::make_shared<kez::Calendar>(), 0,
                                                         kez::ModifiedFollowing, false, false, 1e6);
}

// (F - K) N tau DF(pay) with the simple forward of continuous rates re (estimation), rd (discount).
double fraValue(double re, double rd, double strike = 0.02) {
    // The accrual covers 91 days, from day 90 to day 181, while the discounting below covers the
    // full 181 days from the reference date.
    const double tau = 91.0 / 365.0;
    // Turns the continuous rate into the simple rate the agreement pays: 2.5% continuous over 91
    // days is a forward of about 2.508%.
    const double F = (std::exp(re * tau) - 1.0) / tau;
    // Against a 2% strike this gives about 1,266 undiscounted and 1,250.44 once discounted at
    // 2.5%.
    return (F - strike) * 1e6 * tau * std::exp(-rd * 181.0 / 365.0);
}

TEST(FRAAdapterTest, OneCurveTablesMatchThePublishedFigures) {
    const CurvePtr curve = flatDiscount(kFraRef, 0.025);
    // The notional is negative here, yet the weight, the quantity and getNotional() come out as
    // 1e6 and the value stays positive. The sign passed in does not turn the position round.
    FRAAdapter a(fra(), -1e6, "FRA1", "T1", "P1", "USD");
    // No estimation curve is set, so the forward is read off the discount curve too, and one bump
    // moves both.
    a.setDiscountCurve(curve.get());
    // QuantLib's ForwardRateAgreement gives 1,250.441598314795 and 24.716284018289 per 1bp here.
    expectRecords(a.calculateValuationMetrics(),
                  {{Metric::PV, 1250.441598314795, "Present Value", UnitCode::CCY},
                   {Metric::NPV, 1250.441598314795, "Net Present Value", UnitCode::CCY},
                   {Metric::AGGREGATION_WEIGHT, 1e6, "Aggregation Weight (Notional)", UnitCode::CCY},
                   {Metric::QUANTITY, 1e6, "Quantity (Notional)", UnitCode::CCY},
                   {Metric::MARKET_PRICE, 2.0, "Market Price (FRA Rate %)", UnitCode::PCT, true}},
                  "USD", 1e-12);
    expectRecords(a.calculateRiskMetrics(),
                  {{Metric::DV01, 24.716284018289, "DV01 (1bp parallel shift)", UnitCode::CCY_PER_BP}}, "USD", 1e-9);
    EXPECT_EQ(a.getNotional(), 1e6);
    EXPECT_EQ(a.getMaturityDate(), "2025-07-02");
    // Two calls must hand back the same curve, not a fresh one per call.
    EXPECT_EQ(a.getValuationCurve(), a.getValuationCurve());
    // Undiscounted: the present value as amount; discounted: the settlement amount.
    const auto plain = a.calculateCashflows(false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0][0].flow_type, "FLOATING");
    EXPECT_EQ(plain[0][0].discount_factor, 1.0);
    EXPECT_DOUBLE_EQ(plain[0][0].amount, plain[0][0].present_value);
    const auto settled = a.calculateCashflows(true);
    // A discount rate of zero makes the factor in fraValue equal to one, which leaves the
    // settlement amount itself, about 1,266.
    EXPECT_NEAR(settled[0][0].amount, fraValue(0.025, 0.0), 1e-9);
    // The factor runs to day 181, the end of the rate period, not to day 90 when the rate starts.
    EXPECT_NEAR(settled[0][0].discount_factor, std::exp(-0.025 * 181 / 365.0), 1e-14);
}

TEST(FRAAdapterTest, TwoCurvesAddTheDiscountAndEstimationSensitivities) {
    const CurvePtr estimation = flatDiscount(kFraRef, 0.025);
    const CurvePtr discount = flatDiscount(kFraRef, 0.02);
    FRAAdapter a(fra(), 1e6);
    a.setEstimationCurve(estimation.get());
    a.setDiscountCurve(discount.get());
    // The first difference moves the discount rate with the forward held, the second moves the
    // forward with the discount rate held. Each is half the distance between one basis point up
    // and one down.
    const double dv01 = (fraValue(0.025, 0.0201) - fraValue(0.025, 0.0199)) * 0.5 +
                        (fraValue(0.0251, 0.02) - fraValue(0.0249, 0.02)) * 0.5;
    expectRecords(a.calculateRiskMetrics(), {{Metric::DV01, dv01, "DV01 (1bp parallel shift)", UnitCode::CCY_PER_BP}},
                  "CNY", 1e-9);
    // Clones of one curve in both roles still take the two-curve form: the parts bumped alone
    // miss the cross term of the joint bump.
    FRAAdapter same(fra(), 1e6);
    // The same curve is set twice through the two setters; setting both roles is what selects the
    // two-curve form, not the curves being different.
    same.setEstimationCurve(estimation.get());
    same.setDiscountCurve(estimation.get());
    const double parts = (fraValue(0.025, 0.0251) - fraValue(0.025, 0.0249)) * 0.5 +
                         (fraValue(0.0251, 0.025) - fraValue(0.0249, 0.025)) * 0.5;
    EXPECT_NEAR(same.calculateRiskMetrics()[0].value, parts, 1e-9);
    // Guards the check above: if the joint bump and the sum of the parts agreed within the
    // tolerance, that check could not tell which form the adapter used.
    EXPECT_GT(std::abs(parts - 24.716284018289), 1e-9);
    // No notional: no DV01 and no quantity; a zero quote: no market price.
    FRAAdapter zero(fra(0.0), 0.0);
    zero.setEstimationCurve(estimation.get());
    // The curve is present, so the empty list is due to the notional of zero.
    EXPECT_TRUE(zero.calculateRiskMetrics().empty());
    for (const MetricResult& r : zero.calculateValuationMetrics()) {
        EXPECT_NE(r.metric_, Metric::QUANTITY);
        EXPECT_NE(r.metric_, Metric::MARKET_PRICE);
    }
    // Without curves the agreement has no forward and so no cash flow to show, while the loan
    // above still lists its undiscounted coupons. The exposure record stays, at zero.
    FRAAdapter none(fra(), 1e6);
    EXPECT_TRUE(none.calculateValuationMetrics().empty());
    EXPECT_TRUE(none.calculateCashflows(true).empty());
    expectRecords(none.calculateCreditRiskMetrics(), {{Metric::DFE, 0.0, "Default Exposure", UnitCode::CCY}}, "CNY");
    try {
        FRAAdapter(nullptr, 1.0);
        FAIL() << "a null FRA was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "FRAAdapter: fra parameter is null");
    }
}

// ------------------------------------------------------------------------------------------------
// Discount diro

TEST(DiroDiscountAdapterTest, RecordTableAndImpliedRate) {
    // A discount factor of 0.98 over half a year: PV 98 per 100 face, (1/0.98 - 1)/0.5 x 100.
    const Date v(2, 1, 2025);
    // The division is between integers, so the term is 182 whole days.
    const Date m = v + 365 / 2; // T = 182/365
    // About 0.49863, which is why the implied rate in the table, about 4.093%, differs from the
    // 4.0816% of an exact half year.
    const double T = 182.0 / 365.0;
    // Solved backwards from the factor: a flat rate of about 4.05% makes exp(-r T) equal 0.98. The
    // curve begins 30 days before the valuation date, so a value of 98 requires discounting from
    // maturity to that date and not to the curve's start.
    const double r = -std::log(0.98) / T;
    // The curve starts at the purchase so that the cost basis discounts over the whole holding.
    const Date start = v + (-30);
    const CurvePtr curve = flatDiscount(start, r);
    DiroDiscountAdapter a(v, start, m, 100.0, "D1", "T1", "P1");
    a.setValuationCurve(curve.get());
    // The holding runs 30 days before the valuation date and 182 after it, 212 in all. The cost is
    // about 97.67 and the gain in the table therefore about 0.33.
    const double C = 100.0 * std::exp(-r * 212.0 / 365.0);
    expectRecords(a.calculateValuationMetrics(),
                  {{Metric::PV, 98.0, "Present Value", UnitCode::CCY},
                   {Metric::MARKET_VALUE, 98.0, "Market Value", UnitCode::CCY},
                   {Metric::AGGREGATION_WEIGHT, 100.0, "Aggregation Weight (Notional)", UnitCode::CCY},
                   {Metric::MARKET_PRICE, (1.0 / 0.98 - 1.0) / T * 100.0, "Market Price (Implied Discount Rate %)",
                    UnitCode::PCT, true},
                   {Metric::QUANTITY, 100.0, "Quantity (Face Notional)", UnitCode::CCY},
                   {Metric::COST_BASIS, C, "Cost Basis (PV at start date)", UnitCode::CCY},
                   {Metric::UNREALIZED_PNL, 98.0 - C, "Unrealized PnL (=PV-COST_BASIS)", UnitCode::CCY},
                   {Metric::MTM_PNL, 98.0 - C, "Mark-to-Market PnL (=PV-COST_BASIS)", UnitCode::CCY}},
                  "CNY", 1e-12);
    // About -0.0049 per 100 face: the holder of a discount paper loses when rates rise.
    expectRecords(a.calculateRiskMetrics(),
                  {{Metric::DV01, 100.0 * (std::exp(-(r + 1e-4) * T) - std::exp(-(r - 1e-4) * T)) * 0.5,
                    "DV01 (1bp parallel shift)", UnitCode::CCY_PER_BP}},
                  "CNY", 1e-9);
    // The figure the issue states for D 0.98 and T exactly 0.5.
    EXPECT_NEAR((1.0 / 0.98 - 1.0) / 0.5 * 100.0, 4.081632653061229, 1e-13);
    // Matured today: no implied rate, every other record.
    DiroDiscountAdapter today(v, v, v, 100.0);
    // The implied rate divides by the time to maturity, which is zero here.
    today.setValuationCurve(curve.get());
    // The table above has eight rows; without MARKET_PRICE seven remain.
    EXPECT_EQ(today.calculateValuationMetrics().size(), 7u);
    // Short position: negative weight and quantity, no exposure.
    DiroDiscountAdapter shortPosition(v, v, m, -100.0);
    shortPosition.setValuationCurve(curve.get());
    // The position is worth -98, and the floor at zero leaves no exposure.
    EXPECT_EQ(shortPosition.calculateCreditRiskMetrics()[0].value, 0.0);
    const auto flows = shortPosition.calculateCashflows(true);
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows[0][0].flow_type, "PRINCIPAL");
    EXPECT_NEAR(flows[0][0].present_value, -98.0, 1e-12);
    // No curve is set. Discounting was asked for, and the flow is still returned with a factor of
    // one, where the FRA adapter returns no flows.
    EXPECT_EQ(DiroDiscountAdapter(v, v, m, 100.0).calculateCashflows(true)[0][0].discount_factor, 1.0);
}

// ------------------------------------------------------------------------------------------------
// Diro repo: 1e6 at 2% from 2025-01-02 to 2025-03-16 (73 days).

const Date kRepoStart(2, 1, 2025);
// 29 days left in January, 28 in February and 16 in March make 73, exactly a fifth of 365. The
// interest is thus 1e6 x 0.02 x 0.2 = 4,000.
const Date kRepoEnd(16, 3, 2025);

TEST(DiroRepoAdapterTest, RecordTableFlowsAndDirection) {
    const CurvePtr curve = flatDiscount(kRepoStart, 0.025);
    DiroRepoAdapter a(kRepoStart, kRepoStart, kRepoEnd, 1e6, 0.02, Date(2, 1, 2026), 0.0, "DR1");
    a.setDiscountCurve(curve.get());
    // Cash now less the repayment of 1,004,000 discounted 73 days at 2.5% continuous.
    const double pv = 1e6 - 1.004e6 * std::exp(-0.025 * 73 / 365.0);
    // Checks the test's own formula against a figure written out, before the adapter is compared
    // with it.
    EXPECT_NEAR(pv, 1007.470890546916, 1e-9);
    // The diro matures on 2 January 2026, 365 days after the start, so the factor is that of one
    // full year: about 975,310.
    const double collateral = 1e6 * std::exp(-0.025);
    // The simple rate that the curve implies for the repo's own 73 days, about 2.506%, set against
    // the 2% contract rate in the last row.
    const double forward = (std::exp(0.025 * 73 / 365.0) - 1.0) / (73 / 365.0) * 100.0;
    expectRecords(a.calculateValuationMetrics(),
                  {{Metric::PV, pv, "Present Value", UnitCode::CCY},
                   {Metric::MARKET_VALUE, pv, "Market Value", UnitCode::CCY},
                   {Metric::AGGREGATION_WEIGHT, 1e6, "Aggregation Weight (Notional)", UnitCode::CCY},
                   {Metric::REPO_INCOME, 4000.0, "Repo Interest", UnitCode::CCY},
                   {Metric::COLLATERAL_VALUE, collateral, "Collateral Value (Diro)", UnitCode::CCY},
                   {Metric::MARKET_PRICE, forward, "Market Price (Current Repo Rate %)", UnitCode::PCT, true},
                   {Metric::TRADE_PRICE, 2.0, "Trade Price (Contract Repo Rate %)", UnitCode::PCT}},
                  "CNY", 1e-10);
    // The factor 0.2 is 73/365. The cash received today does not depend on the curve, so the
    // change comes from the repayment alone, about 19.98.
    const double dv01 = (1e6 - 1.004e6 * std::exp(-0.0251 * 0.2)) * 0.5 - (1e6 - 1.004e6 * std::exp(-0.0249 * 0.2)) * 0.5;
    ASSERT_GT(dv01, 0.0); // the cash borrower gains when its repayment is worth less
    expectRecords(a.calculateRiskMetrics(), {{Metric::DV01, dv01, "DV01 (1bp parallel shift)", UnitCode::CCY_PER_BP}},
                  "CNY", 1e-9);
    const auto flows = a.calculateCashflows(false);
    ASSERT_EQ(flows.size(), 1u);
    // Cash comes in at the start and goes out with interest at the end; the signs below are those
    // of the borrower.
    ASSERT_EQ(flows[0].size(), 2u);
    EXPECT_EQ(flows[0][0].payment_date, "2025-01-02");
    EXPECT_EQ(flows[0][0].amount, 1e6);
    EXPECT_EQ(flows[0][1].payment_date, "2025-03-16");
    EXPECT_NEAR(flows[0][1].amount, -1004000.0, 1e-9);
    for (const CashFlow& f : flows[0]) EXPECT_EQ(f.flow_type, "SETTLEMENT");

    // The lender's side: every sign reversed, no exposure lost.
    DiroRepoAdapter lender(kRepoStart, kRepoStart, kRepoEnd, 1e6, 0.02, Date(2, 1, 2026), 0.0, "", "", "", "",
                           "ReverseRepo");
    // The direction is given by the last text argument, "ReverseRepo"; the terms and amounts are
    // the same as above.
    lender.setDiscountCurve(curve.get());
    EXPECT_NEAR(lender.calculateValuationMetrics()[0].value, -pv, 1e-9);
    EXPECT_NEAR(lender.calculateRiskMetrics()[0].value, -dv01, 1e-9);
    // The lender's value is about -1,007, which the floor turns into zero.
    EXPECT_EQ(lender.calculateCreditRiskMetrics()[0].value, 0.0);
    EXPECT_NEAR(lender.calculateCashflows(false)[0][1].amount, 1004000.0, 1e-9);
    // No curve-implied rate above 0 and no contract rate: neither rate record.
    const CurvePtr zero = flatDiscount(kRepoStart, 0.0);
    // The contract rate is zero and the flat curve at zero implies a forward of zero, so both
    // rates are left out rather than reported as 0%.
    DiroRepoAdapter free(kRepoStart, kRepoStart, kRepoEnd, 1e6, 0.0, Date(2, 1, 2026), 0.0);
    free.setDiscountCurve(zero.get());
    for (const MetricResult& r : free.calculateValuationMetrics()) {
        EXPECT_NE(r.metric_, Metric::MARKET_PRICE);
        EXPECT_NE(r.metric_, Metric::TRADE_PRICE);
    }
}

// Terms the adapters cannot price are refused where they come in, naming what is wrong.
TEST(MoneyMarketAdapterTest, BadTermsAreRefusedByName) {
    // Runs a constructor and returns the text it was refused with, so that type and wording are
    // checked in one comparison. An exception of another type passes through and fails the test;
    // acceptance gives "nothing thrown".
    const auto message = [](auto make) {
        try {
            make();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("nothing thrown");
    };
    // The dates are the valuation date, the start and the end, here with the last two swapped. The
    // message prints them in ISO form.
    EXPECT_EQ(message([] { DiroRepoAdapter(kRepoStart, kRepoEnd, kRepoStart, 1e6, 0.02, kRepoEnd, 0.0); }),
              "DiroRepoAdapter: start date 2025-03-16 is after end date 2025-01-02");
    // A NaN term is stopped here because it would otherwise spread into the figures and look like
    // a curve failure.
    EXPECT_EQ(message([] { DiroRepoAdapter(kRepoStart, kRepoStart, kRepoEnd, 1e6, kNaN, kRepoEnd, 0.0); }),
              "DiroRepoAdapter: repo rate must be a finite number");
    EXPECT_EQ(message([] { DiroRepoAdapter(kRepoStart, kRepoStart, kRepoEnd, kNaN, 0.02, kRepoEnd, 0.0); }),
              "DiroRepoAdapter: cash amount must be a finite number");
    // Start after maturity is refused, but equal dates are accepted: the paper matured today in
    // the diro test was built with three equal ones.
    EXPECT_EQ(message([] { DiroDiscountAdapter(kRepoStart, kRepoEnd, kRepoStart, 100.0); }),
              "DiroDiscountAdapter: start date 2025-03-16 is after maturity date 2025-01-02");
    EXPECT_EQ(message([] { DiroDiscountAdapter(kRepoStart, kRepoStart, kRepoEnd, kNaN); }),
              "DiroDiscountAdapter: face value must be a finite number");
}

// A curve of NaN rates gives NaN figures flagged ERROR_FALLBACK, never numbers.
TEST(MoneyMarketAdapterTest, NaNCurvesGiveFlaggedRecords) {
    const CurvePtr bad = flatDiscount(kRepoStart, 0.025);
    // The curve is built from a finite rate and spoiled afterwards, so the NaN arises when rates
    // are read and not when the curve is built.
    bad->SetZeroRateSpread(kNaN);
    DiroDiscountAdapter diro(kRepoStart, kRepoStart, kRepoEnd, 100.0);
    diro.setValuationCurve(bad.get());
    // The three lists are checked under one rule. Weight and quantity are exempt below because
    // they come from the face value and do not read the curve.
    for (const auto& list : {diro.calculateValuationMetrics(), diro.calculateRiskMetrics(),
                             diro.calculateCreditRiskMetrics()})
        for (const MetricResult& r : list)
            if (r.metric_ != Metric::AGGREGATION_WEIGHT && r.metric_ != Metric::QUANTITY) {
                EXPECT_TRUE(std::isnan(r.value)) << r.metric_name;
                // The flag must accompany the NaN, so that a reader of the record can tell a
                // failed figure from a normal one without testing its value.
                EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK) << r.metric_name;
            }
    // Here the price comes back as NaN, while a curve that throws, as in the test below, makes the
    // same method throw.
    EXPECT_TRUE(std::isnan(diro.calculatePriceWithCurve(bad.get())));
}

// A curve that fails every query: the valuation list does not come back empty as if there were
// nothing to report, nor end at the first figure that reads the curve. Each figure that reads the
// curve keeps its record, NaN and flagged ERROR_FALLBACK with the failure's text (the PV among
// them); the figures that read only the trade (notional, quantity, agreed rate) are still given;
// and a price asked on that curve raises the failure instead of reading NaN.
struct FailingCurveCase {
    // Serves as the test's suffix in the report and also decides the FRA exception in the test
    // body, so renaming a case changes what is expected of it.
    const char* name;
    // Builds an adapter with the curve already set. A function is needed because the setter's name
    // differs: two of the adapters take a valuation curve and two a discount curve.
    std::function<std::unique_ptr<RateInstrument>(const YieldCurve*)> make;
};

// Carries no state of its own; it exists to tie the cases to the test.
class MoneyMarketFailingCurve : public ::testing::TestWithParam<FailingCurveCase> {};

TEST_P(MoneyMarketFailingCurve, EachFigureThatReadsTheCurveIsFlagged) {
    const CurvePtr failing = kez_test::failingCurve(kRepoStart);
    const std::unique_ptr<RateInstrument> a = GetParam().make(failing.get());
    const std::vector<MetricResult> got = a->calculateValuationMetrics();
    // A loop over an empty list would pass without checking anything. These two flags make such a
    // list fail.
    bool sawPv = false, sawWeight = false;
    for (const MetricResult& r : got) {
        if (r.metric_ == Metric::AGGREGATION_WEIGHT) sawWeight = true;
        // Names the figures that come from the terms of the trade. A new record that does not read
        // the curve has to be added here, or it will be expected to be NaN.
        const bool tradeOnly = r.metric_ == Metric::AGGREGATION_WEIGHT || r.metric_ == Metric::QUANTITY ||
                               r.metric_ == Metric::TRADE_PRICE || r.metric_ == Metric::REPO_INCOME ||
                               // the FRA quotes its own rate, not the curve's
                               (std::string(GetParam().name) == "FRA" && r.metric_ == Metric::MARKET_PRICE);
        if (tradeOnly) {
            // The failure must not spread: one bad curve leaves the trade's own figures normal and
            // finite.
            EXPECT_EQ(r.provenance, MetricProvenance::NORMAL) << r.metric_name;
            EXPECT_TRUE(std::isfinite(r.value)) << r.metric_name;
            continue;
        }
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK) << r.metric_name;
        EXPECT_TRUE(std::isnan(r.value)) << r.metric_name;
        // The curve's own message has to be contained in the detail; the adapter may put words
        // around it.
        EXPECT_NE(r.provenance_detail.find(kez_test::kFailingCurveText), std::string::npos) << r.provenance_detail;
        if (r.metric_ == Metric::PV && r.description == "Present Value") sawPv = true;
    }
    EXPECT_TRUE(sawPv);
    EXPECT_TRUE(sawWeight);
    // Asking for a bare price leaves no record to carry a flag, so the exception reaches the
    // caller.
    EXPECT_THROW(a->calculatePriceWithCurve(failing.get()), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, MoneyMarketFailingCurve,
    ::testing::Values(FailingCurveCase{"LoanAndDepos",
                                       [](const YieldCurve* c) {
                                           auto a = std::make_unique<LoanAndDeposAdapter>(deposit(false), "DEP1");
                                           // The pointer belongs to the test body, which holds the
                                           // curve until the adapter is gone.
                                           a->setValuationCurve(c);
                                           return std::unique_ptr<RateInstrument>(std::move(a));
                                       }},
                      FailingCurveCase{"FRA",
                                       [](const YieldCurve* c) {
                                           auto a = std::make_unique<FRAAdapter>(fra(), 1e6);
                                           // As no estimation curve is set, the forward and the
                                           // discounting both meet the failing curve.
                                           a->setDiscountCurve(c);
                                           return std::unique_ptr<RateInstrument>(std::move(a));
                                       }},
                      FailingCurveCase{"DiroDiscount",
                                       [](const YieldCurve* c) {
                                           auto a = std::make_unique<DiroDiscountAdapter>(kRepoStart, kRepoStart,
                                                                                          kRepoEnd, 100.0);
                                           a->setValuationCurve(c);
                                           return std::unique_ptr<RateInstrument>(std::move(a));
                                       }},
                      FailingCurveCase{"DiroRepo",
                                       [](const YieldCurve* c) {
                                           auto a = std::make_unique<DiroRepoAdapter>(kRepoStart, kRepoStart, kRepoEnd,
                                                                                      1e6, 0.02, Date(2, 1, 2026), 0.0);
                                           // The repo takes its curve through the discount setter,
                                           // although its figures also include the collateral's
                                           // value.
                                           a->setDiscountCurve(c);
                                           return std::unique_ptr<RateInstrument>(std::move(a));
                                       }}),
    [](const ::testing::TestParamInfo<FailingCurveCase>& info) { return std::string(info.param.name); });

// The previous day's curve is the adapter's own copy: what the caller later does to its curve, or
// releasing it, does not reach the daily P&L.
TEST(MoneyMarketAdapterTest, PreviousCurveIsCopied) {
    const CurvePtr today = flatDiscount(kRepoStart, 0.025);
    // Held by a unique_ptr so that the test can free it at a chosen moment. The temporary curve
    // lives until the end of this statement, long enough to be copied.
    auto previous = std::make_unique<YieldCurve>(*flatDiscount(kRepoStart, 0.024));
    DiroDiscountAdapter a(kRepoStart, kRepoStart, kRepoEnd, 100.0);
    a.setValuationCurve(today.get());
    a.SetPreviousCurve(previous.get());
    // at(0) throws on an empty list, so a missing record fails the test instead of reading past
    // the end.
    const double before = a.calculateAttributionMetrics().at(0).value;
    // The time is 73/365 = 0.2, and a rise from 2.4% to 2.5% costs about 0.0199 per 100 face.
    EXPECT_NEAR(before, 100.0 * (std::exp(-0.025 * 0.2) - std::exp(-0.024 * 0.2)), 1e-12);
    previous->SetZeroRateSpread(0.01);
    // Exact equality is meant: the same inputs go through the same arithmetic, so even a small
    // difference would show that the spread got through.
    EXPECT_EQ(a.calculateAttributionMetrics().at(0).value, before);
    previous.reset();
    // The caller's curve no longer exists at this point, so the figure has to come from the
    // adapter's copy.
    EXPECT_EQ(a.calculateAttributionMetrics().at(0).value, before);
    a.SetPreviousCurve(nullptr);
    // Passing null drops the copy, and the list is empty again, as it is before a previous curve
    // is set.
    EXPECT_TRUE(a.calculateAttributionMetrics().empty());
}

} // namespace MoneyMarketAdapterTest
} // namespace
