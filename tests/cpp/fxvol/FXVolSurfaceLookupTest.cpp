// Volatility, strike and quote-label lookups of the one-sided FX volatility surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/SmileFit.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/fxvol/VolatilitySurfaceAdapter.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_vol_surface_lookup_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::FXForwardPointsCurve;
using kez::FXVolSurface;
using kez::Period;
using kez::XMatrix;
using kez::YieldCurve;
using kez_test::errorMessage;
using kez_test::thrownText;

// Wednesday 15 January 2025, spot 7.10 on a calendar without centres; USD/CNY points -1800 at every
// pillar (scale 10000): the 1Y forward is 6.92. Pillars 3M (15 April 2025) and 1Y (15 January 2026,
// delivered 19 January: T 1, Td 367/365). Foreign 4.5%, domestic 2%, flat and continuous.
const Date kRef(15, 1, 2025);
const Date kOneYear(15, 1, 2026);
constexpr double kSpot = 7.10;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

YieldCurve flat(double rate) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(Date(15, 1, 2025 + years));
    return YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

FXForwardPointsCurve points() {
    std::vector<Period> tenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) tenors.emplace_back(t);
    return FXForwardPointsCurve(kRef, tenors, std::vector<double>(tenors.size(), -1800.0), kSpot, 2, Calendar(),
                                "USD/CNY", 10000.0);
}

