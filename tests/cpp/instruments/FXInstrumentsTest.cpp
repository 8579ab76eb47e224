// FX calibration instruments: forward points, outrights, FX swaps and non-deliverable forwards,
// and forward points in a calibration set.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_instruments_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::FXForwardOutright;
using kez::FXForwardPoint;
using kez::YieldCurve;
using kez::YieldCurvePtr;
using kez_test::bareText;

// Wednesday 15 January 2025, spot Friday the 17th; 3M is 17 April, 90 days after spot and 92
// after the reference date. In 2025 curve time is days / 365.
const Date kRef(15, 1, 2025);
const Date kSpot(17, 1, 2025);
const Date k3M(17, 4, 2025);
const double kScale = 10000.0;

// Flat continuous rate: DF between two dates d days apart is exp(-r d / 365).
YieldCurvePtr flat(double rate) {
    const std::vector<Date> dates = {kRef + 1, Date(15, 1, 2026)};
    return boost::make_shared<YieldCurve>(kRef, dates, std::vector<double>{rate, rate}, kez::Continuous, 1, 2);
}

double df(double rate, int days) { return std::exp(-rate * days / 365.0); }

// ---- forward points ------------------------------------------------------------------------

FXForwardPoint regular(double farMid, bool baseNotional = true) {
    return FXForwardPoint(kRef, kSpot, kSpot, k3M, farMid - 1, farMid, farMid + 1, farMid - 1, farMid, farMid + 1,
                          kScale, baseNotional, "3M");
}

// Overnight: from the reference date to the next day, both before spot.
FXForwardPoint overnight(double nearMid, double farMid) {
    return FXForwardPoint(kRef, kSpot, kRef, kRef + 1, nearMid, nearMid, nearMid, farMid, farMid, farMid, kScale,
                          true, "ON");
}

TEST(FXForwardPoint, QuoteIsFarPointsOrNearMinusFarBeforeSpot) {
    FXForwardPoint pre(kRef, kSpot, kRef, kRef + 1, 1.0, 2.0, 3.0, 0.5, 1.0, 1.5, kScale, true, "ON");
    EXPECT_DOUBLE_EQ(pre.Bid(), 3.0 - 0.5); // near ask - far bid
    EXPECT_DOUBLE_EQ(pre.Mid(), 2.0 - 1.0);
    EXPECT_DOUBLE_EQ(pre.Ask(), 1.0 - 1.5); // near bid - far ask
    EXPECT_EQ(pre.LastRelevantDate(true, true, true, true), kRef);
    FXForwardPoint post = regular(40.0);
    EXPECT_DOUBLE_EQ(post.Bid(), 39.0);
    EXPECT_DOUBLE_EQ(post.Quote(), 40.0);
    EXPECT_DOUBLE_EQ(post.Ask(), 41.0);
    EXPECT_EQ(post.LastRelevantDate(false, false, false, false), k3M);
    EXPECT_EQ(post.StartDate(), kSpot);
    EXPECT_EQ(post.EndDate(), k3M);
    EXPECT_EQ(post.Tenor(), kez::Period("3M"));
    EXPECT_EQ(post.Label(), "3M");
    EXPECT_EQ(post.className(false), "class kez::FXForwardPoint");
}

TEST(FXForwardPoint, PriceIsZeroAtParityPoints) {
    const double S = 1.10, rB = 0.05, rT = 0.03;
    const auto c2 = flat(rB), c4 = flat(rT);
    // Base notional: the far outright is S DF_base(s, e) / DF_term(s, e).
    const double basePoints = S * (df(rB, 90) / df(rT, 90) - 1.0) * kScale;
    EXPECT_NEAR(regular(basePoints).Price(YieldCurvePtr(), c2, YieldCurvePtr(), c4, S), 0.0, 1e-15);
    // Term notional: points of the inverted quote, (DF_term / DF_base - 1) / S.
    const double termPoints = (df(rT, 90) / df(rB, 90) - 1.0) / S * kScale;
    EXPECT_NEAR(regular(termPoints, false).Price(YieldCurvePtr(), c2, YieldCurvePtr(), c4, S), 0.0, 1e-15);
    // Equal curves and no points price nothing, before spot too.
    for (bool base : {true, false}) {
        FXForwardPoint pre(kRef, kSpot, kRef, kRef + 1, 0, 0, 0, 0, 0, 0, kScale, base, "ON");
        FXForwardPoint tn(kRef, kSpot, kRef + 1, kSpot, 0, 0, 0, 0, 0, 0, kScale, base, "TN");
        EXPECT_NEAR(pre.NPV(c2, c2, c2, c2, S), 0.0, 1e-15);
        EXPECT_NEAR(tn.NPV(c2, c2, c2, c2, S), 0.0, 1e-15);
        EXPECT_NEAR(regular(0.0, base).NPV(c4, c4, c4, c4, S), 0.0, 1e-15);
    }
}

