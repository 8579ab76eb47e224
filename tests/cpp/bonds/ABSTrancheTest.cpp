/*
 * Prices a tranche against the fixed-rate bond it wraps and shows how the type code, its first
 * argument, decides which answers come from the bond. The tranche holds the bond by shared
 * pointer, so a zero spread set on the bond moves the tranche's price with no call on the tranche.
 * The second test separates the terms a tranche keeps for itself from those it reads off the bond,
 * then covers cloning and refused calls.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <stdexcept>

#include "CreditFixtures.hpp"
#include "kez/bonds/ABSTranche.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace abs_tranche_test {

using namespace kez;
using kez_test::flatDiscount;
using kez_test::thrownAs;

namespace {

const Date kSettle(15, 3, 2025);

// Builds a new bond on each call, so a spread set in one test cannot reach another.
FixedRateBondPtr underlying() {
    return boost::make_shared<FixedRateBond>(kSettle, Date(15, 6, 2030), Semiannual, 0.04, INTEREST, Date(), 100.0,
                                             DayCounter(DayCounter::Act365Fixed));
}

} // namespace

TEST(ABSTranche, ValueByTrancheType) {
    auto bond = underlying();
    const auto curve = flatDiscount(kSettle, 0.03);
    const double p = bond->Price(curve);
    // Type 2 takes the liquidity discount off the underlying's value: 101.5 x 0.9 = 91.35.
    bond->ZeroRateSpread(0.0);
    ABSTranche discounted(2, 7, bond, Date(1, 4, 2025), 5e6, "CNY");
    discounted.setLiquidityDiscount(0.1);
    EXPECT_NEAR(discounted.Price(curve), 0.9 * p, 1e-12);
    // The spread that moves the underlying to 101.5 on this curve, found by bisection.
    double lo = -0.05, hi = 0.05;
    // The price falls as the spread rises, so a price above 101.5 moves the lower bound up. 200
    // halvings of a 0.1 bracket go well past double precision.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        bond->ZeroRateSpread(mid);
        (bond->Price(curve) > 101.5 ? lo : hi) = mid;
    }
    bond->ZeroRateSpread(0.5 * (lo + hi));
    EXPECT_NEAR(bond->Price(curve), 101.5, 1e-9);
    EXPECT_NEAR(discounted.Price(curve), 91.35, 1e-9);
    // p was taken before any spread was set, so the spread must be back at zero for the
    // comparisons below.
    bond->ZeroRateSpread(0.0);

    ABSTranche whole(0, 0, bond, Date(1, 4, 2025), 5e6, "CNY");
    EXPECT_DOUBLE_EQ(whole.Price(curve), p);
    // A null curve gives a price of 0 instead of an exception.
    EXPECT_EQ(whole.Price(YieldCurvePtr()), 0.0);

    // Type 1 zeroes prices, durations and spread, yet still reports the bond's accrued interest
    // and payment schedule.
    ABSTranche nothing(1, 0, bond, Date(1, 4, 2025), 5e6, "CNY");
    EXPECT_EQ(nothing.Price(curve), 0.0);
    EXPECT_EQ(nothing.Duration(curve), 0.0);
    EXPECT_EQ(nothing.MDuration(curve), 0.0);
    EXPECT_EQ(nothing.DirtyPrice(0.04), 0.0);
    EXPECT_EQ(nothing.CleanPrice(0.04), 0.0);
    EXPECT_EQ(nothing.ZSpread(0.04, curve), 0.0);
    EXPECT_DOUBLE_EQ(nothing.AccruedInterest(), bond->AccruedInterest());
    EXPECT_EQ(nothing.Payments(), bond->Payments());
    EXPECT_EQ(nothing.PaymentDates().Dates(), bond->PaymentDates().Dates());

    // Type 3 zeroes just the curve price here; the yield-based price, duration and spread are the
    // bond's.
    ABSTranche other(3, 0, bond, Date(1, 4, 2025), 5e6, "CNY");
    EXPECT_EQ(other.Price(curve), 0.0);
    EXPECT_DOUBLE_EQ(other.DirtyPrice(0.04), bond->DirtyPrice(0.04));
    EXPECT_DOUBLE_EQ(other.Duration(curve), bond->Duration(curve));
    EXPECT_DOUBLE_EQ(other.ZSpread(0.04, curve), bond->ZSpread(0.04, curve));
}

TEST(ABSTranche, OwnTermsClonesAndRefusals) {
    auto bond = underlying();
    ABSTranche tranche(2, 7, bond, Date(1, 4, 2025), 5e6, "USD");
    EXPECT_EQ(tranche.SettlementDate(), Date(1, 4, 2025));
    EXPECT_EQ(tranche.FaceValue(), 5e6);
    EXPECT_EQ(tranche.Currency(), "USD");
    EXPECT_EQ(tranche.MaturityDate(), Date(15, 6, 2030));
    EXPECT_EQ(tranche.m_simulationCount, 10000);
    EXPECT_EQ(tranche.m_defaultRateParameters, std::make_pair(0.02, 0.005));
    EXPECT_EQ(tranche.m_recoveryRateParameters, std::make_pair(0.4, 0.1));

    const auto curve = flatDiscount(kSettle, 0.03);
    tranche.setLiquidityDiscount(0.1);
    std::unique_ptr<ABSTranche> copy(tranche.clone());
    copy->setLiquidityDiscount(0.5);
    EXPECT_NEAR(tranche.Price(curve), 0.9 * bond->Price(curve), 1e-12);
    EXPECT_NEAR(copy->Price(curve), 0.5 * bond->Price(curve), 1e-12);
    // The discount is per copy but the bond is shared, so a spread set on it would move both
    // prices.
    EXPECT_EQ(copy->m_underlyingCashflow, tranche.m_underlyingCashflow);

    EXPECT_EQ(thrownAs<std::runtime_error>([] { ABSTranche(0, 0, nullptr, kSettle, 100.0, "CNY"); }),
              "ABSTranche: underlyingCashflow cannot be null");
    EXPECT_EQ(kez_test::bareText([&] { tranche.Yield(100.0); }), "Yield(dirtyPrice) not implemented for this bond type");
}

}  // namespace abs_tranche_test
}  // namespace
