#pragma once

// Python-facing builders of curve-input records (bills, diro futures, FRAs, overnight deposits)
// and the calibration set that curves are bootstrapped from. A builder owns its record, made by
// its constructor; inputs it cannot build from raise (ValueError for a form code other than 1 or
// 2 and for a null calendar or convention where one is needed). getHandler hands out the record
// as a registry handle (recorded as CurveData) that MCalibrationSet.addData accepts while the
// builder lives.

#include <memory>
#include <string>
#include <vector>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class CalibrationSet;
class CurveData;
class MCalendar;
class MFixedRateBondCurveData;
class MVanillaSwapCurveData;

// The record of a builder and its registration.
class CurveDataHolder {
public:
    CurveDataHolder();
    ~CurveDataHolder();
    CurveDataHolder(const CurveDataHolder&) = delete;
    CurveDataHolder& operator=(const CurveDataHolder&) = delete;

    void reset(CurveData* record);
    const CurveData* get() const { return m_record.get(); }
    void* handOut();

private:
    std::unique_ptr<CurveData> m_record;
    TypeRegistry::Registration m_registration;
};

// std::invalid_argument unless the form code is 1 (dates) or 2 (tenors).
void requireForm(int form, const char* className);

class MDiroCurveData {
public:
    MDiroCurveData(int form, int dayCounter, const std::string& referenceDate, const char* maturities,
                   const char* quotes, const char* bumps, const char* uses);
    // Form 2 rolls the tenors on the calendar (an empty one for None); form 1 ignores it.
    MDiroCurveData(int form, int dayCounter, const std::string& referenceDate, const char* maturities,
                   const char* quotes, const char* bumps, const char* uses, void* calendar);
    void* getHandler();
#ifndef SWIG
    const CurveData* record() const { return m_data.get(); }
#endif
private:
    CurveDataHolder m_data;
};

class MDiroFutureCurveData {
public:
    MDiroFutureCurveData(int form, int dayCounter, const char* startDates, const char* maturities, const char* prices,
                         const char* convexities, const char* bumps, const char* uses);
    void* getHandler();
#ifndef SWIG
    const CurveData* record() const { return m_data.get(); }
#endif
private:
    CurveDataHolder m_data;
};

class MFRACurveData {
public:
    MFRACurveData(const std::string& referenceDate, const char* labels, const char* quotes, int dayCounter,
                  const char* bumps, const char* uses, MCalendar* calendar, unsigned long dateFlags = 1,
                  bool endFromReference = false, int adjusterRule = 2, bool businessEndOfMonth = false,
                  bool isUpfrontPayment = false, double notional = 1000000.0);
    MFRACurveData(const std::string& referenceDate, const char* labels, const char* quotes, int dayCounter,
                  const char* bumps, const char* uses, void* calendar, unsigned long dateFlags = 1,
                  bool endFromReference = false, int adjusterRule = 2, bool businessEndOfMonth = false,
                  bool isUpfrontPayment = false, double notional = 1000000.0);
    void* getHandler();
#ifndef SWIG
    const CurveData* record() const { return m_data.get(); }
#endif
private:
    CurveDataHolder m_data;
};

class MOvernightRateCurveData {
public:
    // Form 1: maturities are dates; form 2: tenors, on an empty calendar.
    MOvernightRateCurveData(int form, int dayCounter, const std::string& referenceDate, const char* maturities,
                            const char* quotes, const char* bumps, const char* uses);
    // Dates or tenors as the maturities look; tenors roll on the calendar (an empty one for None).
    MOvernightRateCurveData(int dayCounter, const std::string& referenceDate, const char* maturities,
                            const char* quotes, const char* bumps, const char* uses, MCalendar* calendar);
    MOvernightRateCurveData(int dayCounter, const std::string& referenceDate, const char* maturities,
                            const char* quotes, const char* bumps, const char* uses, void* calendar);
    void* getHandler();
#ifndef SWIG
    const CurveData* record() const { return m_data.get(); }
#endif
private:
    CurveDataHolder m_data;
};

// The instruments of queued records, filed by class. addData queues a copy of a record (sharing its
// instruments, so the builder may go at once); addEnd files the instruments of every record queued
// since the last addEnd and empties the queue.
class MCalibrationSet {
public:
    MCalibrationSet();
    ~MCalibrationSet();
    MCalibrationSet(const MCalibrationSet&) = delete;
    MCalibrationSet& operator=(const MCalibrationSet&) = delete;

    void addData(MDiroCurveData* data);
    void addData(MDiroFutureCurveData* data);
    void addData(MFRACurveData* data);
    void addData(MOvernightRateCurveData* data);
    void addData(MVanillaSwapCurveData* data);
    void addData(MFixedRateBondCurveData* data);
    // A record by the handle of its builder.
    void addData(void* data);
    void addEnd();
    // The number of instruments filed so far.
    int InstrumentCount();
    // The number of records queued and not yet filed.
    int PendingCount();
    // The calibration set's handle (recorded as CalibrationSet), valid while this object lives.
    void* getHandler();
    MCalibrationSet* getInstance();

#ifndef SWIG
    const CalibrationSet& calibrationSet() const { return *m_set; }
#endif

private:
    void queue(const CurveData* record);

    std::unique_ptr<CalibrationSet> m_set;
    std::vector<CurveData> m_pending;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
