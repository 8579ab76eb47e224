#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/PriceableObject.hpp"
#include "kez/swaps/LatticePriceObject.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

class DatedAmount;

// How principal changes hands over the life of a leg.
enum ExchangePrincipal : std::int32_t {
    EXCHANGE_BOTH = 0,    // paid at the start, repaid at the end
    EXCHANGE_INITIAL = 1, // paid at the start only
    EXCHANGE_FINAL = 2,   // repaid at the end only
    EXCHANGE_NONE = 3
};

// How the notional of a leg runs down.
enum AmortizationType : std::int32_t {
    AMRT_NONE = 0,
    AMRT_LINEAR_RT = 1,
    AMRT_EQUAL = 2,
    AMRT_CONST_ANNU = 3,
    AMRT_CPN_REINVEST = 5,
    AMRT_EQUAL_AMOUNTS = 7,
    AMRT_GIVEN = 8
};

// The common base of the legs of a swap: payment schedule, one notional per schedule date, the
// rate, year fraction and amount of each period, principal flows, and the cash-flow and payment
// rows built when a derived leg is constructed.
//
// Face value k is the notional outstanding over period k (schedule date k to k + 1); the last one
// is what is left after the last amortisation. A leg writes its pricing results into itself, so
// one leg must not be used from two threads at once.
class SwapLeg : public LatticePriceObject, public virtual PriceableObject {
public:
    SwapLeg();
    SwapLeg(const SwapLeg& other);
    SwapLeg& operator=(const SwapLeg&) = delete;
    SwapLeg(const Date& settlementDate, const Schedule& schedule, int payReceiveType,
            const std::vector<double>& faceValues, const DayCounter& dayCounter, int paymentType, int frequency);
    ~SwapLeg() override;

    double LatticePrice(const boost::shared_ptr<SRLattice>& lattice) override;
    // Interest and (optionally) principal of the leg discounted on the curve from the settlement
    // date; see the definition for the dates each flow is tested against.
    virtual double PresentValue(YieldCurvePtr discountCurve, bool notionalExchange, int roundingDigits,
                                bool initialExchange, bool finalExchange);
    // The same value from the given per-period rates and spread-adjustment flows in place of the
    // leg's own: the leg is only read.
    double PresentValueOf(const YieldCurve& discountCurve, const std::vector<double>& rates,
                          const std::vector<double>& spreadFlows, bool notionalExchange, int roundingDigits,
                          bool initialExchange, bool finalExchange) const;
    virtual double DV01();
    // Sensitivity of the value to the discount curve's continuously compounded zero rate at each
    // payment date (time in days / 365 from the curve's reference date); discount risk only.
    std::map<Date, double> dNPVdZ(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve,
                                  bool notionalExchange, int riskType, bool useReferenceDate, bool initialExchange,
                                  bool finalExchange);
    virtual double PVBP(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve) = 0;
    virtual void ShiftRates(double shift) = 0;
    virtual void SetRates(double rate) = 0;
    virtual double PeriodAmount(const Date& date);

    // Persistence (LegPersistence.cpp); default flat prefix "sl".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    using PriceableObject::SetParameter;
    // "notionals" (any case, blanks around) overwrites face values from the start index on.
    bool SetParameter(const std::string& name, const std::vector<double>& values, int start) override;

    // Building blocks of the derived constructors.
    std::vector<Date> RollDates(const Date& rollDate, const Date& effectiveDate, const Date& maturityDate,
                                Frequency frequency, const Calendar& calendar, DateAdjusterRule rule,
                                bool endOfMonth, bool longStub, bool forwardGeneration, bool adjustFirstDate,
                                bool adjustLastDate);
    void SetSchedule(const Schedule& schedule);
    // A period is never paid before it ends: where the accrual end rolls Following across a month
    // end and the payment ModifiedFollowing back before it (a weekend month end), the payment is
    // made on the accrual end.
    static void payNoPeriodBeforeItEnds(std::vector<Date>& payments, const std::vector<Date>& accruals,
                                        const Calendar& calendar);
    // The periods priced are the periods accrued, whatever roll the payment dates take.
    void AccrueOverPeriods(const std::vector<Date>& starts, const std::vector<Date>& ends);
    void ResetNotionalsAmortRelatedVariables();
    std::vector<double> CalculateAmortizationAmount(const std::vector<Date>& dates, double notional, int type,
                                                    const Date& firstAmortizationDate, double balloon,
                                                    int balloonIsRatio);
    void BuildCashFlows();

    std::vector<double> InterestPayments() const;
    double MarketValue() const;
    double Premium() const;

    // One (payment date, amount) per payment date: interest plus, with the exchange flag, the
    // principal flows. Empty rates keep the leg's own; empty notionals mean the face values.
    std::vector<DatedAmount> DatedCashFlows(const std::vector<double>& rates, bool notionalExchange,
                                            int roundingDigits, bool initialExchange, bool finalExchange,
                                            const std::vector<double>& notionals);

