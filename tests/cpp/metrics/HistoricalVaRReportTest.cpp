/*
 * Tests the per-trade VaR breakdown and the writer of historical VaR reports, partly through the
 * writer's static helpers and partly by producing whole reports and reading them back. The tests
 * that produce reports take a directory from scratch(), fill the options, scenario PnL, results
 * and run configuration, call generateReport() and search the text returned by slurp(). Expected
 * strings are exact fragments of the output, so a change of number format, attribute order or
 * wording in the writer has to be made here too. A loss is the base value minus the scenario
 * value, so gains are negative losses.
 */
#include "kez/metrics/risk/HistoricalVaRReportWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace HistoricalVaRReportTest {

using namespace kez::metrics;
namespace fsys = std::filesystem;

// Binary mode keeps the bytes as written, so line ends compare the same on every platform. A file
// that cannot be opened gives an empty string, not an exception.
std::string slurp(const fsys::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search resumes one character after the last hit, so overlapping matches count: "aa" occurs
// twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The process id keeps test processes that run at the same time out of each other's directories.
// What an earlier run left under the name is deleted, and the directory is not created again: that
// is up to the test or the writer.
fsys::path scratch(const std::string& name) {
    const fsys::path dir = fsys::temp_directory_path() / ("kez_var_report_" + std::to_string(::getpid())) / name;
    fsys::remove_all(dir);
    return dir;
}

TEST(HistoricalVaRReport, TradeBreakdownRule) {
    // Losses 1..5: x = 4 * 0.95 = 3.8, q = 0.2 * 4 + 0.8 * 5 = 4.8; the tail at 4.8 holds 5 only.
    // At 0.99: x = 3.96, q = 0.04 * 4 + 0.96 * 5 = 4.96.
    HistoricalScenarioPnL pnl;
    // No base value is set for T1, so its base is 0 and the losses are the negated PVs, 1 to 5.
    pnl.trade_scenario_pvs["T1"] = {-1, -2, -3, -4, -5};
    // The losses are -1, -2 and -3. Even the largest is a gain, and the expected VaR and ES are 0,
    // not a negative number.
    pnl.trade_scenario_pvs["T2"] = {1, 2, 3}; // all gains
    // A trade without scenarios gets no row, hence two rows for three trades.
    pnl.trade_scenario_pvs["T3"] = {};
    const auto rows = computeTradeVaRBreakdown(pnl, {0.95, 0.99});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].trade_id, "T1");
    EXPECT_EQ(rows[0].base_pv, 0.0);
    EXPECT_NEAR(rows[0].var_95_1d, 4.8, 1e-12);
    EXPECT_NEAR(rows[0].es_95_1d, 5.0, 1e-12);
    EXPECT_NEAR(rows[0].var_99_1d, 4.96, 1e-12);
    EXPECT_EQ(rows[1].var_95_1d, 0.0);
    EXPECT_EQ(rows[1].es_95_1d, 0.0);
    // The row has fields for fixed levels. A run at 0.9 alone leaves the 95% field at 0 and does
    // not put the 90% figure there.
    EXPECT_EQ(computeTradeVaRBreakdown(pnl, {0.9})[0].var_95_1d, 0.0);
    EXPECT_TRUE(computeTradeVaRBreakdown(HistoricalScenarioPnL(), {0.95}).empty());
    // The one confidence rule, (0, 1]: 0 used to pass as the smallest loss.
    for (double level : {0.0, 99.0, -0.2})
        EXPECT_THROW(computeTradeVaRBreakdown(pnl, {0.95, level}), std::invalid_argument) << level;
    EXPECT_NO_THROW(computeTradeVaRBreakdown(pnl, {1.0}));
    // One NaN in one trade makes the whole call throw; T1, whose numbers are fine, is not returned
    // on its own.
    pnl.trade_scenario_pvs["T2"][1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(computeTradeVaRBreakdown(pnl, {0.95}), std::invalid_argument);
}

