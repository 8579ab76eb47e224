#pragma once

#include <string>

#include "kez/instruments/FXForwardOutright.hpp"

namespace kez {

// A near and a far outright in opposite directions; buying means buying base currency on the
// near date.
class FXSwap : public virtual CalibrationInstrument {
public:
    FXSwap(double nearForward, double farForward, double notional, const Date& referenceDate, const Date& spotDate,
           const Date& nearDate, const Date& farDate, const std::string& currencyPair, bool buy);
    FXSwap(const FXSwap& other);
    FXSwap& operator=(const FXSwap&) = default;
    ~FXSwap() override;

    const std::type_info& GetTypeInfo() const override;

    double NPV(const FXForwardOutright::PointsCurve& curve, const Curve& discount) const;
    using CalibrationInstrument::NPV;
    // NPV on the stored curves; per unit of face value unless absolute.
    double PV(bool absolute) const;
    double GetFaceValue() const { return m_faceValue; }
    void SetDiscountCurve(const Curve& curve);
    void SetForwardPointsCurve(const FXForwardOutright::PointsCurve& curve);
    void SetReferenceValue(double value);
    void AddShifts(double first, double second);

    FXForwardOutright m_near;
    FXForwardOutright m_far;
    double m_faceValue = 0.0;
    bool m_buy = true;
    double m_referenceValue = 0.0;
    bool m_referenceValueSet = false;
    double m_firstShift = 0.0;
    double m_secondShift = 0.0;
};

} // namespace kez
