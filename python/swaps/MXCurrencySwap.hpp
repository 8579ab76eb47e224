#pragma once

// The Python-facing cross-currency swap, built from two MCurrencySwapLeg objects (base leg first)
// and an FX rate (term units per base unit), with either an MFXForwardPointsCurve or a maturity FX
// rate. The swap keeps its own copies of the legs and the curve. The forms that take the legs or the
// curve as bare handles refuse every call. inTermCurrency chooses the currency of a result: the term
// leg's when true, the base leg's when false.

#include <boost/shared_ptr.hpp>

#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class MHistoricalRates;

class MCurrencySwapLeg;
class MFXForwardPointsCurve;
class XCurrencySwap;

class MXCurrencySwap {
public:
    // direction is the base leg's side (-1 pays, 1 receives); the term leg takes the other. The two
    // flags exchange principal at the start and at maturity. A maturity FX rate of 0 means the FX
    // rate; with a curve it is the curve's mid outright at maturity. Without a roll date the start
    // date rolls the schedules.
    MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate, double notional,
                   MCurrencySwapLeg* baseLeg, MCurrencySwapLeg* termLeg, int direction, double fxRate,
                   bool initialExchange = false, bool finalExchange = false, double maturityFxRate = 0.0);
    MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate, const char* rollDate,
                   double notional, MCurrencySwapLeg* baseLeg, MCurrencySwapLeg* termLeg, int direction,
                   double fxRate, bool initialExchange = false, bool finalExchange = false,
                   double maturityFxRate = 0.0);
    MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate, double notional,
                   MCurrencySwapLeg* baseLeg, MCurrencySwapLeg* termLeg, int direction, double fxRate,
                   MFXForwardPointsCurve* fxForwardPointsCurve, bool initialExchange = false,
                   bool finalExchange = false);
    MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate, const char* rollDate,
                   double notional, MCurrencySwapLeg* baseLeg, MCurrencySwapLeg* termLeg, int direction,
                   double fxRate, MFXForwardPointsCurve* fxForwardPointsCurve, bool initialExchange = false,
                   bool finalExchange = false);
    // Refused: legs and curve are taken as objects only.
    MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate, double notional,
                   void* baseLeg, void* termLeg, int direction, double fxRate, bool initialExchange = false,
                   bool finalExchange = false, double maturityFxRate = 0.0);
    MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate, const char* rollDate,
                   double notional, void* baseLeg, void* termLeg, int direction, double fxRate,
                   bool initialExchange = false, bool finalExchange = false, double maturityFxRate = 0.0);
    MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate, double notional,
                   void* baseLeg, void* termLeg, int direction, double fxRate, void* fxForwardPointsCurve,
                   bool initialExchange = false, bool finalExchange = false);
    MXCurrencySwap(const char* referenceDate, const char* startDate, const char* maturityDate, const char* rollDate,
                   double notional, void* baseLeg, void* termLeg, int direction, double fxRate,
                   void* fxForwardPointsCurve, bool initialExchange = false, bool finalExchange = false);
    ~MXCurrencySwap();
    MXCurrencySwap(const MXCurrencySwap&) = delete;
    MXCurrencySwap& operator=(const MXCurrencySwap&) = delete;

    double Accrued(bool inTermCurrency);
    // The base leg's annuity in its own currency.
    double Annuity();
    // The annuity of the term leg (termLeg true) or the base leg, per basis point.
    double AnnuityBp(bool termLeg = true, bool inTermCurrency = true);
    double PVBP(bool termLeg = true, bool inTermCurrency = true);
    // The base leg's DV01 per basis point.
    double DV01(bool inTermCurrency = true);
    // The term leg's annuity per basis point.
    double DV01Bp(bool inTermCurrency = true);
    double Duration();
    // 0.0: no modified duration is computed for a cross-currency swap.
    double MDuration();
    double MarketValue(bool inTermCurrency);
    double NPV(bool inTermCurrency);
    // The fixed legs' annuities per basis point, signed by the direction.
    double PV01();
    // The coupon of the chosen fixed leg (baseLeg true: the base leg) that prices the swap to 0.
    double ParCoupon(bool baseLeg = true, bool zeroOtherLeg = false);
    // The margin of the chosen floating leg that prices the swap to 0.
    double ParSpread(bool baseLeg = true, bool zeroOtherLeg = false);
    // The NPV per unit of notional.
    double Premium(bool inTermCurrency);
    // 0.0; the dates are not read.
    double PNL(const char* firstDate, const char* secondDate);
    // 0.0.
    double SumDelta();

    // Columns as JSON arrays (dates "YYYY/MM/DD", numbers in fixed notation with 17 decimals) and
    // figures of each leg.
    const char* BaseLegAccrDays();
    const char* BaseLegAccrEndDates();
    const char* BaseLegAccrRates();
    const char* BaseLegAccrStartDates();
    const char* BaseLegAccrYearFrac();
    double BaseLegAccrued(bool inTermCurrency);
    double BaseLegAnnuity(bool inTermCurrency);
    const char* BaseLegCFs(bool inTermCurrency);
    double BaseLegCumCF(bool inTermCurrency);
    double BaseLegCumPV(bool inTermCurrency);
    const char* BaseLegCumPVs(bool inTermCurrency);
    const char* BaseLegDiscountAdjustmentFactors();
    const char* BaseLegDiscountFactors();
    const char* BaseLegDiscountFactorsUnadjusted();
    double BaseLegDuration();
    const char* BaseLegFxRates(bool inTermCurrency = true);
    const char* BaseLegInterestPayments(bool inTermCurrency);
    bool BaseLegIsFloatingLeg();
    bool BaseLegIsFullLeg();
    double BaseLegMDuration();
    double BaseLegMarketValue(bool inTermCurrency);
    double BaseLegNPV(bool inTermCurrency);
    const char* BaseLegNotionals();
    double BaseLegPV01();
    const char* BaseLegPVs(bool inTermCurrency);
    const char* BaseLegPaymentDateYearFracs();
    const char* BaseLegPaymentDates();
    const char* BaseLegPayments(bool inTermCurrency);
    double BaseLegPremium(bool inTermCurrency = true);
    const char* BaseLegQuoteDates();
    const char* BaseLegQuoteRates();
    const char* BaseLegQuoteTypes();
    const char* BaseLegQuoteValueDates();
    const char* BaseLegResetDates();
    const char* BaseLegResetDays();
    const char* BaseLegResetEndDates();
    const char* BaseLegResetRates();
    const char* BaseLegResetStartDates();
    const char* BaseLegResetYearFrac();

    const char* TermLegAccrDays();
    const char* TermLegAccrEndDates();
    const char* TermLegAccrRates();
    const char* TermLegAccrStartDates();
    const char* TermLegAccrYearFrac();
    double TermLegAccrued(bool inTermCurrency);
    double TermLegAnnuity(bool inTermCurrency);
    const char* TermLegCFs(bool inTermCurrency);
    double TermLegCumCF(bool inTermCurrency);
    double TermLegCumPV(bool inTermCurrency);
    const char* TermLegCumPVs(bool inTermCurrency);
    const char* TermLegDiscountAdjustmentFactors();
    const char* TermLegDiscountFactors();
    const char* TermLegDiscountFactorsUnadjusted();
    double TermLegDuration();
    const char* TermLegFxRates(bool inTermCurrency = true);
    const char* TermLegInterestPayments(bool inTermCurrency);
    bool TermLegIsFloatingLeg();
    bool TermLegIsFullLeg();
    double TermLegMDuration();
    double TermLegMarketValue(bool inTermCurrency);
    double TermLegNPV(bool inTermCurrency);
    const char* TermLegNotionals();
    double TermLegPV01();
    const char* TermLegPVs(bool inTermCurrency);
    const char* TermLegPaymentDateYearFracs();
    const char* TermLegPaymentDates();
    const char* TermLegPayments(bool inTermCurrency);
    double TermLegPremium(bool inTermCurrency = true);
    const char* TermLegQuoteDates();
    const char* TermLegQuoteRates();
    const char* TermLegQuoteTypes();
    const char* TermLegQuoteValueDates();
    const char* TermLegResetDates();
    const char* TermLegResetDays();
    const char* TermLegResetEndDates();
    const char* TermLegResetRates();
    const char* TermLegResetStartDates();
    const char* TermLegResetYearFrac();

    // Past fixings of a floating leg as a JSON object of date-rate pairs ({"2025-01-02": 0.021}):
    // each period whose fixing date, moved by lag business days on the calendar (the leg's fixing
    // calendar without one), is a key takes that rate. None or "" changes nothing; so does a fixed
    // leg.
    void SetPastFixingsBaseLeg(const char* fixings, int lag = 0, void* calendar = nullptr);
    void SetPastFixingsTermLeg(const char* fixings, int lag = 0, void* calendar = nullptr);
    // The same from a historical-rates table or its handle; None sets nothing.
    void SetPastFixingsBaseLeg(MHistoricalRates* fixings, int lag = 0, void* calendar = nullptr);
    void SetPastFixingsTermLeg(MHistoricalRates* fixings, int lag = 0, void* calendar = nullptr);
    void SetPastFixingsBaseLeg(void* fixings, int lag = 0, void* calendar = nullptr);
    void SetPastFixingsTermLeg(void* fixings, int lag = 0, void* calendar = nullptr);

    // The swap's handle, recorded as XCurrencySwap (which no other check takes) while this object
    // lives.
    void* getHandler();
    MXCurrencySwap* getInstance();

#ifndef SWIG
    // The swap, for holders that share it with this object (the metric adapters).
    const boost::shared_ptr<XCurrencySwap>& shared() const { return m_instance; }
#endif

private:
    boost::shared_ptr<XCurrencySwap> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::XCurrencySwap, "class kez::XCurrencySwap")
#endif
