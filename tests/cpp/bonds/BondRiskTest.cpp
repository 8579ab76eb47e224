#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "CreditFixtures.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bond_risk_test {

using namespace kez;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::flatCredit;
using kez_test::flatDiscount;

namespace {

const Date kSettle(15, 3, 2025);
const Date kMaturity(15, 6, 2030);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

FixedRateBondPtr shortForm(Frequency f = Semiannual) {
    return boost::make_shared<FixedRateBond>(boost::make_shared<Calendar>(), kSettle, kMaturity, f, 0.04,
                                             DayCounter(DayCounter::ActActICMA));
}

FixedRateBondPtr chn(const Date& settle = kSettle, double coupon = 0.04, Frequency f = Semiannual) {
    return boost::make_shared<FixedRateBond>(settle, kMaturity, f, coupon, INTEREST, Date(), 100.0,
                                             DayCounter(DayCounter::Act365Fixed));
}

// The coupon dates of these terms, unadjusted: 15 June and 15 December up to the maturity (only
// 15 June for an annual bond).
std::vector<Date> couponDates(Frequency f) {
    std::vector<Date> out;
    for (int y = 2025; y <= 2030; ++y) {
        out.push_back(Date(15, 6, y));
        if (f == Semiannual && y < 2030) out.push_back(Date(15, 12, y));
    }
    return out;
}

// The CHN dirty price of a 4 % bond with k coupons left, the first a fraction w of a period away.
double chnDirty(double y, double w, int k, double f = 2.0) {
    const double q = 1.0 / (1.0 + y / f), c = 4.0 / f;
    double p = 0.0;
    for (int i = 0; i < k; ++i)
        p += c * std::pow(q, w + i);
    return p + 100.0 * std::pow(q, w + k - 1);
}

// What the semiannual CHN bond pays on each coupon date when priced on a curve: the regular coupon,
// 4 % of 100 over two, whatever the period's days (as its price from a yield counts it); the last
// flow adds the redemption.
std::vector<double> chnFlows(const std::vector<Date>& dates) {
    std::vector<double> out(dates.size(), 2.0);
    out.back() += 100.0;
    return out;
}

double bisect(const std::function<double(double)>& g, double a, double b) {
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b);
        (g(a) * g(m) <= 0.0 ? b : a) = m;
    }
    return 0.5 * (a + b);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Spreads and credit measures

struct ZSpreadCase {
    Frequency frequency;
    double w; // fraction of the first period still to run
    int coupons;
};

class ZSpreadByFrequency : public ::testing::TestWithParam<ZSpreadCase> {};

