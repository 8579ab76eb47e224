/*
 * Values a total return swap on a discount curve and a funding curve and turns the results into
 * metric records, for valuation, risk, attribution and carry, and into dated cash flows for the
 * two legs. The four metric methods share one pattern: they return an empty list unless the swap
 * and both curves are set, then declare a record for each figure and hand it over with a callable
 * that yields its value. Prices, rates and curves therefore have to be set before the metrics are
 * asked for. When the swap estimates the rate of the running funding period, figures that depend
 * on it carry that as a DEGRADED reason.
 */
#include "kez/metrics/financing/TRSAdapter.hpp"

#include "kez/bonds/TRSUnderlying.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kez {
namespace metrics {

// Delegates with a null underlying, so both constructors share one initialisation.
TRSAdapter::TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs, const std::string& instrumentId,
                       const std::string& tradeId, const std::string& portfolioKey)
    : TRSAdapter(trs, boost::shared_ptr<ITRSUnderlying>(), instrumentId, tradeId, portfolioKey) {}

TRSAdapter::TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs,
                       const boost::shared_ptr<ITRSUnderlying>& underlying, const std::string& instrumentId,
                       const std::string& tradeId, const std::string& portfolioKey)
    : SwapAdapter(trs, "TRSAdapter", "trs", instrumentId, tradeId, portfolioKey), underlying_(underlying) {}

MetricResult TRSAdapter::declared(Metric metric, const std::string& description, const std::string& unit) const {
    return trs::declaredSwapRecord(*this, metric, description, unit);
}

// The discount curve goes first and the funding curve second; both have the same type, so a
// swapped pair would still compile. Neither is checked here: the metric methods do that before
// they price.
double TRSAdapter::valueOnOwnCurves() const { return swap_->Price(discount_curve_, funding_curve_); }

// Gives the reason text for a degraded figure, or an empty string when the swap needs no estimate.
// The funding curve is dereferenced for its date, so callers must have made sure it is set.
std::string TRSAdapter::estimatedFunding() const {
    if (!swap_->EstimatesCurrentPeriodFixing(funding_curve_)) return std::string();
    return "the funding period running on the funding curve's date " + funding_curve_->m_referenceDate.ToString("-") +
           " began before it and has no fixing: its rate is the curve's zero rate over the whole period "
           "(setCurrentPeriodFixing on the swap gives the fixing)";
}

namespace {

// `value`, DEGRADED with `estimated` when that is not empty.
FigureValue trsFunded(double value, const std::string& estimated) {
    if (estimated.empty()) return value;
    return FigureValue::degraded(value, estimated);
}

} // namespace

// Central difference on a copy of the swap, so the stored price of swap_ is left as it was. The
// bump is 1% of S: for S = 100 the copy is priced at 101 and at 99, and a difference of 50 between
// the two values gives 50 / 2 = 25 per unit of price. S must be positive, since a zero S would
// make the divisor zero; the risk metrics check this first.
double TRSAdapter::underlyingDelta(double S) const {
    const double h = 0.01 * S;
    TotalReturnSwap bumped(*swap_);
    bumped.setCurrentPrice(S + h);
    const double up = bumped.Price(discount_curve_, funding_curve_);
    bumped.setCurrentPrice(S - h);
    const double down = bumped.Price(discount_curve_, funding_curve_);
    return (up - down) / (2.0 * h);
}

// The given curve replaces the discount curve only; funding still comes from the adapter's own
// curve. The empty deleter leaves ownership with the caller, who must keep the curve alive during
// the call. A missing swap or curve gives 0, not an error.
double TRSAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!swap_ || !curve || !funding_curve_) return 0.0;
    return swap_->Price(boost::shared_ptr<YieldCurve>(curve, [](YieldCurve*) {}), funding_curve_);
}

// NaN is refused even when there is no swap to receive the price. Zero and negative prices are
// passed on, and the market price and DELTA records are then left out, as both need a price above
// 0.
void TRSAdapter::setUnderlyingPrice(double price) {
    if (std::isnan(price)) throw std::invalid_argument("TRSAdapter.setUnderlyingPrice: price is NaN");
    if (swap_) swap_->setCurrentPrice(price);
}

void TRSAdapter::setTradePrice(double price) { trade_price_ = price; }

// Reaches the funding rate figures only when positive; otherwise they are given 0.
void TRSAdapter::setContractFixedRate(double rate) { contract_fixed_rate_ = rate; }

