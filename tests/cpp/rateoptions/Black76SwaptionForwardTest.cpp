// The Black-76 swaption's forward is its swap's par rate, overnight-compounded swaps included, and
// the model answers only where a lognormal rate lives: forwards and strikes above zero. Prices are
// checked against the Black-76 closed form written here on a forward and annuity built by hand.
// Each row names the figure the swaption gave before (in its comment) and the one it must give.

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/rateoptions/Swaption.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace black76_swaption_forward_test {

using kez::Black76Swaption;
using kez::Date;
using kez::Period;

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black (1976): w (F N(w d1) - K N(w d2)), d1,2 = (ln(F / K) ± σ²T / 2) / (σ √T).
double black76(double F, double K, double s, double T, int w) {
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT;
    return w * (F * Phi(w * d1) - K * Phi(w * (d1 - sT)));
}

bool isWeekend(const Date& d) { return d.Weekday() == 1 || d.Weekday() == 7; }

Date modifiedFollowing(const Date& d) {
    Date a = d;
    while (isWeekend(a)) a = a + 1;
    if (a.Month() == d.Month()) return a;
    a = d;
    while (isWeekend(a)) a = a - 1;
    return a;
}

Date twoBusinessDaysAfter(Date d) {
    for (int k = 0; k < 2;) {
        d = d + 1;
        if (!isWeekend(d)) ++k;
    }
    return d;
}

// 2Y into 5Y: annual Act/365F fixed against quarterly floating from 2027-01-19, valued 2025-01-15.
const Date kRef("2025-01-15"), kExpiry("2027-01-15"), kStart("2027-01-19");
const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);

// Twenty deposits every six months out to ten years, all at one rate.
kez::SwapCurve depositCurve(double rate) {
    auto set = boost::make_shared<kez::CalibrationSet>();
    for (int i = 1; i <= 20; ++i)
        set->add(boost::make_shared<kez::Diro>(kAct365, kRef, kRef + static_cast<std::int64_t>(182 * i), rate));
    return kez::SwapCurve(kRef, set, 1, 2, kAct365, false);
}

kez::VanillaSwap twoIntoFive(const kez::YieldCurve& c) {
    const kez::Calendar cal;
    return kez::VanillaSwap(kRef, kStart, kStart + Period(5, kez::Years), 0.02, cal, kez::Annual, kAct365, false,
                            kez::Quarterly, kAct365, c, c, c, c, boost::make_shared<kez::Calendar>(cal), -99.9, -99.9,
                            1, kez::Once, 100.0, "", 2, 0.0, kez::ModifiedFollowing, kez::ModifiedFollowing, false,
                            false, -1, true, 0, 4, cal, cal, false, 0, 0, false, false, false, std::vector<double>(),
                            1.0);
}

// By hand: every quarterly floating period pays the curve's growth DF(s)/DF(e) - 1, every period is
// paid two business days after it ends, the annuity is Σ τ DF over the annual payments.
struct Forward {
    double F, A;
};

Forward byHand(const kez::YieldCurve& c) {
    double floating = 0.0, A = 0.0;
    Date previous = kStart, yearStart = kStart;
    for (int m = 3; m <= 60; m += 3) {
        const Date end = modifiedFollowing(kStart + Period(m, kez::Months));
        const double paid = c.DiscountFactor(twoBusinessDaysAfter(end));
        // Each period pays the curve's growth, whatever its index's compounding.
        floating += paid * (c.DiscountFactor(previous) / c.DiscountFactor(end) - 1.0);
        if (m % 12 == 0) {
            A += kAct365.YearFraction(yearStart, end) * paid;
            yearStart = end;
        }
        previous = end;
    }
    return {floating / A, A};
}

struct DomainCase {
    const char* name;
    double curveRate, strike, vol;
    int payReceive;
    const char* refused; // empty: priced by the closed form
};

std::ostream& operator<<(std::ostream& os, const DomainCase& r) { return os << r.name; }

class Black76Domain : public ::testing::TestWithParam<DomainCase> {};

