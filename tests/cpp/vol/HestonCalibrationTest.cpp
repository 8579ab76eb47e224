#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/math/BSVanilla.hpp"
#include "kez/vol/HestonModel.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace heston_calibration_test {

namespace {

namespace fs = std::filesystem;
using kez::CarrMadanSettings;
using kez::HestonInput;
using kez::HestonModel;

const std::vector<double> kTrue{1.5, 0.05, 0.08, -0.4, 0.06};

// 16 calls, expiry by expiry (91, 182, 365, 730 days), strikes 90 to 120, priced at kTrue with
// S 100, r 0.03, q 0.01; bid and ask 1% either side of the mid.
HestonInput sixteenCalls() {
    HestonInput in;
    in.spot = 100;
    in.assetClass = 2;
    for (int days : {91, 182, 365, 730})
        for (double K : {90.0, 100.0, 110.0, 120.0}) {
            in.maturities.push_back(days / 365.0);
            in.strikes.push_back(K);
        }
    const std::size_t n = in.strikes.size();
    in.optionTypes.assign(n, 0);
    in.underlyings.assign(n, 100);
    in.domesticRates.assign(n, 0.03);
    in.foreignRates.assign(n, 0.01);
    CarrMadanSettings settings;
    in.midPrices = HestonModel::HestonPrices(kTrue, in.strikes, in.maturities, in.underlyings, in.domesticRates,
                                             in.foreignRates, 2, in.optionTypes, settings);
    for (double mid : in.midPrices) {
        in.bidPrices.push_back(0.99 * mid);
        in.askPrices.push_back(1.01 * mid);
    }
    in.initialGuess = {1, 0.05, 0.05, -0.5, 0.05};
    return in;
}

HestonInput truncated(HestonInput in, std::size_t n) {
    for (auto* v : {&in.maturities, &in.strikes, &in.midPrices, &in.bidPrices, &in.askPrices, &in.domesticRates,
                    &in.foreignRates, &in.underlyings})
        v->resize(n);
    in.optionTypes.resize(n);
    return in;
}

fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("kez_heston_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HestonHoldOut, FixedSplitsPerQuoteCount) {
    using V = std::vector<std::size_t>;
    EXPECT_EQ(HestonModel::HoldOutIndices(8), (V{4, 0}));
    EXPECT_EQ(HestonModel::HoldOutIndices(11).size(), 2u);
    EXPECT_EQ(HestonModel::HoldOutIndices(12), (V{4, 0, 3}));
    EXPECT_EQ(HestonModel::HoldOutIndices(16), (V{4, 0, 3, 1}));
    EXPECT_EQ(HestonModel::HoldOutIndices(20), (V{4, 0, 3, 1, 13}));
    EXPECT_TRUE(HestonModel::HoldOutIndices(3).empty());
    EXPECT_TRUE(HestonModel::HoldOutIndices(0).empty());
}

// The untraced model of the 16 calls and its first calibration, run once for the tests that
// compare with it.
struct Calibrated {
    std::unique_ptr<HestonModel> model;
    std::vector<double> result;
};

Calibrated& quiet() {
    static Calibrated c = [] {
        Calibrated out{std::make_unique<HestonModel>(sixteenCalls(), 6, "", "data/vAdovaz"), {}};
        out.result = out.model->HestonCalibration(3);
        return out;
    }();
    return c;
}

const std::vector<double>& quietCalibration() { return quiet().result; }

TEST(HestonCalibration, RecoversSixteenCallsWithinTheBand) {
    HestonModel& model = *quiet().model;
    const std::vector<double> result = quietCalibration();
    ASSERT_EQ(result.size(), 7u);
    const std::vector<double> p(result.begin(), result.begin() + 5);
    const auto& lo = HestonModel::DefaultLowerBounds();
    const auto& hi = HestonModel::DefaultUpperBounds();
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_GE(p[i], lo[i]) << i;
        EXPECT_LE(p[i], hi[i]) << i;
    }
    EXPECT_LE(p[2] * p[2] - 2 * p[0] * p[1], 1e-6);
    EXPECT_EQ(model.GetParameters(), p);
    EXPECT_EQ(model.GetAssetClass(), 2);

