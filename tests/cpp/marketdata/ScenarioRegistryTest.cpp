/*
 * Shocks small hand-made market objects through the static functions of MarketDataRegistry and
 * through whole scenarios, and compares the results with figures worked out by hand or with a
 * curve rebuilt another way. Helpers near each section build the base object, and `shock` builds
 * the factor handed to it. The shape tests read the move pillar by pillar, the others read
 * discount factors, hazard rates, points or volatilities. The registry tests at the end cover
 * error texts, handles, scenario groups and concurrent readers. Nearly all dates and expected
 * numbers hang on the reference date `kRef`, so changing it means working them out again.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <boost/make_shared.hpp>

#include <atomic>
#include <functional>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/Enumerations.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/marketdata/MarketDataRegistry.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"

KEZ_TYPE_NAME(kez::YieldCurve, "class kez::YieldCurve")

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace scenario_registry_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez::Period;
using kez::YieldCurve;
using kez::scenario::FactorShock;
using kez::scenario::MarketDataRegistry;
using kez::scenario::Scenario;
using kez::scenario::ScenarioGroup;
using kez::scenario::ScenarioResult;

// Day, month, year: 2 January 2025. The 1826 days to 2 January 2030 and the credit pillar of 20
// December 2030 used further down are counted from this date.
const Date kRef(2, 1, 2025);

// Order and repeats are kept as given, so the i-th rate or quote passed alongside belongs to the
// i-th text.
std::vector<Period> periods(const std::vector<std::string>& texts) {
    std::vector<Period> out;
    for (const auto& t : texts) out.emplace_back(t);
    return out;
}

// The unit defaults to basis points, so `shock("LEVEL", 10)` moves a rate by 0.001. A test that
// wants an absolute or relative move has to pass the unit itself.
FactorShock shock(const std::string& type, double value, const std::string& unit = "bp",
                  const std::string& tenor = "") {
    FactorShock s;
    s.factor_type = type;
    s.shock_value = value;
    s.shock_unit = unit;
    s.tenor = tenor;
    return s;
}

// Zero rates at tenors on a calendar without centres, Act/365F; compounding NoFrequency is simple.
boost::shared_ptr<YieldCurve> tenorCurve(const std::vector<std::string>& tenors, double rate,
                                         kez::Frequency compounding = kez::Continuous, int variable = 1) {
    // The size-and-value form of the vector puts the same rate at every tenor, so the curve is
    // flat and any difference between pillars after a shock comes from the shock alone.
    return boost::make_shared<YieldCurve>(kRef, periods(tenors), std::vector<double>(tenors.size(), rate), compounding,
                                          variable, 2, Calendar(), DayCounter(DayCounter::Act365Fixed), kRef);
}

// The change of each shaped zero rate, through the shock applied to a curve: the shocked curve keeps
// its pillars, so the change is read at the pillar values.
std::vector<double> curveChange(const std::vector<std::string>& tenors, const FactorShock& s) {
    const auto base = tenorCurve(tenors, 0.03);
    const auto shocked = MarketDataRegistry::shockYieldCurve(*base, {s});
    std::vector<double> out;
    // Index 0 is an extra entry ahead of the first tenor and is skipped. With {"1Y", "5Y"} there
    // are three variables and two changes, 1Y at index 1 and 5Y at index 2, so the result lines up
    // with the tenor list.
    for (std::size_t i = 1; i < base->m_variables.size(); ++i) out.push_back(shocked->m_variables[i] - base->m_variables[i]);
    return out;
}

// The sizes are asserted first because the loop indexes `want` by the length of `got`. A failed
// ASSERT leaves only this helper, and the calling test runs on with the failure recorded.
void expectVector(const std::vector<double>& got, const std::vector<double>& want, double tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "index " << i;
}

// Turns a throw into its text so that a test can compare the message. Only types derived from
// std::exception are caught; anything else passes through to the test framework and fails the test
// there.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// ---- shapes and units

TEST(ScenarioShapes, SlopeWithoutFiveYearPivotsAtTheMiddle) {
    // P = 10 / 2 = 5, S = 0, L = 9: -0.5 + 0.1 i up to the pivot, then (i - 5) / 4 x 0.5.
    const auto d = curveChange({"1M", "3M", "6M", "1Y", "2Y", "3Y", "4Y", "6Y", "7Y", "10Y"}, shock("SLOPE", 1.0, ""));
    // A shock of 1.0 makes the changes equal to the shape itself. The pivot is index 5, the 3Y
    // pillar; the 4Y after it gives (6 - 5) / 4 x 0.5 = 0.125. The steps follow the position in
    // the list, not the years: 4Y to 6Y rises by as much as 6Y to 7Y.
    expectVector(d, {-0.5, -0.4, -0.3, -0.2, -0.1, 0.0, 0.125, 0.25, 0.375, 0.5}, 1e-15);
}

// 10 bp is 0.001. The 5Y belly takes all of it, 2Y and 10Y take half with the opposite sign, and
// the two end pillars stay where they are.
TEST(ScenarioShapes, CurvatureMovesShortBellyAndLong) {
    const auto d = curveChange({"1Y", "2Y", "5Y", "10Y", "30Y"}, shock("CURVATURE", 10.0));
    expectVector(d, {0.0, -0.0005, 0.001, -0.0005, 0.0}, 1e-16);
}

// `change` holds the expected move at 1Y, 2Y, 5Y and 10Y, in that order. The pillar may be named
// either in the factor type or in the tenor field.
struct KeyCase {
    std::string type, tenor;
    std::vector<double> change;
};
class ScenarioKeyRate : public ::testing::TestWithParam<KeyCase> {};
TEST_P(ScenarioKeyRate, MovesOnlyTheNamedPillar) {
    const KeyCase& c = GetParam();
    expectVector(curveChange({"1Y", "2Y", "5Y", "10Y"}, shock(c.type, 10.0, "bp", c.tenor)), c.change, 1e-16);
}
// A lower-case "5y" finds the 5Y pillar by both routes. 7Y is no pillar of this curve, so nothing
// moves and no neighbour takes its share. An unknown factor type that carries a tenor still acts
// as a key-rate move, while "WOBBLE", which has none, is refused in ScenarioInvalid.
INSTANTIATE_TEST_SUITE_P(Cases, ScenarioKeyRate,
                         ::testing::Values(KeyCase{"KEY_RATE_5y", "", {0, 0, 0.001, 0}},
                                           KeyCase{"KEY_RATE", "5y", {0, 0, 0.001, 0}},
                                           KeyCase{"KEY_RATE", "7Y", {0, 0, 0, 0}},
                                           KeyCase{"SOMETHING", "10Y", {0, 0, 0, 0.001}}));

// 25 bp, 0.25 percent and 0.0025 are one and the same move, and the case of the unit text makes no
// difference.
TEST(ScenarioShapes, LevelUnitsAgree) {
    for (const FactorShock& s : {shock("LEVEL", 25, "BP"), shock("LEVEL", 0.25, "percent"), shock("LEVEL", 0.25, "PERCENT"),
                                 shock("LEVEL", 0.0025, "")})
        expectVector(curveChange({"1Y", "5Y"}, s), {0.0025, 0.0025}, 1e-17);
}

// ---- yield curves

TEST(ScenarioYieldCurve, LevelOnASimpleCurve) {
    // 1826 days at Act/365F: DF = 1 / (1 + r t), r = 3% and 3.25%.
    const auto base = tenorCurve({"1Y", "5Y", "10Y"}, 0.03, kez::NoFrequency, 0);
    // t = 1826 / 365 = 5.00274, so the base gives 1 / (1 + 0.03 x 5.00274) = 0.8695 and the
    // shocked curve 1 / (1 + 0.0325 x 5.00274) = 0.8601.
    const Date d(2, 1, 2030);
    EXPECT_NEAR(base->DiscountFactor(d), 0.869503073038258, 1e-15);
    const auto shocked = MarketDataRegistry::shockYieldCurve(*base, {shock("LEVEL", 25)});
    EXPECT_NEAR(shocked->DiscountFactor(d), 0.860149171075422, 1e-15);
    // Read a second time after the shock: the shocked curve must be a new object that leaves the
    // base as it was.
    EXPECT_NEAR(base->DiscountFactor(d), 0.869503073038258, 1e-15);
}

TEST(ScenarioYieldCurve, NoShockReproducesEveryCurveForm) {
    // A holiday calendar, a discount-factor curve and a simple curve: an unshocked rebuild must not
    // move a single discount factor.
    std::vector<boost::shared_ptr<YieldCurve>> curves = {tenorCurve({"3M", "1Y", "5Y", "30Y"}, 0.02),
                                                         tenorCurve({"3M", "1Y", "5Y"}, 0.04, kez::NoFrequency, 0),
                                                         tenorCurve({"1Y", "7Y"}, 0.01, kez::Continuous, 2)};
    for (const auto& base : curves) {
        const auto same = MarketDataRegistry::shockYieldCurve(*base, {});
        // The dates run from the first day to almost 33 years, past the last pillar of each curve,
        // so the stretch beyond the pillars is compared as well as the interpolation. The
        // tolerance scales with the discount factor.
        for (int days = 1; days < 12000; days += 97) {
            const double a = base->DiscountFactor(kRef + days), b = same->DiscountFactor(kRef + days);
            EXPECT_NEAR(b, a, 1e-14 * a) << days;
        }
    }
}

// The pillars hold discount factors here, so adding 0.005 to the stored values would be wrong. The
// shift is made in continuous rates, which multiplies the factor by exp(-0.005 t), about
// exp(-0.035) = 0.966 at the 7Y pillar.
TEST(ScenarioYieldCurve, DiscountCurveShockedInContinuousRates) {
    const auto base = tenorCurve({"1Y", "7Y"}, 0.01, kez::Continuous, 2);
    const auto shocked = MarketDataRegistry::shockYieldCurve(*base, {shock("LEVEL", 50)});
    const Date d = base->m_dates.back();
    const double t = base->m_times.back();
    EXPECT_NEAR(shocked->DiscountFactor(d), base->DiscountFactor(d) * std::exp(-0.005 * t), 1e-15);
}

// ---- invalid results

struct InvalidCase {
    std::string name;
    Scenario scenario;
    std::string message;
};

// One registry is kept for the life of the program and filled on the first call only. Callers
// share it by reference, so a scenario stored under an id by one test would be seen by the next.
MarketDataRegistry& filledRegistry() {
    static MarketDataRegistry registry;
    static bool filled = false;
    if (!filled) {
        registry.registerYieldCurve("C", tenorCurve({"1Y", "5Y"}, 0.03));
        registry.registerFXForwardCurve("P", boost::make_shared<kez::FXForwardPointsCurve>(
                                                 kRef, periods({"1M", "1Y"}), std::vector<double>{10.0, 100.0}, 7.1,
                                                 2, Calendar(), 0.0));
        filled = true;
    }
    return registry;
}

TEST(ScenarioInvalid, ShocksThatCannotActAreReported) {
    Scenario nan;
    nan.scenario_id = "N";
    nan.yield_curve_id = "C";
    nan.yield_curve_shocks = {shock("LEVEL", std::numeric_limits<double>::quiet_NaN())};
    // Copies of the first scenario keep its id and its curve "C", which is registered, so the
    // shock is the only thing that can make them fail.
    Scenario inf = nan;
    inf.yield_curve_shocks = {shock("LEVEL", std::numeric_limits<double>::infinity())};
    Scenario unknown = nan;
    unknown.yield_curve_shocks = {shock("WOBBLE", 1.0)};
    Scenario spot;
    spot.scenario_id = "S";
    spot.fx_forward_curve_id = "P";
    spot.fx_forward_shocks = {shock("SPOT_SHOCK", 1.0)};
    Scenario spread;
    spread.scenario_id = "SP";
    spread.spread_curve_id = "X";
    spread.spread_curve_shocks = {shock("SPREAD_LEVEL", 1.0)};
    // This one carries no shock: naming a curve the registry does not hold is enough to make the
    // scenario invalid.
    Scenario missing;
    missing.scenario_id = "M";
    missing.yield_curve_id = "EUR";
    const std::vector<std::pair<Scenario, std::string>> cases = {
        {nan, "shock_value is not finite"}, {inf, "shock_value is not finite"}, {unknown, "WOBBLE"},
        {spot, "SPOT_SHOCK"},               {spread, "spread_curve_shocks"},   {missing, "Missing yield curve: EUR"}};
    MarketDataRegistry& registry = filledRegistry();
    for (const auto& c : cases) {
        // The pointer itself is compared below, not the values: a refused scenario may not even
        // replace the base curve by an equal copy.
        const auto before = registry.getYieldCurve("C");
        // `applyScenario` reports a refusal in its result instead of throwing, so the flag and the
        // message are both checked. Nothing may be stored under the id of a refused scenario
        // either.
        const ScenarioResult r = registry.applyScenario(c.first);
        EXPECT_FALSE(r.is_valid) << c.second;
        EXPECT_NE(r.error_message.find(c.second), std::string::npos) << r.error_message;
        EXPECT_FALSE(registry.hasScenario(c.first.scenario_id));
        EXPECT_EQ(registry.getYieldCurve("C"), before);
    }
}

// ---- credit

boost::shared_ptr<kez::CreditCurve> creditFromQuotes(const std::map<std::string, double>& spreadsBp,
                                                     const Date& ref = kRef) {
    // Discounting is flat at 2% from the same reference date as the credit curve. The spreads are
    // in basis points, keyed by tenor, and the 0.4 is the recovery used in the credit-triangle
    // figures of the tests.
    const auto discount = boost::make_shared<YieldCurve>(ref, periods({"1Y", "5Y", "10Y"}), std::vector<double>(3, 0.02),
                                                         kez::Continuous, 1, 2, Calendar(),
                                                         DayCounter(DayCounter::Act365Fixed), ref);
    return boost::make_shared<kez::CreditCurve>(ref, spreadsBp, discount, 0.4, 3, 2, boost::make_shared<Calendar>(),
                                                static_cast<int>(DayCounter::ActActISDA), 1);
}

// Equal spreads at 1Y, 3Y and 5Y give a nearly constant hazard rate, which lets the credit
// triangle serve as a check at any date.
boost::shared_ptr<kez::CreditCurve> flatCredit(double spreadBp, const Date& ref = kRef) {
    return creditFromQuotes({{"1Y", spreadBp}, {"3Y", spreadBp}, {"5Y", spreadBp}}, ref);
}

TEST(ScenarioCredit, SpreadAndHazardShocksReachTheCurve) {
    // Credit triangle: h = s / (1 - R); 120 bp at R 0.4 is about 0.02; +60 bp and +0.01 both 0.03.
    const auto base = flatCredit(120.0);
    const Date five = kRef.Advance(5, kez::Years);
    const double h0 = base->HazardRate(five);
    EXPECT_NEAR(h0, 0.02, 5e-4);
    for (const FactorShock& s : {shock("CDS_SPREAD_LEVEL", 60), shock("HAZARD_RATE_LEVEL", 0.01, "")}) {
        const auto shocked = MarketDataRegistry::shockCreditCurve(*base, {s});
        EXPECT_NEAR(shocked->HazardRate(five), h0 + 0.01, 2e-4) << s.factor_type;
    }
}

// A key-tenor spread shock reaches only the named pillar: the shocked curve is the one the base
// curve's own quotes give with +60 bp on the 5Y quote alone. The CFETS 5Y quote matures on
// the December quarter date five years on (2030-12-20), which no span from 2025-01-02 reads as "5Y".
TEST(ScenarioCredit, KeyCdsSpreadMovesItsPillarOnly) {
    const auto base = flatCredit(120.0);
    const Date three(20, 12, 2028), five(20, 12, 2030);
    // The same three quotes the base was built from, with an extra amount in basis points on the
    // 5Y alone, so the expected curves come from the ordinary constructor and not from the shock
    // code.
    auto quotes = [&](double extra5Y) {
        return std::map<std::string, double>{{"1Y", 120.0}, {"3Y", 120.0}, {"5Y", 120.0 + extra5Y}};
    };
    // A hazard shock of zero is used as a plain rebuild. Comparing the keyed curve with this one,
    // and not only with the base, separates the effect of the shock from that of rebuilding.
    const auto rebuilt = MarketDataRegistry::shockCreditCurve(*base, {shock("HAZARD_RATE_LEVEL", 0, "")});
    const auto keyed = MarketDataRegistry::shockCreditCurve(*base, {shock("KEY_CDS_SPREAD", 60, "bp", "5Y")});
    const auto expectedRebuilt = creditFromQuotes(quotes(0.0)), expectedKeyed = creditFromQuotes(quotes(60.0));
    // The months fall on both sides of the pillars: 47 months is 2 December 2028, just ahead of
    // the 3Y pillar, 71 months is 2 December 2030, just ahead of the 5Y, and 90 months lies past
    // the last one.
    for (int months : {3, 12, 24, 35, 47, 60, 71, 90}) {
        const Date d = kRef.Advance(months, kez::Months);
        EXPECT_NEAR(rebuilt->NoDefaultProbability(d), expectedRebuilt->NoDefaultProbability(d), 1e-12) << months;
        EXPECT_NEAR(keyed->NoDefaultProbability(d), expectedKeyed->NoDefaultProbability(d), 1e-12) << months;
        // Ahead of the 3Y pillar the survival probabilities must not feel the 5Y quote at all;
        // from there on the keyed curve is free to differ.
        if (d < three) {
            EXPECT_NEAR(keyed->NoDefaultProbability(d), rebuilt->NoDefaultProbability(d), 1e-12) << months;
        }
    }
    // The credit triangle's 0.006 / 0.6 = 0.01 on the average to 5Y, a little more as the 3Y part is held.
    const double t = keyed->TimeOf(five);
    // The log of the survival probability divided by time is minus the average hazard rate, so
    // this is the rise in the average hazard from the reference date to the 5Y pillar.
    const double lift = (std::log(rebuilt->NoDefaultProbability(five)) - std::log(keyed->NoDefaultProbability(five))) / t;
    EXPECT_GT(lift, 0.01);
    EXPECT_LT(lift, 0.0125);
    // With a tenor given, this factor type must take the same path as the key spread shock; the
    // two results are compared for exact equality.
    EXPECT_EQ(MarketDataRegistry::shockCreditCurve(*base, {shock("DEFAULT_PROB_SHOCK", 60, "bp", "5Y")})
                  ->NoDefaultProbability(five),
              keyed->NoDefaultProbability(five));
    // A tenor that is no pillar moves nothing.
    const auto none = MarketDataRegistry::shockCreditCurve(*base, {shock("KEY_CDS_SPREAD", 60, "bp", "7Y")});
    EXPECT_NEAR(none->NoDefaultProbability(five), rebuilt->NoDefaultProbability(five), 1e-12);
}

// The rebuilt curve keeps the base's pillar dates whatever span they read as: from 2025-09-19 the 5Y
// pillar 2030-12-20 reads as "63M", from 2025-12-22 the 1Y pillar 2026-12-20 as "1Y" (a second roll
// would move it a year), from 2025-01-02 the pillars read as days.
TEST(ScenarioCredit, HazardShockKeepsRolledPillars) {
    for (const Date& ref : {Date(19, 9, 2025), Date(22, 12, 2025), kRef}) {
        const auto base = flatCredit(120.0, ref);
        const auto shocked = MarketDataRegistry::shockCreditCurve(*base, {shock("HAZARD_RATE_LEVEL", 0.01, "")});
        // Asserted before the hazard rates are read, since the loop below takes its dates from the
        // base and would otherwise compare points that are not pillars of the shocked curve.
        ASSERT_EQ(shocked->m_dates, base->m_dates) << ref.ToISOString();
        // The credit triangle holds to a few 1e-4 on swaps of months, closer on years.
        for (const Date& d : base->m_dates)
            EXPECT_NEAR(shocked->HazardRate(d), base->HazardRate(d) + 0.01, ref.Advance(1, kez::Years) < d ? 2e-4 : 5e-4)
                << ref.ToISOString() << " " << d.ToISOString();
    }
}

// A hazard shock on swaps of a few months: the rebuilt curve carries exactly the base hazard plus
// the shock, where the credit triangle (1 - R) h misses by 3e-4 to 4e-4 (premium from the next
// quarter date, discounting of the legs). An unshocked rebuild gives the base curve back.
TEST(ScenarioCredit, HazardShockOnShortSwapsIsExact) {
    // Each curve has a single quote and so a single pillar. The three reference dates stand at
    // different distances from the next quarter date, which changes the length of the first
    // premium period.
    for (const char* tenor : {"3M", "6M", "9M", "1Y"})
        for (double spreadBp : {20.0, 150.0, 400.0})
            for (const Date& ref : {kRef, Date(5, 8, 2025), Date(31, 3, 2026)}) {
                const auto base = creditFromQuotes({{tenor, spreadBp}}, ref);
                const auto shocked =
                    MarketDataRegistry::shockCreditCurve(*base, {shock("HAZARD_RATE_LEVEL", 0.01, "")});
                const auto same = MarketDataRegistry::shockCreditCurve(*base, {shock("HAZARD_RATE_LEVEL", 0.0, "")});
                // For the shorter tenors the later days lie well past the pillar, so the
                // extrapolated hazard rate must carry the full shock too.
                for (int days : {20, 45, 90, 180, 270, 400, 800}) {
                    const Date d = ref + days;
                    EXPECT_NEAR(shocked->HazardRate(d), base->HazardRate(d) + 0.01, 1e-10)
                        << tenor << " " << spreadBp << " " << ref.ToISOString() << " +" << days;
                    EXPECT_NEAR(same->NoDefaultProbability(d), base->NoDefaultProbability(d), 1e-12)
                        << tenor << " " << spreadBp << " " << ref.ToISOString() << " +" << days;
                }
            }
}

// ---- FX points and forward curves

TEST(ScenarioFXPoints, NoShockKeepsPairScaleAndPoints) {
    // The pair is given by name here, so the rebuilt curve has to carry over the base currency and
    // the scale factor as well as the points. A lost scale factor would misstate every outright
    // forward while the points still looked right.
    const auto base = boost::make_shared<kez::FXForwardPointsCurve>(kRef, periods({"1M", "6M", "1Y"}),
                                                                    std::vector<double>{12.0, 60.0, 130.0}, 7.1, 2,
                                                                    Calendar(), "EUR/USD", 0.0);
    const auto same = MarketDataRegistry::shockFXForwardCurve(*base, {});
    EXPECT_EQ(same->m_scaleFactor, base->m_scaleFactor);
    EXPECT_EQ(same->m_baseCurrency.ToString(), base->m_baseCurrency.ToString());
    // The shock is in forward points, the unit of the quotes: the 1M quote of 12 becomes 22. It is
    // not a move of the outright rate.
    const auto up = MarketDataRegistry::shockFXForwardCurve(*base, {shock("FORWARD_POINTS_LEVEL", 10, "")});
    // The days run from 20, ahead of the 1M pillar, to 397, past the 1Y pillar, so a parallel
    // shift must stay parallel outside the quoted range too.
    for (int days = 20; days < 400; days += 13) {
        const double p = base->FXForwardPoints(kRef + days, "MID");
        EXPECT_NEAR(same->FXForwardPoints(kRef + days, "MID"), p, 1e-14 * std::abs(p));
        EXPECT_NEAR(up->FXForwardPoints(kRef + days, "MID"), p + 10.0, 1e-12);
    }
}

TEST(ScenarioForwardCurve, OwnDatesKeptAndKeyDateMovesTheNearest) {
    const kez::ForwardCurve base(kRef, {kRef + 30, kRef + 91, kRef + 200, kRef + 700}, {80, 81, 83, 85}, 2);
    const auto same = MarketDataRegistry::shockForwardCurve(base, {});
    for (int days = 30; days <= 700; days += 7)
        EXPECT_NEAR(same->ForwardRate(kRef + days), base.ForwardRate(kRef + days), 1e-13);
    // 100 days on is no date of this curve. The nearest is day 91, nine days away against a
    // hundred for day 200, so its 81 becomes 82 and the 83 at day 200 stays.
    const auto key = MarketDataRegistry::shockForwardCurve(base, {shock("KEY_DATE_SHOCK", 1.0, "", "100D")});
    EXPECT_NEAR(key->ForwardRate(kRef + 91), 82.0, 1e-12);
    EXPECT_NEAR(key->ForwardRate(kRef + 200), 83.0, 1e-12);
}

// ---- FX volatility surface

boost::shared_ptr<kez::FXVolSurface> flatFXSurface(double vol) {
    // The fields are set directly. Rows are tenors and columns follow the delta strings, so column
    // 0 is the 25-delta put, 1 the at-the-money and 2 the 25-delta call; the tests below read the
    // matrix by those numbers.
    auto s = boost::make_shared<kez::FXVolSurface>();
    s->m_referenceDate = kRef;
    s->m_tenors = periods({"1M", "6M", "1Y"});
    s->m_deltaStrings = {"25P", "ATM", "25C"};
    kez::XMatrix m(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.at(r, c) = vol;
    s->m_volatilities = m;
    return s;
}

// The expected volatilities after the shock, starting from 0.10 everywhere; every tenor row must
// show the same three.
struct FXVolCase {
    FactorShock shock;
    double put, atm, call;
};
class ScenarioFXVol : public ::testing::TestWithParam<FXVolCase> {};
TEST_P(ScenarioFXVol, RowsMoveAsQuoted) {
    const FXVolCase& c = GetParam();
    const auto base = flatFXSurface(0.10);
    const auto out = MarketDataRegistry::shockFXVolSurface(*base, {c.shock}, {}, {}, "S");
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(out->m_volatilities.at(r, 0), c.put, 1e-15);
        EXPECT_NEAR(out->m_volatilities.at(r, 1), c.atm, 1e-15);
        EXPECT_NEAR(out->m_volatilities.at(r, 2), c.call, 1e-15);
    }
    EXPECT_EQ(base->m_volatilities.at(0, 0), 0.10);
}
// A percent level shock is relative: 1% of 0.10 gives 0.101, while 1 bp adds 0.0001. The risk
// reversal of 0.02 is split in halves, +0.01 on the call and -0.01 on the put, so call minus put
// moves by the full 0.02. The butterfly adds its whole 0.01 to both wings. Neither touches the
// at-the-money column.
INSTANTIATE_TEST_SUITE_P(Cases, ScenarioFXVol,
                         ::testing::Values(FXVolCase{shock("VOL_LEVEL", 1, "%"), 0.101, 0.101, 0.101},
                                           FXVolCase{shock("VOL_LEVEL", 1, "bp"), 0.1001, 0.1001, 0.1001},
                                           FXVolCase{shock("VOL_LEVEL", 5, "PERCENT"), 0.105, 0.105, 0.105},
                                           FXVolCase{shock("RISK_REVERSAL_25D", 0.02, ""), 0.09, 0.10, 0.11},
                                           FXVolCase{shock("BUTTERFLY_25D", 0.01, ""), 0.11, 0.10, 0.11}));

// A smile shift has to be refused with its factor type in the message; passing the surface through
// unchanged would hide that the shock had no effect.
TEST(ScenarioFXVol, SmileShiftIsRefused) {
    const auto base = flatFXSurface(0.10);
    EXPECT_NE(errorOf([&] { MarketDataRegistry::shockFXVolSurface(*base, {shock("VOL_SMILE_SHIFT", 1)}, {}, {}, "S"); })
                  .find("VOL_SMILE_SHIFT"),
              std::string::npos);
}

// ---- local volatility

kez::LocalVol hestonLocalVol() {
    // The five model parameters are read back by position in the tests: a level shock moves the
    // first two, a vol-of-vol shock the last.
    const auto curve = tenorCurve({"1Y", "5Y"}, 0.02);
    const kez::ForwardCurve forward(kRef, {kRef + 30, kRef + 400}, {100.0, 101.0}, 2);
    return kez::LocalVol(kRef, 100.0, forward, *curve, 3, {0.04, 0.05, 1.5, -0.7, 0.5}, 0.01, Calendar(), 0, Date());
}

TEST(ScenarioLocalVol, HestonParametersAndSpot) {
    const kez::LocalVol base = hestonLocalVol();
    // Each run starts from the same untouched base, so the shocks do not add up from one line to
    // the next.
    auto run = [&](const FactorShock& s) { return MarketDataRegistry::shockLocalVol(base, {s}, {}, {}); };
    // Percent is relative: 0.04 x 1.1 = 0.044 and 0.05 x 1.1 = 0.055, with the third parameter
    // left alone. The basis-point case further down is additive, 0.04 + 0.0001 = 0.0401, and the
    // spot shock of -0.1 is again relative, 100 x 0.9 = 90.
    const auto level = run(shock("VOL_LEVEL", 10, "percent"))->Parameters();
    EXPECT_NEAR(level[0], 0.044, 1e-15);
    EXPECT_NEAR(level[1], 0.055, 1e-15);
    EXPECT_NEAR(level[2], 1.5, 0);
    EXPECT_NEAR(run(shock("VOL_OF_VOL", 0.1, ""))->Parameters()[4], 0.6, 1e-15);
    EXPECT_NEAR(run(shock("VOL_LEVEL", 1, "BP"))->Parameters()[0], 0.0401, 1e-15);
    EXPECT_NEAR(run(shock("SPOT_SHOCK", -0.1, ""))->GetSpot(), 90.0, 1e-12);
    EXPECT_EQ(errorOf([&] { run(shock("VOL_LEVEL", 1, "pips")); }),
              "LocalVol: Unsupported shock unit: pips (factor type 'VOL_LEVEL'; the units are bp, bps, basis "
              "point(s), percent, %, pct, absolute, abs or none)");
    EXPECT_NEAR(base.Parameters()[0], 0.04, 0);
}

// A local volatility of another asset class has no dividend yield to read: its shocks must still
// apply (the model is read back from its stored form with the asset class changed).
TEST(ScenarioLocalVol, NonEquityModelIsShocked) {
    nlohmann::json j;
    kez::to_json(j, hestonLocalVol());
    for (int assetClass : {kez::ASSET_FOREX, kez::ASSET_FUTURE}) {
        j["asset_class"] = assetClass;
        kez::LocalVol base;
        kez::from_json(j, base);
        // Asserted so that the loop cannot pass on an equity model, should the changed field not
        // be the one that is read back.
        ASSERT_EQ(base.GetAssetClass(), assetClass);
        const auto shocked = MarketDataRegistry::shockLocalVol(base, {shock("VOL_LEVEL", 10, "percent")}, {}, {});
        EXPECT_NEAR(shocked->Parameters()[0], 0.044, 1e-15) << assetClass;
        EXPECT_NEAR(shocked->Parameters()[1], 0.055, 1e-15) << assetClass;
        EXPECT_NEAR(shocked->GetSpot(), 100.0, 0) << assetClass;
    }
}

// ---- generic volatility surface

boost::shared_ptr<kez::VolSurface> genericSurface() {
    // Quotes are laid down expiry by expiry with three strikes each, fifteen in all.
    // `genericChange` relies on this order when it steps through them by three.
    const auto curve = tenorCurve({"1Y", "5Y"}, 0.02);
    std::vector<Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums, vols;
    for (int days : {91, 182, 365, 730, 1095})
        for (double k : {90.0, 100.0, 110.0}) {
            expiries.push_back(kRef + days);
            types.push_back(k < 100 ? 1 : 0);
            strikes.push_back(k);
            premiums.push_back(0.0);
            vols.push_back(0.2);
        }
    return boost::make_shared<kez::VolSurface>(kRef, 100.0, expiries, types, strikes, premiums, *curve, 0.0, 0,
                                               Calendar(), 0, kRef + 2, vols, 3, true);
}

std::vector<double> genericChange(const FactorShock& s) {
    const auto base = genericSurface();
    kez::scenario::MarketDataSnapshot snapshot;
    const auto out = MarketDataRegistry::shockVolSurfaceGeneric(*base, {s}, snapshot, {}, "G");
    // The quotes are read back from the construction data, in the order they were put in, so the
    // change is that of the input volatilities and not of interpolated ones.
    const auto b = base->GetConstructionData().impVols, o = out->GetConstructionData().impVols;
    std::vector<double> perExpiry;
    // Every quote of an expiry moves alike; one figure per expiry.
    for (std::size_t q = 0; q < b.size(); q += 3) {
        EXPECT_NEAR(o[q + 1] - b[q + 1], o[q] - b[q], 1e-15);
        EXPECT_NEAR(o[q + 2] - b[q + 2], o[q] - b[q], 1e-15);
        perExpiry.push_back(o[q] - b[q]);
    }
    return perExpiry;
}

TEST(ScenarioGenericVol, TermTiltAndKeyDatePerExpiry) {
    // The tilt of 0.02 is spread from -0.01 at the first expiry to +0.01 at the last. The steps
    // are an even 0.005 although the expiries lie 91 to 365 days apart, so the position in the
    // list counts and not the time. Flattening is the mirror image.
    expectVector(genericChange(shock("VOL_TERM_STEEPEN", 0.02, "")), {-0.01, -0.005, 0.0, 0.005, 0.01}, 1e-15);
    expectVector(genericChange(shock("VOL_TERM_FLATTEN", 0.02, "")), {0.01, 0.005, 0.0, -0.005, -0.01}, 1e-15);
    // One year from the reference date is day 365, the third expiry, and only that one moves.
    expectVector(genericChange(shock("VOL_TERM_KEY_DATE", 0.01, "", "1Y")), {0, 0, 0.01, 0, 0}, 1e-15);
    // On this surface 1% is an absolute volatility point: 0.2 becomes 0.21. On the FX surface
    // above the same shock is relative and turns 0.10 into 0.101.
    expectVector(genericChange(shock("VOL_LEVEL", 1, "%")), {0.01, 0.01, 0.01, 0.01, 0.01}, 1e-15);
}

// ---- registry

TEST(ScenarioRegistry, MessagesAndRefusals) {
    MarketDataRegistry registry;
    EXPECT_EQ(errorOf([&] { registry.getYieldCurve("EUR"); }), "MarketDataRegistry: missing yield curve with id 'EUR'");
    // Neither the scenario nor the curve exists here. The scenario is looked up first, so it is
    // the one named in the message.
    EXPECT_EQ(errorOf([&] { registry.getYieldCurve("EUR", "X"); }), "MarketDataRegistry: scenario 'X' not found");
    EXPECT_EQ(errorOf([&] { registry.getVolSurfaceGeneric("V", "X"); }), "MarketDataRegistry: scenario 'X' not found");
    EXPECT_EQ(errorOf([&] { registry.registerYieldCurve("A", boost::shared_ptr<YieldCurve>()); }),
              "MarketDataRegistry::registerYieldCurve received null curve");
    EXPECT_EQ(errorOf([&] { registry.registerLocalVolFromWrapper("A", nullptr); }),
              "MarketDataRegistry::registerLocalVolFromWrapper received null handler");
    registry.registerYieldCurve("USD", tenorCurve({"1Y"}, 0.01));
    Scenario s;
    s.scenario_id = "S1";
    s.yield_curve_id = "USD";
    // A scenario without shocks is valid and still stores its own snapshot under "S1", which the
    // two lookups below need.
    ASSERT_TRUE(registry.applyScenario(s).is_valid);
    EXPECT_EQ(errorOf([&] { registry.getYieldCurve("EUR", "S1"); }),
              "MarketDataRegistry: missing yield curve with id 'EUR' under scenario 'S1'");
    // Unlike the yield curve lookup above, this one answers a missing id with a null pointer once
    // the scenario itself is found, so callers have to test the result.
    EXPECT_EQ(registry.getVolSurfaceGeneric("none", "S1"), nullptr);
    // Applying the scenario added nothing to the base, which holds the one registered curve.
    EXPECT_EQ(registry.getBaseSnapshot().yield_curves.size(), 1u);
}

TEST(ScenarioRegistry, HandlesAreCheckedAndLookupsRecorded) {
    MarketDataRegistry registry;
    kez::TypeRegistry& types = kez::TypeRegistry::instance();
    const auto curve = tenorCurve({"1Y", "2Y"}, 0.01);
    const auto handle = reinterpret_cast<const void*>(kez::handOut(curve.get()));
    // A yield-curve handle is no forward curve; a stale handle names nothing.
    EXPECT_NE(errorOf([&] { registry.registerForwardCurveFromWrapper("F", handle); }).find("not a forward curve"),
              std::string::npos);
    // Must come before the object is unregistered: the same handle is accepted here and refused as
    // stale two lines on.
    registry.registerYieldCurveFromWrapper("Y", handle);
    types.unregisterObject(curve.get());
    EXPECT_NE(errorOf([&] { registry.registerYieldCurveFromWrapper("Z", handle); }).find("stale"), std::string::npos);
    // The registry owns a copy; what a lookup hands out is recorded until its object goes.
    const YieldCurve* address = nullptr;
    {
        // The pointer is held in an inner scope so that this reference is gone before the base
        // snapshot is cleared; otherwise the object would live on and stay recorded.
        const auto held = registry.getYieldCurve("Y");
        address = held.get();
        EXPECT_NE(held.get(), curve.get());
        EXPECT_TRUE(types.isRegisteredAs<YieldCurve>(address));
    }
    registry.clearBaseSnapshot();
    // The address is used only as a key to look up; the curve it pointed to has been destroyed by
    // now and may not be read through it.
    EXPECT_FALSE(types.isRegisteredAs<YieldCurve>(address));
}

// Scenarios made here differ in their id alone, each adding 0.001 to curve "C", so the size of a
// change tells how many of them were applied.
Scenario plusTenOnC(const std::string& id) {
    Scenario s;
    s.scenario_id = id;
    s.yield_curve_id = "C";
    s.yield_curve_shocks = {shock("LEVEL", 10)};
    return s;
}

TEST(ScenarioRegistry, SequentialAndParallelGroups) {
    MarketDataRegistry registry;
    const auto base = tenorCurve({"1Y", "5Y"}, 0.03);
    registry.registerYieldCurve("C", base);
    registry.registerScenarioDefinition(plusTenOnC("A"));
    registry.registerScenarioDefinition(plusTenOnC("B"));
    // Index 2 is the 5Y pillar, the last of the two tenors. The key picks the snapshot the curve
    // is read from.
    auto change = [&](const std::string& key) { return registry.getYieldCurve("C", key)->m_variables[2] - 0.03; };

    // Without a mode the group runs in sequence: A moves the base to +0.001 and B starts from that
    // result, reaching +0.002. Each step is stored under the group and scenario ids joined, and
    // also under the scenario's own id, while the group id holds the final state.
    const auto g = registry.applyScenarioGroup("G", {"A", "B"});
    ASSERT_TRUE(g.is_valid) << g.error_message;
    EXPECT_EQ(g.applied_scenario_ids, (std::vector<std::string>{"A", "B"}));
    EXPECT_NEAR(change("G_A"), 0.001, 1e-15);
    for (const char* key : {"G_B", "G", "B"}) EXPECT_NEAR(change(key), 0.002, 1e-15) << key;
    EXPECT_NEAR(change("A"), 0.001, 1e-15);

    // In parallel each scenario starts from the base, so the group stays at +0.001 and does not
    // add the two moves. "B", left at +0.002 by the sequential run, is replaced by its result
    // here.
    const auto p = registry.applyScenarioGroup("P", {"A", "B"}, kez::scenario::PARALLEL);
    ASSERT_TRUE(p.is_valid) << p.error_message;
    EXPECT_EQ(p.applied_scenario_ids, (std::vector<std::string>{"A", "B"}));
    for (const char* key : {"A", "B", "P"}) EXPECT_NEAR(change(key), 0.001, 1e-15) << key;
    EXPECT_NEAR(change(""), 0.0, 0);

    // One undefined id makes the whole group fail, even though "A" is defined and comes first, and
    // no snapshot is stored under the group's id.
    const auto missing = registry.applyScenarioGroup("M", {"A", "nope"});
    EXPECT_FALSE(missing.is_valid);
    EXPECT_EQ(missing.error_message, "Scenario definition not found: nope");
    EXPECT_FALSE(registry.hasScenario("M"));
}

TEST(ScenarioRegistry, ReadersMeetOneWriter) {
    MarketDataRegistry registry;
    registry.registerYieldCurve("C", tenorCurve({"1Y", "5Y"}, 0.03));
    registry.registerScenarioDefinition(plusTenOnC("A"));
    std::atomic<bool> done{false};
    std::atomic<long> lookups{0}, snapshots{0}, failures{0};
    std::atomic<int> started{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&] {
            // Counted so that the writer can wait for all eight readers to be running; otherwise
            // it might finish its rounds before any of them had looked anything up.
            ++started;
            // Each reader makes at least 50 rounds and goes on until the writer is done, so reads
            // and writes overlap however the threads are scheduled.
            for (int n = 0; n < 50 || !done.load(); ++n) {
                // An exception that left the thread's function would end the whole program, so it
                // is caught and counted, and checked after the join.
                try {
                    if (registry.getYieldCurve("C")) ++lookups;
                    if (registry.getSnapshot().yield_curves.count("C")) ++snapshots;
                } catch (...) {
                    ++failures;
                }
            }
        });
    const int rounds = 40;
    while (started.load() < 8) std::this_thread::yield();
    for (int i = 0; i < rounds; ++i) {
        registry.registerYieldCurve("K" + std::to_string(i), tenorCurve({"1Y"}, 0.01));
        ASSERT_TRUE(registry.applyScenario(plusTenOnC("S" + std::to_string(i))).is_valid);
    }
    // Set before the joins, since the readers loop until they see it.
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(lookups.load(), 8 * 50);
    // Curve "C" is registered before the readers start and is not removed, so each round must find
    // it by both routes and raise both counters by one.
    EXPECT_EQ(lookups.load(), snapshots.load());
    // The forty curves added by the writer and "C" itself, 41 in all: no registration may be lost
    // while readers take snapshots.
    EXPECT_EQ(registry.getBaseSnapshot().yield_curves.size(), std::size_t(rounds + 1));
    for (int i = 0; i < rounds; ++i) EXPECT_TRUE(registry.hasScenario("S" + std::to_string(i)));
}

} // namespace

} // namespace scenario_registry_test
} // namespace
