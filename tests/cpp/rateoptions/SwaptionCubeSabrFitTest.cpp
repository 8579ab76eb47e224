// The swaption cube gives back what it is quoted: exact SABR smiles come back at every quoted
// strike, strikes at or below zero are left out of the fit and named, a smile that SABR cannot
// reproduce is refused naming its point, and no query answers a negative volatility.
// Each row names the figure the cube gave before (in its comment) and the one it must give.

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/SabrCalibration.hpp"
#include "kez/rateoptions/SwaptionCube.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swaption_cube_sabr_fit_test {

using kez::Date;
using kez::Period;
using kez::SwaptionCube;

namespace {

const Date kRef("2025-01-15");
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Hagan, Kumar, Lesniewski and Woodward (2002), eq. (2.17a) off the money and (2.18) at it,
// written out from the paper.
double hagan(double K, double F, double T, double a, double rho, double nu, double beta) {
    const double b = 1.0 - beta;
    const double corr = 1.0 + T * (b * b * a * a / (24.0 * std::pow(F * K, b)) +
                                   rho * beta * nu * a / (4.0 * std::pow(F * K, b / 2.0)) +
                                   (2.0 - 3.0 * rho * rho) * nu * nu / 24.0);
    if (std::fabs(F - K) < 1e-12) return a / std::pow(F, b) * corr;
    const double L = std::log(F / K);
    const double z = nu / a * std::pow(F * K, b / 2.0) * L;
    const double x = std::log((std::sqrt(1.0 - 2.0 * rho * z + z * z) + z - rho) / (1.0 - rho));
    return a / (std::pow(F * K, b / 2.0) * (1.0 + b * b * L * L / 24.0 + std::pow(b * L, 4) / 1920.0)) * (z / x) *
           corr;
}

kez::YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int y = 1; y <= 30; ++y) dates.push_back(kRef + 365 * y);
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// Every smile point 1Y, 2Y, 5Y by 2Y, 5Y, 10Y carries the same row; the ATM grid has the same
// points.
struct Inputs {
    std::vector<std::string> labels;
    std::vector<double> spreads;
    SwaptionCube::Grid smile;
    std::vector<std::string> expiries{"1Y", "2Y", "5Y"}, tenors{"2Y", "5Y", "10Y"};
    SwaptionCube::Grid atm;
    int type = SwaptionCube::SABR;
    bool relative = false;
    double curveRate = 0.03;

    Inputs(std::vector<double> s, const std::vector<double>& row, double atmVol) : spreads(std::move(s)) {
        for (const std::string& e : expiries)
            for (const std::string& u : tenors) {
                labels.push_back(e + "x" + u);
                smile.push_back(row);
            }
        atm.assign(3, std::vector<double>(3, atmVol));
    }
    SwaptionCube build() const {
        return SwaptionCube(kRef, labels, spreads, smile, expiries, tenors, atm, true, type, 2,
                            kez::DayCounter(kez::DayCounter::Act365Fixed), kez::Calendar(), kez::Annual, kez::Quarterly,
                            kez::Quarterly, flatCurve(curveRate), 0, 0.01, 0.0001, 200, 0, 100, 0.001, 0.03, relative);
    }
};

const std::vector<double> kWide{-200, -150, -100, -50, -25, 0, 25, 50, 100, 150, 200};

struct ExactSmile {
    const char* name;
    double alpha, rho, nu, F, T;
    std::vector<double> spreads;
    int skipped; // quoted strikes at or below zero
};

std::ostream& operator<<(std::ostream& os, const ExactSmile& c) { return os << c.name; }

class ExactSabrSmile : public ::testing::TestWithParam<ExactSmile> {};

// The quotes, in percent, of an exact β = 0.5 smile; a strike at or below zero has no quote of
// its own and carries its neighbour's, which the fit must leave out.
std::vector<double> quotesOf(const ExactSmile& c) {
    std::vector<double> row;
    for (double s : c.spreads) {
        const double K = c.F + s / 10000.0;
        row.push_back(K > 0.0 ? 100.0 * hagan(K, c.F, c.T, c.alpha, c.rho, c.nu, 0.5) : kNaN);
    }
    for (std::size_t i = row.size(); i-- > 0;)
        if (std::isnan(row[i])) row[i] = row[i + 1];
    return row;
}

