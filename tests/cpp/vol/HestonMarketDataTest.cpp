// Heston model built from bid/ask curve pairs and from a bid/ask FX volatility surface: the mid
// curves' rates, the surface's pillars priced by Black-Scholes, refusals and NaN inputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/HestonModel.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace heston_market_data_test {

namespace {

namespace fs = std::filesystem;
using kez::Calendar;
using kez::Date;
using kez::FXForwardPointsCurve2;
using kez::FXVolSurface2;
using kez::HestonInput;
using kez::HestonModel;
using kez::Period;
using kez::XMatrix;
using kez::YieldCurve2;

const Date kRef(15, 1, 2025);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("kez_heston_mkt_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Flat continuously compounded bid and ask rates at pillars 1, 2, 5 and 10 years.
YieldCurve2 flatPair(double bid, double ask) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(Date(15, 1, 2025 + years));
    return YieldCurve2(kRef, dates, std::vector<double>(4, bid), std::vector<double>(4, ask), kez::Continuous, 1, 2,
                       Date());
}

std::vector<Period> tenors(std::initializer_list<const char*> texts) {
    std::vector<Period> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
}

// USD/CNY spots 7.095/7.105, points -1810/-1790 at every pillar.
FXForwardPointsCurve2 cnyPoints() {
    const auto t = tenors({"1M", "3M", "6M", "1Y", "2Y"});
    return FXForwardPointsCurve2(kRef, 7.095, std::vector<double>(t.size(), -1810.0), 7.105,
                                 std::vector<double>(t.size(), -1790.0), t, 2, Calendar(), "USD/CNY", 10000, 4);
}

// ATM, 25RR and 25BF quotes (rows) at 3M and 1Y (columns); the ask is the bid plus 0.2 vol points.
FXVolSurface2 smallSurface(double bidAtm3M = 0.10) {
    const XMatrix bid(std::vector<std::vector<double>>{{bidAtm3M, 0.11}, {0.01, 0.02}, {0.004, 0.005}});
    const XMatrix ask(std::vector<std::vector<double>>{{0.102, 0.112}, {0.01, 0.02}, {0.004, 0.005}});
    return FXVolSurface2(kRef, tenors({"3M", "1Y"}), {"ATM", "25RR", "25BF"}, bid, ask, cnyPoints(),
                         flatPair(0.044, 0.046), flatPair(0.0195, 0.0205), 2, 0, Calendar(), 0, 0, false, false,
                         Date("1901-01-01"), "USD/CNY", 2);
}

// Garman-Kohlhagen premium written out: discounting and forward over the delivery time, the
// volatility over the expiry time.
double gkPremium(int type, double S, double K, double vol, double T, double Td, double rd, double rf) {
    const auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const double dfd = std::exp(-rd * Td), dff = std::exp(-rf * Td);
    const double F = S * dff / dfd;
    const double sd = vol * std::sqrt(T);
    const double d1 = std::log(F / K) / sd + 0.5 * sd, d2 = d1 - sd;
    return type == 0 ? dfd * (F * N(d1) - K * N(d2)) : dfd * (K * N(-d2) - F * N(-d1));
}

struct Quotes {
    std::vector<Date> expiries{Date(kRef.SerialNumber() + 400), Date(kRef.SerialNumber() + 91)};
    std::vector<double> strikes{100, 110};
    std::vector<std::int32_t> types{0, 3};
    std::vector<double> mid{5, 2}, bid{4.9, 1.9}, ask{5.1, 2.1};
};

// ---- curve pairs ------------------------------------------------------------------------------

TEST(HestonFromCurvePairs, MidCurvesGiveTheRates) {
    const Quotes q;
    // Flat bid/ask pairs: the mid curve is flat at the average rate.
    const YieldCurve2 domestic = flatPair(0.02, 0.04), foreign = flatPair(0.005, 0.015);
    HestonModel fx(100, kRef, domestic, foreign, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 6, "", "x");
    const HestonInput& in = fx.GetInput();
    ASSERT_EQ(in.domesticRates.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(in.domesticRates[i], 0.03, 1e-9) << i;
        EXPECT_NEAR(in.foreignRates[i], 0.01, 1e-9) << i;
    }
    EXPECT_EQ(in.maturities, (std::vector<double>{400 / 365.0, 91 / 365.0}));
    EXPECT_EQ(in.optionTypes, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(in.underlyings, (std::vector<double>{100, 100}));
    EXPECT_EQ(in.assetClass, 2);
    EXPECT_EQ(fx.GetAssetClass(), 2);
    EXPECT_TRUE(in.initialGuess.empty());
    EXPECT_EQ(fx.GetTracePath(), "x/_LocalVol.md");

    HestonModel eq(100, kRef, domestic, 0.025, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 6, "", "x");
    for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(eq.GetInput().domesticRates[i], 0.03, 1e-9) << i;
    EXPECT_EQ(eq.GetInput().foreignRates, (std::vector<double>{0.025, 0.025}));
    EXPECT_EQ(eq.GetInput().midPrices, q.mid);
}

TEST(HestonFromCurvePairs, TraceLabels) {
    const Quotes q;
    const fs::path dir = freshFolder("labels");
    {
        HestonModel fx(100, kRef, flatPair(0.02, 0.04), flatPair(0.01, 0.01), q.expiries, q.strikes, q.types, q.mid,
                       q.bid, q.ask, 0, "fx", dir.string());
        ASSERT_TRUE(fx.IsTraceOpen());
        EXPECT_EQ(fs::path(fx.GetTracePath()).parent_path(), dir / "fx_LocalVol.md");
        EXPECT_EQ(readAll(fx.GetTracePath()), "\nVolatility: MarkData calibration(FX)\n");
        HestonModel eq(100, kRef, flatPair(0.02, 0.04), 0.01, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 0,
                       "eq", dir.string());
        ASSERT_TRUE(eq.IsTraceOpen());
        EXPECT_EQ(readAll(eq.GetTracePath()), "\nVolatility: MarkData calibration(Equity)\n");
    }
    fs::remove_all(dir);
}

TEST(HestonFromCurvePairs, RefusalsAndNaN) {
    const Quotes q;
    const YieldCurve2 pair = flatPair(0.02, 0.04);
    const std::vector<double> one{1};
    const std::string text = "Input calibration data size not equal!";
    EXPECT_EQ(kez_test::errorMessage([&] {
                  HestonModel m(100, kRef, pair, pair, q.expiries, one, q.types, q.mid, q.bid, q.ask, 6, "", "x");
              }),
              text);
    EXPECT_EQ(kez_test::errorMessage([&] {
                  HestonModel m(100, kRef, pair, 0.01, q.expiries, q.strikes, q.types, q.mid, q.bid, one, 6, "", "x");
              }),
              text);
    // An empty curve pair is refused, not read.
    const YieldCurve2 empty;
    EXPECT_EQ(kez_test::errorMessage([&] {
                  HestonModel m(100, kRef, empty, pair, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 6, "",
                                "x");
              }),
              "the curve pair holds no curves");
    EXPECT_EQ(kez_test::errorMessage([&] {
                  HestonModel m(100, kRef, empty, 0.01, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 6, "",
                                "x");
              }),
              "the curve pair holds no curves");
    // NaN spot and dividend yield pass through as NaN, never as a number.
    HestonModel m(kNaN, kRef, pair, kNaN, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 6, "", "x");
    EXPECT_TRUE(std::isnan(m.GetInput().spot));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(std::isnan(m.GetInput().underlyings[i]));
        EXPECT_TRUE(std::isnan(m.GetInput().foreignRates[i]));
    }
}

// ---- volatility surface -----------------------------------------------------------------------

TEST(HestonFromFXVolSurface2, PillarsPricedByBlackScholes) {
    const FXVolSurface2 surface = smallSurface();
    HestonModel m(surface, 6, "", "data/vAdovaz");
    const HestonInput& in = m.GetInput();

    const std::vector<std::string>& deltas = surface.GetDeltaStrings();
    ASSERT_EQ(deltas, (std::vector<std::string>{"25P", "ATM", "25C"}));
    const auto times = surface.GetTimes();
    ASSERT_EQ(times.first.size(), 2u);
    const double spot = surface.GetSpot("MID");
    EXPECT_NEAR(spot, 7.1, 1e-12);
    // The surface's rates are money-market rates (CNY on 365 days, USD on 360) from the spot date
    // to delivery; the quotes take their continuous equivalents over the delivery time.
    auto rd = surface.GetDomesticRates("MID"), rf = surface.GetForeignRates("MID");
    for (std::size_t j = 0; j < 2; ++j) {
        const double days = surface.m_deliveryDates[j] - surface.GetSpotDate();
        ASSERT_NEAR(times.second[j], days / 365.0, 1e-15);
        rd[j] = std::log(1.0 + rd[j] * days / 365.0) / times.second[j];
        rf[j] = std::log(1.0 + rf[j] * days / 360.0) / times.second[j];
    }
    const auto strikes = surface.GetStrikes();
    // Bid vols by pillar then expiry: 25P = ATM + BF - RR/2, 25C = ATM + BF + RR/2; ask 0.002 above.
    const double bidVol[3][2] = {{0.099, 0.105}, {0.10, 0.11}, {0.109, 0.125}};

    ASSERT_EQ(in.maturities.size(), 6u);
    for (const auto* v : {&in.strikes, &in.midPrices, &in.bidPrices, &in.askPrices, &in.domesticRates,
                          &in.foreignRates, &in.underlyings})
        ASSERT_EQ(v->size(), 6u);
    ASSERT_EQ(in.optionTypes, (std::vector<std::int32_t>{1, 1, 0, 1, 1, 0}));
    for (std::size_t j = 0; j < 2; ++j)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t i = 3 * j + k;
            const int type = in.optionTypes[i];
            const double T = times.first[j], Td = times.second[j], K = strikes[j][k];
            EXPECT_EQ(in.maturities[i], T) << i;
            EXPECT_EQ(in.strikes[i], K) << i;
            EXPECT_NEAR(in.domesticRates[i], rd[j], 1e-15) << i;
            EXPECT_NEAR(in.foreignRates[i], rf[j], 1e-15) << i;
            EXPECT_EQ(in.underlyings[i], spot) << i;
            const double b = bidVol[k][j];
            EXPECT_NEAR(in.bidPrices[i], gkPremium(type, spot, K, b, T, Td, rd[j], rf[j]), 1e-12) << i;
            EXPECT_NEAR(in.askPrices[i], gkPremium(type, spot, K, b + 0.002, T, Td, rd[j], rf[j]), 1e-12) << i;
            EXPECT_NEAR(in.midPrices[i], gkPremium(type, spot, K, b + 0.001, T, Td, rd[j], rf[j]), 1e-12) << i;
            EXPECT_LT(in.bidPrices[i], in.midPrices[i]) << i;
            EXPECT_LT(in.midPrices[i], in.askPrices[i]) << i;
        }
    // Strikes rise from the 25-delta put to the 25-delta call at each expiry.
    for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_LT(in.strikes[3 * j], in.strikes[3 * j + 1]);
        EXPECT_LT(in.strikes[3 * j + 1], in.strikes[3 * j + 2]);
    }
    // The domestic pair is flat at 1.95%/2.05%: its mid rate at every delivery is 2%.
    for (std::size_t j = 0; j < 2; ++j) EXPECT_NEAR(surface.GetDomesticRates("MID")[j], 0.02, 1e-9);
    EXPECT_EQ(in.spot, spot);
    EXPECT_EQ(in.assetClass, 2);
    EXPECT_EQ(m.GetAssetClass(), 2);
    EXPECT_TRUE(in.initialGuess.empty());
    EXPECT_TRUE(in.lowerBounds.empty());
    EXPECT_FALSE(m.IsTraceOpen());
    EXPECT_EQ(m.GetTracePath(), "data/vAdovaz/_LocalVol.md");
}

