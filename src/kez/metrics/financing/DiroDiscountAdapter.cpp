/*
 * Values one face amount due at maturity by multiplying it by a discount factor from the valuation
 * date. The present value and the cost both come from the same valuation curve, the cost using the
 * factor between start and maturity, and the PnL figures are the difference of the two. Without
 * that curve there are no valuation figures, though the cash flow is still produced.
 */
#include "kez/metrics/financing/DiroDiscountAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {
namespace metrics {

DiroDiscountAdapter::DiroDiscountAdapter(const Date& valuationDate, const Date& startDate, const Date& maturityDate,
                                         double faceValue, const std::string& instrumentId,
                                         const std::string& tradeId, const std::string& portfolioKey,
                                         const std::string& currency)
    : MoneyMarketAdapter(instrumentId, tradeId, portfolioKey, currency), valuation_date_(valuationDate),
      start_date_(startDate), maturity_date_(maturityDate), face_value_(faceValue) {
    // Both checks throw, so the pricing code below can rely on ordered dates and a finite face
    // value.
    money_market::requireOrdered("DiroDiscountAdapter", "start date", start_date_, "maturity date", maturity_date_);
    money_market::requireFinite("DiroDiscountAdapter", "face value", face_value_);
}

// A face value of 1,000,000 and a factor of 0.98 give 980,000. The private price() comes through
// here as well, so the adapter's own curve and a caller's curve are priced by the same formula.
double DiroDiscountAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    return priceOnCallerCurve(curve, [&](const CurvePtr& c) {
        return face_value_ * c->DiscountFactor(valuation_date_, maturity_date_);
    });
}

std::vector<MetricResult> DiroDiscountAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    // Applies to the whole list: even the figures that need only the face value are left out
    // without a curve.
    if (!valuation_curve_) return out;
    Figures figures(out);
    FigureInput value([&] { return price(valuation_curve_); });
    // The face value is no cost basis: the cost figures fail with the discount factor they read,
    // and say so.
    struct Cost {
        double value = 0.0;
        std::string failure;
    };
    // A failure is kept as text instead of being thrown, so the three cost figures can each give
    // the exact reason while PV and the others are unaffected.
    FigureInput cost([&] {
        Cost c;
        try {
            // Uses the present valuation curve, not one from the start date. With a factor of 0.95
            // the cost is 950,000, and against a PV of 980,000 the PnL is 30,000.
            c.value = face_value_ * valuation_curve_->DiscountFactor(start_date_, maturity_date_);
        } catch (...) {
            c.failure = "the valuation curve gave no discount factor from start to maturity: " + currentExceptionText();
        }
        return c;
    });
    figure(figures, Metric::PV, "Present Value", "currency", [&] { return value(); });
    figure(figures, Metric::MARKET_VALUE, "Market Value", "currency", [&] { return value(); });
    figure(figures, Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency",
           [this] { return face_value_; });
    marketPriceFigure(figures, "Market Price (Implied Discount Rate %)",
                      "the valuation curve gave no discount factor to maturity", [&] {
                          const double T =
                              DayCounter(DayCounter::Act365Fixed).YearFraction(valuation_date_, maturity_date_);
                          const double D = valuation_curve_->DiscountFactor(valuation_date_, maturity_date_);
                          // A simple rate: a factor of 0.98 over half a year gives (1 / 0.98 - 1)
                          // / 0.5 * 100, about 4.08. The two limits prevent a division by zero; on
                          // or after maturity T is not positive and the figure is 0.
                          return T > 1e-12 && D > 1e-12 ? (1.0 / D - 1.0) / T * 100.0 : 0.0;
                      });
    figure(figures, Metric::QUANTITY, "Quantity (Face Notional)", "currency", [this] { return face_value_; });
    const auto costFigure = [&](Metric metric, const char* description, auto&& fromCost) {
        figures.add(declared(metric, description, "currency"), [&]() -> FigureValue {
            const Cost& c = cost();
            // Must come before fromCost, since after a failure c.value is still its initial 0 and
            // would pass for a real cost, making the PnL equal to the whole PV.
            if (!c.failure.empty()) return FigureValue::failed(c.failure);
            return finite(fromCost(c.value), description);
        });
    };
    costFigure(Metric::COST_BASIS, "Cost Basis (PV at start date)", [](double c) { return c; });
    costFigure(Metric::UNREALIZED_PNL, "Unrealized PnL (=PV-COST_BASIS)", [&](double c) { return value() - c; });
    costFigure(Metric::MTM_PNL, "Mark-to-Market PnL (=PV-COST_BASIS)", [&](double c) { return value() - c; });
    return out;
}

std::vector<std::vector<CashFlow>> DiroDiscountAdapter::calculateCashflows(bool discount) const {
    CashFlow f = money_market::flow(maturity_date_, face_value_, "PRINCIPAL", currency_);
    // Without a curve the flow is returned undiscounted even when discounting was requested.
    if (discount && valuation_curve_) money_market::discountFlow(f, *valuation_curve_, valuation_date_, maturity_date_);
    return {{f}};
}

} // namespace metrics
} // namespace kez
