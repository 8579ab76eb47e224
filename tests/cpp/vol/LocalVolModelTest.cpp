/*
 * Checks that the local volatility models get known surfaces back from synthetic quotes, raise on
 * input they cannot read, and write their reports where they are told to. The fits run in a
 * circle: a fixed quadratic gives volatilities, BSVanilla turns these into premiums, and
 * Calibration has to find its way back from the premiums to the coefficients or the volatilities.
 * Dupire reads the quadratic in log-moneyness and DupireNLSF in the raw strike, so there are two
 * quote builders. Where a fit would only be in the way, parameters are written straight into the
 * model. The trace tests work in temporary folders and inspect the files that Calibration leaves
 * there.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/math/BSVanilla.hpp"
#include "kez/vol/LocalVolModel.hpp"
#include "support/Expect.hpp"
#include "support/StampLinks.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace local_vol_model_test {

namespace {

namespace fs = std::filesystem;
using kez::BSVanilla;
using kez::Dupire;
using kez::DupireNLSF;
using kez::Heston;
using kez::LocalVolInput;
using kez::LocalVolModel;
using kez_test::errorMessage;
using kez_test::thrownText;

// Serves both as the source of the quotes in equityInput and as the answer the Dupire fit must
// return, so changing a value here also changes the hard-coded volatilities and prices further
// down.
const std::vector<double> kBeta{-0.1, 0.02, 0.3, -0.005, 0.01, 0.2};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The order of b is the order of the fitted parameters: x, T, x^2, T^2, xT, constant. What x
// stands for is up to the caller: ln(K/F) for the Dupire quotes, the strike itself for the
// DupireNLSF quotes.
double quadraticVol(const std::vector<double>& b, double x, double T) {
    return b[0] * x + b[1] * T + b[2] * x * x + b[3] * T * T + b[4] * x * T + b[5];
}

// Calls at 80-120 on three expiries, priced from spot 100, r 0.05, q 0.02 at volatilities
// quadratic in ln(K/F), F = 100 e^{0.03 T}.
LocalVolInput equityInput() {
    // Builds 27 quotes, nine strikes for each of three expiries, expiry by expiry. Tests address
    // quotes by position: 4, 13 and 22 are the 100 strikes at 0.25, 0.5 and 1 year. The vectors
    // run in parallel, so a quote must be pushed to each of them.
    LocalVolInput in;
    in.spot = 100;
    in.assetClass = 2;
    for (double T : {0.25, 0.5, 1.0})
        for (double K = 80; K <= 120; K += 5) {
            // The 0.03 is the carry, 0.05 - 0.02, and has to match the rates pushed below,
            // otherwise the model would compute another forward and miss kBeta. For K = 100 and T
            // = 1, x = -0.03 and the volatility is 0.003 + 0.02 + 0.00027 - 0.005 - 0.0003 + 0.2 =
            // 0.21797.
            const double x = std::log(K / (100 * std::exp(0.03 * T)));
            const double vol = quadraticVol(kBeta, x, T);
            in.maturities.push_back(T);
            in.strikes.push_back(K);
            in.optionTypes.push_back(0);
            in.riskFreeRates.push_back(0.05);
            in.underlyingRates.push_back(0.02);
            in.impliedVols.push_back(vol);
            const double p = BSVanilla(0, K, vol, T, T, 0.05, 0.02, 100).Price();
            in.premiums.push_back(p);
            in.bidPremiums.push_back(0.99 * p);
            in.askPremiums.push_back(1.01 * p);
        }
    return in;
}

// Exposes the parameters for tests that need a model with given coefficients.
template <typename Kind>
struct Seeded : Kind {
    using Kind::Kind;
    // Replaces the parameters without a fit or a size check. The this-> is required: Kind is a
    // template parameter, so an unqualified m_parameters would not be looked up in the base.
    void set(const std::vector<double>& p) { this->m_parameters = p; }
};

// Returns a path that does not exist yet: leftovers are removed and nothing is created, so a test
// can also assert that a model made no folder. The process id keeps test processes running at the
// same time out of each other's folders.
fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("kez_localvol_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

// A missing folder counts as empty; without the early return the iterator would throw, and a test
// expecting no files would fail for the wrong reason. The order of the result is unspecified, so
// callers check the count before they use the first entry.
std::vector<fs::path> filesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    if (!fs::exists(dir)) return files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    return files;
}

// A file that cannot be opened reads as an empty string, so a search for expected text then fails
// instead of throwing.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the test body inside a fresh working directory and returns to the old one.
struct WorkingDirectory {
    // The old directory is stored in the initialiser list, before the body changes it, and the new
    // one is created first because current_path throws on a missing folder.
    explicit WorkingDirectory(const fs::path& dir) : old(fs::current_path()) {
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    // Runs on an early return from a failed ASSERT too, so later tests in the process do not
    // inherit the directory. The stored path is absolute and still leads back after the test has
    // deleted the folder it was in.
    ~WorkingDirectory() { fs::current_path(old); }
    fs::path old;
};

// The 22 parameters are the six coefficients followed by the forwards at the 16 grid times, so the
// forward for grid[i] sits at p[6 + i]. The quotes lie exactly on a quadratic, which is why the
// fit can be held to 1e-7.
TEST(DupireFit, RecoversTheCoefficientsAndRecordsTheForwardGrid) {
    Dupire model(equityInput(), 6, "");
    model.Calibration(6, "");
    const std::vector<double>& p = model.GetParameters();
    ASSERT_EQ(p.size(), 22u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(p[i], kBeta[i], 1e-7) << i;
    const std::vector<double>& grid = kez::DupireForwardGrid();
    ASSERT_EQ(grid.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(p[6 + i], 100 * std::exp(0.03 * grid[i]), 1e-9) << grid[i];
    // 100 e^{0.03 t} at t = 0, 1/365, 7/365, 3, 5, 8, by hand.
    EXPECT_DOUBLE_EQ(p[6], 100.0);
    EXPECT_NEAR(p[7], 100.008219516, 1e-9);
    EXPECT_NEAR(p[8], 100.057550801, 1e-9);
    EXPECT_NEAR(p[19], 109.417428371, 1e-9);
    EXPECT_NEAR(p[20], 116.183424273, 1e-9);
    EXPECT_NEAR(p[21], 127.124915032, 1e-9);

    // An empty vector makes the model use its fitted parameters. By hand, x = ln(1.1) - 0.015 =
    // 0.08031, and the terms -0.008031 + 0.01 + 0.001935 - 0.00125 + 0.000402 + 0.2 add up to
    // 0.203055.
    EXPECT_NEAR(model.LocalVolatility(110, 0.5, {}), 0.203055450413, 1e-9);
    // Seven entries: the first six are read.
    std::vector<double> seven = kBeta;
    seven.push_back(123.0);
    EXPECT_NEAR(model.LocalVolatility(110, 0.5, seven), 0.203055450413, 1e-12);
    // A negative polynomial is floored.
    EXPECT_DOUBLE_EQ(model.LocalVolatility(110, 0.5, {0, 0, 0, 0, 0, -0.1}), 1e-8);
    // At T = 0 the forward is the spot.
    EXPECT_NEAR(model.LocalVolatility(90, 0.0, kBeta), quadraticVol(kBeta, std::log(0.9), 0.0), 1e-14);
    // NaN has to come through as NaN. The floor of 1e-8 must not swallow it, or an unreadable
    // strike or time would look like a tiny but valid volatility.
    EXPECT_TRUE(std::isnan(model.LocalVolatility(kNaN, 0.5, {})));
    EXPECT_TRUE(std::isnan(model.LocalVolatility(110, kNaN, {})));
    // A strike with no log-moneyness (zero, negative, infinite) or an infinite time has no
    // volatility: the polynomial's inf - inf or +inf was once handed out as a volatility.
    for (double K : {0.0, -5.0, std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(std::isnan(model.LocalVolatility(K, 0.5, {}))) << K;
    EXPECT_TRUE(std::isnan(model.LocalVolatility(110, std::numeric_limits<double>::infinity(), {})));
}

TEST(DupireFit, NoUsableQuoteGivesZeroCoefficientsAndTheGrid) {
    // The premiums are repriced while impliedVols keeps its usable values, so the zero
    // coefficients also show that the filter works on volatilities implied from the premiums. The
    // forward grid does not depend on the quotes passing the filter and is still appended.
    LocalVolInput in = equityInput();
    // Volatilities of 0.9 are filtered out.
    for (std::size_t i = 0; i < in.premiums.size(); ++i)
        in.premiums[i] = BSVanilla(0, in.strikes[i], 0.9, in.maturities[i], in.maturities[i], 0.05, 0.02, 100).Price();
    Dupire model(in, 6, "");
    model.Calibration(6, "");
    const std::vector<double>& p = model.GetParameters();
    ASSERT_EQ(p.size(), 22u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(p[i], 0.0);
    EXPECT_NEAR(p[21], 127.124915032, 1e-9);
}

// With F = 80 and K = 90, x = ln(90/80) = 0.11778 and the quadratic gives a volatility of about
// 0.20172. Black-76 discounted at 3% for half a year turns that into 1.3673. No spot is set, so
// the forward has to come from the quote.
TEST(DupireFit, QuotePricesOfAFutureQuoteUseBlack76OnTheQuotedForward) {
    LocalVolInput in;
    in.assetClass = 3;
    in.forwards = {80};
    in.maturities = {0.5};
    in.strikes = {90};
    in.optionTypes = {0};
    in.riskFreeRates = {0.03};
    in.underlyingRates = {0.0};
    Seeded<Dupire> model(in, 6, "");
    model.set(kBeta);
    const std::vector<double> prices = LocalVolModel::QuotePrices(model, in);
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_NEAR(prices[0], 1.36729183999, 1e-10);
}

// The maturities are unsorted and 1.0 occurs twice, so the curve must be ordered and cope with the
// duplicate before it interpolates. 0.375 lies halfway between 0.25 and 0.5 and gives (1.10 +
// 1.14) / 2 = 1.12; 0.75 gives (1.14 + 1.20) / 2 = 1.17. Times before the first or after the last
// maturity take the end value.
TEST(DupireFit, QuotedForwardsInterpolateLinearlyWithFlatEndsInAnyQuoteOrder) {
    LocalVolInput in;
    in.assetClass = 1;
    in.forwardMode = 2;
    in.maturities = {1.0, 0.25, 1.0, 0.5};
    in.forwards = {1.20, 1.10, 1.20, 1.14};
    Dupire model(in, 6, "");
    EXPECT_DOUBLE_EQ(model.Forward(0.0), 1.10);
    EXPECT_DOUBLE_EQ(model.Forward(0.375), 1.12);
    EXPECT_DOUBLE_EQ(model.Forward(0.75), 1.17);
    EXPECT_DOUBLE_EQ(model.Forward(3.0), 1.20);
    // Forex with forward mode 1 grows the spot at the first carry; empty rates count as 0.
    in.forwardMode = 1;
    in.spot = 1.1;
    EXPECT_DOUBLE_EQ(Dupire(in, 6, "").Forward(2.0), 1.1);
}

TEST(DupireFit, RefusesWhatItCannotReadInsteadOfReadingPastAVector) {
    LocalVolInput in = equityInput();
    in.assetClass = 3;  // futures quotes without forwards
    Seeded<Dupire> model(in, 6, "");
    EXPECT_EQ(thrownText([&] { model.Calibration(6, ""); }).find("forwards") != std::string::npos, true);
    model.set(kBeta);
    EXPECT_NE(errorMessage([&] { model.LocalVolatility(100, 0.5, {}); }).find("need one forward per maturity"),
              std::string::npos);
    // The parameter check comes first, whatever the input.
    Dupire fresh(in, 6, "");
    // kBeta has the right six entries and the call still raises, because the size check looks at
    // the model's own parameters, which are empty before a calibration. Parameters passed to the
    // call do not stand in for a fit.
    EXPECT_EQ(errorMessage([&] { fresh.LocalVolatility(100, 0.5, kBeta); }),
              "Dupire model parameters size should be 6!");
    LocalVolInput shortRates = equityInput();
    shortRates.riskFreeRates.pop_back();
    Dupire bad(shortRates, 6, "");
    EXPECT_NE(errorMessage([&] { bad.Calibration(6, ""); }).find("risk-free rates"), std::string::npos);
}

// Quotes no volatility reproduces: the failure comes out, never a fit of the remaining quotes or zeros.
TEST(DupireFit, UnreadablePremiumsRaiseInBothKinds) {
    // Quote 4 is the 100 strike at 0.25 years. The three cases built from it are a NaN premium, a
    // negative premium and a NaN spot. The parameters must still be empty after the exception, so
    // that a caller who catches it cannot mistake a partial fit for a result.
    const auto withPremium = [](double premium, double spot) {
        LocalVolInput in = equityInput();
        in.premiums[4] = premium;
        in.spot = spot;
        return in;
    };
    for (const auto& in : {withPremium(kNaN, 100), withPremium(-1.0, 100), withPremium(1.0, kNaN)}) {
        Dupire dupire(in, 6, "");
        EXPECT_NE(thrownText([&] { dupire.Calibration(6, ""); }), kez_test::nothingThrown);
        EXPECT_TRUE(dupire.GetParameters().empty());
        LocalVolInput bounded = in;
        bounded.lowerBounds = {-1, -1, -1, -1, -1, -1};
        bounded.upperBounds = {1, 1, 1, 1, 1, 1};
        DupireNLSF nlsf(bounded, 6, "");
        EXPECT_NE(thrownText([&] { nlsf.Calibration(6, ""); }), kez_test::nothingThrown);
        EXPECT_TRUE(nlsf.GetParameters().empty());
    }
}

// A premium no volatility reproduces (under the intrinsic value of the forward, or at or above the
// discounted forward of a call) carries no volatility: both fits drop the quote as they drop
// volatilities outside (0, 0.8), instead of ending the calibration, and fit the others.
TEST(DupireFit, PremiumsNoVolatilityReachesAreDropped) {
    LocalVolInput in = equityInput();
    // Quote 0: the 80 call at 0.25 years, 1% under 100 e^{-0.02 T} - 80 e^{-0.05 T} = 20.49502.
    const double intrinsic = 100 * std::exp(-0.02 * 0.25) - 80 * std::exp(-0.05 * 0.25);
    in.premiums[0] = 0.99 * intrinsic;
    // Quote 13: at the call's infinite-volatility value, the carried spot 100 e^{-0.02 T}.
    in.premiums[13] = 100 * std::exp(-0.02 * in.maturities[13]);
    // Far above the ceiling of about 98.02, the carried spot at one year. With quotes 0, 13 and 22
    // dropped, 24 quotes remain, and these still lie on the same quadratic, so the coefficients
    // come back as closely as from the full set.
    in.premiums[22] = 1e6;
    Dupire dupire(in, 6, "");
    dupire.Calibration(6, "");
    const std::vector<double>& p = dupire.GetParameters();
    ASSERT_EQ(p.size(), 22u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(p[i], kBeta[i], 1e-7) << i;

    LocalVolInput bounded = in;
    bounded.lowerBounds = {-1, -1, -1, -1, -1, -1};
    bounded.upperBounds = {1, 1, 1, 1, 1, 1};
    DupireNLSF nlsf(bounded, 6, "");
    testing::internal::CaptureStdout();
    nlsf.Calibration(6, "");
    testing::internal::GetCapturedStdout();
    // DupireNLSF keeps just the six coefficients; it has no forwards to append because its
    // polynomial takes the strike directly.
    EXPECT_EQ(nlsf.GetParameters().size(), 6u);
}

TEST(LocalVolKinds, KindsWithoutAVolatilityOrPathsRaise) {
    LocalVolInput in = equityInput();
    LocalVolModel base(in, 6, "");
    EXPECT_EQ(errorMessage([&] { base.Calibration(6, ""); }), "not support in base class!");
    Seeded<Dupire> dupire(in, 6, "");
    dupire.set(kBeta);
    EXPECT_NE(errorMessage([&] { dupire.SimulatePaths(100, 1, 0.05, 0.02, 10, 10); }).find("cannot simulate"),
              std::string::npos);
    Heston heston(in, 6, "");
    EXPECT_NE(errorMessage([&] { heston.LocalVolatility(100, 1, {}); }).find("no volatility function"),
              std::string::npos);
    EXPECT_NE(errorMessage([&] { heston.SimulatePaths(100, 1, 0.05, 0.02, 10, 10); }).find("no calibrated Heston"),
              std::string::npos);
    DupireNLSF nlsf(in, 6, "");
    EXPECT_EQ(errorMessage([&] { nlsf.LocalVolatility(100, 1, kBeta); }), "Dupire model parameters size should be 6!");
    // The strike enters the polynomial as it is: a negative or infinite one has no volatility.
    Seeded<DupireNLSF> fitted(in, 6, "");
    const std::vector<double> six{0.01, 0.01, 0.001, 0.0, 0.0, 0.2};
    fitted.set(six);
    // At K = -5 the polynomial itself gives -0.05 + 0.005 + 0.025 + 0.2 = 0.18, a believable
    // volatility, so the NaN can only come from a check on the strike and not from the result.
    for (double K : {-5.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(std::isnan(fitted.LocalVolatility(K, 0.5, {}))) << K;
    EXPECT_NEAR(fitted.LocalVolatility(2.0, 0.5, {}), 0.01 * 2 + 0.01 * 0.5 + 0.001 * 4 + 0.2, 1e-15);
}

// ---- bounds ----

TEST(LocalVolBounds, TableRowsMidpointsAndRefusals) {
    LocalVolInput in;
    in.assetClass = 2;
    Heston heston(in, 6, "");
    // The constructor fills empty bounds from a table by asset class and puts the guess at the
    // midpoint of each range. A guess of 2.75 over a lower bound of 0.5 thus implies an upper
    // bound of 5.
    const std::vector<double> guess{2.75, 0.105, 0.3, -0.5, 0.155};
    ASSERT_EQ(heston.GetInput().initialGuess.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(heston.GetInput().initialGuess[i], guess[i], 1e-15);
    EXPECT_EQ(heston.GetInput().lowerBounds, (std::vector<double>{0.5, 0.01, 0.1, -0.8, 0.01}));

    in.assetClass = 1;
    DupireNLSF nlsf(in, 6, "");
    EXPECT_EQ(nlsf.GetInput().lowerBounds, (std::vector<double>{-0.02, 0.005, 0, 0, 0, 0.084}));
    EXPECT_NEAR(nlsf.GetInput().initialGuess[5], 0.0845, 1e-15);
    // Code 5 has a row without an asset-class name.
    in.assetClass = 5;
    EXPECT_EQ(DupireNLSF(in, 6, "").GetInput().upperBounds[1], 0.0);
    // Bounds in the input are used as given; the guess is always replaced by midpoints.
    in.lowerBounds = {0, 0, 0, -1, 0};
    in.upperBounds = {2, 2, 2, 1, 2};
    in.initialGuess = {9, 9, 9, 9, 9};
    EXPECT_EQ(Heston(in, 6, "").GetInput().initialGuess, (std::vector<double>{1, 1, 1, 0, 1}));
}

// One refused construction. Model type 3 builds a Heston and other values a DupireNLSF; text is
// the exact message expected and also decides which exception type the test asks for.
struct BoundsRefusal {
    const char* name;
    int modelType;
    int assetClass;
    std::vector<double> lower, upper;
    std::string text;
};

class LocalVolBoundsRefusal : public ::testing::TestWithParam<BoundsRefusal> {};

TEST_P(LocalVolBoundsRefusal, Raises) {
    const BoundsRefusal& c = GetParam();
    LocalVolInput in;
    in.assetClass = c.assetClass;
    in.lowerBounds = c.lower;
    in.upperBounds = c.upper;
    const auto build = [&] {
        if (c.modelType == 3)
            Heston(in, 6, "");
        else
            DupireNLSF(in, 6, "");
    };
    // An unknown asset class must raise invalid_argument. The size mismatch is checked against its
    // base logic_error, which would accept invalid_argument as well, so the message comparison
    // below is what tells the two apart. That comparison builds the model a second time.
    if (c.text == "Unsupported Asset Class!") {
        EXPECT_THROW(build(), std::invalid_argument);
    } else {
        EXPECT_THROW(build(), std::logic_error);
    }
    EXPECT_EQ(thrownText(build), c.text);
}

// Giving one bound vector without the other is a mismatch: the missing side is not filled from the
// table. The two asset-class cases leave both empty, since the table lookup is what has to fail.
// GoogleTest needs the generated names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalVolBoundsRefusal,
    ::testing::Values(
        BoundsRefusal{"HestonSixLower", 3, 2, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1},
                      "Parameter range size mismatch for the selected model!"},
        BoundsRefusal{"LowerWithoutUpper", 5, 2, {0, 0, 0, 0, 0, 0}, {},
                      "Parameter range size mismatch for the selected model!"},
        BoundsRefusal{"HestonClass9", 3, 9, {}, {}, "Unsupported Asset Class!"},
        BoundsRefusal{"NlsfClass0", 5, 0, {}, {}, "Unsupported Asset Class!"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- DupireNLSF ----

LocalVolInput forexInput() {
    // Here the quadratic is in the raw strike, to suit DupireNLSF. The coefficients must stay
    // inside the table's forex ranges, or the bounded fit could not reach them; 0.0845, for
    // instance, is the midpoint of the last range.
    const std::vector<double> b{0.01, 0.01, 0.005, 0.001, 0.001, 0.0845};
    LocalVolInput in;
    in.spot = 1.1;
    in.assetClass = 1;
    in.forwardMode = 1;
    for (double T : {0.25, 0.5, 1.0})
        for (int k = 0; k <= 4; ++k) {
            // Deriving the strike from an integer avoids a loop on a growing sum of 0.1, where
            // rounding could lose the last strike, 1.3. The parity of k alternates the option
            // type, so both types enter the fit.
            const double K = 0.9 + 0.1 * k;
            const double vol = quadraticVol(b, K, T);
            const double p = BSVanilla(k % 2, K, vol, T, T, 0.02, 0.03, 1.1).Price();
            in.maturities.push_back(T);
            in.strikes.push_back(K);
            in.optionTypes.push_back(k % 2);
            in.riskFreeRates.push_back(0.02);
            in.underlyingRates.push_back(0.03);
            in.impliedVols.push_back(vol);
            in.premiums.push_back(p);
            in.bidPremiums.push_back(0.99 * p);
            in.askPremiums.push_back(1.01 * p);
        }
    return in;
}

TEST(DupireNLSFFit, FitsTheQuotesWithinTheBoundsAndWritesTheCoefficientsToTheTraceOnly) {
    const LocalVolInput in = forexInput();
    const fs::path dir = freshFolder("nlsf_fit");
    DupireNLSF model(in, 0, (dir / "fit").string());
    testing::internal::CaptureStdout();
    model.Calibration(0, (dir / "fit").string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::vector<double>& p = model.GetParameters();
    ASSERT_EQ(p.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_GE(p[i], model.GetInput().lowerBounds[i]);
        EXPECT_LE(p[i], model.GetInput().upperBounds[i]);
    }
    // The fit is judged by the volatilities it reproduces, not by its coefficients: over this
    // narrow range of strikes and times, different coefficients can give nearly the same surface.
    for (std::size_t i = 0; i < in.strikes.size(); ++i)
        EXPECT_NEAR(model.LocalVolatility(in.strikes[i], in.maturities[i], {}), in.impliedVols[i], 2e-5) << i;
    const std::vector<fs::path> files = filesUnder(dir / "fit");
    ASSERT_EQ(files.size(), 1u);
    const std::string text = readAll(files[0]);
    const auto at = text.find("Calibrated Parameters (beta):\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream lines(text.substr(at));
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line) && all.size() < 7) all.push_back(line);
    ASSERT_EQ(all.size(), 7u);
    // rfind with position 0 can match only at the start, so comparing it with 0 means "starts
    // with". Entry 0 is the heading, which leaves p1 to p6 at indices 1 to 6.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(all[i].rfind("p" + std::to_string(i) + " = ", 0), 0u) << all[i];
    fs::remove_all(dir);
}

TEST(DupireNLSFFit, RefusesAnInputWithoutUsableQuotesOrWithAnUnnamedClass) {
    LocalVolInput in = forexInput();
    for (std::size_t i = 0; i < in.premiums.size(); ++i)
        in.premiums[i] =
            BSVanilla(in.optionTypes[i], in.strikes[i], 0.95, in.maturities[i], in.maturities[i], 0.02, 0.03, 1.1)
                .Price();
    DupireNLSF none(in, 6, "");
    // The two kinds differ here: with every volatility filtered out, Dupire returns zero
    // coefficients, while DupireNLSF raises and leaves its parameters empty.
    EXPECT_NE(errorMessage([&] { none.Calibration(6, ""); }).find("no quote"), std::string::npos);
    EXPECT_TRUE(none.GetParameters().empty());

    // Construction succeeds because the bounds table has a row for code 5. The missing name comes
    // to light in Calibration, so the exception is expected there.
    LocalVolInput code5 = forexInput();
    code5.assetClass = 5;
    DupireNLSF unnamed(code5, 6, "");
    EXPECT_EQ(thrownText([&] { unnamed.Calibration(6, ""); }), "AssetClass is an invalid enumeration: 5");
}

// ---- hold-out ----

TEST(LocalVolHoldout, CountsAreClampedAndTheSampleRepeats) {
    LocalVolInput in = equityInput();
    in.maturities.resize(20, 1.0);
    in.strikes.resize(20, 100.0);
    in.premiums.resize(20, 1.0);
    Dupire model(in, 6, "");
    // 15% of 20 quotes is 3. A share of 0.9 would be 18 but is held to 10, half of the quotes.
    // Negative and NaN shares give an empty sample; NaN needs handling before it becomes a count,
    // as converting it to an integer is undefined.
    EXPECT_EQ(model.SampleHoldout(0.15).maturities.size(), 3u);
    EXPECT_EQ(model.SampleHoldout(0.9).maturities.size(), 10u);
    EXPECT_EQ(model.SampleHoldout(-1).maturities.size(), 0u);
    EXPECT_EQ(model.SampleHoldout(kNaN).maturities.size(), 0u);
    // Two draws from the same model must agree, so sampling may not carry random state from one
    // call to the next.
    const LocalVolInput a = model.SampleHoldout(0.5), b = model.SampleHoldout(0.5);
    EXPECT_EQ(a.strikes, b.strikes);
    EXPECT_EQ(a.premiums, b.premiums);
    // Vectors shorter than the quotes do not follow into the sample.
    EXPECT_TRUE(a.forwards.empty());
    // impliedVols still has its 27 entries against 20 quotes, so it is a vector longer than the
    // quotes that stays out of the sample here.
    EXPECT_TRUE(a.impliedVols.empty());
    EXPECT_EQ(a.spot, 100.0);
}

// ---- traces and report ----

TEST(LocalVolTrace, AbsoluteNameDatedDefaultAndSilentLevels) {
    const fs::path dir = freshFolder("trace");
    // The default trace path is relative, so without this the dated folders would be created
    // wherever the tests were started. It has to stay in scope until the last relative path has
    // been read.
    const WorkingDirectory cwd(dir / "cwd");

    // Level 0 with an absolute name D: D/<stamp>_LocalVol.md. The hold-out is 4 of the 27 quotes (15%).
    const std::string named = (dir / "named").string();
    Dupire model(equityInput(), 0, named);
    EXPECT_EQ(model.GetTracePath(), named);
    model.Calibration(0, named);
    const std::vector<fs::path> files = filesUnder(dir / "named");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), fs::path(named));
    const std::string name = files[0].filename().string();
    // The suffix is 12 characters long, so this holds when the name ends with it.
    EXPECT_EQ(name.size() - name.rfind("_LocalVol.md"), 12u);
    const std::string text = readAll(files[0]);
    EXPECT_EQ(text.rfind("\n\n# 本地波动率模型校准报告 (Local Volatility Model Calibration Report)\n", 0), 0u);
    EXPECT_NE(text.find("**模型类型**: Dupire\n"), std::string::npos);
    EXPECT_NE(text.find("**报告ID**: named\n"), std::string::npos);
    EXPECT_NE(text.find("- **样本内/外**: 100% 样本内, 15% 样本外\n"), std::string::npos);
    EXPECT_NE(text.find("### 3.2 Dupire模型参数\n"), std::string::npos);
    EXPECT_NE(text.find("| **K系数** | beta1 | -0.100000 | ln(K/F)的一次项系数 |\n"), std::string::npos);
    EXPECT_NE(text.find("| **常数项** | beta6 | 0.200000 | 常数项 |\n"), std::string::npos);
    EXPECT_EQ(text.find("Carr-Madan"), std::string::npos);
    EXPECT_EQ(text.find("| kappa |"), std::string::npos);
    const std::string tail = "> **说明:** 使用100%采样方法，对比样本内和样本外的预测价格与实际价格。对比结果以图表形式展示。\n\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_FALSE(model.IsTraceOpen());

    // An empty name: under data/vAdovaz/<today>/, relative to the working directory.
    char today[16] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(today, sizeof today, "%Y%m%d", &local);
    Dupire dated(equityInput(), 0, "");
    EXPECT_EQ(dated.GetTracePath().rfind(std::string("data/vAdovaz/") + today + "/", 0), 0u);
    dated.Calibration(0, "");
    EXPECT_EQ(filesUnder(fs::path("data/vAdovaz") / today).size(), 1u);

    // Level 6 and a ".." name create nothing.
    const fs::path quiet = dir / "quiet";
    Dupire silent(equityInput(), 6, quiet.string());
    EXPECT_EQ(silent.GetTracePath(), quiet.string());
    silent.Calibration(6, quiet.string());
    EXPECT_FALSE(fs::exists(quiet));
    Dupire escaping(equityInput(), 0, "");
    // Joining paths does not resolve "..", so the name reaches Calibration with that component
    // intact. Checking both a and b shows that no folder was made on the way to the target either.
    escaping.Calibration(0, (dir / "a" / ".." / "b").string());
    EXPECT_FALSE(fs::exists(dir / "b"));
    EXPECT_FALSE(fs::exists(dir / "a"));

    // DupireNLSF titles its trace with the asset class.
    testing::internal::CaptureStdout();
    DupireNLSF nlsf(forexInput(), 0, (dir / "nlsf").string());
    nlsf.Calibration(0, (dir / "nlsf").string());
    testing::internal::GetCapturedStdout();
    const std::vector<fs::path> nlsfFiles = filesUnder(dir / "nlsf");
    ASSERT_EQ(nlsfFiles.size(), 1u);
    const std::string nlsfText = readAll(nlsfFiles[0]);
    // The title line says Dupire for this kind as well; the model type line inside the report is
    // what tells DupireNLSF apart.
    EXPECT_EQ(nlsfText.rfind("\nModel: Dupire \nAssetClass: Forex\n# 本地波动率模型校准报告", 0), 0u);
    EXPECT_NE(nlsfText.find("**模型类型**: DupireNLSF\n"), std::string::npos);
    fs::remove_all(dir);
}

// Links planted in the trace folder under the names the trace file can take: the trace and its report
// replace the link they meet, and the file it pointed to keeps its text.
TEST(LocalVolTrace, NeverWritesThroughAPlantedLink) {
    const fs::path dir = freshFolder("links");
    const fs::path named = dir / "named";
    fs::create_directories(named);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // links are planted and the model runs.
    std::ofstream(dir / "outside.md") << "keep";
    // With no link planted the rest of the test would pass without proving anything, hence the
    // fatal assertion on the count.
    ASSERT_GT(kezsupport::plantStampLinks(named, "_LocalVol.md", dir / "outside.md"), 0);
    Dupire model(equityInput(), 0, named.string());
    model.Calibration(0, named.string());
    EXPECT_EQ(readAll(dir / "outside.md"), "keep");
    EXPECT_EQ(kezsupport::entriesOtherThanLinks(named), 1);
    // Links that were not hit still point to outside.md and would read "keep", so they are
    // skipped; the one real file must hold the report.
    for (const auto& e : fs::directory_iterator(named)) {
        if (!e.is_symlink()) {
            EXPECT_NE(readAll(e.path()).find("# 本地波动率模型校准报告"), std::string::npos);
        }
    }
    fs::remove_all(dir);
}

// A model with set parameters and type, writing a report from given premium series.
struct ReportProbe : LocalVolModel {
    // The type and parameters are assigned in the body because they belong to the base, whose
    // constructor has to finish first.
    ReportProbe(LocalVolInput in, int type, std::vector<double> p) : LocalVolModel(std::move(in), 0, "/tmp/probe") {
        m_modelType = type;
        m_parameters = std::move(p);
    }
};

std::string probeReport(int type, const std::vector<double>& p, const fs::path& dir) {
    LocalVolInput in;
    in.spot = 100;
    in.assetClass = 2;
    in.maturities = {0.5, 1, 1.5, 2, 2.5, 3};
    in.strikes = {90, 95, 100, 105, 110, 115};
    ReportProbe probe(in, type, p);
    probe.OpenTraceFile(0, dir.string(), "");
    // The first four series are in-sample and the last four hold-out, both in the order market,
    // bid, ask, model. The market premium is the denominator of the errors: the first quote
    // contributes |10.5 - 10| / 10.
    probe.WriteMarkdownReport({10, 5, 2, 1}, {9.9, 4.95, 1.98, 0.99}, {10.1, 5.05, 2.02, 1.01}, {10.5, 4.8, 2.1, 0.9},
                              {4, 3}, {3.96, 2.97}, {4.04, 3.03}, {4.2, 2.7});
    // Writing the report leaves the trace open, whereas Calibration closes it. The file is read
    // below while the probe still holds it, so the text must already have been flushed.
    EXPECT_TRUE(probe.IsTraceOpen());
    const std::vector<fs::path> files = filesUnder(dir);
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : readAll(files[0]);
}

TEST(LocalVolReport, MetricsTablesAndModelNames) {
    const fs::path dir = freshFolder("report");
    // MAPE by hand: |0.5/10| + |0.2/5| + |0.1/2| + |0.1/1| + |0.2/4| + |0.3/3| = 0.39, / 6 = 6.5%;
    // RMSE sqrt((0.25 + 0.04 + 0.01 + 0.01 + 0.04 + 0.09) / 6) = 0.27080 over the largest premium 10;
    // both series rank alike, so Spearman is 1.
    const std::string heston = probeReport(3, {1, 0.02, 0.3, -0.5, 0.2, 0.01, 0.001}, dir / "heston");
    EXPECT_NE(heston.find("| **MAPE** | 6.5000% | [通过] 优秀 |"), std::string::npos);
    EXPECT_NE(heston.find("| **CV-RMSE** | 0.0271 | [通过] 优秀 |"), std::string::npos);
    EXPECT_NE(heston.find("| **Spearman相关系数** | 1.0000 | [通过] 优秀 |"), std::string::npos);
    EXPECT_NE(heston.find("**模型类型**: Heston\n"), std::string::npos);
    // Four in-sample and two hold-out premiums out of six quotes give 67% and 33%. The Dupire
    // report above says 100% in-sample instead.
    EXPECT_NE(heston.find("- **样本内/外**: 67% 样本内, 33% 样本外\n"), std::string::npos);
    EXPECT_NE(heston.find("### 3.2 Heston模型参数\n"), std::string::npos);
    EXPECT_NE(heston.find("| **长期方差** | theta | 0.020000 | 波动率的长期均值 |\n"), std::string::npos);
    // 2 x 1 x 0.02 - 0.3^2 = -0.05.
    EXPECT_NE(heston.find("| Feller条件 | 2*kappa*theta > eta^2 | [警告] | -0.050000 |\n\n## 5."), std::string::npos);
    EXPECT_NE(heston.find("- [警告] **模型假设风险**: Heston模型的假设可能与实际市场条件不符\n"), std::string::npos);

    // Type 4 with five parameters: neither table; an unknown type is named so.
    const std::string five = probeReport(4, {1, 2, 3, 4, 5}, dir / "five");
    EXPECT_EQ(five.find("### 3.2"), std::string::npos);
    EXPECT_NE(five.find("Calibration parameters: 1,2,3,4,5\n"), std::string::npos);
    // The heading of section 4.1 runs straight into section 5, which shows that no parameter check
    // was written for this type.
    EXPECT_NE(five.find("### 4.1 参数合理性检查\n## 5."), std::string::npos);
    const std::string unknown = probeReport(7, {}, dir / "unknown");
    EXPECT_NE(unknown.find("**模型类型**: Unknown\n"), std::string::npos);
    EXPECT_NE(unknown.find("Calibration parameters: \n"), std::string::npos);
    fs::remove_all(dir);
}

// ---- Heston kind ----

TEST(HestonKind, CalibratesThroughTheHestonModelAndSimulates) {
    // The quotes are priced by the Heston model itself, so a parameter set that fits them exists.
    // The test still asks only for results within the bounds, not for these values, as different
    // sets can price 16 quotes almost equally well.
    const std::vector<double> truth{1.5, 0.05, 0.15, -0.4, 0.22};
    LocalVolInput in;
    in.spot = 100;
    in.assetClass = 2;
    for (double T : {0.25, 0.5, 1.0, 2.0})
        for (double K : {90.0, 100.0, 110.0, 120.0}) {
            in.maturities.push_back(T);
            in.strikes.push_back(K);
        }
    const std::size_t n = in.strikes.size();
    in.optionTypes.assign(n, 0);
    in.riskFreeRates.assign(n, 0.03);
    in.underlyingRates.assign(n, 0.01);
    kez::CarrMadanSettings settings;
    in.premiums = kez::HestonModel::HestonPrices(truth, in.strikes, in.maturities, std::vector<double>(n, 100.0),
                                                 in.riskFreeRates, in.underlyingRates, 2, in.optionTypes, settings);
    for (double p : in.premiums) {
        in.bidPremiums.push_back(0.99 * p);
        in.askPremiums.push_back(1.01 * p);
    }
    Heston model(in, 6, "");
    model.Calibration(6, "");
    const std::vector<double>& p = model.GetParameters();
    ASSERT_EQ(p.size(), 7u);
    // Seven parameters come back but only the first five have bounds. The slack of 1e-9 allows for
    // rounding when the fit ends on a bound.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_GE(p[i], model.GetInput().lowerBounds[i] - 1e-9);
        EXPECT_LE(p[i], model.GetInput().upperBounds[i] + 1e-9);
    }
    ASSERT_TRUE(model.GetHestonModel() != nullptr);
    // Four steps give five prices per path because the spot is stored first. The three requested
    // paths come with three antithetic twins, and repeating seed 7 must reproduce them exactly.
    const kez::HestonPaths paths = model.SimulatePaths(100, 1, 0.03, 0.01, 4, 3, 7u);
    ASSERT_EQ(paths.paths.size(), 3u);
    ASSERT_EQ(paths.antitheticPaths.size(), 3u);
    EXPECT_EQ(paths.paths[0].size(), 5u);
    EXPECT_EQ(paths.paths[0][0], 100.0);
    EXPECT_EQ(model.SimulatePaths(100, 1, 0.03, 0.01, 4, 3, 7u).paths, paths.paths);
    EXPECT_THROW(LocalVolModel::QuotePrices(model, in), kez::Error);
}

} // namespace

}  // namespace local_vol_model_test
}  // namespace
