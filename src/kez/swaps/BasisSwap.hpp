#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/GeneralSwap.hpp"
#include "kez/swaps/RateConvention.hpp"

namespace kez {

// One floating leg against another in one currency. The base leg pays and carries the quoted
// basis as its margin; the term leg receives. A calibration instrument of basis curves ("BS01").
//
// Pricing writes rates into the legs, so one swap must not be priced from two threads at once;
// Value reads it only.
class BasisSwap : public virtual GeneralSwap, public CalibrationInstrument {
public:
    BasisSwap();
    BasisSwap(const BasisSwap& other);
    BasisSwap& operator=(const BasisSwap&) = default;
    ~BasisSwap() override;

    // Both legs from explicit terms on schedules rolled from start to end date. The fixing options
    // (in advance, days backward and forward, their calendars) are those of the floating leg built
    // on a ready schedule; the compounding frequency applies to the base leg only.
    BasisSwap(const Date& settlementDate, const Date& startDate, const Date& endDate, double baseMargin,
              const boost::shared_ptr<Calendar>& paymentCalendar, Frequency baseFrequency,
              const kez::DayCounter& baseDayCounter, Frequency termFrequency, const kez::DayCounter& termDayCounter,
              const boost::shared_ptr<Calendar>& floatingCalendar, int baseCompoundingFrequency, int eomRule,
              double notional, double baseFirstFixing, double baseSecondFixing, double termFirstFixing,
              double termSecondFixing, DateAdjusterRule baseRollRule, DateAdjusterRule termRollRule,
              bool baseLastOpenday, bool termLastOpenday, double termMargin, bool baseFixingInAdvance,
              int baseDaysBackward, int baseDaysForward, const boost::shared_ptr<Calendar>& baseCalendarBackward,
              const boost::shared_ptr<Calendar>& baseCalendarForward, bool termFixingInAdvance, int termDaysBackward,
              int termDaysForward, const boost::shared_ptr<Calendar>& termCalendarBackward,
              const boost::shared_ptr<Calendar>& termCalendarForward, int basePaymentType, int termPaymentType);

    // Both legs from rate conventions, each on its own curves; the term leg takes the opposite
    // side of the given pay/receive sign. The swap keeps the four curves.
    BasisSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, const RateConvention& base,
              const RateConvention& term, const YieldCurvePtr& baseEstimation, const YieldCurvePtr& baseDiscount,
              const YieldCurvePtr& termEstimation, const YieldCurvePtr& termDiscount,
              const boost::shared_ptr<Calendar>& paymentCalendar, double notional, double baseMargin,
              double termMargin, int payReceive, const boost::shared_ptr<Calendar>& floatingCalendar,
              const std::map<Date, double>& basePastFixings, const std::map<Date, double>& termPastFixings);
    // As above, the end date the start date advanced by the tenor (modified following).
    BasisSwap(const Date& referenceDate, const Date& startDate, const Period& tenor, const RateConvention& base,
              const RateConvention& term, const YieldCurvePtr& baseEstimation, const YieldCurvePtr& baseDiscount,
              const YieldCurvePtr& termEstimation, const YieldCurvePtr& termDiscount,
              const boost::shared_ptr<Calendar>& paymentCalendar, double notional, double baseMargin,
              double termMargin, int payReceive, const boost::shared_ptr<Calendar>& floatingCalendar,
              const std::map<Date, double>& basePastFixings, const std::map<Date, double>& termPastFixings);

    const std::type_info& GetTypeInfo() const override;
    // Persistence (SwapPersistence.cpp); default flat prefix "bs".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    std::string className(bool shortForm) const override;
    // Columns under numbered labels, built from the legs' own tables.
    ReportTable Report() const override;

    // --- Prices ---
    double Price(const YieldCurvePtr& baseEstimation, const YieldCurvePtr& baseDiscount,
                 const YieldCurvePtr& termEstimation, const YieldCurvePtr& termDiscount);
    using PriceableObject::Price;
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double fx) override;
    double Price(const CurveSet& curveSet) override;
    // Price's value with the legs only read: the projected rates go to scratch space of the call,
    // so that one swap may be valued from several threads at once.
    double Value(const YieldCurvePtr& baseEstimation, const YieldCurvePtr& baseDiscount,
                 const YieldCurvePtr& termEstimation, const YieldCurvePtr& termDiscount) const;
    double PriceOnOwnCurves();
    double BaseLegPrice(const YieldCurvePtr& estimation, const YieldCurvePtr& discount);
    double BaseLegPrice();
    double TermLegPrice(const YieldCurvePtr& estimation, const YieldCurvePtr& discount);
    double TermLegPrice();
    using GeneralSwap::FairValue;
    double FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx) override;

    // --- Cash flows (amounts by payment date, one column per leg) ---
    using PriceableObject::CashFlows;
    CashFlowTable CashFlows(const Curve& baseEstimation, const Curve& termEstimation) override;
    CashFlowTable CashFlows(const CurveSet& curveSet) override;
    CashFlowTable CashFlows() override;
    std::vector<std::string> ValuationCurveKeys() override;

    // --- General swap ---
    int TermLegFrequency() override;
    int BaseLegFrequency() override;
    Date BaseLegMaturity() override;
    Date TermLegMaturity() override;
    Date BaseLegLastRateEndDate() override;
    Date TermLegLastRateEndDate() override;
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;
    Date NextPaymentDate(int leg) override;
    double NextPayment(int leg, const Date& date) override;

    // --- Calibration instrument ---
    std::map<Date, double> dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx,
                                  int riskType) override;
    void Bump(double size) override;
    kez::DayCounter DayCounter() override;
    double yield() override;
    double Notional() override;
    Schedule FixingDates() override;
    Date StartDate() override;
    Date EndDate() override;
    std::string Currency() override;
    using CalibrationInstrument::Quote;
    void Quote(double quote) override;
    double Quote() override;
    Period Tenor() override;
    std::string Label() override;
    std::string RiskType() override;

    // A swap with its own copies of both legs; calendars and curves stay shared.
    BasisSwap* Clone() const;

    FloatingLegPtr m_baseLeg;
    FloatingLegPtr m_termLeg;
    boost::shared_ptr<Calendar> m_paymentCalendar;
    boost::shared_ptr<Calendar> m_floatingCalendar;
    Date m_settlementDate;
    std::int32_t m_eomRule = 0;
    bool m_baseLastOpenday = false;
    bool m_termLastOpenday = false;
    YieldCurvePtr m_baseEstimationCurve;
    YieldCurvePtr m_baseDiscountCurve;
    YieldCurvePtr m_termEstimationCurve;
    YieldCurvePtr m_termDiscountCurve;
};

using BasisSwapPtr = boost::shared_ptr<BasisSwap>;

} // namespace kez
