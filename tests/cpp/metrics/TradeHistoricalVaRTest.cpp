/*
 * Checks the trade-level historical VaR calculation on figures that can be worked out by hand.
 * Each end-to-end test builds a temporary directory of market data files, fills a position's loss
 * table using that directory's dates, and passes both to calculateTradeHistoricalVaR. The position
 * is repriced once with an empty scenario date for the base and again for each dated scenario, and
 * a loss is the base value minus the scenario value. The rule test skips the files and calls the
 * quantile function and the settings parsers directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/risk/TradeHistoricalVaR.hpp"
#include "kez/time/Date.hpp"

namespace {
namespace trade_historical_var_test {

namespace fs = std::filesystem;
using kez::metrics::IUnifiedRepricing;
using kez::metrics::UnifiedMarketScenario;

// A position whose loss in each scenario is looked up by the scenario's date; the base is worth 0.
class LossTablePosition : public IUnifiedRepricing {
public:
    // Keyed by the same dashed date text that VaRRoot stores in dates. A positive entry is a loss
    // and a negative one a gain; a date without an entry reprices to 0, which is no loss.
    std::map<std::string, double> losses;
    // Scenario date on which reprice throws; while it is empty no scenario fails.
    std::string failOn;
    // The sign is flipped because the table holds losses while the caller expects values: an entry
    // of 238 is returned as -238, and the base of 0 minus -238 gives back a loss of 238.
    double reprice(const UnifiedMarketScenario& scenario) const override {
        // This check has to come before the failOn comparison: failOn is empty by default, so the
        // base scenario would otherwise match it and throw.
        if (scenario.scenario_date.empty()) return 0.0;
        if (scenario.scenario_date == failOn) throw std::runtime_error("no curve");
        const auto it = losses.find(scenario.scenario_date);
        return it == losses.end() ? 0.0 : -it->second;
    }
    std::vector<std::string> getRequiredMarketDataIDs() const override { return {}; }
    kez::metrics::AssetMultiDimensionalInfo getMultiDimensionalInfo() const override { return {}; }
    std::string getAssetID() const override { return "POS1"; }
    std::string getPortfolioKey() const override { return "P"; }
    std::string getClassification(const std::string&) const override { return ""; }
    std::map<std::string, std::string> getAllClassifications() const override { return {}; }
    kez::metrics::ProductType getProductType() const override { return kez::metrics::ProductType{}; }
    void setCounterpartyID(const std::string&) override {}
    std::string getCounterpartyID() const override { return ""; }
    void setNettingSetID(const std::string&) override {}
    std::string getNettingSetID() const override { return ""; }
};

// A root of `days` weekday files (empty documents: every change record takes the fast path).
struct VaRRoot {
    fs::path path;
    // Ascending, one entry per file written. N dates give N - 1 change records, and the record
    // ending at dates[k] is the scenario dated dates[k].
    std::vector<std::string> dates;
    // Clears whatever an earlier run left under the same name, since a stray file could add a
    // date. Tests use different names so that one does not delete another's directory.
    VaRRoot(const std::string& name, int days) : path(fs::temp_directory_path() / ("kez_histvar_" + name)) {
        fs::remove_all(path);
        fs::create_directories(path);
        kez::Date date("2023-01-02");
        while (static_cast<int>(dates.size()) < days) {
            const int weekday = date.Weekday();
            // Days 1 and 7 are the weekend, so the files cover exactly the business days of a
            // calendar without holidays, which is what weekdaySettings asks for.
            if (weekday != 1 && weekday != 7) {
                const std::string iso = date.ToString("-");
                dates.push_back(iso);
                // File names carry the date without separators, while dates keeps the dashed form.
                // The stream is a temporary, so the file is flushed and closed at the end of this
                // statement.
                std::ofstream(path / ("KEZ_MARKET_DATA_" + date.ToString("") + ".json")) << "{\"YieldCurve\": []}";
            }
            date = kez::Date(date.SerialNumber() + 1);
        }
    }
    ~VaRRoot() {
        std::error_code ec;
        // The overload taking an error code reports a failed delete through ec, because an
        // exception leaving a destructor would end the test program.
        fs::remove_all(path, ec);
    }
};

// Common starting point for the end-to-end tests; everything but the calendar keeps its default,
// including the lookback length. A calendar with holidays would disagree with the files, which
// exist for every weekday.
kez::metrics::TradeHistoricalVaRSettings weekdaySettings() {
    kez::metrics::TradeHistoricalVaRSettings settings;
    settings.calendar_code = "ZZZ"; // no holiday table: weekends only
    return settings;
}

TEST(TradeHistoricalVaRRule, QuantileAndTailMean) {
    std::vector<double> losses(250);
    std::iota(losses.begin(), losses.end(), 1.0);
    // Shuffled so that the result cannot depend on the losses arriving sorted; the fixed seed
    // repeats the same order on each run.
    std::shuffle(losses.begin(), losses.end(), std::mt19937(7));
    double var = 0, es = 0;
    kez::metrics::historicalVaRFromLosses(losses, 0.95, var, es);
    EXPECT_EQ(var, 238.0);  // ceil(237.5) = 238
    EXPECT_EQ(es, 244.0);   // mean of 238..250
    // 250 x 0.99 = 247.5, so the 248th loss is taken, and the tail mean runs over 248, 249 and
    // 250.
    kez::metrics::historicalVaRFromLosses(losses, 0.99, var, es);
    EXPECT_EQ(var, 248.0);
    EXPECT_EQ(es, 249.0);
    // The one confidence rule: a level outside (0, 1] is refused, not read as the largest loss.
    for (double level : {0.0, 99.0, 1.5, -0.2})
        EXPECT_THROW(kez::metrics::historicalVaRFromLosses(losses, level, var, es), std::invalid_argument) << level;
    // 1 is the included end of the range: the rank is then 250 itself, the largest loss.
    kez::metrics::historicalVaRFromLosses(losses, 1.0, var, es);
    EXPECT_EQ(var, 250.0);
    // n c a whole number up to binary rounding (100 x 0.95): the 95th loss, not the 96th.
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0);
    kez::metrics::historicalVaRFromLosses(hundred, 0.95, var, es);
    EXPECT_EQ(var, 95.0);
    // With only gains the losses run from -250 to -1. The 238th in ascending order is -13 and the
    // tail mean is -7, yet both figures are floored at 0.
    for (double& loss : losses) loss = -loss;
    kez::metrics::historicalVaRFromLosses(losses, 0.95, var, es);
    EXPECT_EQ(var, 0.0);
    EXPECT_EQ(es, 0.0);
    EXPECT_EQ(kez::metrics::historicalVaRLevelKey(0.975), "0.975");
    // Reading stops at the first entry that is not a number, so the 0.99 after it is lost too, and
    // the levels already read are kept.
    EXPECT_EQ(kez::metrics::parseHistoricalVaRLevels("[0.9, \"x\", 0.99]"), std::vector<double>{0.9});
    // A bare number is valid JSON but not an array, so the default pair is returned, as it is for
    // text that does not parse at all.
    EXPECT_EQ(kez::metrics::parseHistoricalVaRLevels("0.95"), (std::vector<double>{0.95, 0.99}));
    EXPECT_EQ(kez::metrics::parseHistoricalVaRLevels("not json"), (std::vector<double>{0.95, 0.99}));
    EXPECT_EQ(kez::metrics::parseHistoricalVaRLevels("[1, 0.95]"), (std::vector<double>{1.0, 0.95}));
    // A number out of range refuses the whole list, even next to a valid 0.95, instead of ending
    // the read quietly as a non-number does.
    for (const char* json : {"[99]", "[0.95, 0]", "[1.5]", "[-0.2]"})
        EXPECT_THROW(kez::metrics::parseHistoricalVaRLevels(json), std::invalid_argument) << json;
    EXPECT_EQ(kez::metrics::parseHistoricalVaRHorizons("[]"), std::vector<std::string>{"1D"});
}

TEST(TradeHistoricalVaR, LossesOneToTwoFiftyOverAWholeRoot) {
    const VaRRoot root("losses", 301);
    LossTablePosition position;
    // Record i compares date i + 1 with date i; the last 250 of the 300 records are kept.
    for (int k = 0; k < 50; ++k) position.losses[root.dates[static_cast<std::size_t>(k + 1)]] = 1e6;  // dropped
    // k = 50 gives a loss of 1 and k = 299 a loss of 250, the same set as in the rule test. The
    // 1e6 entries belong to the oldest 50 records, so trimming from the wrong end would push the
    // VaR to 1e6.
    for (int k = 50; k < 300; ++k) position.losses[root.dates[static_cast<std::size_t>(k + 1)]] = k - 49.0;
    auto settings = weekdaySettings();
    settings.horizons = {"1D", "10D"};
    const auto result = kez::metrics::calculateTradeHistoricalVaR(&position, root.path.string(), root.dates.back(),
                                                                  settings);
    ASSERT_EQ(result.error, "") << result.diagnostic;
    EXPECT_EQ(result.num_scenarios, 250);
    EXPECT_EQ(result.var_95_1d, 238.0);
    EXPECT_EQ(result.es_95_1d, 244.0);
    EXPECT_EQ(result.var_99_1d, 248.0);
    EXPECT_EQ(result.es_99_1d, 249.0);
    // The 10D figure equals the 1D one: no square-root-of-time scaling is applied, which would
    // have given about 752.6.
    EXPECT_EQ(result.var_map.at("0.95").at("10D"), 238.0);
    EXPECT_NE(result.diagnostic.find("fast=250 slow=0 failed=0 substituted=0"), std::string::npos)
        << result.diagnostic;
}

// A scenario that cannot be priced is left out and counted, not taken as a loss of 0.
TEST(TradeHistoricalVaR, FailedRepricingIsLeftOutAndCounted) {
    // 12 dates give 11 change records, and with one of them failing 10 remain.
    const VaRRoot root("failed", 12);
    LossTablePosition position;
    // Starts at 1 because the first date has no earlier date to be compared with. Since each
    // record is a gain of 1, a failed record counted as a loss of 0 would show up as max=0 in the
    // diagnostic.
    for (std::size_t k = 1; k < root.dates.size(); ++k) position.losses[root.dates[k]] = -1.0;  // gains
    position.failOn = root.dates[3];
    const auto result = kez::metrics::calculateTradeHistoricalVaR(&position, root.path.string(), root.dates.back(),
                                                                  weekdaySettings());
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.num_scenarios, 10);
    EXPECT_NE(result.diagnostic.find("failed=1"), std::string::npos) << result.diagnostic;
    EXPECT_NE(result.diagnostic.find("loss[min=-1.000000,max=-1.000000"), std::string::npos) << result.diagnostic;
    EXPECT_EQ(result.var_95_1d, 0.0);
}

// Bad input and missing data come back as text in result.error, not as exceptions, so callers have
// to read that field before using any figure.
TEST(TradeHistoricalVaR, FailuresArriveInTheErrorText) {
    const VaRRoot root("errors", 6);
    LossTablePosition position;
    auto settings = weekdaySettings();
    EXPECT_EQ(kez::metrics::calculateTradeHistoricalVaR(nullptr, root.path.string(), root.dates.back(), settings).error,
              "instrument_ptr is null");
    EXPECT_EQ(kez::metrics::calculateTradeHistoricalVaR(&position, root.path.string(), "", settings).error,
              "No market data date available");
    EXPECT_EQ(kez::metrics::calculateTradeHistoricalVaR(&position, "", root.dates.back(), settings).error,
              "MRawMarketManager root is empty");
    // A lookback of 0 trims away all the records, which leaves nothing to take a quantile of.
    settings.lookback_days = 0;
    auto result = kez::metrics::calculateTradeHistoricalVaR(&position, root.path.string(), root.dates.back(), settings);
    EXPECT_EQ(result.error, "No historical deltas after lookback trim");
    EXPECT_EQ(result.num_scenarios, 0);
    // Restored so that the next call gets past the trim and fails on the missing file instead.
    settings.lookback_days = 250;
    fs::remove(root.path / ("KEZ_MARKET_DATA_" + kez::Date(root.dates.back()).ToString("") + ".json"));
    result = kez::metrics::calculateTradeHistoricalVaR(&position, root.path.string(), root.dates.back(), settings);
    // Only the start of the message is compared, since what follows can depend on the temporary
    // path.
    EXPECT_EQ(result.error.rfind("Cannot open: ", 0), 0u) << result.error;
    // Every scenario failing is an error, not a VaR of 0.
    const VaRRoot all("allfail", 4);
    // The base succeeds here, so the error comes from the three scenarios of a four-date root and
    // not from the base check.
    class Refuses : public LossTablePosition {
        double reprice(const UnifiedMarketScenario& s) const override {
            if (s.scenario_date.empty()) return 1.0;
            throw std::runtime_error("refused");
        }
    } refuses;
    result = kez::metrics::calculateTradeHistoricalVaR(&refuses, all.path.string(), all.dates.back(), weekdaySettings());
    EXPECT_NE(result.error.find("No scenario could be priced (failed=3"), std::string::npos) << result.error;
    EXPECT_EQ(result.num_scenarios, 0);
}

// Losses 1..20 over 20 change records: at 0.95 k = ceil(19) = 19, VaR 19, ES mean(19, 20) = 19.5; at
// 0.99 k = ceil(19.8) = 20, VaR = ES = 20. The audit report must change none of them, whatever the
// horizon order.
class TradeHistoricalVaRAudit : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TradeHistoricalVaRAudit, EveryHorizonIsComputedAndTheReportWritten) {
    const VaRRoot root("audit", 21);
    LossTablePosition position;
    for (int k = 0; k < 20; ++k) position.losses[root.dates[static_cast<std::size_t>(k + 1)]] = k + 1.0;
    auto settings = weekdaySettings();
    settings.horizons = GetParam();
    // Placed inside the root, so the VaRRoot destructor removes the reports as well. The test does
    // not create this directory; the calculation has to, or the directory iteration below throws.
    settings.audit_output_dir = (root.path / "audit").string();
    settings.audit_report_id = "AUDIT1";
    const auto result = kez::metrics::calculateTradeHistoricalVaR(&position, root.path.string(), root.dates.back(),
                                                                  settings);
    ASSERT_EQ(result.error, "") << result.diagnostic;
    EXPECT_EQ(result.var_95_1d, 19.0);
    EXPECT_EQ(result.es_95_1d, 19.5);
    EXPECT_EQ(result.var_99_1d, 20.0);
    EXPECT_EQ(result.es_99_1d, 20.0);
    for (const std::string horizon : {"1D", "10D"}) {
        // Checked first because at() would throw on a missing horizon and hide which one was
        // absent.
        ASSERT_EQ(result.var_map.at("0.95").count(horizon), 1u) << horizon;
        EXPECT_EQ(result.var_map.at("0.95").at(horizon), 19.0) << horizon;
        EXPECT_EQ(result.es_map.at("0.99").at(horizon), 20.0) << horizon;
    }
    EXPECT_NE(result.diagnostic.find("; delta_horizon=1D: "), std::string::npos) << result.diagnostic;
    std::size_t written = 0;
    // Counts the files whose name starts with the report id; how many there are is left open, as
    // long as there is at least one.
    for (const auto& entry : fs::directory_iterator(root.path / "audit"))
        written += entry.path().filename().string().rfind("AUDIT1", 0) == 0 ? 1 : 0;
    EXPECT_GE(written, 1u);
}

// Runs the test with each horizon listed first, so the 1D fields must be found by name and not by
// position in the list.
INSTANTIATE_TEST_SUITE_P(HorizonOrders, TradeHistoricalVaRAudit,
                         ::testing::Values(std::vector<std::string>{"1D", "10D"},
                                           std::vector<std::string>{"10D", "1D"}));

// Without a base value every loss would be minus a scenario value: the calculation ends instead.
TEST(TradeHistoricalVaR, FailedBaseRepricingEndsWithNaNFigures) {
    const VaRRoot root("basefail", 8);
    // Scenarios still price at 5, so a base silently taken as 0 would give losses of -5 and a
    // floored VaR of 0, which looks like a valid figure.
    class NoBase : public LossTablePosition {
        double reprice(const UnifiedMarketScenario& s) const override {
            if (s.scenario_date.empty()) throw std::runtime_error("no base curve");
            return 5.0;
        }
    } position;
    auto settings = weekdaySettings();
    settings.horizons = {"1D", "10D"};
    const auto result = kez::metrics::calculateTradeHistoricalVaR(&position, root.path.string(), root.dates.back(),
                                                                  settings);
    EXPECT_EQ(result.error, "Base repricing failed: no base curve");
    EXPECT_NE(result.diagnostic.find("; base_pv_err=no base curve"), std::string::npos) << result.diagnostic;
    // NaN compares unequal even to itself, so an equality check could not pass here. The maps
    // still hold an entry for each level and horizon, which keeps the at() calls below from
    // throwing.
    EXPECT_TRUE(std::isnan(result.var_95_1d));
    EXPECT_TRUE(std::isnan(result.es_99_1d));
    EXPECT_TRUE(std::isnan(result.var_map.at("0.95").at("10D")));
    EXPECT_TRUE(std::isnan(result.es_map.at("0.99").at("1D")));
}

TEST(TradeHistoricalVaR, DiagnosticNamesTheDeltaHorizon) {
    const VaRRoot root("delta", 12);
    // The loss table stays empty, so all losses are 0; this test is about the diagnostic text
    // alone.
    LossTablePosition position;
    auto settings = weekdaySettings();
    // Changes are taken over two business days instead of the one-day default, and the text must
    // say that the figures of every horizon rest on them.
    settings.delta_horizon_days = 2;
    const auto result = kez::metrics::calculateTradeHistoricalVaR(&position, root.path.string(), root.dates.back(),
                                                                  settings);
    ASSERT_EQ(result.error, "") << result.diagnostic;
    EXPECT_NE(result.diagnostic.find("; delta_horizon=2D: the VaR and ES of every horizon are those of the "
                                     "2-business-day changes"),
              std::string::npos)
        << result.diagnostic;
}

} // namespace trade_historical_var_test
} // namespace
