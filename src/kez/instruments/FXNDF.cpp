/*
 * Values a cash-settled forward as the signed gap between a market rate and the strike, times the
 * notional. Price takes the fixed rate once it is set, else the outright from the curve passed in
 * or, failing that, the stored one; NPV multiplies that by a discount factor whose curve is chosen
 * the same way. The setters only store state for later calls, and neither Price nor NPV reads the
 * reference value or the shifts.
 */
#include "kez/instruments/FXNDF.hpp"

#include <stdexcept>

#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

FXNDF::FXNDF(const Date& referenceDate, const Date& secondDate, const Date& settlementDate, double strike,
             double notional, bool buy, const std::string& currencyPair, const std::string& settlementCurrency)
    : m_referenceDate(referenceDate), m_secondDate(secondDate), m_settlementDate(settlementDate), m_strike(strike),
      m_notional(notional), m_buy(buy), m_baseCcy(MUtilsText::baseCurrency(currencyPair)),
      m_termCcy(MUtilsText::quoteCurrency(currencyPair)) {
    if (m_baseCcy.empty() || m_termCcy.empty())
        throw std::invalid_argument("FXNDF: invalid currency pair " + currencyPair);
    // A given settlement currency is only upper-cased; it is not compared with the two currencies
    // of the pair.
    m_settlementCcy = settlementCurrency.empty() ? m_termCcy : toUpper(settlementCurrency);
}

FXNDF::FXNDF(const FXNDF& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other),
      m_referenceDate(other.m_referenceDate), m_secondDate(other.m_secondDate),
      m_settlementDate(other.m_settlementDate), m_strike(other.m_strike), m_notional(other.m_notional),
      m_buy(other.m_buy), m_baseCcy(other.m_baseCcy), m_termCcy(other.m_termCcy),
      m_settlementCcy(other.m_settlementCcy), m_fixedRate(other.m_fixedRate), m_fixedRateSet(other.m_fixedRateSet),
      m_fxForwardPointsCurve(other.m_fxForwardPointsCurve), m_discountCurve(other.m_discountCurve),
      m_referenceValue(other.m_referenceValue), m_referenceValueSet(other.m_referenceValueSet),
      m_firstShift(other.m_firstShift), m_secondShift(other.m_secondShift) {}

FXNDF::~FXNDF() = default;

const std::type_info& FXNDF::GetTypeInfo() const { return typeid(*this); }

double FXNDF::Price(const PointsCurve& curve) {
    const double sign = m_buy ? 1.0 : -1.0;
    // A fixed rate wins even over a curve passed in. Buying 1,000,000 at strike 1.10 with a fixed
    // rate of 1.12 gives 20,000; selling gives -20,000.
    if (m_fixedRateSet) return (m_fixedRate - m_strike) * sign * m_notional;
    const PointsCurve& c = curve ? curve : m_fxForwardPointsCurve;
    // With no curve at all F equals the strike, so the price is 0 instead of an error.
    const double F = c ? c->FXForwardOutright(m_settlementDate, "MID") : m_strike;
    return (F - m_strike) * sign * m_notional;
}

double FXNDF::NPV(const PointsCurve& curve, const Curve& discount) {
    const Curve& d = discount ? discount : m_discountCurve;
    const double D = d ? d->DiscountFactor(m_referenceDate, m_settlementDate) : 1.0;
    return Price(curve) * D;
}

void FXNDF::SetFixedRate(double rate) {
    m_fixedRate = rate;
    m_fixedRateSet = true;
}

void FXNDF::SetReferenceValue(double value) {
    m_referenceValue = value;
    m_referenceValueSet = true;
}

void FXNDF::AddShifts(double first, double second) {
    m_firstShift += first;
    m_secondShift += second;
}

} // namespace kez
