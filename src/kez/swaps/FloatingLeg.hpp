#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "kez/core/Enumerations.hpp"
#include "kez/swaps/SwapLeg.hpp"
#include "kez/time/Period.hpp"

namespace kez {

// How a floating leg is valued when the estimation and discount curves differ.
enum MULTICUVREMETHOD : std::int32_t {
    MULTIPLICATIVE_ADJUSTMENT = 0,
    ADDITIVE_ADJUSTMENT = 1,
    DIRECT_PROJECTION = 2
};

// One step of the daily averaging of a period's rate.
struct AverageRateEntry {
    Date fixingDate;
    double forwardRate = 0.0;
    std::int32_t days = 0;
};

// The floating-rate leg: an index with its fixing calendar, lag and roll rule, the fixing and
// index end date of every period, resets averaged within a period, margins and leverages per
// period, known and past fixings, and margin compounding and stub conventions.
//
// The main constructor keeps every argument it was given, so that the leg can be rebuilt on other
// curves (DV01). Pricing and cash-flow operations write their rates into the leg.
class FloatingLeg : public SwapLeg {
public:
    FloatingLeg();
    FloatingLeg(const FloatingLeg& other);
    // A null roll date means the start date. knownFixings are rates by fixing (or reset) date;
    // resetRates, when given, replace the period rates as they stand.
    FloatingLeg(const Date& referenceDate, const Date& startDate, const Date& maturityDate, const Date& rollDate,
                int payReceiveType, double notional, double margin, Frequency paymentFrequency,
                DateAdjusterRule paymentAdjusterRule, const DayCounter& paymentDayCounter,
                const Calendar& paymentCalendar, Frequency accrualFrequency, DateAdjusterRule accrualAdjusterRule,
                const DayCounter& accrualDayCounter, Frequency resetFrequency, const Period& indexTenor,
                DateAdjusterRule fixingAdjusterRule, const YieldCurve& estimationCurve,
                const YieldCurve& discountCurve, const Calendar& fixingCalendar, bool fixingInAdvance, int fixingLag,
                AveragingMethod averagingMethod, const std::map<Date, double>& knownFixings,
                const std::vector<Date>& paymentDates, const std::vector<double>& resetRates,
                const std::vector<double>& amortisationAmounts, bool eomRule, bool longStub, bool forwardGeneration,
                bool adjustFirstDate, bool adjustLastDate, int exchangePrincipal, double balloonAmount,
                int balloonIsRatio, const Date& firstAmortisationDate, int amortisationType, bool indexCompounded,
                Frequency indexCompoundingFrequency, const DayCounter& indexDayCounter);
    // Ready payment dates with per-period margins and leverages; only the fixing and index end
    // dates are computed. A first or second fixing of -99 or less (or NaN) means none.
    FloatingLeg(const Date& referenceDate, const Schedule& paymentSchedule, int payReceiveType,
                const std::vector<double>& notionals, const DayCounter& dayCounter,
                const std::vector<double>& margins, bool useIndexEstimation,
                const boost::shared_ptr<Calendar>& fixingCalendar, const std::vector<Period>& tenorSchedule,
                int paymentType, double firstFixing, double secondFixing, bool notionalExchange,
                int compoundingFrequency, int eomRule, const std::vector<double>& leverages, int frequency,
                bool lastOpenday, bool fixingInAdvance, int daysBackward, int daysForward,
                const boost::shared_ptr<Calendar>& calendarBackward, const boost::shared_ptr<Calendar>& calendarForward,
                bool hasInitialExchange, bool hasFinalExchange, CompoundingType compoundingMethod, RateStub stubType,
                RateStubMethod stubMethod, DateAdjusterRule stubAdjusterRule, bool useAverageRate,
                bool indexCompounded, Frequency indexCompoundingFrequency, const DayCounter& indexDayCounter);
    ~FloatingLeg() override;

    const std::type_info& GetTypeInfo() const override;

    // Persistence (LegPersistence.cpp); default flat prefix "vi".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    void ComputeFixingDates(bool inAdvance, int daysBackward, int daysForward,
                            const boost::shared_ptr<Calendar>& calendarBackward,
                            const boost::shared_ptr<Calendar>& calendarForward);
    void ComputeRateEndDates();

