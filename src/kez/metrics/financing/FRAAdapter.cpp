#include "kez/metrics/financing/FRAAdapter.hpp"

#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"

#include <cmath>
#include <limits>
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
    return guarded(Metric::PV, "Present Value", "currency", [&](std::vector<MetricResult>& out) {
        const auto pair = curvePair();
        if (!pair.first) return;
        const double P = price(pair.first, pair.second);
        const double A = std::abs(notional_);
        out.push_back(record(Metric::PV, P, "Present Value", "currency"));
        out.push_back(record(Metric::NPV, P, "Net Present Value", "currency"));
        out.push_back(record(Metric::AGGREGATION_WEIGHT, A, "Aggregation Weight (Notional)", "currency"));
        if (A > 0.0) out.push_back(record(Metric::QUANTITY, A, "Quantity (Notional)", "currency"));
        if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
            out.push_back(record(Metric::TRADE_PRICE, trade_state_.trade_price, "Trade Price (Agreed FRA Rate %)",
                                 "percent"));
        try {
            const double q = 100.0 * fra_->yield();
            if (q > 0.0) out.push_back(marketPriceRecord(q, "Market Price (FRA Rate %)"));
        } catch (...) {
            appendFlagged(out, marketPriceRecord(std::numeric_limits<double>::quiet_NaN(), "Market Price (FRA Rate %)"),
                          "the FRA gave no rate");
        }
    });
}

std::vector<MetricResult> FRAAdapter::calculateRiskMetrics() const {
    return guarded(Metric::DV01, "DV01 (1bp parallel shift)", "currency per 1bp", [&](std::vector<MetricResult>& out) {
        const auto pair = curvePair();
        if (!pair.first || std::abs(notional_) < 1e-10) return;
        const CurvePtr& E = pair.first;
        const CurvePtr& D = pair.second;
        if (E == D) {
            out = dv01Records(*E, [&](const CurvePtr& c) { return price(c, c); });
            return;
        }
        const double discountPart = money_market::centralDifference(*D, [&](const CurvePtr& c) { return price(E, c); });
        const double estimationPart =
            money_market::centralDifference(*E, [&](const CurvePtr& c) { return price(c, D); });
        out.push_back(record(Metric::DV01, discountPart + estimationPart, "DV01 (1bp parallel shift)",
                             "currency per 1bp"));
    });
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
