#pragma once

// Python-facing rate conventions and the vanilla-swap curve-input builder.

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"
#include "instruments/MCurveData.hpp"

namespace kez {

class MCalendar;
class RateConvention;

// Owns one rate convention: a registered one by name, or the default convention.
class MRateConvention {
public:
    MRateConvention();
    explicit MRateConvention(const std::string& name);
    ~MRateConvention();
    MRateConvention(const MRateConvention&) = delete;
    MRateConvention& operator=(const MRateConvention&) = delete;

    const char* conventionName();
    const char* toString();
    int fixDaysBackward();
    bool fixInAdvance();
    const char* fixedDayCounter();
    const char* floatDayCounter();
    const char* fixedPaymentDateAdjuster();
    const char* fixedResetDateAdjuster();
    const char* floatPaymentDateAdjuster();
    const char* floatResetDateAdjuster();
    const char* fixingMethod();
    const char* floatTenor();

    // The convention's handle, recorded as RateConvention while this object lives.
    void* getHandler();

    // ----- editing in place (codes as the docstrings list them; day counts are checked)
    void setSwapStartLag(int value);
    void setFixedPaymentDateAdjuster(int rule);
    void setFixedResetDateAdjuster(int rule);
    void setFloatPaymentDateAdjuster(int rule);
    void setFloatResetDateAdjuster(int rule);
    void setFixingDateAdjuster(int rule);
    void setFixedFrequency(int frequency);
    void setFloatFrequency(int frequency);
    void setFixedCompoundingFrequency(int frequency);
    void setFloatCompoundingFrequency(int frequency);
    void setForwardRateCompoundingFrequency(int frequency);
    void setFixingFrequency(int frequency);
    void setFixedDayCount(int dayCount);
    void setFixedPaymentDayCount(int dayCount);
    void setFixedResetDayCount(int dayCount);
    void setFloatDayCount(int dayCount);
    void setFloatPaymentDayCount(int dayCount);
    void setFloatResetDayCount(int dayCount);
    void setFixingDayCounter(int dayCount);
    void setFixedCompounding(bool value);
    void setFloatCompounding(bool value);
    void setForwardRateCompounding(bool value);
    void setFixInAdvance(bool value);
    void setUseIndexEstimation(bool value);
    void setFixedPaymentLag(int days);
    void setFloatPaymentLag(int days);
    void setFixDaysBackward(int days);
    void setMarginBps(double marginBps);
    void setName(const char* name);
    void setFixingIndex(const char* indexName, const char* tenor);

    // ----- reading
    const char* getName();
    double margin();
    int swapStartLag();
    bool useIndexEstimation();
    // Every field as a JSON object of texts (codes as names, keys sorted), or as key=value pairs
    // joined by ";" (codes as numbers).
    const char* toStruct();
    const char* toStructJson();

    // ----- the process-wide registry of conventions
    static const char* predefinedNames();
    static void registerCustom(const char* name, MRateConvention* convention);
    static void registerCustom(const char* name, void* convention);
    static void updateRegistered(const char* name, MRateConvention* convention);
    static void updateRegistered(const char* name, void* convention);

#ifndef SWIG
    const RateConvention& convention() const { return *m_instance; }
#endif

private:
    std::unique_ptr<RateConvention> m_instance;
    TypeRegistry::Registration m_registration;
};

// A strip of par swap quotes, one curve-building swap per used maturity.
class MVanillaSwapCurveData {
public:
    // Explicit leg settings: form 1 reads the maturities as dates, form 2 as tenors (rolled by
    // adjusterRule from the start date); the settings after adjusterRule apply to form 1 only.
    MVanillaSwapCurveData(int form, const std::string& referenceDate, const std::string& startDate,
                          const char* maturities, const char* frequencies, const char* quotes, int fixedDayCount,
                          int floatDayCount, const char* bumps, const char* uses, void* calendar, int adjusterRule,
                          bool useIndexEstimation = true, int lagDays = 1, unsigned long floatCompoundingFrequency = 0,
                          bool fixInAdvance = true, long fixDaysBackward = 1, bool generateForward = false);
    // Explicit conventions; the first argument is not used. Maturities are dates or tenors as they
    // look; tenors count from the spot start (startDate plus swapStartLag business days).
    MVanillaSwapCurveData(int unused, const std::string& startDate, int swapStartLag, const char* maturities,
                          void* calendar, int fixedPaymentDateAdjuster, int fixedResetDateAdjuster,
                          const char* quotes, int fixedFrequency, int floatFrequency, int fixedDayCount,
                          int floatDayCount, bool useIndexEstimation = true, const std::string& fixingIndexTenor = "3M",
                          int fixingMethod = 1, bool fixInAdvance = true, int fixDaysBackward = 1,
                          double margin = 0.0, const char* spreads = "", const char* uses = "",
                          int fixingDayCounter = 0, bool floatCompounding = true, int floatCompoundingFrequency = 4,
                          bool fixedCompounding = true, int fixedCompoundingFrequency = 366);
    // From a rate convention by name (maturities dates or tenors as they look).
    MVanillaSwapCurveData(const std::string& startDate, const std::string& convention, const char* maturities,
                          const char* quotes, const char* spreads, const char* uses, MCalendar* calendar);
    MVanillaSwapCurveData(const std::string& startDate, const std::string& convention, const char* maturities,
                          const char* quotes, const char* spreads, const char* uses, void* calendar);
    // From a convention object or handle (maturities are dates).
    MVanillaSwapCurveData(const std::string& startDate, MRateConvention* convention, const char* maturities,
                          const char* quotes, const char* spreads, const char* uses, MCalendar* calendar);
    MVanillaSwapCurveData(const std::string& startDate, void* convention, const char* maturities,
                          const char* quotes, const char* spreads, const char* uses, void* calendar);

    void* getHandler();
#ifndef SWIG
    const CurveData* record() const { return m_data.get(); }
#endif

private:
    CurveDataHolder m_data;
};

} // namespace kez
