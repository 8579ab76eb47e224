/*
 * Runs the audit reporter against real files in temporary directories and checks the Markdown
 * text, the file names and the log. Two groups of tests exist: one calls the separate write steps
 * through ReportSteps with hand-filled data, the other produces whole reports from a small priced
 * bond held in Position. Whole reports are started either directly with generateBondReport or
 * through the adapter's calculateRiskMetrics. The reporter's path is read after a run to find its
 * output, and it has to be empty when nothing could be written. Expected strings are matched byte
 * for byte, so a change of wording, spacing or number format in the reporter shows up here.
 */
#include "kez/metrics/bonds/VaRPFEAuditReporter.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/time/DayCounter.hpp"
#include "support/ProcessLogCapture.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace VaRPFEAuditReporterTest {

using namespace kez::metrics;
using kez::Date;
namespace fs = std::filesystem;

// A fresh directory per test under the test temporary folder.
fs::path freshDirectory(const std::string& name) {
    // Returns a path that does not exist yet: leftovers of an earlier run are deleted and nothing
    // is created. Each test needs its own name, since a second call with the same name would wipe
    // the first one's output.
    const fs::path dir = fs::path(::testing::TempDir()) / ("kez_audit_" + name);
    fs::remove_all(dir);
    return dir;
}

// Binary mode keeps line ends as written, so the "\n" in expected strings matches exactly. A file
// that cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Blank lines are kept as empty strings, which is what ends a table in checkMarkdownTables. A
// final newline adds no extra entry.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Counts the pipes less one: "| a | b |" has three pipes and two cells. The row must contain at
// least one pipe, or the unsigned subtraction wraps; callers pass only lines that start with one.
std::size_t cells(const std::string& row) { return static_cast<std::size_t>(std::count(row.begin(), row.end(), '|')) - 1; }

// Every run of lines starting with '|' is a Markdown table: a header row, a delimiter row of
// dashes with as many cells, then rows of that width; returns the number of tables.
int checkMarkdownTables(const std::string& text) {
    const std::vector<std::string> all = lines(text);
    const std::regex delimiter(R"(^\|(\s*:?-+:?\s*\|)+$)");
    int tables = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].empty() || all[i][0] != '|') continue;
        std::size_t end = i;
        while (end < all.size() && !all[end].empty() && all[end][0] == '|') ++end;
        // A non-fatal check, because the fatal gtest assertions need a function returning void.
        // The length test further down therefore has to guard the access to the delimiter row.
        EXPECT_GE(end - i, 2u) << "table without delimiter at line " << i + 1;
        const std::size_t width = cells(all[i]);
        EXPECT_EQ(all[i].back(), '|') << all[i];
        if (end - i >= 2) {
            EXPECT_TRUE(std::regex_match(all[i + 1], delimiter)) << all[i + 1];
            for (std::size_t k = i + 1; k < end; ++k) EXPECT_EQ(cells(all[k]), width) << all[k];
        }
        ++tables;
        // The loop's own increment then skips the line at end, which is known not to start a
        // table, or lies past the text.
        i = end;
    }
    return tables;
}

// Gives the 14 digits of a file name in local time, for example 20250115093000, so it agrees with
// the reporter only while both use the same time zone.
std::string localStamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

// The report steps write into a file of their own.
class ReportSteps {
public:
    explicit ReportSteps(const std::string& name) : dir(freshDirectory(name)), reporter(dir.string(), true) {
        reporter.beginReport("steps", "BOND");
    }
    // The path is asked for after endReport, so it has to outlive the open report.
    std::string finish() {
        reporter.endReport();
        return readFile(reporter.getCurrentReportPath());
    }
    // Must stay declared before reporter: members are initialised in declaration order, and the
    // reporter is built from this path.
    fs::path dir;
    VaRPFEAuditReporter reporter;
};

// The map orders entries by comparing periods, not by the order given, and a repeated tenor keeps
// its last value.
std::map<kez::Period, double> profile(std::initializer_list<std::pair<const char*, double>> entries) {
    std::map<kez::Period, double> out;
    for (const auto& e : entries) out[kez::Period(e.first)] = e.second;
    return out;
}

