#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {

class FXForwardPointsCurve;

// One outright FX forward: buys (positive notional) or sells base currency at the contract rate
// on the end date. Spots and forwards are term-currency units per base-currency unit.
class FXForwardOutright : public virtual CalibrationInstrument {
public:
    using PointsCurve = boost::shared_ptr<FXForwardPointsCurve>;

    FXForwardOutright();
    FXForwardOutright(double forward, double notional, const Date& referenceDate, const Date& spotDate,
                      const Date& endDate, const std::string& currencyPair);
    FXForwardOutright(const FXForwardOutright& other);
    FXForwardOutright& operator=(const FXForwardOutright&) = default;
    ~FXForwardOutright() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    // Flat key map (default prefix "fo", the instrument base under "<prefix>_ci") and property
    // tree; a read changes the instrument only when the whole document was read.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    double Notional() override;
    Date EndDate() override;
    std::vector<std::string> ValuationCurveKeys() override;

    // Notional x (F - contract) x DF4(reference, end); F by parity from c1 (base) and c3 (term),
    // else from the stored forward-points curve, else the spot. c2 is not read.
    double Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double spot) override;
    using PriceableObject::Price;
    // The outright at the end date from the given, else the stored, curve; the contract rate
    // without either.
    double Forward(const PointsCurve& curve) const;
    double NPV(const PointsCurve& curve, const Curve& discount) const;
    using CalibrationInstrument::NPV;
    // NPV on the stored curves; per unit of notional unless absolute.
    double PV(bool absolute) const;
    // Changes of a / b for a 1 % rise of a and of b, scaled by notional and weight, per 1 %.
    // FX delta for a 1 % bump of the rate (of its inverse when not direct), per 0.01, scaled by the
    // notional and the factor (the rate itself for the default factor 1.0).
    double FrtbFxDelta(double rate, bool direct = true, double factor = 1.0) const;
    std::pair<double, double> FrtbFxDeltas(double a, double b, double c = 1.0) const;
    // Deltas per unit rate of the FRTB GIRR vertices of c1, then of c3.
    std::vector<std::vector<double>> FrtbGirrDeltas(const Curve& c1, const Curve& c2, const Curve& c3,
                                                    const Curve& c4, double spot, double scale);

    void SetFirstReferenceValue(double value);
    void SetSecondReferenceValue(double value);
    void AddShifts(double first, double second);

    Date m_referenceDate;
    Date m_spotDate;
    Date m_startDate;
    Date m_endDate;
    double m_forwardOutright = 0.0;
    double m_notional = 0.0;
    std::string m_baseCcy;
    std::string m_termCcy;
    PointsCurve m_fxForwardPointsCurve;
    Curve m_discountCurve;
    std::string m_quoteSide;
    double m_firstReferenceValue = 0.0;
    bool m_firstReferenceValueSet = false;
    double m_secondReferenceValue = 0.0;
    bool m_secondReferenceValueSet = false;
    double m_firstShift = 0.0;
    double m_secondShift = 0.0;
};

} // namespace kez
