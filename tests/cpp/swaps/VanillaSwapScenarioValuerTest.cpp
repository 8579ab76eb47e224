// The scenario valuer against the swap valued on the scenario curve itself: the same number to the
// bit for every convention, term and shock it takes, and no number where the curve has no factor.
#include "kez/curves/ShockedYieldCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapScenarioValuer.hpp"
#include "swaps/LegFixtures.hpp"
#include "swaps/SwapFixtures.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace VanillaSwapScenarioValuerTest {

using kez::Date;
using kez::Period;
using kez_test::ymd;

const Date kRef = ymd(2025, 1, 15);

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Simple Act/360 zero rates at the key pillars, or a continuous Act/365F curve with a slope.
boost::shared_ptr<kez::YieldCurve> baseCurve(bool simple) {
    const std::vector<Period> pillars = {Period("3M"), Period("6M"),  Period("1Y"), Period("2Y"),
                                         Period("5Y"), Period("10Y"), Period("30Y")};
    if (simple)
        return boost::make_shared<kez::YieldCurve>(kRef, pillars, std::vector<double>(pillars.size(), 0.025),
                                                   kez::NoFrequency, 0, 2, kez::Calendar(),
                                                   kez::DayCounter(kez::DayCounter::Act360), Date());
    return boost::make_shared<kez::YieldCurve>(
        kRef, pillars, std::vector<double>{0.031, 0.030, 0.029, 0.028, 0.030, 0.033, 0.035}, kez::Continuous, 1, 2,
        kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed), Date());
}

// The Act/360 times of the key pillar dates, as the rate scenarios take them.
std::vector<double> keyKnots() {
    std::vector<double> knots;
    for (const char* p : {"3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"}) {
        const Period period(p);
        knots.push_back((kRef.Advance(period.length(), period.units()) - kRef) / 360.0);
    }
    return knots;
}

// Every day from `from` to the reference date fixed at 3 %.
std::map<Date, double> dailyFixings(const Date& from) {
    std::map<Date, double> f;
    for (Date d = from; d <= kRef; d = d + 1) f[d] = 0.03;
    return f;
}

struct ValuerCase {
    const char* name;
    std::function<kez::RateConvention()> convention;
    Date start, end;
    int payReceive;
    bool simpleBase;
    Date fixingsFrom; // null: none
    bool covered;     // the valuer takes the swap
};

kez::RateConvention withMargin(kez::RateConvention c, double bps) {
    c.marginBps = bps;
    return c;
}

kez::RateConvention withFrequencies(kez::RateConvention c, kez::Frequency fixed, kez::Frequency floating,
                                    const char* index) {
    c.fixedFrequency = fixed;
    c.floatFrequency = floating;
    c.fixingIndexTenor = Period(index);
    return c;
}

kez::RateConvention inArrears(kez::RateConvention c) {
    c.fixInAdvance = false;
    return c;
}

kez::RateConvention withLags(kez::RateConvention c, int fixedLag, int floatLag) {
    c.fixedPaymentLag = fixedLag;
    c.floatPaymentLag = floatLag;
    return c;
}

kez::RateConvention named(const char* name) { return kez::RateConvention::FindByName(name); }

class ScenarioValuer : public ::testing::TestWithParam<ValuerCase> {};

