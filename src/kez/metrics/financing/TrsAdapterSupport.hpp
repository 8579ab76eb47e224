#pragma once

// What the total-return swap and bond total-return swap adapters share: the record form, the two
// funding-rate records, the parallel DV01, and the base that holds the swap with the state each keeps
// beside it.

#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class BondTotalReturnSwap;
class TotalReturnSwap;
class YieldCurve;

namespace metrics {

namespace trs {

// The owner's rate record, a NaN value flagged as failed.
MetricResult makeSwapRecord(const RateInstrument& owner, Metric metric, double value, const std::string& description,
                            const std::string& unit);
// The owner's DV01 record: currency per 1bp of a parallel absolute rate bump.
MetricResult dv01Record(const RateInstrument& owner, double value, const std::string& description);

#ifndef SWIG
// The record makeSwapRecord makes, as a figure declares it: its value not known yet.
MetricResult declaredSwapRecord(const RateInstrument& owner, Metric metric, const std::string& description,
                                const std::string& unit);
// `value` as a swap record takes it: a NaN is flagged as makeSwapRecord flags it.
FigureValue swapValue(FigureValue value);

// A figure of a swap adapter's lists: `declared` with the value value() gives (a number or a
// FigureValue), a NaN flagged as makeSwapRecord flags it; a failure flags the record with `context`
// and the failure's text.
template <class Value>
void swapFigure(Figures& figures, MetricResult declared, const char* context, Value&& value) {
    figures.add(std::move(declared), context, [&]() -> FigureValue { return swapValue(std::forward<Value>(value)()); });
}

// FUNDING_RATE_TRADE when the trade rate is positive, FUNDING_RATE_MARKET when the par rate
// parRate() gives is finite; both decimals reported in percent.
void fundingRateFigures(const RateInstrument& owner, Figures& figures, double tradeRate,
                        const std::function<double()>& parRate);
// The DV01 figure (dv01Record's record): (price(curve - 1bp) - price(curve + 1bp)) / 2 on shifted
// copies of the curve; a value taken while `degradedBecause` is not empty is DEGRADED with it.
void dv01Figure(const RateInstrument& owner, Figures& figures, const YieldCurve& curve,
                const std::function<double(const boost::shared_ptr<YieldCurve>&)>& price,
                const std::string& description, const std::string& degradedBecause = std::string());
#endif

// The swap an adapter prices (shared with the caller), its currency, the curve that discounts it,
// yesterday's PV and the value kept for the VaR base scenario, and the answers read from them.
// `Swap` is the swap type (explicitly instantiated for the two swaps).
template <class Swap>
class SwapAdapter : public Repriceable<RateInstrument> {
public:
    double getNotional() const override;
    std::string getCurrency() const override { return currency_; }
    std::string getMaturityDate() const override;
    boost::shared_ptr<YieldCurve> getValuationCurve() const override { return discount_curve_; }

    // Shared with the caller; empty clears.
    void setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) { discount_curve_ = curve; }
    // Yesterday's PV. NaN throws std::invalid_argument "<adapter>.setPrevPV: pv is NaN".
    void setPrevPV(double pv);
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }
    // The swap's value on the adapter's curves, kept for the VaR base scenario; nothing without the
    // curves the adapter values on.
    void captureBasePV();

protected:
    // Throws std::invalid_argument "<adapter>: <parameter> parameter is null" for a null swap; the
    // currency is the swap's.
    SwapAdapter(const boost::shared_ptr<Swap>& swap, const char* adapter, const char* parameter,
                const std::string& instrumentId, const std::string& tradeId, const std::string& portfolioKey);

    // Whether the curves the adapter values the swap on are set, and the swap's value on them.
    virtual bool valuationCurvesSet() const = 0;
    virtual double valueOnOwnCurves() const = 0;
    // The VaR base scenario's value: the kept one, else the value on the adapter's curves; without
    // either throws std::runtime_error "<adapter>: no batch base PV snapshot for reprice".
    double basePV() const;

    boost::shared_ptr<Swap> swap_;
    std::string currency_;
    boost::shared_ptr<YieldCurve> discount_curve_;
    std::optional<double> prev_pv_;
    std::optional<double> base_pv_;

private:
    // The adapter's class name, for messages.
    const char* adapter_;
};

#ifndef SWIG
extern template class SwapAdapter<TotalReturnSwap>;
extern template class SwapAdapter<BondTotalReturnSwap>;
#endif

} // namespace trs

} // namespace metrics
} // namespace kez