// Every flow discounts at (1 + (r + s)/f)^(f t), t in days / 365 from settlement: solved here by
// bisection on the unadjusted coupon dates for the CHN price at 4 %.
TEST_P(ZSpreadByFrequency, DiscountsEveryFlowWithTheCouponCompounding) {
    const ZSpreadCase k = GetParam();
    const double f = static_cast<double>(k.frequency);
    auto bond = chn(kSettle, 0.04, k.frequency);
    const double target = chnDirty(0.04, k.w, k.coupons, f);
    ASSERT_NEAR(bond->dirtyPriceFromYieldCHN(0.04, true, 0, true), target, 1e-9);
    const std::vector<Date> dates = couponDates(k.frequency);
    const auto value = [&](double s) {
        double v = 0.0, t = 0.0;
        for (const Date& d : dates) {
            t = static_cast<double>(d - kSettle) / 365.0;
            v += 100.0 * 0.04 / f * std::pow(1.0 + (0.03 + s) / f, -f * t);
        }
        return v + 100.0 * std::pow(1.0 + (0.03 + s) / f, -f * t) - target;
    };
    const double expected = bisect(value, -0.5, 0.5);
    EXPECT_NEAR(bond->ZSpread(0.04, flatDiscount(kSettle, 0.03)), expected, 1e-9);
    EXPECT_NEAR(bond->OAS(0.04, flatDiscount(kSettle, 0.03), 0.0, 0), expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Bonds, ZSpreadByFrequency,
                         ::testing::Values(ZSpreadCase{Semiannual, 92.0 / 182.0, 11},
                                           ZSpreadCase{Annual, 92.0 / 365.0, 6}));

TEST(BondSpreads, ZSpreadOfTheChnBondAndItsRefusals) {
    auto bond = chn();
    const auto curve = flatDiscount(kSettle, 0.03);
    EXPECT_NEAR(bond->ZSpread(0.04, curve), 0.0099841492, 1e-10);
    // Without a curve nothing is solved and the last target stays.
    const double target = bond->m_spreadTargetPrice;
    EXPECT_EQ(bond->ZSpread(0.05, YieldCurvePtr()), 0.0);
    EXPECT_EQ(bond->m_spreadTargetPrice, target);
    EXPECT_NE(errorMessage([&] { bond->ZSpread(kNaN, curve); }).find("ZSpread: the yield"), std::string::npos);
    EXPECT_EQ(chn(Date(16, 6, 2030))->ZSpread(0.04, curve), 0.0);
}

TEST(BondSpreads, ClosedFormDurationIsTheHandSummedModifiedDuration) {
    auto bond = shortForm();
    const double w = 92.0 / 182.0, q = 1.0 / 1.02;
    double value = 0.0, weighted = 0.0;
    for (int i = 0; i < 11; ++i) {
        const double flow = 2.0 + (i == 10 ? 100.0 : 0.0);
        value += flow * std::pow(q, w + i);
        weighted += (w + i) / 2.0 * flow * std::pow(q, w + i);
    }
    const double modified = weighted / value / 1.02;
    const auto curve = flatDiscount(kSettle, 0.03);
    EXPECT_NEAR(bond->OAD(0.04, curve, 0.0, 0.0, 0), 4.65101937, 1e-8);
    EXPECT_NEAR(bond->OAD(0.04, curve, 0.0, 0.0, 0), modified, 1e-10);
    EXPECT_NEAR(bond->OAD(bond->CleanPrice(0.04), 0.0, 0.0, 0), modified, 1e-8);
}

TEST(BondSpreads, OasFromACleanPriceReportsAFailedSolve) {
    auto bond = shortForm();
    EXPECT_NEAR(bond->OAS(bond->CleanPrice(0.035), 0.0, 0), 0.035, 1e-9);
    EXPECT_NE(errorMessage([&] { bond->OAS(kNaN, 0.0, 0); }).find("SimpleYield: the dirty price nan"),
              std::string::npos);
}

TEST(BondSpreads, GSpreadAndCreditMeasures) {
    auto bond = chn();
    const auto curve = flatDiscount(kSettle, 0.03);
    EXPECT_NEAR(bond->GSpread(0.05, curve), 0.05 - curve->ParRate(kMaturity), 1e-15);
    EXPECT_NEAR(bond->ISpread(0.05, curve), 0.05 - curve->ParRate(kMaturity), 1e-15);
    EXPECT_EQ(bond->GSpread(0.05, YieldCurvePtr()), 0.0);

    // A flat hazard h from the settlement date: S(t) = exp(-h t), t in days / 365.
    const double h = 0.02;
    const auto credit = flatCredit(kSettle, h, curve);
    const double T = static_cast<double>(kMaturity - kSettle) / 365.0;
    const double pd = 1.0 - std::exp(-h * T);
    EXPECT_NEAR(bond->DefaultProbability(credit), pd, 1e-10);
    EXPECT_NEAR(bond->ExpectedLoss(credit, 0.4), 0.6 * pd * 100.0, 1e-8);
    EXPECT_EQ(bond->ExpectedLoss(CreditCurvePtr(), 0.4), 0.0);
    // Jump to default: the issue-price yield's dirty price less the recovery, times the one-day
    // default probability.
    const double price = bond->dirtyPriceFromYield(bond->SimpleYield(100.0, true), true, 0, true);
    EXPECT_NEAR(bond->JumpToDefault(credit, 0.4), (price - 40.0) * (1.0 - std::exp(-h / 365.0)), 1e-10);
}

// ---------------------------------------------------------------------------------------------
// Durations, CS01, key rates and FRTB

TEST(BondDurations, CurveDurationsAndEffectiveDuration) {
    auto bond = chn();
    const auto curve = flatDiscount(kSettle, 0.03);
    const double par = curve->ParRate(kMaturity);
    EXPECT_DOUBLE_EQ(bond->Duration(curve), bond->DurationCHN(par));
    EXPECT_DOUBLE_EQ(bond->MDuration(curve), bond->MDurationCHN(par));
    EXPECT_EQ(bond->Duration(YieldCurvePtr()), 0.0);
    // On a flat continuous curve the effective duration is the flows' time-weighted value share.
    double value = 0.0, weighted = 0.0;
    const std::vector<Date> dates = couponDates(Semiannual);
    const std::vector<double> flows = chnFlows(dates);
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double t = static_cast<double>(dates[i] - kSettle) / 365.0;
        const double flow = flows[i];
        value += flow * std::exp(-0.03 * t);
        weighted += t * flow * std::exp(-0.03 * t);
    }
    EXPECT_NEAR(bond->EffectiveDuration(curve, 1e-4), weighted / value, 1e-6);
    EXPECT_EQ(chn(Date(16, 6, 2030))->EffectiveDuration(curve, 1e-4), 0.0);
}