TEST_P(ScenarioValuer, GivesTheValueOnTheScenarioCurveToTheBit) {
    const ValuerCase& c = GetParam();
    const auto base = baseCurve(c.simpleBase);
    const std::map<Date, double> fixings =
        c.fixingsFrom.IsNull() ? std::map<Date, double>{} : dailyFixings(c.fixingsFrom);
    const kez::VanillaSwap swap(kRef, c.start, c.end, c.payReceive, c.convention(), 0.027, 1e7, *base, *base, *base,
                                kez::Calendar(), fixings);
    const std::vector<double> knots = keyKnots();
    std::unique_ptr<kez::VanillaSwapScenarioValuer> valuer = kez::VanillaSwapScenarioValuer::make(swap, base, knots);
    ASSERT_EQ(valuer != nullptr, c.covered) << c.name;
    if (!valuer) return;
    const boost::shared_ptr<kez::VanillaSwap> copy(swap.Clone());

    // Moves of a few hundred basis points, zero moves, and moves that leave the long dates with no
    // factor; also the wrong number of shocks.
    std::mt19937 rng(17);
    std::normal_distribution<double> normal(0.0, 0.012);
    std::vector<std::vector<double>> shockSets;
    for (int i = 0; i < 60; ++i) {
        std::vector<double> s(knots.size());
        for (double& x : s) x = normal(rng);
        shockSets.push_back(s);
    }
    shockSets.push_back(std::vector<double>(knots.size(), 0.0));
    shockSets.push_back(std::vector<double>(knots.size(), -0.0));
    shockSets.push_back({0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1e-3});
    shockSets.push_back(std::vector<double>(knots.size(), -3.0));
    int failed = 0;
    for (std::size_t k = 0; k < shockSets.size(); ++k) {
        const std::vector<double>& s = shockSets[k];
        const auto curve = boost::make_shared<kez::ShockedYieldCurve>(base, knots, s);
        double fast = 0.0;
        if (!valuer->value(s, fast)) {
            ++failed;
            EXPECT_ANY_THROW(copy->NPV(curve, curve, curve)) << c.name << " set " << k;
            continue;
        }
        const double onCurve = copy->NPV(curve, curve, curve);
        EXPECT_TRUE(sameBits(fast, onCurve)) << c.name << " set " << k << ": " << fast << " against " << onCurve;
    }
    // Only the set that drives every rate beyond four months below -1 / t leaves dates without a
    // factor.
    EXPECT_EQ(failed, 1) << c.name;
    double untouched = 42.0;
    EXPECT_FALSE(valuer->value(std::vector<double>(knots.size() - 1, 0.0), untouched));
    EXPECT_EQ(untouched, 42.0);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, ScenarioValuer,
    ::testing::Values(
        ValuerCase{"plain_5y_payer", [] { return kez_test::plainConvention(); }, kRef, ymd(2030, 1, 15), -1, true,
                   Date(), true},
        ValuerCase{"annual_quarterly_19y_receiver",
                   [] { return withFrequencies(kez_test::plainConvention(), kez::Annual, kez::Quarterly, "3M"); }, kRef,
                   ymd(2044, 1, 15), 1, true, Date(), true},
        ValuerCase{"semiannual_40y_past_last_knot",
                   [] { return withFrequencies(kez_test::plainConvention(), kez::Semiannual, kez::Semiannual, "6M"); },
                   kRef, ymd(2065, 1, 15), -1, false, Date(), true},
        ValuerCase{"annual_70y_past_kept_days",
                   [] { return withFrequencies(kez_test::plainConvention(), kez::Annual, kez::Annual, "1Y"); }, kRef,
                   ymd(2095, 1, 14), 1, true, Date(), true},
        ValuerCase{"forward_start", [] { return kez_test::plainConvention(); }, ymd(2026, 3, 31), ymd(2033, 3, 31), -1,
                   false, Date(), true},
        ValuerCase{"seasoned_with_fixings", [] { return kez_test::plainConvention(); }, ymd(2023, 11, 30),
                   ymd(2031, 11, 30), 1, true, ymd(2023, 11, 1), true},
        ValuerCase{"margin_25bp", [] { return withMargin(kez_test::plainConvention(), 25.0); }, kRef, ymd(2035, 1, 15),
                   -1, false, Date(), true},
        ValuerCase{"fixed_in_arrears", [] { return inArrears(kez_test::plainConvention()); }, kRef, ymd(2032, 1, 15), 1,
                   true, Date(), true},
        ValuerCase{"payment_lags", [] { return withLags(kez_test::plainConvention(), 2, 2); }, kRef, ymd(2034, 7, 15),
                   -1, false, Date(), true},
        ValuerCase{"hibor3m", [] { return named("HIBOR3M"); }, kRef, ymd(2032, 1, 15), 1, false, Date(), true},
        ValuerCase{"shibor3m", [] { return named("SHIBOR3M"); }, kRef, ymd(2030, 1, 15), -1, true, Date(), true},
        // Daily compounded overnight legs are valued on the curve: the valuer does not take them.
        ValuerCase{"sofr", [] { return named("SOFR"); }, kRef, ymd(2030, 1, 15), -1, false, Date(), false}),
    [](const ::testing::TestParamInfo<ValuerCase>& info) { return std::string(info.param.name); });

