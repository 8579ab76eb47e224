#include "kez/metrics/framework/OptionInstrument.hpp"

#include <limits>

namespace kez {
namespace metrics {

void OptionInstrument::setHorizonPreviousState(const std::string& horizon, const OptionPreviousState& state) {
    if (horizon.empty() || horizon == "DAILY") return;
    horizon_states_[horizon] = state;
}

MetricResult OptionInstrument::makeGreekPnlRecord(Metric metric, double value, const std::string& description,
                                                  const std::string& riskFactorId, const std::string& bucketValue,
                                                  const std::string& riskClass) const {
    MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.description = description;
    r.unit_raw = "currency";
    r.currency = greeksPnlCurrency();
    r.bucket_spec = BucketSpec("TOTAL", "", bucketValue);
    r.risk_class = riskClass;
    r.risk_factor_id = riskFactorId;
    return r;
}

void OptionInstrument::appendGreekPnlRecord(const std::string& horizon, const std::string& riskClass,
                                            std::vector<MetricResult>& output, Metric metric, double value,
                                            const std::string& description, const std::string& riskFactorId,
                                            const std::string& bucketValue) const {
    MetricResult r = makeGreekPnlRecord(metric, value, description, riskFactorId, bucketValue, riskClass);
    if (!horizon.empty()) {
        r.description = description + " (" + horizon + ")";
        r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", horizon);
    }
    r.value_measure_ccy = value;
    output.push_back(std::move(r));
}

std::vector<MetricResult> OptionInstrument::calculateAttributionMetrics() const {
    if (previous_state_.initialized) return calculateGreeksAttribution(previous_state_, "", getTimeDelta());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string U = getUnderlyingId();
    const std::string R = getRiskClass();
    std::vector<MetricResult> out;
    if (trade_state_.has_trade_pv) {
        out.push_back(makeGreekPnlRecord(Metric::MTM_PNL, getCurrentGreeks().price - trade_state_.trade_pv, "MTM PnL",
                                         "", "", R));
    } else {
        out.push_back(makeGreekPnlRecord(Metric::MTM_PNL, nan, "MTM PnL", "", "", R));
        out.back().provenance = MetricProvenance::PLACEHOLDER;
        out.back().provenance_detail = "no trade PV: the MTM PnL is not computed";
    }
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
    for (const auto& row : rows) {
        out.push_back(makeGreekPnlRecord(row.metric, nan, row.description, row.factor, row.bucket, R));
        out.back().provenance = MetricProvenance::PLACEHOLDER;
        out.back().provenance_detail = "no previous option state: no move to explain";
    }
    return out;
}

std::vector<MetricResult> OptionInstrument::calculateGreeksAttribution(const OptionPreviousState& previous,
                                                                       const std::string& horizon,
                                                                       double timeDelta) const {
    std::vector<MetricResult> out;
    if (!previous.initialized) return out;
    const double S1 = getCurrentSpot();
    const double sigma1 = getCurrentVolatility();
    const double r1 = getCurrentRate();
    const OptionGreeks G1 = getCurrentGreeks();
    const std::string U = getUnderlyingId();
    const std::string R = getRiskClass();
    const double dS = S1 - previous.spot;
    const OptionGreeks& G0 = previous.greeks;

    const double delta = dS * G0.delta;
    const double gamma = 0.5 * G0.gamma * dS * dS;
    const double vega = (sigma1 - previous.volatility) * G0.vega;
    const double theta = thetaPnl(previous, timeDelta);
    const double rho = (r1 - previous.rate) * G0.rho;
    const double residual = (G1.price - previous.price) - (gamma + delta + vega + theta + rho);

    appendGreekPnlRecord(horizon, R, out, Metric::DELTA_PNL, delta, "Delta PnL", "OP_DELTA_" + U, U);
    appendGreekPnlRecord(horizon, R, out, Metric::GAMMA_PNL, gamma, "Gamma PnL", "OP_GAMMA_" + U, U);
    appendGreekPnlRecord(horizon, R, out, Metric::VEGA_PNL, vega, "Vega PnL", "OP_VEGA_" + U, U);
    appendGreekPnlRecord(horizon, R, out, Metric::THETA_PNL, theta, "Theta PnL", "OP_THETA", "");
    appendGreekPnlRecord(horizon, R, out, Metric::RHO_PNL, rho, "Rho PnL", "OP_RHO", "");
    appendGreekPnlRecord(horizon, R, out, Metric::OPTION_RESIDUAL_PNL, residual, "Option Residual PnL", "OP_RESIDUAL",
                         "");
    if (horizon.empty()) {
        std::vector<MetricResult> unified = calculateUnifiedAttributionMetrics();
        out.insert(out.end(), unified.begin(), unified.end());
    }
    return out;
}

} // namespace metrics
} // namespace kez
