// Fixed legs: construction checks, amortisation tables, present value summed by hand, DV01 and
// PVBP against bumped discount factors, and the queries every leg shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kez/swaps/DatedAmount.hpp"
#include "support/Expect.hpp"
#include "swaps/LegFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fixed_leg_test {

namespace {

using namespace kez;
using kez_test::act365;
using kez_test::errorMessage;
using kez_test::FixedTerms;
using kez_test::flatCurvePtr;
using kez_test::flatDf;
using kez_test::ymd;

// Stands in for a notional or coupon that is not a number. NaN makes every ordered comparison
// false, so a check written as notional <= 0 would let it pass; the bad-input table below holds
// the checks to catching it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Interest of a leg with face value F_k over period k, paid at the period end, summed by hand.
double handInterestValue(const std::vector<Date>& D, const std::vector<double>& F, const std::vector<double>& r,
                         double z, const Date& ref) {
    double sum = 0.0;
    // The bound is k + 1 < D.size() because D.size() - 1 would wrap round on an empty list. F and
    // r are read for the periods alone, so callers may pass vectors with an entry per date; the
    // extra ones are ignored. The sum has the sign of a receiving leg.
    for (std::size_t k = 0; k + 1 < D.size(); ++k) sum += F[k] * r[k] * act365(D[k], D[k + 1]) * flatDf(z, ref, D[k + 1]);
    return sum;
}

TEST(SwapLegSchedule, NeedsTwoDatesAndDerivesThePeriods) {
    const Schedule one(std::vector<Date>{ymd(2025, 1, 15)});
    EXPECT_EQ(errorMessage([&] { FixedLeg(Date(), one, 1, {1.0}, DayCounter(), {0.01}, 0, false, false, false); }),
              "Can't create a swap leg with less than 2 dates (1in the schedule.");
    const Schedule two(std::vector<Date>{ymd(2025, 1, 15), ymd(2026, 1, 15)});
    // One face value per schedule date and one rate per period: two dates take two faces and a
    // single rate.
    FixedLeg leg(Date(), two, 1, {5.0, 5.0}, DayCounter(DayCounter::Act365Fixed), {0.02}, 0, false, false, false);
    ASSERT_EQ(leg.m_calculationStartDates.Size(), 1u);
    EXPECT_EQ(leg.m_calculationEndDates.Dates()[0], ymd(2026, 1, 15));
    // From 2025-01-15 to 2026-01-15 there are 365 days, so Act/365 gives exactly 1.
    EXPECT_DOUBLE_EQ(leg.m_calcPeriodYearFractions[0], 1.0);
    EXPECT_EQ(leg.m_frequency, -1);
    // Fixed legs price on a lattice; without one there is nothing to price on.
    EXPECT_EQ(errorMessage([&] { leg.LatticePrice(nullptr); }), "Lattice pricing needs a lattice");
}

TEST(SwapLegRollDates, RefusesBadOrderAndJoinsTwoPiecesAtTheRollDate) {
    FixedLeg leg;
    const Calendar cal;
    // The lambda takes roll, effective and maturity date in that order and holds the other
    // arguments fixed, so the cases below differ in their dates alone.
    const auto roll = [&](const Date& r, const Date& e, const Date& m) {
        return leg.RollDates(r, e, m, Annual, cal, ModifiedFollowing, false, false, true, true, true);
    };
    const std::string bad = "MUST: Maturity Date > Roll Date >= Effect Date!";
    const Date e = ymd(2025, 1, 15), m = ymd(2028, 1, 14);
    EXPECT_EQ(errorMessage([&] { roll(e, e, e); }), bad);                  // E = M
    EXPECT_EQ(errorMessage([&] { roll(m, e, m); }), bad);                  // R = M
    EXPECT_EQ(errorMessage([&] { roll(ymd(2025, 1, 1), e, m); }), bad);    // R before E
    // A roll date inside: a stub from E to R, then annual dates from R; R appears once.
    const std::vector<Date> dates = roll(ymd(2025, 3, 14), e, m);
    // Annual dates count from the unadjusted 14 March. 2026-03-14 is a Saturday and moves to
    // Monday the 16th, 2027-03-14 a Sunday and moves to the 15th; stepping on from the adjusted
    // 16th would give 2027-03-16 instead. The next date would fall after maturity, so the last
    // period is a stub ending at m.
    const std::vector<Date> expected{e, ymd(2025, 3, 14), ymd(2026, 3, 16), ymd(2027, 3, 15), m};
    EXPECT_EQ(dates, expected);
}

// ------------------------------------------------------------------------------------------------
// Amortisation: type 2, no exchange, 100 over four annual periods, balloon 20.

struct AmortCase {
    const char* name;
    // An amount of money when ratio is 0, a fraction of the notional when it is 1: 20 and 0.2 both
    // leave 20 of the 100 for the end.
    double balloon;
    int ratio;
    // A null date starts the repayments at the first payment date. A set date has to be one of the
    // payment dates, after adjustment for weekends, or construction fails.
    Date firstDate;
    // One entry per period, with the balloon inside the last: (100 - 20) / 4 = 20 a period, then
    // 20 + 20 = 40 at the end.
    std::vector<double> amounts;
    // One entry per schedule date, so one more than amounts: faces[k + 1] = faces[k] - amounts[k],
    // and the last is 0 once all is repaid.
    std::vector<double> faces;
};

class Amortisation : public ::testing::TestWithParam<AmortCase> {};

// Checks one repayment plan along two paths: the rows built at construction, and PresentValue,
// which works from m_computedRates. That is why the rates are copied by hand before the second
// path is used.
TEST_P(Amortisation, AmountsFacesRowsAndValueAgree) {
    const AmortCase& c = GetParam();
    FixedTerms t;
    t.notional = 100.0;
    t.coupon = 0.05;
    t.frequency = Annual;
    t.maturity = ymd(2029, 1, 15);
    t.amortizationType = 2;
    t.balloon = c.balloon;
    t.balloonIsRatio = c.ratio;
    t.firstAmortization = c.firstDate;
    FixedLeg leg = t.build();
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    // ASSERT rather than EXPECT: the loops below index by these sizes, so a wrong size has to end
    // the test before an element out of range is read.
    ASSERT_EQ(D.size(), 5u);
    ASSERT_EQ(leg.m_amortizationAmounts.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(leg.m_amortizationAmounts[i], c.amounts[i], 1e-12) << i;
    ASSERT_EQ(leg.m_faceValues.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(leg.m_faceValues[i], c.faces[i], 1e-12) << i;
    // Interest of period k on the notional outstanding over it; amortisation paid in the row.
    ASSERT_EQ(leg.m_cfAmounts.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        const double interest = c.faces[k] * 0.05 * act365(D[k], D[k + 1]);
        EXPECT_NEAR(leg.InterestPayments()[k], interest, 1e-9) << k;
        EXPECT_NEAR(leg.m_cfAmounts[k], interest + c.amounts[k], 1e-9) << k;
    }
    // The present value with principal: interest plus each amortisation at its date.
    leg.m_computedRates = leg.m_rates;
    const double z = 0.03;
    double expected = handInterestValue(D, c.faces, {0.05, 0.05, 0.05, 0.05}, z, t.reference);
    for (std::size_t i = 1; i < 5; ++i) expected += c.amounts[i - 1] * flatDf(z, t.reference, D[i]);
    // The 15 is the number of decimals each amount is rounded to, in effect no rounding here. The
    // false after it leaves out the principal paid on the start date, so expected has no -100
    // term.
    EXPECT_NEAR(leg.PresentValue(flatCurvePtr(t.reference, z), true, 15, false, true), expected, 1e-9);
}

// The lambda turns the name field into the test's name, so names must be unique and made of
// letters, digits or underscores. The first two rows give the same balloon in its two forms and
// must produce equal tables.
INSTANTIATE_TEST_SUITE_P(
    FixedLeg, Amortisation,
    ::testing::Values(AmortCase{"Balloon20", 20.0, 0, Date(), {20, 20, 20, 40}, {100, 80, 60, 40, 0}},
                      AmortCase{"BalloonRatio", 0.2, 1, Date(), {20, 20, 20, 40}, {100, 80, 60, 40, 0}},
                      // From the third payment date: (100 - 20) / 2 on each of the last two.
                      AmortCase{"FromThirdDate", 20.0, 0, ymd(2028, 1, 17), {0, 0, 40, 60}, {100, 100, 100, 60, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixedLegAmortisation, FinalExchangeRepaysWhatIsOutstanding) {
    // Final exchange only: the last row repays the 40 still outstanding, so principal sums to 100.
    FixedTerms t;
    t.notional = 100.0;
    t.frequency = Annual;
    t.maturity = ymd(2029, 1, 15);
    t.amortizationType = 2;
    t.balloon = 20.0;
    t.exchange = 2;
    const FixedLeg leg = t.build();
    // What is left after three repayments of 20 out of 100. The fourth part and the balloon come
    // back together as this final principal, in a row of type "P" and not inside the last interest
    // row.
    EXPECT_DOUBLE_EQ(leg.m_finalPrincipal, 40.0);
    double principal = 0.0;
    for (std::size_t i = 0; i < leg.m_cfTypes.size(); ++i)
        if (leg.m_cfTypes[i] == "P") principal += leg.m_cfAmounts[i];
    principal += 20.0 * 3; // amortisation paid inside the first three interest rows
    EXPECT_DOUBLE_EQ(principal, 100.0);
}

TEST(FixedLegAmortisation, WithAnInitialExchangeNothingAmortisesOnTheStartDate) {
    // Initial exchange only: five exchange dates, the first the start date; 100 over four
    // periods in equal parts, each repaid at a period end and paid inside its interest row.
    FixedTerms t;
    t.notional = 100.0;
    t.coupon = 0.05;
    t.frequency = Annual;
    t.maturity = ymd(2029, 1, 15);
    t.amortizationType = 2;
    t.exchange = 1;
    FixedLeg leg = t.build();
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    EXPECT_EQ(leg.m_faceValues, (std::vector<double>{100, 75, 50, 25, 0}));
    // With an initial exchange the list has an entry per exchange date: entry 0 is the notional
    // handed over at the start, and entry k + 1 the repayment at the end of period k. The exact
    // vector comparison works because multiples of 25 have no rounding error.
    EXPECT_EQ(leg.m_amortizationAmounts, (std::vector<double>{100, 25, 25, 25, 25}));
    ASSERT_EQ(leg.m_cfAmounts.size(), 5u);
    EXPECT_DOUBLE_EQ(leg.m_cfAmounts[0], -100.0);
    // Row 0 is the initial exchange, so the interest of period k sits in row k + 1. For k = 1 the
    // face is 75 and the row pays 75 * 0.05 * tau + 25.
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(leg.m_cfAmounts[k + 1], (100.0 - 25.0 * k) * 0.05 * act365(D[k], D[k + 1]) + 25.0, 1e-9) << k;
    leg.m_computedRates = leg.m_rates;
    double expected = -100.0;
    for (std::size_t k = 0; k < 4; ++k)
        expected += ((100.0 - 25.0 * k) * 0.05 * act365(D[k], D[k + 1]) + 25.0) * flatDf(0.03, t.reference, D[k + 1]);
    EXPECT_NEAR(leg.PresentValue(flatCurvePtr(t.reference, 0.03), true, 15, true, false), expected, 1e-9);
}

TEST(FixedLegCustomDates, RowsAndValueRunOverTheGivenDates) {
    FixedTerms t;
    // The start date is not among the given dates; the leg puts it in front. Three dates therefore
    // make a schedule of four and three periods, each with its own rate.
    t.customDates = {ymd(2025, 3, 3), ymd(2025, 8, 1), ymd(2027, 1, 15)};
    FixedLeg leg = t.build();
    const std::vector<Date> D{ymd(2025, 1, 15), ymd(2025, 3, 3), ymd(2025, 8, 1), ymd(2027, 1, 15)};
    EXPECT_EQ(leg.m_paymentSchedule.Dates(), D);
    EXPECT_EQ(leg.m_rates.size(), 3u);
    leg.m_computedRates = leg.m_rates;
    double expected = 0.0;
    for (std::size_t k = 0; k < 3; ++k) expected += 1e6 * 0.04 * act365(D[k], D[k + 1]) * flatDf(0.03, t.reference, D[k + 1]);
    // Premium comes from the rows built at construction and PresentValue from m_computedRates, so
    // the two checks cover separate calculations against the same hand sum.
    EXPECT_NEAR(leg.Premium(), expected, 1e-6);
    EXPECT_NEAR(leg.PresentValue(flatCurvePtr(t.reference, 0.03), false, 15, true, true), expected, 1e-6);
}

// ------------------------------------------------------------------------------------------------
// Present value

class FixedLegValue : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a test may change these terms
    // without affecting another. Within a test, a leg already built keeps the terms it was built
    // with.
    FixedTerms t;
};

TEST_F(FixedLegValue, DatesRowsAndValueSummedByHand) {
    FixedLeg leg = t.build();
    // None of these dates is a weekend day, so the quarterly steps stay on the 15th and the list
    // shows the schedule without any adjustment.
    const std::vector<Date> D{ymd(2025, 1, 15), ymd(2025, 4, 15), ymd(2025, 7, 15), ymd(2025, 10, 15),
                              ymd(2026, 1, 15), ymd(2026, 4, 15), ymd(2026, 7, 15), ymd(2026, 10, 15),
                              ymd(2027, 1, 15)};
    ASSERT_EQ(leg.m_paymentSchedule.Dates(), D);
    const std::vector<double> F(9, 1e6), r(8, 0.04);
    const double interest = handInterestValue(D, F, r, 0.03, t.reference);
    leg.m_computedRates = leg.m_rates;
    const auto curve = flatCurvePtr(t.reference, 0.03);
    EXPECT_NEAR(leg.PresentValue(curve, false, 15, true, true), interest, 1e-6);
    EXPECT_NEAR(leg.Premium(), interest, 1e-6);
    // Exchanging principal adds -N DF_0 + N DF_last.
    EXPECT_NEAR(leg.PresentValue(curve, true, 15, true, true), interest - 1e6 + 1e6 * flatDf(0.03, t.reference, D[8]),
                1e-6);
    // The market value counts the principal repaid at the end but not the -1e6 at the start,
    // unlike the present value with exchange above.
    EXPECT_NEAR(leg.MarketValue(), interest + 1e6 * flatDf(0.03, t.reference, D[8]), 1e-6);

    t.payReceive = -1;
    FixedLeg paying = t.build();
    paying.m_computedRates = paying.m_rates;
    EXPECT_NEAR(paying.PresentValue(curve, false, 15, true, true), -interest, 1e-6);
    EXPECT_NEAR(paying.MarketValue(), -interest - 1e6 * flatDf(0.03, t.reference, D[8]), 1e-6);

    // In advance: each period discounted from its start instead.
    leg.m_paymentType = 1;
    double advance = 0.0;
    for (std::size_t k = 0; k < 8; ++k) advance += 1e6 * 0.04 * act365(D[k], D[k + 1]) * flatDf(0.03, t.reference, D[k]);
    EXPECT_NEAR(leg.PresentValue(curve, false, 15, true, true), advance, 1e-6);
    // With a positive curve rate the discount factor at a period's start is larger than at its
    // end, so payment in advance has to be worth more.
    EXPECT_GT(advance, interest);
    // A payment type the leg does not handle has to raise an error and not return a value.
    leg.m_paymentType = 7;
    EXPECT_EQ(kez_test::bareText([&] { leg.PresentValue(curve, false, 15, true, true); }),
              "Error in SwapLeg::Price(): swap could not be priced");
}

TEST_F(FixedLegValue, PriceLeavesOutPeriodsPaidByTheCurveDate) {
    FixedLeg leg = t.build();
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    const Date R = D[2];
    const auto curve = flatCurvePtr(R, 0.03);
    double expected = 0.0;
    // R is D[2], 2025-07-15. Period 1 ends on that very day and counts as paid, so the sum starts
    // at k = 2 and covers the six remaining periods.
    for (std::size_t k = 2; k + 1 < D.size(); ++k) expected += 1e6 * 0.04 * act365(D[k], D[k + 1]) * flatDf(0.03, R, D[k + 1]);
    // The leg's settlement is its reference date, before the curve's: values are carried to it.
    leg.m_settlementDate = R;
    EXPECT_NEAR(leg.Price(nullptr, curve, nullptr, nullptr, 1.0), expected, 1e-6);
    // Price fills m_computedRates itself, which is why nothing was copied into it beforehand.
    // Periods already paid get rate 0, which removes them from the value; the others get the
    // coupon.
    EXPECT_DOUBLE_EQ(leg.m_computedRates[1], 0.0);
    EXPECT_DOUBLE_EQ(leg.m_computedRates[2], 0.04);
    // A unit rate counts the periods to come only (it counted the paid ones at DF = 1).
    double annuity = 0.0;
    for (std::size_t k = 2; k + 1 < D.size(); ++k) annuity += act365(D[k], D[k + 1]) * flatDf(0.03, R, D[k + 1]);
    EXPECT_NEAR(leg.UnitRateValue(curve), 1e6 * annuity, 1e-6);
    // The last payment is on 2027-01-15, before this curve's date, so no period remains and the
    // value is exactly 0.
    EXPECT_DOUBLE_EQ(leg.Price(flatCurvePtr(ymd(2027, 2, 1), 0.03)), 0.0);
}

TEST_F(FixedLegValue, StepUpRatesArePricedPeriodByPeriod) {
    // Quarterly payments over two years make eight periods, and the number of rates has to match
    // or construction raises an error. Distinct rates show up any shift between rates and periods.
    t.periodRates = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08};
    FixedLeg leg = t.build();
    EXPECT_EQ(leg.m_rates, t.periodRates);
    leg.m_computedRates = leg.m_rates;
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    const double expected = handInterestValue(D, std::vector<double>(9, 1e6), t.periodRates, 0.03, t.reference);
    EXPECT_NEAR(leg.PresentValue(flatCurvePtr(t.reference, 0.03), false, 15, true, true), expected, 1e-6);
    EXPECT_NEAR(leg.Premium(), expected, 1e-6);
    // PeriodAmount reads the same rates: the sixth period pays 6 %.
    EXPECT_NEAR(leg.PeriodAmount(ymd(2026, 7, 1)), 1e6 * 0.06 * act365(D[5], D[6]), 1e-9);
}

TEST_F(FixedLegValue, PrincipalBeforeTheCurveDateIsLeftOutAndRoundingGoesHalfUp) {
    // Curve dated on the second schedule date: the initial exchange is in the past, the
    // amortisation due on the curve date itself still counts.
    const Schedule s(std::vector<Date>{ymd(2025, 1, 15), ymd(2026, 1, 15), ymd(2027, 1, 15)});
    // The rate is 1/128, which a double holds exactly, and both periods are 365 days, so 1296 /
    // 128 = 10.125 is a true tie for the rounding checks. The faces fall by 1296 - 1000 = 296 at
    // the second date.
    FixedLeg leg(Date(), s, 1, {1296.0, 1000.0, 1000.0}, DayCounter(DayCounter::Act365Fixed), {0.0078125, 0.0078125}, 0,
                 true, true, true);
    leg.m_computedRates = leg.m_rates;
    const Date T = ymd(2026, 1, 15);
    // A zero rate makes every discount factor 1, so the expected values are plain sums of the
    // amounts.
    const auto curve = flatCurvePtr(T, 0.0);
    // Period 0 pays 1296 / 128 = 10.125 (past the curve date, carried at DF 1), period 1 7.8125.
    EXPECT_NEAR(leg.PresentValue(curve, true, 15, true, true), 10.125 + 7.8125 + 296.0 + 1000.0, 1e-12);
    // Rounded to two decimals, the tie 10.125 goes up to 10.13, while 7.8125 is no tie and goes to
    // 7.81.
    EXPECT_NEAR(leg.PresentValue(curve, false, 2, true, true), 10.13 + 7.81, 1e-12);
    leg.m_payReceiveType = -1;
    // Negative rates on a paying leg bring the total back to a positive number. Rounding ties away
    // from zero would give 10.13 here, so this case tells that rule apart from rounding half up.
    leg.m_computedRates = {-0.0078125, -0.0078125};
    // Each amount rounds before the sign: -10.125 -> -10.12, -7.8125 -> -7.81, then negated.
    EXPECT_NEAR(leg.PresentValue(curve, false, 2, true, true), 10.12 + 7.81, 1e-12);
}

TEST_F(FixedLegValue, NullSettlementMeansTheCurveDateAndShortFacesDropTheLastPeriod) {
    const Schedule s(std::vector<Date>{ymd(2025, 1, 15), ymd(2026, 1, 15), ymd(2027, 1, 15)});
    // Two faces for three dates: PresentValue counts one period fewer than there are faces, so the
    // second period, which has a rate but no closing face, adds nothing.
    FixedLeg leg(Date(), s, 1, {100.0, 100.0}, DayCounter(DayCounter::Act365Fixed), {0.05, 0.05}, 0, false, false,
                 false);
    leg.m_computedRates = leg.m_rates;
    const Date T = ymd(2025, 1, 15);
    const auto curve = flatCurvePtr(T, 0.02);
    const double onlyFirst = 100.0 * 0.05 * 1.0 * flatDf(0.02, T, ymd(2026, 1, 15));
    EXPECT_NEAR(leg.PresentValue(curve, false, 15, true, true), onlyFirst, 1e-12);
    leg.m_settlementDate = T;
    EXPECT_NEAR(leg.PresentValue(curve, false, 15, true, true), onlyFirst, 1e-12);
}

// Negative rates, long legs and the ends of the date range value as the hand sum does.
struct RangeCase {
    const char* name;
    Date start, maturity;
    double rate, coupon;
};

class FixedLegRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FixedLegRange, ValueIsTheHandSum) {
    const RangeCase& c = GetParam();
    FixedTerms t;
    t.reference = t.start = c.start;
    t.maturity = c.maturity;
    t.curveRate = c.rate;
    t.coupon = c.coupon;
    t.frequency = Annual;
    FixedLeg leg = t.build();
    leg.m_computedRates = leg.m_rates;
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    const double expected =
        handInterestValue(D, std::vector<double>(D.size(), 1e6), std::vector<double>(D.size(), c.coupon), c.rate, c.start);
    // The tolerance grows with the value: around 600,000, as on the fifty-year leg, it allows
    // about 0.6, and for values near zero it stays at 1e-6.
    EXPECT_NEAR(leg.PresentValue(flatCurvePtr(c.start, c.rate), false, 15, true, true), expected, 1e-6 * (1 + std::fabs(expected)));
    // Guards against an empty or single-period schedule, for which both sums could agree while
    // testing next to nothing.
    EXPECT_GT(D.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    FixedLeg, FixedLegRange,
    ::testing::Values(RangeCase{"NegativeRates", ymd(2025, 1, 15), ymd(2035, 1, 15), -0.005, 0.01},
                      RangeCase{"FiftyYears", ymd(2025, 1, 15), ymd(2075, 1, 15), 0.04, 0.03},
                      RangeCase{"FirstDates", ymd(1901, 1, 15), ymd(1904, 1, 15), 0.02, 0.05},
                      RangeCase{"LastDates", ymd(2196, 12, 30), ymd(2199, 12, 30), 0.02, 0.05}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// Risk

TEST_F(FixedLegValue, Dv01RebuildsWithTheLegsOwnSchedule) {
    // Rolled backwards from maturity, the leg starts with a short stub; a rebuild rolled forwards
    // would have other dates. DV01 is the row values' change per 1 % from a +-1 bp difference.
    t.maturity = ymd(2026, 3, 16);
    t.forward = false;
    FixedLeg leg = t.build();
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    // Stepping back by quarters from 2026-03-16 reaches 2025-03-16, a Sunday, which moves to the
    // 17th. Rolled forwards, the first date would be 2025-04-15.
    ASSERT_EQ(D[1], ymd(2025, 3, 17));
    double expected = 0.0;
    for (std::size_t k = 0; k + 1 < D.size(); ++k) {
        const double amount = 1e6 * 0.04 * act365(D[k], D[k + 1]);
        expected += amount * (flatDf(0.0301, t.reference, D[k + 1]) - flatDf(0.0299, t.reference, D[k + 1]));
    }
    // The two curves lie 2 bp apart, 0.0002. Dividing by 0.0002 gives the change per unit of rate,
    // and multiplying by 0.01 the change per 1 %: together a division by 0.02.
    expected /= 0.02;
    EXPECT_NEAR(leg.DV01(), expected, 1e-6);
    EXPECT_LT(leg.DV01(), 0.0);
    t.payReceive = -1;
    EXPECT_NEAR(t.build().DV01(), -expected, 1e-6);

    const Schedule s(std::vector<Date>{ymd(2025, 1, 15), ymd(2026, 1, 15)});
    FixedLeg fromSchedule(Date(), s, 1, {1.0, 1.0}, DayCounter(), {0.01}, 0, false, false, false);
    // DV01 builds the leg again on bumped curves and needs its trade dates for that; a leg made
    // from a finished schedule has none, so the call raises an error.
    EXPECT_EQ(errorMessage([&] { fromSchedule.DV01(); }), "DV01 needs a leg built from its trade dates");
}

TEST_F(FixedLegValue, PvbpIsOneBasisPointOfTheAnnuityAndRatesShift) {
    FixedLeg leg = t.build();
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    double annuity = 0.0;
    for (std::size_t k = 0; k + 1 < D.size(); ++k) annuity += act365(D[k], D[k + 1]) * flatDf(0.03, t.reference, D[k + 1]);
    const auto curve = flatCurvePtr(t.reference, 0.03);
    EXPECT_NEAR(leg.PVBP(curve, curve), 0.0001 * 1e6 * annuity, 1e-6);
    leg.SetRates(0.02);
    leg.ShiftRates(0.01);
    for (double r : leg.m_rates) EXPECT_DOUBLE_EQ(r, 0.03);
}

// ------------------------------------------------------------------------------------------------
// Queries

TEST_F(FixedLegValue, AccruedInterestPeriodAmountAndNotionalSetter) {
    // The reference date lies 30 days into the second period, so the accrued interest is 1e6 *
    // 0.04 * 30 / 365, about 3287.67. Before the start date, as in the next case, nothing has
    // accrued.
    t.reference = ymd(2025, 5, 15);
    FixedLeg leg = t.build();
    EXPECT_NEAR(leg.m_accruedInterest, 1e6 * 0.04 * act365(ymd(2025, 4, 15), ymd(2025, 5, 15)), 1e-9);
    t.reference = ymd(2025, 1, 10);
    EXPECT_DOUBLE_EQ(t.build().m_accruedInterest, 0.0);
    // A row on or before the reference date has no value.
    EXPECT_DOUBLE_EQ(leg.m_discountFactors[0], 0.0);
    EXPECT_DOUBLE_EQ(leg.m_presentValues[0], 0.0);

    EXPECT_DOUBLE_EQ(leg.PeriodAmount(ymd(2030, 1, 1)), 0.0);
    // A date equal to a period's end belongs to the period that ends there, not to the one that
    // starts.
    EXPECT_NEAR(leg.PeriodAmount(ymd(2025, 7, 15)), 1e6 * 0.04 * act365(ymd(2025, 4, 15), ymd(2025, 7, 15)), 1e-9);

    // The name matches whatever its case and surrounding blanks. The last argument is the index of
    // the first face to overwrite: starting at 7, the two values replace the last two of the nine.
    EXPECT_TRUE(leg.SetParameter("  NotionAls ", std::vector<double>{1.0, 2.0}, 7));
    EXPECT_DOUBLE_EQ(leg.m_faceValues[7], 1.0);
    EXPECT_DOUBLE_EQ(leg.m_faceValues[8], 2.0);
    // The singular name is not recognised: the call returns false and leaves the faces as they
    // were.
    EXPECT_FALSE(leg.SetParameter("notional", std::vector<double>{3.0}, 0));
    EXPECT_DOUBLE_EQ(leg.m_faceValues[0], 1e6);
}

TEST_F(FixedLegValue, DatedCashFlowsCarryInterestAndPrincipal) {
    t.notional = 100.0;
    t.frequency = Annual;
    t.maturity = ymd(2028, 1, 14);
    t.amortizationType = 2;
    FixedLeg leg = t.build();
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    leg.m_computedRates = leg.m_rates;
    const auto flows = leg.DatedCashFlows({}, true, 15, true, true, {});
    ASSERT_EQ(flows.size(), 4u);
    // Faces 100, 66.67, 33.33, 0: interest on each, amortisation 33.33 at each later date.
    const double third = 100.0 / 3.0;
    EXPECT_DOUBLE_EQ(flows[0].GetAmount(), -100.0);
    for (std::size_t i = 1; i < 4; ++i) {
        const double face = 100.0 - third * static_cast<double>(i - 1);
        EXPECT_NEAR(flows[i].GetAmount(), face * 0.04 * act365(D[i - 1], D[i]) + third, 1e-9) << i;
        EXPECT_EQ(flows[i].GetDate(), D[i]);
    }
    // Without principal the last flow is interest alone, on the third of the notional still
    // outstanding during the last period.
    const auto plain = leg.DatedCashFlows({}, false, 15, true, true, {});
    EXPECT_NEAR(plain[3].GetAmount(), third * 0.04 * act365(D[2], D[3]), 1e-9);
    leg.m_computedRates.clear();
    EXPECT_EQ(kez_test::bareText([&] { leg.DatedCashFlows({}, false, 15, true, true, {}); }),
              "Error: interest rates per period have not been calculated");
}

// ------------------------------------------------------------------------------------------------
// Bad input: the checks run in this order with these texts.

struct BadFixed {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; kNaN is usable there
    // because it lives at namespace scope. Each change starts from terms that build, so the error
    // comes from what the lambda sets.
    void (*change)(FixedTerms&);
    const char* message;
};

class FixedLegChecks : public ::testing::TestWithParam<BadFixed> {};

TEST_P(FixedLegChecks, RaiseTheirText) {
    FixedTerms t;
    GetParam().change(t);
    EXPECT_EQ(errorMessage([&] { t.build(); }), GetParam().message);
}

// Rows that break two rules fix the order of the checks. A bad frequency with notional 0 reports
// the frequency, a null start with notional 0 the dates, and a wrong rate count with amortisation
// type 9 the count. Texts are compared exactly, so rewording a message means changing its row.
INSTANTIATE_TEST_SUITE_P(
    FixedLeg, FixedLegChecks,
    ::testing::Values(
        BadFixed{"EveryFourthMonth", [](FixedTerms& t) { t.frequency = EveryFourthMonth; t.notional = 0; },
                 "Payment frequency not support! only support Annual, Semiannual, Quaterly, Bimonthly, Monthly."},
        BadFixed{"NoFrequency", [](FixedTerms& t) { t.frequency = NoFrequency; },
                 "Payment frequency not support! only support Annual, Semiannual, Quaterly, Bimonthly, Monthly."},
        BadFixed{"NullStart", [](FixedTerms& t) { t.start = Date(); t.notional = 0; },
                 "referenceDate, startDate, and maturityDate must be set!"},
        BadFixed{"ZeroNotional", [](FixedTerms& t) { t.notional = 0; t.coupon = -1; }, "Notional must great than zero!"},
        BadFixed{"NaNNotional", [](FixedTerms& t) { t.notional = kNaN; }, "Notional must great than zero!"},
        BadFixed{"NaNCoupon", [](FixedTerms& t) { t.coupon = kNaN; }, "Coupon must be a finite number!"},
        BadFixed{"InfiniteCoupon", [](FixedTerms& t) { t.coupon = HUGE_VAL; }, "Coupon must be a finite number!"},
        BadFixed{"RateCount", [](FixedTerms& t) { t.periodRates = {0.01, 0.02}; t.amortizationType = 9; },
                 "input reset rates size not corect!"},
        BadFixed{"RollAfterMaturity", [](FixedTerms& t) { t.roll = ymd(2030, 1, 1); },
                 "MUST: Maturity Date > Roll Date >= Effect Date!"},
        BadFixed{"GivenAmortisationCount", [](FixedTerms& t) { t.amortizationType = 8; t.amortization = {1.0}; },
                 "input amortization size not corect!"},
        BadFixed{"ExchangeCode", [](FixedTerms& t) { t.exchange = 4; }, "Unknown ExchangePrincipal type!"},
        BadFixed{"FirstAmortisationDate", [](FixedTerms& t) { t.amortizationType = 2; t.firstAmortization = ymd(2025, 2, 3); },
                 "First amortisation date not found in payment dates."},
        BadFixed{"LinearRate", [](FixedTerms& t) { t.amortizationType = 1; }, "AMRT_LINEAR_RT not support!"},
        BadFixed{"ConstantAnnuity", [](FixedTerms& t) { t.amortizationType = 3; }, "AMRT_CONST_ANNU not support!"},
        BadFixed{"CouponReinvest", [](FixedTerms& t) { t.amortizationType = 5; }, "AMRT_CPN_REINVEST not support!"},
        BadFixed{"OtherType", [](FixedTerms& t) { t.amortizationType = 6; }, "Invalid amortisation type."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixedLegChecksMore, OnceAndZeroCouponPassAndNoRollMeansStart) {
    FixedTerms t;
    t.coupon = 0.0;
    // Paid once, the leg has a single period, so its schedule is just the start and the maturity.
    t.frequency = Once;
    const FixedLeg once = t.build();
    EXPECT_EQ(once.m_paymentSchedule.Size(), 2u);
    t.frequency = Quarterly;
    t.roll = t.start;
    const FixedLeg rolled = t.build();
    // The null roll date has to give the same schedule as a roll date set to the start, which was
    // built just above for comparison.
    t.roll = Date();
    EXPECT_EQ(t.build().m_paymentSchedule.Dates(), rolled.m_paymentSchedule.Dates());
}

} // namespace

}  // namespace fixed_leg_test
}  // namespace
