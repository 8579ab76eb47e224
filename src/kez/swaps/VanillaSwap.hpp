#pragma once

#include <boost/shared_ptr.hpp>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/swaps/FixedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/GeneralSwap.hpp"
#include "kez/swaps/LatticePriceObject.hpp"
#include "kez/swaps/RateConvention.hpp"

namespace kez {

class FixedLegPlan;
class FloatingLegPlan;
class MarketCurveSet;

// The main constructor's terms by name, for C++ callers: set what the swap needs and leave the
// rest. A field left alone is zero, false, empty or its type's default. The curves come beside
// the terms, as the constructor's own arguments.
struct VanillaSwapLegTerms {
    Frequency paymentFrequency = NoFrequency;
    DateAdjusterRule paymentDateAdjuster = ModifiedFollowing;
    kez::DayCounter paymentDayCount;
    Frequency resetFrequency = NoFrequency;
    DateAdjusterRule resetDateAdjuster = ModifiedFollowing;
    kez::DayCounter resetDayCount;
    int exchangeType = EXCHANGE_NONE;
    double balloon = 0.0;
    int balloonIsRatio = 0;
    Date firstAmortisationDate;
    int amortisationType = 0;
    std::vector<Date> customPaymentDates;
    std::vector<double> inputResetRates;
    std::vector<double> amortisationAmounts;
    bool endOfMonth = false;
    bool longStub = false;
    bool forward = false;
    bool adjustFirst = false;
    bool adjustLast = false;
    int paymentLag = 0;
};

struct VanillaSwapTerms {
    Date referenceDate, startDate, endDate, rollDate;
    int payReceive = 1; // 1 pays the fixed leg, -1 receives it
    double notional = 0.0;
    double fixedRate = 0.0;
    double margin = 0.0;
    Calendar paymentCalendar;
    VanillaSwapLegTerms fixed;
    VanillaSwapLegTerms floating;
    // The floating index and its fixings.
    Frequency fixingFrequency = NoFrequency;
    Period fixingIndexTenor;
    DateAdjusterRule fixingDateAdjuster = ModifiedFollowing;
    Calendar fixingCalendar;
    bool fixInAdvance = true;
    int fixDaysBackward = 0;
    int fixingMethod = 0;
    std::map<Date, double> pastFixings;
    kez::DayCounter fixingDayCounter;
    // Compounding of the fixed coupon and of the forward rates.
    bool fixedCompounding = false;
    Frequency fixedCompoundingFrequency = NoFrequency;
    bool forwardRateCompounding = false;
    Frequency forwardRateCompoundingFrequency = NoFrequency;
};

// A fixed leg against a floating leg in one currency. The fixed leg is the base leg and the
// floating leg the term leg of the general-swap interface; the swap is also a calibration
// instrument of swap curves, quoted by its fixed rate.
//
// Per-leg vectors and values are computed once and kept (a number counts as absent below 1e-6);
// pricing writes rates into the legs, so one swap must not be used from two threads at once.
class VanillaSwap : public CalibrationInstrument, public LatticePriceObject, public virtual GeneralSwap {
public:
    VanillaSwap();
    VanillaSwap(const VanillaSwap& other);
    ~VanillaSwap() override;