TEST(FXForwardPoint, BumpAndQuoteMoveThePointsThePriceReads) {
    const double S = 1.10;
    const auto c2 = flat(0.05), c4 = flat(0.03);
    const YieldCurvePtr none;
    // 10 more far points pay 10 / 10000 per unit more at e: -DF2(ref, s) DF4(s, e) 0.001 / S.
    FXForwardPoint a = regular(40.0);
    const double before = a.Price(none, c2, none, c4, S);
    a.Bump(10.0);
    EXPECT_DOUBLE_EQ(a.Quote(), 50.0);
    EXPECT_NEAR(a.Price(none, c2, none, c4, S) - before, -df(0.05, 2) * df(0.03, 90) * 0.001 / S, 1e-15);
    // The setter gives the price of an instrument quoted that way.
    a.Quote(65.0);
    EXPECT_DOUBLE_EQ(a.Mid(), 65.0);
    EXPECT_DOUBLE_EQ(a.Price(none, c2, none, c4, S), regular(65.0).Price(none, c2, none, c4, S));

    // Before spot the quote is near minus far: a bump moves the near points,
    // -DF2(ref, s) / (S DF4(a, s)) 0.001 for 10 points.
    FXForwardPoint on = overnight(3.0, 1.0);
    const double onBefore = on.Price(none, c2, none, c4, S);
    on.Bump(10.0);
    EXPECT_DOUBLE_EQ(on.Quote(), 12.0);
    EXPECT_NEAR(on.Price(none, c2, none, c4, S) - onBefore, -df(0.05, 2) / (S * df(0.03, 2)) * 0.001, 1e-15);
    on.Quote(7.0);
    EXPECT_DOUBLE_EQ(on.Price(none, c2, none, c4, S), overnight(8.0, 1.0).Price(none, c2, none, c4, S));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(regular(nan).Price(none, c2, none, c4, S)));
}

TEST(FXForwardPoint, CalibrationSetFilesClonesAndOrdersThem) {
    auto set = boost::make_shared<kez::CalibrationSet>();
    auto threeMonths = boost::make_shared<FXForwardPoint>(regular(40.0));
    auto on = boost::make_shared<FXForwardPoint>(overnight(3.0, 1.0));
    set->add(threeMonths);
    set->add(on);
    EXPECT_TRUE(set->HasFXForwardPoints());
    EXPECT_EQ(set->InstrumentCount(), 2u);
    EXPECT_EQ(set->GetAllInstruments().size(), 2u);
    const kez::InstrumentsByDate byDate = set->InstrumentsByMaturity(false, false, false, false);
    ASSERT_EQ(byDate.size(), 2u);
    EXPECT_EQ(byDate.begin()->first, kRef + 1);
    EXPECT_EQ(byDate.rbegin()->second, threeMonths);

    const kez::CalibrationSetPtr copy = set->clone();
    ASSERT_EQ(copy->m_FXForwardPointObjects.size(), 2u);
    EXPECT_NE(copy->m_FXForwardPointObjects[0], threeMonths);
    copy->m_FXForwardPointObjects[0]->Bump(5.0);
    EXPECT_DOUBLE_EQ(threeMonths->Quote(), 40.0);
    EXPECT_DOUBLE_EQ(copy->m_FXForwardPointObjects[0]->Quote(), 45.0);

    auto outright = boost::make_shared<FXForwardOutright>(1.1, 1e6, kRef, kSpot, k3M, "EUR/USD");
    EXPECT_EQ(kez_test::errorMessage([&] { set->add(outright); }),
              "Instrument added to the calibration set is not a valid calibration instrument");
}