TEST(HistoricalVaRReport, LabelsAndNumbers) {
    // Labels cut off decimals, so 0.975 gives 97%. Plain truncation is not enough, though: in
    // doubles 0.57 * 100 is 56.99999999999999 and 0.29 * 100 is just below 29, which would give
    // 56% and 28%. Text that is no number, or is too large for a double, comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"0.95", "95%"}, {"0.975", "97%"}, {"0.57", "57%"}, {"0.29", "29%"}, {"abc", "abc"}, {"1e999", "1e999"}};
    for (const auto& r : rows) EXPECT_EQ(HistoricalVaRReportWriter::percentLabel(r.first), r.second) << r.first;
    EXPECT_EQ(HistoricalVaRReportWriter::formatGroupedNumber(1234567.891, 2), "1,234,567.89");
    EXPECT_EQ(HistoricalVaRReportWriter::formatGroupedNumber(-1234.5, 2), "-1,234.50");
    // Three digits after a sign need no separator. Counting the sign as a digit would give
    // "-,123.50".
    EXPECT_EQ(HistoricalVaRReportWriter::formatGroupedNumber(-123.5, 2), "-123.50");
    EXPECT_EQ(HistoricalVaRReportWriter::formatJsonNumber(1234.5, 6), "1234.500000");
    // JSON has no NaN literal, so null keeps the file parseable.
    EXPECT_EQ(HistoricalVaRReportWriter::formatJsonNumber(std::numeric_limits<double>::quiet_NaN(), 6), "null");
    EXPECT_EQ(HistoricalVaRReportWriter::escapeHtml("<b>&\"x'"), "&lt;b&gt;&amp;&quot;x'");
}

TEST(HistoricalVaRReport, RefusesReportIdsThatLeaveTheDirectory) {
    // Two dots are refused even inside a name, and so are backslashes and drive prefixes on
    // platforms where they are ordinary characters. The last entry passes its length, because the
    // embedded NUL would otherwise end the string after "n".
    for (const std::string& id : std::vector<std::string>{"a/b", "a\\b", "..", "x..y", "a\nb", "a\tb", "", "/abs", "C:x",
                                                                std::string("n\0ul", 4)}) {
        HistoricalVaRReportOptions o;
        o.output_dir = "/tmp";
        o.report_id = id;
        // The constructor throws, before any report is asked for. The braces matter: with
        // parentheses the statement would declare a new variable named o.
        EXPECT_THROW(HistoricalVaRReportWriter{o}, std::invalid_argument) << id;
    }
}

TEST(HistoricalVaRReport, LinksPlantedUnderTheFileNamesAreReplacedNotFollowed) {
    const fsys::path dir = scratch("links");
    fsys::create_directories(dir / "out");
    const std::vector<std::string> suffixes{"_REPORT.md", "_scenario_pnl.csv", "_summary.json", "_report.html"};
    for (const std::string& suffix : suffixes) {
        // The temporary stream closes at the end of the statement, so "keep" is on disk before the
        // link to it is made.
        std::ofstream(dir / ("outside" + suffix)) << "keep";
        fsys::create_symlink(dir / ("outside" + suffix), dir / "out" / ("R7" + suffix));
    }
    HistoricalVaRReportOptions o;
    o.output_dir = (dir / "out").string();
    o.report_id = "R7";
    // HTML is switched on here; the other three files are expected below without being asked for,
    // so they are on by default.
    o.write_html = true;
    HistoricalScenarioPnL pnl;
    pnl.base_portfolio_value = 10;
    pnl.scenario_pvs = {9, 11};
    pnl.dates_t = {"2025-01-02", "2025-01-03"};
    HistoricalVaRResults res;
    res.num_scenarios = 2;
    HistoricalVaRRunConfig cfg;
    HistoricalVaRReportWriter(o).generateReport(pnl, res, cfg);
    for (const std::string& suffix : suffixes) {
        EXPECT_EQ(slurp(dir / ("outside" + suffix)), "keep") << suffix;
        EXPECT_FALSE(fsys::is_symlink(dir / "out" / ("R7" + suffix))) << suffix;
        // "keep" has 4 bytes, so a larger file holds new content.
        EXPECT_GT(fsys::file_size(dir / "out" / ("R7" + suffix)), 4u) << suffix;
    }
    fsys::remove_all(dir);
}

