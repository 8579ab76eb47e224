/*
 * Measures one position's VaR and ES by historical simulation: it values the position on the base
 * market, revalues it on that market moved by each historical change, and takes base less scenario
 * value as the loss. Scenarios that cannot be priced are left out and counted, and the rest feed
 * the quantile and tail mean for each confidence level. Failures during the calculation are turned
 * into text in the result's error, next to a diagnostic string that grows as the run proceeds. The
 * parsing helpers fall back to defaults, and the audit report is written only when an output
 * directory is set.
 */
#include "kez/metrics/risk/TradeHistoricalVaR.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <set>

#include "kez/marketdata/HistoricalVaRMarketInputs.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/HistoricalVaRReportWriter.hpp"

namespace kez {
namespace metrics {

namespace trade_historical_var {

// Gives six decimals, as in 0.95 to "0.950000"; historicalVaRLevelKey relies on that form when it
// trims zeros.
std::string fixed6(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Linear interpolation over the sorted losses counted from 0.
double sortedQuantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    // The input must be sorted ascending and q lie in 0 to 1. For five losses and q = 0.95, p is 4
    // x 0.95 = 3.8, so the result is 0.2 of sorted[3] plus 0.8 of sorted[4]. At q = 1 there is no
    // next element and the last one stands in for it. VaR itself does not interpolate; see
    // historicalVaRFromLosses.
    const double p = static_cast<double>(sorted.size() - 1) * q;
    const std::size_t j = static_cast<std::size_t>(p);
    const double f = p - static_cast<double>(j);
    const double next = j + 1 < sorted.size() ? sorted[j + 1] : sorted[j];
    return (1.0 - f) * sorted[j] + f * next;
}

// The identifiers among `required` that no record of the history and no base price names (a fund
// code may be quoted with its "FC_" prefix). A position none of whose identifiers the history holds
// never moves, so its losses of 0 say nothing about its risk.
std::vector<std::string> identifiersWithoutHistory(const std::vector<std::string>& required,
                                                   const HistoricalVaRMarketInputs& inputs) {
    std::set<std::string> known;
    for (const auto* prices : {&inputs.base_snapshot.equity_prices_, &inputs.base_snapshot.commodity_prices_,
                               &inputs.base_snapshot.fx_spots_})
        for (const auto& entry : *prices) known.insert(entry.first);
    for (const auto& entry : inputs.base_snapshot.fund_quotes_) known.insert(entry.first);
    for (const RiskFactorDelta& delta : inputs.deltas) {
        // Missing prices count as known: the history does name such an instrument, it just lacks a
        // price on a given day.
        for (const auto* returns : {&delta.spot_returns, &delta.fx_spot_returns, &delta.missing_prices})
            for (const SpotReturn& r : *returns) known.insert(r.id);
        for (const auto* curves :
             {&delta.rate_curves, &delta.credit_curves, &delta.fx_vol_surfaces, &delta.forward_curves})
            for (const CurveDelta& c : *curves) known.insert(c.curve_id.str());
    }
    std::vector<std::string> missing;
    for (const std::string& id : required) {
        if (id.empty()) continue;
        const bool prefixed = id.rfind("FC_", 0) == 0;
        // One known identifier is enough to return an empty list, so the result holds either all
        // the non-empty identifiers or none. The prefix is tried both ways: "123" matches a
        // recorded "FC_123", and "FC_123" matches a recorded "123".
        if (known.count(id) || known.count("FC_" + id) || (prefixed && known.count(id.substr(3)))) return {};
        missing.push_back(id);
    }
    return missing;
}

// The result of a calculation that has no figure: every VaR and ES NaN, the reason in `error`.
TradeHistoricalVaRResult noFigures(TradeHistoricalVaRResult result, const TradeHistoricalVaRSettings& settings,
                                   const std::string& reason) {
    // The result comes in by value and goes out again, so the diagnostic gathered so far survives.
    // The maps get the same keys as a successful run, and a reader who looks up a level and
    // horizon finds NaN there instead of no entry.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    result.var_95_1d = result.var_99_1d = result.es_95_1d = result.es_99_1d = nan;
    for (const auto& horizon : settings.horizons)
        for (double level : settings.confidence_levels) {
            result.var_map[historicalVaRLevelKey(level)][horizon] = nan;
            result.es_map[historicalVaRLevelKey(level)][horizon] = nan;
        }
    result.error = reason;
    return result;
}

// Why losses that are all 0 measure nothing, or "" when the history holds what the position reads:
// nothing it reads moved on any day, and a VaR of 0 would report a risk nobody measured.
std::string noHistoryReason(const IUnifiedRepricing& position, const HistoricalVaRMarketInputs& inputs) {
    // An empty list can also mean that the position names no identifiers; no reason is given then,
    // and the zero losses stand.
    const std::vector<std::string> missing = identifiersWithoutHistory(position.getRequiredMarketDataIDs(), inputs);
    if (missing.empty()) return {};
    std::string names;
    for (const std::string& id : missing) names += (names.empty() ? "'" : ", '") + id + "'";
    return "No history of " + names + ": every scenario left the position " + position.getAssetID() +
           " at its base value, so its VaR and ES are unknown";
}

} // namespace trade_historical_var

// 0.95 becomes "0.950000" and then "0.95"; 1.0 becomes "1.000000", then "1." and finally "1".
// Levels that agree to six decimals share one key, and so one entry in the result maps.
std::string historicalVaRLevelKey(double level) {
    std::string text = trade_historical_var::fixed6(level);
    const auto last = text.find_last_not_of('0');
    text.erase(last + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Losses are positive when money is lost, and their order does not matter because a copy is
// sorted. Both outputs are floored at 0, and an empty list gives 0 for both, so a caller that must
// tell "no data" from "no risk" has to check for emptiness first.
void historicalVaRFromLosses(const std::vector<double>& losses, double level, double& var, double& es) {
    checkedConfidence(level, level);
    var = 0.0;
    es = 0.0;
    const std::size_t n = losses.size();
    if (n == 0) return;
    std::vector<double> sorted = losses;
    std::sort(sorted.begin(), sorted.end());
    // ceil(n c) with a tolerance: n c that is a whole number up to rounding (100 x 0.95 is
    // 95.00000000000001 in binary) must not move to the next loss.
    const double position = std::ceil(static_cast<double>(n) * level - 1e-9);
    // Starts at the largest loss, so a position outside 1 to n still gives a valid index. For 250
    // losses at 0.99, n x level is 247.5, the position is 248 and the threshold is sorted[247],
    // the third largest.
    std::size_t i = n;
    if (position >= 1.0 && position <= static_cast<double>(n))
        i = static_cast<std::size_t>(position);
    const double threshold = sorted[i - 1];
    var = std::max(threshold, 0.0);
    double sum = 0.0;
    std::size_t count = 0;
    // The tail is picked with the raw threshold, not the floored VaR. With a threshold of -2 and a
    // tail of -2 and 5 the mean is 1.5; comparing with 0 instead would drop the -2 and give 5.
    // Losses equal to the threshold all count, so ties can widen the tail, and count is at least
    // 1.
    for (double loss : losses)
        if (loss >= threshold) {
            sum += loss;
            ++count;
        }
    es = std::max(0.0, count > 0 ? sum / static_cast<double>(count) : 0.0);
}

std::vector<double> parseHistoricalVaRLevels(const std::string& json) {
    std::vector<double> levels;
    // Called with exceptions off: malformed text gives a discarded value, which leads to the
    // default levels.
    const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_discarded() && value.is_array())
        for (const auto& element : value) {
            // Reading stops at the first element that is not a number, and what came before is
            // kept: [0.9, "x", 0.99] gives just 0.9, while ["x"] gives the defaults.
            if (!element.is_number()) break;
            // The one confidence rule: 99 meant as 99 % would read as the largest loss.
            levels.push_back(checkedConfidence(element.get<double>(), element.get<double>()));
        }
    if (levels.empty()) levels = {0.95, 0.99};
    return levels;
}

// Follows the same rules as the levels: bad JSON, a value that is not an array or a first element
// that is not a string gives "1D", and a later non-string ends the list.
std::vector<std::string> parseHistoricalVaRHorizons(const std::string& json) {
    std::vector<std::string> horizons;
    const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_discarded() && value.is_array())
        for (const auto& element : value) {
            if (!element.is_string()) break;
            horizons.push_back(element.get<std::string>());
        }
    if (horizons.empty()) horizons = {"1D"};
    return horizons;
}

namespace {

// The audit files of one trade's run: every horizon's figures with the loss distribution's
// quantiles. Writing them changes none of the figures.
void writeTradeHistoricalVaRAudit(const IUnifiedRepricing& position, const HistoricalVaRMarketInputs& inputs,
                                  const TradeHistoricalVaRSettings& settings, HistoricalScenarioPnL& pnl,
                                  const HistoricalVaRResults& figures) {
    // Sorts a copy, because pnl.losses must stay in step with the dates and scenario values stored
    // beside it. Losses ascend, so p5 lies among the best days and p95 among the worst.
    std::vector<double> sorted = pnl.losses;
    std::sort(sorted.begin(), sorted.end());
    pnl.p5 = trade_historical_var::sortedQuantile(sorted, 0.05);
    pnl.p25 = trade_historical_var::sortedQuantile(sorted, 0.25);
    pnl.p50 = trade_historical_var::sortedQuantile(sorted, 0.50);
    pnl.p75 = trade_historical_var::sortedQuantile(sorted, 0.75);
    pnl.p95 = trade_historical_var::sortedQuantile(sorted, 0.95);
    HistoricalVaRReportOptions options;
    options.output_dir = settings.audit_output_dir;
    options.report_id = settings.audit_report_id;
    // Without a given id, the valuation date and the current time in milliseconds make one, which
    // keeps runs at different moments apart.
    if (options.report_id.empty()) {
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        options.report_id = "HSVARA_" + inputs.valuation_date + "_" + std::to_string(now);
    }
    options.valuation_date = inputs.valuation_date;
    options.portfolio_key = position.getAssetID();
    options.single_trade_mode = true;
    options.trade_ids = {options.portfolio_key};
    options.write_markdown = true;
    options.write_json = true;
    options.write_csv = true;
    options.write_html = false;
    options.per_trade_breakdown = true;
    HistoricalVaRRunConfig config;
    config.lookback_days = settings.lookback_days;
    config.delta_horizon_days = settings.delta_horizon_days;
    config.confidence_levels = settings.confidence_levels;
    config.horizons = settings.horizons;
    config.market_data_directory = inputs.root;
    config.calendar = settings.calendar_code;
    HistoricalVaRReportWriter(options).generateReport(pnl, figures, config);
}

// The instruments of a scenario whose move is unknown (no price on either date, nor within the
// stale limit before it), as a failure's note; empty when there are none.
std::string unknownPricesNote(const RiskFactorDelta& delta) {
    std::string unknown;
    for (const SpotReturn& missing : delta.missing_prices) unknown += (unknown.empty() ? "" : ", ") + missing.id;
    if (unknown.empty()) return unknown;
    return " (no price of " + unknown + " on " + delta.previous_date + " or " + delta.current_date +
           ", nor within the stale limit before)";
}

} // namespace

// Exceptions raised in the body do not reach the caller; their text ends up in error. Callers must
// look at error before using a figure, since a run can stop before the maps are filled.
TradeHistoricalVaRResult calculateTradeHistoricalVaR(const IUnifiedRepricing* position, const std::string& root,
                                                     const std::string& valuationDate,
                                                     const TradeHistoricalVaRSettings& settings) {
    using trade_historical_var::fixed6;
    TradeHistoricalVaRResult result;
    try {
        if (position == nullptr) throw std::runtime_error("instrument_ptr is null");
        HistoricalVaRMarketSettings market;
        market.root = root;
        market.valuation_date = valuationDate;
        market.calendar_code = settings.calendar_code;
        market.delta_horizon_days = settings.delta_horizon_days;
        market.lookback_days = settings.lookback_days;
        // The loader is given num_scenarios to write to; once the scenarios have been priced, the
        // number of losses replaces it.
        const HistoricalVaRMarketInputs inputs = loadHistoricalVaRMarketInputs(market, &result.num_scenarios);

        const std::size_t records = inputs.deltas.size();
        result.diagnostic = "base_snapshot: equity=" + std::to_string(inputs.base_snapshot.equity_prices_.size()) +
                            " commodity=" + std::to_string(inputs.base_snapshot.commodity_prices_.size()) +
                            " fx=" + std::to_string(inputs.base_snapshot.fx_spots_.size()) +
                            " scenarios=" + std::to_string(records);
        double base = 0.0;
        std::string baseFailure;
        // The base value has its own handler so that a failure here returns NaN for each requested
        // level and horizon, which the outer handlers do not do.
        try {
            base = position->reprice(inputs.base_scenario);
            if (!std::isfinite(base)) baseFailure = "reprice gave a non-finite value";
        } catch (...) {
            baseFailure = currentExceptionText();
            result.diagnostic += "; base_pv_err=" + baseFailure;
        }
        if (!baseFailure.empty()) {
            // Every loss is measured from the base value: without one there is no figure, and a
            // base of 0 would turn each scenario value into a loss.
            return trade_historical_var::noFigures(std::move(result), settings,
                                                   "Base repricing failed: " + baseFailure);
        }
        result.diagnostic += "; base_pv=" + fixed6(base);

        HistoricalScenarioPnL pnl;
        pnl.base_portfolio_value = base;
        std::size_t fast = 0, full = 0, failed = 0, substituted = 0, pricesFilled = 0;
        std::string firstFailure, firstFill;
        for (std::size_t i = 0; i < records; ++i) {
            // Declared inside the loop so that one scenario's path and substitutions cannot carry
            // over into the next.
            bool fastPath = false;
            HistoricalScenarioBuildReport report;
            double value = 0.0;
            const RiskFactorDelta& delta = inputs.deltas[i];
            // Filled prices are counted before the pricing attempt and so include scenarios that
            // fail, while substituted keys are added only for those that succeed.
            pricesFilled += delta.filled_prices.size();
            if (firstFill.empty() && !delta.filled_prices.empty()) firstFill = delta.filled_prices.front();
            try {
                const UnifiedMarketScenario scenario = buildHistoricalVaRScenario(inputs, i, &fastPath, &report);
                value = position->reprice(scenario);
                // Throwing sends a NaN or infinite value down the same path as a failed repricing;
                // stored as a loss, it would spoil the sort and the sums.
                if (!std::isfinite(value)) throw std::runtime_error("reprice gave a non-finite value");
            } catch (...) {
                // A scenario that cannot be priced has no loss: counting it as 0 would pull VaR
                // towards 0 exactly when the position is hard to price.
                if (firstFailure.empty())
                    firstFailure = delta.current_date + ": " + currentExceptionText() + unknownPricesNote(delta);
                ++failed;
                continue;
            }
            (fastPath ? fast : full) += 1;
            substituted += report.substituted_keys.size();
            // These four lists grow together and only after a success, so one index means the same
            // day in each of them. After a failure that index no longer matches the one in
            // inputs.deltas. A base of 100 and a value of 97 store a loss of 3; a gain is stored
            // as a negative loss.
            pnl.scenario_pvs.push_back(value);
            pnl.losses.push_back(base - value);
            pnl.dates_t.push_back(inputs.deltas[i].current_date);
            pnl.dates_t_minus_1.push_back(inputs.deltas[i].previous_date);
        }
        result.num_scenarios = static_cast<std::int32_t>(pnl.losses.size());
        result.diagnostic += "; fast=" + std::to_string(fast) + " slow=" + std::to_string(full) +
                             " failed=" + std::to_string(failed) + " substituted=" + std::to_string(substituted) +
                             " prices_filled=" + std::to_string(pricesFilled);
        if (!firstFill.empty()) result.diagnostic += "; first_price_fill=" + firstFill;
        if (!firstFailure.empty()) result.diagnostic += "; first_failure=" + firstFailure;

        const auto& losses = pnl.losses;
        const std::size_t n = losses.size();
        if (n > 0) {
            double sum = 0.0, squares = 0.0, absolute = 0.0;
            // Seeded from the first loss: starting at 0 would report a minimum of 0 for a history
            // in which every loss is positive.
            pnl.min = losses.front();
            pnl.max = losses.front();
            for (double loss : losses) {
                sum += loss;
                squares += loss * loss;
                absolute += std::fabs(loss);
                pnl.min = std::min(pnl.min, loss);
                pnl.max = std::max(pnl.max, loss);
            }
            pnl.mean = sum / static_cast<double>(n);
            // Divides by n, not n - 1: losses 1, 2 and 3 give 14/3 - 4 = 0.667 and a deviation of
            // 0.816. Rounding can push the difference slightly below 0 when the losses are nearly
            // equal, and the floor keeps the square root from giving NaN.
            pnl.stddev = std::sqrt(std::max(0.0, squares / static_cast<double>(n) - pnl.mean * pnl.mean));
            result.diagnostic += "; loss[min=" + fixed6(pnl.min) + ",max=" + fixed6(pnl.max) +
                                 ",mean=" + fixed6(pnl.mean) + ",std=" + fixed6(pnl.stddev) + "]";
            result.diagnostic += "; loss_samples=[";
            for (std::size_t i = 0; i < std::min<std::size_t>(n, 3); ++i)
                result.diagnostic += (i > 0 ? "," : "") + fixed6(losses[i]);
            result.diagnostic += "]";
            // Tests the sum of absolute losses, because gains and losses of 5 and -5 would cancel
            // in the plain sum. Zero losses are accepted as a real result only if the history
            // holds something that the position reads.
            if (absolute < 1e-12) {
                const std::string unknown = trade_historical_var::noHistoryReason(*position, inputs);
                if (!unknown.empty()) return trade_historical_var::noFigures(std::move(result), settings, unknown);
                result.diagnostic += "; all losses=0: the history of what the position reads did not move";
            }
            const std::string days = std::to_string(settings.delta_horizon_days);
            result.diagnostic += "; delta_horizon=" + days + "D: the VaR and ES of every horizon are those of the " +
                                 days + "-business-day changes";
        } else {
            // Caught by the handler at the end of this function, so the caller sees this text in
            // error along with the diagnostic built so far.
            throw std::runtime_error("No scenario could be priced (failed=" + std::to_string(failed) +
                                     (firstFailure.empty() ? std::string() : "; first: " + firstFailure) + ")");
        }
        result.error.clear();

        HistoricalVaRResults figures;
        figures.num_scenarios = static_cast<int>(n);
        const bool audit = !settings.audit_output_dir.empty();
        for (const auto& horizon : settings.horizons) {
            for (double level : settings.confidence_levels) {
                double var = 0.0, es = 0.0;
                // The horizon does not enter the calculation: "1D" and "10D" receive the same
                // numbers, with no scaling by time. The length of the move is set by
                // delta_horizon_days when the history is loaded.
                historicalVaRFromLosses(losses, level, var, es);
                const std::string key = historicalVaRLevelKey(level);
                result.var_map[key][horizon] = var;
                result.es_map[key][horizon] = es;
                figures.var_by_level[key][horizon] = var;
                figures.es_by_level[key][horizon] = es;
                // The four fixed fields are filled only when the settings ask for the "1D" horizon
                // with these levels; otherwise they keep their initial values. The tolerance
                // accepts a level that differs from 0.95 or 0.99 by rounding alone.
                if (horizon == "1D") {
                    if (std::fabs(level - 0.95) < 1e-9) {
                        result.var_95_1d = var;
                        result.es_95_1d = es;
                    }
                    if (std::fabs(level - 0.99) < 1e-9) {
                        result.var_99_1d = var;
                        result.es_99_1d = es;
                    }
                }
            }
        }
        // Runs after all figures have been stored, so an exception from the report sets error but
        // leaves the VaR and ES in the result.
        if (audit) writeTradeHistoricalVaRAudit(*position, inputs, settings, pnl, figures);
    } catch (const std::exception& e) {
        result.error = e.what();
    } catch (...) {
        result.error = "Unknown error in MTradeHistoricalVaR::calculate";
    }
    return result;
}

} // namespace metrics
} // namespace kez