// ---- outrights -----------------------------------------------------------------------------

TEST(FXForwardOutright, PriceByParityCurveOrSpot) {
    const double S = 1.10, K = 1.09, N = 1e6;
    const auto c1 = flat(0.05), c3 = flat(0.03), c4 = flat(0.03);
    const YieldCurvePtr none;
    FXForwardOutright fwd(K, N, kRef, kSpot, k3M, "EUR/USD");
    // After spot: F = S DF1(e, s) / DF3(e, s), discounted from the reference date on c4.
    const double F = S * df(0.05, 90) / df(0.03, 90);
    EXPECT_NEAR(fwd.Price(c1, none, c3, c4, S), N * (F - K) * df(0.03, 92), 1e-8);
    // Without both rate curves and without a points curve: the spot.
    EXPECT_NEAR(fwd.Price(c1, none, none, none, S), N * (S - K), 1e-8);
    // With a points curve: its outright at the end date (3M pillar, 25 points).
    fwd.m_fxForwardPointsCurve = boost::make_shared<kez::FXForwardPointsCurve>(
        kRef, std::vector<kez::Period>{kez::Period("3M")}, std::vector<double>{25.0}, S, 2, Calendar(), "EUR/USD", 0.0);
    EXPECT_NEAR(fwd.Price(none, none, none, none, S), N * (S + 0.0025 - K), 1e-8);
    EXPECT_NEAR(fwd.Forward(FXForwardOutright::PointsCurve()), S + 0.0025, 1e-14);

    // At spot: the spot whatever the curves.
    FXForwardOutright atSpot(K, N, kRef, kSpot, kSpot, "EURUSD");
    EXPECT_NEAR(atSpot.Price(c1, none, c3, c4, S), N * (S - K) * df(0.03, 2), 1e-8);
    EXPECT_EQ(atSpot.m_baseCcy, "EUR");
    EXPECT_EQ(atSpot.m_termCcy, "USD");

    // Before spot: F = S DF3(e, s) / DF1(e, s); from a points curve its outright at the date itself.
    FXForwardOutright pre(K, N, kRef, kSpot, kRef + 1, "EUR/USD");
    EXPECT_NEAR(pre.Price(c1, none, c3, none, S), N * (S * df(0.03, 1) / df(0.05, 1) - K), 1e-8);
    pre.m_fxForwardPointsCurve = boost::make_shared<kez::FXForwardPointsCurve>(
        kRef, std::vector<kez::Period>{kez::Period("ON"), kez::Period("3M")}, std::vector<double>{-1.0, 25.0}, S, 2,
        Calendar(), "EUR/USD", 0.0);
    EXPECT_NEAR(pre.Price(none, none, none, none, S), N * (S - 0.0001 - K), 1e-8);
}

TEST(FXForwardOutright, NpvPvAndCalibrationAnswers) {
    FXForwardOutright fwd(1.09, -2e6, kRef, kSpot, k3M, "EUR/USD");
    // No curves: the contract rate, so nothing is owed.
    EXPECT_EQ(fwd.NPV(FXForwardOutright::PointsCurve(), YieldCurvePtr()), 0.0);
    fwd.m_fxForwardPointsCurve = boost::make_shared<kez::FXForwardPointsCurve>(
        kRef, std::vector<kez::Period>{kez::Period("3M")}, std::vector<double>{100.0}, 1.10, 2, Calendar(), "EUR/USD",
        0.0);
    fwd.m_discountCurve = flat(0.03);
    const double npv = (1.11 - 1.09) * df(0.03, 92) * -2e6;
    EXPECT_NEAR(fwd.PV(true), npv, 1e-8);
    EXPECT_NEAR(fwd.PV(false), npv / 2e6, 1e-14);
    EXPECT_EQ(FXForwardOutright(1.09, 0.0, kRef, kSpot, k3M, "EUR/USD").PV(false), 0.0);
    EXPECT_DOUBLE_EQ(fwd.Notional(), -2e6);
    EXPECT_EQ(fwd.EndDate(), k3M);
    EXPECT_EQ(bareText([&] { fwd.StartDate(); }), "StartDate() not yet implemented for this class");
    EXPECT_EQ(fwd.className(true), "FXForwardOutright");
    fwd.SetAttribute("YC_BASEEST", "EUR-ESTR");
    const std::vector<std::string> keys = fwd.ValuationCurveKeys();
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0], "EUR-ESTR");
}