TEST_P(ExactSabrSmile, ComesBackWithinATenthOfAVolatilityPointAtEveryQuotedStrike) {
    const ExactSmile& c = GetParam();
    const std::vector<double> row = quotesOf(c);
    const std::size_t atm = static_cast<std::size_t>(std::find(c.spreads.begin(), c.spreads.end(), 0.0) - c.spreads.begin());
    const SwaptionCube cube = Inputs(c.spreads, row, row[atm]).build();
    // Read at the smile point itself (the 5Y tenor row, expiry c.T), on the smile's forward.
    for (std::size_t i = 0; i < c.spreads.size(); ++i) {
        const double K = c.F + c.spreads[i] / 10000.0;
        if (K <= 0.0) {
            EXPECT_NE(kez_test::errorMessage([&] { cube.getVol(K, c.T, 5.0, c.F); }).find("is not above zero"),
                      std::string::npos);
            continue;
        }
        EXPECT_NEAR(cube.getVol(K, c.T, 5.0, c.F), row[i], 0.1) << "spread " << c.spreads[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Smiles, ExactSabrSmile,
    ::testing::Values(
        // The review's smile: the fit from (0.1, 0, 1) with tolerance 1e-4 and 200 evaluations
        // missed such smiles by a median 3 and up to 13 volatility points.
        ExactSmile{"review5Y", 0.03, -0.3, 0.4, 0.03, 5.0, kWide, 0},
        ExactSmile{"review5YNarrow", 0.03, -0.3, 0.4, 0.03, 5.0, {-100, -50, 0, 50, 100}, 0},
        ExactSmile{"positiveSkewHighVolOfVol", 0.05, 0.4, 1.2, 0.04, 1.0, kWide, 0},
        ExactSmile{"shortExpiryStrongSkew", 0.02, -0.7, 0.8, 0.025, 0.25, kWide, 0},
        ExactSmile{"longExpiryLowVolOfVol", 0.04, -0.1, 0.15, 0.035, 10.0, kWide, 0},
        // The widest negative spreads take the strikes to -1 %, -0.5 % and 0: the fit failed
        // ("The optimizer failed"); now those quotes are left out and the rest come back.
        ExactSmile{"strikesBelowZero", 0.02, -0.3, 0.4, 0.01, 5.0, kWide, 3}));

// The smile of an exact SABR smile quoted at the cube's own 5Y x 5Y forward, on a flat curve.
kez::SmileCurve quotedAtTheForward(double curveRate, const Date& expiry) {
    Inputs linear(kWide, std::vector<double>(kWide.size(), 20.0), 20.0);
    linear.type = SwaptionCube::LINEAR;
    linear.curveRate = curveRate;
    const double forward = linear.build().atmStrike(expiry, Period("5Y"));
    const double T = (expiry.SerialNumber() - kRef.SerialNumber()) / 365.0;
    const std::vector<double> row = quotesOf({"", 0.02, -0.3, 0.4, forward, T, kWide, 0});
    Inputs in(kWide, row, row[5]);
    in.curveRate = curveRate;
    return in.build().getSmileCurve(expiry, Period("5Y"));
}

TEST(SwaptionCubeSabrFit, ReportNamesTheStrikesLeftOutOfTheFit) {
    // A forward near 1 %: the widest negative spreads fall at or below zero.
    const kez::SmileCurve s = quotedAtTheForward(0.01, Date("2030-01-15"));
    ASSERT_EQ(s.m_curveType, 2);
    const double F = s.m_sabrParameters[0];
    std::size_t below = 0;
    for (double spread : kWide) below += F + spread / 10000.0 <= 0.0 ? 1 : 0;
    ASSERT_GE(below, 2u);
    EXPECT_EQ(s.m_skippedStrikes.size(), below);
    EXPECT_NE(s.m_note.find("at or below zero left out"), std::string::npos) << s.m_note;
    EXPECT_NE(s.m_note.find("expiry 5"), std::string::npos) << s.m_note;
    EXPECT_LT(s.m_fitError, 0.1);
    // A smile wholly above zero leaves nothing out and says nothing.
    const kez::SmileCurve plain = quotedAtTheForward(0.03, Date("2030-01-15"));
    EXPECT_TRUE(plain.m_skippedStrikes.empty());
    EXPECT_TRUE(plain.m_note.empty());
    EXPECT_LT(plain.m_fitError, 0.1);
}

// Before, every one of these answered a number (negative, or a fit that missed by volatility
// points, or the start values for an empty smile); now each raises naming what it cannot answer.
TEST(SwaptionCubeSabrFit, QueriesWithoutAnAnswerRaiseNamingThePoint) {
    struct Case {
        const char* name;
        std::string (*call)();
        const char* words;
    };
    const std::vector<Case> cases{
        // A zig-zag smile no SABR smile comes near.
        {"unfittable smile",
         [] {
             const SwaptionCube c = Inputs({-100, -50, 0, 50, 100}, {40, 10, 20, 10, 40}, 20).build();
             return kez_test::errorMessage([&] { c.getVol(0.035, 1.0, 5.0, 0.03); });
         },
         "cannot give back its quotes"},
        {"forward at zero",
         [] {
             const SwaptionCube c = Inputs({-100, -50, 0, 50, 100}, {22, 21, 20, 20.5, 21.5}, 18).build();
             return kez_test::errorMessage([&] { c.getVol(0.01, 1.0, 5.0, 0.0); });
         },
         "the forward 0 is not above zero"},
        {"strike below zero",
         [] {
             const SwaptionCube c = Inputs({-100, -50, 0, 50, 100}, {22, 21, 20, 20.5, 21.5}, 18).build();
             return kez_test::errorMessage([&] { c.getVol(-0.001, 1.0, 5.0, 0.03); });
         },
         "The strike -0.001 at expiry 1 years, tenor 5 years is not above zero"},
        {"NaN strike",
         [] {
             const SwaptionCube c = Inputs({-100, -50, 0, 50, 100}, {22, 21, 20, 20.5, 21.5}, 18).build();
             return kez_test::errorMessage([&] { c.getVol(kNaN, Date("2026-01-15"), Period("5Y")); });
         },
         "The strike is not a number"},
        {"NaN spread in the grid",
         [] {
             const SwaptionCube c = Inputs({-100, -50, 0, 50, 100}, {22, 21, 20, 20.5, 21.5}, 18).build();
             return kez_test::errorMessage([&] { c.volCube({Period("1Y")}, {Period("5Y")}, {0.0, kNaN}); });
         },
         "Spread 1 is not a finite number"},
    };
    for (const Case& c : cases) EXPECT_NE(c.call().find(c.words), std::string::npos) << c.name << ": " << c.call();
}

// The ATM grid continues its edge slopes outside: 18, 14, 10 at 2Y, 5Y, 10Y tenors reach
// 10 - 0.8 x 50 = -30 at 60Y, which atmVol answered. Now it raises naming the point, and so does
// every smile read there; inside and up to where the slope stays above zero it answers.
TEST(SwaptionCubeSabrFit, LinearCubeNeverAnswersANegativeVolatility) {
    Inputs in({-100, -50, 0, 50, 100}, {22, 21, 20, 20.5, 21.5}, 18);
    in.type = SwaptionCube::LINEAR;
    in.atm = {{18, 14, 10}, {18, 14, 10}, {18, 14, 10}};
    const SwaptionCube cube = in.build();
    const Date expiry("2026-01-15");
    EXPECT_NEAR(cube.atmVol(expiry, Period("20Y")), 10.0 - 0.8 * 10.0, 1e-9);
    EXPECT_NE(kez_test::errorMessage([&] { cube.atmVol(expiry, Period("60Y")); })
                  .find("extrapolates to the volatility -30 at expiry 1 years, tenor 60 years"),
              std::string::npos);
    EXPECT_NE(kez_test::errorMessage([&] { cube.getVol(0.04, 1.0, 60.0, 0.03); }).find("no volatility there"),
              std::string::npos);
    EXPECT_NE(kez_test::errorMessage([&] { cube.volCube({Period("1Y")}, {Period("60Y")}, {0.0}); })
                  .find("no volatility there"),
              std::string::npos);
    // A smile 2 below its ATM quote at +100 bp, moved onto an ATM grid 18, 10, 2 by tenor: at 10Y
    // the ATM 2 leaves 0 there; at 11Y the ATM slope gives 0.4 and the smile 0.4 - 1 = -0.6 at +50 bp.
    Inputs steep({-100, -50, 0, 50, 100}, {22, 21, 20, 19, 18}, 18);
    steep.type = SwaptionCube::LINEAR;
    steep.atm = {{18, 10, 2}, {18, 10, 2}, {18, 10, 2}};
    const SwaptionCube s = steep.build();
    EXPECT_NEAR(s.getVol(0.03 + 0.0075, 1.0, 10.0, 0.03), 2.0 - 1.0 - 0.5 * 1.0, 1e-9);
    EXPECT_NE(kez_test::errorMessage([&] { s.getVol(0.03, 1.0, 11.0, 0.03); })
                  .find("reaches the volatility -0.6 at spread 50bp"),
              std::string::npos);
}

// Inputs that are no volatilities: the cube took an ATM of -18 and a smile quote of -5 and
// answered negative volatilities from them. Each is refused at construction, named.
TEST(SwaptionCubeSabrFit, ConstructionRefusesWhatIsNoVolatility) {
    struct Case {
        const char* name;
        void (*edit)(Inputs&);
        const char* words;
    };
    const std::vector<Case> cases{
        {"negative ATM", [](Inputs& in) { in.atm[1][2] = -18; }, "ATM volatility -18 at 2Y x 10Y is not a volatility"},
        {"infinite ATM", [](Inputs& in) { in.atm[0][0] = kInf; }, "ATM volatility inf at 1Y x 2Y is not a volatility"},
        {"ATM nowhere given", [](Inputs& in) { in.atm.assign(3, std::vector<double>(3, kNaN)); },
         "is missing and no neighbour fills it"},
        {"negative smile quote", [](Inputs& in) { in.smile[4][1] = -5; },
         "Smile quote -5 of 2Yx5Y at spread -50bp gives the volatility -5"},
        {"relative quote below zero",
         [](Inputs& in) {
             in.relative = true;
             for (auto& row : in.smile) row = {2, 1, 20, 0.5, 1.5};
             in.smile[0][0] = -25;
         },
         "Smile quote -25 of 1Yx2Y at spread -100bp gives the volatility -5"},
        {"quote further below its ATM quote than the ATM volatility",
         [](Inputs& in) { in.smile[8] = {22, 21, 20, 1, 21.5}; },
         "Smile quote 1 of 5Yx10Y at spread 50bp lies 19 below its ATM quote 20"},
        {"infinite smile quote", [](Inputs& in) { in.smile[3][4] = kInf; }, "gives the volatility inf"},
        {"NaN spread", [](Inputs& in) { in.spreads[4] = kNaN; }, "Strike spread 4 is not a finite number"},
    };
    for (const Case& c : cases) {
        Inputs in({-100, -50, 0, 50, 100}, {22, 21, 20, 20.5, 21.5}, 18);
        c.edit(in);
        const std::string text = kez_test::thrownText([&] { in.build(); });
        EXPECT_NE(text.find(c.words), std::string::npos) << c.name << ": " << text;
    }
    // A missing quote is NaN or 0, and is filled.
    Inputs gaps({-100, -50, 0, 50, 100}, {22, 21, 20, 20.5, 21.5}, 18);
    gaps.smile[4] = {kNaN, 21, 20, 0.0, 21.5};
    gaps.atm[1][1] = kNaN;
    EXPECT_EQ(kez_test::thrownText([&] { gaps.build(); }), kez_test::nothingThrown);
}

// The fit refuses what it cannot fit: it answered its start with objective 0 when every quote
// was below 1e-6, and objective inf as success for an infinite quote.
TEST(SwaptionCubeSabrFit, CalibrationRefusesQuotesThatAreNoVolatilities) {
    struct Case {
        const char* name;
        std::vector<double> vols;
        double forward;
        const char* text;
    };
    const std::vector<double> strikes{0.02, 0.03, 0.04};
    const std::vector<Case> cases{
        {"every quote missing", {1e-7, 0.0, 5e-7}, 0.03, "No market volatility to fit: every one is missing (below 1e-6)"},
        {"infinite quote", {0.2, kInf, 0.2}, 0.03, "Market volatility 1 is not a finite number"},
        {"NaN quote", {0.2, 0.2, kNaN}, 0.03, "Market volatility 2 is not a finite number"},
        {"negative quote", {-0.2, 0.2, 0.2}, 0.03, "Market volatility 0 (-0.200000) is negative"},
        {"NaN forward", {0.2, 0.2, 0.2}, kNaN, "The forward "},
        {"negative forward", {0.2, 0.2, 0.2}, -0.01, "The forward -0.010000 is not above zero"},
    };
    for (const Case& c : cases) {
        double a = 0, rho = 0, nu = 0, beta = 0.5;
        const std::string text = kez_test::thrownText([&] {
            kez::IROVolSurface::CalibrationSABR(a, rho, nu, beta, 3, strikes, c.vols, c.forward, 1.0, 1e-8, 1e-12, 200,
                                                {0.05, 0.0, 0.3, 0.5}, {0.0, 0.0}, 1.0, {}, {});
        });
        EXPECT_EQ(text.find(c.text), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find("<-IROVolSurface::CalibrationSABR. "), std::string::npos) << c.name;
    }
    // A strike at or below zero with a quote has no lognormal volatility either.
    double a = 0, rho = 0, nu = 0, beta = 0.5;
    EXPECT_NE(kez_test::thrownText([&] {
                  kez::IROVolSurface::CalibrationSABR(a, rho, nu, beta, 3, {-0.01, 0.03, 0.04}, {0.2, 0.2, 0.2}, 0.03,
                                                      1.0, 1e-8, 1e-12, 200, {0.05, 0.0, 0.3, 0.5}, {0.0, 0.0}, 1.0,
                                                      {}, {});
              }).find("Strike 0 (-0.010000) is not above zero"),
              std::string::npos);
}

} // namespace

}  // namespace swaption_cube_sabr_fit_test
}  // namespace
