#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "kez/curves/PV01Set.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/rateoptions/Swaption.hpp"
#include "kez/rateoptions/SwaptionCube.hpp"
#include "SwaptionFixture.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swaption_test {

using kez::Black76Swaption;
using kez::Date;
using kez::Period;
using kez::YieldCurvePtr;

namespace {

using namespace swaption_fixture;

// A surface of one volatility that remembers what it was asked.
class FlatSurface : public kez::SwaptionVolSurface {
public:
    explicit FlatSurface(double vol, bool fail = false) : m_vol(vol), m_fail(fail) {}
    double GetSmileVolatility(const std::string& name, const std::string& tenor, const std::string& expiry,
                              std::vector<double>&, double strike, int relative, const std::string&,
                              const std::string& type, const std::string& side, int, int, int,
                              const std::string&) const override {
        if (m_fail) KEZ_FAIL("Error: vol surface not found in current collecton");
        asked = name + "|" + tenor + "|" + expiry + "|" + std::to_string(relative) + "|" + type + "|" + side;
        spread = strike;
        return m_vol;
    }
    mutable std::string asked;
    mutable double spread = 0.0;

private:
    double m_vol;
    bool m_fail;
};

struct Fixture {
    kez::SwapCurve curve = depositCurve();
    YieldCurvePtr c = boost::make_shared<kez::SwapCurve>(curve);
    Black76Swaption make(int payReceive, double strike = 0.03, double vol = 0.2) const {
        return Black76Swaption(swapOn(curve), kExpiry, vol, kRef, 0, payReceive, strike, 0, 1e6, curve, curve);
    }
};

} // namespace

// F 3 %, A 4.5, K 3.2 %, σ 25 %, one year, on the kernel the swaption prices with.
TEST(Black76Swaption, KernelFigures) {
    EXPECT_NEAR(kez::BlackFormula(0.03, 0.032, 0.25, 1.0, 1) * 4.5, 0.009834230328617768, 1e-15);
    EXPECT_NEAR(kez::BlackFormula(0.03, 0.032, 0.25, 1.0, -1) * 4.5, 0.01883423032861777, 1e-15);
    const double vega =
        (kez::BlackFormula(0.03, 0.032, 0.26, 1.0, 1) - kez::BlackFormula(0.03, 0.032, 0.24, 1.0, 1)) * 4.5 * 0.5;
    EXPECT_NEAR(vega, 0.0005337883782867863, 1e-15);
}

TEST(Black76Swaption, PriceIsBlackOnTheForwardTimesTheAnnuityOfTheCurvesGiven) {
    const Fixture f;
    const Forward h = byHand(f.curve);
    const double T = 365.0 / 365.0;
    Black76Swaption payer = f.make(-1), receiver = f.make(1), other = f.make(0);
    EXPECT_NEAR(payer.Price(f.c, f.c, f.c, f.c), h.A * black76(h.F, 0.03, 0.2, T, 1), 1e-12);
    EXPECT_NEAR(receiver.Price(f.c, f.c, f.c, f.c), h.A * black76(h.F, 0.03, 0.2, T, -1), 1e-12);
    // Parity, and any indicator but -1 prices the receiver.
    EXPECT_NEAR(payer.Price() - receiver.Price(), h.A * (h.F - 0.03), 1e-12);
    EXPECT_EQ(other.Price(), receiver.Price());
    // No volatility, or expiry on the valuation date: the exercise value, also at the money.
    EXPECT_NEAR(f.make(-1, 0.03, 0.0).Price(), h.A * std::max(h.F - 0.03, 0.0), 1e-15);
    EXPECT_EQ(f.make(1, h.F, 0.0).Price(), 0.0);
    const YieldCurvePtr atExpiry = boost::make_shared<kez::YieldCurve>(
        kExpiry, std::vector<Date>{kExpiry + 400, kExpiry + 4000}, std::vector<double>{0.03, 0.03}, kez::Continuous, 1, 2);
    const Forward e = byHand(*atExpiry);
    EXPECT_NEAR(f.make(1, e.F).Price(atExpiry, atExpiry, atExpiry, atExpiry), 0.0, 1e-15);
    EXPECT_NEAR(f.make(-1, 0.02).Price(atExpiry, atExpiry, atExpiry, atExpiry), e.A * (e.F - 0.02), 1e-14);
    // A NaN strike takes the swap's fixed rate.
    EXPECT_EQ(f.make(-1, std::nan("")).Strike(), 0.02);

    // Another curve moves the forward and the annuity: they are read from the curves given.
    const YieldCurvePtr higher = boost::make_shared<kez::YieldCurve>(f.curve.BumpCurve(0.01));
    const Forward hh = byHand(*higher);
    EXPECT_NEAR(payer.Price(higher, higher, higher, higher), hh.A * black76(hh.F, 0.03, 0.2, T, 1), 1e-12);
    EXPECT_GT(hh.F, h.F + 0.009);
}

