#include "kez/metrics/framework/OptionInstrument.hpp"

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

    const OptionGreeks greeks = getCurrentGreeks();
    const double P = greeks.price;
    const double S = P > 0.0 ? P : 10000.0;
    const std::string U = getUnderlyingId();
    const std::string R = getRiskClass();
    std::vector<MetricResult> out;
    out.push_back(makeGreekPnlRecord(Metric::MTM_PNL, trade_state_.has_trade_pv ? P - trade_state_.trade_pv : 0.0,
                                     "MTM PnL", "", "", R));
    // Without a previous state there is no move to explain: these records stand in for the Greek
    // split at fixed fractions of the price and say so.
    const std::string detail = "no previous option state: fixed fraction of the " +
                               std::string(P > 0.0 ? "option price" : "nominal scale 10000") +
                               ", not a Greeks attribution";
    const struct {
        Metric metric;
        double fraction;
        const char* description;
        std::string factor;
        std::string bucket;
    } rows[] = {
        {Metric::DELTA_PNL, 0.001, "Delta PnL", "OP_DELTA_" + U, U},
        {Metric::GAMMA_PNL, 0.0001, "Gamma PnL", "OP_GAMMA_" + U, U},
        {Metric::VEGA_PNL, 0.0005, "Vega PnL", "OP_VEGA_" + U, U},
        {Metric::THETA_PNL, 0.0001, "Theta PnL", "OP_THETA", ""},
        {Metric::RHO_PNL, 0.0001, "Rho PnL", "OP_RHO", ""},
        {Metric::OPTION_RESIDUAL_PNL, 0.0001, "Option Residual PnL", "OP_RESIDUAL", ""},
    };
    for (const auto& row : rows) {
        out.push_back(makeGreekPnlRecord(row.metric, S * row.fraction, row.description, row.factor, row.bucket, R));
        out.back().provenance = MetricProvenance::PLACEHOLDER;
        out.back().provenance_detail = detail;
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
    const double theta = timeDelta * G0.theta;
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
