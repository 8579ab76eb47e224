#include "kez/metrics/financing/LoanAndDeposAdapter.hpp"

#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/DayCounter.hpp"

#include <cmath>
#include <stdexcept>

namespace kez {
namespace metrics {

LoanAndDeposAdapter::LoanAndDeposAdapter(const boost::shared_ptr<LoanAndDepos>& loan_and_depos,
                                         const std::string& instrumentId, const std::string& tradeId,
                                         const std::string& portfolioKey, const std::string& currency)
    : MoneyMarketAdapter(instrumentId, tradeId, portfolioKey, currency), loan_and_depos_(loan_and_depos) {
    if (!loan_and_depos_) throw std::invalid_argument("LoanAndDeposAdapter: loan_and_depos parameter is null");
}

double LoanAndDeposAdapter::price(const CurvePtr& estimation, const CurvePtr& discount) const {
    return loan_and_depos_->Price(estimation, discount);
}

std::vector<MetricResult> LoanAndDeposAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!valuation_curve_) return out;
    const double N = loan_and_depos_->Notional();
    Figures figures(out);
    FigureInput value([&] { return price(valuation_curve_, valuation_curve_); });
    figure(figures, Metric::PV, "Present Value", "currency", [&] { return value(); });
    figure(figures, Metric::MARKET_VALUE, "Market Value", "currency", [&] { return value(); });
    figure(figures, Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency", [N] { return N; });
    if (N != 0.0) figure(figures, Metric::QUANTITY, "Quantity (Notional)", "currency", [N] { return std::abs(N); });
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
        figure(figures, Metric::TRADE_PRICE, "Trade Price (Agreed Rate %)", "percent",
               [this] { return trade_state_.trade_price; });
    marketPriceFigure(
        figures, "Market Price (Current Zero Rate %)", "the valuation curve gave no zero rate to the end date", [&] {
            const double T = DayCounter(DayCounter::Act365Fixed)
                                 .YearFraction(valuation_curve_->m_referenceDate, loan_and_depos_->EndDate());
            return T > 1e-12 ? 100.0 * valuation_curve_->InterpolatedValue(T) : 0.0;
        });
    return out;
}

std::vector<MetricResult> LoanAndDeposAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!valuation_curve_ || std::abs(loan_and_depos_->Notional()) < 1e-10) return out;
    Figures figures(out);
    dv01Figure(figures, *valuation_curve_, [&](const CurvePtr& c) { return price(c, c); });
    return out;
}

std::vector<std::vector<CashFlow>> LoanAndDeposAdapter::calculateCashflows(bool discount) const {
    {
        const CashFlowTable table =
            loan_and_depos_->CashFlows(valuation_curve_, discount ? valuation_curve_ : CurvePtr());
        if (table.rows.size() < 2) return {};
        std::vector<CashFlow> leg;
        for (std::size_t i = 1; i < table.rows.size(); ++i) {
            double payment = 0.0, amount = 0.0, df = 1.0, pv = 0.0;
            for (const auto& cell : table.rows[i]) {
                if (cell.first == "Payment") payment = cell.second;
                else if (cell.first == "Amount") amount = cell.second;
                else if (cell.first == "DF") df = cell.second;
                else if (cell.first == "PV") pv = cell.second;
            }
            CashFlow f = money_market::flow(Date(static_cast<int>(payment)), amount,
                                            i + 1 == table.rows.size() ? "PRINCIPAL" : "COUPON", currency_);
            f.discount_factor = df;
            f.present_value = pv;
            leg.push_back(f);
        }
        return {leg};
    }
}

double LoanAndDeposAdapter::getNotional() const { return loan_and_depos_->Notional(); }

std::string LoanAndDeposAdapter::getMaturityDate() const {
    return money_market::dateText(loan_and_depos_->EndDate());
}

double LoanAndDeposAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    return priceOnCallerCurve(curve, [&](const CurvePtr& c) { return price(c, c); });
}

} // namespace metrics
} // namespace kez