TEST(FXForwardOutright, FrtbFxDeltas) {
    const FXForwardOutright fwd(7.0, 1e6, kRef, kSpot, k3M, "USD/CNY");
    // (a x 1.01 / b - a / b) N w / 0.01 and (a / (1.01 b) - a / b) N w / 0.01, w = b unless c is given.
    const auto d1 = fwd.FrtbFxDeltas(7.0, 1.0);
    EXPECT_NEAR(d1.first, 0.07 * 1e6 / 0.01, 1e-3);
    EXPECT_NEAR(d1.second, (7.0 / 1.01 - 7.0) * 1e6 / 0.01, 1e-3);
    const auto d2 = fwd.FrtbFxDeltas(7.0, 2.0);
    EXPECT_NEAR(d2.first, 0.035 * 1e6 * 2.0 / 0.01, 1e-3);
    const auto d3 = fwd.FrtbFxDeltas(7.0, 2.0, 3.0);
    EXPECT_NEAR(d3.first, 0.035 * 1e6 * 3.0 / 0.01, 1e-3);
}

TEST(FXForwardOutright, FrtbGirrDeltasOnTheVertexCurves) {
    const double S = 1.10, K = 1.09, N = 1e6;
    const auto c1 = flat(0.05), c2 = flat(0.04), c3 = flat(0.03), c4 = flat(0.03);
    FXForwardOutright fwd(K, N, kRef, kSpot, k3M, "EUR/USD");
    const double c1Before = c1->DiscountFactor(k3M);
    const auto deltas = fwd.FrtbGirrDeltas(c1, c2, c3, c4, S, 1.0);
    ASSERT_EQ(deltas.size(), 2u);
    ASSERT_EQ(deltas[0].size(), 10u);
    ASSERT_EQ(deltas[1].size(), 10u);
    // The rebuilt curves hold the vertex values as simple Act/360 rates; spot (2 days) and the end
    // (the 3M vertex date, 92 days) both read the 3M vertex z = 0.05 (c1) or 0.03 (c3):
    // DF(e, s) = (1 + z ts) / (1 + z te), d/dz = (ts - te) / (1 + z te)^2.
    const double ts = 2.0 / 360.0, te = 92.0 / 360.0;
    const double term = (1.0 + 0.03 * ts) / (1.0 + 0.03 * te);
    const double dBase = (ts - te) / std::pow(1.0 + 0.05 * te, 2);
    const double dTerm = (ts - te) / std::pow(1.0 + 0.03 * te, 2);
    const double disc = df(0.03, 92);
    // c1 bumped: F = S DF1 / DF3 with DF3 from c3 itself; c3 bumped: DF1 from c1 itself.
    EXPECT_NEAR(deltas[0][0], N * S * dBase / df(0.03, 90) * disc, 2e-3 * std::fabs(deltas[0][0]));
    EXPECT_NEAR(deltas[1][0], -N * S * df(0.05, 90) * dTerm / (term * term) * disc, 2e-3 * std::fabs(deltas[1][0]));
    for (int k = 1; k < 10; ++k) {
        EXPECT_EQ(deltas[0][k], 0.0) << k;
        EXPECT_EQ(deltas[1][k], 0.0) << k;
    }
    EXPECT_EQ(c1->DiscountFactor(k3M), c1Before);
    EXPECT_NE(kez_test::errorMessage([&] { fwd.FrtbGirrDeltas(YieldCurvePtr(), c2, c3, c4, S, 1.0); }),
              kez_test::nothingThrown);
}

