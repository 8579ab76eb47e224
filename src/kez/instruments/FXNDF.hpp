#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {

class FXForwardPointsCurve;

// A non-deliverable forward: the difference between the outright at settlement (or a fixed rate,
// once set) and the strike, paid in the settlement currency.
class FXNDF : public virtual CalibrationInstrument {
public:
    using PointsCurve = boost::shared_ptr<FXForwardPointsCurve>;

    // The pair must name a base and a term currency; an empty settlement currency means the term.
    FXNDF(const Date& referenceDate, const Date& secondDate, const Date& settlementDate, double strike,
          double notional, bool buy, const std::string& currencyPair, const std::string& settlementCurrency);
    FXNDF(const FXNDF& other);
    FXNDF& operator=(const FXNDF&) = default;
    ~FXNDF() override;

    const std::type_info& GetTypeInfo() const override;

    // Undiscounted, in the term currency.
    double Price(const PointsCurve& curve);
    using PriceableObject::Price;
    double NPV(const PointsCurve& curve, const Curve& discount);
    using CalibrationInstrument::NPV;
    void SetForwardPointsCurve(const PointsCurve& curve) { m_fxForwardPointsCurve = curve; }
    void SetDiscountCurve(const Curve& curve) { m_discountCurve = curve; }
    void SetFixedRate(double rate);
    void SetReferenceValue(double value);
    void AddShifts(double first, double second);

    double Strike() const { return m_strike; }
    double NotionalAmount() const { return m_notional; }
    const std::string& BaseCurrency() const { return m_baseCcy; }
    const std::string& TermCurrency() const { return m_termCcy; }
    const std::string& SettlementCurrency() const { return m_settlementCcy; }

    Date m_referenceDate;
    Date m_secondDate;
    Date m_settlementDate;
    double m_strike = 0.0;
    double m_notional = 0.0;
    bool m_buy = true;
    std::string m_baseCcy;
    std::string m_termCcy;
    std::string m_settlementCcy;
    double m_fixedRate = 0.0;
    bool m_fixedRateSet = false;
    PointsCurve m_fxForwardPointsCurve;
    Curve m_discountCurve;
    double m_referenceValue = 0.0;
    bool m_referenceValueSet = false;
    double m_firstShift = 0.0;
    double m_secondShift = 0.0;
};

} // namespace kez