// The holder's figures: a bought payer or receiver is worth N times its premium, with the Greeks of
// that option; notional 1e6 here.
TEST(Black76Swaption, PositionFiguresScaleLikeTheNpv) {
    const Fixture f;
    const double N = 1e6;
    for (int s : {-1, 1}) {
        Black76Swaption o = f.make(s);
        const int w = s == -1 ? 1 : -1;
        EXPECT_NEAR(o.NPV(), N * o.Price(), 1e-9);
        EXPECT_GT(o.NPV(), 0.0) << s;
        // DV01 by hand: the curve moved down and up one basis point in all four roles.
        const Forward up = byHand(f.curve.BumpCurve(0.0001)), down = byHand(f.curve.BumpCurve(-0.0001));
        const double dv01 =
            (down.A * black76(down.F, 0.03, 0.2, 1.0, w) - up.A * black76(up.F, 0.03, 0.2, 1.0, w)) * 0.5 * N;
        EXPECT_NEAR(o.DV01(), dv01, 1e-6) << s;
        EXPECT_GT(std::fabs(o.DV01()), 10.0);
        // A bought payer gains when rates rise, a bought receiver when they fall.
        EXPECT_GT(o.Delta() * w, 0.0);
        EXPECT_LT(o.DV01() * w, 0.0);
        const Forward h = byHand(f.curve);
        const double vega = (black76(h.F, 0.03, 0.21, 1.0, w) - black76(h.F, 0.03, 0.19, 1.0, w)) * h.A * 0.5;
        EXPECT_NEAR(o.Vega(), vega * N, 1e-6);
        EXPECT_GT(o.Vega(), 0.0);
        EXPECT_EQ(o.Volatility(), 0.2);
        EXPECT_GT(o.Vomma(), -1e-9);
        EXPECT_EQ(o.Theta(), o.ThetaPerDay());
        // Per instrument: twenty deposits, whose figures add to the total.
        const kez::PV01_Set set(boost::make_shared<kez::SwapCurve>(f.curve), {0.0, 0.0001}, false);
        const std::vector<double> each = o.PV01(set);
        ASSERT_EQ(each.size(), 20u);
        double sum = 0.0;
        for (double v : each) sum += v;
        EXPECT_NEAR(o.PV01(), sum * N, 1e-9);
        EXPECT_NE(o.PV01(), 0.0);
    }
    Black76Swaption none = f.make(0);
    for (auto figure : {&Black76Swaption::NPV, &Black76Swaption::DV01, &Black76Swaption::Delta,
                        &Black76Swaption::Gamma, &Black76Swaption::Vega, &Black76Swaption::PV01})
        EXPECT_EQ(kez_test::errorMessage([&] { (none.*figure)(); }),
                  "The pay/receive indicator must be -1 (payer) or 1 (receiver), not 0");
    Black76Swaption payer = f.make(-1);
    EXPECT_EQ(kez_test::errorMessage([&] { payer.Vanna(); }),
              "Vanna needs a volatility surface and a curve set: use the per-instrument form");
}

