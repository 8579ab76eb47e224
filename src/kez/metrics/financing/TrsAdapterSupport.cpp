#include "kez/metrics/financing/TrsAdapterSupport.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>

namespace kez {
namespace metrics {
namespace trs {

MetricResult makeSwapRecord(const RateInstrument& owner, Metric metric, double value, const std::string& description,
                            const std::string& unit) {
    MetricResult record = owner.makeRateMetricResult(metric, value, description, unit);
    if (std::isnan(value))
        setProvenance(record, MetricProvenance::ERROR_FALLBACK, "an input of the swap or its curves is NaN");
    return record;
}

void appendFundingRates(const RateInstrument& owner, double tradeRate, double parRate, std::vector<MetricResult>& out) {
    if (tradeRate > 0.0) {
        MetricResult r = makeSwapRecord(owner, Metric::FUNDING_RATE_TRADE, 100.0 * tradeRate,
                                        "Contract Fixed Funding Rate (Trade)", "percent");
        r.unit_code = UnitCode::PCT;
        out.push_back(r);
    }
    if (std::isfinite(parRate)) {
        MetricResult r = makeSwapRecord(owner, Metric::FUNDING_RATE_MARKET, 100.0 * parRate,
                                        "Market Par Funding Rate (zero-PV quote)", "percent");
        r.unit_code = UnitCode::PCT;
        out.push_back(r);
    }
}

MetricResult rateBumpDv01(const RateInstrument& owner, const YieldCurve& curve,
                          const std::function<double(const boost::shared_ptr<YieldCurve>&)>& price,
                          const std::string& description) {
    const auto up = boost::make_shared<YieldCurve>(curve.BumpCurve(0.0001));
    const auto down = boost::make_shared<YieldCurve>(curve.BumpCurve(-0.0001));
    MetricResult r =
        makeSwapRecord(owner, Metric::DV01, (price(down) - price(up)) * 0.5, description, "currency per 1bp");
    r.unit_code = UnitCode::CCY_PER_BP;
    r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    return r;
}

void SwapAdapterState::storePrevPV(double pv, const char* adapter) {
    if (std::isnan(pv)) throw std::invalid_argument(std::string(adapter) + ".setPrevPV: pv is NaN");
    prev_pv_ = pv;
}

} // namespace trs
} // namespace metrics
} // namespace kez
