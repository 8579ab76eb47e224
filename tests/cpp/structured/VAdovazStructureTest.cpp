/*
 * Checks a structure that prices scripted payoffs by simulation, from its input checks to its
 * prices and Greeks. Tests usually take an Inputs of defaults, change a few fields and build
 * through make, so that what stands in the test is what it varies. Reference values come from hand
 * arithmetic or from bsCall, differenced at the structure's own bump sizes so that the tolerances
 * cover simulation noise alone. A structure keeps its settings and a base price between calls, so
 * the order of configuring, pricing and asking for Greeks matters. Run mode and repricing path
 * counts depend on environment variables, which ScopedEnv sets and restores.
 */
#include "kez/structured/VAdovazStructure.hpp"

#include "kez/math/BarrierSigmaDistance.hpp"
#include "kez/structured/PricingConfig.hpp"
#include "kez/structured/ScriptRunMode.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "support/Expect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {
namespace VAdovazStructureTest {

using kez::Date;
using kez::DayCounter;
using kez::VAdovazStructure;

// Sets an environment variable for one scope and puts the old state back.
class ScopedEnv {
public:
    // A null value means the variable is to be unset for the scope, which is a different state
    // from being set to an empty string.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            // The text is copied because the pointer from getenv may stop being valid once setenv
            // or unsetenv runs below.
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was absent before is removed again rather than left as an empty string, so
    // later tests see the same unset state.
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Holds the caller's pointer, not a copy, so the name must outlive this object; the tests pass
    // string literals.
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

const Date kRef(15, 1, 2025);
const Date kExpiry(15, 1, 2026);  // 365 days: one year on Act365Fixed

// Default case: an at-the-money call, spot 100 against strike 100, over one year. With direction 1
// the amount from Price is minus the script's value, so expected prices in the tests below are
// negative.
struct Inputs {
    Date ref = kRef, expiry = kExpiry;
    std::string script = "OPT PAYS MAX(SPOT() - 100, 0)";
    std::int32_t model = 1;
    double spot = 100, r1 = 0.05, r2 = 0.02, rd = 0.05, vol = 0.2, notional = 1;
    std::int32_t paths = 100000, direction = 1, assetType = 2;
    DayCounter dc = DayCounter(DayCounter::Act365Fixed);
    std::vector<double> params;
};

// Registers the script as a single event on the expiry date, and passes the reference date in
// three places, so changing in.ref moves them together. Tests that need several events or fixings
// call the constructor directly.
VAdovazStructure make(const Inputs& in) {
    std::map<Date, std::string> events{{in.expiry, in.script}};
    return VAdovazStructure(in.ref, in.spot, in.ref, in.expiry, events, in.model, in.r1, in.r2, in.ref, in.notional,
                            in.paths, in.vol, in.params, 6, in.direction, in.rd, in.dc, in.assetType, {});
}

// Black-Scholes call on a spot growing at r1 - r2 and discounted at rd (the script model's
// conventions), written out here as the independent reference.
double bsCall(double S, double K, double r1, double r2, double rd, double sigma, double T) {
    // The normal distribution function through erfc, which keeps its accuracy in the lower tail.
    const auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    // Growth and discounting use separate rates, so the tests can tell them apart. For S = K =
    // 100, r1 = 0.05, r2 = 0.02, sigma 0.2 and one year: F = 100 e^0.03 = 103.05, s = 0.2, d1 =
    // 0.15 + 0.1 = 0.25, d2 = 0.05, and the call is worth about 9.23 with rd = 0.05.
    const double F = S * std::exp((r1 - r2) * T), s = sigma * std::sqrt(T);
    const double d1 = std::log(F / K) / s + 0.5 * s, d2 = d1 - s;
    return std::exp(-rd * T) * (F * N(d1) - K * N(d2));
}

// ---------------------------------------------------------------- construction

TEST(VAdovazStructureTest, PathCountsRoundToWholeThousandsWithinBounds) {
    // Halves go up: 1499 gives 1000, 1500 gives 2000, and 2500 gives 3000, which rounding to even
    // would make 2000. Results are then held between 1000 and 1000000, so 0 and 499 rise to the
    // lower bound and 5000000 drops to the upper one.
    const std::pair<int, int> rows[] = {{0, 1000},       {499, 1000},    {500, 1000},       {1500, 2000},
                                        {1499, 1000},    {2500, 3000},   {999500, 1000000}, {5000000, 1000000}};
    for (const auto& [n, expected] : rows)
        EXPECT_EQ(VAdovazStructure::roundedSimulations(n), expected) << n;
    // The constructor must apply the same rounding, not just the static helper.
    Inputs in;
    in.paths = 1500;
    EXPECT_EQ(make(in).GetNumSimulations(), 2000);
}

// A negative count is an error, whereas the rounding helper lifts 0 to 1000. message() is the bare
// text, while what() also carries the qualified name of the function that threw.
TEST(VAdovazStructureTest, NegativePathCountIsRefused) {
    Inputs in;
    in.paths = -1500;
    const kez::Error e = kez_test::errorOf([&] { make(in); });
    EXPECT_EQ(e.message(), "Number of simulations must be positive");
    EXPECT_NE(std::string(e.what()).find("kez::VAdovazStructure::VAdovazStructure"), std::string::npos);
}

TEST(VAdovazStructureTest, DayNumbersCountFrom1901) {
    // The first day of 1901 has number 367, not 1, so day numbers carry a fixed offset. The check
    // of 1 March, 367 + 59 = 426, runs in both directions to show that the two conversions are
    // inverses.
    EXPECT_EQ(VAdovazStructure::dayNumber(Date(1, 1, 1901)), 367);
    EXPECT_EQ(VAdovazStructure::dayNumber(Date(2, 1, 1901)), 368);
    // 1 March 1901: 31 + 28 days after the first day.
    EXPECT_EQ(VAdovazStructure::dayNumber(Date(1, 3, 1901)), 367 + 59);
    EXPECT_EQ(VAdovazStructure::dateOfDayNumber(367 + 59), Date(1, 3, 1901));
    // A fixing and an event on the reference date share its day number.
    std::map<Date, std::string> events{{kRef, "X = 1"}, {kExpiry, "OPT PAYS 1"}};
    // Called directly because make can supply neither a second event nor a fixing.
    VAdovazStructure s(kRef, 100, kRef, kExpiry, events, 1, 0.01, 0, kRef, 1, 1000, 0.2, {}, 6, 1, 0.01,
                       DayCounter(DayCounter::Act365Fixed), 2, {{kRef, 99.0}});
    // Events and fixings are keyed by day number, so a script can match a fixing to an event only
    // if both conversions agree with the reference day.
    EXPECT_EQ(s.GetEvents().begin()->first, s.GetReferenceDay());
    EXPECT_EQ(s.GetFixings().begin()->first, s.GetReferenceDay());
}

// Models 1 and 2 need a usable volatility and rate: a rate of 999, a volatility of 0 and a NaN are
// refused. Models 3 and 4 are judged by the length of their parameter list, 5 and 6 entries, and
// one entry fewer is refused.
TEST(VAdovazStructureTest, ModelInputsAreChecked) {
    struct Row {
        std::int32_t model;
        double vol, r1;
        std::size_t params;
        const char* message;  // null: accepted
    };
    const Row rows[] = {
        {1, 0.2, 999, 0, "Valid Volatility and RiskfreeRate required for BlackSchole/Bachelier!"},
        {1, 0.0, 0.03, 0, "Valid Volatility and RiskfreeRate required for BlackSchole/Bachelier!"},
        {2, std::nan(""), 0.03, 0, "Valid Volatility and RiskfreeRate required for BlackSchole/Bachelier!"},
        {4, 0.2, 0.03, 5, "Dupire Parameter size should be 6!"},
        {4, 0.2, 0.03, 6, nullptr},
        {3, 0.2, 0.03, 4, "Heston Parameter size should be 5!"},
        {3, 0.2, 0.03, 5, nullptr},
    };
    for (const Row& row : rows) {
        Inputs in;
        in.model = row.model;
        in.vol = row.vol;
        in.r1 = row.r1;
        // Only the number of parameters matters to these rows, so they all get the same value.
        in.params.assign(row.params, 0.1);
        if (row.message)
            EXPECT_EQ(kez_test::errorMessage([&] { make(in); }), row.message) << row.model;
        else
            EXPECT_EQ(kez_test::errorMessage([&] { make(in); }), kez_test::nothingThrown) << row.model;
    }
}

// The Greeks run on a seed derived from the pricing seed: 7 gives 10007, but 0 gives 12345 and not
// 10000. Setting a second configuration on the same object must replace the derived seed too. The
// log level reads 1 after both names.
TEST(VAdovazStructureTest, PricingConfigSetsSeedsAndLogLevel) {
    Inputs in;
    VAdovazStructure s = make(in);
    kez::PricingConfig c;
    c.m_seed = 7;
    c.m_logLevel = "DEBUG";
    s.SetPricingConfig(c);
    EXPECT_EQ(s.GetSeed(), 7);
    EXPECT_EQ(s.GetGreekSeed(), 10007);
    EXPECT_EQ(s.GetLogLevel(), 1);
    c.m_seed = 0;
    c.m_logLevel = "warning";
    s.SetPricingConfig(c);
    EXPECT_EQ(s.GetSeed(), 0);
    EXPECT_EQ(s.GetGreekSeed(), 12345);
    EXPECT_EQ(s.GetLogLevel(), 1);
}

// ---------------------------------------------------------------- pricing

TEST(VAdovazStructureTest, AmountsNormalisedValuesAndPresentValue) {
    Inputs in;
    // A plain assignment is not discounted, so the result stays exactly 5 although rd is 0.05 and
    // expiry is a year away.
    in.script = "OPT = 5";
    in.notional = 1e6;
    in.paths = 1000;
    VAdovazStructure s = make(in);
    EXPECT_DOUBLE_EQ(s.Price(true), -5.0);
    // The false argument asks for the value per unit of notional: -5 / 1e6 = -5e-6. PV has the
    // opposite sign to Price for direction 1.
    EXPECT_DOUBLE_EQ(s.Price(false), -5e-6);
    EXPECT_DOUBLE_EQ(s.PV(true), 5.0);
    // Lookup ignores case, since "opt" finds OPT, while the listed name is in capitals. An unknown
    // name gives NaN here and an empty list from CollectedValues, not an exception.
    EXPECT_DOUBLE_EQ(s.ResultByVariable("opt"), 5.0);
    EXPECT_TRUE(std::isnan(s.ResultByVariable("nothing")));
    EXPECT_EQ(s.CollectedVariableNames(), std::vector<std::string>{"OPT"});
    // One value is kept for each path, so the size equals the path count.
    EXPECT_EQ(s.CollectedValues("opt").size(), 1000u);
    EXPECT_TRUE(s.CollectedValues("none").empty());
}

// With the reference date on the expiry date nothing is simulated. Amounts come back as 0 and the
// maps as empty, so a caller must be ready for a missing key; a lookup by name gives NaN even
// though the script assigns OPT.
TEST(VAdovazStructureTest, NoRunOnOrAfterExpiry) {
    Inputs in;
    in.script = "OPT = 5";
    in.ref = kExpiry;
    VAdovazStructure s = make(in);
    EXPECT_EQ(s.Price(true), 0.0);
    EXPECT_TRUE(s.Results().empty());
    EXPECT_TRUE(std::isnan(s.ResultByVariable("OPT")));
    EXPECT_EQ(s.Delta(true), 0.0);
    EXPECT_TRUE(s.AllGreeks(true).empty());
    EXPECT_TRUE(s.BasicGreeks(true).empty());
}

// A script that never sets OPT runs but has no value to report. Pricing and repricing raise
// different messages, which tells a caller which of the two failed.
TEST(VAdovazStructureTest, MissingResultIsAnError) {
    Inputs in;
    in.script = "X = 5";
    in.paths = 1000;
    VAdovazStructure s = make(in);
    EXPECT_EQ(kez_test::errorMessage([&] { s.Price(true); }), "not find result!");
    EXPECT_EQ(kez_test::errorMessage([&] { s.DeltaPrice("spot", 1, true); }), "greeks not find result when pricing!");
}

// A NaN spot passes construction and flows through to the result, both in pricing and in
// repricing, rather than raising an error.
TEST(VAdovazStructureTest, NaNSpotGivesNaN) {
    Inputs in;
    in.spot = std::nan("");
    in.paths = 1000;
    VAdovazStructure s = make(in);
    EXPECT_TRUE(std::isnan(s.Price(true)));
    EXPECT_TRUE(std::isnan(s.DeltaPrice("spot", 1, true)));
}

TEST(VAdovazStructureTest, DaysPerYearFollowTheDayCounter) {
    struct Row {
        DayCounter::Convention dc;
        std::int32_t assetType, days;
    };
    // The first three conventions fix the basis themselves, so Act365Fixed gives 365 even for
    // asset type 1. Under ActActISDA the asset type decides: 360 for type 1, 365 for types 2 and
    // 3.
    const Row rows[] = {{DayCounter::Act252, 2, 252},     {DayCounter::Act365Fixed, 1, 365},
                        {DayCounter::Act360, 2, 360},     {DayCounter::ActActISDA, 2, 365},
                        {DayCounter::ActActISDA, 3, 365}, {DayCounter::ActActISDA, 1, 360}};
    for (const Row& row : rows) {
        Inputs in;
        in.dc = DayCounter(row.dc);
        in.assetType = row.assetType;
        EXPECT_EQ(make(in).DaysPerYear(), row.days) << row.dc << " " << row.assetType;
    }
}

TEST(VAdovazStructureTest, RunModeFromTheEnvironment) {
    const bool built = kez::scriptGpuPricerBuilt();
    // The expected mode for unrecognised or unset values depends on the build and the machine: 3
    // if the device pricer is built and a device is found, otherwise 2. Computing it here lets the
    // test pass on either kind of machine.
    const int probed = built && kez::HasCudaDevice() ? 3 : 2;
    struct Row {
        const char* value;
        int expected;
    };
    // Names are matched with case: "CPU" gives mode 1, but "cpu" falls through to the probed mode,
    // as do an empty and an unset variable.
    const Row rows[] = {{"CPU", 1},           {"SINGLETHREAD", 1}, {"MCPU", 2},        {"MULTITHREADCPU", 2},
                        {"gpu", probed},      {"cpu", probed},     {nullptr, probed},  {"GPU", probed},
                        {"", probed}};
    for (const Row& row : rows) {
        ScopedEnv env("KEZ_RUNMODE", row.value);
        EXPECT_EQ(kez::getScriptRunMode(), row.expected) << (row.value ? row.value : "(unset)");
    }
}

// Fixed answers to the device probe, so the choice of mode can be tested without regard to the
// hardware.
bool fakeDevice() { return true; }
bool fakeNoDevice() { return false; }

TEST(VAdovazStructureTest, GpuRequestWithoutTheDevicePricerWarnsOnce) {
    // The flag and the stream are passed in by the test, so neither an earlier test nor a call
    // elsewhere in the process can have used up the one warning.
    std::atomic<bool> warned{false};
    std::ostringstream err;
    EXPECT_EQ(kez::detail::scriptRunModeOf("GPU", false, &fakeDevice, warned, err), 2);
    EXPECT_EQ(kez::detail::scriptRunModeOf("GPU", false, &fakeDevice, warned, err), 2);
    // Equality with the whole text, after two calls, shows that the second one printed nothing.
    EXPECT_EQ(err.str(), kez::detail::kScriptRunModeGpuFallbackWarning);
    EXPECT_EQ(kez::detail::scriptRunModeOf("GPU", true, &fakeDevice, warned, err), 3);
    // Without a request the probe decides: 3 with a device, 2 without. A device alone is not
    // enough when the pricer is not built, as the last row shows.
    EXPECT_EQ(kez::detail::scriptRunModeOf(nullptr, true, &fakeDevice, warned, err), 3);
    EXPECT_EQ(kez::detail::scriptRunModeOf(nullptr, true, &fakeNoDevice, warned, err), 2);
    EXPECT_EQ(kez::detail::scriptRunModeOf("x", false, &fakeDevice, warned, err), 2);
}

// A build with the device pricer on a machine where no device can run (no driver, or one older than
// the runtime) prices on the worker threads instead of failing, and says so once.
TEST(VAdovazStructureTest, GpuRequestWithoutAUsableDeviceFallsBackOnce) {
    std::atomic<bool> warned{false};
    std::ostringstream err;
    EXPECT_EQ(kez::detail::scriptRunModeOf("GPU", true, &fakeNoDevice, warned, err), 2);
    EXPECT_EQ(kez::detail::scriptRunModeOf("GPU", true, &fakeNoDevice, warned, err), 2);
    EXPECT_EQ(err.str(), kez::detail::kScriptRunModeNoDeviceWarning);
    // A null probe counts as having no device, so callers may pass one.
    EXPECT_EQ(kez::detail::scriptRunModeOf("GPU", true, nullptr, warned, err), 2);
}

// Accepted paths start at the root or at a drive letter. Refused are relative paths, "..", spaces,
// doubled or trailing slashes, a bare root, forbidden characters and a nested path after a drive
// letter.
TEST(VAdovazStructureTest, TraceDirectoryTakesAbsolutePathsOnly) {
    const std::pair<const char*, bool> rows[] = {
        {"/data/trace-1", true}, {"D:\\traces", true}, {"/tmp", true},     {"data/out", false},
        {"C:\\a\\b", false},     {"/a/../b", false},   {"/a b", false},    {"/a//b", false},
        {"/a/", false},          {"/", false},         {"C:\\", false},    {"C:\\a<b", false},
        {"", false},             {"1:\\a", false}};
    for (const auto& [path, accepted] : rows) {
        VAdovazStructure s = make(Inputs{});
        const std::string before = s.GetTraceDirectory();
        if (accepted)
            s.SetTraceDirectory(path);
        else
            EXPECT_THROW(s.SetTraceDirectory(path), std::invalid_argument) << path;
        // A refused path must leave the earlier directory in place, so a failed call changes
        // nothing.
        EXPECT_EQ(s.GetTraceDirectory(), accepted ? std::string(path) : before) << path;
    }
    VAdovazStructure s = make(Inputs{});
    // A search with rfind from position 0 can match only at the start, so it tests the prefix.
    // This default is relative, a form the setter itself refuses.
    EXPECT_EQ(s.GetTraceDirectory().rfind("data/vAdovaz/", 0), 0u);
    EXPECT_EQ(s.GetTraceDirectory().size(), std::string("data/vAdovaz/").size() + 8);
    EXPECT_EQ(s.GetUniqueID().size(), 14u);
    EXPECT_EQ(s.GetTraceFileName(), s.GetTraceDirectory() + "/" + s.GetUniqueID() + "_vadovaz.md");
}

// ---------------------------------------------------------------- repricing and bumps

TEST(VAdovazStructureTest, BumpSizesByAssetTypeAndModel) {
    struct Row {
        std::int32_t assetType, model;
        double spot, vol, rd, hS, hV, hR;
    };
    // Relative bumps: 7.1 times 0.0001 is 0.00071, and 0.3 times 0.01 is 0.003. For equity the
    // volatility bump is 0.01 although the volatility is 0.25. Rate bumps are a hundredth of the
    // rate's size, so -0.02 gives 0.0002, and a zero rate still gets 0.0001, which keeps the
    // divisor of a rate Greek from being 0.
    const Row rows[] = {
        {1, 1, 7.1, 0.1, 0.05, 0.00071, 0.001, 0.0005},  // FX
        {2, 1, 100, 0.25, 0.0, 1.0, 0.01, 0.0001},       // equity
        {3, 1, 80, 0.3, -0.02, 1.0, 0.003, 0.0002},      // commodity
        {4, 2, 50, 5.0, 0.01, 0.005, 0.05, 0.0001},
    };
    for (const Row& row : rows) {
        Inputs in;
        in.assetType = row.assetType;
        in.model = row.model;
        in.spot = row.spot;
        in.vol = row.vol;
        in.rd = row.rd;
        VAdovazStructure s = make(in);
        EXPECT_NEAR(s.spotBump(), row.hS, 1e-15) << row.assetType;
        EXPECT_NEAR(s.volatilityBump(), row.hV, 1e-15) << row.assetType;
        EXPECT_NEAR(s.rateBump(), row.hR, 1e-15) << row.assetType;
    }
    Inputs heston;
    heston.model = 3;
    heston.assetType = 1;
    heston.params = {1.5, 0.04, 0.3, -0.5, 0.2};
    // For model 3 the bump is 0.01 even for asset type 1, where a hundredth of the 0.2 volatility
    // would give 0.002.
    EXPECT_EQ(make(heston).volatilityBump(), 0.01);
}

// The factor depends on how many standard deviations separate spot and barrier, and applies
// whether the barrier is above or below. At distance 1.5 it is 0.003, so a spot of 100 moves by
// 0.3 and a volatility of 0.2 by 0.0006.
TEST(VAdovazStructureTest, BarrierAwareBumpsShrinkNearEitherSideOfTheBarrier) {
    EXPECT_EQ(VAdovazStructure::barrierBumpFactor(0.5), 0.001);
    EXPECT_EQ(VAdovazStructure::barrierBumpFactor(1.5), 0.003);
    EXPECT_EQ(VAdovazStructure::barrierBumpFactor(3.0), 0.01);
    // sigma sqrt(T) = 0.2: a barrier at S exp(0.2 d) lies d standard deviations away; the
    // 1000 simulated paths measure d within a few per cent, far from the factor's steps.
    struct Row {
        double distance, hS, hV;
    };
    const Row rows[] = {{1.5, 0.3, 0.0006}, {0.5, 0.1, 0.0002}, {3.0, 1.0, 0.002}, {-0.5, 0.1, 0.0002},
                        {-1.5, 0.3, 0.0006}};
    for (const Row& row : rows) {
        Inputs in;
        in.assetType = 1;  // FX: the volatility bump follows the barrier too
        in.r1 = in.r2 = 0.0;
        VAdovazStructure s = make(in);
        s.SetBarrierLevel(100 * std::exp(0.2 * row.distance));
        // The measured distance keeps its sign: a barrier at 100 e^(-0.1), about 90.5, lies near
        // -0.5.
        const double d = s.DistanceToBarrierSigma(100 * std::exp(0.2 * row.distance));
        EXPECT_NEAR(d, row.distance, 0.05 * std::abs(row.distance));
        // The spot bump is checked on an equity structure and the volatility bump on the FX one,
        // so two structures are built with the same barrier.
        in.assetType = 2;
        VAdovazStructure equity = make(in);
        equity.SetBarrierLevel(100 * std::exp(0.2 * row.distance));
        EXPECT_NEAR(equity.spotBump(), row.hS, 1e-12) << row.distance;
        EXPECT_NEAR(s.volatilityBump(), row.hV, 1e-12) << row.distance;
    }
    VAdovazStructure s = make(Inputs{});
    // A barrier level of 0 gives distance 0 instead of the logarithm of zero.
    EXPECT_EQ(s.DistanceToBarrierSigma(0.0), 0.0);
}

TEST(VAdovazStructureTest, RepricingMovesTheNamedInput) {
    // A fixed payment: its value is the discount factor from the (moved) valuation day.
    Inputs in;
    in.script = "OPT PAYS 1";
    in.paths = 1000;
    VAdovazStructure s = make(in);
    const double days = kExpiry - kRef;
    // The payment does not depend on spot, so a spot move leaves the discount factor e^-0.05,
    // about 0.9512, with the minus sign of direction 1.
    EXPECT_NEAR(s.DeltaPrice("spot", 0.5, true), -std::exp(-0.05 * days / 365), 1e-12);
    // Fractional days are cut to whole ones: 2.7 moves the valuation day by 2, leaving 363 days of
    // discounting.
    EXPECT_NEAR(s.DeltaPrice("spot_time", 0.5, true, 2.7), -std::exp(-0.05 * (days - 2) / 365), 1e-12);
    EXPECT_NEAR(s.DeltaPrice("time", 1, true), -std::exp(-0.05 * (days - 1) / 365), 1e-12);
    EXPECT_NEAR(s.DeltaPrice("discountRate", 0.01, false), -std::exp(-0.06 * days / 365), 1e-12);
    // Moving rate1 by 0.01 moves the discounting as well, so the result equals that of the
    // discountRate move.
    EXPECT_NEAR(s.DeltaPrice("rate1", 0.01, true), -std::exp(-0.06 * days / 365), 1e-12);
    // Field names are matched with case, and an unknown one is an error rather than a move of
    // nothing.
    EXPECT_EQ(kez_test::errorMessage([&] { s.DeltaPrice("Spot", 1, true); }), "not supported fieldName: Spot");
    // Going back by the whole reference day number lands on day 0, just below the lowest allowed
    // day, 1.
    const kez::Error e = kez_test::errorOf([&] { s.DeltaPrice("time", -s.GetReferenceDay(), true); });
    EXPECT_EQ(e.message(), "Invalid date: today + delta_days < 1 in time calculation");
    EXPECT_NE(std::string(e.what()).find("kez::VAdovazStructure::DeltaPrice"), std::string::npos);
    EXPECT_EQ(kez_test::errorMessage([&] { s.DeltaPrice("spot_time", 1, true, -s.GetReferenceDay() - 0.5); }),
              "Invalid date: today + delta_days < 1 in spot_time calculation");
}

TEST(VAdovazStructureTest, RepricingPathCountFromTheEnvironment) {
    struct Row {
        const char* value;
        int repricing, base;
    };
    // Unset keeps the structure's own 2000 paths. A variable that is set but yields no positive
    // number gives the second argument instead. Parsing skips leading blanks and stops at the
    // first non-digit, so "3000x" is 3000, and 42 is used as it is, without rounding to thousands.
    const Row rows[] = {{nullptr, 2000, 2000}, {"abc", 10000, 5000}, {"0", 10000, 5000},
                        {"-3", 10000, 5000},   {"3000x", 3000, 3000}, {" 42", 42, 42}};
    for (const Row& row : rows) {
        ScopedEnv env("KEZ_SDP_NUMSIMULATION", row.value);
        EXPECT_EQ(kez::structureRepricingPaths(2000, 10000), row.repricing) << (row.value ? row.value : "unset");
        EXPECT_EQ(kez::structureRepricingPaths(2000, 5000), row.base) << (row.value ? row.value : "unset");
    }
}

TEST(VAdovazStructureTest, BarrierSigmaDistanceOfSamples) {
    // googletest allows one stdout capture at a time, so each capture must be read back before the
    // next one starts.
    testing::internal::CaptureStdout();
    // The samples 0 and -1 are skipped because they have no logarithm. The other four log returns
    // have a sample spread, with divisor n - 1, of about 0.0860, and log(80 / 100) = -0.2231 over
    // it is -2.59.
    EXPECT_NEAR(kez::barrierSigmaDistance({110, 90, 100, 105, 0, -1}, 100, 80, true), -2.59456645164589, 1e-12);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Warning: Simulated data contains non-positive values, skipping"),
              std::string::npos);
    // Relative returns 0.1, -0.1: spread sqrt(0.02); (120 - 100) / 100 over it.
    EXPECT_NEAR(kez::barrierSigmaDistance({110, 90}, 100, 120, false), 0.2 / std::sqrt(0.02), 1e-12);
    struct Row {
        std::vector<double> samples;
        double price, barrier;
        const char* message;
    };
    // Each failure prints its message and returns 0 without throwing, so the number alone cannot
    // tell it from a barrier placed at the current price.
    const Row rows[] = {{{}, 100, 80, "Error: Simulated data is empty!"},
                        {{1, 2}, 0, 80, "Error: Current price must be greater than 0!"},
                        {{0, -1}, 100, 80, "Error: Cannot calculate log returns!"},
                        {{1, 2}, 100, -5, "Error: Barrier price must be greater than 0!"},
                        {{100, 100}, 100, 80, "Error: Volatility estimate is 0, cannot calculate sigma multiple!"}};
    for (const Row& row : rows) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(kez::barrierSigmaDistance(row.samples, row.price, row.barrier, true), 0.0);
        EXPECT_NE(testing::internal::GetCapturedStdout().find(row.message), std::string::npos) << row.message;
    }
    // NaN is not caught by these checks: it comes back as NaN, not as the 0 of the printed errors.
    EXPECT_TRUE(std::isnan(kez::barrierSigmaDistance({1, 2}, std::nan(""), 80, true)));
    EXPECT_TRUE(std::isnan(kez::barrierSigmaDistance({1, std::nan("")}, 100, 80, true)));
}