    // The price error is the RMSE of the hold-out quotes 4, 0, 3 and 1 against their mids.
    const HestonInput in = sixteenCalls();
    const std::vector<std::size_t> held{4, 0, 3, 1};
    CarrMadanSettings settings;
    double sum = 0;
    for (std::size_t i : held) {
        const double model_price =
            HestonModel::HestonPrices(p, {in.strikes[i]}, {in.maturities[i]}, {100}, {0.03}, {0.01}, 2, {0},
                                      settings)[0];
        sum += (model_price - in.midPrices[i]) * (model_price - in.midPrices[i]);
    }
    EXPECT_NEAR(result[5], std::sqrt(sum / 4), 1e-12);
    EXPECT_LT(result[5], 0.05);
    EXPECT_GE(result[6], 0.0);
    EXPECT_LT(result[6], 0.005);
    EXPECT_EQ(model.HestonCalibration(3), result);
}

// Eight calls (182 and 365 days, strikes 90 to 120, S 100, r 3%, q 1%) made by a Heston model
// whose parameters lie inside the default bounds: the calibration reprices them to 1e-4 in implied
// volatility. The global-then-COBYLA search once stopped far off (0.5% in volatility, the initial
// volatility at its lower bound, the correlation -0.79 for -0.4).
class HestonExactSurface : public ::testing::TestWithParam<std::vector<double>> {};

TEST_P(HestonExactSurface, RepricesWithinATenthOfAVolatilityPoint) {
    HestonInput in;
    in.spot = 100;
    in.assetClass = 2;
    for (int days : {182, 365})
        for (double K : {90.0, 100.0, 110.0, 120.0}) {
            in.maturities.push_back(days / 365.0);
            in.strikes.push_back(K);
        }
    in.optionTypes.assign(8, 0);
    in.underlyings.assign(8, 100);
    in.domesticRates.assign(8, 0.03);
    in.foreignRates.assign(8, 0.01);
    CarrMadanSettings settings;
    in.midPrices = HestonModel::HestonPrices(GetParam(), in.strikes, in.maturities, in.underlyings, in.domesticRates,
                                             in.foreignRates, 2, in.optionTypes, settings);
    for (double mid : in.midPrices) {
        in.bidPrices.push_back(0.99 * mid);
        in.askPrices.push_back(1.01 * mid);
    }
    in.initialGuess = {1, 0.05, 0.05, -0.5, 0.05};
    HestonModel model(in, 6, "", "data/vAdovaz");
    const std::vector<double> result = model.HestonCalibration(3);
    const std::vector<double> p(result.begin(), result.begin() + 5);
    const std::vector<double> fitted = HestonModel::HestonPrices(p, in.strikes, in.maturities, in.underlyings,
                                                                 in.domesticRates, in.foreignRates, 2,
                                                                 in.optionTypes, settings);
    // Exact model prices leave no excuse for a loose fit: the premiums to 1e-6 of their size.
    double priceSum = 0, scale = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        priceSum += (fitted[i] - in.midPrices[i]) * (fitted[i] - in.midPrices[i]);
        scale += in.midPrices[i] * in.midPrices[i];
    }
    EXPECT_LE(std::sqrt(priceSum / 8), 1e-6 * std::sqrt(scale / 8));
    double sum = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto vol = [&](double price) {
            return kez::BSVanilla::VolImpliedFromPrice(0, 100, in.maturities[i], in.maturities[i], in.strikes[i],
                                                       0.01, 0.03, price, 2.0, 1e-12, 100);
        };
        const double d = vol(fitted[i]) - vol(in.midPrices[i]);
        sum += d * d;
    }
    EXPECT_LE(std::sqrt(sum / 8), 1e-4);
    EXPECT_LE(p[2] * p[2] - 2 * p[0] * p[1], 1e-6);
}

