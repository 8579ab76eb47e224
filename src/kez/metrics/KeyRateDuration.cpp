/*
 * Measures how sensitive a rate instrument's price is to each pillar of its curve. The instrument
 * supplies the curve, the tenors and the pricing; each tenor is bumped both ways on a private
 * copy, and the central difference becomes one record.
 */
#include "kez/metrics/KeyRateDuration.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/Instrument.hpp"
#include "kez/time/Period.hpp"

#include <cmath>

namespace kez {
namespace metrics {

std::vector<MetricResult> calculateKeyRateDurationMetrics(const RateInstrument* instrument, double bump) {
    std::vector<MetricResult> out;
    // The bump is a divisor below, so zero and non-finite sizes stop here.
    if (instrument == nullptr || !std::isfinite(bump) || bump == 0.0) return out;
    const boost::shared_ptr<YieldCurve> curve = instrument->getCurveForKeyRateRisk();
    if (!curve) return out;
    const std::vector<std::string> tenors = instrument->getKrdTenors();
    if (tenors.empty() || curve->m_referenceDate.SerialNumber() == 0) return out;

    // The base price comes from the instrument's own curve; it is also a divisor, hence the floor
    // of 1e-10.
    const double P0 = instrument->calculatePriceWithCurve(curve.get());
    if (!std::isfinite(P0) || std::fabs(P0) < 1e-10) return out;

    // Bumping fills the curve's calendar and pillar grid on first use; the instrument's curve is
    // only read, so the bumps start from a copy.
    const boost::shared_ptr<YieldCurve> base = curve->Clone();
    const std::string currency = instrument->getCurrency();
    for (const std::string& tenor : tenors) {
        const Period period(tenor);
        // Both bumps start from the unbumped base, so shifts never accumulate across tenors.
        YieldCurve up = base->BumpPillars(period, bump);
        YieldCurve down = base->BumpPillars(period, -bump);
        const double Pup = instrument->calculatePriceWithCurve(&up);
        const double Pdown = instrument->calculatePriceWithCurve(&down);
        // With bump 0.0001, P0 100, Pup 99.95 and Pdown 100.05 this is 0.10 / 0.02 = 5; a price
        // that falls when rates rise gives a positive figure.
        const double krd = (Pdown - Pup) / (2.0 * bump * P0);
        if (!std::isfinite(krd) || std::fabs(krd) > 100.0) continue;

        MetricResult r;
        r.setMetric(Metric::KRD);
        r.value = krd;
        r.currency = currency;
        r.unit_code = UnitCode::YEAR_PER_BP;
        r.unit_raw = "years per 1bp";
        r.bucket_spec = BucketSpec("BY_TENOR", "TENOR", tenor);
        r.description = "Key Rate Duration at " + tenor;
        r.risk_class = "RATES";
        r.risk_factor_id = "IR:SWAP_CURVE:" + currency;
        r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", bump);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace metrics
} // namespace kez
