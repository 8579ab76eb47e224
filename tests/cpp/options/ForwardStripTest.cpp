#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/options/ParForward.hpp"
#include "kez/options/RatioForward.hpp"
#include "kez/options/SchedVanillaCompound.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

namespace {

using namespace kez;

double cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black-Scholes with the volatility over T1 and the rates over T2.
double bs(bool call, double S, double K, double T1, double T2, double rd, double rf, double vol) {
    const double sd = vol * std::sqrt(T1);
    const double d1 = (std::log(S / K) + (rd - rf) * T2) / sd + 0.5 * sd;
    const double d2 = d1 - sd;
    return call ? S * std::exp(-rf * T2) * cdf(d1) - K * std::exp(-rd * T2) * cdf(d2)
                : K * std::exp(-rd * T2) * cdf(-d2) - S * std::exp(-rf * T2) * cdf(-d1);
}

template <typename F>
std::string thrownText(F&& f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    } catch (const std::exception& e) {
        const std::string text = e.what();
        return text.substr(0, text.find(" (kez::"));
    }
    return "<nothing thrown>";
}

// Reference 2025-01-15 (spot date two days later), spot 7.1, flat rates 2% / 1%, flat 5% smile.
VolatilitySurface flatSurface() {
    const std::int32_t ref = 45672, spotDate = 45674;
    return VolatilitySurface(ref, spotDate, 7.10, false, true, 2, 5, 2, {45762, 46037, 46402},
                             {spotDate + 90, spotDate + 367, spotDate + 732}, {0.05, 0.05, 0.05}, {0, 0, 0},
                             {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.02, 0.02, 0.02}, {0.01, 0.01, 0.01}, {0, 0, 0},
                             {1, 1, 1}, {1, 1, 1}, {}, {}, {}, {});
}

TEST(RatioForwardTest, ParAndRatioPrices) {
    // C - P = S e^(-rf) - K e^(-rd) at T = 1.
    const double parity = 7.1 * std::exp(-0.01) - 7.0 * std::exp(-0.02);
    ParForward par(7.1, 1, 1.0, 1.0, 7.0, 0.02, 0.01, 0.05);
    EXPECT_NEAR(par.Price(), -0.167963106471804, 1e-12);
    EXPECT_NEAR(-parity, -0.167963106471804, 1e-12);
    RatioForward same(7.1, 1, 1.0, 1.0, 7.0, 1.0, 0.02, 0.01, 0.05);
    EXPECT_EQ(same.Price(), par.Price());

    const double C = bs(true, 7.1, 7.0, 1, 1, 0.02, 0.01, 0.05), P = bs(false, 7.1, 7.0, 1, 1, 0.02, 0.01, 0.05);
    EXPECT_NEAR(-(C - 2 * P), -0.097527287543087, 1e-12);
    RatioForward bought(7.1, 1, 1.0, 1.0, 7.0, 2.0, 0.02, 0.01, 0.05);
    RatioForward sold(7.1, -1, 1.0, 1.0, 7.0, 2.0, 0.02, 0.01, 0.05);
    EXPECT_NEAR(bought.Price(), -0.097527287543087, 1e-12);
    EXPECT_NEAR(sold.Price(), 0.097527287543087, 1e-12);
    EXPECT_EQ(sold.GetLegSides(), (std::vector<int>{-1, 1}));
    EXPECT_EQ(bought.GetLegNotionals(), (std::vector<double>{1.0, 2.0}));
    ASSERT_EQ(bought.GetLegPrices().size(), 2u);
    EXPECT_NEAR(bought.GetLegPrices()[1], 2 * P, 1e-12);
}

TEST(RatioForwardTest, PayoffRows) {
    RatioForward forward(7.1, 1, 1.0, 1.0, 7.0, 2.0, 0.02, 0.01, 0.05);
    const auto rows = forward.Payoff(0, {}, {});
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].size(), 31u);
    EXPECT_TRUE(std::is_sorted(rows[0].begin(), rows[0].end()));
    EXPECT_NEAR(rows[0].front(), 6.796117, 1e-12);
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
        const double S = rows[0][i];
        EXPECT_NEAR(rows[3][i], std::max(S - 7.0, 0.0) - 2.0 * std::max(7.0 - S, 0.0), 1e-12);
    }
}

