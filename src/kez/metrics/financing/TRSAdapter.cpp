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

TRSAdapter::TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs, const std::string& instrumentId,
                       const std::string& tradeId, const std::string& portfolioKey)
    : TRSAdapter(trs, boost::shared_ptr<ITRSUnderlying>(), instrumentId, tradeId, portfolioKey) {}

TRSAdapter::TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs,
                       const boost::shared_ptr<ITRSUnderlying>& underlying, const std::string& instrumentId,
                       const std::string& tradeId, const std::string& portfolioKey)
    : SwapAdapter(trs, "TRSAdapter", "trs", instrumentId, tradeId, portfolioKey), underlying_(underlying) {}

MetricResult TRSAdapter::makeMetric(Metric metric, double value, const std::string& description,
                                    const std::string& unit) const {
    return trs::makeSwapRecord(*this, metric, value, description, unit);
}

double TRSAdapter::valueOnOwnCurves() const { return swap_->Price(discount_curve_, funding_curve_); }

void TRSAdapter::flagEstimatedFunding(std::vector<MetricResult>& out, std::initializer_list<Metric> metrics) const {
    if (!swap_->EstimatesCurrentPeriodFixing(funding_curve_)) return;
    const std::string reason =
        "the funding period running on the funding curve's date " + funding_curve_->m_referenceDate.ToString("-") +
        " began before it and has no fixing: its rate is the curve's zero rate over the whole period "
        "(setCurrentPeriodFixing on the swap gives the fixing)";
    for (MetricResult& r : out)
        if (r.provenance == MetricProvenance::NORMAL &&
            std::find(metrics.begin(), metrics.end(), r.metric_) != metrics.end())
            setProvenance(r, MetricProvenance::DEGRADED, reason);
}

double TRSAdapter::underlyingDelta(double S) const {
    const double h = 0.01 * S;
    TotalReturnSwap bumped(*swap_);
    bumped.setCurrentPrice(S + h);
    const double up = bumped.Price(discount_curve_, funding_curve_);
    bumped.setCurrentPrice(S - h);
    const double down = bumped.Price(discount_curve_, funding_curve_);
    return (up - down) / (2.0 * h);
}

double TRSAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!swap_ || !curve || !funding_curve_) return 0.0;
    return swap_->Price(boost::shared_ptr<YieldCurve>(curve, [](YieldCurve*) {}), funding_curve_);
}

void TRSAdapter::setUnderlyingPrice(double price) {
    if (std::isnan(price)) throw std::invalid_argument("TRSAdapter.setUnderlyingPrice: price is NaN");
    if (swap_) swap_->setCurrentPrice(price);
}

void TRSAdapter::setTradePrice(double price) { trade_price_ = price; }

void TRSAdapter::setContractFixedRate(double rate) { contract_fixed_rate_ = rate; }

std::vector<MetricResult> TRSAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !funding_curve_) return out;
    try {
        const double V = valueOnOwnCurves();
        const double N = getNotional();
        out.push_back(makeMetric(Metric::NPV, V, "Net Present Value", "currency"));
        out.push_back(makeMetric(Metric::PV, V, "Present Value", "currency"));
        out.push_back(makeMetric(Metric::MARKET_VALUE, V, "Market Value", "currency"));
        out.push_back(makeMetric(Metric::FAIR_VALUE, V, "Fair Value (Discounted NPV)", "currency"));
        if (N != 0.0) {
            out.push_back(makeMetric(Metric::IMPLIED_PRICE, V / N, "Implied Price (PV / Notional)", "ratio"));
            out.push_back(makeMetric(Metric::QUANTITY, N, "Notional (Quantity)", "number"));
            out.back().unit_code = UnitCode::CCY; // a notional amount, though its text says "number"
            out.push_back(makeMetric(Metric::AGGREGATION_WEIGHT, std::fabs(N), "Aggregation Weight (Notional)",
                                     "currency"));
        }
        if (trade_price_ > 0.0)
            out.push_back(makeMetric(Metric::TRADE_PRICE, trade_price_, "Underlying Price at Inception (Trade Price)",
                                     "currency"));
        const double S = swap_->CurrentPrice(); // the stored price: nothing to fail
        if (S > 0.0) out.push_back(makeMetric(Metric::MARKET_PRICE, S, "Underlying Current Market Price", "currency"));
        out.push_back(makeMetric(Metric::COST_BASIS, 0.0, "Cost Basis (TRS zero-cost swap, inception NPV = 0)",
                                 "currency"));
        out.push_back(makeMetric(Metric::UNREALIZED_PNL, V, "Unrealized PnL (NPV)", "currency"));
        out.push_back(makeMetric(Metric::MTM_PNL, V, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency"));
        trs::appendFundingRates(*this, contract_fixed_rate_ > 0.0 ? contract_fixed_rate_ : 0.0,
                                swap_->MarketParRate(discount_curve_, funding_curve_), out);
    } catch (...) {
        // The records built so far stand; the lead record closing the list says it was cut.
        appendFlagged(out, makeMetric(Metric::NPV, trs::kFailedFigure, "Net Present Value", "currency"),
                      "the valuation list ended at a failure");
    }
    flagEstimatedFunding(out, {Metric::NPV, Metric::PV, Metric::MARKET_VALUE, Metric::FAIR_VALUE,
                               Metric::IMPLIED_PRICE, Metric::UNREALIZED_PNL, Metric::MTM_PNL});
    return out;
}

std::vector<MetricResult> TRSAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !funding_curve_) return out;
    try {
        out.push_back(trs::rateBumpDv01(
            *this, *discount_curve_,
            [this](const boost::shared_ptr<YieldCurve>& c) { return swap_->Price(c, funding_curve_); },
            "Price Value of Basis Point (PVBP)"));
        flagEstimatedFunding(out, {Metric::DV01});
    } catch (...) {
        // The underlying delta below does not depend on this one.
        appendFlagged(out, trs::dv01Record(*this, trs::kFailedFigure, "Price Value of Basis Point (PVBP)"),
                      "the discount-curve bump failed");
    }
    try {
        const double S = swap_->CurrentPrice();
        if (S > 0.0) {
            MetricResult r = makeMetric(Metric::DELTA, underlyingDelta(S),
                                        "Underlying Price Sensitivity (per unit price move)", "currency per unit");
            r.unit_code = UnitCode::CCY;
            r.risk_class = "EQUITY";
            r.bump_spec = BumpSpec("PRICE", "RELATIVE", "PCT", 0.01);
            out.push_back(r);
        }
    } catch (...) {
        MetricResult r = makeMetric(Metric::DELTA, trs::kFailedFigure,
                                    "Underlying Price Sensitivity (per unit price move)", "currency per unit");
        r.unit_code = UnitCode::CCY;
        r.risk_class = "EQUITY";
        r.bump_spec = BumpSpec("PRICE", "RELATIVE", "PCT", 0.01);
        appendFlagged(out, r, "the underlying price bump failed");
    }
    return out;
}

