#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace basis_swap_test {

using namespace kez_test;
using kez::BasisSwap;
using kez::YieldCurvePtr;

namespace {

const kez::Date kStart = ymd(2025, 1, 15);

// Mirror legs on one curve cancel; a base margin m costs m N sum(tau_i DF_i) on the base
// (paying) leg, which is what the fair margin must offset.
TEST(BasisSwapPrice, MarginCostsTheBaseAnnuityAndFairMarginZeroesThePrice) {
    for (const double z : {0.03, -0.005}) {
        SCOPED_TRACE(z);
        const YieldCurvePtr c = flatCurvePtr(kStart, z);
        BasisTerms terms;
        BasisSwap flat = terms.build();
        EXPECT_NEAR(flat.Price(c, c, c, c), 0.0, 1e-6);

        terms.baseMargin = 0.0025;
        BasisSwap margined = terms.build();
        const double annuity = flatAnnuity(z, plainQuarterEnds());
        EXPECT_NEAR(margined.Price(c, c, c, c), -0.0025 * 1e6 * annuity, 1e-6);
        EXPECT_NEAR(margined.BaseLegPrice(c, c) + margined.TermLegPrice(c, c), margined.Price(c, c, c, c), 1e-8);
        EXPECT_DOUBLE_EQ(margined.Quote(), 0.0025);
    }
}

// The term leg projected on a higher curve is worth more; the fair base margin makes up for it.
TEST(BasisSwapPrice, FairMarginRepricesToZeroAcrossCurvesAndFrequencies) {
    const YieldCurvePtr low = flatCurvePtr(kStart, 0.02);
    const YieldCurvePtr high = flatCurvePtr(kStart, 0.025);
    BasisTerms terms;
    terms.baseFrequency = kez::Semiannual;
    BasisSwap swap = terms.build();
    const double fair = swap.FairValue(low, low, high, low, 1.0);
    // Roughly the spread of the two curves.
    EXPECT_NEAR(fair, 0.005, 5e-4);
    // After the fair value the base leg's period rates read 1.0 (the annuity was its last value).
    for (double r : swap.m_baseLeg->m_computedRates) EXPECT_DOUBLE_EQ(r, 1.0);
    terms.baseMargin = fair;
    BasisSwap atFair = terms.build();
    EXPECT_NEAR(atFair.Price(low, low, high, low), 0.0, 1e-6);
}

TEST(BasisSwapPrice, FailuresBecomePlainTexts) {
    BasisSwap swap = BasisTerms().build();
    const YieldCurvePtr c = flatCurvePtr(kStart, 0.03);
    EXPECT_EQ(thrownText([&] { swap.Price(c, c, c, YieldCurvePtr()); }),
              "Error: single currency basis swap could not be priced");
    EXPECT_EQ(thrownText([&] { swap.PriceOnOwnCurves(); }),
              "Error: basis swap could not be priced (missing cached curves? use the RateConvention-based constructor)");
    EXPECT_EQ(thrownText([&] { swap.BaseLegPrice(); }), "Error: basis swap base leg could not be priced");
    EXPECT_EQ(thrownText([&] { swap.TermLegPrice(); }), "Error: basis swap term leg could not be priced");
    swap.SetAttribute("yc_baseest", "A");
    swap.SetAttribute("yc_basedisc", "A");
    swap.SetAttribute("yc_termest", "A");
    EXPECT_EQ(thrownText([&] { swap.Price(kez::PriceableObject::CurveSet()); }),
              "Error: Not all required valuation curves have been set for basis swap object");
    BasisSwap unset = BasisTerms().build();
    EXPECT_EQ(thrownText([&] { unset.CashFlows(kez::PriceableObject::CurveSet()); }),
              "Error: Not all required valuation curves have been set for basis swap object");
    // The own-curve price works once the four curves are set.
    swap.m_baseEstimationCurve = swap.m_baseDiscountCurve = swap.m_termEstimationCurve = swap.m_termDiscountCurve = c;
    EXPECT_NEAR(swap.PriceOnOwnCurves(), 0.0, 1e-6);
}

// Quarterly term flows against semiannual base flows: one row per distinct date (the start date
// carries the legs' empty first rows), the base cell 0 on the off quarters. Forwards are
// continuously compounded, so on a flat curve z every coupon is N z days / 365, and the base
// coupon of a half year equals the two term coupons in it.
TEST(BasisSwapCashFlows, OneRowPerDistinctDate) {
    BasisTerms terms;
    terms.baseFrequency = kez::Semiannual;
    BasisSwap swap = terms.build();
    swap.SetAttribute("currency", "EUR");
    const YieldCurvePtr c = flatCurvePtr(kStart, 0.03);
    const kez::CashFlowTable t = swap.CashFlows(c, c);
    const std::vector<kez::Date> q = plainQuarterEnds();
    ASSERT_EQ(t.rows.size(), q.size() + 1);
    EXPECT_EQ(t.rows[0][0].first, "CashFlows");
    EXPECT_EQ(t.rows[0][1].first, "EUR_BASE");
    EXPECT_EQ(t.rows[0][2].first, "EUR_TERM");
    for (std::size_t i = 1; i < t.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.rows[i][0].second, q[i - 1].SerialNumber());
        if (i == 1) continue;
        // Each period pays the flat continuous curve's growth over it, e^(z n/365) - 1.
        EXPECT_NEAR(t.rows[i][2].second, 1e6 * std::expm1(0.03 * (q[i - 1] - q[i - 2]) / 365.0), 1e-6);
        if (i % 2 == 1)
            EXPECT_NEAR(t.rows[i][1].second, -1e6 * std::expm1(0.03 * (q[i - 1] - q[i - 3]) / 365.0), 1e-6);
        else EXPECT_EQ(t.rows[i][1].second, 0.0);
    }
}

