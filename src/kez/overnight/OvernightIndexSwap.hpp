#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kez/core/Enumerations.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/swaps/GeneralSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// A rounding type of the library's rounding function and the precision it rounds to.
struct OvernightRoundingRule {
    std::int32_t type = 0;
    std::uint8_t precision = 0;
};

// The overnight index swap the overnight-rate curve is fitted to: a fixed leg against the
// daily-compounded overnight rate of each calculation period. It has no constructor from terms:
// it is filled by its readers (a calibration set read back) or copied.
class OvernightIndexSwap : public CalibrationInstrument, public GeneralSwap {
public:
    // A fixing stored as this value is missing.
    static constexpr double kMissingFixing = -1.7976931348623157e308;

    OvernightIndexSwap();
    OvernightIndexSwap(const OvernightIndexSwap& other);
    OvernightIndexSwap& operator=(const OvernightIndexSwap&) = default;
    ~OvernightIndexSwap() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    ReportTable Report() const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // Calibration answers.
    double MarketRate() override { return m_fixedRate; }
    double NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale) override;
    using CalibrationInstrument::NPV;
    void Bump(double size) override { m_fixedRate += size; }
    double yield() override { return m_fixedRate; }
    double Notional() override { return m_notional; }
    Schedule PaymentDates() override { return m_paymentDates; }
    Schedule FixingDates() override { return m_baseDates; }
    Date StartDate() override;
    Date EndDate() override;
    std::string Currency() override { return m_currency; }
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;
    Period Tenor() override { return m_tenor; }
    std::string Label() override { return m_tenor.text(); }
    void Quote(double quote) override { m_fixedRate = quote; }
    double Quote() override { return m_fixedRate; }

    // Value to the receiver of the fixed rate: fixed leg on the fourth curve less the overnight
    // leg estimated on the first and discounted on the second; the third is required, not read.
    double Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double x) override;
    // The same on the curves named by the "yc_basedisc", "yc_termest" and "yc_termdisc" keys.
    double Price(const CurveSet& curveSet) override;
    using PriceableObject::Price;
    std::vector<std::string> ValuationCurveKeys() override;

    // The fixed rate that makes the swap worth zero; the first curve must be an overnight-rate curve.
    double FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx) override;
    using GeneralSwap::FairValue;
    Date BaseLegMaturity() override;
    Date TermLegMaturity() override;
    Date BaseLegLastRateEndDate() override { return EndDate(); }
    Date TermLegLastRateEndDate() override { return EndDate(); }

    double FixedLegPrice(const YieldCurve& discount) const;
    double FloatLegPrice(const YieldCurve& estimation, const YieldCurve& discount);
    // The day's historical fixing, filled by the fill method when the date has none.
    double HistoricalFixing(const Date& date) const;

    double m_notional = 0.0;
    double m_fixedRate = 0.0;
    Schedule m_baseDates;
    Schedule m_paymentDates;
    Date m_settlementDate;
    Date m_valueDate;
    kez::DayCounter m_dayCount;
    boost::shared_ptr<Calendar> m_businessDayCalendar;
    DateAdjusterRule m_adjusterRule = Following;
    std::map<Date, double> m_historicalFixings;
    InterpolationType m_pastFixingsInterpMethod = PASTFIX_NONE;
    bool m_priceWithHistoricalFixings = false;
    std::map<Date, double> m_overnightRates;
    bool m_keepOvernightRates = false;
    OvernightRoundingRule m_roundingRule;
    OvernightRoundingRule m_roundingRuleFinalRate;
    std::vector<double> m_computedRates;
    std::map<Date, double> m_pastFixings;

private:
    // Calculation and payment dates, checked to pair up: as many of each, at least two.
    void checkSchedules(const char* function) const;
    // The flat form read over this object (fromMap reads it into a copy).
    void readMap(const FlatMap& map, WrittenObjectList& list, const std::string& prefix);
    double fixedLeg(const YieldCurve& discount, double rate) const;
    Date discountingDate(const YieldCurve& discount) const;
};

using OvernightIndexSwapPtr = boost::shared_ptr<OvernightIndexSwap>;

} // namespace kez