TEST(BondDurations, Cs01ShiftsTheBondCurvesZeroRates) {
    auto bond = chn();
    // A flat 4 % continuous bond curve over a 3 % benchmark: the shifted rates are 4 % +- b on
    // every pillar, read by the rebuilt curve as annual rates over Act360 times.
    const BondCurve bondCurve(kSettle, std::vector<Period>{Period("1Y"), Period("2Y"), Period("5Y"), Period("10Y")},
                              1, 2, Calendar(), DayCounter(DayCounter::Act365Fixed),
                              std::vector<double>(4, 0.04), {}, {});
    auto spread = boost::make_shared<BondSpreadCurve>(*flatDiscount(kSettle, 0.03), kSettle, bondCurve);
    double slope = 0.0;
    const std::vector<Date> dates = couponDates(Semiannual);
    const std::vector<double> flows = chnFlows(dates);
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double t = static_cast<double>(dates[i] - kSettle) / 360.0;
        const double flow = flows[i];
        slope += t * flow * std::pow(1.04, -t - 1.0);
    }
    EXPECT_NEAR(bond->CS01(spread, 1e-4), slope, 1e-5 * slope);
    spread->m_benchmarkCurve.reset();
    EXPECT_EQ(bond->CS01(spread, 1e-4), 0.0);
    EXPECT_EQ(bond->CS01(BondSpreadCurvePtr(), 1e-4), 0.0);
}

TEST(BondDurations, KeyRateDurations) {
    auto bond = chn();
    const auto curve = flatDiscount(kSettle, 0.03);
    const std::vector<Period> five{Period("1Y"), Period("2Y"), Period("3Y"), Period("5Y"), Period("7Y")};
    EXPECT_EQ(errorMessage([&] { bond->KeyRateDuration(*curve, five, true); }),
              "Size of key tenors should greater than 5!");
    std::vector<Period> tenors{Period("6M"), Period("1Y"), Period("2Y"), Period("3Y"), Period("5Y"),
                               Period("7Y"), Period("10Y"), Period("20Y"), Period("30Y"), Period("40Y")};
    const std::vector<double> raw = bond->KeyRateDuration(*curve, tenors, false);
    ASSERT_EQ(raw.size(), 10u);
    // Flows end before the 7Y pillar: the pillars beyond it carry nothing.
    for (std::size_t j = 6; j < raw.size(); ++j)
        EXPECT_NEAR(raw[j], 0.0, 1e-12) << j;
    for (std::size_t j = 0; j < 6; ++j)
        EXPECT_GE(raw[j], 0.0) << j;

    // Normalised: the CHN modified duration of the ActActXTR form of the bond at its curve yield.
    const std::vector<double> krd = bond->KeyRateDuration(*curve, tenors, true);
    FixedRateBond xtr(kSettle, kMaturity, Semiannual, 0.04, INTEREST, Date(), 100.0,
                      DayCounter(DayCounter::ActActXTR));
    const double y = xtr.YieldFromDirtyPriceCHN(xtr.Price(*curve), true);
    double sum = 0.0;
    for (double k : krd)
        sum += k;
    EXPECT_NEAR(sum, xtr.DurationCHN(y) / (1.0 + y / 2.0), 1e-10);
    tenors.resize(6);
    EXPECT_EQ(bond->KeyRateDuration(*curve, tenors, false).size(), 6u);
    EXPECT_TRUE(chn(Date(16, 6, 2030))->KeyRateDuration(*curve, tenors, true).empty());
}

