#pragma once

#include "kez/metrics/financing/TrsAdapterSupport.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace kez {

class ITRSUnderlying;
class TotalReturnSwap;
class YieldCurve;

namespace metrics {

// The metric adapter of one total-return swap on an equity, a fund or a commodity future: the
// underlying's price return received (direction +1) against funding at a fixed rate or at the
// funding curve's forward rate plus a spread. Every figure is the swap's own price on a discount
// curve and a funding curve.
//
// The swap is shared with the caller. Sensitivities move the underlying price on a private copy of
// the swap, so the caller's swap keeps its current price (and whoever sets it) through every call.
class TRSAdapter : public trs::SwapAdapter<TotalReturnSwap> {
public:
    // Both throw std::invalid_argument "TRSAdapter: trs parameter is null" for a null swap. The
    // underlying is only kept alive.
    explicit TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs, const std::string& instrumentId = "",
                        const std::string& tradeId = "", const std::string& portfolioKey = "");
    TRSAdapter(const boost::shared_ptr<TotalReturnSwap>& trs, const boost::shared_ptr<ITRSUnderlying>& underlying,
               const std::string& instrumentId = "", const std::string& tradeId = "",
               const std::string& portfolioKey = "");

    ProductType getProductType() const override { return ProductType::TRS; }
    // NPV, PV, MARKET_VALUE, FAIR_VALUE, IMPLIED_PRICE (per unit notional), QUANTITY,
    // AGGREGATION_WEIGHT, TRADE_PRICE, MARKET_PRICE, COST_BASIS (0), UNREALIZED_PNL, MTM_PNL,
    // FUNDING_RATE_TRADE and FUNDING_RATE_MARKET (percent). Empty without both curves.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DV01 ((down - up) / 2, discount curve shifted by 1bp) and DELTA (per unit of underlying price,
    // central difference over +-1% of it).
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // START_MARKET_VALUE, DAILY_PNL, MTM_PNL, PRICE_CHANGE_PNL and TOTAL_PNL.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // CARRY_PNL and THEORETICAL_CARRY: the present value of the funding still to be paid, per
    // remaining day.
    std::vector<MetricResult> calculateCarryMetrics() const override;
    // Leg 1: the total-return flows, leg 2: the funding flows, both after the curve's reference date.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool flag = false) const override;
    // The swap's value discounted on the given curve with the adapter's funding curve; 0 without either.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    // IUnifiedRepricing. The scenario's underlying price is priced on a copy of the swap: the shared
    // swap keeps its current price, so scenarios may be repriced in any order and from several threads.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // Shared with the caller; empty clears.
    void setFundingCurve(const boost::shared_ptr<YieldCurve>& curve) { funding_curve_ = curve; }
    // Sets the swap's current price. NaN throws std::invalid_argument naming the argument.
    void setUnderlyingPrice(double price);
    // Underlying price at inception; a price of 0 or below (or NaN) clears it.
    void setTradePrice(double price);
    double getTradePrice() const { return trade_price_; }
    // Decimal; 0 or below (or NaN) clears it.
    void setContractFixedRate(double rate);
    double getContractFixedRate() const { return contract_fixed_rate_; }
    void setUnderlyingInfo(const std::string& id, const std::string& type) {
        underlying_id_ = id;
        underlying_type_ = type;
    }
    const boost::shared_ptr<TotalReturnSwap>& getTrs() const { return swap_; }

private:
    // The underlying's price in the scenario's table of its type; 0 when the scenario has none.
    static double lookupUnderlyingPrice(const UnifiedMarketScenario& scenario, const std::string& id,
                                        const std::string& type);
    // A record of the adapter's lists as a figure declares it, its value not known yet.
    MetricResult declared(Metric metric, const std::string& description, const std::string& unit) const;
    bool valuationCurvesSet() const override { return discount_curve_ && funding_curve_; }
    double valueOnOwnCurves() const override;
    // Why the figures that hold the funding leg are DEGRADED: the running period's fixing is the
    // funding curve's estimate (no fixing given to the swap). Empty when they are not.
    std::string estimatedFunding() const;
    // dV/dS by central difference over +-1% of S on a copy of the swap.
    double underlyingDelta(double S) const;

    boost::shared_ptr<ITRSUnderlying> underlying_;
    boost::shared_ptr<YieldCurve> funding_curve_;
    std::string underlying_id_;
    std::string underlying_type_;
    // Stored as given; only a positive one counts.
    double trade_price_ = 0.0;
    double contract_fixed_rate_ = 0.0;
};

} // namespace metrics
} // namespace kez