// Knots that are not strictly ascending (two at one time) read the shock by the curve's own walk.
TEST(ScenarioValuerKnots, RepeatedKnotReadsAsTheCurveDoes) {
    const auto base = baseCurve(true);
    const kez::VanillaSwap swap(kRef, kRef, ymd(2040, 1, 15), -1, kez_test::plainConvention(), 0.027, 1e7, *base, *base,
                                *base, kez::Calendar(), {});
    std::vector<double> knots = keyKnots();
    knots[3] = knots[2];
    auto valuer = kez::VanillaSwapScenarioValuer::make(swap, base, knots);
    ASSERT_NE(valuer, nullptr);
    const boost::shared_ptr<kez::VanillaSwap> copy(swap.Clone());
    const std::vector<double> s = {0.004, -0.002, 0.003, 0.001, -0.004, 0.006, 0.002};
    const auto curve = boost::make_shared<kez::ShockedYieldCurve>(base, knots, s);
    double fast = 0.0;
    ASSERT_TRUE(valuer->value(s, fast));
    EXPECT_TRUE(sameBits(fast, copy->NPV(curve, curve, curve)));
}

// Random trades over every built-in convention and the terms a trade sets on its own (margin,
// payment lags, fixing in arrears, frequencies), seasoned, spot and forward starting, out to 45
// years: wherever the valuer takes the swap, it gives the value on the scenario curve to the bit.
TEST(ScenarioValuerSweep, RandomTermsGiveTheValueOnTheScenarioCurveToTheBit) {
    const std::vector<std::string> names = kez::RateConvention::predefinedNames();
    const std::vector<double> knots = keyKnots();
    const boost::shared_ptr<kez::YieldCurve> bases[] = {baseCurve(true), baseCurve(false)};
    const kez::Frequency frequencies[] = {kez::Annual, kez::Semiannual, kez::Quarterly, kez::Monthly};
    const char* const tenors[] = {"1Y", "6M", "3M", "1M"};
    std::mt19937 rng(2026);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::normal_distribution<double> normal(0.0, 0.01);
    const std::map<Date, double> fixings = dailyFixings(ymd(2021, 1, 1));
    int valued = 0, compared = 0;
    for (int t = 0; t < 400; ++t) {
        kez::RateConvention c = kez::RateConvention::FindByName(
            names[static_cast<std::size_t>(uniform(0, static_cast<int>(names.size()) - 1))]);
        if (uniform(0, 1)) c.marginBps = uniform(-50, 50);
        if (uniform(0, 2) == 0) c = withLags(c, uniform(0, 3), uniform(0, 3));
        if (uniform(0, 3) == 0) c.fixInAdvance = !c.fixInAdvance;
        if (uniform(0, 3) == 0) {
            const int f = uniform(0, 3), g = uniform(0, 3);
            c = withFrequencies(c, frequencies[f], frequencies[g], tenors[g]);
        }
        const int startDays = uniform(-1100, 800);
        const Date start = startDays < -400 || startDays > 400 ? kRef + startDays : kRef;
        const Date end = start.Advance(uniform(1, 45), kez::Years);
        if (end <= kRef + 30) continue;
        const auto& base = bases[uniform(0, 1)];
        std::unique_ptr<kez::VanillaSwap> swap;
        try {
            swap = std::make_unique<kez::VanillaSwap>(kRef, start, end, uniform(0, 1) ? 1 : -1, c,
                                                      0.01 + 0.0001 * uniform(0, 400), 1e7, *base, *base, *base,
                                                      kez::Calendar(), fixings);
        } catch (...) {
            continue; // terms the swap itself refuses (the business-day count throws a plain text)
        }
        auto valuer = kez::VanillaSwapScenarioValuer::make(*swap, base, knots);
        if (!valuer) continue;
        ++valued;
        const boost::shared_ptr<kez::VanillaSwap> copy(swap->Clone());
        for (int k = 0; k < 5; ++k) {
            std::vector<double> s(knots.size());
            for (double& x : s) x = normal(rng);
            const auto curve = boost::make_shared<kez::ShockedYieldCurve>(base, knots, s);
            double fast = 0.0;
            if (!valuer->value(s, fast)) continue;
            ++compared;
            const double onCurve = copy->NPV(curve, curve, curve);
            EXPECT_TRUE(sameBits(fast, onCurve))
                << "trade " << t << " (" << c.getName() << ", " << start.ToISOString() << " to " << end.ToISOString()
                << ") shocks " << k << ": " << fast << " against " << onCurve;
        }
    }
    // The term conventions (about half the table) are taken; the daily-compounded ones are not.
    EXPECT_GT(valued, 100);
    EXPECT_GT(compared, 400);
}

} // namespace VanillaSwapScenarioValuerTest
} // namespace