TEST(HestonFromFXVolSurface2, QuotesSeeTheSurfaceForward) {
    // Mid points -1800 at every pillar on the mid spot 7.10: the surface's forward is 6.92 at every
    // delivery. The quotes once took the surface's money-market rates as continuous ones, which
    // put the 1Y forward at 6.91850 and a 1Y ATM put 0.24% too high.
    const FXVolSurface2 surface = smallSurface();
    const HestonModel m(surface, 6, "", "data/vAdovaz");
    const HestonInput& in = m.GetInput();
    const auto times = surface.GetTimes();
    const auto strikes = surface.GetStrikes();
    const auto rd = surface.GetDomesticRates("MID");
    const auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const double midVol[3][2] = {{0.1, 0.106}, {0.101, 0.111}, {0.11, 0.126}};
    for (std::size_t j = 0; j < 2; ++j) {
        const double T = times.first[j], Td = times.second[j];
        const double days = surface.m_deliveryDates[j] - surface.GetSpotDate();
        ASSERT_NEAR(surface.GetForward(surface.m_deliveryDates[j], true, "MID", false), 6.92, 1e-12);
        const double F = 6.92, D = 1.0 / (1.0 + rd[j] * days / 365.0);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t i = 3 * j + k;
            EXPECT_NEAR(in.spot * std::exp((in.domesticRates[i] - in.foreignRates[i]) * Td), F, 1e-12) << i;
            EXPECT_NEAR(std::exp(-in.domesticRates[i] * Td), D, 1e-15) << i;
            const double K = strikes[j][k], sd = midVol[k][j] * std::sqrt(T);
            const double d1 = std::log(F / K) / sd + sd / 2.0, d2 = d1 - sd;
            const double black = in.optionTypes[i] == 0 ? D * (F * N(d1) - K * N(d2)) : D * (K * N(-d2) - F * N(-d1));
            EXPECT_NEAR(in.midPrices[i], black, 1e-12) << i;
        }
    }
}

