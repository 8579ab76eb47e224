#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "CreditFixtures.hpp"
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace loan_and_depos_test {

using namespace kez;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::flatDiscount;
using kez_test::nothingThrown;
using kez_test::thrownText;

namespace {

const Date kStart(15, 1, 2025);
const Date kEnd(15, 1, 2026);
const DayCounter kAct360(DayCounter::Act360);
const boost::shared_ptr<YieldCurve> kNoCurve;

LoanAndDepos deal(bool isLoan, bool floating, double rate, const Date& value = kStart, const Date& settle = kStart,
                  const Date& start = kStart, const Date& end = kEnd, std::vector<Period> fixings = {},
                  double fixingRate = 0.0, Frequency frequency = Quarterly, bool scheduleFlag = false) {
    return LoanAndDepos(value, settle, start, end, rate, 1e6, isLoan, floating, kAct360, frequency, scheduleFlag,
                        boost::make_shared<Calendar>(), fixings, fixingRate);
}

// A rising continuous Act365Fixed zero curve: 1 % short, 4 % at five years.
boost::shared_ptr<YieldCurve> rising(const Date& ref, double shift = 0.0) {
    auto curve = boost::make_shared<YieldCurve>(
        ref, std::vector<Date>{ref + 30, ref + 365, ref + 1825},
        std::vector<double>{0.01 + shift, 0.025 + shift, 0.04 + shift}, Continuous, 1, 2);
    curve->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    return curve;
}

double cell(const std::vector<std::pair<std::string, double>>& row, const std::string& name) {
    for (const auto& c : row)
        if (c.first == name) return c.second;
    ADD_FAILURE() << "no cell " << name;
    return std::nan("");
}

} // namespace

TEST(LoanAndDepos, FloatingDepositIsWorthNothingOnOneCurve) {
    // Each period's forward rate telescopes into the two exchanges.
    for (const auto& curve : {flatDiscount(kStart, 0.03), rising(kStart), rising(kStart, -0.03),
                              rising(Date(10, 1, 2025))}) {
        EXPECT_NEAR(deal(false, true, 0.0).Price(curve, curve), 0.0, 1e-8 * 1e6);
        EXPECT_NEAR(deal(true, true, 0.0).Price(curve, curve), 0.0, 1e-8 * 1e6);
    }
    // A margin is worth its annuity.
    const auto curve = rising(kStart);
    const int days[] = {90, 91, 92, 92};
    double annuity = 0.0, t = 0.0;
    for (int d : days) {
        t += d;
        annuity += d / 360.0 * curve->DiscountFactor(kStart + static_cast<std::int64_t>(t));
    }
    EXPECT_NEAR(deal(false, true, 0.001).Price(curve, curve), 0.001 * 1e6 * annuity, 1e-6);
}

TEST(LoanAndDepos, FixedDepositAndLoanOnAFlatCurve) {
    const auto curve = flatDiscount(kStart, 0.03);
    // Hand value: Act360 coupons of 90, 91, 92 and 92 days, discounted continuously at 3 % on
    // Act365Fixed, plus the repayment after 365 days, less the notional paid today.
    const int days[] = {90, 91, 92, 92};
    double value = 0.0, t = 0.0;
    for (int d : days) {
        t += d;
        value += 0.03 * 1e6 * d / 360.0 * std::exp(-0.03 * t / 365.0);
    }
    value += 1e6 * std::exp(-0.03) - 1e6;
    LoanAndDepos deposit = deal(false, false, 0.03);
    LoanAndDepos loan = deal(true, false, 0.03);
    EXPECT_NEAR(value, 298.2494115, 1e-7);
    EXPECT_NEAR(deposit.Price(curve, curve), value, 1e-7);
    EXPECT_NEAR(loan.Price(curve, curve), -value, 1e-7);
    EXPECT_NEAR(loan.Price(kNoCurve, curve), -value, 1e-7); // a fixed loan needs no estimation curve

    const CashFlowTable a = deposit.CashFlows(curve, curve), b = loan.CashFlows(curve, curve);
    EXPECT_EQ(a.rows, b.rows);
    ASSERT_EQ(a.rows.size(), 6u);
    EXPECT_EQ(a.rows[0], (std::vector<std::pair<std::string, double>>{{"CashFlows", 0.0}, {"CCY_FIXED", 0.0}}));
    const auto& first = a.rows[1];
    const char* names[] = {"Payment", "Accrual_Start", "Accrual_End", "Days", "Year_Frac",
                           "Rate",    "Amount",        "DF",          "PV"};
    ASSERT_EQ(first.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(first[i].first, names[i]);
    EXPECT_EQ(cell(first, "Payment"), static_cast<double>(Date(15, 4, 2025)));
    EXPECT_EQ(cell(first, "Accrual_Start"), static_cast<double>(kStart));
    EXPECT_EQ(cell(first, "Days"), 90.0);
    EXPECT_DOUBLE_EQ(cell(first, "Year_Frac"), 0.25);
    EXPECT_DOUBLE_EQ(cell(first, "Amount"), 7500.0);
    EXPECT_NEAR(cell(first, "DF"), std::exp(-0.03 * 90.0 / 365.0), 1e-14);
    const auto& last = a.rows.back();
    EXPECT_EQ(cell(last, "Payment"), static_cast<double>(kEnd));
    EXPECT_EQ(cell(last, "Accrual_Start"), static_cast<double>(kEnd));
    EXPECT_EQ(cell(last, "Days"), 0.0);
    EXPECT_EQ(cell(last, "Amount"), 1e6);
    EXPECT_NEAR(cell(last, "PV"), 1e6 * std::exp(-0.03), 1e-8);
    // Without curves nothing is discounted.
    const CashFlowTable bare = deposit.CashFlows(kNoCurve, kNoCurve);
    EXPECT_EQ(cell(bare.rows[1], "DF"), 1.0);
    EXPECT_EQ(cell(bare.rows[1], "PV"), 7500.0);
}

TEST(LoanAndDepos, ValueDateInTheThirdPeriod) {
    // Settled 1 August 2025: the schedule restarts on 15 July, the period's full coupon counts,
    // and the start exchange, long past, enters undiscounted.
    const Date value(1, 8, 2025);
    const auto curve = flatDiscount(value, 0.02);
    LoanAndDepos deposit = deal(false, false, 0.03, value, value);
    EXPECT_EQ(deposit.GetPreviousCouponDate(), Date(15, 7, 2025));
    EXPECT_EQ(deposit.GetNextCouponDate(), Date(15, 10, 2025));
    EXPECT_EQ(deposit.m_calculationSchedule.Dates(),
              (std::vector<Date>{Date(15, 7, 2025), Date(15, 10, 2025), kEnd}));
    const double t1 = Date(15, 10, 2025) - value, t2 = kEnd - value;
    const double expected = 0.03 * 1e6 * 92.0 / 360.0 * std::exp(-0.02 * t1 / 365.0) +
                            0.03 * 1e6 * 92.0 / 360.0 * std::exp(-0.02 * t2 / 365.0) +
                            1e6 * std::exp(-0.02 * t2 / 365.0) - 1e6;
    EXPECT_NEAR(deposit.Price(curve, curve), expected, 1e-7);
    EXPECT_EQ(deposit.CashFlows(curve, curve).rows.size(), 4u);
    // Value date before the first coupon: the schedule starts at the start date.
    EXPECT_EQ(deal(false, false, 0.03, Date(1, 1, 2025)).GetPreviousCouponDate(), kStart);
    EXPECT_EQ(deal(false, false, 0.03, Date(1, 1, 2025)).GetNextCouponDate(), Date(15, 4, 2025));
    // Value date after the end: the whole schedule.
    EXPECT_EQ(deal(false, false, 0.03, Date(1, 2, 2026)).GetPreviousCouponDate(), kStart);
}

TEST(LoanAndDepos, FloatingRatesFixingsAndTheLastStub) {
    const Date value(1, 8, 2025);
    const auto curve = rising(value);
    // The period that started before settlement pays the fixing plus the margin, whatever the curve.
    LoanAndDepos floating = deal(false, true, 0.001, value, value, kStart, kEnd, {}, 0.05);
    const CashFlowTable t = floating.CashFlows(curve, curve);
    EXPECT_DOUBLE_EQ(cell(t.rows[1], "Rate"), 0.051);
    EXPECT_NEAR(cell(t.rows[2], "Rate"), 0.001 + curve->ForwardRate(Date(15, 10, 2025), kEnd, kAct360, false,
                                                                    NoFrequency),
                1e-15);
    // Without an estimation curve the table shows the margin; Price refuses.
    EXPECT_DOUBLE_EQ(cell(floating.CashFlows(kNoCurve, curve).rows[2], "Rate"), 0.001);
    EXPECT_NE(errorMessage([&] { floating.Price(kNoCurve, curve); }).find("estimation curve"), std::string::npos);
    EXPECT_NE(errorMessage([&] { floating.Price(curve, kNoCurve); }).find("discount curve"), std::string::npos);

    // A two-month stub at the end (Apr 15 to Jun 16, 62 days) reads its rate between the one- and
    // three-month forward rates (30 and 91 days), linear in days.
    const Date stubEnd(16, 6, 2025);
    const auto early = rising(kStart);
    LoanAndDepos stub =
        deal(false, true, 0.0, kStart, kStart, kStart, stubEnd, {Period("1M"), Period("3M")}, 0.0, Quarterly, true);
    ASSERT_EQ(stub.m_calculationSchedule.Dates().back(), stubEnd);
    const Date s(15, 4, 2025);
    const double f1 = early->ForwardRate(s, Date(15, 5, 2025), kAct360, false, NoFrequency);
    const double f3 = early->ForwardRate(s, Date(15, 7, 2025), kAct360, false, NoFrequency);
    const double expected = f1 + (f3 - f1) * (62.0 - 30.0) / (91.0 - 30.0);
    const CashFlowTable st = stub.CashFlows(early, early);
    ASSERT_EQ(st.rows.size(), 4u);
    EXPECT_NEAR(cell(st.rows[2], "Rate"), expected, 1e-15);
    EXPECT_GT(expected, std::min(f1, f3));
    EXPECT_LT(expected, std::max(f1, f3));
    // One tenor alone defines the stub only at its own length.
    LoanAndDepos single =
        deal(false, true, 0.0, kStart, kStart, kStart, stubEnd, {Period("1M")}, 0.0, Quarterly, true);
    EXPECT_EQ(bareText([&] { single.Price(early, early); }), "interpolate1d: less than two elements in the array");
}

TEST(LoanAndDepos, StartEqualToEndHasOnlyTheExchanges) {
    const Date day(3, 3, 2025);
    LoanAndDepos deposit = deal(false, false, 0.03, kStart, kStart, day, day);
    EXPECT_EQ(deposit.GetPreviousCouponDate(), day);
    EXPECT_EQ(deposit.GetNextCouponDate(), day);
    const auto curve = flatDiscount(kStart, 0.03);
    EXPECT_NEAR(deposit.Price(curve, curve), 0.0, 1e-9);
    // Before settlement the exchange out is the whole notional, the one back is discounted.
    LoanAndDepos past = deal(true, false, 0.03, Date(1, 4, 2025), Date(1, 4, 2025), day, day);
    const auto later = flatDiscount(Date(1, 4, 2025), 0.03);
    EXPECT_NEAR(past.Price(later, later), -(1e6 * later->DiscountFactor(Date(1, 4, 2025), day) - 1e6), 1e-9);
    const CashFlowTable table = deposit.CashFlows(curve, curve);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(cell(table.rows[1], "Amount"), 1e6);
}

TEST(LoanAndDepos, FacesKeysAndBadTerms) {
    LoanAndDepos loan = deal(true, true, 0.0);
    EXPECT_EQ(loan.className(true), "LoanAndDepos");
    EXPECT_EQ(loan.className(false), "class kez::LoanAndDepos");
    EXPECT_TRUE(loan.GetTypeInfo() == typeid(LoanAndDepos));
    EXPECT_DOUBLE_EQ(loan.Notional(), 1e6);
    EXPECT_EQ(loan.EndDate(), kEnd);
    loan.SetAttribute("yc_baseest", "CNY_FR007");
    loan.SetAttribute("yc_basedisc", "CNY_DISC");
    loan.SetAttribute("currency", "CNY");
    EXPECT_EQ(loan.CurveKeys(), (std::vector<std::string>{"CNY_FR007", "CNY_DISC", "", "", "", ""}));
    EXPECT_EQ(loan.CashFlows(kNoCurve, kNoCurve).rows[0][1].first, "CNY_FLOATING");

    EXPECT_EQ(bareText([] { deal(false, false, 0.03, kStart, kStart, kEnd, kStart); }),
              "End date cannot be before start date");
    EXPECT_NE(thrownText([] { deal(false, false, 0.03, kStart, kStart, kStart, kEnd, {}, 0.0, NoFrequency); }),
              nothingThrown);
    // A null calendar counts weekends only.
    LoanAndDepos noCalendar(kStart, kStart, kStart, kEnd, 0.03, 1e6, false, false, kAct360, Quarterly, false,
                            nullptr, {}, 0.0);
    const auto curve = flatDiscount(kStart, 0.03);
    EXPECT_NEAR(noCalendar.Price(curve, curve), 298.2494115, 1e-7);
}

// The fixing passed in pays every floating period that started before settlement, also one
// later than the value date's period, and also in the value; a period starting on the settlement
// date reads the curve. Reference value summed by hand from the curve's discount factors.
TEST(LoanAndDepos, PeriodsRunningAtSettlementPayTheFixing) {
    const Date value(1, 3, 2025);
    const auto curve = rising(value);
    const double margin = 0.002, fixing = 0.05, notional = 1e6;
    const Date d[] = {kStart, Date(15, 4, 2025), Date(15, 7, 2025), Date(15, 10, 2025), kEnd};
    auto forward = [&](int i) { return curve->ForwardRate(d[i], d[i + 1], kAct360, false, NoFrequency); };

    struct Case {
        Date settle;
        int fixedPeriods;  // periods (from the first) paying the fixing
    };
    for (const Case& c : {Case{Date(1, 5, 2025), 2}, Case{Date(15, 4, 2025), 1}, Case{Date(16, 4, 2025), 2},
                          Case{Date(14, 1, 2025), 0}}) {
        SCOPED_TRACE(c.settle.ToISOString());
        LoanAndDepos deposit = deal(false, true, margin, value, c.settle, kStart, kEnd, {}, fixing);
        const CashFlowTable t = deposit.CashFlows(curve, curve);
        ASSERT_EQ(t.rows.size(), 6u);
        double interest = 0.0;
        for (int i = 0; i < 4; ++i) {
            const double rate = margin + (i < c.fixedPeriods ? fixing : forward(i));
            EXPECT_NEAR(cell(t.rows[i + 1], "Rate"), rate, 1e-15) << i;
            interest += rate * notional * kAct360.YearFraction(d[i], d[i + 1]) * curve->DiscountFactor(c.settle, d[i + 1]);
        }
        const double start = kStart < c.settle ? notional : notional * curve->DiscountFactor(c.settle, kStart);
        const double expected = curve->DiscountFactor(value, c.settle) *
                                (notional * curve->DiscountFactor(c.settle, kEnd) - start + interest);
        EXPECT_NEAR(deposit.Price(curve, curve), expected, 1e-9 * notional);
        EXPECT_NEAR(deal(true, true, margin, value, c.settle, kStart, kEnd, {}, fixing).Price(curve, curve), -expected,
                    1e-9 * notional);
    }
}

}  // namespace loan_and_depos_test
}  // namespace
