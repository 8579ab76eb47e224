#pragma once

#include "kez/metrics/financing/TrsAdapterSupport.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kez {

class BondTotalReturnSwap;
class YieldCurve;

namespace metrics {

// The metric adapter of one bond total-return swap: coupons and the change of the bond's full price
// received (direction +1) against funding on the initial full price. One curve discounts every leg.
// Prices are fractions of par in the swap and per 100 of face in the records.
//
// The swap is shared with the caller and never written by a metric or a repricing: sensitivities and
// scenario prices are taken on a private copy of it, so the adapter may reprice from several threads
// at once while nothing changes the swap.
class BondTRSAdapter : public trs::SwapAdapter<BondTotalReturnSwap> {
public:
    // Throws std::invalid_argument "BondTRSAdapter: bondTrs parameter is null" for a null swap.
    explicit BondTRSAdapter(const boost::shared_ptr<BondTotalReturnSwap>& bondTrs, const std::string& instrumentId = "",
                            const std::string& tradeId = "", const std::string& portfolioKey = "");

    ProductType getProductType() const override { return ProductType::BOND_TRS; }
    // NPV, PV, MARKET_VALUE, IMPLIED_PRICE, AGGREGATION_WEIGHT, QUANTITY, MARKET_PRICE (full price per
    // 100), TRADE_PRICE, COST_BASIS (0), MTM_PNL, FUNDING_RATE_TRADE and FUNDING_RATE_MARKET (percent).
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DV01 ((down - up) / 2 on the curve shifted by 1bp) and DELTA (per point of clean price per 100).
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // DAILY_PNL against the previous PV; empty until setPrevPV.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // CARRY_PNL: one day of coupon income less funding cost on a 365-day year; needs no curve.
    std::vector<MetricResult> calculateCarryMetrics() const override;
    // Leg 1: the capital flow (price change) and the coupons; leg 2: the funding; empty legs are left out.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool flag = false) const override;
    // The swap's value on the given curve; 0 without a curve.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    // IUnifiedRepricing: the snapshot for the VaR base scenario; otherwise the swap at the scenario's
    // clean price for its bond (per 100, when positive) on "CNH_SWAP", "CNY_SWAP" or the first curve,
    // else on the adapter's curve. The shared swap keeps its own clean price.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    // "CNH_SWAP", "CNY_SWAP" and the bond code.
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // Also moves the swap's own valuation date.
    void setValuationDate(const Date& date);
    // Decimal; replaces the swap's funding rate in FUNDING_RATE_TRADE, whatever its value. NaN throws.
    void setContractFixedRate(double rate);
    double getContractFixedRate() const { return contract_fixed_rate_.value_or(0.0); }
    const boost::shared_ptr<BondTotalReturnSwap>& getBondTrs() const { return swap_; }

private:
    // A record of the adapter's lists as a figure declares it (unit code CCY), its value not known yet.
    MetricResult declared(Metric metric, const std::string& description, const std::string& unit) const;
    double price(const boost::shared_ptr<YieldCurve>& curve) const;
    bool valuationCurvesSet() const override { return static_cast<bool>(discount_curve_); }
    double valueOnOwnCurves() const override { return price(discount_curve_); }

    Date valuation_date_;
    std::optional<double> contract_fixed_rate_;
};

} // namespace metrics
} // namespace kez
