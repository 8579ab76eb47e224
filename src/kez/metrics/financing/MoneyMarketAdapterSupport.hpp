#pragma once

// What the loan/deposit, FRA, discount-diro and diro-repo adapters share: identifiers and the
// currency stamped on every record, the previous-day curve, the record and cash-flow forms, and the
// parallel DV01, daily P&L and default-exposure forms built from one pricing function.

#include "kez/metrics/framework/AdapterIds.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class YieldCurve;

namespace metrics {

namespace money_market {

using CurvePtr = boost::shared_ptr<YieldCurve>;

// A private copy of the caller's curve (null gives an empty pointer), so that nothing the caller
// later does to, or releases of, its curve reaches the adapter.
CurvePtr cloneCurve(const YieldCurve* curve);
// A handle over a curve the caller keeps alive for the length of one call; never deletes it.
CurvePtr borrowCurve(const YieldCurve* curve);

// "YYYY-MM-DD"; the null date gives the empty text.
std::string dateText(const Date& date);

// Refuses a start after the end, naming both dates and the adapter ("DiroRepoAdapter: start date
// 2025-03-16 is after end date 2025-01-02"), and a figure that is not finite, naming it.
void requireOrdered(const char* adapter, const char* startName, const Date& start, const char* endName,
                    const Date& end);
void requireFinite(const char* adapter, const char* name, double value);

// (price(curve + 1bp) - price(curve - 1bp)) / 2 on BumpCurve copies of the curve: the value gained
// per basis point of a parallel rise.
double centralDifference(const YieldCurve& curve, const std::function<double(const CurvePtr&)>& price);

// One flow in the shared form: confirmed, not probabilistic, discount factor 1 and present value
// equal to the amount until a curve says otherwise.
CashFlow flow(const Date& date, double amount, const std::string& flowType, const std::string& currency);
// Discounts the flow from `from` to its date on the curve; a factor that cannot be had leaves the
// flow undiscounted.
void discountFlow(CashFlow& flow, const YieldCurve& curve, const Date& from, const Date& to);

} // namespace money_market

// The base of the four money-market position adapters. Every record of a derived adapter's lists is
// a figure: one that fails leaves its record flagged ERROR_FALLBACK with the reason, and the others
// are still made. Records whose value came out non-finite (a NaN curve, a NaN price) carry
// provenance ERROR_FALLBACK instead of passing as numbers.
class MoneyMarketAdapter : public AdapterIds<RateInstrument> {
public:
    using CurvePtr = money_market::CurvePtr;

    std::string getCurrency() const override { return currency_; }
    // DV01 per 1bp parallel rise of the pricing curve (getValuationCurve); empty without it.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // DAILY_PNL: today's value less the value on the previous day's curve; empty without either.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // DFE: the positive part of today's value; 0 without a pricing curve.
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;

    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }
    // The previous day's curve is copied: releasing the caller's curve cannot leave the adapter
    // pointing at nothing. Null clears it.
    void SetPreviousCurve(const YieldCurve* curve) { previous_curve_ = money_market::cloneCurve(curve); }
    CurvePtr getPreviousCurve() const { return previous_curve_; }

protected:
    MoneyMarketAdapter(const std::string& instrumentId, const std::string& tradeId, const std::string& portfolioKey,
                       const std::string& currency);

    // Today's value, asked only while getValuationCurve has a curve: the position priced on that
    // curve in every role. An adapter that prices on a pair of curves answers otherwise.
    virtual double currentValue() const;

    // The parallel DV01 figure; `price` is the adapter's price on a given curve.
    void dv01Figure(Figures& figures, const YieldCurve& curve,
                    const std::function<double(const CurvePtr&)>& price) const;
    // `price` on the caller's curve, borrowed for the call: 0 for a null curve; a failure of the
    // pricing propagates (a price that could not be made never reads as a value).
    static double priceOnCallerCurve(const YieldCurve* curve, const std::function<double(const CurvePtr&)>& price);

    // A figure of the adapter's lists: its record declared from the metric, description and unit
    // (this adapter's currency, nothing else set, as `record` makes it), its value from value(); a
    // value that is not finite is flagged as `record` flags it.
    template <class Value>
    void figure(Figures& figures, Metric metric, const char* description, const char* unit, Value&& value) const {
        figures.add(declared(metric, description, unit),
                    [&]() -> FigureValue { return finite(std::forward<Value>(value)(), description); });
    }
    // The market-price figure (the record declaredMarketPrice makes): value() gives the rate; a rate
    // at or below zero is no price and gives no record; a failure leaves the record flagged with
    // `context` and the failure's text.
    template <class Value>
    void marketPriceFigure(Figures& figures, const char* description, const char* context, Value&& value) const {
        figures.add(declaredMarketPrice(description), context, [&]() -> FigureValue {
            const double rate = std::forward<Value>(value)();
            if (!(rate > 0.0)) return FigureValue::absent("a rate at or below zero is no market price");
            return finite(rate, description);
        });
    }
    // The records of the two figures above as declared, their values not known yet.
    MetricResult declared(Metric metric, const char* description, const char* unit) const;
    MetricResult declaredMarketPrice(const char* description) const;
    // `value`, or the failure `record` flags a value that is not finite with.
    static FigureValue finite(double value, const char* description);

    CurvePtr previous_curve_;
    std::string currency_;
};

} // namespace metrics
} // namespace kez