TEST(VaRPFEAuditReporter, ConfigurationShowsLevelsTenorsAndVolatilitiesInTheirFormats) {
    ReportSteps steps("config");
    BondVaRConfig var;
    // Differs from the PFE level of 0.99, so each confidence row searched for below can come from
    // one configuration only.
    var.confidence_level = 0.95;
    var.num_simulations = 2000;
    var.key_tenors = {0.25, 1.0, 10.0};
    var.pc_volatilities = {0.015, 0.0075};
    var.num_components = 2;
    BondPFEConfig pfe;
    pfe.confidence_level = 0.99;
    steps.reporter.writeConfiguration(var, pfe);
    // The same configuration is written a second time into the same report, now with the parallel
    // model, so the text holds both variants.
    var.rate_model = 0;
    steps.reporter.writeConfiguration(var, pfe);
    const std::string text = steps.finish();
    EXPECT_NE(text.find("| **置信水平** | 95.00% | 风险置信水平 |\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| **关键期限** | 0.25Y, 1.00Y, 10.00Y | PCA关键期限点 |\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| **主成分波动率** | 0.015000, 0.007500 | 各主成分的波动率 |\n"), std::string::npos) << text;
    // No horizons are set in this test, so this row pins default values.
    EXPECT_NE(text.find("| **Horizons** | 1D, 10D, 1M, 3M | 风险期限 |\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| **置信水平** | 99.00% | PFE置信水平 |\n"), std::string::npos) << text;
    // The parallel model writes its name and no PCA block.
    EXPECT_NE(text.find("| **利率模型** | Parallel Shift (平行移动) | 收益率曲线模拟方法 |"), std::string::npos);
    // First and last occurrence coincide, so the heading does not appear twice although the
    // configuration was written twice.
    EXPECT_EQ(text.find("### 1.2 PCA配置"), text.rfind("### 1.2 PCA配置"));
    EXPECT_EQ(checkMarkdownTables(text), 5);
}

struct CheckCase {
    // Ten-day VaR, set against a one-day VaR fixed at 100.
    double tenDay;
    const char* horizonMark;
};
class VaRPFEAuditQualityChecks : public ::testing::TestWithParam<CheckCase> {};

// A ten-day VaR below 0.8 times the one-day VaR is suspicious; at 0.8 it is not.
TEST_P(VaRPFEAuditQualityChecks, HorizonCheckWarnsBelowEightTenthsOfTheShorterHorizon) {
    ReportSteps steps("checks");
    AuditReportData data;
    // The longer horizon is listed first on purpose of order: as text "10D" sorts before "1D", so
    // the row order checked below depends on periods being compared by length.
    data.var_profile = profile({{"10D", GetParam().tenDay}, {"1D", 100.0}});
    data.pfe_profile = profile({{"1M", 3.5}});
    steps.reporter.writeResults(data);
    steps.reporter.writeQualityChecks(data);
    const std::string text = steps.finish();
    EXPECT_NE(text.find(std::string("| Horizon一致性 | ") + GetParam().horizonMark + " | 通常horizon越长，VaR越大 |\n"),
              std::string::npos)
        << text;
    // No ES values are set in data, and the check still reports a pass; for the same reason the ES
    // section 3.2 is absent.
    EXPECT_NE(text.find("| ES >= VaR | [通过] | ES应该 >= VaR |\n"), std::string::npos);
    EXPECT_EQ(text.find("### 3.2"), std::string::npos);
    // Rows in horizon order, values with two decimals and the (empty) currency.
    EXPECT_LT(text.find("| 1D | 100.00  | 在险价值 |"), text.find("| 10D |"));
    EXPECT_NE(text.find("| 1M | 3.50  | 潜在未来敞口 |"), std::string::npos);
    EXPECT_EQ(checkMarkdownTables(text), 3);
}

// The limit is 0.8 x 100 = 80: a value of 70 lies below it and warns, while 80 sits exactly on it
// and passes.
INSTANTIATE_TEST_SUITE_P(Profiles, VaRPFEAuditQualityChecks,
                         ::testing::Values(CheckCase{70.0, "[警告]"}, CheckCase{80.0, "[通过]"}));

// ---------------------------------------------------------------------------------------------
// Whole reports