TEST(BondDurations, FrtbGirrDeltasAndCurvature) {
    auto bond = chn();
    const auto curve = flatDiscount(kSettle, 0.03);
    const std::vector<double> deltas = bond->FrtbGirrDeltas(*curve, 1.0);
    ASSERT_EQ(deltas.size(), 10u);
    // The rebuilt curve interpolates its rates linearly, so the ten one-tenor bumps add up to a
    // parallel bump, up to second order.
    const std::vector<Period> tenors{Period("3M"),  Period("6M"),  Period("1Y"),  Period("2Y"),  Period("3Y"),
                                     Period("5Y"),  Period("10Y"), Period("15Y"), Period("20Y"), Period("30Y")};
    const auto rebuilt = [&](double z) {
        return YieldCurve(kSettle, tenors, std::vector<double>(10, z), NoFrequency, -1, 2, *bond->m_calendar,
                          DayCounter(DayCounter::Act360), Date());
    };
    const double p0 = bond->Price(rebuilt(0.03));
    double sum = 0.0;
    for (double d : deltas)
        sum += d;
    EXPECT_NEAR(sum, (bond->Price(rebuilt(0.0301)) - p0) / 1e-4, 0.05);
    for (std::size_t i = 7; i < 10; ++i)
        EXPECT_EQ(deltas[i], 0.0) << i;
    const std::vector<double> doubled = bond->FrtbGirrDeltas(*curve, 2.0);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(doubled[i], 2.0 * deltas[i], 1e-8) << i;

    // Curvature: what a 1.7 % parallel move leaves after its delta part, about half of P'' h².
    const double e = 1e-3;
    const double second = (bond->Price(rebuilt(0.03 + e)) + bond->Price(rebuilt(0.03 - e)) - 2.0 * p0) / (e * e);
    const double expected = 0.5 * second * 0.017 * 0.017;
    for (bool up : {true, false}) {
        const double c = bond->FrtbGirrCurvature(*curve, up, 1.0);
        EXPECT_GT(c, 0.0) << up;
        EXPECT_NEAR(c, expected, 0.15 * expected) << up;
    }
    EXPECT_TRUE(chn(Date(16, 6, 2030))->FrtbGirrDeltas(*curve, 1.0).empty());
    EXPECT_EQ(chn(Date(16, 6, 2030))->FrtbGirrCurvature(*curve, true, 1.0), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Return contribution, forward prices and the par coupon

TEST(BondReturn, ContributionsToAHorizon) {
    auto bond = chn();
    const double p0 = chnDirty(0.04, 92.0 / 182.0, 11);
    const Date horizon(15, 9, 2025);
    // At the horizon the bond has ten coupons left, the first 91 of 183 days away.
    const double atHorizon = chnDirty(0.05, 91.0 / 183.0, 10);
    EXPECT_NEAR(bond->RCRolldown(0.04, 0.05, horizon), atHorizon - p0, 1e-9);
    EXPECT_NEAR(bond->RCConvergence(0.04, horizon), chnDirty(0.04, 91.0 / 183.0, 10) - p0, 1e-9);
    EXPECT_NEAR(bond->RCConvergence(0.04, Date(1, 1, 2031)), 100.0 - p0, 1e-9);
    EXPECT_NEAR(bond->RCMarketMove(0.04, 0.05, horizon), atHorizon - chnDirty(0.04, 91.0 / 183.0, 10), 1e-9);
    EXPECT_EQ(bond->RCMarketMove(0.04, 0.04, kSettle), 0.0);
    EXPECT_EQ(errorMessage([&] { bond->RCConvergence(0.04, kSettle); }), "End date need after settlement date!");
    EXPECT_EQ(errorMessage([&] { bond->RCRolldown(0.04, 0.05, kSettle); }), "End date need after settlement date!");

    const Date year(15, 3, 2026);
    EXPECT_DOUBLE_EQ(bond->RCPaidInterest(year), 4.0);
    EXPECT_EQ(bond->RCPaidInterest(kSettle), 0.0);
    EXPECT_EQ(bond->RCReinvestReturn(year, 0.0), 0.0);
    EXPECT_EQ(bond->RCReinvestReturn(kSettle, 0.05), 0.0);
    EXPECT_NEAR(bond->RCReinvestReturn(year, 0.05),
                2.0 * (std::pow(1.05, 273.0 / 365.0) - 1.0) + 2.0 * (std::pow(1.05, 90.0 / 365.0) - 1.0), 1e-12);
}

TEST(BondReturn, ForwardPrices) {
    const Date forward(15, 9, 2025);
    const auto curve = flatDiscount(kSettle, 0.03);
    auto bond = chn();
    // Income: the coupon rate on the face over each accrual piece, discounted to its end.
    const double a = 92.0 / 365.0;
    const double income = 100.0 * 0.04 * (std::exp(-0.03 * a) * a + std::exp(-0.03 * 2 * a) * a);
    const double expected = (chnDirty(0.04, 92.0 / 182.0, 11) - income) / std::exp(-0.03 * 2 * a);
    EXPECT_NEAR(bond->ForwardPrice(0.04, forward, *curve), 100.49878777, 1e-8);
    EXPECT_NEAR(bond->ForwardPrice(0.04, forward, *curve), expected, 1e-10);
    bond->SetFaceValue(1e6);
    EXPECT_NEAR(bond->ForwardPrice(0.04, forward, *curve), expected * 1e4, 1e-5);
    EXPECT_EQ(chn()->ForwardPrice(0.04, Date(16, 6, 2030), *curve), 0.0);

    // Forward dirty price: the price carried at 3 % less the June coupon carried from its date.
    auto icma = shortForm();
    const DayCounter act365(DayCounter::Act365Fixed);
    const double carried =
        (1.0 + 0.03 * 184.0 / 365.0) * chnDirty(0.04, 92.0 / 182.0, 11) - 2.0 * (1.0 + 0.03 * 92.0 / 365.0);
    for (bool closed : {true, false}) {
        EXPECT_NEAR(icma->forwardDirtyPriceFromYield(0.04, forward, 0.03, act365, closed), 100.49614887, 1e-8);
        EXPECT_NEAR(icma->forwardDirtyPriceFromYield(0.04, forward, 0.03, act365, closed), carried, 1e-10);
        EXPECT_EQ(errorMessage([&] { icma->forwardDirtyPriceFromYield(0.04, kMaturity, 0.03, act365, closed); }),
                  "Bond will have matured");
    }
    EXPECT_NEAR(icma->dirtyPriceFromYieldClosedForm(0.0), 22.0 + 100.0, 1e-10);
    icma->SetFaceValue(1e6);
    EXPECT_NEAR(icma->forwardDirtyPriceFromYield(0.04, forward, 0.03, act365, true),
                icma->forwardDirtyPriceFromYield(0.04, forward, 0.03, act365, false), 1e-6);
    EXPECT_EQ(errorMessage([&] { icma->forwardDirtyPriceFromDirtyPrice(100.0, kMaturity, 0.03, act365, kSettle); }),
              "Bond will have matured");
}

TEST(BondReturn, FairValueIsTheParCoupon) {
    const auto curve = flatDiscount(kSettle, 0.03);
    const double par = chn()->FairValue(curve);
    EXPECT_NEAR(chn(kSettle, par)->Price(curve), 100.0, 1e-10);
    EXPECT_NEAR(chn(kSettle, par)->FairValue(*curve), par, 1e-12);
    EXPECT_EQ(chn(kMaturity)->FairValue(*curve), 100.0);
    EXPECT_EQ(chn(Date(16, 6, 2030))->FairValue(*curve), 0.0);
}

TEST(BondSpreads, AssetSwapSpreadOnTheIssuePrice) {
    auto bond = chn();
    const auto curve = flatDiscount(kSettle, 0.03);
    // The fixed leg pays on the coupon dates moved off weekends (15 June 2025 is a Sunday), its
    // first period running from 16 December 2024 but accruing from settlement; Act365Fixed.
    const auto adjust = [](Date d) {
        while (d.Weekday() == 7 || d.Weekday() == 1)
            d = d + 1;
        return d;
    };
    std::vector<Date> pay;
    for (const Date& d : couponDates(Semiannual))
        pay.push_back(adjust(d));
    double annuity = 0.0;
    Date from = kSettle;
    for (const Date& d : pay) {
        annuity += static_cast<double>(d - from) / 365.0 * std::exp(-0.03 * static_cast<double>(d - kSettle) / 365.0);
        from = d;
    }
    const double expected = (bond->Price(curve) - 100.0) / annuity * 10000.0;
    EXPECT_NEAR(bond->ASwapSpread(curve, nullptr, Semiannual, DayCounter::Act365Fixed), expected, 1e-5);
    EXPECT_EQ(bond->ASwapSpread(YieldCurvePtr(), nullptr, Semiannual, DayCounter::Act365Fixed), 0.0);
}

TEST(BondReturn, ParCouponRefusedForAnExCouponBondInItsLastPeriod) {
    FixedRateBond bond(boost::make_shared<Calendar>(), Date(10, 6, 2030), kMaturity, Semiannual, 0.04,
                       DayCounter(DayCounter::Act365Fixed), 10, 100.0, Date(), Date(), "", nullptr, nullptr, nullptr,
                       nullptr, nullptr, Date(), Date(), Date(), true, false, false, false, Actual);
    ASSERT_TRUE(bond.m_isExInterestDays);
    EXPECT_EQ(errorMessage([&] { bond.FairValue(*flatDiscount(Date(10, 6, 2030), 0.03)); }),
              "A par coupon rate cannot be calculated for an ex-interest bond in the last period.");
}

}  // namespace bond_risk_test
}  // namespace
