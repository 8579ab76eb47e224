#include "kez/metrics/financing/LoanAndDeposAdapter.hpp"

#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/DayCounter.hpp"

#include <cmath>
#include <limits>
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
    return guarded(Metric::PV, "Present Value", "currency", [&](std::vector<MetricResult>& out) {
        if (!valuation_curve_) return;
        const double P = price(valuation_curve_, valuation_curve_);
        const double N = loan_and_depos_->Notional();
        out.push_back(record(Metric::PV, P, "Present Value", "currency"));
        out.push_back(record(Metric::MARKET_VALUE, P, "Market Value", "currency"));
        out.push_back(record(Metric::AGGREGATION_WEIGHT, N, "Aggregation Weight (Notional)", "currency"));
        if (N != 0.0) out.push_back(record(Metric::QUANTITY, std::abs(N), "Quantity (Notional)", "currency"));
        if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
            out.push_back(record(Metric::TRADE_PRICE, trade_state_.trade_price, "Trade Price (Agreed Rate %)",
                                 "percent"));
        try {
            const double T = DayCounter(DayCounter::Act365Fixed)
                                 .YearFraction(valuation_curve_->m_referenceDate, loan_and_depos_->EndDate());
            const double r = T > 1e-12 ? 100.0 * valuation_curve_->InterpolatedValue(T) : 0.0;
            if (r > 0.0) out.push_back(marketPriceRecord(r, "Market Price (Current Zero Rate %)"));
        } catch (...) {
            appendFlagged(
                out, marketPriceRecord(std::numeric_limits<double>::quiet_NaN(), "Market Price (Current Zero Rate %)"),
                "the valuation curve gave no zero rate to the end date");
        }
    });
}

std::vector<MetricResult> LoanAndDeposAdapter::calculateRiskMetrics() const {
    return guarded(Metric::DV01, "DV01 (1bp parallel shift)", "currency per 1bp", [&](std::vector<MetricResult>& out) {
        if (!valuation_curve_ || std::abs(loan_and_depos_->Notional()) < 1e-10) return;
        out = dv01Records(*valuation_curve_, [&](const CurvePtr& c) { return price(c, c); });
    });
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