TEST(HistoricalVaRReport, HtmlChartGeometry) {
    // Losses -50, 3, 47, 120, 150 (m = -50, R = 200, PW = 496, PH = 150): bins floor((x + 50) / (200/28))
    // = 0, 7, 13, 23, 27; zero line at 52 + 50/200 * 496 = 176; VaR 120 at 52 + 170/200 * 496 = 473.6.
    const fsys::path dir = scratch("html");
    HistoricalVaRReportOptions o;
    o.output_dir = dir.string();
    o.report_id = "<b>&\"x";
    o.write_html = true;
    HistoricalScenarioPnL pnl;
    pnl.base_portfolio_value = 1000;
    pnl.scenario_pvs = {1050, 997, 953, 880, 850};
    HistoricalVaRResults res;
    res.var_by_level["0.95"]["1D"] = 120;
    res.num_scenarios = 5;
    HistoricalVaRRunConfig cfg;
    cfg.confidence_levels = {0.95};
    cfg.horizons = {"1D"};
    HistoricalVaRReportWriter(o).generateReport(pnl, res, cfg);
    const std::string html = slurp(dir / (o.report_id + "_report.html"));
    EXPECT_EQ(countOf(html, "<svg"), 2u);
    // Each of the 28 bins draws a rectangle, empty ones with height 0, so the position of a match
    // is its bin index.
    EXPECT_EQ(countOf(html, "<rect"), 28u);
    std::regex rect("<rect x=\"[^\"]*\" y=\"[^\"]*\" width=\"[^\"]*\" height=\"([0-9]+)\" fill=\"(#[0-9a-f]+)\"");
    int j = 0;
    std::vector<int> filled;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), rect); it != std::sregex_iterator(); ++it, ++j) {
        if ((*it)[1] != "0") filled.push_back(j);
        // Bin 7 starts at -50 + 7 * 200/28 = 0, so the colour changes exactly where gains end and
        // losses begin.
        EXPECT_EQ((*it)[2], j >= 7 ? "#ef4444" : "#3b82f6") << j;
    }
    // The largest loss, 150, computes to bin 28, one past the end, and is counted in bin 27.
    EXPECT_EQ(filled, (std::vector<int>{0, 7, 13, 23, 27}));
    EXPECT_NE(html.find("<line x1=\"176\" y1=\"18\" x2=\"176\" y2=\"168\" stroke=\"#374151\""), std::string::npos);
    EXPECT_NE(html.find("<line x1=\"473.6\" y1=\"18\" x2=\"473.6\""), std::string::npos);
    // Five sorted losses stand 496/4 = 124 apart, and y = 168 - (loss + 50)/200 * 150: for a loss
    // of 3 that is 168 - 39.75 = 128.25.
    EXPECT_NE(html.find("points=\"52,168 176,128.25 300,95.25 424,40.5 548,18 \""), std::string::npos);
    EXPECT_NE(html.find("<p>&lt;b&gt;&amp;&quot;x</p>"), std::string::npos);
    EXPECT_EQ(html.find("<b>&\"x"), std::string::npos);
    EXPECT_NE(html.find("VaR95%@1D"), std::string::npos);
    fsys::remove_all(dir);
}

