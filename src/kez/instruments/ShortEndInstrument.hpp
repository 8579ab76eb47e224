#pragma once

#include <boost/shared_ptr.hpp>

#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DateAdjusterRule.hpp"

namespace kez {

// A money-market instrument between two dates quoted as a simple rate: the base of bills,
// overnight deposits and diro futures.
class ShortEndInstrument : public virtual CalibrationInstrument {
public:
    ShortEndInstrument();
    ShortEndInstrument(const kez::DayCounter& dayCounter, const Date& settlement, const Date& maturity);
    ShortEndInstrument(const kez::DayCounter& dayCounter, const Date& settlement, const Period& tenor,
                       Calendar calendar, DateAdjusterRule rule, bool endOfMonth, bool businessDays);
    ShortEndInstrument(const ShortEndInstrument& other);
    ShortEndInstrument& operator=(const ShortEndInstrument&) = default;
    ~ShortEndInstrument() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // -DF(s) + DF(e) (1 + y tau) on the second curve.
    double NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale) override;
    using CalibrationInstrument::NPV;
    std::map<Date, double> dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale,
                                  int selector) override;
    void Bump(double size) override;
    kez::DayCounter DayCounter() override;
    double yield() override;
    Date StartDate() override;
    Date EndDate() override;
    Period Tenor() override;
    std::string Label() override;
    void Quote(double quote) override;
    double Quote() override;

    // The accrual of the quoted rate between the two schedule dates.
    double AccrualFraction() const;

    Schedule m_schedule;
    kez::DayCounter m_dayCounter;
    double m_yield = 0.0;
    double m_notional = 1.0;
    std::string m_label;
};

// A bill (discount instrument).
class Diro : public ShortEndInstrument {
public:
    Diro();
    Diro(const kez::DayCounter& dayCounter, const Date& settlement, const Date& maturity, double yield);
    Diro(const kez::DayCounter& dayCounter, const Date& settlement, const Period& tenor, double yield,
         Calendar calendar, DateAdjusterRule rule, bool endOfMonth, bool businessDays);
    Diro(const Diro& other);
    Diro& operator=(const Diro&) = default;
    ~Diro() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    // 1 / (1 + y tau); no curve is read.
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x) override;
    using PriceableObject::Price;
};

// An overnight (or short) deposit.
class OvernightRate : public ShortEndInstrument {
public:
    OvernightRate();
    OvernightRate(const kez::DayCounter& dayCounter, const Date& settlement, const Date& maturity, double yield);
    // Rolled ModifiedFollowing with the end-of-month rule.
    OvernightRate(const kez::DayCounter& dayCounter, const Date& settlement, const Period& tenor, double yield,
                  Calendar calendar);
    OvernightRate(const OvernightRate& other);
    OvernightRate& operator=(const OvernightRate&) = default;
    ~OvernightRate() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
};

// A short-rate future quoted as a price (100 - rate in percent) or as a rate below 1. The convexity
// adjustment (decimal rate) comes off the futures rate: the forward the curve reprices is
// futures rate - convexity, as the market's futures rate helpers take it.
class DiroFuture : public ShortEndInstrument {
public:
    DiroFuture();
    DiroFuture(const kez::DayCounter& dayCounter, const Date& start, const Date& end, double price, double convexity);
    DiroFuture(const kez::DayCounter& dayCounter, const Date& start, const Period& tenor, double price,
               Calendar calendar, DateAdjusterRule rule, bool endOfMonth, bool businessDays, double convexity);
    DiroFuture(const DiroFuture& other);
    DiroFuture& operator=(const DiroFuture&) = default;
    ~DiroFuture() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    // The position's profit when tick value, size and contracts are set, else the implied price.
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x) override;
    using PriceableObject::Price;
    std::vector<std::string> ValuationCurveKeys() override;
    double TickValue(double modelPrice) const;

    Date m_lastTradingDate;
    double m_convexity = 0.0;
};

} // namespace kez