TEST(Black76Swaption, SurfaceVolatilityForTheSpreadFromTheForward) {
    const Fixture f;
    Black76Swaption o = f.make(-1, 0.035);
    const auto surface = boost::make_shared<FlatSurface>(0.25);
    const Forward h = byHand(f.curve);
    EXPECT_NEAR(o.Price(f.c, f.c, f.c, f.c, surface, "EUR", ""), h.A * black76(h.F, 0.035, 0.25, 1.0, 1), 1e-12);
    EXPECT_EQ(surface->asked, "EUR|5Y|2026-01-15|1|put|mid");
    EXPECT_NEAR(surface->spread, 0.035 - h.F, 1e-14);
    EXPECT_FALSE(o.UsesSurfaceVolatility());
    EXPECT_EQ(o.SurfaceVolatility(), 0.25);
    EXPECT_NEAR(o.Vega(f.c, f.c, f.c, f.c, surface, "EUR", ""),
                h.A * (black76(h.F, 0.035, 0.26, 1.0, 1) - black76(h.F, 0.035, 0.24, 1.0, 1)) * 0.5, 1e-12);
    EXPECT_EQ(o.SurfaceVolatility(), 0.25);
    // The flag is cleared when the look-up fails too.
    const auto failing = boost::make_shared<FlatSurface>(0.25, true);
    EXPECT_EQ(kez_test::errorMessage([&] { o.Price(f.c, f.c, f.c, f.c, failing, "EUR", ""); }),
              "Error: vol surface not found in current collecton");
    EXPECT_FALSE(o.UsesSurfaceVolatility());

    // A cube as the surface: its volatility in percent, scaled to a number.
    std::vector<std::string> labels;
    kez::SwaptionCube::Grid smile;
    for (const char* e : {"1Y", "2Y", "5Y"})
        for (const char* u : {"2Y", "5Y", "10Y"}) {
            labels.push_back(std::string(e) + "x" + u);
            smile.push_back({22, 21, 20, 20.5, 21.5});
        }
    const auto cube = boost::make_shared<kez::SwaptionCube>(
        kRef, labels, std::vector<double>{-100, -50, 0, 50, 100}, smile, std::vector<std::string>{"1Y", "2Y", "5Y"},
        std::vector<std::string>{"2Y", "5Y", "10Y"}, kez::SwaptionCube::Grid(3, std::vector<double>(3, 18.0)), true,
        kez::SwaptionCube::LINEAR, 2, kAct365, kez::Calendar(), kez::Annual, kez::Quarterly, kez::Quarterly, f.curve);
    const auto cubeSurface = boost::make_shared<kez::SwaptionCubeVolSurface>("EUR", cube);
    std::vector<double> out;
    EXPECT_NEAR(cubeSurface->GetSmileVolatility("EUR", "5Y", "2026-01-15", out, 0.005, 1, "", "put", "mid", 1, 0, 0, ""),
                0.185, 1e-12);
    EXPECT_EQ(kez_test::errorMessage([&] {
                  cubeSurface->GetSmileVolatility("USD", "5Y", "2026-01-15", out, 0.0, 1, "", "put", "mid", 1, 0, 0, "");
              }),
              "Error: vol surface not found in current collecton");
    EXPECT_EQ(kez_test::errorMessage([&] {
                  cubeSurface->GetSmileVolatility("EUR", "5Q", "2026-01-15", out, 0.0, 1, "", "put", "mid", 1, 0, 0, "");
              }),
              "Error: swap tenor and/or option expiry not valid");
    const double priced = o.Price(f.c, f.c, f.c, f.c, cubeSurface, "EUR", "");
    EXPECT_GT(priced, 0.0);
}

