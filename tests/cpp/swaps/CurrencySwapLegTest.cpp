#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "kez/swaps/CurrencySwapLeg.hpp"
#include "support/Expect.hpp"
#include "swaps/SwapFixtures.hpp"
#include "swaps/XccyFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace currency_swap_leg_test {

using namespace kez_test;
using kez::CurrencySwapLeg;

namespace {

// The next business day n days on, weekends only.
kez::Date addWeekdays(kez::Date d, int n) {
    while (n > 0) {
        d = d + 1;
        const int w = d.Weekday();
        if (w != 1 && w != 7) --n;
    }
    return d;
}

double sumOf(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

TEST(CurrencySwapLegTemplate, AnswersNothingUntilBuilt) {
    const CurrencySwapLeg fixed = fixedTemplate(0.04, 0.03);
    const CurrencySwapLeg floating = floatingTemplate(0.001, 0.03, 0.03);
    for (const CurrencySwapLeg* leg : {&fixed, &floating}) {
        EXPECT_FALSE(leg->IsFullLeg());
        EXPECT_TRUE(leg->referenceDate.IsNull());
        EXPECT_EQ(leg->notional, 0.0);
        for (double v : {leg->NPV(), leg->Annuity(), leg->Duration(), leg->Premium(), leg->CumPV(), leg->CumCF(),
                         leg->PV01(), leg->MDuration(), leg->Accrued()})
            EXPECT_EQ(v, 0.0);
        EXPECT_TRUE(leg->PaymentDates().empty());
        EXPECT_TRUE(leg->DiscountFactors().empty());
        EXPECT_TRUE(leg->PVs().empty());
        EXPECT_TRUE(leg->CumPVs().empty());
        EXPECT_TRUE(leg->AccrYearFrac().empty());
        EXPECT_TRUE(leg->CFs().empty());
        EXPECT_TRUE(leg->CFDates().empty());
        EXPECT_TRUE(leg->InterestPayments().empty());
        EXPECT_TRUE(leg->QuoteDates().empty());
        EXPECT_TRUE(leg->ResetRates().empty());
    }
    EXPECT_FALSE(fixed.IsFloatingLeg());
    EXPECT_TRUE(floating.IsFloatingLeg());
    // A fixed template discounts and estimates on the one curve it is given.
    EXPECT_NEAR(fixed.fixedTerms.estimationCurve.DiscountFactor(kXccyEnd), flatDf(0.03, kXccyRef, kXccyEnd), 1e-12);
}

// Convention fields fill what the caller leaves open: -1 takes the convention's frequency, an
// unset payment or reset day count falls back to the leg's day count.
TEST(CurrencySwapLegTemplate, FixedTermsFromAConvention) {
    kez::RateConvention c = plainConvention();
    c.fixedFrequency = kez::Semiannual;
    c.fixedDayCount = kez::DayCounter(kez::DayCounter::Thirty360);
    c.fixedPaymentDayCount = kez::DayCounter(kez::DayCounter::NONE);
    c.fixedResetDayCount = kez::DayCounter(kez::DayCounter::Act360);
    c.fixedPaymentDateAdjuster = kez::Following;
    c.fixedResetDateAdjuster = kez::Preceding;
    const CurrencySwapLeg leg(0.02, c, flatCurve(kXccyRef, 0.03), kez::Calendar(), -1, true);
    EXPECT_EQ(leg.fixedTerms.paymentFrequency, kez::Semiannual);
    EXPECT_EQ(leg.fixedTerms.accrualFrequency, kez::Semiannual);
    EXPECT_EQ(leg.fixedTerms.paymentDayCounter.convention(), kez::DayCounter::Thirty360);
    EXPECT_EQ(leg.paymentDayCounter.convention(), kez::DayCounter::Thirty360);
    EXPECT_EQ(leg.fixedTerms.accrualDayCounter.convention(), kez::DayCounter::Act360);
    EXPECT_EQ(leg.fixedTerms.paymentAdjuster, kez::Following);
    EXPECT_EQ(leg.fixedTerms.accrualAdjuster, kez::Preceding);
    EXPECT_TRUE(leg.fixedTerms.flag);
    EXPECT_EQ(CurrencySwapLeg(0.02, c, flatCurve(kXccyRef, 0.03), kez::Calendar(), 1, false).fixedTerms.paymentFrequency,
              kez::Annual);
    EXPECT_EQ(thrownText([] { CurrencySwapLeg(0.02, "NOSUCH", flatCurve(kXccyRef, 0.03), kez::Calendar(), -1, false); }),
              "Unknown RateConvention: NOSUCH");
}

struct FloatingConventionCase {
    kez::Frequency fixingFrequency;
    int frequency;
    int floatPaymentLag;
    kez::Frequency expectedPayment;
    kez::Frequency expectedReset;
    int expectedLag;
};

class FloatingConvention : public ::testing::TestWithParam<FloatingConventionCase> {};

TEST_P(FloatingConvention, DerivesFrequenciesAndLag) {
    const FloatingConventionCase& k = GetParam();
    kez::RateConvention c = plainConvention();
    c.floatFrequency = kez::Quarterly;
    c.fixingFrequency = k.fixingFrequency;
    c.floatPaymentLag = k.floatPaymentLag;
    c.swapStartLag = 2;
    c.marginBps = 5.0;
    const CurrencySwapLeg leg(c, flatCurve(kXccyRef, 0.03), flatCurve(kXccyRef, 0.02), kez::Calendar(), {},
                              k.frequency, 0.001, false, nullptr, false, kez::Calendar());
    EXPECT_EQ(leg.floatingTerms.paymentFrequency, k.expectedPayment);
    EXPECT_EQ(leg.floatingTerms.accrualFrequency, k.expectedPayment);
    EXPECT_EQ(leg.floatingTerms.resetFrequency, k.expectedReset);
    EXPECT_EQ(leg.floatingTerms.paymentLag, k.expectedLag);
    // The convention's 5 bp on top of the leg's decimal 0.001.
    EXPECT_DOUBLE_EQ(leg.floatingTerms.margin, 0.0015);
    EXPECT_FALSE(leg.floatingTerms.collateralFlag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatingConvention,
    ::testing::Values(FloatingConventionCase{kez::NoFrequency, -1, -1, kez::Quarterly, kez::Quarterly, 2},
                      FloatingConventionCase{kez::NoFrequency, 2, 1, kez::Semiannual, kez::Semiannual, 1},
                      FloatingConventionCase{kez::Monthly, -1, 0, kez::Quarterly, kez::Monthly, 0}));

// The override calendar pays only when it names a market; hand-added holidays name none.
TEST(CurrencySwapLegTemplate, OverrideCalendarNeedsARealCentre) {
    kez::Calendar given;
    given.SetHolidays("GIV", {ymd(2025, 3, 3)});
    kez::Calendar added;
    added.AddHolidays({ymd(2025, 3, 4)});
    kez::Calendar market;
    market.SetHolidays("MKT", {ymd(2025, 3, 5)});
    const kez::RateConvention c = plainConvention();
    const auto payOn = [&](const kez::Calendar& override) {
        return CurrencySwapLeg(c, flatCurve(kXccyRef, 0.03), flatCurve(kXccyRef, 0.03), given, {}, -1, 0.0, false,
                               nullptr, true, override)
            .floatingTerms.paymentCalendar.CentreCodes();
    };
    EXPECT_EQ(payOn(added), given.CentreCodes());
    EXPECT_EQ(payOn(kez::Calendar()), given.CentreCodes());
    EXPECT_EQ(payOn(market), market.CentreCodes());
    EXPECT_EQ(thrownText([&] {
                  CurrencySwapLeg("NOSUCH", flatCurve(kXccyRef, 0.03), flatCurve(kXccyRef, 0.03), given, {}, -1, 0.0,
                                  false, nullptr, true, market);
              }),
              "Unknown RateConvention: NOSUCH");
}

// A receiving fixed leg exchanging both principals, priced by hand on the flat curve.
TEST(CurrencySwapLegFull, FixedLegValuesByHand) {
    const double N = 1e6, c = 0.04, z = 0.03;
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    const kez::YieldCurve curve = flatCurve(kXccyRef, z);
    const CurrencySwapLeg leg(kXccyRef, kXccyStart, kXccyEnd, kez::Date(), 1, N, c, curve, curve, kez::Calendar(),
                              kez::Quarterly, kez::ModifiedFollowing, dc, kez::Quarterly, kez::ModifiedFollowing, dc,
                              true, true);
    ASSERT_TRUE(leg.IsFullLeg());
    const std::vector<kez::Date> q = xccyQuarterEnds();
    std::vector<double> pv = {-N * flatDf(z, kXccyRef, q[0])};
    double annuity = 0.0;
    for (std::size_t i = 1; i < q.size(); ++i) {
        const double tau = act365(q[i - 1], q[i]), df = flatDf(z, kXccyRef, q[i]);
        pv.push_back(N * c * tau * df + (i + 1 == q.size() ? N * df : 0.0));
        annuity += tau * N * df;
    }
    ASSERT_EQ(leg.PaymentDates(), q);
    const std::vector<double> legPv = leg.PVs();
    ASSERT_EQ(legPv.size(), pv.size());
    for (std::size_t i = 0; i < pv.size(); ++i) EXPECT_NEAR(legPv[i], pv[i], 1e-6) << i;
    EXPECT_NEAR(leg.NPV(), sumOf(pv), 1e-6);
    EXPECT_DOUBLE_EQ(leg.NPV(), leg.CumPV());
    EXPECT_NEAR(leg.CumPVs().back(), sumOf(pv), 1e-6);
    EXPECT_NEAR(leg.CumPVs()[1], pv[0] + pv[1], 1e-6);
    // The exchange row ahead of the first period shifts the factors by one.
    EXPECT_NEAR(leg.Annuity(), annuity, 1e-6);
    EXPECT_NEAR(leg.Premium(), 100.0 * sumOf(pv) / N, 1e-9);
    // Flows: the principal out, eight coupons, the principal back.
    EXPECT_NEAR(leg.CumCF(), N * c * act365(q.front(), q.back()), 1e-6);
    EXPECT_NEAR(leg.PaymentDateYearFracs()[1], act365(kXccyRef, q[1]), 1e-15);

    // Duration from the start date; the discounted final principal counts once more in the last
    // weight and in the denominator.
    const double G = sumOf(pv) + N * flatDf(z, kXccyRef, q.back());
    double D = 0.0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const double w = pv[i] + (i + 1 == q.size() ? N * flatDf(z, kXccyRef, q.back()) : 0.0);
        D += act365(kXccyStart, q[i]) * w / G;
    }
    EXPECT_NEAR(leg.Duration(), D, 1e-12);
    EXPECT_EQ(leg.MDuration(), 0.0);
    EXPECT_EQ(leg.QuoteDates().size(), 0u);
}

// A floating leg paying two business days late: the start-date exchange stays put, every other
// payment moves and is discounted at its lagged date.
TEST(CurrencySwapLegFull, PaymentLagMovesPaymentsAndDiscounting) {
    const double z = 0.03;
    const kez::CurrencySwapLegPtr leg = kez::XCurrencySwap::BuildLeg(
        kXccyRef, kXccyStart, kXccyEnd, kez::Date(), 1e6, 1, floatingTemplate(0.0, z, z, nullptr, true, 2), true,
        true, nullptr);
    ASSERT_EQ(leg->floatingTerms.paymentLag, 2);
    const std::vector<kez::Date> q = xccyQuarterEnds();
    const std::vector<kez::Date> dates = leg->PaymentDates();
    ASSERT_EQ(dates.size(), q.size());
    EXPECT_EQ(dates[0], q[0]);
    for (std::size_t i = 1; i < q.size(); ++i) EXPECT_EQ(dates[i], addWeekdays(q[i], 2)) << i;
    EXPECT_EQ(dates[4], ymd(2026, 1, 19)); // Thursday + 2 business days
    const std::vector<double> df = leg->DiscountFactors();
    const std::vector<double> pv = leg->PVs();
    const std::vector<double> payments = leg->Payments();
    for (std::size_t i = 0; i < q.size(); ++i) {
        EXPECT_NEAR(df[i], flatDf(z, kXccyRef, dates[i]), 1e-12) << i;
        EXPECT_NEAR(pv[i], df[i] * payments[i], 1e-9) << i;
    }
    EXPECT_NEAR(leg->NPV(), sumOf(pv), 1e-9);
    // The leg's own present values stay unlagged.
    EXPECT_NE(leg->NPV(), leg->CumPV());

    // Without a lag the leg's own rows come back as they stand.
    const kez::CurrencySwapLegPtr plain = kez::XCurrencySwap::BuildLeg(
        kXccyRef, kXccyStart, kXccyEnd, kez::Date(), 1e6, 1, floatingTemplate(0.0, z, z), true, true, nullptr);
    EXPECT_EQ(plain->PaymentDates(), plain->floatingLeg->m_paymentDates);
    EXPECT_EQ(plain->DiscountFactors(), plain->floatingLeg->m_discountFactors);
    EXPECT_DOUBLE_EQ(plain->NPV(), plain->CumPV());
    EXPECT_EQ(plain->QuoteDates(), plain->floatingLeg->m_resetFixingDates);
}

// A payment the leg itself no longer discounts stays at 0 even when the lag moves it past the
// reference date; one the lag leaves on or before it is worth 0 as well.
TEST(CurrencySwapLegFull, PaidFlowsAreWorthNothing) {
    const kez::Date ref = ymd(2025, 4, 15);
    const kez::Date start = ymd(2025, 1, 15);
    const std::map<kez::Date, double> fixings = {{start, 0.03}, {ymd(2025, 4, 15), 0.03}};
    const kez::CurrencySwapLegPtr leg = kez::XCurrencySwap::BuildLeg(
        ref, start, kXccyEnd, kez::Date(), 1e6, 1, floatingTemplate(0.0, 0.03, 0.03, nullptr, true, 2, ref, fixings),
        false, true, nullptr);
    const std::vector<kez::Date> dates = leg->PaymentDates();
    ASSERT_EQ(dates.front(), ymd(2025, 4, 17));
    EXPECT_EQ(leg->floatingLeg->m_discountFactors.front(), 0.0);
    EXPECT_EQ(leg->DiscountFactors().front(), 0.0);
    EXPECT_EQ(leg->PVs().front(), 0.0);
    EXPECT_NEAR(leg->DiscountFactors()[1], flatDf(0.03, ref, dates[1]), 1e-12);
}

} // namespace

}  // namespace currency_swap_leg_test
}  // namespace
