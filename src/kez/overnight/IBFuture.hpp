#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {

class OvernightRateCurve;

// An interbank cash-rate future on the calendar-day average of the overnight rate over its
// contract month, quoted as a yield. It has no constructor from terms: it is filled by its
// readers or copied.
class IBFuture : public CalibrationInstrument {
public:
    IBFuture();
    IBFuture(const IBFuture& other);
    IBFuture& operator=(const IBFuture&) = default;
    ~IBFuture() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    double MarketRate() override { return m_yield; }
    // (y - A) N T30, A the month's average overnight rate on the first curve (an overnight-rate
    // curve); the second curve must be given though it is not read.
    double NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale) override;
    using CalibrationInstrument::NPV;
    void Bump(double size) override { m_yield += size; }
    double yield() override { return m_yield; }
    double Notional() override { return m_notional; }
    Date StartDate() override { return m_startDate; }
    Date EndDate() override { return m_firstBusinessDayOfNextMonth; }
    std::string Currency() override { return m_currency; }
    std::string Label() override { return "N/A"; }
    void Quote(double quote) override { m_yield = quote; }
    double Quote() override { return m_yield; }

    // 100 - 100 A.
    double Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double x) override;
    using PriceableObject::Price;

    // The average over the calendar days of the contract month of the curve's overnight rates, a
    // day off repeating the rate of the business day before it.
    double AverageRate(const OvernightRateCurve& curve) const;

    Date m_startDate;
    double m_yield = 0.0;
    double m_price = 0.0;
    double m_cashRateAtStartOfMonth = 0.0;
    double m_changeInCashRateAtMeetingDate = 0.0;
    Date m_meetingDateInMaturityMonth;
    double m_notional = 0.0;
    // The currency is the priceable base's m_currency.
    double m_yearFracFor30Days = 0.0;
    Date m_firstBusinessDayOfNextMonth;
    Date m_lastTradingDate;
    std::int32_t m_lagLastTradingToFinalSettlement = 0;
    Date m_finalSettlementDate;

private:
    // The flat form read over this object (fromMap reads it into a copy).
    void readMap(const FlatMap& map, WrittenObjectList& list, const std::string& prefix);
    const OvernightRateCurve& checkedCurve(const Curve& c1, const Curve& c2, const char* function) const;
};

using IBFuturePtr = boost::shared_ptr<IBFuture>;

} // namespace kez
