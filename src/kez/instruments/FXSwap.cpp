/*
 * Builds a swap from two outrights on one currency pair and values it as the sum of the two legs.
 * NPV works on the curves handed in, while PV works on those stored in the legs, so each curve
 * setter writes to both legs and has to run before PV.
 */
#include "kez/instruments/FXSwap.hpp"

#include <cmath>

namespace kez {

// The legs get opposite signs: notional 100 with buy true gives +100 near and -100 far. A negative
// notional swaps the two directions, while m_faceValue stays 100.
FXSwap::FXSwap(double nearForward, double farForward, double notional, const Date& referenceDate,
               const Date& spotDate, const Date& nearDate, const Date& farDate, const std::string& currencyPair,
               bool buy)
    : m_near(nearForward, buy ? notional : -notional, referenceDate, spotDate, nearDate, currencyPair),
      m_far(farForward, buy ? -notional : notional, referenceDate, spotDate, farDate, currencyPair),
      m_faceValue(std::fabs(notional)), m_buy(buy) {}

FXSwap::FXSwap(const FXSwap& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), m_near(other.m_near),
      m_far(other.m_far), m_faceValue(other.m_faceValue), m_buy(other.m_buy),
      m_referenceValue(other.m_referenceValue), m_referenceValueSet(other.m_referenceValueSet),
      m_firstShift(other.m_firstShift), m_secondShift(other.m_secondShift) {}

FXSwap::~FXSwap() = default;

const std::type_info& FXSwap::GetTypeInfo() const { return typeid(*this); }

double FXSwap::NPV(const FXForwardOutright::PointsCurve& curve, const Curve& discount) const {
    return m_near.NPV(curve, discount) + m_far.NPV(curve, discount);
}

double FXSwap::PV(bool absolute) const {
    const double v = m_near.PV(true) + m_far.PV(true);
    if (absolute) return v;
    // A zero face value gives 0 here instead of a division by zero.
    return m_faceValue > 0.0 ? v / m_faceValue : 0.0;
}

void FXSwap::SetDiscountCurve(const Curve& curve) {
    m_near.m_discountCurve = curve;
    m_far.m_discountCurve = curve;
}

void FXSwap::SetForwardPointsCurve(const FXForwardOutright::PointsCurve& curve) {
    m_near.m_fxForwardPointsCurve = curve;
    m_far.m_fxForwardPointsCurve = curve;
}

void FXSwap::SetReferenceValue(double value) {
    m_referenceValue = value;
    m_referenceValueSet = true;
}

void FXSwap::AddShifts(double first, double second) {
    m_firstShift += first;
    m_secondShift += second;
}

} // namespace kez