std::vector<MetricResult> TRSAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !funding_curve_) return out;
    const std::string estimated = estimatedFunding();
    const double N = getNotional();
    Figures figures(out);
    figures.reserve(14);
    FigureInput V([&] { return valueOnOwnCurves(); });
    // Context text for figures that need a pricing. Figures that only read a stored number pass
    // null instead.
    const char* const unvalued = "the swap could not be valued";
    auto value = [&] { return trsFunded(V(), estimated); };
    trs::swapFigure(figures, declared(Metric::NPV, "Net Present Value", "currency"), unvalued, value);
    trs::swapFigure(figures, declared(Metric::PV, "Present Value", "currency"), unvalued, value);
    trs::swapFigure(figures, declared(Metric::MARKET_VALUE, "Market Value", "currency"), unvalued, value);
    trs::swapFigure(figures, declared(Metric::FAIR_VALUE, "Fair Value (Discounted NPV)", "currency"), unvalued, value);
    // Guards the division by N below; with a zero notional all three notional-based records are
    // omitted.
    if (N != 0.0) {
        trs::swapFigure(figures, declared(Metric::IMPLIED_PRICE, "Implied Price (PV / Notional)", "ratio"), unvalued,
                        [&] { return trsFunded(V() / N, estimated); });
        MetricResult quantity = declared(Metric::QUANTITY, "Notional (Quantity)", "number");
        quantity.unit_code = UnitCode::CCY; // a notional amount, though its text says "number"
        trs::swapFigure(figures, std::move(quantity), nullptr, [N] { return N; });
        // The weight is the notional's size without its sign: N = -100 gives a quantity of -100
        // but a weight of 100.
        trs::swapFigure(figures, declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency"),
                        nullptr, [N] { return std::fabs(N); });
    }
    // A trade price that is unset, zero or negative gives no record, rather than a record of 0.
    if (trade_price_ > 0.0)
        trs::swapFigure(figures,
                        declared(Metric::TRADE_PRICE, "Underlying Price at Inception (Trade Price)", "currency"),
                        nullptr, [this] { return trade_price_; });
    const double S = swap_->CurrentPrice(); // the stored price: nothing to fail
    if (S > 0.0)
        trs::swapFigure(figures, declared(Metric::MARKET_PRICE, "Underlying Current Market Price", "currency"), nullptr,
                        [S] { return S; });
    trs::swapFigure(figures,
                    declared(Metric::COST_BASIS, "Cost Basis (TRS zero-cost swap, inception NPV = 0)", "currency"),
                    nullptr, [] { return 0.0; });
    trs::swapFigure(figures, declared(Metric::UNREALIZED_PNL, "Unrealized PnL (NPV)", "currency"), unvalued, value);
    trs::swapFigure(figures, declared(Metric::MTM_PNL, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency"), unvalued,
                    value);
    // The par rate is passed as a callable, so its computation runs under the control of
    // fundingRateFigures and not while the arguments are built.
    trs::fundingRateFigures(*this, figures, contract_fixed_rate_ > 0.0 ? contract_fixed_rate_ : 0.0,
                            [&] { return swap_->MarketParRate(discount_curve_, funding_curve_); });
    return out;
}

std::vector<MetricResult> TRSAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !funding_curve_) return out;
    Figures figures(out);
    figures.reserve(2);
    // Only the discount curve varies in this repricing; the funding curve is held fixed, so the
    // figure leaves out the effect of a move in funding rates.
    trs::dv01Figure(
        *this, figures, *discount_curve_,
        [this](const boost::shared_ptr<YieldCurve>& c) { return swap_->Price(c, funding_curve_); },
        "Price Value of Basis Point (PVBP)", estimatedFunding());
    const double S = swap_->CurrentPrice();
    if (S > 0.0) {
        MetricResult r =
            declared(Metric::DELTA, "Underlying Price Sensitivity (per unit price move)", "currency per unit");
        // Set by hand because the unit text reads "currency per unit" while the code is to be
        // plain currency.
        r.unit_code = UnitCode::CCY;
        r.risk_class = "EQUITY";
        // The 0.01 relative bump has to match the step h in underlyingDelta; change both together.
        r.bump_spec = BumpSpec("PRICE", "RELATIVE", "PCT", 0.01);
        trs::swapFigure(figures, std::move(r), "the underlying price bump failed", [&] { return underlyingDelta(S); });
    }
    return out;
}

