#pragma once

// The Python-facing vanilla swap. Its swap is shared: a wrapper made from another wrapper or from
// a live handle (recorded as VanillaSwap) holds the same swap, which goes with its last holder,
// its handle with it. Curves, calendars and conventions given by handle are checked against the
// registry and copied; past fixings come as a JSON array of dates (texts or spreadsheet serial
// numbers) and one of rates, paired in order. Methods of a wrapper without a swap raise, except
// the date getters, which return None.

#include <boost/shared_ptr.hpp>

#include <string>

namespace kez {

class MCalendar;
class MRateConvention;
class MSwapCurve;
class MYieldCurve;
class VanillaSwap;

class MVanillaSwap {
public:
    // Dated, from a rate convention, with a roll date.
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& maturityDate,
                 const std::string& rollDate, int direction, MRateConvention* rateConvention, MCalendar* calendar,
                 double coupon, double notional, MSwapCurve* fixedDiscountCurve, MSwapCurve* floatEstimationCurve,
                 MSwapCurve* floatDiscountCurve);
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& maturityDate,
                 const std::string& rollDate, int direction, void* rateConvention, void* calendar, double coupon,
                 double notional, int fixedFrequency, int floatFrequency, void* fixedDiscountCurve,
                 void* floatEstimationCurve, void* floatDiscountCurve, const char* pastFixingDates = "",
                 const char* pastFixingRates = "");
    // Dated, rolled from the start date.
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& maturityDate,
                 int direction, MRateConvention* rateConvention, MCalendar* calendar, double coupon, double notional,
                 MSwapCurve* fixedDiscountCurve, MSwapCurve* floatEstimationCurve, MSwapCurve* floatDiscountCurve);
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& maturityDate,
                 int direction, void* rateConvention, void* calendar, double coupon, double notional,
                 int fixedFrequency, int floatFrequency, void* fixedDiscountCurve, void* floatEstimationCurve,
                 void* floatDiscountCurve, const char* pastFixingDates = "", const char* pastFixingRates = "");
    // From a start date and a tenor, with a roll date; spotStart moves the start by the
    // convention's start lag first.
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& tenor,
                 const std::string& rollDate, int direction, MRateConvention* rateConvention, double coupon,
                 double notional, MSwapCurve* fixedDiscountCurve, MSwapCurve* floatEstimationCurve,
                 MSwapCurve* floatDiscountCurve, MCalendar* calendar, bool spotStart = false);
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& tenor,
                 const std::string& rollDate, int direction, void* rateConvention, double coupon, double notional,
                 int fixedFrequency, int floatFrequency, void* fixedDiscountCurve, void* floatEstimationCurve,
                 void* floatDiscountCurve, void* calendar, bool spotStart = false, const char* pastFixingDates = "",
                 const char* pastFixingRates = "");
    // From a start date and a tenor, rolled from the (spot) start.
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& tenor,
                 int direction, MRateConvention* rateConvention, double coupon, double notional,
                 MSwapCurve* fixedDiscountCurve, MSwapCurve* floatEstimationCurve, MSwapCurve* floatDiscountCurve,
                 MCalendar* calendar, bool spotStart = false);
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& tenor,
                 int direction, void* rateConvention, double coupon, double notional, int fixedFrequency,
                 int floatFrequency, void* fixedDiscountCurve, void* floatEstimationCurve, void* floatDiscountCurve,
                 void* calendar, bool spotStart = false, const char* pastFixingDates = "",
                 const char* pastFixingRates = "");
    // Every term of both legs; the first 31 arguments are required.
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& maturityDate,
                 const std::string& rollDate, int direction, double notional, double coupon, double margin,
                 void* paymentCalendar, void* fixedDiscountCurve, int fixedPaymentFrequency,
                 int fixedPaymentDateAdjuster, int fixedPaymentDayCount, int fixedResetFrequency,
                 int fixedResetDateAdjuster, int fixedResetDayCount, int floatPaymentFrequency,
                 int floatPaymentDateAdjuster, int floatPaymentDayCount, int floatResetFrequency,
                 int floatResetDateAdjuster, int floatResetDayCount, int fixingFrequency,
                 const std::string& fixingIndexTenor, int fixingDateAdjuster, void* floatEstimationCurve,
                 void* floatDiscountCurve, void* fixingCalendar, bool fixInAdvance, int fixDaysBackward,
                 int fixingMethod, const char* pastFixingDates = "", const char* pastFixingRates = "",
                 int fixedExchangeType = 3, double fixedBalloon = 0.9, int fixedBalloonIsRatio = 0,
                 const std::string& fixedFirstAmortisationDate = "", int fixedAmortisationType = 0,
                 int floatingExchangeType = 3, double floatingBalloon = 0.0, int floatingBalloonIsRatio = 0,
                 const std::string& floatingFirstAmortisationDate = "", int floatingAmortisationType = 0,
                 const char* fixedCustomPaymentDates = "", const char* fixedInputResetRates = "",
                 const char* fixedAmortisationAmounts = "", const char* floatingCustomPaymentDates = "",
                 const char* floatingInputResetRates = "", const char* floatingAmortisationAmounts = "",
                 bool fixedEndOfMonth = true, bool fixedLongStub = false, bool fixedForward = true,
                 bool fixedAdjustFirst = true, bool fixedAdjustLast = true, bool floatingEndOfMonth = true,
                 bool floatingLongStub = false, bool floatingForward = true, bool floatingAdjustFirst = true,
                 bool floatingAdjustLast = true, int fixedPaymentLag = 0, int floatPaymentLag = 0,
                 bool fixedCompounding = true, int fixedCompoundingFrequency = 366,
                 bool forwardRateCompounding = true, int forwardRateCompoundingFrequency = 366,
                 int fixingDayCounter = 0);
    // Both schedules from the start and end dates, per-leg frequencies and day counts.
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& endDate,
                 double fixedRate, void* paymentCalendar, int fixedFrequency, int fixedDayCounter,
                 bool indexEstimation, int floatFrequency, int floatDayCounter, void* fixedLegEstimationdCurve,
                 void* fixedLegDiscountCurve, void* floatingLegEstimationdCurve, void* floatingLegDiscountCurve,
                 void* floatingCalendar, double firstFixing, double secondFixing, int eomRule,
                 int compoundingFrequency, double notional, const std::string& csa, int lag, double margin,
                 int fixedRule, int floatingRule, bool fixedLastOpenday, bool floatingLastOpenday, int direction,
                 bool fixingInAdvance, int daysBackward, int daysForward, bool forwardGeneration,
                 int fixedPaymentType, int floatingPaymentType);
    MVanillaSwap(const std::string& referenceDate, const std::string& startDate, const std::string& endDate,
                 double fixedRate, void* paymentCalendar, int fixedFrequency, int fixedDayCounter,
                 bool indexEstimation, int floatFrequency, int floatDayCounter);
    // The swap behind a live handle, shared.
    explicit MVanillaSwap(void* swap);
    explicit MVanillaSwap(MVanillaSwap* other);

    MVanillaSwap(const MVanillaSwap&) = delete;
    MVanillaSwap& operator=(const MVanillaSwap&) = delete;

    double NPV();
    double MarketValue();
    double Premium();
    double Accrued();
    double Annuity();
    double PVBP();
    double PV01();
    double DV01();
    double Duration();
    double MDuration();
    double MarketParRate();
    double CalculateSwapRateFromNPV(double target);
    double CalculateFloatingMarginFromNPV(double target);
    double PNL(const std::string& firstDate, const std::string& secondDate);
    // The sum of both legs' cash flows.
    double CF();
    // The sum of both legs' cash flows paid on the reference date.
    double ValuationDayCF();
    // A new swap on the same terms between the two dates (the second date is read first), owned by
    // the object returned.
    MVanillaSwap* Clone(const std::string& firstDate, const std::string& secondDate);
    // NPV x factor.
    double FrtbFxDelta(double factor);
    // Ten FRTB GIRR deltas (3M to 30Y) as a JSON array.
    const char* FrtbGirrDeltas(double scale = 1.0);
    const char* GetStartDate();
    const char* GetEndDate();
    const char* GetReferenceDate();

    // Basis points of the fair rate over a horizon tenor (text before the curves) or to a horizon
    // date (text after the curves), on one curve or four (estimation and discounting, base then
    // term leg).
    double Carry(const std::string& tenor, void* yieldCurve);
    double Carry(const std::string& tenor, MYieldCurve* yieldCurve);
    double Carry(void* yieldCurve, const std::string& date);
    double Carry(MYieldCurve* yieldCurve, const std::string& date);
    double Carry(const std::string& tenor, void* estimationCurveBaseLeg, void* discountingCurveBaseLeg,
                 void* estimationCurveTermLeg, void* discountingCurveTermLeg);
    double Carry(const std::string& tenor, MYieldCurve* estimationCurveBaseLeg, MYieldCurve* discountingCurveBaseLeg,
                 MYieldCurve* estimationCurveTermLeg, MYieldCurve* discountingCurveTermLeg);
    double Carry(void* estimationCurveBaseLeg, void* discountingCurveBaseLeg, void* estimationCurveTermLeg,
                 void* discountingCurveTermLeg, const std::string& date);
    double Carry(MYieldCurve* estimationCurveBaseLeg, MYieldCurve* discountingCurveBaseLeg,
                 MYieldCurve* estimationCurveTermLeg, MYieldCurve* discountingCurveTermLeg, const std::string& date);
    double Roll(const std::string& tenor, void* yieldCurve);
    double Roll(const std::string& tenor, MYieldCurve* yieldCurve);
    double Roll(void* yieldCurve, const std::string& date);
    double Roll(MYieldCurve* yieldCurve, const std::string& date);
    double Roll(const std::string& tenor, void* estimationCurveBaseLeg, void* discountingCurveBaseLeg,
                void* estimationCurveTermLeg, void* discountingCurveTermLeg);
    double Roll(const std::string& tenor, MYieldCurve* estimationCurveBaseLeg, MYieldCurve* discountingCurveBaseLeg,
                MYieldCurve* estimationCurveTermLeg, MYieldCurve* discountingCurveTermLeg);
    double Roll(void* estimationCurveBaseLeg, void* discountingCurveBaseLeg, void* estimationCurveTermLeg,
                void* discountingCurveTermLeg, const std::string& date);
    double Roll(MYieldCurve* estimationCurveBaseLeg, MYieldCurve* discountingCurveBaseLeg,
                MYieldCurve* estimationCurveTermLeg, MYieldCurve* discountingCurveTermLeg, const std::string& date);

    // Per-period columns of each leg as JSON arrays (dates "YYYY/MM/DD", numbers in fixed notation
    // with 17 decimals) and the leg's figures.
    const char* FixedLegAccrDays();
    const char* FixedLegAccrEndDates();
    const char* FixedLegAccrRates();
    const char* FixedLegAccrStartDates();
    const char* FixedLegAccrYearFrac();
    const char* FixedLegCFDates();
    const char* FixedLegCFTypes();
    const char* FixedLegCFs();
    const char* FixedLegCumPVs();
    const char* FixedLegDiscountFactors();
    const char* FixedLegPVs();
    const char* FixedLegPaymentDateYearFracs();
    const char* FixedLegPaymentDates();
    const char* FixedLegPayments();
    const char* FixedLegResetDates();
    const char* FixedLegResetDays();
    const char* FixedLegResetEndDates();
    const char* FixedLegResetRates();
    const char* FixedLegResetStartDates();
    const char* FixedLegResetYearFrac();
    double FixedLegAccrued();
    double FixedLegAnnuity();
    double FixedLegCumCF();
    double FixedLegCumPV();
    double FixedLegDV01();
    double FixedLegDuration();
    double FixedLegMDuration();
    double FixedLegMarketValue();
    double FixedLegNPV();
    double FixedLegPV01();
    double FixedLegPVBP();
    double FixedLegPremium();
    bool FixedLegHasInitialExchange();
    const char* FloatingLegAccrDays();
    const char* FloatingLegAccrEndDates();
    const char* FloatingLegAccrRates();
    const char* FloatingLegAccrStartDates();
    const char* FloatingLegAccrYearFrac();
    const char* FloatingLegCFDates();
    const char* FloatingLegCFTypes();
    const char* FloatingLegCFs();
    const char* FloatingLegCumPVs();
    const char* FloatingLegDiscountFactors();
    const char* FloatingLegPVs();
    const char* FloatingLegPaymentDateYearFracs();
    const char* FloatingLegPaymentDates();
    const char* FloatingLegPayments();
    const char* FloatingLegResetDates();
    const char* FloatingLegResetDays();
    const char* FloatingLegResetEndDates();
    const char* FloatingLegResetRates();
    const char* FloatingLegResetStartDates();
    const char* FloatingLegResetYearFrac();
    const char* FloatingLegQuoteDates();
    const char* FloatingLegQuoteRates();
    const char* FloatingLegQuoteTypes();
    const char* FloatingLegQuoteValueDates();
    double FloatingLegAccrued();
    double FloatingLegAnnuity();
    double FloatingLegCumCF();
    double FloatingLegCumPV();
    double FloatingLegDV01();
    double FloatingLegDuration();
    double FloatingLegMDuration();
    double FloatingLegMarketValue();
    double FloatingLegNPV();
    double FloatingLegPV01();
    double FloatingLegPVBP();
    double FloatingLegPremium();
    bool FloatingLegHasInitialExchange();
    bool FloatingLegFixInAdvance();
    const char* FixedLegNotionals();
    const char* FloatingLegNotionals();
    const char* FixedLegAmortAmounts();
    const char* FloatingLegAmortAmounts();
    const char* FixedLegResidualAmounts();
    const char* FloatingLegResidualAmounts();
    const char* FixedLegInterestPayments();
    const char* FloatingLegInterestPayments();
    // The floating reset rate from past fixings (dates as texts or serial numbers, rates as numbers)
    // combined by the fixing-method code, the period starting at the date.
    double FloatingLegCalResetRate(const std::string& date, const char* fixingDates, const char* fixingRates,
                                   int fixingMethod);

    // The swap's handle, recorded as VanillaSwap; None without a swap.
    void* getHandler();
    MVanillaSwap* getInstance();

#ifndef SWIG
    // The held swap, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<VanillaSwap>& sharedProduct() const { return m_swap; }
#endif

private:
    VanillaSwap& held(const char* method) const;

    boost::shared_ptr<VanillaSwap> m_swap;
};

} // namespace kez
