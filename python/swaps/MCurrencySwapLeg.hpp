#pragma once

// The Python-facing leg of a cross-currency swap: a description (rate, schedule rules, curves,
// calendars, fixings) from which a swap builds the leg, or a leg built at once from its dates and
// notional. Curves, calendars and conventions come as handles, checked against the registry and
// copied; a collateral FX forward-points curve is shared with the leg and every swap built from
// it. Past fixings come as a JSON array of dates (texts or spreadsheet serial numbers) with one of
// rates, or (descriptions with an empty dates text) as a JSON object of date-rate pairs.
//
// A description answers empty columns and zero figures; a built leg answers from its periods.

#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class CurrencySwapLeg;
class MFXForwardPointsCurve;

class MCurrencySwapLeg {
public:
    // A: fixed description from a convention name; frequency -1 takes the convention's.
    MCurrencySwapLeg(double coupon, const char* conventionName, void* discountCurve, void* calendar,
                     int frequency = -1, bool principalExchange = true);
    // B: fixed description from a convention handle.
    MCurrencySwapLeg(double coupon, void* convention, void* discountCurve, void* calendar, int frequency = -1,
                     bool principalExchange = true);
    // C: fixed description from its terms.
    MCurrencySwapLeg(double coupon, void* discountCurve, void* calendar, int paymentFrequency,
                     int paymentDateRule, int paymentDayCount, int resetFrequency, int resetDateRule,
                     int resetDayCount, bool principalExchange);
    // D: fixed leg built from its dates (principal exchanged at both ends, or not at all).
    MCurrencySwapLeg(const char* referenceDate, const char* startDate, const char* maturityDate,
                     const char* rollDate, int direction, double notional, double coupon, void* estimationCurve,
                     void* discountCurve, void* calendar, int paymentFrequency, int paymentDateRule,
                     int paymentDayCount, int resetFrequency, int resetDateRule, int resetDayCount,
                     bool principalExchange);
    // E: floating description from its terms.
    MCurrencySwapLeg(double margin, int paymentFrequency, int paymentDateRule, int paymentDayCount,
                     void* paymentCalendar, int resetFrequency, int resetDateRule, int resetDayCount,
                     int fixingFrequency, const char* indexTenor, int fixingDateRule, void* estimationCurve,
                     void* discountCurve, void* fixingCalendar, bool fixInAdvance, int fixDaysBackward,
                     int fixingMethod, const char* fixingDates, const char* fixingRates,
                     bool principalExchange = false);
    // F: floating leg built from its dates.
    MCurrencySwapLeg(const char* referenceDate, const char* startDate, const char* maturityDate,
                     const char* rollDate, int direction, double notional, double margin, int paymentFrequency,
                     int paymentDateRule, int paymentDayCount, void* paymentCalendar, int resetFrequency,
                     int resetDateRule, int resetDayCount, int fixingFrequency, const char* indexTenor,
                     int fixingDateRule, void* estimationCurve, void* discountCurve, void* fixingCalendar,
                     bool fixInAdvance, int fixDaysBackward, int fixingMethod, const char* fixingDates,
                     const char* fixingRates, bool principalExchange);
    // G: floating description from a convention name; a None payment calendar pays on the fixing
    // calendar. The collateral curve is an FXForwardPointsCurve handle or an MFXForwardPointsCurve.
    MCurrencySwapLeg(const char* conventionName, void* estimationCurve, void* discountCurve, void* fixingCalendar,
                     const char* fixingDates = "", const char* fixingRates = "", int frequency = -1,
                     double spread = 0.0, bool principalExchange = true, void* collateralCurve = nullptr,
                     bool secondFlag = true, void* paymentCalendar = nullptr);
    MCurrencySwapLeg(const char* conventionName, void* estimationCurve, void* discountCurve, void* fixingCalendar,
                     const char* fixingDates, const char* fixingRates, int frequency, double spread,
                     bool principalExchange, MFXForwardPointsCurve* collateralCurve, bool secondFlag = true,
                     void* paymentCalendar = nullptr);
    // H: floating description from a convention handle.
    MCurrencySwapLeg(void* convention, void* estimationCurve, void* discountCurve, void* fixingCalendar,
                     const char* fixingDates = "", const char* fixingRates = "", int frequency = -1,
                     double spread = 0.0, bool principalExchange = true, void* collateralCurve = nullptr,
                     bool secondFlag = true, void* paymentCalendar = nullptr);
    MCurrencySwapLeg(void* convention, void* estimationCurve, void* discountCurve, void* fixingCalendar,
                     const char* fixingDates, const char* fixingRates, int frequency, double spread,
                     bool principalExchange, MFXForwardPointsCurve* collateralCurve, bool secondFlag = true,
                     void* paymentCalendar = nullptr);
    ~MCurrencySwapLeg();
    MCurrencySwapLeg(const MCurrencySwapLeg&) = delete;
    MCurrencySwapLeg& operator=(const MCurrencySwapLeg&) = delete;

    // Columns as JSON arrays: dates "YYYY/MM/DD", numbers in fixed notation with 17 decimals.
    const char* AccrDays();
    const char* AccrEndDates();
    const char* AccrRates();
    const char* AccrStartDates();
    const char* AccrYearFrac();
    const char* CFs();
    const char* CumPVs();
    const char* DiscountFactors();
    const char* PVs();
    const char* PaymentDateYearFracs();
    const char* PaymentDates();
    const char* Payments();
    const char* QuoteDates();
    const char* QuoteRates();
    const char* QuoteTypes();
    const char* QuoteValueDates();
    const char* ResetDates();
    const char* ResetDays();
    const char* ResetEndDates();
    const char* ResetRates();
    const char* ResetStartDates();
    const char* ResetYearFrac();
    double Annuity();
    double CumCF();
    double CumPV();
    double MarketValue();
    double NPV();
    // Per cent of the leg's notional.
    double Premium();
    double PV01();
    double Duration();
    // 0.0: no modified duration is computed for a currency-swap leg.
    double MDuration();
    bool isFloatingLeg();
    // True for a leg built from its dates, false for a description.
    bool isFullLeg();

    // The leg's handle, recorded as CurrencySwapLeg (which no other check takes) while this object
    // lives.
    void* getHandler();
    MCurrencySwapLeg* getInstance();

#ifndef SWIG
    const CurrencySwapLeg& leg() const { return *m_instance; }
    // The principalExchange the leg was built with: the swap's own flags exchange principal, and a
    // leg built without exchanges is refused by a swap that makes them.
    bool principalExchange() const { return m_principalExchange; }
#endif

private:
    std::unique_ptr<CurrencySwapLeg> m_instance;
    bool m_principalExchange = true;
    TypeRegistry::Registration m_registration;
};

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::CurrencySwapLeg, "class kez::CurrencySwapLeg")
#endif