TEST(BasisSwapDates, NextPaymentAndLastRelevantDate) {
    BasisTerms terms;
    terms.settlement = ymd(2025, 4, 15); // a payment date: the next one follows it
    BasisSwap swap = terms.build();
    EXPECT_EQ(swap.NextPaymentDate(0), ymd(2025, 7, 15));
    EXPECT_EQ(swap.NextPaymentDate(1), ymd(2025, 7, 15));
    terms.settlement = ymd(2027, 2, 1);
    EXPECT_EQ(terms.build().NextPaymentDate(0), ymd(2027, 1, 15));
    EXPECT_EQ(errorMessage([&] { swap.NextPaymentDate(2); }), "Leg Index is invalid, must be 0 or 1.");
    EXPECT_EQ(errorMessage([&] { swap.NextPayment(-1, kStart); }), "Leg Index is invalid, must be 0 or 1.");
    terms.settlement = kez::Date();
    BasisSwap unsettled = terms.build();
    EXPECT_TRUE(unsettled.m_bValueAtRefDate);
    EXPECT_EQ(errorMessage([&] { unsettled.NextPaymentDate(0); }), "Swap need a settlement date");

    EXPECT_EQ(swap.LastRelevantDate(false, false, false, true), ymd(2027, 1, 15));
    EXPECT_GE(swap.LastRelevantDate(true, false, false, false), ymd(2027, 1, 15));
    const kez::Error e = errorOf([&] { swap.LastRelevantDate(false, false, false, false); });
    EXPECT_EQ(e.message(),
              "Can't retreive a last relevant date for basis swap if no curve is being bootstrapped.");
    EXPECT_NE(std::string(e.what()).find("kez::BasisSwap::LastRelevantDate"), std::string::npos);
}

TEST(BasisSwapConstruction, OneDateScheduleAndCalibrationAnswers) {
    BasisTerms terms;
    terms.end = terms.start;
    EXPECT_NE(thrownText([&] { terms.build(); }), nothingThrown);

    BasisSwap swap = BasisTerms().build();
    EXPECT_EQ(swap.RiskType(), "BS01");
    EXPECT_EQ(swap.className(true), "BasisSwap");
    EXPECT_EQ(swap.className(false), "class kez::BasisSwap");
    EXPECT_DOUBLE_EQ(swap.Notional(), 1e6);
    EXPECT_EQ(swap.StartDate(), kStart);
    EXPECT_EQ(swap.EndDate(), ymd(2027, 1, 15));
    EXPECT_EQ(swap.m_baseLeg->m_payReceiveType, -1);
    EXPECT_EQ(swap.m_termLeg->m_payReceiveType, 1);
    EXPECT_EQ(thrownText([&] { swap.yield(); }), "not implemented");

    // A clone owns its legs: quoting it leaves the source alone.
    std::unique_ptr<BasisSwap> clone(swap.Clone());
    clone->Quote(0.01);
    EXPECT_DOUBLE_EQ(clone->Quote(), 0.01);
    EXPECT_DOUBLE_EQ(swap.Quote(), 0.0);
    // The compounding frequency reaches the base leg only.
    BasisTerms compounded;
    compounded.baseCompounding = 2;
    BasisSwap c = compounded.build();
    EXPECT_EQ(c.m_baseLeg->m_compoundingFrequency, 2);
    EXPECT_EQ(c.m_termLeg->m_compoundingFrequency, 0);
}

} // namespace

namespace {

// Legs from conventions with simple forwards on one curve: the margin of the paying base leg
// costs m N sum tau_i DF_i; the own-curve price reads the four kept curves.
TEST(BasisSwapConventions, MarginCostsTheAnnuityOnOwnCurves) {
    const double z = 0.03;
    const YieldCurvePtr c = flatCurvePtr(kStart, z);
    const auto cal = boost::make_shared<kez::Calendar>();
    const kez::RateConvention conv = plainConvention();
    BasisSwap swap(kStart, kStart, ymd(2027, 1, 15), conv, conv, c, c, c, c, cal, 1e6, 0.001, 0.0, -1, nullptr, {},
                   {});
    EXPECT_EQ(swap.m_baseLeg->m_payReceiveType, -1);
    EXPECT_EQ(swap.m_termLeg->m_payReceiveType, 1);
    EXPECT_FALSE(swap.m_bValueAtRefDate);
    EXPECT_NEAR(swap.PriceOnOwnCurves(), -0.001 * 1e6 * flatAnnuity(z, plainQuarterEnds()), 1e-6);

    BasisSwap byTenor(kStart, kStart, kez::Period("2Y"), conv, conv, c, c, c, c, cal, 1e6, 0.001, 0.0, 1, nullptr,
                      {}, {});
    EXPECT_EQ(byTenor.EndDate(), ymd(2027, 1, 15));
    EXPECT_EQ(byTenor.Tenor().text(), kez::Period("2Y").text());
    EXPECT_NEAR(byTenor.PriceOnOwnCurves(), 0.001 * 1e6 * flatAnnuity(z, plainQuarterEnds()), 1e-6);
    EXPECT_NE(errorMessage([&] {
                  BasisSwap(kStart, kStart, ymd(2027, 1, 15), conv, conv, c, nullptr, c, c, cal, 1e6, 0.0, 0.0, -1,
                            nullptr, {}, {});
              }),
              nothingThrown);
}

} // namespace

}  // namespace basis_swap_test
}  // namespace
