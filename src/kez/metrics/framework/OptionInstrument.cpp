/*
 * Splits an option's price change since a previous state into delta, gamma, vega, theta and rho
 * terms plus a residual, one record per term. calculateAttributionMetrics hands over to
 * calculateGreeksAttribution when a previous state is set, and otherwise lays out an MTM record
 * and placeholder rows. greekPnlRecord supplies the labels with NaN as the value, and the figure
 * goes to Figures::add as a callable beside the record. The previous state is an argument of the
 * split, so the same code serves any horizon.
 */
#include "kez/metrics/framework/OptionInstrument.hpp"

#include "kez/metrics/framework/Figures.hpp"

#include <limits>

namespace kez {
namespace metrics {

void OptionInstrument::setHorizonPreviousState(const std::string& horizon, const OptionPreviousState& state) {
    // The empty name and "DAILY" are ignored without an error. The comparison is case-sensitive,
    // and a second state for the same horizon replaces the first.
    if (horizon.empty() || horizon == "DAILY") return;
    horizon_states_[horizon] = state;
}

// The horizon pointer has three cases: null for a record outside an explain, an empty text for an
// explain without a named horizon, and a name. "WEEKLY" turns "Delta PnL" into "Delta PnL
// (WEEKLY)" in the bucket BY_HORIZON:HORIZON:WEEKLY.
MetricResult OptionInstrument::greekPnlRecord(Metric metric, const std::string& description,
                                              const std::string& riskFactorId, const std::string& bucketValue,
                                              const std::string& riskClass, const std::string* horizon) const {
    MetricResult r;
    r.setMetric(metric);
    // Starting from NaN keeps a record that never receives its figure from reading as a PnL of
    // zero.
    r.value = std::numeric_limits<double>::quiet_NaN();
    r.description = description;
    r.unit_raw = "currency";
    r.currency = greeksPnlCurrency();
    r.bucket_spec = BucketSpec("TOTAL", "", bucketValue);
    r.risk_class = riskClass;
    // Written directly, not through setRiskFactor: the class comes from the caller, and the "OP_"
    // names carry no class prefix to take it from.
    r.risk_factor_id = riskFactorId;
    if (horizon) {
        // An explain record: its measure-currency value is its value.
        r.value_measure_ccy = std::numeric_limits<double>::quiet_NaN();
        if (!horizon->empty()) {
            r.description = description + " (" + *horizon + ")";
            // This replaces the bucket holding the underlying, so for a named horizon the
            // underlying of a delta, gamma or vega record shows only in its risk factor.
            r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", *horizon);
        }
    }
    return r;
}

std::vector<MetricResult> OptionInstrument::calculateAttributionMetrics() const {
    // The empty horizon is passed as a text, not as null, so these records count as explain
    // records.
    if (previous_state_.initialized) return calculateGreeksAttribution(previous_state_, "", getTimeDelta());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string U = getUnderlyingId();
    const std::string R = getRiskClass();
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.add(greekPnlRecord(Metric::MTM_PNL, "MTM PnL", "", "", R, nullptr), [&] {
        // Tested before the current Greeks are asked for, so a missing trade PV costs no pricing.
        // With a price of 12.5 and a trade PV of 10 the figure is 2.5.
        if (!trade_state_.has_trade_pv)
            return FigureValue(nan, MetricProvenance::PLACEHOLDER, "no trade PV: the MTM PnL is not computed");
        return FigureValue(getCurrentGreeks().price - trade_state_.trade_pv);
    });
    // Without a previous state there is no move to explain: the split's records are there, with no
    // figure, and say why (a stand-in number would reach every total they join).
    const struct {
        Metric metric;
        const char* description;
        std::string factor;
        std::string bucket;
    } rows[] = {
        {Metric::DELTA_PNL, "Delta PnL", "OP_DELTA_" + U, U},
        {Metric::GAMMA_PNL, "Gamma PnL", "OP_GAMMA_" + U, U},
        {Metric::VEGA_PNL, "Vega PnL", "OP_VEGA_" + U, U},
        {Metric::THETA_PNL, "Theta PnL", "OP_THETA", ""},
        {Metric::RHO_PNL, "Rho PnL", "OP_RHO", ""},
        {Metric::OPTION_RESIDUAL_PNL, "Option Residual PnL", "OP_RESIDUAL", ""},
    };
    const FigureValue noMove(nan, MetricProvenance::PLACEHOLDER, "no previous option state: no move to explain");
    for (const auto& row : rows)
        figures.add(greekPnlRecord(row.metric, row.description, row.factor, row.bucket, R, nullptr),
                    [&] { return noMove; });
    return out;
}

std::vector<MetricResult> OptionInstrument::calculateGreeksAttribution(const OptionPreviousState& previous,
                                                                       const std::string& horizon,
                                                                       double timeDelta) const {
    std::vector<MetricResult> out;
    // Unlike calculateAttributionMetrics, this gives an empty list and no placeholder rows when
    // there is no previous state.
    if (!previous.initialized) return out;
    const std::string U = getUnderlyingId();
    const std::string R = getRiskClass();
    // The sensitivities are those at the start of the move, not the current ones.
    const OptionGreeks& G0 = previous.greeks;
    // Each term reads the inputs it moves by; the residual reads them all and the current price.
    FigureInput dS([&] { return getCurrentSpot() - previous.spot; });
    // No scaling is applied, so the stored vega must be per the same unit as the volatilities; the
    // rate and rho below follow the same rule.
    FigureInput vega([&] { return (getCurrentVolatility() - previous.volatility) * G0.vega; });
    FigureInput rho([&] { return (getCurrentRate() - previous.rate) * G0.rho; });
    FigureInput theta([&] { return thetaPnl(previous, timeDelta); });
    const auto delta = [&] { return dS() * G0.delta; };
    // With a spot move of 2, a delta of 0.5 and a gamma of 0.1, the delta term is 1.0 and the
    // gamma term 0.5 x 0.1 x 2 x 2 = 0.2.
    const auto gamma = [&] { return 0.5 * G0.gamma * dS() * dS(); };

    Figures figures(out);
    figures.add(greekPnlRecord(Metric::DELTA_PNL, "Delta PnL", "OP_DELTA_" + U, U, R, &horizon), delta);
    figures.add(greekPnlRecord(Metric::GAMMA_PNL, "Gamma PnL", "OP_GAMMA_" + U, U, R, &horizon), gamma);
    figures.add(greekPnlRecord(Metric::VEGA_PNL, "Vega PnL", "OP_VEGA_" + U, U, R, &horizon), [&] { return vega(); });
    figures.add(greekPnlRecord(Metric::THETA_PNL, "Theta PnL", "OP_THETA", "", R, &horizon), [&] { return theta(); });
    figures.add(greekPnlRecord(Metric::RHO_PNL, "Rho PnL", "OP_RHO", "", R, &horizon), [&] { return rho(); });
    figures.add(greekPnlRecord(Metric::OPTION_RESIDUAL_PNL, "Option Residual PnL", "OP_RESIDUAL", "", R, &horizon),
                [&] {
                    // The residual closes the split: the five terms plus it give the price change,
                    // up to rounding. If they sum to 1.27 and the price rose by 1.5, it is 0.23. A
                    // new term must be added here as well or it is counted twice, and a NaN term
                    // makes the residual NaN.
                    const double explained = gamma() + delta() + vega() + theta() + rho();
                    return (getCurrentGreeks().price - previous.price) - explained;
                });
    // Named horizons skip this step and keep to the six records above.
    if (horizon.empty()) addUnifiedAttribution(figures);
    return out;
}

} // namespace metrics
} // namespace kez
