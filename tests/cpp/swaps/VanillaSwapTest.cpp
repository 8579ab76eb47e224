#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "kez/marketdata/MXMarketEnvironment.hpp"
#include "support/Expect.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace vanilla_swap_test {

using namespace kez_test;
using kez::VanillaSwap;
using kez::YieldCurvePtr;

namespace {

struct RateCase {
    double z;
    double coupon;
    int years;
};

class FairRateOnOneCurve : public ::testing::TestWithParam<RateCase> {};

// On one curve the floating leg is worth DF(start) - DF(end) per unit of notional, so the fair
// rate is that over the fixed annuity; negative rates and long swaps follow the same formula.
TEST_P(FairRateOnOneCurve, IsDiscountFactorDropOverAnnuity) {
    const RateCase p = GetParam();
    const kez::Date start = ymd(2025, 1, 15);
    const kez::Date end = ymd(2025 + p.years, 1, 15);
    VanillaSwap swap = plainSwap(p.z, p.coupon, -1, end);
    // Quarter ends of the swap: the 15th is moved off weekends by modified following.
    const std::vector<kez::Date> ends = swap.FixedLegAccrEndDates();
    std::vector<kez::Date> dates{start};
    dates.insert(dates.end(), ends.begin(), ends.end());
    ASSERT_EQ(dates.back(), kez::Calendar().Adjust(end, kez::ModifiedFollowing));
    const double expected = (1.0 - flatDf(p.z, start, dates.back())) / flatAnnuity(p.z, dates);
    const YieldCurvePtr c = flatCurvePtr(start, p.z);
    EXPECT_NEAR(swap.FairValue(c, c, c, c), expected, 1e-10);
    // The swap solved back from its own value gives its coupon.
    EXPECT_NEAR(swap.CalculateSwapRateFromNPV(swap.NPV()), p.coupon, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Rates, FairRateOnOneCurve,
                         ::testing::Values(RateCase{0.03, 0.04, 2}, RateCase{-0.005, 0.0, 2}, RateCase{0.05, 0.01, 5},
                                           RateCase{0.02, 0.03, 50}));

} // namespace

namespace {

const kez::Date kStart = ymd(2025, 1, 15);

// The kept fixed annuity sums every period: tau_i DF(e_i) over all eight quarters.
TEST(VanillaSwapValuation, CachedAnnuitySumsEveryPeriod) {
    VanillaSwap swap = plainSwap(0.03);
    swap.FixedLegAccrYearFrac();
    swap.FixedLegDiscountFactors();
    EXPECT_NEAR(swap.CachedFixedLegAnnuity(), flatAnnuity(0.03, plainQuarterEnds()), 1e-12);
}

// The per-period getters answer the same vectors however often they are asked, also from a
// kept vector short of more than its last value.
TEST(VanillaSwapValuation, GettersDoNotGrow) {
    VanillaSwap swap = plainSwap(0.03);
    EXPECT_EQ(swap.FixedLegAccrRates().size(), 8u);
    EXPECT_EQ(swap.FixedLegAccrRates().size(), 8u);
    EXPECT_EQ(swap.FloatingLegPayments().size(), 8u);
    swap.m_fixedAccrRates.resize(6);
    swap.m_floatingPayments.resize(5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(swap.FixedLegAccrRates().size(), 6u);
        EXPECT_EQ(swap.FloatingLegPayments().size(), 5u);
    }
    swap.m_fixedAccrRates.resize(7);
    EXPECT_EQ(swap.FixedLegAccrRates().size(), 8u);
    EXPECT_DOUBLE_EQ(swap.FixedLegAccrRates().back(), 0.04);
}

// The par rate is the rate at which the swap is worth nothing, margin or not: on one curve the
// floating leg is worth (1 - DF(end)) + m A per unit, the fixed leg r A.
TEST(VanillaSwapValuation, MarketParRateTargetsZero) {
    kez::RateConvention c = plainConvention();
    c.marginBps = 25.0; // basis points: the leg's margin is 0.0025
    VanillaSwap swap = plainSwap(0.03, 0.04, -1, ymd(2027, 1, 15), c);
    EXPECT_DOUBLE_EQ(swap.m_floatingMargin, 0.0025);
    const std::vector<kez::Date> d = plainQuarterEnds();
    const double A = flatAnnuity(0.03, d);
    const double expected = (1.0 - flatDf(0.03, kStart, d.back())) / A + 0.0025;
    EXPECT_NEAR(swap.MarketParRate(), expected, 1e-12);
    EXPECT_NEAR(swap.CalculateFloatingMarginFromNPV(0.0), 0.04 - (1.0 - flatDf(0.03, kStart, d.back())) / A, 1e-12);
}

// A swap whose payments all lie before its settlement date has no rate to solve for.
TEST(VanillaSwapValuation, NoAnnuityRaises) {
    const kez::Date late = ymd(2027, 6, 1);
    const kez::YieldCurve curve = flatCurve(late, 0.03);
    VanillaSwap swap(late, kStart, ymd(2027, 1, 15), -1, plainConvention(), 0.04, 1e6, curve, curve, curve,
                     kez::Calendar(), {});
    EXPECT_EQ(errorMessage([&] { swap.CalculateSwapRateFromNPV(0.0); }),
              "The fixed leg's value does not depend on its rate: no swap rate");
    EXPECT_NE(errorMessage([&] { swap.MarketParRate(); }), nothingThrown);
}

// NPV on given curves: pay 4 % fixed on 1m against the floating leg, on one flat curve.
TEST(VanillaSwapValuation, NpvOnGivenCurvesAndItsFailures) {
    VanillaSwap swap = plainSwap(0.03);
    const std::vector<kez::Date> d = plainQuarterEnds();
    const YieldCurvePtr c = flatCurvePtr(kStart, 0.02);
    const double expected = 1e6 * ((1.0 - flatDf(0.02, kStart, d.back())) - 0.04 * flatAnnuity(0.02, d));
    EXPECT_NEAR(swap.NPV(c, c, c), expected, 1e-6);
    EXPECT_NEAR(swap.Price(nullptr, c, c, c, 1.0), expected, 1e-6);
    EXPECT_EQ(exceptionWhat([&] { swap.NPV(c, nullptr, c); }),
              "Error: vanilla swap could not be priced: missing curve");
    // Bucketed PV01 runs from the last bucket to the first: (NPV(first) - NPV(second)) / 2.
    const auto npvAt = [&](double z) {
        return 1e6 * ((1.0 - flatDf(z, kStart, d.back())) - 0.04 * flatAnnuity(z, d));
    };
    auto bumps = boost::make_shared<VanillaSwap::BumpSet>();
    bumps->first = {flatCurvePtr(kStart, 0.021), flatCurvePtr(kStart, 0.03)};
    bumps->second = {flatCurvePtr(kStart, 0.019), flatCurvePtr(kStart, 0.03)};
    bumps->buckets = 2;
    const std::vector<double> pv01 = swap.PV01(bumps);
    ASSERT_EQ(pv01.size(), 2u);
    EXPECT_NEAR(pv01[1], (npvAt(0.021) - npvAt(0.019)) / 2.0, 1e-6);
    EXPECT_NEAR(pv01[0], 0.0, 1e-9);
}

// Carry and roll compare fair rates of swaps that all keep the margin. With equal fixed and
// floating annuities a margin m adds m to every fair rate, so carry and roll do not see it.
TEST(VanillaSwapCarryRoll, MarginDoesNotMoveCarryOrRoll) {
    const kez::YieldCurve curve = flatCurve(kStart, 0.03);
    const auto build = [&](double margin) {
        kez::RateConvention c = plainConvention();
        c.marginBps = margin;
        return VanillaSwap(kStart, ymd(2025, 7, 15), ymd(2027, 7, 15), -1, c, 0.04, 1e6, curve, curve, curve,
                           kez::Calendar(), {});
    };
    VanillaSwap plain = build(0.0), withMargin = build(10.0);
    EXPECT_NEAR(withMargin.Carry(ymd(2025, 4, 15), curve), plain.Carry(ymd(2025, 4, 15), curve), 1e-8);
    EXPECT_NEAR(withMargin.Carry(kez::Period("3M"), curve), plain.Carry(kez::Period("3M"), curve), 1e-8);
    EXPECT_NEAR(withMargin.Roll(kez::Period("3M"), curve), plain.Roll(kez::Period("3M"), curve), 1e-8);
    EXPECT_NEAR(withMargin.Roll(kez::Period("3M"), curve), withMargin.Roll(kez::Period("3M"), curve, curve, curve, curve), 1e-12);
    VanillaSwap& swap = withMargin;
    // Rolling by a date cuts the horizon's days off the end and keeps the start.
    VanillaSwap rolled(swap, ymd(2025, 10, 15), false);
    EXPECT_EQ(rolled.m_UnadjustedEndDate, ymd(2027, 7, 15) - static_cast<std::int64_t>(92));
    EXPECT_EQ(rolled.m_fixedLeg->m_paymentSchedule.Dates().front(), ymd(2025, 7, 15) - static_cast<std::int64_t>(92));
}

struct TenorCase {
    const char* tenor;
    const char* horizon;
    kez::Period expected;
};

class RollShortensTenor : public ::testing::TestWithParam<TenorCase> {};

TEST_P(RollShortensTenor, InTheFinestUnit) {
    const TenorCase p = GetParam();
    VanillaSwap swap = plainSwap(0.03, 0.04, -1, ymd(2030, 1, 15));
    swap.m_tenor = kez::Period(p.tenor);
    const VanillaSwap rolled(swap, kez::Period(p.horizon), false);
    EXPECT_EQ(rolled.m_tenor, p.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RollShortensTenor,
                         ::testing::Values(TenorCase{"5Y", "1Y", kez::Period(4, kez::Years)},
                                           TenorCase{"6M", "3M", kez::Period(3, kez::Months)},
                                           TenorCase{"18M", "1Y", kez::Period(6, kez::Months)},
                                           TenorCase{"10D", "1W", kez::Period(3, kez::Days)}));

TEST(VanillaSwapCarryRoll, UnconvertibleHorizonFailsWithThePeriodText) {
    VanillaSwap swap = plainSwap(0.03, 0.04, -1, ymd(2030, 1, 15));
    swap.m_tenor = kez::Period("5Y");
    EXPECT_EQ(thrownText([&] { VanillaSwap(swap, kez::Period("10D"), false); }), "Cannot convert Years into Days");
}

// A clone prices on legs of its own.
TEST(VanillaSwapCopies, ClonePricesOnItsOwnLegs) {
    VanillaSwap swap = plainSwap(0.03);
    const std::unique_ptr<VanillaSwap> copy(swap.Clone());
    const std::vector<double> before = swap.m_fixedLeg->m_computedRates;
    const YieldCurvePtr c = flatCurvePtr(kStart, 0.02);
    copy->FairValue(c, c, c, c);
    EXPECT_EQ(swap.m_fixedLeg->m_computedRates, before);
    EXPECT_NE(copy->m_fixedLeg.get(), swap.m_fixedLeg.get());
    VanillaSwap shorter = swap.CloneWithDates(kStart, ymd(2026, 1, 15));
    EXPECT_EQ(shorter.EndDate(), ymd(2026, 1, 15));
    EXPECT_DOUBLE_EQ(swap.ValuationDayCF(), 0.0);
}

// Curve-less pricing resolves the attribute keys through the curve set and the object store.
TEST(VanillaSwapCurveSet, ResolvesKeysAndRefusesWhatItCannot) {
    const std::string catalogue = "vanilla-swap-test";
    const YieldCurvePtr curve = flatCurvePtr(kStart, 0.02);
    kez::GlobalObjectStore->StoreObject("flat2", curve, catalogue);
    kez::GlobalObjectStore->StoreObject("notacurve", boost::make_shared<kez::Calendar>(), catalogue);
    auto table = boost::make_shared<kez::MXMarketTable>();
    table->columnNames = {"Name", "Curve Object"};
    table->sections["EOD"] = {{"disc", {"d", "flat2:1"}}, {"est", {"e", "flat2"}}, {"bad", {"b", "notacurve"}}};
    table->catalogue = catalogue;
    auto market = boost::make_shared<kez::MXMarketEnvironment>(table);
    market->entries["e.CurveSet"] = {{"EOD", ""}};

    VanillaSwap swap = plainSwap(0.03);
    EXPECT_EQ(exceptionWhat([&] { swap.Price(kez::PriceableObject::CurveSet(market)); }),
              "Error: Not all required valuation curves have been set for vanilla swap object");
    swap.SetAttribute("yc_basedisc", "disc");
    swap.SetAttribute("yc_termest", "est");
    swap.SetAttribute("yc_termdisc", "disc");
    const std::vector<std::string> keys = swap.ValuationCurveKeys();
    EXPECT_EQ(keys, (std::vector<std::string>{"", "disc", "est", "disc", "", ""}));
    EXPECT_NEAR(swap.Price(kez::PriceableObject::CurveSet(market)), swap.NPV(curve, curve, curve), 1e-9);

    EXPECT_EQ(errorMessage([&] { market->GetCurve(""); }), "An empty curve key names no curve");
    swap.SetAttribute("yc_termest", "missing");
    EXPECT_EQ(errorMessage([&] { swap.Price(kez::PriceableObject::CurveSet(market)); }),
              "Handle 'n/a' not found in object store'");
    swap.SetAttribute("yc_termest", "bad");
    EXPECT_EQ(errorMessage([&] { swap.Price(kez::PriceableObject::CurveSet(market)); }).rfind("Cannot convert handle 'notacurve'", 0), 0u);
    EXPECT_EQ(table->GetValue("Name", "", ""), "b") << "the table remembers its last row";
    EXPECT_EQ(table->GetValue("Nope", "EOD", "disc"), "n/a");
    EXPECT_EQ(market->GetEntries("absent"), (kez::MXMarketEnvironment::Entries{{"", ""}}));
    // A section that is absent leaves none current: the empty section that follows finds nothing.
    EXPECT_EQ(table->GetValue("Name", "EOD", "est"), "e");
    EXPECT_EQ(table->GetValue("Name", "", "disc"), "d");
    EXPECT_EQ(table->GetValue("Name", "SOD", "disc"), "n/a");
    EXPECT_EQ(table->GetValue("Name", "", "disc"), "n/a");
    table->sections["EOD"]["short"] = {"s"};
    EXPECT_EQ(exceptionWhat([&] { table->GetValue("Curve Object", "EOD", "short"); }), "invalid vector subscript");
    // Without a curve-set entry the section of the table's previous lookup serves.
    market->entries.clear();
    table->GetValue("Name", "EOD", "disc");
    EXPECT_EQ(market->GetCurve("est"), curve);
}

// Failures of the legs reach the caller with their own texts.
TEST(VanillaSwapConstruction, LegErrorsPassThrough) {
    const kez::YieldCurve curve = flatCurve(kStart, 0.03);
    EXPECT_EQ(errorMessage([&] {
                  VanillaSwap(kStart, kStart, ymd(2027, 1, 15), -1, plainConvention(), 0.04, 0.0, curve, curve, curve,
                              kez::Calendar(), {});
              }),
              "Notional must great than zero!");
    EXPECT_EQ(errorMessage([&] {
                  VanillaSwap(kStart, kStart, ymd(2027, 1, 15), 0.04, kez::Calendar(), kez::ModifiedFollowing,
                              kez::ModifiedFollowing, kez::Annual, kez::DayCounter(kez::DayCounter::Act365Fixed),
                              kez::Quarterly, kez::DayCounter(kez::DayCounter::Act360), kez::Period("2M"), true, 0, 1,
                              0.0, kez::DayCounter(kez::DayCounter::Act360), false, kez::NoFrequency, 1e6, false,
                              kez::NoFrequency);
              }),
              "not supported fixing indx!");
}

// The curve-building swap pays fixed and answers the bootstrap's questions.
TEST(VanillaSwapConstruction, FixingIndexSwapAnswersTheBootstrap) {
    VanillaSwap swap(kStart, kStart, ymd(2027, 1, 15), 0.04, kez::Calendar(), kez::ModifiedFollowing,
                     kez::ModifiedFollowing, kez::Annual, kez::DayCounter(kez::DayCounter::Act365Fixed),
                     kez::Quarterly, kez::DayCounter(kez::DayCounter::Act360), kez::Period("3M"), true, 0, 1, 0.0,
                     kez::DayCounter(kez::DayCounter::Act360), false, kez::NoFrequency, 1e6, false, kez::NoFrequency);
    EXPECT_EQ(swap.m_fixingFrequency, kez::Quarterly);
    EXPECT_EQ(swap.m_fixedPayReceive, -1);
    EXPECT_EQ(swap.className(false), "class kez::VanillaSwap");
    EXPECT_EQ(errorMessage([&] { swap.LastRelevantDate(false, false, false, false); }),
              "Can't retreive a last relevant date for vanilla swap if no curve is being bootstrapped.");
    EXPECT_EQ(swap.LastRelevantDate(false, true, false, false), ymd(2027, 1, 15));
    EXPECT_GE(swap.LastRelevantDate(false, false, true, false), ymd(2027, 1, 15));
    EXPECT_EQ(swap.NextPaymentDate(1), ymd(2025, 4, 15));
    EXPECT_EQ(errorMessage([&] { swap.NextPaymentDate(2); }), "Leg Index is invalid, must be 0 or 1.");
    swap.SetDefaultCurveKeys();
    EXPECT_EQ(swap.EstBaseCurveKey(), "3m");
    EXPECT_EQ(swap.DiscountCurveKey(), "disc");
}

struct TenorScheduleCase {
    std::vector<kez::Date> dates;
    int frequency;
    int stub;
    std::vector<kez::Period> expected;
};

class TenorSchedule : public ::testing::TestWithParam<TenorScheduleCase> {};

TEST_P(TenorSchedule, NearestStandardTenorFirst) {
    const TenorScheduleCase p = GetParam();
    EXPECT_EQ(kez::GeneralSwap::GenerateTenorSchedule(kez::Schedule(p.dates), p.frequency,
                                                       boost::make_shared<kez::Calendar>(), false, p.stub, false),
              p.expected);
}

const kez::Period k3M(3, kez::Months), k1M(1, kez::Months), k1W(1, kez::Weeks), k1D(1, kez::Days);

INSTANTIATE_TEST_SUITE_P(
    Cases, TenorSchedule,
    ::testing::Values(
        TenorScheduleCase{{ymd(2025, 1, 15), ymd(2025, 4, 15), ymd(2025, 7, 15)}, kez::Quarterly, 0, {k3M, k3M}},
        TenorScheduleCase{{ymd(2025, 1, 15), ymd(2025, 2, 14), ymd(2025, 5, 15)}, kez::Quarterly, 1, {k1M, k3M}},
        TenorScheduleCase{{ymd(2025, 1, 15), ymd(2025, 2, 14), ymd(2025, 5, 15)}, kez::Quarterly, 2, {k3M, k3M}},
        // 2025-01-13 is a Monday: one business day on is two calendar days short of the week.
        TenorScheduleCase{{ymd(2025, 1, 13), ymd(2025, 1, 15), ymd(2025, 1, 22)}, kez::Weekly, 0, {k1D, k1W}}));

TEST(TenorSchedule, OneDateIsInvalid) {
    EXPECT_EQ(errorMessage([] {
                  kez::GeneralSwap::GenerateTenorSchedule(kez::Schedule(std::vector<kez::Date>{ymd(2025, 1, 15)}),
                                                          kez::Quarterly, nullptr, false, 0, false);
              }),
              "Invalid schedule");
}

} // namespace

namespace {

// The schedule, tenor and given-schedule constructors refuse what they cannot build.
TEST(VanillaSwapConstruction, ScheduleFormsRefuseWhatTheyCannotBuild) {
    const kez::Date s = ymd(2025, 1, 15);
    const kez::YieldCurve y = flatCurve(s, 0.03);
    const kez::DayCounter a365(kez::DayCounter::Act365Fixed);
    const auto scheduleSwap = [&](bool exchange, std::vector<double> resettable) {
        return VanillaSwap(s, s, ymd(2027, 1, 15), 0.04, kez::Calendar(), kez::Annual, a365, true, kez::Quarterly, a365,
                           y, y, y, y, nullptr, -99.9, -99.9, 0, static_cast<kez::Frequency>(0), 1e6, "", 0, 0.0,
                           kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, -1, true, 0, 0,
                           kez::Calendar(), kez::Calendar(), false, 0, 0, exchange, false, false, resettable, 0.0);
    };
    EXPECT_EQ(errorMessage([&] { scheduleSwap(true, {1.0}); }), "Notional Exchange is not supported!!!");
    EXPECT_EQ(errorMessage([&] { scheduleSwap(false, {1.0}); }), "Resettable Notionals is not supported!!!");
    VanillaSwap built = scheduleSwap(false, {});
    EXPECT_EQ(built.FixedLegAccrEndDates().size(), 2u);
    EXPECT_EQ(built.m_floatingLeg->m_paymentSchedule.Dates().size(), 9u);
    const YieldCurvePtr c = flatCurvePtr(s, 0.03);
    // Annual fixed against quarterly floating on one curve: (1 - DF(2y)) / (tau1 DF(1y) + tau2 DF(2y)).
    const double annuity = act365(s, ymd(2026, 1, 15)) * flatDf(0.03, s, ymd(2026, 1, 15)) +
                           act365(ymd(2026, 1, 15), ymd(2027, 1, 15)) * flatDf(0.03, s, ymd(2027, 1, 15));
    EXPECT_NEAR(built.FairValue(c, c, c, c), (1.0 - flatDf(0.03, s, ymd(2027, 1, 15))) / annuity, 2e-4)
        << "the floating leg projects continuously compounded Act/360 index rates";

    // A swap on no notional has no fair rate and no fair margin.
    const auto emptySwap = [&] {
        return VanillaSwap(s, s, ymd(2027, 1, 15), 0.04, kez::Calendar(), kez::Annual, a365, true, kez::Quarterly,
                           a365, y, y, y, y, nullptr, -99.9, -99.9, 0, static_cast<kez::Frequency>(0), 0.0, "", 0, 0.0,
                           kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, -1, true, 0, 0,
                           kez::Calendar(), kez::Calendar(), false, 0, 0, false, false, false, {}, 0.0);
    };
    VanillaSwap nothing = emptySwap();
    EXPECT_EQ(errorMessage([&] { nothing.FairValue(c, c, c, c); }),
              "The fixed leg has no value per unit of rate: no fair rate");
    EXPECT_EQ(errorMessage([&] { nothing.CalculateFloatingMarginFromNPV(0.0); }),
              "The floating leg's value does not depend on its margin: no margin");

    const auto cal = boost::make_shared<kez::Calendar>();
    EXPECT_EQ(errorMessage([&] {
                  VanillaSwap(s, s, kez::Period("0D"), 0.04, cal, kez::Annual, a365, true, kez::Quarterly, a365, nullptr,
                              -99.9, -99.9, 0, kez::NoFrequency, 1e6, "", 0, 0.0, kez::ModifiedFollowing,
                              kez::ModifiedFollowing, false, false, -1, true, 0, 0, nullptr, nullptr, true, false, 0, 0);
              }),
              "Cannot build a swap with a one date schedule");
    EXPECT_EQ(errorMessage([&] {
                  VanillaSwap(s, kez::Schedule(std::vector<kez::Date>{s}), 0.04, cal, a365, true, kez::Quarterly, a365,
                              0, kez::NoFrequency, 1e6, "", 0, 0.0, false, -1, true, 0, 0, nullptr, nullptr, 0, 0);
              }),
              "Cannot build a swap with a one date schedule");
}

} // namespace

namespace {

// Pricing on given curves reprices legs built once from the swap's terms; the value on a curve
// must not depend on the curves the swap was priced on before, also for a seasoned swap with a
// known fixing.
TEST(VanillaSwapValuation, RepricingOnNewCurvesMatchesAFreshSwap) {
    const kez::Date ref = ymd(2025, 3, 3);
    const kez::YieldCurve own = flatCurve(ref, 0.04);
    std::vector<kez::Date> pillars;
    std::vector<double> zeros;
    for (int y = 1; y <= 6; ++y) {
        pillars.push_back(ref.Advance(y, kez::Years));
        zeros.push_back(0.01 + 0.004 * y);
    }
    const YieldCurvePtr sloped = boost::make_shared<kez::YieldCurve>(ref, pillars, zeros, kez::Continuous, 1, 2);
    const YieldCurvePtr flat = flatCurvePtr(ref, -0.002);
    const std::map<kez::Date, double> fixings{{ymd(2025, 1, 15), 0.031}};
    const auto build = [&] {
        return VanillaSwap(ref, ymd(2025, 1, 15), ymd(2030, 1, 15), 1, plainConvention(), 0.035, 1e6, own, own, own,
                           kez::Calendar(), fixings);
    };
    VanillaSwap seasoned = build();
    seasoned.NPV(flat, flat, flat);
    VanillaSwap fresh = build();
    EXPECT_NEAR(seasoned.NPV(sloped, sloped, flat), fresh.NPV(sloped, sloped, flat), 1e-8);

    const auto curveSwap = [&] {
        return VanillaSwap(ref, ref, ymd(2031, 3, 3), 0.03, kez::Calendar("USD"), kez::ModifiedFollowing,
                           kez::ModifiedFollowing, kez::Semiannual, kez::DayCounter(kez::DayCounter::Act365Fixed),
                           kez::Quarterly, kez::DayCounter(kez::DayCounter::Act360), kez::Period("3M"), true, 2, 1,
                           0.001, kez::DayCounter(kez::DayCounter::Act360), false, kez::NoFrequency, 1e6, false,
                           kez::NoFrequency);
    };
    VanillaSwap a = curveSwap();
    a.NPV(flat, flat, flat);
    VanillaSwap b = curveSwap();
    EXPECT_NEAR(a.NPV(sloped, flat, sloped), b.NPV(sloped, flat, sloped), 1e-8);
    // A new quote reaches legs already built for pricing.
    a.Quote(0.05);
    VanillaSwap c = curveSwap();
    c.Quote(0.05);
    EXPECT_NEAR(a.NPV(sloped, flat, sloped), c.NPV(sloped, flat, sloped), 1e-8);
    EXPECT_LT(a.NPV(sloped, flat, sloped), b.NPV(sloped, flat, sloped) - 1e4);
}

struct KeptLegsCase {
    double z;
    bool act360Curve; // the curve's times in days / 360 instead of the swap's curves' days / 365
};

class ValueOnKeptLegs : public ::testing::TestWithParam<KeptLegsCase> {};

// The legs kept from the swap's first pricing value the swap on any later curve, also one whose
// times run on another day count than the curves they were first priced on. On one flat curve the
// floating leg telescopes to N (1 - DF(end)), so the payer of 4 % is worth
// N (1 - DF(end) - 0.04 sum_i tau_i DF(e_i)), tau Act/365F, DF = exp(-z t) on the curve's own time.
TEST_P(ValueOnKeptLegs, IsTheTelescopedFloatingLegLessTheCoupons) {
    const KeptLegsCase p = GetParam();
    VanillaSwap swap = plainSwap(0.03);
    const YieldCurvePtr own = flatCurvePtr(kStart, 0.03);
    swap.NPV(own, own, own);
    const YieldCurvePtr c = flatCurvePtr(kStart, p.z);
    if (p.act360Curve) c->m_dayCounter = kez::DayCounter(kez::DayCounter::Act360);
    const auto df = [&](const kez::Date& d) { return std::exp(-p.z * (d - kStart) / (p.act360Curve ? 360.0 : 365.0)); };
    const std::vector<kez::Date> ends = plainQuarterEnds();
    double coupons = 0.0;
    for (std::size_t i = 1; i < ends.size(); ++i) coupons += 0.04 * act365(ends[i - 1], ends[i]) * df(ends[i]);
    const double expected = 1e6 * (1.0 - df(ends.back()) - coupons);
    EXPECT_NEAR(swap.Value(c, c, c), expected, 1e-7);
    // Twice on the same curve: nothing of the first valuation is left in the second.
    EXPECT_NEAR(swap.Value(c, c, c), expected, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Curves, ValueOnKeptLegs,
                         ::testing::Values(KeptLegsCase{0.03, false}, KeptLegsCase{0.0301, false},
                                           KeptLegsCase{-0.004, false}, KeptLegsCase{0.05, true}));

} // namespace

namespace {

// The main constructor with every term plain but the two principal-exchange types.
VanillaSwap exchangeSwap(int fixedExchange, int floatExchange) {
    const kez::Date s = ymd(2025, 1, 15);
    const kez::YieldCurve y = flatCurve(s, 0.03);
    const kez::DayCounter a365(kez::DayCounter::Act365Fixed);
    return VanillaSwap(s, ymd(2025, 1, 17), ymd(2027, 1, 15), ymd(2025, 1, 17), -1, 1e6, 0.04, 0.0, kez::Calendar(),
                       y, kez::Quarterly, kez::ModifiedFollowing, a365, kez::Quarterly, kez::ModifiedFollowing, a365,
                       kez::Quarterly, kez::ModifiedFollowing, a365, kez::Monthly, kez::ModifiedFollowing,
                       kez::DayCounter(kez::DayCounter::Act360), kez::Quarterly, kez::Period("3M"),
                       static_cast<kez::DateAdjusterRule>(6), y, y, kez::Calendar(), true, 0, 1, {}, fixedExchange, 0.0,
                       0, kez::Date(), 0, floatExchange, 0.0, 0, kez::Date(), 0, {}, {}, {}, {}, {}, {}, true, false,
                       true, true, true, true, false, true, true, true, 0, 0, true, static_cast<kez::Frequency>(0),
                       false, kez::NoFrequency, a365);
}

struct ExchangeCase {
    int fixedType, floatType;
    bool notional, initial, final;
};

class ExchangeFlags : public ::testing::TestWithParam<ExchangeCase> {};

// Only the fixed leg's type sets the initial and final flags; the floating type only takes part
// in the test for no exchange at all.
TEST_P(ExchangeFlags, FollowTheFixedLeg) {
    const ExchangeCase p = GetParam();
    const VanillaSwap swap = exchangeSwap(p.fixedType, p.floatType);
    EXPECT_EQ(swap.m_notionalExchange, p.notional);
    EXPECT_EQ(swap.m_initialExchange, p.initial);
    EXPECT_EQ(swap.m_finalExchange, p.final);
    // Two calendar days from reference to start; the floating reset frequency that differs from
    // the payment one is aligned to it with the payment day count; LME fixings follow the
    // floating payment rule while the kept term still reads 6.
    EXPECT_EQ(swap.m_SwapStartLag, 2);
    EXPECT_EQ(swap.m_floatResetFrequency, kez::Quarterly);
    EXPECT_EQ(swap.m_floatResetDayCount.convention(), kez::DayCounter::Act365Fixed);
    EXPECT_EQ(static_cast<int>(swap.m_fixingDateAdjuster), 6);
    EXPECT_EQ(swap.m_fixedCompoundingFrequency, kez::Continuous);
    EXPECT_EQ(swap.m_floatingPayReceive, 1);
}

INSTANTIATE_TEST_SUITE_P(Types, ExchangeFlags,
                         ::testing::Values(ExchangeCase{3, 3, false, false, false}, ExchangeCase{3, 0, true, false, false},
                                           ExchangeCase{0, 3, true, true, true}, ExchangeCase{2, 3, true, false, true}));

// exchangeSwap with a fixed rate and payment lags (business days after each period's end).
VanillaSwap laggedExchangeSwap(int exchange, int fixedLag, int floatLag, double rate) {
    const kez::Date s = ymd(2025, 1, 15);
    const kez::YieldCurve y = flatCurve(s, 0.03);
    const kez::DayCounter a365(kez::DayCounter::Act365Fixed);
    return VanillaSwap(s, ymd(2025, 1, 17), ymd(2027, 1, 15), ymd(2025, 1, 17), -1, 1e6, rate, 0.0, kez::Calendar(),
                       y, kez::Quarterly, kez::ModifiedFollowing, a365, kez::Quarterly, kez::ModifiedFollowing, a365,
                       kez::Quarterly, kez::ModifiedFollowing, a365, kez::Quarterly, kez::ModifiedFollowing, a365,
                       kez::Quarterly, kez::Period("3M"), static_cast<kez::DateAdjusterRule>(6), y, y,
                       kez::Calendar(), true, 0, 1, {}, exchange, 0.0, 0, kez::Date(), 0, exchange, 0.0, 0,
                       kez::Date(), 0, {}, {}, {}, {}, {}, {}, true, false, true, true, true, true, false, true, true,
                       true, fixedLag, floatLag, false, static_cast<kez::Frequency>(0), false, kez::NoFrequency, a365);
}

struct LagExchangeCase {
    int exchange, fixedLag, floatLag;
};

class LaggedPrincipalExchange : public ::testing::TestWithParam<LagExchangeCase> {};

// A lagged swap's factors run one per period, its payments list the initial exchange first: the
// exchange was dropped from the fixed leg, every floating flow was discounted one payment early
// (the last not at all), and the solved rate read the factor of the period after each coupon
// (0.5877 for a 3 % swap with a fixed-leg lag; its value at that rate -2.07e6, not 0).
TEST_P(LaggedPrincipalExchange, SolvedRateRepricesAndPrincipalIsDiscountedWhereItIsPaid) {
    const LagExchangeCase c = GetParam();
    const kez::Date ref = ymd(2025, 1, 15), start = ymd(2025, 1, 17);
    for (const double target : {0.0, 25000.0}) {
        VanillaSwap swap = laggedExchangeSwap(c.exchange, c.fixedLag, c.floatLag, 0.04);
        const double r = swap.CalculateSwapRateFromNPV(target);
        // About 3 % at par on a 3 % curve; the target takes 25000 / 1.9e6 off a paid rate.
        EXPECT_GT(r, 0.01);
        EXPECT_LT(r, 0.05);
        EXPECT_NEAR(laggedExchangeSwap(c.exchange, c.fixedLag, c.floatLag, r).NPV(), target, 1e-6) << target;
    }
    // Against the same swap without exchange: each leg's value moves by the principal alone,
    // 1e6 (DF(start) - DF(last payment)) received on the fixed leg and paid on the floating one.
    VanillaSwap withExchange = laggedExchangeSwap(c.exchange, c.fixedLag, c.floatLag, 0.04);
    VanillaSwap without = laggedExchangeSwap(3, c.fixedLag, c.floatLag, 0.04);
    const double initial = c.exchange == 0 || c.exchange == 1 ? 1.0 : 0.0;
    const double final = c.exchange == 0 || c.exchange == 2 ? 1.0 : 0.0;
    const double fixedPrincipal = 1e6 * (initial * flatDf(0.03, ref, start) -
                                         final * flatDf(0.03, ref, without.FixedLegPaymentDates().back()));
    const double floatPrincipal = -1e6 * (initial * flatDf(0.03, ref, start) -
                                          final * flatDf(0.03, ref, without.FloatingLegPaymentDates().back()));
    EXPECT_NEAR(withExchange.FixedLegNPV() - without.FixedLegNPV(), fixedPrincipal, 1e-6);
    EXPECT_NEAR(withExchange.FloatingLegNPV() - without.FloatingLegNPV(), floatPrincipal, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(ExchangeAndLags, LaggedPrincipalExchange,
                         ::testing::Values(LagExchangeCase{0, 2, 2}, LagExchangeCase{0, 2, 0},
                                           LagExchangeCase{0, 0, 2}, LagExchangeCase{1, 2, 2},
                                           LagExchangeCase{2, 2, 2}, LagExchangeCase{0, 0, 0},
                                           LagExchangeCase{1, 0, 0}, LagExchangeCase{2, 0, 0}));

// Fixed and floating flows merge by date: annual fixed against quarterly floating gives one row
// per quarter, the fixed column filled on the year ends only.
TEST(VanillaSwapValuation, CashFlowsMergeByDate) {
    kez::RateConvention c = plainConvention();
    c.fixedFrequency = kez::Annual;
    VanillaSwap swap = plainSwap(0.03, 0.04, -1, ymd(2027, 1, 15), c);
    swap.SetAttribute("currency", "USD");
    const kez::CashFlowTable table = swap.CashFlows(nullptr, flatCurvePtr(kStart, 0.03));
    // The legs list the start date too, with nothing paid on it.
    ASSERT_EQ(table.rows.size(), 10u);
    EXPECT_EQ(table.rows[0][1].first, "USD_FIXED");
    EXPECT_EQ(table.rows[0][2].first, "USD_FLOAT");
    EXPECT_EQ(table.rows[1][0].second, kStart.SerialNumber());
    EXPECT_EQ(table.rows[2][0].second, ymd(2025, 4, 15).SerialNumber());
    EXPECT_DOUBLE_EQ(table.rows[2][1].second, 0.0);
    EXPECT_GT(table.rows[2][2].second, 0.0);
    EXPECT_EQ(table.rows[5][0].second, ymd(2026, 1, 15).SerialNumber());
    EXPECT_NEAR(table.rows[5][1].second, -1e6 * 0.04 * 365.0 / 365.0, 1e-6);
    for (std::size_t i = 2; i < table.rows.size(); ++i)
        EXPECT_LT(table.rows[i - 1][0].second, table.rows[i][0].second);
}

// Duration measures add up leg by leg on a new swap, and the paid leg's duration is negative.
TEST(VanillaSwapValuation, DurationsAddUp) {
    VanillaSwap swap = plainSwap(0.03);
    const double fixed = swap.FixedLegMDuration();
    const double floating = swap.FloatingLegMDuration();
    VanillaSwap fresh = plainSwap(0.03);
    EXPECT_NEAR(fresh.MDuration(), fixed + floating, 1e-12);
    EXPECT_NEAR(fresh.DV01(), fresh.FixedLegDV01() + fresh.FloatingLegDV01(), 1e-9);
    EXPECT_LT(swap.FixedLegDuration(), 0.0);
    // The floating duration is the time to the next floating payment, 90 days on ActActISDA.
    EXPECT_NEAR(swap.FloatingLegDuration(), 90.0 / 365.0, 1e-12);
}

// The tenor overload with the spot lag starts the lag's business days later and leaves the end
// date unadjusted; without it the end is rolled by the fixed payment rule.
TEST(VanillaSwapConstruction, TenorOverloadSpotLag) {
    kez::RateConvention c = plainConvention();
    c.swapStartLag = 2;
    c.fixedPaymentLag = 0;
    c.floatPaymentLag = 0;
    const kez::YieldCurve y = flatCurve(ymd(2025, 3, 13), 0.03);
    // 2025-03-13 is a Thursday: two business days on is Monday 2025-03-17; a year on, 2026-03-17.
    VanillaSwap spot(ymd(2025, 3, 13), ymd(2025, 3, 13), kez::Period("1Y"), -1, c, 0.03, 1e6, y, y, y,
                     kez::Calendar(), true, {});
    EXPECT_EQ(spot.m_startDate, ymd(2025, 3, 17));
    EXPECT_EQ(spot.m_endDate, ymd(2026, 3, 17));
    // Without the lag: 2025-03-15 (Saturday) plus a year is Sunday 2026-03-15, rolled to Monday.
    VanillaSwap plainStart(ymd(2025, 3, 13), ymd(2025, 3, 15), kez::Period("1Y"), -1, c, 0.03, 1e6, y, y, y,
                           kez::Calendar(), false, {});
    EXPECT_EQ(plainStart.m_endDate, ymd(2026, 3, 16));
}

} // namespace

namespace {

class ScheduleSwapOnOwnCurves : public ::testing::TestWithParam<double> {};

// A swap built from its schedules keeps the curves it was given: its own-curve values are those
// of its legs on these curves, and its par rate is the rate that makes it worth nothing.
TEST_P(ScheduleSwapOnOwnCurves, ValuesAndParRateAreThoseOfItsCurves) {
    const double z = GetParam();
    const kez::Date s = ymd(2025, 1, 15);
    const kez::YieldCurve y = flatCurve(s, z);
    const kez::DayCounter a365(kez::DayCounter::Act365Fixed);
    const auto build = [&](double rate) {
        return VanillaSwap(s, s, ymd(2027, 1, 15), rate, kez::Calendar(), kez::Annual, a365, true, kez::Quarterly,
                           a365, y, y, y, y, nullptr, -99.9, -99.9, 0, static_cast<kez::Frequency>(0), 1e6, "", 0,
                           0.0, kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, -1, true, 0, 0,
                           kez::Calendar(), kez::Calendar(), false, 0, 0, false, false, false, {}, 0.0);
    };
    VanillaSwap swap = build(0.04);
    // Paid annual coupons over two whole Act/365F years (2026-01-15 and 2027-01-15 are weekdays).
    const double fixed = -1e6 * 0.04 * (flatDf(z, s, ymd(2026, 1, 15)) + flatDf(z, s, ymd(2027, 1, 15)));
    EXPECT_NEAR(swap.FixedLegNPV(), fixed, 1e-6);
    EXPECT_EQ(swap.FloatingLegPVs().size(), 8u);
    const YieldCurvePtr c = flatCurvePtr(s, z);
    VanillaSwap onCurves = build(0.04);
    EXPECT_NEAR(swap.NPV(), onCurves.NPV(c, c, c), 1e-6);
    EXPECT_NEAR(swap.FloatingLegNPV(), swap.NPV() - fixed, 1e-6);
    EXPECT_GT(std::fabs(swap.FloatingLegNPV()), 1e3);

    const double par = swap.MarketParRate();
    EXPECT_NEAR(par, onCurves.FairValue(c, c, c, c), 1e-12);
    EXPECT_NEAR(build(par).NPV(), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rates, ScheduleSwapOnOwnCurves, ::testing::Values(0.03, -0.005, 0.12));

// Swaps built from a tenor or a ready schedule keep no curves: their own-curve values say so
// rather than coming out as nothing, and they still value on curves given to them.
TEST(VanillaSwapValuation, SwapsWithoutCurvesRefuseOwnCurveValues) {
    const kez::Date s = ymd(2025, 1, 15);
    const kez::DayCounter a365(kez::DayCounter::Act365Fixed);
    const auto cal = boost::make_shared<kez::Calendar>();
    VanillaSwap byTenor(s, s, kez::Period("2Y"), 0.04, cal, kez::Annual, a365, true, kez::Quarterly, a365, nullptr,
                        -99.9, -99.9, 0, kez::NoFrequency, 1e6, "", 0, 0.0, kez::ModifiedFollowing,
                        kez::ModifiedFollowing, false, false, -1, true, 0, 0, nullptr, nullptr, true, false, 0, 0);
    VanillaSwap bySchedule(s, kez::Schedule(std::vector<kez::Date>{s, ymd(2026, 1, 15), ymd(2027, 1, 15)}), 0.04, cal,
                           a365, true, kez::Annual, a365, 0, kez::NoFrequency, 1e6, "", 0, 0.0, false, -1, true, 0, 0,
                           nullptr, nullptr, 0, 0);
    const std::string refusal = "The swap keeps no curves to value it on: value it on curves given to it";
    const YieldCurvePtr c = flatCurvePtr(s, 0.03);
    for (VanillaSwap* swap : {&byTenor, &bySchedule}) {
        EXPECT_EQ(errorMessage([&] { swap->NPV(); }), refusal);
        EXPECT_EQ(errorMessage([&] { swap->MarketParRate(); }), refusal);
        EXPECT_LT(swap->NPV(c, c, c), -1e3);
    }
}

} // namespace

namespace {

// The terms form names what the positional form takes by place: a swap whose fixed and floating
// terms all differ (day counts, frequencies, lags, exchange, schedule flags) built both ways has
// the same schedules and values, so no field lands on its neighbour's argument.
TEST(VanillaSwapTermsForm, BuildsTheSwapThePositionalFormBuilds) {
    const kez::Date s = ymd(2025, 1, 15);
    const kez::YieldCurve fixedCurve = flatCurve(s, 0.03), estimation = flatCurve(s, 0.032),
                          discount = flatCurve(s, 0.029);
    const kez::DayCounter a365(kez::DayCounter::Act365Fixed), a360(kez::DayCounter::Act360);
    VanillaSwap positional(s, ymd(2025, 1, 17), ymd(2027, 3, 15), ymd(2025, 1, 17), -1, 2e6, 0.041, 0.0015,
                           kez::Calendar(), fixedCurve, kez::Semiannual, kez::ModifiedFollowing, a365, kez::Semiannual,
                           kez::ModifiedFollowing, a365, kez::Quarterly, kez::Following, a360, kez::Quarterly,
                           kez::Following, a360, kez::Quarterly, kez::Period("3M"), kez::ModifiedFollowing, estimation,
                           discount, kez::Calendar(), true, 2, 1, {}, 0, 0.0, 0, kez::Date(), 0, 3, 0.0, 0, kez::Date(),
                           0, {}, {}, {}, {}, {}, {}, false, true, true, true, false, true, false, true, false, true, 1,
                           2, false, kez::NoFrequency, false, kez::NoFrequency, a360);

    kez::VanillaSwapTerms t;
    t.referenceDate = s;
    t.startDate = t.rollDate = ymd(2025, 1, 17);
    t.endDate = ymd(2027, 3, 15);
    t.payReceive = -1;
    t.notional = 2e6;
    t.fixedRate = 0.041;
    t.margin = 0.0015;
    t.fixed.paymentFrequency = t.fixed.resetFrequency = kez::Semiannual;
    t.fixed.paymentDayCount = t.fixed.resetDayCount = a365;
    t.fixed.exchangeType = 0;
    t.fixed.longStub = t.fixed.forward = t.fixed.adjustFirst = true;
    t.fixed.paymentLag = 1;
    t.floating.paymentFrequency = t.floating.resetFrequency = kez::Quarterly;
    t.floating.paymentDateAdjuster = t.floating.resetDateAdjuster = kez::Following;
    t.floating.paymentDayCount = t.floating.resetDayCount = a360;
    t.floating.endOfMonth = t.floating.forward = t.floating.adjustLast = true;
    t.floating.paymentLag = 2;
    t.fixingFrequency = kez::Quarterly;
    t.fixingIndexTenor = kez::Period("3M");
    t.fixDaysBackward = 2;
    t.fixingMethod = 1;
    t.fixingDayCounter = a360;
    VanillaSwap named(t, fixedCurve, estimation, discount);

    EXPECT_EQ(named.FixedLegPaymentDates(), positional.FixedLegPaymentDates());
    EXPECT_EQ(named.FloatingLegPaymentDates(), positional.FloatingLegPaymentDates());
    EXPECT_EQ(named.FixedLegNPV(), positional.FixedLegNPV());
    EXPECT_EQ(named.FloatingLegNPV(), positional.FloatingLegNPV());
    EXPECT_EQ(named.NPV(), positional.NPV());
    EXPECT_EQ(named.m_fixedScheduleFlags, positional.m_fixedScheduleFlags);
    EXPECT_EQ(named.m_floatingScheduleFlags, positional.m_floatingScheduleFlags);
    EXPECT_EQ(named.m_fixedPaymentLag, 1);
    EXPECT_EQ(named.m_floatPaymentLag, 2);
    EXPECT_TRUE(named.m_initialExchange && named.m_finalExchange);
}

} // namespace

}  // namespace vanilla_swap_test
}  // namespace