    YieldCurve m_discountCurve;
    YieldCurve m_estimationCurve;
    Schedule m_calculationStartDates;
    Schedule m_calculationEndDates;
    Schedule m_paymentSchedule;
    Date m_settlementDate;
    std::vector<double> m_faceValues;
    std::vector<double> m_residualNotionals;
    std::vector<double> m_amortizationAmounts;
    std::vector<double> m_inputAmortizationAmounts;
    std::int32_t m_exchangePrincipalType = EXCHANGE_NONE;
    double m_balloonAmount = 0.0;
    std::int32_t m_balloonIsRatio = 0;
    Date m_firstAmortizationDate;
    std::int32_t m_amortizationType = AMRT_NONE;
    std::int32_t m_amortizingPeriods = 0;
    std::vector<double> m_computedRates;
    std::vector<double> m_multiCurveSpreadAdjFlows;
    std::vector<double> m_calcPeriodYearFractions;
    std::int32_t m_payReceiveType = 0;
    std::int32_t m_paymentType = 0;
    DayCounter m_dayCounter;
    Date m_maturityDate;
    std::int32_t m_frequency = NoFrequency;
    double m_notional = 0.0;
    Date m_referenceDate;
    Date m_startDate;
    Date m_endDate;
    Date m_rollDate;
    Calendar m_calendar;
    std::int32_t m_paymentFrequency = 0;
    std::int32_t m_paymentAdjusterRule = 0;
    DayCounter m_inputDayCounter;
    std::int32_t m_accrualFrequency = 0;
    std::int32_t m_accrualAdjusterRule = 0;
    DayCounter m_accrualDayCounter;
    std::vector<double> m_rates;
    bool m_notionalExchange = false;
    bool m_hasInitialExchange = false;
    bool m_hasFinalExchange = false;
    double m_finalPrincipal = 0.0;
    double m_accruedInterest = 0.0;
    std::vector<Date> m_paymentDates;
    std::vector<Date> m_accrualStartDates;
    std::vector<Date> m_accrualEndDates;
    std::vector<std::int32_t> m_accrualDays;
    std::vector<double> m_accrualYearFractions;
    std::vector<double> m_accrualRates;
    std::vector<double> m_payments;
    std::vector<double> m_discountFactors;
    std::vector<double> m_presentValues;
    std::vector<double> m_cfAmounts;
    std::vector<Date> m_customPaymentDates;
    std::vector<Date> m_resetStartDates;
    std::vector<Date> m_resetEndDates;
    std::vector<Date> m_cfDates;
    std::vector<std::string> m_cfTypes;
    std::vector<std::int32_t> m_resetDays;
    std::vector<double> m_resetYearFractions;
    std::vector<double> m_resetPeriodRates;
    std::vector<double> m_inputResetRates;

    // The schedule switches the leg was rolled with (end-of-month, long stub, forward generation,
    // adjust first date, adjust last date), kept so that a rebuilt leg rolls the same dates.
    bool m_endOfMonth = true;
    bool m_longStub = false;
    bool m_forwardGeneration = true;
    bool m_adjustFirstDate = true;
    bool m_adjustLastDate = true;

protected:
    // The curves are copied in here because a curve cannot be assigned once built.
    SwapLeg(const YieldCurve& discountCurve, const YieldCurve& estimationCurve);
    // Sets to 0 the computed rate (and the spread-adjustment flow, when asked) of every period
    // paid on or before the date, so that a valuation at that date leaves such periods out.
    void leavePaidPeriodsOut(const Date& date, bool spreadFlowsToo);
    // The same on the given rates and flows (null: the rates only).
    void leavePaidPeriodsOut(const Date& date, std::vector<double>& rates, std::vector<double>* spreadFlows) const;
    // PresentValue on the curve after and before the computed rates are raised by one basis
    // point, the periods paid by the curve's date left out of both.
    double rateBasisPointValue(const YieldCurve& curve, bool notionalExchange, bool initialExchange,
                               bool finalExchange);
    // PresentValueOf in two steps: the factors from the settlement date to the payment dates on
    // the curve, then the value on them (T the curve's reference date).
    void paymentFactors(const YieldCurve& curve, std::vector<double>& factors) const;
    double presentValueOnFactors(const Date& T, const std::vector<double>& factors, const std::vector<double>& rates,
                                 const std::vector<double>& spreadFlows, bool notionalExchange, int roundingDigits,
                                 bool initialExchange, bool finalExchange) const;
    // RollDates under two roll rules, {rule, otherRule}, each piece of the schedule rolled once.
    static std::pair<std::vector<Date>, std::vector<Date>>
    rollDatesUnderTwoRules(const Date& rollDate, const Date& effectiveDate, const Date& maturityDate,
                           Frequency frequency, const Calendar& calendar, DateAdjusterRule rule,
                           DateAdjusterRule otherRule, bool endOfMonth, bool longStub, bool forwardGeneration,
                           bool adjustFirstDate, bool adjustLastDate);
};

using SwapLegPtr = boost::shared_ptr<SwapLeg>;

// floor(10^digits x value + 0.5) / 10^digits; 15 digits or more leave the value as it is.
double roundToDigits(double value, int digits);

} // namespace kez
