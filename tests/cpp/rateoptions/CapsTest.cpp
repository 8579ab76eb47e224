/*
 * Prices single caplets and floorlets and a whole cap, and compares them with a Black formula
 * written out here on forwards read from the same flat curve. Each test builds its curves with
 * flatCurve from one fixed reference date, so the day counts below are constants. Curve resets are
 * checked against a freshly built product, and the portfolio against its products priced one by
 * one. The cap tests feed in a volatility surface with one level in every cell, so each stripped
 * caplet volatility is known beforehand. Refusals are compared by their exact text.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/Caps.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace caps_test {

using kez::CapletFloorlet;
using kez::Date;
using kez::Period;

namespace {

// erfc keeps its relative accuracy in the lower tail, where 0.5 * (1 + erf) would cancel to 0.
double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// w is 1 for a call and -1 for a put; it flips the arguments of Phi and the sign of the result, so
// one expression serves both. The value is a forward one, and callers discount it. s √T must not
// be 0 when F = K, since 0 / 0 gives NaN.
double black(double F, double K, double s, double T, int w) {
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT;
    return w * (F * Phi(w * d1) - K * Phi(w * (d1 - sT)));
}

// Time zero for the curves, the expiries and the stripping. kT depends on it, so moving this date
// means recounting the 152 days.
const Date kRef("2025-01-15");

// The last of the 16 pillars lies 5840 days out, past both the five-year stripping term and the
// last cap date.
kez::YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int y = 1; y <= 16; ++y) dates.push_back(kRef + 365 * y);
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// A period inside 2025, where ActActISDA and Act/365 agree.
const Date kStart("2025-06-16"), kEnd("2025-09-16");
// 92 days run from kStart to kEnd and 152 from kRef to kStart. The counts are typed in rather than
// derived, so they must change together with the dates.
constexpr double kTau = 92.0 / 365.0, kT = 152.0 / 365.0;

// Solves DF(start) / DF(end) = 1 + τ F for F. At 3% the ratio is exp(0.03 * 92 / 365), about
// 1.00759, so F is about 0.03011, slightly above the zero rate.
double forwardOf(const kez::YieldCurve& c) { return (c.DiscountFactor(kStart) / c.DiscountFactor(kEnd) - 1.0) / kTau; }

} // namespace

TEST(CapletFloorlet, RateVolatilityPricesAreBlackOnTheForwardRate) {
    const kez::YieldCurve curve = flatCurve(0.03);
    const double F = forwardOf(curve);
    struct Case {
        int type;
        double K, sigma;
        bool inAdvance;
    };
    // Against F of about 0.03011 these are a caplet near the money, a floorlet out of the money, a
    // caplet out of the money with almost no volatility, one far in the money at 300%, and the
    // first again but paid in advance.
    for (const Case& c : {Case{1, 0.03, 0.2, false}, Case{0, 0.025, 0.35, false}, Case{1, 0.04, 1e-4, false},
                          Case{1, 0.01, 3.0, false}, Case{1, 0.03, 0.2, true}}) {
        CapletFloorlet cf(0, curve, c.type, c.K, c.sigma, kStart, kEnd, c.inAdvance, false, kez::DayCounter::Act365Fixed,
                          1e6);
        // Paid in advance the notional is scaled by PK = 1 / (1 + τ K).
        const double N = c.inAdvance ? 1e6 / (1 + kTau * c.K) : 1e6;
        const int w = c.type == 1 ? 1 : -1;
        // The price is the PV: discounted from the payment date.
        const double dfPay = curve.DiscountFactor(c.inAdvance ? kStart : kEnd);
        // The tolerance scales with the notional, about 0.001 on 1e6. In the in-advance case N is
        // 1e6 / 1.0075616, about 992495.
        EXPECT_NEAR(cf.Price(), dfPay * N * kTau * black(F, c.K, c.sigma, kT, w), 1e-9 * N) << c.type << " " << c.K;
        EXPECT_EQ(cf.PaymentDate(), c.inAdvance ? kStart : kEnd);
        // Spot figures are the PV's: forward ones times the payment date's discount factor.
        EXPECT_NEAR(cf.SpotVega(), cf.FwdVega() * dfPay, 1e-12);
        EXPECT_NEAR(cf.SpotDelta(), cf.FwdDelta() * dfPay, 1e-12);
    }
}

// A bond price falls as the rate rises, so the caplet becomes a put and the floorlet a call, hence
// w = -1 and 1 below. sp is the volatility of the bond price, not of the rate.
TEST(CapletFloorlet, PriceVolatilityCapletIsAPutOnTheBondPrice) {
    const kez::YieldCurve curve = flatCurve(0.03);
    const double F = forwardOf(curve), K = 0.028, sp = 0.004;
    // With F about 0.03011 and K = 0.028, PF is about 0.99247 and PK about 0.99299, so the put is
    // in the money just as the caplet is.
    const double PF = 1 / (1 + kTau * F), PK = 1 / (1 + kTau * K);
    CapletFloorlet cap(0, curve, 1, K, sp, kStart, kEnd, false, true, kez::DayCounter::Act365Fixed, 1.0);
    CapletFloorlet floor(0, curve, 0, K, sp, kStart, kEnd, false, true, kez::DayCounter::Act365Fixed, 1.0);
    // In arrears the notional becomes N / PK; the caplet pays max(0, PK - PF) at the period start,
    // so it is discounted from the start.
    const double dfStart = curve.DiscountFactor(kStart);
    // (PK - PF) / PK equals τ (F - K) / (1 + τ F), the arrears payoff brought back from the period
    // end to its start. That is why DF(start) is the right factor here and DF(end) would discount
    // twice over the period.
    EXPECT_NEAR(cap.Price(), dfStart * black(PF, PK, sp, kT, -1) / PK, 1e-12);
    EXPECT_NEAR(floor.Price(), dfStart * black(PF, PK, sp, kT, 1) / PK, 1e-12);
    // Parity: caplet - floorlet = DF(s) (PK - PF) / PK = τ (F - K) DF(e) for F > K.
    EXPECT_NEAR(cap.Price() - floor.Price(), dfStart * kTau * (F - K) / (1 + kTau * F), 1e-12);
    // The kernel's spot PF does not move with F.
    EXPECT_EQ(cap.FwdDeltaBumped(), 0.0);
}

// The period starts on kRef, so T is 0 and no optionality is left, but payment still waits 91 days
// and is discounted. F is about 0.0301, so the undiscounted value is near 100 * 0.2493 * 0.0101 =
// 0.252.
TEST(CapletFloorlet, ExpiryOnTheValueDateIsIntrinsic) {
    const kez::YieldCurve curve = flatCurve(0.03);
    const Date end = kRef + 91;
    const double F = (curve.DiscountFactor(kRef) / curve.DiscountFactor(end) - 1) / (91.0 / 365.0);
    CapletFloorlet cf(0, curve, 1, 0.02, 0.3, kRef, end, false, false, kez::DayCounter::Act365Fixed, 100.0);
    EXPECT_NEAR(cf.Price(), curve.DiscountFactor(end) * 100.0 * 91.0 / 365.0 * (F - 0.02), 1e-12);
    CapletFloorlet zero(0, curve, 0, 0.0, 0.3, kStart, kEnd, false, false, kez::DayCounter::Act365Fixed, 1.0);
    EXPECT_EQ(zero.Price(), 0.0); // a floorlet struck at 0 on a positive rate
}

// Paying in advance scales the notional by PK, and a price volatility in arrears by 1 / PK. A
// reset that scaled the stored notional again would drift from the fresh product by that factor,
// so all four combinations are tried.
TEST(CapletFloorlet, ResetToAnotherCurveRepricesWithoutCompoundingTheNotional) {
    const kez::YieldCurve low = flatCurve(0.02), high = flatCurve(0.05);
    const boost::shared_ptr<kez::YieldCurve> highShared(new kez::YieldCurve(high)), lowShared(new kez::YieldCurve(low));
    for (bool inAdvance : {false, true}) {
        for (bool priceVol : {false, true}) {
            CapletFloorlet moved(0, low, 1, 0.03, priceVol ? 0.004 : 0.2, kStart, kEnd, inAdvance, priceVol, 1, 1e6);
            const CapletFloorlet fresh(0, high, 1, 0.03, priceVol ? 0.004 : 0.2, kStart, kEnd, inAdvance, priceVol, 1, 1e6);
            const double before = moved.Price();
            moved.ResetYC(highShared, false);
            EXPECT_DOUBLE_EQ(moved.Price(), CapletFloorlet(fresh).Price());
            // Going back to the first curve must restore the first price, which shows that nothing
            // of the high curve stays behind.
            moved.ResetYC(lowShared, true);
            EXPECT_DOUBLE_EQ(moved.Price(), before);
        }
    }
    CapletFloorlet empty;
    EXPECT_EQ(kez_test::bareText([&] { empty.ResetYC(highShared, true); }),
              " The caplet or floorlet isn't using a yield curve or lattice, so can't re-set yield curve.");
}

TEST(CapletFloorlet, Refusals) {
    const kez::YieldCurve curve = flatCurve(0.03);
    // The returned lambda copies strike, volatility and dates but refers to curve, so it must run
    // while curve is alive. It both constructs and prices, so a refusal from either step is
    // caught.
    const auto make = [&](double K, double sigma, Date start, Date end) {
        return [=, &curve] { CapletFloorlet(0, curve, 1, K, sigma, start, end, false, false, 1, 1.0).Price(); };
    };
    EXPECT_EQ(kez_test::errorMessage(make(-0.001, 0.2, kStart, kEnd)), "Strike must be positive.");
    // NaN compares false with everything, so a plain K < 0 test would let it through.
    EXPECT_EQ(kez_test::errorMessage(make(std::nan(""), 0.2, kStart, kEnd)), "Strike must be positive.");
    EXPECT_EQ(kez_test::bareText(make(0.03, 0.2, kStart, kStart)), " Tenor must be positive.");
    // One day before kRef is refused, while an expiry on kRef itself is accepted, as the intrinsic
    // test shows.
    EXPECT_EQ(kez_test::bareText(make(0.03, 0.2, kRef - 1, kEnd)), " Expiry must be non-negative.");
    EXPECT_EQ(kez_test::errorMessage(make(0.03, -0.2, kStart, kEnd)), "Volatility must be a non-negative number, not -0.2");
    CapletFloorlet cf;
    EXPECT_EQ(kez_test::bareText([&] {
                  cf.SetAll(boost::shared_ptr<kez::YieldCurve>(new kez::YieldCurve(curve)), "X", 0.03, 0.2, kStart,
                            kEnd, false, false, kez::DayCounter(), 1.0);
              }),
              " CapFloorChar must be C or F.");
    // The type is valid here, so the empty curve pointer is what gets refused.
    EXPECT_EQ(kez_test::bareText([&] { cf.SetAll({}, "C", 0.03, 0.2, kStart, kEnd, false, false, kez::DayCounter(), 1.0); }),
              " The caplet or floorlet isn't using a yield curve or lattice.");
}

TEST(Portfolio, SumsItsProductsAndRefusesLatticeOperations) {
    const kez::YieldCurve curve = flatCurve(0.03);
    CapletFloorlet a(0, curve, 1, 0.03, 0.2, kStart, kEnd, false, false, 1, 1.0);
    // The notional of 2 keeps the two prices clearly apart; near the money a caplet and a floorlet
    // of equal size would be worth almost the same.
    CapletFloorlet b(0, curve, 0, 0.03, 0.2, kStart, kEnd, false, false, 1, 2.0);
    kez::Portfolio p;
    EXPECT_EQ(kez_test::bareText([&] { p.SettleLatticeMode(); }),
              " Must add some products to portfolio before you can price it.");
    // The refused pointer must leave the portfolio as it was, hence the count of 0 after it.
    EXPECT_EQ(kez_test::bareText([&] { p.Add(nullptr); }),
              " One of the pointers in the portfolio doesn't point to a valid product.");
    EXPECT_EQ(p.NumProducts(), 0);
    // The portfolio is given addresses of a and b, which are declared before it and so outlive it.
    p.Add(&a);
    p.Add(&b);
    p.SettleLatticeMode();
    // Needs one slot per product; prices come back in the order of adding.
    double each[2];
    p.PriceProducts(each);
    EXPECT_DOUBLE_EQ(each[0], a.Price());
    EXPECT_DOUBLE_EQ(each[1], b.Price());
    EXPECT_DOUBLE_EQ(p.Price(), a.Price() + b.Price());
    EXPECT_EQ(kez_test::bareText([&] { p.ForwardPrice(0); }),
              " Can't calculate forward price of one of the products in portfolio because it doesn't have a lattice.");
    // Refused on the portfolio even though both its products were built on a curve.
    EXPECT_EQ(kez_test::bareText([&] { p.GetYieldCurve(); }),
              " This product, or a product in the portfolio, hasn't got a yield curve to bump.");
    EXPECT_EQ(kez_test::bareText([&] { p.ResetYC(curve, true); }),
              " Can't re-set yield curve for this product, or a product in the portfolio.");
}

namespace {

// Every strike and term quotes the same vol, so stripping must return that vol for each caplet.
// The matrix is 3 by 3 to match the three strikes and three terms.
kez::CapVolStripping flatStripping(double vol) {
    const std::vector<double> strikes{0.02, 0.03, 0.04};
    const std::vector<Period> terms{Period("1Y"), Period("2Y"), Period("5Y")};
    return kez::CapVolStripping(kRef, Period("2D"), Period("2D"), Period("3M"), strikes, terms,
                                kez::VolMatrix(3, std::vector<double>(3, vol)), flatCurve(0.03), flatCurve(0.03),
                                kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed), 0, 0, 0, 2, 0,
                                kez::ETOVolStripping(), 0);
}

} // namespace

TEST(CapFloor, IsTheSumOfItsCapletsAtTheStrippedVols) {
    const kez::YieldCurve curve = flatCurve(0.03);
    const kez::CapVolStripping strip = flatStripping(0.2);
    kez::CapFloor cap(1, kRef, Date("2025-04-15"), Date("2027-04-15"), 4, 0.03, 0, false, curve, strip, 0,
                      kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6, kez::Calendar());
    // Two years at four periods a year. This stops the test on a different count, as the loop
    // indexes eight entries.
    ASSERT_EQ(cap.NumCaplets(), 8);
    double expected = 0.0;
    const std::vector<Date> starts = cap.StartDates(), ends = cap.EndDates();
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(cap.CapletVols()[static_cast<std::size_t>(i)], 0.2, 1e-12);
        const Date s = starts[static_cast<std::size_t>(i)], e = ends[static_cast<std::size_t>(i)];
        // Forward and accrual both on the cap's Act/365.
        const double tau = (e.SerialNumber() - s.SerialNumber()) / 365.0;
        const double F = (curve.DiscountFactor(s) / curve.DiscountFactor(e) - 1) / tau;
        // Each caplet is discounted from its own period end and expires at its own start; the
        // first has T = 90 / 365.
        expected += curve.DiscountFactor(e) * 1e6 * tau *
                    black(F, 0.03, 0.2, (s.SerialNumber() - kRef.SerialNumber()) / 365.0, 1);
    }
    EXPECT_EQ(starts.front(), Date("2025-04-15"));
    EXPECT_EQ(ends.back(), Date("2027-04-15"));
    EXPECT_NEAR(cap.Price(), expected, 1e-6);
}

TEST(CapFloor, BoundariesAreTheScheduleDatesOnTheCapCalendar) {
    // On a weekend-only cap calendar the quarterly dates from Monday 2025-01-27 roll
    // ModifiedFollowing: 04-27 (Sunday) -> 04-28, 07-27 (Sunday) -> 07-28, 10-27 (Monday) stays,
    // and the end 2026-01-27 (Tuesday) stays.
    const kez::YieldCurve curve = flatCurve(0.03);
    const kez::CapVolStripping strip = flatStripping(0.2);
    kez::CapFloor cap(1, kRef, Date("2025-01-27"), Date("2026-01-27"), 4, 0.03, 0, false, curve, strip, 0,
                      kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6, kez::Calendar());
    // The last start shows that each date is counted from the unrolled schedule: stepping three
    // months from the rolled 07-28 would give 10-28.
    EXPECT_EQ(cap.StartDates(), (std::vector<Date>{Date("2025-01-27"), Date("2025-04-28"), Date("2025-07-28"),
                                                   Date("2025-10-27")}));
    EXPECT_EQ(cap.EndDates().back(), Date("2026-01-27"));
}

TEST(CapFloor, Refusals) {
    const kez::YieldCurve curve = flatCurve(0.03);
    const kez::CapVolStripping strip = flatStripping(0.2);
    // Nothing is priced here, so the refusals must come from the constructor. Each call below gets
    // one bad argument.
    const auto build = [&](int type, Date end, int paymentType) {
        return [=, &curve, &strip] {
            kez::CapFloor(type, kRef, Date("2025-04-15"), end, 4, 0.03, paymentType, false, curve, strip, 0,
                          kez::DayCounter(), 1.0, kez::Calendar());
        };
    };
    EXPECT_EQ(kez_test::errorMessage(build(2, Date("2026-04-15"), 0)), "IR Capfloor Type must be CAP or FLOOR!");
    EXPECT_EQ(kez_test::errorMessage(build(1, Date("2026-04-15"), 2)), "PaymentType must be: InAdvance or InArrears!");
    // An end equal to the start leaves no period at all.
    EXPECT_EQ(kez_test::thrownText(build(1, Date("2025-04-15"), 0)), " Must have at least one caplet/floorlet in cap or floor.");
}

}  // namespace caps_test
}  // namespace