    // The main constructor: every term of both legs.
    VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, const Date& rollDate,
                int payReceive, double notional, double fixedRate, double margin, const Calendar& paymentCalendar,
                const YieldCurve& fixedDiscountCurve, Frequency fixedPaymentFrequency,
                DateAdjusterRule fixedPaymentDateAdjuster, const kez::DayCounter& fixedPaymentDayCount,
                Frequency fixedResetFrequency, DateAdjusterRule fixedResetDateAdjuster,
                const kez::DayCounter& fixedResetDayCount, Frequency floatPaymentFrequency,
                DateAdjusterRule floatPaymentDateAdjuster, const kez::DayCounter& floatPaymentDayCount,
                Frequency floatResetFrequency, DateAdjusterRule floatResetDateAdjuster,
                const kez::DayCounter& floatResetDayCount, Frequency fixingFrequency, const Period& fixingIndexTenor,
                DateAdjusterRule fixingDateAdjuster, const YieldCurve& floatEstimationCurve,
                const YieldCurve& floatDiscountCurve, const Calendar& fixingCalendar, bool fixInAdvance,
                int fixDaysBackward, int fixingMethod, const std::map<Date, double>& pastFixings,
                int fixedExchangeType, double fixedBalloon, int fixedBalloonIsRatio,
                const Date& fixedFirstAmortisationDate, int fixedAmortisationType, int floatingExchangeType,
                double floatingBalloon, int floatingBalloonIsRatio, const Date& floatingFirstAmortisationDate,
                int floatingAmortisationType, const std::vector<Date>& fixedCustomPaymentDates,
                const std::vector<double>& fixedInputResetRates, const std::vector<double>& fixedAmortisationAmounts,
                const std::vector<Date>& floatingCustomPaymentDates,
                const std::vector<double>& floatingInputResetRates,
                const std::vector<double>& floatingAmortisationAmounts, bool fixedEndOfMonth, bool fixedLongStub,
                bool fixedForward, bool fixedAdjustFirst, bool fixedAdjustLast, bool floatingEndOfMonth,
                bool floatingLongStub, bool floatingForward, bool floatingAdjustFirst, bool floatingAdjustLast,
                int fixedPaymentLag, int floatPaymentLag, bool fixedCompounding, Frequency fixedCompoundingFrequency,
                bool forwardRateCompounding, Frequency forwardRateCompoundingFrequency,
                const kez::DayCounter& fixingDayCounter);

    // The main constructor's terms by name, and its three curves.
    VanillaSwap(const VanillaSwapTerms& terms, const YieldCurve& fixedDiscountCurve,
                const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve);

