#include "kez/metrics/financing/FRAAdapter.hpp"

#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"

#include <cmath>
#include <stdexcept>

namespace kez {
namespace metrics {

FRAAdapter::FRAAdapter(const boost::shared_ptr<ForwardRateAgreement>& fra, double notional,
                       const std::string& instrumentId, const std::string& tradeId, const std::string& portfolioKey,
                       const std::string& currency)
    : MoneyMarketAdapter(instrumentId, tradeId, portfolioKey, currency), fra_(fra), notional_(notional) {
    if (!fra_) throw std::invalid_argument("FRAAdapter: fra parameter is null");
}

FRAAdapter::~FRAAdapter() {
    // The last owner takes the FRA's handle with it, should one have been handed out.
    if (fra_.use_count() == 1) TypeRegistry::instance().unregisterObject(fra_.get());
}

std::pair<FRAAdapter::CurvePtr, FRAAdapter::CurvePtr> FRAAdapter::curvePair() const {
    return {estimation_curve_ ? estimation_curve_ : discount_curve_,
            discount_curve_ ? discount_curve_ : estimation_curve_};
}

double FRAAdapter::price(const CurvePtr& estimation, const CurvePtr& discount) const {
    return fra_->Price(estimation, discount);
}

double FRAAdapter::currentValue() const {
    const auto pair = curvePair();
    return price(pair.first, pair.second);
}

std::vector<MetricResult> FRAAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    const auto pair = curvePair();
    if (!pair.first) return out;
    const double A = std::abs(notional_);
    Figures figures(out);
    FigureInput value([&] { return price(pair.first, pair.second); });
    figure(figures, Metric::PV, "Present Value", "currency", [&] { return value(); });
    figure(figures, Metric::NPV, "Net Present Value", "currency", [&] { return value(); });
    figure(figures, Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency", [A] { return A; });
    if (A > 0.0) figure(figures, Metric::QUANTITY, "Quantity (Notional)", "currency", [A] { return A; });
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
        figure(figures, Metric::TRADE_PRICE, "Trade Price (Agreed FRA Rate %)", "percent",
               [this] { return trade_state_.trade_price; });
    marketPriceFigure(figures, "Market Price (FRA Rate %)", "the FRA gave no rate",
                      [&] { return 100.0 * fra_->yield(); });
    return out;
}

std::vector<MetricResult> FRAAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    const auto pair = curvePair();
    if (!pair.first || std::abs(notional_) < 1e-10) return out;
    const CurvePtr& E = pair.first;
    const CurvePtr& D = pair.second;
    Figures figures(out);
    if (E == D) {
        dv01Figure(figures, *E, [&](const CurvePtr& c) { return price(c, c); });
        return out;
    }
    figure(figures, Metric::DV01, "DV01 (1bp parallel shift)", "currency per 1bp", [&] {
        const double discountPart = money_market::centralDifference(*D, [&](const CurvePtr& c) { return price(E, c); });
        const double estimationPart =
            money_market::centralDifference(*E, [&](const CurvePtr& c) { return price(c, D); });
        return discountPart + estimationPart;
    });
    return out;
}

std::vector<std::vector<CashFlow>> FRAAdapter::calculateCashflows(bool discount) const {
    {
        const auto pair = curvePair();
        if (!pair.first) return {};
        const double P = price(pair.first, pair.second);
        const Date m = fra_->EndDate();
        double df = 1.0, amount = P;
        if (discount) {
            df = pair.second->DiscountFactor(pair.second->m_referenceDate, m);
            if (df > 1e-12) amount = P / df;
        }
        CashFlow f = money_market::flow(m, amount, "FLOATING", currency_);
        f.discount_factor = df;
        f.present_value = P;
        return {{f}};
    }
}

double FRAAdapter::getNotional() const { return std::abs(notional_); }

std::string FRAAdapter::getMaturityDate() const { return money_market::dateText(fra_->EndDate()); }

double FRAAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    return priceOnCallerCurve(curve, [&](const CurvePtr& c) { return price(c, c); });
}

} // namespace metrics
} // namespace kez