    // Construction rates.
    static double LookupFixing(const Date& date, const std::map<Date, double>& fixings, bool allowEarlier);
    static Date IndexEndDate(Calendar& calendar, const Date& start, const Period& tenor, DateAdjusterRule rule);
    std::vector<std::pair<double, char>> ProjectResetRates(const Date& referenceDate,
                                                           const std::vector<Date>& fixingDates, const Period& tenor,
                                                           int lag, Calendar& calendar, const YieldCurve& curve,
                                                           const DayCounter& dayCounter, DateAdjusterRule rule,
                                                           const std::map<Date, double>& fixings) const;
    // Combines the resets of a period; raises for an unknown method and for no rates where the
    // method needs some.
    static double AverageRate(AveragingMethod method, const std::vector<double>& rates,
                              const std::vector<double>& weights, const Date& start, const Date& end,
                              const DayCounter& dayCounter);
    double CalResetRate(const Date& start, const std::vector<Date>& resetDates, const std::vector<double>& rates,
                        AveragingMethod method) const;

    // Rate projection. The const forms write what the others keep in the leg (the period rates,
    // the last average's steps) into the caller's `rates` and `entries` instead; a null `entries`
    // keeps no steps.
    std::vector<double> ProjectRates(const YieldCurvePtr& curve);
    std::vector<double> ProjectRates(const YieldCurvePtr& curve, std::vector<AverageRateEntry>* entries) const;
    void ComputeRates(const YieldCurvePtr& curve, bool includeMargin);
    void ComputeRates(const YieldCurvePtr& curve, bool includeMargin, std::vector<double>& rates,
                      std::vector<AverageRateEntry>* entries) const;
    // Average of one-business-day forward rates over [start, end), each weighted by the calendar
    // days it covers out of the days from start to end.
    double CalcAvgRate(const YieldCurvePtr& curve, const Date& start, const Date& end);
    double CalcAvgRate(const YieldCurvePtr& curve, const Date& start, const Date& end,
                       std::vector<AverageRateEntry>* entries) const;
    void SetPastFixings(const std::map<Date, double>& fixings, int lag, const boost::shared_ptr<Calendar>& calendar);