// ATM 9.5% / 10%, 25RR 1.5% / 2%, 25BF 0.4% / 0.5%, 10RR 2.8% / 3.5%, 10BF 1.4% / 1.8%: at 1Y the rows
// 10P 10.05%, 25P 9.5%, ATM 10%, 25C 11.5%, 10C 13.55%.
FXVolSurface surface(std::int32_t smileInterp = 0, std::int32_t target = 1, bool premiumAdjusted = false,
                     std::int32_t deltaType = 0) {
    const std::vector<Period> tenors{Period("3M"), Period("1Y")};
    const XMatrix quotes(std::vector<std::vector<double>>{
        {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
    return FXVolSurface(kRef, kSpot, tenors, {"ATM", "25RR", "25BF", "10RR", "10BF"}, quotes, flat(0.045), flat(0.02),
                        Calendar(), 0, deltaType, smileInterp, points(), premiumAdjusted, false, Date(), target,
                        "USD/CNY", 2);
}

// A surface of the five market quotes on flat forward points out to 10Y, the same on every pillar
// unless rows are given per pillar.
FXVolSurface quoted(double spot, double flatPoints, double foreign, double domestic, std::vector<Period> tenors,
                    const std::vector<std::vector<double>>& perPillar, std::int32_t deltaType, bool premiumAdjusted) {
    std::vector<Period> pointTenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y", "5Y", "10Y"}) pointTenors.emplace_back(t);
    const FXForwardPointsCurve curve(kRef, pointTenors, std::vector<double>(pointTenors.size(), flatPoints), spot, 2,
                                     Calendar(), "USD/CNY", 10000.0);
    std::vector<std::vector<double>> columns(5, std::vector<double>(tenors.size()));
    for (std::size_t q = 0; q < 5; ++q)
        for (std::size_t p = 0; p < tenors.size(); ++p) columns[q][p] = perPillar[perPillar.size() == 1 ? 0 : p][q];
    return FXVolSurface(kRef, spot, tenors, {"ATM", "25RR", "25BF", "10RR", "10BF"}, XMatrix(columns), flat(foreign),
                        flat(domestic), Calendar(), 0, deltaType, 0, curve, premiumAdjusted, false, Date(), 1,
                        "USD/CNY", 2);
}

TEST(FXVolLookup, NodesAreTheStrikesOfTheLabels) {
    const FXVolSurface s = surface(0);
    // Spot deltas under rF = 4.5% over Td = 367/365 and the forward 6.92 (checked against a delta
    // calculator): F exp(-(N^-1(|delta| e^(rF Td)) s sigma sqrt(T)) + sigma² T / 2); ATM F e^(sigma² Td / 2).
    const std::vector<std::pair<const char*, double>> nodes{
        {"10P", 6.1305043551}, {"25P", 6.5421770293}, {"ATM", 6.9548771863}, {"25C", 7.4966534507},
        {"10C", 8.2790741072}};
    const std::vector<double> vols{0.1005, 0.095, 0.10, 0.115, 0.1355};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const double K = s.GetStrike(nodes[i].first, kOneYear, 0.0);
        // The search stops within 1e-8 of the strike.
        EXPECT_NEAR(K, nodes[i].second, 1e-8) << nodes[i].first;
        EXPECT_NEAR(s.GetVolatility(K, kOneYear, 0.0), vols[i], 1e-9) << nodes[i].first;
    }
    EXPECT_NEAR(surface(0, 1, true).GetStrike("ATM", kOneYear, 0.0), 6.8852977151, 1e-9);
    EXPECT_NEAR(s.GetStrike("25DCALL", kOneYear, 0.0), 7.4966534507, 1e-8);
}

TEST(FXVolLookup, SmileModels) {
    const FXVolSurface s = surface(0);
    EXPECT_NEAR(s.GetVolatility(6.80, kOneYear, 0.0), 0.0969885211, 1e-9);
    EXPECT_NEAR(s.GetVolatility(7.00, kOneYear, 0.0), 0.1010500209, 1e-9);
    EXPECT_NEAR(s.GetVolatility(6.1305043551 - 0.2, kOneYear, 0.0), 0.1031720258, 1e-9);
    EXPECT_NEAR(surface(5).GetVolatility(6.80, kOneYear, 0.0), 0.0981293841, 1e-9);
    EXPECT_NEAR(surface(6).GetVolatility(6.80, kOneYear, 0.0), 0.0970154839, 1e-9);
    // A repeat comes from the cache with the same bits, and equals a fresh surface's answer.
    const double first = s.GetVolatility(6.80, kOneYear, 0.0);
    EXPECT_EQ(s.SmileCache().size(), 1u);
    EXPECT_EQ(s.GetVolatility(6.80, kOneYear, 0.0), first);
    EXPECT_EQ(surface(0).GetVolatility(6.80, kOneYear, 0.0), first);
    // A NaN strike gives NaN, a NaN forward is the surface's own.
    EXPECT_TRUE(std::isnan(s.GetVolatility(kNaN, kOneYear, 0.0)));
    EXPECT_EQ(s.GetVolatility(6.80, kOneYear, kNaN), first);
    for (double bad : {-6.92, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(errorMessage([&] { s.GetVolatility(6.80, kOneYear, bad); }).rfind("the forward ", 0), 0u) << bad;
    // A forward given is a smile of its own, kept beside the surface's.
    EXPECT_NE(s.GetVolatility(6.80, kOneYear, 6.95), first);
    EXPECT_EQ(s.SmileCache().size(), 2u);
    // Quotes that are not numbers give NaN, and no smile is kept.
    FXVolSurface holes = surface(0);
    XMatrix q = holes.m_volatilities;
    q.column(1) = {kNaN, kNaN};
    holes.SetVolatilities(q);
    EXPECT_TRUE(std::isnan(holes.GetVolatility(6.80, kOneYear, 0.0)));
    EXPECT_EQ(holes.SmileCache().size(), 0u);
    EXPECT_EQ(errorMessage([] { surface(3).GetVolatility(7.0, kOneYear, 0.0); }), "No support for VannaVolga!");
    EXPECT_EQ(errorMessage([] { surface(-1).GetVolatility(7.0, kOneYear, 0.0); }), "Wrong type smile interpolation!");
}

TEST(FXVolLookup, QuoteLabels) {
    const FXVolSurface s = surface(0);
    for (const char* label : {"25RR", "RR25", "25 RR", "rr25"})
        EXPECT_NEAR(s.GetVolatility(std::string(label), kOneYear, 0.0), 0.02, 1e-7) << label;
    EXPECT_NEAR(s.GetVolatility(std::string("25BF"), kOneYear, 0.0), 0.005, 1e-7);
    EXPECT_NEAR(s.GetVolatility(std::string("BF 25"), kOneYear, 0.0), 0.005, 1e-7);
    EXPECT_NEAR(s.GetVolatility(std::string("10P"), kOneYear, 0.0), 0.1005, 1e-7);
    EXPECT_NEAR(s.GetVolatility(std::string("10C"), kOneYear, 0.0), 0.1355, 1e-7);
    EXPECT_NEAR(s.GetVolatility(std::string("ATM"), kOneYear, 0.0), 0.10, 1e-7);
    EXPECT_EQ(errorMessage([&] { s.GetVolatility(std::string("RR"), kOneYear, 0.0); }), "not valid RR/BF/SS delta!");
    EXPECT_EQ(errorMessage([&] { s.GetVolatility(std::string("-25RR"), kOneYear, 0.0); }),
              "Delta string wrong format!");
    EXPECT_EQ(thrownText([&] { FXVolSurface::parseQuoteNotation("1" + std::string(400, '0') + "RR"); }),
              "stod argument out of range");
    EXPECT_EQ(thrownText([&] { FXVolSurface::parseQuoteNotation("BF 0." + std::string(400, '0') + "1"); }),
              "stod argument out of range");
    const auto parsed = FXVolSurface::parseQuoteNotation("0.25RR");
    EXPECT_EQ(parsed.first, "RR");
    EXPECT_EQ(parsed.second, 0.25);
}

TEST(FXVolLookup, OverridesChangeOneCallOnly) {
    const FXVolSurface s = surface(0);
    // 25RR 0.01: the 25P row becomes ATM + 25BF - 0.005 = 0.10 at its node on the plain smile's strikes.
    EXPECT_NEAR(s.GetVolatility(6.5245040855, kOneYear, 0.0, {{"25RR", 0.01}}), 0.10, 1e-9);
    EXPECT_EQ(s.SmileCache().size(), 0u);
    EXPECT_NEAR(s.GetVolatility(s.GetStrike("25P", kOneYear, 0.0), kOneYear, 0.0), 0.095, 1e-9);
    // Ten overrides are ignored.
    std::map<std::string, double> ten;
    for (int i = 0; i < 10; ++i) ten["X" + std::to_string(i)] = 1.0;
    ten["25RR"] = 0.5;
    EXPECT_EQ(s.GetVolatility(7.0, kOneYear, 0.0, ten), s.GetVolatility(7.0, kOneYear, 0.0));
    EXPECT_EQ(s.smileQuotesFromVols({0.1005, 0.095, 0.10, 0.115, 0.1355}),
              (std::map<std::string, double>{{"10BF", (0.1355 + 0.1005) * 0.5 - 0.10},
                                             {"10RR", 0.1355 - 0.1005},
                                             {"25BF", (0.115 + 0.095) * 0.5 - 0.10},
                                             {"25RR", 0.115 - 0.095},
                                             {"ATM", 0.10}}));
    const auto params = s.SmileParametersAt(kOneYear);
    EXPECT_NEAR(params.at("25RR"), 0.02, 1e-15);
    EXPECT_NEAR(params.at("10BF"), 0.018, 1e-15);
}

TEST(FXVolLookup, WingRatios) {
    const FXVolSurface s = surface(9);
    const std::vector<double> deltas{-0.10, -0.25, 0.0, 0.25, 0.10}, vols{0.1005, 0.095, 0.10, 0.115, 0.1355};
    // 25-delta vol + ratio x (10-delta vol - 25-delta vol) with the ratios 3.7 and 2.2.
    EXPECT_NEAR(FXVolSurface::wingVolatility(deltas, vols, 3.7, false), 0.11535, 1e-12);
    EXPECT_NEAR(FXVolSurface::wingVolatility(deltas, vols, 2.2, true), 0.1601, 1e-12);
    EXPECT_NEAR(s.GetVolatility(5.3371312050, kOneYear, 0.0), 0.11535, 1e-9);
    EXPECT_EQ(thrownText([&] { FXVolSurface::wingVolatility({0.25}, vols, 1, true); }),
              "Deltas and vols sizes do not match!");
    EXPECT_EQ(thrownText([&] { FXVolSurface::wingVolatility({0.25, 0.0}, {0.1, 0.1}, 1, true); }),
              "Required delta values (25d or 10d) not found!");
    EXPECT_TRUE(s.m_putWingRatios.empty()); // a query fills no member
}

TEST(FXVolLookup, DeltaNeutralStraddleNeedsAKnownDeltaType) {
    const XMatrix rows(std::vector<std::vector<double>>{
        {0.095, 0.1005}, {0.0915, 0.095}, {0.095, 0.10}, {0.1065, 0.115}, {0.123, 0.1355}});
    const FXVolSurface s(kRef, kSpot, {Period("3M"), Period("1Y")}, {"10P", "25P", "ATM", "25C", "10C"}, rows, {2, 2},
                         {1, 1}, flat(0.045), flat(0.02), Calendar(), 0, 0, points(), false, Date(), 1, "USD/CNY");
    EXPECT_EQ(errorMessage([&] { s.GetStrike("ATM", kOneYear, 0.0); }), "unknown pa/deltatype/atmtype!");
}

TEST(FXVolLookup, BetweenPillarsAndOtherTargets) {
    const Date august(4, 8, 2025);
    const FXVolSurface s = surface(0);
    EXPECT_NEAR(s.GetVolatility(7.00, august, 0.0), 0.1005245711, 1e-9);
    EXPECT_NEAR(s.GetStrike("25P", august, 0.0), 6.6269106727, 1e-8);
    // Target 2: the foreign rate implied from the forward; the label's strike is still its node.
    const FXVolSurface t = surface(0, 2);
    const double K = t.GetStrike("25P", kOneYear, 0.0);
    EXPECT_NEAR(K, 6.5425561828, 1e-8);
    EXPECT_NEAR(t.GetVolatility(K, kOneYear, 0.0), 0.095, 1e-9);
}

// A premium-adjusted surface's nodes carry the quoted deltas with the domestic discount to
// delivery, two days past expiry, so its labels read back the quotes (the nodes discounted to
// expiry were off by up to 2.5e-6 in volatility). Forward deltas: QuantLib 1.44
// BlackDeltaCalculator(PaFwd) strikeFromDelta at F = 6.92 and sigma sqrt(1) for the rows.
TEST(FXVolLookup, PremiumAdjustedSurfaceReadsBackItsQuotes) {
    const std::map<std::string, double> quotes{{"25RR", 0.02}, {"25BF", 0.005}, {"10RR", 0.035}, {"10BF", 0.018}};
    for (std::int32_t deltaType : {0, 1}) {
        const FXVolSurface s = surface(0, 1, true, deltaType);
        for (const auto& q : quotes)
            EXPECT_NEAR(s.GetVolatility(q.first, kOneYear, 0.0), q.second, 1e-9) << q.first << " " << deltaType;
    }
    const FXVolSurface s = surface(0, 1, true, 1);
    const std::vector<std::pair<const char*, double>> nodes{
        {"10P", 6.097872805560999}, {"25P", 6.49261016216455}, {"25C", 7.480430721221383}, {"10C", 8.267272937484218}};
    for (const auto& n : nodes) EXPECT_NEAR(s.GetStrike(n.first, kOneYear, 0.0), n.second, 1e-8) << n.first;
}

// With sigma sqrt(T) near 1 the premium-adjusted call delta tops out near 0.3 at a strike below the
// ATM one; the quoted call strike lies above that top, far beyond four standard deviations of the
// ATM strike. Spot 7.10, points -8350 (forward 6.265), ATM / 25RR / 25BF / 10RR / 10BF quotes flat
// over 1Y and 5Y, forward premium-adjusted deltas. References: QuantLib 1.44
// BlackDeltaCalculator(PaFwd) strikeFromDelta at the row volatilities (ATM + BF + RR / 2) over
// T = days / 365.
struct HumpCase {
    double atm;
    Date expiry;
    double call25, call10;
};

class PremiumAdjustedCallsAboveTheHump : public ::testing::TestWithParam<HumpCase> {};

TEST_P(PremiumAdjustedCallsAboveTheHump, LabelsTakeTheQuotedRoot) {
    const HumpCase c = GetParam();
    const FXVolSurface s = quoted(kSpot, -8350.0, 0.045, 0.02, {Period("1Y"), Period("5Y")},
                                  {{c.atm, 0.02, 0.01, 0.036, 0.032}}, 1, true);
    EXPECT_NEAR(s.GetStrike("25C", c.expiry, 0.0), c.call25, 1e-9 * c.call25);
    EXPECT_NEAR(s.GetStrike("10C", c.expiry, 0.0), c.call10, 1e-9 * c.call10);
    EXPECT_NEAR(s.GetVolatility(std::string("10RR"), c.expiry, 0.0), 0.036, 1e-8);
    EXPECT_NEAR(s.GetVolatility(std::string("10BF"), c.expiry, 0.0), 0.032, 1e-8);
    EXPECT_NEAR(s.GetVolatility(std::string("25RR"), c.expiry, 0.0), 0.02, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    LongExpiriesHighVolatilities, PremiumAdjustedCallsAboveTheHump,
    ::testing::Values(HumpCase{0.35, Date(15, 1, 2030), 10.541554827463605, 23.752518021712365},
                      HumpCase{0.50, Date(15, 1, 2027), 10.069034401424991, 19.539901353647164},
                      HumpCase{0.50, Date(15, 1, 2030), 11.200099495873236, 43.07143736410206}));

// 1M and 3M quotes whose term structure is steep enough that, continued back in time, the 10C row
// falls below the 25C one until the 10C strike lies inside the 25C strike (2025-01-25), and further
// back the 25C row turns negative (2025-01-17). The smiles are refused naming the date: before,
// the 25P label met its delta on the wing of a smile through crossed nodes at 827 % volatility, and
// the call labels found no strike at all.
TEST(FXVolLookup, RowsContinuedBeforeTheFirstPillarMustKeepTheirOrder) {
    const FXVolSurface s = quoted(20.785835, 8297.0, 0.003, 0.042, {Period("1M"), Period("3M")},
                                  {{0.09547572696, -0.00915709287, 0.0011871397, -0.01648276717, 0.00379884705},
                                   {0.28744694261, 0.05189163269, 0.00381077111, 0.09340493885, 0.01219446756}},
                                  0, false);
    const Date crossed(25, 1, 2025), negative(17, 1, 2025);
    for (const char* label : {"25P", "25C", "10C", "25RR", "ATM"}) {
        const std::string text = errorMessage([&] { s.GetVolatility(std::string(label), crossed, 0.0); });
        EXPECT_NE(text.find("2025-01-25"), std::string::npos) << label << ": " << text;
        EXPECT_NE(text.find("cross"), std::string::npos) << label << ": " << text;
    }
    const std::string text = errorMessage([&] { s.GetVolatility(std::string("25P"), negative, 0.0); });
    EXPECT_NE(text.find("2025-01-17"), std::string::npos) << text;
    EXPECT_NE(text.find("must be positive"), std::string::npos) << text;
    // Between the pillars the smile stands and its labels read back the interpolated rows' quotes.
    EXPECT_NO_THROW(s.GetVolatility(std::string("25RR"), Date(18, 2, 2025), 0.0));
}

// Ten years out the bracket of four standard deviations about the ATM strike reaches below zero
// for puts; the search still finds the node (the strike whose delta at its own volatility is the
// label's: spot delta e^(-rF Td) N(-d1) = 0.10 by hand from the smile's row volatility).
TEST(FXVolLookup, LongExpiriesKeepTheirBracketAboveZero) {
    const FXVolSurface s = surface(0);
    const Date far(15, 1, 2032);
    const auto quotes = s.SmileParametersAt(far);
    const double vol = quotes.at("ATM") + quotes.at("10BF") - quotes.at("10RR") / 2;
    ASSERT_GT(4 * quotes.at("ATM") * std::sqrt(7.0), 1.0);
    const double K = s.GetStrike("10P", far, 0.0);
    const double T = (far.SerialNumber() - kRef.SerialNumber()) / 365.0;
    const double Td = (Date(19, 1, 2032).SerialNumber() - Date(17, 1, 2025).SerialNumber()) / 365.0;
    const double F = s.GetForward(Date(19, 1, 2032), true, true);
    const double d1 = (std::log(F / K) + 0.5 * vol * vol * T) / (vol * std::sqrt(T));
    EXPECT_NEAR(std::exp(-0.045 * Td) * 0.5 * std::erfc(d1 / std::sqrt(2.0)), 0.10, 1e-9);
}

TEST(FXVolLookup, SabrAndSviSmiles) {
    const FXVolSurface sabr = surface(4);
    const double v = sabr.GetVolatility(7.0, kOneYear, 0.0);
    const std::vector<double> p = sabr.GetParams(kOneYear);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[4], 1.0);
    EXPECT_NEAR(p[5], 6.92, 1e-12);
    EXPECT_EQ(v, std::max(kez::SABRFormula(7.0, p[5], p[4], p[0], p[1], p[2], p[3]), 1e-6));
    // The fit meets the nodes within its allowance.
    for (const char* label : {"10P", "25P", "ATM", "25C", "10C"})
        EXPECT_NEAR(sabr.GetVolatility(sabr.GetStrike(label, kOneYear, 0.0), kOneYear, 0.0),
                    surface(0).GetVolatility(std::string(label), kOneYear, 0.0), 0.01)
            << label;
    EXPECT_TRUE(sabr.HasSmileParams("2026/01/15"));
    EXPECT_FALSE(sabr.HasSmileInterpolation("2026/01/15"));
    EXPECT_FALSE(sabr.HasSmileParams("2026/01/16"));
    EXPECT_FALSE(sabr.HasSmileParams("not a date"));
    const FXVolSurface svi = surface(1);
    EXPECT_EQ(svi.GetParams(kOneYear).size(), 0u);
    EXPECT_GT(svi.GetVolatility(7.0, kOneYear, 0.0), 0.0);
    EXPECT_EQ(svi.GetParams(kOneYear).size(), 7u);
}

// Eight threads on one surface agree with a private copy each, for models 0 and 4, strikes and labels.
TEST(FXVolLookup, ThreadsShareOneSurface) {
    for (std::int32_t model : {0, 4}) {
        const FXVolSurface shared = surface(model);
        std::vector<double> expected;
        const std::vector<Date> expiries{Date(20, 3, 2025), Date(4, 8, 2025), kOneYear, Date(1, 11, 2025)};
        {
            const FXVolSurface own = surface(model);
            for (const Date& d : expiries) {
                expected.push_back(own.GetVolatility(7.0, d, 0.0));
                expected.push_back(own.GetStrike("25P", d, 0.0));
                expected.push_back(own.GetVolatility(std::string("25RR"), d, 0.0));
                expected.push_back(own.GetVolatility(7.0, d, 6.95));
            }
        }
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round)
                    for (std::size_t i = 0; i < expiries.size(); ++i) {
                        const Date& d = expiries[(i + static_cast<std::size_t>(t)) % expiries.size()];
                        const std::size_t k = 4 * ((i + static_cast<std::size_t>(t)) % expiries.size());
                        if (shared.GetVolatility(7.0, d, 0.0) != expected[k]) ++mismatches;
                        if (shared.GetStrike("25P", d, 0.0) != expected[k + 1]) ++mismatches;
                        if (shared.GetVolatility(std::string("25RR"), d, 0.0) != expected[k + 2]) ++mismatches;
                        if (shared.GetVolatility(7.0, d, 6.95) != expected[k + 3]) ++mismatches;
                    }
            });
        for (std::thread& th : threads) th.join();
        EXPECT_EQ(mismatches.load(), 0) << "model " << model;
        EXPECT_EQ(shared.SmileCache().size(), 2 * expiries.size());
    }
}

} // namespace

