#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

#include "kez/instruments/PriceableObject.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// The interface of a quoted instrument a curve can be calibrated to. Every operation but the
// risk type and the identifier fails with its own text unless the instrument supports it.
class CalibrationInstrument : public virtual PriceableObject {
public:
    CalibrationInstrument();
    CalibrationInstrument(const CalibrationInstrument& other);
    CalibrationInstrument& operator=(const CalibrationInstrument&) = default;
    ~CalibrationInstrument() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    // The base part that every calibration instrument writes and reads first (its priceable part
    // under the prefix followed by "_po" in the flat key map, on the same node in the tree).
    boost::property_tree::ptree saveBaseToPtree(WrittenObjectList& list) const;
    FlatMap saveBaseToMap(WrittenObjectList& list, std::string prefix) const;
    void loadBaseFromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list);
    void loadBaseFromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix);

    virtual double MarketRate();
    virtual double NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale);
    virtual double NPV(const Curve& c1);
    virtual std::map<Date, double> dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4,
                                          double scale, int selector);
    virtual void Bump(double size);
    virtual kez::DayCounter DayCounter();
    virtual double yield();
    virtual double Bid();
    virtual double Mid();
    virtual double Ask();
    virtual double Notional();
    virtual Schedule PaymentDates();
    virtual Schedule FixingDates();
    virtual Date MaturityDate();
    virtual Date StartDate();
    virtual Date EndDate();
    virtual std::string Currency();
    virtual Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount);
    virtual Period Tenor();
    virtual std::string Identifier();
    virtual std::string Label();
    virtual Date FixingDate();
    virtual void Quote(double quote);
    virtual double Quote();
    virtual boost::shared_ptr<CalibrationInstrument> clone();
    virtual std::string RiskType();

    Period m_tenor;
    std::string m_label;
    std::string m_risktype;
};

using CalibrationInstrumentPtr = boost::shared_ptr<CalibrationInstrument>;

} // namespace kez