TEST(HistoricalVaRReport, NaNLossesStayOutOfTheCharts) {
    std::vector<double> losses = {-50, 3, std::numeric_limits<double>::quiet_NaN(), 47, 120, 150};
    // A 560 x 200 chart less its margins leaves the 496 x 150 plot area of the previous test. With
    // the NaN dropped the same five losses remain, so the points must be identical.
    const std::string svg = HistoricalVaRReportWriter::renderSortedLossCurve(losses, {}, 560, 200);
    EXPECT_NE(svg.find("points=\"52,168 176,128.25 300,95.25 424,40.5 548,18 \""), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(HistoricalVaRReportWriter::renderLossHistogram(losses, {}, 560, 200).find("nan"), std::string::npos);
    // Equal losses have a range of 0 and give no bin width, so no chart is drawn.
    EXPECT_TRUE(HistoricalVaRReportWriter::renderLossHistogram({5, 5}, {}, 560, 200).empty());
}

TEST(HistoricalVaRReport, FilesEscapeQuoteAndFailLoudly) {
    // Neither "a" nor "b" exists yet; the writer has to create the whole path.
    const fsys::path dir = scratch("files") / "a" / "b";
    HistoricalVaRReportOptions o;
    o.output_dir = dir.string();
    o.report_id = "R \"1\"";
    // The key is P\"k. Backslash and quote are each escaped in JSON, which gives P\\\"k.
    o.portfolio_key = "P\\\"k";
    o.trade_ids = {"T,1"};
    HistoricalScenarioPnL pnl;
    pnl.base_portfolio_value = 10;
    pnl.base_trade_values["T,1"] = 10;
    pnl.trade_scenario_pvs["T,1"] = {9, 11};
    pnl.scenario_pvs = {9, 11};
    pnl.dates_t = {"2025-01-02", "x\"y"};
    HistoricalVaRResults res;
    // The ranks in the Markdown file come from this count, not from the two scenarios supplied.
    res.num_scenarios = 250;
    res.var_by_level["0.95"]["1D"] = 1;
    res.var_by_level["0.99"]["1D"] = 2;
    HistoricalVaRRunConfig cfg;
    cfg.confidence_levels = {0.95, 0.99};
    cfg.market_data_directory = "C:\\data";
    HistoricalVaRReportWriter(o).generateReport(pnl, res, cfg);
    const std::string json = slurp(dir / (o.report_id + "_summary.json"));
    EXPECT_NE(json.find("\"report_id\": \"R \\\"1\\\"\""), std::string::npos);
    EXPECT_NE(json.find("\"portfolio_key\": \"P\\\\\\\"k\""), std::string::npos);
    EXPECT_NE(json.find("\"market_data_directory\": \"C:\\\\data\""), std::string::npos);
    const std::string csv = slurp(dir / (o.report_id + "_scenario_pnl.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "scenario_idx,date_t,date_t_minus_1,portfolio_pv,portfolio_loss,\"T,1_pv\",\"T,1_loss\"");
    // The second scenario has index 1. Its previous date was not supplied and stays empty, the
    // quote in the date is doubled, and the loss is 10 - 11 = -1.
    EXPECT_NE(csv.find("1,\"x\"\"y\",,11.000000,-1.000000"), std::string::npos);
    const std::string md = slurp(dir / (o.report_id + "_REPORT.md"));
    // (1 - 0.95) 250 = 12.50000000000001 and (1 - 0.99) 250 = 2.500000000000002 round to 13 and 3.
    EXPECT_NE(md.find("0.95 @ 1D：排序后第 13 大损失"), std::string::npos);
    EXPECT_NE(md.find("0.99 @ 1D：排序后第 3 大损失"), std::string::npos);

    // percentLabel() lets "abc" through, but generateReport() needs the level as a number and
    // passes the conversion error on to the caller.
    res.var_by_level["abc"]["1D"] = 3;
    try {
        HistoricalVaRReportWriter(o).generateReport(pnl, res, cfg);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stod argument");
    }
    // A directory standing where the file should be: the write fails and says where.
    res.var_by_level.erase("abc");
    fsys::create_directories(dir / (o.report_id + "_scenario_pnl.csv.d"));
    HistoricalVaRReportOptions blocked = o;
    blocked.report_id = "blocked";
    fsys::create_directories(dir / "blocked_summary.json");
    try {
        HistoricalVaRReportWriter(blocked).generateReport(pnl, res, cfg);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("blocked_summary.json"), std::string::npos) << e.what();
    }
    // The root goes, not just dir, which is two levels further down.
    fsys::remove_all(scratch("files"));
}

TEST(HistoricalVaRReport, ManyScenariosShowFiveHundredRowsAndANote) {
    const fsys::path dir = scratch("many");
    HistoricalVaRReportOptions o;
    o.output_dir = dir.string();
    o.report_id = "M";
    o.write_html = true;
    o.write_markdown = o.write_json = o.write_csv = false;
    HistoricalScenarioPnL pnl;
    // 501 is one more than the table shows, the smallest count that brings up the note.
    for (int i = 0; i < 501; ++i) pnl.scenario_pvs.push_back(i);
    HistoricalVaRReportWriter(o).generateReport(pnl, HistoricalVaRResults(), HistoricalVaRRunConfig());
    const std::string html = slurp(dir / "M_report.html");
    // Rows are counted from the scenario table onwards, leaving out anything before it. If the
    // marker is missing, substr() throws and the test fails.
    const std::string table = html.substr(html.find("<div class=\"sw\">"));
    EXPECT_EQ(countOf(table, "<tr><td class=\"n\">"), 500u);
    EXPECT_NE(table.find("（仅显示前500条，共501条）"), std::string::npos);
    // Empty scenario list: empty charts, no crash.
    HistoricalVaRReportWriter(o).generateReport(HistoricalScenarioPnL(), HistoricalVaRResults(),
                                                HistoricalVaRRunConfig());
    EXPECT_EQ(countOf(slurp(dir / "M_report.html"), "<svg"), 0u);
    fsys::remove_all(dir);
}

} // namespace HistoricalVaRReportTest
} // namespace