    // Pricing.
    double Price(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve, int method);
    // The same value with the period rates and spread-adjustment flows worked out in `rates` and
    // `spreadFlows` (and an average's steps in `entries`): the leg is only read, so one leg may be
    // valued from several threads at once.
    double Price(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve, int method,
                 std::vector<double>& rates, std::vector<double>& spreadFlows,
                 std::vector<AverageRateEntry>* entries = nullptr) const;
    using PriceableObject::Price;
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double fx) override;
    double PriceWithVariableEquals0(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve,
                                    int method);
    double UnitRateValue(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve);
    void InterpolateStubRate(const YieldCurvePtr& curve, std::size_t period, bool addMargin);
    void InterpolateStubRate(const YieldCurvePtr& curve, std::size_t period, bool addMargin,
                             std::vector<double>& rates) const;

    // Cash flows and risk.
    using SwapLeg::DatedCashFlows;
    std::vector<DatedAmount> DatedCashFlows(const YieldCurvePtr& curve, const std::vector<double>& notionals);
    using PriceableObject::CashFlows;
    CashFlowTable CashFlows(const Curve& curve, const Curve& second) override;
    // Change of the row present values for a 1 % parallel move of both curves, from a central
    // difference of +-1 bp on legs rebuilt from the stored terms.
    double DV01() override;
    double PVBP(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve) override;
    // Risk type 0: sensitivity to the estimation curve's zero rates at accrual starts and rate end
    // dates; 1: to the discount curve's at payment dates.
    std::map<Date, double> dNPVdZ(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve,
                                  bool notionalExchange, int riskType, bool useReferenceDate);
    // The leg's dates, rates and face values by label.
    ReportTable Report() const override;
    // Lattice pricing: deposit the coupons (the last with its principal) on the lattice's nodes
    // and roll them back to today.
    double LatticePrice(const boost::shared_ptr<SRLattice>& lattice) override;
    void PlaceLatticeCashFlows(const boost::shared_ptr<SRLattice>& lattice);
    void ShiftRates(double shift) override;
    void SetRates(double rate) override;
    double PeriodAmount(const Date& date) override;

    std::vector<double> m_margins;
    // Shared, never null: a leg built on a swap's or a curve's calendar holds that very calendar,
    // so that persistence writes it once and restores it shared.
    boost::shared_ptr<Calendar> m_fixingCalendar = boost::make_shared<Calendar>();
    Date m_lastRateEndDate;
    bool m_useFirstFixing = false;
    double m_firstFixing = 0.0;
    bool m_useSecondFixing = false;
    double m_secondFixing = 0.0;
    bool m_rateFixings = false;
    std::vector<Date> m_resetFixingDates;
    std::vector<Date> m_resetDates;
    std::vector<double> m_resetRates;
    std::vector<char> m_resetRateSources;
    double m_margin = 0.0;
    Frequency m_resetFrequency = Once;
    Period m_indexTenor;
    DateAdjusterRule m_fixingAdjusterRule = Following;
    bool m_fixingInAdvance = false;
    std::int32_t m_fixingLag = 0;
    AveragingMethod m_averagingMethod = static_cast<AveragingMethod>(0);
    std::map<Date, double> m_knownFixings;
    bool m_indexCompounded = true;
    Frequency m_indexCompoundingFrequency = Continuous;
    DayCounter m_indexDayCounter = DayCounter(DayCounter::Act360);
    std::vector<double> m_leverages;
    Schedule m_fixingDates;
    Schedule m_rateEndDates;
    bool m_useIndexEstimation = false;
    std::vector<Period> m_tenorSchedule;
    std::int32_t m_compoundingFrequency = 0;
    std::int32_t m_eomRule = 0;
    bool m_lastOpenday = false;
    CompoundingType m_compoundingMethod = COMP_IM_AT_IM;
    std::map<Date, double> m_pastFixings;
    double m_fixingSpread = 0.0;
    double m_fixingWeight = 0.0;
    RateStub m_stubType = STUB_NONE;
    RateStubMethod m_stubMethod = STUBRATE_CLOSEST;
    DateAdjusterRule m_stubAdjusterRule = Following;
    std::vector<AverageRateEntry> m_averageRateEntries;
    bool m_useAverageRate = false;

    // The payment dates given to the main constructor, kept for rebuilding the leg (the constructor
    // fills m_customPaymentDates with the period start dates).
    std::vector<Date> m_inputPaymentDates;

private:
    double forward(const YieldCurve& curve, const Date& from, const Date& to, const DayCounter& dayCounter) const;
    void computeResets(const std::vector<Date>& starts, const std::vector<Date>& ends, DateAdjusterRule rule,
                       std::vector<double>& periodRates);
    // The reset dates of one period that resets more often than it accrues, their fixing dates and
    // their accrual weights.
    void periodResets(const Date& start, const Date& end, DateAdjusterRule rule, std::vector<Date>& resetDates,
                      std::vector<Date>& fixingDates, std::vector<double>& weights) const;
    // Such a period's rate on a curve: its resets projected and combined as at construction.
    double resetPeriodRate(const YieldCurve& curve, const Date& start, const Date& end) const;
    double accruedInterestAt(const std::vector<Date>& starts) const;
    double avgRateOverBusinessDays(const YieldCurve& curve, const Date& start, const Date& end,
                                   std::vector<AverageRateEntry>* entries) const;
};

using FloatingLegPtr = boost::shared_ptr<FloatingLeg>;

// Basis flows per unit of notional of one period, from the two curves' index-period growth.
double MultiplicativeSpreadAdjustment(const FloatingLeg& leg, const YieldCurvePtr& estimationCurve,
                                      const YieldCurvePtr& discountCurve, const Date& accrualStart,
                                      const Date& accrualEnd, const Date& indexStart, const Date& indexEnd);
double AdditiveSpreadAdjustment(const FloatingLeg& leg, const YieldCurvePtr& estimationCurve,
                                const YieldCurvePtr& discountCurve, const Date& accrualStart, const Date& accrualEnd,
                                const Date& indexStart, const Date& indexEnd);

} // namespace kez