TEST(RatioForwardTest, ImpliedStrikeOnTheSurface) {
    const VolatilitySurface surface = flatSurface();
    // Target 0: the strike at which call and put are worth the same, the forward 7.1 e^(0.01).
    const double K = ParForward::StrikeImpliedFromPrice(7.1, 0.0, 1.0, 1.0, surface, 1, DayCounter(1), false, 1e-10,
                                                        100);
    EXPECT_NEAR(K, 7.1713561863, 1e-6);
    // The strike reprices the target within the tolerance, also for a ratio forward.
    const double target = 0.05;
    const double Kr = RatioForward::StrikeImpliedFromPrice(7.1, target, 0.5, 0.5, 2.0, surface, -1, DayCounter(1),
                                                           false, 1e-9, 100);
    EXPECT_NEAR(-1 * RatioForward(7.1, -1, 0.5, 0.5, Kr, 2.0, surface, DayCounter(1)).Price(), target, 1e-9);
    // A target beyond the values at 0.5 and 1.5 x spot, and an iteration limit of 1.
    EXPECT_EQ(thrownText([&] {
                  ParForward::StrikeImpliedFromPrice(7.1, 100.0, 1.0, 1.0, surface, 1, DayCounter(1), false, 1e-8, 100);
              }),
              " Function has same signs at ends of interval");
    EXPECT_EQ(thrownText([&] {
                  ParForward::StrikeImpliedFromPrice(7.1, 0.0, 1.0, 1.0, surface, 1, DayCounter(1), false, 1e-12, 1);
              }),
              " Dorvy Bisection Method didn't converge: can't find implied strike.");
    // Converging on the iteration that reaches the limit returns the strike: the midpoint of
    // [0.5, 1.5] x spot prices a par forward at the spot's own strike.
    const double atSpot = ParForward(7.1, 1, 1.0, 1.0, 7.1, surface, DayCounter(1)).Price();
    EXPECT_NEAR(ParForward::StrikeImpliedFromPrice(7.1, atSpot, 1.0, 1.0, surface, 1, DayCounter(1), false, 1e-12, 1),
                7.1, 0.0);
    // Dates: the reference date must be the surface's.
    EXPECT_EQ(thrownText([&] {
                  ParForward(Date(45673), 7.1, 1, Date(46037), 7.0, surface, Date(46039), Date(), Calendar(),
                             DayCounter(1));
              }),
              "referenceDate and Surface.referenceDate() should be same!");
    EXPECT_NO_THROW(ParForward(Date(45672), 7.1, 1, Date(46037), 7.0, surface, Date(46039), Date(), Calendar(),
                               DayCounter(1))
                        .Price());
}

TEST(SchedVanillaCompoundTest, StripFromVectors) {
    const std::vector<double> T1{0.25, 0.5, 0.75}, T2{0.2575, 0.5075, 0.7575}, acc{0.02, 0.021, 0.022},
        und{0.01, 0.012, 0.013}, vol{0.05, 0.055, 0.06};
    double reference = 0.0;
    for (int i = 0; i < 3; ++i)
        reference += -(bs(true, 7.1, 7.0, T1[i], T2[i], acc[i], und[i], vol[i]) -
                       1.5 * bs(false, 7.1, 7.0, T1[i], T2[i], acc[i], und[i], vol[i]));
    EXPECT_NEAR(reference, -0.312702035167, 1e-12);
    SchedVanillaCompound strip(7.1, 1, T1, T2, 7.0, 1.5, 0.0, acc, und, vol);
    EXPECT_NEAR(strip.Price(), -0.312702035167, 1e-12);
    EXPECT_EQ(strip.ForwardCount(), 3);
    // The common strike of a target price reprices it; a target outside the bracket keeps the strike.
    const double K = strip.StrikeFromPrice(-0.1, 1e-10, 200);
    EXPECT_NEAR(SchedVanillaCompound(7.1, 1, T1, T2, K, 1.5, 0.0, acc, und, vol).Price(), -0.1, 1e-10);
    EXPECT_EQ(strip.GetStrike(), K);
    EXPECT_EQ(thrownText([&] { strip.StrikeFromPrice(100.0, 1e-10, 200); }),
              " Function has same signs at ends of interval");
    EXPECT_EQ(strip.GetStrike(), K);
    EXPECT_EQ(thrownText([&] { strip.StrikeFromPrice(-0.1, 1e-14, 2); }),
              " Dorvy Bisection Method didn't converge: can't find implied strike. ");
    // Vectors of different lengths are refused, not read past their end.
    EXPECT_NE(thrownText([&] { SchedVanillaCompound(7.1, 1, T1, T2, 7.0, 1.5, 0.0, acc, und, {0.05}); })
                  .find("must have one length"),
              std::string::npos);
    EXPECT_EQ(SchedVanillaCompound(7.1, 1, {}, {}, 7.0, 1.5, 0.0, {}, {}, {}).Price(), 0.0);
}