// ---------------------------------------------------------------- Greeks

// The European call of S = K = 100, r1 = rd = 0.05, r2 = 0.02, sigma 0.2, one year, against the
// same central differences of the closed form at the structure's bumps (hS = 1, hV = 0.01). The
// tolerances are four standard errors of the common-random-number estimator at 100,000 paths.
struct GreekCase {
    // Becomes part of the test's name, so googletest needs it to be unique and free of spaces and
    // punctuation.
    const char* name;
    DayCounter::Convention dc;
    std::uint32_t seed;
    // Runs Price before the Greeks, so that a base price already exists when Gamma needs one.
    bool priceFirst;
};

// Holds no state of its own; each case builds its structure in the test body, so no cached price
// passes from one case to another.
class VAdovazStructureGreeks : public testing::TestWithParam<GreekCase> {};

TEST_P(VAdovazStructureGreeks, EuropeanCallAgainstClosedFormDifferences) {
    const GreekCase& c = GetParam();
    Inputs in;
    in.dc = DayCounter(c.dc);
    VAdovazStructure s = make(in);
    kez::PricingConfig config;
    config.m_seed = c.seed;
    s.SetPricingConfig(config);
    if (c.priceFirst)
        s.Price(true);
    // T stays 1.0 for the Act252 case too, because the Greeks run on 365 days a year whatever the
    // structure's day counter.
    const auto C = [](double S, double sigma) { return bsCall(S, 100, 0.05, 0.02, 0.05, sigma, 1.0); };
    const double delta = (C(101, 0.2) - C(99, 0.2)) / 2;
    const double gamma = C(101, 0.2) - 2 * C(100, 0.2) + C(99, 0.2);
    const double vega = (C(100, 0.21) - C(100, 0.19)) / 0.02;
    // These constants pin down the reference itself, so a mistake in bsCall cannot pass unnoticed
    // behind the wide simulation tolerances.
    EXPECT_NEAR(delta, 0.586780115041138, 1e-9);
    EXPECT_NEAR(gamma, 0.018947785514273, 1e-9);
    EXPECT_NEAR(vega, 37.8999334768072, 1e-7);
    EXPECT_NEAR(s.Delta(true), delta, 0.0054);
    // A base price cached from a run on other settings (another day basis or seed) would leave its
    // simulation noise, divided by hS^2, in the second difference.
    EXPECT_NEAR(s.Gamma(true), gamma, 0.0011);
    EXPECT_NEAR(s.Vega(true), vega, 0.70);
}

