#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kez/core/Enumerations.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/FixedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

namespace kez {

// What a fixed leg of a cross-currency swap is built from, once its dates and notional are known.
struct FixedLegTerms {
    FixedLegTerms() = default;
    FixedLegTerms(const YieldCurve& estimation, const YieldCurve& discount)
        : estimationCurve(estimation), discountCurve(discount) {}

    double fixedRate = 0.0;
    YieldCurve estimationCurve;
    YieldCurve discountCurve;
    Calendar paymentCalendar;
    Frequency paymentFrequency = Once;
    DateAdjusterRule paymentAdjuster = static_cast<DateAdjusterRule>(0);
    DayCounter paymentDayCounter = DayCounter(DayCounter::ActActISDA);
    Frequency accrualFrequency = Once;
    DateAdjusterRule accrualAdjuster = static_cast<DateAdjusterRule>(0);
    DayCounter accrualDayCounter = DayCounter(DayCounter::ActActISDA);
    bool initialExchange = false;
    bool finalExchange = false;
    // Carried with the terms and copied, read by nothing.
    std::int64_t reserved = 0;
    bool flag = false;
};

// What a floating leg of a cross-currency swap is built from. The exchange flags stay false until
// the swap builds the leg; the collateral curve and its direction are read by the swap only.
struct FloatingLegTerms {
    FloatingLegTerms() = default;
    FloatingLegTerms(const YieldCurve& estimation, const YieldCurve& discount)
        : estimationCurve(estimation), discountCurve(discount) {}

    double margin = 0.0;
    Frequency paymentFrequency = Once;
    DateAdjusterRule paymentAdjuster = static_cast<DateAdjusterRule>(0);
    DayCounter paymentDayCounter = DayCounter(DayCounter::ActActISDA);
    Calendar paymentCalendar;
    Frequency accrualFrequency = Once;
    DateAdjusterRule resetAdjuster = static_cast<DateAdjusterRule>(0);
    DayCounter accrualDayCounter = DayCounter(DayCounter::ActActISDA);
    Frequency resetFrequency = Once;
    Period indexTenor;
    DateAdjusterRule fixingAdjuster = static_cast<DateAdjusterRule>(0);
    YieldCurve estimationCurve;
    YieldCurve discountCurve;
    Calendar fixingCalendar;
    bool fixInAdvance = false;
    std::int32_t fixDaysBackward = 0;
    AveragingMethod averagingMethod = static_cast<AveragingMethod>(0);
    std::map<Date, double> pastFixings;
    bool initialExchange = false;
    bool finalExchange = false;
    // Carried with the terms and copied, read by nothing.
    std::int64_t reserved = 0;
    boost::shared_ptr<FXForwardPointsCurve> collateralCurve;
    bool collateralFlag = true;
    bool secondFlag = false;
    std::int32_t paymentLag = 0;
};

// One leg of a cross-currency swap, fixed or floating. A template records the terms only (no
// dates, no notional) and answers every question with an empty vector or 0; the swap turns two
// templates into full legs, which hold the built FixedLeg or FloatingLeg. A floating leg with a
// positive payment lag pays that many business days after its periods end, and its payment
// dates, discount factors and present values follow the lagged dates.
class CurrencySwapLeg {
public:
    // Fixed templates: the discount curve serves as estimation curve too.
    CurrencySwapLeg(double fixedRate, const YieldCurve& discountCurve, const Calendar& paymentCalendar,
                    Frequency paymentFrequency, DateAdjusterRule paymentAdjuster, const DayCounter& paymentDayCounter,
                    Frequency accrualFrequency, DateAdjusterRule accrualAdjuster, const DayCounter& accrualDayCounter,
                    bool flag);
    // Frequency -1 takes the convention's fixed frequency.
    CurrencySwapLeg(double fixedRate, const RateConvention& convention, const YieldCurve& discountCurve,
                    const Calendar& paymentCalendar, int frequency, bool flag);
    CurrencySwapLeg(double fixedRate, const std::string& conventionName, const YieldCurve& discountCurve,
                    const Calendar& paymentCalendar, int frequency, bool flag);

    // Floating templates.
    CurrencySwapLeg(double margin, Frequency paymentFrequency, DateAdjusterRule paymentAdjuster,
                    const DayCounter& paymentDayCounter, const Calendar& paymentCalendar, Frequency accrualFrequency,
                    DateAdjusterRule resetAdjuster, const DayCounter& accrualDayCounter, Frequency resetFrequency,
                    const Period& indexTenor, DateAdjusterRule fixingAdjuster, const YieldCurve& estimationCurve,
                    const YieldCurve& discountCurve, const Calendar& fixingCalendar, bool fixInAdvance,
                    int fixDaysBackward, bool secondFlag, AveragingMethod averagingMethod,
                    const std::map<Date, double>& pastFixings,
                    const boost::shared_ptr<FXForwardPointsCurve>& collateralCurve, bool collateralFlag,
                    int paymentLag);
    // Frequency -1 takes the convention's float frequency. The margin (decimal) is added to the
    // convention's marginBps read in basis points (marginBps / 10000). The override calendar pays
    // when it names a real market.
    CurrencySwapLeg(const RateConvention& convention, const YieldCurve& estimationCurve,
                    const YieldCurve& discountCurve, const Calendar& calendar,
                    const std::map<Date, double>& pastFixings, int frequency, double margin, bool secondFlag,
                    const boost::shared_ptr<FXForwardPointsCurve>& collateralCurve, bool collateralFlag,
                    const Calendar& overrideCalendar);
    CurrencySwapLeg(const std::string& conventionName, const YieldCurve& estimationCurve,
                    const YieldCurve& discountCurve, const Calendar& calendar,
                    const std::map<Date, double>& pastFixings, int frequency, double margin, bool secondFlag,
                    const boost::shared_ptr<FXForwardPointsCurve>& collateralCurve, bool collateralFlag,
                    const Calendar& overrideCalendar);

