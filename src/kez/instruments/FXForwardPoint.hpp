#pragma once

#include <string>

#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {

// A quote of FX forward points for one tenor, with the near and far points on three sides. The
// quote is the far points, or near minus far for a tenor that starts before spot; pricing reads
// the near and far mid points, which the quote setter and the bump move.
class FXForwardPoint : public virtual CalibrationInstrument {
public:
    FXForwardPoint();
    FXForwardPoint(const Date& referenceDate, const Date& spotDate, const Date& startDate, const Date& endDate,
                   double bidNear, double midNear, double askNear, double bidFar, double midFar, double askFar,
                   double scaleFactor, bool baseNotionalCcy, const std::string& tenor);
    FXForwardPoint(const FXForwardPoint& other);
    FXForwardPoint& operator=(const FXForwardPoint&) = default;
    ~FXForwardPoint() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    // Flat key map (default prefix "fp", the instrument base under "<prefix>_ci") and property
    // tree; a read changes the instrument only when the whole document was read.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    boost::shared_ptr<CalibrationInstrument> clone() override;

    // The value on the base and term discount curves (c2, c4) of exchanging one unit of the
    // notional currency at the quoted points, the number being the FX spot.
    double Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double spot) override;
    using PriceableObject::Price;
    double NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double spot) override;
    using CalibrationInstrument::NPV;

    double Bid() override;
    double Mid() override;
    double Ask() override;
    void Bump(double size) override;
    void Quote(double quote) override;
    double Quote() override;
    Date StartDate() override;
    Date EndDate() override;
    Period Tenor() override;
    std::string Label() override;
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;

    bool IsPreSpot() const { return m_startDate < m_spotDate; }

    double m_bid = 0.0;
    double m_mid = 0.0;
    double m_ask = 0.0;
    double m_scaleFactor = 0.0;
    double m_bidNear = 0.0;
    double m_midNear = 0.0;
    double m_askNear = 0.0;
    double m_bidFar = 0.0;
    double m_midFar = 0.0;
    double m_askFar = 0.0;
    bool m_baseNotionalCcy = true;
    Date m_referenceDate;
    Date m_spotDate;
    Date m_startDate;
    Date m_endDate;
    std::string m_label;
};

} // namespace kez