    // From a rate convention: dates with a roll date, dates, tenor with a roll date, tenor. The
    // convention's marginBps is in basis points, as the curve input reads it: the leg's margin is
    // marginBps / 10000.
    VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, const Date& rollDate,
                int payReceive, RateConvention rateConvention, double fixedRate, double notional,
                const YieldCurve& fixedDiscountCurve, const YieldCurve& floatEstimationCurve,
                const YieldCurve& floatDiscountCurve, Calendar calendar, const std::map<Date, double>& pastFixings);
    VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, int payReceive,
                RateConvention rateConvention, double fixedRate, double notional, const YieldCurve& fixedDiscountCurve,
                const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve, Calendar calendar,
                const std::map<Date, double>& pastFixings);
    VanillaSwap(const Date& referenceDate, const Date& startDate, const Period& tenor, const Date& rollDate,
                int payReceive, RateConvention rateConvention, double fixedRate, double notional,
                const YieldCurve& fixedDiscountCurve, const YieldCurve& floatEstimationCurve,
                const YieldCurve& floatDiscountCurve, Calendar calendar, bool spotLag,
                const std::map<Date, double>& pastFixings);
    VanillaSwap(const Date& referenceDate, const Date& startDate, const Period& tenor, int payReceive,
                RateConvention rateConvention, double fixedRate, double notional, const YieldCurve& fixedDiscountCurve,
                const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve, Calendar calendar,
                bool spotLag, const std::map<Date, double>& pastFixings);

    // Re-dated copies for carry (forward true) and roll (forward false).
    VanillaSwap(VanillaSwap source, const Date& horizon, bool forward);
    VanillaSwap(VanillaSwap source, const Period& horizon, bool forward);

    // The curve-building swap that knows its index by tenor only; built on a placeholder curve and
    // priced on curves given later. Always pays the fixed leg.
    VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, double fixedRate,
                const Calendar& calendar, DateAdjusterRule paymentRule, DateAdjusterRule resetRule,
                Frequency fixedFrequency, const kez::DayCounter& fixedDayCounter, Frequency floatingFrequency,
                const kez::DayCounter& floatingDayCounter, const Period& fixingIndexTenor, bool fixInAdvance,
                int fixDaysBackward, int fixingMethod, double margin, const kez::DayCounter& fixingDayCounter,
                bool forwardRateCompounding, Frequency forwardRateCompoundingFrequency, double notional,
                bool fixedCompounding, Frequency fixedCompoundingFrequency);

    // Both schedules from a start and an end date, per-leg frequencies, day counters and rules.
    VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, double fixedRate,
                const Calendar& paymentCalendar, Frequency fixedFrequency, const kez::DayCounter& fixedDayCounter,
                bool indexEstimation, Frequency floatingFrequency, const kez::DayCounter& floatingDayCounter,
                const YieldCurve& fixedEstimationCurve, const YieldCurve& fixedDiscountCurve,
                const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve,
                const boost::shared_ptr<Calendar>& floatingCalendar, double firstFixing, double secondFixing,
                int eomRule, Frequency compoundingFrequency, double notional, const std::string& csa, int lag,
                double margin, DateAdjusterRule fixedRule, DateAdjusterRule floatingRule, bool fixedLastOpenday,
                bool floatingLastOpenday, int payReceive, bool fixingInAdvance, int daysBackward, int daysForward,
                const Calendar& calendarBackward, const Calendar& calendarForward, bool forwardGeneration,
                int fixedPaymentType, int floatingPaymentType, bool notionalExchange, bool initialExchange,
                bool finalExchange, const std::vector<double>& resettableNotionals, double unused);

    // Both schedules from a start date and a tenor; the calendars are shared, not copied.
    VanillaSwap(const Date& referenceDate, const Date& startDate, const Period& tenor, double fixedRate,
                const boost::shared_ptr<Calendar>& paymentCalendar, Frequency fixedFrequency,
                const kez::DayCounter& fixedDayCounter, bool indexEstimation, Frequency floatingFrequency,
                const kez::DayCounter& floatingDayCounter, const boost::shared_ptr<Calendar>& floatingCalendar,
                double firstFixing, double secondFixing, int eomRule, Frequency compoundingFrequency,
                double notional, const std::string& csa, int lag, double margin, DateAdjusterRule fixedRule,
                DateAdjusterRule floatingRule, bool fixedLastOpenday, bool floatingLastOpenday, int payReceive,
                bool fixingInAdvance, int daysBackward, int daysForward,
                const boost::shared_ptr<Calendar>& calendarBackward,
                const boost::shared_ptr<Calendar>& calendarForward, bool forwardGeneration, bool stubTenor,
                int fixedPaymentType, int floatingPaymentType);

    // One ready schedule for both legs (cap stripping); no payment calendar is kept.
    VanillaSwap(const Date& referenceDate, const Schedule& schedule, double fixedRate,
                const boost::shared_ptr<Calendar>& fixingCalendar, const kez::DayCounter& fixedDayCounter,
                bool indexEstimation, Frequency floatingFrequency, const kez::DayCounter& floatingDayCounter,
                int eomRule, Frequency compoundingFrequency, double notional, const std::string& csa, int lag,
                double margin, bool floatingLastOpenday, int payReceive, bool fixingInAdvance, int daysBackward,
                int daysForward, const boost::shared_ptr<Calendar>& calendarBackward,
                const boost::shared_ptr<Calendar>& calendarForward, int fixedPaymentType, int floatingPaymentType);

    const std::type_info& GetTypeInfo() const override;
    // Persistence (SwapPersistence.cpp); default flat prefix "vs".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    std::string className(bool shortForm) const override;
    // Columns under numbered labels, built from the legs' own tables.
    ReportTable Report() const override;
    double LatticePrice(const boost::shared_ptr<SRLattice>& lattice) override;
    // FRTB GIRR deltas: the value change of the swap rebuilt on its floating estimation curve with
    // the zero rates around one GIRR vertex raised by up to 1 bp, times scale / 1 bp. The JSON
    // form is one array text of the ten values.
    std::vector<double> FrtbGirrDeltas(double scale = 1.0) const;
    std::string FrtbGirrDeltasJson(double scale = 1.0) const;
    // The value of the swap rebuilt at the second reference date less the one at the first.
    double PNL(const Date& first, const Date& second) const;
    std::map<Date, double> dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx,
                                  int riskType) override;

    // --- Valuation on the swap's own curves (kept) ---
    std::vector<Date> FixedLegAccrStartDates();
    std::vector<Date> FixedLegAccrEndDates();
    std::vector<Date> FixedLegPaymentDates();
    std::vector<std::int32_t> FixedLegAccrDays();
    std::vector<double> FixedLegAccrYearFrac();
    std::vector<double> FixedLegAccrRates();
    std::vector<double> FixedLegPayments();
    std::vector<double> FixedLegDiscountFactors();
    std::vector<double> FixedLegPVs();
    std::vector<double> FixedLegCumPVs();
    std::vector<double> FixedLegPaymentDateYearFracs();
    std::vector<Date> FloatingLegAccrStartDates();
    std::vector<Date> FloatingLegAccrEndDates();
    std::vector<Date> FloatingLegPaymentDates();
    std::vector<std::int32_t> FloatingLegAccrDays();
    std::vector<double> FloatingLegAccrYearFrac();
    std::vector<double> FloatingLegAccrRates();
    std::vector<double> FloatingLegPayments();
    std::vector<double> FloatingLegDiscountFactors();
    std::vector<double> FloatingLegPVs();
    std::vector<double> FloatingLegCumPVs();
    std::vector<double> FloatingLegPaymentDateYearFracs();
    std::vector<Date> FloatingLegResetDates() const { return m_floatingResetDates; }
    std::vector<double> FixedLegCFs() const { return m_fixedLeg->m_cfAmounts; }
    std::vector<Date> FixedLegCFDates() const { return m_fixedLeg->m_cfDates; }
    std::vector<std::string> FixedLegCFTypes() const { return m_fixedLeg->m_cfTypes; }
    std::vector<double> FloatingLegCFs() const { return m_floatingLeg->m_cfAmounts; }
    std::vector<Date> FloatingLegCFDates() const { return m_floatingLeg->m_cfDates; }
    std::vector<std::string> FloatingLegCFTypes() const { return m_floatingLeg->m_cfTypes; }

    double FixedLegNPV();
    double FloatingLegNPV();
    double NPV();
    double FixedLegAnnuity();
    double FloatingLegAnnuity();
    double FixedLegPVBP();
    double FloatingLegPVBP();
    // The fixed annuity from the kept accrual fractions and discount factors, every period.
    double CachedFixedLegAnnuity() const;

    // --- Valuation on given curves ---
    // c1 discounts the fixed leg, c2 estimates and c3 discounts the floating leg.
    double NPV(const Curve& c1, const Curve& c2, const Curve& c3);
    // The same value with the swap only read, so that one swap may be valued from several threads
    // at once. It reprices the legs an earlier NPV kept; without such legs it builds them for
    // the call, as NPV's first call would.
    double Value(const Curve& c1, const Curve& c2, const Curve& c3) const;
    using CalibrationInstrument::NPV;
    using CalibrationInstrument::Price;
    double Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx) override;
    double Price(const CurveSet& curveSet) override;
    using GeneralSwap::FairValue;
    double FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx) override;
    double FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4);
    double MultiCurveSingleCcyFairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4,
                                        int method) override;
    double BasisPointValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, int option) override;
    std::vector<std::string> ValuationCurveKeys() override;
    using CalibrationInstrument::CashFlows;
    CashFlowTable CashFlows(const Curve& baseEstimation, const Curve& termEstimation) override;
    CashFlowTable CashFlows(const CurveSet& curveSet) override;

    // --- Rates and risk ---
    double CalculateSwapRateFromNPV(double targetNPV);
    double CalculateFloatingMarginFromNPV(double targetNPV);
    double MarketParRate();
    double Premium();
    double FixedLegDuration();
    double FloatingLegDuration();
    double Duration();
    double FixedLegMDuration();
    double FloatingLegMDuration();
    double MDuration();
    double FixedLegDV01();
    double FloatingLegDV01();
    double DV01();
    double PV01();
    // Bump set: first list, second list, bucket count, incremental flag.
    struct BumpSet {
        std::vector<Curve> first;
        std::vector<Curve> second;
        int buckets = 0;
        bool incremental = false;
    };
    std::vector<double> PV01(const boost::shared_ptr<BumpSet>& bumps);
    using CalibrationInstrument::PV01;

    // --- Calibration-instrument answers ---
    void Bump(double size) override;
    void Quote(double quote) override;
    double Quote() override;
    double yield() override;
    double MarketRate() override;
    double Notional() override;
    kez::DayCounter DayCounter() override;
    Schedule FixingDates() override;
    Date StartDate() override;
    Date EndDate() override;
    Date MaturityDate() override;
    std::string Currency() override;
    Period Tenor() override;
    std::string Label() override;
    std::string RiskType() override;
    boost::shared_ptr<CalibrationInstrument> clone() override;
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;
    using PriceableObject::SetParameter;
    bool SetParameter(const std::string& name, const std::vector<double>& values, int start) override;

    // --- General-swap slots ---
    Date BaseLegMaturity() override;
    Date TermLegMaturity() override;
    Date BaseLegLastRateEndDate() override;
    Date TermLegLastRateEndDate() override;
    int TermLegFrequency() override;
    int BaseLegFrequency() override;
    Date NextPaymentDate(int leg) override;
    double NextPayment(int leg, const Date& date) override;
    void SetDefaultCurveKeys() override;

    // --- Carry, roll and copies (basis points of the fair rate) ---
    double Carry(const Date& horizon, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                 const YieldCurve& c4);
    double Carry(const Date& horizon, const YieldCurve& curve);
    double Carry(const Period& horizon, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                 const YieldCurve& c4);
    double Carry(const Period& horizon, const YieldCurve& curve);
    double Roll(const Date& horizon, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                const YieldCurve& c4);
    double Roll(const Date& horizon, const YieldCurve& curve);
    double Roll(const Period& horizon, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                const YieldCurve& c4);
    double Roll(const Period& horizon, const YieldCurve& curve);
    VanillaSwap* Clone() const;
    // The swap rebuilt from its own terms by the main constructor at a reference date on an
    // estimation curve.
    VanillaSwap RebuildForRisk(const Date& referenceDate, const YieldCurve& estimationCurve) const;
    VanillaSwap CloneWithDates(const Date& start, const Date& end) const;
    double ValuationDayCF() const;

    // Drops every valuation result kept from earlier requests.
    void ResetCaches();

    int m_sign = 0;
    bool m_rebuildLegsOnCurves = false;
    FixedLegPtr m_fixedLeg;
    FloatingLegPtr m_floatingLeg;
    Frequency m_FixedFrequency = NoFrequency;
    boost::shared_ptr<Calendar> m_paymentCalendar;
    boost::shared_ptr<Calendar> m_floatingCalendar;
    Date m_SettlementDate;
    int m_fixedPayReceive = 0;
    int m_floatingPayReceive = 0;

    std::vector<Date> m_fixedPaymentDates, m_fixedAccrStartDates, m_fixedAccrEndDates;
    std::vector<std::int32_t> m_fixedAccrDays;
    std::vector<double> m_fixedAccrYearFracs, m_fixedAccrRates, m_fixedPayments, m_fixedDiscountFactors, m_fixedPVs,
        m_fixedCumPVs, m_fixedPaymentDateYearFracs;
    double m_fixedNPV = -1, m_fixedAnnuity = -1, m_fixedDuration = -1, m_fixedMDuration = -1;
    std::vector<Date> m_fixedResetDates, m_fixedResetStartDates, m_fixedResetEndDates;
    std::vector<std::int32_t> m_fixedResetDays;
    std::vector<double> m_fixedResetYearFracs, m_fixedResetRates;
    int m_fixedExchangeType = EXCHANGE_NONE;

    std::vector<Date> m_floatingPaymentDates, m_floatingAccrStartDates, m_floatingAccrEndDates;
    std::vector<std::int32_t> m_floatingAccrDays;
    std::vector<double> m_floatingAccrYearFracs, m_floatingAccrRates, m_floatingPayments, m_floatingDiscountFactors,
        m_floatingPVs, m_floatingCumPVs, m_floatingPaymentDateYearFracs;
    double m_floatingNPV = -1, m_floatingAnnuity = -1, m_floatingDuration = -1, m_floatingMDuration = -1;
    kez::DayCounter m_floatingDayCounter;
    YieldCurvePtr m_fixedDiscountCurve, m_floatingEstimationCurve, m_floatingDiscountCurve;
    std::vector<Date> m_floatingResetDates, m_floatingResetStartDates, m_floatingResetEndDates;
    std::vector<std::int32_t> m_floatingResetDays;
    std::vector<double> m_floatingResetYearFracs, m_floatingResetRates;
    std::vector<Date> m_floatingQuoteDates, m_floatingQuoteValueDates;
    std::vector<double> m_floatingQuoteRates;
    std::vector<char> m_floatingQuoteTypes;
    int m_floatingExchangeType = EXCHANGE_NONE;
    std::vector<double> m_resettableNotionals;
    double m_npv = -1, m_parRate = -1, m_duration = -1;
    bool m_notionalExchange = false, m_initialExchange = false, m_finalExchange = false;
    Date m_UnadjustedEndDate;
    Frequency m_FloatingFrequency = NoFrequency;
    bool m_IndexEstimation = true;
    int m_eomRule = 0;
    int m_SwapStartLag = 0;
    int m_fixedPaymentLag = 0, m_floatPaymentLag = 0;
    bool m_FixedLastOpenday = false, m_FloatLastOpenday = false;
    DateAdjusterRule m_FixedAdjusterRule = Following, m_FloatAdjusterRule = Following;

    // The terms the swap was built from; legs rebuilt on other curves or dates use them.
    Date m_referenceDate, m_startDate, m_endDate, m_rollDate;
    int m_payReceive = 0;
    double m_notional = 0.0, m_fixedRate = 0.0, m_floatingMargin = 0.0;
    Calendar m_calendar;
    YieldCurve m_fixedDiscountYieldCurve;
    Frequency m_fixedPaymentFrequency = NoFrequency;
    DateAdjusterRule m_fixedPaymentDateAdjuster = Following;
    kez::DayCounter m_fixedPaymentDayCount;
    Frequency m_fixedResetFrequency = NoFrequency;
    DateAdjusterRule m_fixedResetDateAdjuster = Following;
    kez::DayCounter m_fixedResetDayCount;
    Frequency m_floatPaymentFrequency = NoFrequency;
    DateAdjusterRule m_floatPaymentDateAdjuster = Following;
    kez::DayCounter m_floatPaymentDayCount;
    Frequency m_floatResetFrequency = NoFrequency;
    DateAdjusterRule m_floatResetDateAdjuster = Following;
    kez::DayCounter m_floatResetDayCount;
    Frequency m_fixingFrequency = NoFrequency;
    Period m_fixingIndexTenor;
    DateAdjusterRule m_fixingDateAdjuster = Following;
    kez::DayCounter m_fixingDayCounter;
    bool m_fixedCompounding = false;
    Frequency m_fixedCompoundingFrequency = NoFrequency;
    bool m_forwardRateCompounding = false;
    Frequency m_forwardRateCompoundingFrequency = NoFrequency;
    YieldCurve m_floatingEstimationYieldCurve, m_floatingDiscountYieldCurve;
    Calendar m_fixingCalendarCopy;
    bool m_fixInAdvance = false;
    int m_fixDaysBackward = 0;
    int m_fixingMethod = 0;
    std::map<Date, double> m_pastFixings;
    double m_fixedBalloon = 0.0;
    int m_fixedBalloonIsRatio = 0;
    Date m_fixedFirstAmortisationDate;
    int m_fixedAmortisationType = 0;
    std::vector<Date> m_fixedCustomPaymentDates;
    std::vector<double> m_fixedInputResetRates, m_fixedAmortisationAmounts;
    std::array<bool, 5> m_fixedScheduleFlags{{true, false, true, true, true}};
    double m_floatingBalloon = 0.0;
    int m_floatingBalloonIsRatio = 0;
    Date m_floatingFirstAmortisationDate;
    int m_floatingAmortisationType = 0;
    std::vector<Date> m_floatingCustomPaymentDates;
    std::vector<double> m_floatingInputResetRates, m_floatingAmortisationAmounts;
    std::array<bool, 5> m_floatingScheduleFlags{{true, false, true, true, true}};