TEST(HestonFromFXVolSurface2, TraceLabel) {
    const fs::path dir = freshFolder("surface");
    {
        HestonModel m(smallSurface(), 0, "fxs", dir.string());
        ASSERT_TRUE(m.IsTraceOpen());
        EXPECT_EQ(fs::path(m.GetTracePath()).parent_path(), dir / "fxs_LocalVol.md");
        EXPECT_EQ(readAll(m.GetTracePath()), "\nVolatility: FXVolSurface2(FX)\n");
    }
    fs::remove_all(dir);
}

TEST(HestonFromFXVolSurface2, RefusalsAndNaN) {
    // An empty surface is refused, and the refused model leaves no trace folder behind.
    const fs::path dir = freshFolder("empty");
    const FXVolSurface2 empty;
    EXPECT_EQ(kez_test::errorMessage([&] { HestonModel m(empty, 0, "e", dir.string()); }), "the surface is empty");
    EXPECT_FALSE(fs::exists(dir));
    // A volatility below 1e-10 or NaN is refused by the pricer, never priced; the refused model
    // traces nothing either.
    for (double atm : {-0.098, kNaN}) {
        // -0.098: the 3M bid 25P volatility is -0.098 + 0.004 - 0.005 < 0.
        const FXVolSurface2 s = smallSurface(atm);
        EXPECT_EQ(kez_test::errorMessage([&] { HestonModel m(s, 0, "z", dir.string()); }),
                  "volatility must be a positive percentage!")
            << atm;
        EXPECT_FALSE(fs::exists(dir));
    }
}

} // namespace

}  // namespace heston_market_data_test
}  // namespace
