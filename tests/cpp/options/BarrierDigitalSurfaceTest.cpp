/*
 * Builds barrier, digital and range options from a volatility surface and checks that the spot,
 * rates and volatility they hold are the ones the surface itself returns. The first two tests
 * share one constant FX surface, made on first use. The third makes its own surface from option
 * premiums, so the volatility has to survive a round trip through implied values. Inputs that are
 * read straight through are compared exactly, while prices are held to a closed form or to simple
 * bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/VolSurface.hpp"

namespace {

using namespace kez;

// USD/CNY on 2025-01-15: spot 7.10, flat 4.5% / 2% curves, -1800 forward points, a two-pillar smile.
const FXVolSurface& surface() {
    // The lambda runs once, on the first call. Later calls return the same object, so a test must
    // not depend on changing it.
    static const FXVolSurface kSurface = [] {
        const Date ref(15, 1, 2025);
        const std::vector<Date> pillars{Date(15, 1, 2026), Date(15, 1, 2027)};
        const YieldCurve usd(ref, pillars, std::vector<double>{0.045, 0.045}, Continuous, 1, 2);
        const YieldCurve cny(ref, pillars, std::vector<double>{0.02, 0.02}, Continuous, 1, 2);
        // Points of -1800 over 10000 take 0.18 off the spot: 7.10 becomes 6.92.
        const FXForwardPointsCurve points(ref, {Period("1M"), Period("1Y"), Period("2Y")},
                                          std::vector<double>(3, -1800.0), 7.10, 2, Calendar(), "USD/CNY", 10000.0);
        // One row per quote name and one column per tenor, in the order of the two lists below:
        // ATM is 9.5% at 3M and 10% at 1Y.
        const XMatrix quotes(std::vector<std::vector<double>>{
            {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
        return FXVolSurface(ref, 7.10, {Period("3M"), Period("1Y")}, {"ATM", "25RR", "25BF", "10RR", "10BF"}, quotes,
                            usd, cny, Calendar(), 0, 0, 2, points, false, false, Date(), 0, "USD/CNY", 2);
    }();
    return kSurface;
}

// Delivery is four days after expiry, so a mix-up of the two times shows in a discounted price.
const Date kRef(15, 1, 2025), kExpiry(15, 1, 2026), kDelivery(19, 1, 2026);

TEST(FXBarrierSurfaceTest, BarrierReadsTheSurface) {
    const FXVolSurface& s = surface();
    VanillaBarriers option(0, 3, 1, kRef, Date(), kExpiry, kDelivery, 7.0, 6.8, s, 1e6, 0.0);
    EXPECT_EQ(option.GetSpot(), 7.10);
    // Exact equality on purpose: the option has to take the surface's number at its strike, not
    // work out a close one.
    EXPECT_EQ(option.Volatility(), s.GetVolatility(7.0, kExpiry, 0.0));
    EXPECT_EQ(option.DomesticRate(), s.GetDomesticRate(kDelivery, false, false));
    EXPECT_EQ(option.ForeignRate(), s.GetForeignRate(kDelivery, false, false));
    // Premium one business day after the reference date; T on the surface's day counter.
    EXPECT_EQ(option.GetPremiumDate(), Date(16, 1, 2025));
    EXPECT_NEAR(option.TimeToExpiry(), s.m_dayCounter.YearFraction(kRef, kExpiry), 1e-15);
    EXPECT_GT(option.Price(false), 0.0);

    // Vanna-Volga: the ATM volatility and the 25-delta quotes.
    VanillaBarriers vv(0, 5, 1, kRef, Date(), kExpiry, kDelivery, 7.0, 7.6, s, 1e6, 0.0, 9, 0);
    EXPECT_EQ(vv.Volatility(), s.GetATMVol(kExpiry));
    EXPECT_EQ(vv.RiskReversal(), s.GetVolatility("25RR", kExpiry, 0.0));
    EXPECT_EQ(vv.Butterfly(), s.GetVolatility("25BF", kExpiry, 0.0));
    const double price = vv.Price(false);
    // The next check alone would let an infinite price through.
    EXPECT_TRUE(std::isfinite(price));
    EXPECT_GE(price, 0.0);
}

TEST(FXBarrierSurfaceTest, DigitalAndRangeReadTheSurface) {
    const FXVolSurface& s = surface();
    DigitalOption digital(kRef, Date(), kExpiry, kDelivery, 7.2, 1, 1, s, 1e6, 0);
    EXPECT_EQ(digital.Volatility(), s.GetVolatility(7.2, kExpiry, 0.0));
    // The premium falls on the reference date here, where the barrier above has it a business day
    // later.
    EXPECT_EQ(digital.GetPremiumDate(), kRef);
    const double rd = s.GetDomesticRate(kDelivery, false, false), rf = s.GetForeignRate(kDelivery, false, false);
    const double T = digital.TimeToExpiry(), Td = digital.TimeToDelivery(), sd = digital.Volatility() * std::sqrt(T);
    // Growth runs to expiry (T), but the discount factor below runs to delivery (Td). Swapping
    // them breaks the 1e-12 tolerance.
    const double d2 = (std::log(7.1 / 7.2) + (rd - rf) * T) / sd - 0.5 * sd;
    EXPECT_NEAR(digital.Price(false), std::exp(-rd * Td) * 0.5 * std::erfc(-d2 / std::sqrt(2.0)), 1e-12);

    DoubleDigitalOption range(kRef, Date(), kExpiry, kDelivery, 6.8, 7.4, 2, -1, s, 1.0, 0.0, 0.0, 0);
    // The range takes its volatility at the spot of 7.1, not at either of its bounds 6.8 and 7.4.
    EXPECT_EQ(range.Volatility(),
              s.GetVolatility(7.1, kExpiry, s.GetForward(kDelivery, true, false), std::map<std::string, double>()));
    // The first flag is true here but false for the barrier and the digital, so the calls are not
    // interchangeable.
    EXPECT_EQ(range.DomesticRate(), s.GetDomesticRate(kDelivery, true, false));
    EXPECT_NEAR(range.TimeToExpiry(), 365.0 / 365.0, 1e-15);
    EXPECT_GT(range.Price(false), 0.0);
    // Returns a marker text when nothing is thrown, so that a missing refusal fails the comparison
    // with a readable message.
    const auto message = [&](const Date& expiry, const Date& delivery) {
        try {
            DoubleDigitalOption(kRef, Date(), expiry, delivery, 6.8, 7.4, 2, -1, s, 1.0, 0.0, 0.0, 0);
        } catch (const Error& e) {
            return e.message();
        }
        return std::string("<nothing thrown>");
    };
    // Each call breaks one ordering by a single day and leaves the other dates in order.
    EXPECT_EQ(message(Date(14, 1, 2025), kDelivery), "Expiry date must be on or after reference date");
    EXPECT_EQ(message(kExpiry, Date(14, 1, 2026)), "Delivery date must be on or after expiry date");
}

TEST(FXBarrierSurfaceTest, OptionQuoteSurfaceInputs) {
    // Spot 100, 2% dividend yield, flat 5% curve, premiums of a 20% flat smile.
    const Date ref(15, 1, 2025);
    const YieldCurve curve(ref, {ref + 30, ref + 365, ref + 3650}, {0.05, 0.05, 0.05}, Continuous, 1, 2);
    std::vector<Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums;
    // Three expiries by five strikes give 15 quotes. The strikes are whole numbers that a double
    // holds exactly, so the loop does reach 120.
    for (int days : {182, 365, 730})
        for (double k = 80.0; k <= 120.0; k += 10.0) {
            const double T = days / 365.0;
            expiries.push_back(ref + days);
            types.push_back(0);
            strikes.push_back(k);
            // Priced at 20%, which the surface must recover. The four vectors are parallel, so
            // each pass must push to all of them.
            premiums.push_back(BSVanilla(0, k, 0.2, T, T, 0.05, 0.02, 100.0).Price());
        }
    const VolSurface quotes(ref, 100.0, expiries, types, strikes, premiums, curve, 0.02, 2, Calendar(), 0, ref, {}, 3,
                            false);
    const Date expiry = ref + 365, delivery = ref + 365;
    VanillaBarriers barrier(0, 3, 1, ref, ref, expiry, delivery, 100.0, 90.0, quotes, 1.0, 0.0, 1, 0, 0, false, 0);
    EXPECT_EQ(barrier.GetSpot(), 100.0);
    // The dividend yield takes the place of the foreign rate.
    EXPECT_EQ(barrier.ForeignRate(), 0.02);
    EXPECT_EQ(barrier.DomesticRate(), quotes.GetRiskFreeRate(delivery, true));
    // A tolerance is needed because this volatility is implied from premiums, not handed over.
    EXPECT_NEAR(barrier.Volatility(), 0.2, 1e-6);
    DoubleDigitalOption range(ref, ref, expiry, delivery, 90.0, 110.0, 2, -1, quotes, 1.0, 0.0, 0.0, 0);
    EXPECT_EQ(range.ForeignRate(), 0.02);
    EXPECT_NEAR(range.Volatility(), 0.2, 1e-6);
    EXPECT_GT(range.Price(false), 0.0);
}

} // namespace