private:
    friend class VanillaSwapScenarioValuer; // reads the pricing legs and their plans

    // The fixing rule and reset frequency the floating leg was built with, so that a leg rebuilt
    // on other curves equals it.
    DateAdjusterRule m_legFixingRule = Following;
    Frequency m_legResetFrequency = NoFrequency;
    // Legs built from the kept terms once, for pricing on curves given by a caller: their dates
    // and amounts do not depend on the curves, so they are repriced rather than rebuilt. Dropped
    // whenever a term they were built from moves.
    FixedLegPtr m_pricingFixedLeg;
    FloatingLegPtr m_pricingFloatingLeg;
    std::vector<Date> m_pricingFixedDates;
    // What those legs' valuations share (dates, year fractions, the curves' times of the dates),
    // found with them; only read afterwards, so valuations on several threads share them too.
    boost::shared_ptr<const FixedLegPlan> m_pricingFixedPlan;
    boost::shared_ptr<const FloatingLegPlan> m_pricingFloatingPlan;

    // A fixed leg of frequency Once that compounds pays its rate compounded at the stored frequency;
    // a coupon leg (any other frequency, even with a single period) pays simple interest.
    bool fixedRateCompounds() const;
    // The simple rate over tau of the same growth as the compounded rate, and back.
    double compoundedFixedRate(double rate, double tau) const;
    double uncompoundedFixedRate(double simpleRate, double tau) const;
    // After a new quote or bump: a compounding fixed leg's periods pay the kept rate compounded.
    void compoundFixedLegRates();
    FixedLegPtr buildFixedLeg(const YieldCurve& discountCurve) const;
    FloatingLegPtr buildFloatingLeg(const YieldCurve& estimationCurve, const YieldCurve& discountCurve) const;
    // The dates a leg built for pricing discounts its payment rows to.
    static std::vector<Date> pricingFixedDates(const FixedLeg& leg);
    // A leg built for pricing paid where the swap's tables pay it: each period a lag after its end.
    void payAfterLag(SwapLeg& leg, int lag) const;
    template <typename Leg>
    Leg laggedCopy(const Leg& leg, int lag) const;
    // The built fixed leg's rows after its reference date discounted on the curve.
    static double pricingFixedValue(const FixedLeg& leg, const std::vector<Date>& dates, const YieldCurve& curve);
    void prefillCaches();
    void takeOver(const VanillaSwap& source);
    void buildRedated(const VanillaSwap& source, const Date& start);
    double carryOrRoll(bool carry, const boost::shared_ptr<VanillaSwap>& rolled,
                       const boost::shared_ptr<VanillaSwap>& forward, const YieldCurve& c1, const YieldCurve& c2,
                       const YieldCurve& c3, const YieldCurve& c4);
    Date movedByLag(const Date& date, int lag) const;
    // One payment date per period of the leg, after the lag (VanillaSwapLegTables.cpp).
    std::vector<Date> paymentDatesOf(const SwapLeg& leg, int lag) const;
    // Σ N τ DF over a leg's periods, the factors those of the swap's payment dates; signed as the leg.
    double laggedAnnuity(const SwapLeg& leg, const std::vector<double>& tau, const std::vector<double>& factors) const;
    void dropFixedRateCaches();
    // A leg's cached factors in the rows of its payments: the initial exchange's row first (its
    // factor at the start date) when the swap exchanges principal at the start.
    std::vector<double> factorsByPaymentRow(const SwapLeg& leg, const std::vector<double>& factors,
                                            const YieldCurvePtr& curve) const;
};

using VanillaSwapPtr = boost::shared_ptr<VanillaSwap>;

} // namespace kez
