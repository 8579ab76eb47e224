/*
 * Builds the metric records that the swap adapters report and implements the base class that holds
 * their swap. A figure is first declared with a NaN value, then given its number by a callable,
 * which passes through swapValue so that a NaN result is marked as a failure. The base class calls
 * the derived adapter for its own valuation, and keeps one such value as the snapshot that a VaR
 * base scenario reads back.
 */
#include "kez/metrics/financing/TrsAdapterSupport.hpp"

#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {
namespace trs {

MetricResult makeSwapRecord(const RateInstrument& owner, Metric metric, double value, const std::string& description,
                            const std::string& unit) {
    MetricResult record = owner.makeRateMetricResult(metric, value, description, unit);
    // Only NaN is caught; an infinite value keeps the provenance the owner's builder gave it.
    if (std::isnan(value))
        setProvenance(record, MetricProvenance::ERROR_FALLBACK, "an input of the swap or its curves is NaN");
    return record;
}

MetricResult dv01Record(const RateInstrument& owner, double value, const std::string& description) {
    MetricResult r = makeSwapRecord(owner, Metric::DV01, value, description, "currency per 1bp");
    r.unit_code = UnitCode::CCY_PER_BP;
    r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    return r;
}

MetricResult declaredSwapRecord(const RateInstrument& owner, Metric metric, const std::string& description,
                                const std::string& unit) {
    // Goes straight to the owner's builder: makeSwapRecord would flag the NaN placeholder as a
    // failed input before any value was computed.
    return owner.makeRateMetricResult(metric, std::numeric_limits<double>::quiet_NaN(), description, unit);
}

FigureValue swapValue(FigureValue value) {
    return nanAsFailure(std::move(value), "an input of the swap or its curves is NaN");
}

void fundingRateFigures(const RateInstrument& owner, Figures& figures, double tradeRate,
                        const std::function<double()>& parRate) {
    auto percent = [&](Metric metric, const char* description) {
        MetricResult r = declaredSwapRecord(owner, metric, description, "percent");
        r.unit_code = UnitCode::PCT;
        return r;
    };
    // Zero, negative and NaN trade rates all fail this test and add no record. A rate of 0.035 is
    // reported as 3.5.
    if (tradeRate > 0.0)
        swapFigure(figures, percent(Metric::FUNDING_RATE_TRADE, "Contract Fixed Funding Rate (Trade)"), nullptr,
                   [tradeRate] { return 100.0 * tradeRate; });
    swapFigure(figures, percent(Metric::FUNDING_RATE_MARKET, "Market Par Funding Rate (zero-PV quote)"),
               "the swap gave no par funding rate", [&]() -> FigureValue {
                   const double rate = parRate();
                   // Tested before scaling, so a NaN or infinite par rate becomes an absent value
                   // with its own reason and not the NaN failure of swapValue.
                   if (!std::isfinite(rate)) return FigureValue::absent("a par rate that is not a number");
                   return 100.0 * rate;
               });
}

void dv01Figure(const RateInstrument& owner, Figures& figures, const YieldCurve& curve,
                const std::function<double(const boost::shared_ptr<YieldCurve>&)>& price,
                const std::string& description, const std::string& degradedBecause) {
    MetricResult r = declaredSwapRecord(owner, Metric::DV01, description, "currency per 1bp");
    r.unit_code = UnitCode::CCY_PER_BP;
    r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    swapFigure(figures, std::move(r), "the discount-curve bump failed", [&]() -> FigureValue {
        // Both shifts work on new curves, leaving the caller's curve as it was. With 1,000,450 on
        // the down curve and 999,550 on the up curve the result is 450: positive when the swap
        // gains as rates fall.
        const auto up = boost::make_shared<YieldCurve>(curve.BumpCurve(0.0001));
        const auto down = boost::make_shared<YieldCurve>(curve.BumpCurve(-0.0001));
        const double dv01 = (price(down) - price(up)) * 0.5;
        if (degradedBecause.empty()) return dv01;
        return FigureValue::degraded(dv01, degradedBecause);
    });
}

// The null test must precede the currency read, which dereferences the swap. The currency is
// copied once here, while notional and maturity are read from the swap at each call. Only the
// pointer `adapter` is stored, so its text must outlive the object.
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

// A NaN throws before the assignment, so the earlier value survives a rejected call.
template <class Swap>
void SwapAdapter<Swap>::setPrevPV(double pv) {
    if (std::isnan(pv)) throw std::invalid_argument(std::string(adapter_) + ".setPrevPV: pv is NaN");
    prev_pv_ = pv;
}

// Setting a curve does not refresh the snapshot, so capture after the curves are in place.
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

// The optional tells a captured value of 0 from no capture. A value computed here is not stored,
// and a pricing failure reaches the caller.
template <class Swap>
double SwapAdapter<Swap>::basePV() const {
    if (base_pv_) return *base_pv_;
    if (valuationCurvesSet()) return valueOnOwnCurves();
    throw std::runtime_error(std::string(adapter_) + ": no batch base PV snapshot for reprice");
}

// The member definitions are visible only here and the header declares these instantiations
// extern, so another swap type needs its own line in both places to link.
template class SwapAdapter<TotalReturnSwap>;
template class SwapAdapter<BondTotalReturnSwap>;

} // namespace trs
} // namespace metrics
} // namespace kez