TEST_P(Black76Domain, PricesWhereTheLognormalModelLivesAndRefusesElsewhere) {
    const DomainCase& r = GetParam();
    const kez::SwapCurve curve = depositCurve(r.curveRate);
    const kez::YieldCurvePtr c = boost::make_shared<kez::YieldCurve>(curve);
    Black76Swaption option(twoIntoFive(curve), kExpiry, r.vol, kRef, 0, r.payReceive, r.strike, 0, 1.0, curve, curve);
    if (*r.refused) {
        EXPECT_NE(kez_test::errorMessage([&] { option.Price(c, c, c, c); }).find(r.refused), std::string::npos)
            << kez_test::errorMessage([&] { option.Price(c, c, c, c); });
        return;
    }
    const Forward h = byHand(curve);
    const double T = (kExpiry.SerialNumber() - kRef.SerialNumber()) / 365.0;
    EXPECT_NEAR(option.Price(c, c, c, c), h.A * black76(h.F, r.strike, r.vol, T, r.payReceive == -1 ? 1 : -1),
                1e-12 * h.A);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Black76Domain,
    ::testing::Values(
        // Deposits at -1 %: the payer at -0.5 % priced below zero, at +1 % NaN (on a flat -1 %
        // curve the review found -0.02608 and NaN).
        DomainCase{"negativeForwardNegativeStrike", -0.01, -0.005, 0.2, -1, "The forward swap rate -0.01"},
        DomainCase{"negativeForwardPositiveStrike", -0.01, 0.01, 0.2, -1, "The forward swap rate -0.01"},
        DomainCase{"negativeForwardReceiver", -0.01, 0.01, 0.2, 1, "is not above zero"},
        // A strike at or below zero had a limit price; the lognormal model does not reach it.
        DomainCase{"negativeStrike", 0.03, -0.005, 0.2, -1, "The strike -0.005 is not above zero"},
        DomainCase{"zeroStrike", 0.03, 0.0, 0.2, 1, "The strike 0 is not above zero"},
        DomainCase{"atTheMoneyPayer", 0.03, 0.0305, 0.2, -1, ""},
        DomainCase{"outReceiver", 0.03, 0.02, 0.35, 1, ""},
        DomainCase{"inPayerLowVol", 0.03, 0.02, 0.05, -1, ""},
        DomainCase{"lowRatesOutPayer", 0.002, 0.006, 0.8, -1, ""}));

// A NaN, negative or infinite volatility given as a number is no volatility.
TEST(Black76Domain, VolatilityGivenMustBeOne) {
    const kez::SwapCurve curve = depositCurve(0.03);
    for (double vol : {std::nan(""), -0.2, HUGE_VAL}) {
        EXPECT_NE(kez_test::errorMessage([&] {
                      Black76Swaption(twoIntoFive(curve), kExpiry, vol, kRef, 0, -1, 0.03, 0, 1.0, curve, curve);
                  }).find("is not a volatility"),
                  std::string::npos)
            << vol;
        EXPECT_NE(kez_test::errorMessage([&] { Black76Swaption(twoIntoFive(curve), kExpiry, vol, true, -1, kRef, 0); })
                      .find("is not a volatility"),
                  std::string::npos)
            << vol;
    }
    // Without a volatility the number given is not read.
    Black76Swaption none(twoIntoFive(curve), kExpiry, std::nan(""), false, -1, kRef, 0);
    EXPECT_EQ(kez_test::bareText([&] { none.Price(); }), "no volatility provided");
}