// ---- FX swaps and NDFs ---------------------------------------------------------------------

TEST(FXSwap, LegsInOppositeDirections) {
    kez::FXSwap swap(1.10, 1.11, -5e6, kRef, kSpot, kSpot, k3M, "EUR/USD", true);
    EXPECT_DOUBLE_EQ(swap.m_near.m_notional, -5e6);
    EXPECT_DOUBLE_EQ(swap.m_far.m_notional, 5e6);
    EXPECT_DOUBLE_EQ(swap.GetFaceValue(), 5e6);
    kez::FXSwap sold(1.10, 1.11, 5e6, kRef, kSpot, kSpot, k3M, "EUR/USD", false);
    EXPECT_DOUBLE_EQ(sold.m_near.m_notional, -5e6);
    EXPECT_DOUBLE_EQ(sold.m_far.m_notional, 5e6);
    // Points 100 at 3M: near forward 1.10 at spot, far 1.11; contracts 1.10 and 1.105.
    auto curve = boost::make_shared<kez::FXForwardPointsCurve>(kRef, std::vector<kez::Period>{kez::Period("3M")},
                                                               std::vector<double>{100.0}, 1.10, 2, Calendar(),
                                                               "EUR/USD", 0.0);
    kez::FXSwap buy(1.10, 1.105, 5e6, kRef, kSpot, kSpot, k3M, "EUR/USD", true);
    buy.SetForwardPointsCurve(curve);
    buy.SetDiscountCurve(flat(0.03));
    const double npv = 0.0 * 5e6 * df(0.03, 2) + (1.11 - 1.105) * df(0.03, 92) * -5e6;
    EXPECT_NEAR(buy.NPV(curve, YieldCurvePtr()), npv, 1e-8);
    EXPECT_NEAR(buy.PV(true), npv, 1e-8);
    EXPECT_NEAR(buy.PV(false), npv / 5e6, 1e-14);
}

TEST(FXNDF, SettlementCurrencyPriceAndPairCheck) {
    EXPECT_EQ(kez_test::thrownAs<std::invalid_argument>(
                  [] { kez::FXNDF(kRef, kRef, k3M, 7.1, 1e6, true, "USDCN", ""); }),
              "FXNDF: invalid currency pair USDCN");
    kez::FXNDF buy(kRef, kRef, k3M, 7.1, 1e6, true, "USD/CNY", "");
    EXPECT_EQ(buy.SettlementCurrency(), "CNY");
    EXPECT_EQ(kez::FXNDF(kRef, kRef, k3M, 7.1, 1e6, true, "USD/CNY", "usd").SettlementCurrency(), "USD");
    EXPECT_EQ(buy.Price(kez::FXNDF::PointsCurve()), 0.0); // no curve: the strike
    auto curve = boost::make_shared<kez::FXForwardPointsCurve>(kRef, std::vector<kez::Period>{kez::Period("3M")},
                                                               std::vector<double>{-500.0}, 7.2, 2, Calendar(), 0.0);
    // F = 7.2 - 0.05 = 7.15 at the 3M date.
    EXPECT_NEAR(buy.Price(curve), (7.15 - 7.1) * 1e6, 1e-6);
    EXPECT_NEAR(buy.NPV(curve, flat(0.02)), (7.15 - 7.1) * 1e6 * df(0.02, 92), 1e-6);
    kez::FXNDF sell(kRef, kRef, k3M, 7.1, 1e6, false, "USD/CNY", "");
    sell.SetForwardPointsCurve(curve);
    EXPECT_NEAR(sell.NPV(kez::FXNDF::PointsCurve(), YieldCurvePtr()), -(7.15 - 7.1) * 1e6, 1e-6);
    sell.SetFixedRate(7.0);
    EXPECT_NEAR(sell.Price(curve), (7.0 - 7.1) * -1e6, 1e-6);
}

} // namespace

}  // namespace fx_instruments_test
}  // namespace