// The first case has no earlier price. The second has one that Gamma may reuse, and the last two
// have one made on another day basis or seed, which it must not.
INSTANTIATE_TEST_SUITE_P(
    Cases, VAdovazStructureGreeks,
    testing::Values(GreekCase{"Fresh", DayCounter::Act365Fixed, 0, false},
                    GreekCase{"AfterPriceOnGreekSettings", DayCounter::Act365Fixed, 0, true},
                    GreekCase{"AfterPriceOnAct252", DayCounter::Act252, 0, true},
                    GreekCase{"AfterPriceOnAnotherSeed", DayCounter::Act365Fixed, 7, true}),
    [](const testing::TestParamInfo<GreekCase>& info) { return std::string(info.param.name); });

// With the Greeks following the value, the same call (direction 1, so Price is minus the call's
// value and PV the value) has the closed-form differences as its Greeks, in the maps as alone, and
// the base price is the value PV = -Price.
TEST(VAdovazStructureTest, GreeksFollowingTheValueCarryItsSign) {
    Inputs in;
    VAdovazStructure s = make(in);
    s.SetGreeksFollowValue(true);
    const auto C = [](double S, double sigma) { return bsCall(S, 100, 0.05, 0.02, 0.05, sigma, 1.0); };
    const double delta = (C(101, 0.2) - C(99, 0.2)) / 2;
    const double vega = (C(100, 0.21) - C(100, 0.19)) / 0.02;
    const double price = s.Price(true);
    EXPECT_NEAR(price, -C(100, 0.2), 0.1);
    // The value is taken with its sign, so a price near -9.23 gives a base near 9.23, exactly its
    // negative.
    EXPECT_EQ(s.GetBasePrice(true), -price);
    EXPECT_NEAR(s.Delta(true), delta, 0.0054);
    EXPECT_NEAR(s.Vega(true), vega, 0.70);
    const auto basic = s.BasicGreeks(true);
    EXPECT_NEAR(basic.at("delta"), s.Delta(true), 1e-12);
    EXPECT_NEAR(basic.at("vega"), s.Vega(true), 1e-9);
}