std::vector<MetricResult> TRSAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !funding_curve_) return out;
    const std::string estimated = estimatedFunding();
    Figures figures(out);
    FigureInput V([&] { return valueOnOwnCurves(); });
    const char* const unvalued = "the swap could not be valued";
    auto value = [&] { return trsFunded(V(), estimated); };
    // Without a previous PV the start value is reported as 0.
    trs::swapFigure(figures, declared(Metric::START_MARKET_VALUE, "Start Market Value (Previous PV)", "currency"),
                    nullptr, [this] { return prev_pv_.value_or(0.0); });
    trs::swapFigure(figures, declared(Metric::DAILY_PNL, "Daily P&L (Total Return - Funding)", "currency"), unvalued,
                    [&]() -> FigureValue {
                        // With no previous PV there is nothing to compare, so the result is a
                        // plain 0 and the swap is not priced for it. Otherwise a value of 120
                        // against a previous 100 gives 20.
                        if (!prev_pv_) return 0.0;
                        return trsFunded(V() - *prev_pv_, estimated);
                    });
    trs::swapFigure(figures, declared(Metric::MTM_PNL, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency"), unvalued,
                    value);
    // Delta times the underlying's move over the day; no earlier underlying price is kept, so the
    // move is taken as none and the figure says so.
    trs::swapFigure(figures, declared(Metric::PRICE_CHANGE_PNL, "Price Change P&L (Underlying)", "currency"), nullptr,
                    [] {
                        return FigureValue(0.0, MetricProvenance::PLACEHOLDER,
                                           "no earlier underlying price is kept: the day's price move is taken as 0");
                    });
    trs::swapFigure(figures, declared(Metric::TOTAL_PNL, "Total P&L (Cumulative NPV)", "currency"), unvalued, value);
    return out;
}

std::vector<MetricResult> TRSAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !funding_curve_) return out;
    // Both records come from one computation, and the callable must return its values in the order
    // in which the records are declared.
    Figures figures(out);
    // The daily funding cost, in both records.
    figures.family({declared(Metric::CARRY_PNL, "Daily Funding Cost (TRS, funding PV / remaining days)", "currency"),
                    declared(Metric::THEORETICAL_CARRY, "Theoretical Carry (Daily Funding Cost)", "currency")},
                   "the funding carry could not be computed", [&] {
                       const YieldCurve& D = *discount_curve_;
                       const Date ref = D.m_referenceDate;
                       const std::vector<double> cf = swap_->FundingLegCashFlows(funding_curve_);
                       const std::vector<Date> dates = swap_->PaymentDates();
                       double fundingPV = 0.0;
                       // Periods already paid are gone: only what is still to be paid is carried.
                       for (std::size_t i = 0; i < std::min(cf.size(), dates.size()); ++i)
                           if (dates[i] > ref) fundingPV += D.DiscountFactor(ref, dates[i]) * cf[i];
                       // The present value of the remaining funding is spread evenly over the days
                       // to maturity: 900 over 90 days gives 10 a day. On or after maturity the
                       // count is not positive and the carry is 0, which also avoids dividing by
                       // zero.
                       const int days = swap_->m_maturityDate.SerialNumber() - ref.SerialNumber();
                       const FigureValue c =
                           trs::swapValue(trsFunded(days > 0 ? fundingPV / days : 0.0, estimatedFunding()));
                       return std::vector<FigureValue>{c, c};
                   });
    return out;
}

// The flag is ignored because each flow carries its amount, discount factor and discounted amount
// together. The performance leg comes first, then the funding leg.
std::vector<std::vector<CashFlow>> TRSAdapter::calculateCashflows(bool) const {
    std::vector<std::vector<CashFlow>> legs;
    if (!swap_) return legs;
    // Without a discount curve, flows are counted from the swap's start date and the factor is 1,
    // so discounted and plain amounts are equal.
    const Date ref = discount_curve_ ? discount_curve_->m_referenceDate : swap_->m_startDate;
    auto leg = [&](const std::vector<Date>& dates, const std::vector<double>& amounts, const char* type) {
        std::vector<CashFlow> flows;
        for (std::size_t i = 0; i < std::min(dates.size(), amounts.size()); ++i) {
            // A flow dated on the reference date itself is dropped, the same cut-off as in the
            // carry figure.
            if (!(dates[i] > ref)) continue;
            const double df = discount_curve_ ? discount_curve_->DiscountFactor(ref, dates[i]) : 1.0;
            flows.emplace_back(dates[i].ToString("-"), amounts[i], currency_, type, df, df * amounts[i], false,
                               "ESTIMATED");
        }
        return flows;
    };
    legs.push_back(leg(swap_->PerformanceDates(), swap_->PerformanceCashFlows(), "FLOATING"));
    legs.push_back(leg(swap_->PaymentDates(), swap_->FundingLegCashFlows(funding_curve_), "FIXED"));
    return legs;
}

} // namespace metrics
} // namespace kez
