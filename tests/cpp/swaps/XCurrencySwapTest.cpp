#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "kez/swaps/XCurrencySwap.hpp"
#include "support/Expect.hpp"
#include "swaps/XccyFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace x_currency_swap_test {

using namespace kez_test;
using kez::XCurrencySwap;

namespace {

const double kN = 1e6;
const double kX = 1.25;

// A fixed leg exchanging both principals, valued by hand: s (-N DF_0 + sum N c tau_i DF_i + N DF_n).
double fixedLegByHand(int s, double N, double c, double z) {
    const std::vector<kez::Date> q = xccyQuarterEnds();
    double v = -N * flatDf(z, kXccyRef, q.front()) + N * flatDf(z, kXccyRef, q.back());
    for (std::size_t i = 1; i < q.size(); ++i) v += N * c * act365(q[i - 1], q[i]) * flatDf(z, kXccyRef, q[i]);
    return s * v;
}

// The base leg receives 4 % on 3 %, the term leg pays 2 % on 1 % on 1.25 times the notional.
XCurrencySwap fixedFixed(double baseCoupon = 0.04, double termCoupon = 0.02, double finalFx = 0.0) {
    return XCurrencySwap(kXccyRef, kXccyStart, kXccyEnd, kN, fixedTemplate(baseCoupon, 0.03),
                         fixedTemplate(termCoupon, 0.01), 1, kX, true, true, finalFx);
}

TEST(XCurrencySwapConstruction, FxRateMustBePositive) {
    for (double fx : {0.0, -1.25, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(errorMessage([&] {
                      XCurrencySwap(kXccyRef, kXccyStart, kXccyEnd, kN, fixedTemplate(0.04, 0.03),
                                    fixedTemplate(0.02, 0.01), 1, fx, true, true, 0.0);
                  }),
                  "FXRate cannot < 0!")
            << fx;
    // Floating legs alone would take a notional of 0 and leave the premium a division by it.
    EXPECT_EQ(errorMessage([] {
                  XCurrencySwap(kXccyRef, kXccyStart, kXccyEnd, 0.0, floatingTemplate(0.0, 0.03, 0.03),
                                floatingTemplate(0.0, 0.01, 0.01), 1, kX, true, true, 0.0);
              }),
              "Notional must great than zero!");
    EXPECT_NE(errorWhat([] { fixedFixed(0.04, 0.02, -1.0); }).find("kez::XCurrencySwap::XCurrencySwap"), std::string::npos);
    // A final rate of 0 means the FX rate; with a forward-points curve the curve alone decides.
    EXPECT_DOUBLE_EQ(fixedFixed().m_finalFxRate, kX);
    EXPECT_DOUBLE_EQ(fixedFixed(0.04, 0.02, 1.3).m_finalFxRate, 1.3);
    const kez::FXForwardPointsCurve fx = fxPoints(kXccyRef, kX);
    const XCurrencySwap curved(kXccyRef, kXccyStart, kXccyEnd, kN, fixedTemplate(0.04, 0.03),
                               fixedTemplate(0.02, 0.01), 1, kX, fx, true, true);
    EXPECT_DOUBLE_EQ(curved.m_finalFxRate, fx.FXForwardOutright(kXccyEnd, "MID"));
    EXPECT_EQ(curved.m_rollDate, kXccyStart);
    EXPECT_TRUE(curved.m_exposureStartDate.IsNull());
    EXPECT_EQ(curved.m_pricedTermLeg->payReceiveType, -1);
    EXPECT_DOUBLE_EQ(curved.m_pricedTermLeg->notional, kN * kX);
}

// The swap value is its two legs, each valued by hand, converted at the one FX rate.
TEST(XCurrencySwapValue, NpvIsTheLegsConvertedByHand) {
    XCurrencySwap swap = fixedFixed();
    const double b = fixedLegByHand(1, kN, 0.04, 0.03);
    const double t = fixedLegByHand(-1, kN * kX, 0.02, 0.01);
    EXPECT_NEAR(swap.NPV(false), b + t / kX, 1e-6);
    EXPECT_NEAR(swap.NPV(true), b * kX + t, 1e-6);
    EXPECT_NEAR(swap.m_lastNpv, b * kX + t, 1e-6);
    EXPECT_NEAR(swap.LegNPV(true, true), b * kX, 1e-6);
    EXPECT_NEAR(swap.LegNPV(false, false), t / kX, 1e-6);
    EXPECT_NEAR(swap.LegNPV(true, false), b, 1e-6);
    // Premium per unit of the base notional in both currencies, the unscaled value recorded.
    EXPECT_NEAR(swap.Premium(false), (b + t / kX) / kN, 1e-12);
    EXPECT_NEAR(swap.m_lastNpv, b + t / kX, 1e-6);
    EXPECT_NEAR(swap.Premium(true), (b * kX + t) / kN, 1e-12);
    EXPECT_NEAR(swap.MarketValue(false), b + t / kX, 1e-6);
    EXPECT_NEAR(swap.Duration(), swap.m_pricedBaseLeg->Duration() + swap.m_pricedTermLeg->Duration(), 1e-15);
    EXPECT_EQ(swap.MDuration(), 0.0);
    // On its own curves at its own rate the value on given curves is the NPV.
    EXPECT_NEAR(swap.NPVWithCurves(swap.BaseLegEstimationCurve(), swap.BaseLegDiscountCurve(),
                                   swap.TermLegEstimationCurve(), swap.TermLegDiscountCurve(), kX, true),
                b * kX + t, 1e-6);
    // At another rate the term notional follows it.
    const double t2 = fixedLegByHand(-1, kN * 1.5, 0.02, 0.01);
    EXPECT_NEAR(swap.NPVWithCurves(flatCurvePtr(kXccyRef, 0.03), flatCurvePtr(kXccyRef, 0.03),
                                   flatCurvePtr(kXccyRef, 0.01), flatCurvePtr(kXccyRef, 0.01), 1.5, false),
                b + t2 / 1.5, 1e-6);
    EXPECT_EQ(swap.NPVWithCurves(nullptr, swap.BaseLegDiscountCurve(), swap.TermLegEstimationCurve(),
                                 swap.TermLegDiscountCurve(), kX, true),
              0.0);
    EXPECT_EQ(errorMessage([&] {
                  swap.NPVWithCurves(swap.BaseLegEstimationCurve(), swap.BaseLegDiscountCurve(),
                                     swap.TermLegEstimationCurve(), swap.TermLegDiscountCurve(), 0.0, true);
              }),
              "FXRate cannot < 0!");
}

// Annuities: sum tau_i N DF_i per leg, per basis point, converted by the flag.
TEST(XCurrencySwapValue, AnnuitiesAndBasisPointValues) {
    const XCurrencySwap swap = fixedFixed();
    const std::vector<kez::Date> q = xccyQuarterEnds();
    double annB = 0.0, annT = 0.0;
    for (std::size_t i = 1; i < q.size(); ++i) {
        annB += act365(q[i - 1], q[i]) * kN * flatDf(0.03, kXccyRef, q[i]);
        annT += act365(q[i - 1], q[i]) * kN * kX * flatDf(0.01, kXccyRef, q[i]);
    }
    EXPECT_NEAR(swap.AnnuityBp(true, true), annT / 1e4, 1e-8);
    EXPECT_NEAR(swap.AnnuityBp(true, false), annT / kX / 1e4, 1e-8);
    EXPECT_NEAR(swap.AnnuityBp(false, true), annB * kX / 1e4, 1e-8);
    EXPECT_NEAR(swap.AnnuityBp(false, false), annB / 1e4, 1e-8);
    EXPECT_NEAR(swap.LegPV01(false), annT / kX / 1e4, 1e-8);
    // The per-leg annuity takes true for the base leg.
    EXPECT_NEAR(swap.LegAnnuity(true, false), annB, 1e-6);
    EXPECT_NEAR(swap.LegAnnuity(false, false), annT / kX, 1e-6);
    // Receiving base, paying term; no FX conversion.
    EXPECT_NEAR(swap.PV01(), (annB - annT) / 1e4, 1e-8);

    // A floating term leg adds nothing; two floating legs give 0.
    const XCurrencySwap mixed(kXccyRef, kXccyStart, kXccyEnd, kN, fixedTemplate(0.04, 0.03),
                              floatingTemplate(0.0, 0.01, 0.01), -1, kX, true, true, 0.0);
    EXPECT_NEAR(mixed.PV01(), -annB / 1e4, 1e-8);
    const XCurrencySwap floating(kXccyRef, kXccyStart, kXccyEnd, kN, floatingTemplate(0.0, 0.03, 0.03),
                                 floatingTemplate(0.0, 0.01, 0.01), -1, kX, true, true, 0.0);
    EXPECT_EQ(floating.PV01(), 0.0);
    EXPECT_NEAR(mixed.DV01(true), mixed.m_pricedBaseLeg->fixedLeg->DV01() * kX / 1e4, 1e-12);
}

// The par coupon and spread make the swap worth 0 in the selected leg's currency.
TEST(XCurrencySwapPar, CouponAndSpreadRepriceToZero) {
    const XCurrencySwap swap = fixedFixed();
    const double cBase = swap.ParCoupon(true, false);
    EXPECT_NEAR(fixedFixed(cBase, 0.02).NPV(false), 0.0, 1e-6);
    const double cTerm = swap.ParCoupon(false, false);
    EXPECT_NEAR(fixedFixed(0.04, cTerm).NPV(true), 0.0, 1e-6);
    // Against a term leg without coupon (1e-12, as a fixed leg refuses 0).
    const double cAlone = swap.ParCoupon(true, true);
    EXPECT_NEAR(fixedFixed(cAlone, 1e-12).NPV(false), 0.0, 1e-6);
    EXPECT_EQ(thrownText([&] { swap.ParSpread(true, false); }), "ParSpread requires selected leg to be floating.");

    const auto floatFixed = [](double margin) {
        return XCurrencySwap(kXccyRef, kXccyStart, kXccyEnd, kN, floatingTemplate(margin, 0.03, 0.025),
                             fixedTemplate(0.02, 0.01), -1, kX, true, true, 0.0);
    };
    XCurrencySwap f = floatFixed(0.001);
    const double spread = f.ParSpread(true, false);
    EXPECT_NEAR(floatFixed(spread).NPV(false), 0.0, 1e-6);
    EXPECT_EQ(thrownText([&] { f.ParCoupon(true, false); }), "ParCoupon requires selected leg to be fixed.");
    // The swap's own legs are untouched by the par operations.
    EXPECT_DOUBLE_EQ(f.m_pricedBaseLeg->floatingTerms.margin, 0.001);
}

// The term leg carries the collateral curve: its factors become DF S / F at the pillars.
TEST(XCurrencySwapCollateral, TermLegDiscountedOnTheAdjustedCurve) {
    const auto collateral = boost::make_shared<kez::FXForwardPointsCurve>(fxPoints(kXccyRef, kX));
    const XCurrencySwap swap(kXccyRef, kXccyStart, kXccyEnd, kN, floatingTemplate(0.0, 0.03, 0.03, collateral),
                             floatingTemplate(0.0, 0.01, 0.01, collateral), 1, kX, true, true, 0.0);
    EXPECT_EQ(swap.m_collateralLeg, 2);
    EXPECT_FALSE(swap.m_baseAdjustedDiscountCurve);
    ASSERT_TRUE(swap.m_termAdjustedDiscountCurve);
    const std::vector<kez::Date> q = xccyQuarterEnds();
    const std::vector<double> adjustment = swap.LegAdjustmentFactors(false);
    const std::vector<double> unadjusted = swap.LegDiscountFactorsUnadjusted(false);
    ASSERT_EQ(adjustment.size(), q.size());
    for (std::size_t i = 0; i < q.size(); ++i) {
        EXPECT_NEAR(unadjusted[i], flatDf(0.01, kXccyRef, q[i]), 1e-12) << i;
        EXPECT_NEAR(adjustment[i], kX / collateral->FXForwardOutright(q[i], "MID"), 1e-12) << i;
    }
    for (double a : swap.LegAdjustmentFactors(true)) EXPECT_EQ(a, 1.0);
    EXPECT_EQ(swap.LegDiscountFactorsUnadjusted(true), swap.LegDiscountFactorVector(true));
    // The getters read the templates: never the adjusted curve.
    EXPECT_NEAR(swap.TermLegDiscountCurve()->DiscountFactor(kXccyEnd), flatDf(0.01, kXccyRef, kXccyEnd), 1e-12);

    // The other direction multiplies by F / S instead.
    const XCurrencySwap reverse(kXccyRef, kXccyStart, kXccyEnd, kN, fixedTemplate(0.04, 0.03),
                                floatingTemplate(0.0, 0.01, 0.01, collateral, false), 1, kX, true, true, 0.0);
    EXPECT_NEAR(reverse.LegAdjustmentFactors(false).back(), collateral->FXForwardOutright(q.back(), "MID") / kX,
                1e-12);
    // A base leg alone carrying one is adjusted itself.
    const XCurrencySwap baseOnly(kXccyRef, kXccyStart, kXccyEnd, kN, floatingTemplate(0.0, 0.03, 0.03, collateral),
                                 fixedTemplate(0.02, 0.01), 1, kX, true, true, 0.0);
    EXPECT_EQ(baseOnly.m_collateralLeg, 1);
    EXPECT_NEAR(baseOnly.LegAdjustmentFactors(true)[3], kX / collateral->FXForwardOutright(q[3], "MID"), 1e-12);
}

// Where the collateral forward is not above 1e-15 the discount factor is left as it is.
TEST(XCurrencySwapCollateral, NoForwardNoAdjustment) {
    const std::vector<kez::Period> tenors = {kez::Period("3M"), kez::Period("1Y"), kez::Period("2Y"),
                                             kez::Period("3Y")};
    const auto collateral = boost::make_shared<kez::FXForwardPointsCurve>(
        kXccyRef, tenors, std::vector<double>(4, -kX), kX, 2, kez::Calendar(), 1.0);
    const XCurrencySwap swap(kXccyRef, kXccyStart, kXccyEnd, kN, fixedTemplate(0.04, 0.03),
                             floatingTemplate(0.0, 0.01, 0.01, collateral), 1, kX, true, true, 0.0);
    const std::vector<kez::Date> q = xccyQuarterEnds();
    const std::vector<double> adjustment = swap.LegAdjustmentFactors(false);
    for (std::size_t i = 1; i < q.size(); ++i) {
        ASSERT_LE(collateral->FXForwardOutright(q[i], "MID"), 1e-15) << i;
        EXPECT_NEAR(adjustment[i], 1.0, 1e-12) << i;
    }
}

// A swap that started before its reference date has past schedule dates: it is built on the
// pillars from the reference date on.
TEST(XCurrencySwapCollateral, StartedSwapBuilds) {
    const kez::Date ref = ymd(2025, 5, 20);
    const auto collateral = boost::make_shared<kez::FXForwardPointsCurve>(fxPoints(ref, kX));
    const std::map<kez::Date, double> fixings = {{ymd(2025, 1, 15), 0.01}, {ymd(2025, 4, 15), 0.01}};
    const XCurrencySwap swap(ref, kXccyStart, kXccyEnd, kN, fixedTemplate(0.04, 0.03, ref),
                             floatingTemplate(0.0, 0.01, 0.01, collateral, true, 0, ref, fixings), 1, kX, true, true,
                             0.0);
    const std::vector<kez::Date>& pillars = swap.m_termAdjustedDiscountCurve->m_dates;
    EXPECT_EQ(pillars.front(), ref);
    const std::vector<double> adjustment = swap.LegAdjustmentFactors(false);
    const std::vector<kez::Date> q = xccyQuarterEnds();
    EXPECT_NEAR(adjustment.back(), kX / collateral->FXForwardOutright(q.back(), "MID"), 1e-12);
    EXPECT_TRUE(std::isfinite(XCurrencySwap(swap).NPV(false)));
}

// Per-period rates: the FX rate, then the final rate for the last period; the inverse for the
// term leg in base currency; 1 where no conversion is asked.
TEST(XCurrencySwapLegs, PerPeriodConversionWithoutACurve) {
    const XCurrencySwap swap = fixedFixed(0.04, 0.02, 1.3);
    const std::size_t n = xccyQuarterEnds().size();
    const std::vector<double> toTerm = swap.LegFxRates(true, true);
    ASSERT_EQ(toTerm.size(), n);
    for (std::size_t i = 0; i + 1 < n; ++i) EXPECT_EQ(toTerm[i], kX);
    EXPECT_EQ(toTerm.back(), 1.3);
    const std::vector<double> toBase = swap.LegFxRates(false, false);
    EXPECT_DOUBLE_EQ(toBase.front(), 1.0 / kX);
    EXPECT_DOUBLE_EQ(toBase.back(), 1.0 / 1.3);
    EXPECT_EQ(swap.LegFxRates(true, false), std::vector<double>(n, 1.0));
    EXPECT_EQ(swap.LegFxRates(false, true), std::vector<double>(n, 1.0));

    const std::vector<double> pv = swap.m_pricedBaseLeg->PVs();
    const std::vector<double> converted = swap.LegPVs(true, true);
    for (std::size_t i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(converted[i], pv[i] * toTerm[i]);
    EXPECT_EQ(swap.LegPVs(false, true), swap.m_pricedTermLeg->PVs());
    EXPECT_DOUBLE_EQ(swap.LegCumPVs(true, true).back(), swap.m_pricedBaseLeg->CumPVs().back() * 1.3);
    EXPECT_DOUBLE_EQ(swap.LegPayments(false, false)[2], swap.m_pricedTermLeg->Payments()[2] / kX);

    // Eight interest payments against nine payment dates: they take the last eight rates.
    const std::vector<double> interest = swap.LegInterestPayments(true, true);
    const std::vector<double> raw = swap.m_pricedBaseLeg->InterestPayments();
    ASSERT_EQ(interest.size(), n - 1);
    EXPECT_DOUBLE_EQ(interest.front(), raw.front() * kX);
    EXPECT_DOUBLE_EQ(interest.back(), raw.back() * 1.3);

    // Cash flows dated on the maturity date take the final rate, the others the FX rate.
    const std::vector<double> cf = swap.m_pricedBaseLeg->CFs();
    const std::vector<kez::Date> cfDates = swap.m_pricedBaseLeg->CFDates();
    const std::vector<double> cfTerm = swap.LegCFs(true, true);
    ASSERT_EQ(cfTerm.size(), cf.size());
    for (std::size_t i = 0; i < cf.size(); ++i)
        EXPECT_DOUBLE_EQ(cfTerm[i], cf[i] * (cfDates[i] == kXccyEnd ? 1.3 : kX)) << i;
    EXPECT_DOUBLE_EQ(swap.LegCFs(false, false).back(), swap.m_pricedTermLeg->CFs().back() / 1.3);

    // Totals at the one rate.
    EXPECT_DOUBLE_EQ(swap.LegCumCF(true, true), swap.m_pricedBaseLeg->CumCF() * kX);
    EXPECT_DOUBLE_EQ(swap.LegPremium(false, false), swap.m_pricedTermLeg->Premium() / kX);
    EXPECT_DOUBLE_EQ(swap.LegMarketValue(false, true), swap.m_pricedTermLeg->CumPV());
    EXPECT_EQ(swap.LegPaymentDates(true), xccyQuarterEnds());
    EXPECT_EQ(swap.LegAccrDays(false).size(), n - 1);
    EXPECT_EQ(swap.LegNotionals(false).front(), kN * kX);
}

TEST(XCurrencySwapLegs, PerPeriodConversionOnTheForwardCurve) {
    const kez::FXForwardPointsCurve fx = fxPoints(kXccyRef, kX);
    const XCurrencySwap swap(kXccyRef, kXccyStart, kXccyEnd, kN, fixedTemplate(0.04, 0.03),
                             fixedTemplate(0.02, 0.01), 1, kX, fx, true, true);
    const std::vector<kez::Date> q = xccyQuarterEnds();
    const std::vector<double> toTerm = swap.LegFxRates(true, true);
    const std::vector<double> toBase = swap.LegFxRates(false, false);
    for (std::size_t i = 0; i < q.size(); ++i) {
        EXPECT_DOUBLE_EQ(toTerm[i], fx.FXForwardOutright(q[i], "MID")) << i;
        EXPECT_DOUBLE_EQ(toBase[i], 1.0 / fx.FXForwardOutright(q[i], "MID")) << i;
    }
    const std::vector<double> cf = swap.LegCFs(true, true);
    EXPECT_DOUBLE_EQ(cf.front(), swap.m_pricedBaseLeg->CFs().front() * fx.FXForwardOutright(q.front(), "MID"));
}

// Vectors that do not line up raise instead of reading past an end.
TEST(XCurrencySwapLegs, MismatchedVectorsRaise) {
    XCurrencySwap swap = fixedFixed();
    kez::FixedLeg& base = *swap.m_pricedBaseLeg->fixedLeg;
    base.m_presentValues.pop_back();
    EXPECT_EQ(errorMessage([&] { swap.LegPVs(true, true); }), "PV & FXRates size not same!");
    EXPECT_EQ(errorMessage([&] { swap.LegCumPVs(true, false); }), "CumPVs & FXRates size not same!");
    EXPECT_NE(errorWhat([&] { swap.LegPVs(true, true); }).find("kez::XCurrencySwap::LegPVs"), std::string::npos);
    base.m_payments.push_back(1.0);
    EXPECT_EQ(errorMessage([&] { swap.LegPayments(true, true); }), "Payments & FXRates size not same!");
    base.m_cfDates.pop_back();
    EXPECT_EQ(errorMessage([&] { swap.LegCFs(true, true); }), "CFs & CFDates size not same!");
    base.m_accrualYearFractions.insert(base.m_accrualYearFractions.end(), 2, 0.25);
    base.m_accrualRates.insert(base.m_accrualRates.end(), 2, 0.04);
    EXPECT_EQ(errorMessage([&] { swap.LegInterestPayments(true, true); }),
              "InterestPayments size exceeds payment FXRates!");
}

} // namespace

}  // namespace x_currency_swap_test
}  // namespace