TEST(SchedVanillaCompoundTest, ScheduleFromTheSurface) {
    const VolatilitySurface surface = flatSurface();
    const Date ref(45672); // 2025-01-15
    // Monthly from 2024-12-15 to 2025-07-15: the dates on or before the reference date are past.
    SchedVanillaCompound strip(ref, Date(15, 7, 2025), 12, 7.1, 1, 1.5, 0.0, 7.0, Calendar(), surface, Date(),
                               Date(15, 12, 2024), Date(), DayCounter(1), false, false, false, false);
    const std::vector<Date>& fixings = strip.FixingDates().Dates();
    ASSERT_EQ(fixings.size(), 6u);
    EXPECT_EQ(fixings.front(), Date(15, 2, 2025));
    EXPECT_EQ(strip.CurrentPeriodStart(), Date(15, 1, 2025));
    EXPECT_EQ(strip.ForwardCount(), 6);
    // The Saturday fixing of 2025-02-15 settles two business days later.
    EXPECT_EQ(strip.SettlementDates().Dates().front(), Date(18, 2, 2025));
    EXPECT_NEAR(strip.AccrualRates().front(), 0.02, 1e-12);
    EXPECT_NEAR(strip.UnderlyingRates().front(), 0.01, 1e-12);
    EXPECT_TRUE(std::isfinite(strip.Price()));
    // A maturity on a Saturday: the member rolls to Monday, the schedule ends on the Saturday.
    SchedVanillaCompound weekend(ref, Date(19, 7, 2025), 12, 7.1, 1, 1.5, 0.0, 7.0, Calendar(), surface, Date(),
                                 Date(19, 12, 2024), Date(), DayCounter(1), false, false, false, false);
    EXPECT_EQ(weekend.MaturityDate(), Date(21, 7, 2025));
    EXPECT_EQ(weekend.FixingDates().Dates().back(), Date(19, 7, 2025));
    // A zero strike strikes the legs at the spot with zero volatility, which the vanilla legs refuse.
    EXPECT_EQ(thrownText([&] {
                  SchedVanillaCompound(ref, Date(15, 7, 2025), 12, 7.1, 1, 1.5, 0.0, 0.0, Calendar(), surface, Date(),
                                       Date(15, 12, 2024), Date(), DayCounter(1), false, false, false, false);
              }),
              "volatility must be a positive percentage!");

    const auto make = [&](const Date& reference, const Date& maturity, int frequency, const Date& previous) {
        SchedVanillaCompound(reference, maturity, frequency, 7.1, 1, 1.5, 0.0, 7.0, Calendar(), surface, previous,
                             Date(15, 12, 2024), Date(), DayCounter(1), false, false, false, false);
    };
    EXPECT_EQ(thrownText([&] { make(ref, ref, 12, Date()); }),
              "Has matured. Reference Date: 15/01/2025 should < to maturity: 15/01/2025.");
    EXPECT_EQ(thrownText([&] { make(ref, Date(15, 7, 2025), 0, Date()); }), "Frequency must be greater than zero.");
    EXPECT_EQ(thrownText([&] { make(ref, Date(15, 7, 2025), 12, ref); })
                  .rfind("Previous Settlement Date:", 0),
              0u);
}

} // namespace