// SOFR, 2026-04-16 to 2031-04-16 at 3.5 %, expiry 2026-04-14, 24 %: the swaption priced off a
// forward 6-7 bp below the swap's par rate (the period rate taken as one forward quoted in the
// index's daily compounding, not its compounded overnight resets). The forward is now the
// compounded resets' par rate: by hand each period pays (DF(start) / DF(end) - 1) / τ(Act/360),
// which the leg's daily resets reproduce to a few 1e-6, and every payment is two business days
// after its period's end. On SHIBOR3M (no payment lag) the same swaption sits on the swap's own
// par rate exactly.
TEST(Black76SwaptionForward, OvernightCompoundedSwapPricesOffItsParRate) {
    const Date ref("2025-04-14"), start("2026-04-16"), expiry("2026-04-14");
    std::vector<Date> dates;
    std::vector<double> rates;
    for (int y = 1; y <= 12; ++y) dates.push_back(ref + 365 * y), rates.push_back(0.034 + 0.0004 * y);
    const kez::YieldCurve curve(ref, dates, rates, kez::Continuous, 1, 2);
    const kez::YieldCurvePtr c = boost::make_shared<kez::YieldCurve>(curve);
    const double T = (expiry.SerialNumber() - ref.SerialNumber()) / 365.0;

    const kez::RateConvention sofr = kez::RateConvention::FindByName("SOFR");
    kez::VanillaSwap swap(ref, start, Date("2031-04-16"), start, -1, sofr, 0.035, 1.0, curve, curve, curve,
                          kez::Calendar(), std::map<Date, double>());
    const kez::DayCounter act360(kez::DayCounter::Act360);
    double floating = 0.0, A = 0.0;
    Date previous = start;
    for (const char* end : {"2027-04-16", "2028-04-16", "2029-04-16", "2030-04-16", "2031-04-16"}) {
        const Date e = modifiedFollowing(Date(end));
        const double tau = act360.YearFraction(previous, e), paid = curve.DiscountFactor(twoBusinessDaysAfter(e));
        floating += (curve.DiscountFactor(previous) / curve.DiscountFactor(e) - 1.0) * paid;
        A += tau * paid;
        previous = e;
    }
    const double F = floating / A;
    Black76Swaption payer(swap, expiry, 0.24, true, -1, ref, 0);
    const double forward = payer.ForwardRate(c, c, c, c);
    EXPECT_NEAR(forward, F, 5e-6); // was F - 6.6e-4
    EXPECT_NEAR(payer.Annuity(c), A, 1e-12);
    // One schedule for the swap and the swaption: the swap discounts each payment with the curve's
    // own factor at its lagged date (it read the curve on Act/360 time, 0.9290 for 0.9299 in 2027),
    // its annuity is the swaption's (it was the unlagged leg's, -4.4007 against 4.3996) and its par
    // rate the swaption's forward (0.03689466 against 0.03689563).
    const std::vector<Date> fixedPaid = swap.FixedLegPaymentDates(), floatPaid = swap.FloatingLegPaymentDates();
    const std::vector<double> fixedDF = swap.FixedLegDiscountFactors(), floatDF = swap.FloatingLegDiscountFactors();
    ASSERT_EQ(fixedPaid.size(), 5u);
    ASSERT_EQ(floatPaid.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(fixedPaid[k], twoBusinessDaysAfter(modifiedFollowing(start + Period(static_cast<int>(k) + 1, kez::Years))));
        EXPECT_NEAR(fixedDF[k], curve.DiscountFactor(fixedPaid[k]), 1e-15) << k;
        EXPECT_NEAR(floatDF[k], curve.DiscountFactor(floatPaid[k]), 1e-15) << k;
    }
    EXPECT_NEAR(-swap.FixedLegAnnuity(), A, 1e-12);
    EXPECT_NEAR(forward, swap.MarketParRate(), 1e-15);
    EXPECT_NEAR(payer.Price(), A * black76(forward, 0.035, 0.24, T, 1), 1e-14);
    EXPECT_NEAR(payer.Price(), A * black76(F, 0.035, 0.24, T, 1), 2e-5);

    kez::VanillaSwap shibor(ref, start, Date("2031-04-16"), start, -1, kez::RateConvention::FindByName("SHIBOR3M"),
                            0.035, 1.0, curve, curve, curve, kez::Calendar(), std::map<Date, double>());
    Black76Swaption onShibor(shibor, expiry, 0.24, true, -1, ref, 0);
    EXPECT_NEAR(onShibor.ForwardRate(c, c, c, c), shibor.CalculateSwapRateFromNPV(0.0), 1e-15);
}

} // namespace

}  // namespace black76_swaption_forward_test
}  // namespace
