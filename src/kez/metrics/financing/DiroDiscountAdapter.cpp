#include "kez/metrics/financing/DiroDiscountAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/DayCounter.hpp"

#include <limits>

namespace kez {
namespace metrics {

DiroDiscountAdapter::DiroDiscountAdapter(const Date& valuationDate, const Date& startDate, const Date& maturityDate,
                                         double faceValue, const std::string& instrumentId,
                                         const std::string& tradeId, const std::string& portfolioKey,
                                         const std::string& currency)
    : MoneyMarketAdapter(instrumentId, tradeId, portfolioKey, currency), valuation_date_(valuationDate),
      start_date_(startDate), maturity_date_(maturityDate), face_value_(faceValue) {
    money_market::requireOrdered("DiroDiscountAdapter", "start date", start_date_, "maturity date", maturity_date_);
    money_market::requireFinite("DiroDiscountAdapter", "face value", face_value_);
}

double DiroDiscountAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    return priceOnCallerCurve(curve, [&](const CurvePtr& c) {
        return face_value_ * c->DiscountFactor(valuation_date_, maturity_date_);
    });
}

std::vector<MetricResult> DiroDiscountAdapter::calculateValuationMetrics() const {
    return guarded(Metric::PV, "Present Value", "currency", [&](std::vector<MetricResult>& out) {
        if (!valuation_curve_) return;
        const double M = price(valuation_curve_);
        out.push_back(record(Metric::PV, M, "Present Value", "currency"));
        out.push_back(record(Metric::MARKET_VALUE, M, "Market Value", "currency"));
        out.push_back(record(Metric::AGGREGATION_WEIGHT, face_value_, "Aggregation Weight (Notional)", "currency"));
        try {
            const double T = DayCounter(DayCounter::Act365Fixed).YearFraction(valuation_date_, maturity_date_);
            const double D = valuation_curve_->DiscountFactor(valuation_date_, maturity_date_);
            const double r = T > 1e-12 && D > 1e-12 ? (1.0 / D - 1.0) / T * 100.0 : 0.0;
            if (r > 0.0) out.push_back(marketPriceRecord(r, "Market Price (Implied Discount Rate %)"));
        } catch (...) {
            appendFlagged(
                out,
                marketPriceRecord(std::numeric_limits<double>::quiet_NaN(), "Market Price (Implied Discount Rate %)"),
                "the valuation curve gave no discount factor to maturity");
        }
        out.push_back(record(Metric::QUANTITY, face_value_, "Quantity (Face Notional)", "currency"));
        double C = face_value_;
        std::string failure;
        try {
            C = face_value_ * valuation_curve_->DiscountFactor(start_date_, maturity_date_);
        } catch (...) {
            failure = "the valuation curve gave no discount factor from start to maturity: " + currentExceptionText();
        }
        // The face value is no cost basis: records built on a failed discount factor say so.
        auto costRecord = [&](Metric m, double v, const char* description) {
            MetricResult r = record(m, v, description, "currency");
            if (!failure.empty()) setProvenance(r, MetricProvenance::ERROR_FALLBACK, failure);
            return r;
        };
        out.push_back(costRecord(Metric::COST_BASIS, C, "Cost Basis (PV at start date)"));
        out.push_back(costRecord(Metric::UNREALIZED_PNL, M - C, "Unrealized PnL (=PV-COST_BASIS)"));
        out.push_back(costRecord(Metric::MTM_PNL, M - C, "Mark-to-Market PnL (=PV-COST_BASIS)"));
    });
}

std::vector<std::vector<CashFlow>> DiroDiscountAdapter::calculateCashflows(bool discount) const {
    CashFlow f = money_market::flow(maturity_date_, face_value_, "PRINCIPAL", currency_);
    if (discount && valuation_curve_) money_market::discountFlow(f, *valuation_curve_, valuation_date_, maturity_date_);
    return {{f}};
}

} // namespace metrics
} // namespace kez