std::vector<MetricResult> TRSAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !funding_curve_) return out;
    try {
        const double V = valueOnOwnCurves();
        out.push_back(makeMetric(Metric::START_MARKET_VALUE, prev_pv_.value_or(0.0), "Start Market Value (Previous PV)",
                                 "currency"));
        out.push_back(makeMetric(Metric::DAILY_PNL, prev_pv_ ? V - *prev_pv_ : 0.0,
                                 "Daily P&L (Total Return - Funding)", "currency"));
        out.push_back(makeMetric(Metric::MTM_PNL, V, "Mark-to-Market P&L (=PV-COST_BASIS=NPV)", "currency"));
        // Delta times the underlying's move over the day; no earlier underlying price is kept, so the
        // move is taken as none and the figure says so.
        MetricResult change = makeMetric(Metric::PRICE_CHANGE_PNL, 0.0, "Price Change P&L (Underlying)", "currency");
        setProvenance(change, MetricProvenance::PLACEHOLDER,
                      "no earlier underlying price is kept: the day's price move is taken as 0");
        out.push_back(change);
        out.push_back(makeMetric(Metric::TOTAL_PNL, V, "Total P&L (Cumulative NPV)", "currency"));
    } catch (...) {
        // The records built so far stand; the lead record closing the list says it was cut.
        appendFlagged(
            out, makeMetric(Metric::DAILY_PNL, trs::kFailedFigure, "Daily P&L (Total Return - Funding)", "currency"),
            "the P&L list ended at a failure");
    }
    flagEstimatedFunding(out, prev_pv_
                                  ? std::initializer_list<Metric>{Metric::DAILY_PNL, Metric::MTM_PNL, Metric::TOTAL_PNL}
                                  : std::initializer_list<Metric>{Metric::MTM_PNL, Metric::TOTAL_PNL});
    return out;
}

std::vector<MetricResult> TRSAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_ || !discount_curve_ || !funding_curve_) return out;
    try {
        const YieldCurve& D = *discount_curve_;
        const Date ref = D.m_referenceDate;
        const std::vector<double> cf = swap_->FundingLegCashFlows(funding_curve_);
        const std::vector<Date> dates = swap_->PaymentDates();
        double fundingPV = 0.0;
        // Periods already paid are gone: only what is still to be paid is carried.
        for (std::size_t i = 0; i < std::min(cf.size(), dates.size()); ++i)
            if (dates[i] > ref) fundingPV += D.DiscountFactor(ref, dates[i]) * cf[i];
        const int days = swap_->m_maturityDate.SerialNumber() - ref.SerialNumber();
        const double c = days > 0 ? fundingPV / days : 0.0;
        std::vector<MetricResult> built;
        built.push_back(makeMetric(Metric::CARRY_PNL, c, "Daily Funding Cost (TRS, funding PV / remaining days)",
                                   "currency"));
        built.push_back(makeMetric(Metric::THEORETICAL_CARRY, c, "Theoretical Carry (Daily Funding Cost)", "currency"));
        flagEstimatedFunding(built, {Metric::CARRY_PNL, Metric::THEORETICAL_CARRY});
        out.insert(out.end(), built.begin(), built.end());
    } catch (...) {
        // Two records that say they failed and why: flagged, so that they never add up as a carry.
        appendFlagged(
            out,
            makeMetric(Metric::CARRY_PNL, trs::kFailedFigure, "Daily Funding Cost (calculation failed)", "currency"),
            "the funding carry could not be computed");
        appendFlagged(out,
                      makeMetric(Metric::THEORETICAL_CARRY, trs::kFailedFigure,
                                 "Theoretical Carry (calculation failed)", "currency"),
                      "the funding carry could not be computed");
    }
    return out;
}

std::vector<std::vector<CashFlow>> TRSAdapter::calculateCashflows(bool) const {
    std::vector<std::vector<CashFlow>> legs;
    if (!swap_) return legs;
    const Date ref = discount_curve_ ? discount_curve_->m_referenceDate : swap_->m_startDate;
    auto leg = [&](const std::vector<Date>& dates, const std::vector<double>& amounts, const char* type) {
        std::vector<CashFlow> flows;
        for (std::size_t i = 0; i < std::min(dates.size(), amounts.size()); ++i) {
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
