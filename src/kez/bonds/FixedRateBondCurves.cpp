// The fixed-rate bond on curves: its value, discount factors and cash-flow table.
#include "kez/bonds/FixedRateBond.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/ShiftedDiscounting.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

double FixedRateBond::recoveryValue(const ShiftedDiscounting& discount, const CreditCurve& creditCurve) const {
    if (hasMatured()) return 0.0;
    const std::vector<Date>& t = m_paymentSchedule.Dates();
    double sum = 0.0;
    for (std::size_t i = 1; i < t.size(); ++i)
        sum += discount.DiscountFactor(t[0], t[i]) * m_faceValue * 0.4 * creditCurve.DefaultProbability(t[i - 1], t[i]);
    return sum;
}

double FixedRateBond::RecoveryValue(const YieldCurvePtr& discountCurve, const boost::shared_ptr<CreditCurve>& creditCurve) {
    if (hasMatured()) return 0.0;
    if (!discountCurve) throw "No yield curve to price cash flow strip.";
    if (!creditCurve) return 0.0;
    return recoveryValue(ShiftedDiscounting(*discountCurve, m_ZeroRateSpread), *creditCurve);
}

double FixedRateBond::curveValue(const CreditCurve* creditCurve, const YieldCurve& discountCurve) const {
    if (hasMatured()) return 0.0;
    // The bond's spread shifts the zero rates it discounts with; the curve itself is only read,
    // so it keeps its own spread whatever happens here.
    const ShiftedDiscounting discount(discountCurve, m_ZeroRateSpread);
    const double survival = creditCurve ? creditCurve->NoDefaultProbability(m_settlement) : 1.0;
    const double flows = m_interestCashFlows.Price(discountCurve, m_ZeroRateSpread, creditCurve, &m_redemptionCashFlow) +
                         extraFlowsValue(discountCurve, m_ZeroRateSpread, creditCurve);
    double value = flows / (discount.DiscountFactor(m_settlement) * survival);
    if (creditCurve) value += recoveryValue(discount, *creditCurve);
    if (m_isExInterestDays && m_paymentSchedule.Size() > 1 && !m_interestCashFlows.Empty())
        value -= discount.DiscountFactor(m_settlement, m_paymentSchedule.Dates()[1]) * m_interestCashFlows[0].GetAmount();
    return value;
}

double FixedRateBond::CurveValue(const boost::shared_ptr<CreditCurve>& creditCurve, const YieldCurvePtr& discountCurve,
                                 const boost::shared_ptr<IndexationArguments>&) {
    if (hasMatured()) return 0.0;
    if (!discountCurve) throw "No yield curve to price cash flow strip.";
    return curveValue(creditCurve.get(), *discountCurve);
}

double FixedRateBond::extraFlowsValue(const YieldCurve&, double, const CreditCurve*) const { return 0.0; }

double FixedRateBond::priceOn(const YieldCurve& curve) const { return curveValue(nullptr, curve); }

double FixedRateBond::Price(const YieldCurvePtr& curve) {
    if (hasMatured() || !curve) return 0.0;
    return priceOn(*curve);
}

double FixedRateBond::Price(const YieldCurve& curve) {
    if (m_settlement == m_maturity) return 100.0;
    if (hasMatured()) return 0.0;
    return priceOn(curve);
}

double FixedRateBond::Price(const Curve& c0, const Curve&, const Curve&, const Curve&, double) {
    if (m_settlement == m_maturity) return 100.0;
    if (hasMatured() || !c0) return 0.0;
    return priceOn(*c0);
}

double FixedRateBond::DiscountedPV(const YieldCurvePtr& curve) { return Price(curve); }

double FixedRateBond::NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale) {
    if (m_settlement >= m_maturity) return 0.0;
    return Price(c1, c2, c3, c4, scale) - m_dirtyPriceForNewton;
}

std::vector<double> FixedRateBond::DiscountFactors() {
    if (hasMatured()) return {};
    if (!m_discountCurve) KEZ_FAIL("No discount curve: call CashFlows first");
    PaymentDates();
    // Always from the curve held now: a table on new curves shows the new curves' factors.
    m_discountFactors.clear();
    for (const Date& d : m_paymentDates)
        m_discountFactors.push_back(m_discountCurve->DiscountFactor(m_settlement, d));
    return m_discountFactors;
}

std::vector<double> FixedRateBond::FlowPresentValues() {
    if (hasMatured()) return {};
    m_flowAmounts = Payments();
    m_discountFactors = DiscountFactors();
    m_flowPresentValues.clear();
    for (std::size_t i = 0; i < m_flowAmounts.size() && i < m_discountFactors.size(); ++i)
        m_flowPresentValues.push_back(m_discountFactors[i] * m_flowAmounts[i]);
    return m_flowPresentValues;
}

CashFlowTable FixedRateBond::CashFlows(const Curve& curve, const Curve& secondCurve) {
    CashFlowTable table;
    if (!curve) return table;
    m_cashFlowCurve = curve;
    m_discountCurve = secondCurve ? secondCurve : curve;
    const std::vector<Date> dates = PaymentDates().Dates();
    const std::vector<Date> starts = AccrualStartDates();
    const std::vector<Date> ends = AccrualEndDates();
    const std::vector<int> days = AccrDays();
    const std::vector<double> fractions = AccrYearFrac();
    const std::vector<double> rates = PeriodRates();
    const std::vector<double> amounts = Payments();
    const std::vector<double> factors = DiscountFactors();
    const std::vector<double> values = FlowPresentValues();
    table.rows.push_back({{"CashFlows", 0.0}, {"FIXED", 0.0}});
    auto serial = [](const Date& d) { return static_cast<double>(d.SerialNumber()); };
    for (std::size_t i = 0; i < dates.size(); ++i) {
        table.rows.push_back({{"Payment", serial(dates[i])},
                              {"Accrual_Start", serial(starts.at(i))},
                              {"Accrual_End", serial(ends.at(i))},
                              {"Days", static_cast<double>(days.at(i))},
                              {"Year_Frac", fractions.at(i)},
                              {"Rate", rates.at(i)},
                              {"Payment", amounts.at(i)},
                              {"DF", factors.at(i)},
                              {"PV", values.at(i)}});
    }
    return table;
}

} // namespace kez
