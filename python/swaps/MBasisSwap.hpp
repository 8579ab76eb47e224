#pragma once

// The Python-facing basis swap: one floating leg against another in one currency, from two rate
// conventions and four curves. The swap owns copies of its curves and calendars; its handle is
// recorded as BasisSwap while the wrapper lives.

#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class MHistoricalRates;

class BasisSwap;

class MBasisSwap {
public:
    // The third text is a tenor when it holds one of the capitals Y, M, W or D ("5Y"), else the
    // end date. payReceive is the base leg's side (-1 pays, 1 receives), the term leg takes the
    // other. Past fixings: JSON arrays of dates (texts or spreadsheet serial numbers) and rates,
    // paired in order; a date given twice keeps its later rate.
    MBasisSwap(const char* settlementDate, const char* startDate, const char* endDateOrTenor, void* baseConv,
               void* termConv, void* baseEstimationCurve, void* baseDiscountCurve, void* termEstimationCurve,
               void* termDiscountCurve, void* calendar, double notional = 1000000.0, double baseMargin = 0.0,
               double termMargin = 0.0, int payReceive = -1, void* secondCalendar = nullptr,
               const char* basePastFixingDates = "", const char* basePastFixingRates = "",
               const char* termPastFixingDates = "", const char* termPastFixingRates = "");
    ~MBasisSwap();
    MBasisSwap(const MBasisSwap&) = delete;
    MBasisSwap& operator=(const MBasisSwap&) = delete;

    double NPV();
    // The same as NPV.
    double Price();
    double BaseLegPrice();
    double TermLegPrice();
    // JSON array of "YYYY/MM/DD" dates.
    const char* BaseLegPaymentDates();
    const char* TermLegPaymentDates();
    // The cash-flow table as a JSON array of rows: the title row, then per payment date
    // "YYYY-MM-DD" and the amounts of each leg (as many digits as read back exactly).
    const char* Cashflows();

    // The swap takes a copy of the curve behind the handle.
    void SetBaseLegEstimationCurve(void* curve);
    void SetBaseLegDiscountCurve(void* curve);
    void SetTermLegEstimationCurve(void* curve);
    void SetTermLegDiscountCurve(void* curve);
    // Past fixings as a JSON object of date-rate pairs ({"2025-01-02": 0.021}); None or "" changes
    // nothing.
    void SetPastFixingsBaseLeg(const char* fixings);
    void SetPastFixingsTermLeg(const char* fixings);
    // The same from a historical-rates table or its handle; None sets nothing.
    void SetPastFixingsBaseLeg(MHistoricalRates* fixings);
    void SetPastFixingsTermLeg(MHistoricalRates* fixings);
    void SetPastFixingsBaseLeg(void* fixings);
    void SetPastFixingsTermLeg(void* fixings);

    // The swap's handle, recorded as BasisSwap while this object lives.
    void* getHandler();
    MBasisSwap* getInstance();

private:
    std::unique_ptr<BasisSwap> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::BasisSwap, "class kez::BasisSwap")
#endif
