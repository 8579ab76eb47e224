#pragma once

#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

struct HistoricalVaRReportOptions {
    std::string output_dir; // created level by level when missing
    std::string report_id;  // first part of every file name; no separators, "..", or control characters
    std::string valuation_date;
    std::string portfolio_key;
    bool single_trade_mode = false;
    std::vector<std::string> trade_ids;
    bool write_markdown = true;
    bool write_json = true;
    bool write_csv = true;
    bool write_html = false;
    bool per_trade_breakdown = true;
};

struct HistoricalScenarioPnL {
    double base_portfolio_value = 0.0;
    std::map<std::string, double> base_trade_values;
    std::vector<double> scenario_pvs;
    std::map<std::string, std::vector<double>> trade_scenario_pvs;
    std::vector<double> losses;
    std::map<std::string, std::vector<double>> trade_losses;
    std::vector<std::string> dates_t;
    std::vector<std::string> dates_t_minus_1;
    double mean = 0.0, stddev = 0.0, min = 0.0, max = 0.0;
    double p5 = 0.0, p25 = 0.0, p50 = 0.0, p75 = 0.0, p95 = 0.0;
};

// level key ("0.95") -> horizon ("1D") -> value
using HistoricalVaRLevelMap = std::map<std::string, std::map<std::string, double>>;

struct HistoricalVaRResults {
    HistoricalVaRLevelMap var_by_level;
    HistoricalVaRLevelMap es_by_level;
    std::map<std::string, HistoricalVaRLevelMap> trade_var;
    std::map<std::string, HistoricalVaRLevelMap> trade_es;
    int num_scenarios = 0;
};

struct HistoricalVaRRunConfig {
    int lookback_days = 250;
    bool trading_days_only = true;
    std::string calendar;
    std::vector<double> confidence_levels;
    std::vector<std::string> horizons;
    std::string market_data_directory;
    int delta_horizon_days = 1;
};

struct TradeVaRBreakdown {
    std::string trade_id;
    double base_pv = 0.0;
    double var_95_1d = 0.0;
    double var_99_1d = 0.0;
    double es_95_1d = 0.0;
    double es_99_1d = 0.0;
};

struct VaRMarker {
    std::string label;
    double value = 0.0;
};

// One-day VaR and ES of every trade with scenario values, at 95% and 99% of the given levels; a
// level outside (0, 1] throws std::invalid_argument naming `confidence`.
std::vector<TradeVaRBreakdown> computeTradeVaRBreakdown(const HistoricalScenarioPnL& pnl,
                                                        const std::vector<double>& confidenceLevels);

// The audit trail of a historical-simulation VaR run: a Markdown report, a JSON summary, a CSV of
// scenario P&L and an HTML page, each "<output_dir>/<report_id><suffix>". A file that cannot be
// opened or written fails the call naming its path: a missing or partial report never passes for
// a written one.
class HistoricalVaRReportWriter {
public:
    // Refuses a report id that could leave the output directory or is not a plain file-name part.
    explicit HistoricalVaRReportWriter(const HistoricalVaRReportOptions& options);

    void generateReport(const HistoricalScenarioPnL& pnl, const HistoricalVaRResults& results,
                        const HistoricalVaRRunConfig& config) const;
    void writeMarkdownReport(const HistoricalScenarioPnL& pnl, const HistoricalVaRResults& results,
                             const HistoricalVaRRunConfig& config) const;
    void writeSummaryJson(const HistoricalScenarioPnL& pnl, const HistoricalVaRResults& results,
                          const HistoricalVaRRunConfig& config, const std::vector<TradeVaRBreakdown>& breakdown) const;
    void writeScenarioPnlCsv(const HistoricalScenarioPnL& pnl) const;
    void writeHtmlReport(const HistoricalScenarioPnL& pnl, const HistoricalVaRResults& results,
                         const HistoricalVaRRunConfig& config, const std::vector<TradeVaRBreakdown>& breakdown) const;
    void makeOutputDirectories() const;
    std::string reportPath(const std::string& suffix) const;

    // "null" for NaN and infinities, else fixed-point with the given decimals.
    static std::string formatJsonNumber(double value, int decimals);
    static std::string escapeHtml(const std::string& text);
    static std::string formatGroupedNumber(double value, int decimals);
    // The level key times 100, its integer part and "%"; the key itself when it is no number.
    static std::string percentLabel(const std::string& levelKey);
    // NaN losses are left out of both charts.
    static std::string renderLossHistogram(const std::vector<double>& losses, const std::vector<VaRMarker>& markers,
                                           int width, int height);
    static std::string renderSortedLossCurve(const std::vector<double>& losses,
                                             const std::vector<VaRMarker>& markers, int width, int height);

    const HistoricalVaRReportOptions& options() const { return options_; }

private:
    void writeFile(const std::string& suffix, const std::string& content) const;

    HistoricalVaRReportOptions options_;
};

} // namespace metrics
} // namespace kez