// A price may serve as the base for the Greeks only if it was made on their own settings;
// otherwise the base is simulated again.
TEST(VAdovazStructureTest, BasePriceCacheServesOnlyTheGreekSettings) {
    Inputs in;
    in.paths = 2000;
    VAdovazStructure s = make(in);
    const double price = s.Price(true);
    // Same settings: the price is handed back as it is, bit for bit.
    EXPECT_EQ(s.GetBasePrice(true), std::abs(price));

    in.dc = DayCounter(DayCounter::Act252);
    VAdovazStructure act252 = make(in);
    const double price252 = act252.Price(true);
    const double base = act252.GetBasePrice(true);
    EXPECT_NE(base, std::abs(price252));
    // Exact equality also requires that a repeated run adds up to the same bits in whichever run
    // mode is in force.
    EXPECT_EQ(base, std::abs(price));  // the same run on 365 days a year, seed and paths
}

TEST(VAdovazStructureTest, FuzzyDigitalDeltaIsTheCallSpreadDifference) {
    Inputs in;
    // The 2 after the semicolon is the smoothing width: the payoff rises from 0 at 99 to 1 at 101,
    // so a spot of 100.5 pays 0.75. Without it a bump would change a path's payoff by a full unit
    // or not at all, and the delta would be far noisier.
    in.script = "IF SPOT() > 100; 2 THEN OPT PAYS 1 ENDIF";
    VAdovazStructure s = make(in);
    kez::PricingConfig config;
    config.m_compile = false;
    config.m_fuzzy = true;
    s.SetPricingConfig(config);
    // The smoothed digital of width 2 is the call spread (C(99) - C(101)) / 2.
    const auto D = [](double S) {
        return (bsCall(S, 99, 0.05, 0.02, 0.05, 0.2, 1.0) - bsCall(S, 101, 0.05, 0.02, 0.05, 0.2, 1.0)) / 2;
    };
    const double delta = (D(101) - D(99)) / 2;
    EXPECT_NEAR(delta, 0.0189356294528964, 1e-9);
    EXPECT_NEAR(s.Delta(true), delta, 0.00071);
}