struct Position {
    Position() : adapter(bond(), "BOND-1", "T-1") {
        const Date ref(15, 1, 2025);
        // One curve with continuous zero rates of 2.5% at one year and 3% at fifteen serves for
        // both valuation and benchmark. The bond's end in 2030 lies between the two nodes.
        const auto c = boost::make_shared<kez::YieldCurve>(
            ref, std::vector<Date>{Date(15, 1, 2026), Date(15, 1, 2040)}, std::vector<double>{0.025, 0.03},
            kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
        adapter.setValuationCurve(c);
        adapter.SetBenchmarkCurve(c);
        BondVaRConfig v;
        // A small path count keeps the runs short; the tests check layout and presence, not
        // simulated figures.
        v.num_simulations = 200;
        v.horizons = {kez::Period("1D"), kez::Period("10D")};
        var = boost::make_shared<BondVaRCalculator>(v);
        BondPFEConfig p;
        p.num_simulations = 200;
        p.horizons = {kez::Period("1M")};
        pfe = boost::make_shared<BondPFECalculator>(p);
    }
    // Static because it runs in the constructor's initialiser list, before any member exists.
    static boost::shared_ptr<kez::FixedRateBond> bond() {
        return boost::make_shared<kez::FixedRateBond>(Date(15, 1, 2025), Date(15, 1, 2030), kez::Annual, 0.03,
                                                      kez::INTEREST, Date(), 100.0,
                                                      kez::DayCounter(kez::DayCounter::Act365Fixed));
    }
    BondAdapter adapter;
    boost::shared_ptr<BondVaRCalculator> var;
    boost::shared_ptr<BondPFECalculator> pfe;
};

// A missing directory counts as empty, so a test can ask before anything was written. Every entry
// is listed, not just reports, and sorted because directory iteration has no defined order.
std::vector<fs::path> reportsIn(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::exists(dir)) return out;
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Reports named from the same second once replaced each other, and a directory without a trailing
// separator was glued to the file name (the report landed beside the directory).
TEST(VaRPFEAuditReporter, ReportsOfOneSecondKeepSeparateFilesInsideTheDirectory) {
    const fs::path dir = freshDirectory("same_second") / "nested";
    Position position;
    VaRPFEAuditReporter reporter(dir.string(), true);
    // Stamps of this second and the next ones are taken already.
    fs::create_directories(dir);
    const std::time_t now = std::time(nullptr);
    // Covers the current second and the next two, so the first report still meets a taken name if
    // the clock ticks before it starts. Each temporary stream closes at the end of its statement,
    // which puts the content on disk.
    for (int k = 0; k < 3; ++k) std::ofstream(dir / (localStamp(now + k) + "_VaRPFE_BOND.md")) << "earlier";
    const Date today(15, 1, 2025);
    reporter.generateBondReport(position.adapter, *position.var, *position.pfe, today);
    const std::string first = reporter.getCurrentReportPath();
    reporter.generateBondReport(position.adapter, *position.var, *position.pfe, today);
    const std::string second = reporter.getCurrentReportPath();

    EXPECT_NE(first, second);
    EXPECT_EQ(fs::path(first).parent_path(), dir);
    // The plain name is taken, so the first report gets the suffix _2.
    EXPECT_TRUE(std::regex_match(fs::path(first).filename().string(), std::regex(R"(\d{14}_VaRPFE_BOND_2\.md)")))
        << first;
    // Three earlier files plus two new reports.
    EXPECT_EQ(reportsIn(dir).size(), 5u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(readFile(dir / (localStamp(now + k) + "_VaRPFE_BOND.md")), "earlier");

    const std::string text = readFile(first);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("# VaR/PFE/ES 风险指标计算审计报告\n# (Risk Metrics Calculation Audit Report)\n\n", 0), 0u);
    // Without a given name the ID is the file's stem, suffix included.
    EXPECT_NE(text.find("**报告ID**: " + fs::path(first).stem().string() + "\n"), std::string::npos);
    EXPECT_NE(text.find("**报告类型**: 单个债券VaR/PFE/ES计算\n"), std::string::npos);
    EXPECT_NE(text.find("| **债券ID** | BOND-1 |\n| **交易ID** | T-1 |\n| **估值日期** | 2025-01-15 |\n"),
              std::string::npos);
    EXPECT_NE(text.find("| 0.25Y | "), std::string::npos);
    EXPECT_NE(text.find("### 3.2 ES结果"), std::string::npos);
    EXPECT_NE(text.find("- **报告文件路径**: " + first + "\n"), std::string::npos);
    EXPECT_EQ(text.find("## 错误信息"), std::string::npos) << text;
    EXPECT_EQ(checkMarkdownTables(text), 9);
}

// The bond adapter's risk metrics hand their VaR run to the calculator's reporter, and only to an
// enabled one with a PFE calculator beside it.
TEST(VaRPFEAuditReporter, RiskMetricsWriteTheReportOfAnEnabledReporter) {
    const fs::path dir = freshDirectory("from_risk");
    Position position;
    const auto reporter = boost::make_shared<VaRPFEAuditReporter>(dir.string(), false);
    // The calculator shares this reporter object, so the later setEnabled call takes effect
    // without setting it again.
    position.var->setAuditReporter(reporter);
    position.adapter.setVaRCalculator(position.var);
    position.adapter.calculateRiskMetrics();
    EXPECT_TRUE(reportsIn(dir).empty()); // switched off
    reporter->setEnabled(true);
    position.adapter.calculateRiskMetrics();
    EXPECT_TRUE(reportsIn(dir).empty()); // no PFE calculator
    position.adapter.setPFECalculator(position.pfe);
    const auto records = position.adapter.calculateRiskMetrics();
    // Exactly one file also shows that the two earlier runs left nothing behind.
    ASSERT_EQ(reportsIn(dir).size(), 1u);
    // No date is passed to calculateRiskMetrics; the expected day is the reference date of the
    // curve in Position.
    EXPECT_NE(readFile(reporter->getCurrentReportPath()).find("| **估值日期** | 2025-01-15 |\n"), std::string::npos);
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& r) { return r.metric_ == Metric::VAR; }));
}