TEST(Black76Swaption, RefusalsAndEmptyCurves) {
    const Fixture f;
    EXPECT_EQ(kez_test::errorMessage([&] {
                  Black76Swaption(swapOn(f.curve), kExpiry, 0.2, kExpiry, 0, -1, 0.03, 0, 1.0, f.curve, f.curve);
              }),
              "Settlement date must before expiry date!");
    // Without a volatility, the Black price and its volatility figures refuse with the bare text.
    Black76Swaption bare(swapOn(f.curve), kExpiry, 0.0, false, -1, kRef, 0);
    EXPECT_EQ(kez_test::bareText([&] { bare.Price(f.c, f.c, f.c, f.c); }), "no volatility provided");
    EXPECT_EQ(kez_test::bareText([&] { bare.Vega(f.c, f.c, f.c, f.c); }), "no volatility provided");
    // A swap that keeps no curves (the curve-building form) leaves the short form nothing to value on.
    const kez::VanillaSwap curveless(kRef, kStart, kStart + Period(5, kez::Years), 0.02, kez::Calendar(),
                                     kez::ModifiedFollowing, kez::ModifiedFollowing, kez::Annual, kAct365,
                                     kez::Quarterly, kAct365, Period("3M"), true, 0, 1, 0.0, kAct365, false,
                                     kez::NoFrequency, 1.0, false, kez::NoFrequency);
    Black76Swaption noCurves(curveless, kExpiry, 0.2, true, -1, kRef, 0);
    EXPECT_EQ(kez_test::errorMessage([&] { noCurves.Price(); }),
              "The swaption keeps no curves to value it on: give it curves, or use the forms that take them");
    // An expiry before the valuation date.
    const YieldCurvePtr later = boost::make_shared<kez::YieldCurve>(Date("2026-01-17"), std::vector<Date>{Date("2027-01-17")},
                                                                    std::vector<double>{0.03}, kez::Continuous, 1, 2);
    EXPECT_EQ(kez_test::errorMessage([&] { f.make(-1).Price(later, later, later, later); }),
              "The swaption expires on 2026-01-15, before the valuation date 2026-01-17");
    // Empty curves take the swap's own, which are no swap curves.
    Black76Swaption own(swapOn(f.curve), kExpiry, 0.2, kRef, 0, -1, 0.03, 0, 1.0, kez::SwapCurve(), kez::SwapCurve());
    EXPECT_NEAR(own.Price(), f.make(-1).Price(), 1e-12);
    EXPECT_EQ(kez_test::errorMessage([&] { own.PV01(); }), "Estimate Floating Curve is not a SwapCurve");
    EXPECT_EQ(kez_test::errorMessage([&] { own.ThetaPerDay(); }), "Estimate Floating Curve is not a SwapCurve");
}

// The short form values on the underlying swap's own curves: notional 1, strike the swap's rate.
TEST(Black76Swaption, ShortFormValuesOnTheSwapsCurves) {
    const Fixture f;
    const Forward h = byHand(f.curve);
    for (int s : {-1, 1}) {
        const int w = s == -1 ? 1 : -1;
        Black76Swaption shortForm(swapOn(f.curve), kExpiry, 0.2, true, s, kRef, 0);
        Black76Swaption longForm(swapOn(f.curve), kExpiry, 0.2, kRef, 0, s, 0.02, 0, 1.0, f.curve, f.curve);
        EXPECT_NEAR(shortForm.Price(), h.A * black76(h.F, 0.02, 0.2, 1.0, w), 1e-12) << s;
        EXPECT_NEAR(shortForm.Price(), longForm.Price(), 1e-14) << s;
        EXPECT_NEAR(shortForm.NPV(), shortForm.Price(), 1e-15) << s;
        EXPECT_NEAR(shortForm.Vega(), longForm.Vega(), 1e-14) << s;
        EXPECT_NEAR(shortForm.DV01(), longForm.DV01(), 1e-12) << s;
    }
    // The swap's curves are plain curves: the per-instrument figures still need a swap curve.
    Black76Swaption shortForm(swapOn(f.curve), kExpiry, 0.2, true, -1, kRef, 0);
    EXPECT_EQ(kez_test::errorMessage([&] { shortForm.PV01(); }), "Estimate Floating Curve is not a SwapCurve");
    Black76Swaption bare(swapOn(f.curve), kExpiry, 0.2, false, -1, kRef, 0);
    EXPECT_EQ(kez_test::bareText([&] { bare.Price(); }), "no volatility provided");
}

TEST(Black76Swaption, RolledCurveKeepsLaterPillarsRelativeToTheNewDay) {
    const kez::YieldCurve c(kRef, {kRef + 1, kRef + 100, kRef + 400}, {0.02, 0.025, 0.03}, kez::Continuous, 1, 2);
    const YieldCurvePtr r = Black76Swaption::RollCurveOneDay(c);
    EXPECT_EQ(r->m_referenceDate, kRef + 1);
    ASSERT_EQ(r->m_dates.size(), 3u); // the pillar on the new day is dropped
    EXPECT_EQ(r->m_dates[1], kRef + 100);
    EXPECT_NEAR(r->DiscountFactor(kRef + 400), c.DiscountFactor(kRef + 400) / c.DiscountFactor(kRef + 1), 1e-14);
}

}  // namespace swaption_test
}  // namespace