namespace {

// Engine form (smile code 15, delta-neutral straddles, spot deltas): "ATM" is the straddle strike
// F exp(sigma² T / 2) at the engine's forward 7.10 exp((0.02 - 0.045) 367 / 365) and ATM volatility.
TEST(FXVolLookup, EngineForm) {
    const std::vector<Period> tenors{Period("3M"), Period("1Y")};
    const XMatrix quotes(std::vector<std::vector<double>>{
        {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
    const FXVolSurface s(kRef, kSpot, tenors, {"ATM", "25RR", "25BF", "10RR", "10BF"}, quotes, flat(0.045), flat(0.02),
                         Calendar(), 0, 0, 15, points(), false, false, Date(), 1, "USD/CNY", 2);
    ASSERT_TRUE(s.IsEngineForm());
    const double F = kSpot * std::exp((0.02 - 0.045) * 367.0 / 365.0);
    EXPECT_NEAR(s.GetStrike("ATM", kOneYear, 0.0), F * std::exp(0.5 * 0.01), 1e-9);
    EXPECT_NEAR(s.GetStrike("ATM", Period("1Y")), F * std::exp(0.5 * 0.01), 1e-9);
    const double put = s.GetStrike("25P", kOneYear, 0.0), call = s.GetStrike("10C", kOneYear, 0.0);
    EXPECT_LT(put, F);
    EXPECT_GT(call, F);
    EXPECT_NEAR(s.GetVolatility(std::string("10P"), kOneYear, 0.0), 0.1005, 2e-3);
    // Read back at the 3M pillar: the engine's ATM 9.5% and its smile's quotes.
    const auto read = s.SmileParametersAt(Date(15, 4, 2025));
    EXPECT_NEAR(read.at("ATM"), 0.095, 1e-12);
    EXPECT_EQ(read.size(), 5u);
    // The 1Y 25-delta call lies on the quoted branch next to its pillar (a far root at 70.88 with a
    // volatility of 158% was once answered here), checked in EngineFormStrikes below.
    EXPECT_LT(s.GetStrike("25C", kOneYear, 0.0), call);
}

} // namespace

namespace {

using kez::VolatilitySurface;

// Engine-form surface (strike natural spline by default) over the fixture's dates and flat curves.
FXVolSurface engineSurface(const std::vector<Period>& tenors, const std::vector<std::vector<double>>& rows,
                           double foreign = 0.045, double domestic = 0.02, std::int32_t code = 15,
                           std::int32_t deltaType = 0, bool atmForward = false) {
    return FXVolSurface(kRef, kSpot, tenors, {"ATM", "25RR", "25BF", "10RR", "10BF"}, XMatrix(rows), flat(foreign),
                        flat(domestic), Calendar(), 0, deltaType, code, points(), false, atmForward, Date(), 1,
                        "USD/CNY", 2);
}

const std::vector<std::vector<double>> kQuotes{
    {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}};

// Strike of a forward delta at a fixed volatility, closed form: K = F exp(-w N^-1(delta) s + s^2 / 2)
// with s = vol sqrt(T), w = +1 for a call and -1 for a put.
double closedFormStrike(bool call, double delta, double F, double vol, double T) {
    const double s = vol * std::sqrt(T);
    return F * std::exp(-(call ? 1.0 : -1.0) * kez::inverseNormalCdf(delta) * s + 0.5 * s * s);
}

// Forward delta magnitude of a plain call or put.
double forwardDeltaAt(bool call, double K, double F, double vol, double T) {
    const double s = vol * std::sqrt(T);
    const double d1 = (std::log(F / K) + 0.5 * s * s) / s;
    return kez::normalCdf(call ? d1 : -d1);
}

// A label's strike through the surface and the engine's own reading of the forward delta there: the
// engine's volatility at that strike on the solver's time axis, the engine's forward to delivery.
struct LabelStrike {
    double strike, vol, delta;
};
LabelStrike labelStrike(const FXVolSurface& s, const std::string& label, bool call, const Date& expiry) {
    const Date delivery = Calendar().ValueDate(expiry, true, "");
    const double K = s.GetStrike(label, expiry, 0.0);
    const VolatilitySurface& engine = s.Adapter()->Engine();
    const double vol = engine.EvaluateVolatility(call ? 1 : 0, 2, expiry.SerialNumber(), delivery.SerialNumber(), K,
                                                 365, 2, true);
    const double F = s.Adapter()->Forward(delivery, true);
    const double T = static_cast<double>(expiry - kRef) / 365.0;
    return {K, vol, forwardDeltaAt(call, K, F, vol, T)};
}

// The 25-delta call lies next to its pillar, not on the far branch where a volatility growing with
// the strike turns the call delta up again; "25RR" read back at a pillar is the quoted one.
TEST(FXVolLookup, EngineFormStrikes) {
    const FXVolSurface s = engineSurface({Period("3M"), Period("1Y")}, kQuotes);
    // 1Y pillar: expiry T = 1, delivery 19 January 2026 (367 days after spot), spot deltas, so the
    // 25-delta call pillar has forward delta 0.25 exp(4.5% x 367 / 365) at its smile volatility.
    const double t = 367.0 / 365.0;
    const double F = kSpot * std::exp((0.02 - 0.045) * t);
    const double pillarVol = s.Adapter()->Engine().ViewVolatilities()[3][3];
    EXPECT_NEAR(pillarVol, 0.10 + 0.01, 0.01); // ATM + RR / 2 + smile fly of a few tenths of a percent
    const double pillar = closedFormStrike(true, 0.25 * std::exp(0.045 * t), F, pillarVol, 1.0);
    const LabelStrike c25 = labelStrike(s, "25C", true, kOneYear);
    // The label's forward delta 0.25 lies a little further out than the pillar's 0.2614.
    EXPECT_GT(c25.strike, pillar);
    EXPECT_LT(c25.strike, pillar * 1.01) << "pillar strike " << pillar;
    EXPECT_NEAR(c25.strike, closedFormStrike(true, 0.25, F, c25.vol, 1.0), 1e-8 * pillar);
    EXPECT_NEAR(c25.vol, pillarVol, 2e-3);
    // 3M pillar: once 3.05 from the far root; the quoted 1.5% within the smile fit and the
    // forward- against spot-delta reading of the label.
    const Date threeMonths(15, 4, 2025);
    EXPECT_NEAR(s.GetVolatility(std::string("25RR"), threeMonths, 0.0), 0.015, 1e-3);
    EXPECT_NEAR(s.SmileParametersAt(threeMonths).at("25RR"), 0.015, 1e-3);
    EXPECT_NEAR(s.GetVolatility(std::string("25RR"), kOneYear, 0.0), 0.02, 2e-3);
    EXPECT_NEAR(s.GetVolatility(std::string("10RR"), threeMonths, 0.0), 0.028, 2e-3);
}

// Labels from the 5-delta put to the 5-delta call at and between the pillars (and beyond the last):
// strikes in increasing order, each with its label's delta, quoted labels near their market vols
// (ATM + market fly +/- RR / 2: 3M 9.6% / 8.4% / 9.5% / 10.65% / 12.2%, 1Y 10.05% / 9.75% / 10% /
// 11.5% / 13.55%).
class EngineFormSweep : public ::testing::TestWithParam<int> {};

TEST_P(EngineFormSweep, LabelsInOrderWithTheirDeltas) {
    const FXVolSurface s = engineSurface({Period("3M"), Period("1Y")}, kQuotes);
    const Date expiry(GetParam());
    struct Label {
        const char* name;
        bool call;
        double delta;
        int quoted; // index into the market vols, -1 when not quoted
    };
    const Label labels[] = {{"5P", false, 0.05, -1},  {"10P", false, 0.10, 0}, {"15P", false, 0.15, -1},
                            {"25P", false, 0.25, 1},  {"35P", false, 0.35, -1}, {"ATM", false, 0.0, 2},
                            {"35C", true, 0.35, -1},  {"25C", true, 0.25, 3},   {"15C", true, 0.15, -1},
                            {"10C", true, 0.10, 4},   {"5C", true, 0.05, -1}};
    const double market3M[] = {0.096, 0.0915, 0.095, 0.1065, 0.1225};
    const double market1Y[] = {0.1005, 0.0975, 0.10, 0.115, 0.1355};
    double previous = 0.0;
    for (const Label& l : labels) {
        SCOPED_TRACE(l.name);
        double K, vol;
        if (l.delta == 0.0) {
            K = s.GetStrike(l.name, expiry, 0.0);
            vol = s.GetVolatility(K, expiry, 0.0);
        } else {
            const LabelStrike r = labelStrike(s, l.name, l.call, expiry);
            EXPECT_NEAR(r.delta, l.delta, 1e-9) << "strike " << r.strike << " vol " << r.vol;
            K = r.strike;
            vol = r.vol;
        }
        EXPECT_GT(K, previous);
        EXPECT_LT(K, 2.0 * kSpot);
        EXPECT_GT(vol, 0.07);
        EXPECT_LT(vol, 0.20);
        previous = K;
        if (l.quoted < 0) continue;
        const double a = market3M[l.quoted], b = market1Y[l.quoted];
        if (expiry == Date(15, 4, 2025)) EXPECT_NEAR(vol, a, 2.5e-3);
        else if (expiry == kOneYear) EXPECT_NEAR(vol, b, 2.5e-3);
        else if (kOneYear < expiry) EXPECT_NEAR(vol, b, 6e-3); // the 1Y smile at strike, further out in delta
        else {
            EXPECT_GT(vol, std::min(a, b) - 2.5e-3);
            EXPECT_LT(vol, std::max(a, b) + 2.5e-3);
        }
    }
}

// 3M pillar, 1Y pillar, between them, after the last pillar.
INSTANTIATE_TEST_SUITE_P(Dates, EngineFormSweep,
                         ::testing::Values(Date(15, 4, 2025).SerialNumber(), Date(15, 1, 2026).SerialNumber(),
                                           Date(15, 8, 2025).SerialNumber(), Date(15, 4, 2026).SerialNumber()));

// Seeded quote sets in market ranges, over the engine's smile types on strikes: every label's strike
// has its label's forward delta under the engine's smile, and the strikes increase from the 10-delta
// put to the 10-delta call.
TEST(FXVolLookup, EngineFormRandomQuotes) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto uniform = [&state](double lo, double hi) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    const std::vector<Period> tenors{Period("1M"), Period("6M"), Period("2Y")};
    const char* names[] = {"10P", "25P", "35P", "35C", "25C", "10C"};
    const double deltas[] = {0.10, 0.25, 0.35, 0.35, 0.25, 0.10};
    int built = 0, checked = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<std::vector<double>> rows(5, std::vector<double>(tenors.size()));
        for (std::size_t j = 0; j < tenors.size(); ++j) {
            const double atm = uniform(0.05, 0.30);
            rows[0][j] = atm;
            rows[1][j] = atm * uniform(-0.25, 0.25);
            rows[2][j] = atm * uniform(0.01, 0.06);
            rows[3][j] = rows[1][j] * uniform(1.6, 2.1);
            rows[4][j] = rows[2][j] * uniform(2.5, 3.8);
        }
        const double foreign = uniform(0.0, 0.08), domestic = uniform(0.0, 0.08);
        const std::int32_t code = trial % 3 == 0 ? 15 : (trial % 3 == 1 ? 10 : 18);
        const std::int32_t deltaType = trial % 2;
        const bool atmForward = trial % 5 == 0;
        SCOPED_TRACE("trial " + std::to_string(trial) + " code " + std::to_string(code));
        std::unique_ptr<FXVolSurface> s;
        try {
            s = std::make_unique<FXVolSurface>(engineSurface(tenors, rows, foreign, domestic, code, deltaType,
                                                             atmForward));
        } catch (...) {
            continue; // a quote set the fly fit refuses is refused, not answered
        }
        if (!s->IsEngineForm()) continue;
        ++built;
        for (const Date& expiry : {Date(17, 2, 2025), Date(15, 7, 2025), Date(15, 4, 2026), Date(15, 1, 2027)}) {
            double previous = 0.0;
            for (std::size_t i = 0; i < 6; ++i) {
                SCOPED_TRACE(std::string(names[i]) + " at " + expiry.ToISOString());
                const LabelStrike r = labelStrike(*s, names[i], i >= 3, expiry);
                EXPECT_NEAR(r.delta, deltas[i], 1e-9) << "strike " << r.strike << " vol " << r.vol;
                EXPECT_GT(r.strike, previous);
                EXPECT_LT(r.vol, 1.0);
                previous = r.strike;
                ++checked;
            }
        }
    }
    EXPECT_GE(built, 50);
    EXPECT_EQ(checked, built * 24);
}

} // namespace

}  // namespace fx_vol_surface_lookup_test
}  // namespace