TEST(VAdovazStructureTest, GreekMapsAndTheOneDayRule) {
    Inputs in;
    in.paths = 5000;
    VAdovazStructure s = make(in);
    const auto all = s.AllGreeks(true);
    const char* keys[] = {"delta", "gamma", "vega", "theta", "rho", "vanna", "volga", "forwardDelta",
                          "charm", "speed", "color", "ultima"};
    EXPECT_EQ(all.size(), 12u);
    for (const char* key : keys)
        EXPECT_EQ(all.count(key), 1u) << key;
    EXPECT_NEAR(all.at("delta"), s.Delta(true), 1e-12);
    // The forward delta is the delta times e^(-rd T), here with rd = 0.05 and T = 1.
    EXPECT_NEAR(all.at("forwardDelta"), all.at("delta") * std::exp(-0.05), 1e-12);
    const auto basic = s.BasicGreeks(true);
    EXPECT_EQ(basic.size(), 5u);
    // Both maps must agree exactly on the five shared Greeks, so the short one cannot use other
    // bumps or another seed.
    for (const char* key : {"delta", "gamma", "vega", "theta", "rho"})
        EXPECT_EQ(basic.at(key), all.at(key)) << key;

    // Away from S = 100 the maps' delta is still Delta() per unit of spot, and a call's stays below 1
    // (Black-Scholes N(d1) e^{-r2 T} at S 40, K 42: 0.5186).
    Inputs away = in;
    away.spot = 40;
    away.script = "OPT PAYS MAX(SPOT() - 42, 0)";
    VAdovazStructure s40 = make(away);
    const double mapDelta = s40.AllGreeks(true).at("delta");
    EXPECT_NEAR(mapDelta, s40.Delta(true), 1e-12);
    EXPECT_NEAR(s40.BasicGreeks(true).at("delta"), mapDelta, 1e-12);
    const auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    // The last 0.02 in the sum is half of sigma squared. The closed form N(d1) e^(-r2 T) holds
    // here because rd equals r1, so growth and discounting cancel except for r2.
    const double d1 = (std::log(40.0 / 42.0) + (0.05 - 0.02 + 0.02) * 1.0) / 0.2;
    EXPECT_NEAR(mapDelta, N(d1) * std::exp(-0.02), 0.01);

    // One day in a leap year on ActActISDA: T = 1/366, below one day of 365. The Greeks that step
    // the valuation day forward are 0.
    in.ref = Date(15, 1, 2028);
    // A step of one day would put the valuation on the expiry date, with no time left to simulate.
    in.expiry = Date(16, 1, 2028);
    in.dc = DayCounter(DayCounter::ActActISDA);
    in.paths = 1000;
    VAdovazStructure shortOne = make(in);
    EXPECT_DOUBLE_EQ(shortOne.GetTimeToExpiry(), 1.0 / 366);
    EXPECT_EQ(shortOne.Theta(true), 0.0);
    EXPECT_EQ(shortOne.Charm(true), 0.0);
    EXPECT_EQ(shortOne.Color(true), 0.0);
    EXPECT_EQ(shortOne.EquityTheta(true), 0.0);
    // The keys stay in the map with the value 0, and the nonzero gamma shows that the simulation
    // itself still ran.
    const auto shortAll = shortOne.AllGreeks(true);
    EXPECT_EQ(shortAll.at("theta"), 0.0);
    EXPECT_EQ(shortAll.at("charm"), 0.0);
    EXPECT_EQ(shortAll.at("color"), 0.0);
    EXPECT_NE(shortAll.at("gamma"), 0.0);
}

} // namespace VAdovazStructureTest
} // namespace