    // Full legs.
    CurrencySwapLeg(const Date& referenceDate, const Date& startDate, const Date& maturityDate, const Date& rollDate,
                    int payReceive, double notional, double fixedRate, const YieldCurve& estimationCurve,
                    const YieldCurve& discountCurve, const Calendar& paymentCalendar, Frequency paymentFrequency,
                    DateAdjusterRule paymentAdjuster, const DayCounter& paymentDayCounter,
                    Frequency accrualFrequency, DateAdjusterRule accrualAdjuster, const DayCounter& accrualDayCounter,
                    bool initialExchange, bool finalExchange);
    CurrencySwapLeg(const Date& referenceDate, const Date& startDate, const Date& maturityDate, const Date& rollDate,
                    int payReceive, double notional, double margin, Frequency paymentFrequency,
                    DateAdjusterRule paymentAdjuster, const DayCounter& paymentDayCounter,
                    const Calendar& paymentCalendar, Frequency accrualFrequency, DateAdjusterRule resetAdjuster,
                    const DayCounter& accrualDayCounter, Frequency resetFrequency, const Period& indexTenor,
                    DateAdjusterRule fixingAdjuster, const YieldCurve& estimationCurve,
                    const YieldCurve& discountCurve, const Calendar& fixingCalendar, bool fixInAdvance,
                    int fixDaysBackward, AveragingMethod averagingMethod, const std::map<Date, double>& pastFixings,
                    bool initialExchange, bool finalExchange);

    CurrencySwapLeg(const CurrencySwapLeg& other) = default;
    CurrencySwapLeg& operator=(const CurrencySwapLeg&) = delete;

    bool IsFloatingLeg() const { return isFloatingLeg; }
    bool IsFullLeg() const { return isFullLeg; }

    std::vector<Date> AccrStartDates() const;
    std::vector<Date> AccrEndDates() const;
    std::vector<std::int32_t> AccrDays() const;
    std::vector<double> AccrYearFrac() const;
    std::vector<double> AccrRates() const;
    std::vector<double> Payments() const;
    std::vector<double> CFs() const;
    std::vector<Date> CFDates() const;
    std::vector<double> Notionals() const;
    std::vector<double> InterestPayments() const;
    std::vector<Date> ResetStartDates() const;
    std::vector<Date> ResetEndDates() const;
    std::vector<Date> ResetDates() const;
    std::vector<std::int32_t> ResetDays() const;
    std::vector<double> ResetYearFrac() const;
    std::vector<double> ResetRates() const;
    // Fixing dates, their value dates, rates and rate sources of a floating leg; empty for a fixed one.
    std::vector<Date> QuoteDates() const;
    std::vector<Date> QuoteValueDates() const;
    std::vector<double> QuoteRates() const;
    std::vector<char> QuoteTypes() const;

    std::vector<Date> PaymentDates() const;
    // Years from the reference date under the payment day counter.
    std::vector<double> PaymentDateYearFracs() const;
    std::vector<double> DiscountFactors() const;
    std::vector<double> PVs() const;
    std::vector<double> CumPVs() const;
    double NPV() const;
    // The built leg's own present values, without the payment lag; also the leg's market value.
    double CumPV() const;
    double MarketValue() const { return CumPV(); }
    double CumCF() const;
    // Per cent of the notional.
    double Premium() const;
    double Annuity() const;
    double Duration() const;
    double MDuration() const { return 0.0; }
    double PV01() const;
    double Accrued() const;

    // Present-value weighted time to payment of a leg's flows, the final principal included.
    static double LegDuration(const SwapLeg& leg);

    FixedLegPtr fixedLeg;
    FloatingLegPtr floatingLeg;
    bool isFloatingLeg = false;
    bool isFullLeg = false;
    FixedLegTerms fixedTerms;
    FloatingLegTerms floatingTerms;
    Date referenceDate;
    Date startDate;
    double notional = 0.0;
    DayCounter paymentDayCounter;
    std::int32_t payReceiveType = 0;
    YieldCurve discountCurve;
    YieldCurve estimationCurve;

private:
    void setFixedTerms(double fixedRate, const Calendar& paymentCalendar, Frequency paymentFrequency,
                       DateAdjusterRule paymentAdjuster, const DayCounter& paymentDays, Frequency accrualFrequency,
                       DateAdjusterRule accrualAdjuster, const DayCounter& accrualDays, bool flag);
    void setFloatingTerms(double margin, Frequency paymentFrequency, DateAdjusterRule paymentAdjuster,
                          const DayCounter& paymentDays, const Calendar& paymentCalendar, Frequency accrualFrequency,
                          DateAdjusterRule resetAdjuster, const DayCounter& accrualDays, Frequency resetFrequency,
                          const Period& indexTenor, DateAdjusterRule fixingAdjuster, const Calendar& fixingCalendar,
                          bool fixInAdvance, int fixDaysBackward, AveragingMethod averagingMethod,
                          const std::map<Date, double>& pastFixings);
    // The built leg, or null for a template.
    const SwapLeg* builtLeg() const;
    bool lagged() const;
};

using CurrencySwapLegPtr = boost::shared_ptr<CurrencySwapLeg>;

// Principal-exchange type of a leg from its two flags.
int ExchangePrincipalType(bool initialExchange, bool finalExchange);

} // namespace kez
