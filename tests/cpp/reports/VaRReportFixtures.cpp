// Writes fixture historical-VaR reports into the directory given as the only argument:
//   chart_*   base 1000, PVs 1050 997 953 880 850, VaR 120 at 0.95 / 1D (HTML page and files)
//   trades_*  two trades, 250 scenarios, texts that need escaping and quoting
//   many_*    501 scenarios (the table shows 500 and a note)
//   empty_*   no scenarios at all
#include "kez/metrics/risk/HistoricalVaRReportWriter.hpp"

#include <cmath>
#include <exception>
#include <iostream>
#include <string>

using namespace kez::metrics;

namespace {

// Settings shared by the reports. The portfolio key carries a comma, quotes and a bar, so it needs
// quoting in a delimited file and escaping elsewhere.
HistoricalVaRReportOptions optionsFor(const std::string& dir, const std::string& id) {
    HistoricalVaRReportOptions o;
    o.output_dir = dir;
    o.report_id = id;
    o.valuation_date = "2025-06-30";
    o.portfolio_key = "PORT,\"A\"|x";
    o.write_html = true;
    return o;
}

} // namespace

// Builds the results by hand, with no VaR calculation, and passes them to the writer in the order
// chart, trades, many, empty. An exception skips the reports still to come. Exit codes: 0 done, 1
// exception, 2 wrong argument count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: var_report_fixtures <output directory>\n";
        return 2;
    }
    const std::string dir = argv[1];
    try {
        // One configuration serves all four reports. It asks for 0.95 and 0.99, while some results
        // below fill only 0.95, so the writer also meets levels without a figure.
        HistoricalVaRRunConfig cfg;
        cfg.confidence_levels = {0.95, 0.99};
        cfg.horizons = {"1D"};
        cfg.calendar = "CNY";
        cfg.market_data_directory = "C:\\md\\\"hist\"";

        {
            HistoricalScenarioPnL pnl;
            pnl.base_portfolio_value = 1000;
            pnl.scenario_pvs = {1050, 997, 953, 880, 850};
            // A loss is base minus scenario value, positive when money is lost: -50, 3, 47, 120,
            // 150. The VaR of 120 and ES of 150 set below are the two largest.
            for (double pv : pnl.scenario_pvs) pnl.losses.push_back(1000 - pv);
            HistoricalVaRResults res;
            res.var_by_level["0.95"]["1D"] = 120;
            res.es_by_level["0.95"]["1D"] = 150;
            res.num_scenarios = 5;
            // The id holds markup characters and a quote, which the HTML page has to escape.
            HistoricalVaRReportOptions o = optionsFor(dir, "chart_<b>&\"x");
            o.trade_ids = {"T1"};
            HistoricalVaRReportWriter(o).generateReport(pnl, res, cfg);
        }
        {
            HistoricalScenarioPnL pnl;
            pnl.base_portfolio_value = 300;
            pnl.base_trade_values = {{"T,1", 100}, {"T\"2", 200}};
            for (int i = 0; i < 250; ++i) {
                // Smooth waves, not random draws, so each run gives the same figures: a stays
                // within 90 to 110 and b within 185 to 215.
                const double a = 100 + 10 * std::sin(i * 0.37), b = 200 + 15 * std::cos(i * 0.11);
                pnl.trade_scenario_pvs["T,1"].push_back(a);
                pnl.trade_scenario_pvs["T\"2"].push_back(b);
                pnl.trade_losses["T,1"].push_back(100 - a);
                pnl.trade_losses["T\"2"].push_back(200 - b);
                pnl.scenario_pvs.push_back(a + b);
                // Equals the sum of the two trade losses, as the base of 300 is 100 + 200; keep
                // the three bases in step.
                pnl.losses.push_back(300 - a - b);
                pnl.dates_t.push_back("2024-" + std::to_string(1 + i % 12) + "-01");
                // Odd scenarios get a text with a comma and quotes in place of a date.
                pnl.dates_t_minus_1.push_back(i % 2 ? "d,\"q\"" : "2023-12-31");
            }
            HistoricalVaRResults res;
            res.num_scenarios = 250;
            res.var_by_level["0.95"]["1D"] = 20;
            res.var_by_level["0.99"]["1D"] = 30;
            res.es_by_level["0.95"]["1D"] = 25;
            // Only the first trade gets a VaR, and the 0.99 ES is left out above, so this report
            // has gaps by trade and by level.
            res.trade_var["T,1"]["0.95"]["1D"] = 9;
            HistoricalVaRReportOptions o = optionsFor(dir, "trades");
            o.trade_ids = {"T,1", "T\"2"};
            HistoricalVaRReportWriter(o).generateReport(pnl, res, cfg);
        }
        {
            HistoricalScenarioPnL pnl;
            pnl.base_portfolio_value = 0;
            // Values run from -250 to 250 around a base of zero, one scenario past the 500 shown.
            // Losses, dates and trades stay empty.
            for (int i = 0; i < 501; ++i) pnl.scenario_pvs.push_back(i - 250.0);
            HistoricalVaRResults res;
            res.num_scenarios = 501;
            res.var_by_level["0.95"]["1D"] = 200;
            HistoricalVaRReportWriter(optionsFor(dir, "many")).generateReport(pnl, res, cfg);
        }
        // Default-constructed inputs: no scenarios and no VaR entries, only the configuration and
        // options are filled.
        HistoricalVaRReportWriter(optionsFor(dir, "empty"))
            .generateReport(HistoricalScenarioPnL(), HistoricalVaRResults(), cfg);
    } catch (const std::exception& e) {
        std::cerr << "var_report_fixtures: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
