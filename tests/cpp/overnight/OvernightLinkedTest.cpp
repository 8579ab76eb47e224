/*
 * Checks legs and swaps that pay a daily overnight rate against numbers worked out in the tests
 * themselves. The one-period helpers build a leg, price a copy and hand back its single computed
 * rate, which is compared with a closed form, with fixings accrued by hand or with a day-by-day
 * loop. A second helper assembles a basis swap through the flat-map reader, and the later tests
 * price it, solve its margin, clone it and calibrate curves to it. Calibration tests first set
 * each quote to the fair value on a known curve, so the solved curve has a known answer. The last
 * tests write objects to flat maps and trees and read them back, or expect the refusal.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "kez/curves/SingleCurrencySpreadCurve.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"
#include "kez/overnight/OvernightRateLinkedSwap.hpp"
#include "kez/swaps/PeriodOnPeriodInflationSwap.hpp"
#include "kez/swaps/ZeroCouponInflationSwap.hpp"
#include "overnight/OvernightFixtures.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_linked_test {

using namespace kez_test;
using kez::CalibrationSet;
using kez::Date;
using kez::DayCounter;
using kez::FloatingLeg;
using kez::OvernightRateLinkedLeg;
using kez::OvernightRateLinkedSwap;
using kez::OvernightRateLiborBasisSwap;
using kez::YieldCurvePtr;

namespace {

const DayCounter kAct365(DayCounter::Act365Fixed);

// No holidays are added, so just Saturdays and Sundays are skipped and the day counts in the
// expected values can be done by hand.
boost::shared_ptr<kez::Calendar> weekends() { return boost::make_shared<kez::Calendar>(); }

// Compares the stored bytes, which is stricter than ==: 0.0 and -0.0 differ here although they
// compare equal. It is meant for values that must not have been touched at all, where a tolerance
// would hide a small drift.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One period from start to end paid at its end, Act/365F, notional 1m, the given margin.
OvernightRateLinkedLeg onePeriodLeg(const Date& start, const Date& end, bool compounding, double margin,
                                    int cutOff = 0, const std::map<Date, double>& fixings = {}) {
    // Two faces for the two schedule dates, though start and end bound a single period.
    const std::vector<double> faces(2, 1e6);
    const FloatingLeg floating(Date(), kez::Schedule(std::vector<Date>{start, end}), 1, faces, kAct365, {margin},
                               false, weekends(), {kez::Period("1W")}, 0, -99.0, -99.0, false, 0, 0, {}, -1, false,
                               true, 0, 0, nullptr, nullptr, false, false, kez::COMP_NONE, kez::STUB_NONE,
                               kez::STUBRATE_CLOSEST, kez::Following, false, false, kez::NoFrequency, kAct365);
    // Dates, notional, margin and day count come from the plain leg; compounding, cut-off and
    // fixings are what the overnight leg adds to it.
    return OvernightRateLinkedLeg(floating, compounding, cutOff, fixings);
}

// The leg is taken by value because Price writes the computed rates into it; the caller's leg
// keeps its state. The one curve both estimates and discounts. Should the size check fail, the
// test goes on, and at() then throws on an empty list instead of reading past its end.
double periodRate(OvernightRateLinkedLeg leg, const YieldCurvePtr& curve) {
    leg.Price(curve, curve);
    EXPECT_EQ(leg.m_computedRates.size(), 1u);
    return leg.m_computedRates.at(0);
}

struct PeriodCase {
    const char* name;
    Date start;
    Date end;
    bool compounding;
    double expected; // before the margin
};

// Runs the one test body below once for each PeriodCase, so a new period needs just a new row of
// values.
class LinkedLegPeriod : public ::testing::TestWithParam<PeriodCase> {};

} // namespace

// On a flat 4 % overnight curve (Act/365F, weekends only): four one-day steps and one three-day
// step, (1 + 0.04/365)^4 (1 + 0.12/365) - 1 over 7/365, or their sum; a period ending on a Sunday
// accrues its Friday up to the Sunday: (1 + 0.04/365)^4 (1 + 0.08/365) - 1 over 6/365. The curve's
// one-day forwards come from ratios of discount factors, good to some 1e-14.
TEST_P(LinkedLegPeriod, RateOfOnePeriodOnAFlatCurve) {
    const auto curve = flatCurve(0.04, weekends());
    const PeriodCase c = GetParam();
    // The margin is added to the finished period rate and is not compounded with the daily rates,
    // so the expected value simply shifts by it, also when it is negative.
    for (double margin : {0.0, 0.0025, -0.01})
        EXPECT_NEAR(periodRate(onePeriodLeg(c.start, c.end, c.compounding, margin), curve), c.expected + margin,
                    1e-13)
            << c.name << " margin " << margin;
}

// The compounded values exceed 4 % by the cross products of the steps. Monday to Monday has 6
// pairs of one-day steps and 4 pairs with the three-day step, 6 + 4 * 3 = 18 in units of
// (0.04/365)^2; times 365/7 that gives about 0.0000113. Ending on Sunday the weight is 6 + 4 * 2 =
// 14 and the factor 365/6, about 0.0000102.
INSTANTIATE_TEST_SUITE_P(
    Periods, LinkedLegPeriod,
    ::testing::Values(PeriodCase{"MonMonCompounded", Date(6, 1, 2025), Date(13, 1, 2025), true, 0.04001127352553218},
                      PeriodCase{"MonMonSummed", Date(6, 1, 2025), Date(13, 1, 2025), false, 0.04},
                      PeriodCase{"MonSunCompounded", Date(6, 1, 2025), Date(12, 1, 2025), true, 0.04001022959160513},
                      PeriodCase{"MonSunSummed", Date(6, 1, 2025), Date(12, 1, 2025), false, 0.04}),
    [](const ::testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

// The cut-off counts business days back from the period's end. Six back from Monday 13 January is
// Friday 3 January, before the start on the 6th, so no day of the period lies ahead of the
// cut-off. The December periods use -2, which gives Thursday 5 December: the last step with a rate
// of its own is Wednesday to Thursday.
TEST(OvernightRateLinkedLeg, CutOffHoldsARateAndPastDaysTakeTheirFixings) {
    const auto curve = flatCurve(0.04, weekends());
    // A cut-off before the first business day after the start holds the cut-off day's rate for the
    // whole period (here the curve's 4 %), not nothing.
    EXPECT_NEAR(periodRate(onePeriodLeg(Date(6, 1, 2025), Date(13, 1, 2025), true, 0.001, -6), curve),
                0.04001127352553218 + 0.001, 1e-15);

    // A December period before the curve's date: Mon 1 % .. Fri 5 %. With a cut-off of two business
    // days the Thursday and the Friday-to-Monday step take Wednesday's 3 %.
    const std::map<Date, double> fixings{{Date(2, 12, 2024), 0.01},
                                         {Date(3, 12, 2024), 0.02},
                                         {Date(4, 12, 2024), 0.03},
                                         {Date(5, 12, 2024), 0.04},
                                         {Date(6, 12, 2024), 0.05}};
    const Date start(2, 12, 2024), end(9, 12, 2024);
    // The Friday rate counts three times because it accrues until Monday: 0.18 / 7, about 0.0257.
    const double summed = (0.01 + 0.02 + 0.03 + 0.03 + 3 * 0.03) / 7.0;
    EXPECT_NEAR(periodRate(onePeriodLeg(start, end, false, 0.0, -2, fixings), curve), summed, 1e-15);
    const double a = 1.0 / 365.0;
    // The weekend is one step of three days with simple interest, 1 + 0.03 * 3 * a, not three
    // compounded days. Dividing by 7 * a turns the growth back into a yearly rate.
    const double compounded =
        ((1 + 0.01 * a) * (1 + 0.02 * a) * (1 + 0.03 * a) * (1 + 0.03 * a) * (1 + 0.03 * 3 * a) - 1) / (7 * a);
    EXPECT_NEAR(periodRate(onePeriodLeg(start, end, true, 0.0, -2, fixings), curve), compounded, 1e-15);
    // Without a cut-off every day has its own fixing; a missing Wednesday takes Tuesday's.
    std::map<Date, double> gap = fixings;
    // With Wednesday gone the sum is 0.01 + 0.02 + 0.02 + 0.04 + 0.15 = 0.24, over 7 days. A gap
    // is filled from the fixing before it, neither from the next one nor from the curve.
    gap.erase(Date(4, 12, 2024));
    EXPECT_NEAR(periodRate(onePeriodLeg(start, end, false, 0.0, 0, gap), curve),
                (0.01 + 0.02 + 0.02 + 0.04 + 3 * 0.05) / 7.0, 1e-15);
    // Filling a gap needs at least some fixing to fall back on; a past period with an empty fixing
    // map is an error rather than a rate of zero.
    EXPECT_EQ(errorMessage([&] { periodRate(onePeriodLeg(start, end, false, 0.0), curve); }),
              "No valid historical OIS fixings supplied!");
}

TEST(OvernightRateLinkedLeg, OverridesSettledPeriodsAndBadLegs) {
    const auto curve = flatCurve(0.04, weekends());
    OvernightRateLinkedLeg leg = onePeriodLeg(Date(6, 1, 2025), Date(13, 1, 2025), true, 0.002);
    // The override replaces the whole rate of the first period, margin included: the result is
    // 0.0123 exactly, not 0.0123 + 0.002.
    leg.m_useFirstFixing = true;
    leg.m_firstFixing = 0.0123;
    EXPECT_EQ(periodRate(leg, curve), 0.0123);
    const double withOverride = leg.Price(curve, curve);
    // The overridden rate also drives the cash flow: 1,000,000 * 0.0123 * 7/365 is about 235.89
    // before discounting from the payment date.
    EXPECT_NEAR(withOverride, 1e6 * 0.0123 * 7.0 / 365.0 * curve->DiscountFactor(Date(13, 1, 2025)), 1e-9);

    OvernightRateLinkedLeg settled = onePeriodLeg(Date(6, 1, 2025), Date(13, 1, 2025), true, 0.002);
    // Settlement falls one day after the payment on the 13th, so the period is worth nothing. Its
    // computed rate is still stored, as 0, which keeps the list as long as the schedule has
    // periods.
    settled.m_settlementDate = Date(14, 1, 2025);
    EXPECT_EQ(settled.Price(curve, curve), 0.0);
    EXPECT_EQ(settled.m_computedRates, std::vector<double>(1, 0.0));

    // A default-constructed leg given calculation dates but no payment dates must fail with a
    // message that names what is missing, and so must a null estimation curve, the first argument
    // of Price.
    OvernightRateLinkedLeg noDates;
    EXPECT_EQ(noDates.m_compounding, false);
    EXPECT_EQ(noDates.m_rateCutOff, 0);
    noDates.m_calculationEndDates = kez::Schedule(std::vector<Date>{Date(13, 1, 2025)});
    noDates.m_calculationStartDates = kez::Schedule(std::vector<Date>{Date(6, 1, 2025)});
    EXPECT_NE(errorMessage([&] { noDates.Price(curve, curve); }).find("payment date"), std::string::npos);
    EXPECT_NE(errorMessage([&] { leg.Price(YieldCurvePtr(), curve); }).find("estimation curve"), std::string::npos);
}

// Solve takes the start, the target value and the tolerance, in that order. The failing cases
// share one message, so callers cannot tell from it why no root was found.
TEST(NewtonSolver, SolvesAndFailsOnlyWithinItsTolerance) {
    EXPECT_NEAR(kez::NewtonSolver([](double x) { return x * x; }).Solve(1.0, 4.0, 1e-12), 2.0, 1e-9);
    // A start at 0 begins at 0.1.
    EXPECT_NEAR(kez::NewtonSolver([](double x) { return x * x * x; }).Solve(0.0, 8.0, 1e-12), 2.0, 1e-9);
    // The steps of this objective land on 0 where it is 1, not 0: that is no solution.
    const auto jump = [](double x) { return std::fabs(x) > 0.05 ? x : x + 1.0; };
    // From 1 a step of slope 1 leads to 0, where the function is 1; the next leads to -1 and from
    // there back to 0. The search circles without meeting the target, so having arrived at the
    // expected root must not count as success without evaluating the objective there.
    EXPECT_EQ(bareText([&] { kez::NewtonSolver(jump).Solve(1.0, 0.0, 1e-9); }), "Newton: can not calibrate");
    // x * x + 1 never falls below 1, so there is no root. The tangent at 1 leads to 1 - 2/2 = 0,
    // where the slope vanishes and a further Newton step would divide by zero.
    EXPECT_EQ(bareText([] { kez::NewtonSolver([](double x) { return x * x + 1.0; }).Solve(1.0, 0.0, 1e-9); }),
              "Newton: can not calibrate");
    // Comparisons with NaN are false, so a check written as "error greater than tolerance" would
    // accept this objective as solved. It has to end in the error like the others.
    EXPECT_EQ(bareText([] {
                  kez::NewtonSolver([](double) { return std::numeric_limits<double>::quiet_NaN(); })
                      .Solve(1.0, 0.0, 1e-9);
              }),
              "Newton: can not calibrate");
}

namespace {

// A two-year overnight/term basis swap from 2025-01-15: the base leg pays the daily-compounded
// overnight rate plus the margin, the term leg receives the quarterly term rate. Filled through
// the base class's flat-key-map reader, as a calibration set read back fills it.
boost::shared_ptr<OvernightRateLiborBasisSwap> overnightBasisSwap(const Date& end, double margin,
                                                                  const std::string& tenor = "2Y") {
    // The plain basis swap supplies both legs; its base leg is then rebuilt as an overnight leg
    // with compounding, no cut-off and no fixings.
    BasisTerms terms;
    terms.end = end;
    terms.baseMargin = margin;
    const kez::BasisSwap plain = terms.build();
    const OvernightRateLinkedLeg base(*plain.m_baseLeg, true, 0, {});
    kez::WrittenObjectList list;
    // The prefixes ls_vb and ls_vt keep the two legs' keys apart in one map. That matters for the
    // insert below, since a map's insert silently keeps the old entry when a key is already there.
    kez::FlatMap map = base.toMap(list, "ls_vb");
    const kez::FlatMap term = plain.m_termLeg->toMap(list, "ls_vt");
    map.insert(term.begin(), term.end());
    // These are the swap's own entries, which neither leg writes.
    map["ls:m_settlementDate"] = {"2025-01-15"};
    map["ls:m_baseFrequency"] = {"Quarterly"};
    map["ls:m_termFrequency"] = {"Quarterly"};
    map["ls_ci:m_tenor"] = {tenor};
    auto swap = boost::make_shared<OvernightRateLiborBasisSwap>();
    // The qualified name calls the base class's reader directly, without virtual dispatch, on an
    // object of the derived type. Currency and tenor are set by hand afterwards.
    swap->OvernightRateLinkedSwap::fromMap(map, list, "");
    swap->m_currencyText = "USD";
    swap->m_tenor = kez::Period(tenor);
    return swap;
}

} // namespace

TEST(OvernightRateLinkedSwap, ReadFromTheFlatMapWithAnOvernightBaseLeg) {
    const auto swap = overnightBasisSwap(Date(15, 1, 2027), 0.001);
    // The map built above has no entry for this flag, so the reader must work out from the rest
    // that the base leg is an overnight one. The term leg has to stay a plain floating leg.
    EXPECT_TRUE(swap->m_baseLegIsOIS);
    const auto base = boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(swap->m_baseLeg);
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->m_compounding);
    EXPECT_FALSE(boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(swap->m_termLeg));
    // The quote of this swap is the margin on its base leg, which is what calibration and bumps
    // act on.
    EXPECT_EQ(swap->Quote(), 0.001);
    EXPECT_EQ(swap->EndDate(), swap->m_baseLeg->m_paymentSchedule.Dates().back());
    EXPECT_EQ(swap->className(false), "class kez::OvernightRateLiborBasisSwap");
    EXPECT_EQ(swap->Currency(), "USD");
    EXPECT_EQ(swap->Label(), "2Y");
    EXPECT_EQ(exceptionWhat([&] { swap->yield(); }), "not implemented");
    EXPECT_EQ(errorMessage([&] { swap->LastRelevantDate(false, false, false, false); }),
              "Can't retreive a last relevant date for Xccy basis swap if no curve is being bootstrapped.");
    // The derived swap can be filled from a flat map but refuses to be written in either form. The
    // plain linked swap does write itself, as the round-trip test below relies on.
    kez::WrittenObjectList list;
    EXPECT_EQ(bareText([&] { swap->toMap(list, ""); }), "Function not implemented for this class");
    EXPECT_EQ(bareText([&] { swap->toPtree(list); }), "Function not implemented for this class");
}

TEST(OvernightRateLinkedSwap, FairMarginPricesToZeroAndRestoresTheMargin) {
    const auto overnight = flatCurve(0.04, weekends());
    const YieldCurvePtr term = flatCurvePtr(referenceDate(), 0.045);
    const auto swap = overnightBasisSwap(Date(15, 1, 2027), 0.001);
    // The third curve estimates the term leg and the last argument is the FX rate. This first
    // pricing fills the leg prices that the solve is later checked against.
    swap->Price(overnight, overnight, term, overnight, 1.0);
    const double baseBefore = swap->m_baseLegPrice, termBefore = swap->m_termLegPrice;
    const double fair = swap->FairValue(overnight, overnight, term, overnight, 1.0);
    // The solve leaves the margin and the leg values as they were.
    EXPECT_EQ(swap->Quote(), 0.001);
    // The solver has to reprice the swap at trial margins, so the leg prices must be put back
    // afterwards, to the last bit rather than roughly.
    EXPECT_TRUE(sameBits(swap->m_baseLegPrice, baseBefore));
    EXPECT_TRUE(sameBits(swap->m_termLegPrice, termBefore));
    EXPECT_TRUE(swap->m_baseMargin);
    EXPECT_EQ(swap->m_estimationCurveTermForMarginSolver, term);
    // Overnight compounding against a term rate half a point higher: a positive margin near it.
    EXPECT_GT(fair, 0.003);
    EXPECT_LT(fair, 0.007);
    // Storing the fair margin as the quote must bring the price to zero, here within 0.01 on a
    // notional of one million.
    swap->Quote(fair);
    EXPECT_NEAR(swap->Price(overnight, overnight, term, overnight, 1.0), 0.0, 1e-8 * 1e6);
    EXPECT_NEAR(swap->NPV(overnight, overnight, term, overnight, 1.0), 0.0, 1e-8 * 1e6);
    // The report shows both legs and their prices.
    const kez::ReportTable report = swap->Report();
    EXPECT_EQ(report.at("Base computed rates").size(), swap->m_baseLeg->m_computedRates.size());
    EXPECT_EQ(report.at("Term payment").size(), swap->m_termLeg->m_paymentSchedule.Size());
    EXPECT_EQ(report.at("Base leg price").size(), 1u);

    // An FX rate of 0 is refused. NaN is tried separately because a check such as "rate <= 0"
    // would let it through.
    EXPECT_NE(errorMessage([&] { swap->Price(overnight, overnight, term, overnight, 0.0); }).find("FX rate"),
              std::string::npos);
    EXPECT_NE(errorMessage([&] {
                  swap->Price(overnight, overnight, term, overnight, std::numeric_limits<double>::quiet_NaN());
              }).find("FX rate"),
              std::string::npos);
}

TEST(OvernightRateLinkedSwap, CopiesAndClonedSetsOwnTheirLegs) {
    const auto swap = overnightBasisSwap(Date(15, 1, 2027), 0.001);
    auto set = boost::make_shared<CalibrationSet>();
    set->add(swap);
    ASSERT_EQ(set->m_overnightRateLiborBasisSwaps.size(), 1u);
    const auto clone = set->clone();
    ASSERT_EQ(clone->m_overnightRateLiborBasisSwaps.size(), 1u);
    const auto copied = clone->m_overnightRateLiborBasisSwaps.front();
    // A shared leg pointer would let a bump of the clone change the source. The cast checks that
    // the copy is still an overnight leg and was not cut down to a plain floating leg.
    EXPECT_NE(copied->m_baseLeg, swap->m_baseLeg);
    EXPECT_TRUE(boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(copied->m_baseLeg));
    const std::vector<double> margins = swap->m_baseLeg->m_margins;
    // Bumping through the clone's instrument list raises the copied margin from 0.001 to 0.0011,
    // while the source's margins must stay as saved just before.
    for (const auto& instrument : clone->GetAllInstruments()) instrument->Bump(0.0001);
    EXPECT_NEAR(copied->Quote(), 0.0011, 1e-15);
    // The size is asserted, not just expected, because the loop indexes both vectors.
    ASSERT_EQ(swap->m_baseLeg->m_margins.size(), margins.size());
    for (std::size_t i = 0; i < margins.size(); ++i) EXPECT_TRUE(sameBits(swap->m_baseLeg->m_margins[i], margins[i]));
    // A plain linked swap is no calibration instrument of a set.
    EXPECT_EQ(errorMessage([&] { set->add(boost::make_shared<OvernightRateLinkedSwap>()); }),
              "Instrument added to the calibration set is not a valid calibration instrument");
}

TEST(OvernightRateCurve, SolvedOnAnOisAndAnOvernightBasisSwapRepricesBoth) {
    const auto calendar = weekends();
    const auto truth = flatCurve(0.04, calendar);
    const YieldCurvePtr term = flatCurvePtr(referenceDate(), 0.045);

    OisTerms oisTerms;
    oisTerms.start = referenceDate();
    oisTerms.end = Date(2, 1, 2026);
    oisTerms.periodMonths = 0;
    oisTerms.dayCount = kAct365;
    const auto ois = makeOis(oisTerms, *calendar);
    // Both instruments are quoted at their fair value on the true curve, so a single curve
    // reprices them together. The OIS ends in January 2026; beyond that the basis swap alone fixes
    // the curve, and so the overnight rate probed in June 2026 tests the swap's part of the solve.
    ois->Quote(ois->FairValue(truth, truth, truth, truth, 1.0));
    const auto swap = overnightBasisSwap(Date(15, 1, 2027), 0.0);
    swap->Quote(swap->FairValue(truth, truth, term, truth, 1.0));

    auto set = boost::make_shared<CalibrationSet>();
    set->add(ois);
    set->add(swap);
    CurveSettings settings;
    settings.dayCount = kAct365;
    // The term curve is the one outside curve handed in; the other three curve pointers are null.
    // The checks below accordingly price with the solved curve in those three places and with the
    // term curve in the third.
    const auto curve = boost::make_shared<kez::OvernightRateCurve>(
        referenceDate(), set, settings.method, settings.interpolation, settings.variable, settings.meetings,
        settings.fixingDates, settings.fixingValues, settings.switchDates, YieldCurvePtr(), YieldCurvePtr(), term,
        YieldCurvePtr(), 1.0, settings.overrides, std::vector<Date>(), calendar, kAct365, true, 0.0, 5e-6, false);
    const YieldCurvePtr solved = curve;
    EXPECT_NEAR(ois->NPV(solved, solved, solved, solved, 1.0), 0.0, 1e-8 * 1e6);
    EXPECT_NEAR(swap->NPV(solved, solved, term, solved, 1.0), 0.0, 1e-8 * 1e6);
    // The quotes came from a flat 4 % curve, which the solve finds again.
    EXPECT_NEAR(curve->OvernightRate(Date(2, 6, 2026)), 0.04, 1e-9);

    // A flat bump solves on a cloned set: the source swap keeps its margins bit for bit.
    const std::vector<double> margins = swap->m_baseLeg->m_margins;
    // Saved before the bump, since the bumped curve is solved on quotes shifted by 0.0001 and
    // neither source instrument may show that shift.
    const double oisRate = ois->Quote();
    const auto bumped = curve->bumpedCurveFlat(0.0001, false, {});
    ASSERT_TRUE(bumped);
    ASSERT_EQ(swap->m_baseLeg->m_margins.size(), margins.size());
    for (std::size_t i = 0; i < margins.size(); ++i) EXPECT_TRUE(sameBits(swap->m_baseLeg->m_margins[i], margins[i]));
    EXPECT_TRUE(sameBits(ois->Quote(), oisRate));
}

TEST(SingleCurrencySpreadCurve, RepricesBasisAndOvernightBasisSwaps) {
    const Date ref(15, 1, 2025);
    const YieldCurvePtr market = flatCurvePtr(ref, 0.03);
    const YieldCurvePtr target = flatCurvePtr(ref, 0.034);
    auto set = boost::make_shared<CalibrationSet>();
    // Plain basis swaps take the years 1 and 3 and overnight ones 2 and 4, so the two kinds
    // alternate along the curve and each solved stretch builds on one set by the other kind.
    for (int y : {1, 3}) {
        BasisTerms terms;
        terms.end = Date(15, 1, 2025 + y);
        auto swap = boost::make_shared<kez::BasisSwap>(terms.build());
        swap->m_tenor = kez::Period(y, kez::Years);
        // The target curve stands in the first place and the market curve in the rest, the same
        // places in which the solved curve and the market curve are used for the final check. The
        // spread curve therefore has to make up for the gap between 3 % and 3.4 %.
        swap->Quote(swap->FairValue(target, market, market, market, 1.0));
        set->add(swap);
    }
    for (int y : {2, 4}) {
        auto swap = overnightBasisSwap(Date(15, 1, 2025 + y), 0.0, std::to_string(y) + "Y");
        swap->Quote(swap->FairValue(target, market, market, market, 1.0));
        set->add(swap);
    }
    const auto curve = boost::make_shared<kez::SingleCurrencySpreadCurve>(
        ref, set, YieldCurvePtr(), 1, 2, true, 0, YieldCurvePtr(), market, market, market, 0);
    const YieldCurvePtr solved = curve;
    // One pillar for each of the four instruments; a swap dropped or merged with another would
    // show here before any price is checked.
    ASSERT_EQ(curve->PillarInstruments().size(), 4u);
    for (const auto& instrument : set->GetAllInstruments())
        EXPECT_NEAR(instrument->Price(solved, market, market, market, 1.0), 0.0, 1e-8 * 1e6) << instrument->Label();
}

// On a sloped curve, day by day in the test: each business day's simple forward to the next,
// accrued to the next business day, the last two days of the period at the rate of the day
// before them (cut-off -2), compounded or summed.
TEST(OvernightRateLinkedLeg, SlopedCurveMatchesADayByDayAccrual) {
    // On a flat curve a rate read for the wrong day would go unnoticed. With a slope each day has
    // its own forward, so a shifted day or a wrong cut-off changes the result.
    const Date ref(2, 1, 2025);
    auto sloped = boost::make_shared<kez::YieldCurve>(ref, std::vector<Date>{Date(2, 1, 2026), Date(2, 1, 2027)},
                                                      std::vector<double>{0.03, 0.05}, kez::Continuous, 1, 2);
    sloped->m_dayCounter = kAct365;
    const YieldCurvePtr curve = sloped;
    const kez::Calendar calendar;
    const Date start(3, 3, 2025), end(16, 6, 2025); // Monday to Monday
    // Two business days before Monday 16 June is Thursday 12 June.
    const Date cut = calendar.AddBusinessDays(end, -2);
    for (bool compounding : {true, false}) {
        double acc = compounding ? 1.0 : 0.0, held = 0.0;
        for (Date d = start; d < end;) {
            const Date next = calendar.AddBusinessDays(d, 1);
            double f = held;
            // The last rate read is that of Wednesday 11 June, whose step ends on the cut-off. The
            // Thursday and Friday steps keep it through held. The first step ends well before the
            // cut-off, so the initial 0.0 is never used as a rate.
            if (next <= cut) held = f = curve->ForwardRate(d, next, kAct365, false, kez::NoFrequency);
            // A Friday step runs to Monday and weighs 3/365; the forward above spans the same
            // three days.
            const double a = (next - d) / 365.0;
            acc = compounding ? acc * (1.0 + f * a) : acc + f * a;
            d = next;
        }
        // The growth over the 105 days is turned back into a yearly rate before the margin is
        // added.
        const double expected = ((compounding ? acc - 1.0 : acc) / ((end - start) / 365.0)) + 0.001;
        EXPECT_NEAR(periodRate(onePeriodLeg(start, end, compounding, 0.001, -2), curve), expected, 1e-14)
            << compounding;
    }
}

TEST(OvernightRateLinkedSwap, RoundTripsInBothFormsWithItsOvernightLeg) {
    const auto overnight = flatCurve(0.04, weekends());
    const YieldCurvePtr term = flatCurvePtr(referenceDate(), 0.045);
    // Copying the derived swap into a plain linked swap keeps the legs and terms but leaves behind
    // the derived class, whose writers refuse.
    OvernightRateLinkedSwap swap(*overnightBasisSwap(Date(15, 1, 2027), 0.002));
    // Fixings are given to the swap, not to its leg; the tree part below expects to find them in
    // the base leg after reading.
    swap.m_pastFixings = {{Date(2, 1, 2025), 0.041}, {Date(3, 1, 2025), 0.042}};
    swap.m_resettable_daysBackward = -3;
    const double price = swap.Price(overnight, overnight, term, overnight, 1.0);

    kez::WrittenObjectList written;
    const kez::FlatMap map = swap.toMap(written, "");
    for (const char* key : {"ls:m_notional", "ls:m_settlementDate", "ls_vb:m_compounding", "ls_vb:m_rateCutOff",
                            "ls_gs:m_bValueAtRefDate", "ls:m_pastFixings"})
        EXPECT_EQ(map.count(key), 1u) << key;
    // The flat form leaves the flag out and the reader restores it, whereas the tree form writes
    // it as "true".
    EXPECT_EQ(map.count("ls:m_baseLegIsOIS"), 0u);
    // Dates and values alternate in one list. The values carry 17 significant digits, enough for a
    // double to come back exactly, which is why the fixings can be compared with == after reading.
    EXPECT_EQ(map.at("ls:m_pastFixings"), (std::vector<std::string>{"2025-01-02", "0.041000000000000002",
                                                                    "2025-01-03", "0.042000000000000003"}));
    OvernightRateLinkedSwap flat;
    kez::WrittenObjectList read;
    flat.fromMap(map, read, "");
    EXPECT_TRUE(flat.m_baseLegIsOIS);
    ASSERT_TRUE(boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(flat.m_baseLeg));
    EXPECT_EQ(flat.m_pastFixings, swap.m_pastFixings);
    EXPECT_EQ(flat.m_resettable_daysBackward, -3);
    EXPECT_NEAR(flat.Price(overnight, overnight, term, overnight, 1.0), price, 1e-9);

    kez::WrittenObjectList writtenTree;
    const boost::property_tree::ptree tree = swap.toPtree(writtenTree);
    EXPECT_TRUE(tree.get_child_optional("m_baseLeg"));
    EXPECT_EQ(tree.get<std::string>("m_baseLegIsOIS"), "true");
    OvernightRateLinkedSwap fromTree;
    kez::WrittenObjectList readTree;
    fromTree.fromPtree(tree, readTree);
    EXPECT_TRUE(fromTree.m_baseLegIsOIS);
    const auto base = boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(fromTree.m_baseLeg);
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->m_compounding);
    EXPECT_EQ(base->m_pastFixings, swap.m_pastFixings);
    EXPECT_NEAR(fromTree.Price(overnight, overnight, term, overnight, 1.0), price, 1e-9);

    // A tree without a required value leaves the swap as it was.
    boost::property_tree::ptree broken = tree;
    // The target already holds a loaded swap. Since the failed read must leave the very same leg
    // object in place, and not just an equal one, the leg pointers are compared.
    broken.erase("m_termFrequency");
    kez::WrittenObjectList readBroken;
    EXPECT_NE(thrownText([&] { fromTree.fromPtree(broken, readBroken); }), nothingThrown);
    EXPECT_EQ(fromTree.m_baseLeg, base);
    EXPECT_TRUE(fromTree.m_baseLegIsOIS);
}

TEST(OvernightRateLinkedLeg, RoundTripsUnderItsDefaultPrefix) {
    OvernightRateLinkedLeg leg = onePeriodLeg(Date(6, 1, 2025), Date(13, 1, 2025), true, 0.002, -2,
                                              {{Date(3, 1, 2025), 0.04}});
    kez::WrittenObjectList written;
    // With an empty prefix the leg writes its keys under li, while inside a swap the same fields
    // appear under ls_vb.
    const kez::FlatMap map = leg.toMap(written, "");
    // Booleans are written as Y or N in the flat form, not as the true and false of the tree.
    EXPECT_EQ(map.at("li:m_compounding"), std::vector<std::string>{"Y"});
    EXPECT_EQ(map.at("li:m_rateCutOff"), std::vector<std::string>{"-2"});
    OvernightRateLinkedLeg read;
    kez::WrittenObjectList list;
    read.fromMap(map, list, "");
    EXPECT_TRUE(read.m_compounding);
    EXPECT_EQ(read.m_rateCutOff, -2);
    EXPECT_EQ(read.m_pastFixings, leg.m_pastFixings);
    EXPECT_EQ(read.m_margins, leg.m_margins);
    EXPECT_EQ(read.m_paymentSchedule.Dates(), leg.m_paymentSchedule.Dates());
}

TEST(CalibrationSetPersistence, OvernightBasisSwapsRefuseAndInflationSwapsTravelFlatOnly) {
    auto withBasis = boost::make_shared<CalibrationSet>();
    // One member that cannot be written makes the whole set fail in both forms, instead of being
    // left out without notice.
    withBasis->add(overnightBasisSwap(Date(15, 1, 2027), 0.001));
    kez::WrittenObjectList list;
    EXPECT_EQ(bareText([&] { withBasis->toMap(list, ""); }), "Function not implemented for this class");
    kez::WrittenObjectList treeList;
    EXPECT_EQ(bareText([&] { withBasis->toPtree(treeList); }), "Function not implemented for this class");

    auto withInflation = boost::make_shared<CalibrationSet>();
    auto zc = boost::make_shared<kez::ZeroCouponInflationSwap>();
    // Tenor and label are given different texts on purpose: after reading, m_label must still be
    // ZC5Y while Label() answers with the tenor, 5Y.
    zc->m_tenor = kez::Period("5Y");
    zc->m_label = "ZC5Y";
    withInflation->add(zc);
    withInflation->add(boost::make_shared<kez::PeriodOnPeriodInflationSwap>());
    kez::WrittenObjectList written;
    const kez::FlatMap map = withInflation->toMap(written, "");
    EXPECT_EQ(map.at("cs:m_zcInflationSwapObjects"), std::vector<std::string>{"1"});
    EXPECT_EQ(map.at("cs:m_ppInflationSwapObjects"), std::vector<std::string>{"1"});
    // The swap's own fields sit under a prefix made from the set's prefix and the swap's number,
    // here cs_iz1.
    EXPECT_EQ(map.at("cs_iz1:m_tenor"), std::vector<std::string>{"5Y"});
    CalibrationSet read;
    kez::WrittenObjectList readList;
    read.fromMap(map, readList, "");
    ASSERT_EQ(read.m_zcInflationSwapObjects.size(), 1u);
    ASSERT_EQ(read.m_ppInflationSwapObjects.size(), 1u);
    EXPECT_EQ(read.m_zcInflationSwapObjects.front()->m_label, "ZC5Y");
    EXPECT_EQ(read.m_zcInflationSwapObjects.front()->Label(), "5Y");
    // Both kinds of inflation swap count as instruments of the set, so the total is 2.
    EXPECT_EQ(read.InstrumentCount(), 2u);
    kez::WrittenObjectList treeWritten;
    // The same set that has just been through the flat form is refused as a tree.
    EXPECT_EQ(bareText([&] { withInflation->toPtree(treeWritten); }), "Function not implemented for this class");
}

}  // namespace overnight_linked_test
}  // namespace