TEST(VaRPFEAuditReporter, NamedReportsAndTheSwitch) {
    const fs::path dir = freshDirectory("named");
    Position position;
    // The directory ends with a separator here, and the expected path below contains it once, not
    // doubled.
    VaRPFEAuditReporter reporter(dir.string() + "/", false);
    reporter.generateBondReport(position.adapter, *position.var, *position.pfe, Date(15, 1, 2025), "desk");
    EXPECT_TRUE(reportsIn(dir).empty());
    reporter.setEnabled(true);
    reporter.generateBondReport(position.adapter, *position.var, *position.pfe, Date(15, 1, 2025), "desk");
    EXPECT_EQ(reporter.getCurrentReportPath(), dir.string() + "/desk_VaRPFE_BOND.md");
    // With a given name the ID is that name alone, while the file name still carries the
    // _VaRPFE_BOND ending.
    EXPECT_NE(readFile(reporter.getCurrentReportPath()).find("**报告ID**: desk\n"), std::string::npos);
}

// A directory that cannot be made (its parent is a file) writes nothing, is logged, and the call fails
// naming the path; no path is left for a caller to open as this run's report.
TEST(VaRPFEAuditReporter, UncreatableDirectoryIsLoggedAndThrown) {
    const fs::path base = freshDirectory("blocked");
    fs::create_directories(base);
    // A regular file stands where a parent directory is needed, so creating "reports" beneath it
    // has to fail.
    std::ofstream(base / "file") << "x";
    Position position;
    // Construction stays outside the try block: the failure is expected from generating the
    // report, not from naming its directory.
    VaRPFEAuditReporter reporter((base / "file" / "reports").string(), true);

    // Has to exist before the call, so that the message logged during it is captured.
    kez::testsupport::ProcessLogCapture capture;
    try {
        reporter.generateBondReport(position.adapter, *position.var, *position.pfe, Date(15, 1, 2025));
        ADD_FAILURE() << "a report that was not written returned";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((base / "file" / "reports").string()), std::string::npos) << e.what();
    }
    const std::vector<std::string> texts = capture.texts();
    EXPECT_FALSE(reporter.isReportOpen());
    EXPECT_EQ(reporter.getCurrentReportPath(), "");
    // The one entry is the blocking file itself.
    EXPECT_EQ(reportsIn(base).size(), 1u);
    // Both fragments must stand in the same message, not merely somewhere in the log.
    const auto logged = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("VaRPFEAuditReporter") != std::string::npos &&
               t.find("Error creating report directory") != std::string::npos;
    });
    EXPECT_NE(logged, texts.end()) << texts.size() << " messages";
}

// From the adapter's risk metrics a report that is not written fails no record: it goes to the log
// with its path.
TEST(VaRPFEAuditReporter, AdapterRecordsStandWhenTheReportFails) {
    const fs::path base = freshDirectory("blocked_adapter");
    fs::create_directories(base);
    std::ofstream(base / "file") << "x";
    Position position;
    const auto reporter = boost::make_shared<VaRPFEAuditReporter>((base / "file" / "reports").string(), true);
    position.var->setAuditReporter(reporter);
    position.adapter.setVaRCalculator(position.var);
    position.adapter.setPFECalculator(position.pfe);

    kez::testsupport::ProcessLogCapture capture;
    // Declared outside the assertion so that the records can be examined after it.
    std::vector<kez::metrics::MetricResult> records;
    ASSERT_NO_THROW(records = position.adapter.calculateRiskMetrics());
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const kez::metrics::MetricResult& r) {
        return r.metric_ == kez::metrics::Metric::VAR;
    }));
    // The empty path confirms that the report really failed while the VaR record was still
    // returned.
    EXPECT_EQ(reporter->getCurrentReportPath(), "");
    const std::vector<std::string> texts = capture.texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& t) {
                                return t.find("audit report not written") != std::string::npos &&
                                       t.find((base / "file" / "reports").string()) != std::string::npos;
                            }))
        << texts.size() << " messages";
}

} // namespace VaRPFEAuditReporterTest
} // namespace