// Eight calls of 91 and 182 days (strikes 90 to 120) priced at kTrue: so short a span barely tells
// the mean reversion from the long-run variance, a long curved valley in which the calibration once
// stopped at a price error of 3e-4 (kappa 1.03, theta 0.064). A Levenberg-Marquardt fit from the
// same guess reaches the parameters that made the prices; the reference is kTrue itself.
TEST(HestonCalibration, RecoversTheParametersOfShortExpiries) {
    HestonInput in;
    in.spot = 100;
    in.assetClass = 2;
    for (int days : {91, 182})
        for (double K : {90.0, 100.0, 110.0, 120.0}) {
            in.maturities.push_back(days / 365.0);
            in.strikes.push_back(K);
        }
    in.optionTypes.assign(8, 0);
    in.underlyings.assign(8, 100);
    in.domesticRates.assign(8, 0.03);
    in.foreignRates.assign(8, 0.01);
    CarrMadanSettings settings;
    in.midPrices = HestonModel::HestonPrices(kTrue, in.strikes, in.maturities, in.underlyings, in.domesticRates,
                                             in.foreignRates, 2, in.optionTypes, settings);
    double scale = 0;
    for (double mid : in.midPrices) {
        in.bidPrices.push_back(0.99 * mid);
        in.askPrices.push_back(1.01 * mid);
        scale += mid * mid / 8;
    }
    scale = std::sqrt(scale);
    in.initialGuess = {1, 0.05, 0.05, -0.5, 0.05};
    HestonModel model(in, 6, "", "data/vAdovaz");
    const std::vector<double> result = model.HestonCalibration(3);
    const std::vector<double> p(result.begin(), result.begin() + 5);
    const std::vector<double> fitted = HestonModel::HestonPrices(
        p, in.strikes, in.maturities, in.underlyings, in.domesticRates, in.foreignRates, 2, in.optionTypes, settings);
    double sum = 0;
    for (std::size_t i = 0; i < 8; ++i) sum += (fitted[i] - in.midPrices[i]) * (fitted[i] - in.midPrices[i]);
    EXPECT_LE(std::sqrt(sum / 8), 1e-6 * scale);
    EXPECT_LE(result[5], 1e-6 * scale);
    const double tolerance[] = {1e-3, 1e-4, 1e-4, 1e-4, 1e-5};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(p[i], kTrue[i], tolerance[i] * std::fabs(kTrue[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(InsideTheBounds, HestonExactSurface,
                         ::testing::Values(std::vector<double>{1.5, 0.05, 0.08, -0.4, 0.06},
                                           std::vector<double>{3.0, 0.04, 0.09, -0.7, 0.05},
                                           std::vector<double>{0.5, 0.08, 0.05, -0.2, 0.085},
                                           std::vector<double>{8.0, 0.036, 0.06, -0.9, 0.04},
                                           std::vector<double>{1.0, 0.06, 0.02, -0.5, 0.07},
                                           std::vector<double>{12.0, 0.07, 0.095, -0.05, 0.035}));

TEST(HestonCalibration, InputRefusals) {
    {
        HestonModel seven(truncated(sixteenCalls(), 7), 6, "", "data/vAdovaz");
        EXPECT_EQ(kez_test::exceptionWhat([&] { seven.HestonCalibration(3); }), "Not enough input parameters.");
    }
    {
        HestonInput in = sixteenCalls();
        in.initialGuess = {1, 0.05, 0.05, -0.5};
        HestonModel m(in, 6, "", "data/vAdovaz");
        EXPECT_EQ(kez_test::errorMessage([&] { m.HestonCalibration(3); }), "Initial Guess Params error!");
        EXPECT_TRUE(m.GetParameters().empty());
    }
    {
        HestonModel m(sixteenCalls(), 6, "", "data/vAdovaz");
        EXPECT_NE(kez_test::errorMessage([&] { m.HestonCalibration(1); }), kez_test::nothingThrown);
    }
    {
        // A guess outside the bounds is refused naming the parameter and its bounds.
        HestonInput in = sixteenCalls();
        in.initialGuess = {1, 0.05, 0.5, -0.5, 0.05};
        HestonModel m(in, 6, "", "data/vAdovaz");
        const std::string text = kez_test::exceptionWhat([&] { m.HestonCalibration(3); });
        EXPECT_NE(text.find("vol of vol 0.5 is outside its bounds [0, 0.1]"), std::string::npos) << text;
        EXPECT_NE(text.find("theta [0.034, 0.09]"), std::string::npos) << text;
    }
    {
        // Premiums no Heston model reaches: the first pass does not get below the starting error
        // and the calibration fails instead of returning the guess.
        HestonInput in = sixteenCalls();
        for (auto* v : {&in.midPrices, &in.bidPrices, &in.askPrices})
            for (double& x : *v) x = 1e6;
        HestonModel m(in, 6, "", "data/vAdovaz");
        const std::string text = kez_test::errorMessage([&] { m.HestonCalibration(3); });
        EXPECT_NE(text.find("not below 10000"), std::string::npos) << text;
        EXPECT_TRUE(m.GetParameters().empty());
    }
    {
        HestonInput in = sixteenCalls();
        in.upperBounds = {1, 2, 3};
        EXPECT_NE(kez_test::errorMessage([&] { HestonModel m(in, 6, "", ""); }), kez_test::nothingThrown);
        in.upperBounds.clear();
        in.bidPrices.pop_back();
        EXPECT_EQ(kez_test::errorMessage([&] { HestonModel m(in, 6, "", ""); }),
                  "Input calibration data size not equal!");
    }
}

TEST(HestonCalibration, UnpriceableQuotesAreNamed) {
    // A NaN premium or strike would make every objective value NaN: the calibration names the quote
    // instead of spending the optimiser's budget.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int field = 0; field < 4; ++field) {
        HestonInput in = sixteenCalls();
        std::vector<double>* v[] = {&in.midPrices, &in.strikes, &in.maturities, &in.underlyings};
        (*v[field])[5] = field == 2 ? -1.0 : (field == 3 ? 0.0 : nan);
        HestonModel m(in, 6, "", "data/vAdovaz");
        const std::string text = kez_test::errorMessage([&] { m.HestonCalibration(3); });
        EXPECT_EQ(text.rfind("quote 5 has the ", 0), 0u) << text;
        EXPECT_TRUE(m.GetParameters().empty());
    }
}

TEST(HestonCalibration, EqualBidAndAskUnderSpreadWeights) {
    // Weight mode 2 floors |ask - bid| at 1e-8: a zero-width quote weighs 1e8, not infinity.
    HestonInput in = sixteenCalls();
    in.bidPrices[7] = in.askPrices[7] = in.midPrices[7];
    HestonModel m(in, 6, "", "data/vAdovaz");
    const std::vector<double> result = m.HestonCalibration(2);
    ASSERT_EQ(result.size(), 7u);
    for (double v : result) EXPECT_TRUE(std::isfinite(v));
    EXPECT_LE(result[2] * result[2] - 2 * result[0] * result[1], 1e-6);
}

TEST(HestonCalibration, TraceAndReportOfAnOpenTrace) {
    const fs::path dir = freshFolder("calibration");
    {
        HestonModel m(sixteenCalls(), 0, "fit", dir.string());
        ASSERT_TRUE(m.IsTraceOpen());
        const std::vector<double> result = m.HestonCalibration(3);
        EXPECT_EQ(m.GetFFTSettings().N, 4096.0);
        const std::string trace = readAll(m.GetTracePath());
        EXPECT_EQ(trace.rfind("\nModel: Heston\nAssetClass: Equity\ninitialGuessHeston: {1, 0.05, 0.05, -0.5, 0.05, }\n"
                              "calibration parameters: tolerance=0.001 maxInterance=40\n",
                              0),
                  0u)
            << trace.substr(0, 200);
        // Two passes, the second repeating the first's candidate; then the report is appended.
        std::size_t passes = 0;
        for (std::size_t at = trace.find("Heston Params of this interation={"); at != std::string::npos;
             at = trace.find("Heston Params of this interation={", at + 1))
            ++passes;
        EXPECT_EQ(passes, 2u);
        const std::size_t report = trace.find("# Heston模型校准报告 (Heston Model Calibration Report)");
        ASSERT_NE(report, std::string::npos);
        EXPECT_GT(report, trace.find("Heston Params of this interation={"));
        EXPECT_NE(trace.find("- **样本内/外**: 75% 样本内, 25% 样本外\n"), std::string::npos);
        EXPECT_NE(trace.find("- **样本内期权**: 12个 (75%)\n"), std::string::npos);
        EXPECT_NE(trace.find("- **N**: 4096.0000\n- **alpha**: 1.5000\n- **gridSpace**: 0.2500\n"), std::string::npos);
        // The same result as without a trace.
        EXPECT_EQ(result, quietCalibration());
    }
    fs::remove_all(dir);
}

} // namespace

}  // namespace heston_calibration_test
}  // namespace
