#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Enumerations.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace local_vol_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::ForwardCurve;
using kez::LocalVol;
using kez::YieldCurve;
using kez_test::errorMessage;
using kez_test::thrownText;

// Monday 6 January 2025; spot date R+2; a calendar without centres (weekends only).
const Date R(6, 1, 2025);
const std::vector<double> kBeta{-0.1, 0.02, 0.3, -0.005, 0.01, 0.2};

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black-76 on the flat forward 80, discounted at 3% continuous over T = days / 365.
double black76(int type, double K, double F, double sigma, double T, double r) {
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(F / K) + 0.5 * s * s) / s, d2 = d1 - s;
    const double w = type == 0 ? 1.0 : -1.0;
    return std::exp(-r * T) * w * (F * N(w * d1) - K * N(w * d2));
}

YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int days : {365, 730, 1825, 3650}) dates.push_back(R + days);
    return YieldCurve(R, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

ForwardCurve flatForward() { return ForwardCurve(R, {R + 30, R + 400}, {80.0, 80.0}, 2); }

// Puts 60/70 and calls 80/90/100 on R+91, R+182, R+364 at volatilities beta . (x, T, x², T², xT, 1).
struct Quotes {
    std::vector<Date> expiries;
    std::vector<std::int32_t> types;
    std::vector<double> strikes, premiums, vols;
};

Quotes futureQuotes() {
    Quotes q;
    for (int days : {91, 182, 364})
        for (double K : {60.0, 70.0, 80.0, 90.0, 100.0}) {
            const double T = days / 365.0, x = std::log(K / 80.0);
            const double vol = kBeta[0] * x + kBeta[1] * T + kBeta[2] * x * x + kBeta[3] * T * T + kBeta[4] * x * T +
                               kBeta[5];
            const int type = K < 80 ? 1 : 0;
            q.expiries.push_back(R + days);
            q.types.push_back(type);
            q.strikes.push_back(K);
            q.vols.push_back(vol);
            q.premiums.push_back(black76(type, K, 80.0, vol, T, 0.03));
        }
    return q;
}

LocalVol futureFromPremiums(const Quotes& q, std::vector<double> vols = {}) {
    return LocalVol(R, q.expiries, q.types, q.strikes, q.premiums, flatCurve(0.03), flatForward(), 4, 6, "",
                    Calendar(), 0, R + 2, std::move(vols), 3, false, {});
}

LocalVol futureFromVols(const Quotes& q, std::vector<double> premiums = {}) {
    return LocalVol(R, q.expiries, q.types, q.strikes, std::move(premiums), flatCurve(0.03), flatForward(), 4, 6, "",
                    Calendar(), 0, R + 2, q.vols, 3, true, {});
}

void expectBeta(const std::vector<double>& p, const std::vector<double>& beta, double tol) {
    ASSERT_GE(p.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(p[i], beta[i], tol) << "coefficient " << i;
}

TEST(LocalVolFuture, QuotesAreTheReferenceBlackPrices) {
    // The 60 put at R+91, priced by hand from the closed form.
    EXPECT_NEAR(futureQuotes().premiums[0], 0.0388104962, 1e-10);
}

TEST(LocalVolFuture, CurveFormRecoversTheCoefficientsAndAnswersQueries) {
    const LocalVol lv = futureFromPremiums(futureQuotes());
    const std::vector<double> p = lv.Parameters();
    ASSERT_EQ(p.size(), 22u);
    expectBeta(p, kBeta, 1e-7);
    for (std::size_t i = 6; i < 22; ++i) EXPECT_NEAR(p[i], 80.0, 1e-12) << i;
    EXPECT_NEAR(lv.GetVolatility(90, R + 182), 0.201700293865, 1e-7);
    EXPECT_DOUBLE_EQ(lv.GetSpot(), 80.0);
    for (bool delivery : {true, false}) {
        EXPECT_NEAR(lv.GetForward(R + 182, delivery), 80.0, 1e-12);
        EXPECT_EQ(lv.GetUnderlyingRate(R + 182, delivery), 0.0);
        EXPECT_NEAR(lv.GetRiskFreeRate(R + 182, delivery), 0.03, 1e-12);
    }
    EXPECT_EQ(lv.GetAssetClass(), 3);
    EXPECT_EQ(lv.GetModelType(), 4);
    EXPECT_EQ(errorMessage([&] { lv.GetDividend(); }), "dividend for Equity only!");
    EXPECT_EQ(lv.Strikes(), (std::vector<double>{60, 70, 80, 90, 100}));
    // An empty matrix request is one row and column per cleaned quote.
    const auto m = lv.GetVolatility(std::vector<Date>{}, std::vector<double>{});
    ASSERT_EQ(m.size(), 15u);
    EXPECT_EQ(m[0].size(), 15u);
    EXPECT_DOUBLE_EQ(m[1][3], lv.GetVolatility(90, R + 91));
}

TEST(LocalVolFuture, VolatilitiesWithoutPremiumsGiveTheSameFitAndSpotFromTheForward) {
    const LocalVol lv = futureFromVols(futureQuotes());
    expectBeta(lv.Parameters(), kBeta, 1e-7);
    // No premiums to imply a spot from: the forward two days on.
    EXPECT_DOUBLE_EQ(lv.GetSpot(), 80.0);
    EXPECT_EQ(lv.GetImpVols().size(), 15u);
}

TEST(LocalVolFuture, ImpliedSpotStaysInsideItsBracket) {
    const Quotes q = futureQuotes();
    const LocalVol lv = futureFromVols(q, q.premiums);
    // Black-Scholes on a spot with rate r and no foreign rate, against Black-76 premiums on 80:
    // the spot is near 80 e^{-rT}; whatever NLopt's path, it stays within [40, 160].
    EXPECT_GE(lv.GetSpot(), 40.0);
    EXPECT_LE(lv.GetSpot(), 160.0);
    EXPECT_NEAR(lv.GetSpot(), 80.0 * std::exp(-0.03 * 0.5), 1.5);
    std::vector<double> zero(q.vols.size(), 0.0);
    EXPECT_EQ(errorMessage([&] { lv.ImpliedSpot(q.premiums, q.expiries, q.types, q.strikes, zero); }),
              "no quote has a non-zero implied volatility to imply the spot from");
}

TEST(LocalVolFuture, BumpedCopies) {
    const LocalVol lv = futureFromVols(futureQuotes());
    const LocalVol rebuilt = lv.CreateBumped(0.01, 2);
    std::vector<double> shifted = kBeta;
    shifted[5] = 0.21;
    expectBeta(rebuilt.Parameters(), shifted, 1e-7);
    // A negative mode rebuilds as well (the mode is read unsigned).
    expectBeta(lv.CreateBumped(0.01, -1).Parameters(), shifted, 1e-7);

    const LocalVol added = lv.CreateBumped(0.01, 1);
    expectBeta(added.Parameters(), shifted, 1e-7);
    EXPECT_NEAR(added.GetVolatility(90, R + 182), 0.211700293865, 1e-7);
    EXPECT_NEAR(lv.GetVolatility(90, R + 182), 0.201700293865, 1e-7);
    for (std::size_t i = 6; i < 22; ++i) EXPECT_DOUBLE_EQ(added.Parameters()[i], 80.0);

    const LocalVol scaled = lv.CreateBumped(0.1, 0);
    EXPECT_NEAR(scaled.Parameters()[0], -0.11, 1e-7);
    EXPECT_NEAR(scaled.GetVolatility(90, R + 182), 1.1 * 0.201700293865, 1e-7);
    EXPECT_NEAR(lv.Parameters()[0], -0.1, 1e-7);
}

TEST(LocalVolFuture, BuiltFromPremiumsAloneHasNothingToRebuildFrom) {
    const LocalVol lv = futureFromPremiums(futureQuotes());
    EXPECT_EQ(errorMessage([&] { lv.CreateBumped(0.01, 2); }),
              "no implied volatility to shift: the LocalVol was built from premiums alone");
}

TEST(LocalVolFuture, CleaningKeepsPremiumsAboveTheFloorAndNeedsTenQuotes) {
    Quotes q = futureQuotes();
    for (std::size_t i = 0; i < 5; ++i) q.premiums[i] = 1e-4;  // dropped
    const LocalVol ten = futureFromPremiums(q);
    EXPECT_EQ(ten.ExpiryDates().size(), 10u);
    q.premiums[5] = 1e-4;
    EXPECT_EQ(errorMessage([&] { futureFromPremiums(q); }), "not enough option data (<10)!");
    q.premiums[5] = 1.1e-4;  // kept
    EXPECT_EQ(futureFromPremiums(q).ExpiryDates().size(), 10u);
    // With premiums, a volatility list of another length is ignored.
    EXPECT_TRUE(futureFromPremiums(futureQuotes(), {0.2}).GetImpVols().empty());
}

TEST(LocalVolFuture, ZeroVolatilityRaisesInTheCurveFormAndIsDroppedInTheFlatForm) {
    Quotes q = futureQuotes();
    q.vols[3] = 0.0;
    EXPECT_EQ(errorMessage([&] { futureFromVols(q); }), "All ImpliedVols should > 0!");
    const LocalVol flat(R, q.expiries, q.types, q.strikes, {}, 0.03, flatForward(), 4, 6, "", Calendar(), 0, R + 2,
                        q.vols, 3, true, {});
    EXPECT_EQ(flat.ExpiryDates().size(), 14u);
    expectBeta(flat.Parameters(), kBeta, 1e-7);
    EXPECT_TRUE(flat.UsingSingleRiskFreeRate());
    EXPECT_EQ(flat.GetRiskFreeRate(R + 400, false), 0.03);
    // The flat form rebuilds on its flat rate.
    std::vector<double> shifted = kBeta;
    shifted[5] = 0.21;
    expectBeta(flat.CreateBumped(0.01, 3).Parameters(), shifted, 1e-7);
}

TEST(LocalVolFuture, BadListsAreRefused) {
    Quotes q = futureQuotes();
    q.types.pop_back();
    EXPECT_EQ(errorMessage([&] { futureFromPremiums(q); }), "OptionTypes/ExpiryDates not same size!");
    EXPECT_EQ(errorMessage([&] { futureFromVols(q); }), "OptionTypes/ExpiryDates not same size!");
    q = futureQuotes();
    q.premiums.pop_back();
    EXPECT_EQ(errorMessage([&] { futureFromPremiums(q); }), "Strikes/ExpiryDates/premiums not same size!");
    EXPECT_EQ(errorMessage([&] { futureFromVols(q, q.premiums); }), "Strikes/Premiums not same size!");
    q = futureQuotes();
    q.strikes.pop_back();
    EXPECT_EQ(errorMessage([&] { futureFromVols(q); }), "Strikes/ExpiryDates not same size!");
    q = futureQuotes();
    EXPECT_EQ(errorMessage([&] {
                  LocalVol(R, q.expiries, q.types, q.strikes, q.premiums, 0.03, flatForward(), 4, 6, "", Calendar(),
                           0, R + 2, std::vector<double>{0.2}, 3, true, {});
              }),
              "Implied Vols not same size with expiry dates!");
    EXPECT_EQ(errorMessage([&] {
                  LocalVol(R, q.expiries, q.types, q.strikes, q.premiums, 0.03, flatForward(), 7, 6, "", Calendar(),
                           0, R + 2, {}, 3, false, {});
              }),
              "unknown LocalVol model!");
}

TEST(LocalVolFuture, NaNQuotesGiveAnErrorNotAFit) {
    Quotes q = futureQuotes();
    q.premiums[2] = std::numeric_limits<double>::quiet_NaN();  // dropped by cleaning
    EXPECT_EQ(futureFromPremiums(q).ExpiryDates().size(), 14u);
    q = futureQuotes();
    q.vols[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorMessage([&] { futureFromVols(q); }), "All ImpliedVols should > 0!");
}

// ---- Equity ----

TEST(LocalVolEquity, ImpliedForwardAndDividendCurves) {
    const YieldCurve curve = flatCurve(0.05);
    const Calendar cal;
    std::vector<Date> expiries;
    std::vector<std::int32_t> types;
    std::vector<double> strikes, premiums;
    for (auto [days, F] : {std::pair<int, double>{91, 101.0}, {182, 102.5}}) {
        const Date expiry = R + days;
        const double D = curve.DiscountFactor(cal.ValueDate(expiry, true));
        const double T = days / 365.0;
        for (double K : {90.0, 100.0, 110.0}) {
            // Black on the forward at 20%, discounted by D: C - P = D (F - K) by construction.
            const double call = D * std::exp(0.05 * T) * black76(0, K, F, 0.2, T, 0.05);
            const double put = call - D * (F - K);
            for (int type : {0, 1}) {
                expiries.push_back(expiry);
                types.push_back(type);
                strikes.push_back(K);
                premiums.push_back(type == 0 ? call : put);
            }
        }
    }
    const LocalVol lv(R, 100.0, expiries, types, strikes, premiums, curve, 0.01, 4, 6, "", cal, 0, R + 2, {}, 3, false,
                      true, {});
    const ForwardCurve fwd = lv.GetImpliedForwardCurve();
    EXPECT_NEAR(fwd.ForwardRate(R + 91), 101.0, 1e-10);
    EXPECT_NEAR(fwd.ForwardRate(R + 182), 102.5, 1e-10);
    const YieldCurve div = lv.GetImpliedDividendCurve();
    // q = r - ln(F / S) / T with T Act252: 65/252 and 130/252 weekdays.
    EXPECT_NEAR(div.ZeroRate(cal.ValueDate(R + 91, true), kez::DayCounter(-1), true, kez::Continuous),
                0.011423332692, 1e-10);
    EXPECT_NEAR(div.ZeroRate(cal.ValueDate(R + 182, true), kez::DayCounter(-1), true, kez::Continuous),
                0.002134320209, 1e-10);
    EXPECT_EQ(lv.GetDividend(), 0.01);
    EXPECT_EQ(lv.GetUnderlyingRate(R + 91, false), 0.01);
    EXPECT_EQ(lv.GetDayCounter().convention(), kez::DayCounter::Act252);
    // The forward of an Equity object: spot grown at r - flat dividend; at the reference date the spot.
    EXPECT_NEAR(lv.GetForward(R, true), 100.0, 1e-12);
    EXPECT_EQ(lv.GetUnderlyingCurve().m_variables.size(), 0u);

    const LocalVol plain(R, 100.0, expiries, types, strikes, premiums, curve, 0.01, 4, 6, "", cal, 0, R + 2, {}, 3,
                         false, false, {});
    EXPECT_EQ(errorMessage([&] { plain.GetImpliedForwardCurve(); }),
              "Implied Forward Curve is available only when using implied dividend!");
    EXPECT_EQ(errorMessage([&] { plain.GetImpliedDividendCurve(); }),
              "Implied Dividend Curve is available only when using implied dividend!");
}

// ---- from parameters ----

TEST(LocalVolParameters, BumpsAndRefusals) {
    const YieldCurve curve = flatCurve(0.05);
    const auto make = [&](int type, std::vector<double> p) {
        return LocalVol(R, 100.0, ForwardCurve(), curve, type, std::move(p), 0.02, Calendar(), 0, Date());
    };
    const LocalVol nlsf = make(5, {0.01, 0.02, 0.003, 0.001, 0.002, 0.2});
    EXPECT_EQ(nlsf.GetSpotDate(), R + 2);
    const std::vector<double> scaled = nlsf.CreateBumped(0.01, 0).Parameters();
    const std::vector<double> expected{0.0101, 0.0202, 0.00303, 0.00101, 0.00202, 0.202};
    ASSERT_EQ(scaled.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(scaled[i], expected[i], 1e-15);
    EXPECT_NEAR(nlsf.CreateBumped(0.01, 1).Parameters()[5], 0.21, 1e-15);
    EXPECT_NEAR(nlsf.Parameters()[5], 0.2, 1e-15);
    // Built from parameters: nothing to rebuild from.
    EXPECT_EQ(errorMessage([&] { nlsf.CreateBumped(0.01, 2); }),
              "no implied volatility to shift: the LocalVol was built from premiums alone");

    const LocalVol heston = make(3, {2, 0.04, 0.3, -0.7, 0.2});
    const std::vector<double> h = heston.CreateBumped(0.01, 1).Parameters();
    EXPECT_NEAR(h[1], 0.0441, 1e-15);
    EXPECT_NEAR(h[4], 0.21, 1e-15);
    EXPECT_EQ(h[0], 2.0);
    const std::vector<double> h0 = heston.CreateBumped(0.01, 0).Parameters();
    EXPECT_NEAR(h0[1], 0.0404, 1e-15);
    EXPECT_NEAR(h0[4], 0.202, 1e-15);
    EXPECT_EQ(heston.GetDividend(), 0.02);
    EXPECT_EQ(make(5, {0.1, 0.2, 0.3}).Parameters().size(), 3u);

    EXPECT_EQ(thrownText([&] { make(3, {2, 0.04, 0.3, -0.7}); }),
              "Heston model requires 5 parameters: v0, theta, kappa, rho, eta");
    EXPECT_EQ(thrownText([&] { make(4, {1, 2, 3, 4, 5}); }),
              "Dupire model requires 6 parameters: k_coeff, t_coeff, k2_coeff, t2_coeff, tk_coeff, constant");
    EXPECT_EQ(thrownText([&] { make(7, {1, 2, 3, 4, 5, 6}); }), "Unsupported LocalVol model type");
}

TEST(LocalVolDefault, QueriesOfAnEmptyObjectRaise) {
    const LocalVol empty;
    EXPECT_EQ(errorMessage([&] { empty.GetVolatility(100, R + 10); }),
              "the LocalVol holds no model (a default-built object answers nothing)");
    EXPECT_EQ(errorMessage([&] { empty.SimulatePaths(100, 1, 0, 0, 10, 10); }),
              "the LocalVol holds no model (a default-built object answers nothing)");
    EXPECT_EQ(errorMessage([&] { empty.ParamRanges(); }),
              "the LocalVol holds no model (a default-built object answers nothing)");
    EXPECT_EQ(errorMessage([&] { empty.GetForward(R + 10, true); }), "the asset class not support forwrd()!");
    EXPECT_EQ(errorMessage([&] { empty.GetUnderlyingRate(R + 10, true); }), "no underlyging rate or curve!");
    EXPECT_EQ(errorMessage([&] { empty.GetRiskFreeRate(R + 10, true); }), "the LocalVol has no risk-free curve");
}

// ---- FX surface ----

YieldCurve fxFlat(double rate) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(Date(6, 1, 2025 + years));
    return YieldCurve(R, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

kez::FXVolSurface fxSurface(const std::vector<const char*>& tenorTexts) {
    std::vector<kez::Period> tenors;
    for (const char* t : tenorTexts) tenors.emplace_back(t);
    std::vector<kez::Period> pointTenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) pointTenors.emplace_back(t);
    const kez::FXForwardPointsCurve points(R, pointTenors, std::vector<double>(pointTenors.size(), -1800.0), 7.1, 2,
                                           Calendar(), "USD/CNY", 10000.0);
    const std::size_t n = tenors.size();
    const kez::XMatrix quotes(std::vector<std::vector<double>>{
        std::vector<double>(n, 0.10), std::vector<double>(n, 0.015), std::vector<double>(n, 0.004)});
    return kez::FXVolSurface(R, 7.1, tenors, {"ATM", "25RR", "25BF"}, quotes, fxFlat(0.045), fxFlat(0.02), Calendar(),
                             0, 0, 0, points, false, false, Date(), 1, "USD/CNY", 2);
}

TEST(LocalVolFX, QuotesSampledFromTheSurface) {
    const kez::FXVolSurface s = fxSurface({"1M", "3M", "6M", "1Y"});
    const kez::FXQuoteRecord rec = LocalVol::BuildInputFromFXVolSurface(s, true, {"25P", "ATM", "25C"});
    ASSERT_EQ(rec.strikes.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(rec.expiryDates[i], s.m_expiryDates[i / 3]) << i;
        const double F = s.GetForward(rec.expiryDates[i], false, false);
        EXPECT_EQ(rec.optionTypes[i], rec.strikes[i] < F ? 1 : 0) << i;
        EXPECT_DOUBLE_EQ(rec.strikes[i], s.GetStrike(i % 3 == 0 ? "25P" : (i % 3 == 1 ? "ATM" : "25C"),
                                                     rec.expiryDates[i], F));
    }
    EXPECT_EQ(rec.optionTypes[0], 1);
    EXPECT_EQ(rec.optionTypes[2], 0);
    // By text: "P" a put, "C" a call.
    const kez::FXQuoteRecord byText = LocalVol::BuildInputFromFXVolSurface(s, false, {"25P", "25C"});
    EXPECT_EQ(byText.optionTypes, (std::vector<std::int32_t>{1, 0, 1, 0, 1, 0, 1, 0}));

    const LocalVol lv(s, 4, 6, "", 3, true, {"25P", "ATM", "25C"}, {});
    EXPECT_EQ(lv.GetAssetClass(), 1);
    EXPECT_EQ(lv.ExpiryDates().size(), 12u);
    EXPECT_EQ(lv.Parameters().size(), 22u);
    EXPECT_EQ(errorMessage([&] { lv.GetDividend(); }), "dividend for Equity only!");
    // A rebuild of a Forex object goes through the Forex form: the constant moves by the shift.
    const LocalVol rebuilt = lv.CreateBumped(0.01, 2);
    EXPECT_NEAR(rebuilt.Parameters()[5] - lv.Parameters()[5], 0.01, 2e-3);
    EXPECT_EQ(rebuilt.GetAssetClass(), 1);
    EXPECT_NEAR(rebuilt.GetForward(R + 100, true), lv.GetForward(R + 100, true), 1e-12);

    const kez::FXVolSurface small = fxSurface({"1M", "3M", "6M"});
    EXPECT_EQ(errorMessage([&] { LocalVol(small, 4, 6, "", 3, true, {"25P", "ATM", "25C"}, {}); }),
              "not enough option data (<10)!");
}

} // namespace

// ---- Heston ----

namespace {

// Calls and puts at 80-120 on three expiries priced by Black-Scholes at 20% (spot 100, r 3%, q 1%),
// with Heston bounds that leave only the Black-Scholes corner: theta = v0 = 0.04, vol of vol ~ 0.
LocalVol hestonEquity() {
    Quotes q;
    for (int days : {91, 182, 364})
        for (double K : {80.0, 90.0, 100.0, 110.0, 120.0}) {
            q.expiries.push_back(R + days);
            q.types.push_back(K < 100 ? 1 : 0);
            q.strikes.push_back(K);
            q.vols.push_back(0.2);
        }
    const LocalVol::Guesses bounds{{1.0, 0.04, 0.001, -0.1, 0.2}, {1.001, 0.0401, 0.0011, -0.099, 0.2001}};
    return LocalVol(R, 100.0, q.expiries, q.types, q.strikes, {}, flatCurve(0.03), 0.01, 3, 6, "", Calendar(), 0,
                    R + 2, q.vols, 3, true, false, bounds);
}

} // namespace

TEST(LocalVolHeston, PathsFollowTheModelAndBumpedCopiesTheirOwnParameters) {
    const LocalVol lv = hestonEquity();
    const std::vector<double> p = lv.Parameters();
    ASSERT_GE(p.size(), 5u);
    EXPECT_NEAR(p[4], 0.2, 2e-4);
    EXPECT_EQ(lv.ParamRanges().first.size(), 5u);
    const auto stdOfLogs = [](const kez::HestonPaths& paths) {
        double s = 0, s2 = 0;
        std::size_t n = 0;
        for (const auto* set : {&paths.paths, &paths.antitheticPaths})
            for (const auto& path : *set) {
                const double x = std::log(path.back() / path.front());
                s += x;
                s2 += x * x;
                ++n;
            }
        const double m = s / n;
        return std::sqrt(s2 / n - m * m);
    };
    // Over one year the log return's standard deviation is sqrt(v0) (vol of vol ~ 0).
    const kez::HestonPaths base = lv.SimulatePaths(100, 1.0, 0.03, 0.01, 50, 4000, 11u);
    EXPECT_NEAR(stdOfLogs(base), 0.2, 0.006);
    const LocalVol bumped = lv.CreateBumped(0.05, 1);
    EXPECT_NEAR(bumped.Parameters()[4], p[4] + 0.05, 1e-15);
    EXPECT_NEAR(stdOfLogs(bumped.SimulatePaths(100, 1.0, 0.03, 0.01, 50, 4000, 11u)), 0.25, 0.008);
    // The source is unchanged.
    EXPECT_NEAR(stdOfLogs(lv.SimulatePaths(100, 1.0, 0.03, 0.01, 50, 4000, 11u)), stdOfLogs(base), 1e-15);
}

TEST(LocalVolFX, SharedCurveFormRefusesNullCurvesAndImpliesTheDomesticCurve) {
    const kez::FXVolSurface s = fxSurface({"1M", "3M", "6M", "1Y"});
    const kez::FXQuoteRecord rec = LocalVol::BuildInputFromFXVolSurface(s, true, {"25P", "ATM", "25C"});
    auto domestic = boost::make_shared<YieldCurve>(s.DomesticRateCurve());
    auto foreign = boost::make_shared<YieldCurve>(s.ForeignRateCurve());
    auto points = boost::make_shared<kez::FXForwardPointsCurve>(s.ForwardPointsCurve());
    const auto make = [&](const boost::shared_ptr<YieldCurve>& d, const boost::shared_ptr<YieldCurve>& f,
                          const boost::shared_ptr<kez::FXForwardPointsCurve>& p, int target) {
        return LocalVol(R, 7.1, rec.expiryDates, rec.optionTypes, rec.strikes, {}, false, d, f, p, target, 4, 6, "",
                        Calendar(), 0, Date(), rec.volatilities, 3, true, {});
    };
    EXPECT_EQ(thrownText([&] { make(nullptr, foreign, points, 1); }), "DomesticCurve or ForeignCurve shared_ptr is null");
    EXPECT_EQ(thrownText([&] { make(domestic, nullptr, points, 1); }), "DomesticCurve or ForeignCurve shared_ptr is null");
    EXPECT_EQ(thrownText([&] { make(domestic, foreign, nullptr, 1); }), "FXForwardPointsCurve shared_ptr is null");
    const LocalVol implied = make(domestic, foreign, points, 3);
    // The domestic rate is implied from the points (-1800 at 7.10) and the foreign curve, not the given 2%.
    const Date d = R + 200;
    EXPECT_GT(std::fabs(implied.GetRiskFreeRate(d, true) - 0.02), 1e-3);
    EXPECT_NEAR(implied.GetUnderlyingRate(d, true), 0.045, 1e-12);
    EXPECT_NEAR(implied.GetForward(d, true), points->FXForwardOutright(d, "MID"), 1e-12);
    // A null spot date is the calendar's value date of the reference date.
    EXPECT_EQ(implied.GetSpotDate(), Calendar().ValueDate(R, true));
}

// Forex quotes built from premiums with their volatilities also given: calls and puts around the
// forward on expiries whose value dates lie four days on (Thursdays and Fridays), so that the
// delivery time differs from the expiry time. The premiums are Black's at the expiry time on both
// legs (the basis on which the Dupire fit reads them), volatilities beta . (x, T, x², T², xT, 1).
class ForexPremiumsWithVolatilities : public ::testing::TestWithParam<int> {};

TEST_P(ForexPremiumsWithVolatilities, AZeroBumpReproducesTheObject) {
    const int target = GetParam();
    const std::vector<double> beta{0.0, 0.01, 0.3, 0.0, 0.0, 0.1};
    const double S = 7.1, rd = 0.02, rf = 0.045;
    std::vector<kez::Period> pointTenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) pointTenors.emplace_back(t);
    const kez::FXForwardPointsCurve points(R, pointTenors, std::vector<double>(pointTenors.size(), -1800.0), S, 2,
                                           Calendar(), "USD/CNY", 10000.0);
    std::vector<Date> expiries;
    std::vector<std::int32_t> types;
    std::vector<double> strikes, vols, premiums;
    for (int days : {38, 94, 185, 367}) {
        const Date expiry = R + days;
        const double T = days / 365.0;
        // Target 1: the spot grown at the two rates; target 2: the points' forward, -1800 everywhere.
        const double F = target == 1 ? S * std::exp((rd - rf) * T) : S - 0.18;
        for (double m : {0.9, 0.95, 1.0, 1.05, 1.1}) {
            const double K = F * m, x = std::log(K / F);
            const double v = beta[0] * x + beta[1] * T + beta[2] * x * x + beta[3] * T * T + beta[4] * x * T + beta[5];
            const int type = m < 1.0 ? 1 : 0;
            const double sd = v * std::sqrt(T), d1 = -x / sd + sd / 2.0, w = type == 0 ? 1.0 : -1.0;
            expiries.push_back(expiry);
            types.push_back(type);
            strikes.push_back(K);
            vols.push_back(v);
            premiums.push_back(std::exp(-rd * T) * w * (F * N(w * d1) - K * N(w * (d1 - sd))));
        }
    }
    const LocalVol lv(R, S, expiries, types, strikes, premiums, false, fxFlat(rd), fxFlat(rf), points, target, 4, 6,
                      "", Calendar(), 0, Date(), vols, 3, false, {});
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(lv.Parameters()[i], beta[i], target == 1 ? 1e-8 : 2e-5) << i;
    // The rebuild once priced the volatilities over the delivery time and read them back over the
    // expiry time: the zero bump moved the fit to (0.0007, 0.00984, 0.2902, ...).
    const LocalVol same = lv.CreateBumped(0.0, 2);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(same.Parameters()[i], lv.Parameters()[i], 1e-9) << i;
    for (double K : {6.5, 7.0, 7.4})
        for (int days : {60, 300}) EXPECT_NEAR(same.GetVolatility(K, R + days), lv.GetVolatility(K, R + days), 1e-9);
    // A parallel shift of every volatility moves the constant alone.
    const LocalVol up = lv.CreateBumped(0.01, 2);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(up.Parameters()[i], lv.Parameters()[i] + (i == 5 ? 0.01 : 0.0), target == 1 ? 1e-7 : 2e-5) << i;
}

INSTANTIATE_TEST_SUITE_P(SpotAndPointsForwards, ForexPremiumsWithVolatilities, ::testing::Values(1, 2));

// Equity and Future quotes built from premiums with their volatilities also given, so that the
// delivery time differs from the expiry time: Thursday expiries whose value dates lie four days on
// (Future, in calendar days), and a spot date given a day after the two-day lag (Equity, whose
// business-day times would otherwise move in step). The premiums are Black's at the expiry time on both legs, the basis on which the fit reads
// them: Future Black-76 on the flat forward 80 over T = days / 365; Equity Black-Scholes on the spot
// 100 with r = 3% and the flat dividend 1% over T = weekdays / 252 (Act252 on a weekend-only
// calendar), on its forward 100 e^{(r - q) T}. Volatilities beta . (x, T, x², T², xT, 1), x = ln K/F.
class PremiumsWithVolatilities : public ::testing::TestWithParam<int> {};

TEST_P(PremiumsWithVolatilities, AZeroBumpReproducesTheObject) {
    const bool equity = GetParam() == kez::ASSET_EQUITY;
    const double S = 100.0, r = 0.03, dividend = 0.01;
    Quotes q;
    for (int days : {38, 94, 185, 367}) {
        int weekdays = 0;
        for (int d = 1; d <= days; ++d) weekdays += (d % 7 == 5 || d % 7 == 6) ? 0 : 1; // R is a Monday
        const double T = equity ? weekdays / 252.0 : days / 365.0;
        const double F = equity ? S * std::exp((r - dividend) * T) : 80.0;
        for (double m : {0.8, 0.9, 1.0, 1.1, 1.2}) {
            const double K = F * m, x = std::log(m);
            const double vol = kBeta[0] * x + kBeta[1] * T + kBeta[2] * x * x + kBeta[3] * T * T + kBeta[4] * x * T +
                               kBeta[5];
            const int type = m < 1.0 ? 1 : 0;
            q.expiries.push_back(R + days);
            q.types.push_back(type);
            q.strikes.push_back(K);
            q.vols.push_back(vol);
            q.premiums.push_back(black76(type, K, F, vol, T, r));
        }
    }
    const LocalVol lv = equity ? LocalVol(R, S, q.expiries, q.types, q.strikes, q.premiums, flatCurve(r), dividend, 4,
                                          6, "", Calendar(), 0, R + 3, q.vols, 3, false, false, {})
                               : futureFromPremiums(q, q.vols);
    expectBeta(lv.Parameters(), kBeta, 1e-8);
    // The rebuild once priced the volatilities over the delivery time and read them back over the
    // expiry time, and the zero bump moved the fit.
    const LocalVol same = lv.CreateBumped(0.0, 2);
    expectBeta(same.Parameters(), lv.Parameters(), 1e-9);
    for (double m : {0.85, 1.0, 1.15})
        for (int days : {60, 300})
            EXPECT_NEAR(same.GetVolatility((equity ? S : 80.0) * m, R + days),
                        lv.GetVolatility((equity ? S : 80.0) * m, R + days), 1e-9);
    // A parallel shift of every volatility moves the constant alone.
    std::vector<double> shifted = lv.Parameters();
    shifted[5] += 0.01;
    expectBeta(lv.CreateBumped(0.01, 2).Parameters(), shifted, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(EquityAndFuture, PremiumsWithVolatilities,
                         ::testing::Values(kez::ASSET_EQUITY, kez::ASSET_FUTURE));

TEST(LocalVolObjectTrace, LogLevelZeroWritesUnderTheNamedFolder) {
    const std::string folder = ::testing::TempDir() + "kez_lvobj_trace_" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    const Quotes q = futureQuotes();
    const LocalVol lv(R, q.expiries, q.types, q.strikes, q.premiums, flatCurve(0.03), flatForward(), 4, 0, folder,
                      Calendar(), 0, R + 2, {}, 3, false, {});
    EXPECT_EQ(lv.GetTraceFileName(), folder);
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files += e.path().extension() == ".md" ? 1 : 0;
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(folder);
}

}  // namespace local_vol_test
}  // namespace
