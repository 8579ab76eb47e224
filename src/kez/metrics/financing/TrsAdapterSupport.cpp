#include "kez/metrics/financing/TrsAdapterSupport.hpp"

#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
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

MetricResult dv01Record(const RateInstrument& owner, double value, const std::string& description) {
    MetricResult r = makeSwapRecord(owner, Metric::DV01, value, description, "currency per 1bp");
    r.unit_code = UnitCode::CCY_PER_BP;
    r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    return r;
}

MetricResult rateBumpDv01(const RateInstrument& owner, const YieldCurve& curve,
                          const std::function<double(const boost::shared_ptr<YieldCurve>&)>& price,
                          const std::string& description) {
    const auto up = boost::make_shared<YieldCurve>(curve.BumpCurve(0.0001));
    const auto down = boost::make_shared<YieldCurve>(curve.BumpCurve(-0.0001));
    return dv01Record(owner, (price(down) - price(up)) * 0.5, description);
}

template <class Swap>
SwapAdapter<Swap>::SwapAdapter(const boost::shared_ptr<Swap>& swap, const char* adapter, const char* parameter,
                               const std::string& instrumentId, const std::string& tradeId,
                               const std::string& portfolioKey)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey), swap_(swap),
      adapter_(adapter) {
    if (!swap_) throw std::invalid_argument(std::string(adapter) + ": " + parameter + " parameter is null");
    currency_ = swap_->m_currency;
}

template <class Swap>
double SwapAdapter<Swap>::getNotional() const {
    return swap_ ? swap_->m_notional : 0.0;
}

template <class Swap>
std::string SwapAdapter<Swap>::getMaturityDate() const {
    return swap_ ? swap_->m_maturityDate.ToString("-") : std::string();
}

template <class Swap>
void SwapAdapter<Swap>::setPrevPV(double pv) {
    if (std::isnan(pv)) throw std::invalid_argument(std::string(adapter_) + ".setPrevPV: pv is NaN");
    prev_pv_ = pv;
}

template <class Swap>
void SwapAdapter<Swap>::captureBasePV() {
    if (!swap_ || !valuationCurvesSet()) return;
    try {
        base_pv_ = valueOnOwnCurves();
    } catch (...) {
        // No snapshot rather than a stale one: a scenario marked as the VaR base then reprices the
        // swap, so the failure shows there instead of an old value standing in.
        base_pv_.reset();
    }
}

template <class Swap>
double SwapAdapter<Swap>::basePV() const {
    if (base_pv_) return *base_pv_;
    if (valuationCurvesSet()) return valueOnOwnCurves();
    throw std::runtime_error(std::string(adapter_) + ": no batch base PV snapshot for reprice");
}

template class SwapAdapter<TotalReturnSwap>;
template class SwapAdapter<BondTotalReturnSwap>;

} // namespace trs
} // namespace metrics
} // namespace kez
